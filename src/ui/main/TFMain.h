#pragma once

#include "data/MainWindowLink.h"
#include "ui/forms/TFDialogNajdi.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class IntervalDateEdit;
class QCheckBox;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QSettings;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tdm;
class TDataSet;
class TDBGrid;
class TFNabidkaPredek;
class TFFormFiltrQ;
class ExportyHlavnihoOkna;
class TKorvalJvFormPlacement;
class PanelFakturyObsluha;
class TFNabidkaRozpoctovePolozky;
class TFNabidkaTypyPraci;
class TPanelFaktura;
class TPanelPolozky;
class TKorvalJvFormPlacement;

// The main window: the invoice book of the current cost centre. A tree of years, the title and
// the date interval, the read-only invoice grid, and under it the tabbed edit panel. Every command
// is an action (Akce(name)); the data module's rules reach the window through MainWindowLink.
class SkenyDock;

class TFMain : public QMainWindow, public MainWindowLink
{
    Q_OBJECT
public:
    explicit TFMain(Tdm &modul, QWidget *parent = nullptr);
    ~TFMain() override;

    // An action by its name ("NovaFaktura2", "aVyberUpF", …); nullptr for an unknown name.
    QAction *Akce(const QString &name) const;
    // Whether the user's rights allow an action (actions of features not built yet stay disabled
    // even when allowed).
    static bool PravoAkce(const QAction *action);

    // Caption and rights from the run state.
    void NastavPrava();
    void SetColor();
    // Recolours the data controls of every open window by the colour settings.
    void PrebarviOkna();

    // Grid layouts: each grid's own section and its designed layout in the section + "Vychozi".
    void NactiLayouty();
    void NactiLayoutMrizky(QSettings &storage, TDBGrid *grid);
    void ObnovLayoutMrizky(TDBGrid *grid); // "Výchozí nastavení mřížky"
    void aGridFakturyUlozLayoutExecute();  // saves all three grids
    static QString SekceLayoutu(const TDBGrid *grid);

    // Year tree, interval and the invoice list.
    void VytvorStrom();
    void PridejRokFaktury(int rok);
    static int RokVybranehoUzlu(const QTreeWidgetItem *node);
    void OpenFaktury();
    void NastavZkratky();
    void CreateFiltrFaktury();
    void DestroyFiltrFaktury();
    void RychlyFiltr(int column);
    void cbZapFClick();

    // eSpis login link.
    void PrihlasKESpis();
    void ZobrazStavPrihlaseni();

    // Commands.
    void NovaFaktura2Execute();
    void VymazatFakturu2Execute();
    void aVyberUpFExecute();
    void aZnovuFiltrujFakturyExecute();
    void SetFiltrFakturyExecute();
    void OnFiltrFakturyExecute();
    void DiagnostikaExecute(); // Ctrl+Q
    // Prints the invoice book (false) or shows it in the preview (true).
    void TiskFaktury(bool Preview);
    // The cover-sheet wizard; for the current invoice already sent, its sheet marked KOPIE.
    void PruvodcePruvodniListFaktura(bool aktualniFaktura);
    void DBCisloFakturyEditButtons0Click();

    // Public contract: the picker, leaving the box (false: refused, the focus stays), leaving the
    // plain number, and the comparisons of the chosen winner with the invoice's supplier.
    void eCisloVerejneZakazkyEditButtons0Click();
    bool eCisloVerejneZakazkyExit();
    void DBCisloVerejneZakazkyExit();
    void ZkontrolujDodavateleVZ(const QString &nazev);
    void ZkontrolujIcoVZ(const QString &ico);

    // MainWindowLink.
    void ShowMissingItem(const MissingItem &item) override;
    void ActivateTab(Tab tab) override;
    void FocusControl(Control control) override;
    bool ESpisChecked() const override;
    QString CisloJednaciText() const override;
    void ResetESpisControls() override;
    bool UlozAdresuChecked() const override;
    void UlozAdresuFaktury() override;
    void PrevzitUcetniPolozku() override;
    void SetVisibleRozsirenePolozkyOdeslano() override;
    void AktualizujOdkazyPolozek() override;
    void SetCastkaFooters(const QString &castka) override;
    void ZapnoutKontroluObcePsc() override;
    void SelectGridColumn(Grid grid, const QString &fieldName) override;
    void ApplyEnabling(const FakturyEnabling &state) override;

    // Pickers of the budget grid: a first character typed (or none from a button), by name or code.
    void VyberRozpoctovouPolozku(TDBGrid *grid, QChar prvni, bool podleNazvu);
    void VyberTypPrace(TDBGrid *grid, QChar prvni, bool podleNazvu);

