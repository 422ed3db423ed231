/*
 * Turns the card's input levels into actions. The loop in run compares each watched port with its
 * last valid state and emits a signal per change; the slots run later, in the thread the watcher
 * object lives in, and stop, pause or resume work through KProcessControl before they show a box.
 * The door and the emergency stop are also halted directly on the loop's thread. Their levels sit
 * in two file-level atomics that the loop writes and the static queries read. init has to run once
 * before anything is watched: it builds what the loop uses, connects the slots and starts the
 * thread.
 */
#include "motion/CInputCheckCallback.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/CardNumbers.h"
#include "motion/HIMCCBase.h"
#include "motion/KCardLink.h"
#include "motion/KProcessControl.h"
#include "motion/TAxisType.h"

#include <QDebug>

#include <atomic>

namespace {

// Motors are numbered 1 to 8 in card commands, so loops start at 1 and a motor's status word lies
// at its number minus 1.
constexpr int axisCount = 8;
constexpr int gpPortCount = 16;     // the general-purpose input word
constexpr int adsorptionInput = 6;  // "吸附触发信号"
// A position in the configured output list, not a port: the loop looks the port up, and a missing
// entry gives -1, for which setGpioOutCustom does nothing.
constexpr int vacuumOutput = 4;     // "真空吸附"
// Time between the two halves of the drive reset pulse.
constexpr int driveResetMs = 3000;
constexpr int alarmTextPauseMs = 50;
// Positions in the configured input list; the same numbers appear as functions in the loop's
// table.
constexpr int doorFunction = 3;      // "安全门"
constexpr int emergencyFunction = 4; // "急停"

// Written by the loop on each valid read, not just on changes, and read by other threads without a
// lock.
std::atomic<bool> emergencyLevel{false};
std::atomic<bool> doorLevel{false};

// Status word bits of a motor.
constexpr int closedLoopBit = 0x8;
// Reported when it is missing, like the closed-loop bit; the following-error and drive-alarm bits
// are reported when they are set.
constexpr int enabledBit = 0x20;
constexpr int followingErrorBit = 0x100;
constexpr int driveAlarmBit = 0x400;

// The format must hold exactly one integer conversion: command("I%d02", 3) gives "I302".
QString command(const char *format, int n)
{
    return QString::fromStdString(formatC(format, n));
}

// The success of the request is not passed on. A caller that must tell silence from an answer
// compares KCardLink::threadFailures before and after, as run does around motorStatusCheck.
QString replyOf(HIMCCBase *card, const QString &request)
{
    QString reply;
    card->GetResponseText(request, reply);
    return reply;
}

// Asked anew for each use, because setCard can put another card in place.
HIMCCBase *card()
{
    return CMotionControlManager::instance()->card();
}

} // namespace

CInputCheckCallback::CInputCheckCallback(QObject *parent)
    : CCardWatcherThread(parent)
{
}

// The loop must have ended before this class's members go, since run works with them; the base
// class destructor would come too late for that.
CInputCheckCallback::~CInputCheckCallback()
{
    stopWatching();
}

// A lock-free read. The answer is as old as the last valid poll of the port and stays as it was
// while reads fail.
bool CInputCheckCallback::emergencyHeld()
{
    return emergencyLevel.load();
}

bool CInputCheckCallback::doorOpen()
{
    return doorLevel.load();
}

// The emergency stop is asked first, so its text is the one returned when both are active. A level
// whose check is switched off is still tracked but ignored here.
QString CInputCheckCallback::lasingForbidden()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    if (global->haveEmergencyStop() && emergencyHeld())
        return tr("急停按下，不能加工！");
    if (global->safetyDoorCheck() && doorOpen())
        return tr("安全门打开不能加工！");
    return QString();
}

// The object belongs to the thread that makes the first call, and its slots run there, so that
// call has to come from the GUI thread.
CInputCheckCallback *CInputCheckCallback::instance()
{
    static CInputCheckCallback watcher;
    return &watcher;
}

