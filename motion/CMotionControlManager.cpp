/*
 * Holds the program's access to the motion card. A thread of its own polls outputs, inputs,
 * positions and motor status words and publishes them as properties, and only when every read of
 * the cycle was answered; while KCardLink reports the link as lost it just probes. Moves, IO
 * changes and settings go to the same card straight from the calling thread, with process-wide
 * locks around the IO words. init configures and opens the card before it starts the thread, and
 * stopPoll has to end that thread before the objects it uses are destroyed.
 */
#include "motion/CMotionControlManager.h"

#include "motion/CInputCheckCallback.h"
#include "motion/PropertyStore.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CReturnHomeThread.h"
#include "motion/CardNumbers.h"
#include "motion/KCardLink.h"
#include "motion/KLiveImageMode.h"
#include "motion/KMotionManager.h"
#include "motion/KProcessControl.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/TAxisType.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// In motor order: entry i belongs to motor i + 1 and completes a property name, so "motorSpeed"
// with entry 4 gives motorSpeedX2 for motor 5.
const char *const axisSuffixes[CMotionControlManager::axisCount] = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};

// A plain function, because qAddPostRoutine takes a function pointer. Qt calls it when the
// application object is destroyed.
void stopPollAtExit()
{
    CMotionControlManager::instance()->stopPoll();
}

// The word operations' locks, process-wide: input reads with the input
// functions, output writes with the output functions, one each for the rest.
QMutex gpInLock;
// Covers reading the word and writing it back as one step. Otherwise two threads that set bits 1
// and 2 of a zero word could each write their own result, 2 and 4, and one output would be lost
// instead of the word becoming 6.
QMutex gpOutWriteLock;
// A read does not wait for a change in progress and may still see the word from before it.
QMutex gpOutReadLock;
QMutex exInLock;
QMutex exOutReadLock;
QMutex exOutWriteLock;

// The index is taken modulo 32, which keeps the shift within the word: 35 gives bit 3.
quint32 bitOf(uint nBitIndex)
{
    return quint32(1) << (nBitIndex % 32);
}

// Polls of the synchronous moves.
constexpr int syncPollMs = 50;
constexpr int syncXYPollMs = 200;
constexpr int syncFreePollMs = 20;
constexpr int leftClickWaitMs = 10000;

} // namespace

// m_ownCard owns the built-in card and m_card points to the card in use, at first the same one.
// m_ownCard has to stand before m_card in the class, because members are initialised in that
// order.
CMotionControlManager::CMotionControlManager(QObject *parent)
    : QThread(parent),
      m_ownCard(new MCC_TEST_BASIC),
      m_card(m_ownCard.get()),
      m_returnHome(new CReturnHomeThread(this)),
      m_motorState(QVector<int>(axisCount, 0).toList())
{
}

CMotionControlManager::~CMotionControlManager()
{
    // Homing reads the poll's states: it ends first.
    m_returnHome.reset();
    // A QThread must not be destroyed while its run is active.
    stopPoll();
}

namespace {
// Lets existing answer without creating the manager.
std::atomic<CMotionControlManager *> madeManager{nullptr};
}

// The static is built once, by the first caller. The release store pairs with the acquire load in
// existing, so a thread that sees the pointer also sees the finished object.
CMotionControlManager *CMotionControlManager::instance()
{
    static CMotionControlManager manager;
    madeManager.store(&manager, std::memory_order_release);
    return &manager;
}

// Null until instance has been called, for callers that must not create the manager themselves.
CMotionControlManager *CMotionControlManager::existing()
{
    return madeManager.load(std::memory_order_acquire);
}

// A null card brings the built-in one back. A card passed in stays the caller's: nothing here
// deletes it.
void CMotionControlManager::setCard(HIMCCBase *card)
{
    m_card = card ? card : m_ownCard.get();
}

TTestMccPara CMotionControlManager::cardRecord()
{
    return cardRecord(MotorSettingParameter::instance());
}

// Collects the settings into the record that SetPara and InitAxes take. The settings object is a
// parameter, so a record can also be made from one that is not the shared instance.
TTestMccPara CMotionControlManager::cardRecord(const MotorSettingParameter *motor)
{
    TTestMccPara p;
    p.nType = 2;
    p.nPlatMode = CHardwareConfig::instance()->axisCtrlMode();
    p.nCardNo = 1;
    const double scales[axisCount] = {motor->measurePrecisionX(), motor->measurePrecisionY(),
                                      motor->measurePrecisionZ(), motor->measurePrecisionW(),
                                      motor->measurePrecisionX2(), motor->measurePrecisionY2(),
                                      motor->measurePrecisionZ2(), motor->measurePrecisionW2()};
    for (int i = 0; i < axisCount; ++i) {
        p.nMotorNo[i] = i + 1;
        p.fAxisScale[i] = scales[i];
    }
    // Pairs of positive and negative limit for X, Y, Z and W: entry 2k is the positive and 2k + 1
    // the negative limit of axis k, so entry 5 is the negative limit of Z. The enable flags below
    // must keep the same order.
    const int limits[8] = {motor->softPosLimitX(), motor->softNegLimitX(), motor->softPosLimitY(),
                           motor->softNegLimitY(), motor->softPosLimitZ(), motor->softNegLimitZ(),
                           motor->softPosLimitW(), motor->softNegLimitW()};
    const bool enables[8] = {motor->useSoftPosLimitX(), motor->useSoftNegLimitX(), motor->useSoftPosLimitY(),
                             motor->useSoftNegLimitY(), motor->useSoftPosLimitZ(), motor->useSoftNegLimitZ(),
                             motor->useSoftPosLimitW(), motor->useSoftNegLimitW()};
    for (int i = 0; i < 8; ++i) {
        p.nSoftLimit[i] = limits[i];
        p.bSoftLimit[i] = enables[i] ? 1 : 0;
    }
    p.nLinkParam = 15;
    p.nReserved3 = 1;
    p.readCardLink();
    return p;
}

