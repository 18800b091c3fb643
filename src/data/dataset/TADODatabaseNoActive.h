#pragma once

#include "data/backend/SqlBackend.h"
#include "data/condition/ConditionTypes.h"

#include <QObject>
#include <QSqlDatabase>
#include <QVariantMap>
#include <functional>
#include <memory>

class RowLoader;

// The invoice database connection. Assigning Connected while the owner is being loaded
// (between BeginLoad and EndLoad) is ignored, so a connection declared connected stays closed
// until the program opens it. Opening calls OnLogin (which sets Parameters), then the factory,
// which builds and opens the engine's backend from the parameters; the connection owns it.
class TADODatabaseNoActive : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<SqlBackend>(const QVariantMap &parameters)>;

    explicit TADODatabaseNoActive(QObject *parent = nullptr);
    TADODatabaseNoActive(Factory factory, QObject *parent = nullptr);
    ~TADODatabaseNoActive() override;

    void SetFactory(Factory factory) { m_factory = std::move(factory); }
    QVariantMap &Parameters() { return m_parameters; }
    std::function<void(TADODatabaseNoActive &)> OnLogin;

    bool Connected() const;
    void SetConnected(bool on);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    void BeginLoad() { m_loading = true; }
    void EndLoad() { m_loading = false; }

    // Open backend; nullptr when closed.
    SqlBackend *Backend() const { return m_backend.get(); }
    QSqlDatabase Database() const;
    // The engine conditions are rendered for; throws EDatabaseError when closed.
    SqlEngine Engine() const;

    // A SqlTransaction is running on the connection (closing the connection rolls it back).
    bool InTransaction() const;

    // Called before a statement runs: a connection found lost is opened again with the same
    // parameters. The loss is told once per user action (EDatabaseError::raise); within that action,
    // and inside a transaction of the lost connection, the statement aborts without reopening.
    void ReopenIfLost();
    // After a call that fails without an error of its own (the driver's table metadata): a
    // connection found lost is told as lost.
    void CheckNotLost();

    // The worker that reads lists on a connection of its own to the same book, made at its first
    // use and kept while this connection stays; null when the book allows none (in memory).
    RowLoader *Loader();

signals:
    void connectedChanged(bool connected);

private:
    Factory m_factory;
    QVariantMap m_parameters;
    std::unique_ptr<SqlBackend> m_backend;
    bool m_loading = false;
    std::unique_ptr<RowLoader> m_loader;
    bool m_loaderTried = false;
    void DropLoader();
};
