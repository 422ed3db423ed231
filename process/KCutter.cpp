#include "process/KCutter.h"

#include "app/TMessageBox.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "jobedit/KBlockRecord.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "process/CProcessAction.h"
#include "process/ElfVersionNote.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDebug>
#include <QString>
#include <QTimer>
#include <climits>
#include <cmath>
#include <cstring>

#ifndef VARNOK_VERSION
#define VARNOK_VERSION "0.0.0"
#endif

namespace {

// Output functions of the IO map.
constexpr int redLamp = 0;      // "红灯"
constexpr int buzzerOutput = 3; // "蜂鸣器"
// Input functions of the optical-path switches.
constexpr int galvoPathInput = 29;   // "打标到位"
constexpr int cutHeadPathInput = 30; // "切割到位"
// Card axes: the focus axes of machine mode 2, and the second Y drive.
constexpr int focusAxis1 = 5;
constexpr int focusAxis2 = 6;
constexpr int secondYDrive = 4;
// A user velocity of this size means the card does not track it.
constexpr qint64 untrackedVelocity = 100000000;
constexpr int releaseWaitMs = 10000;

// Ticks of the beep: process-wide, so the sound keeps its rhythm across timers.
std::atomic<int> beepTicks{0};

QString fromC(const std::string &s)
{
    return QString::fromUtf8(s.c_str());
}

// The integer at the start of text (optional sign, digits), saturated; 0 when
// there is none.
qint64 leadingInteger(const char *text)
{
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    qint64 v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        v = v > (LLONG_MAX - digit) / 10 ? LLONG_MAX : v * 10 + digit;
    }
    return negative ? -v : v;
}

// "V:<commanded>,USR:<user>": commanded between the first ':' and the next
// ',', user after "USR:". Missing parts read 0.
void parseVelocities(const char *reply, qint64 *commanded, qint64 *user)
{
    *commanded = 0;
    *user = 0;
    if (const char *colon = std::strchr(reply, ':'))
        *commanded = leadingInteger(colon + 1);
    if (const char *usr = std::strstr(reply, "USR:"))
        *user = leadingInteger(usr + 4);
}

} // namespace

KCutter::KCutter(QObject *parent)
    : QThread(parent),
      m_beepTimer(new QTimer(this))
{
    m_beepTimer->setInterval(beepIntervalMs);
    connect(m_beepTimer, &QTimer::timeout, this, &KCutter::onTimeBeep);
    // The timer belongs to the GUI thread: workers ask through signals.
    connect(this, &KCutter::startTimer, this, &KCutter::onStartTimer);
    connect(this, &KCutter::stopTimer, this, &KCutter::onStopTimer);
}

KCutter::~KCutter()
{
    // Destroying a running thread aborts the program.
    m_stop = true;
    if (isRunning())
        wait(QDeadlineTimer(releaseWaitMs));
}

KCutter *KCutter::instance()
{
    static KCutter cutter;
    return &cutter;
}

// --- properties --------------------------------------------------------------

void KCutter::setMarkList(const QPointF &value)
{
    if (m_markList == value)
        return;
    m_markList = value;
    emit markListChanged();
}

void KCutter::setText(QMutex &mutex, QString &field, const QString &value, void (KCutter::*changed)())
{
    {
        QMutexLocker lock(&mutex);
        if (field == value)
            return;
        field = value;
    }
    emit(this->*changed)();
}

QString KCutter::text(QMutex &mutex, const QString &field) const
{
    QMutexLocker lock(&mutex);
    return field;
}

