/*
 * Keeps the laser settings as observable properties and turns them, together with the operator's
 * buttons, into laser, scanner and motion controller commands. Values are copied from
 * CLaserParaManager before they are applied or saved, then go out through LaserLink or as FLC and
 * SPWM text commands through MotionControlLink. Longer commands wait in the middle of their work,
 * so a nesting depth and an adjusting flag refuse entries that would cut into them. Current ramps
 * run step by step and look at a stop flag before each step.
 */
#include "machineparams/LaserSettingParameter.h"

#include "machineparams/CLaserParaManager.h"
#include "machineparams/ParamAccess.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserLink.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/Preferences.h"
#include "machineparams/ScannerLink.h"

#include <QDebug>
#include <QTimer>

#include <cmath>
#include <limits>

LaserSettingParameter::LaserSettingParameter(QObject *parent)
    : QObject(parent)
{
}

LaserSettingParameter *LaserSettingParameter::instance()
{
    // Built on the first call and owned by the program, so callers must not delete the pointer.
    static LaserSettingParameter parameter;
    return &parameter;
}

// Copies the manager's values in, overwriting what this object held. The setters signal only real
// changes, so the second block emits the signals once more without a condition; that refreshes
// views whose shown text differs although the value stayed the same. A handler of a changed value
// therefore runs twice.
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
    // The manager calls this value laserPulse; here and in the JSON it is pulse.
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
    // Rounding changes the stored properties themselves, so building the JSON can emit change
    // signals and later applies use the rounded values.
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
    // The limits are applied while the value is still a double, because converting an out-of-range
    // double to int is undefined. 1234.9 gives 1234 and 1e12 gives 2147483647.
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(value),
                      double(std::numeric_limits<int>::max())));
}

void warn(const QString &text)
{
    KInteraction::warning(QString(), text);
}

} // namespace

// Sends power and frequency to the laser and announces them by signal. The signals go out even
// without a laser, so listeners still get the new values.
void LaserSettingParameter::applyPara()
{
    // Tested before the sync, so a refused apply leaves the properties untouched and sends nothing
    // between the steps of a running ramp.
    if (refusedWhileAdjusting())
        return;
    syncFromParaManager();
    // With powerTurnOver set the scale is reversed: a setting of 30 percent is sent as 70.
    const double power = powerTurnOver() ? 100.0 - powerPercent() : powerPercent();
    const int frequency = truncatedInt(laserFreq());

    const bool laser = LaserLink::present();
    if (laser) {
        LaserLink::setPower(power);
        LaserLink::setFrequency(frequency);
    }
    // The last argument is the laser's index; the second laser, index 1, gets the same values as
    // the first.
    emit powerFreqApplied(power, frequency, 0);
    if (CHardwareConfig::instance()->useDoubleLaser())
        emit powerFreqApplied(power, frequency, 1);
    emit analogPowerApplied(power);

    // Burst count and control switches: the JPT fiber laser takes both; the
    // GRACE355 is asked too and answers that it has neither.
    const int type = laserType();
    if (laser && (type == typeGrace355 || type == typeJptFiber)) {
        // Here pulse() serves as a burst count and loses its fraction; fiberPulseReset() sends the
        // same setting as the QW value.
        LaserLink::setBurstNumber(truncatedInt(pulse()));
        LaserLink::setControlMode(powerCtrl(), pulseCtrl(), freqCtrl(), on_offCtrl());
    }
}

// Sends the fiber laser settings in a fixed order: zero the output values, then frequency and
// duty, then power. The two results are ignored, so a rejected frequency does not keep the power
// from being sent; clickedAutoSet() is stricter.
void LaserSettingParameter::fiberApplyPara()
{
    if (refusedWhileAdjusting())
        return;
    syncFromParaManager();
    fiberPulseReset();
    fiberFrequencyAndDuty();
    fiberPower();
}

