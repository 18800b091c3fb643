#pragma once

#include "app/ProgressWindow.h"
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

    QString m_login;
    QString m_password;
};

// The program's data module (null until created).
extern Tdm *dm;
