#pragma once

#include "motion/TAxisType.h"
#include "motion/TTestMccPara.h"

#include <QList>
#include <QMutex>
#include <QPointF>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class CReturnHomeThread;
class HIMCCBase;
class MCC_TEST_BASIC;
class MotorSettingParameter;

// The process-wide motion-control service (QML "motionControlManager"). It owns
// the program's card object, which callers everywhere use directly, sets the
// card up at start-up, and its thread polls the card's IO words, the platform
// position and the motors' status words every 50 ms, publishing each as a
// property that signals only when it changes.
class CMotionControlManager : public QThread
{
    Q_OBJECT
    Q_PROPERTY(int inputState READ inputState WRITE setInputState NOTIFY inputStateChanged)
    Q_PROPERTY(int outputState READ outputState WRITE setOutputState NOTIFY outputStateChanged)
    Q_PROPERTY(int exInputState READ exInputState WRITE setExInputState NOTIFY exInputStateChanged)
    Q_PROPERTY(int exOutputState READ exOutputState WRITE setExOutputState NOTIFY exOutputStateChanged)
    Q_PROPERTY(double currentX READ currentX WRITE setCurrentX NOTIFY currentXChanged)
    Q_PROPERTY(double currentY READ currentY WRITE setCurrentY NOTIFY currentYChanged)
    Q_PROPERTY(double currentZ READ currentZ WRITE setCurrentZ NOTIFY currentZChanged)
    Q_PROPERTY(double currentW READ currentW WRITE setCurrentW NOTIFY currentWChanged)
    Q_PROPERTY(double currentZ2 READ currentZ2 WRITE setCurrentZ2 NOTIFY currentZ2Changed)
    Q_PROPERTY(QList<int> motorState READ motorState WRITE setMotorState NOTIFY motorStateChanged)
    Q_PROPERTY(int curPlatNo READ curPlatNo WRITE setCurPlatNo NOTIFY curPlatNoChanged)
    Q_PROPERTY(QString strReturnHome READ strReturnHome WRITE setStrReturnHome NOTIFY strReturnHomeChanged)
    Q_PROPERTY(QString strCmd READ strCmd WRITE setStrCmd NOTIFY strCmdChanged)
    // False while the card does not answer the poll: the positions, IO and
    // status words shown are the last ones read, not what the card has now.
    Q_PROPERTY(bool cardResponding READ cardResponding NOTIFY cardRespondingChanged)

public:
    static constexpr int axisCount = 8;
    static constexpr int pollIntervalMs = 50;

    explicit CMotionControlManager(QObject *parent = nullptr);
    // Ends the status poll first (see stopPoll).
    ~CMotionControlManager() override;
    static CMotionControlManager *instance();
    // The manager when instance() has made it, else null; never creates it.
    static CMotionControlManager *existing();

    // The card object: the manager's own driver unless another was put in
    // place (not owned then). Never null.
    HIMCCBase *card() const { return m_card; }
    void setCard(HIMCCBase *card);

    // The record the card is set up with: platform mode, the eight scales and
    // the soft limits of X..W from the motor settings, the card link from the
    // program's settings.
    static TTestMccPara cardRecord();
    static TTestMccPara cardRecord(const MotorSettingParameter *motor);

    // Asks the status poll to end and waits for it up to the shutdown
    // deadline; true when it is not running afterwards. The program's shutdown
    // calls it right after close(), before the instance goes.
    bool stopPoll();
    // One cycle of the status poll without the pause; the thread repeats it.
    void pollCycle();

