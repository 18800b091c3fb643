#include "print/export/RecordsetXml.h"

#include "app/Currency.h"
#include "app/Exception.h"
#include "app/XmlText.h"
#include "data/dataset/TDataSet.h"
#include "data/dataset/TSqlDataSet.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace {

constexpr int kProgressStep = 1000;
constexpr qsizetype kFlushAt = 1 << 16;

struct Column
{
    const TField *field;
    QByteArray name; // the attribute's name
    TFieldType type;
};

bool isXmlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_\\x{C0}-\\x{2FF}\\x{370}-\\x{1FFF}]"
                                                      "[A-Za-z0-9_.\\-\\x{B7}\\x{C0}-\\x{2FF}\\x{370}-\\x{1FFF}]*$"));
    return re.match(name).hasMatch() && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// Appends UTF-8 text as the value of a single-quoted attribute.
void appendEscaped(QByteArray &out, const QByteArray &utf8)
{
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p != end; ++p) {
        const char *ref = nullptr;
        switch (*p) {
        case '&': ref = "&amp;"; break;
        case '<': ref = "&lt;"; break;
        case '>': ref = "&gt;"; break;
        case '\'': ref = "&#x27;"; break;
        case '"': ref = "&#x22;"; break;
        case '\t': ref = "&#x09;"; break;
        case '\n': ref = "&#x0a;"; break;
        case '\r': ref = "&#x0d;"; break;
        default:
            // Other control characters have no place in XML 1.0, not even as references.
            if (static_cast<unsigned char>(*p) < 0x20)
                ref = "?";
            break;
        }
        if (ref) {
            out.append(run, p - run);
            out.append(ref);
            run = p + 1;
        }
    }
    out.append(run, end - run);
}

void appendDigits(QByteArray &out, int value, int width)
{
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(buf, width);
}

void appendDateTime(QByteArray &out, const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    appendDigits(out, d.year(), 4);
    out.append('-');
    appendDigits(out, d.month(), 2);
    out.append('-');
    appendDigits(out, d.day(), 2);
    out.append('T');
    appendDigits(out, t.hour(), 2);
    out.append(':');
    appendDigits(out, t.minute(), 2);
    out.append(':');
    appendDigits(out, t.second(), 2);
    if (t.msec() != 0) {
        out.append('.');
        appendDigits(out, t.msec(), 3);
    }
}

void appendCurrency(QByteArray &out, qint64 scaled)
{
    if (scaled < 0) {
        out.append('-');
        scaled = -scaled;
    }
    out.append(QByteArray::number(scaled / 10000));
    int fraction = int(scaled % 10000);
    if (fraction == 0)
        return;
    int places = 4;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out.append('.');
    appendDigits(out, fraction, places);
}

void appendValue(QByteArray &out, const Column &c, const QVariant &v)
{
    switch (c.type) {
    case TFieldType::String:
        appendEscaped(out, XmlText::clean(v.toString()).toUtf8());
        break;
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt:
        out.append(QByteArray::number(v.toLongLong()));
        break;
    case TFieldType::Currency:
        appendCurrency(out, v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>().scaled()
                                                                    : Currency::fromVariant(v).scaled());
        break;
    case TFieldType::DateTime:
        appendDateTime(out, v.toDateTime());
        break;
    case TFieldType::Boolean:
        out.append(v.toBool() ? "True" : "False");
        break;
    case TFieldType::Float:
        out.append(QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
        break;
    }
}

// The datatype element of a field, as ADO describes the SQL Server type behind it.
// A key column is never null, whatever the field says.
QByteArray datatype(const TField &f, bool key)
{
    QByteArray d;
    switch (f.DataType()) {
    case TFieldType::String:
        if (f.Size() > 0)
            d = "dt:type='string' dt:maxLength='" + QByteArray::number(f.Size()) + "'";
        else
            d = "dt:type='string' dt:maxLength='1073741823' rs:long='true'";
        break;
    case TFieldType::SmallInt:
        d = "dt:type='i2' dt:maxLength='2' rs:precision='5' rs:fixedlength='true'";
        break;
    case TFieldType::Integer:
        d = "dt:type='int' dt:maxLength='4' rs:precision='10' rs:fixedlength='true'";
        break;
    case TFieldType::LargeInt:
        d = "dt:type='i8' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'";
        break;
    case TFieldType::Currency:
        d = "dt:type='number' rs:dbtype='currency' dt:maxLength='8' rs:precision='19' rs:fixedlength='true'";
        break;
    case TFieldType::DateTime:
        d = "dt:type='dateTime' rs:dbtype='timestamp' dt:maxLength='16' rs:scale='3' rs:precision='23' "
            "rs:fixedlength='true'";
        break;
    case TFieldType::Boolean:
        d = "dt:type='boolean' dt:maxLength='2' rs:fixedlength='true'";
        break;
    case TFieldType::Float:
        d = "dt:type='float' dt:maxLength='8' rs:precision='15' rs:fixedlength='true'";
        break;
    }
    if (f.Required() || key)
        d += " rs:maybenull='false'";
    return d;
}

QByteArray quoted(const QString &text)
{
    QByteArray out;
    appendEscaped(out, XmlText::clean(text).toUtf8());
    return out;
}

} // namespace

