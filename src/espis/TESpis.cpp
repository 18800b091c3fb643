#include "espis/TESpis.h"

#include "app/Dialogs.h"
#include "app/XmlText.h"
#include "espis/EspisReplyReader.h"
#include "espis/EspisXml.h"
#include "espis/THttpKlient.h"

#include <QStringList>

#include <algorithm>

using EspisXml::escape;

namespace {

const QString Nedostupna = QStringLiteral("Aplikace eSpis není dostupná.");

QString cislo(qint64 n) { return QString::number(n); }

QDomElement pridat(QDomElement &rodic, const QString &jmeno, const QString &text = {})
{
    QDomDocument doc = rodic.ownerDocument();
    QDomElement e = doc.createElement(jmeno);
    if (!text.isEmpty())
        e.appendChild(doc.createTextNode(XmlText::clean(text)));
    rodic.appendChild(e);
    return e;
}

void pridatVolitelny(QDomElement &rodic, const QString &jmeno, const QString &text)
{
    if (!text.isEmpty())
        pridat(rodic, jmeno, text);
}

void pridatVolitelny(QDomElement &rodic, const QString &jmeno, qint64 n)
{
    if (n != 0)
        pridat(rodic, jmeno, cislo(n));
}

void pridatVolitelny(QDomElement &rodic, const QString &jmeno, const QDateTime &d)
{
    if (d.isValid() && !d.isNull())
        pridat(rodic, jmeno, EspisXml::formatDate(d));
}

// A document-built request with its declaration.
QString Text(const QDomDocument &doc) { return QLatin1String(EspisXml::Deklarace) + doc.toString(-1); }

QDomElement ret(const QDomElement &koren) { return EspisXml::child(koren, QStringLiteral("ret")); }

// Parses one reply into a document of its own; the failure text when it is not usable.
QString precistDokument(const QByteArray &odpoved, QDomDocument &doc)
{
    QString chyba;
    int radek = 0, sloupec = 0;
    if (!EspisXml::parse(odpoved, doc, &chyba, &radek, &sloupec))
        return QStringLiteral("Odpověď eSpisu není platný dokument XML (řádek %1, sloupec %2: %3).")
            .arg(radek).arg(sloupec).arg(chyba);
    const QDomElement koren = doc.documentElement();
    if (koren.isNull())
        return QStringLiteral("Odpověď eSpisu nemá kořenový element.");
    if (ret(koren).isNull())
        return QStringLiteral("Odpověď eSpisu nemá element <ret>.");
    return {};
}

// A request that must not be resent reached URL number `index` (it may have) without a usable answer.
class ENejistyPrenos : public EProxyHTTPSend
{
public:
    ENejistyPrenos(QString message, int index) : EProxyHTTPSend(std::move(message)), Index(index) {}
    int Index;
};

} // namespace

QString AutentizaceXmlPro(const QString &prihlasovaciJmeno, const QString &kodFunkcnihoMista)
{
    return QStringLiteral("<autentizace><login><prihlasovaci_jmeno>") + escape(prihlasovaciJmeno)
        + QStringLiteral("</prihlasovaci_jmeno></login><funkcni_misto><kod>") + escape(kodFunkcnihoMista)
        + QStringLiteral("</kod></funkcni_misto></autentizace>");
}

TESpis::TESpis() = default;
TESpis::~TESpis() = default;

// ---- transport ----

void TESpis::OdeslatPozadavek(const QString &pozadavek)
{
    EspisReplyReader odpoved;
    Odeslat(pozadavek, odpoved);
}

void TESpis::Odeslat(const QString &pozadavek, EspisReplyReader &odpoved)
{
    Odeslat(pozadavek, [&odpoved](const QByteArray &bajty) { return odpoved.read(bajty); });
}

