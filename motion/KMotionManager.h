#pragma once

#include "motion/KMccClient.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QString>
#include <QThread>
#include <atomic>

// The action library's card interface: axis moves in user units, jogs, stops,
// IO words and file transfers as plain card command texts through its own
// client, and a copy of the platform position that the motion-control
// manager's status poll keeps. Its thread body (connect, define the motors,
// poll their status) is never started by the program, so the client stays
// disconnected and the commands reach only the command logs.
class KMotionManager : public QThread
{
    Q_OBJECT
    Q_PROPERTY(bool homing READ homing WRITE setHoming NOTIFY homingChanged)
    Q_PROPERTY(double currentX READ currentX WRITE setCurrentX NOTIFY currentXChanged)
    Q_PROPERTY(double currentY READ currentY WRITE setCurrentY NOTIFY currentYChanged)
    Q_PROPERTY(double currentZ READ currentZ WRITE setCurrentZ NOTIFY currentZChanged)
    Q_PROPERTY(double currentW READ currentW WRITE setCurrentW NOTIFY currentWChanged)
    // The words of the status loop; setOutputState and its siblings are card commands.
    Q_PROPERTY(int inputState READ inputState NOTIFY inputStateChanged)
    Q_PROPERTY(int outputState READ outputState NOTIFY outputStateChanged)
    Q_PROPERTY(int exInputState READ exInputState NOTIFY exInputStateChanged)
    Q_PROPERTY(int exOutputState READ exOutputState NOTIFY exOutputStateChanged)
    Q_PROPERTY(QList<int> motorState READ motorState WRITE setMotorState NOTIFY motorStateChanged)
    Q_PROPERTY(QList<double> axisPos READ axisPos WRITE setAxisPos NOTIFY axisPosChanged)
    Q_PROPERTY(QList<double> axisRealSpeed READ axisRealSpeed WRITE setAxisRealSpeed NOTIFY axisRealSpeedChanged)
    Q_PROPERTY(QList<double> axisThoerySpeed READ axisThoerySpeed WRITE setAxisThoerySpeed
                   NOTIFY axisThoerySpeedChanged)
    Q_PROPERTY(QString strCommPara READ strCommPara WRITE setStrCommPara NOTIFY strCommParaChanged)
    Q_PROPERTY(int commPort READ commPort WRITE setCommPort NOTIFY commPortChanged)

public:
    static constexpr int motorCount = 12; // lists hold motors 1..12 at indexes 1..12

    explicit KMotionManager(QObject *parent = nullptr);
    ~KMotionManager() override;
    // Built on first use; belongs to the application's thread whichever thread asked first.
    static KMotionManager *instance();

    bool homing() const { return m_homing; }
    void setHoming(bool value);
    double currentX() const { return m_currentX; }
    void setCurrentX(double value);
    double currentY() const { return m_currentY; }
    void setCurrentY(double value);
    double currentZ() const { return m_currentZ; }
    void setCurrentZ(double value);
    double currentW() const { return m_currentW; }
    void setCurrentW(double value);
    int inputState() const { return m_inputState; }
    int outputState() const { return m_outputState; }
    int exInputState() const { return m_exInputState; }
    int exOutputState() const { return m_exOutputState; }
    QList<int> motorState() const;
    void setMotorState(const QList<int> &value);
    QList<double> axisPos() const;
    void setAxisPos(const QList<double> &value);
    QList<double> axisRealSpeed() const;
    void setAxisRealSpeed(const QList<double> &value);
    QList<double> axisThoerySpeed() const;
    void setAxisThoerySpeed(const QList<double> &value);
    QString strCommPara() const;
    void setStrCommPara(const QString &value);
    int commPort() const { return m_commPort; }
    void setCommPort(int value);

    KMccClient &client() { return m_client; }

    // Ends the status loop: stops the motors, waits for the loop while the
    // thread runs (a few seconds at most) and disconnects the client.
    void stopAll();
    // "#n->cJ" for motors 1..12 with their counts per unit.
    void defineMotors();

public slots:
    QString getMccResponse(const QString &cmd);
    QString getResponse(const QString &cmd);
    void sendLine(const QString &cmd);
    void activation();
    void moveTo(int axis, double position);
    void moveToXY(const QList<double> &xy);
    void moveStep(int axis, double step);
    void moveToPositivelimit(int axis);
    void moveToNegativelimit(int axis);
    void moveToPositivelimit(int axis, int speed);
    void moveToNegativelimit(int axis, int speed);
    void stopMoving(int axis);
    int getInputState();
    int getOutputState();
    void setOutputState(int state);
    int getExInputState();
    int getExOutputState();
    void setExOutputState(int state);
    bool getOutputPinState(int pin);
    bool getInputPinState(int pin);
    void setOutputPinState(int pin, bool isOn);
    void setExOutputPinState(int pin, bool isOn);
    QString getMotorInfo(int axis);
    int getBufferCount();
    void fileDownload(const QString &filename);
    void fileUpload(const QString &filename, int mode);
    QByteArray getDiffMeasure();

signals:
    void homingChanged();
    void currentXChanged();
    void currentYChanged();
    void currentZChanged();
    void currentWChanged();
    void inputStateChanged();
    void outputStateChanged();
    void exInputStateChanged();
    void exOutputStateChanged();
    void motorStateChanged();
    void axisPosChanged();
    void axisRealSpeedChanged();
    void axisThoerySpeedChanged();
    void strCommParaChanged();
    void commPortChanged();
    // For listeners; the program does not emit them.
    void notifyCutterPosition(QPointF value);
    void notifyMoterStateSet(QList<int> list);
    void notifyAxisPosSet(QList<double> list);
    void notifyAxisRealSpeedSet(QList<double> list);
    void notifyAxisThoerySpeedSet(QList<double> list);

protected:
    void run() override;

private:
    static int wordReply(const QString &reply);
    static double countsPerUnit(int motor);
    void storeWord(std::atomic<int> &word, int value, void (KMotionManager::*changed)());
    void pollMotors();

    std::atomic<bool> m_homing{false};
    std::atomic<double> m_currentX{0.0};
    std::atomic<double> m_currentY{0.0};
    std::atomic<double> m_currentZ{0.0};
    std::atomic<double> m_currentW{0.0};
    std::atomic<int> m_inputState{0};
    std::atomic<int> m_outputState{0};
    std::atomic<int> m_exInputState{0};
    std::atomic<int> m_exOutputState{0};
    mutable QMutex m_motorStateMutex;
    QList<int> m_motorState;
    mutable QMutex m_axisPosMutex;
    QList<double> m_axisPos;
    mutable QMutex m_axisRealSpeedMutex;
    QList<double> m_axisRealSpeed;
    mutable QMutex m_axisThoerySpeedMutex;
    QList<double> m_axisThoerySpeed;
    mutable QMutex m_strCommParaMutex;
    QString m_strCommPara;
    std::atomic<int> m_commPort{5000};
    KMccClient m_client;
    std::atomic<bool> m_stopRequest{false};
    std::atomic<int> m_running{0};
};
