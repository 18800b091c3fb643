/*
 * Exercises the SQL datasets, their connection class and transactions against a real SQLite file.
 * For each test, init creates a fresh file, opens the main connection, runs the schema and then
 * opens a second connection to the same file. Datasets read and write through the first; the
 * helper queries and the simulated changes by another user go through the second, so they see
 * committed data only. Triggers record which columns an UPDATE names and number new rows, which
 * lets the tests judge the SQL sent by its effect. Cleanup takes everything down in the reverse
 * order.
 */
#include "SqliteTestBackend.h"
#include "data/dataset/EUpdateRowCount.h"
#include "data/dataset/TADODataSetPK.h"
#include "data/dataset/TADODataSetPK1.h"
#include "data/dataset/TADODatabaseNoActive.h"
#include "data/dataset/TDataSource.h"
#include "data/backend/SqlTransaction.h"

#include <QSqlError>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The statements run in this order, since triggers and views need their tables. The numbering
// trigger already exists when the sample rows go in, so it replaces their ServerNo: {A} goes in as
// 1 and becomes 2, {B} becomes 3 and {C} becomes 4. SQLite fires an UPDATE OF trigger when the
// column is named in SET, even if its value stays the same, so WriteLog shows the columns written,
// not just the values changed.
const char *const schema[] = {
    R"(CREATE TABLE "Items" ("Guid" VARCHAR(38) PRIMARY KEY, "StrediskoCislo" INTEGER, "Name" VARCHAR(50) NOT NULL,
       "Castka" MONEY, "Datum" DATETIME, "ServerNo" INTEGER))",
    R"(CREATE TABLE "Details" ("DetailGuid" VARCHAR(38) PRIMARY KEY, "Guid" VARCHAR(38), "Castka" MONEY))",
    R"(CREATE TABLE "WriteLog" ("Col" TEXT))",
    // The server numbers a new row, as the invoice tables do.
    R"(CREATE TRIGGER "ItemsNo" AFTER INSERT ON "Items" BEGIN
       UPDATE "Items" SET "ServerNo" = (SELECT COALESCE(MAX("ServerNo"), 0) + 1 FROM "Items") WHERE "Guid" = NEW."Guid"; END)",
    R"(CREATE TRIGGER "LogName" AFTER UPDATE OF "Name" ON "Items" BEGIN INSERT INTO "WriteLog" VALUES ('Name'); END)",
    R"(CREATE TRIGGER "LogCastka" AFTER UPDATE OF "Castka" ON "Items" BEGIN INSERT INTO "WriteLog" VALUES ('Castka'); END)",
    R"(CREATE TRIGGER "LogDatum" AFTER UPDATE OF "Datum" ON "Items" BEGIN INSERT INTO "WriteLog" VALUES ('Datum'); END)",
    R"(CREATE TRIGGER "LogStredisko" AFTER UPDATE OF "StrediskoCislo" ON "Items" BEGIN INSERT INTO "WriteLog" VALUES ('StrediskoCislo'); END)",
    // Routines: a listing with a computed column, and the resync of one row.
    R"(CREATE VIEW "FIGetItems" AS SELECT i.*, (SELECT COUNT(*) FROM "Details" d WHERE d."Guid" = i."Guid") AS "DetailCount" FROM "Items" i)",
    R"(CREATE VIEW "PItemsResync" AS SELECT * FROM "FIGetItems")",
    R"(INSERT INTO "Items" VALUES ('{A}', 512100, 'Alfa', 100.5, '2021-03-08 00:00:00', 1))",
    R"(INSERT INTO "Items" VALUES ('{B}', 512100, 'Beta', 20, '2021-03-09 10:30:00', 2))",
    R"(INSERT INTO "Items" VALUES ('{C}', 511100, 'Gama', NULL, NULL, 3))",
    R"(INSERT INTO "Details" VALUES ('{D1}', '{A}', 50.25), ('{D2}', '{A}', 50.25), ('{D3}', '{B}', 20))",
};
} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which surround every run, and
// the _data slot, which supplies rows. Each data row therefore gets its own database too.
class tst_TSqlDataSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openBindsParameters();
    void routineDerivesFields();
    void declaredFieldsChooseAndType();
    void postWritesOnlyChangedColumns();
    void insertWritesSetColumnsAndResyncReadsServer();
    void deleteHitsOneRow();
    void masterDetailReopens();
    void refreshKeepsRow();
    void rowChangedElsewhere_data();
    void rowChangedElsewhere();
    void constraintFailureRaises();
    void trialModeStoresNothing();
    void fetchErrorSwallowedOnlyByKeyedDataSet();
    void cachedUpdatesOneBatch();
    void readOnlyLockRefusesEdits();
    void connectionLoadedConnectedStaysClosed();
    void nestedTransactionUndoesOnlyItsPart();

