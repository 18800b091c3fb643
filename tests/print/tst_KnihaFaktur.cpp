// The invoice book over a real book: templates stored by the schema step on both engines, loading
// by row with its refusals, and TiskFaktury keeping the list where it stood.
#include "ReportFixture.h"

#include "TdmFixture.h"
#include "app/CommandLine.h"
#include "data/Tdm.h"
#include "print/KnihaFaktur.h"
#include "print/ReportPrinting.h"
#include "print/ReportTemplates.h"
#include "support/ScriptedDialogs.h"

#include <QTest>

namespace {

// Prints the invoice book from a prepared database and checks both the document produced and the
// state of the list it was printed from. Each test gets its Tdm through start(), and those that
// print open qrDfpFaktury before calling TiskFaktury. The previewer here keeps the documents it is
// given, so their text can be examined afterwards as a flat list of lines. The refusals are tested
// the same way: the exception text is compared, and after a bad template the list must stand where
// it stood.
class RecordingPreviewer final : public ReportPreviewer
{
public:
    // Appending copies the document, so it can still be examined after TiskFaktury has returned.
    void Preview(const ReportDocument &doc) override { shown.append(doc); }
    QList<ReportDocument> shown;
};

QStringList allLines(const ReportDocument &doc)
{
    // One string per report item, in page and item order. An item with the lines "a" and "b"
    // becomes "a b", so a wrapped text can be found whole, and an item's neighbour is the next
    // entry.
    QStringList lines;
    for (const ReportPageModel &p : doc.pages)
        for (const ReportItem &it : p.items)
            lines << it.lines.join(QLatin1Char(' '));
    return lines;
}

} // namespace

class tst_KnihaFaktur : public QObject
{
    Q_OBJECT

    std::unique_ptr<Tdm> start(TdmFixture &f, const QString &engine)
    {
        // The empty pointer tells the caller that the engine could not be prepared. Each test has
        // to check for it and return before it uses the module.
        if (!f.prepare(engine, 40))
            return {};
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);
        return m;
    }

