/*
 * Builds a filled book for a measure and opens data modules over it. start() sets the connection
 * parameters, to a file in the temporary folder for "sqlite" and to a new PostgreSQL cluster for
 * other engine names, then opens a backend and passes it to the caller's fill. It has to succeed
 * before dataModule() is called, because the modules connect with those parameters. After a
 * PostgreSQL fill they change from the owner's to the clerk's.
 */
#include "BenchBook.h"

#include "Measure.h"
#include "app/Exception.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"

bool BenchBook::start(const QString &engine, const QString &name, const std::function<void(SqlBackend &)> &fill)
{
    QString whyNot;
    if (engine == QLatin1String("sqlite")) {
        parameters.Driver = QStringLiteral("QSQLITE");
        parameters.DatabaseName = dir.filePath(QStringLiteral("Dravek.sqlite"));
    } else {
        cluster = std::make_unique<PgCluster>();
        if (!cluster->start(&whyNot)) {
            reportLine(name, QStringLiteral("skipped: ") + whyNot);
            return false;
        }
        parameters = cluster->ownerParameters();
    }
    try {
        std::unique_ptr<SqlBackend> b = BackendFactory::open(parameters, true);
        fill(*b);
    } catch (const Exception &e) {
        reportLine(name, QStringLiteral("skipped: ") + e.Message());
        return false;
    }
    // The owner fills the book; the measures work in it as a clerk.
    if (cluster) {
        if (!cluster->addClerk(parameters.DatabaseName, DemoData::kUserOsc, &whyNot)) {
            reportLine(name, QStringLiteral("skipped: ") + whyNot);
            return false;
        }
        parameters = cluster->connectionParameters();
    }
    return true;
}

std::unique_ptr<Tdm> BenchBook::dataModule(int osc) const
{
    const ConnectionParameters p = parameters;
    // The factory keeps its own copy of the parameters, but the temporary folder and the cluster
    // stay with the book, which must outlive the module.
    auto tdm = std::make_unique<Tdm>([p](const QVariantMap &) { return BackendFactory::open(p, false); });
    tdm->InterniInfo = std::make_unique<TInterniInfo>(false);
    tdm->InterniInfo->Osc = osc;
    tdm->dbFaktury->OnLogin = nullptr;
    tdm->dbFaktury->Open();
    return tdm;
}

std::unique_ptr<Tdm> invoiceModule(const ConnectionParameters &parameters)
{
    auto tdm = std::make_unique<Tdm>([parameters](const QVariantMap &) { return BackendFactory::open(parameters, false); });
    tdm->InterniInfo = std::make_unique<TInterniInfo>(false);
    tdm->InterniInfo->Opravneni = 1;
    tdm->InterniInfo->VybraneStredisko = DemoData::kUserCentre;
    tdm->dbFaktury->OnLogin = nullptr;
    tdm->dbFaktury->Open();
    tdm->qrCAdresyUP->Open();
    tdm->qrT_Zamestnanci_Export->Open();
    return tdm;
}
