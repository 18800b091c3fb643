#pragma once

#include "espis/EspisExceptions.h"
#include "espis/TFunkcniMisto.h"
#include "espis/TFunkcniMistaTabulka.h"
#include "espis/TNovaPisemnost.h"
#include "espis/TPracovnik.h"
#include "espis/TURLArray.h"

#include <QDate>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <functional>
#include <memory>

class EspisReplyReader;
class THttpKlient;

// The authentication block for the given login name and functional-place code.
QString AutentizaceXmlPro(const QString &prihlasovaciJmeno, const QString &kodFunkcnihoMista);

// A document found in eSpis.
struct TNalezenaPisemnost
{
    qint64 sid = 0;
    QString evidencni_cislo;
    QString espis_uid;
    QString timestamp;
    QString stav;
};

// The eSpis client: one HTTP POST of an XML document per command, over the candidate URLs.
class TESpis
{
public:
    // Failure styles of a negative reply.
    enum class Styl { A, B, C, D, E };

    TESpis();
    ~TESpis();
    TESpis(const TESpis &) = delete;
    TESpis &operator=(const TESpis &) = delete;

    // Transport.
    THttpKlient *HttpKlient = nullptr; // not owned; may be absent
    TURLArray Urls;
    QString PrihlasovaciJmeno;
    bool SeancePrihlasena = false;

    // Session.
    TPracovnik Pracovnik;
    TFunkcniMisto FunkcniMisto;
    bool PrihlasenAplikace = false;
    // Receives the table of valid places and leaves its current row on the chosen one; may throw.
    std::function<void(TFunkcniMistaTabulka &)> OnVyberFunkcnihoMista;
    // Today, for the validity checks.
    std::function<QDate()> Dnes = [] { return QDate::currentDate(); };

    // Sends the request and checks that the reply is a usable eSpis reply.
    void OdeslatPozadavek(const QString &pozadavek);
    // The same, the reply as a document of its own (its root element).
    QDomElement OdeslatAPrecist(const QString &pozadavek);
    QString AutentizaceXml() const;
    void PridatAutentizaci(QDomElement &prikaz) const;
    void PosunoutUrls(int k);

    // Throws the failure of the given style for a reply that was not ok.
    [[noreturn]] static void Selhat(const QDomElement &ret, Styl styl, const QString &zaklad);
    [[noreturn]] static void Selhat(const EspisReplyReader &odpoved, Styl styl, const QString &zaklad);
    static bool JeOk(const QDomElement &koren);

    bool Prihlasit(bool OdhlasitPoVyberu);
    void PrihlasitPracovnika();
    void Odhlasit();
    bool NacistFunkcniMista(qint64 sidPracovnika);
    TFunkcniMistaTabulka &NacistTabulkuFunkcnichMist(qint64 sidPracovnika);
    TFunkcniMistaTabulka *TabulkaFunkcnichMist() const { return m_tabulka.get(); }
    void VybratFunkcniMisto();
    bool NastavitFunkcniMisto();

    // Creates the document. The create is never resent blindly: after a lost answer (time-out,
    // dropped connection, an unreadable reply) the document is first looked up by its ext_id, on
    // the next server or after the retry prompt, and taken when found. ENeovereneZalozeni when that
    // could not be settled.
    bool ZalozitPisemnost(const TNovaPisemnost &p, qint64 &sid, QString &evidencni_cislo, QString &espis_uid);
    // The documents with that ext_id across all documents, the live ones first by sid, then the
    // closed ones. Throws when eSpis refuses the criterion or answers with other documents.
    QList<TNalezenaPisemnost> NajitPodleExtId(const QString &ext_id);
    bool NajitPisemnosti(const QString &autentizace, const QString &kriterium, const QString &filtr, int pozice,
                         bool vse, int &pocet, QDomElement &koren);
    bool NajitPodleEvidencnihoCisla(const QString &autentizace, const QString &evidencni_cislo, int &pocet,
                                    QDomElement &koren);
    bool NajitPodleEspisUid(const QString &autentizace, const QString &espis_uid, int &pocet, QDomElement &koren);
    bool NajitPodleSid(qint64 sid, int &pocet, QDomElement &koren);
    // The count alone, the reply read without a tree.
    bool NajitPodleSid(qint64 sid, int &pocet);
    bool JePisemnostPlatna(qint64 sid, int &pocet, QString &evidencni_cislo);
    bool NacistStavPisemnosti(qint64 sid, QString &timestamp, QString &stav);
    bool ZrusitPisemnost(qint64 sid, const QString &duvod, QString &stav);
    qint64 NacistTypPisemnosti(const QString &kod);
    bool DorucitPisemnost(qint64 sid, QDomElement &koren);

    static bool JeStavUzavreny(const QString &stav);
    static inline const QString NeznamyStav = QStringLiteral("NEZNAMY_STAV");

private:
    // Reads an answer; empty, or the text why it is not usable.
    using Cteni = std::function<QString(const QByteArray &)>;
    // Index of the answering URL. A request that is not resendable stops at the first URL that
    // may have received it without a usable answer.
    int PoslatNaUrls(const QByteArray &telo, const Cteni &cteni, bool opakovatelny = true);
    // Sends with the retry prompt of a failed transfer.
    void Odeslat(const QString &pozadavek, const Cteni &cteni);
    void Odeslat(const QString &pozadavek, EspisReplyReader &odpoved);
    QString TextHledani(const QString &autentizace, const QString &kriterium, const QString &filtr, int pozice,
                        bool vse) const;
    QString KriteriumSid(qint64 sid) const;
    [[noreturn]] static void Selhat(bool podrobnosti, const QString &code, const QString &description, Styl styl,
                                    const QString &zaklad);
    bool OpakovatDotaz(const EProxyHTTPSend &e);
    QDomDocument NovyPozadavek(const QString &prikaz, QDomElement &element) const;

    std::unique_ptr<TFunkcniMistaTabulka> m_tabulka;
    QDomElement m_funkcniMistaOdpoved;
};