private slots:
    // The schema step holds exactly the template files.
    void templatesStored_data() { DbFixture::engineRows(); }
    void templatesStored()
    {
        QFETCH(QString, engine);
        ScriptedDialogs d;
        TdmFixture f;
        std::unique_ptr<Tdm> m = start(f, engine);
        if (!m)
            return;
        // Id 0 holds the invoice book and id 1 the cover sheet. The stored content is compared
        // with the whole template file, so swapped ids fail as well as altered text.
        QCOMPARE(ReportTemplates::read(*m, 0), ReportFixture::readFile(ReportFixture::templateFile(QStringLiteral("kniha-faktur.xml"))));
        QCOMPARE(ReportTemplates::read(*m, 1), ReportFixture::readFile(ReportFixture::templateFile(QStringLiteral("pruvodni-list.xml"))));
        // read() only returns the stored content; load() also has to parse it, and the title shows
        // that it did.
        QCOMPARE(ReportTemplates::load(*m, 1).title, QStringLiteral("Průvodní list faktury"));
        // Reading templates must not leave their query open in the shared module.
        QVERIFY(!m->qrSTiskoveSestavy->Active());
    }

    void previewListsTheShownInvoicesAndKeepsTheRow()
    {
        ScriptedDialogs d;
        TdmFixture f;
        std::unique_ptr<Tdm> m = start(f, QStringLiteral("sqlite"));
        if (!m)
            return;
        TDataSet *list = m->qrDfpFaktury;
        list->Open();
        // Enough rows are needed for the odd-number filter below to leave a third record to stand
        // on.
        QVERIFY(list->RecordCount() > 10);
        const int cislo = list->FieldByName(QStringLiteral("Cislo"))->Index();
        // The predicate gets a row number and reads that row directly, without moving the cursor.
        // Number 7 stays in the list, number 8 is hidden.
        list->SetFilterPredicate([cislo](const TDataSet &ds, int row) { return ds.RowValue(row, cislo).toInt() % 2 == 1; });
        list->SetFiltered(true);
        list->SetSort(QStringLiteral("Cislo DESC"));
        // The position is set after the filter and the sort because they decide which invoice is
        // third: with 39, 37 and 35 at the top it is 35.
        list->SetRecNo(3);
        // The GUID identifies the invoice itself; a record number could point to another one if
        // the filter or the sort changed.
        const QString guid = list->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
        RecordingPreviewer preview;
        HeadlessProgressWindow wait;
        TiskFaktury(*m, true, &preview, &wait);
        QCOMPARE(preview.shown.size(), 1);
        const QStringList lines = allLines(preview.shown.first());
        QVERIFY2(lines.contains(QStringLiteral("Počet faktur: %1").arg(list->RecordCount())), qPrintable(lines.join(QLatin1Char('\n'))));
        // In the list's order: the highest odd number first.
        const QString first = lines.at(lines.indexOf(QStringLiteral("Datum odeslání")) + 1);
        // The cursor moves here only to read the expected number, so record 3 is selected again
        // right after the comparison.
        list->First();
        QCOMPARE(first, list->FieldByName(QStringLiteral("Cislo"))->AsString());
        list->SetRecNo(3);
        // The workplace line: the centre's number and the regional office's names.
        const TDataSet *kraj = m->qrCAdresyUPKraj;
        QVERIFY(lines.contains(QStringLiteral("Pracoviště: %1, %2 %3 %4")
                                   .arg(m->StrediskoCislo)
                                   .arg(kraj->FieldByName(QStringLiteral("Utvar"))->AsString(),
                                        kraj->FieldByName(QStringLiteral("Pro"))->AsString(),
                                        kraj->FieldByName(QStringLiteral("NazevUPven"))->AsString())));
        QCOMPARE(list->FieldByName(QStringLiteral("FakturaGuid"))->AsString(), guid);
        // A disable left without its matching enable during printing would show here.
        QVERIFY(!list->ControlsDisabled());
        QVERIFY(d.count() == 0);
    }

    void badTemplateRowIsNamed_data()
    {
        // Each row damages template 0 in a different way: the record is gone, its content is null,
        // or its root element is wrong. The expected message names the id, the report and the
        // table.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "DELETE FROM \"STiskoveSestavy\" WHERE \"TiskovaSestavaId\" = 0"
                                 << "Šablona tiskové sestavy TiskovaSestavaId 0 (Kniha faktur) tabulky STiskoveSestavy v databázi chybí.";
        QTest::newRow("empty") << "UPDATE \"STiskoveSestavy\" SET \"BLOB\" = NULL WHERE \"TiskovaSestavaId\" = 0"
                               << "Šablona tiskové sestavy TiskovaSestavaId 0 (Kniha faktur) tabulky STiskoveSestavy je prázdná.";
        // The cast makes SQLite store the XML as a blob; a plain literal would be stored as text.
        QTest::newRow("not a template") << "UPDATE \"STiskoveSestavy\" SET \"BLOB\" = CAST('<FastReport/>' AS BLOB) WHERE \"TiskovaSestavaId\" = 0"
                                        << "Šablonu tiskové sestavy TiskovaSestavaId 0 (Kniha faktur) tabulky STiskoveSestavy nelze načíst: řádek 1: "
                                           "není šablona tiskové sestavy (kořen je <FastReport>, čeká se <report>).";
    }
    void badTemplateRowIsNamed()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        ScriptedDialogs d;
        TdmFixture f;
        std::unique_ptr<Tdm> m = start(f, QStringLiteral("sqlite"));
        if (!m)
            return;
        // The damage has to come after start(), because the schema step run there is what stores
        // the templates.
        DbFixture::exec(*m->Backend(), sql);
        TDataSet *list = m->qrDfpFaktury;
        list->Open();
        list->SetRecNo(5);
        RecordingPreviewer preview;
        HeadlessProgressWindow wait;
        try {
            TiskFaktury(*m, true, &preview, &wait);
            // Reached only when TiskFaktury returns normally. An exception of another type passes
            // the handler below and fails the test too.
            QFAIL("printed");
        } catch (const EReportTemplate &e) {
            QCOMPARE(e.Message(), message);
        }
        // A refused print must leave the list on its record with its controls enabled, and must
        // not reach the previewer.
        QCOMPARE(list->RecNo(), 5);
        QVERIFY(!list->ControlsDisabled());
        QVERIFY(preview.shown.isEmpty());
    }

    void printingWithoutPrinterSaysSo()
    {
        // With a printer installed the expected refusal would not come, and the call could put a
        // real page on paper.
        if (ReportPrinterAvailable())
            QSKIP("this machine has a printer");
        ScriptedDialogs d;
        TdmFixture f;
        std::unique_ptr<Tdm> m = start(f, QStringLiteral("sqlite"));
        if (!m)
            return;
        m->qrDfpFaktury->Open();
        try {
            // False chooses printing instead of the preview, so no previewer is passed.
            TiskFaktury(*m, false, nullptr);
            QFAIL("printed");
        } catch (const Exception &e) {
            // Only the beginning is compared, so the message may go on with further text.
            QVERIFY2(e.Message().startsWith(QStringLiteral("Není nainstalována žádná tiskárna, tiskovou sestavu „Kniha faktur“ nelze vytisknout.")),
                     qPrintable(e.Message()));
        }
    }
};

QTEST_MAIN(tst_KnihaFaktur)
#include "tst_KnihaFaktur.moc"
