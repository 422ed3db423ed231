/*
 * Holds one process-wide set of laser settings as properties with change signals, reached through
 * instance(). fromJson passes the keys it finds to the matching setters, sends the two text
 * settings through a separate loader, and finally tells LaserSettingParameter to sync from this
 * object. Setters store the new value before they emit, and they stay silent when nothing changed.
 * Each text setting is read and written together with its own mutex. Because signals go out while
 * a load is still running, a listener can see keys that come later in the sequence with their
 * previous values.
 */
#include "machineparams/CLaserParaManager.h"

#include "machineparams/LaserSettingParameter.h"
#include "machineparams/ParamAccess.h"

CLaserParaManager::CLaserParaManager(QObject *parent)
    : QObject(parent)
{
}

// The object is built on the first call, and C++ guarantees that concurrent first callers wait for
// that one construction. As a QObject it belongs to the thread that made this first call. Callers
// share the returned pointer and must not delete it.
CLaserParaManager *CLaserParaManager::instance()
{
    static CLaserParaManager manager;
    return &manager;
}

// A load is partial: a missing key leaves its setting untouched, so an object holding just
// laserPort 2 can change nothing but laserPort. The sync at the end runs on every call, even for
// an empty object, and has to stay last so that LaserSettingParameter reads the finished set of
// values.
void CLaserParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("laserType")))
        setLaserType(SettingAccess::jsonInt(object.value(QStringLiteral("laserType"))));
    if (object.contains(QStringLiteral("powerTurnOver")))
        setPowerTurnOver(SettingAccess::jsonBool(object.value(QStringLiteral("powerTurnOver"))));
    if (object.contains(QStringLiteral("laserPort")))
        setLaserPort(SettingAccess::jsonInt(object.value(QStringLiteral("laserPort"))));
    if (object.contains(QStringLiteral("laserPort2")))
        setLaserPort2(SettingAccess::jsonInt(object.value(QStringLiteral("laserPort2"))));
    if (object.contains(QStringLiteral("laserIS")))
        setLaserIS(SettingAccess::jsonDouble(object.value(QStringLiteral("laserIS"))));
    if (object.contains(QStringLiteral("ldWorkTemperature")))
        setLdWorkTemperature(SettingAccess::jsonDouble(object.value(QStringLiteral("ldWorkTemperature"))));
    if (object.contains(QStringLiteral("powerPercent")))
        setPowerPercent(SettingAccess::jsonDouble(object.value(QStringLiteral("powerPercent"))));
    if (object.contains(QStringLiteral("laserFreq")))
        setLaserFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("laserFreq"))));
    // laserIS2 is applied before laserIS1. A directly connected slot on laserIS2Changed that also
    // reads laserIS1 therefore still gets the value from before this load.
    if (object.contains(QStringLiteral("laserIS2")))
        setLaserIS2(SettingAccess::jsonDouble(object.value(QStringLiteral("laserIS2"))));
    if (object.contains(QStringLiteral("laserIS1")))
        setLaserIS1(SettingAccess::jsonDouble(object.value(QStringLiteral("laserIS1"))));
    // The text goes straight to the member with its mutex instead of through setLaserCommPara. No
    // callback is handed over, so this branch does not emit laserCommParaChanged; the sync at the
    // end of the load is what passes the new text on. laserStatus is loaded the same way.
    if (object.contains(QStringLiteral("laserCommPara")))
        ParamAccess::loadText(m_laserCommParaMutex, m_laserCommPara, SettingAccess::jsonString(object.value(QStringLiteral("laserCommPara"))));
    if (object.contains(QStringLiteral("interfaceMode")))
        setInterfaceMode(SettingAccess::jsonInt(object.value(QStringLiteral("interfaceMode"))));
    if (object.contains(QStringLiteral("currentMode")))
        setCurrentMode(SettingAccess::jsonInt(object.value(QStringLiteral("currentMode"))));
    if (object.contains(QStringLiteral("laserStatus")))
        ParamAccess::loadText(m_laserStatusMutex, m_laserStatus, SettingAccess::jsonString(object.value(QStringLiteral("laserStatus"))));
    if (object.contains(QStringLiteral("dutyCycle")))
        setDutyCycle(SettingAccess::jsonDouble(object.value(QStringLiteral("dutyCycle"))));
    // The JSON key is pulse although the property is called laserPulse. Both names must stay as
    // they are, or stored values will no longer be found.
    if (object.contains(QStringLiteral("pulse")))
        setLaserPulse(SettingAccess::jsonDouble(object.value(QStringLiteral("pulse"))));
    if (object.contains(QStringLiteral("powerCtrl")))
        setPowerCtrl(SettingAccess::jsonBool(object.value(QStringLiteral("powerCtrl"))));
    if (object.contains(QStringLiteral("pulseCtrl")))
        setPulseCtrl(SettingAccess::jsonBool(object.value(QStringLiteral("pulseCtrl"))));
    if (object.contains(QStringLiteral("freqCtrl")))
        setFreqCtrl(SettingAccess::jsonBool(object.value(QStringLiteral("freqCtrl"))));
    if (object.contains(QStringLiteral("on_offCtrl")))
        setOn_offCtrl(SettingAccess::jsonBool(object.value(QStringLiteral("on_offCtrl"))));
    // The value is loaded ahead of its enable flag, so a slot reacting to
    // enableLaserOnTimesChanged already reads the new laserOnTimes.
    if (object.contains(QStringLiteral("laserOnTimes")))
        setLaserOnTimes(SettingAccess::jsonDouble(object.value(QStringLiteral("laserOnTimes"))));
    if (object.contains(QStringLiteral("enableLaserOnTimes")))
        setEnableLaserOnTimes(SettingAccess::jsonBool(object.value(QStringLiteral("enableLaserOnTimes"))));
    // </generated>
    LaserSettingParameter::instance()->syncFromParaManager();
}

