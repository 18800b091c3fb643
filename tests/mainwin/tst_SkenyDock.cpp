// The scans dock of the main window: attaching by the command, the checks a clerk meets (type by
// content, size, the same scan on another invoice), the view with its zoom.
#include "MainWinFixture.h"

#include "data/SkenyFaktury.h"
#include "data/Tdm.h"
#include "support/SaneTestDevice.h"
#include "support/ScriptedDialogs.h"
#include "ui/main/SkenyDock.h"

#include <QAction>
#include <QComboBox>
#include <QSqlQuery>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using A = Dialogs::Answer;

class tst_SkenyDock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file the chooser hands to the dock. The lambda given to SetFileChooser reads this member
    // at the time of the call, so assigning it before Prilozit() is enough to pick the next file.
    QString m_soubor;
    // Two simulated scanners, which scanning() expects to be offered as test:0 and test:1. Each
    // row of that test sets its own backends on this shared object.
    SaneTestDevice m_sane{2};

    // Writes a one-coloured image of 200 × 100 pixels, a size the zoom checks count on. The same
    // name overwrites the earlier file in the shared folder, and different colours give files of
    // different content.
    QString png(const char *name, QColor color)
    {
        QImage img(200, 100, QImage::Format_RGB32);
        img.fill(color);
        const QString path = m_dir.filePath(QLatin1String(name));
        img.save(path, "PNG");
        return path;
    }
    // The painter is declared after the writer, so it is destroyed first and the PDF is complete
    // once the function has returned. A caller may therefore attach the path straight away.
    QString pdf()
    {
        const QString path = m_dir.filePath(QStringLiteral("faktura-sken.pdf"));
        QPdfWriter w(path);
        QPainter p(&w);
        p.drawText(100, 100, QStringLiteral("Faktura"));
        return path;
    }
    // The dock of a started window attaching m_soubor, the grid on its first invoice.
    SkenyDock &dok(MainWinFixture &mw)
    {
        SkenyDock &dock = *ovladac<SkenyDock>(*mw.w, "dockSkeny");
        dock.SetFileChooser([this] { return m_soubor; });
        mw.m->qrDfpFaktury->First();
        return dock;
    }
    static int pocet(SkenyDock &d) { return ovladac<QListWidget>(d, "lwSkeny")->count(); }
    // The size of the pixmap as shown, after zooming. With no picture in the label it is an empty
    // size, which the isEmpty() checks rely on.
    static QSize obraz(SkenyDock &d) { return ovladac<QLabel>(d, "lObrazSkenu")->pixmap().size(); }

