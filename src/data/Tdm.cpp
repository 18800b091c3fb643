#include "data/Tdm.h"

#include "data/KontaktniAdresy.h"

#include "LedvoraVersion.h"
#include "app/AppErrorHandler.h"
#include "app/ClerkPassword.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DirectoryService.h"
#include "app/Exception.h"
#include "app/SiteSettings.h"
#include "app/StartupIdentity.h"
#include "data/ConnectionParameterMap.h"
#include "data/ESpisObnova.h"
#include "data/HistorieZmen.h"
#include "data/PravaReferenta.h"
#include "data/PravidlaFaktur.h"
#include "data/PravidlaPolozek.h"
#include "data/TdmHooks.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DirectSql.h"
#include "data/backend/EDatabaseError.h"
#include "data/backend/PostgresStatements.h"
#include "espis/ESpisStart.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int kProgramId = 37;

QString outputOf(const QVariantMap &outputs, const QString &name)
{
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0
            || it.key().compare(QLatin1Char('@') + name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}

} // namespace

Tdm::Tdm(TADODatabaseNoActive::Factory connectionFactory, QObject *parent)
    : QObject(parent), dbFaktury(new TADODatabaseNoActive(std::move(connectionFactory), this))
{
    setObjectName(QStringLiteral("dm"));
    dbFaktury->setObjectName(QStringLiteral("dbFaktury"));
    dbFaktury->OnLogin = [this](TADODatabaseNoActive &c) { dbFakturyLogin(c); };
    CreateDatasets();
    m_faktury = std::make_unique<PravidlaFaktur>(*this);
    m_polozky = std::make_unique<PravidlaPolozek>(*this, *m_faktury);
    m_adresy = std::make_unique<KontaktniAdresy>(*this);
}

Tdm::~Tdm()
{
    dmDestroy();
}

TSqlDataSet *Tdm::Query(const QString &name, const QString &sql, bool codeTable)
{
    auto *ds = new TSqlDataSet(this);
    ds->setObjectName(name);
    ds->SetConnection(dbFaktury);
    ds->SetCommandText(sql);
    if (codeTable) {
        ds->SetForwardOnly(true);
        ds->SetLockType(TSqlDataSet::LockType::ReadOnly);
    }
    return ds;
}

QList<TSqlDataSet *> Tdm::StartupDatasets() const
{
    return {qrCAdresyUPKraj, qrCPsc, PfpZamestnanciKraje, qrT_Utvar, qrVedouciPobocky, qrVedouciKraje,
            qrDfpFakturyUcetniPolozky, qrCZakazkyFaktury, qrCfpStrediska, qrCfpStrediskaText, qrCfpUcty,
            qrCfpUctyText, qrCfpTypyCinnosti, qrCfpTypyCinnostiText, qrCfpZdrojeFinancovani,
            qrCfpZdrojeFinancovaniText, qrCfpAkce, qrCfpParagrafy, qrCfpRozpoctovePolozky, qrCfpRozpoctoveJednotky,
            qrCfpTypyPraci, qrDfpFakturyRozpoctovePolozky,
            // the list of the invoice's Vyrizoval lookup
            qrT_Zamestnanci_Export};
}

