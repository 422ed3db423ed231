/*
 * Drives one selected motor through text commands to the motion card and keeps the dialog's values
 * as notifying properties. Slots build a command from motor(), send it with card(), and put the
 * command text and the card's answer into motorInfo. Homing is the one long job: axisReturnHome()
 * fixes the motor and starts the thread, run() polls the motor's state word, and
 * axisStopReturnHome() raises a flag that run() looks at between polls. Since run() and the slots
 * work on different threads, numbers and flags are atomics, and texts are read and written with
 * their own mutex.
 */
#include "motion/CMotionCtrl.h"
#include "motion/PropertyStore.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/CReturnHomeThread.h"
#include "motion/CardNumbers.h"
#include "motion/HIMCCBase.h"
#include "motion/KProcessControl.h"
#include "motion/TAxisType.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <cmath>

namespace {

// Bits of a motor's state word, as run() uses them: homeFlagBit ends the run to the negative side,
// homedBit ends the home search that follows.
constexpr int homeFlagBit = 0x4000;
constexpr int homedBit = 0x0004;
// Nominal pause before the home search is sent and again after the motor reports itself homed.
constexpr int settleMs = 2500;
constexpr int finishBoxMs = 1200;

// The format must hold exactly one %d, which takes the motor number: "#%dhm" with 2 gives "#2hm".
QString command(const char *format, int n)
{
    return QString::fromStdString(formatC(format, n));
}

// Turns card or dialog text into a number. A result that is infinite or not a number becomes 0, so
// callers can calculate with it without checking.
double numberOf(const QString &text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    char *end = nullptr;
    const double v = parseDoubleC(bytes.constData(), &end);
    return std::isfinite(v) ? v : 0.0;
}

HIMCCBase *card()
{
    return CMotionControlManager::instance()->card();
}

} // namespace

// The scale of "1000" is what moveToStep() multiplies by until getCurrentMotorNumFree() or the
// dialog replaces it. The homing text starts in its idle form because no thread runs yet.
CMotionCtrl::CMotionCtrl(QObject *parent)
    : QThread(parent),
      m_measurePrecision(QStringLiteral("1000")),
      m_motorManualSpeed(QStringLiteral("50")),
      m_strReturnHome(tr("单轴回零")),
      m_motorManualSpeed2(QStringLiteral("50"))
{
}

CMotionCtrl::~CMotionCtrl()
{
    // The flag must go up before wait(), otherwise wait() would last until the homing ended by
    // itself. The wait is needed because run() uses members that are destroyed after this body.
    m_stopRequest = 1;
    wait();
}

CMotionCtrl *CMotionCtrl::instance()
{
    static CMotionCtrl ctrl;
    return &ctrl;
}

void CMotionCtrl::init()
{
    // UniqueConnection keeps a second init() from connecting again, which would show the finish
    // box twice for one homing.
    connect(this, &CMotionCtrl::finishReturnHome, this, &CMotionCtrl::onFinishReturnHome, Qt::UniqueConnection);
}

// --- properties -------------------------------------------------------------

void CMotionCtrl::setCurrentMotorIndex(int value)
{
    // The setters share one pattern: the store helper tells whether to notify, and the signal goes
    // out after the value is stored, so a slot reading the property gets the new one.
    if (storeValue(m_currentMotorIndex, value))
        emit currentMotorIndexChanged();
}

QString CMotionCtrl::motorInfo() const
{
    return readText(m_motorInfoMutex, m_motorInfo);
}

void CMotionCtrl::setMotorInfo(const QString &value)
{
    if (storeText(m_motorInfoMutex, m_motorInfo, value))
        emit motorInfoChanged();
}

void CMotionCtrl::setJogDirectReverse(bool value)
{
    if (storeValue(m_jogDirectReverse, value))
        emit jogDirectReverseChanged();
}

void CMotionCtrl::setContinueMove(bool value)
{
    if (storeValue(m_continueMove, value))
        emit continueMoveChanged();
}

void CMotionCtrl::setMoveStep(double value)
{
    if (storeValue(m_moveStep, value))
        emit moveStepChanged();
}

