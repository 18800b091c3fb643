#pragma once

#include "data/backend/SqlBackendBase.h"
#include "packages/TInterniInfo.h"

// The shared server: database "Dravek" on PostgreSQL with the schemas dbo and adresar; the
// routines are SQL functions. The search path of the connection is dbo, adresar, public.
class PostgresBackend final : public SqlBackendBase
{
public:
    // Connects and applies pending upgrade steps. Throws EDatabaseError with a Czech message
    // (nothing written) for an unreachable server, a refused login, a missing, foreign or newer database.
    explicit PostgresBackend(const ConnectionParameters &p);

    Engine engine() const override { return Engine::PostgreSql; }
    QString routineSelect(const QString &routine, const QStringList &paramNames) const override;
    QVariantMap callProcedure(const QString &procedure, const QVariantMap &inputs) override;
    QVariant callFunction(const QString &function, const QVariantList &arguments) override;
    QString newId() override;
    void setArithAbort() override {}
    bool connectionLost() const override;

    // The Czech message for a failed connection attempt (no password in it).
    static QString connectionFailure(const ConnectionParameters &p, const QString &driverText);
};
