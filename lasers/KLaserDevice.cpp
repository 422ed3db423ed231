/*
 * Holds laser settings as observable properties and applies them by two separate routes. The
 * setters that take a value store it and signal a change; their namesakes without an argument
 * start a pool task that hands the stored value to the current device. laserOn and laserOff go
 * round the device and its tasks and send commands to the motion card. Separate mutexes guard the
 * property values, the device pointer and the running of a task.
 */
#include "lasers/KLaserDevice.h"

#include "common/CLocaleFormat.h"
#include "lasers/Laser_QCW150.h"
#include "motion/KMotionManager.h"
#include "settings/KUserSetting.h"

#include <QJsonValue>
#include <QThreadPool>

KLaserDevice::KLaserDevice(QObject *parent)
    : QObject(parent)
{
    // initDevice uses the stored setting as a position in this list, so a new type belongs at the
    // end and needs an entry in m_factories under the same name.
    m_types << QStringLiteral("QCW150");
    m_factories.insert(QStringLiteral("QCW150"), [] { return QSharedPointer<LaserInterFace>(new Laser_QCW150); });
}

KLaserDevice::~KLaserDevice()
{
    // A task still queued holds this object.
    QThreadPool::globalInstance()->waitForDone();
}

KLaserDevice *KLaserDevice::instance()
{
    static KLaserDevice *device = new KLaserDevice; // lives until exit, like the pool's tasks
    return device;
}

template <typename T>
void KLaserDevice::assign(T &field, T value, void (KLaserDevice::*signal)())
{
    {
        // Released before the signal goes out: a directly called slot that reads the property
        // takes the same mutex and would deadlock on it. An equal value signals nothing.
        QMutexLocker lock(&m_valuesMutex);
        if (field == value)
            return;
        field = value;
    }
    emit(this->*signal)();
}

#define VARNOK_LASER_DEVICE_PROPERTY(Type, getter, Setter, field)          \
    Type KLaserDevice::getter() const                                      \
    {                                                                      \
        QMutexLocker lock(&m_valuesMutex);                                 \
        return field;                                                      \
    }                                                                      \
    void KLaserDevice::Setter(Type value)                                  \
    {                                                                      \
        assign(field, value, &KLaserDevice::getter##Changed);              \
    }

VARNOK_LASER_DEVICE_PROPERTY(bool, isConnect, setIsConnect, m_isConnect)
VARNOK_LASER_DEVICE_PROPERTY(double, freq, setFreq, m_freq)
VARNOK_LASER_DEVICE_PROPERTY(double, duty, setDuty, m_duty)
VARNOK_LASER_DEVICE_PROPERTY(double, power, setPower, m_power)
VARNOK_LASER_DEVICE_PROPERTY(bool, laserGate, setLaserGate, m_laserGate)
VARNOK_LASER_DEVICE_PROPERTY(bool, redLaser, setRedLaser, m_redLaser)
VARNOK_LASER_DEVICE_PROPERTY(bool, isProcessing, setIsProcessing, m_isProcessing)
VARNOK_LASER_DEVICE_PROPERTY(bool, isLaserOn, setIsLaserOn, m_isLaserOn)

#undef VARNOK_LASER_DEVICE_PROPERTY

QSharedPointer<LaserInterFace> KLaserDevice::createDevice(const QString &typeName)
{
    const auto factory = m_factories.constFind(typeName);
    if (factory == m_factories.constEnd())
        return {};
    QSharedPointer<LaserInterFace> fresh = (*factory)();
    QSharedPointer<LaserInterFace> old;
    {
        QMutexLocker lock(&m_pointerMutex);
        // The extra reference keeps the replaced device from being destroyed while the pointer
        // mutex is held.
        old = m_device;
        m_device = fresh;
    }
    // A running task keeps its own reference to the old device.
    old.reset();
    return fresh;
}

QSharedPointer<LaserInterFace> KLaserDevice::device() const
{
    QMutexLocker lock(&m_pointerMutex);
    return m_device;
}

bool KLaserDevice::initDevice()
{
    KUserSetting *setting = KUserSetting::instance();
    const int type = setting->laserDeviceType();
    if (type < 0 || type >= m_types.size() || !createDevice(m_types.at(type)))
        return false;
    const QString port = QStringLiteral("COM%1").arg(setting->connectType());
    setting->setLaserDeviceConnectInfo(port);
    // Only starts the task, so a true result does not yet mean connected; isConnect shows the
    // outcome later.
    connect(port);
    return true;
}

// Stores and signals but starts no task, so the device is not told of the loaded values here.
void KLaserDevice::fromJson(const QJsonObject &object)
{
    // Only numbers: a wrong type in the file keeps the value it would replace.
    const QJsonValue freq = object.value(QStringLiteral("freq"));
    if (freq.isDouble())
        setFreq(freq.toDouble());
    const QJsonValue duty = object.value(QStringLiteral("duty"));
    if (duty.isDouble())
        setDuty(duty.toDouble());
    const QJsonValue power = object.value(QStringLiteral("power"));
    if (power.isDouble())
        setPower(power.toDouble());
}

QJsonObject KLaserDevice::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("freq"), freq());
    object.insert(QStringLiteral("duty"), duty());
    object.insert(QStringLiteral("power"), power());
    return object;
}