    int inputState() const { return m_inputState; }
    void setInputState(int value);
    int outputState() const { return m_outputState; }
    void setOutputState(int value);
    int exInputState() const { return m_exInputState; }
    void setExInputState(int value);
    int exOutputState() const { return m_exOutputState; }
    void setExOutputState(int value);
    double currentX() const { return m_currentX; }
    void setCurrentX(double value);
    double currentY() const { return m_currentY; }
    void setCurrentY(double value);
    double currentZ() const { return m_currentZ; }
    void setCurrentZ(double value);
    double currentW() const { return m_currentW; }
    void setCurrentW(double value);
    double currentZ2() const { return m_currentZ2; }
    void setCurrentZ2(double value);
    QList<int> motorState() const;
    void setMotorState(const QList<int> &value);
    int curPlatNo() const { return m_curPlatNo; }
    void setCurPlatNo(int value);
    QString strReturnHome() const;
    void setStrReturnHome(const QString &value);
    QString strCmd() const;
    void setStrCmd(const QString &value);
    bool cardResponding() const { return m_cardResponding; }

    // Start-up on the GUI thread: sets the card up, switches the motors to
    // their manual speeds and starts the status poll.
    Q_INVOKABLE void init();
    // Shutdown: kills the eight motors and closes the card. The poll goes on
    // (its exchanges then fail quietly) until stopPoll.
    Q_INVOKABLE void close();
    // Speed variables of the eight motors: 1 limit-seek, 2 processing, 3 manual.
    Q_INVOKABLE void applyMotorPara(int kind);
    // The firmware version after "MCC:" in the card's "ver" reply, asked until
    // one exchange succeeds; 0 while unknown or when the reply has none.
    Q_INVOKABLE int getCardVersion();
    // Whether a motor of the platform mode stands on a travel end; code gets
    // the first such axis (1 X, 2 Y, 3 Z, 4 W, 5 X2, 6 Y2, 7 Z2) and is
    // untouched when none is.
    bool checkAxisLimit(int &code);

    // Positions of the current platform in work coordinates; each output is
    // written where given. Its read's result.
    bool getPosition(double *px, double *py = nullptr, double *pz = nullptr, double *pw = nullptr);
    // The same with the platform's relative zero added to x and y.
    bool getPositionAbs(double *px, double *py = nullptr, double *pz = nullptr, double *pw = nullptr);
    // Motor nAxis in the units of the card's own axis definition; false (and
    // fPos untouched) when the motor has none or the read failed.
    bool getPositionFree(int nAxis, double *fPos);
    // The synchronous moves: true once within fTol of the target; false on
    // the caller's stop flag, a failed read or the time-out.
    bool moveSync(bool *bexitSync, TAxisType nAxisType, double fPos, double fTol = 0.02, int nTimeoutMs = 10000);
    bool moveSyncXY(bool *bexitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs);
    // The same with a stop flag that another thread sets.
    bool moveSyncXY(const std::atomic<bool> &exitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs);
    bool moveSyncXYFree(bool *bexitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs, int nPlat = 1);
    // The single-axis and camera-axis forms with a stop flag that another thread sets.
    bool moveSync(const std::atomic<bool> &exitSync, TAxisType nAxisType, double fPos, double fTol, int nTimeoutMs);
    bool moveSyncXYFree(const std::atomic<bool> &exitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs,
                        int nPlat = 1);
    void getRelZero(double &fRelZeroX, double &fRelZeroY);
    // Whether the input function wired to port nIndexFuction is active, by its
    // configured level; bValid false for an unwired function (-1).
    void getGpioInCustom(int nIndexFuction, bool &bStatus, bool &bValid);

    // Whether the homing thread runs.
    bool isReturningHome() const;

public slots:
    // Homing: asks "是否开始回零？" first when bShow; false when the operator
    // declines, else starts the homing thread (a running one goes on) and true.
    bool returnHome(bool bShow);
    bool returnHome() { return returnHome(true); }
    // Asks the homing to end, aborts the card's motion, idle label; false.
    bool stopReturnHome();
    void onFinishReturnHome();
    // A raw card command typed on the console: sent (getMccResponse) only for
    // an administrator or technician while no job runs; whether it was sent.
    bool sendConsoleCommand(const QString &cmd);

    int getMotorNumFree(int nAxis);
    bool moveTo(double fXPos, double fYPos);
    bool moveToAbs(double fXPos, double fYPos);
    bool moveToAxis(int nAxisType, double fPos);
    bool moveToStep(int nAxisType, double fStep);
    void moveToFree(int nAxis, double fPos);
    void moveStepFree(int nAxis, double fStep);
    void moveTolimitPos(int axis, char ch);
    void onLeftClickedMoveTo(double fXPos, double fYPos);