void TESpis::Odeslat(const QString &pozadavek, const Cteni &cteni)
{
    QByteArray telo;
    telo.reserve(qsizetype(sizeof EspisXml::Deklarace) + pozadavek.size());
    // Only a declaration in front counts: the same words in a value are text.
    if (!pozadavek.startsWith(QLatin1StringView("<?xml ")))
        telo.append(EspisXml::Deklarace);
    EspisXml::appendWindows1250(telo, pozadavek);
    for (;;) {
        try {
            PosunoutUrls(PoslatNaUrls(telo, cteni));
            return;
        } catch (const EProxyHTTPSend &e) {
            if (!OpakovatDotaz(e))
                throw;
        }
    }
}

bool TESpis::OpakovatDotaz(const EProxyHTTPSend &e)
{
    return dialogs().questionYesNo(e.Message() + QStringLiteral("\r\nPokusit se znovu připojit k eSpisu?"));
}

int TESpis::PoslatNaUrls(const QByteArray &telo, const Cteni &cteni, bool opakovatelny)
{
    if (!HttpKlient)
        throw EProxyHTTPSend(Nedostupna);
    const TURLArray urls = Urls;
    for (int i = 0; i < urls.size(); ++i) {
        HttpKlient->Clear();
        HttpKlient->Document = telo;
        HttpKlient->MimeType = QStringLiteral("text/xml");
        HttpKlient->Opakovatelny = opakovatelny;
        if (!HttpKlient->HTTPMethod(QStringLiteral("POST"), urls[i])) {
            if (!opakovatelny && HttpKlient->MoznaDoruceno)
                throw ENejistyPrenos(Nedostupna + QStringLiteral("\r\n\r\n") + HttpKlient->Chyba, i);
            continue;
        }
        const QString chyba = HttpKlient->OdpovedPrilisVelka
            ? QStringLiteral("Odpověď eSpisu je větší než %1 MiB.").arg(THttpKlient::MaxVelikostOdpovedi >> 20)
            : cteni(HttpKlient->Odpoved);
        if (!chyba.isEmpty()) {
            // An unreadable answer does not say whether the server ran the command.
            if (!opakovatelny)
                throw ENejistyPrenos(Nedostupna + QStringLiteral("\r\n\r\n") + chyba, i);
            if (i == urls.size() - 1)
                throw EProxyHTTPSend(Nedostupna + QStringLiteral("\r\n\r\n") + chyba);
            continue;
        }
        return i;
    }
    throw EProxyHTTPSend(Nedostupna);
}

QDomElement TESpis::OdeslatAPrecist(const QString &pozadavek)
{
    QDomDocument doc;
    Odeslat(pozadavek, [&doc](const QByteArray &bajty) { return precistDokument(bajty, doc); });
    return doc.documentElement();
}

QString TESpis::AutentizaceXml() const
{
    if (SeancePrihlasena)
        return {};
    // The last block and the values it was built from (the client runs on one thread).
    static QString jmeno, kod, blok;
    if (blok.isEmpty() || jmeno != PrihlasovaciJmeno || kod != FunkcniMisto.kod) {
        blok = AutentizaceXmlPro(PrihlasovaciJmeno, FunkcniMisto.kod);
        jmeno = PrihlasovaciJmeno;
        kod = FunkcniMisto.kod;
    }
    return blok;
}

void TESpis::PridatAutentizaci(QDomElement &prikaz) const
{
    if (SeancePrihlasena)
        return;
    QDomElement a = pridat(prikaz, QStringLiteral("autentizace"));
    QDomElement login = pridat(a, QStringLiteral("login"));
    pridat(login, QStringLiteral("prihlasovaci_jmeno"), PrihlasovaciJmeno);
    QDomElement fm = pridat(a, QStringLiteral("funkcni_misto"));
    pridat(fm, QStringLiteral("kod"), FunkcniMisto.kod);
}

void TESpis::PosunoutUrls(int k)
{
    if (k <= 0 || k >= Urls.size())
        return;
    Urls = Urls.mid(k) + Urls.mid(0, k);
}

QDomDocument TESpis::NovyPozadavek(const QString &prikaz, QDomElement &element) const
{
    // The declaration is written in front of the text (QDom cannot save windows-1250 itself).
    QDomDocument doc;
    QDomElement koren = doc.createElement(QStringLiteral("SPScmd"));
    doc.appendChild(koren);
    element = pridat(koren, prikaz);
    return doc;
}

