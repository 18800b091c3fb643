/*
 * Sets up a data module over a copied demonstration book. prepare() obtains the copy and hands its
 * parameters to useBook(), which turns them into site settings and a directory account; create()
 * then builds the Tdm from that state, so one of the two has to run first. The picker is passed by
 * address, so the fixture should outlive the modules it creates.
 */
#include "TdmFixture.h"

#include "data/ConnectionParameterMap.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"


bool ScriptedStrediskoPicker::pick(TSqlDataSet &list)
{
    ++shown;
    preselected = list.FieldByName(QStringLiteral("UPCisloDlouhe"))->AsInteger();
    return choose != 0 && list.Locate(QStringLiteral("UPCisloDlouhe"), choose);
}

bool TdmFixture::prepare(const QString &engine, int invoices)
{
    DemoData::Options o;
    o.invoices = invoices;
    o.userName = QStringLiteral("clen");
    // The key carries both options because a book is filled once per key: 20 invoices give
    // demo-20-clen, kept apart from demo-50-clen.
    parameters = db.copyOf(engine, QStringLiteral("demo-%1-%2").arg(o.invoices).arg(o.userName),
                           [&o](SqlBackend &b) { DemoData::fill(b, o); });
    if (parameters.Driver.isEmpty())
        return false;
    useBook(engine, parameters);
    return true;
}

void TdmFixture::useBook(const QString &engine, const ConnectionParameters &p)
{
    parameters = p;
    site = SiteSettings::embedded();
    if (engine == QLatin1String("postgresql")) {
        site.DatabaseEngine = QStringLiteral("postgresql");
        site.DatabaseServer = QStringLiteral("%1:%2").arg(parameters.Host).arg(parameters.Port);
        site.DatabaseLogin = parameters.UserName;
        site.Secrets.DatabasePassword = parameters.Password;
    } else {
        site.DatabasePath = parameters.DatabaseName;
    }
    directory.add(QStringLiteral("clen"), DemoData::kUserOsc, DemoData::kUserCentre);
}

std::unique_ptr<Tdm> TdmFixture::create()
{
    auto m = std::make_unique<Tdm>([](const QVariantMap &p) {
        return BackendFactory::open(ConnectionParameterMap::fromMap(p), false);
    });
    if (site.isPostgreSql())
        m->Katalog = parameters.DatabaseName;
    m->SetStrediskoPicker(&picker);
    return m;
}
