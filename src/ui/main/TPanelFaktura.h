#pragma once

#include <QRect>
#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;
class TDataSource;
class TDBCheckBox;
class TDBCheckListBox;
class TDBCurrencyEdit;
class TDBDateTimeEditEhMinMax;
class TDBEdit;
class TDBKorvalHistoryComboBox;
class TDBLookupComboBox;
class TDBMemo;
class TDBNavigator;
class TDBNumberEdit;
class TDataSet;

// The "Faktura" tab: every box bound to a field of the invoice, with its label, hint, highlight
// tag and read-only flag.
class TPanelFaktura : public QWidget
{
    Q_OBJECT
public:
    TPanelFaktura(TDataSource *faktury, TDataSet *zakazky, QWidget *parent = nullptr);

    // Texts of the attachment list, item i for bit i of Prilohy.
    static QStringList PrilohyTexty();

private:
    // The main window drives some of the panel's controls; others find them by object name.
    friend class TFMain;
    friend class PanelFakturyObsluha;

    TDBEdit *eEvidencniCislo, *DBCisloFaktury, *eCisloJednaci, *eDokumentUID, *DBDodavatel, *DBMestoDodavatele,
        *DBVyberPSC, *DBCisloVerejneZakazky, *DBCisloObjednavky, *DBCisloAkceISU, *DBCisloSmlouvy, *DBVyrizovalOSC;
    TDBKorvalHistoryComboBox *DBUliceDodavatele, *DBIdent, *DBPredmet;
    TDBDateTimeEditEhMinMax *DBDatumPrijeti, *DBVystaveniFaktury, *DBDatumSplatnostiFaktury, *DBDatumOdeslani;
    TDBCurrencyEdit *DBCastka;
    TDBNumberEdit *DBPocetPriloh;
    TDBLookupComboBox *eCisloVerejneZakazky;
    TDBCheckListBox *DBPredano;
    TDBMemo *ePoznamkaFa;
    TDBCheckBox *DBFakturaObsahujePozastavku;
    QCheckBox *cbESpis, *cbUlozAdresuFaktury;
    QToolButton *tbKontrolaF, *tbZoomFa;
    QToolButton *bCisloFaktury;  // shows the invoices with the same number
    QToolButton *bDatumOdeslani; // clears the send date
    QToolButton *bCisloJednaci, *bDokumentUID; // eSpis document search
    // The note's place in the panel while it is enlarged.
    QRect FPoznamkaBounds;
    QWidget *FPoznamkaRodic = nullptr;
    QLabel *llUcetniPolozky, *llRozpoctovePolozky;
    TDBNavigator *Navigator;

    QHash<QWidget *, QLabel *> m_labels;
};
