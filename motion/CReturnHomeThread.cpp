/*
 * Homes the machine's enabled axes on a separate thread. run() works out which axes take part,
 * lets prePhase() clear the heads, then sends the axes to their negative side together and polls
 * each one through two stages: arrival there, then the card's own home search. When all are done,
 * finish() announces it and makes the closing moves, while a time-out goes through timedOut(). The
 * stop flag is checked between polls, and the button text is put back on each way out.
 * prepareGantry() and timeoutMs() are static because the single-axis homing uses them too.
 */
#include "motion/CReturnHomeThread.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/CardNumbers.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/KCardLink.h"
#include "motion/KProcessControl.h"
#include "motion/TAxisType.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QList>
#include <QVector>

namespace {

// Sizes the per-axis arrays in run() and bounds the slave number. Axis numbers start at 1, so axis
// a uses entry a - 1.
constexpr int axisCount = 8;
constexpr int homeFlagBit = 0x4000; // the motor stands at its negative side
constexpr int homedBit = 0x0004;
constexpr int settleMs = 2500;      // before the home search and after the axis is homed
constexpr int gantryPauseMs = 50;
constexpr int galvoCentreMs = 3000; // longest wait for the galvo's centring lines
constexpr int galvoPollMs = 20;
constexpr int finishPauseMs = 1200;

QString command(const char *format, int n)
{
    return QString::fromStdString(formatC(format, n));
}

void pollPause()
{
    // Sleeps at least 1 ms, so that polling never becomes a busy spin.
    QThread::msleep(qMax(1, KWait::scaled(CReturnHomeThread::pollMs)));
}

} // namespace

// The manager is used throughout run(), so it must outlive this thread.
CReturnHomeThread::CReturnHomeThread(CMotionControlManager *manager, QObject *parent)
    : QThread(parent),
      m_manager(manager)
{
}

qint64 CReturnHomeThread::timeoutMs()
{
    // The setting is in seconds: 30 gives 30000. A negative one counts as 0, and the 64-bit type
    // is chosen before multiplying so that a large setting does not overflow int.
    return qMax<qint64>(0, CHardwareConfig::instance()->returnHomeTimeOut()) * 1000;
}

// Asks the card which motor follows the master and returns its number, or 0 if there is none. A
// reply of 2 gives 2; 0 or 9 lies outside 1..8 and gives 0, and then no command is sent. Otherwise
// both motors are activated before both position counters are zeroed. Callers keep the number to
// zero the slave again once the master is homed.
int CReturnHomeThread::prepareGantry()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    QString reply;
    card->GetResponseText(QStringLiteral("I217"), reply);
    int slave = replyInt(reply.toLatin1().constData());
    if (slave < 1 || slave > axisCount) // no card motor: nothing to follow
        slave = 0;
    if (slave != 0) {
        card->SendCommand(command("I%d19=0", slave));
        card->SendCommand(command("#%dJ/", AxisY));
        card->SendCommand(command("#%dJ/", slave));
        card->SendCommand(command("#%dHMZ", AxisY));
        card->SendCommand(command("#%dHMZ", slave));
    }
    KWait::sleep(gantryPauseMs);
    return slave;
}

CReturnHomeThread::~CReturnHomeThread()
{
    // Raised before wait(), so that run() leaves at its next check instead of finishing the whole
    // homing first.
    m_stop = true;
    wait();
}

QString CReturnHomeThread::idleText() const
{
    return CMotionControlManager::tr("   回    零");
}

int CReturnHomeThread::motorWord(int axis) const
{
    return m_manager->motorState().value(axis - 1);
}

