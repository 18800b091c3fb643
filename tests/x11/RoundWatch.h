#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <thread>

// Watches the program's event loop during a round: a beat every 100 ms whose lateness is kept per
// step, a count of the events delivered (a layout that never settles shows as an endless stream),
// and a guard thread that ends the process when the loop stops beating altogether.
class RoundWatch : public QObject
{
    Q_OBJECT
public:
    explicit RoundWatch(QObject *parent = nullptr);
    ~RoundWatch() override;

    // Starts a step: the longest delay is counted from here; the guard names it on a freeze.
    void step(const QString &label);
    // The most the beat came late since step(), in milliseconds.
    int longestDelay() const { return m_longest; }
    // Waits for a quiet stretch of the loop; false when none came within the time. `events`: the
    // events of the last stretch.
    bool settle(int timeoutMs, int *events);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void beat();
    void guard();

    static constexpr int kBeatMs = 100;
    static constexpr int kFreezeMs = 30000;
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_lastBeat = 0;
    int m_longest = 0;
    quint64 m_events = 0;
    bool m_tally = false;
    QHash<QString, int> m_kinds;
    std::atomic<qint64> m_beatAt{0};
    std::atomic<bool> m_stop{false};
    QMutex m_labelLock;
    QString m_label;
    std::thread m_guard;
};