// <generated accessors>
int CLaserParaManager::laserType() const { return m_laserType; }
// The scalar setters share this pattern. With 3 stored, setting 3 returns early and setting 4
// stores 4 and emits once. The early return also stops two objects that mirror each other from
// signalling back and forth without end.
void CLaserParaManager::setLaserType(int value)
{
    if (m_laserType == value)
        return;
    m_laserType = value;
    emit laserTypeChanged();
}

bool CLaserParaManager::powerTurnOver() const { return m_powerTurnOver; }
void CLaserParaManager::setPowerTurnOver(bool value)
{
    if (m_powerTurnOver == value)
        return;
    m_powerTurnOver = value;
    emit powerTurnOverChanged();
}

int CLaserParaManager::laserPort() const { return m_laserPort; }
void CLaserParaManager::setLaserPort(int value)
{
    if (m_laserPort == value)
        return;
    m_laserPort = value;
    emit laserPortChanged();
}

int CLaserParaManager::laserPort2() const { return m_laserPort2; }
void CLaserParaManager::setLaserPort2(int value)
{
    if (m_laserPort2 == value)
        return;
    m_laserPort2 = value;
    emit laserPort2Changed();
}

double CLaserParaManager::laserIS() const { return m_laserIS; }
void CLaserParaManager::setLaserIS(double value)
{
    // Doubles are compared exactly, with no tolerance. If 0.3 is stored, passing the result of 0.1
    // + 0.2 counts as a change and emits, and NaN never equals itself, so it emits on each call.
    if (m_laserIS == value)
        return;
    m_laserIS = value;
    emit laserISChanged();
}

double CLaserParaManager::ldWorkTemperature() const { return m_ldWorkTemperature; }
void CLaserParaManager::setLdWorkTemperature(double value)
{
    if (m_ldWorkTemperature == value)
        return;
    m_ldWorkTemperature = value;
    emit ldWorkTemperatureChanged();
}

double CLaserParaManager::powerPercent() const { return m_powerPercent; }
// No range is enforced here: 150 or -5 would be stored and announced like any other value, so
// limits have to be applied by the caller.
void CLaserParaManager::setPowerPercent(double value)
{
    if (m_powerPercent == value)
        return;
    m_powerPercent = value;
    emit powerPercentChanged();
}

double CLaserParaManager::laserFreq() const { return m_laserFreq; }
void CLaserParaManager::setLaserFreq(double value)
{
    if (m_laserFreq == value)
        return;
    m_laserFreq = value;
    emit laserFreqChanged();
}

