/*
 * Turns an invoice, read field by field through the pole callback, into the arguments of an eSpis
 * document and registers it there. ZalozitFakturuVESpis logs in when needed, builds the arguments,
 * shows progress and asks eSpis to create the document; the outcome then decides which callback
 * runs. Success leads to zapsat, an unverified creation to neither callback, and another Exception
 * from the creation step to smazat, so an invoice is not deleted while its document may exist.
 */
#include "espis/FakturaVESpis.h"

#include "app/Currency.h"
#include "app/Dialogs.h"
#include "app/FormatSettings.h"
#include "espis/ESpisStart.h"
#include "espis/TESpisStav.h"

#include <QStringList>
#include <QUuid>

// The position in nazvy is the bit number, so reordering the names changes what a stored value
// means. For example, 5 has bits 0 and 2 set and gives "Faktura; Dodací list"; bits above 6 are
// ignored and 0 gives an empty text.
QString DruhyPriloh(int prilohy)
{
    static const char *const nazvy[] = {"Faktura", "Faktura zálohová", "Dodací list", "Objednávka",
                                        "Rozúčtování nákladů", "Předávací protokol", "Jiné"};
    QStringList vybrane;
    for (int bit = 0; bit < 7; ++bit)
        if (prilohy & (1 << bit))
            vybrane.append(QString::fromUtf8(nazvy[bit]));
    return vybrane.join(QStringLiteral("; "));
}

namespace {

// A null becomes an empty text, and a GUID is written in braces and upper case so that its form
// does not vary.
QString text(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QUuid)
        return v.toUuid().toString(QUuid::WithBraces).toUpper();
    return v.toString();
}

// A plain date becomes midnight of that day; a null gives an invalid QDateTime.
QDateTime datum(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

} // namespace

TNovaPisemnost ArgumentyFakturyProESpis(const PoleFaktury &pole, qint64 typPisemnostiSid)
{
    TNovaPisemnost p;
    p.vec = text(pole(QStringLiteral("Predmet"))).left(100);
    // The limit applies to the joined text: with two 30-character numbers the second keeps 18
    // characters after the separator.
    p.agendove_cislo = QStringLiteral("%1; %2")
                           .arg(text(pole(QStringLiteral("EvidencniCisloFaktury"))),
                                text(pole(QStringLiteral("CisloFaktury"))))
                           .left(50);
    p.typ_pisemnosti = typPisemnostiSid;
    p.znacka = QStringLiteral("Faktura");
    p.pocet_listu = pole(QStringLiteral("PocetPriloh")).toLongLong();
    p.pocet_priloh = 0;
    p.druh_priloh = DruhyPriloh(pole(QStringLiteral("Prilohy")).toInt());

    const Currency castka = Currency::fromVariant(pole(QStringLiteral("Castka")));
    // The amount goes first, so the cut to 240 characters shortens the remark and not the amount.
    QString poznamka = QStringLiteral("částka ") + formatSettings().formatCurrency(castka);
    const QString pozn = text(pole(QStringLiteral("Poznamka")));
    if (!pozn.isEmpty())
        poznamka += QStringLiteral("; ") + pozn;
    p.poznamka = poznamka.left(240);

    p.ext_id = text(pole(QStringLiteral("FakturaGuid")));
    p.prebirajici_sid = 0;
    p.obchjm = text(pole(QStringLiteral("Dodavatel")));
    p.obec = text(pole(QStringLiteral("MestoDodavatele")));
    p.uvp = text(pole(QStringLiteral("UliceDodavatele")));
    p.psc = text(pole(QStringLiteral("PscDodavatele")));
    p.datum_odeslani = datum(pole(QStringLiteral("DatumVystaveniFaktury")));
    p.datum_podani = datum(pole(QStringLiteral("DatumPrijeti")));
    p.termin_vyrizeni = datum(pole(QStringLiteral("DatumSplatnostiFaktury")));
    return p;
}

void ZalozitFakturuVESpis(TESpisStav &stav, const PoleFaktury &pole,
                          const std::function<void(qint64, const QString &, const QString &)> &zapsat,
                          const std::function<void()> &smazat)
{
    // This runs outside the try blocks: an exception from the login reaches the caller, and
    // neither callback is called.
    if (!stav.ESpis || !stav.ESpis->PrihlasenAplikace)
        InitESpis(stav);
    const TNovaPisemnost p = ArgumentyFakturyProESpis(pole, stav.TypPisemnostiSid);
    if (!stav.OknoPrubehu)
        stav.OknoPrubehu.reset(createProgressWindow());
    ProgressWindow &okno = *stav.OknoPrubehu;
    okno.setText(QStringLiteral("Ukládám fakturu do eSpisu..."));
    okno.showAndPaint();
    // The progress window is hidden before the error box opens, so the two are not on screen
    // together.
    const auto chyba = [&okno](const QString &text) {
        okno.hide();
        dialogs().error(text);
    };
    qint64 sid = 0;
    QString evidencniCislo, uid;
    // The handler for ENeovereneZalozeni has to stay ahead of the general one, which deletes the
    // invoice.
    try {
        if (!stav.ESpis)
            throw EMAbort(QStringLiteral("Aplikace eSpis není dostupná."));
        stav.ESpis->ZalozitPisemnost(p, sid, evidencniCislo, uid);
    } catch (const ENeovereneZalozeni &e) {
        // The document may exist: the invoice stays, marked, until the search settles it.
        chyba(QStringLiteral("Nepodařilo se ověřit, zda eSpis fakturu založil, proto ji nelze odeslat znovu ani "
                             "smazat.\r\nFaktura zůstává v programu Ledvora označená k dokončení registrace; dokončí se "
                             "po příštím přihlášení do eSpisu.\r\n\r\n%1")
                  .arg(e.Message()));
        return;
    } catch (const Exception &e) {
        chyba(QStringLiteral("Fakturu se nepodařilo uložit do eSpisu, proto musím ji musím smazat i v programu "
                             "Ledvora.\r\n\r\n%1")
                  .arg(e.Message()));
        smazat();
        return;
    }
    // A separate try keeps a failed write of the numbers away from smazat, because the document
    // already exists in eSpis by now.
    try {
        zapsat(sid, evidencniCislo, uid);
    } catch (const Exception &e) {
        chyba(QStringLiteral("Faktura je v eSpisu založena (číslo jednací %1, sid %2), ale tato čísla se nepodařilo "
                             "zapsat do knihy faktur:\r\n\r\n%3\r\n\r\nFaktura zůstává v programu Ledvora označená k "
                             "dokončení registrace; čísla se do ní zapíší po příštím přihlášení do eSpisu.")
                  .arg(evidencniCislo)
                  .arg(sid)
                  .arg(e.Message()));
        return;
    }
    okno.hide();
}