QString KCutter::version() const { return text(m_versionMutex, m_version); }
void KCutter::setVersion(const QString &value) { setText(m_versionMutex, m_version, value, &KCutter::versionChanged); }
QString KCutter::rom() const { return text(m_romMutex, m_rom); }
void KCutter::setRom(const QString &value) { setText(m_romMutex, m_rom, value, &KCutter::romChanged); }
QString KCutter::mcc() const { return text(m_mccMutex, m_mcc); }
void KCutter::setMcc(const QString &value) { setText(m_mccMutex, m_mcc, value, &KCutter::mccChanged); }
QString KCutter::pelcardVer() const { return text(m_pelcardVerMutex, m_pelcardVer); }
void KCutter::setPelcardVer(const QString &value)
{
    setText(m_pelcardVerMutex, m_pelcardVer, value, &KCutter::pelcardVerChanged);
}
QString KCutter::visionVer() const { return text(m_visionVerMutex, m_visionVer); }
void KCutter::setVisionVer(const QString &value)
{
    setText(m_visionVerMutex, m_visionVer, value, &KCutter::visionVerChanged);
}
QString KCutter::fly2DdllVer() const { return text(m_fly2DdllVerMutex, m_fly2DdllVer); }
void KCutter::setFly2DdllVer(const QString &value)
{
    setText(m_fly2DdllVerMutex, m_fly2DdllVer, value, &KCutter::fly2DdllVerChanged);
}
QString KCutter::copyright() const { return text(m_copyrightMutex, m_copyright); }
void KCutter::setCopyright(const QString &value)
{
    setText(m_copyrightMutex, m_copyright, value, &KCutter::copyrightChanged);
}

void KCutter::setIsContourCut(bool value)
{
    if (m_isContourCut.exchange(value) != value)
        emit isContourCutChanged();
}

// --- lifecycle ---------------------------------------------------------------

void KCutter::init()
{
    connect(this, &KCutter::inPlaceTimeout, this, &KCutter::onInPlaceTimeout, Qt::UniqueConnection);
    connect(this, &KCutter::fly2DHitsLimit, this, &KCutter::onFly2DHitsLimit, Qt::UniqueConnection);
    connect(this, &KCutter::setPowerFreq, this, &KCutter::onSetPowerFreq, Qt::UniqueConnection);
    m_curCutHeadNo = 1;
    m_curPlatNo = 1;
    m_curMarkLocPlatNo = 1;
}

void KCutter::release()
{
    // The cutter is a static object: a run still going at exit must end before it goes.
    m_stop = true;
    if (isRunning() && !wait(QDeadlineTimer(releaseWaitMs)))
        qWarning().noquote() << tr("加工线程未能在10秒内结束");
    delete m_beepTimer;
    m_beepTimer = nullptr;
    m_markProcess.setReleased(true);
}

void KCutter::run()
{
    m_stop = false;
    m_layerSetupPending = true;
    // No process mode is carried out by this thread yet: the run reports that
    // it ended without cutting.
    emit finishedCut(1);
    m_stop = true;
}

// --- selections --------------------------------------------------------------

void KCutter::switchCutHead(int nCutHeadNo)
{
    m_curCutHeadNo = nCutHeadNo == 2 ? 2 : 1;
}

void KCutter::switchMarkLocPlatform(int nMarkLocPlatNo)
{
    m_curMarkLocPlatNo = nMarkLocPlatNo == 2 ? 2 : 1;
}

void KCutter::switchPlatform(int nPlatNo, bool bShow)
{
    const int platform = nPlatNo == 2 ? 2 : 1;
    m_curPlatNo = platform;
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    GalvoSettingParameter::instance()->setScannerNo(mode == 2 || mode == 4 ? platform : 1);
    CameraSettingParameter::instance()->setCurPlatNo(platform);
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    plat->setCurPlatNo(platform);
    CMotionControlManager::instance()->setCurPlatNo(platform);
    plat->setUpdateProceArange(false);
    plat->updateProcArange();
    if (bShow)
        qInfo().noquote() << tr("切换到平台%1").arg(nPlatNo);
    emit switchPlat(nPlatNo);
}

// --- versions ----------------------------------------------------------------

QString KCutter::fileVersionString(const QString &path, const QString &key)
{
    return ElfVersionNote::read(path, key);
}

