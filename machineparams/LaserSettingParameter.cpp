#include "machineparams/LaserSettingParameter.h"

#include "machineparams/CLaserParaManager.h"
#include "machineparams/ParamAccess.h"

LaserSettingParameter::LaserSettingParameter(QObject *parent)
    : QObject(parent)
{
}

LaserSettingParameter *LaserSettingParameter::instance()
{
    static LaserSettingParameter parameter;
    return &parameter;
}

void LaserSettingParameter::syncFromParaManager()
{
    // <generated sync>
    CLaserParaManager *manager = CLaserParaManager::instance();
    setLaserType(manager->laserType());
    setPowerTurnOver(manager->powerTurnOver());
    setLaserPort(manager->laserPort());
    setLaserPort2(manager->laserPort2());
    setLaserIS(manager->laserIS());
    setLdWorkTemperature(manager->ldWorkTemperature());
    setPowerPercent(manager->powerPercent());
    setLaserFreq(manager->laserFreq());
    setLaserIS2(manager->laserIS2());
    setLaserIS1(manager->laserIS1());
    setLaserCommPara(manager->laserCommPara());
    setInterfaceMode(manager->interfaceMode());
    setCurrentMode(manager->currentMode());
    setLaserStatus(manager->laserStatus());
    setDutyCycle(manager->dutyCycle());
    setPulse(manager->laserPulse());
    setPowerCtrl(manager->powerCtrl());
    setPulseCtrl(manager->pulseCtrl());
    setFreqCtrl(manager->freqCtrl());
    setOn_offCtrl(manager->on_offCtrl());
    setLaserOnTimes(manager->laserOnTimes());
    setEnableLaserOnTimes(manager->enableLaserOnTimes());
    // </generated>
    // <generated refresh>
    emit laserTypeChanged();
    emit powerTurnOverChanged();
    emit laserPortChanged();
    emit laserPort2Changed();
    emit laserISChanged();
    emit ldWorkTemperatureChanged();
    emit powerPercentChanged();
    emit laserFreqChanged();
    emit laserIS2Changed();
    emit laserIS1Changed();
    emit laserCommParaChanged();
    emit interfaceModeChanged();
    emit currentModeChanged();
    emit laserStatusChanged();
    emit dutyCycleChanged();
    emit pulseChanged();
    emit powerCtrlChanged();
    emit pulseCtrlChanged();
    emit freqCtrlChanged();
    emit on_offCtrlChanged();
    emit laserOnTimesChanged();
    emit enableLaserOnTimesChanged();
    // </generated>
}

QJsonObject LaserSettingParameter::toJson()
{
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("laserType"), laserType());
    object.insert(QStringLiteral("powerTurnOver"), powerTurnOver());
    object.insert(QStringLiteral("laserPort"), laserPort());
    object.insert(QStringLiteral("laserPort2"), laserPort2());
    object.insert(QStringLiteral("laserIS"), laserIS());
    object.insert(QStringLiteral("ldWorkTemperature"), ldWorkTemperature());
    object.insert(QStringLiteral("powerPercent"), powerPercent());
    object.insert(QStringLiteral("laserFreq"), laserFreq());
    object.insert(QStringLiteral("laserIS2"), laserIS2());
    object.insert(QStringLiteral("laserIS1"), laserIS1());
    object.insert(QStringLiteral("laserCommPara"), laserCommPara());
    object.insert(QStringLiteral("interfaceMode"), interfaceMode());
    object.insert(QStringLiteral("currentMode"), currentMode());
    object.insert(QStringLiteral("laserStatus"), laserStatus());
    object.insert(QStringLiteral("dutyCycle"), dutyCycle());
    object.insert(QStringLiteral("pulse"), pulse());
    object.insert(QStringLiteral("powerCtrl"), powerCtrl());
    object.insert(QStringLiteral("pulseCtrl"), pulseCtrl());
    object.insert(QStringLiteral("freqCtrl"), freqCtrl());
    object.insert(QStringLiteral("on_offCtrl"), on_offCtrl());
    object.insert(QStringLiteral("laserOnTimes"), laserOnTimes());
    object.insert(QStringLiteral("enableLaserOnTimes"), enableLaserOnTimes());
    // </generated>
    return object;
}