// The connections are automatic ones: a signal emitted by the loop is queued to the object's own
// thread, so an emit never holds up the polling. They are not unique, so a second call for the
// same object would run every handler twice per signal.
void CInputCheckCallback::init(CInputCheckCallback *thread)
{
    // What the loop and the slots use is built first, so it outlives the
    // watcher at exit.
    CMotionControlManager::instance();
    KProcessControl::current()->build();
    connect(thread, &CInputCheckCallback::startProcess, thread, &CInputCheckCallback::onStartProcess);
    connect(thread, &CInputCheckCallback::stop, thread, &CInputCheckCallback::onStop);
    connect(thread, &CInputCheckCallback::safeDoor, thread, &CInputCheckCallback::onSafeDoor);
    connect(thread, &CInputCheckCallback::emergencyStop, thread, &CInputCheckCallback::onEmergencyStop);
    connect(thread, &CInputCheckCallback::laserAlarm, thread, &CInputCheckCallback::onLaserAlarm);
    connect(thread, &CInputCheckCallback::waterAlarm, thread, &CInputCheckCallback::onWaterAlarm);
    connect(thread, &CInputCheckCallback::safeOpticalgratin, thread, &CInputCheckCallback::onSafeOpticalgratin);
    connect(thread, &CInputCheckCallback::airPressAlarm, thread, &CInputCheckCallback::onAirPressAlarm);
    connect(thread, &CInputCheckCallback::plcAlarm, thread, &CInputCheckCallback::onPlcAlarm);
    connect(thread, &CInputCheckCallback::motorStatusAlarm, thread, &CInputCheckCallback::onMotorStatusAlarm);
    connect(thread, &CInputCheckCallback::driveReset, thread, &CInputCheckCallback::onDriveReset);
    connect(thread, &CInputCheckCallback::manualMaterialPull, thread, &CInputCheckCallback::onManualMaterialPull);
    // Started last, because the loop may emit in its first cycle and a signal emitted before its
    // connection exists is lost.
    thread->startWatching();
}

// --- the poll loop ----------------------------------------------------------