bool TESpis::JeOk(const QDomElement &koren) { return ret(koren).attribute(QStringLiteral("ok")) == QLatin1String("yes"); }

void TESpis::Selhat(const QDomElement &r, Styl styl, const QString &zaklad)
{
    const bool podrobnosti = !r.hasAttribute(QStringLiteral("ok"))
        && r.attribute(QStringLiteral("error")) == QLatin1String("yes");
    QString code, description;
    if (podrobnosti) {
        EspisXml::read(r, QStringLiteral("code"), code);
        EspisXml::read(r, QStringLiteral("description"), description);
    }
    Selhat(podrobnosti, code, description, styl, zaklad);
}

void TESpis::Selhat(const EspisReplyReader &odpoved, Styl styl, const QString &zaklad)
{
    const bool podrobnosti = !odpoved.hasOkAttribute() && odpoved.error();
    Selhat(podrobnosti, podrobnosti ? odpoved.code() : QString(), podrobnosti ? odpoved.description() : QString(),
           styl, zaklad);
}

void TESpis::Selhat(bool podrobnosti, const QString &code, const QString &description, Styl styl,
                    const QString &zaklad)
{
    QString zprava = zaklad;
    switch (styl) {
    case Styl::A:
        if (podrobnosti && !description.isEmpty())
            zprava = QStringLiteral("%1 Code: %2, Description: %3").arg(zaklad, code, description);
        throw EMException(zprava, code, description);
    case Styl::B:
        if (podrobnosti)
            zprava = QStringLiteral("%1 Description: %2, Code: %3").arg(zaklad, description, code);
        throw EMException(zprava, code, description);
    case Styl::C:
        throw EMException(zprava, code, description);
    case Styl::D:
        if (!code.isEmpty())
            zprava += QStringLiteral("\r\n\r\nCode: ") + code;
        if (!description.isEmpty())
            zprava += QStringLiteral("\r\nDescription: ") + description;
        throw EMAbort(zprava);
    case Styl::E:
        break;
    }
    throw EMAbort(zprava);
}

// ---- session ----

bool TESpis::Prihlasit(bool OdhlasitPoVyberu)
{
    PrihlasenAplikace = false;
    try {
        PrihlasitPracovnika();
        FunkcniMisto.kod.clear();
        FunkcniMisto.nazev.clear();
        FunkcniMisto.ext_id.clear();
        FunkcniMisto.zarazeni.clear();
        FunkcniMisto.pracovnik_kod.clear();
        FunkcniMisto.pracovnik_nazev.clear();
        FunkcniMisto.pracovnik_fm.clear();
        VybratFunkcniMisto();
        if (OdhlasitPoVyberu)
            Odhlasit();
    } catch (...) {
        Pracovnik = {};
        FunkcniMisto = {};
        throw;
    }
    PrihlasenAplikace = true;
    return true;
}

void TESpis::PrihlasitPracovnika()
{
    if (SeancePrihlasena)
        Odhlasit();
    QDomElement login;
    const QDomDocument doc = NovyPozadavek(QStringLiteral("login"), login);
    pridat(login, QStringLiteral("prihlasovaci_jmeno"), PrihlasovaciJmeno);
    enum { P, Sid, OsobniCislo, KonecPlatnosti, Kod, DefaultFm, Nazev };
    EspisReplyReader odpoved{"pracovnik", "pracovnik/sid", "pracovnik/osobni_cislo", "pracovnik/konec_platnosti",
                             "pracovnik/kod", "pracovnik/default_fm", "pracovnik/nazev"};
    Odeslat(Text(doc), odpoved);
    SeancePrihlasena = odpoved.ok();
    if (!odpoved.ok())
        Selhat(odpoved, Styl::A, QStringLiteral("Pracovníka nelze přihlásit do eSpisu."));

    if (!odpoved.has(P)) {
        SeancePrihlasena = false;
        throw EAbort(QStringLiteral("Element <pracovnik> nenalezen."));
    }
    odpoved.read(Sid, Pracovnik.sid);
    odpoved.read(OsobniCislo, Pracovnik.osobni_cislo);
    odpoved.read(KonecPlatnosti, Pracovnik.konec_platnosti);
    odpoved.read(Kod, Pracovnik.kod);
    odpoved.read(DefaultFm, Pracovnik.default_fm);
    odpoved.read(Nazev, Pracovnik.nazev);
    if (Pracovnik.konec_platnosti.isValid() && QDateTime(Dnes(), QTime(0, 0)) > Pracovnik.konec_platnosti) {
        SeancePrihlasena = false;
        throw EMAbort(QStringLiteral("Přihlášený pracovník má ukončenou platnost v programu eSpis."));
    }
}

