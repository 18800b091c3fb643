/*
 * Owns one SqlBackend and replaces it as a whole when the connection is opened, closed or found
 * lost. The factory builds each new backend from m_parameters, and the new one is checked before
 * it takes the place of the old. The list loader is created from the current backend's native
 * handle, so each replacement drops it first and the next Loader call makes a new one.
 */
#include "data/dataset/TADODatabaseNoActive.h"

#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlTransaction.h"
#include "data/dataset/RowLoader.h"

#include <QSqlDriver>


TADODatabaseNoActive::TADODatabaseNoActive(QObject *parent) : QObject(parent) {}

TADODatabaseNoActive::TADODatabaseNoActive(Factory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

TADODatabaseNoActive::~TADODatabaseNoActive()
{
    // The loader goes while the backend it was made from still exists; the members would otherwise
    // be destroyed after the rollback.
    DropLoader();
    if (m_backend && InTransaction())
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
        // OnLogin runs before the factory because it may still change m_parameters.
        if (OnLogin)
            OnLogin(*this);
        if (!m_factory)
            throw EDatabaseError(QStringLiteral("Připojení k databázi není nastaveno."));
        // Held in a local until it proves open, so a failed attempt leaves m_backend as it was.
        std::unique_ptr<SqlBackend> backend = m_factory(m_parameters);
        if (!backend || !backend->database().isOpen())
            throw EDatabaseError(QStringLiteral("K databázi se nepodařilo připojit."));
        DropLoader();
        m_backend = std::move(backend);
    } else {
        if (InTransaction())
            m_backend->database().rollback();
        DropLoader();
        m_backend.reset();
    }
    emit connectedChanged(on);
}

QSqlDatabase TADODatabaseNoActive::Database() const
{
    return m_backend ? m_backend->database() : QSqlDatabase();
}

void TADODatabaseNoActive::ReopenIfLost()
{
    if (m_loading || !m_backend || !m_backend->connectionLost())
        return;
    const EDatabaseError lost = EDatabaseError::of(EDatabaseError::Kind::ConnectionLost, {});
    // A new connection could not continue the old transaction, so the statement must abort here.
    if (EDatabaseError::told(EDatabaseError::Kind::ConnectionLost) || InTransaction())
        EDatabaseError::raise(lost);
    std::unique_ptr<SqlBackend> backend;
    try {
        backend = m_factory(m_parameters);
    } catch (const EDatabaseError &e) {
        // Joins the loss message with the reason the reopening failed, and keeps the kind
        // ConnectionLost.
        EDatabaseError::raise(EDatabaseError(lost.Message() + QStringLiteral("\r\n\r\n") + e.Message(),
                                             EDatabaseError::Kind::ConnectionLost, e.EngineText()));
    }
    if (!backend || !backend->database().isOpen())
        EDatabaseError::raise(lost);
    DropLoader();
    m_backend = std::move(backend);
    emit connectedChanged(true);
}

void TADODatabaseNoActive::CheckNotLost()
{
    if (m_backend && m_backend->connectionLost())
        EDatabaseError::raise(EDatabaseError::of(EDatabaseError::Kind::ConnectionLost, {}));
}

bool TADODatabaseNoActive::InTransaction() const { return m_backend && SqlTransaction::isOpen(m_backend->database()); }

void TADODatabaseNoActive::DropLoader()
{
    m_loader.reset();
    // Clearing the flag lets the next Loader call try again.
    m_loaderTried = false;
}

RowLoader *TADODatabaseNoActive::Loader()
{
    if (m_loader && m_loader->Lost())
        DropLoader();
    if (m_loaderTried || !m_backend)
        return m_loader.get();
    // Set before the attempt, so a null result is remembered and not retried at every call.
    m_loaderTried = true;
    const QSqlDatabase db = m_backend->database();
    if (sqlite3 *conn = DirectSql::sqliteHandle(db))
        m_loader = RowLoader::likeSqlite(conn);
    else if (pg_conn *pg = DirectSql::postgresHandle(db))
        m_loader = RowLoader::likePostgres(pg);
    return m_loader.get();
}
