#pragma once

#include "app/Currency.h"
#include "app/ProgressWindow.h"
#include "data/MainWindowLink.h"
#include "data/backend/PreparedQuery.h"
#include "data/NullMainWindowLink.h"
#include "data/PravaReferenta.h"
#include "data/dataset/TADODataSetPK.h"
#include "data/dataset/TADODataSetPK1.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TSqlDataSet.h"
#include "espis/TESpisStav.h"
#include "packages/TInterniInfo.h"

#include <QObject>
#include <QSqlQuery>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CommandLine;
class CostCentrePicker;
class DirectoryService;
class DuvodSmazaniProvider;
class KontaktniAdresy;
class PravidlaFaktur;
class PravidlaPolozek;
struct SiteSettings;

// The central data module: the connection, every dataset of the invoice register and the state of
// the run (who the user is, the cost centre, the rights, the eSpis server lists). The rules of the
// invoices and of their items live in PravidlaFaktur and PravidlaPolozek, which it owns. One
// instance lives from program entry to program end.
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
    // Closes the book (its open datasets and the connection), runs `mezitim` and opens it again with
    // the same datasets; the invoice list is left to the main window. Reopens also when `mezitim`
    // throws, and passes the error on.
    void ZnovuOtevritKnihu(const std::function<void()> &mezitim);

    void NastavPrava();
    void VyberStrediska();
    void dbFakturyLogin(TADODatabaseNoActive &connection);
    QString GetPlneJmenoZamestnance(int osc);
    QString GetNewId();

    // Windows plug in here; without them the steps that need them are skipped.
    void SetStrediskoPicker(CostCentrePicker *picker) { m_strediskoPicker = picker; }
    // Hidden before the picker and the version message; the invoice list shows its own wait window
    // only while none is set.
    void SetSplashForm(ProgressWindow *splash) { m_splashForm = splash; }
    ProgressWindow *SplashForm() const { return m_splashForm; }
    // The main window reopens the invoice list.
    void SetOpenFaktury(std::function<void()> open) { m_openFaktury = std::move(open); }
    // The main window's side of the rules; null puts back the one that does nothing.
    void SetMainWindow(MainWindowLink *window) { m_mainWindow = window ? window : &m_bezOkna; }
    MainWindowLink &MainWindow() const { return *m_mainWindow; }
    // Asks for the reason of a deletion.
    void SetDuvodSmazaniDialog(DuvodSmazaniProvider *dialog) { m_duvodSmazaniDialog = dialog; }
    DuvodSmazaniProvider *DuvodSmazaniDialog() const { return m_duvodSmazaniDialog; }

    // The rules of the invoice dataset and of its items.
    PravidlaFaktur &Faktury() const { return *m_faktury; }
    // The user's saved addresses.
    KontaktniAdresy &Adresy() const { return *m_adresy; }

    // Whether the table has a row that meets the condition (rendered with bound values).
    bool RecordExists(const QString &table, const Condition &condition);
    // RecordExists as a run of a prepared query, to be sent with other lookups
    // (PreparedQuery::rowsOfEach): the record exists when it returns a row.
    PreparedQuery::Run RecordExistsRun(const QString &table, const Condition &condition);
    // The columns of the first row (by `order`) that meets the condition; empty when there is none.
    QVariantMap FirstRecord(const QString &table, const QStringList &columns, const Condition &condition,
                            const QStringList &order = {});
    // The latest year of receipt among the invoices of the chosen cost centre; 0 when it has none.
    int PosledniRokFaktur();
    bool ESpisPripraven() const;
    // Logs in to eSpis (the start-up timer, the connect command); after a successful login the
    // invoices an interrupted run left pending are settled (DokoncitESpis).
    void InitESpis();
    // Settles the invoices of the centre left between the book and eSpis and tells what was done;
    // the number of invoices settled or listed.
    int DokoncitESpis();

    // The invoice catalogue on the server.
    QString Katalog = QStringLiteral("Dravek");

    // The run.
    QString UserName;
    // The organisation's name of the site (the cover sheet's delivery address).
    QString NazevOrganizace;
    int StrediskoCislo = 0;
    std::unique_ptr<TInterniInfo> InterniInfo;
    qint64 SkenyLimit = 20LL * 1024 * 1024; // bytes of a scan at most (the site's ScanLimitMB)
    QString Opravneni;
    // eSpis of the run: URL and Skol keys, server lists (EspisUrls, ProdukcniUrls, SkolniUrls),
    // SkolniVerze, the wait window OknoPrubehu, HttpKlient and the client ESpis.
    TESpisStav Espis;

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

    // Cover sheets: the candidates, those left out while their change in eSpis is pending, the
    // invoices to print and their items.
    TSqlDataSet *qrPruvodniListFaktury, *qrPruvodniListFakturyCekajici, *qrPruvodniListFakturyTisk,
        *qrPruvodniListFakturyTiskUcetniPolozky, *qrPruvodniListFakturyTiskRozpoctovePolozky;
    TDataSource *dsPruvodniListFakturyTisk;

    TDataSource *dsDfpFaktury, *dsDfpFakturyUcetniPolozky, *dsDfpFakturyRozpoctovePolozky, *dsDfpKontaktniAdresy,
        *dsCAdresyUP, *dsPfuNabidkaStredisek, *dsCZakazkyFakturyNabidka, *dsPfpZamestnanciKraje,
        *dsT_Zamestnanci_Export, *dsCPsc;

    // The datasets start-up opens, in their order.
    QList<TSqlDataSet *> StartupDatasets() const;
    // The open backend; a connection found lost is reopened first.
    SqlBackend *Backend() const
    {
        dbFaktury->ReopenIfLost();
        return dbFaktury->Backend();
    }

private:
    // "SELECT <selectList> FROM <table> WHERE <condition> ORDER BY <orderBy> LIMIT 1" with bound
    // values: the row's values, empty when none came back. On PostgreSQL the text stays prepared.
    QVariantList SelectFirst(const QString &selectList, const QString &table, const Condition &condition,
                          const QString &orderBy);
    static QString SelectFirstText(const QString &selectList, const QString &table, const SqlCondition &where,
                                   const QString &orderBy);

    void CreateDatasets();
    // PostgreSQL: the clerk's rights in the book against the directory's; ends the program where
    // they disagree in a way that blocks the clerk. Nothing on SQLite.
    std::optional<PravaReferenta> OverPravaVKnize();
    [[noreturn]] void UkoncitPravaKnihy(const QString &text);
    TSqlDataSet *Query(const QString &name, const QString &sql, bool codeTable);
    void qrCAdresyUPBeforeOpen(TDataSet &ds);

    CostCentrePicker *m_strediskoPicker = nullptr;
    ProgressWindow *m_splashForm = nullptr;
    std::function<void()> m_openFaktury;
    NullMainWindowLink m_bezOkna;
    MainWindowLink *m_mainWindow = &m_bezOkna;
    DuvodSmazaniProvider *m_duvodSmazaniDialog = nullptr;
    // Destroyed before the datasets, so no signal of theirs reaches a rule being torn down.
    std::unique_ptr<PravidlaFaktur> m_faktury;
    std::unique_ptr<PravidlaPolozek> m_polozky;
    std::unique_ptr<KontaktniAdresy> m_adresy;

    QString m_login;
    QString m_password;
};
