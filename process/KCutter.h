#pragma once

// The cutter: the process thread that runs one job, and the small machine
// service the rest of the program shares (the platform it works on, analog
// laser power, the laser power and frequency requests of every worker).

#include <QString>
#include <QThread>
#include <atomic>

class QTimer;

class KCutter : public QThread
{
    Q_OBJECT

public:
    explicit KCutter(QObject *parent = nullptr);
    ~KCutter() override;
    // Built on the GUI thread on first use.
    static KCutter *instance();

    // Analog laser power at once: percent clamped to 0..100, as volts of the
    // hardware configuration's maxAnalogVolt, to channels 3 and 4
    // ("#3D<v>", "#4D<v>"). The second argument is ignored.
    void setAnalogPower(double percent, bool flag = false);
    // Queues the analog power into the scanner's line stream: "M13D<v>" for
    // head 1 and "M14D<v>" for head 2 (both, head 1 first, with bothHeads;
    // else the one of head). Mode 1 takes value as volts capped at
    // maxAnalogVolt (a negative result gives the maximum); any other mode as
    // a percentage of it, clamped to 0..100.
    void setBufferedAnalogPower(double value, bool bothHeads, int head, int mode);
    // Travel limits of the galvo motors 9 to 12: ±halfField millimetres in
    // counts of the galvo settings' calibration factor; 0 clears them.
    void setGalvoSoftLimits(double halfField);

    // The platform (1 or 2) the cutter works on; no card exchange.
    Q_INVOKABLE int getCurPlatNo() const { return m_curPlatNo.load(); }
    // The cut head (1 or 2) the galvo work goes to; no card exchange.
    Q_INVOKABLE int getCurCutHeadNo() const { return m_curCutHeadNo.load(); }
    // Makes cut head nCutHeadNo current (any value but 2 counts as 1).
    Q_INVOKABLE void switchCutHead(int nCutHeadNo);
    // Makes platform nPlatNo current (any value but 2 counts as 1) in the
    // cutter, the galvo, camera and platform settings and the motion-control
    // manager, and has the platform settings recompute the processing range.
    Q_INVOKABLE void switchPlatform(int nPlatNo, bool bShow);

    // Tower lamps of an alarm: red on, green off, yellow off and the buzzer
    // beeping (bOn), or the reverse; with bShow the text is shown in a warning
    // box that waits for the operator, then the lamps return to the opposite
    // pattern and the beeping stops.
    void signalAlarm(bool bOn, bool bShow, const QString &text);
    // Waits in a local event loop: the thread's events keep being handled.
    static void delayMs(int milliseconds);
    // What a run does: 0 galvo blocks, 1 one-axis flying, 2 two-axis flying,
    // 3 buffered galvo-and-axis run; set by process control before each run.
    int processMode() const { return m_processMode; }
    void setProcessMode(int mode) { m_processMode = mode; }
    // The pause flag the runs poll; the two card-driven modes are paused on
    // the card itself ("RE", "R").
    void setPause(bool bPause);
    bool isPaused() const { return m_pause; }
    bool stopRequested() const { return m_stop; }

public slots:
    // Asks the run to end at its next check.
    void stop() { m_stop = true; }
    // The buzzer: beeping every 500 ms (true), or off at once.
    void timeBeep(bool bOpen);
    void onTimeBeep();

signals:
    void startTimer();
    void stopTimer();
    // Asks for a power (percent) and frequency (Hz) change of laser source
    // laserNo (0 or 1); emitted by the runs and by other subsystems' workers.
    void setPowerFreq(double fPower, int nFreq, int laserNo);
    void switchPlat(int nPlatNo);

private:
    std::atomic<int> m_curPlatNo{1};
    std::atomic<int> m_processMode{0};
    std::atomic<bool> m_pause{false};
    std::atomic<bool> m_stop{false};
    QTimer *m_beepTimer = nullptr;
    int m_beepTicks = 0; // GUI thread
    std::atomic<int> m_curCutHeadNo{1};
};
