#include "data/HistorieZmen.h"

#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlBackend.h"
#include "data/dataset/TField.h"
#include "data/dataset/TSqlDataSet.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void provest(SqlBackend &backend, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(backend.database());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Historie změn: %1").arg(q.lastError().text()));
}

// A setting of the PostgreSQL session, kept until it ends.
void nastavit(SqlBackend &backend, const QString &name, const QString &value)
{
    provest(backend, QStringLiteral("SELECT set_config(?, ?, false)"), {name, value});
}

} // namespace

void HistorieZmen::NastavitRelaci(int osc, const QString &verzeProgramu)
{
    if (m_backend.engine() == SqlBackend::Engine::Sqlite) {
        provest(m_backend, QStringLiteral("UPDATE temp.\"HistorieRelace\" SET \"Osc\" = ?, \"VerzeProgramu\" = ?"),
                {osc, verzeProgramu});
        return;
    }
    nastavit(m_backend, QStringLiteral("ledvora.osc"), QString::number(osc));
    nastavit(m_backend, QStringLiteral("ledvora.verze"), verzeProgramu);
}

void HistorieZmen::NastavitDuvodSmazani(const QString &fakturaGuid, const QString &duvod)
{
    const QString guid = duvod.isEmpty() ? QString() : fakturaGuid;
    if (m_backend.engine() == SqlBackend::Engine::Sqlite) {
        provest(m_backend,
                QStringLiteral("UPDATE temp.\"HistorieRelace\" SET \"DuvodGuid\" = ?, \"DuvodSmazani\" = ?"),
                {guid.isEmpty() ? QVariant() : QVariant(guid), duvod.isEmpty() ? QVariant() : QVariant(duvod)});
        return;
    }
    nastavit(m_backend, QStringLiteral("ledvora.duvod_guid"), guid);
    nastavit(m_backend, QStringLiteral("ledvora.duvod"), duvod);
}

const QStringList &HistorieZmen::EvidencniSloupce()
{
    static const QStringList sloupce{
        QStringLiteral("FakturaGuid"),          QStringLiteral("FakturaId"),
        QStringLiteral("FakturaUcetniPolozkaGuid"), QStringLiteral("FakturaUcetniPolozkaId"),
        QStringLiteral("FakturaRozpoctovaPolozkaGuid"), QStringLiteral("FakturaRozpoctovaPolozkaId"),
        QStringLiteral("StrediskoCislo"),       QStringLiteral("DokumentSID"),
        QStringLiteral("DatumVytvoreni"),       QStringLiteral("VytvorilOSC"),
        QStringLiteral("DatumZmeny"),           QStringLiteral("ZmenilOSC"),
        QStringLiteral("ProgramId"),            QStringLiteral("Verze"),
        QStringLiteral("ESpisOperace"),         QStringLiteral("ESpisOperaceCas"),
        QStringLiteral("ESpisOperaceServer"),   QStringLiteral("UcetniPolozkyCastka"),
        QStringLiteral("RozpoctovePolozkyCastka"),
    };
    return sloupce;
}

TSqlDataSet *HistorieZmen::NovyDataset(TADODatabaseNoActive *connection, NazevSloupce nazev, QObject *parent)
{
    auto *ds = new TSqlDataSet(parent);
    ds->setObjectName(QStringLiteral("qrHistorieZmen"));
    ds->SetConnection(connection);
    ds->SetLockType(TSqlDataSet::LockType::ReadOnly);
    // The list is the program's own constant column names, not input.
    QStringList vynechat;
    for (const QString &s : EvidencniSloupce())
        vynechat.append(QLatin1Char('\'') + s + QLatin1Char('\''));
    ds->SetCommandText(QStringLiteral(
        "SELECT h.\"Cas\", COALESCE(z.\"PlneJmeno\", CAST(h.\"Osc\" AS VARCHAR(20))) AS \"Kdo\", h.\"Osc\", "
        "CASE h.\"Tabulka\" WHEN 'DfpFaktury' THEN 'Faktura' WHEN 'DfpFakturyUcetniPolozky' THEN 'Účetní položka' "
        "ELSE 'Rozpočtová položka' END AS \"Co\", "
        "CASE h.\"Operace\" WHEN 'I' THEN 'Vložení' WHEN 'U' THEN 'Změna' ELSE 'Smazání' END AS \"Akce\", "
        "h.\"Sloupec\", h.\"StaraHodnota\", h.\"NovaHodnota\", h.\"DuvodSmazani\", h.\"VerzeProgramu\", h.\"Klic\", "
        "h.\"Tabulka\", h.\"HistorieZmenId\" "
        "FROM \"DfpHistorieZmen\" h LEFT JOIN \"VZamestnanci\" z ON z.\"Osc\" = h.\"Osc\" "
        "WHERE h.\"FakturaGuid\" = :FakturaGuid AND h.\"Sloupec\" NOT IN (%1) ORDER BY h.\"HistorieZmenId\"")
                           .arg(vynechat.join(QLatin1Char(','))));
    using T = TFieldType;
    for (const auto &[name, type] : std::initializer_list<std::pair<const char *, TFieldType>>{
             {"Cas", T::DateTime}, {"Kdo", T::String}, {"Osc", T::Integer}, {"Co", T::String}, {"Akce", T::String},
             {"Sloupec", T::String}, {"StaraHodnota", T::String}, {"NovaHodnota", T::String},
             {"DuvodSmazani", T::String}, {"VerzeProgramu", T::String}, {"Klic", T::String}, {"Tabulka", T::String},
             {"HistorieZmenId", T::LargeInt}})
        ds->AddField(QLatin1String(name), type);
    for (const char *calc : {"Polozka", "Puvodni", "Nova"})
        ds->AddField(QLatin1String(calc), T::String, 0, TFieldKind::Calculated);
    ds->OnCalcFields = [nazev = std::move(nazev)](TDataSet &d) {
        const QString tabulka = d.FieldByName(QStringLiteral("Tabulka"))->AsString();
        const QString sloupec = d.FieldByName(QStringLiteral("Sloupec"))->AsString();
        d.FieldByName(QStringLiteral("Polozka"))->SetAsString(nazev.nazev ? nazev.nazev(tabulka, sloupec) : sloupec);
        for (const auto &[z, na] : {std::pair{"StaraHodnota", "Puvodni"}, std::pair{"NovaHodnota", "Nova"}}) {
            const QString text = d.FieldByName(QLatin1String(z))->AsString();
            d.FieldByName(QLatin1String(na))
                ->SetAsString(nazev.hodnota && !text.isEmpty() ? nazev.hodnota(tabulka, sloupec, text) : text);
        }
    };
    return ds;
}