void CInputCheckCallback::run()
{
    // A card that answers late still gets its safety inputs watched.
    if (!waitForCard(tr("输入监控：板卡未响应，等待连接")))
        return;
    CMotionControlManager *manager = CMotionControlManager::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (!CGlobalParameter::instance()->haveEmergencyStop())
        qWarning().noquote() << tr("急停检测未启用，急停按钮不受监控");

    // The last valid state of each port, against which the next poll finds a change. The index is
    // the port number, not the input function.
    unsigned char previous[portTableSize] = {};
    unsigned char current[portTableSize] = {};
    // Taking the present states as the starting point keeps a start button that is already held
    // from starting a job: it must be released and pressed again. A failed read leaves status
    // false, so that input starts as inactive.
    for (int port = 0; port < gpPortCount; ++port) {
        bool status = false, valid = false;
        manager->getGpioInCustom(port, status, valid);
        previous[port] = current[port] = status;
    }
    // The safety inputs start inactive: one active at the first poll is
    // pressed then (the operator may have pressed it before the start).
    for (int function : {doorFunction, emergencyFunction}) {
        // The default of -1 covers a list too short for the function, and the range check keeps
        // the index inside the table.
        const int port = hw->gpioInput().value(function, -1);
        if (port >= 0 && port < portTableSize)
            previous[port] = 0;
    }

    // The watched input functions in polling order; a function whose port
    // another one polled before in the same cycle shares its states, so only
    // the first of them ever sees a change (a second read could catch the
    // change the first one missed).
    enum Action { Start, Stop, Door, Emergency, Adsorption, Laser, Water, Curtain, Air, Reset, Pull };
    static const struct
    {
        int function;
        Action action;
    } watched[] = {{0, Start}, {1, Stop},   {3, Door},     {4, Emergency}, {6, Adsorption}, {7, Laser},
                   {9, Water}, {2, Curtain}, {10, Air},    {28, Reset},    {27, Pull}};

    KCardLink *link = KCardLink::instance();
    while (!stopRequested()) {
        // A card that does not answer has no inputs or motor states to watch;
        // its watchdog has raised the one alarm for it.
        if (link->isLost()) {
            // The pause keeps the loop from spinning while the link is lost, and is also where a
            // stop request is noticed.
            if (pauseOrStop(cycleMs))
                return;
            continue;
        }
        // The count of this thread's failed reads; as long as it stays the same, everything asked
        // in this cycle was answered.
        const int failuresBefore = KCardLink::threadFailures();
        // Read again in each cycle, so a changed port assignment takes effect without restarting
        // the thread.
        const QList<int> ports = hw->gpioInput();
        bool polled[portTableSize] = {};
        for (const auto &w : watched) {
            const int port = ports.value(w.function, -1);
            if (port < 0 || port >= portTableSize) // a stored number that is no port
                continue;
            if (polled[port])
                continue;
            // Marked before the read, so a failed read is not tried again for another function in
            // the same cycle.
            polled[port] = true;
            bool status = false, valid = false;
            manager->getGpioInCustom(port, status, valid);
            if (!valid)
                continue; // unread: the last state stands
            current[port] = status;
            // Compared by port, not by the table row: when the emergency stop or the door shares a
            // port with an earlier function, its level is still kept although its own row is
            // skipped. The level is stored before the change is handled, so a handler already
            // finds the new one.
            if (port == ports.value(emergencyFunction, -1))
                emergencyLevel = status;
            if (port == ports.value(doorFunction, -1))
                doorLevel = status;
            // status already takes the configured active level into account, so a normally closed
            // contact also counts as activated when its function sets in.
            const bool activated = !previous[port] && status;
            const bool deactivated = previous[port] && !status;
            // Stored before the action, so each change is acted on once.
            previous[port] = status;
            if (!activated && !deactivated)
                continue;
            const int edge = activated ? 0 : 1;
            switch (w.action) {
            case Start:
                if (activated)
                    emit startProcess(0);
                break;
            case Stop:
                if (activated)
                    emit stop(0);
                break;
            case Door:
                // The halt comes before the emit: the slot may wait behind a busy GUI thread, and
                // it needs the m_doorHaltedWork flag that the halt sets.
                if (activated)
                    haltOnDoor();
                emit safeDoor(edge);
                break;
            case Emergency:
                if (activated)
                    haltOnEmergencyStop();
                emit emergencyStop(edge);
                break;
            case Adsorption:
                // activated is false on the falling change, so the output follows the input both
                // ways. It is written at changes only, so in between other code may switch the
                // output.
                manager->setGpioOutCustom(hw->gpioOutput().value(vacuumOutput, -1), activated);
                break;
            case Laser: emit laserAlarm(edge); break;
            case Water: emit waterAlarm(edge); break;
            case Curtain: emit safeOpticalgratin(edge); break;
            case Air: emit airPressAlarm(edge); break;
            // The port travels with the signal because the handler needs that input's active level
            // to choose the order of its pulse.
            case Reset: emit driveReset(edge, port); break;
            case Pull: emit manualMaterialPull(edge); break;
            }
        }

        // Nothing is concluded from a cycle with unanswered reads: a missing
        // answer would read as an open loop.
        auto answered = [&] { return KCardLink::threadFailures() == failuresBefore; };
        const QStringList texts = answered() ? motorStatusCheck() : QStringList();
        // After an emergency stop the check stays silent in two steps: first the kill has to show
        // up in the status words (m_killSeen), then the words have to be free of faults again.
        // Without the first step, a cycle that still sees the words from before the kill would end
        // the silence at once, and the kill would then be reported as a motor fault.
        if (answered() && m_killedByEmergencyStop) {
            // The motors the emergency stop killed read as open and disabled
            // until they are enabled again: that is its own doing, told by
            // its box.
            if (!texts.isEmpty())
                m_killSeen = true;
            else if (m_killSeen)
                m_killedByEmergencyStop = m_killSeen = false;
        } else if (answered()) {
            if (!texts.isEmpty() && !m_motorAlarmReported) {
                m_motorAlarmReported = true;
                emit motorStatusAlarm(0, texts);
            } else if (texts.isEmpty()) {
                // A cycle without texts ends the episode, so the next fault is reported again. An
                // unanswered cycle changes nothing here.
                m_motorAlarmReported = false;
            }
        }

        if (pauseOrStop(cycleMs))
            return;
    }
    emergencyLevel = false;
    doorLevel = false;
}

// Runs on the loop's thread and kills the axes before it touches the process control. With the
// check switched off it does nothing, though run still emits the signal.
void CInputCheckCallback::haltOnEmergencyStop()
{
    if (!CGlobalParameter::instance()->haveEmergencyStop())
        return;
    HIMCCBase *c = card();
    for (int axis = 1; axis <= axisCount; ++axis)
        c->KillAxis(axis);
    // Silences the motor check in run; clearing m_killSeen makes a second press wait for its own
    // kill to show.
    m_killedByEmergencyStop = true;
    m_killSeen = false;
    KProcessControl *process = KProcessControl::current();
    process->haltLasing(true);
    process->alarmLamps(true);
}

