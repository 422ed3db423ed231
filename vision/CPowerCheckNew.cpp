/*
 * Measures laser power by driving the platform over a detector, opening the laser for a settling
 * time and scaling the raw meter value by a calibration factor. A click on the one-key button
 * starts the worker thread or asks it to stop; the run moves, measures and stores one reading per
 * selected platform, then puts the button caption back. The manual actions work without the
 * thread: they read the meter, derive the factor, and store or revisit detector positions.
 * Settings and results are atomics shared by the worker and its callers, the caption has a mutex,
 * and the stop flag is checked by moves and waits. Settings travel to and from JSON as the
 * powerCheck section, rounded to three decimals before they are saved.
 */
#include "vision/CPowerCheckNew.h"

#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int outputPlatform2 = 0; // the detector of platform 2 moved in
// On from the start of a run until its end, whether the run finishes, misses a detector or is
// stopped.
constexpr int outputMeasuring = 1;
// Passed to each XY move of a run, so a platform that does not arrive ends the wait instead of
// holding the thread.
constexpr int detectorTimeoutMs = 20000;

// Rounds to three decimals, so 2.34567 becomes 2.346. An infinite or NaN result becomes 0, which
// keeps such values out of the settings that are stored through here.
double rounded3(double value)
{
    const double r = ParamAccess::roundedC(value, "%.3f");
    return std::isfinite(r) ? r : 0.0;
}

// The card's X and Y plus their relative zero, and Z; false without a card
// or when the position does not read.
bool absolutePosition(double &x, double &y, double &z)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return false;
    // GetPos also fills a fourth value, which is dropped here. The caller may use x, y and z only
    // when the result is true.
    double zx = 0, zy = 0, w = 0;
    card->GetZero(&zx, &zy);
    if (!card->GetPos(&x, &y, &z, &w))
        return false;
    // Stored positions include the zero, so they still name the same spot after the zero moves.
    // Relative 25.5 with zero 100 is kept as 125.5; if the zero is 90 later, the move goes to
    // 35.5.
    x += zx;
    y += zy;
    return true;
}

} // namespace

CPowerCheckNew::CPowerCheckNew(QObject *parent)
    : QThread(parent)
{
}

// Asks the card for one analog input and parses the reply as text. The value is set to 0 first and
// replaced only by a finite number, so a caller that ignores the result works with 0.
bool CPowerCheckNew::rawReading(int channel, double &value)
{
    value = 0.0;
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return false;
    char reply[255] = {};
    // One byte of the buffer is held back and set to zero below, because strtod needs a terminated
    // string.
    card->GetResponse(reply, int(sizeof reply) - 1, QStringLiteral("*EAI%1").arg(channel));
    reply[sizeof reply - 1] = '\0';
    char *end = nullptr;
    const double read = std::strtod(reply, &end);
    // strtod leaves end at the start when the reply does not begin with a number. It also accepts
    // texts such as inf and nan, which the finite check turns down; characters after a valid
    // number are ignored.
    if (end == reply || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

// Drops the success flag, so a silent meter and a true zero both come back as 0. Use rawReading
// where the difference matters.
double CPowerCheckNew::getPowerValue(int nChannel)
{
    double value = 0.0;
    rawReading(nChannel, value);
    return value;
}

double CPowerCheckNew::readPowerMeter()
{
    return getPowerValue(1) * caliFactor();
}

// The platform number reaches the text only in axis mode 2, where two detectors exist; otherwise
// the text is the same for every argument. It is called from the manual reads and, at the end of a
// run, from the worker thread.
void CPowerCheckNew::reportSilentMeter(int platform)
{
    const QString text = CHardwareConfig::instance()->axisCtrlMode() == 2 ? tr("平台%1探头的功率计无响应").arg(platform)
                                                                         : tr("功率计无响应");
    qWarning().noquote() << text;
    TMessageBox::warning(QString(), text);
}

// Stores the calibrated reading as the reference power. The result is written before the warning
// appears, and it is 0 when the meter gave no number.
void CPowerCheckNew::getPower()
{
    double raw = 0.0;
    const bool answered = rawReading(1, raw);
    setRefPower(rounded3(raw * caliFactor()));
    if (!answered)
        reportSilentMeter(1);
}

// Derives the factor that makes the present raw reading equal to the power entered as curPower.
// With curPower 10 and a raw value of 4 the factor is 2.5, and a later raw 4 then reads as 10.
void CPowerCheckNew::getPower2()
{
    double raw = 0.0;
    const bool answered = rawReading(1, raw);
    setCaliFactor(rounded3(curPower() / raw));
    if (!answered)
        reportSilentMeter(1);
}

// Keeps the present position as the detector position of platform 1, along with the one shared Z.
// When the position can't be read, the old values stay.
void CPowerCheckNew::currentPos1()
{
    double x = 0, y = 0, z = 0;
    if (!absolutePosition(x, y, z))
        return;
    setPlatform1DetectorX(rounded3(x));
    setPlatform1DetectorY(rounded3(y));
    setPlatformDetectorZ(rounded3(z));
}

// Leaves Z alone, since a single Z is stored and it is taken by currentPos1.
void CPowerCheckNew::currentPos2()
{
    double x = 0, y = 0, z = 0;
    if (!absolutePosition(x, y, z))
        return;
    setPlatform2DetectorX(rounded3(x));
    setPlatform2DetectorY(rounded3(y));
}

void CPowerCheckNew::movePos1()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    if (!card)
        return;
    // The stored positions contain the zero, while the card is commanded relative to it, so the
    // current zero is taken off again.
    double zx = 0, zy = 0;
    card->GetZero(&zx, &zy);
    card->MoveXY(platform1DetectorX() - zx, platform1DetectorY() - zy);
    // Z is stored without a zero and so is commanded as it stands. In axis mode 2 it is not moved,
    // just as in a run.
    if (CHardwareConfig::instance()->axisCtrlMode() != 2)
        card->MoveAxis(3, platformDetectorZ());
    manager->setGpioOutCustom(outputPlatform2, true);
}

void CPowerCheckNew::movePos2()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    if (!card)
        return;
    // The counterpart of movePos1, which sets this same output; here it is cleared before the move
    // is commanded.
    manager->setGpioOutCustom(outputPlatform2, false);
    double zx = 0, zy = 0;
    card->GetZero(&zx, &zy);
    card->MoveXY(platform2DetectorX() - zx, platform2DetectorY() - zy);
}

