#pragma once

// Process control as a test plays it: the answers are the test's to set, and
// every command is recorded in order as "name" or "name(argument)", with
// whether it came on the thread that built the recorder. Plugged in while it
// lives.

#include "motion/KProcessControl.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <atomic>

class RecordingProcessControl : public KProcessControl
{
public:
    RecordingProcessControl() { plug(this); }
    ~RecordingProcessControl() override { plug(nullptr); }

    QStringList commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
        m_halts.clear();
    }
    // Whether every command came on the thread that built the recorder.
    bool commandsOnBuildingThread() const { return !m_otherThread.load(); }

    // The answers, an idle machine on platform 1 to begin with.
    std::atomic<bool> arrayMode{false};
    std::atomic<bool> start{true};
    std::atomic<bool> processControls{true};
    std::atomic<bool> arrayStart{true};
    std::atomic<bool> testCutRuns{false};
    std::atomic<int> mode{0};
    std::atomic<int> platform{1};

    void build() override { command(QStringLiteral("build")); }
    bool arrayProcessMode() const override { return arrayMode; }
    bool startBtn() const override { return start; }
    bool enableProcessBtnCtrl() const override { return processControls; }
    void startProcess() override { command(QStringLiteral("startProcess")); }
    void stopProcess() override { command(QStringLiteral("stopProcess")); }
    void pauseProcess() override { command(QStringLiteral("pauseProcess")); }
    void resumeProcess() override { command(QStringLiteral("resumeProcess")); }
    void setControlsEnabled(bool enabled) override
    {
        command(QStringLiteral("setControlsEnabled(%1)").arg(QLatin1String(enabled ? "true" : "false")));
    }
    void moveToPosLimitW() override { command(QStringLiteral("moveToPosLimitW")); }
    void stopMove(int nAxis) override { command(QStringLiteral("stopMove(%1)").arg(nAxis)); }
    void moveToHeadHeight(bool isZero) override
    {
        command(QStringLiteral("moveToHeadHeight(%1)").arg(QLatin1String(isZero ? "true" : "false")));
    }
    void motionLimitAlarm(int nAxis) override { command(QStringLiteral("motionLimitAlarm(%1)").arg(nAxis)); }
    bool arrayStartBtn() const override { return arrayStart; }
    void startArrayCut() override { command(QStringLiteral("startArrayCut")); }
    void stopArrayCut() override { command(QStringLiteral("stopArrayCut")); }
    void pauseArrayCut() override { command(QStringLiteral("pauseArrayCut")); }
    void resumeArrayCut() override { command(QStringLiteral("resumeArrayCut")); }
    bool testCut() const override { return testCutRuns; }
    void stopTestCut() override { command(QStringLiteral("stopTestCut")); }
    int processMode() const override { return mode; }
    int curPlatNo() const override { return platform; }
    void signalAlarm(const QString &text) override { command(QStringLiteral("signalAlarm(%1)").arg(text)); }
    // The halts come from a watcher's thread, before its signal: recorded apart.
    void haltLasing(bool sourceOff) override
    {
        QMutexLocker lock(&m_mutex);
        m_halts << QStringLiteral("haltLasing(%1)%2")
                       .arg(QLatin1String(sourceOff ? "true" : "false"),
                            QLatin1String(QThread::currentThread() == m_thread ? " on the building thread" : ""));
    }
    QStringList halts() const
    {
        QMutexLocker lock(&m_mutex);
        return m_halts;
    }

private:
    void command(const QString &call)
    {
        if (QThread::currentThread() != m_thread)
            m_otherThread = true;
        QMutexLocker lock(&m_mutex);
        m_commands << call;
    }

    QThread *const m_thread = QThread::currentThread();
    std::atomic<bool> m_otherThread{false};
    mutable QMutex m_mutex;
    QStringList m_commands;
    QStringList m_halts;
};
