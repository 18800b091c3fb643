#include "Measure.h"

#include "app/LocalTimeZone.h"

#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<Measure> &measures()
{
    static std::vector<Measure> all;
    return all;
}

RegisterMeasure::RegisterMeasure(const char *name, const char *about, std::function<void()> run)
{
    measures().push_back({QString::fromLatin1(name), QString::fromUtf8(about), std::move(run)});
}

void report(const QString &name, double oursMs, double rawMs, const QString &extra)
{
    const double ratio = rawMs > 0 ? oursMs / rawMs : 0;
    std::printf("bench %s ours=%.1fms raw=%.1fms ratio=%.2f%s%s\n", qPrintable(name), oursMs, rawMs, ratio,
                extra.isEmpty() ? "" : " ", qPrintable(extra));
    std::fflush(stdout);
}

void reportLine(const QString &name, const QString &text)
{
    std::printf("bench %s %s\n", qPrintable(name), qPrintable(text));
    std::fflush(stdout);
}

namespace {
// A "Vm…:" line of /proc/self/status in MiB.
double statusMiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
} // namespace

double peakMemoryMiB() { return statusMiB("VmHWM:"); }

double residentMemoryMiB() { return statusMiB("VmRSS:"); }

namespace {
void printHelp(std::FILE *to)
{
    std::fprintf(to, "usage: ledvora-bench [measure ...]\n"
                     "Runs the named measures, or all of them, and prints one line per result:\n"
                     "  bench <name> ours=<ms> raw=<ms> ratio=<ours/raw> ...\n\nmeasures:\n");
    std::vector<const Measure *> sorted;
    for (const Measure &m : measures())
        sorted.push_back(&m);
    std::sort(sorted.begin(), sorted.end(), [](const Measure *a, const Measure *b) { return a->name < b->name; });
    for (const Measure *m : sorted)
        std::fprintf(to, "  %-31s %s\n", qPrintable(m->name), qPrintable(m->about));
    std::fprintf(to, "\nenvironment:\n"
                     "  LEDVORA_BENCH_INVOICES       invoices of the big books (default 100000)\n"
                     "  LEDVORA_BENCH_CACHE          folder of the kept open-* books (default <tmp>/ledvora-bench-cache)\n"
                     "  LEDVORA_BENCH_BOOK           SQLite file of memory-book's book, filled when missing\n"
                     "  LEDVORA_BENCH_DEMO_INVOICES  invoices of demo-fill (default 100000)\n"
                     "  LEDVORA_BENCH_DEMO_ROWBYROW  1: demo-fill also row by row through the triggers\n"
                     "  LEDVORA_BENCH_DEMO_ENGINE    sqlite or postgresql: demo-fill on that engine only\n"
                     "  LEDVORA_BENCH_BACKUP_INVOICES  invoices of backup-sqlite's book (default 20000)\n"
                     "  LEDVORA_PG_BIN               folder of PostgreSQL's server programs (default: found)\n"
                     "  LEDVORA_SNIMEK               scan-show: a PNG file for a picture of the window\n"
                     "  QT_QPA_PLATFORM              the Qt platform (default offscreen)\n"
                     "The year measures name their year or interval in their line (year=, from=, to=).\n");
}
} // namespace

// ledvora-bench [name ...]: the named measures, or all of them.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            printHelp(stdout);
            return 0;
        }
    LocalTimeZone::pin();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv); // the scan-show measure opens the main window
    const QStringList wanted = app.arguments().mid(1);
    for (const QString &name : wanted)
        if (std::none_of(measures().begin(), measures().end(), [&](const Measure &m) { return m.name == name; })) {
            std::fprintf(stderr, "ledvora-bench: no such measure: %s\n\n", qPrintable(name));
            printHelp(stderr);
            return 2;
        }
    for (const Measure &m : measures())
        if (wanted.isEmpty() || wanted.contains(m.name))
            m.run();
    return 0;
}