void CReturnHomeThread::run()
{
    m_manager->setStrReturnHome(CMotionControlManager::tr("   停    止"));
    HIMCCBase *card = m_manager->card();
    CHardwareConfig *hw = CHardwareConfig::instance();

    // The first two axes always take part and the third depends on the hardware; the mode branches
    // below switch on the others.
    bool enabled[axisCount] = {true, true, hw->haveAxisZ(), false, false, false, false, false};
    bool hmSent[axisCount] = {};
    bool done[axisCount] = {};
    QElapsedTimer started[axisCount];

    const bool gantry = MotorSettingParameter::instance()->dragonDoorDoubleDriver();
    const int slave = gantry ? prepareGantry() : 0;

    m_manager->applyMotorPara(1);

    // Upper limit of the axis loops. An axis above it is neither moved nor waited for, so a branch
    // that enables a higher axis must raise the count as well.
    int count = 3;
    const int mode = hw->axisCtrlMode();
    if (mode == 1 && hw->haveCCDAxis()) {
        enabled[AxisW - 1] = true;
        enabled[AxisW2 - 1] = true;
        enabled[AxisZ2 - 1] = hw->haveAxisZ2();
        count = 8;
    } else if (mode == 1) {
        enabled[AxisW - 1] = true;
        count = 4;
    } else if (mode == 2) {
        enabled[AxisX2 - 1] = true;
        enabled[AxisY2 - 1] = true;
        count = 8;
    } else if (hw->useDoubleHeadCut()) {
        enabled[AxisZ2 - 1] = true;
        count = 8;
    }

    // Must come after the branches above, because prePhase() picks its axes from the enabled
    // table, and before the loop below, which starts the platform axes.
    switch (prePhase(enabled)) {
    case Outcome::Stopped:
        m_manager->setStrReturnHome(idleText());
        return;
    case Outcome::TimedOut:
        timedOut(count);
        return;
    case Outcome::Done:
        break;
    }

    for (int a = 1; a <= count; ++a) {
        if (!enabled[a - 1])
            continue;
        // Each axis has its own timer, started just before its move. Axes that prePhase() already
        // moved get the command again and are timed afresh.
        started[a - 1].start();
        m_manager->moveTolimitPos(a, '-');
    }
    qInfo().noquote() << CMotionControlManager::tr("回零");

    const qint64 limitMs = timeoutMs();
    // Each pass takes an axis at most one stage further: hmSent marks the search as sent, done
    // marks it as finished. The settling pauses hold up the whole pass while the other axes'
    // timers run on. At the nominal 2500 ms, three axes found ready in one pass cost 7500 ms,
    // which the time limit has to allow for.
    for (;;) {
        for (int a = 1; a <= count; ++a) {
            const int i = a - 1;
            if (!enabled[i]) {
                // An axis that takes no part is marked finished, so the check over all entries
                // below does not wait for it.
                hmSent[i] = done[i] = true;
                continue;
            }
            if (m_stop) {
                m_manager->setStrReturnHome(idleText());
                return;
            }
            if (!hmSent[i]) {
                // The search may be sent only from the negative side, and only after the axis has
                // settled there.
                if (motorWord(a) & homeFlagBit) {
                    KWait::sleep(settleMs);
                    card->SendCommand(command("#%dhm", a));
                    hmSent[i] = true;
                    // From here the timer measures the search, which gets the full limit again.
                    started[i].restart();
                } else if (started[i].elapsed() > limitMs) {
                    timedOut(count);
                    return;
                }
            } else if (!done[i]) {
                // The homed bit is looked at only after this run has sent the search, so a bit set
                // earlier does not let the axis skip it.
                if (motorWord(a) & homedBit) {
                    // The gantry's master is done only once it stands in position.
                    if (a == AxisY && gantry) {
                        if (m_manager->isPlacePos(AxisY)) {
                            done[i] = true;
                            KWait::sleep(settleMs);
                            qInfo().noquote() << CMotionControlManager::tr("%1轴回零完成").arg(a);
                            // The slave's counter is zeroed once, after the master has reached its
                            // position and settled.
                            if (slave != 0)
                                card->SendCommand(command("#%dHMZ", slave));
                        }
                    } else {
                        done[i] = true;
                        KWait::sleep(settleMs);
                        qInfo().noquote() << CMotionControlManager::tr("%1轴回零完成").arg(a);
                    }
                } else if (started[i].elapsed() > limitMs) {
                    timedOut(count);
                    return;
                }
            }
        }
        bool all = true;
        for (int i = 0; i < count; ++i)
            all = all && done[i];
        if (all)
            break;
        if (m_stop) {
            m_manager->setStrReturnHome(idleText());
            return;
        }
        pollPause();
    }
    finish();
}

