/*
 * Answers eSpis XML commands from workers, document types and documents held in memory and filled
 * from a JSON seed. handle() decodes and checks the request, dispatch() picks the handler by the
 * command's element name, and the document handlers pass authorize() before they touch any data.
 * The login session is a single pair of sids in the object, so all callers share it. loadSeed()
 * has to come first, as reset() rebuilds everything from the stored seed; restore() then replaces
 * just the documents and the counters. Commands that change documents set m_changed.
 */
#include "EspisBackend.h"

#include "EspisReply.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QStringDecoder>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
// States in which zrusitPisemnost refuses to cancel. ZRUSENO is among them, so cancelling the same
// document twice fails the second time.
const QStringList ClosedStates{QStringLiteral("STORNO"),       QStringLiteral("PRERUSENO"),
                               QStringLiteral("SKARTOVANO"),   QStringLiteral("ZRUSENO"),
                               QStringLiteral("UK_ZRUSENO"),   QStringLiteral("UK_SKARTOVANO")};
// Upper limit of documents written into one najitPisemnosti reply; the caller asks for the rest
// through position.
constexpr int PageSize = 100;

// "today", "today+N", "today-N" or "yyyy-MM-dd"; anything else (null, "") is no date.
QDate seedDate(const QJsonValue &v)
{
    const QString s = v.toString().trimmed();
    // "today-3" captures "-" and "3" and gives the day three days ago. Plain "today" captures
    // nothing, which converts to 0 days.
    static const QRegularExpression relative(QStringLiteral("^today(?:([+-])(\\d+))?$"));
    const auto m = relative.match(s);
    if (m.hasMatch()) {
        const int days = m.captured(2).toInt();
        return QDate::currentDate().addDays(m.captured(1) == QLatin1String("-") ? -days : days);
    }
    return QDate::fromString(s, DateFormat);
}

// An invalid date stands for "not set" throughout and becomes empty text here, the same form that
// seedDate() turns back into an invalid date.
QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(DateFormat) : QString();
}

// Seeds may write a number as 42 or "42". The string form keeps the full 64-bit range, while a
// JSON double is exact only up to 2^53. A missing key or unreadable text gives 0.
qint64 seedInt(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}

// The account the program logs in with: the effective user's passwd entry, not the environment.
QString osLogin()
{
#ifndef Q_OS_WIN
    // getpwuid returns null when the user has no passwd entry. The empty login that results is
    // left out by reset().
    const passwd *entry = getpwuid(geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// Text of the element reached by a path of child names, or empty.
QString text(const QDomElement &from, const QString &path)
{
    // "login/prihlasovaci_jmeno" descends two levels, taking the first child of each name. A
    // missing element and an empty one both give empty text; has() tells them apart.
    QDomElement e = from;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        e = e.firstChildElement(name);
        if (e.isNull())
            return {};
    }
    return e.text();
}

// Tests presence alone, so an element that exists but is empty counts.
bool has(const QDomElement &from, const QString &path)
{
    QDomElement e = from;
    for (const QString &name : path.split(QLatin1Char('/'))) {
        e = e.firstChildElement(name);
        if (e.isNull())
            return false;
    }
    return true;
}

EspisReply paramError(const QString &description)
{
    return EspisReply::error(QStringLiteral("PARAM"), description);
}

// sid-like whole number of an element; false when present but not a number.
bool readNumber(const QDomElement &from, const QString &path, qint64 *value)
{
    // An absent or blank element succeeds with 0. Callers that require the number therefore test
    // for 0 as well as for false.
    const QString t = text(from, path).trimmed();
    *value = 0;
    if (t.isEmpty())
        return true;
    bool ok = false;
    *value = t.toLongLong(&ok);
    return ok;
}

// Compares without regard to case, with % standing for any run of characters, including none.
// Without % the whole value must be equal; all other characters are literal.
bool likeMatch(const QString &pattern, const QString &value)
{
    if (!pattern.contains(QLatin1Char('%')))
        return pattern.compare(value, Qt::CaseInsensitive) == 0;
    QString rx;
    // Each part is escaped and followed by ".*", which leaves one ".*" too many at the end.
    // "SIM-%/2024" splits into "SIM-" and "/2024"; once the last two characters are chopped, the
    // only wildcard left is the one between them. A trailing % adds an empty part, so its wildcard
    // survives the chop.
    for (const QString &part : pattern.split(QLatin1Char('%')))
        rx += QRegularExpression::escape(part) + QStringLiteral(".*");
    rx.chop(2);
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    return re.match(value).hasMatch();
}

} // namespace

// Both ends are inclusive and an unset date sets no limit: a place with platneDo 2024-06-30 is
// still valid on that day and no longer on the next.
bool EspisBackend::Place::validOn(const QDate &day) const
{
    return (!konecPlatnosti.isValid() || day <= konecPlatnosti) && (!platneOd.isValid() || day >= platneOd)
           && (!platneDo.isValid() || day <= platneDo);
}

// The pointer leads into the worker's own list, so it must not be kept across reset(), which
// rebuilds the workers.
const EspisBackend::Place *EspisBackend::Worker::place(qint64 s) const
{
    for (const Place &p : places)
        if (p.sid == s)
            return &p;
    return nullptr;
}

// Unlike logins, place codes are compared exactly, including case.
const EspisBackend::Place *EspisBackend::Worker::place(const QString &k) const
{
    for (const Place &p : places)
        if (p.kod == k)
            return &p;
    return nullptr;
}