    TFFormFiltrQ *FiltrFaktury() const { return FFiltrFaktury; }
    // The year chosen in the tree; -1 for the root (the last week of every year).
    int RokFaktur() const { return FRokFaktur; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The panel's control of a required field; nullptr for none.
    QWidget *OvladacPole(Control control) const;
    void FormCreate();
    void VytvorAkce();
    void VytvorMenu();
    void VytvorRozlozeni();
    void VytvorStavovyRadek();
    void TreeViewChange(QTreeWidgetItem *node);
    void VyberAktualniRok();
    // Year nodes after the last one up to rok; the current year's node (else the last one).
    void DoplnRoky(int rok);
    QTreeWidgetItem *UzelAktualnihoRoku() const;
    void NastavPodminkuRoku();
    void ObnovStav();
    void NastavStavFiltru();
    // "Historie změn" of the current invoice.
    void HistorieZmenExecute();
    void VytvorSkeny();
    QAction *Pridej(const char *name, const QString &caption, const QKeySequence &shortcut = {},
                    bool hotovo = true);
    // Runs a command; an error reaches the application's error handler.
    template <typename F>
    void Proved(F &&f);
    bool MuzeZavrit();
    void PridejSloupceFaktur();
    QColor BarvaRadku(int position) const;
    static void PrebarviPolozky(QWidget *container);

    // Item grids and the public contract box.
    void NastavMrizkyPolozek();
    void NastavVerejnouZakazku();
    QColor BarvaBunkyPolozky(const TDBGrid *grid, int position, int column) const;
    void navInsertBeforeAction(TDataSet *polozky, bool &suppress);
    void dbGridRozpoctovePolozkyEditButtonClick(int column);
    bool dbGridRozpoctovePolozkyKeyPress(int column, const QString &text);
    void dbGridRozpoctovePolozkyColEnter(int column);
    void dbGridRozpoctovePolozkyColExit(int column);
    void dbGridRozpoctovePolozkyColumns0EditButtons0Click();
    // The common steps of the two: filter the code table by the item's parent code, sort, locate,
    // show the picker and write or clear the item's code by the answer.
    void VyberZNabidky(TDBGrid *grid, TFNabidkaPredek *picker, TDataSet *codes, const QString &parentField,
                       const QString &codeField, QChar prvni, bool podleNazvu);
    // Opens a drop-down picker of the budget grid at its current cell; the answer.
    int ZobrazNabidkuUBunky(TFNabidkaPredek *picker, TDBGrid *grid);
    // The edit step of a picker's answer: edit when browsed and allowed; true when editing then.
    static bool UpravitPolozku(TDBGrid *grid);
    QList<TDBGrid *> Mrizky() const;
    void VytvorMenuMrizek();
    // The stored placement, else the designed size fitted to the screen and centred.
    void NactiUmisteni();
    void UlozUmisteni();

    // Controls (named as in the window's design; found by these object names).
    QMenuBar *tbxMenuFaktury;
    QToolBar *tbxToolBarFaktury;
    QLabel *lPrihlaseni;
    QTreeWidget *TreeView;
    QLabel *lNazevFaktur, *lFiltrF;
    IntervalDateEdit *eOdF, *eDoF;
    QCheckBox *cbZapF;
    TDBGrid *DBGridFaktury;
    QScrollArea *ScrollBox2;
    QTabWidget *pc;
    TPanelFaktura *PanelFaktura;
    PanelFakturyObsluha *m_obsluhaFaktury = nullptr; // what the invoice panel's boxes do
    ExportyHlavnihoOkna *m_exporty = nullptr;         // the commands that write files
    TKorvalJvFormPlacement *FormStorage; // section "Main": the input histories of the panel
    TPanelPolozky *PanelUcetni, *PanelRozpoctove;
    QWidget *tsFaktura, *tsUcetniPolozky, *tsRozpoctovePolozky;
    QLabel *lHint, *lStav, *lZaznam;
    QToolButton *TBXStatusFiltr;
    QSplitter *vgSplitter1, *vgSplitter3;
    QMenu *popupmenuFakrturyGrid, *popmenuToolbar;
    TKorvalJvFormPlacement *FormPlacement1;

    int FRokFaktur = -1;
    int FPredchoziRokFaktur = -1;
    quint16 FAktualniRok = 0;
    bool FOtevritPriZmene = true;
    QString FPuvodniTitulek;
    QString FSqlPruvodniList;

    SkenyDock *m_skeny = nullptr;
    Tdm &m_dm;
    QHash<QString, QAction *> m_akce;
    TFFormFiltrQ *FFiltrFaktury = nullptr;
    QPointer<TFNabidkaRozpoctovePolozky> FNabidkaRozpoctovePolozky;
    QPointer<TFNabidkaTypyPraci> FNabidkaTypyPraci;
    QTimer *Timer1, *TimerInitESpis;
    TFDialogNajdi::Hledani m_hledani; // the last search in the invoice grid, continued by F3
    bool m_zavirani = false;
};

// Creates the main window over the started data module (the program entry then shows it).
TFMain *createMainWindow(Tdm &dm);