void TESpis::Odhlasit()
{
    QDomElement logout;
    const QDomDocument doc = NovyPozadavek(QStringLiteral("logout"), logout);
    EspisReplyReader odpoved;
    Odeslat(Text(doc), odpoved);
    if (!odpoved.ok())
        Selhat(odpoved, Styl::A, QStringLiteral("Přihlášeného pracovníka nelze odhlásit z eSpisu."));
    SeancePrihlasena = false;
}

bool TESpis::NacistFunkcniMista(qint64 sidPracovnika)
{
    m_funkcniMistaOdpoved = {};
    if (!HttpKlient)
        return false;
    m_funkcniMistaOdpoved = OdeslatAPrecist(QStringLiteral("<SPScmd><nacistFunkcniMista><pracovnik><sid>")
                                            + cislo(sidPracovnika)
                                            + QStringLiteral("</sid></pracovnik></nacistFunkcniMista></SPScmd>"));
    if (JeOk(m_funkcniMistaOdpoved))
        return true;
    Selhat(ret(m_funkcniMistaOdpoved), Styl::D,
           QStringLiteral("Pro pracovníka sid: %1 nelze načíst funkční místa v programu eSpis").arg(sidPracovnika));
}

TFunkcniMistaTabulka &TESpis::NacistTabulkuFunkcnichMist(qint64 sidPracovnika)
{
    m_tabulka = std::make_unique<TFunkcniMistaTabulka>();
    if (NacistFunkcniMista(sidPracovnika)) {
        const QDomElement mista = EspisXml::child(ret(m_funkcniMistaOdpoved), QStringLiteral("funkcni_mista"));
        for (QDomElement e = EspisXml::child(mista, QStringLiteral("funkcni_misto")); !e.isNull();
             e = e.nextSiblingElement())
            m_tabulka->pridat(e);
        m_tabulka->odebratNeplatne(Dnes());
    }
    m_tabulka->nastavitAktualniRadek(0);
    return *m_tabulka;
}

void TESpis::VybratFunkcniMisto()
{
    FunkcniMisto = {};
    TFunkcniMistaTabulka &tabulka = NacistTabulkuFunkcnichMist(Pracovnik.sid);
    if (!OnVyberFunkcnihoMista)
        throw EMAbort(QStringLiteral("Není nastavena událost pro výběr funkčních míst."));
    if (tabulka.jePrazdna())
        throw EMAbort(QStringLiteral("Pracovník nemá žádné platné funkcní místo v programu eSpis"));
    OnVyberFunkcnihoMista(tabulka);
    if (tabulka.jePrazdna())
        throw EMAbort(
            QStringLiteral("Pracovník nemá žádné platné funkcní místo v programu eSpis, které vyhovuje zadanému filtru %1.")
                .arg(tabulka.Filtr));
    FunkcniMisto = tabulka.aktualni();
    NastavitFunkcniMisto();
}

bool TESpis::NastavitFunkcniMisto()
{
    if (!HttpKlient)
        return false;
    EspisReplyReader odpoved;
    Odeslat(QStringLiteral("<SPScmd><nastavitFunkcniMisto><funkcni_misto><sid>") + cislo(FunkcniMisto.sid)
                + QStringLiteral("</sid></funkcni_misto></nastavitFunkcniMisto></SPScmd>"),
            odpoved);
    if (odpoved.firstOk())
        return true;
    Selhat(odpoved, Styl::E, QStringLiteral("Přihlášenému pracovníkovi nelze nastavit v programu eSpis funkční místo."));
}

