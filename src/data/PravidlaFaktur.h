#pragma once

#include "app/Currency.h"
#include "data/FakturyEnabling.h"
#include "data/KontrolaDuplicit.h"
#include "data/condition/Condition.h"
#include "data/dataset/TDataSet.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TField;
class Tdm;

// The rules of the invoice dataset qrDfpFaktury: its events, the checks before a post, the
// registration in eSpis after an insert, the cancelling of the document before a delete, and the
// enabling of the main window's invoice commands, recomputed on every change of the invoice and
// of its items. The data module owns it; its flags change only here.
class PravidlaFaktur : public QObject
{
    Q_OBJECT
public:
    explicit PravidlaFaktur(Tdm &dm);

    void RefreshFaktura();
    // Re-reads these invoices of the list from the server (a change made outside the list, such
    // as their send date), staying on the current row. Nothing is read while a row is edited.
    void ObnovitFaktury(const QStringList &guids);
    bool ExistujeCisloFaktury();
    static bool HodnotaZmenena(const TField *field);
    void SetriditFaktury();
    // The invoice amount minus the sums of its loaded items, into RozdilUcetni and RozdilRozpoctovy
    // (the main window calls it when it refreshes the item link labels).
    void SpoctiRozdily();
    // The current invoice has its sent date.
    bool Odeslana() const;
    // The eSpis address the journal names (the first of the session's, else of the list).
    QString ServerESpisu() const;
    // Shows the error and aborts the operation.
    [[noreturn]] static void Odmitnout(const QString &text);
    // The system number of the public contract that stands for "no public contract".
    static QString NepodlehaVZ() { return QStringLiteral("Nepodléhá VZ"); }

    // Enabling of the main window's invoice commands, recomputed on every change.
    const FakturyEnabling &Enabling() const { return m_enabling; }
    // Recomputes and applies all of it (e.g. after the eSpis login changed).
    void AktualizujPovoleni();

    // The flags at a (re)start of the rights: sorted list, nothing pending.
    void VychoziPriznaky();
    // The next edit of a sent invoice is allowed once (clearing its sent date).
    void PovolitUpravuOdeslane() { m_povolitUpravuOdeslane = true; }
    void ZakazatUpravuOdeslane() { m_povolitUpravuOdeslane = false; }
    bool UpravaOdeslanePovolena() const { return m_povolitUpravuOdeslane; }
    // The reason given for the last deletion of an invoice registered in eSpis.
    QString DuvodSmazani() const { return m_duvodSmazani; }
    void ZapomenoutDuvodSmazani() { m_duvodSmazani.clear(); }

    bool VlozenaFaktura() const { return m_vlozenaFaktura; }
    bool ObnovitPoUlozeni() const { return m_obnovitPoUlozeni; }
    bool ResyncPoChybe() const { return m_resyncPoChybe; }
    Currency RozdilUcetni() const { return m_rozdilUcetni; }
    Currency RozdilRozpoctovy() const { return m_rozdilRozpoctovy; }

private:
    void qrDfpFakturyBeforeOpen(TDataSet &ds);
    void qrDfpFakturyAfterOpen(TDataSet &ds);
    void qrDfpFakturyAfterScroll(TDataSet &ds);
    void qrDfpFakturyBeforeInsert(TDataSet &ds);
    void qrDfpFakturyNewRecord(TDataSet &ds);
    void qrDfpFakturyBeforeEdit(TDataSet &ds);
    void qrDfpFakturyBeforePost(TDataSet &ds);
    void qrDfpFakturyAfterPost(TDataSet &ds);
    void qrDfpFakturyAfterCancel(TDataSet &ds);
    void qrDfpFakturyBeforeDelete(TDataSet &ds);
    void qrDfpFakturyAfterDelete(TDataSet &ds);
    void dsDfpFakturyDataChange(TField *field);
    void dsDfpFakturyStateChange();
    void KontrolaPovinnychPolozek();
    void VychoziZakazka(TDataSet &ds);
    void KontrolaDat(TDataSet &ds, bool inserting);
    // The document chosen from eSpis (by its sid); empty when none is.
    Condition PodminkaDokumentu() const;
    // `dokumentZadany`: another invoice has the chosen document already.
    void KontrolaFakturyVESpisu(bool dokumentZadany);
    // The same number in the cost centre (another invoice of it); empty when there is no number.
    Condition PodminkaCislaFaktury() const;
    static KontrolaDuplicit::Faktura FakturaKeKontrole(TDataSet &ds);
    void KontrolaDuplicitKraje(const KontrolaDuplicit::Faktura &f, KontrolaDuplicit::Nalezene n, bool podleCisla);
    void ZaregistrovatVESpisu();
    void OznacitRegistraci(TDataSet &ds);
    // Cancels the invoice's document with the journal's mark around it; throws when the invoice
    // must stay.
    void ZrusitDokument(const QString &guid, qint64 sid);
    void ResetESpisOvladacu();
    void NastavPaticky();
    void NastavPovoleniDat();
    void NastavPovoleniStavu();
    void PouzitPovoleni();
    // Writes another user got in the way of, and the server's refusal of a sent invoice.
    void NastavOdmitnuteZapisy();
    void KontrolaAktualnostiPredZrusenim();

    Tdm &m_dm;
    FakturyEnabling m_enabling;

    bool m_obnovitPoUlozeni = false;
    bool m_neprejitNaKonec = false;
    bool m_raditFaktury = true;
    bool m_resyncPoChybe = false;
    bool m_obnovitPoSmazani = false;
    bool m_vlozenaFaktura = false;
    bool m_ulozitAdresu = false;
    bool m_povolitUpravuOdeslane = false;
    bool m_bezDuvoduSmazani = false; // the document is already cancelled (or never made)
    TDataSet::State m_stavPredUlozenim = TDataSet::State::Browse;
    Currency m_rozdilUcetni;
    Currency m_rozdilRozpoctovy;
    QString m_duvodSmazani;
};
