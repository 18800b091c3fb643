// The report engine over fixed data: the program's two templates against reference files (text
// dump and the PDF's text), page breaks, template and binding errors, progress and cancel.
#include "ReportFixture.h"

#include "app/ProgressWindow.h"
#include "print/AttachmentText.h"
#include "print/KnihaFaktur.h"
#include "print/ReportMetrics.h"
#include "print/ReportRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixture;

namespace {

// A small page: A5 landscape (210 × 148), margins 10, header 10, footer 8: 110 mm for the bands.
QByteArray smallTemplate(const QString &masterBand)
{
    return QStringLiteral("<report title=\"Zkouška\"><page size=\"A5\" orientation=\"landscape\" margins=\"10 10 10 10\"/>"
                          "<band type=\"pageheader\" height=\"10\"><text x=\"0\" y=\"0\" width=\"100\" height=\"10\">Hlava</text></band>"
                          "%1"
                          "<band type=\"pagefooter\" height=\"8\"><text x=\"0\" y=\"0\" width=\"100\" height=\"8\">strana [PAGE] z [PAGES]</text></band>"
                          "</report>")
        .arg(masterBand)
        .toUtf8();
}

class CancellingWindow final : public ProgressWindow
{
public:
    void setText(const QString &text) override { texts << text; }
    QString text() const override { return texts.value(texts.size() - 1); }
    void showAndPaint() override { visible = true; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    bool cancelRequested() const override { return texts.size() >= cancelAfter; }
    QStringList texts;
    qsizetype cancelAfter = 1000;
    bool visible = false;
};

// LEDVORA_KEEP_PDF=<folder> keeps a copy of each PDF written, to look at.
QString render(const ReportDocument &doc, const QString &pdf, QString *pdfText, QString *whyNot)
{
    ReportRenderer::writePdf(doc, pdf);
    if (const QString keep = qEnvironmentVariable("LEDVORA_KEEP_PDF"); !keep.isEmpty())
        QFile::copy(pdf, keep + QLatin1Char('/') + QFileInfo(pdf).fileName());
    *pdfText = ReportFixture::pdfText(pdf, whyNot);
    return ReportRenderer::textDump(doc);
}

// The invoice book over the fixture's invoices.
Report knihaFaktur(TDataSet &f)
{
    Report r;
    r.setTemplate(loadTemplate(QStringLiteral("kniha-faktur.xml")));
    r.setGetValue(knihaFakturValues(f));
    r.bindDataSet(QStringLiteral("Faktury"), &f);
    return r;
}

} // namespace

class tst_Report : public QObject
{
    Q_OBJECT
private slots:
    // The PDF's text gives the letters back: no ligature glyph stands for "fi", "ffi" or "fl", so a
    // copied supplier name or a search finds it.
    void pdfTextHasNoLigatures_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *t : {"Profi Office", "Kaufhof efficient", "fluff shuffle", "Šafránek & syn, Třeboň"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void pdfTextHasNoLigatures()
    {
        QFETCH(QString, text);
        ReportDocument doc;
        doc.title = text;
        doc.fonts << QFont(QStringLiteral("DejaVu Sans"), 11);
        ReportItem it;
        it.rect = QRectF(20, 20, 150, 8);
        it.lines = QStringList{text};
        it.lineHeight = 5;
        doc.pages << ReportPageModel{{it}};
        QTemporaryDir dir;
        QString pdfText, whyNot;
        render(doc, dir.filePath(QStringLiteral("text.pdf")), &pdfText, &whyNot);
        if (pdfText.isEmpty() && !whyNot.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY2(pdfText.contains(text), qPrintable(pdfText));
    }

    void knihaFakturMatchesReference()
    {
        auto f = faktury(60);
        Report r = knihaFaktur(*f);
        const ReportDocument doc = r.prepare();
        QVERIFY(doc.pages.size() >= 2);
        QTemporaryDir dir;
        QString text, whyNot, diff;
        const QString dump = render(doc, dir.filePath(QStringLiteral("kniha.pdf")), &text, &whyNot);
        QVERIFY2(matchesReference(QStringLiteral("kniha-faktur.txt"), dump, &diff), qPrintable(diff));
        QVERIFY(dump.contains(QStringLiteral("\"strana 1 z %1\"").arg(doc.pages.size())));
        if (text.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY2(matchesReference(QStringLiteral("kniha-faktur.pdf.txt"), text, &diff), qPrintable(diff));
        // Czech text survives the PDF: written with the fonts' glyphs and read back.
        for (const char *s : {"ěščřžýáíéůú", "Žluťoučký kůň a.s., Jihlava, 586 01", "Řezníci Šťastní, Příční 777/3, Třebíč",
                              "Faktura zálohová", "Kniha faktur", "Celkem:"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    }

    void pruvodniListMatchesReference()
    {
        auto f = faktury(3);
        auto u = ucetniPolozky(3);
        auto rp = rozpoctovePolozky(3);
        follow(*f, *u);
        Report r;
        r.setTemplate(loadTemplate(QStringLiteral("pruvodni-list.xml")));
        r.setGetValue(pruvodniListValues(*f));
        r.bindDataSet(QStringLiteral("PruvodniList"), f.get());
        r.bindDataSet(QStringLiteral("UcetniPolozky"), u.get());
        r.bindDataSet(QStringLiteral("RozpoctovePolozky"), rp.get());
        // The budget items follow the master too (a second follower on the same event).
        TDataSet *rpp = rp.get();
        auto first = f->AfterScroll;
        f->AfterScroll = [first, rpp](TDataSet &m) {
            first(m);
            const QString key = m.FieldByName(QStringLiteral("FakturaGuid"))->AsString();
            const int field = rpp->FieldByName(QStringLiteral("FakturaGuid"))->Index();
            rpp->SetFilterPredicate([key, field](const TDataSet &ds, int row) { return ds.RowValue(row, field).toString() == key; });
            rpp->SetFiltered(true);
        };
        const ReportDocument doc = r.prepare();
        QCOMPARE(doc.pages.size(), 3); // one cover sheet per invoice
        QTemporaryDir dir;
        QString text, whyNot, diff;
        const QString dump = render(doc, dir.filePath(QStringLiteral("list.pdf")), &text, &whyNot);
        QVERIFY2(matchesReference(QStringLiteral("pruvodni-list.txt"), dump, &diff), qPrintable(diff));
        if (text.isEmpty())
            QSKIP(qPrintable(whyNot));
        QVERIFY2(matchesReference(QStringLiteral("pruvodni-list.pdf.txt"), text, &diff), qPrintable(diff));
        // Invoice 2 has three accounting items, all on its own page.
        const QStringList pages = text.split(QLatin1Char('\f'));
        QCOMPARE(pages[1].count(QStringLiteral("Spotřeba materiálu")), 3);
        QVERIFY(pages[1].contains(QStringLiteral("512201/2024/00002")));
        QVERIFY(!pages[1].contains(QStringLiteral("512201/2024/00003")));
    }

    // Bands are never split: a band that does not fit starts the next page under its header; one
    // taller than the page gets a page of its own and is cut at the footer.
    void pageBreaks_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // 110 mm for the bands.
        QTest::newRow("exactly full page") << "<band type=\"master\" dataset=\"F\" height=\"11\"><text x=\"0\" y=\"0\" width=\"50\" height=\"11\">[F.Cislo]</text></band>" << 10 << 1;
        QTest::newRow("one row more") << "<band type=\"master\" dataset=\"F\" height=\"11\"><text x=\"0\" y=\"0\" width=\"50\" height=\"11\">[F.Cislo]</text></band>" << 11 << 2;
        QTest::newRow("band does not fit the rest") << "<band type=\"master\" dataset=\"F\" height=\"30\"><text x=\"0\" y=\"0\" width=\"50\" height=\"30\">[F.Cislo]</text></band>" << 4 << 2;
        QTest::newRow("taller than a page") << "<band type=\"master\" dataset=\"F\" height=\"200\"><text x=\"0\" y=\"0\" width=\"50\" height=\"200\">[F.Cislo]</text></band>" << 3 << 3;
        QTest::newRow("stretched by wrapping") << "<band type=\"master\" dataset=\"F\" height=\"5\" stretch=\"true\"><text x=\"0\" y=\"0\" width=\"40\" height=\"5\" wrap=\"true\">[F.Predmet]</text><text x=\"40\" y=\"0\" width=\"20\" height=\"5\" frame=\"all\">[F.Cislo]</text></band>" << 20 << 2;
        QTest::newRow("new page per row") << "<band type=\"master\" dataset=\"F\" height=\"5\" newpage=\"true\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">[F.Cislo]</text></band>" << 4 << 4;
    }
    void pageBreaks()
    {
        QFETCH(QString, band);
        QFETCH(int, rows);
        QFETCH(int, pages);
        auto f = faktury(rows);
        Report r;
        r.setTemplate(ReportTemplate::parse(smallTemplate(band), QStringLiteral("zkouška")));
        r.bindDataSet(QStringLiteral("F"), f.get());
        const ReportDocument doc = r.prepare();
        QCOMPARE(doc.pages.size(), pages);
        const qreal top = 10 + 10, footer = 148 - 10 - 8;
        QList<int> numbers;
        for (int p = 0; p < doc.pages.size(); ++p) {
            const QList<ReportItem> &items = doc.pages[p].items;
            QCOMPARE(items.first().lines.join(QString()), QStringLiteral("Hlava"));
            QCOMPARE(items.last().lines.join(QString()), QStringLiteral("strana %1 z %2").arg(p + 1).arg(pages));
            for (qsizetype i = 1; i + 1 < items.size(); ++i) {
                const ReportItem &it = items[i];
                QVERIFY2(it.rect.top() >= top - 1e-6 && it.rect.bottom() <= footer + 1e-6,
                         qPrintable(QStringLiteral("page %1: %2–%3 mm").arg(p + 1).arg(it.rect.top()).arg(it.rect.bottom())));
                bool number = false;
                const int n = it.lines.value(0).toInt(&number);
                if (number && it.lines.size() == 1)
                    numbers << n;
            }
        }
        QList<int> expected;
        for (int i = 1; i <= rows; ++i)
            expected << i;
        QCOMPARE(numbers, expected); // every row once, in order
        if (QTest::currentDataTag() == QLatin1String("stretched by wrapping")) {
            // The framed cell grew with the wrapped subject of row 7.
            const ReportItem *cell = nullptr;
            for (const ReportPageModel &p : doc.pages)
                for (const ReportItem &it : p.items)
                    if (it.lines == QStringList{QStringLiteral("7")})
                        cell = &it;
            QVERIFY(cell && cell->rect.height() > 10);
        }
    }

    void templateErrors_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        QTest::newRow("not xml") << "Kniha faktur" << "není šablona tiskové sestavy";
        QTest::newRow("other root") << "<FastReport/>" << "kořen je <FastReport>";
        QTest::newRow("broken") << "<report><band type=\"master\" dataset=\"F\" height=\"5\">" << "řádek 1:";
        QTest::newRow("unknown element") << "<report><picture/></report>" << "neznámý prvek <picture>";
        QTest::newRow("unknown attribute") << "<report><band type=\"summary\" heigth=\"5\"/></report>" << "neznámý atribut heigth";
        QTest::newRow("band type") << "<report><band type=\"group\"/></report>" << "type=\"group\" má být jedno z";
        QTest::newRow("master without dataset") << "<report><band type=\"master\" height=\"5\"/></report>" << "bez datové sady";
        QTest::newRow("two masters") << "<report><band type=\"master\" dataset=\"A\"/><band type=\"master\" dataset=\"B\"/></report>" << "víckrát";
        QTest::newRow("text leaves band") << "<report><band type=\"summary\" height=\"5\"><text x=\"0\" y=\"3\" width=\"10\" height=\"5\">x</text></band></report>" << "přesahuje pruh";
        QTest::newRow("unknown font") << "<report><band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" width=\"10\" height=\"5\" font=\"tucne\">x</text></band></report>" << "neznámé písmo tucne";
        QTest::newRow("unclosed expression") << "<report><band type=\"summary\" height=\"5\"><text x=\"0\" y=\"0\" width=\"10\" height=\"5\">[Titulek</text></band></report>" << "nemá uzavírací závorku";
        QTest::newRow("bad number") << "<report><band type=\"summary\" height=\"pět\"/></report>" << "height=\"pět\" není číslo";
        QTest::newRow("header and footer fill page") << "<report><band type=\"pageheader\" height=\"150\"/><band type=\"pagefooter\" height=\"150\"/></report>" << "nenechávají místo";
        QTest::newRow("detail header without detail") << "<report><band type=\"master\" dataset=\"A\"/><band type=\"detailheader\" dataset=\"B\"/></report>" << "nad kterou není pruh detail";
        QTest::newRow("NaN") << "<report><band type=\"summary\" height=\"nan\"/></report>" << "height=\"nan\" není číslo";
        QTest::newRow("infinity") << "<report><font name=\"a\" size=\"inf\"/></report>" << "size=\"inf\" není číslo";
        QTest::newRow("NaN margins") << "<report><page margins=\"10 nan 10 10\"/></report>" << "margins=\"10 nan 10 10\"";
        QTest::newRow("long value cut") << "<report><band type=\"summary\" height=\"" + QString(100000, QLatin1Char('9'))
                                                + "\"/></report>" << "9999…\" není číslo";
    }
    void templateErrors()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        try {
            ReportTemplate::parse(xml.toUtf8(), QStringLiteral("TiskovaSestavaId 0"));
            QFAIL("parsed");
        } catch (const EReportTemplate &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Šablonu tiskové sestavy TiskovaSestavaId 0 nelze načíst")),
                     qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY2(e.Message().size() < 300, "a message of sane length");
        }
    }

    // A word longer than many lines of a narrow cell is broken where it must, quickly: each
    // line within the width, nothing lost.
    void longWordInNarrowCell()
    {
        const ReportMetrics m(QFont(QStringLiteral("DejaVu Sans"), 9));
        const QString slovo = QString(60000, QLatin1Char('W')) + QStringLiteral("iiiiiiii") + QString(40000, QLatin1Char('m'));
        const QStringList lines = m.wrap(QStringLiteral("Dodavatel ") + slovo, 20);
        QVERIFY(lines.size() > 1000);
        QCOMPARE(lines.first(), QStringLiteral("Dodavatel"));
        QCOMPARE(lines.mid(1).join(QString()), slovo);
        for (const QString &l : lines)
            QVERIFY2(m.width(l) <= 20 || l.size() == 1, qPrintable(l));
    }

    // What a template names must exist before a row is read.
    void bindingErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("variable") << "[Neznama]" << "proměnnou Neznama";
        QTest::newRow("dataset") << "[Polozky.Castka]" << "datovou sadu Polozky";
        QTest::newRow("field") << "[F.Neni]" << "pole F.Neni";
        QTest::newRow("sum of a missing field") << "[SUM(F.Suma)]" << "pole F.Suma";
    }
    void bindingErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto f = faktury(2);
        Report r;
        r.setTemplate(ReportTemplate::parse(
            smallTemplate(QStringLiteral("<band type=\"master\" dataset=\"F\" height=\"5\"><text x=\"0\" y=\"0\" width=\"50\" height=\"5\">%1</text></band>").arg(text)),
            QStringLiteral("zkouška")));
        r.bindDataSet(QStringLiteral("F"), f.get());
        f->Last();
        try {
            r.prepare();
            QFAIL("prepared");
        } catch (const EReportTemplate &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY(e.Message().contains(QStringLiteral("„Zkouška“")));
        }
        QCOMPARE(f->RecNo(), 2); // nothing was read
    }