// Runs whenever the axis mode changes. The mode is part of the record, so both calls get the same
// freshly made one.
void CMotionControlManager::applyPlatformMode()
{
    const TTestMccPara record = cardRecord();
    m_card->SetPara(record);
    m_card->InitAxes(record);
}

// --- properties -------------------------------------------------------------

void CMotionControlManager::setInputState(int value)
{
    // As in the setters below, the signal goes out only when the value really changed. The poll
    // makes these calls on its own thread, so receivers living in other threads get the signal
    // queued.
    if (storeValue(m_inputState, value))
        emit inputStateChanged();
}

void CMotionControlManager::setOutputState(int value)
{
    if (storeValue(m_outputState, value))
        emit outputStateChanged();
}

void CMotionControlManager::setExInputState(int value)
{
    if (storeValue(m_exInputState, value))
        emit exInputStateChanged();
}

void CMotionControlManager::setExOutputState(int value)
{
    if (storeValue(m_exOutputState, value))
        emit exOutputStateChanged();
}

void CMotionControlManager::setCurrentX(double value)
{
    if (storeValue(m_currentX, value))
        emit currentXChanged();
}

void CMotionControlManager::setCurrentY(double value)
{
    if (storeValue(m_currentY, value))
        emit currentYChanged();
}

void CMotionControlManager::setCurrentZ(double value)
{
    if (storeValue(m_currentZ, value))
        emit currentZChanged();
}

void CMotionControlManager::setCurrentW(double value)
{
    if (storeValue(m_currentW, value))
        emit currentWChanged();
}

void CMotionControlManager::setCurrentZ2(double value)
{
    if (storeValue(m_currentZ2, value))
        emit currentZ2Changed();
}

// Returns a copy taken under the lock, so a caller works on one consistent set of words while the
// poll stores the next.
QList<int> CMotionControlManager::motorState() const
{
    QMutexLocker lock(&m_motorStateMutex);
    return m_motorState;
}

void CMotionControlManager::setMotorState(const QList<int> &value)
{
    {
        QMutexLocker lock(&m_motorStateMutex);
        if (m_motorState == value)
            return;
        m_motorState = value;
    }
    // Emitted after the lock is released: a directly connected slot that calls motorState would
    // otherwise wait for the lock its own thread holds.
    emit motorStateChanged();
}

void CMotionControlManager::setCurPlatNo(int value)
{
    if (storeValue(m_curPlatNo, value))
        emit curPlatNoChanged();
}

QString CMotionControlManager::strReturnHome() const
{
    // The text is copied under its own mutex, as a QString must not be read while another thread
    // assigns it.
    return readText(m_strReturnHomeMutex, m_strReturnHome);
}

void CMotionControlManager::setStrReturnHome(const QString &value)
{
    if (storeText(m_strReturnHomeMutex, m_strReturnHome, value))
        emit strReturnHomeChanged();
}

QString CMotionControlManager::strCmd() const
{
    return readText(m_strCmdMutex, m_strCmd);
}

void CMotionControlManager::setStrCmd(const QString &value)
{
    if (storeText(m_strCmdMutex, m_strCmd, value))
        emit strCmdChanged();
}

// --- start-up and shutdown --------------------------------------------------

void CMotionControlManager::init()
{
    setStrReturnHome(tr("   回    零"));
    connect(this, &CMotionControlManager::finishReturnHome, this, &CMotionControlManager::onFinishReturnHome,
            Qt::UniqueConnection);

    // The record goes in before Config and Open.
    m_card->SetPara(cardRecord());
    m_card->Config();
    connect(CHardwareConfig::instance(), &CHardwareConfig::axisCtrlModeChanged, this,
            &CMotionControlManager::applyPlatformMode, Qt::UniqueConnection);
    // A card that cannot be reached at start is a lost link: told once, and
    // the poll opens it once it answers.
    if (!m_card->Open())
        KCardLink::instance()->declareLost();

    m_card->SendCommand(QStringLiteral("close buffer"));
    m_card->SendCommand(QStringLiteral("a"));
    m_card->SendCommand(QStringLiteral("I21=1"));
    // Motors whose mode variable reads 6 are enabled again.
    for (int motor = 1; motor <= axisCount; ++motor) {
        // For motor 3 the request is "I302", and a reply of "6.0000" leads to "#3J/". An empty or
        // different reply leaves the motor alone.
        QString reply;
        m_card->GetResponseText(QStringLiteral("I") + QString::number(motor) + QStringLiteral("02"), reply);
        if (reply == QLatin1String("6.0000"))
            m_card->SendCommand(QStringLiteral("#%1J/").arg(motor));
    }
    KWait::sleep(500);
    // Set before the poll starts, because the platform number decides which position call it uses.
    setCurPlatNo(1);
    // Kind 3 sends the manual speeds.
    applyMotorPara(3);

    {
        QMutexLocker lock(&m_stopMutex);
        // Cleared so that init can start the poll again after a stopPoll; with the old request
        // standing, run would return at once.
        m_stopRequest = false;
    }
    // The shutdown ends the poll before the statics it uses go.
    static const bool hooked = [] {
        // Registered once, however often init is called.
        qAddPostRoutine(stopPollAtExit);
        return true;
    }();
    Q_UNUSED(hooked);
    start(QThread::InheritPriority);
}