// Returns a copy made under the lock, because a run changes the caption from its own thread.
QString CPowerCheckNew::btnGetText() const
{
    QMutexLocker lock(&m_textMutex);
    return m_btnGetText;
}

void CPowerCheckNew::setBtnGetText(const QString &text)
{
    {
        // The lock ends with this block, before the signal goes out. A directly connected slot
        // that calls btnGetText would otherwise block on a non-recursive mutex held by its own
        // thread.
        QMutexLocker lock(&m_textMutex);
        if (m_btnGetText == text)
            return;
        m_btnGetText = text;
    }
    emit btnGetTextChanged();
}

void CPowerCheckNew::initBtnGetText()
{
    setBtnGetText(tr("一键获取"));
}

// In axis mode 2 the default is 2, both platforms; a run takes 0 as platform 1 alone and 1 as
// platform 2 alone. In other modes a run does not look at the selection.
void CPowerCheckNew::initPlatformSelection()
{
    setPlatformSelection(CHardwareConfig::instance()->axisCtrlMode() == 2 ? 2 : 0);
}

// 1 is the source value for which measure reads the meter; with another value the stored reading
// is 0.
void CPowerCheckNew::initMeterSource()
{
    setMeterSource(1);
}

void CPowerCheckNew::setPlatformSelection(int value)
{
    // exchange returns the previous value, so storing and comparing are one atomic step and the
    // signal is sent only on a real change.
    if (m_platformSelection.exchange(value) != value)
        emit platformSelectionChanged();
}

void CPowerCheckNew::setMeterSource(int value)
{
    if (m_meterSource.exchange(value) != value)
        emit meterSourceChanged();
}

// The caption is the state of the button: the idle caption means start, and any other caption
// makes the click a stop request. It must therefore be set by initBtnGetText before the first
// click. A run resets the caption before it shows its warnings, so the button can look idle while
// the thread is still alive, which is why isRunning is checked as well.
void CPowerCheckNew::oneClickedGet()
{
    if (btnGetText() == tr("一键获取")) {
        // A run still ending keeps its thread; no second one.
        if (isRunning())
            return;
        // Cleared before start, since a flag left set would end the first wait or move of the new
        // run.
        m_stop = false;
        setBtnGetText(tr("停止"));
        start();
        return;
    }
    // Only sets the flag and does not wait; the thread notices it at its next check and then shuts
    // the laser and the output itself.
    m_stop = true;
    setBtnGetText(tr("一键获取"));
}