void LaserSettingParameter::fiberPulseReset()
{
    // PW carries the power that fiberPower() sends and PA is the switch of fiberPA(). Both go to 0
    // before QW changes, and the real power has to be sent again afterwards.
    MotionControlLink::sendCommand(QStringLiteral("FLC PW,0"));
    MotionControlLink::sendCommand(QStringLiteral("FLC PA,0"));
    // NaN and infinity become 0, since the format would otherwise write them as words into the
    // command.
    const double width = std::isfinite(pulse()) ? pulse() : 0.0;
    MotionControlLink::sendCommand(QString::fromStdString(formatC("FLC QW,%.0f", width)));
}

// Sends the SPWM command only if both frequency and duty are in range, and returns whether it did.
// Otherwise it warns, writes the limit values into the properties and returns false without
// sending anything.
bool LaserSettingParameter::fiberFrequencyAndDuty()
{
    // The range check works on whole kilohertz: 999 Hz truncates to 0 and is too low, 1000 Hz is
    // the lowest accepted value. The command itself carries hertz.
    const double hertz = laserFreq();
    // kHz, truncated; a frequency that is no number counts as below the minimum.
    double kilohertz = std::trunc(hertz / 1000.0);
    bool clamped = false;
    // Written as a negated comparison so that NaN, for which every ordering comparison is false,
    // also ends up here.
    if (!(kilohertz >= 1.0)) {
        warn(tr("频率低于最小值，请使用最小值！"));
        kilohertz = 1.0;
        clamped = true;
    } else if (kilohertz > 2000.0) {
        warn(tr("频率超过最大值，请使用最大值！"));
        kilohertz = 2000.0;
        clamped = true;
    }
    const double duty = dutyCycle();
    if (!clamped && duty >= 0.0 && duty <= 100.0) {
        // 20000 Hz at 50 percent gives "SPWM 20000,50.0000".
        sendDirect(formatC("SPWM %d,%.4f", truncatedInt(hertz), duty));
        return true;
    }
    // Also reached when only the frequency was out of range; a good duty then matches neither
    // branch and stays as it is.
    if (duty < 0.0 || std::isnan(duty)) {
        warn(tr("占空比低于最小值，请使用最小值！"));
        setDutyCycle(0.0);
    } else if (duty > 100.0) {
        warn(tr("占空比超过最大值，请使用最大值！"));
        setDutyCycle(100.0);
    }
    setLaserFreq(kilohertz * 1000.0);
    return false;
}

// Sends the power as a whole number from 0 to 255 and returns whether it was sent. Out of range,
// it warns, corrects the property and sends nothing.
bool LaserSettingParameter::fiberPower()
{
    const double percent = powerPercent();
    if (percent >= 0.0 && percent <= 100.0) {
        // The fraction is dropped before scaling and the product is rounded up: 50.9 percent
        // becomes 50, then 127.5, then 128, while 100 percent gives 255. Anything below 1 percent
        // is sent as 0.
        sendDirect(formatC("FLC PW,%d", int(std::ceil(std::trunc(percent) * 2.55))));
        return true;
    }
    if (percent > 100.0) {
        warn(tr("功率超过最大值，请重使用最大值！"));
        // Only the property is corrected here; the false result tells the caller that the laser
        // still has its former power.
        setPowerPercent(100.0);
    } else {
        // NaN fails both comparisons above and is treated as too low.
        warn(tr("功率低于最小值，请使用最小值！"));
        setPowerPercent(0.0);
    }
    return false;
}

void LaserSettingParameter::sendDirect(const std::string &command)
{
    MotionControlLink::sendDirect(command);
}

// ---------------------------------------------------------------- operator controls