void LaserSettingParameter::roundValues()
{
    // <generated roundValues>
    setLaserIS(ParamAccess::roundedC(laserIS(), "%.3f"));
    setLdWorkTemperature(ParamAccess::roundedC(ldWorkTemperature(), "%.3f"));
    setLaserIS1(ParamAccess::roundedC(laserIS1(), "%.3f"));
    setLaserIS2(ParamAccess::roundedC(laserIS2(), "%.3f"));
    setLaserFreq(ParamAccess::roundedC(laserFreq(), "%.3f"));
    setPowerPercent(ParamAccess::roundedC(powerPercent(), "%.3f"));
    setDutyCycle(ParamAccess::roundedC(dutyCycle(), "%.3f"));
    setPulse(ParamAccess::roundedC(pulse(), "%.3f"));
    setLaserOnTimes(ParamAccess::roundedC(laserOnTimes(), "%.3f"));
    // </generated>
}

// <generated accessors>
int LaserSettingParameter::laserType() const { return m_laserType.load(); }
void LaserSettingParameter::setLaserType(int value)
{
    if (m_laserType.exchange(value) == value)
        return;
    emit laserTypeChanged();
}

QString LaserSettingParameter::laserCommPara() const { return SettingAccess::copy(m_laserCommParaMutex, m_laserCommPara); }
void LaserSettingParameter::setLaserCommPara(const QString & value)
{
    if (SettingAccess::assign(m_laserCommParaMutex, m_laserCommPara, value))
        emit laserCommParaChanged();
}

int LaserSettingParameter::laserPort() const { return m_laserPort.load(); }
void LaserSettingParameter::setLaserPort(int value)
{
    if (m_laserPort.exchange(value) == value)
        return;
    emit laserPortChanged();
}

int LaserSettingParameter::laserPort2() const { return m_laserPort2.load(); }
void LaserSettingParameter::setLaserPort2(int value)
{
    if (m_laserPort2.exchange(value) == value)
        return;
    emit laserPort2Changed();
}

int LaserSettingParameter::interfaceMode() const { return m_interfaceMode.load(); }
void LaserSettingParameter::setInterfaceMode(int value)
{
    if (m_interfaceMode.exchange(value) == value)
        return;
    emit interfaceModeChanged();
}

double LaserSettingParameter::laserIS() const { return m_laserIS.load(); }
void LaserSettingParameter::setLaserIS(double value)
{
    if (m_laserIS.exchange(value) == value)
        return;
    emit laserISChanged();
}

double LaserSettingParameter::ldWorkTemperature() const { return m_ldWorkTemperature.load(); }
void LaserSettingParameter::setLdWorkTemperature(double value)
{
    if (m_ldWorkTemperature.exchange(value) == value)
        return;
    emit ldWorkTemperatureChanged();
}

double LaserSettingParameter::laserIS1() const { return m_laserIS1.load(); }
void LaserSettingParameter::setLaserIS1(double value)
{
    if (m_laserIS1.exchange(value) == value)
        return;
    emit laserIS1Changed();
}

double LaserSettingParameter::laserIS2() const { return m_laserIS2.load(); }
void LaserSettingParameter::setLaserIS2(double value)
{
    if (m_laserIS2.exchange(value) == value)
        return;
    emit laserIS2Changed();
}

double LaserSettingParameter::laserFreq() const { return m_laserFreq.load(); }
void LaserSettingParameter::setLaserFreq(double value)
{
    if (m_laserFreq.exchange(value) == value)
        return;
    emit laserFreqChanged();
}

double LaserSettingParameter::powerPercent() const { return m_powerPercent.load(); }
void LaserSettingParameter::setPowerPercent(double value)
{
    if (m_powerPercent.exchange(value) == value)
        return;
    emit powerPercentChanged();
}

double LaserSettingParameter::dutyCycle() const { return m_dutyCycle.load(); }
void LaserSettingParameter::setDutyCycle(double value)
{
    if (m_dutyCycle.exchange(value) == value)
        return;
    emit dutyCycleChanged();
}

double LaserSettingParameter::pulse() const { return m_pulse.load(); }
void LaserSettingParameter::setPulse(double value)
{
    if (m_pulse.exchange(value) == value)
        return;
    emit pulseChanged();
}

double LaserSettingParameter::progressBarPercent() const { return m_progressBarPercent.load(); }
void LaserSettingParameter::setProgressBarPercent(double value)
{
    if (m_progressBarPercent.exchange(value) == value)
        return;
    emit progressBarPercentChanged();
}

bool LaserSettingParameter::powerTurnOver() const { return m_powerTurnOver.load(); }
void LaserSettingParameter::setPowerTurnOver(bool value)
{
    if (m_powerTurnOver.exchange(value) == value)
        return;
    emit powerTurnOverChanged();
}