void CMotionControlManager::close()
{
    // The axes are killed first, while the card can still be reached.
    for (int axis = 1; axis <= axisCount; ++axis)
        m_card->KillAxis(axis);
    m_card->Close();
}

// The request is set under the mutex that run holds between its check and its wait, so the wake-up
// cannot fall between the two. Without it the thread would sleep out its interval first.
bool CMotionControlManager::stopPoll()
{
    {
        QMutexLocker lock(&m_stopMutex);
        m_stopRequest = true;
        m_stopCondition.wakeAll();
    }
    return KThreadStop::join(this, QStringLiteral("CMotionControlManager"));
}

void CMotionControlManager::run()
{
    // The lock is held for the flag and the wait but not during a cycle, so stopPoll can leave its
    // request while a slow card is being read.
    QMutexLocker lock(&m_stopMutex);
    while (!m_stopRequest) {
        lock.unlock();
        pollCycle();
        lock.relock();
        // A request that arrived during the cycle woke nobody, since the thread was not waiting;
        // without this check it would be noticed only after the next interval.
        if (m_stopRequest)
            break;
        // At least 1 ms, because a scaled interval of 0 would turn the loop into a busy one.
        m_stopCondition.wait(&m_stopMutex, qMax(1, KWait::scaled(pollIntervalMs)));
    }
}

// The result does not show a failure. The poll finds one through KCardLink::threadFailures, and
// other callers that need to know use readValue. The requested area is capped at the size of the
// local buffer.
int CMotionControlManager::readWord(const char *command, int area)
{
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    m_card->GetResponse(reply, qMin(area, int(sizeof reply)), QString::fromLatin1(command));
    return replyInt(reply);
}

// The exchange gives back the old state in the same step, so each change is signalled once even
// with several callers.
void CMotionControlManager::setCardResponding(bool responding)
{
    if (m_cardResponding.exchange(responding) != responding)
        emit cardRespondingChanged();
}

// Reads everything into local variables first and publishes at the end, so an unanswered read
// cannot leave a mix of new and old values in the properties.
void CMotionControlManager::pollCycle()
{
    KCardLink *link = KCardLink::instance();
    if (link->isLost()) {
        // Only a probe goes to a card that stopped answering (when one is
        // due); one that never opened is opened.
        link->probe([this] {
            // Opening is tried only when the built-in card is the one in use and is not connected.
            // Any card that gets past this line is asked for its version as a sign of life.
            if (m_ownCard && m_card == m_ownCard.get() && !m_ownCard->isConnected() && !m_ownCard->Open())
                return false;
            return m_card->SendCommand(QStringLiteral("ver"));
        });
        setCardResponding(!link->isLost());
        return;
    }
    // A read the card did not answer is never shown as a value: the cycle
    // ends at the first one and publishes nothing.
    const int failuresBefore = KCardLink::threadFailures();
    // Compares the thread's failure count with its value at the start of the cycle, so one call
    // covers all reads made since then. On a failure it also reports the card as not responding.
    auto unanswered = [&] {
        if (KCardLink::threadFailures() == failuresBefore)
            return false;
        setCardResponding(false);
        return true;
    };
    const int output = readWord("M39", 100);
    if (unanswered())
        return;
    const int input = readWord("M69", 100);
    if (unanswered())
        return;

    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    // The X and Y shown are those of the platform currently selected.
    if (curPlatNo() == 1)
        m_card->GetPos(&x, &y, &z, &w);
    else
        m_card->GetPos2(&x, &y, &z, &w);
    // Starts from the last value, so a machine without this axis keeps it and no change is
    // signalled.
    double z2 = currentZ2();
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (hw->haveAxisZ2() || hw->useDoubleHeadCut())
        m_card->GetAxisPos(AxisZ2, &z2);
    // In mode 2 the Z and Z2 values are the positions of the axes X2 and Y2, and they replace what
    // was read above.
    if (hw->axisCtrlMode() == 2) {
        m_card->GetAxisPos(AxisX2, &z);
        m_card->GetAxisPos(AxisY2, &z2);
    }
    if (unanswered())
        return;

    QList<int> words;
    words.reserve(axisCount);
    for (int motor = 1; motor <= axisCount; ++motor) {
        // Motor 3 is asked with "#3MS" and its word becomes entry 2, the order motorStatusCheck
        // relies on.
        words << readWord(QStringLiteral("#%1MS").arg(motor).toLatin1().constData(), 100);
        if (unanswered())
            return;
    }
    // Reported only here, after the last read, so a cycle that fails halfway does not switch the
    // state on and off again.
    setCardResponding(true);

    setOutputState(output);
    setInputState(input);
    setCurrentX(x);
    setCurrentY(y);
    setCurrentZ(z);
    setCurrentW(w);
    setCurrentZ2(z2);
    // The action layer keeps its own copy of X and Y and gets the same values as the properties.
    KMotionManager *actions = KMotionManager::instance();
    actions->setCurrentX(x);
    actions->setCurrentY(y);
    const QPointF point(x, y);
    // The stored point changes only together with a signal, so a slow drift adds up against it
    // until it counts as a move.
    if (point != m_lastPoint) { // QPointF compares fuzzily
        m_lastPoint = point;
        emit notifyCutterPosition(point);
    }
    setMotorState(words);
}

// --- card settings and queries ---------------------------------------------

