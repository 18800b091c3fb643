#include "data/dataset/TADODatabaseNoActive.h"

#include "data/dataset/EDatabaseError.h"

#include <QSqlError>

TADODatabaseNoActive::TADODatabaseNoActive(QObject *parent) : QObject(parent) {}

TADODatabaseNoActive::TADODatabaseNoActive(Factory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

TADODatabaseNoActive::~TADODatabaseNoActive()
{
    if (m_inTransaction && m_backend)
        m_backend->database().rollback();
}

SqlEngine TADODatabaseNoActive::Engine() const
{
    if (!m_backend)
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    return m_backend->engine() == SqlBackend::Engine::PostgreSql ? SqlEngine::PostgreSql : SqlEngine::Sqlite;
}

bool TADODatabaseNoActive::Connected() const { return m_backend && m_backend->database().isOpen(); }

void TADODatabaseNoActive::SetConnected(bool on)
{
    if (m_loading || on == Connected())
        return;
    if (on) {
        if (OnLogin)
            OnLogin(*this);
        if (!m_factory)
            throw EDatabaseError(QStringLiteral("Připojení k databázi není nastaveno."));
        std::unique_ptr<SqlBackend> backend = m_factory(m_parameters);
        if (!backend || !backend->database().isOpen())
            throw EDatabaseError(QStringLiteral("K databázi se nepodařilo připojit."));
        m_backend = std::move(backend);
    } else {
        if (m_inTransaction)
            m_backend->database().rollback();
        m_inTransaction = false;
        m_backend.reset();
    }
    emit connectedChanged(on);
}

QSqlDatabase TADODatabaseNoActive::Database() const
{
    return m_backend ? m_backend->database() : QSqlDatabase();
}

void TADODatabaseNoActive::BeginTrans()
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Databáze není připojena."));
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("Transakce už běží."));
    QSqlDatabase db = Database();
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    m_inTransaction = true;
}

void TADODatabaseNoActive::CommitTrans()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Database();
    m_inTransaction = false;
    if (!db.commit()) {
        const QString message = db.lastError().text();
        db.rollback();
        throw EDatabaseError(message);
    }
}

void TADODatabaseNoActive::RollbackTrans()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    Database().rollback();
}