// Asks for the stop first, then waits up to the deadline, and joins only if that wait did not see
// the thread end.
void CPowerCheckNew::release()
{
    requestStop();
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QStringLiteral("CPowerCheckNew"), 0);
}

// Sleeps in slices of at most 20 ms so that a stop takes effect quickly: 50 ms is slept as 20, 20
// and 10. Zero or a negative time returns at once. The result is false if a stop is pending, even
// when the full time has passed.
bool CPowerCheckNew::waitUnlessStopped(int ms)
{
    constexpr int stepMs = 20;
    for (int left = ms; left > 0 && !m_stop; left -= stepMs)
        KWait::sleep(std::min(left, stepMs));
    return !m_stop;
}

// Opens the laser, waits for it to settle, reads the meter and closes the laser. Returns false
// only when a stop cut in, and the reading is then 0 and not meant to be stored. Whether the meter
// replied is told separately through answered, so a silent meter does not end the run.
bool CPowerCheckNew::measure(double &reading, bool &answered)
{
    // There is no return between OpenLaser and CloseLaser. Keep it that way, since an early exit
    // here would leave the laser on.
    HIScanner *scanner = *HIScanner::instance();
    if (scanner)
        scanner->OpenLaser();
    // The laser does not stay on over the detector once a stop came.
    const bool stable = waitUnlessStopped(std::abs(laserStabyTime()));
    // Stays 0 when the meter is not read or gives no number, so the value computed below is 0 in
    // those cases too.
    double raw = 0.0;
    // A meter that gives no number, or nothing while the laser fires, does
    // not answer: told after the run, not stored silently as power.
    answered = stable && meterSource() == 1 && rawReading(1, raw) && raw > 0.0;
    const double value = stable && meterSource() == 1 ? raw * caliFactor() : 0.0;
    if (scanner)
        scanner->CloseLaser();
    reading = rounded3(value);
    return stable;
}

// Turns a stored position into one relative to the zero and waits for arrival. It returns true
// only if the platform arrived and no stop is pending, and measure is called only after that. A
// stop is not logged as a missed position.
bool CPowerCheckNew::moveToDetector(double x, double y, double zeroX, double zeroY, double tol)
{
    const bool reached = CMotionControlManager::instance()->moveSyncXY(m_stop, x - zeroX, y - zeroY, tol,
                                                                       detectorTimeoutMs);
    if (!reached && !m_stop)
        qWarning().noquote() << tr("功率检测位置未到达，未出光");
    return reached && !m_stop;
}

// Body of the worker thread: sets up the laser, visits the chosen detectors and stores a reading
// for each one measured. Every path runs through the cleanup at the end, so new steps should not
// return early.
void CPowerCheckNew::run()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    // Read once and used for both platforms. Without a card the zero stays 0.
    double zx = 0, zy = 0;
    if (card)
        card->GetZero(&zx, &zy);
    manager->setGpioOutCustom(outputMeasuring, true);

    const CLaserParaManager *laser = CLaserParaManager::instance();
    // An inverted power setting is mirrored around 100, so 30 percent is sent as 70. The mirrored
    // value goes to the digital and the analog output alike.
    double p = laser->powerPercent();
    if (laser->powerTurnOver())
        p = 100.0 - p;
    KCutter *cutter = KCutter::instance();
    // Power and frequency are set before the first OpenLaser. The last argument picks the laser;
    // the second one is addressed only on a double laser machine.
    emit cutter->setPowerFreq(p, int(laser->laserFreq()), 0);
    if (CHardwareConfig::instance()->useDoubleLaser())
        emit cutter->setPowerFreq(p, int(laser->laserFreq()), 1);
    if (laser->laserType() == 5) {
        // Held through the holder, so no release deletes the driver meanwhile.
        const int burst = int(laser->laserPulse());
        CLaserHolder::instance()->withLasers([burst](HILaser *first, HILaser *) {
            if (first)
                first->setBurstNumber(burst);
        });
    }
    cutter->setAnalogPower(p);
    const double tol = CUserParaConfig::instance()->inPlaceTol();

    // The laser fires only over a detector the platform reached.
    QList<int> silent;
    // measure overwrites this each time it runs, and it is read only after measure returned true.
    bool answered = true;
    if (CHardwareConfig::instance()->axisCtrlMode() == 2) {
        // Copied once, so changing the selection during a run has no effect until the next one.
        const int selection = platformSelection();
        bool go = true;
        double reading = 0.0;
        if (selection == 0 || selection == 2) {
            // The short circuit keeps the laser off unless the detector was reached. If either
            // step fails, the previous power value stays as it was.
            go = moveToDetector(platform1DetectorX(), platform1DetectorY(), zx, zy, tol) && measure(reading, answered);
            if (go)
                setPower(reading);
            if (go && !answered)
                silent << 1;
        }
        // A missed or stopped first platform leaves go false and skips the second as well. With
        // selection 1 the first block is not entered and go is still true.
        if (go && (selection == 1 || selection == 2)) {
            manager->setGpioOutCustom(outputMeasuring, true);
            // Platform 2 gets a further 2 seconds after arrival, before the laser opens; a stop
            // during that time skips the measurement.
            go = moveToDetector(platform2DetectorX(), platform2DetectorY(), zx, zy, tol) && waitUnlessStopped(2000)
                 && measure(reading, answered);
            if (go)
                setPower2(reading);
            if (go && !answered)
                silent << 2;
        }
    } else {
        if (card)
            card->MoveAxis(3, platformDetectorZ());
        double reading = 0.0;
        if (moveToDetector(platform1DetectorX(), platform1DetectorY(), zx, zy, tol) && measure(reading, answered)) {
            setPower(reading);
            if (!answered)
                silent << 1;
        }
    }

    // Forgets a stop that has now been served. The flag is not touched again by this run.
    m_stop = false;
    manager->setGpioOutCustom(outputMeasuring, false);
    setBtnGetText(tr("一键获取"));
    // After the laser and the outputs are off: the box holds only this thread.
    for (int platform : qAsConst(silent))
        reportSilentMeter(platform);
}