void KCutter::getVersion()
{
    const QString date = QDate::fromString(QStringLiteral(VARNOK_VERSION), QStringLiteral("yyyy.MM.dd"))
                             .toString(QStringLiteral("yyyyMMdd"));
    setVersion(QStringLiteral("Varnok-Standard-") + date);
    setCopyright(QStringLiteral("Copyright (C) 2023 Brontix. All rights reserved."));
    setVisionVer(QStringLiteral("Varnok Vision ") + QStringLiteral(VARNOK_VERSION));

    char reply[800];
    std::memset(reply, 0, sizeof reply);
    if (CMotionControlManager::instance()->card()->GetResponse(reply, int(sizeof reply), QStringLiteral("ver"))) {
        reply[sizeof reply - 1] = 0;
        const QString answer = QString::fromUtf8(reply);
        const int at = answer.lastIndexOf(QLatin1String("MCC:"));
        setRom(at < 0 ? answer : answer.left(at));
        setMcc(at < 0 ? answer : answer.mid(at));
    }

    const QString folder = programFolder();
    setPelcardVer(fileVersionString(folder + QStringLiteral("/libPelcard.so"), QStringLiteral("ProductVersion")));
    setFly2DdllVer(
        fileVersionString(folder + QStringLiteral("/libOrvFlyScan2D.so"), QStringLiteral("ProductVersion")));
}

// --- lasers ------------------------------------------------------------------

void KCutter::onSetPowerFreq(double fPower, int nFreq, int laserNo)
{
    CLaserHolder *holder = CLaserHolder::instance();
    HILaser *laser = laserNo == 0 ? holder->laser1 : laserNo == 1 ? holder->laser2 : nullptr;
    if (!laser)
        return;
    laser->setPower(fPower);
    laser->setFrequency(nFreq);
}

void KCutter::setAnalogPower(double percent, bool)
{
    // NaN counts as no power; the card must never see a voltage past the range.
    const double clamped = std::isnan(percent) ? 0.0 : qBound(0.0, percent, 100.0);
    const double volts = clamped / 100.0 * CHardwareConfig::instance()->maxAnalogVolt();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    for (int channel : {3, 4})
        card->SendCommand(fromC(formatC("#%dD%.4f", channel, volts)));
}

void KCutter::setBufferedAnalogPower(double value, bool bothHeads, int head, int mode)
{
    const double most = CHardwareConfig::instance()->maxAnalogVolt();
    // NaN counts as no power in either mode.
    double volts = 0.0;
    if (std::isnan(value)) {
        volts = 0.0;
    } else if (mode == 1) {
        volts = qMin(value, most);
        if (volts < 0)
            volts = most;
    } else {
        volts = most * qBound(0.0, value, 100.0) / 100.0;
    }
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return;
    if (bothHeads || head == 1)
        scanner->SendLine(formatC("M13D%.4f", volts).c_str());
    if (bothHeads || head != 1)
        scanner->SendLine(formatC("M14D%.4f", volts).c_str());
}

void KCutter::setGalvoSoftLimits(double halfField)
{
    const int n = saturatedInt(std::trunc(halfField * GalvoSettingParameter::instance()->calibFactor()));
    HIMCCBase *card = CMotionControlManager::instance()->card();
    for (int motor = 9; motor <= 12; ++motor) {
        card->SendCommand(fromC(formatC("I%d13=%d", motor, n == INT_MIN ? INT_MAX : -n)));
        card->SendCommand(fromC(formatC("I%d14=%d", motor, n)));
    }
}

// --- pause, lamps and buzzer ---------------------------------------------------

void KCutter::setPause(bool bPause)
{
    m_pause = bPause;
    const int mode = m_processMode;
    if (mode == 2 || mode == 3)
        CMotionControlManager::instance()->card()->SendCommand(bPause ? QStringLiteral("RE") : QStringLiteral("R"));
}

bool KCutter::waitWhilePaused()
{
    while (m_pause)
        KWait::sleep(pausePollMs);
    return true;
}

void KCutter::delayMs(int milliseconds)
{
    KWait::eventLoop(milliseconds);
}

void KCutter::onStartTimer()
{
    if (m_beepTimer)
        m_beepTimer->start(beepIntervalMs);
}

void KCutter::onStopTimer()
{
    if (m_beepTimer)
        m_beepTimer->stop();
}

void KCutter::timeBeep(bool bOpen)
{
    if (bOpen) {
        emit startTimer();
        return;
    }
    emit stopTimer();
    CProcessAction::switchOutput(buzzerOutput, false);
}