void CMotionCtrl::setCurrentPosition(double value)
{
    if (storeValue(m_currentPosition, value))
        emit currentPositionChanged();
}

QString CMotionCtrl::measurePrecision() const
{
    return readText(m_measurePrecisionMutex, m_measurePrecision);
}

void CMotionCtrl::setMeasurePrecision(const QString &value)
{
    if (storeText(m_measurePrecisionMutex, m_measurePrecision, value))
        emit measurePrecisionChanged();
}

QString CMotionCtrl::motorManualSpeed() const
{
    return readText(m_motorManualSpeedMutex, m_motorManualSpeed);
}

void CMotionCtrl::setMotorManualSpeed(const QString &value)
{
    if (storeText(m_motorManualSpeedMutex, m_motorManualSpeed, value))
        emit motorManualSpeedChanged();
}

QString CMotionCtrl::strReturnHome() const
{
    return readText(m_strReturnHomeMutex, m_strReturnHome);
}

void CMotionCtrl::setStrReturnHome(const QString &value)
{
    if (storeText(m_strReturnHomeMutex, m_strReturnHome, value))
        emit strReturnHomeChanged();
}

void CMotionCtrl::setJogDirectReverse2(bool value)
{
    if (storeValue(m_jogDirectReverse2, value))
        emit jogDirectReverse2Changed();
}

void CMotionCtrl::setContinueMove2(bool value)
{
    if (storeValue(m_continueMove2, value))
        emit continueMove2Changed();
}

void CMotionCtrl::setMoveStep2(double value)
{
    if (storeValue(m_moveStep2, value))
        emit moveStep2Changed();
}

QString CMotionCtrl::motorManualSpeed2() const
{
    return readText(m_motorManualSpeed2Mutex, m_motorManualSpeed2);
}

void CMotionCtrl::setMotorManualSpeed2(const QString &value)
{
    if (storeText(m_motorManualSpeed2Mutex, m_motorManualSpeed2, value))
        emit motorManualSpeed2Changed();
}

// --- console ----------------------------------------------------------------

QString CMotionCtrl::query(const QString &command)
{
    QString answer;
    card()->GetResponseText(command, answer);
    setMotorInfo(tr("输入指令:") + command);
    setMotorInfo(tr("指令反馈:") + answer);
    return answer;
}

// The same text reaches the card twice, first as a plain command and then through query() to get
// an answer. Use it only for commands that may be repeated, such as the kill command.
void CMotionCtrl::sendThenQuery(const QString &command)
{
    card()->SendCommand(command);
    query(command);
}

void CMotionCtrl::reportDirection(int motor, bool positive)
{
    setMotorInfo(positive ? tr("%1轴往正方向移动").arg(motor) : tr("%1轴往负方向移动").arg(motor));
}

void CMotionCtrl::activateAllMotors()
{
    query(QStringLiteral("a"));
}

void CMotionCtrl::activateCurrentMotor()
{
    query(command("#%dJ/A", motor()));
}

void CMotionCtrl::closeAllMotors()
{
    for (int n = 1; n <= CMotionControlManager::axisCount; ++n)
        sendThenQuery(command("#%dK", n));
}

void CMotionCtrl::closeCurrentMotor()
{
    sendThenQuery(command("#%dK", motor()));
}

void CMotionCtrl::moveToStep(double fStep)
{
    // The reverse switch changes the sign before scaling, and the reported direction follows the
    // changed sign. With a scale of 1000, a step of 0.5 and reverse on, motor 1 gets
    // "#1j:-500.0000".
    const double step = jogDirectReverse() ? -fStep : fStep;
    const double counts = numberOf(measurePrecision()) * step;
    // A product that overflows must not be formatted into a command, so nothing is sent or
    // reported.
    if (!std::isfinite(counts))
        return;
    const int n = motor();
    card()->SendCommand(QString::fromStdString(formatC("#%dj:%.4f", n, counts)));
    reportDirection(n, step >= 0.0);
}