double CLaserParaManager::laserIS2() const { return m_laserIS2; }
void CLaserParaManager::setLaserIS2(double value)
{
    if (m_laserIS2 == value)
        return;
    m_laserIS2 = value;
    emit laserIS2Changed();
}

double CLaserParaManager::laserIS1() const { return m_laserIS1; }
void CLaserParaManager::setLaserIS1(double value)
{
    if (m_laserIS1 == value)
        return;
    m_laserIS1 = value;
    emit laserIS1Changed();
}

QString CLaserParaManager::laserCommPara() const { return SettingAccess::copy(m_laserCommParaMutex, m_laserCommPara); }
void CLaserParaManager::setLaserCommPara(const QString & value)
{
    // assign does the comparison and the store under the mutex it is given, and its result decides
    // whether the signal goes out.
    if (SettingAccess::assign(m_laserCommParaMutex, m_laserCommPara, value))
        emit laserCommParaChanged();
}

int CLaserParaManager::interfaceMode() const { return m_interfaceMode; }
void CLaserParaManager::setInterfaceMode(int value)
{
    if (m_interfaceMode == value)
        return;
    m_interfaceMode = value;
    emit interfaceModeChanged();
}

int CLaserParaManager::currentMode() const { return m_currentMode; }
void CLaserParaManager::setCurrentMode(int value)
{
    if (m_currentMode == value)
        return;
    m_currentMode = value;
    emit currentModeChanged();
}

QString CLaserParaManager::laserStatus() const { return SettingAccess::copy(m_laserStatusMutex, m_laserStatus); }
void CLaserParaManager::setLaserStatus(const QString & value)
{
    if (SettingAccess::assign(m_laserStatusMutex, m_laserStatus, value))
        emit laserStatusChanged();
}

double CLaserParaManager::dutyCycle() const { return m_dutyCycle; }
void CLaserParaManager::setDutyCycle(double value)
{
    if (m_dutyCycle == value)
        return;
    m_dutyCycle = value;
    emit dutyCycleChanged();
}

double CLaserParaManager::laserPulse() const { return m_laserPulse; }
void CLaserParaManager::setLaserPulse(double value)
{
    if (m_laserPulse == value)
        return;
    m_laserPulse = value;
    emit laserPulseChanged();
}

bool CLaserParaManager::powerCtrl() const { return m_powerCtrl; }
// This flag, pulseCtrl, freqCtrl and on_offCtrl are independent. Setting one does not clear
// another, so any combination can be stored.
void CLaserParaManager::setPowerCtrl(bool value)
{
    if (m_powerCtrl == value)
        return;
    m_powerCtrl = value;
    emit powerCtrlChanged();
}

bool CLaserParaManager::pulseCtrl() const { return m_pulseCtrl; }
void CLaserParaManager::setPulseCtrl(bool value)
{
    if (m_pulseCtrl == value)
        return;
    m_pulseCtrl = value;
    emit pulseCtrlChanged();
}

bool CLaserParaManager::freqCtrl() const { return m_freqCtrl; }
void CLaserParaManager::setFreqCtrl(bool value)
{
    if (m_freqCtrl == value)
        return;
    m_freqCtrl = value;
    emit freqCtrlChanged();
}

bool CLaserParaManager::on_offCtrl() const { return m_on_offCtrl; }
void CLaserParaManager::setOn_offCtrl(bool value)
{
    if (m_on_offCtrl == value)
        return;
    m_on_offCtrl = value;
    emit on_offCtrlChanged();
}

double CLaserParaManager::laserOnTimes() const { return m_laserOnTimes; }
void CLaserParaManager::setLaserOnTimes(double value)
{
    if (m_laserOnTimes == value)
        return;
    m_laserOnTimes = value;
    emit laserOnTimesChanged();
}

bool CLaserParaManager::enableLaserOnTimes() const { return m_enableLaserOnTimes; }
// Switching the flag leaves laserOnTimes as it is, so the number survives a disable and a later
// enable.
void CLaserParaManager::setEnableLaserOnTimes(bool value)
{
    if (m_enableLaserOnTimes == value)
        return;
    m_enableLaserOnTimes = value;
    emit enableLaserOnTimesChanged();
}
// </generated>
