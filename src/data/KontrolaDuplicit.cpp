#include "data/KontrolaDuplicit.h"

#include "app/FormatSettings.h"
#include "data/Tdm.h"

#include <QDateTime>

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

Condition kraj(const KontrolaDuplicit::Faktura &f)
{
    const qlonglong od = qlonglong(f.strediskoCislo / 1000) * 1000;
    return Condition::all(Condition::range(S("StrediskoCislo"), ColumnType::Integer, od, od + 1000),
                          Condition::equal(S("Ident"), ColumnType::String, f.ident),
                          Condition::notEqual(S("FakturaGuid"), ColumnType::String, f.guid));
}

const QStringList &sloupce()
{
    static const QStringList s = {S("FakturaGuid"), S("EvidencniCisloFaktury"), S("StrediskoCislo"),
                                  S("DatumPrijeti"), S("DatumVystaveniFaktury"), S("CisloFaktury")};
    return s;
}

const QStringList &poradi()
{
    static const QStringList s = {S("StrediskoCislo"), S("Cislo")};
    return s;
}

QString datum(const QVariant &v)
{
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    return formatSettings().formatDate(d);
}

QString nalezenaText(const QVariantMap &n)
{
    return QStringLiteral("evidenční číslo %1, středisko %2, přijata %3")
        .arg(n.value(S("EvidencniCisloFaktury")).toString(), n.value(S("StrediskoCislo")).toString(),
             datum(n.value(S("DatumPrijeti"))));
}

const QString kPresto = QStringLiteral("\r\n\r\nPřejete si i přesto fakturu uložit?");

} // namespace

QVariantMap KontrolaDuplicit::stejneCislo(const Faktura &f)
{
    if (f.ident.trimmed().isEmpty() || f.cisloFaktury.isEmpty() || !f.datumVystaveni.isValid())
        return {};
    const int rok = f.datumVystaveni.year();
    return m_dm.FirstRecord(S("DfpFaktury"), sloupce(),
                            Condition::all(kraj(f),
                                           Condition::equal(S("CisloFaktury"), ColumnType::String, f.cisloFaktury),
                                           Condition::dayRange(S("DatumVystaveniFaktury"), QDate(rok, 1, 1),
                                                               QDate(rok + 1, 1, 1))),
                            poradi());
}

QVariantMap KontrolaDuplicit::stejnaCastka(const Faktura &f)
{
    if (f.ident.trimmed().isEmpty() || !f.maCastku || !f.datumVystaveni.isValid())
        return {};
    return m_dm.FirstRecord(
        S("DfpFaktury"), sloupce(),
        Condition::all(kraj(f),
                       Condition::dayRange(S("DatumVystaveniFaktury"), f.datumVystaveni, f.datumVystaveni.addDays(1)),
                       Condition::equal(S("Castka"), ColumnType::Money, QVariant::fromValue(f.castka))),
        poradi());
}

QString KontrolaDuplicit::otazkaCislo(const Faktura &f, const QVariantMap &n)
{
    return QStringLiteral("Faktura dodavatele s IČ %1 číslo '%2' vystavená v roce %3 je v knize kraje již zapsaná "
                          "(%4).")
               .arg(f.ident, f.cisloFaktury)
               .arg(f.datumVystaveni.year())
               .arg(nalezenaText(n))
        + kPresto;
}

QString KontrolaDuplicit::otazkaCastka(const Faktura &f, const QVariantMap &n)
{
    return QStringLiteral("Faktura dodavatele s IČ %1 na částku %2 vystavená %3 je v knize kraje již zapsaná (%4).")
               .arg(f.ident, formatSettings().formatCurrency(f.castka), formatSettings().formatDate(f.datumVystaveni),
                    nalezenaText(n))
        + kPresto;
}
