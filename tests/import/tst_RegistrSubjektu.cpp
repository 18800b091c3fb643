#include "RegistrNahrada.h"
#include "app/Exception.h"
#include "app/ProgressWindow.h"
#include "import/RegistrSubjektu.h"

#include <QTimer>
#include <QtTest>

namespace {

// Makes the stand-in misbehave as `rezim` says: "nekonecny" an endless chunked body, "kapka" a
// byte of the head every 300 ms, "velky" a Content-Length over the cap, "jinam" a 302 to another
// host, "doma" a 301 to the same server, "json" the body `telo`, "ticho" nothing at all; any
// other a good answer.
void zkazit(RegistrNahrada &r, const QByteArray &rezim, const QByteArray &telo = {})
{
    r.jinak = [&r, rezim, telo](QTcpSocket *s, const QByteArray &path) {
        const QByteArray json = R"({"ico":"25596641","obchodniJmeno":"Stavby Kolín s.r.o.","sidlo":{"nazevObce":"Kolín","psc":28002}})";
        if (rezim == "nekonecny") {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            auto *t = new QTimer(s);
            QObject::connect(t, &QTimer::timeout, s, [s] {
                if (s->bytesToWrite() < 1 << 20)
                    s->write("10000\r\n" + QByteArray(0x10000, ' ') + "\r\n");
            });
            t->start(1);
        } else if (rezim == "kapka") {
            auto *t = new QTimer(s);
            auto zbyva = std::make_shared<QByteArray>("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
            QObject::connect(t, &QTimer::timeout, s, [s, zbyva] {
                if (!zbyva->isEmpty()) {
                    s->write(zbyva->left(1));
                    zbyva->remove(0, 1);
                }
            });
            t->start(300);
        } else if (rezim == "velky") {
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 900000000\r\n\r\n{\"ico\":");
        } else if (rezim == "jinam") {
            s->write("HTTP/1.1 302 Found\r\nLocation: http://localhost:" + QByteArray::number(r.port()) + path + "\r\nContent-Length: 0\r\n\r\n");
        } else if (rezim == "doma" && !path.endsWith('/')) {
            s->write("HTTP/1.1 301 Moved Permanently\r\nLocation: " + path + "/\r\nContent-Length: 0\r\n\r\n");
        } else if (rezim != "ticho") {
            const QByteArray body = rezim == "json" ? telo : json;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\n\r\n" + body);
        }
        return true;
    };
}

// A wait window whose Storno is pressed at its third look.
class StornoOkno final : public ProgressWindow
{
public:
    void setText(const QString &t) override { m_text = t; }
    QString text() const override { return m_text; }
    void showAndPaint() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    bool cancelRequested() const override { return ++m_pohledy >= 3; }

private:
    QString m_text;
    bool m_visible = false;
    mutable int m_pohledy = 0;
};

} // namespace

class tst_RegistrSubjektu : public QObject
{
    Q_OBJECT
private slots:
    void dotaz_data()
    {
        QTest::addColumn<QString>("ico");
        QTest::addColumn<QString>("ocekavano"); // "name|street|city|postal code", or the message
        QTest::addColumn<QStringList>("dotazy");
        const QStringList jeden{QStringLiteral("/rest/ekonomicke-subjekty/25596641")};
        QTest::newRow("ulice s orientačním číslem") << "25596641" << "Stavby Kolín s.r.o.|Pražská 112/4a|Kolín|28002" << jeden;
        QTest::newRow("obec bez ulic") << "27074358" << "Statek Lhota|Lhota 7|Lhota|02101"
                                       << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/27074358")};
        QTest::newRow("není v registru") << "45274649" << "Subjekt s IČ 45274649 není v registru ekonomických subjektů."
                                         << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/45274649")};
        QTest::newRow("poškozená odpověď") << "00064581" << "Registr ekonomických subjektů odpověděl v neznámém tvaru."
                                           << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/00064581")};
        QTest::newRow("jiné IČ v odpovědi") << "70000000" << "Registr ekonomických subjektů odpověděl na jiné IČ (25596641)."
                                            << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/70000000")};
        QTest::newRow("neplatné IČ se neposílá") << "25596641/../x" << "„25596641/../x” není platné IČ; v registru lze hledat "
                                                                      "jen platné osmimístné IČ." << QStringList();
        QTest::newRow("chybná kontrolní číslice") << "25596642" << "„25596642” není platné IČ; v registru lze hledat jen "
                                                                   "platné osmimístné IČ." << QStringList();
        QTest::newRow("registr mlčí") << "10000011" << "Registr ekonomických subjektů neodpověděl"
                                      << QStringList{QStringLiteral("/rest/ekonomicke-subjekty/10000011")};
    }

