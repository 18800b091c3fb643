// Files written for the user: the recordset XML read back by a reader written from the format's
// description, the accounts page byte for byte, the XLSX sheet's cell types, the stored manual.
#include "TdmFixture.h"
#include "app/CommandLine.h"
#include "app/Currency.h"
#include "app/Exception.h"
#include "data/Tdm.h"
#include "print/export/AtomicFileWriter.h"
#include "print/export/ExportFile.h"
#include "print/export/RecordsetXml.h"
#include "print/export/StoredDocument.h"
#include "print/export/TabulkaUcet.h"
#include "print/export/XlsxExport.h"
#include "support/ScriptedDialogs.h"
#include "support/TmpfsMount.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QUrl>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

using T = TFieldType;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Every field type, a name that is no XML name, a lookup (not a recordset column), nulls, Czech
// text with the characters the format escapes.
struct AllTypes
{
    TDataSet ds;
    TDataSet list;
    AllTypes()
    {
        list.AddField(QStringLiteral("Id"), T::Integer);
        list.AddField(QStringLiteral("Jmeno"), T::String, 20);
        list.Open();
        list.Append();
        list.FieldByName(QStringLiteral("Id"))->SetValue(1);
        list.FieldByName(QStringLiteral("Jmeno"))->SetValue(QStringLiteral("Novák"));
        list.Post();
        ds.AddField(QStringLiteral("Dodavatel"), T::String, 50)->SetRequired(true);
        ds.AddField(QStringLiteral("Poznamka"), T::String, 0);
        ds.AddField(QStringLiteral("Prilohy"), T::SmallInt);
        ds.AddField(QStringLiteral("Id"), T::Integer);
        ds.AddField(QStringLiteral("Velke"), T::LargeInt);
        ds.AddField(QStringLiteral("Castka"), T::Currency);
        ds.AddField(QStringLiteral("DatumPrijeti"), T::DateTime);
        ds.AddField(QStringLiteral("Pozastavka"), T::Boolean);
        ds.AddField(QStringLiteral("Podil"), T::Float);
        ds.AddField(QStringLiteral("Číslo faktury"), T::String, 20);
        ds.AddLookupField(QStringLiteral("Jmeno"), T::String, 20, &list, QStringLiteral("Id"), QStringLiteral("Id"),
                          QStringLiteral("Jmeno"));
        ds.Open();
        add({QStringLiteral("Žluťoučký kůň & <syn> \"O'Brien\""), QStringLiteral("řádek 1\r\nřádek 2\ttab"), 5, 1,
             Q_INT64_C(9000000000), QVariant::fromValue(Currency::fromScaled(2505000)),
             QDateTime(QDate(2021, 3, 10), QTime(0, 0)), true, 0.1, QStringLiteral("FV-1/2021")});
        add({QStringLiteral("Prázdný"), {}, {}, {}, {}, QVariant::fromValue(Currency::fromScaled(-5)),
             QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)), false, -1.5e-7, {}});
    }
    void add(const QVariantList &values)
    {
        ds.Append();
        for (int i = 0; i < values.size(); ++i)
            ds.Fields(i)->SetValue(values[i]);
        ds.Post();
    }
};

// One row holding a text as it was read from the book, past the check a typed value meets (an
// older book may hold anything).
class StoredText final : public TDataSet
{
public:
    explicit StoredText(QString text) : m_text(std::move(text)) {}

protected:
    void InternalOpen() override
    {
        TDataSet::InternalOpen();
        Store().Set(Store().AppendRow(), 0, m_text);
    }

private:
    QString m_text;
};

// A reader of the recordset XML as the format describes it: the schema names each column
// (name, or rs:name when the attribute name is generated) and its dt:type; rows are z:row
// elements of rs:data whose attributes are the non-null values.
struct Recordset
{
    struct Column
    {
        QString attribute, name, type, dbtype;
        int maxLength = 0;
        bool maybeNull = true;
        bool nullable = false, key = false;
        QString baseTable, baseColumn;
    };
    QList<Column> columns;
    QList<QVariantMap> rows; // by column name, typed by dt:type