void Tdm::dmCreate(const CommandLine &keys, DirectoryService &directory, const QString &osAccount,
                   const SiteSettings &site)
{
    m_faktury->ZakazatUpravuOdeslane();
    Espis.SkolniVerze = false;

    const QString defaultServer = site.isPostgreSql()
        ? site.DatabaseServer
        : (site.DatabasePath.isEmpty() ? BackendFactory::defaultSqliteFile() : site.DatabasePath);
    const StartupIdentity id = StartupIdentity::determine(keys, directory, osAccount, defaultServer, &site);
    Espis.URL = id.URL;
    Espis.Skol = id.Skol;
    Opravneni = id.Opravneni;
    InterniInfo = std::make_unique<TInterniInfo>(id.Test);
    InterniInfo->Engine = site.DatabaseEngine;
    NazevOrganizace = site.OrganisationName;
    InterniInfo->Server = id.Server;
    InterniInfo->Osc = id.Osc;
    InterniInfo->Opravneni = id.Rights;
    InterniInfo->Trusted = id.Trusted;
    InterniInfo->Principal = id.Principal;
    UserName = id.UserName;
    Espis.UserName = id.UserName;
    StrediskoCislo = id.StrediskoCislo;
    m_login = site.DatabaseLogin;
    m_password = site.Secrets.DatabasePassword;
    SkenyLimit = qint64(site.ScanLimitMB) * 1024 * 1024;

    NastavPrava();

    if (site.isPostgreSql() && !id.Trusted && site.isClerkLogin()) {
        // The clerk's own role and password, asked once per run unless the clerk keeps it in a file.
        m_login = id.UserName;
        try {
            m_password = ClerkPassword::forRun(m_login, id.Server);
        } catch (const ETerminateProgram &) {
            throw;
        } catch (const Exception &e) {
            dialogs().error(e.Message());
            throw ETerminateProgram(1);
        }
    }

    dbFaktury->Open();
    Backend()->setArithAbort();
    const std::optional<PravaReferenta> prava = OverPravaVKnize();
    HistorieZmen(*Backend()).NastavitRelaci(InterniInfo->Osc, QStringLiteral(LEDVORA_PROGRAM_VERSION));

    InterniInfo->PlneJmeno = GetPlneJmenoZamestnance(InterniInfo->Osc);

    const QVariantMap version =
        Backend()->callProcedure(QStringLiteral("PGetLastVerzeDB"), {{QStringLiteral("ProgramId"), kProgramId}});
    const QString verzeDb = outputOf(version, QStringLiteral("VerzeDB"));
    const QString verzePrg = outputOf(version, QStringLiteral("VerzePrg"));
    if (verzeDb != QLatin1String(LEDVORA_DATABASE_VERSION)) {
        if (m_splashForm)
            m_splashForm->hide();
        dialogs().error(QStringLiteral("Tento program verze %1 je určen pro práci nad databází Faktur verze %2.\r\n"
                                       "Pravděpodobně selhala aktualizace, protože verze databáze Faktur je %3.\r\n"
                                       "Pro práci nad toto verzí databáze Faktur je určen program verze %4.'\r\n"
                                       "\r\nProsím kontaktujte autora programu.\r\nProgram bude ukončen.")
                            .arg(QStringLiteral(LEDVORA_PROGRAM_VERSION), QStringLiteral(LEDVORA_DATABASE_VERSION),
                                 verzeDb, verzePrg));
        dbFaktury->Close();
        throw ETerminateProgram(1);
    }

    VyberStrediska();
    if (prava && InterniInfo->VybraneStredisko != 0 && !prava->PovolujeStredisko(InterniInfo->VybraneStredisko))
        UkoncitPravaKnihy(QStringLiteral("Pro středisko %1 nemá role %2 v knize faktur oprávnění.\r\n"
                                         "O doplnění střediska požádejte správce knihy faktur.")
                              .arg(InterniInfo->VybraneStredisko)
                              .arg(prava->Role));

    for (TSqlDataSet *ds : StartupDatasets())
        ds->Open();

    // eSpis server lists; a failed fetch leaves the run without eSpis servers and HTTP client.
    Espis.OknoPrubehu.reset(createProgressWindow());
    AppErrorHandler::setProgressWindow(Espis.OknoPrubehu.get());
    if (!NacistServeryEspisu(Espis))
        return;
    m_faktury->ZapomenoutDuvodSmazani();
}

std::optional<PravaReferenta> Tdm::OverPravaVKnize()
{
    if (Backend()->engine() != SqlBackend::Engine::PostgreSql)
        return std::nullopt;
    const PravaReferenta p = PravaReferenta::nacist(*Backend());
    if (p.VlastnikKnihy)
        UkoncitPravaKnihy(QStringLiteral("Program se k databázi faktur přihlásil jako role %1, která knihu faktur vlastní "
                                         "(nebo za vlastníka smí jednat).\r\nReferenti se přihlašují vlastními rolemi, "
                                         "vlastník knihy slouží jen správě (příkaz ledvora-admin).")
                              .arg(p.Role));
    if (!p.Referent)
        UkoncitPravaKnihy(QStringLiteral("Role %1 není v knize faktur zapsána jako referent.\r\n"
                                         "O zápis požádejte správce knihy faktur.")
                              .arg(p.Role));
    if (p.Osc != InterniInfo->Osc)
        UkoncitPravaKnihy(QStringLiteral("Osobní číslo pracovníka je v adresáři %1, ale role %2 má v knize faktur "
                                         "osobní číslo %3.\r\nO opravu požádejte správce knihy faktur.")
                              .arg(InterniInfo->Osc)
                              .arg(p.Role)
                              .arg(p.Osc));
    if (!p.PovolujeStredisko(StrediskoCislo))
        UkoncitPravaKnihy(QStringLiteral("Pro středisko %1 z adresáře nemá role %2 v knize faktur oprávnění.\r\n"
                                         "O doplnění střediska požádejte správce knihy faktur.")
                              .arg(StrediskoCislo)
                              .arg(p.Role));
    // The stricter of the directory and the book: a clerk the book lets only read, reads.
    if (!p.Zapis && InterniInfo->Opravneni == 1) {
        InterniInfo->Opravneni = 2;
        NastavPrava();
    }
    return p;
}