    bool isAxisLimit(int nAxis);
    bool isAxisHome(int nAxis);
    bool isPlacePos(int nAxis);

    void setRelZero();
    void setRelZeroByCoord(double fRelZeroX, double fRelZeroY);
    QPointF getRelZero();

    void getMccResponse(const QString &cmd);

    bool readGPIOIn(uint nBitIndex);
    bool readGPIOOut(uint nBitIndex);
    void writeGPIOut(uint nBitIndex, bool bOn);
    bool readEXIOIn(uint nBitIndex);
    bool readEXIOOut(uint nBitIndex);
    void writeEXIOut(uint nBitIndex, bool bOn);

    int getInputIoIndex(int index);
    // The IO status dialog toggles ports through these two.
    Q_INVOKABLE int getOutputIoIndex(int index);
    Q_INVOKABLE void setGpioOutCustom(int nIndexFuction, bool bOn);

signals:
    void inputStateChanged();
    void outputStateChanged();
    void exInputStateChanged();
    void exOutputStateChanged();
    void currentXChanged();
    void currentYChanged();
    void currentZChanged();
    void currentWChanged();
    void currentZ2Changed();
    void motorStateChanged();
    void curPlatNoChanged();
    void strReturnHomeChanged();
    void strCmdChanged();
    void cardRespondingChanged();
    void notifyCutterPosition(QPointF value);
    void finishReturnHome();

protected:
    void run() override;

private:
    // A machine type saved while the program runs: the card maps the platform
    // axes by it, so it gets the record again.
    void applyPlatformMode();
    bool moveSyncXYUntil(const std::function<bool()> &stopped, double fPosX, double fPosY, double fTol,
                         int nTimeoutMs);
    bool moveSyncUntil(const std::function<bool()> &stopped, TAxisType nAxisType, double fPos, double fTol,
                       int nTimeoutMs);
    bool moveSyncXYFreeUntil(const std::function<bool()> &stopped, double fPosX, double fPosY, double fTol,
                             int nTimeoutMs, int nPlat);
    int readWord(const char *command, int area);
    void setCardResponding(bool responding);
    // The reply of an exchange as an integer; false when the exchange failed.
    bool readValue(const QString &command, int area, int *value);
    bool readCounts(int motor, double *counts);
    bool onPlatformOne() const { return curPlatNo() == 1; }
    void changeOutputBit(uint nBitIndex, bool bOn);

    std::unique_ptr<MCC_TEST_BASIC> m_ownCard;
    HIMCCBase *m_card = nullptr;
    std::unique_ptr<CReturnHomeThread> m_returnHome;

    std::atomic<int> m_inputState{0};
    std::atomic<int> m_outputState{0};
    std::atomic<int> m_exInputState{0};
    std::atomic<int> m_exOutputState{0};
    std::atomic<double> m_currentX{0.0};
    std::atomic<double> m_currentY{0.0};
    std::atomic<double> m_currentZ{0.0};
    std::atomic<double> m_currentW{0.0};
    std::atomic<double> m_currentZ2{0.0};
    std::atomic<int> m_curPlatNo{0};
    std::atomic<bool> m_cardResponding{true};
    mutable QMutex m_motorStateMutex;
    QList<int> m_motorState;
    mutable QMutex m_strReturnHomeMutex;
    QString m_strReturnHome;
    mutable QMutex m_strCmdMutex;
    QString m_strCmd;

    QPointF m_lastPoint; // the platform position last announced

    QMutex m_versionMutex;
    int m_cardVersion = 0;
    bool m_versionRead = false;

    QMutex m_stopMutex;
    QWaitCondition m_stopCondition;
    bool m_stopRequest = false;

public:
    // Plugs the manager and its card into the settings back-ends' and the
    // login's seam (MotionControlLink). Idempotent.
    static void connectSeams();
};
