#pragma once

#include "app/Exception.h"
#include "data/dataset/TSqlDataSet.h"

// Raised by every post in trial mode; nothing is stored.
class ERollbacTransaction : public Exception
{
public:
    ERollbacTransaction() : Exception(QStringLiteral("RollBack: Navracím změny do původního stavu")) {}
};

// The keyed dataset behind the invoice and item lists. A post or delete that hits no row or
// several rows sets ChybaViceRadku; while IgnorChybuAktualViceRadku is on that error is absorbed
// (the post counts as done), every other error is raised with the engine's message. In trial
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

protected:
    void InternalPost(bool inserting) override;
    void InternalDelete() override;
    void FetchError(const QString &message) override;

private:
    bool Absorbs(const std::exception_ptr &error);
    bool m_chybaViceRadku = false;
};
