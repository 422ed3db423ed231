#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

// The progress and the cancel of one file read that runs on a worker thread,
// with the steps that follow it there. The reader on that thread finds it
// through current(); the thread that waits reads the ratio and the steps and
// asks for the cancel. A cancelled read stops at its next check and gives
// nothing.
class KReadMonitor
{
public:
    double ratio() const { return m_ratio.load(std::memory_order_relaxed); }
    // ratio in [0, 1].
    void setRatio(double ratio) { m_ratio.store(ratio, std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }

    // A new step begins: its title, and the ratio back to 0.
    void beginStep(const QString &title);
    // The titles of the steps begun since the last call, in order: the
    // waiting thread shows every one, however quickly they follow.
    QStringList takeSteps();

    // The monitor of the read running on this thread; null when there is none.
    static KReadMonitor *current();
    // Sets the monitor of this thread (null to remove).
    static void setCurrent(KReadMonitor *monitor);

private:
    std::atomic<double> m_ratio{0};
    std::atomic<bool> m_cancelled{false};
    QMutex m_stepsMutex;
    QStringList m_steps;
};
