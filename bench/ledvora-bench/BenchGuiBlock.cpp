// How long the event loop goes unserved while the last whole year's invoice list of a big book opens through
// the data module, as the main window opens it: a 10 ms timer runs meanwhile and its worst lateness
// is the block. The open's own time is reported beside it, and both again for the same open read
// on this thread.
#include "BenchBook.h"
#include "Measure.h"

#include "data/Tdm.h"
#include "data/backend/DemoData.h"
#include "ui/main/FakturyDotaz.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {

constexpr int kRuns = 3;

int invoices()
{
    const int n = qEnvironmentVariableIntValue("LEDVORA_BENCH_INVOICES");
    return n > 0 ? n : 100000;
}

void guiBlock(const QString &engine)
{
    const QString name = QStringLiteral("gui-block-") + engine;
    BenchBook book;
    if (!book.start(engine, name, [](SqlBackend &b) {
            DemoData::Options o;
            o.invoices = invoices();
            o.centre = DemoData::kUserCentre;
            o.userName = QStringLiteral("bench");
            o.batch = 5000;
            DemoData::fill(b, o);
        }))
        return;
    std::unique_ptr<Tdm> tdm = book.dataModule();
    tdm->InterniInfo->Opravneni = 1;
    tdm->InterniInfo->VybraneStredisko = DemoData::kUserCentre;
    tdm->qrCAdresyUP->Open();
    tdm->qrT_Zamestnanci_Export->Open();
    TSqlDataSet &list = *tdm->qrDfpFaktury;
    const int year = QDate::currentDate().year() - 1; // a whole year, whatever the date
    // The last whole year, then the whole book; each the program's way (the worker), then the same
    // open read on this thread, in the same run.
    for (const auto &[onWorker, whole] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        list.Close();
        list.SetBaseCondition(whole ? Condition() : FakturyDotaz::Rok(year));
        list.SetLoadOnWorker(onWorker);
        std::vector<double> blocks, opens;
        for (int run = 0; run < kRuns + 1; ++run) { // the first run warms the caches
            list.Close();
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0, late = 0;
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            tick.setInterval(10);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                late = std::max(late, now - last - 10'000'000);
                last = now;
            });
            double openMs = 0;
            QEventLoop loop;
            QTimer::singleShot(25, [&] {
                QElapsedTimer t;
                t.start();
                list.Open();
                openMs = t.nsecsElapsed() / 1e6;
                QTimer::singleShot(25, &loop, &QEventLoop::quit);
            });
            last = clock.nsecsElapsed();
            tick.start();
            loop.exec();
            if (run > 0) {
                blocks.push_back(late / 1e6);
                opens.push_back(openMs);
            }
        }
        std::sort(blocks.begin(), blocks.end());
        std::sort(opens.begin(), opens.end());
        reportLine(name, QStringLiteral("%1 block=%2ms open=%3ms rows=%4 %5 invoices=%6 (medians of %7)")
                             .arg(onWorker ? QStringLiteral("worker") : QStringLiteral("in-thread"))
                             .arg(blocks[blocks.size() / 2], 0, 'f', 1)
                             .arg(opens[opens.size() / 2], 0, 'f', 1)
                             .arg(list.RecordCount())
                             .arg(whole ? QStringLiteral("book") : QStringLiteral("year=%1").arg(year))
                             .arg(invoices())
                             .arg(kRuns));
    }
}

} // namespace

static RegisterMeasure guiBlockMeasure{"gui-block", "the event loop's longest wait while the last whole year of a big book opens (ms)", [] {
    guiBlock(QStringLiteral("sqlite"));
    guiBlock(QStringLiteral("postgresql"));
}};
