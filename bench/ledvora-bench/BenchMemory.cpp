// Peak resident memory of a program that opens the whole invoice book (every year of the cost
// centre) through the data module. The book is written by this process; the open runs in a child
// process of the same binary, so the peak is that of the open alone, not of writing the book.
//
//   LEDVORA_BENCH_INVOICES  invoices of the book (default 100,000)
//   LEDVORA_BENCH_BOOK      an SQLite file to keep the book in: filled when missing, reused after
#include "BenchBook.h"
#include "Measure.h"

#include "app/Exception.h"
#include "data/Tdm.h"
#include "data/backend/BackendFactory.h"
#include "data/backend/DemoData.h"
#include "data/backend/SqlBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr int kInvoices = 100000;
const char *const kOpenBookVariable = "LEDVORA_BENCH_MEMORY_OPEN";

int bookInvoices()
{
    const int n = qEnvironmentVariableIntValue("LEDVORA_BENCH_INVOICES");
    return n > 0 ? n : kInvoices;
}

ConnectionParameters sqliteBook(const QString &file)
{
    ConnectionParameters p;
    p.Driver = QStringLiteral("QSQLITE");
    p.DatabaseName = file;
    return p;
}

// The child: the data module as the main window has it, then the whole book.
void openBook(const QString &file)
{
    const QString name = QStringLiteral("memory-book");
    const std::unique_ptr<Tdm> tdm = invoiceModule(sqliteBook(file));
    const double before = peakMemoryMiB();
    QElapsedTimer t;
    t.start();
    tdm->qrDfpFaktury->Open();
    const double openMs = t.nsecsElapsed() / 1e6;
    const int rows = tdm->qrDfpFaktury->RecordCount();
    const double peak = peakMemoryMiB();
    reportLine(name, QStringLiteral("peak=%1MiB held=%6MiB before-open=%2MiB per-1000-rows=%3MiB rows=%4 open=%5ms engine=sqlite")
                         .arg(peak, 0, 'f', 1)
                         .arg(before, 0, 'f', 1)
                         .arg(rows > 0 ? (peak - before) * 1000 / rows : 0.0, 0, 'f', 3)
                         .arg(rows)
                         .arg(openMs, 0, 'f', 0)
                         .arg(residentMemoryMiB(), 0, 'f', 1));
}

void memoryBook()
{
    const QString name = QStringLiteral("memory-book");
    if (const QString child = qEnvironmentVariable(kOpenBookVariable); !child.isEmpty()) {
        openBook(child);
        return;
    }
    QTemporaryDir dir;
    QString file = qEnvironmentVariable("LEDVORA_BENCH_BOOK");
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("Dravek.sqlite"));
    if (!QFileInfo::exists(file)) {
        try {
            std::unique_ptr<SqlBackend> b = BackendFactory::open(sqliteBook(file), true);
            DemoData::Options o;
            o.invoices = bookInvoices();
            o.centre = DemoData::kUserCentre;
            o.userName = QStringLiteral("bench");
            o.batch = 5000;
            DemoData::fill(*b, o);
        } catch (const Exception &e) {
            reportLine(name, QStringLiteral("skipped: ") + e.Message());
            return;
        }
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kOpenBookVariable), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {name});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        reportLine(name, QStringLiteral("failed: the open ended with %1").arg(child.exitCode()));
}

} // namespace

static RegisterMeasure memoryBookMeasure{"memory-book", "peak memory of a process that opens the whole book (MiB)", [] { memoryBook(); }};
