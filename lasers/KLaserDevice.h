#pragma once

#include "lasers/LaserInterFace.h"

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <functional>

// The direct laser layer: one device of the factory map (only "QCW150"),
// its operations run as tasks on the global thread pool one at a time, the
// laser output switched through motion-card commands, and frequency, duty
// and power kept in the editor's set-up file under "laserDevice".
class KLaserDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isConnect READ isConnect WRITE setIsConnect NOTIFY isConnectChanged)
    Q_PROPERTY(double freq READ freq WRITE setFreq NOTIFY freqChanged)
    Q_PROPERTY(double duty READ duty WRITE setDuty NOTIFY dutyChanged)
    Q_PROPERTY(double power READ power WRITE setPower NOTIFY powerChanged)
    Q_PROPERTY(bool laserGate READ laserGate WRITE setLaserGate NOTIFY laserGateChanged)
    Q_PROPERTY(bool redLaser READ redLaser WRITE setRedLaser NOTIFY redLaserChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing WRITE setIsProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(bool isLaserOn READ isLaserOn WRITE setIsLaserOn NOTIFY isLaserOnChanged)

public:
    using Factory = std::function<QSharedPointer<LaserInterFace>()>;

    explicit KLaserDevice(QObject *parent = nullptr);
    ~KLaserDevice() override;
    static KLaserDevice *instance();

    bool isConnect() const;
    void setIsConnect(bool value);
    double freq() const;
    void setFreq(double value);
    double duty() const;
    void setDuty(double value);
    double power() const;
    void setPower(double value);
    bool laserGate() const;
    void setLaserGate(bool value);
    bool redLaser() const;
    void setRedLaser(bool value);
    bool isProcessing() const;
    void setIsProcessing(bool value);
    bool isLaserOn() const;
    void setIsLaserOn(bool value);

    // Type names of the factory map, in the order the settings index them.
    QStringList deviceTypes() const { return m_types; }
    // A new device of the type, now the current one; an unknown type gives
    // an empty pointer and keeps the current device.
    QSharedPointer<LaserInterFace> createDevice(const QString &typeName);
    QSharedPointer<LaserInterFace> device() const;

    // The device named by the user settings' laserDeviceType, its port
    // "COM<connectType>" stored as laserDeviceConnectInfo, and the connect
    // task started; false when the type index names no device.
    bool initDevice();

    void fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // Each device operation starts a task on the global thread pool; the
    // tasks run one at a time. Wait for them with QThreadPool::waitForDone.
    Q_INVOKABLE void connect(const QString &connectInfo);
    Q_INVOKABLE void setFreq();
    Q_INVOKABLE void setPower();
    Q_INVOKABLE void setDuty();
    Q_INVOKABLE void setFpd();
    Q_INVOKABLE void setGate();
    // The card's laser output: power, PWM mode, frequency and duty, PWM on;
    // on the caller's thread.
    Q_INVOKABLE void laserOn();
    Q_INVOKABLE void laserOff();

signals:
    void isConnectChanged();
    void freqChanged();
    void dutyChanged();
    void powerChanged();
    void laserGateChanged();
    void redLaserChanged();
    void isProcessingChanged();
    void isLaserOnChanged();

private:
    // Runs op on the pool under the device mutex with isProcessing set; op
    // gets the device, null when there is none.
    void startTask(const std::function<void(LaserInterFace *)> &op);
    template <typename T>
    void assign(T &field, T value, void (KLaserDevice::*signal)());

    mutable QMutex m_valuesMutex; // the properties: tasks write them from pool threads
    bool m_isConnect = false;
    double m_freq = 0;
    double m_duty = 0;
    double m_power = 0;
    bool m_laserGate = false;
    bool m_redLaser = false;
    bool m_isProcessing = false;
    bool m_isLaserOn = false;

    QMutex m_deviceMutex; // held by the running task
    mutable QMutex m_pointerMutex;
    QSharedPointer<LaserInterFace> m_device;
    QStringList m_types;
    QMap<QString, Factory> m_factories;
};