    static constexpr QLatin1String kS{"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882"};
    static constexpr QLatin1String kDt{"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"};
    static constexpr QLatin1String kRs{"urn:schemas-microsoft-com:rowset"};
    static constexpr QLatin1String kZ{"#RowsetSchema"};

    QString read(const QByteArray &xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto ns = r.namespaceUri();
            const auto a = r.attributes();
            if (ns == kS && r.name() == QLatin1String("AttributeType")) {
                Column c;
                c.attribute = a.value(QLatin1String("name")).toString();
                c.name = a.hasAttribute(kRs, QLatin1String("name")) ? a.value(kRs, QLatin1String("name")).toString() : c.attribute;
                c.nullable = a.value(kRs, QLatin1String("nullable")) == QLatin1String("true");
                c.key = a.value(kRs, QLatin1String("keycolumn")) == QLatin1String("true");
                c.baseTable = a.value(kRs, QLatin1String("basetable")).toString();
                c.baseColumn = a.value(kRs, QLatin1String("basecolumn")).toString();
                columns << c;
            } else if (ns == kS && r.name() == QLatin1String("datatype")) {
                Column &c = columns.last();
                c.type = a.value(kDt, QLatin1String("type")).toString();
                c.dbtype = a.value(kRs, QLatin1String("dbtype")).toString();
                c.maxLength = a.value(kDt, QLatin1String("maxLength")).toInt();
                c.maybeNull = a.value(kRs, QLatin1String("maybenull")) != QLatin1String("false");
            } else if (ns == kZ && r.name() == QLatin1String("row")) {
                QVariantMap row;
                for (const Column &c : columns)
                    if (a.hasAttribute(c.attribute))
                        row.insert(c.name, typed(c, a.value(c.attribute).toString()));
                rows << row;
            }
        }
        return r.hasError() ? r.errorString() : QString();
    }

    static QVariant typed(const Column &c, const QString &v)
    {
        if (c.type == QLatin1String("int") || c.type == QLatin1String("i2") || c.type == QLatin1String("i8"))
            return v.toLongLong();
        if (c.type == QLatin1String("number") && c.dbtype == QLatin1String("currency"))
            return QVariant::fromValue(Currency::fromString(v));
        if (c.type == QLatin1String("float"))
            return v.toDouble();
        if (c.type == QLatin1String("boolean"))
            return v == QLatin1String("True");
        if (c.type == QLatin1String("dateTime"))
            return QDateTime::fromString(v, v.contains(QLatin1Char('.')) ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                                                           : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        return v;
    }
};

// A member of a zip file (the XLSX), through Python's zipfile.
QByteArray zipMember(const QString &zip, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import sys,zipfile;sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"),
                                        zip, member});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

// The first sheet's values as openpyxl (Debian's python3-openpyxl) reads them, one "ref=type:value"
// a line; empty with *whyNot set when it is not installed.
QStringList openpyxlCells(const QString &path, QString *whyNot)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QProcess p;
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                    "for row in ws.iter_rows():\n"
                                    "    for c in row:\n"
                                    "        if c.value is not None:\n"
                                    "            v = c.value.isoformat() if hasattr(c.value, 'isoformat') else c.value\n"
                                    "            sys.stdout.write('%s=%s:%s\\n' % (c.coordinate, type(c.value).__name__, v))\n"),
                     path});
    p.waitForFinished(60000);
    if (p.exitCode() != 0 || python.isEmpty()) {
        *whyNot = QStringLiteral("openpyxl (python3-openpyxl) is not installed: ") + QString::fromUtf8(p.readAllStandardError()).left(200);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first sheet as LibreOffice (headless, Debian's libreoffice-calc-nogui) converts it to CSV in
// UTF-8, a row a line; empty with *whyNot set when it is not installed.
QStringList libreOfficeCsv(const QString &path, QString *whyNot)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *whyNot = QStringLiteral("LibreOffice (libreoffice-calc-nogui) is not installed");
        return {};
    }
    QTemporaryDir profile, out;
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                      QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), out.path(), path});
    p.waitForFinished(120000);
    QFile csv(QDir(out.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly)) {
        *whyNot = QStringLiteral("LibreOffice did not convert the workbook: ") + QString::fromUtf8(p.readAllStandardError()).left(200);
        return {};
    }
    return QString::fromUtf8(csv.readAll()).split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
}