void CMotionCtrl::moveToPosLimit()
{
    const int n = motor();
    bool positive = true;
    // Two conditions can each turn the direction round: a value of zero or less from
    // getMotorNumFree(), and the reverse switch. When both hold they cancel out, and the motor
    // runs the positive way after all.
    if (CMotionControlManager::instance()->getMotorNumFree(n) <= 0)
        positive = !positive;
    if (jogDirectReverse())
        positive = !positive;
    card()->SendCommand(command(positive ? "#%dj+" : "#%dj-", n));
    reportDirection(n, positive);
}

void CMotionCtrl::moveToNegLimit()
{
    const int n = motor();
    bool positive = false;
    // Starts from the negative direction and applies the same two reversals as moveToPosLimit(),
    // so under equal settings the two slots run opposite ways.
    if (CMotionControlManager::instance()->getMotorNumFree(n) <= 0)
        positive = !positive;
    if (jogDirectReverse())
        positive = !positive;
    card()->JogAxis(n, positive);
    reportDirection(n, positive);
}

void CMotionCtrl::getCurrentMotorSpeed()
{
    QString answer;
    card()->GetResponseText(command("I%d24", motor()), answer);
    // Six significant digits at most: an answer of 50.0000 is stored as "50".
    setMotorManualSpeed(QString::number(numberOf(answer), 'g', 6));
}

void CMotionCtrl::getCurrentMotorPosition()
{
    QString answer;
    card()->GetResponseText(command("#%dP", motor()), answer);
    // Rounds to three decimals, so 12.34567 is stored as 12.346.
    setCurrentPosition(std::round(numberOf(answer) * 1000.0) / 1000.0);
}

void CMotionCtrl::getCurrentMotorNumFree()
{
    const int n = motor();
    QString answer;
    card()->GetResponseText(command("#%d->", n), answer);
    // Cuts the scale out of the answer: the text after the first "]" if there is one, up to the
    // next comma, without the echoed "#n->" and any J. For motor 3, "#3->1000,0" leaves "1000".
    // The result becomes the factor that moveToStep() uses.
    const int bracket = answer.indexOf(QLatin1Char(']'));
    const int from = bracket < 0 ? 0 : bracket + 1;
    const int comma = answer.indexOf(QLatin1Char(','), from);
    QString part = answer.mid(from, comma < 0 ? -1 : comma - from);
    part.remove(command("#%d->", n));
    part.remove(QLatin1Char('J'));
    setMeasurePrecision(part);
}

void CMotionCtrl::axisHMZ()
{
    const QString cmd = command("#%dHMZ", motor());
    card()->SendCommand(cmd);
    QString answer;
    card()->GetResponseText(cmd, answer);
    // Read after the zeroing, so that the dialog shows the position the card now counts from.
    getCurrentMotorPosition();
    setMotorInfo(tr("输入指令:") + cmd);
    setMotorInfo(tr("指令反馈:") + answer);
}

void CMotionCtrl::applyPara()
{
    // Copies the second set of values, the one being edited, into the set that the motion slots
    // read. The speed is then taken back from its property to build the card command.
    setJogDirectReverse(jogDirectReverse2());
    setContinueMove(continueMove2());
    setMoveStep(moveStep2());
    setMotorManualSpeed(motorManualSpeed2());

    const QString speed = motorManualSpeed();
    // The text goes into a card command: only a plain number may.
    if (isDecimalText(speed)) {
        // With motor 3 and a speed of 50 this is "I324=50".
        const QString cmd = command("I%d24=", motor()) + speed;
        if (card()->SendCommand(cmd)) {
            setMotorInfo(tr("输入指令:") + cmd);
            setMotorInfo(tr("指令反馈:设置当前电机速度为") + speed);
        }
    } else {
        qWarning().noquote() << tr("电机速度参数无效：") + speed;
    }
    setMotorInfo(tr("设置电机参数"));
}

void CMotionCtrl::initPara()
{
    // Changes no value; the signals make bound views read the current ones again.
    emit jogDirectReverseChanged();
    emit continueMoveChanged();
    emit moveStepChanged();
}

void CMotionCtrl::setMotorManualSpeed()
{
    // This overload takes nothing from the dialog's speed text. It makes the same
    // applyMotorPara(3) call that a completed or timed-out homing ends with.
    CMotionControlManager::instance()->applyMotorPara(3);
}