void KCutter::onTimeBeep()
{
    // Sound for 500 ms, pause for 500 ms, starting with sound.
    CProcessAction::switchOutput(buzzerOutput, beepTicks++ % 2 == 0);
}

void KCutter::alarm(TAlarmType nAlarmType, int nElapsed, int nRepeat, int nInterval)
{
    const int elapsed = nElapsed == INT_MIN ? INT_MAX : std::abs(nElapsed);
    const int interval = nInterval == INT_MIN ? INT_MAX : std::abs(nInterval);
    const bool lamp = nAlarmType == AlarmLampAndBuzzer || nAlarmType == AlarmLampAndBuzzer2;
    for (int i = 0; i < nRepeat; ++i) {
        if (lamp)
            CProcessAction::switchOutput(redLamp, true);
        CProcessAction::switchOutput(buzzerOutput, true);
        KWait::sleep(elapsed);
        if (lamp)
            CProcessAction::switchOutput(redLamp, false);
        CProcessAction::switchOutput(buzzerOutput, false);
        KWait::sleep(interval);
    }
}

void KCutter::signalAlarm(bool bOn, bool bShow, const QString &text)
{
    CProcessAction::setLamps(bOn, false, !bOn);
    timeBeep(bOn);
    if (!bShow)
        return;
    TMessageBox::warning(QString(), text);
    CProcessAction::setLamps(!bOn, false, bOn);
    CProcessAction::switchOutput(buzzerOutput, !bOn);
    timeBeep(false);
}

// --- axes ----------------------------------------------------------------------

bool KCutter::queryMotorVelocity(int motor)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    const QString command = fromC(formatC("#%dV", motor));
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    card->GetResponse(reply, int(sizeof reply), command);
    reply[sizeof reply - 1] = 0;
    qint64 commanded = 0, user = 0;
    parseVelocities(reply, &commanded, &user);
    if (user == untrackedVelocity || user == -untrackedVelocity)
        return true;
    // Saturated values cannot overflow the difference.
    const bool agree = (commanded >= user ? quint64(commanded) - quint64(user) : quint64(user) - quint64(commanded)) < 3;
    if (agree)
        return true;
    std::memset(reply, 0, sizeof reply);
    card->GetResponse(reply, int(sizeof reply), command);
    reply[sizeof reply - 1] = 0;
    qInfo().noquote() << QStringLiteral("%1V").arg(motor) + QString::fromUtf8(reply);
    return false;
}

bool KCutter::moveToBlockCentre(std::atomic<bool> &stop, const KBlockRecord &block, double tolerance, int timeoutMs)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->moveTo(block.centreX, block.centreY);
    for (qint64 polls = 0;; ++polls) {
        if (stop)
            return false;
        double x = 0.0, y = 0.0;
        manager->getPosition(&x, &y);
        if (polls * positionPollMs > timeoutMs) {
            stop = true;
            const QString message = tr("移到块中心到位超时报警!");
            TMessageBox::warning(QString(), message);
            qInfo().noquote() << message;
            emit inPlaceTimeout();
            return false;
        }
        if (std::abs(block.centreX - x) <= tolerance && std::abs(block.centreY - y) <= tolerance)
            return true;
        KWait::sleep(positionPollMs);
    }
}

bool KCutter::moveAxisSync(const std::atomic<bool> &stop, int axis, double target, double tolerance, int timeoutMs)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    card->MoveAxis(axis, target);
    double pos = 0.0;
    for (qint64 waited = 0;; waited += positionPollMs) {
        if (!card->GetAxisPos(axis, &pos))
            return false;
        if (std::abs(target - pos) <= tolerance)
            return true;
        if (stop || waited + positionPollMs > timeoutMs)
            return false;
        KWait::sleep(positionPollMs);
    }
}

