// ledvora-demo --sqlite <file> | --pg <conninfo> [--invoices N] [--user <account>] [--seed S]
// Creates (or upgrades) an invoice book and fills it with demonstration data.
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/SqlBackend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// "host=… port=… dbname=… user=… password=…" (libpq keywords) into connection parameters.
ConnectionParameters fromConnInfo(const QString &conninfo)
{
    // Splits at spaces and each item at its first '=', so a value may contain '=' but no space:
    // "password=a=b" gives "a=b". The database name set here holds unless dbname replaces it.
    ConnectionParameters p;
    p.Driver = QStringLiteral("QPSQL");
    p.DatabaseName = QStringLiteral("Dravek");
    QStringList options;
    for (const QString &item : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        if (key == QLatin1String("host"))
            p.Host = value;
        else if (key == QLatin1String("port"))
            p.Port = value.toInt();
        else if (key == QLatin1String("dbname"))
            p.DatabaseName = value;
        else if (key == QLatin1String("user"))
            p.UserName = value;
        else if (key == QLatin1String("password"))
            p.Password = value;
        else
            options.append(item);
    }
    // The environment is consulted only when the string gave no password or an empty one, so an
    // explicit password wins.
    if (p.Password.isEmpty())
        p.Password = qEnvironmentVariable("PGPASSWORD");
    p.Options = options.join(QLatin1Char(';'));
    return p;
}

} // namespace

// Exit codes: 2 for wrong arguments, found before any database is opened; 1 when the book already
// holds data or the database work throws; 0 when the data was written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Naplní knihu faktur ukázkovými daty."));
    parser.addHelpOption();
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("Soubor SQLite (založí se)."), QStringLiteral("file"));
    const QCommandLineOption pg(QStringLiteral("pg"), QStringLiteral("Spojení PostgreSQL (host=… port=… dbname=… user=…; heslo v PGPASSWORD)."),
                                QStringLiteral("conninfo"));
    const QCommandLineOption invoices(QStringLiteral("invoices"), QStringLiteral("Počet faktur."), QStringLiteral("N"),
                                      QStringLiteral("500"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Účet zaměstnance 1001."), QStringLiteral("account"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Semínko náhodných dat."), QStringLiteral("S"),
                                  QStringLiteral("20150101"));
    parser.addOptions({sqlite, pg, invoices, user, seed});
    parser.process(app);

    // Equal values mean that both options were given or neither, and exactly one is required.
    if (parser.isSet(sqlite) == parser.isSet(pg)) {
        err << "Zadejte právě jednu z voleb --sqlite nebo --pg.\n";
        return 2;
    }
    bool ok = false;
    DemoData::Options o;
    // Zero passes the check; text that is not a number leaves ok false and is refused together
    // with negative counts.
    o.invoices = parser.value(invoices).toInt(&ok);
    if (!ok || o.invoices < 0) {
        err << "Počet faktur musí být nezáporné celé číslo.\n";
        return 2;
    }
    // The seed is unsigned, so a negative number fails the conversion.
    o.seed = parser.value(seed).toUInt(&ok);
    if (!ok) {
        err << "Semínko musí být celé číslo.\n";
        return 2;
    }
    o.userName = parser.value(user);

    ConnectionParameters p;
    if (parser.isSet(sqlite)) {
        p.Driver = QStringLiteral("QSQLITE");
        p.DatabaseName = parser.value(sqlite);
    } else {
        p = fromConnInfo(parser.value(pg));
    }
    try {
        const auto backend = BackendFactory::open(p, true);
        // Tested before anything is filled in, so running the tool twice on one book does not add
        // a second set of data.
        if (DemoData::isFilled(*backend)) {
            err << "Kniha faktur už obsahuje data; nic nebylo zapsáno.\n";
            return 1;
        }
        // Started after the book is open, so the reported time covers the filling alone.
        QElapsedTimer timer;
        timer.start();
        DemoData::fill(*backend, o);
        QTextStream(stdout) << "Zapsáno " << o.invoices << " faktur za " << timer.elapsed() << " ms.\n";
    } catch (const Exception &e) {
        err << e.Message() << "\n";
        return 1;
    }
    return 0;
}
