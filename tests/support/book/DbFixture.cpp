#include "DbFixture.h"

#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/EDatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>

namespace {

// Databases of the shared cluster are numbered across the process: fixtures come and go per row.
int nextDatabaseNumber()
{
    static int n = 0;
    return ++n;
}

// The books built once per process: a PostgreSQL template database or a folder of SQLite files.
struct Templates
{
    QTemporaryDir dir;
    QHash<QString, QString> built; // engine + key → template database or folder
};

Templates &templates()
{
    static Templates t;
    return t;
}

QString templateFolderName(const QString &key)
{
    QString name;
    for (const QChar c : key)
        name += c.isLetterOrNumber() ? c : QLatin1Char('_');
    return name;
}

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &f : QDir(from).entryInfoList(QDir::Files))
        if (!QFile::copy(f.filePath(), QDir(to).filePath(f.fileName())))
            return false;
    return true;
}

// The cluster's clerk in a book as the demonstration user.
void addClerk(const QString &database)
{
    QString error;
    if (!PgCluster::shared()->addClerk(database, DemoData::kUserOsc, &error))
        qFatal("cannot add the clerk: %s", qPrintable(error));
}

} // namespace

DbFixture::~DbFixture()
{
    PgCluster *c = m_databases.isEmpty() ? nullptr : PgCluster::shared();
    for (const QString &name : std::as_const(m_databases))
        if (c)
            c->superuserSql(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
}

void DbFixture::engineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

PgCluster *DbFixture::cluster(QString *whyNot)
{
    return PgCluster::shared(whyNot);
}

ConnectionParameters DbFixture::nextParameters(const QString &engine, const QString &pgTemplate)
{
    ++m_counter;
    if (engine == QLatin1String("sqlite")) {
        ConnectionParameters p;
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = m_dir.filePath(QStringLiteral("kniha%1/Dravek.sqlite").arg(m_counter));
        return p;
    }
    QString why;
    PgCluster *c = cluster(&why);
    if (!c) {
        QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL not available: ") + why), __FILE__, __LINE__);
        return {};
    }
    const QString name = QStringLiteral("Dravek%1").arg(nextDatabaseNumber());
    QString sql = QStringLiteral("CREATE DATABASE \"%1\" OWNER %2").arg(name, PgCluster::ownerName());
    if (!pgTemplate.isEmpty())
        sql += QStringLiteral(" TEMPLATE \"%1\"").arg(pgTemplate);
    QString error;
    if (!c->superuserSql(sql, &error))
        qFatal("cannot create a database: %s", qPrintable(error));
    m_databases.append(name);
    return pgTemplate.isEmpty() ? c->ownerParameters(name) : c->connectionParameters(name);
}

ConnectionParameters DbFixture::freshParameters(const QString &engine)
{
    return nextParameters(engine);
}

ConnectionParameters DbFixture::copyOf(const QString &engine, const QString &key,
                                       const std::function<void(SqlBackend &)> &fill)
{
    Templates &t = templates();
    const QString id = engine + QLatin1Char(':') + key;
    const bool sqlite = engine == QLatin1String("sqlite");
    if (!t.built.contains(id)) {
        ConnectionParameters p;
        QString templateName;
        if (sqlite) {
            p.Driver = QStringLiteral("QSQLITE");
            templateName = t.dir.filePath(templateFolderName(key));
            p.DatabaseName = templateName + QStringLiteral("/Dravek.sqlite");
            QDir().mkpath(templateName);
        } else {
            QString why;
            PgCluster *c = cluster(&why);
            if (!c) {
                QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL not available: ") + why), __FILE__, __LINE__);
                return {};
            }
            templateName = QStringLiteral("Sablona%1").arg(nextDatabaseNumber());
            QString error;
            if (!c->superuserSql(
                    QStringLiteral("CREATE DATABASE \"%1\" OWNER %2").arg(templateName, PgCluster::ownerName()), &error))
                qFatal("cannot create a template database: %s", qPrintable(error));
            p = c->ownerParameters(templateName);
        }
        try {
            std::unique_ptr<SqlBackend> b = BackendFactory::open(p, true);
            fill(*b);
            if (!sqlite)
                addClerk(templateName);
        } catch (const Exception &e) {
            qFatal("cannot build the book %s: %s", qPrintable(id), qPrintable(e.Message()));
        }
        // A template may have no connections while it is copied: nobody connects to it again.
        QString error;
        if (!sqlite
            && !cluster(nullptr)->superuserSql(
                QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS false").arg(templateName), &error))
            qFatal("cannot close the template database: %s", qPrintable(error));
        t.built.insert(id, templateName);
    }
    const QString from = t.built.value(id);
    if (!sqlite)
        return nextParameters(engine, from);
    ConnectionParameters p = nextParameters(engine);
    if (!copyFolder(from, QFileInfo(p.DatabaseName).absolutePath()))
        qFatal("cannot copy the book %s", qPrintable(from));
    return p;
}

std::unique_ptr<SqlBackend> DbFixture::fresh(const QString &engine)
{
    const ConnectionParameters p = freshParameters(engine);
    if (p.Driver.isEmpty())
        return {};
    try {
        if (engine == QLatin1String("sqlite"))
            return BackendFactory::open(p, true);
        // The owner makes the book; the test works in it as the clerk.
        BackendFactory::open(p, true);
        addClerk(p.DatabaseName);
        ConnectionParameters clerk = p;
        clerk.UserName = cluster(nullptr)->userName();
        return BackendFactory::open(clerk, false);
    } catch (const Exception &e) {
        qFatal("cannot open a fresh book: %s", qPrintable(e.Message()));
    }
    return {};
}
std::unique_ptr<SqlBackend> DbFixture::freshOwned(const QString &engine)
{
    const ConnectionParameters p = freshParameters(engine);
    if (p.Driver.isEmpty())
        return {};
    try {
        return BackendFactory::open(p, true);
    } catch (const Exception &e) {
        qFatal("cannot open a fresh book: %s", qPrintable(e.Message()));
    }
    return {};
}

QSqlDatabase DbFixture::asOwner(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QPSQL"))
        return db;
    const QString name = QStringLiteral("owner:%1:%2").arg(db.port()).arg(db.databaseName());
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase owner = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    owner.setHostName(db.hostName());
    owner.setPort(db.port());
    owner.setDatabaseName(db.databaseName());
    owner.setUserName(PgCluster::ownerName());
    owner.setPassword(db.password());
    QSqlQuery q(owner);
    if (!owner.open() || !q.exec(QStringLiteral("SET search_path TO dbo, adresar, public")))
        qFatal("cannot connect as the owner: %s", qPrintable(owner.lastError().text()));
    return owner;
}

QSqlQuery DbFixture::exec(SqlBackend &b, const QString &sql, const QVariantList &values)
{
    return exec(b.database(), sql, values);
}

QSqlQuery DbFixture::exec(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

QVariant DbFixture::scalar(SqlBackend &b, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = exec(b, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

QString DbFixture::insertInvoice(SqlBackend &b, int centre, double amount)
{
    const QString key = b.newId();
    exec(b,
         QStringLiteral("INSERT INTO \"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"Cislo\", \"Castka\", "
                        "\"DatumPrijeti\", \"Dodavatel\", \"VytvorilOSC\") VALUES (?, ?, 0, ?, ?, ?, ?)"),
         {key, centre, amount, QDateTime(QDate(2021, 3, 8), QTime()), QStringLiteral("Dodavatel s.r.o."), 1001});
    return key;
}
