/*
 * Prepares an eSpis session in two steps that share TESpisStav. NacistServeryEspisu() settles
 * EspisUrls and creates HttpKlient; InitESpis() hands both to the TESpis object, logs in and reads
 * the document type, so it belongs after a successful fetch. VyberFunkcnihoMista() is registered
 * with TESpis as the callback that settles the functional place.
 */
#include "espis/ESpisStart.h"

#include "app/Dialogs.h"
#include "app/SiteSettings.h"
#include "espis/FunkcniMistoPicker.h"
#include "espis/NacistSeznamServeru.h"
#include "espis/TESpisStav.h"

bool NacistServeryEspisu(TESpisStav &stav, const QString &endpoint, const QString &uzivatel, const QString &heslo)
{
    if (!stav.OknoPrubehu)
        stav.OknoPrubehu.reset(createProgressWindow());
    ProgressWindow &okno = *stav.OknoPrubehu;
    okno.setText(ESpisTexty::NacitamServery);
    okno.showAndPaint();
    stav.ChybaSeznamuServeru.clear();
    try {
        NacistSeznamServeru(nullptr, endpoint, uzivatel, heslo, stav.SkolniUrls, stav.ProdukcniUrls);
    } catch (const Exception &e) {
        okno.hide();
        stav.ChybaSeznamuServeru = e.Message();
        return false;
    }
    okno.hide();

    if (stav.Skol == QLatin1String("1")) {
        stav.EspisUrls = stav.SkolniUrls;
        stav.SkolniVerze = true;
    } else {
        stav.EspisUrls = stav.ProdukcniUrls;
    }
    // A URL set in the state wins over both lists: EspisUrls becomes a list of that one address,
    // while SkolniVerze keeps what was decided above.
    if (!stav.URL.isEmpty())
        stav.EspisUrls = TURLArray{stav.URL};
    okno.setText(ESpisTexty::VybiramVety);
    stav.HttpKlient = std::make_unique<THttpKlient>();
    return true;
}

bool NacistServeryEspisu(TESpisStav &stav)
{
    const SiteSettings &s = siteSettings();
    return NacistServeryEspisu(stav, s.ServerListUrl, s.ServerListUser, s.Secrets.ServerListPassword);
}

void VyberFunkcnihoMista(TESpisStav &stav, TFunkcniMistaTabulka &tabulka)
{
    // With no row or a single row there is nothing to choose, so neither the login window nor the
    // picker is touched.
    if (tabulka.pocet() <= 1)
        return;
    if (stav.OknoPrihlaseni)
        stav.OknoPrihlaseni->hide();
    ZadnyFunkcniMistoPicker zadny;
    FunkcniMistoPicker &picker = stav.Picker ? *stav.Picker : static_cast<FunkcniMistoPicker &>(zadny);
    if (!picker.vybrat(tabulka))
        throw EAbort(ESpisTexty::OperacePrerusena);
}

void InitESpis(TESpisStav &stav)
{
    stav.OknoPrihlaseni.reset(createProgressWindow());
    stav.OknoPrihlaseni->setText(ESpisTexty::Prihlasuji);
    stav.OknoPrihlaseni->showAndPaint();
    const auto chyba = [&](const QString &text) {
        stav.OknoPrihlaseni->hide();
        dialogs().error(text);
    };
    try {
        if (!stav.ESpis)
            stav.ESpis = std::make_unique<TESpis>();
        TESpis &espis = *stav.ESpis;
        // TESpis gets a plain pointer while stav keeps ownership. It is set on each call because a
        // new server fetch replaces the client, even when the TESpis object is kept.
        espis.HttpKlient = stav.HttpKlient.get();
        espis.Urls = stav.EspisUrls;
        espis.PrihlasovaciJmeno = stav.UserName;
        espis.OnVyberFunkcnihoMista = [&stav](TFunkcniMistaTabulka &t) { VyberFunkcnihoMista(stav, t); };
        if (stav.Dnes)
            espis.Dnes = stav.Dnes;
        espis.Prihlasit(true);
        try {
            stav.TypPisemnostiSid = espis.NacistTypPisemnosti(ESpisTexty::TypFaktury);
        } catch (...) {
            // The login went through but the document type is missing, so the logged-in flag is
            // withdrawn before the outer handlers report the error.
            espis.PrihlasenAplikace = false;
            throw;
        }
    } catch (const EProxyHTTPSend &e) {
        // EProxyHTTPSend derives from Exception, so its handler must stay ahead of the general
        // one, or the hint about reconnecting would be lost.
        chyba(e.Message() + QStringLiteral("\r\n\r\n") + ESpisTexty::NepujdeZadavat);
    } catch (const Exception &e) {
        chyba(e.Message().isEmpty() ? ESpisTexty::OperacePrerusena : e.Message());
    } catch (const std::exception &e) {
        chyba(QString::fromUtf8(e.what()));
    }
    stav.OknoPrihlaseni.reset();
}
