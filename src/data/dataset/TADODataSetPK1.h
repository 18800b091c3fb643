#pragma once

#include "app/Exception.h"
#include "data/dataset/TSqlDataSet.h"

#include <functional>

class EKonfliktVerze;

// Raised by every post in trial mode; nothing is stored.
class ERollbacTransaction : public Exception
{
public:
    ERollbacTransaction() : Exception(QStringLiteral("RollBack: Navracím změny do původního stavu")) {}
};

// The keyed dataset behind the invoice and item lists. A post or delete that hits no row or
// several rows sets ChybaViceRadku; while IgnorChybuAktualViceRadku is on that error is absorbed
// (the post counts as done), every other error is raised with the engine's message. With a row
// version (SetVersionField) a row another user changed or deleted is never absorbed: it goes to
// OnKonfliktVerze, and a write the server refuses for a sent invoice to OnOdeslanaFaktura. In trial
// mode (RollbackTransaction) each post runs in a transaction that is rolled back, and ends with
// ERollbacTransaction. Errors while reading rows are swallowed (the rows read so far stay).
class TADODataSetPK1 : public TSqlDataSet
{
    Q_OBJECT
public:
    explicit TADODataSetPK1(QObject *parent = nullptr);

    bool IgnorChybuAktualViceRadku = true;
    bool RollbackTransaction = false;
    bool ChybaViceRadku() const { return m_chybaViceRadku; }

    // Another user changed or deleted the row since it was read (deleting: the write was a
    // delete). The handler tells the user and throws (EAbort keeps the edit); when it returns
    // after a delete of a row that is gone already, the delete counts as done and ChybaViceRadku
    // is set. Without a handler the error passes on.
    std::function<void(TADODataSetPK1 &, const EKonfliktVerze &, bool deleting)> OnKonfliktVerze;
    // The server refused the write because the invoice is sent; the handler tells the user and throws.
    std::function<void(TADODataSetPK1 &)> OnOdeslanaFaktura;
    // Reads every row again; stays on the current row when it is still there.
    void NactiZnovu() { Reload(KeyFields()); }

protected:
    void InternalPost(bool inserting) override;
    void InternalDelete() override;
    void FetchError(const QString &message) override;

private:
    bool Absorbs(const std::exception_ptr &error);
    bool m_chybaViceRadku = false;
};
