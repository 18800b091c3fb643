#include "data/KontaktniAdresy.h"

#include "app/Clock.h"
#include "app/Psc.h"
#include "data/Tdm.h"
#include "data/backend/PreparedQuery.h"
#include "data/condition/Condition.h"

KontaktniAdresy::KontaktniAdresy(Tdm &dm) : m_dm(dm)
{
    TDataSet *a = m_dm.qrDfpKontaktniAdresy;
    a->BeforeOpen = [this](TDataSet &ds) { BeforeOpen(ds); };
    a->OnNewRecord = [this](TDataSet &ds) { OnNewRecord(ds); };
    a->BeforePost = [this](TDataSet &ds) { BeforePost(ds); };
}

int KontaktniAdresy::Osc() const
{
    return m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
}

void KontaktniAdresy::BeforeOpen(TDataSet &)
{
    m_dm.qrDfpKontaktniAdresy->SetParameter(QStringLiteral("Osc"), Osc());
}

void KontaktniAdresy::OnNewRecord(TDataSet &ds)
{
    ds.FieldByName(QStringLiteral("KontaktniAdresaGuid"))->SetAsString(m_dm.GetNewId());
    ds.FieldByName(QStringLiteral("Osc"))->SetAsInteger(Osc());
}

void KontaktniAdresy::BeforePost(TDataSet &ds)
{
    // One form for every postal code, however it was typed.
    TField *psc = ds.FieldByName(QStringLiteral("Psc"));
    if (!psc->IsNull() && Psc::ulozene(psc->AsString()) != psc->AsString())
        psc->SetAsString(Psc::ulozene(psc->AsString()));
}

std::optional<KontaktniAdresy::Adresa> KontaktniAdresy::PrvniPodlePrefixu(const QString &prefix)
{
    if (prefix.isEmpty())
        return std::nullopt;
    SqlBackend *backend = m_dm.Backend();
    // Rendered once per connection and prepared on the engine; the key step runs at every key the
    // user types. The condition's values are the user, the prefix and the prefix's upper bound,
    // bound in the order the rendering gave them; should the rendering ever give other values,
    // every call renders again.
    QVariantList hodnoty;
    const auto podminka = [&] {
        return Condition::all(Condition::equal(QStringLiteral("Osc"), ColumnType::Integer, Osc()),
                              Condition::beginsWith(QStringLiteral("Nazev"), prefix));
    };
    const QString spojeni = backend->database().connectionName();
    if (m_prefixConnection != spojeni) {
        const SqlEngine engine = m_dm.dbFaktury->Engine();
        const SqlCondition where = podminka().toSql(engine);
        const QString nazev = engine == SqlEngine::PostgreSql ? QStringLiteral("\"Nazev\" COLLATE \"C\"")
                                                              : QStringLiteral("\"Nazev\"");
        m_prefixSql = QStringLiteral("SELECT \"Nazev\", \"Ulice\", \"Obec\", \"Psc\", \"Ident\", \"Dic\", \"CisloUctu\" "
                                     "FROM \"DfpKontaktniAdresy\" "
                                     "WHERE %1 ORDER BY %2, \"Obec\", \"Ulice\", \"Psc\" LIMIT 1")
                          .arg(where.sql, nazev);
        m_prefixHodnotyPrimo = where.values == PrefixHodnoty(prefix);
        m_prefixConnection = spojeni;
        hodnoty = where.values;
    } else if (m_prefixHodnotyPrimo) {
        hodnoty = PrefixHodnoty(prefix);
    } else {
        hodnoty = podminka().toSql(m_dm.dbFaktury->Engine()).values;
    }
    const QList<QVariantList> radky = backend->prepared(m_prefixSql).rows(hodnoty);
    if (radky.isEmpty())
        return std::nullopt;
    const QVariantList &r = radky.first();
    return Adresa{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(),
                  r[4].toString(), r[5].toString(), r[6].toString()};
}

QVariantList KontaktniAdresy::PrefixHodnoty(const QString &prefix) const
{
    return {Osc(), prefix, prefix + QString::fromUcs4(U"\U0010FFFF")};
}

KontaktniAdresy::Adresa KontaktniAdresy::AktualniAdresa(const TDataSet &book)
{
    auto s = [&](const char *name) { return book.FieldByName(QLatin1String(name))->AsString(); };
    return {s("Nazev"), s("Ulice"), s("Obec"), s("Psc"), s("Ident"), s("Dic"), s("CisloUctu")};
}

void KontaktniAdresy::UlozAdresu(const Adresa &adresa)
{
    const QString &nazev = adresa.nazev, &obec = adresa.obec, &ulice = adresa.ulice;
    const QString psc = Psc::ulozene(adresa.psc);
    if (nazev.isEmpty() || obec.isEmpty() || psc.isEmpty())
        return;
    TDataSet *a = m_dm.qrDfpKontaktniAdresy;
    const auto udaj = [a](const char *name, const QString &value) {
        if (!value.isEmpty())
            a->FieldByName(QLatin1String(name))->SetAsString(value);
    };
    try {
        if (!a->Active())
            a->Open();
        const bool nalezena =
            ulice.isEmpty()
                ? a->Locate(QStringLiteral("Osc;Nazev;Obec;Psc"), {Osc(), nazev, obec, psc})
                : a->Locate(QStringLiteral("Osc;Nazev;Obec;Ulice;Psc"), {Osc(), nazev, obec, ulice, psc});
        if (nalezena) {
            a->Edit();
            a->FieldByName(QStringLiteral("PocetPouziti"))
                ->SetAsInteger(a->FieldByName(QStringLiteral("PocetPouziti"))->AsInteger() + 1);
        } else {
            a->Append();
            udaj("Nazev", nazev);
            udaj("Obec", obec);
            udaj("Ulice", ulice);
            udaj("Psc", psc);
            a->FieldByName(QStringLiteral("PocetPouziti"))->SetAsInteger(1);
        }
        a->FieldByName(QStringLiteral("DatumPoslednihoPouziti"))->SetAsDateTime(Clock::today().startOfDay());
        udaj("Ident", adresa.ico);
        udaj("Dic", adresa.dic);
        udaj("CisloUctu", adresa.ucet);
        a->Post();
    } catch (...) {
        if (a->GetState() == TDataSet::State::Edit || a->GetState() == TDataSet::State::Insert)
            a->Cancel();
        throw;
    }
}
