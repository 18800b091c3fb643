#include "data/KontrolaDuplicit.h"

#include "app/FormatSettings.h"
#include "data/Tdm.h"
#include "data/backend/PreparedQuery.h"

#include <QDateTime>

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

// The supplier's other invoices; the region is a condition of its own.
Condition dodavatel(const KontrolaDuplicit::Faktura &f)
{
    // Leaving out the invoice's own guid keeps a saved invoice from being reported as its own
    // duplicate.
    return Condition::all(Condition::equal(S("Ident"), ColumnType::String, f.ident),
                          Condition::notEqual(S("FakturaGuid"), ColumnType::String, f.guid));
}

const QStringList &sloupce()
{
    // The order matters: nalezene() pairs these names with the row's values by position.
    static const QStringList s = {S("FakturaGuid"), S("EvidencniCisloFaktury"), S("StrediskoCislo"),
                                  S("DatumPrijeti"), S("DatumVystaveniFaktury"), S("CisloFaktury")};
    return s;
}

QString datum(const QVariant &v)
{
    QDate d = v.toDate();
    // A value that does not convert to a date directly is read as text by its first ten
    // characters, so "2024-05-03 00:00:00" gives 3 May 2024.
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

KontrolaDuplicit::Nalezene KontrolaDuplicit::najdi(const Faktura &f, bool podleCisla)
{
    std::vector<PreparedQuery::Run> runs;
    const Hledani h = pridej(f, podleCisla, runs);
    return nalezene(h, PreparedQuery::rowsOfEach(runs));
}

KontrolaDuplicit::Hledani KontrolaDuplicit::pridej(const Faktura &f, bool podleCisla, std::vector<PreparedQuery::Run> &runs)
{
    Hledani out;
    if (f.ident.trimmed().isEmpty() || !f.datumVystaveni.isValid())
        return out;
    Condition hledani[2]; // in the order of Nalezene
    if (podleCisla && !f.cisloFaktury.isEmpty()) {
        const int rok = f.datumVystaveni.year();
        hledani[0] = Condition::all(dodavatel(f), Condition::equal(S("CisloFaktury"), ColumnType::String, f.cisloFaktury),
                                    Condition::dayRange(S("DatumVystaveniFaktury"), QDate(rok, 1, 1), QDate(rok + 1, 1, 1)));
    }
    if (f.maCastku)
        hledani[1] = Condition::all(
            dodavatel(f), Condition::dayRange(S("DatumVystaveniFaktury"), f.datumVystaveni, f.datumVystaveni.addDays(1)),
            Condition::equal(S("Castka"), ColumnType::Money, QVariant::fromValue(f.castka)));
    // Each search a statement prepared for the connection (one statement for both would be planned
    // afresh at each run by the server). The region is the centre's number / 1000: as a range of
    // centres it would lead the planner, which plans a prepared statement for every value, to the
    // index of centres, which holds the whole region, instead of the supplier's indexes.
    const SqlEngine engine = m_dm.dbFaktury->Engine();
    const QString seznam = QLatin1Char('"') + sloupce().join(QStringLiteral("\", \"")) + QLatin1Char('"');
    // On the server the clerk sees only the own centres: the region's invoices of the supplier come
    // from a routine that gives the compared columns and nothing else.
    const bool server = m_dm.Backend()->engine() == SqlBackend::Engine::PostgreSql;
    const QString zdroj = server ? QStringLiteral("\"FIDuplicityFaktur\"(CAST(:kraj AS integer), CAST(:ident AS varchar)) "
                                                  "WHERE TRUE")
                                 : QStringLiteral("\"DfpFaktury\" WHERE \"StrediskoCislo\" / 1000 = CAST(:kraj AS integer)");
    const QVariantList hodnoty = server ? QVariantList{f.strediskoCislo / 1000, f.ident} : QVariantList{f.strediskoCislo / 1000};
    for (int i = 0; i < 2; ++i) {
        if (hledani[i].isEmpty())
            continue;
        const SqlCondition where = hledani[i].toSql(engine);
        (i == 0 ? out.cislo : out.castka) = int(runs.size());
        runs.push_back({&m_dm.Backend()->prepared(
                            QStringLiteral("SELECT %1 FROM %2 AND %3 ORDER BY \"StrediskoCislo\", \"Cislo\" LIMIT 1")
                                .arg(seznam, zdroj, where.sql)),
                        hodnoty + where.values});
    }
    return out;
}

KontrolaDuplicit::Nalezene KontrolaDuplicit::nalezene(const Hledani &h, const std::vector<QList<QVariantList>> &rows)
{
    Nalezene out;
    const auto prevzit = [&](int index, QVariantMap &cil) {
        // A search that was not sent, a result list that is too short and a search without a hit
        // all leave the map empty, which callers read as no duplicate.
        if (index < 0 || size_t(index) >= rows.size() || rows[size_t(index)].isEmpty())
            return;
        for (qsizetype c = 0; c < sloupce().size(); ++c)
            cil.insert(sloupce()[c], rows[size_t(index)].first()[c]);
    };
    prevzit(h.cislo, out.stejneCislo);
    prevzit(h.castka, out.stejnaCastka);
    return out;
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
