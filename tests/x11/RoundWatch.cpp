#include "RoundWatch.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QTest>
#include <QTimerEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>

RoundWatch::RoundWatch(QObject *parent) : QObject(parent)
{
    m_tally = qEnvironmentVariableIsSet("LEDVORA_ROUND_EVENTS");
    m_clock.start();
    m_lastBeat = m_clock.elapsed();
    m_beatAt = m_lastBeat;
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(kBeatMs);
    connect(&m_beat, &QTimer::timeout, this, &RoundWatch::beat);
    m_beat.start();
    QCoreApplication::instance()->installEventFilter(this);
    m_guard = std::thread([this] { guard(); });
}

RoundWatch::~RoundWatch()
{
    m_stop = true;
    m_guard.join();
}

void RoundWatch::step(const QString &label)
{
    {
        QMutexLocker lock(&m_labelLock);
        m_label = label;
    }
    m_longest = 0;
    m_lastBeat = m_clock.elapsed();
    m_beatAt = m_lastBeat;
}

void RoundWatch::beat()
{
    const qint64 now = m_clock.elapsed();
    m_longest = qMax(m_longest, int(now - m_lastBeat - kBeatMs));
    m_lastBeat = now;
    m_beatAt = now;
}

bool RoundWatch::settle(int timeoutMs, int *events)
{
    constexpr int kStretchMs = 300;
    // An idle window still blinks its cursor and beats; a loop that never rests delivers thousands.
    constexpr quint64 kQuiet = 80;
    QElapsedTimer waited;
    waited.start();
    quint64 last = 0;
    // The first stretch takes the burst of the step's own layout; the next ones must be quiet.
    for (int stretch = 0;; ++stretch) {
        const quint64 before = m_events;
        QTest::qWait(kStretchMs);
        last = m_events - before;
        if (m_tally && last > 40) {
            for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it)
                if (it.value() > 5)
                    std::fprintf(stderr, "  %5d %s\n", it.value(), qPrintable(it.key()));
        }
        m_kinds.clear();
        if (stretch > 0 && last < kQuiet) {
            *events = int(last);
            return true;
        }
        if (waited.elapsed() >= timeoutMs) {
            *events = int(last);
            return false;
        }
    }
}

bool RoundWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!(event->type() == QEvent::Timer && watched == &m_beat)) {
        ++m_events;
        if (m_tally)
            ++m_kinds[QStringLiteral("%1 %2 %3").arg(QLatin1String(watched->metaObject()->className()), watched->objectName()).arg(int(event->type()))];
    }
    return QObject::eventFilter(watched, event);
}

void RoundWatch::guard()
{
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (m_clock.elapsed() - m_beatAt > kFreezeMs) {
            QMutexLocker lock(&m_labelLock);
            std::fprintf(stderr, "FREEZE: the event loop has not run for %d s in the step \"%s\"\n", kFreezeMs / 1000,
                         qPrintable(m_label));
            std::fflush(stderr);
            std::_Exit(3);
        }
    }
}