void CMotionCtrl::onFinishReturnHome()
{
    KNotice::information(tr("回零完成"), finishBoxMs);
}

// --- single-axis homing -----------------------------------------------------

void CMotionCtrl::axisReturnHome()
{
    // A homing in progress is left alone, so a second request neither restarts it nor changes its
    // motor.
    if (isRunning())
        return;
    wait();
    // The motor is fixed here because the selection may change while the thread runs. The stop
    // flag must be cleared before start(), or a stop left from an earlier run would end the new
    // one at its first check.
    m_homingMotor = motor();
    m_stopRequest = 0;
    setStrReturnHome(tr("停止回零"));
    start(QThread::InheritPriority);
}

void CMotionCtrl::axisStopReturnHome()
{
    // run() sees the flag at its next check; the settling pauses do not look at it.
    m_stopRequest = 1;
    setStrReturnHome(tr("单轴回零"));
    KProcessControl::current()->stopMove(motor());
}

bool CMotionCtrl::waitStopped() const
{
    return m_stopRequest != 0;
}

void CMotionCtrl::homingTimedOut(int motor)
{
    // Runs on the homing thread. The motor is stopped first, so it is not left travelling while
    // the message is put up.
    KProcessControl::current()->stopMove(motor);
    const QString text = tr("回零超时退出！");
    setMotorInfo(text);
    TMessageBox::warning(QString(), text);
    setStrReturnHome(tr("单轴回零"));
    CMotionControlManager::instance()->applyMotorPara(3);
}

void CMotionCtrl::run()
{
    const int n = m_homingMotor;
    CMotionControlManager *manager = CMotionControlManager::instance();
    setStrReturnHome(tr("停止回零"));

    const bool gantry = MotorSettingParameter::instance()->dragonDoorDoubleDriver();
    const int slave = gantry ? CReturnHomeThread::prepareGantry() : 0;

    // Goes before the first move, so the travel starts after the homing parameters have been
    // requested.
    manager->applyMotorPara(1);
    const qint64 limitMs = CReturnHomeThread::timeoutMs();
    QElapsedTimer started;
    started.start();
    manager->moveTolimitPos(n, '-');
    setMotorInfo(tr("%1轴开始回零").arg(n));

    auto stopped = [this] {
        setStrReturnHome(tr("单轴回零"));
        setMotorInfo(tr("用户中止回零"));
    };
    // At least 1 ms, so a small scaled value cannot turn the polling loops into a busy spin.
    const auto pause = [] { QThread::msleep(qMax(1, KWait::scaled(pollMs))); };

    for (;;) {
        // Motor n has its word at index n - 1. The arrival is tested before the time limit, so a
        // motor that arrives just as the time runs out still counts.
        if (manager->motorState().value(n - 1) & homeFlagBit)
            break;
        if (started.elapsed() > limitMs) {
            homingTimedOut(n);
            return;
        }
        if (waitStopped()) {
            stopped();
            return;
        }
        pause();
    }

    KWait::sleep(settleMs);
    query(command("#%dhm", n));
    // The search gets the full limit for itself: with 60 s, the travel and the search may take 60
    // s each.
    started.restart();

    // The search runs on the card: done only once the motor reports itself
    // homed (the gantry's master also in position).
    const bool gantryMaster = gantry && n == AxisY;
    for (;;) {
        if ((manager->motorState().value(n - 1) & homedBit) && (!gantryMaster || manager->isPlacePos(AxisY)))
            break;
        if (started.elapsed() > limitMs) {
            homingTimedOut(n);
            return;
        }
        if (waitStopped()) {
            stopped();
            return;
        }
        pause();
    }

    KWait::sleep(settleMs);
    setMotorInfo(tr("%1轴回零完成").arg(n));
    // The slave's counter is zeroed only after the master is homed and in position. A slave of 0
    // means prepareGantry() found no motor to follow.
    if (gantryMaster && slave != 0)
        query(command("#%dHMZ", slave));

    // Emitted only on success; the stop and time-out paths return earlier, so they show no finish
    // box.
    emit finishReturnHome();
    setStrReturnHome(tr("单轴回零"));
    manager->applyMotorPara(3);
}