void CMotionControlManager::applyMotorPara(int kind)
{
    // Each kind picks a property family and any other kind sends nothing. All three families go to
    // the same card variable, so the last call decides. Kind 3 at i = 4 reads motorManualSpeedX2
    // and sends "I524=" with its text.
    const char *family = nullptr;
    switch (kind) {
    case 1: family = "motorLimitSpeed"; break;
    case 2: family = "motorSpeed"; break;
    case 3: family = "motorManualSpeed"; break;
    default: return;
    }
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    for (int i = 0; i < axisCount; ++i) {
        const QByteArray name = QByteArray(family) + axisSuffixes[i];
        const QString text = motor->property(name.constData()).toString();
        // A stored text goes into a command: only a plain number may.
        if (!isDecimalText(text)) {
            qWarning().noquote() << QCoreApplication::translate("CMotionControlManager", "电机速度参数无效：") + QString::fromLatin1(name);
            // Only this motor keeps its old speed; the others are still set.
            continue;
        }
        m_card->SendCommand(QStringLiteral("I") + QString::number(i + 1) + QStringLiteral("24=") + text);
    }
}

// Asks the card once and keeps the answer. A request that fails is not remembered, so the next
// call asks again, while an answer without a usable number is kept as version 0. The lock also
// covers the request, so a second caller waits for the first one's answer.
int CMotionControlManager::getCardVersion()
{
    QMutexLocker lock(&m_versionMutex);
    if (m_versionRead)
        return m_cardVersion;
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    if (!m_card->GetResponse(reply, 255, QStringLiteral("ver")))
        return m_cardVersion;
    const QString text = QString::fromLatin1(reply);
    const int at = text.indexOf(QLatin1String("MCC:"));
    bool ok = false;
    // Up to eight characters behind the tag must form a number: "MCC:00001234" gives 1234, while
    // "MCC:12ab" and a reply without the tag give 0.
    const int version = at < 0 ? 0 : text.mid(at + 4, 8).toInt(&ok, 10);
    m_cardVersion = ok ? version : 0;
    m_versionRead = true;
    return m_cardVersion;
}

// Asks all motors first and then reports the first axis at a limit, in the order built below. When
// it returns false, code is left untouched.
bool CMotionControlManager::checkAxisLimit(int &code)
{
    // Indexed by motor number, so entry 0 stays unused.
    bool atLimit[axisCount + 1] = {false};
    for (int motor = 1; motor <= axisCount; ++motor) {
        char reply[256];
        std::memset(reply, 0, sizeof reply);
        m_card->GetResponse(reply, 256, QStringLiteral("#%1MS").arg(motor));
        // Either of the two lowest bits counts as a limit, whichever the direction.
        atLimit[motor] = (replyInt(reply) & 0x3) != 0;
    }
    CHardwareConfig *hw = CHardwareConfig::instance();
    const bool z = hw->haveAxisZ() && atLimit[AxisZ];
    struct Entry
    {
        bool on;
        int code;
    };
    // X and Y come first in every mode and hide later axes: in mode 1, with Y and W both at a
    // limit, the code is 2. Only a further call after Y has left its limit reports 4.
    QList<Entry> order{{atLimit[AxisX], 1}, {atLimit[AxisY], 2}};
    switch (hw->axisCtrlMode()) {
    case 0:
    case 5:
        order << Entry{z, 3} << Entry{hw->useDoubleHeadCut() && atLimit[AxisZ2], 7};
        break;
    case 1:
        order << Entry{z, 3} << Entry{atLimit[AxisW], 4} << Entry{hw->haveAxisZ2() && atLimit[AxisZ2], 7};
        break;
    case 2:
        // The axes X2 and Y2 stand in for the Z axes in this mode, as in the poll, so they count
        // only when the hardware has a Z axis.
        order << Entry{hw->haveAxisZ() && atLimit[AxisX2], 5} << Entry{hw->haveAxisZ() && atLimit[AxisY2], 6};
        break;
    default:
        order << Entry{z, 3};
        break;
    }
    for (const Entry &e : order) {
        if (e.on) {
            code = e.code;
            return true;
        }
    }
    return false;
}

bool CMotionControlManager::isReturningHome() const
{
    return m_returnHome->isRunning();
}

// False only when the operator declines. True also when a homing already runs, which is then left
// to go on.
bool CMotionControlManager::returnHome(bool bShow)
{
    // 是/否 as every other question of the machine asks.
    if (bShow
        && KInteraction::askWithButtons(QMessageBox::Warning, QString(), tr("是否开始回零？"),
                                        {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}})
               != 0)
        return false;
    if (!m_returnHome->isRunning()) {
        m_returnHome->wait();
        // Must come before the start, or the new run would find the request that ended the last
        // one.
        m_returnHome->clearStop();
        m_returnHome->start(QThread::InheritPriority);
    }
    return true;
}

bool CMotionControlManager::stopReturnHome()
{
    // Requested before the abort, so the homing thread finds the request when its move breaks off
    // instead of going on to its next step. Nothing here waits for the thread, so isReturningHome
    // may stay true for a moment.
    m_returnHome->requestStop();
    m_card->Abort();
    setStrReturnHome(tr("   回    零"));
    return false;
}

void CMotionControlManager::onFinishReturnHome()
{
    KNotice::information(tr("回零完成"), 1200);
}

bool CMotionControlManager::sendConsoleCommand(const QString &cmd)
{
    // Raw commands bypass every check of the machine: privileged users only,
    // never beside a running job.
    if (cmd.trimmed().isEmpty() || !AdminLogin::instance()->privileged()
        || !KProcessControl::current()->enableProcessBtnCtrl())
        return false;
    // The true below means that the command was let through, not that the card accepted it; the
    // reply ends up in strCmd.
    getMccResponse(cmd);
    return true;
}

// --- positions and moves ----------------------------------------------------