// ---- documents ----

bool TESpis::ZalozitPisemnost(const TNovaPisemnost &p, qint64 &sid, QString &evidencni_cislo, QString &espis_uid)
{
    QDomElement prikaz;
    const QDomDocument doc = NovyPozadavek(QStringLiteral("zalozitPisemnost"), prikaz);
    QDomElement o = pridat(prikaz, QStringLiteral("objektsps"));
    pridat(o, QStringLiteral("sps_class"), QStringLiteral("DorucenaPisemnost"));
    pridatVolitelny(o, QStringLiteral("vec"), p.vec);
    pridatVolitelny(o, QStringLiteral("agendove_cislo"), p.agendove_cislo);
    pridatVolitelny(o, QStringLiteral("typ_pisemnosti"), p.typ_pisemnosti);
    pridatVolitelny(o, QStringLiteral("znacka"), p.znacka);
    pridatVolitelny(o, QStringLiteral("pocet_listu"), p.pocet_listu);
    pridatVolitelny(o, QStringLiteral("pocet_priloh"), p.pocet_priloh);
    pridatVolitelny(o, QStringLiteral("druh_priloh"), p.druh_priloh);
    pridatVolitelny(o, QStringLiteral("poznamka"), p.poznamka);
    pridatVolitelny(o, QStringLiteral("ext_id"), p.ext_id);
    pridatVolitelny(o, QStringLiteral("termin_vyrizeni"), p.termin_vyrizeni);
    QDomElement prebirajici = pridat(prikaz, QStringLiteral("prebirajici"));
    pridatVolitelny(prebirajici, QStringLiteral("sid"), p.prebirajici_sid);
    QDomElement doruceni = pridat(prikaz, QStringLiteral("doruceni"));
    QDomElement subjekt = pridat(doruceni, QStringLiteral("subjekt"));
    pridatVolitelny(subjekt, QStringLiteral("obchjm"), p.obchjm);
    QDomElement kontakt = pridat(doruceni, QStringLiteral("kontaktni_udaj"));
    pridat(kontakt, QStringLiteral("typ_kontaktu"), QStringLiteral("ADRESA"));
    pridatVolitelny(kontakt, QStringLiteral("obec"), p.obec);
    pridatVolitelny(kontakt, QStringLiteral("uvp"), p.uvp);
    pridatVolitelny(kontakt, QStringLiteral("psc"), p.psc);
    pridatVolitelny(doruceni, QStringLiteral("datum_odeslani"), p.datum_odeslani);
    pridatVolitelny(doruceni, QStringLiteral("datum_podani"), p.datum_podani);
    pridat(doruceni, QStringLiteral("zpusob_zachazeni"), QStringLiteral("OBYCEJNA"));
    pridat(doruceni, QStringLiteral("druh_zasilky"), QStringLiteral("PSANI"));
    PridatAutentizaci(prikaz);

    QByteArray telo(EspisXml::Deklarace);
    EspisXml::appendWindows1250(telo, doc.toString(-1));
    enum { Sid, EspisUid, EvidencniCislo };
    EspisReplyReader odpoved{"objektsps/sid", "objektsps/espis_uid", "objektsps/evidencni_cislo"};
    const Cteni cteni = [&odpoved](const QByteArray &bajty) { return odpoved.read(bajty); };
    sid = 0;
    evidencni_cislo.clear();
    espis_uid.clear();
    // hledat: an earlier attempt may have created the document; zkouseno: URLs used up in this round
    bool hledat = false;
    int zkouseno = 0;
    for (;;) {
        try {
            if (hledat) {
                QList<TNalezenaPisemnost> nalezene;
                try {
                    nalezene = NajitPodleExtId(p.ext_id);
                } catch (const Exception &e) {
                    throw ENeovereneZalozeni(e.Message()); // nothing is sent again
                }
                if (!nalezene.isEmpty() && !JeStavUzavreny(nalezene.first().stav)) {
                    sid = nalezene.first().sid;
                    evidencni_cislo = nalezene.first().evidencni_cislo;
                    espis_uid = nalezene.first().espis_uid;
                    return true;
                }
            }
            PosunoutUrls(PoslatNaUrls(telo, cteni, false));
            break;
        } catch (const ENejistyPrenos &e) {
            // The next server is asked first; the prompt only once every server was tried.
            hledat = hledat || !p.ext_id.isEmpty();
            zkouseno += e.Index + 1;
            PosunoutUrls(e.Index + 1);
            if (zkouseno < Urls.size())
                continue;
            zkouseno = 0;
            if (!OpakovatDotaz(e))
                throw ENeovereneZalozeni(e.Message());
        } catch (const ENeovereneZalozeni &) {
            throw;
        } catch (const EProxyHTTPSend &e) {
            zkouseno = 0;
            if (!OpakovatDotaz(e)) {
                if (hledat)
                    throw ENeovereneZalozeni(e.Message());
                throw;
            }
        }
    }
    if (!odpoved.ok())
        Selhat(odpoved, Styl::B, QStringLiteral("Nelze založit nový dokument v programu eSpis."));
    odpoved.read(Sid, sid);
    odpoved.read(EspisUid, espis_uid);
    odpoved.read(EvidencniCislo, evidencni_cislo);
    return true;
}

