#include "MainWinFixture.h"

#include "app/Clock.h"
#include "app/CommandLine.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "data/PravidlaFaktur.h"
#include "data/backend/SqlBackend.h"
#include "espis/ESpisStart.h"
#include "support/EspisSimulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

void naDialogu(const std::function<void(QDialog *)> &step, QObject *vlastnik)
{
    auto *timer = new QTimer(vlastnik);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(d);
        }
    });
    timer->start();
}

bool MainWinFixture::start(const QString &engine, const QDate &today)
{
    if (!f.prepare(engine, 0))
        return false;
    Clock::setToday(today);
    m = f.create();
    try {
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);
        vlozFaktury();
    } catch (const Exception &e) {
        qWarning("%s", qPrintable(e.Message()));
        return false;
    }
    // The new-features window would open modally a second after the window is shown.
    Konfigurace.ZOBRAZOVAT_NOVE_VLASTNOST = false;
    w = std::make_unique<TFMain>(*m);
    return true;
}

MainWinFixture::~MainWinFixture()
{
    w.reset();
    if (m)
        m->dmDestroy();
    Clock::setToday(QDate());
}

void MainWinFixture::prihlasitKESpis(const EspisSimulator &sim)
{
    m->Espis.HttpKlient = std::make_unique<THttpKlient>();
    m->Espis.EspisUrls = {sim.apiUrl(1)};
    m->Espis.UserName = QStringLiteral("uzivatel");
    InitESpis(m->Espis);
    m->Faktury().AktualizujPovoleni();
}

void MainWinFixture::ulozAdresy()
{
    QSqlQuery q(m->Backend()->database());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM \"DfpKontaktniAdresy\"")));
    q.prepare(QStringLiteral("INSERT INTO \"DfpKontaktniAdresy\" (\"KontaktniAdresaGuid\", \"Osc\", \"Nazev\", "
                             "\"Ulice\", \"Obec\", \"Psc\", \"PocetPouziti\") VALUES (:g, :o, :n, :u, :m, :p, 1)"));
    const int osc = m->InterniInfo->Osc;
    const struct
    {
        int osc;
        const char *nazev, *ulice, *obec, *psc;
    } adresy[] = {{osc, "Kovo Beroun", "Husova 1", "Beroun", "26601"},
                  {osc, "Kolo a.s.", "Dlouhá 2", "Praha", "11000"},
                  {osc, "Kolo a.s.", "Česká 5", "Brno", "60200"},
                  {osc, "Stavby Kolín s.r.o.", nullptr, "Kolín", "28002"},
                  {osc, "Tiskárna Nová", "Tisková 3", "Nymburk", "28802"},
                  {osc + 1, "Koala", "Jiná 1", "Aš", "35201"}};
    for (const auto &a : adresy) {
        q.bindValue(QStringLiteral(":g"), m->GetNewId());
        q.bindValue(QStringLiteral(":o"), a.osc);
        q.bindValue(QStringLiteral(":n"), QString::fromUtf8(a.nazev));
        q.bindValue(QStringLiteral(":u"), a.ulice ? QVariant(QString::fromUtf8(a.ulice)) : QVariant(QMetaType::fromType<QString>()));
        q.bindValue(QStringLiteral(":m"), QString::fromUtf8(a.obec));
        q.bindValue(QStringLiteral(":p"), QString::fromUtf8(a.psc));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

void MainWinFixture::vlozFaktury()
{
    const bool sqlite = m->Backend()->engine() == SqlBackend::Engine::Sqlite;
    auto datum = [sqlite](const QDate &d) -> QVariant {
        if (!d.isValid())
            return QVariant(sqlite ? QMetaType::fromType<QString>() : QMetaType::fromType<QDateTime>());
        return sqlite ? QVariant(d.toString(QStringLiteral("yyyy-MM-ddT00:00:00.000"))) : QVariant(d.startOfDay());
    };
    struct Faktura
    {
        const char *cislo;
        int stredisko;
        QDate prijeti, odeslani;
        const char *dodavatel;
        double castka;
    };
    const Faktura faktury[] = {
        {"A", 512201, {2021, 3, 10}, {}, "Stavby Kolín s.r.o.", 1000},
        {"B", 512201, {2021, 2, 1}, {}, "Kancelář Plus", 300},
        {"H", 512201, {2021, 3, 14}, {}, "O'Brien s.r.o.", 250.5},
        {"C", 512201, {2019, 11, 20}, {2019, 12, 5}, "Stavby Mělník", 800},
        {"D", 512201, {2019, 12, 10}, {}, "Tiskárna Nová", 120},
        {"E", 512201, {2019, 6, 1}, {}, "Kancelář Plus", 90},
        {"F", 512201, {2016, 5, 5}, {}, "Stavby Kolín s.r.o.", 5000},
        {"G", 512202, {2021, 3, 12}, {}, "Stavby Kolín s.r.o.", 700},
    };
    QSqlQuery q(m->Backend()->database());
    if (!q.exec(QStringLiteral("SELECT \"SystemoveCisloVZ\" FROM \"CZakazkyFaktury\" WHERE \"Blocked\" = 0 "
                               "ORDER BY \"SystemoveCisloVZ\"")) || !q.next())
        throw Exception(QStringLiteral("no public contract"));
    const QString zakazka = q.value(0).toString();
    // Complete invoices, so that an edit can be posted.
    q.prepare(QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"CisloFaktury\", "
                             "\"DatumPrijeti\", \"DatumVystaveniFaktury\", \"DatumSplatnostiFaktury\", "
                             "\"DatumOdeslani\", \"Dodavatel\", \"MestoDodavatele\", \"PscDodavatele\", \"Predmet\", "
                             "\"SystemoveCisloVZ\", \"Castka\", \"Prilohy\", \"ProgramId\") "
                             "VALUES (:g, :s, :c, :p, :p, :p, :o, :d, 'Kolín', '28002', 'Materiál', :z, :k, 1, 37)"));
    for (const Faktura &x : faktury) {
        q.bindValue(QStringLiteral(":g"), m->GetNewId());
        q.bindValue(QStringLiteral(":s"), x.stredisko);
        q.bindValue(QStringLiteral(":c"), QString::fromUtf8(x.cislo));
        q.bindValue(QStringLiteral(":p"), datum(x.prijeti));
        q.bindValue(QStringLiteral(":o"), datum(x.odeslani));
        q.bindValue(QStringLiteral(":d"), QString::fromUtf8(x.dodavatel));
        q.bindValue(QStringLiteral(":z"), zakazka);
        q.bindValue(QStringLiteral(":k"), sqlite ? QVariant(x.castka) : QVariant(QString::number(x.castka, 'f', 4)));
        if (!q.exec())
            throw Exception(q.lastError().text());
    }
}

QStringList MainWinFixture::cisla() const
{
    QStringList out;
    TDataSet *ds = m->qrDfpFaktury;
    if (!ds->Active())
        return out;
    for (int i = 0; i < ds->RecordCount(); ++i)
        out << ds->ValueAt(i, ds->FieldByName(QStringLiteral("CisloFaktury"))->Index()).toString();
    out.sort();
    return out;
}

void MainWinFixture::vypnoutInterval()
{
    ovladac<QCheckBox>(*w, "cbZapF")->click();
}
