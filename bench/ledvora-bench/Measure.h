#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One measure of ledvora-bench. run() prints its own line(s) through report().
struct Measure
{
    QString name;
    QString about; // one line for --help
    std::function<void()> run;
};

std::vector<Measure> &measures();

// Registers a measure at load time: static RegisterMeasure r{"name", "what it measures", [] { ... }};
struct RegisterMeasure
{
    RegisterMeasure(const char *name, const char *about, std::function<void()> run);
};

// Prints "bench <name> ours=<ms>ms raw=<ms>ms ratio=<ours/raw> <extra>" and flushes.
void report(const QString &name, double oursMs, double rawMs, const QString &extra = {});
// Prints a measure without a raw counterpart: "bench <name> <text>".
void reportLine(const QString &name, const QString &text);
// Peak resident memory of this process in MiB.
double peakMemoryMiB();
// Resident memory now.
double residentMemoryMiB();
