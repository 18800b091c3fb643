// The preview window offscreen: a prepared report saved and opened again unchanged, saved as PDF,
// a file that is not a saved report refused naming it.
#include "ReportFixture.h"

#include "print/ReportDocumentFile.h"
#include "print/ReportRenderer.h"
#include "ui/print/TFNahledTisku.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

// Takes a report through the preview window: prepared from fixture invoices, shown, saved to a
// file, opened in a second window and exported from there as PDF. The second window starts with an
// empty document, so what it shows and exports has to come from the saved file. A data-driven test
// then gives unusable files to the loader directly and checks that the error names the file and
// the reason.
class tst_NahledTisku : public QObject
{
    Q_OBJECT

    static ReportDocument book(int invoices)
    {
        // The report is given only a raw pointer to this dataset, so the dataset must live until
        // prepare() has finished.
        auto f = faktury(invoices);
        Report r;
        r.setTemplate(loadTemplate(QStringLiteral("kniha-faktur.xml")));
        r.setGetValue(knihaFakturValues(*f));
        r.bindDataSet(QStringLiteral("Faktury"), f.get());
        // The prepared document is returned by value and is used after the report and the dataset
        // are gone.
        return r.prepare();
    }

private slots:
    void saveOpenAndPdf()
    {
        const ReportDocument doc = book(40);
        TFNahledTisku w(doc);
        w.show();
        // The page count and the optional picture are taken only once the window is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *preview = w.findChild<QPrintPreviewWidget *>(QStringLiteral("Nahled"));
        QVERIFY(preview);
        // The widget must show one page for each page of the document.
        QCOMPARE(preview->pageCount(), int(doc.pages.size()));
        // Actions are looked up by name, and a failure prints the name that was not found.
        for (const char *a : {"aZvetsit", "aZmensit", "aCelaStrana", "aOtevrit", "aUlozit", "aUlozitPdf", "aTisk", "aZavrit"})
            QVERIFY2(w.Akce(QLatin1String(a)), a);
        // LEDVORA_PREVIEW_SHOT=<file.png> keeps a picture of the window.
        if (const QString shot = qEnvironmentVariable("LEDVORA_PREVIEW_SHOT"); !shot.isEmpty())
            w.grab().save(shot);

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("kniha.lsestava"));
        w.Ulozit(saved);
        // The braces matter: with empty parentheses this line would declare a function instead of
        // a window.
        TFNahledTisku viewer(ReportDocument{});
        viewer.Otevrit(saved);
        // The text dumps stand for the documents in this comparison, so anything the dump leaves
        // out is not covered.
        QCOMPARE(ReportRenderer::textDump(viewer.Document()), ReportRenderer::textDump(doc));
        // The viewer had no title of its own to show, so this one was read from the file.
        QCOMPARE(viewer.windowTitle(), QStringLiteral("Náhled tisku – Kniha faktur"));

        const QString pdf = dir.filePath(QStringLiteral("kniha.pdf"));
        viewer.UlozitPdf(pdf);
        QString whyNot;
        // An empty result means the PDF text could not be obtained, and the test is skipped with
        // the reason given in whyNot.
        const QString text = pdfText(pdf, &whyNot);
        if (text.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY(text.contains(QStringLiteral("Žluťoučký kůň a.s., Jihlava, 586 01")));
        // Both %1 marks take the page count, so a document of 3 pages must contain "strana 3 z 3",
        // the footer of its last page.
        QVERIFY(text.contains(QStringLiteral("strana %1 z %1").arg(doc.pages.size())));
    }

    void notASavedReport_data()
    {
        // The message column holds only a fragment of the expected error text.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("other xml") << QByteArray("<report version=\"1\"/>") << "chybí prvek <prepared-report";
        QTest::newRow("pdf") << QByteArray("%PDF-1.4\n") << "není uložená tisková sestava";
        // The root element is right here, but the item refers to font 3 and the file declares no
        // fonts.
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
        // Closing flushes the buffered bytes; otherwise the loader could find the file still
        // empty.
        f.close();
        try {
            ReportDocumentFile::load(path);
            QFAIL("loaded");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(path) && e.Message().contains(message), qPrintable(e.Message()));
        }
    }
};

QTEST_MAIN(tst_NahledTisku)
#include "tst_NahledTisku.moc"