void CInputCheckCallback::haltOnDoor()
{
    if (!CGlobalParameter::instance()->safetyDoorCheck())
        return;
    KProcessControl *process = KProcessControl::current();
    // A door opened on an idle machine changes neither the lasing nor the lamps.
    if (process->workRunning()) {
        m_doorHaltedWork = true;
        process->haltLasing(false);
        process->alarmLamps(true);
    }
}

// Combines the status words from the manager's last poll with mode variables asked from the card
// now. An empty list means no fault or no words, so run trusts it only when the cycle's reads were
// answered.
QStringList CInputCheckCallback::motorStatusCheck()
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    const int mode = hw->axisCtrlMode();
    const bool ccd = hw->haveCCDAxis();
    const bool gantry = MotorSettingParameter::instance()->dragonDoorDoubleDriver();
    const bool driverAlarm = CGlobalParameter::instance()->checkDriverAlarm();
    // Mode 0 checks axes 1 to 3. Other modes check 1 to 8 with a CCD axis and 1 to 4 without one.
    const int last = mode == 0 ? 3 : ccd ? 8 : 4;
    const QList<int> words = manager->motorState();
    HIMCCBase *c = manager->card();
    if (words.size() < last)
        return {}; // no status words read yet

    QStringList texts;
    for (int j = 1; j <= last; ++j) {
        // Axes the machine does not have are skipped before their words can raise an alarm. The
        // fourth axis also counts as present on a gantry and in mode 1.
        if ((j == AxisZ && !hw->haveAxisZ()) || (j == AxisZ2 && !hw->haveAxisZ2())
            || ((j == AxisX2 || j == AxisY2) && ccd)
            || (j == AxisW && !(hw->haveAxisW() || gantry || mode == 1)))
            continue;
        // One axis can give several texts. 0x28 is closed and enabled and gives none; 0x120 lacks
        // the closed-loop bit and has a following error, which gives two unless the axis is
        // excused from the loop test below.
        const int st = words.value(j - 1);
        // An axis whose variable reads exactly "1.0000" may run with an open loop. The reply is
        // compared as text, and the variable is asked for each checked axis in each cycle, even
        // when the bit is set.
        if (replyOf(c, command("I%d02", j)) != QLatin1String("1.0000") && !(st & closedLoopBit))
            texts << tr("%1轴开环，请检查电机").arg(j);
        if (!(st & enabledBit))
            texts << tr("%1轴掉使能，请检查电机").arg(j);
        if (st & followingErrorBit)
            texts << tr("%1轴致命跟随误差报警，请检查电机").arg(j);
        if (!driverAlarm)
            continue;
        if (gantry) {
            // The gantry's two drives are examined through the master, axis 2.
            if (j != AxisY)
                continue;
            // The slave's motor number comes from the card: a reply of 4 examines word 3. A number
            // outside 1 to 8 is ignored, and the slave is looked at only when the master has no
            // alarm, so the pair gives one text at most.
            const int slave = replyInt(replyOf(c, QStringLiteral("I217")).toLatin1().constData());
            if (st & driveAlarmBit)
                texts << tr("%1轴驱动器报警，请检查电机").arg(AxisY);
            else if (slave >= 1 && slave <= axisCount && (words.value(slave - 1) & driveAlarmBit))
                texts << tr("%1轴驱动器报警，请检查电机").arg(slave);
        } else if (st & driveAlarmBit) {
            texts << tr("%1轴驱动器报警，请检查电机").arg(j);
        }
    }
    return texts;
}

// --- common steps of the handlers -------------------------------------------

bool CInputCheckCallback::stopRunningWork()
{
    // The result tells whether there was work to stop; onSafeDoor uses it to decide between a box
    // and a log line.
    return KProcessControl::current()->stopRunningWork();
}

void CInputCheckCallback::resumeRunningWork()
{
    // A start button that is available means nothing is under way, so there is nothing to resume.
    KProcessControl *process = KProcessControl::current();
    if (process->arrayProcessMode()) {
        if (!process->arrayStartBtn())
            process->resumeArrayCut();
    } else if (!process->startBtn()) {
        process->resumeProcess();
    }
}

// The box runs an event loop, so further inputs are handled while it stands. Handlers therefore
// stop the work before they call this.
void CInputCheckCallback::alarm(const QString &text)
{
    KProcessControl::current()->signalAlarm(text);
}