// Writes the user parameters as a whole, not just this class's section. The notice appears only
// when saving succeeded.
void CPowerCheckNew::saveSetup()
{
    if (Preferences::instance()->saveUserParaConfig())
        KNotice::information(tr("保存成功"), 1200);
}

// Built on the first call and destroyed at program exit. Destroying a QThread that is still
// running is fatal in Qt, so a run has to be ended through release before then.
CPowerCheckNew *CPowerCheckNew::instance()
{
    static CPowerCheckNew check;
    return &check;
}

// A key that is absent leaves the current value alone, so older or partial settings load without
// resetting the rest. Values go through the setters and so notify listeners. A new setting needs
// the same key here and in toJson, and a double also belongs in roundValues. The measured power
// and power2 are not part of the settings.
void CPowerCheckNew::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("platform1DetectorX")))
        setPlatform1DetectorX(SettingAccess::jsonDouble(object.value(QStringLiteral("platform1DetectorX"))));
    if (object.contains(QStringLiteral("platform1DetectorY")))
        setPlatform1DetectorY(SettingAccess::jsonDouble(object.value(QStringLiteral("platform1DetectorY"))));
    if (object.contains(QStringLiteral("platform2DetectorX")))
        setPlatform2DetectorX(SettingAccess::jsonDouble(object.value(QStringLiteral("platform2DetectorX"))));
    if (object.contains(QStringLiteral("platform2DetectorY")))
        setPlatform2DetectorY(SettingAccess::jsonDouble(object.value(QStringLiteral("platform2DetectorY"))));
    if (object.contains(QStringLiteral("platformDetectorZ")))
        setPlatformDetectorZ(SettingAccess::jsonDouble(object.value(QStringLiteral("platformDetectorZ"))));
    if (object.contains(QStringLiteral("caliFactor")))
        setCaliFactor(SettingAccess::jsonDouble(object.value(QStringLiteral("caliFactor"))));
    if (object.contains(QStringLiteral("powerAutoOffset")))
        setPowerAutoOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("powerAutoOffset"))));
    if (object.contains(QStringLiteral("powerAutoOffsetStep")))
        setPowerAutoOffsetStep(SettingAccess::jsonDouble(object.value(QStringLiteral("powerAutoOffsetStep"))));
    if (object.contains(QStringLiteral("refPower")))
        setRefPower(SettingAccess::jsonDouble(object.value(QStringLiteral("refPower"))));
    if (object.contains(QStringLiteral("curPower")))
        setCurPower(SettingAccess::jsonDouble(object.value(QStringLiteral("curPower"))));
    if (object.contains(QStringLiteral("powerMaxOffset")))
        setPowerMaxOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("powerMaxOffset"))));
    if (object.contains(QStringLiteral("processPowerCheck")))
        setProcessPowerCheck(SettingAccess::jsonBool(object.value(QStringLiteral("processPowerCheck"))));
    if (object.contains(QStringLiteral("usePowerAutoOffset")))
        setUsePowerAutoOffset(SettingAccess::jsonBool(object.value(QStringLiteral("usePowerAutoOffset"))));
    if (object.contains(QStringLiteral("laserStabyTime")))
        setLaserStabyTime(SettingAccess::jsonInt(object.value(QStringLiteral("laserStabyTime"))));
    if (object.contains(QStringLiteral("powerCheckFreq")))
        setPowerCheckFreq(SettingAccess::jsonInt(object.value(QStringLiteral("powerCheckFreq"))));
    // </generated>
}

