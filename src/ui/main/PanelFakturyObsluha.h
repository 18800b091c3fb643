#pragma once

#include "data/KontaktniAdresy.h"

#include <QObject>
#include <QString>

class QKeyEvent;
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
    void aUlozAdresyFakturaExecute();
    void aPredvyplnovatDodavateleExecute();
    void DBDatumOdeslaniEditButtons0Click();
    void eCisloJednaciEditButtons0Click();
    void cbESpisClick();
    // The handling-employee picker; `prvni` starts its incremental search (null: none).
    void VyberPracovnika(QChar prvni);
    void ZvetsiPoznamku(bool priznak);
    void ZmensiPoznamku(bool priznak);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void DBDodavatelChange(const QString &text);
    bool DBDodavatelKeyDown(const QKeyEvent *key);
    bool ePoznamkaFaKeyDown(const QKeyEvent *key);
    // Copies a saved address into the invoice's supplier fields.
    void ZapisAdresu(const KontaktniAdresy::Adresa &a);
    void VyberAdresu();
    bool Upravuje() const;
    bool Aktivni() const;
    // Enables the two eSpis search buttons by the state of the boxes.
    void NastavHledaniESpis();

    Tdm &m_dm;
    TFMain &m_window;
    TPanelFaktura *m_panel;
    TDBGrid *m_grid;
    bool FVybranyText = false;
    QString FPosledniHodnota;
    bool FEnterPoznamka = false;
};