void CInputCheckCallback::setControls(bool enabled)
{
    KProcessControl::current()->setControlsEnabled(enabled);
}

// --- handlers ---------------------------------------------------------------

void CInputCheckCallback::onStartProcess(int)
{
    qInfo().noquote() << tr("按钮按下开始");
    KProcessControl *process = KProcessControl::current();
    // A press is ignored while the start button of the current mode is not available, so it cannot
    // start a second job over a running one.
    if (process->arrayProcessMode()) {
        if (process->arrayStartBtn())
            process->startArrayCut();
    } else if (process->startBtn()) {
        process->startProcess();
    }
}

void CInputCheckCallback::onStop(int)
{
    qInfo().noquote() << tr("按钮按下停止");
    stopRunningWork();
}

void CInputCheckCallback::onSafeDoor(int w)
{
    if (!CGlobalParameter::instance()->safetyDoorCheck())
        return;
    // Lasing stopped on the watcher's thread already; closing the door again
    // never restarts it: the operator starts anew.
    KProcessControl *process = KProcessControl::current();
    if (w != 0) {
        qInfo().noquote() << tr("安全门关闭");
        // Closing the door must not clear the lamps of an emergency stop that is still held.
        if (!emergencyHeld())
            process->alarmLamps(false);
        return;
    }
    // The halt may have ended the work before this runs: its box is due all the same.
    const bool halted = m_doorHaltedWork.exchange(false);
    // The stop is tried even when the watcher has already halted the work. Taking the flag with
    // exchange keeps it from causing a box at a later opening of the door on an idle machine.
    if (!stopRunningWork() && !halted) {
        qInfo().noquote() << tr("安全门打开");
        return;
    }
    const QString text = tr("安全门打开，停止加工");
    qInfo().noquote() << text;
    alarm(text);
    // The door may have been closed while the box stood, so the level is asked again.
    if (doorOpen())
        process->alarmLamps(true);
}

void CInputCheckCallback::onEmergencyStop(int w)
{
    if (!CGlobalParameter::instance()->haveEmergencyStop())
        return;
    HIMCCBase *c = card();
    if (w == 0) {
        qInfo().noquote() << tr("急停按钮按下");
        // Repeats the kill from the watcher's thread, which also ends a move sent between that
        // kill and this slot.
        for (int axis = 1; axis <= axisCount; ++axis)
            c->KillAxis(axis);
        stopRunningWork();
        // Before the box: its event loop handles further inputs, and a start
        // pressed meanwhile must find the controls off.
        setControls(false);
        alarm(tr("急停按下，请处理"));
        // The box's end showed the idle lamps: the alarm stands while it is held.
        if (emergencyHeld())
            KProcessControl::current()->alarmLamps(true);
    } else {
        qInfo().noquote() << tr("急停按钮弹起");
        // Sent before the controls come back, so it cannot hit a job started right after the
        // release.
        c->Abort();
        setControls(true);
        KProcessControl::current()->alarmLamps(false);
    }
}

void CInputCheckCallback::onLaserAlarm(int w)
{
    // The end of the alarm is ignored: the work stays stopped until the operator starts it again.
    if (w != 0)
        return;
    stopRunningWork();
    const QString text = tr("激光器报警，停止加工");
    qInfo().noquote() << text;
    alarm(text);
}

void CInputCheckCallback::onWaterAlarm(int w)
{
    if (w != 0)
        return;
    const QString text = tr("水箱报警，停止加工");
    qInfo().noquote() << text;
    stopRunningWork();
    alarm(text);
}

void CInputCheckCallback::onAirPressAlarm(int w)
{
    if (w != 0)
        return;
    const QString text = tr("气压报警，停止加工");
    qInfo().noquote() << text;
    stopRunningWork();
    alarm(text);
}

// w is not looked at, so each emission counts as an alarm.
void CInputCheckCallback::onPlcAlarm(int)
{
    const QString text = tr("PLC报警，停止加工");
    qInfo().noquote() << text;
    stopRunningWork();
    alarm(text);
}

// The work is stopped before the texts are logged one by one. Three texts take about 150 ms,
// during which the event loop goes on, and a single box then stands for all of them.
void CInputCheckCallback::onMotorStatusAlarm(int, QStringList alarmList)
{
    stopRunningWork();
    for (const QString &text : qAsConst(alarmList)) {
        qWarning().noquote() << text;
        KWait::eventLoop(alarmTextPauseMs);
    }
    alarm(tr("电机异常停止加工"));
}