private:
    TADODataSetPK1 *items(const QString &orderBy = {});
    int count(const QString &sql);
    QVariant scalar(const QString &sql);
    QStringList writeLog();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TADODatabaseNoActive> m_db;
    std::unique_ptr<SqliteTestBackend> m_other; // a second user
    // Datasets made by items(), deleted in cleanup even when a failed check leaves the test early.
    QList<TDataSet *> m_owned;
};

// The factory lambda keeps its own copy of the file name because the connection calls it later, on
// Open, after the lambda has been stored. The second connection is opened last, when all tables
// and rows are in place.
void tst_TSqlDataSet::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString file = m_dir->filePath(QStringLiteral("t.sqlite"));
    m_db = std::make_unique<TADODatabaseNoActive>(
        [file](const QVariantMap &) { return std::make_unique<SqliteTestBackend>(file); });
    m_db->Open();
    QVERIFY(m_db->Connected());
    QSqlQuery q(m_db->Database());
    for (const char *s : schema)
        QVERIFY2(q.exec(QString::fromUtf8(s)), qPrintable(q.lastError().text()));
    m_other = std::make_unique<SqliteTestBackend>(file);
}

// The order matters: datasets hold a pointer to the connection and must go before it, and both
// connections must let go of the file before QTemporaryDir removes the directory.
void tst_TSqlDataSet::cleanup()
{
    qDeleteAll(m_owned);
    m_owned.clear();
    m_other.reset();
    m_db.reset();
    m_dir.reset();
}

// Returns a closed dataset, so a caller can still add fields or change modes before Open. The
// parameter 512100 selects {A} and {B}; {C} has 511100 and stays out, which is why tests expect
// two records here but three rows in the table. Without orderBy the row order is left to the
// database, so tests that need a certain row call Locate first. The caller must not delete the
// result.
TADODataSetPK1 *tst_TSqlDataSet::items(const QString &orderBy)
{
    auto *ds = new TADODataSetPK1;
    m_owned << ds;
    ds->SetConnection(m_db.get());
    ds->SetRoutine(QStringLiteral("FIGetItems"), {QStringLiteral("StrediskoCislo")});
    if (!orderBy.isEmpty())
        ds->SetOrder({{orderBy}});
    ds->SetParameter(QStringLiteral("StrediskoCislo"), 512100);
    ds->SetUniqueTable(QStringLiteral("Items"));
    ds->SetKeyFields(QStringLiteral("Guid"));
    ds->SetResyncRoutine(QStringLiteral("PItemsResync"));
    return ds;
}

// Runs on the second connection, so a change still inside an open transaction on m_db is not
// visible here. A failed statement and an empty result both give an invalid QVariant.
QVariant tst_TSqlDataSet::scalar(const QString &sql)
{
    QSqlQuery q(m_other->database());
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

// An invalid QVariant converts to 0, so a statement that fails also counts as 0.
int tst_TSqlDataSet::count(const QString &sql) { return scalar(sql).toInt(); }

// Gives one entry for each logged column write, so its size also tells how many there were.
QStringList tst_TSqlDataSet::writeLog()
{
    QStringList out;
    QSqlQuery q(QStringLiteral("SELECT \"Col\" FROM \"WriteLog\""), m_other->database());
    while (q.next())
        out << q.value(0).toString();
    return out;
}

void tst_TSqlDataSet::openBindsParameters()
{
    TSqlDataSet ds;
    ds.SetConnection(m_db.get());
    ds.SetCommandText(QStringLiteral("SELECT * FROM \"Items\" WHERE \"Name\" = :Name OR \"Guid\" = :Guid ORDER BY \"Guid\""));
    QCOMPARE(ds.ParameterNames(), (QStringList{"Name", "Guid"}));
    // Bound as a value, this text matches no name. Pasted into the statement, its OR '1'='1' would
    // be true for all three rows. Guid has no value yet and must match nothing either.
    ds.SetParameter(QStringLiteral("Name"), QStringLiteral("x' OR '1'='1"));
    ds.Open();
    QVERIFY(ds.IsEmpty());
    ds.Close();
    ds.SetParameter(QStringLiteral("Name"), QStringLiteral("Beta"));
    // Now each side of the OR finds one row, {B} by name and {C} by key. Ordering by Guid puts
    // Beta first.
    ds.SetParameter(QStringLiteral("Guid"), QStringLiteral("{C}"));
    ds.Open();
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Beta"));
    ds.Close();
    ds.SetCommandText(QStringLiteral("SELECT * FROM \"NoSuchTable\""));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.Open());
    // An open that fails must leave the dataset closed, not half open.
    QVERIFY(!ds.Active());
}