void Tdm::UkoncitPravaKnihy(const QString &text)
{
    if (m_splashForm)
        m_splashForm->hide();
    dialogs().error(text + QStringLiteral("\r\n\r\nProgram bude ukončen."));
    dbFaktury->Close();
    throw ETerminateProgram(1);
}

void Tdm::ZnovuOtevritKnihu(const std::function<void()> &mezitim)
{
    QList<TDataSet *> otevrene;
    for (TDataSet *ds : findChildren<TDataSet *>())
        if (ds->Active() && ds != qrDfpFaktury)
            otevrene.append(ds);
    qrDfpFaktury->Close();
    for (auto it = otevrene.rbegin(); it != otevrene.rend(); ++it)
        (*it)->Close();
    dbFaktury->Close();
    auto otevrit = [&] {
        dbFaktury->Open();
        Backend()->setArithAbort();
        HistorieZmen(*Backend()).NastavitRelaci(InterniInfo ? InterniInfo->Osc : 0,
                                                QStringLiteral(LEDVORA_PROGRAM_VERSION));
        for (TDataSet *ds : otevrene)
            ds->Open();
    };
    try {
        mezitim();
    } catch (...) {
        otevrit();
        throw;
    }
    otevrit();
}

void Tdm::dmDestroy()
{
    if (dbFaktury)
        dbFaktury->Close();
    if (AppErrorHandler::progressWindow() == Espis.OknoPrubehu.get())
        AppErrorHandler::setProgressWindow(nullptr);
    Espis.OknoPrubehu.reset();
    InterniInfo.reset();
}

void Tdm::NastavPrava()
{
    m_faktury->VychoziPriznaky();

    const bool wasOpen = qrDfpFaktury->Active();
    qrDfpFaktury->Close();
    const quint8 rights = InterniInfo ? InterniInfo->Opravneni : 0;
    if (rights == 0) {
        dialogs().error(QStringLiteral("Nemáte oprávnění pro spuštění tohoto programu, \r\nprotože nejste zařazen/a "
                                       "ve skupině Ledvora v AD.\r\n\r\nPro udělení oprávnění zažádejte "
                                       "Bezpečnostního ředitele."));
        throw ETerminateProgram(1);
    }
    qrDfpFaktury->SetLockType(rights == 1 ? TSqlDataSet::LockType::Optimistic : TSqlDataSet::LockType::ReadOnly);
    if (wasOpen) {
        if (m_openFaktury)
            m_openFaktury();
        else
            qrDfpFaktury->Open();
    }
}

void Tdm::VyberStrediska()
{
    InterniInfo->VybraneStredisko = 0;
    struct Closer
    {
        TSqlDataSet *ds;
        ~Closer() { ds->Close(); }
    } closer{PfpNabidkaStredisek};

    PfpNabidkaStredisek->Close();
    PfpNabidkaStredisek->SetParameter(QStringLiteral("StrediskoCislo"), StrediskoCislo);
    PfpNabidkaStredisek->Open();
    InterniInfo->PocetStredisek = PfpNabidkaStredisek->RecordCount();
    if (InterniInfo->PocetStredisek == 1) {
        InterniInfo->VybraneStredisko = PfpNabidkaStredisek->FieldByName(QStringLiteral("UPCisloDlouhe"))->AsInteger();
    } else if (InterniInfo->PocetStredisek > 1) {
        if (!PfpNabidkaStredisek->Locate(QStringLiteral("UPCisloDlouhe"), StrediskoCislo))
            PfpNabidkaStredisek->First();
        if (m_splashForm)
            m_splashForm->hide();
        if (m_strediskoPicker && m_strediskoPicker->pick(*PfpNabidkaStredisek)) {
            InterniInfo->VybraneStredisko =
                PfpNabidkaStredisek->FieldByName(QStringLiteral("UPCisloDlouhe"))->AsInteger();
            InterniInfo->VybraneStrediskoNazev =
                PfpNabidkaStredisek->FieldByName(QStringLiteral("StrediskoNazev"))->AsString();
        }
    }
    qrCAdresyUP->Close();
    qrCAdresyUP->Open();
}