void RecordsetXml::write(const TDataSet &ds, QIODevice &out, const Progress &progress)
{
    const auto *sql = qobject_cast<const TSqlDataSet *>(&ds);
    QString table = sql ? sql->UniqueTable() : QString();
    if (table.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        table = table.mid(4);
    const QStringList keys = sql ? sql->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts) : QStringList();

    std::vector<Column> columns;
    QByteArray buf;
    buf.reserve(kFlushAt + 4096);
    buf += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\r\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\r\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\r\n"
           "\txmlns:z='#RowsetSchema'>\r\n"
           "<s:Schema id='RowsetSchema'>\r\n"
           "\t<s:ElementType name='row' content='eltOnly'";
    if (ds.CanModify())
        buf += " rs:updatable='true'";
    buf += ">\r\n";
    // Only the table's own columns have a base column; the query computes the others.
    QSet<QString> tableColumns;
    if (sql && !table.isEmpty()) {
        try {
            for (const QString &c : sql->TableColumns())
                tableColumns.insert(c.toLower());
        } catch (const Exception &) {
            // No table to name: the columns go without base columns.
        }
    }
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *f = ds.Fields(i);
        if (f->FieldKind() != TFieldKind::Data)
            continue;
        const bool key = keys.contains(f->FieldName(), Qt::CaseInsensitive);
        const int number = int(columns.size()) + 1;
        const bool plain = isXmlName(f->FieldName());
        const QByteArray name = plain ? quoted(f->FieldName()) : "c" + QByteArray::number(number - 1);
        columns.push_back({f, name, f->DataType()});
        buf += "\t\t<s:AttributeType name='" + name + "'";
        if (!plain)
            buf += " rs:name='" + quoted(f->FieldName()) + "'";
        buf += " rs:number='" + QByteArray::number(number) + "'";
        if (!f->Required() && !key)
            buf += " rs:nullable='true'";
        if (!f->ReadOnly())
            buf += " rs:writeunknown='true'";
        if (tableColumns.contains(f->FieldName().toLower()))
            buf += " rs:basetable='" + quoted(table) + "' rs:basecolumn='" + quoted(f->FieldName()) + "'";
        if (key)
            buf += " rs:keycolumn='true'";
        buf += ">\r\n\t\t\t<s:datatype " + datatype(*f, key) + "/>\r\n\t\t</s:AttributeType>\r\n";
    }
    buf += "\t\t<s:extends type='rs:rowbase'/>\r\n"
           "\t</s:ElementType>\r\n"
           "</s:Schema>\r\n"
           "<rs:data>\r\n";

    const int total = ds.RecordCount();
    if (progress)
        progress(0, total);
    for (int pos = 0; pos < total; ++pos) {
        const int row = ds.RowAt(pos);
        buf += "\t<z:row";
        for (const Column &c : columns) {
            const QVariant v = ds.RowValue(row, c.field->Index());
            if (!v.isValid() || v.isNull())
                continue;
            buf += ' ';
            buf += c.name;
            buf += "='";
            appendValue(buf, c, v);
            buf += '\'';
        }
        buf += "/>\r\n";
        if (buf.size() >= kFlushAt) {
            out.write(buf);
            buf.clear();
        }
        if (progress && (pos + 1) % kProgressStep == 0)
            progress(pos + 1, total);
    }
    buf += "</rs:data>\r\n</xml>\r\n";
    out.write(buf);
    if (progress && total % kProgressStep != 0)
        progress(total, total);
}