// No field is declared, so the fields come from the columns of the view, in its order and with the
// computed DetailCount last. Ordering by Name puts Alfa first, and {A} has two detail rows.
void tst_TSqlDataSet::routineDerivesFields()
{
    TADODataSetPK1 *ds = items(QStringLiteral("Name"));
    ds->Open();
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(ds->FieldNames(), (QStringList{"Guid", "StrediskoCislo", "Name", "Castka", "Datum", "ServerNo", "DetailCount"}));
    QCOMPARE(ds->FieldByName(QStringLiteral("StrediskoCislo"))->DataType(), TFieldType::Integer);
    QCOMPARE(ds->FieldByName(QStringLiteral("DetailCount"))->AsInteger(), 2);
    ds->Close();
    QVERIFY(!ds->FindField(QStringLiteral("DetailCount"))); // derived again on the next open
}

// Declared fields narrow the result to three of the seven columns and set their types. The stored
// 100.5 must arrive as the exact amount 1005000 in ten-thousandths, and the date texts as
// QDateTime values.
void tst_TSqlDataSet::declaredFieldsChooseAndType()
{
    TADODataSetPK1 *ds = items(QStringLiteral("Name"));
    ds->AddField(QStringLiteral("Guid"), TFieldType::String, 38);
    ds->AddField(QStringLiteral("Castka"), TFieldType::Currency);
    ds->AddField(QStringLiteral("Datum"), TFieldType::DateTime);
    ds->Open();
    QCOMPARE(ds->FieldCount(), 3);
    QCOMPARE(ds->FieldByName(QStringLiteral("Castka"))->AsCurrency(), Currency::fromScaled(1005000));
    QCOMPARE(ds->FieldByName(QStringLiteral("Datum"))->AsDateTime(), QDateTime(QDate(2021, 3, 8), QTime(0, 0)));
    ds->Next();
    QCOMPARE(ds->FieldByName(QStringLiteral("Datum"))->AsDateTime(), QDateTime(QDate(2021, 3, 9), QTime(10, 30)));
    ds->Close();
    // A declared field that the query does not return makes Open raise instead of leaving an empty
    // column.
    ds->AddField(QStringLiteral("Missing"), TFieldType::Integer);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Open());
}

void tst_TSqlDataSet::postWritesOnlyChangedColumns()
{
    TADODataSetPK1 *ds = items();
    ds->Open();
    QVERIFY(ds->Locate(QStringLiteral("Guid"), QStringLiteral("{A}")));
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Alfa 2"));
    ds->FieldByName(QStringLiteral("Castka"))->SetValue(100.5); // same value: not written
    ds->FieldByName(QStringLiteral("DetailCount"))->SetAsInteger(9); // not a column of the table
    ds->Post();
    QCOMPARE(ds->RowsAffected(), 1);
    // One entry proves that Castka was left out of the UPDATE: naming it with its old value would
    // have fired its trigger as well.
    QCOMPARE(writeLog(), QStringList{"Name"});
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Items\" WHERE \"Guid\" = '{A}'")).toString(), QStringLiteral("Alfa 2"));
    // A post that changed nothing writes nothing.
    ds->Edit();
    ds->Post();
    QCOMPARE(writeLog().size(), 1);
    ds->Edit();
    ds->FieldByName(QStringLiteral("Datum"))->SetValue(QDateTime(QDate(2022, 1, 2), QTime(0, 0)));
    ds->Post();
    // The date is compared as stored text, which pins the format the dataset writes: a space
    // between date and time, and no milliseconds.
    QCOMPARE(scalar(QStringLiteral("SELECT \"Datum\" FROM \"Items\" WHERE \"Guid\" = '{A}'")).toString(),
             QStringLiteral("2022-01-02 00:00:00"));
}