    void variablesAndAggregates()
    {
        auto f = faktury(3);
        Report r;
        r.setTemplate(ReportTemplate::parse(
            smallTemplate(QStringLiteral(
                "<band type=\"master\" dataset=\"F\" height=\"5\"><text x=\"0\" y=\"0\" width=\"190\" height=\"5\">"
                "[Kdo]/[Pevna] [[[F.Cislo]] [COUNT(F)] [SUM(F.Castka)]</text></band>")),
            QStringLiteral("zkouška")));
        r.setVariable(QStringLiteral("Pevna"), QStringLiteral("pevná"));
        r.setVariable(QStringLiteral("Kdo"), QStringLiteral("přebitá"));
        r.setGetValue([](const QString &name, QString *v) {
            if (name != QLatin1String("Kdo"))
                return false;
            *v = QStringLiteral("program");
            return true;
        });
        r.bindDataSet(QStringLiteral("F"), f.get());
        const ReportDocument doc = r.prepare();
        QStringList rows;
        for (const ReportItem &it : doc.pages[0].items)
            rows << it.lines.join(QLatin1Char('|'));
        QCOMPARE(rows.mid(1, 3), (QStringList{QStringLiteral("program/pevná [1] 1 123,46"),
                                               QStringLiteral("program/pevná [2] 2 370,37"),
                                               QStringLiteral("program/pevná [3] 3 740,74")}));
    }