int LaserSettingParameter::currentMode() const { return m_currentMode.load(); }
void LaserSettingParameter::setCurrentMode(int value)
{
    if (m_currentMode.exchange(value) == value)
        return;
    emit currentModeChanged();
}

QString LaserSettingParameter::laserStatus() const { return SettingAccess::copy(m_laserStatusMutex, m_laserStatus); }
void LaserSettingParameter::setLaserStatus(const QString & value)
{
    if (SettingAccess::assign(m_laserStatusMutex, m_laserStatus, value))
        emit laserStatusChanged();
}

QString LaserSettingParameter::progressBarText() const { return SettingAccess::copy(m_progressBarTextMutex, m_progressBarText); }
void LaserSettingParameter::setProgressBarText(const QString & value)
{
    if (SettingAccess::assign(m_progressBarTextMutex, m_progressBarText, value))
        emit progressBarTextChanged();
}

QString LaserSettingParameter::fiberLaserOpenText() const { return SettingAccess::copy(m_fiberLaserOpenTextMutex, m_fiberLaserOpenText); }
void LaserSettingParameter::setFiberLaserOpenText(const QString & value)
{
    if (SettingAccess::assign(m_fiberLaserOpenTextMutex, m_fiberLaserOpenText, value))
        emit fiberLaserOpenTextChanged();
}

QString LaserSettingParameter::fiberLaserESText() const { return SettingAccess::copy(m_fiberLaserESTextMutex, m_fiberLaserESText); }
void LaserSettingParameter::setFiberLaserESText(const QString & value)
{
    if (SettingAccess::assign(m_fiberLaserESTextMutex, m_fiberLaserESText, value))
        emit fiberLaserESTextChanged();
}

QString LaserSettingParameter::fiberLaserMOText() const { return SettingAccess::copy(m_fiberLaserMOTextMutex, m_fiberLaserMOText); }
void LaserSettingParameter::setFiberLaserMOText(const QString & value)
{
    if (SettingAccess::assign(m_fiberLaserMOTextMutex, m_fiberLaserMOText, value))
        emit fiberLaserMOTextChanged();
}

bool LaserSettingParameter::redLightStatus() const { return m_redLightStatus.load(); }
void LaserSettingParameter::setRedLightStatus(bool value)
{
    if (m_redLightStatus.exchange(value) == value)
        return;
    emit redLightStatusChanged();
}

bool LaserSettingParameter::powerCtrl() const { return m_powerCtrl.load(); }
void LaserSettingParameter::setPowerCtrl(bool value)
{
    if (m_powerCtrl.exchange(value) == value)
        return;
    emit powerCtrlChanged();
}

bool LaserSettingParameter::pulseCtrl() const { return m_pulseCtrl.load(); }
void LaserSettingParameter::setPulseCtrl(bool value)
{
    if (m_pulseCtrl.exchange(value) == value)
        return;
    emit pulseCtrlChanged();
}

bool LaserSettingParameter::freqCtrl() const { return m_freqCtrl.load(); }
void LaserSettingParameter::setFreqCtrl(bool value)
{
    if (m_freqCtrl.exchange(value) == value)
        return;
    emit freqCtrlChanged();
}

bool LaserSettingParameter::on_offCtrl() const { return m_on_offCtrl.load(); }
void LaserSettingParameter::setOn_offCtrl(bool value)
{
    if (m_on_offCtrl.exchange(value) == value)
        return;
    emit on_offCtrlChanged();
}

double LaserSettingParameter::laserOnTimes() const { return m_laserOnTimes.load(); }
void LaserSettingParameter::setLaserOnTimes(double value)
{
    if (m_laserOnTimes.exchange(value) == value)
        return;
    emit laserOnTimesChanged();
}

bool LaserSettingParameter::enableLaserOnTimes() const { return m_enableLaserOnTimes.load(); }
void LaserSettingParameter::setEnableLaserOnTimes(bool value)
{
    if (m_enableLaserOnTimes.exchange(value) == value)
        return;
    emit enableLaserOnTimesChanged();
}

bool LaserSettingParameter::stoped() const { return m_stoped.load(); }
void LaserSettingParameter::setStoped(bool value)
{
    if (m_stoped.exchange(value) == value)
        return;
    emit stopedChanged();
}

bool LaserSettingParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
void LaserSettingParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}
// </generated>