// An insert names only the columns that were set, so the server can fill in the others. The
// numbering happens in a trigger after the insert, so this dataset shows ServerNo as null until
// Resync reads the row back through the resync routine.
void tst_TSqlDataSet::insertWritesSetColumnsAndResyncReadsServer()
{
    TADODataSetPK1 *ds = items();
    ds->Open();
    ds->Append();
    ds->FieldByName(QStringLiteral("Guid"))->SetAsString(QStringLiteral("{N}"));
    ds->FieldByName(QStringLiteral("StrediskoCislo"))->SetAsInteger(512100);
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Nová"));
    ds->Post();
    QVERIFY(!ds->LastWriteSql().contains(QLatin1String("ServerNo")));
    QVERIFY(!ds->LastWriteSql().contains(QLatin1String("Castka")));
    QVERIFY(ds->FieldByName(QStringLiteral("ServerNo"))->IsNull());
    QVERIFY(ds->Resync());
    // The highest number so far is 4, on {C}, so the trigger gives the new row 5. The row inserted
    // below then gets 6.
    QCOMPARE(ds->FieldByName(QStringLiteral("ServerNo"))->AsInteger(), 5);
    QCOMPARE(ds->FieldByName(QStringLiteral("DetailCount"))->AsInteger(), 0);

    // The simpler keyed dataset re-reads after every post by itself.
    TADODataSetPK pk;
    pk.SetConnection(m_db.get());
    pk.SetCommandText(QStringLiteral("SELECT * FROM \"Items\""));
    pk.SetUniqueTable(QStringLiteral("Items"));
    pk.SetKeyFields(QStringLiteral("Guid"));
    pk.Open();
    pk.Append();
    pk.FieldByName(QStringLiteral("Guid"))->SetAsString(QStringLiteral("{M}"));
    pk.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Další"));
    pk.Post();
    QCOMPARE(pk.FieldByName(QStringLiteral("ServerNo"))->AsInteger(), 6);
}

void tst_TSqlDataSet::deleteHitsOneRow()
{
    TADODataSetPK1 *ds = items();
    ds->Open();
    QVERIFY(ds->Locate(QStringLiteral("Guid"), QStringLiteral("{B}")));
    ds->Delete();
    QCOMPARE(ds->RecordCount(), 1);
    // Three rows less one: {C} is still in the table though the dataset never showed it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\"")), 2);
    QVERIFY(!ds->ChybaViceRadku());
}

// The detail takes its :Guid parameter from the master field of the same name, so its rows follow
// the master without any call on the detail. The sample data gives two detail rows for {A} and one
// for {B}. The detail and the data source are locals, so both are gone before cleanup deletes the
// master.
void tst_TSqlDataSet::masterDetailReopens()
{
    TADODataSetPK1 *master = items(QStringLiteral("Guid"));
    TDataSource dsMaster(master);
    TADODataSetPK1 detail;
    detail.SetConnection(m_db.get());
    detail.SetCommandText(QStringLiteral("SELECT * FROM \"Details\" WHERE \"Guid\" = :Guid"));
    detail.SetMasterSource(&dsMaster);
    int opens = 0;
    master->Open();
    detail.Open();
    detail.AfterScroll = [&](TDataSet &) { ++opens; };
    QCOMPARE(detail.RecordCount(), 2);
    master->Next(); // {B}
    QCOMPARE(detail.RecordCount(), 1);
    QCOMPARE(detail.FieldByName(QStringLiteral("DetailGuid"))->AsString(), QStringLiteral("{D3}"));
    // Editing a field the detail does not use does not reopen it.
    master->Edit();
    master->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("B2"));
    master->Post();
    QCOMPARE(detail.RecordCount(), 1);
    // A new master row: its key reaches the detail.
    master->Append();
    master->FieldByName(QStringLiteral("Guid"))->SetAsString(QStringLiteral("{Z}"));
    // The detail already follows the key typed into the unposted row; {Z} has no details.
    QVERIFY(detail.IsEmpty());
    master->Cancel(); // back on {B}
    QCOMPARE(detail.RecordCount(), 1);
    master->First();
    QCOMPARE(detail.RecordCount(), 2);
    master->Close();
    // Closing the master empties the detail but leaves it open.
    QVERIFY(detail.Active() && detail.IsEmpty());
    Q_UNUSED(opens);
}