void CInputCheckCallback::onDriveReset(int w, int nIndex)
{
    if (w != 0)
        return;
    // A port that no function holds gives position -1, for which the look-up below returns level
    // 1.
    const int position = CMotionControlManager::instance()->getInputIoIndex(nIndex);
    const int level = CHardwareConfig::instance()->gpioInputlevel().value(position, 1);
    HIMCCBase *c = card();
    // The pulse follows the input's active level. With level 1 each axis gets R0, then R1 after
    // three seconds; with level 0 the order is reversed.
    const char *first = level != 0 ? "#%dR0" : "#%dR1";
    const char *second = level != 0 ? "#%dR1" : "#%dR0";
    for (int axis = 1; axis <= axisCount; ++axis)
        c->SendCommand(command(first, axis));
    // The event loop runs during the wait, so other inputs are handled between the two halves of
    // the pulse.
    KWait::eventLoop(driveResetMs);
    for (int axis = 1; axis <= axisCount; ++axis)
        c->SendCommand(command(second, axis));
    qInfo().noquote() << tr("驱动器复位，清除报警");
}

void CInputCheckCallback::onManualMaterialPull(int w)
{
    // The axis moves only while the input is held: the press starts the move and the release stops
    // it.
    if (w == 0)
        KProcessControl::current()->moveToPosLimitW();
    else
        KProcessControl::current()->stopMove(AxisW);
}

void CInputCheckCallback::onSafeOpticalgratin(int w)
{
    if (!CGlobalParameter::instance()->opticalGrating())
        return;
    lightCurtain(w);
}

// Value 1 means the curtain is clear again and resumes the work, any other value is an
// interruption. An interruption stops homing, then stops or pauses the job depending on the mode,
// and shows its box last.
void CInputCheckCallback::lightCurtain(int w)
{
    HIMCCBase *c = card();
    bool moving = false;
    for (int motor = 1; motor <= axisCount && !moving; ++motor) {
        if (replyOf(c, command("I%d00", motor)) == QLatin1String("1.0000"))
            moving = replyOf(c, command("M%d07", motor)) == QLatin1String("0");
    }
    KProcessControl *process = KProcessControl::current();
    // Ignores both changes on an idle machine. A paused job has no start button available, so the
    // clearing of the curtain still gets through.
    if (!moving && process->startBtn())
        return;

    if (w == 1) {
        TMessageBox::warning(QString(), tr("光栅关闭"));
        qInfo().noquote() << tr("光栅关闭，继续加工");
        resumeRunningWork();
        return;
    }

    CMotionControlManager *manager = CMotionControlManager::instance();
    // Homing is stopped before its box, which may stand for a long time. The steps below follow in
    // any case.
    if (manager->isReturningHome()) {
        const QString text = tr("光栅打开，停止回零");
        qInfo().noquote() << text;
        manager->stopReturnHome();
        alarm(text);
    }
    c->SendCommand(QStringLiteral("a"));

    // In this mode a job caught in the middle of a move is stopped for good instead of paused. One
    // of the motors 1 to 3 must be out of place and one must be moving, not necessarily the same:
    // motor 1 out of place and motor 2 moving is enough. An empty reply counts as neither.
    if (process->processMode() == 2) {
        bool notInPlace = false;
        bool someMoving = false;
        for (int motor = 1; motor <= 3; ++motor) {
            notInPlace = notInPlace || replyOf(c, command("M%d05", motor)) == QLatin1String("0");
            someMoving = someMoving || replyOf(c, command("M%d07", motor)) == QLatin1String("0");
        }
        if (notInPlace && someMoving) {
            const QString text = tr("光栅打开，停止加工");
            qInfo().noquote() << text;
            if (stopRunningWork())
                c->SendCommand(QStringLiteral("a"));
            alarm(text);
            return;
        }
    }

    const QString text = tr("光栅打开，暂停加工");
    qInfo().noquote() << text;
    if (process->arrayProcessMode()) {
        if (!process->arrayStartBtn()) {
            process->pauseArrayCut();
            c->SendCommand(QStringLiteral("a"));
        }
    } else {
        // Sent even without a job, because a plain move may be what the curtain interrupted.
        c->Abort();
        if (!process->startBtn()) {
            process->pauseProcess();
            c->SendCommand(QStringLiteral("a"));
        }
    }
    alarm(text);
}