bool CMotionControlManager::readValue(const QString &command, int area, int *value)
{
    // Unlike readWord, this tells a failed request apart, and it then leaves the value untouched.
    // Code that writes a word back depends on that.
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    if (!m_card->GetResponse(reply, qMin(area, int(sizeof reply)), command))
        return false;
    *value = replyInt(reply);
    return true;
}

// Reads a motor's raw position in counts, for example with "#8p". A reply without a number or with
// one that is not finite counts as a failure, and counts keeps its old value.
bool CMotionControlManager::readCounts(int motor, double *counts)
{
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    if (!m_card->GetResponse(reply, 256, QString::fromLatin1(formatC("#%dp", motor).c_str())))
        return false;
    char *end = nullptr;
    const double v = parseDoubleC(reply, &end);
    if (end == reply || !std::isfinite(v))
        return false;
    *counts = v;
    return true;
}

// Relative to the zero of the platform in use, which getPositionAbs adds back.
bool CMotionControlManager::getPosition(double *px, double *py, double *pz, double *pw)
{
    return onPlatformOne() ? m_card->GetPos(px, py, pz, pw) : m_card->GetPos2(px, py, pz, pw);
}

// A relative X of 10 with a zero at 250 gives 260. Z and W stay as read. The zero is added whether
// or not the read succeeded, so the result has to be checked before the values are used.
bool CMotionControlManager::getPositionAbs(double *px, double *py, double *pz, double *pw)
{
    const bool ok = getPosition(px, py, pz, pw);
    double zx = 0.0, zy = 0.0;
    getRelZero(zx, zy);
    if (px)
        *px += zx;
    if (py)
        *py += zy;
    return ok;
}

// Asks for the motor's definition and takes the number behind ">": a reply with "->1000" gives
// 1000 counts per unit. Without a ">" the result is 0, which callers take as no usable scale.
int CMotionControlManager::getMotorNumFree(int nAxis)
{
    char reply[256];
    std::memset(reply, 0, sizeof reply);
    m_card->GetResponse(reply, 256, QString::fromLatin1(formatC("#%d->", nAxis).c_str()));
    const char *gt = std::strchr(reply, '>');
    return gt ? replyInt(gt + 1) : 0;
}

// 12500 counts at 1000 per unit give 12.5. A scale of 0, a null output or an unreadable position
// gives false with the output untouched.
bool CMotionControlManager::getPositionFree(int nAxis, double *fPos)
{
    const int perUnit = getMotorNumFree(nAxis);
    double counts = 0.0;
    if (perUnit == 0 || !fPos || !readCounts(nAxis, &counts))
        return false;
    *fPos = counts / perUnit;
    return true;
}

// The result is that of the card call, not of the arrival; moveSyncXY waits for the position.
bool CMotionControlManager::moveTo(double fXPos, double fYPos)
{
    return onPlatformOne() ? m_card->MoveXY(fXPos, fYPos) : m_card->MoveXY2(fXPos, fYPos);
}

// The inverse of getPositionAbs: the absolute position 260 with a zero at 250 becomes a move to
// 10.
bool CMotionControlManager::moveToAbs(double fXPos, double fYPos)
{
    double zx = 0.0, zy = 0.0;
    getRelZero(zx, zy);
    return moveTo(fXPos - zx, fYPos - zy);
}

bool CMotionControlManager::moveToAxis(int nAxisType, double fPos)
{
    return m_card->MoveAxis(nAxisType, fPos);
}

bool CMotionControlManager::moveToStep(int nAxisType, double fStep)
{
    return m_card->MoveAxisRel(nAxisType, fStep);
}

// Builds an absolute move in counts: position 12.5 of motor 8 at 1000 per unit gives
// "#8j=12500.0000". A value that is not finite would put text instead of a number into the
// command, so nothing is sent.
void CMotionControlManager::moveToFree(int nAxis, double fPos)
{
    const int perUnit = getMotorNumFree(nAxis);
    if (perUnit != 0 && std::isfinite(fPos))
        m_card->SendCommand(QString::fromLatin1(formatC("#%dj=%.4f", nAxis, perUnit * fPos).c_str()));
}

// The same for a distance; the ":" in place of "=" makes the move relative.
void CMotionControlManager::moveStepFree(int nAxis, double fStep)
{
    const int perUnit = getMotorNumFree(nAxis);
    if (perUnit != 0 && std::isfinite(fStep))
        m_card->SendCommand(QString::fromLatin1(formatC("#%dj:%.4f", nAxis, perUnit * fStep).c_str()));
}

// The character completes the command: axis 4 with '+' gives "#4j+".
void CMotionControlManager::moveTolimitPos(int axis, char ch)
{
    m_card->SendCommand(QString::fromLatin1(formatC("#%dj%c", axis, ch).c_str()));
}

// The flag is read again at each poll. With a null pointer the wait ends only by arrival, time-out
// or a failed read.
bool CMotionControlManager::moveSync(bool *bexitSync, TAxisType nAxisType, double fPos, double fTol, int nTimeoutMs)
{
    return moveSyncUntil([bexitSync] { return bexitSync && *bexitSync; }, nAxisType, fPos, fTol, nTimeoutMs);
}

bool CMotionControlManager::moveSync(const std::atomic<bool> &exitSync, TAxisType nAxisType, double fPos, double fTol,
                                     int nTimeoutMs)
{
    return moveSyncUntil([&exitSync] { return exitSync.load(); }, nAxisType, fPos, fTol, nTimeoutMs);
}