// Checks just that the worker list is an array; other missing parts of the seed fall back to
// defaults in reset(). A refused seed leaves the earlier one and all current data in place. error
// must not be null.
bool EspisBackend::loadSeed(const QJsonObject &seed, QString *error)
{
    if (!seed.value(QStringLiteral("pracovnici")).isArray()) {
        *error = QStringLiteral("seed: 'pracovnici' must be an array");
        return false;
    }
    m_seed = seed;
    reset();
    return true;
}

// Returns to the seeded data and closes the session. m_lastTimestamp is deliberately outside the
// reset values here, so timestamps issued afterwards still come later than those issued before.
void EspisBackend::reset()
{
    const QJsonObject settings = m_seed.value(QStringLiteral("nastaveni")).toObject();
    m_referencePrefix = settings.value(QStringLiteral("prefix_cisla_jednaciho")).toString(QStringLiteral("SIM"));
    m_uidPrefix = settings.value(QStringLiteral("prefix_uid")).toString(QStringLiteral("SIM"));
    // Starts at 1 or higher because the commands treat sid 0 as missing.
    m_nextSid = qMax<qint64>(1, seedInt(settings, QStringLiteral("dalsi_sid")));
    m_nextReference = 1;
    m_referenceYear = QDate::currentDate().year();
    // Zero in either field means nobody is logged in or no place is chosen, so seeded workers and
    // places need non-zero sids.
    m_sessionWorker = m_sessionPlace = 0;

    m_workers.clear();
    for (const QJsonValue &wv : m_seed.value(QStringLiteral("pracovnici")).toArray()) {
        const QJsonObject w = wv.toObject();
        Worker worker;
        worker.sid = seedInt(w, QStringLiteral("sid"));
        for (const QJsonValue &l : w.value(QStringLiteral("prihlasovaci_jmena")).toArray()) {
            // "$USER" in the seed stands for the account running the program. Empty names are
            // dropped, so a request with an empty login cannot match a worker.
            const QString login = l.toString() == QLatin1String("$USER") ? osLogin() : l.toString();
            if (!login.isEmpty())
                worker.logins.append(login);
        }
        worker.osobniCislo = w.value(QStringLiteral("osobni_cislo")).toString();
        worker.kod = w.value(QStringLiteral("kod")).toString();
        worker.nazev = w.value(QStringLiteral("nazev")).toString();
        worker.konecPlatnosti = seedDate(w.value(QStringLiteral("konec_platnosti")));
        worker.defaultFm = seedInt(w, QStringLiteral("default_fm"));
        for (const QJsonValue &pv : w.value(QStringLiteral("funkcni_mista")).toArray()) {
            const QJsonObject p = pv.toObject();
            Place place;
            place.sid = seedInt(p, QStringLiteral("sid"));
            place.typPrvku = int(seedInt(p, QStringLiteral("typ_prvku")));
            place.kod = p.value(QStringLiteral("kod")).toString();
            place.nazev = p.value(QStringLiteral("nazev")).toString();
            place.extId = p.value(QStringLiteral("ext_id")).toString();
            place.zarazeni = p.value(QStringLiteral("zarazeni")).toString();
            place.konecPlatnosti = seedDate(p.value(QStringLiteral("konec_platnosti")));
            place.platneOd = seedDate(p.value(QStringLiteral("platne_od")));
            place.platneDo = seedDate(p.value(QStringLiteral("platne_do")));
            place.lPozice = seedInt(p, QStringLiteral("l_pozice"));
            place.rPozice = seedInt(p, QStringLiteral("r_pozice"));
            place.parentId = seedInt(p, QStringLiteral("parent_id"));
            place.parentSid = seedInt(p, QStringLiteral("parent_sid"));
            worker.places.append(place);
        }
        m_workers.append(worker);
    }

    m_types.clear();
    for (const QJsonValue &t : m_seed.value(QStringLiteral("typy_pisemnosti")).toArray())
        m_types.append(t.toObject());

    m_documents.clear();
    for (const QJsonValue &dv : m_seed.value(QStringLiteral("dokumenty")).toArray()) {
        // Works on a copy, so m_seed keeps its relative dates and a later reset() resolves "today"
        // against the day on which it runs.
        QJsonObject d = dv.toObject();
        qint64 sid = seedInt(d, QStringLiteral("sid"));
        if (sid <= 0)
            sid = m_nextSid++;
        // Keeps the counter above every sid met so far: with the counter at 1, a document seeded
        // with sid 7 moves it to 8.
        m_nextSid = qMax(m_nextSid, sid + 1);
        // Stored as text even if the seed gave a number, because document() and the search compare
        // sids as strings.
        d.insert(QStringLiteral("sid"), QString::number(sid));
        // The sid is padded to eight digits: prefix "SIM" and sid 42 give "SIM00000042".
        // zalozitPisemnost builds its uid in the same way.
        if (d.value(QStringLiteral("espis_uid")).toString().isEmpty())
            d.insert(QStringLiteral("espis_uid"), QStringLiteral("%1%2").arg(m_uidPrefix).arg(sid, 8, 10, QLatin1Char('0')));
        if (d.value(QStringLiteral("timestamp")).toString().isEmpty())
            d.insert(QStringLiteral("timestamp"), nextTimestamp());
        if (d.value(QStringLiteral("id_stavu_aktivity")).toString().isEmpty())
            d.insert(QStringLiteral("id_stavu_aktivity"), QStringLiteral("ZALOZENO"));
        // Turns a relative date into a fixed one, since the replies copy this text as it stands.
        // Text that is no date becomes empty.
        const QString due = d.value(QStringLiteral("termin_vyrizeni")).toString();
        if (!due.isEmpty())
            d.insert(QStringLiteral("termin_vyrizeni"), dateText(seedDate(due)));
        QJsonObject delivery = d.value(QStringLiteral("doruceni")).toObject();
        for (const QString &key : {QStringLiteral("datum_odeslani"), QStringLiteral("datum_podani")})
            if (!delivery.value(key).toString().isEmpty())
                delivery.insert(key, dateText(seedDate(delivery.value(key))));
        // toObject() returned a copy, so the converted dates reach the document only by being put
        // back. A document seeded without delivery data stays without it.
        if (!delivery.isEmpty())
            d.insert(QStringLiteral("doruceni"), delivery);
        m_documents.append(d);
    }
}