private slots:
    // One long story whose steps build on each other: sken.png attached to the first invoice is
    // the duplicate met on the second. The list goes 1 on the first invoice, then 0, 1 and 2 on
    // the second, and is 1 again after the return.
    void attachAndShow()
    {
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        SkenyDock &dock = *ovladac<SkenyDock>(*mw.w, "dockSkeny");
        dock.SetFileChooser([this] { return m_soubor; });
        TDataSet *f = mw.m->qrDfpFaktury;
        f->First();

        m_soubor = png("sken.png", Qt::darkBlue);
        mw.w->Akce(QStringLiteral("aPrilozitSken"))->trigger();
        // A good scan attaches without a word; if a dialog did come, its text is printed with the
        // failure.
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QVERIFY(!dock.isHidden());
        QCOMPARE(pocet(dock), 1);
        QCOMPARE(obraz(dock), QSize(200, 100));
        ovladac<QToolButton>(dock, "tbZvetsit")->click();
        // One step of enlarging multiplies by 1.25: 200 × 100 becomes 250 × 125. The other button
        // then returns to the picture's own size.
        QCOMPARE(obraz(dock), QSize(250, 125));
        ovladac<QToolButton>(dock, "tbSkutecna")->click();
        QCOMPARE(obraz(dock), QSize(200, 100));

        // an executable named .pdf, and a file over the site's limit: refused with a message
        m_soubor = m_dir.filePath(QStringLiteral("faktura.pdf"));
        {
            // The file object lives in its own block so that it is closed, and its bytes are on
            // the disk, before the dock reads it.
            QFile exe(m_soubor);
            exe.open(QIODevice::WriteOnly);
            // The length of 20 is given because the data hold zero bytes, at the first of which a
            // plain C string would end after 7. The literal is split after \x7f because the E of
            // ELF is itself a hex digit and would be drawn into the escape.
            exe.write(QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0", 20));
        }
        dock.Prilozit();
        // The .pdf name does not help: the type is decided by the content, and the refusal is the
        // first dialog of the test.
        QCOMPARE(dialogs.count(), 1);
        QVERIFY(dialogs.texts().first().startsWith(QStringLiteral("Soubor faktura.pdf není sken ve formátu PDF, PNG, JPEG ani TIFF")));
        // A limit of 100 is below the size of even this tiny PNG. Told in megabytes it rounds to
        // the "0,0 MB" expected in the message.
        dock.SetLimit(100);
        m_soubor = png("velky.png", Qt::red);
        // Clearing forgets the earlier refusal, so value(0) below is the message of this attempt.
        dialogs.clear();
        dock.Prilozit();
        QVERIFY(dialogs.texts().value(0).contains(QStringLiteral("přiložit lze sken nejvýše 0,0 MB")));
        // The site's own limit comes back, otherwise the attachments in the rest of the test would
        // be refused for their size. The count of 1 confirms that neither refused file was kept.
        dock.SetLimit(mw.m->SkenyLimit);
        QCOMPARE(pocet(dock), 1);

        // the same scan on the next invoice is asked about: No leaves it, Yes attaches it
        f->Next();
        // The dock follows the grid: the next invoice has no scans of its own yet.
        QCOMPARE(pocet(dock), 0);
        m_soubor = m_dir.filePath(QStringLiteral("sken.png"));
        dialogs.clear();
        // One answer for each of the two Prilozit() calls below, used in this order. The refused
        // attempt leaves the count at 0 and the accepted one raises it to 1.
        dialogs.answer({A::No, A::Yes});
        dock.Prilozit();
        QCOMPARE(pocet(dock), 0);
        QVERIFY(dialogs.texts().value(0).startsWith(QStringLiteral("Stejný sken (sken.png) je už přiložen k faktuře ")));
        dock.Prilozit();
        QCOMPARE(pocet(dock), 1);

        // a PDF: its first page
        m_soubor = pdf();
        dialogs.clear();
        dock.Prilozit();
        QCOMPARE(dialogs.count(), 0);
        QCOMPARE(pocet(dock), 2);
        // The size of a rendered PDF page depends on the rendering, so it is enough that there is
        // a picture at all.
        QVERIFY(!obraz(dock).isEmpty());
        f->First();
        QCOMPARE(pocet(dock), 1);
    }

    // A PDF that declares a page of almost four metres is shown within a limit of pixels,
    // rendered smaller, not at 150 dpi.
    void hugePage()
    {
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        SkenyDock &dock = dok(mw);
        m_soubor = m_dir.filePath(QStringLiteral("obri.pdf"));
        {
            QPdfWriter w(m_soubor);
            // 11000 points at 72 to the inch are about 152.8 inches, or 3.88 metres. At 150 dpi
            // each side would take some 22,900 pixels, over 500 million in all, against the limit
            // of 16 million checked below.
            w.setPageSize(QPageSize(QSizeF(11000, 11000), QPageSize::Point));
            QPainter p(&w);
            p.drawText(100, 100, QStringLiteral("Faktura"));
        }
        dock.Prilozit();
        QVERIFY2(dialogs.count() == 0, qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        const QSize s = obraz(dock);
        QVERIFY(!s.isEmpty());
        // The width is widened to 64 bits before the multiplication, because an int product
        // overflows once both sides pass about 46,340 pixels.
        QVERIFY2(qint64(s.width()) * s.height() <= 16'000'000, qPrintable(QStringLiteral("%1×%2").arg(s.width()).arg(s.height())));
    }

    // The attachment kind chosen in the dock is marked in Přílohy only on the clerk's Yes; a kind
    // already marked is not asked about.
    void prilohyOnTheClerksWord_data()
    {
        QTest::addColumn<int>("druh");
        QTest::addColumn<bool>("otazka");
        QTest::addColumn<bool>("ano");
        QTest::addColumn<int>("prilohy");
        // The invoice starts with Prilohy at 1. Index 2 in the kind box stands for bit 4, so Yes
        // gives 1 | 4 = 5 and No leaves 1. Index 0 stands for the bit already set, hence no
        // question in the last row.
        QTest::newRow("yes") << 2 << true << true << 5;
        QTest::newRow("no") << 2 << true << false << 1;
        QTest::newRow("already marked") << 0 << false << false << 1;
    }
    void prilohyOnTheClerksWord()
    {
        QFETCH(int, druh);
        QFETCH(bool, otazka);
        QFETCH(bool, ano);
        QFETCH(int, prilohy);
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        m_soubor = png("dodaci-list.png", Qt::darkCyan);
        SkenyDock &dock = dok(mw);
        // The kind is chosen before attaching, as the question after the attachment is about the
        // kind selected at that time.
        ovladac<QComboBox>(dock, "cbDruhPrilohy")->setCurrentIndex(druh);
        TDataSet *f = mw.m->qrDfpFaktury;
        const QString guid = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        // An answer is queued just for the rows that expect a question; the count of dialogs below
        // then shows whether it was asked exactly once or not at all.
        if (otazka)
            dialogs.answer({ano ? A::Yes : A::No});
        dock.Prilozit();
        QCOMPARE(pocet(dock), 1);
        QCOMPARE(dialogs.count(), otazka ? 1 : 0);
        if (otazka)
            QCOMPARE(dialogs.last(), QStringLiteral("Sken je přiložen. Označit u faktury v Přílohách „Dodací list“?"));
        // Marking the kind must not leave the invoice open for editing: the dataset is back in
        // Browse and, as the query below confirms, the value is in the table.
        QCOMPARE(f->GetState(), TDataSet::State::Browse);
        QCOMPARE(f->FieldByName(QStringLiteral("Prilohy"))->AsInteger(), prilohy);
        QSqlQuery q(mw.m->Backend()->database());
        q.prepare(QStringLiteral("SELECT \"Prilohy\" FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"));
        q.addBindValue(guid);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), prilohy);
    }

    // "Skenovat…" on SANE's test devices: the chosen one of two, pages while the clerk asks for
    // more, kept as one scan; Storno in the wait window keeps nothing; no scanner is told.
    void scanning_data()
    {
        QTest::addColumn<QByteArray>("backends");
        QTest::addColumn<int>("stran"); // 0: Storno on the first page
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QString>("zprava");
        // An empty typ means that no scan is to be kept. The last two rows are then told apart by
        // zprava: an empty one is the cancelled scan, a filled one the message that there is no
        // scanner. One page is kept as PNG, several as one PDF.
        QTest::newRow("one page") << QByteArray("test") << 1 << "image/png" << "";
        QTest::newRow("two pages") << QByteArray("test") << 2 << "application/pdf" << "";
        QTest::newRow("storno") << QByteArray("test") << 0 << "" << "";
        QTest::newRow("no scanner") << QByteArray() << 0 << ""
                                    << "Nebyl nalezen žádný skener. Zkontrolujte, že je skener připojený a zapnutý.";
    }
    void scanning()
    {
        QFETCH(QByteArray, backends);
        QFETCH(int, stran);
        QFETCH(QString, typ);
        QFETCH(QString, zprava);
        // The backends are set before any device is listed or the window starts, so that the list
        // in this row shows what the row asks for.
        m_sane.setBackends(backends);
        if (!backends.isEmpty()) {
            bool test = false;
            // Looks for the second device, since that is the one the test scans from. Without it
            // on this machine the test is skipped with the reason from SaneTestDevice.
            for (const SkenerSane::Zarizeni &z : SkenerSane().Seznam())
                test = test || z.nazev == QLatin1String("test:1");
            if (!test)
                QSKIP(SaneTestDevice::chybi());
        }
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        SkenyDock &dock = dok(mw);
        QStringList nabidnuto;
        // Stands in for the clerk's choice: it notes what was offered and picks the second device,
        // so that a dock which just took the first one would not go unnoticed if the list were
        // cut.
        dock.SetScannerChooser([&](const QList<SkenerSane::Zarizeni> &zarizeni) {
            for (const SkenerSane::Zarizeni &z : zarizeni)
                nabidnuto << z.nazev;
            return QStringLiteral("test:1");
        });
        // The question about another page follows each page read. Two pages need Yes and then No,
        // one page needs No alone, and for 0 nothing is queued.
        for (int i = 1; i < stran; ++i)
            dialogs.answer({A::Yes});
        if (stran > 0)
            dialogs.answer({A::No});
        bool storno = false;
        if (stran == 0 && zprava.isEmpty()) {
            // Storno pressed as soon as the page is being read
            QTimer *t = new QTimer(&dock);
            // The click below does not return while the scan runs, so the cancelling has to be
            // armed beforehand. A timer of 0 ms fires on each pass of the event loop, looks for
            // the visible wait window and stops itself once it has cancelled it.
            connect(t, &QTimer::timeout, &dock, [&storno, t] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QProgressDialog *>(w);
                        d && d->isVisible() && d->labelText().startsWith(QStringLiteral("Skenuje se"))) {
                        d->cancel();
                        // Remembers that the wait window was really seen; without this, a scan
                        // that kept nothing for another reason would look like a successful
                        // Storno.
                        storno = true;
                        t->stop();
                    }
            });
            t->start(0);
        }
        ovladac<QToolButton>(dock, "tbSkenovat")->click();
        // Leftover answers would mean that the dock asked fewer times than there were pages.
        QCOMPARE(dialogs.pendingAnswers(), 0);
        // The last question carries the number of the page just read, so for two pages it names
        // page 2. In the rows that keep nothing the last text is the expected message, which is
        // empty for Storno.
        QCOMPARE(dialogs.last(), zprava.isEmpty() && stran > 0
                                     ? QStringLiteral("Naskenována strana %1. Naskenovat další stranu?").arg(stran)
                                     : zprava);
        // Reads the scans of the current invoice from the database through SkenyFaktury,
        // independently of what the dock's list shows.
        const QList<SkenyFaktury::Sken> skeny =
            SkenyFaktury(*mw.m->Backend()).Seznam(mw.m->qrDfpFaktury->FieldByName(QStringLiteral("FakturaGuid"))->AsString());
        if (typ.isEmpty()) {
            QVERIFY(skeny.isEmpty());
            QCOMPARE(pocet(dock), 0);
            // True for the cancelled row and false for the one without a scanner, where no wait
            // window may appear.
            QCOMPARE(storno, zprava.isEmpty());
            return;
        }
        QCOMPARE(nabidnuto, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
        QCOMPARE(skeny.size(), 1);
        // Together with the size of 1 above, this shows that two pages end up in one PDF and not
        // in two scans.
        QCOMPARE(skeny.first().typ, typ);
        QVERIFY(skeny.first().nazev.startsWith(QStringLiteral("sken-")));
        QCOMPARE(pocet(dock), 1);
        QVERIFY(!obraz(dock).isEmpty());
    }

    // A PDF of three pages is turned page by page, each shown as it is.
    void pageTurning()
    {
        m_soubor = m_dir.filePath(QStringLiteral("tri-strany.pdf"));
        {
            QPdfWriter w(m_soubor);
            QPainter p(&w);
            const QColor barvy[] = {Qt::red, Qt::green, Qt::blue};
            for (int i = 0; i < 3; ++i) {
                // The writer already stands on its first page, so a new one is begun just before
                // the second and the third; starting one each time would give four pages.
                if (i > 0)
                    w.newPage();
                p.fillRect(QRect(QPoint(0, 0), QSize(w.width(), w.height())), barvy[i]);
            }
        }
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        SkenyDock &dock = dok(mw);
        dock.Prilozit();
        auto *strana = ovladac<QLabel>(dock, "lStranaSkenu");
        auto *dalsi = ovladac<QToolButton>(dock, "tbDalsiStrana");
        auto *predchozi = ovladac<QToolButton>(dock, "tbPredchoziStrana");
        // Samples the middle pixel, which lies inside the filled area whatever margins the page
        // has and whatever size it is rendered in.
        const auto barva = [&] {
            const QImage img = ovladac<QLabel>(dock, "lObrazSkenu")->pixmap().toImage();
            return QColor(img.pixel(img.width() / 2, img.height() / 2));
        };
        QCOMPARE(strana->text(), QStringLiteral("1 / 3"));
        // The buttons stop at both ends: there is no way back from page 1 and, further down, no
        // way on from page 3.
        QVERIFY(!predchozi->isEnabled());
        QCOMPARE(barva(), QColor(Qt::red));
        dalsi->click();
        QCOMPARE(strana->text(), QStringLiteral("2 / 3"));
        QCOMPARE(barva(), QColor(Qt::green));
        dalsi->click();
        QCOMPARE(strana->text(), QStringLiteral("3 / 3"));
        QVERIFY(!dalsi->isEnabled());
        QCOMPARE(barva(), QColor(Qt::blue));
        predchozi->click();
        // One step back from page 3 is page 2, so the colour is green again and not the red of the
        // first page.
        QCOMPARE(barva(), QColor(Qt::green));
        // a single image has no pages to turn
        m_soubor = png("jedna.png", Qt::yellow);
        dock.Prilozit();
        // The three-page PDF was attached just before, so the empty text and the disabled buttons
        // also show that its page count does not linger.
        QCOMPARE(strana->text(), QString());
        QVERIFY(!dalsi->isEnabled() && !predchozi->isEnabled());
    }

    // Files dropped on the dock are attached one after another; a refused one is told.
    void dropFiles()
    {
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        SkenyDock &dock = dok(mw);
        // Plain text under a .png name, to be refused by its content. It stands second of the
        // three files, so the refusal must not stop the one after it.
        const QString text = m_dir.filePath(QStringLiteral("poznamka.png"));
        {
            QFile f(text);
            f.open(QIODevice::WriteOnly);
            f.write("jen text\n");
        }
        // Both events keep a pointer to this object without owning it, so it has to outlive the
        // two sendEvent calls.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(png("prvni.png", Qt::red)), QUrl::fromLocalFile(text),
                      QUrl::fromLocalFile(png("druhy.png", Qt::green))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dock, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dock, &drop);
        // Three files went in: two are attached and the middle one gives the single message.
        QCOMPARE(pocet(dock), 2);
        QCOMPARE(dialogs.count(), 1);
        QVERIFY(dialogs.last().startsWith(QStringLiteral("Soubor poznamka.png není sken")));
    }

    // A deleted invoice's scans are listed under "Smazané faktury" with its number and shown.
    void deletedInvoiceScans()
    {
        ScriptedDialogs dialogs;
        MainWinFixture mw;
        if (!mw.start(QStringLiteral("sqlite")))
            QFAIL("start");
        m_soubor = png("smazana.png", Qt::darkMagenta);
        SkenyDock &dock = dok(mw);
        TDataSet *f = mw.m->qrDfpFaktury;
        const QString guid = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        // The guid and the registration number are read while the invoice still exists; the list
        // of deleted ones is later expected to show that number.
        const QString evidencni = f->FieldByName(QStringLiteral("EvidencniCisloFaktury"))->AsString();
        mw.w->Akce(QStringLiteral("aPrilozitSken"))->trigger();
        QCOMPARE(pocet(dock), 1);
        QSqlQuery q(mw.m->Backend()->database());
        // The row is deleted by SQL, not by the window's command, so no question is asked and
        // eSpis is not involved. The test is about what remains of the scans.
        q.prepare(QStringLiteral("DELETE FROM \"DfpFaktury\" WHERE \"FakturaGuid\" = ?"));
        q.addBindValue(guid);
        QVERIFY(q.exec());

        auto *smazane = ovladac<QToolButton>(dock, "tbSmazane");
        // The button works as a switch: this click turns to the deleted invoices, and the second
        // one at the end returns to the scans of the current invoice. Attaching is disabled in
        // between.
        smazane->click();
        QVERIFY(!ovladac<QToolButton>(dock, "tbPrilozit")->isEnabled());
        QCOMPARE(pocet(dock), 1);
        const QString text = ovladac<QListWidget>(dock, "lwSkeny")->item(0)->text();
        QVERIFY2(text.startsWith(evidencni + QStringLiteral(": smazana.png (")) && text.contains(QStringLiteral("smazáno ")),
                 qPrintable(text));
        QCOMPARE(obraz(dock), QSize(200, 100));
        // the grid moving does not change the list of the deleted ones
        f->Next();
        QCOMPARE(pocet(dock), 1);
        smazane->click();
        QVERIFY(ovladac<QToolButton>(dock, "tbPrilozit")->isEnabled());
        QCOMPARE(dialogs.count(), 0);
    }
};

QTEST_MAIN(tst_SkenyDock)
#include "tst_SkenyDock.moc"