bool TESpis::NajitPisemnosti(const QString &autentizace, const QString &kriterium, const QString &filtr, int pozice,
                             bool vse, int &pocet, QDomElement &koren)
{
    pocet = 0;
    koren = {};
    if (!HttpKlient)
        return false;
    koren = OdeslatAPrecist(TextHledani(autentizace, kriterium, filtr, pozice, vse));
    if (!JeOk(koren))
        Selhat(ret(koren), Styl::C, QStringLiteral("Chyba při hledání dokumentu."));
    pocet = int(EspisXml::attributeNumber(EspisXml::child(ret(koren), QStringLiteral("objektysps")),
                                          QStringLiteral("count")));
    return pocet > 0;
}

QString TESpis::TextHledani(const QString &autentizace, const QString &kriterium, const QString &filtr, int pozice,
                            bool vse) const
{
    const QString filtrText = escape(filtr);
    QString text;
    text.reserve(160 + kriterium.size() + filtrText.size() + autentizace.size());
    text += u"<SPScmd><najitPisemnosti><objektsps>";
    text += kriterium;
    text += u"</objektsps><position>";
    text += cislo(pozice);
    text += u"</position>";
    if (!filtr.isEmpty()) {
        text += u"<filter>";
        text += filtrText;
        text += u"</filter>";
    }
    if (vse)
        text += u"<prohledavat_all>Y</prohledavat_all>";
    text += autentizace;
    text += u"</najitPisemnosti></SPScmd>";
    return text;
}

bool TESpis::NajitPodleEvidencnihoCisla(const QString &autentizace, const QString &evidencni_cislo, int &pocet,
                                        QDomElement &koren)
{
    return NajitPisemnosti(autentizace,
                           QStringLiteral("<evidencni_cislo>") + escape(evidencni_cislo) + QStringLiteral("</evidencni_cislo>"),
                           {}, 1, true, pocet, koren);
}

bool TESpis::NajitPodleEspisUid(const QString &autentizace, const QString &espis_uid, int &pocet, QDomElement &koren)
{
    return NajitPisemnosti(autentizace, QStringLiteral("<espis_uid>") + escape(espis_uid) + QStringLiteral("</espis_uid>"),
                           {}, 1, true, pocet, koren);
}

