// A new invoice posted on PostgreSQL through the data module as the main window posts it (the
// checks of the invoice number and of the same invoice in the region, the insert, the re-read of
// the numbered row), against the raw INSERT of the same row, which fires the same triggers.
#include "BenchBook.h"
#include "Measure.h"
#include "RoundTripCounter.h"

#include "app/Currency.h"
#include "data/backend/DirectSql.h"
#include "data/Tdm.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"
#include "espis/TESpis.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QUuid>
#include <libpq-fe.h>
#include <algorithm>
#include <utility>

namespace {

constexpr int kPosts = 20;

void postNewPg()
{
    const QString name = QStringLiteral("post-new-pg");
    BenchBook book;
    const bool started = book.start(QStringLiteral("postgresql"), name, [](SqlBackend &b) {
        DemoData::Options o;
        o.invoices = 50;
        o.centre = DemoData::kUserCentre;
        o.userName = QStringLiteral("bench");
        DemoData::fill(b, o);
    });
    if (!started)
        return;
    const std::unique_ptr<Tdm> tdm = book.dataModule(DemoData::kUserOsc);
    tdm->InterniInfo->Opravneni = 1;
    tdm->InterniInfo->VybraneStredisko = DemoData::kUserCentre;
    tdm->qrCAdresyUP->Open();
    tdm->qrT_Zamestnanci_Export->Open();
    // Logged in to eSpis (a new invoice needs it), the invoice not registered there.
    tdm->Espis.ESpis = std::make_unique<TESpis>();
    tdm->Espis.ESpis->PrihlasenAplikace = true;
    TSqlDataSet &list = *tdm->qrDfpFaktury;
    list.Open();

    PGconn *conn = DirectSql::postgresHandle(tdm->Backend()->database());
    const QDate today = QDate::currentDate();
    const QDateTime issued(today.addDays(-3), QTime(0, 0));
    double ours = 1e300, raw = 1e300, insert = 1e300;
    // A new invoice with what the clerk types (the new record fills the rest); the ms of the Append.
    const auto append = [&](int run) {
        QElapsedTimer t;
        t.start();
        list.Append();
        const double appendMs = t.nsecsElapsed() / 1e6;
        const std::pair<const char *, QVariant> typed[] = {
            {"CisloFaktury", QStringLiteral("BN-%1").arg(run)},
            {"Ident", QStringLiteral("25596641")},
            {"DatumVystaveniFaktury", issued},
            {"DatumSplatnostiFaktury", issued.addDays(14)},
            {"Dodavatel", QStringLiteral("Stavby Klatovy s.r.o.")},
            {"MestoDodavatele", QStringLiteral("Klatovy")},
            {"PscDodavatele", QStringLiteral("33901")},
            {"Predmet", QStringLiteral("Oprava střechy")},
            {"Castka", QVariant::fromValue(Currency::fromScaled(1210000 + 10000 * run))},
            {"Prilohy", 1},
        };
        for (const auto &[field, value] : typed)
            list.FieldByName(QLatin1String(field))->SetValue(value);
        return appendMs;
    };
    const auto posted = [&list] {
        if (list.GetState() != TDataSet::State::Browse || list.FieldByName(QStringLiteral("Cislo"))->AsInteger() <= 0)
            qFatal("post-new-pg: the invoice was not posted and numbered");
    };
    for (int run = 0; run < kPosts; ++run) {
        insert = std::min(insert, append(run));
        QElapsedTimer t;
        t.start();
        list.Post();
        ours = std::min(ours, t.nsecsElapsed() / 1e6);
        posted();

        const QByteArray guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toUtf8();
        const QByteArray centre = QByteArray::number(DemoData::kUserCentre), osc = QByteArray::number(DemoData::kUserOsc);
        const QByteArray received = today.toString(Qt::ISODate).toUtf8(), issue = issued.date().toString(Qt::ISODate).toUtf8();
        const QByteArray due = issued.date().addDays(14).toString(Qt::ISODate).toUtf8();
        const QByteArray number = QStringLiteral("BR-%1").arg(run).toUtf8();
        const QByteArray amount = QByteArray::number(1210000 + 10000 * run) + "e-4";
        const char *values[] = {guid.constData(), centre.constData(), osc.constData(), osc.constData(), received.constData(),
                                number.constData(), issue.constData(), due.constData(), amount.constData()};
        t.restart();
        PGresult *r = PQexecParams(
            conn,
            "INSERT INTO dbo.\"DfpFaktury\" (\"FakturaGuid\", \"StrediskoCislo\", \"VytvorilOSC\", \"ZmenilOSC\", "
            "\"DatumPrijeti\", \"ProgramId\", \"FakturaObsahujePozastavku\", \"SystemoveCisloVZ\", \"CisloFaktury\", "
            "\"Ident\", \"DatumVystaveniFaktury\", \"DatumSplatnostiFaktury\", \"Dodavatel\", \"MestoDodavatele\", "
            "\"PscDodavatele\", \"Predmet\", \"Castka\", \"Prilohy\", \"Cislo\") VALUES ($1, $2, $3, $4, $5, 37, false, "
            "'Nepodléhá VZ', $6, '25596641', $7, $8, 'Stavby Klatovy s.r.o.', 'Klatovy', '33901', 'Oprava střechy', $9, 1, 0)",
            9, nullptr, values, nullptr, nullptr, 0);
        raw = std::min(raw, t.nsecsElapsed() / 1e6);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            qFatal("post-new-pg raw: %s", PQerrorMessage(conn));
        PQclear(r);
    }
    report(name, ours, raw, QStringLiteral("append=%1ms posts=%2").arg(insert, 0, 'f', 1).arg(kPosts));

    // The requests of one more post, its statements kept from the posts before.
    append(kPosts);
    RoundTripCounter counter(tdm->Backend()->database());
    list.Post();
    const QStringList statements = counter.stop();
    posted();
    reportLine(QStringLiteral("post-new-roundtrips"), QStringLiteral("count=%1 engine=postgresql").arg(statements.size()));
    for (const QString &s : statements)
        reportLine(QStringLiteral("post-new-roundtrips"), QStringLiteral("  ") + s.simplified());
}

static RegisterMeasure postNew{"post-new-pg", "a new invoice posted on PostgreSQL as the main window posts it, against the raw INSERT", [] { postNewPg(); }};

} // namespace