bool KCutter::moveFocus(std::atomic<bool> &stop, double h1, double h2)
{
    if (CGlobalParameter::instance()->noUseAxisZ())
        return true;
    struct Move
    {
        int axis;
        double height;
    };
    QList<Move> moves;
    const int workMode = CapPara::instance()->workMode();
    if (CHardwareConfig::instance()->axisCtrlMode() == 2) {
        if (workMode == 0 || workMode == 2)
            moves.append({focusAxis1, h1});
        if (workMode == 1 || workMode == 2)
            moves.append({focusAxis2, h2});
    } else if (m_curPlatNo == 1) {
        if (workMode == 0 || workMode == 2)
            moves.append({AxisZ, h1});
        if (workMode == 1 || workMode == 2)
            moves.append({AxisZ2, h1});
    } else {
        moves.append({AxisZ, h2});
    }
    for (const Move &move : moves) {
        if (moveAxisSync(stop, move.axis, move.height, focusTolerance, focusTimeoutMs))
            continue;
        // The caller sees the stop flag.
        if (stop)
            return true;
        reportAxisNotInPlace(move.height, focusTolerance, focusTimeoutMs, move.axis);
        return false;
    }
    return true;
}

void KCutter::reportAxisNotInPlace(double target, double tolerance, int timeoutMs, int axis)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    bool inPlace = manager->isPlacePos(axis);
    for (qint64 waited = 0; !inPlace && waited < timeoutMs; waited += positionPollMs) {
        KWait::sleep(positionPollMs);
        inPlace = manager->isPlacePos(axis);
    }
    if (!inPlace) {
        const QString message = axis == AxisZ2 ? tr("Z2轴同步到位超时报警") : tr("Z轴同步到位超时报警");
        qInfo().noquote() << message;
        TMessageBox::warning(QString(), message);
        return;
    }
    HIMCCBase *card = CMotionControlManager::instance()->card();
    char velocity[256];
    std::memset(velocity, 0, sizeof velocity);
    card->GetResponse(velocity, int(sizeof velocity), fromC(formatC("#%dV", axis)));
    velocity[sizeof velocity - 1] = 0;
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    card->GetResponse(reply, int(sizeof reply), fromC(formatC("#%dMS", axis)));
    reply[sizeof reply - 1] = 0;
    const qint64 status = leadingInteger(reply);
    std::memset(reply, 0, sizeof reply);
    card->GetResponse(reply, int(sizeof reply), fromC(formatC("I%d00", axis)));
    reply[sizeof reply - 1] = 0;
    const double use = parseDoubleC(reply);
    double pos = 0.0;
    card->GetAxisPos(axis, &pos);
    // The card's status word: bit 0 positive limit, bit 1 negative limit,
    // bit 4 in position, bit 5 enabled.
    const QString message = QString::fromUtf8(
        formatC(tr("Z轴-%d未到达指定位置:\n[绝对]目标位置:%.3f 实际位置:%.3f\n到位偏差:%.3f 设置到位公差:[%.3f] "
                   "超时时间:[%d]ms\nX:[%s]\nPLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]")
                    .toUtf8()
                    .constData(),
                axis, target, pos, target - pos, tolerance, timeoutMs, velocity, int(status & 1),
                int((status >> 1) & 1), int((status >> 4) & 1), int((status >> 5) & 1), use != 0.0 ? 1 : 0)
            .c_str());
    TMessageBox::warning(QString(), message);
}

bool KCutter::waitAxesInPlace(const std::atomic<bool> &stop, const QList<WaitedAxis> &axes)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    QList<bool> inPlace;
    for (qint64 polls = 0;; ++polls) {
        inPlace.clear();
        bool all = true;
        for (const WaitedAxis &a : axes) {
            inPlace.append(!a.counted || manager->isPlacePos(a.axis));
            all = all && inPlace.last();
        }
        if (all)
            return true;
        if (stop)
            return false;
        if (polls * positionPollMs >= inPlaceTimeoutMs)
            break;
        KWait::sleep(positionPollMs);
    }
    for (int i = 0; i < axes.size(); ++i) {
        if (inPlace.at(i))
            continue;
        qInfo().noquote() << axes.at(i).timeoutText;
        TMessageBox::warning(QString(), axes.at(i).timeoutText);
    }
    return false;
}

bool KCutter::waitXYInPlace(std::atomic<bool> &stop)
{
    return waitAxesInPlace(stop, {{AxisX, tr("X轴同步到位超时退出"), true}, {AxisY, tr("Y轴同步到位超时退出"), true}});
}

