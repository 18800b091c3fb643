#include "RoundTripCounter.h"

#include "data/backend/DirectSql.h"

#include <QFile>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <utility>

RoundTripCounter::RoundTripCounter(const QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QSQLITE")) {
        m_sqlite = DirectSql::sqliteHandle(db);
        sqlite3_trace_v2(m_sqlite, SQLITE_TRACE_STMT, &RoundTripCounter::onStatement, this);
    } else {
        m_pg = DirectSql::postgresHandle(db);
        m_trace = std::tmpfile();
        PQtrace(m_pg, m_trace);
        PQsetTraceFlags(m_pg, PQTRACE_SUPPRESS_TIMESTAMPS);
    }
}

QStringList RoundTripCounter::stop()
{
    if (m_sqlite) {
        sqlite3_trace_v2(m_sqlite, 0, nullptr, nullptr);
        m_sqlite = nullptr;
    }
    if (m_pg) {
        PQuntrace(m_pg);
        m_pg = nullptr;
        std::rewind(m_trace);
        QFile f;
        f.open(m_trace, QIODevice::ReadOnly);
        // The statements of one request (up to its Sync): their texts, or the kept statement's name.
        QByteArrayList request;
        bool parsed = false;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() < 3 || parts[0] != "F")
                continue;
            if (parts[2] == "Parse")
                request << parts.value(3).left(100);
            else if (parts[2] == "Bind" && !std::exchange(parsed, false))
                request << parts.value(3).trimmed().split(' ').value(1); // portal, then statement
            if (parts[2] == "Query" || parts[2] == "Sync")
                m_statements << QString::fromUtf8(parts[2] == "Query" ? parts.value(3).left(100) : request.join(" + "));
            if (parts[2] == "Sync")
                request.clear();
            parsed = parts[2] == "Parse";
        }
        f.close();
        std::fclose(m_trace);
    }
    return m_statements;
}

int RoundTripCounter::onStatement(unsigned, void *self, void *, void *text)
{
    const QString sql = QString::fromUtf8(static_cast<const char *>(text));
    if (!sql.startsWith(QLatin1String("--")))
        static_cast<RoundTripCounter *>(self)->m_statements << sql.left(100);
    return 0;
}