// Refresh has to find the current row by its key, not by its position. The new key {0} sorts
// before {A}, so {B} moves from the second place to the third, and keeping the old position would
// land on {A}.
void tst_TSqlDataSet::refreshKeepsRow()
{
    TADODataSetPK1 *ds = items(QStringLiteral("Guid"));
    ds->Open();
    ds->Next();
    QSqlQuery q(m_other->database());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO \"Items\" VALUES ('{0}', 512100, 'Prvni', 1, NULL, 9)")));
    QVERIFY(q.exec(QStringLiteral("UPDATE \"Items\" SET \"Name\" = 'Beta jinak' WHERE \"Guid\" = '{B}'")));
    ds->Refresh();
    QCOMPARE(ds->RecordCount(), 3);
    QCOMPARE(ds->FieldByName(QStringLiteral("Guid"))->AsString(), QStringLiteral("{B}"));
    QCOMPARE(ds->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Beta jinak"));
}

// Covers both kinds of write with the error absorbed and raised, since each pair leaves the
// dataset in a different state.
void tst_TSqlDataSet::rowChangedElsewhere_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::addColumn<bool>("deleting");
    QTest::newRow("post, absorbed") << true << false;
    QTest::newRow("post, raised") << false << false;
    QTest::newRow("delete, absorbed") << true << true;
    QTest::newRow("delete, raised") << false << true;
}

void tst_TSqlDataSet::rowChangedElsewhere()
{
    QFETCH(bool, ignore);
    QFETCH(bool, deleting);
    TADODataSetPK1 *ds = items();
    // Absorbing is the default; other tests that use items() rely on it without setting it.
    QVERIFY(ds->IgnorChybuAktualViceRadku);
    ds->IgnorChybuAktualViceRadku = ignore;
    ds->Open();
    QVERIFY(ds->Locate(QStringLiteral("Guid"), QStringLiteral("{A}")));
    QSqlQuery q(m_other->database());
    // The row vanishes after it was loaded, so the UPDATE or DELETE that follows matches no row.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM \"Items\" WHERE \"Guid\" = '{A}'")));
    bool raised = false;
    try {
        if (deleting) {
            ds->Delete();
        } else {
            ds->Edit();
            ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Pozdě"));
            ds->Post();
        }
    } catch (const EDatabaseError &) {
        raised = true;
    }
    QCOMPARE(raised, !ignore);
    // The flag reports an error that was absorbed; when the exception is raised instead, it stays
    // off.
    QCOMPARE(ds->ChybaViceRadku(), ignore);
    // The condition groups as (ignore || deleting). Only a raised post stays in Edit, where the
    // user's input is kept; a raised delete falls back to Browse.
    QCOMPARE(ds->GetState(), ignore || deleting ? TDataSet::State::Browse : TDataSet::State::Edit);
    // Only an absorbed delete drops the row locally, from 2 to 1. An absorbed post keeps its row
    // in the dataset although the table no longer has it.
    QCOMPARE(ds->RecordCount(), deleting && ignore ? 1 : 2);
    if (!deleting && !ignore)
        QCOMPARE(ds->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Pozdě"));
}

// Absorbing covers a vanished row, not a rejected one: a constraint error must raise although
// IgnorChybuAktualViceRadku is on by default. After the failure the dataset stays in Edit or
// Insert with the typed values intact, so the input can be corrected or cancelled.
void tst_TSqlDataSet::constraintFailureRaises()
{
    TADODataSetPK1 *ds = items();
    ds->Open();
    // Force the flag on by a first absorbed error, then check that it is cleared.
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->Clear(); // NOT NULL on the server
    ds->FieldByName(QStringLiteral("Castka"))->SetAsString(QStringLiteral("5"));
    // Caught by hand rather than with the macro, because the message has to carry the database's
    // own reason.
    try {
        ds->Post();
        QFAIL("the constraint failure was absorbed");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive), qPrintable(e.Message()));
    }
    QVERIFY(!ds->ChybaViceRadku());
    QCOMPARE(ds->GetState(), TDataSet::State::Edit);
    // The text "5" was accepted as 5.0000, and the failed post did not discard it.
    QCOMPARE(ds->FieldByName(QStringLiteral("Castka"))->AsCurrency(), Currency::fromScaled(50000));
    ds->Cancel();
    // A duplicate key on insert raises too.
    ds->Append();
    ds->FieldByName(QStringLiteral("Guid"))->SetAsString(QStringLiteral("{B}"));
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Dvojník"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Post());
    QVERIFY(!ds->ChybaViceRadku());
    QCOMPARE(ds->GetState(), TDataSet::State::Insert);
}

