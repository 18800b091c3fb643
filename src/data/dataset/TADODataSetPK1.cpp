#include "data/dataset/TADODataSetPK1.h"

#include "data/dataset/EUpdateRowCount.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/backend/SqlTransaction.h"

#include <optional>

TADODataSetPK1::TADODataSetPK1(QObject *parent) : TSqlDataSet(parent) {}

bool TADODataSetPK1::Absorbs(const std::exception_ptr &error)
{
    if (!IgnorChybuAktualViceRadku)
        return false;
    m_chybaViceRadku = false;
    try {
        std::rethrow_exception(error);
    } catch (const EUpdateRowCount &) {
        m_chybaViceRadku = true;
    } catch (...) {
    }
    return m_chybaViceRadku;
}

void TADODataSetPK1::InternalPost(bool inserting)
{
    std::optional<SqlTransaction> trial;
    if (RollbackTransaction) {
        if (!Connection())
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        trial.emplace(Connection()->Database());
    }
    m_chybaViceRadku = false;
    try {
        TSqlDataSet::InternalPost(inserting);
    } catch (...) {
        const bool absorbed = Absorbs(std::current_exception());
        if (trial) {
            trial->rollback();
            throw ERollbacTransaction();
        }
        if (!absorbed)
            throw;
        return;
    }
    if (trial) {
        trial->rollback();
        throw ERollbacTransaction();
    }
}

void TADODataSetPK1::InternalDelete()
{
    m_chybaViceRadku = false;
    try {
        TSqlDataSet::InternalDelete();
    } catch (...) {
        if (!Absorbs(std::current_exception()))
            throw;
    }
}

void TADODataSetPK1::FetchError(const QString &)
{
    // The rows read so far stay; the error does not reach the caller.
}
