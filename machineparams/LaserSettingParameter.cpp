#include "machineparams/LaserSettingParameter.h"

#include "machineparams/CLaserParaManager.h"
#include "machineparams/ParamAccess.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaserBase.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "process/KCutter.h"

#include <cmath>
#include <limits>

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

namespace {

const int typeGrace355 = 9;
const int typeJptFiber = 11;

// A double setting as an int without overflow (NaN reads 0).
int truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(value),
                      double(std::numeric_limits<int>::max())));
}

void warn(const QString &text)
{
    KInteraction::warning(QString(), text);
}

} // namespace

void LaserSettingParameter::applyPara()
{
    syncFromParaManager();
    const double power = powerTurnOver() ? 100.0 - powerPercent() : powerPercent();
    const int frequency = truncatedInt(laserFreq());

    HILaser *laser = CLaserHolder::instance()->laser1;
    if (laser) {
        laser->setPower(power);
        laser->setFrequency(frequency);
    }
    KCutter *cutter = KCutter::instance();
    emit cutter->setPowerFreq(power, frequency, 0);
    if (CHardwareConfig::instance()->useDoubleLaser())
        emit cutter->setPowerFreq(power, frequency, 1);
    cutter->setAnalogPower(power);

    // Burst count and control switches: the JPT fiber laser takes both; the
    // GRACE355 is asked too and answers that it has neither.
    const int type = laserType();
    if (laser && (type == typeGrace355 || type == typeJptFiber)) {
        laser->setBurstNumber(truncatedInt(pulse()));
        if (auto *model = dynamic_cast<HILaserBase *>(laser))
            model->setControlMode(powerCtrl(), pulseCtrl(), freqCtrl(), on_offCtrl());
    }
}

void LaserSettingParameter::fiberApplyPara()
{
    syncFromParaManager();
    fiberPulseReset();
    fiberFrequencyAndDuty();
    fiberPower();
}

void LaserSettingParameter::fiberPulseReset()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return;
    card->SendCommand(QStringLiteral("FLC PW,0"));
    card->SendCommand(QStringLiteral("FLC PA,0"));
    const double width = std::isfinite(pulse()) ? pulse() : 0.0;
    card->SendCommand(QString::fromStdString(formatC("FLC QW,%.0f", width)));
}

bool LaserSettingParameter::fiberFrequencyAndDuty()
{
    const double hertz = laserFreq();
    // kHz, truncated; a frequency that is no number counts as below the minimum.
    double kilohertz = std::trunc(hertz / 1000.0);
    bool clamped = false;
    if (!(kilohertz >= 1.0)) {
        warn(QStringLiteral("频率低于最小值，请使用最小值！"));
        kilohertz = 1.0;
        clamped = true;
    } else if (kilohertz > 2000.0) {
        warn(QStringLiteral("频率超过最大值，请使用最大值！"));
        kilohertz = 2000.0;
        clamped = true;
    }
    const double duty = dutyCycle();
    if (!clamped && duty >= 0.0 && duty <= 100.0) {
        sendDirect(formatC("SPWM %d,%.4f", truncatedInt(hertz), duty));
        return true;
    }
    if (duty < 0.0 || std::isnan(duty)) {
        warn(QStringLiteral("占空比低于最小值，请使用最小值！"));
        setDutyCycle(0.0);
    } else if (duty > 100.0) {
        warn(QStringLiteral("占空比超过最大值，请使用最大值！"));
        setDutyCycle(100.0);
    }
    setLaserFreq(kilohertz * 1000.0);
    return false;
}

bool LaserSettingParameter::fiberPower()
{
    const double percent = powerPercent();
    if (percent >= 0.0 && percent <= 100.0) {
        sendDirect(formatC("FLC PW,%d", int(std::ceil(std::trunc(percent) * 2.55))));
        return true;
    }
    if (percent > 100.0) {
        warn(QStringLiteral("功率超过最大值，请重使用最大值！"));
        setPowerPercent(100.0);
    } else {
        warn(QStringLiteral("功率低于最小值，请使用最小值！"));
        setPowerPercent(0.0);
    }
    return false;
}

void LaserSettingParameter::sendDirect(const std::string &command)
{
    if (!MccBinding::mcc_get_response)
        return; // the card client is not loaded: the command cannot go anywhere
    char reply[256] = {};
    MccBinding::mcc_get_response(1, command.c_str(), reply, 255);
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
