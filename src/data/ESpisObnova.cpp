#include "data/ESpisObnova.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "data/ESpisZurnal.h"
#include "data/Tdm.h"
#include "espis/FakturaVESpis.h"

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

// "Faktura 12/512201 (FA-1)"
QString nazev(const QVariantMap &r)
{
    const QString ev = r.value(S("EvidencniCisloFaktury")).toString();
    const QString cislo = r.value(S("CisloFaktury")).toString();
    QString n = QStringLiteral("Faktura %1").arg(ev.isEmpty() ? r.value(S("FakturaGuid")).toString() : ev);
    if (!cislo.isEmpty())
        n += QStringLiteral(" (%1)").arg(cislo);
    return n;
}

} // namespace

int ESpisObnova::Proved()
{
    m_zpravy.clear();
    TESpis *espis = m_dm.Espis.ESpis.get();
    if (!espis || !espis->PrihlasenAplikace || !m_dm.qrCAdresyUP->Active() || m_dm.qrCAdresyUP->IsEmpty())
        return 0;
    const int stredisko = m_dm.qrCAdresyUP->FieldByName(S("StrediskoCislo"))->AsInteger();
    const int osc = m_dm.InterniInfo ? m_dm.InterniInfo->Osc : 0;
    const bool smiZalozit = m_dm.InterniInfo && m_dm.InterniInfo->Opravneni == 1;
    ESpisZurnal zurnal(m_dm.Backend()->database());
    const QDateTime hranice = QDateTime::currentDateTime().addSecs(-60 * CiziZnackaMinut);

    for (const ESpisZurnal::Cekajici &c : zurnal.CekajiciFaktury(stredisko)) {
        const QVariantMap &r = c.radek;
        const QString guid = c.guid();
        const QDateTime cas = r.value(ESpisZurnal::Cas).toDateTime();
        if (r.value(S("ZmenilOSC")).toInt() != osc && cas.isValid() && cas > hranice)
            continue; // someone else's work, maybe still under way
        const QString kdo = nazev(r);
        try {
            if (c.operace() == ESpisZurnal::Zruseni) {
                const qint64 sid = r.value(S("DokumentSID")).toLongLong();
                QString timestamp, stav = TESpis::NeznamyStav;
                const bool nalezen = sid != 0 && espis->NacistStavPisemnosti(sid, timestamp, stav);
                if (nalezen && !TESpis::JeStavUzavreny(stav)) {
                    zurnal.ZrusitOznaceni(guid, ESpisZurnal::Zruseni);
                    m_zpravy << QStringLiteral("%1: smazání se nedokončilo, písemnost sid=%2 je v eSpisu platná, faktura "
                                               "zůstává. Smazání můžete zopakovat.")
                                    .arg(kdo)
                                    .arg(sid);
                } else if (zurnal.SmazatFakturu(guid)) {
                    m_zpravy << QStringLiteral("%1: písemnost v eSpisu je zrušena, smazání faktury bylo dokončeno.").arg(kdo);
                }
                continue;
            }
            // registration pending
            if (!r.value(S("DatumOdeslani")).isNull()) {
                // sent while it waited (a book from before the lock): the numbers cannot be written
                m_zpravy << QStringLiteral("%1: čeká na založení v eSpisu, ale už je odeslaná (má vyplněno Datum "
                                           "odeslání), proto do ní nelze zapsat číslo jednací. Zrušte u faktury datum "
                                           "odeslání a přihlaste se k eSpisu znovu.")
                                .arg(kdo);
                continue;
            }
            const QList<TNalezenaPisemnost> nalezene = espis->NajitPodleExtId(guid);
            QList<TNalezenaPisemnost> ziva;
            for (const TNalezenaPisemnost &n : nalezene)
                if (!TESpis::JeStavUzavreny(n.stav))
                    ziva << n;
            TNalezenaPisemnost vybrana;
            QString jak;
            if (!ziva.isEmpty()) {
                vybrana = ziva.first();
                jak = QStringLiteral("písemnost nalezena v eSpisu");
                for (int i = 1; i < ziva.size(); ++i) {
                    QString stav;
                    espis->ZrusitPisemnost(ziva[i].sid,
                                           QStringLiteral("Duplicitní písemnost faktury %1, platí sid=%2.")
                                               .arg(r.value(S("EvidencniCisloFaktury")).toString())
                                               .arg(vybrana.sid),
                                           stav);
                    m_zpravy << QStringLiteral("%1: duplicitní písemnost sid=%2 (číslo jednací %3) byla v eSpisu zrušena.")
                                    .arg(kdo)
                                    .arg(ziva[i].sid)
                                    .arg(ziva[i].evidencni_cislo);
                }
            } else if (!smiZalozit) {
                m_zpravy << QStringLiteral("%1: čeká na založení v eSpisu, k tomu je třeba oprávnění k zápisu.").arg(kdo);
                continue;
            } else {
                const PoleFaktury pole = [&r](const QString &name) { return r.value(name); };
                espis->ZalozitPisemnost(ArgumentyFakturyProESpis(pole, m_dm.Espis.TypPisemnostiSid), vybrana.sid,
                                        vybrana.evidencni_cislo, vybrana.espis_uid);
                jak = QStringLiteral("písemnost znovu založena v eSpisu");
            }
            if (zurnal.ZapsatCisla(guid, vybrana.sid, vybrana.evidencni_cislo, vybrana.espis_uid, osc))
                m_zpravy << QStringLiteral("%1: %2, zapsáno číslo jednací %3.").arg(kdo, jak, vybrana.evidencni_cislo);
        } catch (const Exception &e) {
            m_zpravy << QStringLiteral("%1: nelze dokončit, faktura zůstává označená k dokončení.\r\n%2")
                            .arg(kdo, e.Message());
        }
    }
    if (!m_zpravy.isEmpty())
        dialogs().information(QStringLiteral("Dokončení práce s eSpisem, která byla přerušena:\r\n\r\n- ")
                              + m_zpravy.join(QStringLiteral("\r\n- ")));
    return int(m_zpravy.size());
}
