#include "ConditionFixture.h"

#include <QDateTime>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ConditionFixture {

namespace {

struct Col
{
    const char *name;
    ColumnType type;
};

const Col Cols[] = {
    {"Id", ColumnType::Integer}, {"Dodavatel", ColumnType::String}, {"Obec", ColumnType::String},
    {"Nazev", ColumnType::String}, {"PocetPriloh", ColumnType::Integer}, {"Castka", ColumnType::Money},
    {"FakturaObsahujePozastavku", ColumnType::Boolean}, {"DatumPrijeti", ColumnType::DateTime},
    {"DatumOdeslani", ColumnType::DateTime}, {"DatumVytvoreni", ColumnType::DateTime},
    {"Cislo", ColumnType::Integer}, {"StrediskoCislo", ColumnType::Integer}, {"CisloFaktury", ColumnType::String},
    {"FakturaGuid", ColumnType::String}, {"Text", ColumnType::String}, {"Blocked", ColumnType::Boolean},
    {"UPCisloDlouhe", ColumnType::Integer}, {"ICOViteznehoDodavatele", ColumnType::String},
    {"NazevViteznehoDodavatele", ColumnType::String}, {"ParagrafKod", ColumnType::String},
};

QList<QVariantHash> data()
{
    const QString g1 = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
    const QString g2 = QStringLiteral("{11111111-0000-0000-0000-000000000002}");
    return {
        {{"Dodavatel", "Stavby Brno s.r.o."}, {"Obec", "Brno"}, {"Nazev", "Stavby Brno s.r.o."}, {"PocetPriloh", 25},
         {"Castka", "1234.5000"}, {"FakturaObsahujePozastavku", false}, {"DatumPrijeti", "2021-03-08 00:00:00"},
         {"DatumVytvoreni", "2006-12-24 08:00:00"}, {"Cislo", 57}, {"StrediskoCislo", 2100},
         {"CisloFaktury", "2021/15"}, {"FakturaGuid", g1}, {"Text", "první"}, {"Blocked", false},
         {"UPCisloDlouhe", 2105}, {"ICOViteznehoDodavatele", "12345678"},
         {"NazevViteznehoDodavatele", "Stavby Brno s.r.o."}, {"ParagrafKod", "3111"}},
        {{"Dodavatel", "ČEZ Prodej"}, {"Obec", "Černá Hora"}, {"Nazev", "čez"}, {"Castka", "99.9900"},
         {"FakturaObsahujePozastavku", true}, {"DatumPrijeti", "2021-03-15 00:00:00"},
         {"DatumOdeslani", "2021-03-16 00:00:00"}, {"DatumVytvoreni", "2006-12-23 00:00:00"}, {"Cislo", 100},
         {"StrediskoCislo", 2100}, {"CisloFaktury", "A-7"}, {"FakturaGuid", g2}, {"Blocked", true},
         {"UPCisloDlouhe", 2100}, {"ICOViteznehoDodavatele", "87654321"}, {"NazevViteznehoDodavatele", "čez prodej"},
         {"ParagrafKod", "5512"}},
        {{"Obec", ""}, {"DatumPrijeti", "2019-11-20 00:00:00"}, {"DatumOdeslani", "2019-12-02 00:00:00"},
         {"Cislo", 101}, {"StrediskoCislo", 2101}, {"Blocked", false}, {"UPCisloDlouhe", 3100}},
        {{"Dodavatel", "Malá stavba"}, {"Obec", "brno-venkov"}, {"PocetPriloh", 3}, {"Castka", "-5.0000"},
         {"FakturaObsahujePozastavku", false}, {"DatumPrijeti", "2008-03-05 16:45:00"}, {"StrediskoCislo", 2100},
         {"CisloFaktury", "x'1"}},
        {{"Dodavatel", "O'Brien s.r.o."}, {"Obec", "Praha"}, {"PocetPriloh", 0}, {"Castka", "1234.5000"},
         {"FakturaObsahujePozastavku", true}, {"DatumPrijeti", "2008-03-06 00:00:00"}, {"Cislo", 157},
         {"CisloFaktury", "2021/15"}},
        {{"Dodavatel", "ŠKODA a.s."}, {"Obec", "ŽĎÁR"}, {"PocetPriloh", 30}, {"Castka", "1234.4999"},
         {"FakturaObsahujePozastavku", false}, {"DatumPrijeti", "2008-03-04 23:59:59"}, {"Cislo", 7},
         {"StrediskoCislo", 2100}},
        {{"Dodavatel", "Sleva! 50%_"}, {"Obec", "Brno"}, {"Castka", "0.0000"}, {"DatumPrijeti", "2019-12-31 23:00:00"},
         {"DatumOdeslani", "2019-12-01 00:00:00"}, {"Cislo", 58}},
    };
}

QString sqlType(ColumnType t, bool pg)
{
    switch (t) {
    case ColumnType::String: return QStringLiteral("TEXT");
    case ColumnType::Integer: return QStringLiteral("INTEGER");
    case ColumnType::Money: return pg ? QStringLiteral("NUMERIC(19,4)") : QStringLiteral("NUMERIC");
    case ColumnType::DateTime: return pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
    case ColumnType::Boolean: return pg ? QStringLiteral("BOOLEAN") : QStringLiteral("INTEGER");
    }
    return {};
}

} // namespace

ConditionColumns columns()
{
    ConditionColumns c;
    for (const Col &col : Cols)
        c.add(QString::fromLatin1(col.name), col.type);
    return c;
}

bool create(QSqlDatabase db, bool postgres, QString *error)
{
    QStringList defs, names, marks;
    for (const Col &col : Cols) {
        const QString n = QStringLiteral("\"%1\"").arg(QLatin1String(col.name));
        defs << n + QLatin1Char(' ') + sqlType(col.type, postgres);
        names << n;
        marks << (postgres ? QStringLiteral("CAST(? AS %1)").arg(sqlType(col.type, true)) : QStringLiteral("?"));
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE \"T\" (%1)").arg(defs.join(QLatin1String(", "))))) {
        *error = q.lastError().text();
        return false;
    }
    int id = 0;
    for (QVariantHash row : data()) {
        row.insert(QStringLiteral("Id"), ++id);
        q.prepare(QStringLiteral("INSERT INTO \"T\" (%1) VALUES (%2)").arg(names.join(QLatin1String(", ")),
                                                                        marks.join(QLatin1String(", "))));
        for (const Col &col : Cols) {
            QVariant v = row.value(QString::fromLatin1(col.name));
            if (!postgres && col.type == ColumnType::Boolean && v.isValid())
                v = v.toBool() ? 1 : 0;
            if (postgres && v.isValid())
                v = v.toString();
            // The one form SQLite books store their dates in.
            if (!postgres && col.type == ColumnType::DateTime && v.isValid())
                v = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            q.addBindValue(v.isValid() ? v : QVariant(QMetaType::fromType<QString>()));
        }
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QList<ConditionRowMap> rows(QSqlDatabase db, QString *error)
{
    QList<ConditionRowMap> out;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM \"T\" ORDER BY \"Id\""))) {
        *error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        ConditionRowMap row;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            row.set(r.fieldName(i), r.value(i));
        out << row;
    }
    return out;
}

} // namespace ConditionFixture
