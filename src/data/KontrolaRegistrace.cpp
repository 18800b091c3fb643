/*
 * Reads a year's invoices into memory, then asks eSpis about them one at a time, each step queuing
 * the next with a zero timer. Spustit() loads the list and queues the first step; Krok() handles
 * one invoice, collects the findings and reports progress, and Skoncit() ends the run after
 * completion, a stop or an error. The findings stay available afterwards. From them
 * ZaregistrovatZnovu() can mark an invoice in the journal and start the recovery, but only once
 * the run is over.
 */
#include "data/KontrolaRegistrace.h"

#include "app/Exception.h"
#include "data/ESpisObnova.h"
#include "data/ESpisZurnal.h"
#include "data/PravidlaFaktur.h"
#include "data/Tdm.h"
#include "data/backend/EDatabaseError.h"
#include "espis/TESpis.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {

QString S(const char *name) { return QString::fromLatin1(name); }

// Separates cancelled documents from those closed for another reason; Krok() uses it only to
// choose the finding.
bool zrusenyStav(const QString &stav)
{
    return stav == QLatin1String("ZRUSENO") || stav == QLatin1String("UK_ZRUSENO") || stav == QLatin1String("STORNO");
}

} // namespace

QString KontrolaRegistrace::Nalez::popis() const
{
    switch (zjisteni) {
    case Zjisteni::Zrusena: return QStringLiteral("Písemnost je v eSpisu zrušena (%1).").arg(stav);
    case Zjisteni::Neplatna: return QStringLiteral("Písemnost už v eSpisu není platná (%1).").arg(stav);
    case Zjisteni::Nenalezena: return QStringLiteral("Písemnost sid=%1 v eSpisu nebyla nalezena.").arg(sid);
    case Zjisteni::BezRegistrace: break;
    }
    return QStringLiteral("Faktura nemá údaje z eSpisu.");
}

KontrolaRegistrace::KontrolaRegistrace(Tdm &dm, int rok, QObject *parent) : QObject(parent), m_dm(dm), m_rok(rok) {}

bool KontrolaRegistrace::Spustit()
{
    m_faktury.clear();
    m_nalezy.clear();
    m_hotovo = 0;
    m_chyba.clear();
    m_zastaveno = false;
    TESpis *espis = m_dm.Espis.ESpis.get();
    if (!espis || !espis->HttpKlient || !espis->PrihlasenAplikace) {
        m_chyba = QStringLiteral("Aplikace eSpis není dostupná.");
        return false;
    }
    const bool sqlite = m_dm.Backend()->engine() == SqlBackend::Engine::Sqlite;
    // The bounds are bound as ISO text on SQLite and as a date with time elsewhere. For 2024 they
    // are 2024-01-01 included and 2025-01-01 excluded, so an invoice received late on 31 December
    // still counts.
    const auto hranice = [sqlite](int rok) -> QVariant {
        const QDate d(rok, 1, 1);
        return sqlite ? QVariant(d.toString(Qt::ISODate)) : QVariant(d.startOfDay());
    };
    QSqlQuery q(m_dm.Backend()->database());
    q.prepare(QStringLiteral("SELECT \"FakturaGuid\", \"EvidencniCisloFaktury\", \"CisloFaktury\", \"Dodavatel\", "
                             "\"DokumentSID\", \"CisloJednaciPosty\", \"DatumOdeslani\", \"ESpisOperace\", \"Verze\" "
                             "FROM \"DfpFaktury\" WHERE \"StrediskoCislo\" = ? AND \"DatumPrijeti\" >= ? "
                             "AND \"DatumPrijeti\" < ? ORDER BY \"Cislo\""));
    // The centre comes from the current row of the open centre list, else from the user's selected
    // centre, else it is 0.
    q.addBindValue(m_dm.qrCAdresyUP->Active() && !m_dm.qrCAdresyUP->IsEmpty()
                       ? m_dm.qrCAdresyUP->FieldByName(S("StrediskoCislo"))->AsInteger()
                       : (m_dm.InterniInfo ? m_dm.InterniInfo->VybraneStredisko : 0));
    q.addBindValue(hranice(m_rok));
    q.addBindValue(hranice(m_rok + 1));
    if (!q.exec())
        throw EDatabaseError(q.lastError().text());
    while (q.next()) {
        Nalez n;
        n.guid = q.value(0).toString();
        n.evidencniCislo = q.value(1).toString();
        n.cisloFaktury = q.value(2).toString();
        n.dodavatel = q.value(3).toString();
        // A missing document id becomes 0, which Krok() takes as an invoice without registration
        // and does not ask eSpis about.
        n.sid = q.value(4).isNull() ? 0 : q.value(4).toLongLong();
        n.cisloJednaci = q.value(5).toString();
        n.odeslana = !q.value(6).isNull();
        n.oznacena = !q.value(7).isNull();
        n.verze = q.value(8);
        m_faktury.append(n);
    }
    // Set only after the query has succeeded, so an exception above does not leave the check
    // marked as running.
    m_bezi = true;
    emit postup(0, Celkem());
    // The first step waits for the event loop, so skonceno() comes after this method has returned,
    // even when the year has no invoices.
    QTimer::singleShot(0, this, &KontrolaRegistrace::Krok);
    return true;
}

