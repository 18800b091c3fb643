#pragma once

#include "print/KnihaFaktur.h"
#include "print/PruvodniList.h"

#include <QDialog>
#include <QHash>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TComboBoxPrinter;
class TDBGrid;
class TDataSource;
class Tdm;

// "Průvodce tiskem průvodních listů faktur": six pages (Podminka, Datum, Seznam, Podepisuje,
// Tisk, Konec) with forward checks. The page "Tisk" builds the print set and chooses where it goes
// (a printer or a PDF file), "Konec" prints it, and the button "&Konec" marks the printed invoices
// as sent (PruvodniList). Messages go through dialogs(); widgets carry object names for the tests.
class TFPruvodcePruvodnListFaktura final : public QDialog
{
    Q_OBJECT
public:
    explicit TFPruvodcePruvodnListFaktura(Tdm &dm, QWidget *parent = nullptr);
    ~TFPruvodcePruvodnListFaktura() override;

    // The current page's name.
    QString Stranka() const;
    // Stand-ins of tests: the printer and the preview window.
    void SetTiskarna(PruvodniList::Tiskarna tiskarna) { m_logika.SetTiskarna(std::move(tiskarna)); }
    void SetPreviewer(ReportPreviewer *previewer) { m_previewer = previewer; }

    void Dalsi();
    void Zpet();
    void Konec();
    void reject() override; // Storno, Esc and closing ask first when something would be lost

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *StranaSDatem(const char *html, const QString &label, const char *name, QLineEdit **edit);
    QWidget *StranaSeznam();
    QWidget *StranaPodepisuje();
    QWidget *StranaTisk();
    QWidget *StranaKonec();
    QLineEdit *TextSPodpisem(QWidget *page, const char *name, PruvodniList::Text text);
    QWidget *RadekTextu(QLineEdit *edit, PruvodniList::Text text, bool vyberZamestnance);
    void UkazStranu(int index, bool dopredu);
    bool OpustitDopredu(int index);
    bool KontrolaPodpisu();
    void SestavTiskovouSadu();
    void UkazCekajici();
    bool DoPdf() const;
    bool KontrolaCile();
    void VyberPdfSoubor();
    void Tisk();
    void Nahled();
    void VyberVse();
    void VyberZamestnance(QLineEdit *jmeno, QLineEdit *funkce);
    PodpisyPruvodnihoListu Podpisy() const;

    Tdm &m_dm;
    PruvodniList m_logika;
    ReportPreviewer *m_previewer = nullptr;
    std::unique_ptr<ReportPreviewer> m_nahled;
    TDataSource *m_dsKandidati;
    QStackedWidget *pcPruvodce;
    QPushButton *bZpet, *bDalsi, *bKonec, *bStorno, *bNapoveda;
    QLineEdit *eDatumOd, *eDatumOdeslani;
    TDBGrid *DBGrid1;
    QLabel *lCekajici;
    bool m_zmeneno = false; // the clerk typed or picked a value
    QLineEdit *eVecnouDatum, *eVecnouJmeno, *eVecnouFunkce;
    QLineEdit *ePrikazceDatum, *ePrikazceJmeno, *ePrikazceFunkce, *ePrikazceStredisko;
    QRadioButton *rbTiskarna, *rbPdf;
    TComboBoxPrinter *cbPrinter;
    QLineEdit *ePdfSoubor;
    QSpinBox *ePocetKopii;
    QLabel *lVysledekTisku;
};