// The workbook both readers get: the typed rows and one dated on day 0 of older systems.
void ctenaKniha(const QString &path)
{
    AllTypes t;
    t.add({QStringLiteral("Nulté datum"), {}, {}, {}, {}, QVariant::fromValue(Currency::fromScaled(10000)),
           QDateTime(QDate(1899, 12, 30), QTime(0, 0))});
    XlsxExport::write(t.ds,
                      {{QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel")},
                       {QStringLiteral("Castka"), QStringLiteral("Částka")},
                       {QStringLiteral("DatumPrijeti"), QStringLiteral("Datum přijetí faktury")},
                       {QStringLiteral("Pozastavka"), QStringLiteral("Pozastávka")}},
                      QStringLiteral("Faktury"), path);
}

struct XlsxCell
{
    QString type, format, value;
};

// The first sheet's cells by reference with their type, number format and value; *read false when
// the workbook could not be opened.
QMap<QString, XlsxCell> xlsxCells(const QString &path, bool *read)
{
    const QByteArray sheet = zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray styles = zipMember(path, QStringLiteral("xl/styles.xml"));
    *read = !sheet.isEmpty();
    // Style index -> number format code.
    QMap<int, QString> codes{{0, QStringLiteral("General")}};
    QList<int> xfFormats;
    QXmlStreamReader s(styles);
    bool inXfs = false;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == QLatin1String("numFmt"))
            codes.insert(s.attributes().value("numFmtId").toInt(), s.attributes().value("formatCode").toString());
        if (s.name() == QLatin1String("cellXfs"))
            inXfs = s.isStartElement();
        if (inXfs && s.isStartElement() && s.name() == QLatin1String("xf"))
            xfFormats << s.attributes().value("numFmtId").toInt();
    }
    codes.insert(1, QStringLiteral("0"));

    QMap<QString, XlsxCell> cells;
    QXmlStreamReader r(sheet);
    QString ref;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("c")) {
            ref = r.attributes().value("r").toString();
            const int style = r.attributes().value("s").toInt();
            cells[ref] = {r.attributes().value("t").toString(), codes.value(xfFormats.value(style)), {}};
        } else if (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) {
            cells[ref].value = r.readElementText();
        }
    }
    if (r.hasError())
        *read = false;
    return cells;
}

// The cells of a workbook exported with one column of the dataset.
QMap<QString, XlsxCell> oneColumnWorkbook(const TDataSet &ds, const QString &field, bool *read)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.xlsx"));
    XlsxExport::write(ds, {{field, field}}, QStringLiteral("Faktury"), path);
    return xlsxCells(path, read);
}

} // namespace