QJsonObject CPowerCheckNew::toJson()
{
    // Rounds the live values, not just the copy being written, so memory and saved settings agree.
    // Saving can therefore send change signals, and this method can't be const.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("platform1DetectorX"), platform1DetectorX());
    object.insert(QStringLiteral("platform1DetectorY"), platform1DetectorY());
    object.insert(QStringLiteral("platform2DetectorX"), platform2DetectorX());
    object.insert(QStringLiteral("platform2DetectorY"), platform2DetectorY());
    object.insert(QStringLiteral("platformDetectorZ"), platformDetectorZ());
    object.insert(QStringLiteral("caliFactor"), caliFactor());
    object.insert(QStringLiteral("powerAutoOffset"), powerAutoOffset());
    object.insert(QStringLiteral("powerAutoOffsetStep"), powerAutoOffsetStep());
    object.insert(QStringLiteral("refPower"), refPower());
    object.insert(QStringLiteral("curPower"), curPower());
    object.insert(QStringLiteral("powerMaxOffset"), powerMaxOffset());
    object.insert(QStringLiteral("processPowerCheck"), processPowerCheck());
    object.insert(QStringLiteral("usePowerAutoOffset"), usePowerAutoOffset());
    object.insert(QStringLiteral("laserStabyTime"), laserStabyTime());
    object.insert(QStringLiteral("powerCheckFreq"), powerCheckFreq());
    // </generated>
    return object;
}

// Covers the saved doubles; the flags and whole numbers need no rounding. A value already at three
// decimals is stored unchanged and sends no signal.
void CPowerCheckNew::roundValues()
{
    // <generated roundValues>
    setPlatform1DetectorX(ParamAccess::roundedC(platform1DetectorX(), "%.3f"));
    setPlatform1DetectorY(ParamAccess::roundedC(platform1DetectorY(), "%.3f"));
    setPlatform2DetectorX(ParamAccess::roundedC(platform2DetectorX(), "%.3f"));
    setPlatform2DetectorY(ParamAccess::roundedC(platform2DetectorY(), "%.3f"));
    setPlatformDetectorZ(ParamAccess::roundedC(platformDetectorZ(), "%.3f"));
    setCaliFactor(ParamAccess::roundedC(caliFactor(), "%.3f"));
    setPowerAutoOffset(ParamAccess::roundedC(powerAutoOffset(), "%.3f"));
    setPowerAutoOffsetStep(ParamAccess::roundedC(powerAutoOffsetStep(), "%.3f"));
    setRefPower(ParamAccess::roundedC(refPower(), "%.3f"));
    setCurPower(ParamAccess::roundedC(curPower(), "%.3f"));
    setPowerMaxOffset(ParamAccess::roundedC(powerMaxOffset(), "%.3f"));
    // </generated>
}

// <generated accessors>
double CPowerCheckNew::platform1DetectorX() const { return m_platform1DetectorX.load(); }
// This setter pattern is repeated for the settings below: one atomic exchange, then a signal only
// if the old value differed. Each value is atomic by itself, but X and Y are not changed as a
// pair, so a reader may see a new X with an old Y.
void CPowerCheckNew::setPlatform1DetectorX(double value)
{
    if (m_platform1DetectorX.exchange(value) == value)
        return;
    emit platform1DetectorXChanged();
}

double CPowerCheckNew::platform1DetectorY() const { return m_platform1DetectorY.load(); }
void CPowerCheckNew::setPlatform1DetectorY(double value)
{
    if (m_platform1DetectorY.exchange(value) == value)
        return;
    emit platform1DetectorYChanged();
}

double CPowerCheckNew::platform2DetectorX() const { return m_platform2DetectorX.load(); }
void CPowerCheckNew::setPlatform2DetectorX(double value)
{
    if (m_platform2DetectorX.exchange(value) == value)
        return;
    emit platform2DetectorXChanged();
}

