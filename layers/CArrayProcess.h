#pragma once

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <atomic>
#include <functional>

// Step-and-repeat processing (QML "arrayProcess"): the job run once per cell
// of a grid of platform positions. For every cell still to process the
// platform's relative zero moves to the cell and process control runs the job
// there; the cells go row by row, every other row backwards. The thread's
// run() is the array loop; the slots, the timer and the properties belong to
// the GUI thread, except that the loop writes the buttons and the cell states
// (their signals reach QML queued).
class CArrayProcess : public QThread
{
    Q_OBJECT
    Q_PROPERTY(double offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    Q_PROPERTY(double offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    Q_PROPERTY(int numberX READ numberX WRITE setNumberX NOTIFY numberXChanged)
    Q_PROPERTY(int numberY READ numberY WRITE setNumberY NOTIFY numberYChanged)
    Q_PROPERTY(QList<QString> arrayState READ arrayState WRITE setArrayState NOTIFY arrayStateChanged)
    Q_PROPERTY(bool startBtn READ startBtn WRITE setStartBtn NOTIFY startBtnChanged)
    Q_PROPERTY(bool stopBtn READ stopBtn WRITE setStopBtn NOTIFY stopBtnChanged)
    Q_PROPERTY(bool pauseBtn READ pauseBtn WRITE setPauseBtn NOTIFY pauseBtnChanged)
    Q_PROPERTY(bool continueBtn READ continueBtn WRITE setContinueBtn NOTIFY continueBtnChanged)
    Q_PROPERTY(bool enableBtnCtrl READ enableBtnCtrl WRITE setEnableBtnCtrl NOTIFY enableBtnCtrlChanged)
    Q_PROPERTY(bool enableMainBtnCtrl READ enableMainBtnCtrl WRITE setEnableMainBtnCtrl NOTIFY enableMainBtnCtrlChanged)
    Q_PROPERTY(QList<int> arryListIndex READ arryListIndex WRITE setArryListIndex NOTIFY arryListIndexChanged)
    Q_PROPERTY(QString processTimes READ processTimes WRITE setProcessTimes NOTIFY processTimesChanged)

public:
    // Cell states.
    static const QString stateArray;        // to be processed
    static const QString stateNotArray;     // skipped
    static const QString stateProcessArray; // processed in this run
    // Step of the loop's wait for a cell's run.
    static constexpr int pollMs = 50;
    // How long a start waits for the previous loop's end steps.
    static constexpr int restartWaitMs = 5000;
    // A distance below this lays the array out towards the negative side.
    static constexpr double negativeBound = -1e-6;
    // Output function of "切割完成" (the lamps are process control's).
    static constexpr int cutFinishedFunction = 19;

    explicit CArrayProcess(QObject *parent = nullptr);
    ~CArrayProcess() override;
    static CArrayProcess *instance();

    double offsetX() const { return m_offsetX; }
    void setOffsetX(double value);
    double offsetY() const { return m_offsetY; }
    void setOffsetY(double value);
    // The counts; the cell states follow only through resetArrayList.
    int numberX() const { return m_numberX; }
    void setNumberX(int value);
    int numberY() const { return m_numberY; }
    void setNumberY(int value);

    // One state per cell, in grid order between runs and in processing
    // order during one.
    QList<QString> arrayState() const;
    void setArrayState(const QList<QString> &value);

    // Array start is enabled (and the cells clickable); false while a run is going.
    bool startBtn() const { return m_startBtn; }
    void setStartBtn(bool value);
    bool stopBtn() const { return m_stopBtn; }
    void setStopBtn(bool value);
    bool pauseBtn() const { return m_pauseBtn; }
    void setPauseBtn(bool value);
    bool continueBtn() const { return m_continueBtn; }
    void setContinueBtn(bool value);
    // The count and distance fields are editable.
    bool enableBtnCtrl() const { return m_enableBtnCtrl; }
    void setEnableBtnCtrl(bool value);
    // The main window's process buttons are enabled.
    bool enableMainBtnCtrl() const { return m_enableMainBtnCtrl; }
    void setEnableMainBtnCtrl(bool value);

    // Element t: the grid index of processing index t.
    QList<int> arryListIndex() const;
    void setArryListIndex(const QList<int> &value);

    // Elapsed time of the array run, "hh:mm:ss".
    QString processTimes() const;
    void setProcessTimes(const QString &value);

    // No array run is active; setting it asks a running loop to end.
    bool idle() const { return m_idle; }

    // The grid index of processing index t of a numberX x numberY array laid
    // out by the signs of the two distances.
    static int gridIndex(int t, int numberX, int numberY, double offsetX, double offsetY);
    // arryListIndex for the current counts and distances (no signal), then
    // the states into processing order.
    void buildListIndex();
    // The states from grid into processing order and back.
    void toProcessOrder();
    void toGridOrder();

    // Start-up: the timer's tick, the loop's start signal and the cutter's
    // flying-data alarm to their slots.
    void connectSignals();
    // Shutdown: the elapsed-time timer goes.
    void deleteTimer();
    QTimer *timer() const { return m_timer; }

    // Replaces process control's runProcess for the loop (tests); called on the
    // array thread, false for a refused run. An empty function restores it.
    using RunHook = std::function<bool()>;
    void setRunHook(RunHook hook) { m_runHook = std::move(hook); }

public slots:
    void startArrayCut();
    void stopArrayCut();
    void pauseArrayCut();
    void resumeArrayCut();
    // numberX x numberY states "array", without arrayStateChanged.
    void resetArrayList();
    void onStartTimes();
    void updateTimes();
    // True when idle; otherwise the operator is told the run goes on, and
    // the answer is whether it ended meanwhile.
    bool isClosed();
    void onNotReadyFlyData();

signals:
    void offsetXChanged();
    void offsetYChanged();
    void numberXChanged();
    void numberYChanged();
    void arrayStateChanged();
    void startBtnChanged();
    void stopBtnChanged();
    void pauseBtnChanged();
    void continueBtnChanged();
    void enableBtnCtrlChanged();
    void enableMainBtnCtrlChanged();
    void arryListIndexChanged();
    void processTimesChanged();
    // A cell has been processed (its grid index).
    void processFinish(int index);
    // The loop has started.
    void startTimes();

protected:
    void run() override;

private:
    void setButtons(bool start, bool stop, bool pause, bool resume);
    // The loop's end steps; completed: every cell went through and nothing stopped or failed.
    void finishLoop(double x0, double y0, bool completed);
    // Stops the timer; on the GUI thread.
    Q_INVOKABLE void stopTimer();
    QString cellState(int t) const;
    // Waits pollMs in a local event loop.
    static void pollWait();

    std::atomic<double> m_offsetX{0.0};
    std::atomic<double> m_offsetY{0.0};
    std::atomic<int> m_numberX{1};
    std::atomic<int> m_numberY{1};
    mutable QMutex m_arrayStateMutex;
    QList<QString> m_arrayState;
    std::atomic<bool> m_startBtn{true};
    std::atomic<bool> m_stopBtn{false};
    std::atomic<bool> m_pauseBtn{false};
    std::atomic<bool> m_continueBtn{false};
    std::atomic<bool> m_enableBtnCtrl{false};
    std::atomic<bool> m_enableMainBtnCtrl{true};
    mutable QMutex m_indexMutex;
    QList<int> m_arryListIndex;
    mutable QMutex m_timesMutex;
    QString m_processTimes;
    std::atomic<bool> m_idle{true};
    QTime m_elapsed{0, 0, 0, 0};
    QPointer<QTimer> m_timer;
    RunHook m_runHook;
};