QJsonArray EspisBackend::documents() const
{
    QJsonArray out;
    for (const QJsonObject &d : m_documents)
        out.append(d);
    return out;
}

// Captures what restore() reads back. Workers, types and the session are not included, so they
// come from the seed again. The next sid is written as text to keep it exact beyond the range of a
// JSON double.
QJsonObject EspisBackend::state() const
{
    return QJsonObject{{QStringLiteral("dokumenty"), documents()},
                       {QStringLiteral("dalsi_sid"), QString::number(m_nextSid)},
                       {QStringLiteral("dalsi_cislo"), m_nextReference},
                       {QStringLiteral("rok_cisla"), m_referenceYear},
                       {QStringLiteral("posledni_timestamp"), m_lastTimestamp.toString(Qt::ISODateWithMs)}};
}

bool EspisBackend::restore(const QJsonObject &state, QString *error)
{
    // An empty object means there is nothing to restore and counts as success, keeping the seeded
    // documents.
    if (state.isEmpty())
        return true;
    const QJsonValue docs = state.value(QStringLiteral("dokumenty"));
    const qint64 nextSid = seedInt(state, QStringLiteral("dalsi_sid"));
    const int nextReference = state.value(QStringLiteral("dalsi_cislo")).toInt();
    // Everything that can be refused is tested before the first member changes, so a failed
    // restore leaves the current data whole.
    if (!docs.isArray() || nextSid < 1 || nextReference < 1) {
        *error = QStringLiteral("'dokumenty', 'dalsi_sid' or 'dalsi_cislo' missing or wrong");
        return false;
    }
    m_documents.clear();
    for (const QJsonValue &d : docs.toArray())
        m_documents.append(d.toObject());
    m_nextSid = nextSid;
    m_nextReference = nextReference;
    // A missing year reads as 0, which differs from the current year and makes the next created
    // document start again at reference number 1.
    m_referenceYear = state.value(QStringLiteral("rok_cisla")).toInt();
    // Unreadable text gives an invalid time; nextTimestamp() then goes by the clock alone.
    m_lastTimestamp = QDateTime::fromString(state.value(QStringLiteral("posledni_timestamp")).toString(), Qt::ISODateWithMs);
    return true;
}