void KLaserDevice::startTask(const std::function<void(LaserInterFace *)> &op)
{
    QThreadPool::globalInstance()->start([this, op] {
        QMutexLocker lock(&m_deviceMutex);
        setIsProcessing(true);
        {
            // Looked up when the task runs, not when it was queued, so a device created meanwhile
            // gets the operation. This reference is dropped before isProcessing goes back to
            // false.
            const QSharedPointer<LaserInterFace> current = device();
            op(current.data());
        }
        setIsProcessing(false);
    });
}

// Hides QObject::connect inside this class, so a signal connection made here must be written with
// the QObject:: prefix.
void KLaserDevice::connect(const QString &connectInfo)
{
    startTask([this, connectInfo](LaserInterFace *d) { setIsConnect(d && d->connect(connectInfo)); });
}

void KLaserDevice::setFreq()
{
    // The value is read when the task runs: with 20 stored at the call and 30 set before the task
    // begins, 30 is sent.
    startTask([this](LaserInterFace *d) {
        if (d)
            d->setFreq(freq());
    });
}

void KLaserDevice::setPower()
{
    startTask([this](LaserInterFace *d) {
        if (d)
            d->setPower(power());
    });
}

void KLaserDevice::setDuty()
{
    startTask([this](LaserInterFace *d) {
        if (d)
            d->setDuty(duty());
    });
}

void KLaserDevice::setFpd()
{
    startTask([this](LaserInterFace *d) {
        if (d)
            d->setFpd(freq(), power(), duty());
    });
}

void KLaserDevice::setGate()
{
    startTask([this](LaserInterFace *d) {
        // The property ends up with what the device call returned, which may differ from the
        // requested state.
        if (d)
            setLaserGate(d->setGate(laserGate()));
    });
}

void KLaserDevice::laserOn()
{
    KMotionManager *motion = KMotionManager::instance();
    // Power and PWM values go to the card before the output opens. Power 50, frequency 20 and duty
    // 40 give "#3d50.000000" and "SPWM20.00,40.00".
    motion->getResponse(QString::fromStdString(formatC("#3d%lf", power())));
    motion->getResponse(QStringLiteral("SPWM MODE"));
    motion->getResponse(QString::fromStdString(formatC("SPWM%.2lf,%.2lf", freq(), duty())));
    motion->getResponse(QStringLiteral("SPWM OPEN"));
    setIsLaserOn(true);
}

void KLaserDevice::laserOff()
{
    KMotionManager *motion = KMotionManager::instance();
    // Power goes to zero before the PWM closes. The stored power is not changed, so the next
    // laserOn sends it again.
    motion->getResponse(QStringLiteral("#3d0"));
    motion->getResponse(QStringLiteral("SPWM CLOSE"));
    setIsLaserOn(false);
}
