#pragma once

#include "app/Currency.h"
#include "app/ProgressWindow.h"
#include "data/FakturyEnabling.h"
#include "data/MainWindowLink.h"
#include "data/dataset/TADODataSetPK.h"
#include "data/dataset/TADODataSetPK1.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TSqlDataSet.h"
#include "espis/TESpisStav.h"
#include "packages/TInterniInfo.h"

#include <QObject>
#include <QStringList>
#include <memory>

class CommandLine;
class CostCentrePicker;
class DirectoryService;
class DuvodSmazaniProvider;
struct SiteSettings;

// The central data module: the connection, every dataset of the invoice register and the state of
// the run (who the user is, the cost centre, the rights, the eSpis server lists, the flags of the
// invoice rules). One instance, `dm`, lives from program entry to program end.
class Tdm : public QObject
{
    Q_OBJECT
public:
    explicit Tdm(TADODatabaseNoActive::Factory connectionFactory, QObject *parent = nullptr);
    ~Tdm() override;

    // Start-up up to the opened code tables. Every refusal shows its message and throws
    // ETerminateProgram; other failures (connection, a dataset) propagate to the error handler.
    void dmCreate(const CommandLine &keys, DirectoryService &directory, const QString &osAccount,
                  const SiteSettings &site);
    void dmDestroy();

    void NastavPrava();
    void VyberStrediska();
    void dbFakturyLogin(TADODatabaseNoActive &connection);
    QString GetPlneJmenoZamestnance(int osc);
    QString GetNewId();

    // Windows plug in here; without them the steps that need them are skipped.
    CostCentrePicker *StrediskoPicker = nullptr;
    ProgressWindow *SplashForm = nullptr; // hidden before the picker and the version message
    std::function<void()> OpenFaktury;    // the main window reopens the invoice list
    MainWindowLink *MainWindow = nullptr;  // the main window's side of the invoice rules
    DuvodSmazaniProvider *DuvodSmazaniDialog = nullptr; // asks for the reason of a deletion

    // Invoice operations.
    void RefreshFaktura();
    bool ExistujeCisloFaktury();
    // Whether the table has a row that meets the condition (rendered with bound values).
    bool RecordExists(const QString &table, const Condition &condition);
    static bool HodnotaZmenena(const TField *field);
    void SetriditFaktury();
    // The invoice amount minus the sums of its loaded items, into RozdilUcetni and RozdilRozpoctovy
    // (the main window calls it when it refreshes the item link labels).
    void SpoctiRozdily();

    // Enabling of the main window's invoice commands, recomputed on every change.
    FakturyEnabling Enabling;
    bool ESpisPripraven() const;
    // Recomputes and applies all of it (e.g. after the eSpis login changed).
    void AktualizujPovoleni();

    // The invoice catalogue on the server.
    QString Katalog = QStringLiteral("Dravek");

    // The run.
    QString UserName;
    int StrediskoCislo = 0;
    std::unique_ptr<TInterniInfo> InterniInfo;
    QString Opravneni;
    // eSpis of the run: URL and Skol keys, server lists (EspisUrls, ProdukcniUrls, SkolniUrls),
    // SkolniVerze, the wait window OknoPrubehu, HttpKlient and the client ESpis.
    TESpisStav Espis;
    QString DuvodSmazani;
    bool PovolitUpravuOdeslane = false;

    // Flags of the invoice rules.
    bool ObnovitPoUlozeni = false;
    bool NeprejitNaKonec = false;
    bool RaditFaktury = true;
    bool ResyncPoChybe = false;
    bool ObnovitPoSmazani = false;
    bool VlozenaFaktura = false;
    bool UlozitAdresu = false;
    TDataSet::State StavPredUlozenim = TDataSet::State::Browse;
    Currency RozdilUcetni;
    Currency RozdilRozpoctovy;

    // Connection and datasets.
    TADODatabaseNoActive *dbFaktury;

    TADODataSetPK1 *qrDfpFaktury;
    TADODataSetPK1 *qrDfpFakturyUcetniPolozky;
    TADODataSetPK1 *qrDfpFakturyRozpoctovePolozky;
    TADODataSetPK *qrDfpKontaktniAdresy;

    TSqlDataSet *qrCfpStrediska, *qrCfpStrediskaText, *qrCfpUcty, *qrCfpUctyText, *qrCfpTypyCinnosti,
        *qrCfpTypyCinnostiText, *qrCfpZdrojeFinancovani, *qrCfpZdrojeFinancovaniText, *qrCfpRozpoctoveJednotky,
        *qrCfpParagrafy, *qrCfpRozpoctovePolozky, *qrCfpTypyPraci, *qrCfpAkce, *qrCfpUctyTisk,
        *qrCZakazkyFaktury, *qrCZakazkyFakturyNabidka, *qrCPsc;

    TSqlDataSet *qrCAdresyUP, *qrCAdresyUPKraj, *qrT_Utvar, *qrVedouciPobocky, *qrVedouciKraje,
        *PfpZamestnanciKraje, *qrT_Zamestnanci_Export, *PfpNabidkaStredisek;

    TSqlDataSet *qrSTiskoveSestavy, *qrSTiskoveSestavyNapovedaFileName;

    // Cover sheets: the candidates, the invoices to print and their items.
    TSqlDataSet *qrPruvodniListFaktury, *qrPruvodniListFakturyTisk, *qrPruvodniListFakturyTiskUcetniPolozky,
        *qrPruvodniListFakturyTiskRozpoctovePolozky;
    TDataSource *dsPruvodniListFakturyTisk;

    TDataSource *dsDfpFaktury, *dsDfpFakturyUcetniPolozky, *dsDfpFakturyRozpoctovePolozky, *dsDfpKontaktniAdresy,
        *dsCAdresyUP, *dsPfuNabidkaStredisek, *dsCZakazkyFakturyNabidka, *dsPfpZamestnanciKraje,
        *dsT_Zamestnanci_Export, *dsCPsc;

    // The datasets start-up opens, in their order.
    QList<TSqlDataSet *> StartupDatasets() const;
    SqlBackend *Backend() const { return dbFaktury->Backend(); }

private:
    void CreateDatasets();
    TSqlDataSet *Query(const QString &name, const QString &sql, bool codeTable);
    void qrCAdresyUPBeforeOpen(TDataSet &ds);

    // Invoice rules.
    void ConnectFakturyEvents();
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
    void KontrolaFakturyVESpisu();
    void ZaregistrovatVESpisu();
    void ResetESpisOvladacu();
    void NastavPaticky();
    void NastavPovoleniDat();
    void NastavPovoleniStavu();
    void PouzitPovoleni();
    bool Odeslana() const;
    [[noreturn]] void Odmitnout(const QString &text);

    // Item rules.
    void ConnectPolozkyEvents();
    void PolozkyBeforeInsert(const QString &otazka);
    void PolozkyZamekOdeslane();
    void PolozkyAfterChange(TADODataSetPK1 &items, bool refreshItems);
    void qrDfpFakturyUcetniPolozkyNewRecord(TDataSet &ds);
    void qrDfpFakturyRozpoctovePolozkyNewRecord(TDataSet &ds);
    void PolozkyBeforePost(TDataSet &ds, MainWindowLink::Grid grid);

    bool m_bezDuvoduSmazani = false; // the document is already cancelled (or never made)

    QString m_login;
    QString m_password;
};

// The program's data module (null until created).
extern Tdm *dm;
