/*
 * Turns a control map into a checked fault and builds the reply for the modes that have a canned
 * one. A single table ties modes to names for both parsing and naming. Parsing fills a local fault
 * and assigns it at the end, so a rejected map leaves the caller's fault as it was.
 */
#include "Fault.h"

#include "EspisReply.h"

namespace {

const QList<QPair<Fault::Mode, QString>> &modes()
{
    static const QList<QPair<Fault::Mode, QString>> list{
        {Fault::Mode::None, QStringLiteral("none")},   {Fault::Mode::Refuse, QStringLiteral("refuse")},
        {Fault::Mode::Hang, QStringLiteral("hang")},   {Fault::Mode::Html, QStringLiteral("html")},
        {Fault::Mode::Broken, QStringLiteral("broken")}, {Fault::Mode::Okno, QStringLiteral("okno")},
        {Fault::Mode::Error, QStringLiteral("error")}, {Fault::Mode::Slow, QStringLiteral("slow")},
        {Fault::Mode::Drop, QStringLiteral("drop")}};
    return list;
}

// A missing key or empty value keeps the default in *target and counts as success. The value is
// read as text, so the number 250 and the string "250" both give 250, while -1 or "abc" fails.
bool readInt(const QVariantMap &map, const QString &key, int *target, QString *error)
{
    if (!map.contains(key) || map.value(key).toString().isEmpty())
        return true;
    bool ok = false;
    const int v = map.value(key).toString().toInt(&ok);
    if (!ok || v < 0) {
        *error = QStringLiteral("bad %1").arg(key);
        return false;
    }
    *target = v;
    return true;
}

} // namespace

QString Fault::modeName(Mode mode)
{
    for (const auto &m : modes())
        if (m.first == mode)
            return m.second;
    return {};
}

bool Fault::fromMap(const QVariantMap &map, Fault *fault, QString *error)
{
    Fault f;
    // A missing mode reads as an empty name and is rejected; having no fault must be spelled
    // "none".
    const QString name = map.value(QStringLiteral("mode")).toString().trimmed().toLower();
    bool known = false;
    for (const auto &m : modes())
        if (m.second == name) {
            f.mode = m.first;
            known = true;
        }
    if (!known) {
        *error = QStringLiteral("unknown mode '%1'").arg(name);
        return false;
    }
    // The default applies only when the key is missing. A code given as empty stays empty, and the
    // error reply then omits it.
    f.code = map.contains(QStringLiteral("code")) ? map.value(QStringLiteral("code")).toString()
                                                  : QStringLiteral("SIM_FAULT");
    f.description = map.contains(QStringLiteral("description"))
                        ? map.value(QStringLiteral("description")).toString()
                        : QStringLiteral("Simulovaná chyba serveru eSpis.");
    f.afterCommand = map.value(QStringLiteral("afterCommand")).toString();
    if (!readInt(map, QStringLiteral("delayMs"), &f.delayMs, error)
        || !readInt(map, QStringLiteral("count"), &f.count, error))
        return false;
    if (f.count == 0)
        f.count = -1; // zero would make the fault inert; treat as "all"
    *fault = f;
    return true;
}

HttpResponse Fault::reply() const
{
    HttpResponse r;
    r.contentType = "text/xml; charset=windows-1250";
    switch (mode) {
    case Mode::Html:
        return HttpResponse::html(200, "Služba není dostupná",
                                  "Aplikační server je právě v údržbě. Zkuste to prosím později.");
    case Mode::Broken:
        // Announces success but breaks off inside sid, so the body is not well-formed XML.
        r.body = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<SPSreply><ret ok=\"yes\"><objektsps><sid>12";
        return r;
    case Mode::Okno: {
        EspisReply reply;
        // Starts from the bare reply, so ok="no" comes without code or description.
        reply.ret().setAttribute(QStringLiteral("ok"), QStringLiteral("no"));
        r.body = reply.bytes();
        return r;
    }
    case Mode::Error:
        r.body = EspisReply::error(code, description).bytes();
        return r;
    default:
        return r;
    }
}