namespace {

const QString adjustingText()
{
    // Calls the class's tr(), because a free function has no translation context of its own.
    return LaserSettingParameter::tr("激光器正在调节电流，请稍候");
}

bool asked(const QString &text)
{
    // Only an explicit Yes counts as consent; any other answer leaves the action undone.
    return KInteraction::question(QString(), text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Half-ampere steps up to a current, without overflow (NaN and negatives: none).
int halfSteps(double amperes)
{
    // The negated test catches NaN together with zero and negative currents.
    if (!(amperes > 0.0))
        return 0;
    // The smaller value is chosen as a double, before the conversion to int could overflow. 3.2 A
    // gives 6.4 and so 6 full steps, up to 3.0 A.
    return int(qMin(2.0 * amperes, double(std::numeric_limits<int>::max())));
}

// The pattern goes to formatC with one double, so it must hold exactly one floating-point
// conversion. Translations of these texts have to keep their %.1f.
QString oneDecimal(const QString &pattern, double value)
{
    return QString::fromStdString(formatC(pattern.toUtf8().constData(), value));
}

// Marks a ramp or one-key sequence as running for its scope.
class AdjustingScope
{
public:
    // Remembers the earlier value instead of assuming false, so an inner scope would not clear the
    // flag of an outer one.
    explicit AdjustingScope(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~AdjustingScope() { m_flag = m_was; }

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

// Marks an operator command as running until the end of its block, on early returns too. Create it
// after the refusal checks: refusedWhileBusy() looks at the depth, so a command that entered the
// scope first would refuse itself.
class LaserSettingParameter::CommandScope
{
public:
    explicit CommandScope(LaserSettingParameter *owner) : m_owner(owner)
    {
        // Scopes may nest; only the first one in and the last one out change the commandRunning
        // property.
        if (m_owner->m_commandDepth++ == 0)
            m_owner->setCommandRunning(true);
    }
    ~CommandScope()
    {
        if (--m_owner->m_commandDepth == 0)
            m_owner->setCommandRunning(false);
    }
    // A copy would lower the depth a second time and end the busy state too early.
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    LaserSettingParameter *m_owner;
};

// Returns true if the caller must give up because a ramp or another command is under way. The text
// only names the refused action in the log.
bool LaserSettingParameter::refusedWhileBusy(const QString &text)
{
    if (refusedWhileAdjusting())
        return true;
    if (m_commandDepth == 0)
        return false;
    qInfo().noquote() << "laser command running, refused:" << text;
    return true;
}

// Asks the motion control side for a reason why lasing is not allowed; an empty string means it is
// allowed. It is asked on the way to opening something, while the closing commands go ahead
// without it.
bool LaserSettingParameter::refusedWhileForbidden()
{
    const QString why = MotionControlLink::lasingForbidden();
    if (why.isEmpty())
        return false;
    qWarning().noquote() << why;
    KNotice::warning(why);
    return true;
}

// The narrower test: it refuses only during ramps and one-key sequences, so the apply methods
// still work while another command, such as a switch, is waiting.
bool LaserSettingParameter::refusedWhileAdjusting()
{
    if (!m_adjusting)
        return false;
    qInfo().noquote() << adjustingText();
    return true;
}

void LaserSettingParameter::saveSetup()
{
    if (refusedWhileBusy(tr("保存")))
        return;
    // The file must get the manager's current values, so they are taken over before saving.
    syncFromParaManager();
    if (!Preferences::instance()->saveDeviceParameters()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    KNotice::information(tr("保存成功"), 1200);
}

void LaserSettingParameter::laserInit()
{
    if (refusedWhileBusy(QStringLiteral("laserInit")))
        return;
    CommandScope busy(this);
    // The lasers are built from this object's values: take the edits first.
    syncFromParaManager();
    LaserLink::restart();
}

void LaserSettingParameter::laserOn()
{
    if (refusedWhileBusy(tr("激光器出光")) || refusedWhileForbidden())
        return;
    // Entered before the question, so the open box already counts as a running command and a
    // second entry is refused meanwhile.
    CommandScope busy(this);
    if (!asked(tr("是否要打开激光？")))
        return;
    // The shutter comes first, and with a laser present single() waits half a second, so the
    // output opens only after that pause. Without a laser the shutter is skipped but the scanner
    // output still opens.
    single(tr("打开光闸"), LaserLink::Shutter, true);
    qInfo().noquote() << tr("激光器出光");
    ScannerLink::openLaser();
}

void LaserSettingParameter::laserOff()
{
    // Closing the output is never refused; the shutter only when no command runs.
    qInfo().noquote() << tr("激光器关光");
    // The timer goes first so that a pending shot end does not close the output again later.
    stopShotTimer();
    ScannerLink::closeLaser();
    if (refusedWhileBusy(tr("关闭光闸")))
        return;
    CommandScope busy(this);
    single(tr("关闭光闸"), LaserLink::Shutter, false);
    KInteraction::information(QString(), tr("激光器已关闭！"));
}

// The entry for a single switch button. The lasing ban is asked only when switching on, so
// switching off stays possible while lasing is forbidden.
void LaserSettingParameter::singleEntry(const QString &text, LaserLink::Switch which, bool on)
{
    if (refusedWhileBusy(text) || (on && refusedWhileForbidden()))
        return;
    CommandScope busy(this);
    single(text, which, on);
}

// Switches without any check. It expects the caller to hold a CommandScope, which is why oneKey()
// uses it: singleEntry() would find that command running and refuse.
void LaserSettingParameter::single(const QString &text, LaserLink::Switch which, bool on)
{
    qInfo().noquote() << text;
    if (!LaserLink::present())
        return;
    LaserLink::setSwitch(which, on);
    // Gives the switch 500 ms before the next step; the caller's scope keeps other commands out
    // during the wait.
    KWait::eventLoop(500);
}

void LaserSettingParameter::shutterOn()
{
    singleEntry(tr("打开光闸"), LaserLink::Shutter, true);
}

void LaserSettingParameter::shutterOff()
{
    singleEntry(tr("关闭光闸"), LaserLink::Shutter, false);
}

void LaserSettingParameter::openQson()
{
    singleEntry(tr("打开Q开关"), LaserLink::QSwitch, true);
}

void LaserSettingParameter::closeQson()
{
    singleEntry(tr("关闭Q开关"), LaserLink::QSwitch, false);
}

void LaserSettingParameter::openPC()
{
    singleEntry(tr("打开PC"), LaserLink::PC, true);
}

void LaserSettingParameter::closePC()
{
    singleEntry(tr("关闭PC"), LaserLink::PC, false);
}

void LaserSettingParameter::openAOM()
{
    singleEntry(tr("打开AOM"), LaserLink::AOM, true);
}

void LaserSettingParameter::closeAOM()
{
    singleEntry(tr("关闭AOM"), LaserLink::AOM, false);
}

void LaserSettingParameter::externTrigger()
{
    // Both trigger modes share one switch: on selects the external trigger, off the internal one.
    singleEntry(tr("激光器设置为外部触发"), LaserLink::ExternalTrigger, true);
}

void LaserSettingParameter::internTrigger()
{
    singleEntry(tr("激光器设置为内部触发"), LaserLink::ExternalTrigger, false);
}

void LaserSettingParameter::setProgress(int value)
{
    // Capped at the total, so the bar cannot pass 100 percent.
    m_progressCurrent = qMin(value, m_progressTotal);
    // A total of 0 would divide by zero, so the bar then keeps its value.
    if (m_progressTotal > 0)
        setProgressBarPercent(m_progressCurrent * 100 / m_progressTotal);
}

void LaserSettingParameter::laserStart()
{
    // Must run before the two scopes below, since they set the very states that it tests.
    if (refusedWhileBusy(tr("增加电流")) || refusedWhileForbidden())
        return;
    CommandScope busy(this);
    AdjustingScope scope(m_adjusting);
    runLaserStart();
}

// Ramps the current from 0.5 A up to laserIS() in half-ampere steps, after a question. Shared by
// laserStart() and oneKey(), whose scopes must already be open; the outcome is left in
// m_startAccepted.
void LaserSettingParameter::runLaserStart()
{
    qInfo().noquote() << tr("增加电流");
    if (!LaserLink::present())
        return;
    m_rampAborted = false;
    // Read once, so a change of the setting during the ramp does not move its goal.
    const double target = laserIS();
    const QString pattern = tr("电流增加到:%.1f A ...");
    if (!asked(oneDecimal(pattern, target))) {
        m_startAccepted = false;
    } else {
        m_startAccepted = true;
        m_progressTotal = 100;
        setProgress(0);
        m_rampRunning = true;
        setProgressBarText(tr("设置电流"));
        // The diode is switched on a full second before the first current is sent.
        LaserLink::setDiode(true);
        KWait::eventLoop(1000);
        // Switching on the diode counts for the first 10 percent; the steps below share the other
        // 90.
        setProgress(m_progressCurrent + 10);

        const int steps = halfSteps(target);
        for (int i = 1; i <= steps; ++i) {
            // stop() clears this flag. The ramp then ends before its next step and the laser stays
            // at the last current sent.
            if (!m_rampRunning) {
                m_rampAborted = true;
                break;
            }
            if (stoped())
                return;
            const double amperes = i * 0.5;
            setProgressBarText(oneDecimal(pattern, amperes));
            LaserLink::setCurrent(amperes);
            // Kept after each step so that a later shutdown knows where an interrupted ramp
            // stopped.
            m_lastRampCurrent = amperes;
            KWait::eventLoop(250);
            // The product is made in 64 bits because 90 times a large step count would not fit an
            // int. With 6 steps, the first shows 25 and the last 100.
            setProgress(int(qint64(90) * i / steps) + 10);
        }
        if (!m_rampAborted) {
            // The steps reach only multiples of 0.5 A, so the exact target is sent last: for 3.2 A
            // the loop ends at 3.0 and this adds the rest.
            LaserLink::setCurrent(target);
            m_lastRampCurrent = target;
            setProgress(100);
            m_rampRunning = false;
        }
    }
    // A stopped ramp counts as not accepted, which keeps oneKey() from reporting success.
    if (m_rampAborted)
        m_startAccepted = false;
    // The callers' scopes are still open here, so new commands stay refused for another 1.5
    // seconds.
    KWait::eventLoop(1500);
}

void LaserSettingParameter::laserShutdown()
{
    if (refusedWhileBusy(tr("关闭电流")))
        return;
    CommandScope busy(this);
    AdjustingScope scope(m_adjusting);
    runLaserShutdown();
}

// The counterpart of runLaserStart(): lowers the current to 0 in half-ampere steps, then switches
// the diode off. The outcome is left in m_shutdownAccepted.
void LaserSettingParameter::runLaserShutdown()
{
    qInfo().noquote() << tr("关闭电流");
    if (!LaserLink::present())
        return;
    m_rampAborted = false;
    // Never above what a ramp of this run left the laser at: a stopped ramp-up
    // must not be followed by a step to the full current.
    const double start = m_lastRampCurrent >= 0.0 ? qMin(m_lastRampCurrent, laserIS()) : laserIS();
    if (!asked(oneDecimal(tr("电流从%.1lf降到0A"), start) + tr("和关闭电流?"))) {
        m_shutdownAccepted = false;
    } else {
        m_shutdownAccepted = true;
        m_progressTotal = 100;
        setProgress(0);
        m_rampRunning = true;

        const int steps = halfSteps(start);
        // Begins one step below the start, as the laser is already there. From 3.2 A there are 6
        // steps and the currents are 2.5, 2.0 and so on down to 0.
        for (int n = steps - 1; n >= 0; --n) {
            if (!m_rampRunning) {
                m_rampAborted = true;
                break;
            }
            if (stoped())
                return;
            const double amperes = n * 0.5;
            setProgressBarText(oneDecimal(QStringLiteral("Current drops :%.1f A..."), amperes));
            LaserLink::setCurrent(amperes);
            m_lastRampCurrent = amperes;
            KWait::eventLoop(200);
            // The last step is set to 100 directly, because the 90 percent share alone would end
            // at 90.
            setProgress(n > 0 ? int(qint64(90) * (steps - n) / steps) : 100);
        }
        if (!m_rampAborted) {
            setProgressBarText(QStringLiteral("Close current.."));
            // Reached only when the ramp ran through; after a stop the diode stays on at the last
            // current.
            LaserLink::setDiode(false);
            KWait::eventLoop(1000);
            setProgress(100);
            m_rampRunning = false;
        }
    }
    if (m_rampAborted)
        m_shutdownAccepted = false;
    KWait::eventLoop(1500);
}

// Has no refusal check, because it must work while a ramp is running. It also ends a timed shot;
// an output opened without a timer is left alone.
void LaserSettingParameter::stop()
{
    m_rampRunning = false;
    endShot();
}

// Opens the output until something closes it. Only the lasing ban can refuse it, not a running
// command.
void LaserSettingParameter::fixedFireOn()
{
    if (refusedWhileForbidden())
        return;
    ScannerLink::openLaser();
}

void LaserSettingParameter::fixedFireOff()
{
    stopShotTimer();
    ScannerLink::closeLaser();
}

// Returns true only if a shot was still being timed. The timer does not exist before the first
// timed shot, hence the null test.
bool LaserSettingParameter::stopShotTimer()
{
    if (!m_shotTimer || !m_shotTimer->isActive())
        return false;
    m_shotTimer->stop();
    return true;
}

void LaserSettingParameter::endShot()
{
    // An inactive timer means there is no timed shot to end, so the output is not touched.
    if (!stopShotTimer())
        return;
    ScannerLink::closeLaser();
}

// Opens the output for laserOnTimes() milliseconds, or without a time limit if
// enableLaserOnTimes() is off. The length is settled first, and the timer starts right after
// opening.
void LaserSettingParameter::fixedFireOnTimes()
{
    if (refusedWhileForbidden())
        return;
    const bool timed = enableLaserOnTimes();
    int ms = 0;
    if (timed) {
        // The sign is ignored and NaN counts as 0: -200 gives a 200 ms shot, and 12.9 is cut to
        // 12. Infinity falls under the maximum below.
        const double length = std::isnan(laserOnTimes()) ? 0.0 : std::fabs(laserOnTimes());
        if (length > maxShotMs) {
            // Asked before the output opens: the box must not hold the laser on.
            KInteraction::warning(QString(), tr("点射时间超过最大值%1毫秒，将使用最大值！").arg(maxShotMs));
            ms = maxShotMs;
        } else {
            ms = int(length);
        }
    }
    // An untimed opening starts no timer of its own, so a timer left running from an earlier shot
    // would close it.
    stopShotTimer(); // a new shot replaces a running one
    ScannerLink::openLaser();
    if (!timed)
        return;
    // Created once and reused, so the timeout is connected a single time; this object is the
    // parent and deletes it.
    if (!m_shotTimer) {
        m_shotTimer = new QTimer(this);
        m_shotTimer->setSingleShot(true);
        m_shotTimer->setTimerType(Qt::PreciseTimer);
        connect(m_shotTimer, &QTimer::timeout, this, [] {
            ScannerLink::closeLaser();
        });
    }
    m_shotTimer->start(KWait::scaled(ms));
}

// The common sequence of the one-key buttons: shutter, one or two switches, then the current ramp
// if wanted. switchTwo may be null. The same order is used for closing, so the shutter shuts
// before the current goes down.
void LaserSettingParameter::oneKey(bool open, Step switchOne, const Step *switchTwo, bool ramp)
{
    const QString question = open ? tr("是否要一键设置?") : tr("是否要一键关闭?");
    if (refusedWhileBusy(question) || (open && refusedWhileForbidden()))
        return;
    CommandScope busy(this);
    AdjustingScope scope(m_adjusting);
    if (!asked(question))
        return;
    // The steps run as parts of this command, not as entries of their own.
    if (open)
        single(tr("打开光闸"), LaserLink::Shutter, true);
    else
        single(tr("关闭光闸"), LaserLink::Shutter, false);
    // The step carries its source text and is translated only here, when it is used.
    single(tr(switchOne.text), switchOne.which, open);
    if (switchTwo)
        single(tr(switchTwo->text), switchTwo->which, open);
    // Without a ramp there is nothing that could be declined, so the sequence counts as done.
    bool done = true;
    if (ramp && open) {
        runLaserStart();
        done = m_startAccepted;
    } else if (ramp) {
        runLaserShutdown();
        done = m_shutdownAccepted;
    }
    // The success notice is left out if the operator declined or stopped the ramp.
    if (done)
        KNotice::information(open ? tr("一键设置成功!") : tr("一键关闭成功!"), 1200);
}

namespace {

// The texts stand where tr() finds them.
const char *const openQ = QT_TR_NOOP("打开Q开关");
const char *const closeQ = QT_TR_NOOP("关闭Q开关");
const char *const openPc = QT_TR_NOOP("打开PC");
const char *const closePc = QT_TR_NOOP("关闭PC");
const char *const openAom = QT_TR_NOOP("打开AOM");
const char *const closeAom = QT_TR_NOOP("关闭AOM");

} // namespace

void LaserSettingParameter::oneKeyOpen()
{
    oneKey(true, {openQ, LaserLink::QSwitch}, nullptr, true);
}

// Like oneKeyOpen() but without the current ramp, so the diode and the current stay as they are.
void LaserSettingParameter::oneKeyOpenByOthers()
{
    oneKey(true, {openQ, LaserLink::QSwitch}, nullptr, false);
}

void LaserSettingParameter::oneKeyOpenByPI()
{
    // A local is enough for the pointer, since oneKey() returns only after its last step.
    const Step aom{openAom, LaserLink::AOM};
    oneKey(true, {openPc, LaserLink::PC}, &aom, true);
}

void LaserSettingParameter::oneKeyClose()
{
    oneKey(false, {closeQ, LaserLink::QSwitch}, nullptr, true);
}

void LaserSettingParameter::oneKeyCloseByOthers()
{
    oneKey(false, {closeQ, LaserLink::QSwitch}, nullptr, false);
}

void LaserSettingParameter::oneKeyCloseByPI()
{
    // Closing keeps the order of opening: PC first, then AOM, then the ramp down.
    const Step aom{closeAom, LaserLink::AOM};
    oneKey(false, {closePc, LaserLink::PC}, &aom, true);
}

// The button text names the next action, not the present state: after switching on it offers
// switching off. clickedESCtrl() reads the state back from this text, so text and command must
// change together.
void LaserSettingParameter::fiberES(bool on)
{
    qInfo().noquote() << (on ? tr("开急停") : tr("关急停"));
    setFiberLaserESText(on ? tr("关急停") : tr("开急停"));
    sendDirect(formatC("FLC ES,%d", on ? 1 : 0));
}

void LaserSettingParameter::fiberMO(bool on)
{
    qInfo().noquote() << (on ? tr("开主振荡器") : tr("关主振荡器"));
    setFiberLaserMOText(on ? tr("关主振荡器") : tr("开主振荡器"));
    sendDirect(formatC("FLC MO,%d", on ? 1 : 0));
}

void LaserSettingParameter::fiberPA(bool on)
{
    setFiberLaserOpenText(on ? tr("关激光") : tr("开激光"));
    sendDirect(formatC("FLC PA,%d", on ? 1 : 0));
}

void LaserSettingParameter::clickedESCtrl()
{
    // Any text other than the switch-on one counts as a request to switch off. Both sides must
    // therefore use the same tr() string.
    fiberES(fiberLaserESText() == tr("开急停"));
}

void LaserSettingParameter::clickedMOCtrl()
{
    fiberMO(fiberLaserMOText() == tr("开主振荡器"));
}

void LaserSettingParameter::clickedPACtrl()
{
    const bool on = fiberLaserOpenText() == tr("开激光");
    // Logged here rather than in fiberPA(), so the call from fiberLaserInit() writes no line of
    // its own.
    qInfo().noquote() << (on ? tr("开激光") : tr("关激光"));
    fiberPA(on);
}

// Brings the fiber laser to its off state: power 0 first, then the three switches. The helpers
// also reset the button texts, so the next click on each one switches on.
void LaserSettingParameter::fiberLaserInit()
{
    qInfo().noquote() << tr("光纤激光初始化");
    // The property is set along with the command so that the display shows the power really sent.
    setPowerPercent(0.0);
    sendDirect("FLC PW,0");
    fiberPA(false);
    fiberES(false);
    fiberMO(false);
    sendDirect("FLC CL");
}

// Sets up the fiber laser in one go from the values held here, without fetching the manager's
// first.
void LaserSettingParameter::clickedAutoSet()
{
    if (!asked(tr("是否要一键设置?")))
        return;
    // Starts with a fixed duty of 50, for example "SPWM 20000,50"; the configured duty follows in
    // fiberFrequencyAndDuty().
    MotionControlLink::sendCommand(QString::fromStdString(formatC("SPWM %d,50", truncatedInt(laserFreq()))));
    fiberES(true);
    KWait::sleep(20);
    fiberMO(true);
    KWait::sleep(20);
    fiberPulseReset();
    // The power is sent only if the frequency and duty were accepted, and success is reported only
    // if both commands went out.
    if (fiberFrequencyAndDuty() && fiberPower())
        KNotice::information(tr("一键设置成功!"), 1200);
}

// Sends the state that redLightStatus() already has and does not toggle it, so the property must
// be set before this call.
void LaserSettingParameter::redLight()
{
    MotionControlLink::consoleCommand(redLightStatus() ? QStringLiteral("FLC RL,1") : QStringLiteral("FLC RL,0"));
}

// Gives the buttons their switch-on texts. The click handlers take the state from these texts, so
// this has to run before the first click for it to switch on.
void LaserSettingParameter::initFiberLaserTexts()
{
    setFiberLaserOpenText(tr("开激光"));
    setFiberLaserESText(tr("开急停"));
    setFiberLaserMOText(tr("开主振荡器"));
}

// <generated accessors>
int LaserSettingParameter::laserType() const { return m_laserType.load(); }
// The pattern of the plain setters: exchange() stores the value and returns the old one in a
// single atomic step, and the signal follows only on a change. That also stops two bound
// properties from setting each other endlessly.
void LaserSettingParameter::setLaserType(int value)
{
    if (m_laserType.exchange(value) == value)
        return;
    emit laserTypeChanged();
}

QString LaserSettingParameter::laserCommPara() const { return SettingAccess::copy(m_laserCommParaMutex, m_laserCommPara); }
// A QString cannot be swapped atomically like the numbers, so the string settings go through a
// mutex each. The signal is emitted after assign() has returned.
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
// The comparison is exact, so even a tiny rounding difference counts as a change and is signalled.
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
// Only stores the wish; the command goes out when redLight() is called.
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
// Negative and overlong values are stored as given; fixedFireOnTimes() sorts them out when the
// shot is fired.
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
// The ramps read this flag before each step and return at once when it is set, without the closing
// wait.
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

bool LaserSettingParameter::commandRunning() const { return m_commandRunning.load(); }
// Meant for CommandScope. The refusal checks use the depth counter, so setting this property by
// hand changes the display but blocks nothing.
void LaserSettingParameter::setCommandRunning(bool value)
{
    if (m_commandRunning.exchange(value) == value)
        return;
    emit commandRunningChanged();
}
// </generated>