bool KCutter::waitXY2InPlace(std::atomic<bool> &stop)
{
    return waitAxesInPlace(stop, {{AxisX, tr("X轴同步到位超时退出"), true}, {secondYDrive, tr("Y2轴同步到位超时退出"), true}});
}

bool KCutter::waitXYZInPlace(std::atomic<bool> &stop)
{
    const bool useZ = !CGlobalParameter::instance()->noUseAxisZ() && CHardwareConfig::instance()->haveAxisZ();
    return waitAxesInPlace(stop, {{AxisX, tr("X轴同步到位超时报警，即将退出加工"), true},
                                  {AxisY, tr("Y轴同步到位超时报警，即将退出加工"), true},
                                  {AxisZ, tr("Z轴同步到位超时报警，即将退出加工"), useZ}});
}

bool KCutter::waitOpticalPathInPlace(std::atomic<bool> &stop, int input)
{
    const QList<int> ports = CHardwareConfig::instance()->gpioInput();
    const bool cutHead = input == ports.value(cutHeadPathInput, -1) && input != ports.value(galvoPathInput, -1);
    const QString message = cutHead ? tr("检测到切割头光路切换没有到位，将暂停加工，请处理")
                                    : tr("检测到振镜光路切换没有到位，将暂停加工，请处理");
    CMotionControlManager *manager = CMotionControlManager::instance();
    int polls = 0;
    for (;;) {
        bool on = false, valid = false;
        manager->getGpioInCustom(input, on, valid);
        if (on)
            return true;
        if (++polls >= opticalPathPolls) {
            TMessageBox::information(QString(), message);
            qInfo().noquote() << message;
            polls = 0;
            if (stop)
                return false;
        }
        KWait::sleep(positionPollMs);
    }
}

// --- run zero ----------------------------------------------------------------

KCutter::RunZero KCutter::runZeroSetting() const
{
    RunZero r;
    const CUserParaConfig *user = CUserParaConfig::instance();
    bool stationTwo = false;
    if (user->useAutoProcess()) {
        const DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
        const qint64 cells = qint64(dual->numberX()) * dual->numberY();
        if (CHardwareConfig::instance()->axisCtrlMode() != 1 || cells > 2)
            return r;
        stationTwo = dual->currentIndex() == 1;
    }
    r.updateRange = true;
    r.second = m_curPlatNo == 2;
    if (!r.second) {
        r.shift = stationTwo ? user->useOffset2() : user->useOffset();
        r.offsetX = stationTwo ? user->offsetX2() : user->offsetX();
        r.offsetY = stationTwo ? user->offsetY2() : user->offsetY();
    } else {
        r.shift = stationTwo ? user->useOffset4() : user->useOffset3();
        r.offsetX = stationTwo ? user->offsetX4() : user->offsetX3();
        r.offsetY = stationTwo ? user->offsetY4() : user->offsetY3();
    }
    return r;
}

void KCutter::applyRunZeroOffset(double &zeroX, double &zeroY)
{
    m_appliedRunZero = runZeroSetting();
    const RunZero &r = m_appliedRunZero;
    if (!r.updateRange)
        return;
    if (r.shift) {
        HIMCCBase *card = CMotionControlManager::instance()->card();
        if (r.second) {
            card->GetZero2(&zeroX, &zeroY);
            card->SetZero2(zeroX + r.offsetX, zeroY + r.offsetY);
        } else {
            card->GetZero(&zeroX, &zeroY);
            card->SetZero(zeroX + r.offsetX, zeroY + r.offsetY);
        }
    }
    PlatformSettingParameter::instance()->updateProcArange();
}

void KCutter::restoreRunZero(double zeroX, double zeroY)
{
    // What the start of the run did, not what the settings say now.
    const RunZero r = m_appliedRunZero;
    m_appliedRunZero = RunZero();
    if (!r.updateRange)
        return;
    if (r.shift) {
        HIMCCBase *card = CMotionControlManager::instance()->card();
        if (r.second)
            card->SetZero2(zeroX, zeroY);
        else
            card->SetZero(zeroX, zeroY);
    }
    PlatformSettingParameter::instance()->updateProcArange();
}
