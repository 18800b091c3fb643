/*
 * Serves a simulated production and a simulated training installation over HTTP and lets a test
 * steer them through a separate control port. start() loads the data and opens the ports; from
 * then on the listeners call back into answer() and log() with their address number, which is also
 * their index in m_listeners: 0 for training, 1 and up for production. The production addresses
 * share one backend, so a document stored through one of them exists for the others too. The
 * control requests work on the same backends, listeners and log, and changes to documents are
 * written to the state file when one is configured.
 */
#include "Simulator.h"

#include "AppListener.h"
#include "HttpConnection.h"
#include "SameBytes.h"

#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

const QByteArray ApiPath = "/xervlet/api/sps_interface";
const QByteArray ServerListPath = "/ESPISService.asmx/getServers";

// Accepts a JSON object or a URL-encoded form, told apart by the first character after trimming.
// Broken JSON gives an empty map, which callers then see as missing fields. In a form a repeated
// key keeps its last value, and '+' stays a plus because QUrlQuery does not read it as a space.
// Form values are strings while JSON ones may be numbers, so callers convert through toString():
// "address=2" and {"address":2} both end up as 2.
QVariantMap bodyMap(const HttpRequest &request)
{
    const QByteArray body = request.body.trimmed();
    if (body.startsWith('{'))
        return QJsonDocument::fromJson(body).object().toVariantMap();
    QVariantMap map;
    for (const auto &item : QUrlQuery(QString::fromUtf8(body)).queryItems(QUrl::FullyDecoded))
        map.insert(item.first, item.second);
    return map;
}

HttpResponse jsonError(int status, const QString &message)
{
    return HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact), status);
}

} // namespace

Simulator::Simulator(QObject *parent) : QObject(parent)
{
}

bool Simulator::start(const Options &options, QString *error)
{
    // Must come first: loadState() takes the file name from m_options.
    m_options = options;
    // Both installations begin with the same seed, and the saved state is then restored over it. A
    // state file that does not exist yet is no error, so a first run starts from the seed alone;
    // one that exists but cannot be used stops the start.
    if (!m_production.loadSeed(options.seed, error) || !m_school.loadSeed(options.seed, error))
        return false;
    if (!options.stateFile.isEmpty() && QFile::exists(options.stateFile) && !loadState(error))
        return false;

    auto handler = [this](int a, const HttpRequest &r, QString *c, bool *ok) { return answer(a, r, c, ok); };
    auto logger = [this](int a, const HttpRequest &r) { log(a, r); };
    const QByteArray prefix = options.token.isEmpty() ? QByteArray() : '/' + options.token;
    auto *school = new AppListener(0, handler, logger, this);
    QString schoolError;
    if (!options.token.isEmpty()) {
        // The client reaches the training installation at host:7080 without any path of the
        // server list, so it could not carry the token: no training installation then.
        delete school;
        // The null entry keeps index 0 occupied. Without it the first production listener would
        // move to index 0 and each address number would be off by one.
        m_listeners.append(nullptr);
    } else if (school->listen(options.host, SchoolPort, &schoolError)) {
        m_listeners.append(school);
    } else {
        // A busy training port is only a warning, unlike the production and control ports below,
        // whose failure ends the start.
        qWarning("espis-sim: no training installation, port %u of %s: %s", unsigned(SchoolPort),
                 qPrintable(options.host.toString()), qPrintable(schoolError));
        delete school;
        m_listeners.append(nullptr);
    }
    for (int i = 1; i <= options.addresses; ++i) {
        auto *l = new AppListener(i, handler, logger, this);
        l->setPathPrefix(prefix);
        // A given port is the first of a consecutive run: with 8000, address 3 listens on 8002.
        // Zero is passed on unchanged for each address, so that the system picks a free port every
        // time.
        const quint16 port = options.port == 0 ? 0 : quint16(options.port + i - 1);
        if (!l->listen(options.host, port, error)) {
            *error = QStringLiteral("address %1 (%2:%3): %4").arg(i).arg(options.host.toString()).arg(port).arg(*error);
            return false;
        }
        m_listeners.append(l);
    }
    m_control = new QTcpServer(this);
    // The control port stays on the local host address even when the application addresses use
    // another loopback IP.
    if (!m_control->listen(QHostAddress::LocalHost, options.controlPort)) {
        *error = QStringLiteral("control port: %1").arg(m_control->errorString());
        return false;
    }
    connect(m_control, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained
        // until it returns null.
        while (QTcpSocket *s = m_control->nextPendingConnection()) {
            auto *c = new HttpConnection(s, this);
            connect(c, &HttpConnection::requestReceived, this, &Simulator::control);
        }
    });
    return true;
}

