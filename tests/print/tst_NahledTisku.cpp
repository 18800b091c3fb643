// The preview window offscreen: a prepared report saved and opened again unchanged, saved as PDF,
// a file that is not a saved report refused naming it; the find in its pages and its help.
#include "ReportFixture.h"

#include "print/ReportDocumentFile.h"
#include "print/ReportRenderer.h"
#include "print/ReportSearch.h"
#include "ui/help/TFNapoveda.h"
#include "ui/print/TFNahledTisku.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

// Window tests open a document from book() in TFNahledTisku and reach its widgets and actions by
// object name, the way a user's clicks would. The loader and the search are also tested without a
// window: notASavedReport feeds bad files to ReportDocumentFile::load, and findInPages calls
// ReportSearch::find on three hand-made pages. Each slot builds its own document and window; only
// the help window lives outside them, so the last test deletes it.
class tst_NahledTisku : public QObject
{
    Q_OBJECT

    static ReportDocument book(int invoices)
    {
        // f must live until prepare() has returned, because the report gets only the raw pointer
        // from f.get() and values built on *f. The callers use the returned document after f is
        // gone.
        auto f = faktury(invoices);
        Report r;
        r.setTemplate(loadTemplate(QStringLiteral("kniha-faktur.xml")));
        r.setGetValue(knihaFakturValues(*f));
        r.bindDataSet(QStringLiteral("Faktury"), f.get());
        return r.prepare();
    }

private slots:
    void saveOpenAndPdf()
    {
        const ReportDocument doc = book(40);
        TFNahledTisku w(doc);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *preview = w.findChild<QPrintPreviewWidget *>(QStringLiteral("Nahled"));
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), int(doc.pages.size()));
        // The actions are looked up by text, so a renamed one still compiles and fails only here.
        // The name doubles as the failure message.
        for (const char *a : {"aZvetsit", "aZmensit", "aCelaStrana", "aOtevrit", "aUlozit", "aUlozitPdf", "aTisk",
                              "aNajdiDalsi", "aNajdiPredchozi", "aNapoveda", "aZavrit"})
            QVERIFY2(w.Akce(QLatin1String(a)), a);
        // LEDVORA_PREVIEW_SHOT=<file.png> keeps a picture of the window.
        if (const QString shot = qEnvironmentVariable("LEDVORA_PREVIEW_SHOT"); !shot.isEmpty())
            w.grab().save(shot);

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("kniha.lsestava"));
        w.Ulozit(saved);
        // The viewer starts with an empty document, so everything compared below, the title
        // included, must have come from the file.
        TFNahledTisku viewer(ReportDocument{});
        viewer.Otevrit(saved);
        // The documents are compared through their text dumps, so a difference counts only when
        // textDump prints it.
        QCOMPARE(ReportRenderer::textDump(viewer.Document()), ReportRenderer::textDump(doc));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Náhled tisku – Kniha faktur"));

        const QString pdf = dir.filePath(QStringLiteral("kniha.pdf"));
        viewer.UlozitPdf(pdf);
        QString whyNot;
        // Without extracted text the rest is skipped with the reason from whyNot; the save and
        // open checks have already passed by then.
        const QString text = pdfText(pdf, &whyNot);
        if (text.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY(text.contains(QStringLiteral("Žluťoučký kůň a.s., Jihlava, 586 01")));
        // One arg() fills both %1 places, so a document of 4 pages looks for "strana 4 z 4", the
        // number on its last page.
        QVERIFY(text.contains(QStringLiteral("strana %1 z %1").arg(doc.pages.size())));
    }

    void notASavedReport_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("other xml") << QByteArray("<report version=\"1\"/>") << "chybí prvek <prepared-report";
        QTest::newRow("pdf") << QByteArray("%PDF-1.4\n") << "není uložená tisková sestava";
        // This one is well-formed and has the right root, but it lists no fonts, so index 3 points
        // at nothing and must be refused on loading.
        QTest::newRow("font out of range") << QByteArray("<prepared-report version=\"1\"><p><i r=\"0 0 1 1\" f=\"3\"/></p></prepared-report>")
                                           << "neznámé písmo 3";
    }
    void notASavedReport()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.lsestava"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        // Closing flushes the buffered bytes, so that load() reads the whole content.
        f.close();
        try {
            ReportDocumentFile::load(path);
            QFAIL("loaded");
        } catch (const Exception &e) {
            // Both parts are required: the path tells the user which file was refused, the message
            // tells why.
            QVERIFY2(e.Message().contains(path) && e.Message().contains(message), qPrintable(e.Message()));
        }
    }

    // The find over a small document: reading order across pages, wrapping round once, backwards,
    // letter case ignored, a wrapped line read as one text, QR codes not read as text.
    void findInPages_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("from"); // x page, y item; (-1, -1) from the start
        QTest::addColumn<bool>("backward");
        QTest::addColumn<QPoint>("found"); // (-1, -1) nowhere
        const QPoint none(-1, -1);
        QTest::newRow("first") << "alfa" << none << false << QPoint(0, 0);
        // The search passes the QR item (1, 1), although its text is also "alfa", and stops at
        // "ALFA" on the third page.
        QTest::newRow("next, past a QR code") << "alfa" << QPoint(0, 0) << false << QPoint(2, 1);
        QTest::newRow("wraps round") << "alfa" << QPoint(2, 1) << false << QPoint(0, 0);
        QTest::newRow("previous wraps round") << "alfa" << QPoint(0, 0) << true << QPoint(2, 1);
        QTest::newRow("last from the end") << "Alfa" << none << true << QPoint(2, 1);
        QTest::newRow("across a wrapped line") << "OPRAVA střechy" << none << false << QPoint(2, 0);
        // The search begins behind the starting hit and comes round to it last, so a single match
        // finds itself again instead of nothing.
        QTest::newRow("the only one again") << "gama" << QPoint(1, 0) << false << QPoint(1, 0);
        QTest::newRow("nowhere") << "delta" << none << false << none;
        // Text of spaces alone counts as empty and must not match.
        QTest::newRow("empty") << "  " << none << false << none;
    }
    void findInPages()
    {
        QFETCH(QString, text);
        QFETCH(QPoint, from);
        QFETCH(bool, backward);
        QFETCH(QPoint, found);
        const auto item = [](QStringList lines, bool qr = false) {
            ReportItem it;
            it.lines = std::move(lines);
            it.qr = qr;
            return it;
        };
        ReportDocument doc;
        // Pages and items count from 0, so "ALFA" is at (2, 1). "Oprava" and "střechy" are two
        // lines of one item, which the search has to join with a space.
        doc.pages = {{{item({"Alfa"}), item({"Beta"})}},
                     {{item({"Gama"}), item({"alfa"}, true)}},
                     {{item({"Oprava", "střechy"}), item({"ALFA"})}}};
        // A negative page leaves start empty, which means from the first item, or from the last
        // one when searching backwards.
        std::optional<ReportSearch::Hit> start;
        if (from.x() >= 0)
            start = ReportSearch::Hit{from.x(), from.y()};
        const std::optional<ReportSearch::Hit> hit = ReportSearch::find(doc, text, start, backward);
        QCOMPARE(hit ? QPoint(hit->page, hit->item) : QPoint(-1, -1), found);
    }

    // In the window: Enter in "Hledat" goes to the page with the text, F3 and Shift+F3 go on and
    // back, a text found nowhere says so and stays; "Nápověda" opens the preview's help.
    void findAndHelpButtons()
    {
        const ReportDocument doc = book(40);
        const int last = int(doc.pages.size());
        // Several pages are needed, or the jumps between the first and the last page below would
        // prove nothing.
        QVERIFY(last >= 3);
        TFNahledTisku w(doc);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *hledat = w.findChild<QLineEdit *>(QStringLiteral("eHledat"));
        QVERIFY(hledat);
        // The trailing " z" ends the page number, so the text fits the numbering of the last page
        // and not a longer number beginning with the same digits.
        QTest::keyClicks(hledat, QStringLiteral("STRANA %1 z").arg(last));
        QTest::keyClick(hledat, Qt::Key_Return);
        QCOMPARE(w.Strana(), last);
        if (const QString shot = qEnvironmentVariable("LEDVORA_PREVIEW_FIND_SHOT"); !shot.isEmpty())
            w.grab().save(shot);
        // The window still stands on the hit on the last page, so the next "strana" wraps round to
        // page 1 and the previous one wraps back. Strana() counts from 1.
        hledat->setText(QStringLiteral("strana"));
        w.Akce(QStringLiteral("aNajdiDalsi"))->trigger();
        QCOMPARE(w.Strana(), 1);
        w.Akce(QStringLiteral("aNajdiPredchozi"))->trigger();
        QCOMPARE(w.Strana(), last);
        hledat->setText(QStringLiteral("žádný takový text"));
        // A failed search must leave the page where it was, which is why the last page is checked
        // again.
        QVERIFY(!w.Najdi());
        QCOMPARE(w.Strana(), last);
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lHledani"))->text(),
                 QStringLiteral("Text „žádný takový text“ nebyl nalezen."));
        w.Akce(QStringLiteral("aNapoveda"))->trigger();
        QVERIFY(TFNapoveda::Existujici());
        QCOMPARE(TFNapoveda::Existujici()->Stranka().toString(), QStringLiteral("qrc:/napoveda/kniha.html#nahled"));
        delete TFNapoveda::Existujici();
    }
};

QTEST_MAIN(tst_NahledTisku)
#include "tst_NahledTisku.moc"