// Issues strictly rising timestamps, even for two changes within one millisecond or after the
// clock was set back. If the last one ended in .500 and the clock still says .500, the result ends
// in .501. zrusitPisemnost relies on this to tell two versions of a document apart.
QString EspisBackend::nextTimestamp()
{
    QDateTime now = QDateTime::currentDateTime();
    if (m_lastTimestamp.isValid() && now <= m_lastTimestamp)
        now = m_lastTimestamp.addMSecs(1);
    m_lastTimestamp = now;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Logins are matched without regard to case, and the first worker in seed order wins.
const EspisBackend::Worker *EspisBackend::workerByLogin(const QString &login) const
{
    for (const Worker &w : m_workers)
        for (const QString &l : w.logins)
            if (l.compare(login, Qt::CaseInsensitive) == 0)
                return &w;
    return nullptr;
}

const EspisBackend::Worker *EspisBackend::workerBySid(qint64 sid) const
{
    for (const Worker &w : m_workers)
        if (w.sid == sid)
            return &w;
    return nullptr;
}

// Returns a pointer into m_documents for changing the document in place. Appending, removing or
// resetting documents makes it invalid, so use it before any of these.
QJsonObject *EspisBackend::document(qint64 sid)
{
    const QString key = QString::number(sid);
    for (QJsonObject &d : m_documents)
        if (d.value(QStringLiteral("sid")).toString() == key)
            return &d;
    return nullptr;
}

// Accepts any state text unchecked. The new timestamp makes one that a client read earlier stale,
// so a cancellation based on it is refused.
bool EspisBackend::setDocumentState(qint64 sid, const QString &state)
{
    QJsonObject *d = document(sid);
    if (!d)
        return false;
    d->insert(QStringLiteral("id_stavu_aktivity"), state);
    d->insert(QStringLiteral("timestamp"), nextTimestamp());
    m_changed = true;
    return true;
}

bool EspisBackend::removeDocument(qint64 sid)
{
    const QString key = QString::number(sid);
    const auto n = m_documents.removeIf([&](const QJsonObject &d) { return d.value(QStringLiteral("sid")).toString() == key; });
    // Keeps a change recorded earlier: removing nothing must not clear the flag.
    m_changed = m_changed || n > 0;
    return n > 0;
}

// Turns raw request bytes into reply bytes. Failures are returned as error replies too; *ok tells
// the caller whether the command succeeded, and *command stays empty when the request fails before
// its command is known.
QByteArray EspisBackend::handle(const QByteArray &body, QString *command, bool *ok)
{
    *ok = false;
    command->clear();
    // The declaration is plain ASCII, so the first 200 bytes can be read as Latin-1 before the
    // real encoding is settled.
    static const QRegularExpression declared(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
    const auto m = declared.match(QString::fromLatin1(body.left(200)));
    // A request with no declared encoding passes and is read as windows-1250 like the others.
    if (m.hasMatch() && m.captured(1).compare(QLatin1String("windows-1250"), Qt::CaseInsensitive) != 0)
        return EspisReply::error(QStringLiteral("XML"),
                                 QStringLiteral("Nepodporované kódování %1, očekává se windows-1250.").arg(m.captured(1)))
            .bytes();
    QStringDecoder decoder("windows-1250");
    const QString xml = decoder.decode(body);
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (body.trimmed().isEmpty() || !doc.setContent(xml, &message, &line, &column))
        return EspisReply::error(QStringLiteral("XML"),
                                 QStringLiteral("Chybný XML dokument: %1 (řádek %2, sloupec %3).")
                                     .arg(message.isEmpty() ? QStringLiteral("prázdný požadavek") : message)
                                     .arg(line).arg(column))
            .bytes();
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("SPScmd"))
        return EspisReply::error(QStringLiteral("XML"), QStringLiteral("Kořenový element musí být SPScmd.")).bytes();
    // Looks at elements alone, so white space and XML comments around the command do not count as
    // content.
    const QDomElement cmd = root.firstChildElement();
    if (cmd.isNull())
        return EspisReply::error(QStringLiteral("COMMAND"), QStringLiteral("Požadavek neobsahuje žádný příkaz.")).bytes();
    if (!cmd.nextSiblingElement().isNull())
        return EspisReply::error(QStringLiteral("COMMAND"), QStringLiteral("Požadavek smí obsahovat jen jeden příkaz.")).bytes();
    *command = cmd.tagName();
    // Success is read from the finished reply, so *ok cannot disagree with what the client is
    // told.
    const EspisReply reply = dispatch(cmd);
    *ok = reply.ret().attribute(QStringLiteral("ok")) == QLatin1String("yes");
    return reply.bytes();
}

EspisReply EspisBackend::dispatch(const QDomElement &cmd)
{
    using Handler = EspisReply (EspisBackend::*)(const QDomElement &);
    // Element names are matched exactly, including case. A new command needs an entry here;
    // without one it gets the COMMAND error below.
    static const QList<QPair<QString, Handler>> handlers{
        {QStringLiteral("login"), &EspisBackend::login},
        {QStringLiteral("logout"), &EspisBackend::logout},
        {QStringLiteral("nacistFunkcniMista"), &EspisBackend::nacistFunkcniMista},
        {QStringLiteral("nastavitFunkcniMisto"), &EspisBackend::nastavitFunkcniMisto},
        {QStringLiteral("nacistZaznam"), &EspisBackend::nacistZaznam},
        {QStringLiteral("zalozitPisemnost"), &EspisBackend::zalozitPisemnost},
        {QStringLiteral("najitPisemnosti"), &EspisBackend::najitPisemnosti},
        {QStringLiteral("zrusitPisemnost"), &EspisBackend::zrusitPisemnost},
        {QStringLiteral("doruceniPisemnosti"), &EspisBackend::doruceniPisemnosti}};
    for (const auto &h : handlers)
        if (h.first == cmd.tagName())
            return (this->*h.second)(cmd);
    return EspisReply::error(QStringLiteral("COMMAND"), QStringLiteral("Neznámý příkaz %1.").arg(cmd.tagName()));
}

// Finds the worker and place a command acts for, either from its autentizace element or, without
// one, from the open session. On success *caller points into m_workers and holds until the next
// reset(). On failure *failure is the finished reply and *caller is untouched.
bool EspisBackend::authorize(const QDomElement &cmd, Caller *caller, EspisReply *failure) const
{
    const QDomElement auth = cmd.firstChildElement(QStringLiteral("autentizace"));
    const QDate today = QDate::currentDate();
    if (auth.isNull()) {
        // Login alone is not enough: it leaves the place at 0, so nastavitFunkcniMisto must have
        // followed. That call also tested the dates of the place.
        const Worker *w = workerBySid(m_sessionWorker);
        const Place *p = w ? w->place(m_sessionPlace) : nullptr;
        if (!w || !p) {
            *failure = EspisReply::error(QStringLiteral("AUTH"),
                                         QStringLiteral("Požadavek nemá autentizaci a není otevřena relace s nastaveným funkčním místem."));
            return false;
        }
        *caller = {w, p};
        return true;
    }
    // Compares the nodes themselves, not their content, so another element after autentizace, even
    // a second autentizace, is refused.
    if (auth != cmd.lastChildElement()) {
        *failure = EspisReply::error(QStringLiteral("AUTH"), QStringLiteral("Autentizace musí být posledním prvkem příkazu."));
        return false;
    }
    const QString login = text(auth, QStringLiteral("login/prihlasovaci_jmeno"));
    const QString kod = text(auth, QStringLiteral("funkcni_misto/kod"));
    const Worker *w = workerByLogin(login);
    // The account still works on its last day and is refused from the next.
    if (!w || (w->konecPlatnosti.isValid() && today > w->konecPlatnosti)) {
        *failure = EspisReply::error(QStringLiteral("AUTH"), QStringLiteral("Pracovník '%1' nemá v eSpisu platný účet.").arg(login));
        return false;
    }
    const Place *p = w->place(kod);
    // The empty code is refused separately, because a place seeded without a code has an empty one
    // and would match it.
    if (kod.isEmpty() || !p || !p->validOn(today)) {
        *failure = EspisReply::error(QStringLiteral("AUTH"),
                                     QStringLiteral("Pracovník '%1' nemá platné funkční místo '%2'.").arg(login, kod));
        return false;
    }
    *caller = {w, p};
    return true;
}

// Opens the session for a known worker. A failed login leaves an existing session as it was.
EspisReply EspisBackend::login(const QDomElement &cmd)
{
    const QString name = text(cmd, QStringLiteral("prihlasovaci_jmeno"));
    if (name.isEmpty())
        return EspisReply::error(QStringLiteral("LOGIN"), QStringLiteral("Chybí přihlašovací jméno."));
    const Worker *w = workerByLogin(name);
    if (!w)
        return EspisReply::error(QStringLiteral("LOGIN"),
                                 QStringLiteral("Pracovník s přihlašovacím jménem '%1' v eSpisu neexistuje.").arg(name));
    m_sessionWorker = w->sid;
    // The previous place may belong to another worker, so a new one has to be chosen after every
    // login.
    m_sessionPlace = 0;
    EspisReply r = EspisReply::ok();
    QDomElement p = r.add(r.ret(), QStringLiteral("pracovnik"));
    r.addText(p, QStringLiteral("sid"), QString::number(w->sid));
    r.addText(p, QStringLiteral("osobni_cislo"), w->osobniCislo);
    // Left out when there is no end date, whereas nacistFunkcniMista writes its unset dates as
    // empty text.
    if (w->konecPlatnosti.isValid())
        r.addText(p, QStringLiteral("konec_platnosti"), dateText(w->konecPlatnosti));
    r.addText(p, QStringLiteral("kod"), w->kod);
    r.addText(p, QStringLiteral("default_fm"), QString::number(w->defaultFm));
    r.addText(p, QStringLiteral("nazev"), w->nazev);
    return r;
}

// Closes worker and place together; logging out twice gives a SESSION error the second time.
EspisReply EspisBackend::logout(const QDomElement &)
{
    if (m_sessionWorker == 0)
        return EspisReply::error(QStringLiteral("SESSION"), QStringLiteral("Žádný pracovník není přihlášen."));
    m_sessionWorker = m_sessionPlace = 0;
    return EspisReply::ok();
}

// Needs a logged-in worker but lists the places of whichever worker the request names. Places
// outside their validity are listed too, with their dates, and are refused only when one is
// selected or used.
EspisReply EspisBackend::nacistFunkcniMista(const QDomElement &cmd)
{
    if (m_sessionWorker == 0)
        return EspisReply::error(QStringLiteral("SESSION"), QStringLiteral("Pracovník není přihlášen."));
    qint64 sid = 0;
    if (!readNumber(cmd, QStringLiteral("pracovnik/sid"), &sid) || sid == 0)
        return paramError(QStringLiteral("Chybí nebo je chybný sid pracovníka."));
    const Worker *w = workerBySid(sid);
    if (!w)
        return EspisReply::error(QStringLiteral("NOT_FOUND"), QStringLiteral("Pracovník sid %1 neexistuje.").arg(sid));
    EspisReply r = EspisReply::ok();
    QDomElement list = r.add(r.ret(), QStringLiteral("funkcni_mista"));
    for (const Place &p : w->places) {
        QDomElement e = r.add(list, QStringLiteral("funkcni_misto"));
        r.addText(e, QStringLiteral("sid"), QString::number(p.sid));
        r.addText(e, QStringLiteral("typ_prvku"), QString::number(p.typPrvku));
        r.addText(e, QStringLiteral("kod"), p.kod);
        r.addText(e, QStringLiteral("nazev"), p.nazev);
        r.addText(e, QStringLiteral("konec_platnosti"), dateText(p.konecPlatnosti));
        r.addText(e, QStringLiteral("l_pozice"), QString::number(p.lPozice));
        r.addText(e, QStringLiteral("r_pozice"), QString::number(p.rPozice));
        r.addText(e, QStringLiteral("ext_id"), p.extId);
        r.addText(e, QStringLiteral("parent_id"), QString::number(p.parentId));
        r.addText(e, QStringLiteral("parent_sid"), QString::number(p.parentSid));
        r.addText(e, QStringLiteral("zarazeni"), p.zarazeni);
        r.addText(e, QStringLiteral("platne_od"), dateText(p.platneOd));
        r.addText(e, QStringLiteral("platne_do"), dateText(p.platneDo));
        r.addText(e, QStringLiteral("sid_prac"), QString::number(w->sid));
        r.addText(e, QStringLiteral("pracovnik_kod"), w->kod);
        r.addText(e, QStringLiteral("pracovnik_nazev"), w->nazev);
        // Marks the worker's default place with "Y"; for the others the text is empty.
        r.addText(e, QStringLiteral("pracovnik_fm"), p.sid == w->defaultFm ? QStringLiteral("Y") : QString());
    }
    return r;
}

EspisReply EspisBackend::nastavitFunkcniMisto(const QDomElement &cmd)
{
    const Worker *w = workerBySid(m_sessionWorker);
    if (!w)
        return EspisReply::error(QStringLiteral("SESSION"), QStringLiteral("Pracovník není přihlášen."));
    qint64 sid = 0;
    if (!readNumber(cmd, QStringLiteral("funkcni_misto/sid"), &sid) || sid == 0)
        return paramError(QStringLiteral("Chybí nebo je chybný sid funkčního místa."));
    // Searches the places of the logged-in worker alone, so the sid of another worker's place is
    // reported as not belonging.
    const Place *p = w->place(sid);
    if (!p)
        return EspisReply::error(QStringLiteral("FM"),
                                 QStringLiteral("Funkční místo sid %1 nepatří přihlášenému pracovníkovi.").arg(sid));
    if (!p->validOn(QDate::currentDate()))
        return EspisReply::error(QStringLiteral("FM"), QStringLiteral("Funkční místo sid %1 není platné.").arg(sid));
    // Completes the session: from here authorize() accepts commands without autentizace.
    m_sessionPlace = sid;
    return EspisReply::ok();
}

EspisReply EspisBackend::nacistZaznam(const QDomElement &cmd)
{
    Caller caller;
    EspisReply failure;
    if (!authorize(cmd, &caller, &failure))
        return failure;
    // Asks for the element itself, so a request with typ_pisemnosti but no kod gets past this
    // point and searches for an empty code.
    if (!has(cmd, QStringLiteral("typ_pisemnosti")))
        return paramError(QStringLiteral("Podporován je jen číselník typ_pisemnosti."));
    const QString kod = text(cmd, QStringLiteral("typ_pisemnosti/kod"));
    EspisReply r = EspisReply::ok();
    QDomElement table = r.add(r.ret(), QStringLiteral("ciselnik"));
    int count = 0;
    for (const QJsonObject &t : m_types) {
        // The code must match exactly. An unknown one is not an error: the reply is ok with a
        // count of 0.
        if (t.value(QStringLiteral("kod")).toString() != kod)
            continue;
        QDomElement e = r.add(table, QStringLiteral("typ_pisemnosti"));
        r.addText(e, QStringLiteral("sid"), QString::number(seedInt(t, QStringLiteral("sid"))));
        r.addText(e, QStringLiteral("kod"), kod);
        r.addText(e, QStringLiteral("nazev"), t.value(QStringLiteral("nazev")).toString());
        ++count;
    }
    // Set last because the number of matches is known only after the loop; the element already
    // stands in the reply and can still be changed.
    table.setAttribute(QStringLiteral("count"), count);
    return r;
}

// Creates a document from the request. All checks come before the counters move and the document
// is stored, so a refused request uses up neither a sid nor a reference number.
EspisReply EspisBackend::zalozitPisemnost(const QDomElement &cmd)
{
    Caller caller;
    EspisReply failure;
    if (!authorize(cmd, &caller, &failure))
        return failure;
    const QDomElement o = cmd.firstChildElement(QStringLiteral("objektsps"));
    const QDomElement delivery = cmd.firstChildElement(QStringLiteral("doruceni"));
    if (o.isNull() || delivery.isNull())
        return paramError(QStringLiteral("Příkaz musí obsahovat objektsps a doruceni."));
    if (text(o, QStringLiteral("sps_class")) != QLatin1String("DorucenaPisemnost"))
        return paramError(QStringLiteral("Nepodporovaná třída písemnosti '%1'.").arg(text(o, QStringLiteral("sps_class"))));
    if (text(delivery, QStringLiteral("kontaktni_udaj/typ_kontaktu")) != QLatin1String("ADRESA"))
        return paramError(QStringLiteral("Kontaktní údaj musí být typu ADRESA."));

    QJsonObject d;
    // Limits are inclusive and count UTF-16 units: a vec of 100 passes, 101 is refused. Over-long
    // text is rejected, not cut.
    struct Limit { const char *name; int max; };
    for (const Limit &l : {Limit{"vec", 100}, Limit{"agendove_cislo", 50}, Limit{"znacka", 50},
                           Limit{"druh_priloh", 255}, Limit{"poznamka", 240}, Limit{"ext_id", 50}}) {
        const QString name = QString::fromLatin1(l.name);
        const QString v = text(o, name);
        if (v.size() > l.max)
            return paramError(QStringLiteral("Prvek %1 je delší než %2 znaků.").arg(name).arg(l.max));
        d.insert(name, v);
    }
    for (const char *n : {"typ_pisemnosti", "pocet_listu", "pocet_priloh"}) {
        const QString name = QString::fromLatin1(n);
        qint64 v = 0;
        if (!readNumber(o, name, &v) || v < 0)
            return paramError(QStringLiteral("Prvek %1 není celé číslo.").arg(name));
        // Zero and a missing element are both stored as empty text, so a search reply leaves the
        // field out.
        d.insert(name, v ? QString::number(v) : QString());
    }
    // The type was rewritten from its parsed number, so "007" has become "7" here and compares
    // equal to a seeded sid of 7. An omitted type is allowed.
    if (const QString type = d.value(QStringLiteral("typ_pisemnosti")).toString(); !type.isEmpty()) {
        bool known = false;
        for (const QJsonObject &t : m_types)
            known = known || QString::number(seedInt(t, QStringLiteral("sid"))) == type;
        if (!known)
            return paramError(QStringLiteral("Typ písemnosti sid %1 neexistuje.").arg(type));
    }
    // An empty date is accepted, and a valid one is kept as sent. The calendar is checked as well
    // as the shape: 2024-02-30 fails.
    auto readDate = [](const QDomElement &from, const QString &name, QString *out) {
        *out = text(from, name);
        return out->isEmpty() || QDate::fromString(*out, DateFormat).isValid();
    };
    QString due, sent, received;
    if (!readDate(o, QStringLiteral("termin_vyrizeni"), &due) || !readDate(delivery, QStringLiteral("datum_odeslani"), &sent)
        || !readDate(delivery, QStringLiteral("datum_podani"), &received))
        return paramError(QStringLiteral("Datum musí mít tvar rrrr-mm-dd."));
    // Checked to be a number but not looked up among the workers; 0 or absent is stored as empty
    // text.
    qint64 receiver = 0;
    if (!readNumber(cmd, QStringLiteral("prebirajici/sid"), &receiver))
        return paramError(QStringLiteral("Prvek prebirajici/sid není celé číslo."));

    // Nothing below can refuse the request any more, so the counters may now advance.
    const qint64 sid = m_nextSid++;
    const int year = QDate::currentDate().year();
    // Reference numbers restart each year: after SIM-12/2025 the first document of 2026 gets
    // SIM-1/2026. The sid counter runs on, so sids do not repeat.
    if (year != m_referenceYear) {
        m_referenceYear = year;
        m_nextReference = 1;
    }
    d.insert(QStringLiteral("sid"), QString::number(sid));
    d.insert(QStringLiteral("espis_uid"), QStringLiteral("%1%2").arg(m_uidPrefix).arg(sid, 8, 10, QLatin1Char('0')));
    d.insert(QStringLiteral("evidencni_cislo"), QStringLiteral("%1-%2/%3")
                                                    .arg(m_referencePrefix).arg(m_nextReference++).arg(year));
    d.insert(QStringLiteral("timestamp"), nextTimestamp());
    d.insert(QStringLiteral("id_stavu_aktivity"), QStringLiteral("ZALOZENO"));
    d.insert(QStringLiteral("termin_vyrizeni"), due);
    d.insert(QStringLiteral("prebirajici_sid"), receiver ? QString::number(receiver) : QString());
    // Records the caller's place as owner; najitPisemnosti uses it to limit a search to the
    // caller's own documents.
    d.insert(QStringLiteral("funkcni_misto"), caller.place->kod);
    d.insert(QStringLiteral("zalozil"), caller.worker->kod);
    // The subject class is PO only when a business name was sent. Without one both fields are
    // empty, and doruceniPisemnosti writes an empty subjekt element.
    const QString business = text(delivery, QStringLiteral("subjekt/obchjm"));
    d.insert(QStringLiteral("doruceni"), QJsonObject{
        {QStringLiteral("datum_odeslani"), sent},
        {QStringLiteral("datum_podani"), received},
        {QStringLiteral("zpusob_zachazeni"), text(delivery, QStringLiteral("zpusob_zachazeni"))},
        {QStringLiteral("druh_zasilky"), text(delivery, QStringLiteral("druh_zasilky"))},
        {QStringLiteral("subjekt"), QJsonObject{{QStringLiteral("trida_subjektu"), business.isEmpty() ? QString() : QStringLiteral("PO")},
                                                {QStringLiteral("obchjm"), business}}},
        {QStringLiteral("kontaktni_udaj"), QJsonObject{
            {QStringLiteral("typ_kontaktu"), QStringLiteral("ADRESA")},
            {QStringLiteral("obec"), text(delivery, QStringLiteral("kontaktni_udaj/obec"))},
            {QStringLiteral("uvp"), text(delivery, QStringLiteral("kontaktni_udaj/uvp"))},
            {QStringLiteral("psc"), text(delivery, QStringLiteral("kontaktni_udaj/psc"))}}}});
    // The list takes its own copy, so d can still be read for the reply.
    m_documents.append(d);
    m_changed = true;

    EspisReply r = EspisReply::ok();
    QDomElement e = r.add(r.ret(), QStringLiteral("objektsps"));
    r.addText(e, QStringLiteral("sid"), QString::number(sid));
    r.addText(e, QStringLiteral("espis_uid"), d.value(QStringLiteral("espis_uid")).toString());
    r.addText(e, QStringLiteral("evidencni_cislo"), d.value(QStringLiteral("evidencni_cislo")).toString());
    return r;
}

EspisReply EspisBackend::najitPisemnosti(const QDomElement &cmd)
{
    Caller caller;
    EspisReply failure;
    if (!authorize(cmd, &caller, &failure))
        return failure;
    const QDomElement o = cmd.firstChildElement(QStringLiteral("objektsps"));
    QString key, value;
    // There is no early exit, so when several criteria are sent the last in this list is used: sid
    // together with ext_id searches by ext_id.
    for (const QString &k : {QStringLiteral("sid"), QStringLiteral("evidencni_cislo"), QStringLiteral("espis_uid"),
                            QStringLiteral("ext_id")})
        if (has(o, k)) {
            key = k;
            value = text(o, k).trimmed();
        }
    if (key.isEmpty() || value.isEmpty())
        return paramError(QStringLiteral("Chybí kritérium hledání (sid, evidencni_cislo, espis_uid nebo ext_id)."));
    qint64 position = 1;
    if (!readNumber(cmd, QStringLiteral("position"), &position) || position < 0)
        return paramError(QStringLiteral("Prvek position není kladné celé číslo."));
    // readNumber() has overwritten the starting 1 with 0 if position was absent, so both 0 and a
    // missing element are raised to the first document here.
    position = qMax<qint64>(1, position);
    const bool all = text(cmd, QStringLiteral("prohledavat_all")) == QLatin1String("Y");

    // Holds pointers into m_documents, valid because nothing is added or removed before the reply
    // is built.
    QList<const QJsonObject *> found;
    for (const QJsonObject &d : m_documents) {
        const QString owner = d.value(QStringLiteral("funkcni_misto")).toString();
        // Without prohledavat_all = "Y" a caller sees the documents of its own place and those
        // with no owner, such as seeded ones that name none.
        if (!all && !owner.isEmpty() && owner != caller.place->kod)
            continue;
        const QString field = d.value(key).toString();
        // Only the reference number takes % wildcards and ignores case; the other criteria must be
        // equal.
        if (key == QLatin1String("evidencni_cislo") ? likeMatch(value, field) : field == value)
            found.append(&d);
    }
    EspisReply r = EspisReply::ok();
    QDomElement list = r.add(r.ret(), QStringLiteral("objektysps"));
    // The total number of matches, not the number on this page, so the client can tell whether to
    // ask for more.
    list.setAttribute(QStringLiteral("count"), int(found.size()));
    // position counts from 1. With 250 matches, position 101 gives indexes 100 to 199 and position
    // 201 the last 50; a position past the end gives an empty list.
    for (qsizetype i = position - 1; i < found.size() && i < position - 1 + PageSize; ++i) {
        const QJsonObject &d = *found.at(i);
        QDomElement e = r.add(list, QStringLiteral("objektsps"));
        for (const char *n : {"sid", "timestamp", "id_stavu_aktivity", "evidencni_cislo", "espis_uid", "vec", "poznamka",
                              "termin_vyrizeni", "agendove_cislo", "znacka", "ext_id", "typ_pisemnosti", "pocet_listu",
                              "druh_priloh"}) {
            const QString v = d.value(QString::fromLatin1(n)).toString();
            if (!v.isEmpty())
                r.addText(e, QString::fromLatin1(n), v);
        }
    }
    return r;
}

// Cancels a document by marking it, not removing it, so it can still be found afterwards. The
// tests run in a fixed order, so a closed document reports STAV even if its timestamp is stale
// too.
EspisReply EspisBackend::zrusitPisemnost(const QDomElement &cmd)
{
    Caller caller;
    EspisReply failure;
    if (!authorize(cmd, &caller, &failure))
        return failure;
    qint64 sid = 0;
    if (!readNumber(cmd, QStringLiteral("objektsps/sid"), &sid) || sid == 0)
        return paramError(QStringLiteral("Chybí nebo je chybný sid písemnosti."));
    QJsonObject *d = document(sid);
    if (!d)
        return EspisReply::error(QStringLiteral("NOT_FOUND"), QStringLiteral("Písemnost sid %1 neexistuje.").arg(sid));
    const QString state = d->value(QStringLiteral("id_stavu_aktivity")).toString();
    if (ClosedStates.contains(state))
        return EspisReply::error(QStringLiteral("STAV"),
                                 QStringLiteral("Písemnost sid %1 je ve stavu %2 a nelze ji zrušit.").arg(sid).arg(state));
    // Compared as exact text down to the millisecond, so the client must send back what
    // najitPisemnosti gave it. Any change in between has issued a new timestamp and makes this
    // fail.
    if (text(cmd, QStringLiteral("objektsps/timestamp")) != d->value(QStringLiteral("timestamp")).toString())
        return EspisReply::error(QStringLiteral("TIMESTAMP"),
                                 QStringLiteral("Písemnost sid %1 byla mezitím změněna, timestamp nesouhlasí.").arg(sid));
    const QString reason = text(cmd, QStringLiteral("duvod_zruseni"));
    if (reason.trimmed().isEmpty())
        return paramError(QStringLiteral("Chybí důvod zrušení."));
    d->insert(QStringLiteral("id_stavu_aktivity"), QStringLiteral("ZRUSENO"));
    d->insert(QStringLiteral("duvod_zruseni"), reason);
    // Renewed so that other clients holding the earlier timestamp can notice the change.
    d->insert(QStringLiteral("timestamp"), nextTimestamp());
    m_changed = true;
    return EspisReply::ok();
}

// Returns the stored delivery data of one document, whichever place owns it, and changes nothing.
EspisReply EspisBackend::doruceniPisemnosti(const QDomElement &cmd)
{
    Caller caller;
    EspisReply failure;
    if (!authorize(cmd, &caller, &failure))
        return failure;
    qint64 sid = 0;
    if (!readNumber(cmd, QStringLiteral("objektsps/sid"), &sid) || sid == 0)
        return paramError(QStringLiteral("Chybí nebo je chybný sid písemnosti."));
    const QJsonObject *d = document(sid);
    if (!d)
        return EspisReply::error(QStringLiteral("NOT_FOUND"), QStringLiteral("Písemnost sid %1 neexistuje.").arg(sid));
    // A document seeded without delivery data gives an empty object here, and the reply then holds
    // an empty dotcene_subjekty.
    const QJsonObject delivery = d->value(QStringLiteral("doruceni")).toObject();
    EspisReply r = EspisReply::ok();
    QDomElement e = r.add(r.ret(), QStringLiteral("dotcene_subjekty"));
    // parent is passed by value, but a QDomElement is a handle to a shared node, so the additions
    // reach the reply. The order of names sets the order of the elements, and empty values are
    // skipped.
    auto fill = [&r](QDomElement parent, const QJsonObject &from, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const QString v = from.value(QString::fromLatin1(n)).toString();
            if (!v.isEmpty())
                r.addText(parent, QString::fromLatin1(n), v);
        }
    };
    fill(e, delivery, {"datum_odeslani", "datum_podani"});
    // The list is wider than what zalozitPisemnost stores: fields such as ico or jmobyv can come
    // only from seeded or restored documents.
    if (delivery.contains(QStringLiteral("subjekt")))
        fill(r.add(e, QStringLiteral("subjekt")), delivery.value(QStringLiteral("subjekt")).toObject(),
             {"trida_subjektu", "obchjm", "ico", "prijobyv", "jmobyv", "titpredjm", "titzajm"});
    if (delivery.contains(QStringLiteral("kontaktni_udaj")))
        fill(r.add(e, QStringLiteral("kontaktni_udaj")), delivery.value(QStringLiteral("kontaktni_udaj")).toObject(),
             {"typ_kontaktu", "obec", "uvp", "cp", "psc"});
    return r;
}