// Call it only after start() has succeeded, since it dereferences m_control. It reports the ports
// really bound, which is how a caller learns them when 0 was requested; the training listener at
// index 0 is left out. Two addresses give, for example, "addresses=40002,40003".
QString Simulator::readyLine() const
{
    QStringList ports;
    for (int i = 1; i < m_listeners.size(); ++i)
        ports << QString::number(m_listeners.at(i)->port());
    return QStringLiteral("espis-sim ready host=%1 control=%2 addresses=%3")
        .arg(m_options.host.toString()).arg(m_control->serverPort()).arg(ports.join(QLatin1Char(',')));
}

// Null has two meanings here: the number is out of range, or it is 0 and there is no training
// listener.
AppListener *Simulator::listener(int address) const
{
    return address >= 0 && address < m_listeners.size() ? m_listeners.at(address) : nullptr;
}

void Simulator::log(int address, const HttpRequest &request)
{
    // The body is kept in Base64 because its bytes need not be valid text in any encoding JSON
    // could carry.
    m_log.append(QJsonObject{{QStringLiteral("address"), address},
                             {QStringLiteral("method"), QString::fromLatin1(request.method)},
                             {QStringLiteral("path"), QString::fromLatin1(request.path)},
                             {QStringLiteral("body"), QString::fromLatin1(request.body.toBase64())}});
    // The oldest entries go first: request 201 pushes out request 1.
    while (m_log.size() > LogSize)
        m_log.removeFirst();
}

// Routes one request by address and path. The path is judged before the method, so a wrong path
// gives 404 whatever the method, and 405 means the path was right. command and ok are handed to
// the backend only; the early returns leave them untouched. The paths compared here do not contain
// the token, which start() gives to the listener as its prefix.
HttpResponse Simulator::answer(int address, const HttpRequest &request, QString *command, bool *ok)
{
    if (request.path == ServerListPath) {
        // The server list is offered by the first production address alone; the others and the
        // training one answer 404.
        if (address != 1)
            return HttpResponse::html(404, "404 - Not Found", "Soubor nebo adresář nebyl nalezen.");
        if (request.method != "GET")
            return HttpResponse::html(405, "405 - Method Not Allowed", "Metoda není povolena.");
        return serverList(request);
    }
    // The path has to fit the kind of address: "/skol" works on address 0 only and "/prod" on the
    // rest, so a client that mixes up the installations gets 404 instead of the other one's data.
    EspisBackend *backend = nullptr;
    if (address == 0 && request.path == "/skol" + ApiPath)
        backend = &m_school;
    else if (address > 0 && request.path == "/prod" + ApiPath)
        backend = &m_production;
    if (!backend)
        return HttpResponse::html(404, "404 - Not Found", "Soubor nebo adresář nebyl nalezen.");
    if (request.method != "POST")
        return HttpResponse::html(405, "405 - Method Not Allowed", "Metoda není povolena.");
    HttpResponse r;
    r.contentType = "text/xml; charset=windows-1250";
    r.body = backend->handle(request.body, command, ok);
    // Saving happens before the reply is returned, so the client does not get its confirmation
    // ahead of the attempt to store the change.
    if (backend->takeChanged())
        saveState();
    return r;
}

