/*
 * Runs the base post and delete inside catch blocks that decide which failures reach the caller.
 * Version conflicts and sent-invoice refusals are caught ahead of the catch-all, so they do not
 * get to Absorbs. Both paths share m_chybaViceRadku, which is cleared before the base call and
 * tells the caller afterwards how the write went.
 */
#include "data/dataset/TADODataSetPK1.h"

#include "data/dataset/EKonfliktVerze.h"
#include "data/dataset/EOdeslanaFaktura.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/backend/SqlTransaction.h"

#include <optional>

TADODataSetPK1::TADODataSetPK1(QObject *parent) : TSqlDataSet(parent) {}

bool TADODataSetPK1::Absorbs(const std::exception_ptr &error)
{
    if (!IgnorChybuAktualViceRadku)
        return false;
    m_chybaViceRadku = false;
    // Rethrowing is how the stored exception's type is found; anything but EUpdateRowCount leaves
    // the flag false.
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
    // Empty outside trial mode. A transaction left open by an unexpected exit is ended by the
    // optional's destructor.
    std::optional<SqlTransaction> trial;
    if (RollbackTransaction) {
        if (!Connection())
            throw EDatabaseError(QStringLiteral("Databáze není připojena."));
        trial.emplace(Connection()->Database());
    }
    m_chybaViceRadku = false;
    try {
        TSqlDataSet::InternalPost(inserting);
    } catch (const EKonfliktVerze &e) {
        trial.reset(); // rolled back; the handler may read
        if (OnKonfliktVerze)
            OnKonfliktVerze(*this, e, false);
        throw;
    } catch (const EOdeslanaFaktura &) {
        trial.reset();
        if (OnOdeslanaFaktura)
            OnOdeslanaFaktura(*this);
        throw;
    } catch (...) {
        // Evaluated before the trial check, so the flag is set in trial mode too.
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
    } catch (const EKonfliktVerze &e) {
        if (!OnKonfliktVerze)
            throw;
        OnKonfliktVerze(*this, e, true);
        // Returning from the handler is enough only for a row already gone; a changed row still
        // raises the conflict.
        if (!e.Smazan())
            throw;
        m_chybaViceRadku = true; // gone already: deleted, the list is read again
    } catch (const EOdeslanaFaktura &) {
        if (OnOdeslanaFaktura)
            OnOdeslanaFaktura(*this);
        throw;
    } catch (...) {
        if (!Absorbs(std::current_exception()))
            throw;
    }
}

void TADODataSetPK1::FetchError(const QString &)
{
    // The rows read so far stay; the error does not reach the caller.
}