class tst_Export : public QObject
{
    Q_OBJECT

private slots:
    void xmlReadBackByTheFormat()
    {
        AllTypes t;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QList<int> told;
        RecordsetXml::write(t.ds, out, [&](int done, int total) { told << done << total; });
        const QByteArray xml = out.data();

        Recordset rs;
        QCOMPARE(rs.read(xml), QString());
        QStringList names;
        for (const auto &c : rs.columns)
            names << c.name;
        QCOMPARE(names, (QStringList{"Dodavatel", "Poznamka", "Prilohy", "Id", "Velke", "Castka", "DatumPrijeti",
                                     "Pozastavka", "Podil", "Číslo faktury"}));
        QStringList types;
        for (const auto &c : rs.columns)
            types << c.type + QLatin1Char('/') + c.dbtype;
        QCOMPARE(types, (QStringList{"string/", "string/", "i2/", "int/", "i8/", "number/currency", "dateTime/timestamp",
                                     "boolean/", "float/", "string/"}));
        QCOMPARE(rs.columns[0].maxLength, 50);
        QVERIFY(!rs.columns[0].maybeNull);
        QCOMPARE(rs.columns[9].attribute, QStringLiteral("c9")); // a name with a space is generated

        QCOMPARE(rs.rows.size(), 2);
        const QVariantMap &a = rs.rows[0];
        QCOMPARE(a.value("Dodavatel").toString(), QStringLiteral("Žluťoučký kůň & <syn> \"O'Brien\""));
        QCOMPARE(a.value("Poznamka").toString(), QStringLiteral("řádek 1\r\nřádek 2\ttab"));
        QCOMPARE(a.value("Prilohy").toInt(), 5);
        QCOMPARE(a.value("Velke").toLongLong(), Q_INT64_C(9000000000));
        QCOMPARE(a.value("Castka").value<Currency>().scaled(), 2505000);
        QCOMPARE(a.value("DatumPrijeti").toDateTime(), QDateTime(QDate(2021, 3, 10), QTime(0, 0)));
        QCOMPARE(a.value("Pozastavka").toBool(), true);
        QCOMPARE(a.value("Podil").toDouble(), 0.1);
        QCOMPARE(a.value("Číslo faktury").toString(), QStringLiteral("FV-1/2021"));
        const QVariantMap &b = rs.rows[1];
        QCOMPARE(b.keys(), (QStringList{"Castka", "DatumPrijeti", "Dodavatel", "Podil", "Pozastavka"})); // nulls left out
        QCOMPARE(b.value("Castka").value<Currency>().scaled(), -5);
        QCOMPARE(b.value("DatumPrijeti").toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120)));
        QCOMPARE(b.value("Podil").toDouble(), -1.5e-7);
        QCOMPARE(b.value("Pozastavka").toBool(), false);

        // The written forms themselves, as other readers see them.
        QVERIFY(xml.contains("Castka='250.5'"));
        QVERIFY(xml.contains("Castka='-0.0005'"));
        QVERIFY(xml.contains("&amp; &lt;syn&gt; &#x22;O&#x27;Brien&#x22;"));
        QVERIFY(xml.contains("1&#x0d;&#x0a;"));
        QVERIFY(!xml.contains("Jmeno"));
        QVERIFY(!QString::fromLatin1(xml).contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
        QCOMPARE(told, (QList<int>{0, 2, 2, 2}));
    }

    // The schema of the invoice list as ADO reads it: the key is not nullable, a column the
    // table has names its base column, a column the query computes (a staff name) names none.
    void xmlSchemaOfTheInvoiceList()
    {
        ScriptedDialogs d;
        TdmFixture f;
        if (!f.prepare(QStringLiteral("sqlite"), 3))
            return;
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);
        m->qrDfpFaktury->Open();
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        RecordsetXml::write(*m->qrDfpFaktury, out);
        Recordset rs;
        QCOMPARE(rs.read(out.data()), QString());
        QHash<QString, Recordset::Column> byName;
        for (const auto &c : std::as_const(rs.columns))
            byName.insert(c.name, c);
        const Recordset::Column key = byName.value(QStringLiteral("FakturaGuid"));
        QVERIFY(key.key);
        QVERIFY(!key.nullable);
        QVERIFY(!key.maybeNull);
        QCOMPARE(byName.value(QStringLiteral("Dodavatel")).baseColumn, QStringLiteral("Dodavatel"));
        QCOMPARE(byName.value(QStringLiteral("Dodavatel")).baseTable, QStringLiteral("DfpFaktury"));
        QVERIFY(byName.contains(QStringLiteral("VyrizovalPlneJmeno")));
        QCOMPARE(byName.value(QStringLiteral("VyrizovalPlneJmeno")).baseColumn, QString());
        QCOMPARE(byName.value(QStringLiteral("VyrizovalPlneJmeno")).baseTable, QString());
    }

    // The rows the dataset shows: its filter and order.
    void xmlWritesTheShownRows()
    {
        AllTypes t;
        t.add({QStringLiteral("Třetí"), {}, 1});
        const int prilohy = t.ds.FieldByName(QStringLiteral("Prilohy"))->Index();
        t.ds.SetFilterPredicate([prilohy](const TDataSet &d, int row) { return d.RowValue(row, prilohy).isValid(); });
        t.ds.SetFiltered(true);
        t.ds.SetSort(QStringLiteral("Prilohy"));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        RecordsetXml::write(t.ds, out);
        Recordset rs;
        QCOMPARE(rs.read(out.data()), QString());
        QCOMPARE(rs.rows.size(), 2);
        QCOMPARE(rs.rows[0].value("Dodavatel").toString(), QStringLiteral("Třetí"));
    }

    // A failed or stopped export leaves the old file; a failure names the file.
    void exportFileKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faktury.xml"));
        writeExportFile(path, [](QIODevice &out) { out.write("staré"); });
        AllTypes t;
        QVERIFY_THROWS_EXCEPTION(EAbort, writeExportFile(path, [&](QIODevice &out) {
            RecordsetXml::write(t.ds, out, [](int done, int) {
                if (done > 0)
                    throw EAbort();
            });
        }));
        QCOMPARE(readFile(path), QByteArray("staré"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("faktury.xml")});
        const QString nowhere = dir.filePath(QStringLiteral("chybi/faktury.xml"));
        try {
            writeExportFile(nowhere, [](QIODevice &out) { out.write("x"); });
            QFAIL("no error");
        } catch (const EExportFile &e) {
            QCOMPARE(e.Message(), QStringLiteral("Soubor %1 se nepodařilo uložit: složka neexistuje.").arg(QDir::toNativeSeparators(nowhere)));
        }
    }

    // The writer on a real disk: a write kept in its buffer fails at the final flush, a large one
    // at once, a read-only folder takes no temporary file; the old file stays, a replaced one keeps
    // its rights.
    void writerOnTheDisk_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("reason");
        QTest::newRow("writable") << "writable" << 100 << QString();
        QTest::newRow("full, small write") << "full" << 100 << "na disku není dost místa";
        QTest::newRow("full, large write") << "full" << (1 << 20) << "na disku není dost místa";
        QTest::newRow("read-only") << "read-only" << 100 << "do složky nelze zapisovat";
    }
    void writerOnTheDisk()
    {
        QFETCH(QString, disk);
        QFETCH(int, size);
        QFETCH(QString, reason);
        TmpfsMount mount;
        QString whyNot;
        if (!mount.mount(256 * 1024, &whyNot))
            QSKIP(qPrintable(whyNot));
        const QString path = mount.filePath(QStringLiteral("faktury.xml"));
        const QByteArray old(5000, 'o');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        }
        const auto rights = QFile::permissions(path);
        if (disk == QLatin1String("full") && !mount.fill(&whyNot))
            QFAIL(qPrintable(whyNot));
        if (disk == QLatin1String("read-only") && !mount.makeReadOnly(&whyNot))
            QFAIL(qPrintable(whyNot));
        const QStringList before = QDir(mount.path()).entryList(QDir::Files | QDir::Hidden);

        const QByteArray content(size, 'n');
        QString message;
        try {
            AtomicFileWriter file(path);
            file.begin();
            const bool large = size > 64 * 1024;
            QCOMPARE(file.write(content), large && !reason.isEmpty() ? -1 : qint64(size));
            QCOMPARE(file.failure().isEmpty(), !large || reason.isEmpty());
            file.commit();
        } catch (const EExportFile &e) {
            message = e.Message();
        }
        QCOMPARE(QDir(mount.path()).entryList(QDir::Files | QDir::Hidden), before);
        if (reason.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(readFile(path), content);
            QCOMPARE(QFile::permissions(path), rights);
            return;
        }
        QCOMPARE(readFile(path), old);
        QCOMPARE(message, QStringLiteral("Soubor %1 se nepodařilo uložit: %2.\r\nPůvodní soubor zůstal beze změny.")
                              .arg(QDir::toNativeSeparators(path), reason));
    }

    void tabulkaUcetByteForByte()
    {
        TDataSet u;
        for (const char *n : {"UcetKod", "Text", "AkceKod", "NASTROJ", "ParagrafKod", "PODKLJEDN", "PODMNOZ",
                              "RozpoctovaPolozkaKod", "UCEL", "ZDROJ"})
            u.AddField(QLatin1String(n), T::String, 60);
        u.Open();
        const QList<QStringList> rows{
            {"501100", "Spotřeba materiálu & drobný majetek", "A1", "N1", "5512", "PJ1", "PM1", "5139", "U1", "Z1"},
            {"518300", "Opravy <silnic> a mostů", "", "", "2212", "", "", "5171", "", ""},
            {"ÚČET", "Ωmega – pomlčka", "", "", "", "", "", "", "", ""},
        };
        for (const QStringList &r : rows) {
            u.Append();
            for (int i = 0; i < r.size(); ++i)
                if (!r[i].isEmpty() || i > 3) // empty strings and nulls give the same empty cell
                    u.Fields(i)->SetValue(r[i].isEmpty() && i % 2 ? QVariant() : QVariant(r[i]));
            u.Post();
        }
        const QByteArray reference = readFile(QStringLiteral(LEDVORA_SOURCE_DIR "/tests/print/reference/Ledvora.TabulkaUcet.html"));
        QVERIFY(!reference.isEmpty());
        QCOMPARE(TabulkaUcet::html(u), reference);
    }

    void xlsxCellsAreTyped()
    {
        AllTypes t;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faktury.xlsx"));
        XlsxExport::write(t.ds,
                          {{QStringLiteral("Dodavatel"), QStringLiteral("Dodavatel")},
                           {QStringLiteral("Castka"), QStringLiteral("Částka")},
                           {QStringLiteral("DatumPrijeti"), QStringLiteral("Datum přijetí faktury")},
                           {QStringLiteral("Prilohy"), QStringLiteral("Přílohy")},
                           {QStringLiteral("Pozastavka"), {}},
                           {QStringLiteral("NeniTu"), QStringLiteral("x")}},
                          QStringLiteral("Faktury"), path);
        bool read = false;
        const QMap<QString, XlsxCell> cells = xlsxCells(path, &read);
        if (!read)
            QSKIP("python3 with zipfile is needed to open the workbook");
        QCOMPARE(cells.value("A1").value, QStringLiteral("Dodavatel"));
        QCOMPARE(cells.value("B1").value, QStringLiteral("Částka"));
        QCOMPARE(cells.value("E1").value, QStringLiteral("Pozastavka")); // the field's label
        QVERIFY(!cells.contains("F1")); // no such field
        QCOMPARE(cells.value("A2").value, QStringLiteral("Žluťoučký kůň & <syn> \"O'Brien\""));
        QCOMPARE(cells.value("A2").type, QStringLiteral("inlineStr"));
        QCOMPARE(cells.value("B2").value.toDouble(), 250.5);
        QCOMPARE(cells.value("B2").format, QStringLiteral("#,##0.00"));
        QCOMPARE(cells.value("C2").value.toDouble(), 44265.0); // 10.3.2021 as a serial date
        QCOMPARE(cells.value("C2").format, QStringLiteral("d.m.yyyy"));
        QCOMPARE(cells.value("C3").format, QStringLiteral("d.m.yyyy h:mm:ss"));
        QCOMPARE(cells.value("D2").value, QStringLiteral("5"));
        QCOMPARE(cells.value("E2").type, QStringLiteral("b"));
        QCOMPARE(cells.value("E2").value, QStringLiteral("1"));
        QVERIFY(!cells.contains("D3")); // null
    }

    // Dates Excel's 1900 system cannot hold: day 0 of older systems (30.12.1899, "no date") stays
    // empty, an earlier date is written as its text; the first days of 1900 keep Excel's serials.
    void xlsxEarlyDates_data()
    {
        QTest::addColumn<QDate>("datum");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("day 0 of older systems") << QDate(1899, 12, 30) << QString() << QString();
        QTest::newRow("before 1900") << QDate(1850, 6, 15) << QStringLiteral("inlineStr") << QStringLiteral("15.6.1850");
        QTest::newRow("1.1.1900") << QDate(1900, 1, 1) << QString() << QStringLiteral("1");
        QTest::newRow("1.3.1900") << QDate(1900, 3, 1) << QString() << QStringLiteral("61");
    }
    void xlsxEarlyDates()
    {
        QFETCH(QDate, datum);
        QFETCH(QString, type);
        QFETCH(QString, value);
        TDataSet ds;
        ds.AddField(QStringLiteral("DatumPrijeti"), T::DateTime);
        ds.Open();
        ds.Append();
        ds.FieldByName(QStringLiteral("DatumPrijeti"))->SetValue(QDateTime(datum, QTime(0, 0)));
        ds.Post();
        bool read = false;
        const QMap<QString, XlsxCell> cells = oneColumnWorkbook(ds, QStringLiteral("DatumPrijeti"), &read);
        if (!read)
            QSKIP("python3 with zipfile is needed to open the workbook");
        QCOMPARE(cells.contains(QStringLiteral("A2")), !value.isEmpty());
        QCOMPARE(cells.value(QStringLiteral("A2")).type, type);
        QCOMPARE(cells.value(QStringLiteral("A2")).value, value);
    }

    // Texts no cell or attribute can hold as they are: the workbook and the XML are still written
    // and well-formed, a NUL does not end the text, a text over Excel's 32,767 characters is cut
    // to them.
    void hostileTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell"); // what the workbook's cell holds
        QTest::newRow("nul") << QString(QStringLiteral("před") + QChar(0) + QStringLiteral("po"))
                             << QStringLiteral("před?po");
        QTest::newRow("noncharacters") << QStringLiteral("a\uFFFEb\uFFFFc") << QStringLiteral("a?b?c");
        QTest::newRow("vertical tab") << QStringLiteral("Kovo\u000BBeroun") << QStringLiteral("Kovo?Beroun");
        const QString dlouhy = QString(40000, QLatin1Char('x'));
        QTest::newRow("over 32767") << dlouhy << dlouhy.left(32767);
        QTest::newRow("emoji at the cut") << QString(32766, QLatin1Char('y')) + QStringLiteral("😀😀")
                                          << QString(32766, QLatin1Char('y')) + QStringLiteral("😀");
    }
    void hostileTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        StoredText ds(text);
        ds.AddField(QStringLiteral("Poznamka"), T::String, 0);
        ds.Open();
        bool read = false;
        const QMap<QString, XlsxCell> cells = oneColumnWorkbook(ds, QStringLiteral("Poznamka"), &read);
        if (!read)
            QSKIP("python3 with zipfile is needed to open the workbook");
        QCOMPARE(cells.value(QStringLiteral("A2")).value, cell);

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        RecordsetXml::write(ds, out);
        Recordset rs;
        QCOMPARE(rs.read(out.data()), QString());
        QCOMPARE(rs.rows.size(), 1);
    }

    // The workbook as other programs read it: openpyxl and LibreOffice get the texts, numbers,
    // money, dates (none for day 0 of older systems) and booleans the book holds.
    void xlsxReadByOpenpyxl()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faktury.xlsx"));
        ctenaKniha(path);
        QString whyNot;
        const QStringList cells = openpyxlCells(path, &whyNot);
        if (cells.isEmpty())
            QSKIP(qPrintable(whyNot));
        for (const char *expected :
             {"A1=str:Dodavatel", "B1=str:Částka", "A2=str:Žluťoučký kůň & <syn> \"O'Brien\"", "B2=float:250.5",
              "C2=datetime:2021-03-10T00:00:00", "D2=bool:True", "C3=datetime:1999-12-31T23:59:58.120000",
              "A4=str:Nulté datum", "B4=int:1"})
            QVERIFY2(cells.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral("\n") + cells.join(QLatin1Char('\n'))));
        QVERIFY2(!cells.join(QLatin1Char('\n')).contains(QStringLiteral("C4=")), qPrintable(cells.join(QLatin1Char('\n'))));
    }
    void xlsxReadByLibreOffice()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("faktury.xlsx"));
        ctenaKniha(path);
        QString whyNot;
        const QStringList rows = libreOfficeCsv(path, &whyNot);
        if (rows.isEmpty())
            QSKIP(qPrintable(whyNot));
        QCOMPARE(rows, (QStringList{QStringLiteral("Dodavatel,Částka,Datum přijetí faktury,Pozastávka"),
                                    QStringLiteral("\"Žluťoučký kůň & <syn> \"\"O'Brien\"\"\",250.50,10.3.2021,TRUE"),
                                    QStringLiteral("Prázdný,0.00,31.12.1999 23:59:58,FALSE"),
                                    QStringLiteral("Nulté datum,1.00,,")}));
    }

    // The manual comes back byte for byte from both engines, the second time from the disk.
    void navodBytes_data() { DbFixture::engineRows(); }
    void navodBytes()
    {
        QFETCH(QString, engine);
        ScriptedDialogs d;
        TdmFixture f;
        if (!f.prepare(engine, 0))
            return;
        std::unique_ptr<Tdm> m = f.create();
        m->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), f.directory, QStringLiteral("clen"), f.site);

        const QByteArray step = readFile(QStringLiteral(LEDVORA_SOURCE_DIR "/src/data/sql/sqlite/0006_navod.sql"));
        const QRegularExpressionMatch hex = QRegularExpression(QStringLiteral("X'([0-9A-Fa-f]+)'")).match(QString::fromLatin1(step));
        QVERIFY(hex.hasMatch());
        const QByteArray pdf = QByteArray::fromHex(hex.captured(1).toLatin1());
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(StoredDocument::content(*m, StoredDocument::kNavod), pdf);
        QCOMPARE(StoredDocument::fileName(*m, StoredDocument::kNavod), QStringLiteral("Ledvora-navod.pdf"));

        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("a/b/Ledvora"));
        const QString path = StoredDocument::ensureLocal(*m, StoredDocument::kNavod, folder);
        QCOMPARE(path, folder + QStringLiteral("/Ledvora-navod.pdf"));
        QCOMPARE(readFile(path), pdf);
        // A changed manual in the store does not reach an existing file.
        DbFixture::exec(DbFixture::asOwner(m->Backend()->database()),
                        QStringLiteral("UPDATE \"STiskoveSestavy\" SET \"BLOB\" = ? WHERE \"TiskovaSestavaId\" = 2"),
                        {QByteArray("%PDF-jiny")});
        QCOMPARE(StoredDocument::ensureLocal(*m, StoredDocument::kNavod, folder), path);
        QCOMPARE(readFile(path), pdf);
        QCOMPARE(StoredDocument::content(*m, StoredDocument::kNavod), QByteArray("%PDF-jiny"));

        // A name from the database never leads out of the folder.
        DbFixture::exec(DbFixture::asOwner(m->Backend()->database()),
                        QStringLiteral("UPDATE \"STiskoveSestavy\" SET \"NazevSestavy\" = '../navod.pdf' WHERE \"TiskovaSestavaId\" = 2"));
        QVERIFY_THROWS_EXCEPTION(EStoredDocument, StoredDocument::ensureLocal(*m, StoredDocument::kNavod, folder));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("a/b/navod.pdf"))));
        QVERIFY(!m->qrSTiskoveSestavyNapovedaFileName->Active());
        m->dmDestroy();
    }
};

QTEST_MAIN(tst_Export)
#include "tst_Export.moc"