// The Z axes (or the extension axes carrying the heads) reach their negative
// side first, so the heads are clear before the platform moves.
CReturnHomeThread::Outcome CReturnHomeThread::prePhase(const bool enabled[8])
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    QList<int> axes;
    // First match wins: both Z axes, else the X2 and Y2 pair, else the single Z axis.
    if (hw->haveAxisZ() && enabled[AxisZ2 - 1])
        axes = {AxisZ, AxisZ2};
    else if (enabled[AxisX2 - 1] && enabled[AxisY2 - 1])
        axes = {AxisX2, AxisY2};
    else if (hw->haveAxisZ())
        axes = {AxisZ};
    // Without any such axis there is nothing to clear, and run() goes straight on.
    if (axes.isEmpty())
        return Outcome::Done;

    for (int a : axes)
        m_manager->moveTolimitPos(a, '-');
    // An arrival is remembered even if the bit drops later. If the first axis arrives in pass 3
    // and the second in pass 9, the phase ends in pass 9. One timer covers all the axes here.
    QVector<bool> seen(axes.size(), false);
    const qint64 limitMs = timeoutMs();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool all = true;
        for (int k = 0; k < axes.size(); ++k) {
            if (motorWord(axes.at(k)) & homeFlagBit)
                seen[k] = true;
            all = all && seen.at(k);
        }
        if (all)
            return Outcome::Done;
        if (m_stop)
            return Outcome::Stopped;
        // A card that never answers must not hold the machine in homing for ever.
        if (waited.elapsed() > limitMs)
            return Outcome::TimedOut;
        pollPause();
    }
}

void CReturnHomeThread::finish()
{
    // The link and the signal's receivers are told before the closing moves below, so
    // finishReturnHome does not mean that the machine stands still.
    KCardLink::instance()->homed();
    emit m_manager->finishReturnHome();
    qInfo().noquote() << CMotionControlManager::tr("回零完成");

    // The CO2 laser's galvo goes to its centre.
    if (LaserSettingParameter::instance()->laserType() == 0) {
        // instance() gives the address of the scanner pointer; a null scanner skips the centring.
        if (HIScanner *scanner = *HIScanner::instance()) {
            QString reply;
            scanner->BeginBuffer(reply, true);
            scanner->SendLine("G06D5000");
            scanner->SendLine("G01X0Y0");
            scanner->FinishList();
            QElapsedTimer waited;
            waited.start();
            // Waits until the scanner reports its buffer finished, but no longer than the scaled
            // limit, so a busy scanner cannot hold up the rest. The buffer is closed either way.
            while (waited.elapsed() < KWait::scaled(galvoCentreMs) && scanner->QueryBuffer(nullptr, nullptr, nullptr))
                QThread::msleep(galvoPollMs);
            scanner->EndBuffer();
            scanner->EndPath(false);
        }
    }

    KProcessControl::current()->moveToHeadHeight(true);

    if (CGlobalParameter::instance()->autoPullout()) {
        // Requested before the pull-out move, since the homing parameters were applied until now.
        m_manager->applyMotorPara(3);
        HIMCCBase *card = m_manager->card();
        PlatformSettingParameter *platform = PlatformSettingParameter::instance();
        double zx = 0.0, zy = 0.0;
        // Platform 1 and the other platform have separate zero points and move calls, so the two
        // must be used as a pair.
        if (m_manager->curPlatNo() == 1) {
            card->GetZero(&zx, &zy);
            // The stored position is absolute while the move counts from the zero point: a stored
            // X of 300 with a zero at 20 moves to 280.
            card->MoveXY(platform->fetchPosAbsX() - zx, platform->fetchPosAbsY() - zy);
        } else {
            card->GetZero2(&zx, &zy);
            card->MoveXY2(platform->fetchPosAbsX() - zx, platform->fetchPosAbsY() - zy);
        }
    }

    KWait::sleep(finishPauseMs);
    m_manager->setStrReturnHome(idleText());
    // Repeated here because the pull-out branch above may have been skipped.
    m_manager->applyMotorPara(3);
}

void CReturnHomeThread::timedOut(int count)
{
    KProcessControl *process = KProcessControl::current();
    // Stops every axis number up to the count, including those that took no part, before the
    // message is put up. finish() is not reached, so no completion signal goes out.
    for (int a = 1; a <= count; ++a)
        process->stopMove(a);
    TMessageBox::warning(QString(), CMotionControlManager::tr("回零超时退出！"));
    m_manager->setStrReturnHome(idleText());
    m_manager->applyMotorPara(3);
}