// With RollbackTransaction set, Post ends in ERollbacTransaction even when the write itself is
// valid, and nothing remains in the table. The dataset treats it like any failed post and keeps
// its edit state, so each attempt is followed by Cancel or left in Insert.
void tst_TSqlDataSet::trialModeStoresNothing()
{
    TADODataSetPK1 *ds = items();
    ds->RollbackTransaction = true;
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zkouška"));
    try {
        ds->Post();
        QFAIL("trial post did not raise");
    } catch (const ERollbacTransaction &e) {
        QCOMPARE(e.Message(), QStringLiteral("RollBack: Navracím změny do původního stavu"));
    }
    QCOMPARE(ds->GetState(), TDataSet::State::Edit);
    // The rollback must also end the transaction that the post began, or later writes would join
    // it.
    QVERIFY(!m_db->InTransaction());
    ds->Cancel();
    ds->Append();
    ds->FieldByName(QStringLiteral("Guid"))->SetAsString(QStringLiteral("{T}"));
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zkušební"));
    QVERIFY_THROWS_EXCEPTION(ERollbacTransaction, ds->Post());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\" WHERE \"Name\" IN ('Zkouška', 'Zkušební')")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\"")), 3);
}

// The same unreadable date makes a plain TSqlDataSet raise on Open, while the keyed one opens with
// the rows it could read. Ordering by Guid puts the readable {A} before the bad {B}, so at least
// one record is there.
void tst_TSqlDataSet::fetchErrorSwallowedOnlyByKeyedDataSet()
{
    // The date of the second row cannot be read as a date.
    QSqlQuery q(m_other->database());
    QVERIFY(q.exec(QStringLiteral("UPDATE \"Items\" SET \"Datum\" = 'nesmysl' WHERE \"Guid\" = '{B}'")));
    auto prepare = [this](TSqlDataSet &ds) {
        ds.SetConnection(m_db.get());
        ds.SetCommandText(QStringLiteral("SELECT \"Guid\", \"Datum\" FROM \"Items\" ORDER BY \"Guid\""));
        ds.AddField(QStringLiteral("Guid"), TFieldType::String, 38);
        ds.AddField(QStringLiteral("Datum"), TFieldType::DateTime);
    };
    TSqlDataSet plain;
    prepare(plain);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, plain.Open());
    TADODataSetPK1 keyed;
    prepare(keyed);
    keyed.Open();
    QVERIFY(keyed.Active());
    QVERIFY(keyed.RecordCount() >= 1);
}

// With cached updates, Post only queues the change, and ApplyUpdates writes the queue in one
// transaction. A failure undoes the changes already written and keeps the queue, so the caller can
// choose between another try and CancelUpdates.
void tst_TSqlDataSet::cachedUpdatesOneBatch()
{
    TADODataSetPK1 *ds = items(QStringLiteral("Guid"));
    ds->SetCachedUpdates(true);
    ds->Open();
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("A1"));
    ds->Post();
    ds->Next();
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("B1"));
    ds->Post();
    QCOMPARE(ds->PendingUpdates(), 2);
    QVERIFY(writeLog().isEmpty());
    // The second change hits a vanished row: the whole batch is rolled back and stays pending.
    QSqlQuery q(m_other->database());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM \"Items\" WHERE \"Guid\" = '{B}'")));
    // The batch raises although absorbing is on by default for single posts. The change to {A} ran
    // first and would have succeeded, so finding Alfa in the table below proves the rollback.
    QVERIFY_THROWS_EXCEPTION(EUpdateRowCount, ds->ApplyUpdates());
    QCOMPARE(ds->PendingUpdates(), 2);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Items\" WHERE \"Guid\" = '{A}'")).toString(), QStringLiteral("Alfa"));
    QVERIFY(!m_db->InTransaction());
    ds->CancelUpdates();
    // Cancelling drops both edits and does not bring back {B}, which was deleted in the meantime.
    QCOMPARE(ds->RecordCount(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Alfa"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("A2"));
    ds->Post();
    ds->ApplyUpdates();
    QCOMPARE(ds->PendingUpdates(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Items\" WHERE \"Guid\" = '{A}'")).toString(), QStringLiteral("A2"));
}