// Blocks the caller until the axis is within the tolerance. Arrival is tested before the stop and
// the time-out, so an axis already in place gives true even with the stop set. Giving up sends
// nothing to the card: the axis goes on moving unless the caller stops it.
bool CMotionControlManager::moveSyncUntil(const std::function<bool()> &stopped, TAxisType nAxisType, double fPos,
                                          double fTol, int nTimeoutMs)
{
    m_card->MoveAxis(nAxisType, fPos);
    double pos = 0.0;
    if (!m_card->GetAxisPos(nAxisType, &pos))
        return false;
    int elapsed = 0;
    for (;;) {
        if (std::abs(fPos - pos) <= fTol)
            return true;
        if (stopped())
            return false;
        // Counts the pauses, not the time the card takes to answer. A limit of 200 allows four
        // pauses and five comparisons, then 250 exceeds it.
        elapsed += syncPollMs;
        if (elapsed > nTimeoutMs)
            return false;
        KWait::sleep(syncPollMs);
        if (!m_card->GetAxisPos(nAxisType, &pos))
            return false;
    }
}

bool CMotionControlManager::moveSyncXY(bool *bexitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs)
{
    return moveSyncXYUntil([bexitSync] { return bexitSync && *bexitSync; }, fPosX, fPosY, fTol, nTimeoutMs);
}

bool CMotionControlManager::moveSyncXY(const std::atomic<bool> &exitSync, double fPosX, double fPosY, double fTol,
                                       int nTimeoutMs)
{
    return moveSyncXYUntil([&exitSync] { return exitSync.load(); }, fPosX, fPosY, fTol, nTimeoutMs);
}

bool CMotionControlManager::moveSyncXYUntil(const std::function<bool()> &stopped, double fPosX, double fPosY,
                                            double fTol, int nTimeoutMs)
{
    moveTo(fPosX, fPosY);
    // The count grows by 50 per 200 ms pause: the time-out is about four
    // times nTimeoutMs of real time, which the callers' platforms rely on.
    int elapsed = 0;
    for (;;) {
        double x = 0.0, y = 0.0;
        if (!getPosition(&x, &y))
            return false;
        if (std::abs(fPosX - x) <= fTol && std::abs(fPosY - y) <= fTol)
            return true;
        if (stopped())
            return false;
        // A limit of 1000 allows twenty pauses of 200 ms, about four seconds.
        elapsed += syncPollMs;
        if (elapsed > nTimeoutMs)
            return false;
        KWait::sleep(syncXYPollMs);
    }
}

bool CMotionControlManager::moveSyncXYFree(bool *bexitSync, double fPosX, double fPosY, double fTol, int nTimeoutMs,
                                           int nPlat)
{
    return moveSyncXYFreeUntil([bexitSync] { return bexitSync && *bexitSync; }, fPosX, fPosY, fTol, nTimeoutMs,
                               nPlat);
}

bool CMotionControlManager::moveSyncXYFree(const std::atomic<bool> &exitSync, double fPosX, double fPosY, double fTol,
                                           int nTimeoutMs, int nPlat)
{
    return moveSyncXYFreeUntil([&exitSync] { return exitSync.load(); }, fPosX, fPosY, fTol, nTimeoutMs, nPlat);
}

// X is motor 8, driven in its own counts, and Y is an ordinary axis chosen by the platform number.
// The limit is measured with a clock here, so the card's answering time counts too, unlike in the
// two waits above.
bool CMotionControlManager::moveSyncXYFreeUntil(const std::function<bool()> &stopped, double fPosX, double fPosY,
                                                double fTol, int nTimeoutMs, int nPlat)
{
    constexpr int freeX = 8;
    const int axisY = nPlat == 1 ? AxisY : AxisY2;
    moveToFree(freeX, fPosX);
    m_card->MoveAxis(axisY, fPosY);
    QElapsedTimer started;
    started.start();
    for (;;) {
        double y = 0.0;
        m_card->GetAxisPos(axisY, &y);
        double x = 0.0;
        const int perUnit = getMotorNumFree(freeX);
        double counts = 0.0;
        const bool haveX = perUnit != 0 && readCounts(freeX, &counts);
        // Without a reading x stays 0, so haveX has to be tested as well: a target of 0 would
        // otherwise pass as reached.
        if (haveX)
            x = counts / perUnit;
        if (haveX && std::abs(fPosX - x) <= fTol && std::abs(fPosY - y) <= fTol)
            return true;
        if (stopped())
            return false;
        if (started.elapsed() > KWait::scaled(nTimeoutMs))
            return false;
        KWait::sleep(syncFreePollMs);
    }
}

// Moves by the clicked distance, not to a position. The live image refresh is off during the move
// and is switched on at the end in every case, also after a time-out.
void CMotionControlManager::onLeftClickedMoveTo(double fXPos, double fYPos)
{
    if (KLiveImageMode::refreshIndex() != 0)
        KLiveImageMode::setRefreshIndex(0);
    // The click moves the camera axis where there is one. On platform 2 the fourth axis takes the
    // part of Y.
    const int axisX = CHardwareConfig::instance()->haveCCDAxis() ? AxisW2 : AxisX;
    const int axisY = KProcessControl::current()->curPlatNo() == 2 ? AxisW : AxisY;
    m_card->MoveAxisRel(axisX, fXPos);
    m_card->MoveAxisRel(axisY, fYPos);
    QElapsedTimer waited;
    waited.start();
    // Both axes must report in place at the same check. The wait blocks the calling thread, for at
    // most ten seconds before scaling.
    while (!(isPlacePos(axisX) && isPlacePos(axisY)) && waited.elapsed() < KWait::scaled(leftClickWaitMs))
        KWait::sleep(syncPollMs);
    qInfo().noquote() << tr("左击移动");
    KLiveImageMode::setRefreshIndex(1);
}