void Tdm::qrCAdresyUPBeforeOpen(TDataSet &)
{
    qrCAdresyUP->SetParameter(QStringLiteral("UPCisloDlouhe"), InterniInfo ? InterniInfo->VybraneStredisko : 0);
}

void Tdm::dbFakturyLogin(TADODatabaseNoActive &connection)
{
    connection.Parameters() =
        ConnectionParameterMap::toMap(InterniInfo->GetConnectionString(Katalog, m_login, m_password));
}

QString Tdm::GetPlneJmenoZamestnance(int osc)
{
    const QVariant v = Backend()->callFunction(QStringLiteral("FfpGetPlneJmenoZamestnace"), {osc});
    return v.isNull() ? QString() : v.toString().left(100);
}

QString Tdm::GetNewId() { return Backend()->newId(); }

bool Tdm::ESpisPripraven() const { return Espis.ESpis && Espis.ESpis->PrihlasenAplikace; }

int Tdm::PosledniRokFaktur()
{
    if (!qrCAdresyUP->Active() || qrCAdresyUP->IsEmpty())
        return 0;
    const QVariantList row = SelectFirst(QStringLiteral("MAX(\"DatumPrijeti\")"), QStringLiteral("DfpFaktury"),
                                         Condition::equal(QStringLiteral("StrediskoCislo"), ColumnType::Integer,
                                                          qrCAdresyUP->FieldByName(QStringLiteral("StrediskoCislo"))->Value()),
                                         {});
    if (row.isEmpty() || row[0].isNull())
        return 0;
    // A timestamp (PostgreSQL) or ISO text (SQLite).
    const QVariant v = row[0];
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        return v.toDate().year();
    return v.toString().left(4).toInt();
}


void Tdm::InitESpis()
{
    ::InitESpis(Espis);
    if (!ESpisPripraven())
        return;
    try {
        DokoncitESpis();
    } catch (const Exception &e) {
        dialogs().error(e.Message());
    }
}

int Tdm::DokoncitESpis()
{
    const int hotovo = ESpisObnova(*this).Proved();
    if (hotovo > 0 && qrDfpFaktury->Active())
        m_faktury->RefreshFaktura();
    return hotovo;
}

QVariantList Tdm::SelectFirst(const QString &selectList, const QString &table, const Condition &condition,
                              const QString &orderBy)
{
    const SqlCondition where = condition.toSql(dbFaktury->Engine());
    QSqlDatabase db = Backend()->database();
    const QString sql = SelectFirstText(selectList, table, where, orderBy);
    QVariantList row;
    if (PostgresStatements *kept = PostgresStatements::of(db)) {
        QString positional; // $1, $2 … in place of :c1, :c2 …
        QVariantList values;
        for (const QString &name : DirectSql::scanPlaceholders(sql, &positional))
            values << where.values.value(where.placeholders.indexOf(QLatin1Char(':') + name));
        if (kept->firstRow(positional.toUtf8(), values, &row))
            return row;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        EDatabaseError::raise(q.lastError(), db);
    for (qsizetype i = 0; i < where.placeholders.size(); ++i)
        q.bindValue(where.placeholders[i], where.values[i]);
    if (!q.exec())
        EDatabaseError::raise(q.lastError(), db);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
    return row;
}

QVariantMap Tdm::FirstRecord(const QString &table, const QStringList &columns, const Condition &condition,
                             const QStringList &order)
{
    const auto quoted = [](const QStringList &names) {
        QStringList q;
        for (const QString &n : names)
            q << QLatin1Char('"') + n + QLatin1Char('"');
        return q.join(QStringLiteral(", "));
    };
    const QVariantList values = SelectFirst(quoted(columns), table, condition, quoted(order));
    QVariantMap row;
    for (qsizetype i = 0; i < values.size() && i < columns.size(); ++i)
        row.insert(columns[i], values[i]);
    return row;
}

bool Tdm::RecordExists(const QString &table, const Condition &condition)
{
    return !SelectFirst(QStringLiteral("1"), table, condition, {}).isEmpty();
}

PreparedQuery::Run Tdm::RecordExistsRun(const QString &table, const Condition &condition)
{
    const SqlCondition where = condition.toSql(dbFaktury->Engine());
    return {&Backend()->prepared(SelectFirstText(QStringLiteral("1"), table, where, {})), where.values};
}

QString Tdm::SelectFirstText(const QString &selectList, const QString &table, const SqlCondition &where,
                             const QString &orderBy)
{
    return QStringLiteral("SELECT %1 FROM \"%2\"%3%4 LIMIT 1")
        .arg(selectList, table, where.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.sql,
             orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy);
}

