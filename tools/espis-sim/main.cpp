/*
 * Turns the command line into Simulator::Options, starts the simulator and runs the event loop.
 * Each value is checked before start() is called, so a bad option ends the program before any port
 * is opened. Errors go to standard error with exit code 2. On success one ready line with the
 * bound ports goes to standard output, which a calling program can wait for and parse.
 */
#include "Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Returns the exit code, so that main() can report and leave in one statement.
int fail(const QString &message)
{
    std::fprintf(stderr, "espis-sim: %s\n", qPrintable(message));
    return 2;
}

// 127.x.y.z of this instance's own, so that port 7080 of it is free for the training listener.
QHostAddress randomLoopback()
{
    // The upper limit of bounded() is exclusive: the second and fourth octets fall in 1..254 and
    // the third in 0..255. As the second is never 0, the result cannot be the usual local host
    // address, where the control port listens.
    auto *rng = QRandomGenerator::global();
    return QHostAddress(quint32((127u << 24) | (quint32(rng->bounded(1, 255)) << 16)
                                | (quint32(rng->bounded(0, 256)) << 8) | quint32(rng->bounded(1, 255))));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("espis-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("eSpis and server-list simulator on loopback"));
    parser.addHelpOption();
    const QCommandLineOption addresses(QStringLiteral("addresses"), QStringLiteral("Application addresses."), QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the first address (0: free ports)."), QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption controlPort(QStringLiteral("control-port"), QStringLiteral("Control port on 127.0.0.1 (0: free)."), QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Loopback IP of the addresses (default: a random 127.x.y.z)."), QStringLiteral("ip"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Server-list user."), QStringLiteral("name"), QStringLiteral("espisapi"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QStringLiteral("File with the server-list password (none: any password)."), QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("JSON seed file (default: the built-in seed)."), QStringLiteral("file"));
    const QCommandLineOption tokenStdin(QStringLiteral("token-stdin"), QStringLiteral("Read the access token from the first line of standard input."));
    const QCommandLineOption stateFile(QStringLiteral("state-file"), QStringLiteral("Keep the documents in this file across runs."), QStringLiteral("file"));
    parser.addOptions({addresses, port, controlPort, host, user, passwordFile, seed, tokenStdin, stateFile});
    parser.process(app);

    Simulator::Options options;
    bool ok = false;
    options.addresses = parser.value(addresses).toInt(&ok);
    if (!ok || options.addresses < 1 || options.addresses > 64)
        return fail(QStringLiteral("--addresses must be 1..64"));
    const uint first = parser.value(port).toUInt(&ok);
    if (!ok || first + uint(options.addresses) - 1 > 65535)
        return fail(QStringLiteral("bad --port"));
    options.port = quint16(first);
    const uint control = parser.value(controlPort).toUInt(&ok);
    if (!ok || control > 65535)
        return fail(QStringLiteral("bad --control-port"));
    options.controlPort = quint16(control);
    // QHostAddress parses numeric addresses and does no name lookup, so a host name such as
    // "localhost" becomes null and is refused below.
    options.host = parser.isSet(host) ? QHostAddress(parser.value(host)) : randomLoopback();
    if (options.host.isNull() || !options.host.isLoopback())
        return fail(QStringLiteral("--host must be a loopback IP"));
    options.user = parser.value(user);
    if (parser.isSet(passwordFile)) {
        QFile f(parser.value(passwordFile));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(f.fileName()));
        // Trimming drops the newline an editor leaves at the end of the file. An empty result must
        // be refused, because the simulator takes an empty password to mean that any password is
        // accepted.
        options.password = QString::fromUtf8(f.readAll()).trimmed();
        if (options.password.isEmpty())
            return fail(QStringLiteral("password file %1 is empty").arg(f.fileName()));
    }
    // Reading the token from standard input keeps it out of the process arguments. Without this
    // option the token stays empty and no token is demanded.
    if (parser.isSet(tokenStdin)) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read the token from standard input"));
        options.token = in.readLine().trimmed();
        // The token is used unescaped both as a path segment and in a bearer header, so the
        // pattern admits only characters that need no escaping in either; a '/' would split it
        // into two segments.
        static const QRegularExpression tokenForm(QStringLiteral("^[A-Za-z0-9_-]{16,}$"));
        if (!tokenForm.match(QString::fromLatin1(options.token)).hasMatch())
            return fail(QStringLiteral("the token must be at least 16 letters, digits, '-' or '_'"));
    }
    // Empty when the option is absent, which turns saving and loading off.
    options.stateFile = parser.value(stateFile);
    // A path beginning with ":/" is read from the Qt resources built into the program, so the
    // default seed needs no file on disk.
    QFile seedFile(parser.isSet(seed) ? parser.value(seed) : QStringLiteral(":/espis-sim/seed.json"));
    if (!seedFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(seedFile.fileName()));
    QJsonParseError parseError;
    const QJsonDocument seedDoc = QJsonDocument::fromJson(seedFile.readAll(), &parseError);
    // Covers both broken JSON and valid JSON of another kind, such as an array.
    if (!seedDoc.isObject())
        return fail(QStringLiteral("seed %1: %2").arg(seedFile.fileName(), parseError.errorString()));
    options.seed = seedDoc.object();

    Simulator simulator;
    QString error;
    if (!simulator.start(options, &error))
        return fail(error);
    std::printf("%s\n", qPrintable(simulator.readyLine()));
    // Standard output is usually fully buffered when it goes to a pipe. Without the flush a
    // waiting parent process would not see the line, since exec() keeps the program running.
    std::fflush(stdout);
    return app.exec();
}