void KontrolaRegistrace::Zastavit()
{
    // Only raises a flag; the next Krok() sees it and finishes, so skonceno() is still emitted.
    // When nothing is running the flag stays down.
    if (m_bezi)
        m_zastaveno = true;
}

void KontrolaRegistrace::Krok()
{
    if (!m_bezi)
        return;
    if (m_zastaveno || m_hotovo >= Celkem()) {
        Skoncit();
        return;
    }
    // A copy, so the finding and state set below go into m_nalezy and the loaded list stays as
    // read.
    Nalez n = m_faktury.at(m_hotovo);
    if (n.sid == 0) {
        n.zjisteni = Zjisteni::BezRegistrace;
        m_nalezy.append(n);
    } else {
        QString timestamp, stav;
        bool nalezena = false;
        try {
            TESpis *espis = m_dm.Espis.ESpis.get();
            // The eSpis object may have gone since the start, so it is fetched again at each step;
            // the exception takes the same way out as a failed query.
            if (!espis)
                throw Exception(QStringLiteral("Aplikace eSpis není dostupná."));
            nalezena = espis->NacistStavPisemnosti(n.sid, timestamp, stav);
        } catch (const Exception &e) {
            // The invoice that failed is not counted in m_hotovo, and the earlier findings are
            // kept.
            m_chyba = e.Message();
            Skoncit();
            return;
        }
        n.stav = stav;
        // The order decides the finding: not found or unknown first, then cancelled, and only then
        // closed for any other reason.
        if (!nalezena || stav == TESpis::NeznamyStav)
            n.zjisteni = Zjisteni::Nenalezena;
        else if (zrusenyStav(stav))
            n.zjisteni = Zjisteni::Zrusena;
        else if (TESpis::JeStavUzavreny(stav))
            n.zjisteni = Zjisteni::Neplatna;
        // A document found in an open state is dropped here; its finding was not set above and
        // still holds the default.
        if (!nalezena || TESpis::JeStavUzavreny(stav))
            m_nalezy.append(n);
    }
    ++m_hotovo;
    emit postup(m_hotovo, Celkem());
    QTimer::singleShot(0, this, &KontrolaRegistrace::Krok);
}

void KontrolaRegistrace::Skoncit()
{
    m_bezi = false;
    emit skonceno();
}

bool KontrolaRegistrace::LzeZaregistrovat(const Nalez &n) const
{
    const TESpis *espis = m_dm.Espis.ESpis.get();
    // Refused while the check runs, since Krok() may still be adding to the list of findings.
    return m_dm.InterniInfo && m_dm.InterniInfo->Opravneni == 1 && espis && espis->PrihlasenAplikace && !n.odeslana
        && !n.oznacena && !m_bezi;
}

bool KontrolaRegistrace::ZaregistrovatZnovu(int index)
{
    if (index < 0 || index >= m_nalezy.size() || !LzeZaregistrovat(m_nalezy.at(index)))
        return false;
    Nalez &n = m_nalezy[index];
    ESpisZurnal zurnal(m_dm.Backend()->database());
    // Passes on the row version read by Spustit(), the basis for refusing an invoice that has
    // changed since. The journal mark must be in place before the recovery starts, because the
    // recovery works from it.
    if (!zurnal.OznacitZalozeni(n.guid, m_dm.Faktury().ServerESpisu(), m_dm.InterniInfo->Osc, n.verze))
        return false;
    // n refers to the stored finding, so LzeZaregistrovat() refuses a second registration of the
    // same entry from now on.
    n.oznacena = true;
    ESpisObnova(m_dm).Proved();
    return true;
}
