#include "Measure.h"

#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QTextStream>
#include <cstdio>

std::vector<Measure> &measures()
{
    static std::vector<Measure> all;
    return all;
}

RegisterMeasure::RegisterMeasure(const char *name, std::function<void()> run)
{
    measures().push_back({QString::fromLatin1(name), std::move(run)});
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

// ledvora-bench [name ...]: the named measures, or all of them.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv); // the scan-show measure opens the main window
    const QStringList wanted = app.arguments().mid(1);
    int ran = 0;
    for (const Measure &m : measures()) {
        if (!wanted.isEmpty() && !wanted.contains(m.name))
            continue;
        m.run();
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "ledvora-bench: no such measure\n");
        return 2;
    }
    return 0;
}