// Restores production first, then training. If the second fails, the first has already been
// replaced, so a false result means the object must not go on to serve; start() gives up in that
// case.
bool Simulator::loadState(QString *error)
{
    QFile f(m_options.stateFile);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the state file %1: %2").arg(f.fileName(), f.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parseError);
    const QJsonObject state = doc.object();
    if (!doc.isObject() || !m_production.restore(state.value(QStringLiteral("prod")).toObject(), error)
        || !m_school.restore(state.value(QStringLiteral("skol")).toObject(), error)) {
        if (!doc.isObject())
            *error = parseError.errorString();
        *error = QStringLiteral("state file %1: %2").arg(f.fileName(), *error);
        return false;
    }
    return true;
}

// QSaveFile writes a temporary file and puts it in place at commit(), so a failure at any earlier
// step leaves the previous state file as it was. Permissions are narrowed before the first byte is
// written. A failure is only logged: the simulator goes on with the state in memory.
void Simulator::saveState()
{
    if (m_options.stateFile.isEmpty())
        return;
    QSaveFile f(m_options.stateFile);
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("prod"), m_production.state()}, {QStringLiteral("skol"), m_school.state()}})
            .toJson(QJsonDocument::Indented);
    // The documents name suppliers and invoices: for the owner only.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(bytes) != bytes.size() || !f.commit())
        qWarning("espis-sim: cannot write the state file %s: %s", qPrintable(m_options.stateFile),
                 qPrintable(f.errorString()));
}

// Checks Basic credentials, then lists the production addresses. An empty configured password
// accepts any password, but the user name must still match.
HttpResponse Simulator::serverList(const HttpRequest &request) const
{
    const QByteArray auth = request.header("authorization");
    bool allowed = false;
    if (auth.startsWith("Basic ")) {
        const QByteArray pair = QByteArray::fromBase64(auth.mid(6).trimmed());
        // The first colon separates the two parts, so a password may contain colons itself:
        // "espisapi:a:b" is user "espisapi" with password "a:b". A position of 0 or -1, meaning an
        // empty user or no colon at all, is refused.
        const qsizetype colon = pair.indexOf(':');
        allowed = colon > 0 && QString::fromUtf8(pair.left(colon)) == m_options.user
                  && (m_options.password.isEmpty() || QString::fromUtf8(pair.mid(colon + 1)) == m_options.password);
    }
    if (!allowed) {
        HttpResponse r = HttpResponse::html(401, "401 - Unauthorized: Access is denied due to invalid credentials.",
                                            "You do not have permission to view this directory or page using the credentials that you supplied.");
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"ESPISService\"")));
        return r;
    }
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                     "<ArrayOfString xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                     "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"http://tempuri.org/\">\r\n";
    const QByteArray prefix = m_options.token.isEmpty() ? QByteArray() : '/' + m_options.token;
    // Starts at 1 to leave out the training listener. The real port of each listener is used, and
    // the token, if set, becomes the first path segment, so a client following the list carries it
    // without knowing about it.
    for (int i = 1; i < m_listeners.size(); ++i)
        xml += "  <string>http://" + m_options.host.toString().toLatin1() + ':'
               + QByteArray::number(m_listeners.at(i)->port()) + prefix + "/</string>\r\n";
    xml += "</ArrayOfString>";
    HttpResponse r;
    r.contentType = "text/xml; charset=utf-8";
    r.body = xml;
    return r;
}