// --- axis states ------------------------------------------------------------

bool CMotionControlManager::isAxisLimit(int nAxis)
{
    int word = 0;
    // A failed read also gives false, so false does not prove that the axis is off its limits.
    return readValue(QString::fromLatin1(formatC("#%dMS", nAxis).c_str()), 256, &word) && (word & 0x3) != 0;
}

bool CMotionControlManager::isAxisHome(int nAxis)
{
    int bits = 0;
    return readValue(QString::fromLatin1(formatC("M%d13", nAxis).c_str()), 256, &bits) && (bits & 0x3) != 0;
}

// A failed read counts as not in place, so a caller that waits for arrival goes on waiting instead
// of taking silence for arrival.
bool CMotionControlManager::isPlacePos(int nAxis)
{
    int value = 0;
    return readValue(QString::fromLatin1(formatC("M%d05", nAxis).c_str()), 256, &value) && value != 0;
}

// --- relative zero ----------------------------------------------------------

void CMotionControlManager::setRelZero()
{
    // The card call hands the zero back, but only its effect is wanted here.
    double x = 0.0, y = 0.0;
    if (onPlatformOne())
        m_card->SetZeroHere(&x, &y);
    else
        m_card->SetZeroHere2(&x, &y);
}

void CMotionControlManager::setRelZeroByCoord(double fRelZeroX, double fRelZeroY)
{
    // The zero is kept per platform: it is set, like it is read, for the one selected now.
    if (onPlatformOne())
        m_card->SetZero(fRelZeroX, fRelZeroY);
    else
        m_card->SetZero2(fRelZeroX, fRelZeroY);
}

void CMotionControlManager::getRelZero(double &fRelZeroX, double &fRelZeroY)
{
    if (onPlatformOne())
        m_card->GetZero(&fRelZeroX, &fRelZeroY);
    else
        m_card->GetZero2(&fRelZeroX, &fRelZeroY);
}

QPointF CMotionControlManager::getRelZero()
{
    double x = 0.0, y = 0.0;
    getRelZero(x, y);
    return QPointF(x, y);
}

// Logs the exchange and keeps the reply in strCmd. The change signal stays away when the same text
// comes twice in a row.
void CMotionControlManager::getMccResponse(const QString &cmd)
{
    QString reply;
    m_card->GetResponseText(cmd, reply);
    qInfo().noquote() << tr("输入指令:") + cmd;
    qInfo().noquote() << tr("指令反馈:") + reply;
    setStrCmd(reply);
}

// --- IO words ---------------------------------------------------------------

bool CMotionControlManager::readGPIOIn(uint nBitIndex)
{
    // The plain port bit without the configured active level, which getGpioInCustom applies.
    QMutexLocker lock(&gpInLock);
    return quint32(readWord("M69", 100)) & bitOf(nBitIndex);
}

bool CMotionControlManager::readGPIOOut(uint nBitIndex)
{
    QMutexLocker lock(&gpOutReadLock);
    return quint32(readWord("M39", 100)) & bitOf(nBitIndex);
}

// Caller holds gpOutWriteLock. A word that cannot be read is not written:
// writing the bit into 0 would switch every other output off.
void CMotionControlManager::changeOutputBit(uint nBitIndex, bool bOn)
{
    int word = 0;
    if (!readValue(QStringLiteral("M39"), 50, &word))
        return;
    // Only the one bit differs: 0x9 becomes 0xB when bit 1 is switched on and 0x8 when bit 0 is
    // switched off.
    const quint32 changed = bOn ? quint32(word) | bitOf(nBitIndex) : quint32(word) & ~bitOf(nBitIndex);
    // Sent as a signed number, so a word with bit 31 set goes out negative: 0x80000000 as
    // -2147483648.
    m_card->SendCommand(QStringLiteral("M39=") + QString::number(qint32(changed)));
}

void CMotionControlManager::writeGPIOut(uint nBitIndex, bool bOn)
{
    // Taken here because changeOutputBit does not lock by itself.
    QMutexLocker lock(&gpOutWriteLock);
    changeOutputBit(nBitIndex, bOn);
}

bool CMotionControlManager::readEXIOIn(uint nBitIndex)
{
    // The extension words have locks of their own, so they do not wait for the general-purpose
    // ones.
    QMutexLocker lock(&exInLock);
    return quint32(readWord("*L32EXRIN1", 100)) & bitOf(nBitIndex);
}

bool CMotionControlManager::readEXIOOut(uint nBitIndex)
{
    QMutexLocker lock(&exOutReadLock);
    return quint32(readWord("*L32EXOUT1", 100)) & bitOf(nBitIndex);
}

void CMotionControlManager::writeEXIOut(uint nBitIndex, bool bOn)
{
    QMutexLocker lock(&exOutWriteLock);
    int word = 0;
    if (!readValue(QStringLiteral("*L32EXOUT1"), 100, &word))
        return;
    // The whole 32-bit word: the other outputs keep their states.
    const quint32 changed = bOn ? quint32(word) | bitOf(nBitIndex) : quint32(word) & ~bitOf(nBitIndex);
    m_card->SendCommand(QStringLiteral("*L32EXOUT1=") + QString::number(qint32(changed)));
}

// --- IO by configured function ----------------------------------------------

int CMotionControlManager::getInputIoIndex(int index)
{
    // The reverse look-up, from a port to the position of the function that holds it. When
    // functions share a port, the first one is returned; positions above 30 are not searched, and
    // -1 means that none holds it.
    const QList<int> ports = CHardwareConfig::instance()->gpioInput();
    for (int p = 0; p <= 30 && p < ports.size(); ++p)
        if (ports.at(p) == index)
            return p;
    return -1;
}