QList<TNalezenaPisemnost> TESpis::NajitPodleExtId(const QString &ext_id)
{
    int pocet = 0;
    QDomElement koren;
    try {
        NajitPisemnosti(AutentizaceXml(), QStringLiteral("<ext_id>") + escape(ext_id) + QStringLiteral("</ext_id>"), {}, 1,
                        true, pocet, koren);
    } catch (const EMException &e) {
        throw EMAbort(QStringLiteral("eSpis odmítl hledání písemnosti podle ext_id %1, proto ji nelze bezpečně založit "
                                     "znovu.\r\n\r\n%2")
                          .arg(ext_id, e.Message()));
    }
    if (!HttpKlient)
        throw EProxyHTTPSend(Nedostupna);
    QList<TNalezenaPisemnost> ziva, uzavrena;
    const QDomElement objekty = EspisXml::child(ret(koren), QStringLiteral("objektysps"));
    for (QDomElement e = EspisXml::child(objekty, QStringLiteral("objektsps")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("objektsps"))) {
        QString ext;
        EspisXml::read(e, QStringLiteral("ext_id"), ext);
        // A server that ignores the criterion answers with other documents.
        if (ext != ext_id)
            throw EMAbort(QStringLiteral("eSpis nehledá písemnosti podle ext_id (na dotaz po %1 vrátil jiné písemnosti), "
                                         "proto ji nelze bezpečně založit znovu.")
                              .arg(ext_id));
        TNalezenaPisemnost n;
        n.stav = NeznamyStav;
        EspisXml::read(e, QStringLiteral("sid"), n.sid);
        EspisXml::read(e, QStringLiteral("evidencni_cislo"), n.evidencni_cislo);
        EspisXml::read(e, QStringLiteral("espis_uid"), n.espis_uid);
        EspisXml::read(e, QStringLiteral("timestamp"), n.timestamp);
        EspisXml::read(e, QStringLiteral("id_stavu_aktivity"), n.stav);
        (JeStavUzavreny(n.stav) ? uzavrena : ziva).append(n);
    }
    const auto podleSid = [](const TNalezenaPisemnost &a, const TNalezenaPisemnost &b) { return a.sid < b.sid; };
    std::sort(ziva.begin(), ziva.end(), podleSid);
    std::sort(uzavrena.begin(), uzavrena.end(), podleSid);
    return ziva + uzavrena;
}

QString TESpis::KriteriumSid(qint64 sid) const
{
    QString kriterium;
    kriterium.reserve(32);
    kriterium += u"<sid>";
    kriterium += cislo(sid);
    kriterium += u"</sid>";
    return kriterium;
}

bool TESpis::NajitPodleSid(qint64 sid, int &pocet, QDomElement &koren)
{
    return NajitPisemnosti(AutentizaceXml(), KriteriumSid(sid), {}, 1, false, pocet, koren);
}

bool TESpis::NajitPodleSid(qint64 sid, int &pocet)
{
    QString evidencni_cislo;
    JePisemnostPlatna(sid, pocet, evidencni_cislo);
    return pocet > 0;
}

bool TESpis::JeStavUzavreny(const QString &stav)
{
    static const QStringList uzavrene = {NeznamyStav, QStringLiteral("STORNO"), QStringLiteral("PRERUSENO"),
                                         QStringLiteral("SKARTOVANO"), QStringLiteral("ZRUSENO"),
                                         QStringLiteral("UK_ZRUSENO"), QStringLiteral("UK_SKARTOVANO")};
    return uzavrene.contains(stav);
}

bool TESpis::JePisemnostPlatna(qint64 sid, int &pocet, QString &evidencni_cislo)
{
    QString stav = NeznamyStav;
    evidencni_cislo.clear();
    pocet = 0;
    if (!HttpKlient)
        return false;
    enum { Pocet, Stav, EvidencniCislo };
    EspisReplyReader odpoved{"objektysps/@count", "objektysps/objektsps/id_stavu_aktivity",
                             "objektysps/objektsps/evidencni_cislo"};
    Odeslat(TextHledani(AutentizaceXml(), KriteriumSid(sid), {}, 1, false), odpoved);
    if (!odpoved.ok())
        Selhat(odpoved, Styl::C, QStringLiteral("Chyba při hledání dokumentu."));
    pocet = int(odpoved.attributeNumber(Pocet));
    odpoved.read(Stav, stav);
    odpoved.read(EvidencniCislo, evidencni_cislo);
    return !JeStavUzavreny(stav);
}

