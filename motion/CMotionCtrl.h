#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

// The axis debugging dialog's back-end (QML "motionCtrl"): for one motor at a
// time it activates and kills, jogs and steps, runs to the travel ends, zeroes
// the position counter, reads speed, position and scale, sets the manual speed
// and homes the single motor on its own thread. Every action reports the
// command sent and the card's answer as a line for the dialog.
class CMotionCtrl : public QThread
{
    Q_OBJECT
    Q_PROPERTY(int currentMotorIndex READ currentMotorIndex WRITE setCurrentMotorIndex NOTIFY currentMotorIndexChanged)
    Q_PROPERTY(QString motorInfo READ motorInfo WRITE setMotorInfo NOTIFY motorInfoChanged)
    Q_PROPERTY(bool jogDirectReverse READ jogDirectReverse WRITE setJogDirectReverse NOTIFY jogDirectReverseChanged)
    Q_PROPERTY(bool continueMove READ continueMove WRITE setContinueMove NOTIFY continueMoveChanged)
    Q_PROPERTY(double moveStep READ moveStep WRITE setMoveStep NOTIFY moveStepChanged)
    Q_PROPERTY(double currentPosition READ currentPosition WRITE setCurrentPosition NOTIFY currentPositionChanged)
    Q_PROPERTY(QString measurePrecision READ measurePrecision WRITE setMeasurePrecision NOTIFY measurePrecisionChanged)
    Q_PROPERTY(QString motorManualSpeed READ motorManualSpeed WRITE setMotorManualSpeed NOTIFY motorManualSpeedChanged)
    Q_PROPERTY(QString strReturnHome READ strReturnHome WRITE setStrReturnHome NOTIFY strReturnHomeChanged)
    Q_PROPERTY(bool jogDirectReverse2 READ jogDirectReverse2 WRITE setJogDirectReverse2 NOTIFY jogDirectReverse2Changed)
    Q_PROPERTY(bool continueMove2 READ continueMove2 WRITE setContinueMove2 NOTIFY continueMove2Changed)
    Q_PROPERTY(double moveStep2 READ moveStep2 WRITE setMoveStep2 NOTIFY moveStep2Changed)
    Q_PROPERTY(QString motorManualSpeed2 READ motorManualSpeed2 WRITE setMotorManualSpeed2 NOTIFY motorManualSpeed2Changed)

public:
    explicit CMotionCtrl(QObject *parent = nullptr);
    ~CMotionCtrl() override;
    static CMotionCtrl *instance();
    // Start-up: the end of a homing shows its box on the GUI thread.
    void init();

    // The selected motor, 0..7 (card motor index + 1).
    int currentMotorIndex() const { return m_currentMotorIndex; }
    void setCurrentMotorIndex(int value);
    QString motorInfo() const;
    void setMotorInfo(const QString &value);
    bool jogDirectReverse() const { return m_jogDirectReverse; }
    void setJogDirectReverse(bool value);
    bool continueMove() const { return m_continueMove; }
    void setContinueMove(bool value);
    double moveStep() const { return m_moveStep; }
    void setMoveStep(double value);
    double currentPosition() const { return m_currentPosition; }
    void setCurrentPosition(double value);
    QString measurePrecision() const;
    void setMeasurePrecision(const QString &value);
    QString motorManualSpeed() const;
    void setMotorManualSpeed(const QString &value);
    // "单轴回零" while idle, "停止回零" while the single-axis homing runs.
    QString strReturnHome() const;
    void setStrReturnHome(const QString &value);
    bool jogDirectReverse2() const { return m_jogDirectReverse2; }
    void setJogDirectReverse2(bool value);
    bool continueMove2() const { return m_continueMove2; }
    void setContinueMove2(bool value);
    double moveStep2() const { return m_moveStep2; }
    void setMoveStep2(double value);
    QString motorManualSpeed2() const;
    void setMotorManualSpeed2(const QString &value);

    static constexpr int pollMs = 50;

public slots:
    void activateAllMotors();
    void activateCurrentMotor();
    void closeAllMotors();
    void closeCurrentMotor();
    void moveToStep(double fStep);
    void moveToPosLimit();
    void moveToNegLimit();
    void axisReturnHome();
    void axisStopReturnHome();
    void getCurrentMotorSpeed();
    void getCurrentMotorPosition();
    void getCurrentMotorNumFree();
    void axisHMZ();
    void applyPara();
    void initPara();
    void setMotorManualSpeed();
    void onFinishReturnHome();

signals:
    void currentMotorIndexChanged();
    void motorInfoChanged();
    void jogDirectReverseChanged();
    void continueMoveChanged();
    void moveStepChanged();
    void currentPositionChanged();
    void measurePrecisionChanged();
    void motorManualSpeedChanged();
    void strReturnHomeChanged();
    void jogDirectReverse2Changed();
    void continueMove2Changed();
    void moveStep2Changed();
    void motorManualSpeed2Changed();
    // The single-axis homing ended with the motor homed.
    void finishReturnHome();

protected:
    void run() override;

private:
    int motor() const { return m_currentMotorIndex + 1; }
    // The card's answer to a text query, with its two lines.
    QString query(const QString &command);
    void sendThenQuery(const QString &command);
    void reportDirection(int motor, bool positive);
    void homingTimedOut(int motor);
    bool waitStopped() const;

    std::atomic<int> m_currentMotorIndex{0};
    mutable QMutex m_motorInfoMutex;
    QString m_motorInfo;
    std::atomic<bool> m_jogDirectReverse{false};
    std::atomic<bool> m_continueMove{false};
    std::atomic<double> m_moveStep{1.0};
    std::atomic<double> m_currentPosition{0.0};
    mutable QMutex m_measurePrecisionMutex;
    QString m_measurePrecision;
    mutable QMutex m_motorManualSpeedMutex;
    QString m_motorManualSpeed;
    mutable QMutex m_strReturnHomeMutex;
    QString m_strReturnHome;
    std::atomic<bool> m_jogDirectReverse2{false};
    std::atomic<bool> m_continueMove2{false};
    std::atomic<double> m_moveStep2{1.0};
    mutable QMutex m_motorManualSpeed2Mutex;
    QString m_motorManualSpeed2;

    std::atomic<int> m_stopRequest{0};
    std::atomic<int> m_homingMotor{1};
};