int CMotionControlManager::getOutputIoIndex(int index)
{
    // The same for outputs, with positions 0 to 20.
    const QList<int> ports = CHardwareConfig::instance()->gpioOutput();
    for (int p = 0; p <= 20 && p < ports.size(); ++p)
        if (ports.at(p) == index)
            return p;
    return -1;
}

// The first argument is used as a port number: it selects the bit and is looked up in the function
// list to find its active level. A negative one, as an unassigned function gives, is invalid and
// asks nothing of the card.
void CMotionControlManager::getGpioInCustom(int nIndexFuction, bool &bStatus, bool &bValid)
{
    bStatus = false;
    if (nIndexFuction < 0) {
        bValid = false;
        return;
    }
    QMutexLocker lock(&gpInLock);
    int word = 0;
    // An input the card did not answer for is not known: no state at all.
    bValid = readValue(QStringLiteral("M69"), 100, &word);
    if (!bValid)
        return;
    const bool bit = quint32(word) & bitOf(uint(nIndexFuction));
    // A port that no function holds counts as active high.
    const int position = getInputIoIndex(nIndexFuction);
    const QList<int> levels = CHardwareConfig::instance()->gpioInputlevel();
    const int level = position >= 0 && position < levels.size() ? levels.at(position) : 1;
    // With level 0 the input is active while its bit is clear, so a bit of 0 gives true; with any
    // other level the bit is taken as it is.
    bStatus = level == 0 ? !bit : bit;
}

void CMotionControlManager::setGpioOutCustom(int nIndexFuction, bool bOn)
{
    // Negative means an unassigned function, which has no output to switch.
    if (nIndexFuction < 0)
        return;
    QMutexLocker lock(&gpOutWriteLock);
    changeOutputBit(uint(nIndexFuction), bOn);
}

// --- the settings back-ends' seam ---------------------------------------------

namespace {

// The card's axes from the motor settings: the card record, then the manual
// and homing speeds of the eight axes as axis variables (a speed text that is
// no plain number is left out).
void initAxesFromMotorSettings(const MotorSettingParameter *motor)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // Made from the settings passed in, which need not be the shared ones.
    card->InitAxes(CMotionControlManager::cardRecord(motor));
    static const char *const families[2][2] = {{"motorManualSpeed", "24="}, {"homeSpeed", "25="}};
    static const char *const axes[8] = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};
    // Motor 3 gets its manual speed as "I324=" and its homing speed as "I325=", sent after
    // InitAxes. An invalid text skips only its own command.
    for (const auto &family : families) {
        for (int i = 0; i < 8; ++i) {
            const QString text = motor->property((QByteArray(family[0]) + axes[i]).constData()).toString();
            if (isDecimalText(text))
                card->SendCommand(QStringLiteral("I") + QString::number(i + 1) + QLatin1String(family[1]) + text);
        }
    }
}

// Whether every active axis reports its home bit; a Z axis the hardware does
// not have is not asked.
bool activeAxesHomed()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    const CHardwareConfig *hw = CHardwareConfig::instance();
    bool homed = true;
    // Ends at the first active axis that is not homed. With no active axis there is nothing to
    // refuse and the result is true.
    for (int axis = 1; axis <= CMotionControlManager::axisCount && homed; ++axis) {
        QString active;
        card->GetResponseText(QString::fromLatin1(formatC("I%d00", axis).c_str()), active);
        if (active != QLatin1String("1.0000"))
            continue;
        if ((axis == 3 && !hw->haveAxisZ()) || (axis == 7 && !hw->haveAxisZ2()))
            continue;
        QString home;
        card->GetResponseText(QString::fromLatin1(formatC("M%d03", axis).c_str()), home);
        homed = replyInt(home.toLatin1().constData()) == 1;
    }
    return homed;
}

} // namespace

// Gives the settings layer its way to the card as a set of functions. They call instance only when
// used, so plugging them in does not create the manager, and a card set later is respected. The
// static makes repeated calls harmless.
void CMotionControlManager::connectSeams()
{
    static const bool connected = [] {
        MotionControlLink::Functions link;
        link.sendCommand = [](const QString &line) { return instance()->card()->SendCommand(line); };
        // Goes to the client library's own function and not through the card object. The reply is
        // dropped, and the limit of 255 leaves the last byte of the cleared buffer as its
        // terminator.
        link.sendDirect = [](const std::string &line) {
            if (!MccBinding::mcc_get_response)
                return; // the card client is not loaded: the command cannot go anywhere
            char reply[256] = {};
            MccBinding::mcc_get_response(1, line.c_str(), reply, 255);
        };
        link.consoleCommand = [](const QString &line) { instance()->getMccResponse(line); };
        link.initAxes = initAxesFromMotorSettings;
        link.positionFree = [](int axis, double *position) { return instance()->getPositionFree(axis, position); };
        link.positionAbs = [](double *x, double *y) { return instance()->getPositionAbs(x, y); };
        link.relZero = [](double &x, double &y) { instance()->getRelZero(x, y); };
        link.moveToAbs = [](double x, double y) { instance()->moveToAbs(x, y); };
        link.activeAxesHomed = activeAxesHomed;
        // Starts homing without asking the operator first.
        link.returnHome = [] { instance()->returnHome(false); };
        link.lasingForbidden = [] { return CInputCheckCallback::lasingForbidden(); };
        MotionControlLink::plug(std::move(link));
        return true;
    }();
    Q_UNUSED(connected);
}