bool TESpis::NacistStavPisemnosti(qint64 sid, QString &timestamp, QString &stav)
{
    timestamp.clear();
    stav = NeznamyStav;
    if (!HttpKlient)
        return false;
    enum { Objekty, Pocet, Prvni, Timestamp, Stav };
    EspisReplyReader odpoved{"objektysps", "objektysps/@count", "objektysps/objektsps",
                             "objektysps/objektsps/timestamp", "objektysps/objektsps/id_stavu_aktivity"};
    Odeslat(QStringLiteral("<SPScmd><najitPisemnosti><objektsps><sid>") + cislo(sid) + QStringLiteral("</sid></objektsps>")
                + AutentizaceXml() + QStringLiteral("</najitPisemnosti></SPScmd>"),
            odpoved);
    if (!odpoved.ok())
        Selhat(odpoved, Styl::C, QStringLiteral("Chyba při hledání dokumentu."));
    if (!odpoved.has(Objekty) || odpoved.attributeNumber(Pocet) <= 0)
        return false;
    if (!odpoved.has(Prvni))
        return false;
    odpoved.read(Timestamp, timestamp);
    odpoved.read(Stav, stav);
    return !timestamp.isEmpty();
}

bool TESpis::ZrusitPisemnost(qint64 sid, const QString &duvod, QString &stav)
{
    QString timestamp;
    if (!NacistStavPisemnosti(sid, timestamp, stav))
        return false;
    if (stav == QLatin1String("ZRUSENO"))
        return true;
    if (!HttpKlient)
        return false;
    EspisReplyReader odpoved;
    Odeslat(QStringLiteral("<SPScmd><zrusitPisemnost><objektsps><sid>") + cislo(sid) + QStringLiteral("</sid><timestamp>")
                + escape(timestamp) + QStringLiteral("</timestamp></objektsps><duvod_zruseni>") + escape(duvod)
                + QStringLiteral("</duvod_zruseni><no_check_spis/>") + AutentizaceXml()
                + QStringLiteral("</zrusitPisemnost></SPScmd>"),
            odpoved);
    if (odpoved.ok())
        return true;
    Selhat(odpoved, Styl::D, QStringLiteral("Nelze zrušit dokument v programu eSpis."));
}

qint64 TESpis::NacistTypPisemnosti(const QString &kod)
{
    QDomElement prikaz;
    const QDomDocument doc = NovyPozadavek(QStringLiteral("nacistZaznam"), prikaz);
    QDomElement typ = pridat(prikaz, QStringLiteral("typ_pisemnosti"));
    pridat(typ, QStringLiteral("kod"), kod);
    PridatAutentizaci(prikaz);
    enum { Pocet, Sid };
    EspisReplyReader odpoved{"ciselnik/@count", "ciselnik/typ_pisemnosti/sid"};
    Odeslat(Text(doc), odpoved);
    if (!odpoved.ok())
        Selhat(odpoved, Styl::C, QStringLiteral("Nelze načíst typ písemnosti v programu eSpis."));
    qint64 sid = 0;
    if (odpoved.attributeNumber(Pocet) > 0)
        odpoved.read(Sid, sid);
    if (sid == 0)
        throw EFMNotExist(QStringLiteral("Typ písemnosti %1 neexistujte.\r\n\r\nKontaktujte autora programu, aby vyřešil "
                                         "tento problém.")
                              .arg(kod));
    return sid;
}

bool TESpis::DorucitPisemnost(qint64 sid, QDomElement &koren)
{
    koren = {};
    if (!HttpKlient)
        return false;
    koren = OdeslatAPrecist(QStringLiteral("<SPScmd><doruceniPisemnosti><objektsps><sid>") + cislo(sid)
                            + QStringLiteral("</sid></objektsps>") + AutentizaceXml()
                            + QStringLiteral("</doruceniPisemnosti></SPScmd>"));
    return JeOk(koren);
}