    void dotaz()
    {
        QFETCH(QString, ico);
        QFETCH(QString, ocekavano);
        QFETCH(QStringList, dotazy);
        RegistrNahrada r;
        QVERIFY(r.start());
        const QByteArray kolin = R"({"ico":"25596641","obchodniJmeno":"Stavby Kolín s.r.o.","dic":"CZ25596641",
            "sidlo":{"kodStatu":"CZ","nazevObce":"Kolín","nazevUlice":"Pražská","cisloDomovni":112,
            "cisloOrientacni":4,"cisloOrientacniPismeno":"a","psc":28002}})";
        r.subjekty.insert(QStringLiteral("25596641"), kolin);
        r.subjekty.insert(QStringLiteral("27074358"), R"({"ico":"27074358","obchodniJmeno":"Statek Lhota",
            "sidlo":{"nazevObce":"Lhota","nazevCastiObce":"Lhota","cisloDomovni":7,"psc":2101}})");
        r.subjekty.insert(QStringLiteral("00064581"), "<html>Údržba</html>");
        r.subjekty.insert(QStringLiteral("70000000"), kolin);
        r.ticho << QStringLiteral("10000011");
        try {
            const DokladFaktury d = RegistrSubjektu(r.url(), 1).dodavatel(ico);
            QCOMPARE(QStringList({d.dodavatel, d.ulice, d.mesto, d.psc}).join(QLatin1Char('|')), ocekavano);
            QCOMPARE(d.ico, ico);
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(ocekavano), qPrintable(e.Message()));
        }
        QCOMPARE(r.dotazy, dotazy);
    }

    // A register that misbehaves: each ends in a Czech message within the time-out, nothing taken.
    void zlyRegistr_data()
    {
        QTest::addColumn<QByteArray>("rezim");
        QTest::addColumn<QByteArray>("telo");
        QTest::addColumn<QString>("ocekavano"); // "name|street|city|postal code", or the message
        QTest::addColumn<int>("dotazu");
        const QString r = QStringLiteral("Registr ekonomických subjektů ");
        QTest::newRow("nekonečná odpověď po částech") << QByteArray("nekonecny") << QByteArray()
                                                      << r + "poslal odpověď větší než 256 kB; nepřevzato nic." << 1;
        QTest::newRow("ohlášená obří odpověď") << QByteArray("velky") << QByteArray()
                                               << r + "poslal odpověď větší než 256 kB; nepřevzato nic." << 1;
        QTest::newRow("bajt po bajtu") << QByteArray("kapka") << QByteArray() << r + "neodpověděl do 2 s." << 1;
        QTest::newRow("mlčí") << QByteArray("ticho") << QByteArray() << r + "neodpověděl do 2 s." << 1;
        QTest::newRow("přesměrování jinam") << QByteArray("jinam") << QByteArray()
                                            << r + "přesměroval dotaz na jiný server (localhost); tam se dotaz neposílá." << 1;
        QTest::newRow("přesměrování na témže serveru") << QByteArray("doma") << QByteArray() << "Stavby Kolín s.r.o.||Kolín|28002" << 2;
        const auto json = [](const QByteArray &jmeno, const QByteArray &sidlo) {
            // Plain literals: moc misreads braces left open in raw strings.
            return "{\"ico\":\"25596641\",\"obchodniJmeno\":" + jmeno + ",\"sidlo\":{\"nazevObce\":\"Kolín\"," + sidlo + "}}";
        };
        const QString udaj = r + "poslal v údaji „%1” %2; nepřevzato nic.";
        QTest::newRow("NUL ve jménu") << QByteArray("json") << json(R"("Stavby\u0000Kolín")", R"("psc":28002)")
                                      << udaj.arg(QStringLiteral("obchodniJmeno"), QStringLiteral("řídicí znaky")) << 1;
        QTest::newRow("CR LF ve jménu") << QByteArray("json") << json(R"("Stavby\r\nZaplaťte jinam")", R"("psc":28002)")
                                        << udaj.arg(QStringLiteral("obchodniJmeno"), QStringLiteral("řídicí znaky")) << 1;
        QTest::newRow("ESC v obci") << QByteArray("json")
                                    << QByteArray("{\"ico\":\"25596641\",\"obchodniJmeno\":\"A\",\"sidlo\":{\"nazevObce\":\"K\\u001b[2J\"}}")
                                    << udaj.arg(QStringLiteral("nazevObce"), QStringLiteral("řídicí znaky")) << 1;
        QTest::newRow("jméno o 10 000 znacích") << QByteArray("json") << json("\"" + QByteArray(10000, 'A') + "\"", R"("psc":28002)")
                                                << udaj.arg(QStringLiteral("obchodniJmeno"), QStringLiteral("text o 10000 znacích")) << 1;
        QTest::newRow("PSČ 1e20") << QByteArray("json") << json(R"("A")", R"("psc":1e20)")
                                  << udaj.arg(QStringLiteral("psc"), QStringLiteral("neplatné číslo")) << 1;
        QTest::newRow("PSČ záporné") << QByteArray("json") << json(R"("A")", R"("psc":-28002)")
                                     << udaj.arg(QStringLiteral("psc"), QStringLiteral("neplatné číslo")) << 1;
        QTest::newRow("PSČ s písmenem") << QByteArray("json") << json(R"("A")", R"("psc":"2800a")")
                                               << udaj.arg(QStringLiteral("psc"), QStringLiteral("neplatné PSČ")) << 1;
        QTest::newRow("číslo domu desetinné") << QByteArray("json") << json(R"("A")", R"("cisloDomovni":12.5)")
                                              << udaj.arg(QStringLiteral("cisloDomovni"), QStringLiteral("neplatné číslo")) << 1;
    }

    void zlyRegistr()
    {
        QFETCH(QByteArray, rezim);
        QFETCH(QByteArray, telo);
        QFETCH(QString, ocekavano);
        QFETCH(int, dotazu);
        RegistrNahrada r;
        QVERIFY(r.start());
        zkazit(r, rezim, telo);
        try {
            const DokladFaktury d = RegistrSubjektu(r.url(), 2).dodavatel(QStringLiteral("25596641"));
            QCOMPARE(QStringList({d.dodavatel, d.ulice, d.mesto, d.psc}).join(QLatin1Char('|')), ocekavano);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), ocekavano);
        }
        QCOMPARE(r.dotazy.size(), dotazu);
    }

    // Plain http is sent only on this computer; another address is told and nothing is asked.
    void jenHttps()
    {
        try {
            RegistrSubjektu(QStringLiteral("http://ares.example.cz/rest/ekonomicke-subjekty"), 2).dodavatel(QStringLiteral("25596641"));
            QFAIL("asked over http");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Adresa registru ekonomických subjektů „http://ares.example.cz/rest/ekonomicke-subjekty” "
                                                 "nepoužívá zabezpečené spojení https; dotaz se neposílá. Adresu v nastavení programu je "
                                                 "třeba opravit na https://…"));
        }
    }

    // Storno in the wait window ends the wait at once.
    void storno()
    {
        RegistrNahrada r;
        QVERIFY(r.start());
        zkazit(r, "ticho");
        StornoOkno okno;
        QVERIFY_THROWS_EXCEPTION(Exception, RegistrSubjektu(r.url(), 60).dodavatel(QStringLiteral("25596641"), &okno));
        try {
            RegistrSubjektu(r.url(), 60).dodavatel(QStringLiteral("25596641"), &okno);
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Hledání v registru ekonomických subjektů bylo přerušeno."));
        }
        QVERIFY(!okno.isVisible());
    }
};

QTEST_MAIN(tst_RegistrSubjektu)
#include "tst_RegistrSubjektu.moc"