    void progressAndCancel()
    {
        auto f = faktury(600);
        Report r = knihaFaktur(*f);
        CancellingWindow w;
        r.prepare(&w);
        QCOMPARE(w.texts, (QStringList{QStringLiteral("Sestavuji tiskovou sestavu Kniha faktur: 0 z 600"),
                                       QStringLiteral("Sestavuji tiskovou sestavu Kniha faktur: 250 z 600"),
                                       QStringLiteral("Sestavuji tiskovou sestavu Kniha faktur: 500 z 600")}));
        QVERIFY(!w.visible);
        w.texts.clear();
        w.cancelAfter = 2;
        QVERIFY_THROWS_EXCEPTION(EAbort, r.prepare(&w));
        QVERIFY(!w.visible);
        QCOMPARE(f->RecNo(), 250); // stopped at the row it reported
    }

    // Printing shows every page and stops at a cancel (a PDF printer stands in for a real one).
    void printProgressAndCancel()
    {
        auto f = faktury(120);
        Report r = knihaFaktur(*f);
        const ReportDocument doc = r.prepare();
        const int pages = int(doc.pages.size());
        QVERIFY(pages >= 3);
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("tisk.pdf")));
        CancellingWindow w;
        ReportRenderer::print(doc, printer, &w);
        QCOMPARE(w.texts.size(), pages);
        QCOMPARE(w.texts.last(), QStringLiteral("Tisknu tiskovou sestavu Kniha faktur: strana %1 z %1").arg(pages));
        QVERIFY(!w.visible);
        w.texts.clear();
        w.cancelAfter = 2;
        QVERIFY_THROWS_EXCEPTION(EAbort, ReportRenderer::print(doc, printer, &w));
        QCOMPARE(w.texts.size(), 2);
        QVERIFY(!w.visible);
    }

    void dodavatel_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << QStringList{"Čížek", "Husova 1", "Brno", "60200"} << "Čížek, Husova 1, Brno, 60200";
        QTest::newRow("postal code only") << QStringList{"Čížek", "", "", "60200"} << "Čížek, 60200";
        QTest::newRow("bare name") << QStringList{"Čížek", "", "", ""} << "Čížek";
    }
    void dodavatel()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, text);
        QCOMPARE(KnihaFaktur::Dodavatel(parts[0], parts[1], parts[2], parts[3]), text);
    }

    void attachmentText_data()
    {
        QTest::addColumn<int>("prilohy");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("5") << 5 << "Faktura, DodaciList";
        QTest::newRow("higher bits ignored") << (128 | 256 | 64) << "Jiné";
        QTest::newRow("all") << 127
                             << "Faktura, Faktura zálohová, DodaciList, Objednávka, Rozúčtování nákladů, "
                                "Předávací protokol, Jiné";
    }
    void attachmentText()
    {
        QFETCH(int, prilohy);
        QFETCH(QString, text);
        QCOMPARE(AttachmentText(prilohy), text);
    }
};

QTEST_MAIN(tst_Report)
#include "tst_Report.moc"
