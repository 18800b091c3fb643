#pragma once

#include "data/KontaktniAdresy.h"

#include <QObject>
#include <QString>

class QKeyEvent;
class TDBEdit;
class TDBGrid;
class Tdm;
class TFMain;
class TPanelFaktura;

// What the main window adds to the boxes of the invoice panel: the supplier completed from the
// user's saved addresses and browsed with Up and Down, saving supplier addresses, the prefill
// switch, the invoice refresh of the navigator, clearing the send date, the eSpis document
// search, the handling-employee picker and the enlargeable note.
class PanelFakturyObsluha : public QObject
{
    Q_OBJECT
public:
    PanelFakturyObsluha(Tdm &dm, TFMain &window, TPanelFaktura *panel, TDBGrid *gridFaktury);

    void aUlozAdresuFakturyExecute();
    // The supplier's DIČ and bank account known for the current invoice (read from a file): saved
    // with its address.
    void ZnameUdajeDodavatele(const QString &dic, const QString &ucet);
    void aUlozAdresyFakturaExecute();
    void aPredvyplnovatDodavateleExecute();
    void DBDatumOdeslaniEditButtons0Click();
    void eCisloJednaciEditButtons0Click();
    void cbESpisClick();
    // The handling-employee picker; `prvni` starts its incremental search (null: none).
    void VyberPracovnika(QChar prvni);
    void ZvetsiPoznamku(bool priznak);
    void ZmensiPoznamku(bool priznak);
    // The city and postal-code check on or off: the tool button's hint and image, and the two
    // boxes' completion and exit check.
    void NastavKontroluObcePsc(bool zapnout);
    bool KontrolaObcePsc() const { return FKontrolaObcePsc; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DBDodavatelChange(const QString &text);
    bool DBDodavatelKeyDown(const QKeyEvent *key);
    bool ePoznamkaFaKeyDown(const QKeyEvent *key);
    // Copies a saved address into the invoice's supplier fields.
    void ZapisAdresu(const KontaktniAdresy::Adresa &a);
    // Clears the supplier's address after a name that matches no saved one.
    void VymazAdresu();
    void VyberAdresu();
    bool Upravuje() const;
    bool Aktivni() const;
    // Enables the two eSpis search buttons by the state of the boxes.
    void NastavHledaniESpis();
    // The city and postal-code boxes: completion, their picker buttons and the check on leaving.
    void MestoPscChange(TDBEdit *box);
    void MestoPscButtonClick(TDBEdit *box);
    void MestoPscExit(TDBEdit *box);

    Tdm &m_dm;
    TFMain &m_window;
    TPanelFaktura *m_panel;
    TDBGrid *m_grid;
    bool FVybranyText = false;
    bool m_navrh = false; // the supplier box shows a proposed rest, selected
    QString FPosledniHodnota;
    QString m_identZAdresy; // the IČ the last chosen or proposed address wrote
    struct
    {
        QString guid, dic, ucet;
    } m_zname; // of the invoice `guid`
    bool FEnterPoznamka = false;
    bool FKontrolaObcePsc = true;
    bool m_kontrolaBezi = false; // an exit check is showing its picker or message
};