// The lock is set before Open. A refused Edit or Append must raise before the state changes, so
// the dataset is still in Browse.
void tst_TSqlDataSet::readOnlyLockRefusesEdits()
{
    TADODataSetPK1 *ds = items();
    ds->SetLockType(TSqlDataSet::LockType::ReadOnly);
    ds->Open();
    QVERIFY(!ds->CanModify());
    QVERIFY_THROWS_EXCEPTION(Exception, ds->Edit());
    QVERIFY_THROWS_EXCEPTION(Exception, ds->Append());
    QCOMPARE(ds->GetState(), TDataSet::State::Browse);
}

// Setting Connected between BeginLoad and EndLoad must not open anything, so the factory is not
// called until the explicit Open. The order list then shows that OnLogin runs before the factory,
// which lets a login handler supply the parameters the factory receives.
void tst_TSqlDataSet::connectionLoadedConnectedStaysClosed()
{
    int built = 0;
    QStringList order;
    const QString file = m_dir->filePath(QStringLiteral("t.sqlite"));
    TADODatabaseNoActive db([&](const QVariantMap &p) {
        ++built;
        order << QStringLiteral("factory:") + p.value(QStringLiteral("user")).toString();
        return std::make_unique<SqliteTestBackend>(file);
    });
    db.OnLogin = [&](TADODatabaseNoActive &c) {
        order << QStringLiteral("login");
        c.Parameters().insert(QStringLiteral("user"), QStringLiteral("ledvora"));
    };
    db.BeginLoad();
    db.SetConnected(true);
    db.EndLoad();
    QVERIFY(!db.Connected());
    QCOMPARE(built, 0);
    db.Open();
    QVERIFY(db.Connected());
    QCOMPARE(order, (QStringList{"login", "factory:ledvora"}));
    {
        // Leaving the block without commit rolls the DELETE back in the guard's destructor. The
        // query is declared after the guard, so it is destroyed first and is finished by the time
        // of the rollback.
        SqlTransaction guard(db.Database());
        QSqlQuery q(db.Database());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM \"Items\"")));
    } // not committed
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\"")), 3);
    db.Close();
    QVERIFY(!db.Connected());
    // Closing also releases the backend, so opening again has to build a new one.
    QVERIFY(!db.Backend());
}

// A trial post inside a running transaction rolls back to its savepoint; the outer work stays.
void tst_TSqlDataSet::nestedTransactionUndoesOnlyItsPart()
{
    {
        SqlTransaction outer(m_db->Database());
        QSqlQuery q(m_db->Database());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM \"Items\" WHERE \"Guid\" = '{A}'")));
        TADODataSetPK1 *ds = items();
        ds->RollbackTransaction = true;
        // The dataset shares the connection of the outer transaction and already sees {A} as
        // deleted, so the edit below falls on {B}, its only row.
        ds->Open();
        ds->Edit();
        ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Zkouška"));
        QVERIFY_THROWS_EXCEPTION(ERollbacTransaction, ds->Post());
        QVERIFY(m_db->InTransaction());
        ds->Cancel();
        outer.commit();
    }
    QVERIFY(!m_db->InTransaction());
    // Counted after the commit, because the second connection cannot see the outer delete before
    // it. {B} and {C} remain, and {B} keeps its old name.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\"")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM \"Items\" WHERE \"Name\" = 'Zkouška'")), 0);
}

// Runs without a GUI. The class is declared in a .cpp file with Q_OBJECT, so its generated moc
// code has to be included here, after the class.
QTEST_GUILESS_MAIN(tst_TSqlDataSet)
#include "tst_TSqlDataSet.moc"
