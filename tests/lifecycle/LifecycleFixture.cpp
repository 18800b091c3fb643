/*
 * Builds the environment the invoice tests run in: a data module over a prepared book, logged in
 * to an eSpis, with the invoice dataset open. start() brings up its own book and simulator,
 * attach() takes both from elsewhere, and both finish in open(), which must succeed before the
 * other helpers touch dm. The helpers then work at two levels: set(), field() and appendInvoice()
 * go through the dataset, while sql() and scalar() go straight to the module's database
 * connection. Problems are reported to QTest here, so a caller that gets false only has to return.
 */
#include "LifecycleFixture.h"

#include "app/CommandLine.h"
#include "app/Exception.h"
#include "app/ProgramSettings.h"
#include "espis/ESpisStart.h"

#include <QSqlError>
#include <QTest>

void FakeMainWindow::ShowMissingItem(const MissingItem &item)
{
    // Recorded as well as shown, so a test can check the item itself or just the text that reached
    // the dialogs.
    missing.append(item);
    dialogs().error(item.text);
}

bool LifecycleFixture::start(const QString &e, bool withWindow)
{
    engine = e;
    if (!tdm.prepare(engine, 20))
        return false;
    if (!sim.start(2)) { // the second address for fail-over
        // qSkip is called directly because the QSKIP macro contains a plain return, which a
        // function returning bool cannot use.
        QTest::qSkip(qPrintable(QStringLiteral("eSpis simulator cannot start: ") + sim.errorString()), __FILE__, __LINE__);
        return false;
    }
    return open(sim.apiUrl(1), withWindow);
}

bool LifecycleFixture::attach(const QString &e, const ConnectionParameters &book, const QString &url)
{
    // The simulator member is not started on this path, so sim knows nothing of the documents
    // behind the given url.
    engine = e;
    tdm.useBook(engine, book);
    return open(url, true);
}

bool LifecycleFixture::open(const QString &url, bool withWindow)
{
    DefaultSettings();
    dm = tdm.create();
    try {
        dm->dmCreate(CommandLine::fromText(QStringLiteral("ledvora")), tdm.directory, QStringLiteral("clen"), tdm.site);
    } catch (const Exception &ex) {
        QTest::qFail(qPrintable(ex.Message()), __FILE__, __LINE__);
        return false;
    }
    // Client, timeouts, address and user all have to be in place before InitESpis, which is handed
    // this state to log in with.
    TESpisStav &s = dm->Espis;
    s.HttpKlient = std::make_unique<THttpKlient>();
    s.HttpKlient->ConnectTimeoutMs = 1000;
    s.HttpKlient->TimeoutMs = 1500;
    s.EspisUrls = {url};
    s.UserName = QStringLiteral("uzivatel");
    InitESpis(s);
    // Success is judged by the module's state; on failure the dialog texts collected so far become
    // the failure message.
    if (!dm->ESpisPripraven()) {
        QTest::qFail(qPrintable(QStringLiteral("eSpis login failed: ") + dialogs.texts().join(QLatin1Char('|'))),
                     __FILE__, __LINE__);
        return false;
    }
    // Drops whatever startup displayed, so that a test's dialog counts and texts start from
    // nothing.
    dialogs.clear();
    if (withWindow) {
        window = std::make_unique<FakeMainWindow>(*dm);
        dm->SetMainWindow(window.get());
    }
    dm->SetDuvodSmazaniDialog(&duvod);
    // The demonstration invoices are editable here; the sent lock has tests of its own.
    sql(QStringLiteral("UPDATE \"DfpFaktury\" SET \"DatumOdeslani\" = NULL"));
    // Opened after the UPDATE above, so the rows are loaded with their sent date already cleared.
    dm->qrDfpFaktury->Open();
    return true;
}

QVariant LifecycleFixture::field(const char *name) const { return dm->qrDfpFaktury->FieldByName(QLatin1String(name))->Value(); }

void LifecycleFixture::set(const char *name, const QVariant &value)
{
    dm->qrDfpFaktury->FieldByName(QLatin1String(name))->SetValue(value);
}

void LifecycleFixture::appendInvoice(const QString &cislo, bool zakazka)
{
    dm->qrDfpFaktury->Append();
    // The invoice is issued on 5.3.2024 and due 14 days later, on 19.3.2024. Its amount is scaled
    // by 10000, so 1210000 stands for 121.00.
    const QDateTime den(QDate(2024, 3, 5), QTime(0, 0));
    set("CisloFaktury", cislo);
    set("DatumVystaveniFaktury", den);
    set("DatumSplatnostiFaktury", den.addDays(14));
    set("Dodavatel", QStringLiteral("Stavby Klatovy s.r.o."));
    set("MestoDodavatele", QStringLiteral("Klatovy"));
    set("PscDodavatele", QStringLiteral("33901"));
    set("Predmet", QStringLiteral("Oprava střechy"));
    set("Castka", QVariant::fromValue(Currency::fromScaled(1210000)));
    set("Prilohy", 1);
    if (!zakazka)
        return;
    // Takes the lowest contract number that is not blocked; if there is none, scalar() gives a
    // null value and the field is set to an empty string.
    const QString free =
        scalar(QStringLiteral("SELECT MIN(\"SystemoveCisloVZ\") FROM \"CZakazkyFaktury\" WHERE \"Blocked\" = 0")).toString();
    set("SystemoveCisloVZ", free);
}

QString LifecycleFixture::postedInvoice(const QString &cislo)
{
    appendInvoice(cislo);
    dm->qrDfpFaktury->Post();
    // Read after Post, from the record the dataset then stands on.
    return field("FakturaGuid").toString();
}

QJsonArray LifecycleFixture::liveDocumentsOf(const QString &guid)
{
    QJsonArray out;
    for (const QJsonValue &v : sim.documents()) {
        const QJsonObject o = v.toObject();
        // A document counts as live unless its state is ZRUSENO, so a cancelled one with the same
        // ext_id is left out.
        if (o.value(QStringLiteral("ext_id")).toString() == guid
            && o.value(QStringLiteral("id_stavu_aktivity")).toString() != QLatin1String("ZRUSENO"))
            out.append(o);
    }
    return out;
}

QSqlQuery LifecycleFixture::sql(const QString &text, const QVariantList &values)
{
    QSqlQuery q(dm->Backend()->database());
    // qFail records the failure without leaving this function, so a query object is returned in
    // every case.
    if (!q.prepare(text))
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + q.lastError().text()), __FILE__, __LINE__);
    return q;
}

QVariant LifecycleFixture::scalar(const QString &text, const QVariantList &values)
{
    QSqlQuery q = sql(text, values);
    // No row gives an invalid QVariant, which converts to an empty string or zero.
    return q.next() ? q.value(0) : QVariant();
}