double CPowerCheckNew::platform2DetectorY() const { return m_platform2DetectorY.load(); }
void CPowerCheckNew::setPlatform2DetectorY(double value)
{
    if (m_platform2DetectorY.exchange(value) == value)
        return;
    emit platform2DetectorYChanged();
}

double CPowerCheckNew::platformDetectorZ() const { return m_platformDetectorZ.load(); }
// One height serves the class; a run or movePos1 goes to it only outside axis mode 2.
void CPowerCheckNew::setPlatformDetectorZ(double value)
{
    if (m_platformDetectorZ.exchange(value) == value)
        return;
    emit platformDetectorZChanged();
}

double CPowerCheckNew::caliFactor() const { return m_caliFactor.load(); }
// Multiplies every raw meter value, so a new factor affects later readings but does not rescale
// powers already stored.
void CPowerCheckNew::setCaliFactor(double value)
{
    if (m_caliFactor.exchange(value) == value)
        return;
    emit caliFactorChanged();
}

double CPowerCheckNew::powerAutoOffset() const { return m_powerAutoOffset.load(); }
void CPowerCheckNew::setPowerAutoOffset(double value)
{
    if (m_powerAutoOffset.exchange(value) == value)
        return;
    emit powerAutoOffsetChanged();
}

double CPowerCheckNew::powerAutoOffsetStep() const { return m_powerAutoOffsetStep.load(); }
void CPowerCheckNew::setPowerAutoOffsetStep(double value)
{
    if (m_powerAutoOffsetStep.exchange(value) == value)
        return;
    emit powerAutoOffsetStepChanged();
}

double CPowerCheckNew::refPower() const { return m_refPower.load(); }
void CPowerCheckNew::setRefPower(double value)
{
    if (m_refPower.exchange(value) == value)
        return;
    emit refPowerChanged();
}

double CPowerCheckNew::curPower() const { return m_curPower.load(); }
void CPowerCheckNew::setCurPower(double value)
{
    if (m_curPower.exchange(value) == value)
        return;
    emit curPowerChanged();
}

double CPowerCheckNew::power() const { return m_power.load(); }
// Called by a run from the worker thread, so the signal is emitted there and a directly connected
// slot would run in that thread too.
void CPowerCheckNew::setPower(double value)
{
    if (m_power.exchange(value) == value)
        return;
    emit powerChanged();
}

double CPowerCheckNew::power2() const { return m_power2.load(); }
void CPowerCheckNew::setPower2(double value)
{
    if (m_power2.exchange(value) == value)
        return;
    emit power2Changed();
}

double CPowerCheckNew::powerMaxOffset() const { return m_powerMaxOffset.load(); }
void CPowerCheckNew::setPowerMaxOffset(double value)
{
    if (m_powerMaxOffset.exchange(value) == value)
        return;
    emit powerMaxOffsetChanged();
}

bool CPowerCheckNew::processPowerCheck() const { return m_processPowerCheck.load(); }
void CPowerCheckNew::setProcessPowerCheck(bool value)
{
    if (m_processPowerCheck.exchange(value) == value)
        return;
    emit processPowerCheckChanged();
}

bool CPowerCheckNew::usePowerAutoOffset() const { return m_usePowerAutoOffset.load(); }
void CPowerCheckNew::setUsePowerAutoOffset(bool value)
{
    if (m_usePowerAutoOffset.exchange(value) == value)
        return;
    emit usePowerAutoOffsetChanged();
}

int CPowerCheckNew::laserStabyTime() const { return m_laserStabyTime.load(); }
// In milliseconds. measure uses the magnitude, so -500 waits as long as 500.
void CPowerCheckNew::setLaserStabyTime(int value)
{
    if (m_laserStabyTime.exchange(value) == value)
        return;
    emit laserStabyTimeChanged();
}

int CPowerCheckNew::powerCheckFreq() const { return m_powerCheckFreq.load(); }
void CPowerCheckNew::setPowerCheckFreq(int value)
{
    if (m_powerCheckFreq.exchange(value) == value)
        return;
    emit powerCheckFreqChanged();
}
// </generated>

void CPowerCheckNew::connectSeams()
{
    // A static local is initialised once, so the section is registered on the first call and later
    // calls do nothing.
    static const bool connected = [] {
        Preferences::plugSection(QStringLiteral("powerCheck"), Preferences::sectionReadBy<CPowerCheckNew>());
        return true;
    }();
    Q_UNUSED(connected);
}