// Sets a fault on one listener, at once or, with after, tied to the command named in afterCommand.
// Everything is checked before the listener is touched, so a 400 reply leaves its current fault in
// place.
HttpResponse Simulator::setFault(const HttpRequest &request, bool after)
{
    const QVariantMap map = bodyMap(request);
    bool isNumber = false;
    // A missing address converts to an empty string and fails toInt(), so it is reported as
    // unknown rather than taken for address 0, the training one.
    const int address = map.value(QStringLiteral("address")).toString().toInt(&isNumber);
    AppListener *l = isNumber ? listener(address) : nullptr;
    if (!l)
        return jsonError(400, QStringLiteral("unknown address"));
    Fault fault;
    QString error;
    if (!Fault::fromMap(map, &fault, &error))
        return jsonError(400, error);
    if (after) {
        if (fault.afterCommand.isEmpty())
            return jsonError(400, QStringLiteral("afterCommand missing"));
        l->setFaultAfter(fault);
    } else {
        l->setFault(fault);
    }
    return HttpResponse::json("{\"ok\":true}");
}

void Simulator::control(HttpConnection *connection, const HttpRequest &request)
{
    const QByteArray &p = request.path;
    const bool post = request.method == "POST";
    // This reply stands unless a branch below replaces it, so a known path with the wrong method
    // also gives 404.
    HttpResponse r = jsonError(404, QStringLiteral("unknown control request"));
    // Tested ahead of the routes so that none of them runs without the token. With no token
    // configured the control port asks for none.
    if (!m_options.token.isEmpty() && !sameBytes(request.header("authorization"), "Bearer " + m_options.token)) {
        r = jsonError(401, QStringLiteral("token missing or wrong"));
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    } else if (post && p == "/control/fault") {
        r = setFault(request, false);
    } else if (post && p == "/control/fault-after") {
        r = setFault(request, true);
    } else if (post && p == "/control/reset") {
        m_production.reset();
        m_school.reset();
        m_log.clear();
        // Saved here explicitly because a reset does not pass through answer(), where changes are
        // otherwise noticed; without it the old documents would return on the next run.
        saveState();
        for (AppListener *l : m_listeners)
            if (l)
                l->setFault(Fault());
        r = HttpResponse::json("{\"ok\":true}");
    } else if (post && p == "/control/document") {
        const QVariantMap map = bodyMap(request);
        const qint64 sid = map.value(QStringLiteral("sid")).toString().toLongLong();
        const QString state = map.value(QStringLiteral("state")).toString();
        // A missing or empty state removes the document: "sid=7" deletes number 7, while
        // "sid=7&state=X" sets its state to X. Only production documents can be changed this way.
        const bool done = state.isEmpty() ? m_production.removeDocument(sid) : m_production.setDocumentState(sid, state);
        if (done)
            saveState();
        r = done ? HttpResponse::json("{\"ok\":true}") : jsonError(404, QStringLiteral("no such document"));
    } else if (request.method == "GET" && p == "/control/documents") {
        QJsonArray all;
        for (const auto &[name, backend] : {std::pair{QStringLiteral("prod"), &m_production}, std::pair{QStringLiteral("skol"), &m_school}})
            for (const QJsonValue &d : backend->documents()) {
                // Each document is copied and labelled with its installation, as the two backends
                // are merged into one array.
                QJsonObject o = d.toObject();
                o.insert(QStringLiteral("installation"), name);
                all.append(o);
            }
        r = HttpResponse::json(QJsonDocument(all).toJson(QJsonDocument::Compact));
    } else if (request.method == "GET" && p == "/control/requests") {
        QJsonArray all;
        for (const QJsonObject &o : m_log)
            all.append(o);
        r = HttpResponse::json(QJsonDocument(all).toJson(QJsonDocument::Compact));
    } else if (request.method == "GET" && p == "/control/status") {
        QJsonArray ports;
        for (int i = 1; i < m_listeners.size(); ++i)
            ports.append(m_listeners.at(i)->port());
        r = HttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("host"), m_options.host.toString()},
                                                         {QStringLiteral("addresses"), ports},
                                                         {QStringLiteral("school"), m_listeners.value(0) != nullptr}})
                                   .toJson(QJsonDocument::Compact));
    }
    // The one place that answers, so each branch must leave its result in r and must not respond
    // by itself.
    connection->respond(r);
}
