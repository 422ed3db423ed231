/*
 * Starts, pauses, resumes and stops cutting runs and offers the manual axis moves around them.
 * startProcess() checks the machine and the data, then either hands over to the automatic
 * production or calls runProcess(), which starts the repeat worker once or, in mixed cutting, once
 * for each layer to be cut. The worker's thread uses dataCheck() and the run list functions to
 * fill the lists the cutter reads, and reports its end through a blocking signal, so the thread of
 * this object must keep handling events while it waits. The button, lamp and stop states are
 * shared between both threads through atomic flags, and the clock texts through mutexes. init()
 * has to come before the first run, since the clocks and the result signal are connected there,
 * and release() ends a run still going.
 */
#include "process/CProcessAction.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityBarcode.h"
#include "entities/ManualMicroJoint.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CutPreView.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CInputCheckCallback.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/KCardLink.h"
#include "motion/TAxisType.h"
#include "process/CutTest.h"
#include "process/KAutoProduction.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"
#include "settings/KDeviceConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Writes an atomic flag and tells whether it changed.
bool store(std::atomic<bool> &flag, bool value)
{
    // The exchange reads the old value and writes the new one in a single step, so when two
    // threads set the same value at once only one of them sees a change and emits the signal.
    return flag.exchange(value) != value;
}

constexpr int limitAlarmShowMs = 1500;
// These numbers are functions, not pins: they are the keys under which the hardware configuration
// holds the wired pin, and a function without an entry is looked up as -1.
constexpr int buzzerOutput = 3;       // "蜂鸣器"
constexpr int vacuumOutput = 4;       // "真空吸附"
constexpr int cutFinishedOutput = 19; // "切割完成"
constexpr int doorInput = 3;          // "安全门"
constexpr int emergencyInput = 4;     // "急停"
constexpr int curtainInput = 2;       // "安全光栅"

const QString zeroTime = QStringLiteral("00:00:00");

// Stores a text under its mutex and tells whether it changed.
bool storeText(QMutex &mutex, QString &field, const QString &value)
{
    // The lock ends with this function, before the caller emits its signal. A slot that reads the
    // text back through the getter would otherwise wait for a mutex its own thread holds.
    QMutexLocker lock(&mutex);
    if (field == value)
        return false;
    field = value;
    return true;
}

// Whether an input function is wired and active.
bool inputActive(int function)
{
    // Both start as false, so an input that is reported as not valid counts as inactive whatever
    // its level is.
    bool status = false, valid = false;
    CMotionControlManager::instance()->getGpioInCustom(CHardwareConfig::instance()->gpioInput().value(function, -1),
                                                       status, valid);
    return valid && status;
}

// A modal warning with an empty title and the one button "确定".
void refuse(const QString &text)
{
    KNotice::modalWarning(text);
}

// The refusals of the run preparation, which runs on the repeat worker's thread.
void refuseRun(const QString &text)
{
    TMessageBox::warning(QString(), text);
}

// The motors the machine type needs homed before a job, each answering a
// non-zero "M<n>03".
bool axesHomed()
{
    // Machine type 1 with a Z axis in use asks motors 1, 2, 4 and 3, so the card gets M103, M203,
    // M403 and M303. A type not named in the switch leaves the list empty and counts as homed
    // without a question to the card.
    CHardwareConfig *hw = CHardwareConfig::instance();
    const bool z = hw->haveAxisZ() && !CGlobalParameter::instance()->noUseAxisZ();
    QList<int> motors;
    switch (hw->axisCtrlMode()) {
    case 0:
    case 3:
    case 5: motors = {1, 2}; if (z) motors << 3; break;
    case 1: motors = {1, 2, 4}; if (z) motors << 3; break;
    case 2: motors = {1, 2}; if (z) motors << 5 << 6; break;
    default: break;
    }
    HIMCCBase *card = CMotionControlManager::instance()->card();
    for (int motor : motors) {
        QString reply;
        card->GetResponseText(QString::fromStdString(formatC("M%d03", motor)), reply);
        // An empty reply or one that is no number converts to 0.0, so a motor that gives no answer
        // counts as not homed.
        if (reply.trimmed().toDouble() == 0.0)
            return false;
    }
    return true;
}

// Slot 0 to 11 of the block lists belongs to layer 1 to 12, hence the "- 1" and "+ 1" wherever a
// layer meets a slot.
constexpr int blockGroups = 12;
constexpr double cutPathTolerance = 0.0001;

// A barcode whose encoding failed, the entity itself or one inside its groups.
bool holdsFailedBarcode(const KEntity &entity)
{
    // Groups are searched down to any depth and the search ends at the first failed barcode. Other
    // entity types answer false.
    if (entity.type() == KEntity::Barcode)
        return static_cast<const KEntityBarcode &>(entity).isEncodingFailed();
    if (entity.type() == KEntity::Group) {
        for (const KEntityHandle &member : entity.flattenChildren()) {
            if (member && holdsFailedBarcode(*member))
                return true;
        }
    }
    return false;
}

// The automatic production of the machine type: 1 the two-platform one, 2
// the coil task manager, 4 none, any other the coil automatic cut.
std::optional<KAutoProduction::Production> autoProduction()
{
    // An empty answer means there is no production to start, pause, resume or stop, so callers
    // have to test it before they use the value.
    switch (CHardwareConfig::instance()->axisCtrlMode()) {
    case 1:
        return KAutoProduction::TwoPlatform;
    case 2:
        return KAutoProduction::CoilTaskManager;
    case 4:
        return std::nullopt;
    default:
        return KAutoProduction::CoilAutoCut;
    }
}

bool autoProcess()
{
    return CUserParaConfig::instance()->useAutoProcess();
}

// Pieces of the entity whose kerf compensation fails when the cut path is built.
int failedCompensations(const KEntityHandle &entity)
{
    int failed = 0;
    for (const KEntityHandle &piece : flattenEntity(entity)) {
        // The path is built first because the compensation result is read from the piece
        // afterwards. Pieces are counted, not entities: a group of three pieces of which two fail
        // adds 2.
        piece->buildCutPath(cutPathTolerance);
        if (piece->compensationFailed())
            ++failed;
    }
    return failed;
}

// Coil production of several sections takes only the current section's
// entities: the section number sits in the entity's module bits, counted from 1.
class SectionFilter
{
public:
    SectionFilter()
    {
        // The section is read once, so a filter is good for one pass over the blocks and a new one
        // is needed after the section changes. With current section 0 it takes the entities of
        // module 1; when inactive it takes all of them.
        const KCoilProduction *cap = KCoilProduction::current();
        m_active = CHardwareConfig::instance()->axisCtrlMode() == 2 && CUserParaConfig::instance()->useAutoProcess()
                   && cap->multSectionCut() != 0;
        m_section = cap->currentSectionNo() + 1;
    }
    bool takes(const KEntity &entity) const { return !m_active || entity.module() == m_section; }

private:
    bool m_active = false;
    double m_section = 0;
};

// The entity itself, or the members of a group with nested groups opened.
QList<KEntityHandle> groupMembers(const KEntityHandle &entity)
{
    // The result never holds a group: a group of one line and an inner group of two arcs gives
    // three entities. Empty handles are dropped, and an empty group gives an empty list.
    if (entity->type() != KEntity::Group)
        return {entity};
    QList<KEntityHandle> members;
    for (const KEntityHandle &member : entity->flattenChildren()) {
        if (member)
            members += groupMembers(member);
    }
    return members;
}

// Cut settings that the galvo block run leaves out: it marks the drawn outline.
bool blockRunIgnoresTechnology(const KEntity &piece)
{
    const QVariantMap &data = piece.userData();
    // Closedness decides twice below: some settings have an effect only on a closed piece, so the
    // same value on an open one is no reason to ask the operator.
    const bool closed = piece.isClosed();
    if (closed && data.value(QStringLiteral("cs")).toMap().value(QStringLiteral("v")).toDouble() != 0)
        return true;
    if (data.contains(QStringLiteral("li")) || data.contains(QStringLiteral("lo")))
        return true;
    // A missing entry converts to 0 and counts as no overcut. A value of -0.5 counts on every
    // piece, 0.5 only on a closed one.
    const double overcut = data.value(QStringLiteral("oc")).toDouble();
    if (overcut < 0 || (closed && overcut > 0))
        return true;
    // Joints cut gaps only with their settings beside them.
    return data.contains(QStringLiteral("mj"))
           && !data.value(QStringLiteral("mmj")).value<ManualMicroJointMap>().isEmpty();
}

} // namespace

// Only builds the worker and the two clocks; nothing is connected or running until init(). The
// timers are children of this object and so live on its thread, which is why other threads reach
// them through signals or queued calls.
CProcessAction::CProcessAction(QObject *parent)
    : QObject(parent),
      repeatWorker(new CAutoRepeatThreadCallback(this)),
      m_processTimes(zeroTime),
      m_totalProcessTimes(zeroTime),
      m_totalTimer(new QTimer(this)),
      m_processTimer(new QTimer(this))
{
    m_totalTimer->setObjectName(QStringLiteral("totalTimer"));
    m_totalTimer->setInterval(timeTickMs);
    m_processTimer->setObjectName(QStringLiteral("processTimer"));
    m_processTimer->setInterval(timeTickMs);
}

// The object is built by the first call and belongs to the thread that makes it. That call has to
// come from the GUI thread, because the timers and the worker's result are handled on the object's
// thread.
CProcessAction *CProcessAction::instance()
{
    static CProcessAction action;
    return &action;
}

// 3725000 ms gives 01:02:05 and 90000000 ms gives 25:00:00. Two digits are a minimum, so 100 hours
// show three, and a negative time is shown as 00:00:00.
QString CProcessAction::elapsedText(qint64 msecs)
{
    // Whole seconds, as a stopwatch shows them; hours go on past a day.
    const qint64 seconds = std::max<qint64>(0, msecs) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CProcessAction::processTimes() const
{
    // The text is copied out under the lock, since another thread may be assigning it at the same
    // moment.
    QMutexLocker lock(&m_processTimesMutex);
    return m_processTimes;
}

void CProcessAction::setProcessTimes(const QString &value)
{
    if (storeText(m_processTimesMutex, m_processTimes, value))
        emit processTimesChanged();
}

QString CProcessAction::totalProcessTimes() const
{
    QMutexLocker lock(&m_totalProcessTimesMutex);
    return m_totalProcessTimes;
}

void CProcessAction::setTotalProcessTimes(const QString &value)
{
    if (storeText(m_totalProcessTimesMutex, m_totalProcessTimes, value))
        emit totalProcessTimesChanged();
}

void CProcessAction::setArrayProcessMode(bool value)
{
    // As in the setters that follow, the signal comes only on a real change and on the thread of
    // the caller. The worker may call them too, so a receiver must not count on the signal coming
    // from the GUI thread.
    if (store(m_arrayProcessMode, value))
        emit arrayProcessModeChanged();
}

void CProcessAction::setEnableProcessBtnCtrl(bool value)
{
    if (store(m_enableProcessBtnCtrl, value))
        emit enableProcessBtnCtrlChanged();
}

void CProcessAction::setEnableMarkLocateBtnCtrl(bool value)
{
    if (store(m_enableMarkLocateBtnCtrl, value))
        emit enableMarkLocateBtnCtrlChanged();
}

void CProcessAction::setEmergencyStopCtrl(bool value)
{
    if (store(m_emergencyStopCtrl, value))
        emit emergencyStopCtrlChanged();
}

void CProcessAction::setStartBtn(bool value)
{
    if (store(m_startBtn, value))
        emit startBtnChanged();
}

void CProcessAction::setStopBtn(bool value)
{
    if (store(m_stopBtn, value))
        emit stopBtnChanged();
}

void CProcessAction::setPauseBtn(bool value)
{
    if (store(m_pauseBtn, value))
        emit pauseBtnChanged();
}

void CProcessAction::setContinueBtn(bool value)
{
    if (store(m_continueBtn, value))
        emit continueBtnChanged();
}

void CProcessAction::setPausePending(bool value)
{
    if (store(m_pausePending, value))
        emit pausePendingChanged();
}

void CProcessAction::setUseCcdZero(bool value)
{
    if (store(m_useCcdZero, value))
        emit useCcdZeroChanged();
}

// Unique connections let this be called again without a slot running twice, which would make the
// clocks count double. The clock signals are connected to slots of this same object, so an emit
// from the worker thread is queued to the thread that owns the timers, where alone they may be
// started and stopped.
void CProcessAction::init()
{
    if (m_processTimer)
        connect(m_processTimer, &QTimer::timeout, this, &CProcessAction::updateTime, Qt::UniqueConnection);
    if (m_totalTimer)
        connect(m_totalTimer, &QTimer::timeout, this, &CProcessAction::updateTotalTime, Qt::UniqueConnection);
    connect(this, &CProcessAction::startTime, this, &CProcessAction::onStartTime, Qt::UniqueConnection);
    connect(this, &CProcessAction::startTotalTime, this, &CProcessAction::onStartTotalTime, Qt::UniqueConnection);
    connect(this, &CProcessAction::stopTotalTime, this, &CProcessAction::onStopTotalTime, Qt::UniqueConnection);
    connect(this, &CProcessAction::waitforPulloutFinsh, this, &CProcessAction::onWaitforPulloutFinsh,
            Qt::UniqueConnection);
    KCutter *cutter = KCutter::instance();
    connect(cutter, &KCutter::inPlaceTimeout, this, &CProcessAction::onInPlaceTimeout, Qt::UniqueConnection);
    connect(cutter, &KCutter::fly2DHitsLimit, this, &CProcessAction::onFly2DHitsLimit, Qt::UniqueConnection);
    connect(cutter, &KCutter::pauseHeld, this, &CProcessAction::onPauseHeld, Qt::UniqueConnection);
    connect(this, &CProcessAction::processFinished, this, &CProcessAction::onProcessFinished, Qt::UniqueConnection);
    // The worker goes on only once this thread has taken its result.
    connect(repeatWorker, &CAutoRepeatThreadCallback::repeatFinished, this, &CProcessAction::repeatFinished,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    // Built here, so that the preview lives on this thread when the worker removes it.
    CutPreView::instance();
}

void CProcessAction::release()
{
    // The flag goes first, so that the worker finds it set at its next check once the cutter has
    // stopped.
    setProcessStopRequested(true);
    KCutter::instance()->stop();
    // A plain thread wait would lock up here: the worker stays blocked in its result signal until
    // this thread has taken it, so events must go on being handled during the wait.
    if (!repeatWorker->waitHandlingEvents(workerEndBoundMs))
        qWarning().noquote() << tr("加工线程未能在10秒内结束");
    delete m_processTimer;
    // The handlers test the timers for null, so a start or stop signal that arrives after this
    // point does nothing to them.
    m_processTimer = nullptr;
    delete m_totalTimer;
    m_totalTimer = nullptr;
}

void CProcessAction::onProcMotionLimitAlarm(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
    const QString text = tr("%1轴移动过程中碰到极限了，停止运动").arg(nAxis);
    qInfo().noquote() << text;
    KNotice::warning(text, limitAlarmShowMs);
}

void CProcessAction::switchOutput(int function, bool on)
{
    CMotionControlManager::instance()->setGpioOutCustom(CHardwareConfig::instance()->gpioOutput().value(function, -1),
                                                        on);
}

void CProcessAction::setLamps(bool red, bool green, bool yellow)
{
    // A held emergency stop or an open door (when checked) keeps the alarm
    // lamp on, whatever ends meanwhile.
    CGlobalParameter *global = CGlobalParameter::instance();
    if ((global->haveEmergencyStop() && CInputCheckCallback::emergencyHeld())
        || (global->safetyDoorCheck() && CInputCheckCallback::doorOpen())) {
        red = true;
        green = yellow = false;
    }
    // A normal start asks for green only. With the emergency stop held the values written here are
    // red on, green off and yellow off, so callers need not test for an alarm themselves.
    switchOutput(0, red);
    switchOutput(2, green);
    switchOutput(1, yellow);
}

// The checks run from the machine to the data and the first one that fails shows its message and
// ends the start, so the operator sees one reason at a time. Nothing has been switched on at this
// point, so a refusal leaves nothing to undo.
bool CProcessAction::checkBeforeStart()
{
    // A start while the emergency stop is pressed would run the machine as
    // soon as the start input comes.
    // The input itself too: it may be held before its watcher has acted on it.
    if (!emergencyStopCtrl()
        || (CGlobalParameter::instance()->haveEmergencyStop()
            && (CInputCheckCallback::emergencyHeld() || inputActive(emergencyInput)))) {
        refuse(tr("急停按下，不能加工！"));
        return false;
    }
    // The command serves as a probe of the link: its answer is not used, only whether it could be
    // sent.
    if (!CMotionControlManager::instance()->card()->SendCommand(QStringLiteral("ver"))) {
        refuse(tr("板卡连接已断开！"));
        qWarning().noquote() << tr("板卡连接已断开!");
        return false;
    }
    CGlobalParameter *global = CGlobalParameter::instance();
    if (global->safetyDoorCheck() && inputActive(doorInput)) {
        refuse(tr("安全门打开不能加工！"));
        return false;
    }
    // After the card link was lost the positions may be wrong: home again.
    if ((CUserParaConfig::instance()->checkProcessFinishHome() && !axesHomed())
        || KCardLink::instance()->homingNeeded()) {
        refuse(tr("回零没有完成，不能加工！"));
        return false;
    }
    if (global->opticalGrating() && inputActive(curtainInput)) {
        refuse(tr("光栅打开不能加工"));
        return false;
    }
    // Which data must exist depends on the kind of run: mixed cutting needs the generated layer
    // data, platform flying of type 1 needs its finished plan, and the other runs need the job
    // split into blocks.
    if (global->mixCut()) {
        if (!CDataModelManger::instance()->dataReady()) {
            refuse(tr("混合加工模式下没有生成数据,不能加工!"));
            return false;
        }
        return true;
    }
    const KFlyingCut *fly = KFlyingCut::current();
    if (!(fly->usePlatFly() && fly->flyCutType() == 1)) {
        if (!CDataModelManger::instance()->splitBlockModel()) {
            refuse(tr("不是块模式不能加工！"));
            return false;
        }
        return true;
    }
    // Planning still going on is told apart from a plan that was never made, so each gets its own
    // message.
    if (!fly->readyDataBtnCtrl()) {
        refuse(tr("数据正在规划，不能加工！"));
        return false;
    }
    if (!fly->dataReady()) {
        KInteraction::warning(QString(), tr("没有进行二维飞行数据规划，不能加工！"));
        return false;
    }
    return true;
}

void CProcessAction::startProcess()
{
    // The stop flag of the last run is cleared before anything else, since the worker and the
    // layer loop would take a flag left over as a stop of the new run.
    setProcessStopRequested(false);
    setNeedLocate(true);
    if (!checkBeforeStart())
        return;
    setLamps(false, true, false);
    switchOutput(cutFinishedOutput, false);
    emit startTotalTime();
    // A production makes its own runs, so the block question and the direct start below are only
    // for a single run by hand.
    if (autoProcess()) {
        startAutoProduction();
        return;
    }
    CDataModelManger::instance()->decodeBlockList(false);
    // Green lamp and total clock are already on when the question is asked, so a "no" has to stop
    // the clock and put the machine back to idle.
    if (!confirmBlockTechnology()) {
        emit stopTotalTime();
        returnToIdle();
        return;
    }
    // A pause left set from an earlier run would hold this one at its beginning.
    KCutter::instance()->setPause(false);
    KMarkLocating::current()->setPause(false);
    runProcess();
}

int CProcessAction::blockTechnologyCount()
{
    // Counts pieces, not entities, that carry settings the block run leaves out. The answer is 0
    // for a plain platform flying run, and in mixed cutting only layers of mode 0 are looked at.
    const CGlobalParameter *global = CGlobalParameter::instance();
    if (!global->mixCut() && KFlyingCut::current()->usePlatFly())
        return 0; // the flying runs, not the block run
    const LayerParameter *layers = LayerParameter::instance();
    const QList<int> modes = layers->processMode();
    const QList<bool> noCut = layers->noCutTheLayerDirll();
    CDataModelManger *model = CDataModelManger::instance();
    // Held for the whole count, so the grids cannot be rewritten while they are walked.
    QMutexLocker lock(&model->blockListMutex());
    QSet<const KEntity *> seen;
    int count = 0;
    for (const KBlockGrid &grid : model->blockGrids) {
        for (const KEntityHandle &entity : grid.allEntities()) {
            // The same entity can be listed in more than one block. Without this set a contour
            // that spans two blocks would be counted twice in the question.
            if (!entity || seen.contains(entity.data()))
                continue;
            seen.insert(entity.data());
            for (const KEntityHandle &piece : flattenEntity(entity)) {
                const int layer = piece->layer();
                // value() gives false or 0 for a layer beyond the end of a list, so such a layer
                // counts as one that is cut, in mode 0.
                if (layer == 0 || noCut.value(layer) || (global->mixCut() && modes.value(layer) != 0))
                    continue;
                if (blockRunIgnoresTechnology(*piece))
                    ++count;
            }
        }
    }
    return count;
}

bool CProcessAction::confirmBlockTechnology()
{
    const int count = blockTechnologyCount();
    if (count == 0)
        return true;
    const QString text = tr("块模式不执行补偿、引线、微连接：%1个图形，是否继续？").arg(count);
    const int answer = KInteraction::askWithButtons(QMessageBox::Question, QString(), text,
                                                    {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}});
    // The answer is the index of the button in the list above, so 0 is "是" and anything else
    // leaves the run unstarted.
    const bool go = answer == 0;
    qInfo().noquote() << text << (go ? tr("是") : tr("否"));
    return go;
}

void CProcessAction::startAutoProduction()
{
    const std::optional<KAutoProduction::Production> production = autoProduction();
    if (!production)
        return;
    // The coil automatic cut pulls the material with the W axis.
    if (*production == KAutoProduction::CoilAutoCut && !CHardwareConfig::instance()->haveAxisW()) {
        KInteraction::warning(QString(), tr("没有启用拉料不能进行自动化加工！"));
        // Nothing runs: the machine must not go on showing a run.
        setLamps(false, false, true);
        emit stopTotalTime();
        return;
    }
    KAutoProduction::current()->start(*production);
}

// Sets the stop flag before the pauses are released, so that a held cutter or locator that goes on
// finds the stop instead of continuing the job. A stop without releasing the pauses could leave a
// held run waiting.
void CProcessAction::stopRunners()
{
    setPausePending(false);
    setProcessStopRequested(true);
    KCutter *cutter = KCutter::instance();
    KMarkLocating *locator = KMarkLocating::current();
    cutter->setPause(false);
    locator->setPause(false);
    locator->requestStop();
    cutter->stop();
}

void CProcessAction::stopProcess()
{
    emit stopTotalTime();
    // The run's clock stops too: a start refused after it began (nothing to
    // cut, out of range) would otherwise count on while the machine is idle.
    // This may run on the repeat worker; the timer lives on this object's thread.
    QMetaObject::invokeMethod(this, [this] {
        if (m_processTimer)
            m_processTimer->stop();
    });
    // With automatic production only its own stop is called and the lamps are set; the buttons and
    // motor speeds further down belong to a single run.
    if (autoProcess()) {
        // The production ends its own run: its workers, the cutter, the locator.
        setPausePending(false);
        if (const std::optional<KAutoProduction::Production> production = autoProduction())
            KAutoProduction::current()->stop(*production);
        setLamps(false, false, true);
        return;
    }
    stopRunners();
    setStartBtn(true);
    setStopBtn(false);
    setPauseBtn(false);
    setContinueBtn(false);
    setEnableProcessBtnCtrl(true);
    setEnableMarkLocateBtnCtrl(true);
    CMotionControlManager::instance()->applyMotorPara(3);
    setLamps(false, false, true);
}

// Asks for a hold rather than making one. The buttons change at once, but the lamp turns yellow
// only when onPauseHeld() finds that the cutter really holds.
void CProcessAction::pauseProcess()
{
    // A run cannot be held on a card that does not answer: it ends.
    if (KCardLink::instance()->isLost()) {
        stopProcess();
        return;
    }
    if (autoProcess()) {
        pauseAutoProduction();
        return;
    }
    // Pending until the cutter holds: a galvo block is marked to its end.
    setPausePending(true);
    KCutter::instance()->setPause(true);
    KMarkLocating::current()->setPause(true);
    setStartBtn(false);
    // During a test cut the stop button is left as it is, here and on resume, since
    // startRepeatWorker() switches it off for such a run.
    if (!CutTest::instance()->testCut())
        setStopBtn(true);
    setPauseBtn(false);
    setContinueBtn(true);
    // Called directly for the case that the cutter holds already; otherwise it does nothing now
    // and the cutter's pauseHeld signal brings it again.
    onPauseHeld();
}

void CProcessAction::pauseAutoProduction()
{
    const std::optional<KAutoProduction::Production> production = autoProduction();
    if (production) {
        setPausePending(true);
        KAutoProduction::current()->pause(*production);
        // A production pauses the cutter, which holds at the end of the
        // block it marks; the paused lamps wait for that as a plain run's do.
        if (KCutter::instance()->isPaused()) {
            onPauseHeld();
            return;
        }
        // The production did not pause the cutter, so no hold will be reported and the lamp may
        // change right away.
        setPausePending(false);
    }
    setLamps(false, false, true);
}

void CProcessAction::onPauseHeld()
{
    // Reached both from the cutter's signal and from direct calls. The first call that finds a
    // real hold clears the pending flag, so a second one changes nothing, and a signal that comes
    // after a resume is ignored.
    if (!m_pausePending || !KCutter::instance()->isHeld())
        return;
    setPausePending(false);
    setLamps(false, false, true);
}

void CProcessAction::resumeProcess()
{
    // Cleared before the cutter goes on, so that a hold reported late cannot turn the lamp yellow
    // again during the resumed run.
    setPausePending(false);
    if (autoProcess()) {
        if (const std::optional<KAutoProduction::Production> production = autoProduction())
            KAutoProduction::current()->resume(*production);
        setLamps(false, true, false);
        return;
    }
    KCutter::instance()->setPause(false);
    KMarkLocating::current()->setPause(false);
    setStartBtn(false);
    if (!CutTest::instance()->testCut())
        setStopBtn(true);
    setPauseBtn(true);
    setContinueBtn(false);
    setLamps(false, true, false);
}

void CProcessAction::repeatFinished(int nResult)
{
    // The result is stored before the running flag drops, so code that waits for the flag reads
    // the result of this run and not of the one before.
    setCutSucceeded(nResult == 0);
    setCutRunning(false);
}

void CProcessAction::onCutFinish(int nResult)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    CUserParaConfig *user = CUserParaConfig::instance();
    const bool mixCut = global->mixCut();
    // In mixed cutting the worker ends once for each layer, so the piece is counted by
    // runProcess() after the last one. A run that reports RunCompleted while the stop flag is set
    // is not counted and is logged as stopped.
    if (!mixCut)
        countFinishedCut(nResult == KCutter::RunCompleted && !processStopRequested(),
                         nResult == KCutter::RunStopped || processStopRequested() ? RunStoppedEnd : RunFailedEnd);
    // Between the pieces of an array the total clock keeps running, and an automatic production
    // keeps its own end as well.
    if (!arrayProcessMode() && !mixCut && !user->useAutoProcess())
        emit stopTotalTime();
    setCutSucceeded(nResult == 0);
    setCutRunning(false);
    // Only a successful single run pulls out here. The mixed run does it once after its layer
    // loop, not after each layer.
    if (nResult == 0 && !arrayProcessMode() && !mixCut && global->autoPullout())
        pullOut();
}

// The unload positions are stored as machine coordinates while the moves take work coordinates, so
// the relative zero is subtracted: position 500 with the zero at 120 moves to 380. Machine types
// 0, 3 and 5 move both axes, the others only the Y of the platform in use.
void CProcessAction::pullOut()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    const QPointF zero = manager->getRelZero();
    const bool second = KCutter::instance()->getCurPlatNo() == 2;
    const double unloadX = second ? platform->fetchPosAbsX2() : platform->fetchPosAbsX();
    const double unloadY = second ? platform->fetchPosAbsY2() : platform->fetchPosAbsY();
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    if (mode == 0 || mode == 3 || mode == 5)
        manager->moveTo(unloadX - zero.x(), unloadY - zero.y());
    else
        manager->moveToAxis(second ? AxisY2 : AxisY, unloadY - zero.y());
    // The move has only been started; waiting for its end goes through a signal, so it happens on
    // this object's thread even when the caller is another one.
    emit waitforPulloutFinsh();
}

void CProcessAction::setBtnProcessStatus(bool bEnable)
{
    setStartBtn(bEnable);
    setStopBtn(bEnable);
    setPauseBtn(bEnable);
    setContinueBtn(bEnable);
}

void CProcessAction::onWaitforPulloutFinsh()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    // Seconds to milliseconds, widened to 64 bits before the multiplication: a setting of 60 gives
    // 60000.
    const qint64 limitMs = qint64(CHardwareConfig::instance()->returnHomeTimeOut()) * 1000;
    // Platform 2 has its Y on motor 4, platform 1 on motor 2; motor 1 is checked in both cases.
    const int secondMotor = KCutter::instance()->getCurPlatNo() == 2 ? 4 : 2;
    // The limit counts the waits themselves, so the time scale shortens it too.
    bool inPlace = false;
    for (qint64 waited = 0;; waited += pulloutPollMs) {
        if (manager->isPlacePos(1) && manager->isPlacePos(secondMotor)) {
            inPlace = true;
            break;
        }
        // The position is tested before the limit, so even a limit of 0 gets one look at the axes
        // before the wait is given up.
        if (waited >= limitMs)
            break;
        KWait::eventLoop(pulloutPollMs);
    }
    // A timeout is only logged. The motor settings and the test cut's flag below follow either
    // way, so a test cut is not left waiting for a pull-out that never arrived.
    if (!inPlace)
        qInfo().noquote() << tr("切割完成回下料位超时退出");
    manager->applyMotorPara(3);
    CutTest *test = CutTest::instance();
    if (test->testCut())
        test->setPulloutFinsh(true);
}

void CProcessAction::onInPlaceTimeout()
{
    // Only the flag is set here and in the next handler. The run ends itself at its next check and
    // then reports its result in the usual way.
    setProcessStopRequested(true);
}

void CProcessAction::onFly2DHitsLimit()
{
    setProcessStopRequested(true);
}

void CProcessAction::absordCtrl(bool bOpen)
{
    switchOutput(vacuumOutput, bOpen);
}

void CProcessAction::onStartTime()
{
    // Text and counter go back together, and starting a timer that already runs restarts its
    // interval, so the first second is a full one.
    setProcessTimes(zeroTime);
    m_runSeconds = 0;
    if (m_processTimer)
        m_processTimer->start(timeTickMs);
}

void CProcessAction::onStartTotalTime()
{
    setTotalProcessTimes(zeroTime);
    m_totalSeconds = 0;
    if (m_totalTimer)
        m_totalTimer->start(timeTickMs);
}

void CProcessAction::updateTime()
{
    // The clock counts ticks, one second for each, instead of reading the time: the third tick
    // shows 00:00:03. It goes on counting during a pause, since pausing does not stop this timer.
    setProcessTimes(elapsedText(++m_runSeconds * 1000));
}

void CProcessAction::updateTotalTime()
{
    setTotalProcessTimes(elapsedText(++m_totalSeconds * 1000));
}

void CProcessAction::onStopTotalTime()
{
    if (m_totalTimer)
        m_totalTimer->stop();
}

void CProcessAction::onProcessFinished()
{
    if (CGlobalParameter::instance()->showMsgOnCutFinished())
        TMessageBox::information(QString(), tr("加工完成"));
}

// True when the rectangle, in work coordinates, touches or crosses the cut range of the platform
// in use. A machine range of 0 to 1000 with the zero at 100 becomes -100 to 900, and a block whose
// right edge lies exactly at 900 is already out of range.
bool CProcessAction::blockOutOfRange(const QRectF &rect, bool cutHeadMode)
{
    const QRectF r = rect.normalized();
    // Comparisons with NaN are false, so a broken rectangle would pass the range test at the end;
    // it is refused here instead.
    if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top())
        || !std::isfinite(r.bottom()))
        return true;
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    const QPointF zero = CMotionControlManager::instance()->getRelZero();
    const bool second = KCutter::instance()->getCurPlatNo() == 2;
    double left = (second ? platform->cutRangeLeft2() : platform->cutRangeLeft()) - zero.x();
    double right = (second ? platform->cutRangeRight2() : platform->cutRangeRight()) - zero.x();
    double bottom = (second ? platform->cutRangeBottom2() : platform->cutRangeBottom()) - zero.y();
    double top = (second ? platform->cutRangeTop2() : platform->cutRangeTop()) - zero.y();
    if (cutHeadMode && CGlobalParameter::instance()->mixCut() && CHardwareConfig::instance()->axisCtrlMode() == 3) {
        // The cutting head sits beside the galvo, so its range loses the offset on one side: an
        // offset of -50 raises the bottom limit by 50, an offset of 30 lowers the top limit by 30.
        const double offsetY = platform->cutHeadOffsetY();
        (offsetY < 0 ? bottom : top) -= offsetY;
        const double offsetX = platform->cutHeadOffsetX();
        const int zeroIndex = platform->platfromZeroIndex();
        // The extra distance counts with a sign that depends on the zero corner. With an offset of
        // -50 and an extra distance of 10, corners 2 and 3 give a shift of -40 and raise the left
        // limit by 40; the other corners give -60 and raise it by 60. The side is chosen by the
        // sign of the offset alone.
        const double shiftX = (zeroIndex == 2 || zeroIndex == 3) ? offsetX + platform->cutHeadExDistX()
                                                                 : offsetX - platform->cutHeadExDistX();
        (offsetX < 0 ? left : right) -= shiftX;
    }
    // The rectangle's smallest y is top() in Qt's terms (the drawing's y grows upwards).
    return left >= r.left() || right <= r.right() || bottom >= r.top() || top <= r.bottom();
}

void CProcessAction::countHoles(int &count, bool &outOfRange, bool cutHeadMode)
{
    count = 0;
    outOfRange = false;
    const LayerParameter *layers = LayerParameter::instance();
    const QList<bool> noCut = layers->noCutTheLayerDirll();
    const QList<int> modes = layers->processMode();
    // With both heads in one job, mode 3 layers belong to the cutting head and the rest to the
    // galvo. Only the layers of the head that runs now are counted and measured, each against its
    // own range.
    const bool splitByHead = CGlobalParameter::instance()->mixCut() && CHardwareConfig::instance()->axisCtrlMode() == 3;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        const int layer = entity->layer();
        // A group is counted even when its own layer is set to no cutting, since its members carry
        // layers of their own.
        if (entity->type() != KEntity::Group && noCut.value(layer))
            continue;
        if (splitByHead && (modes.value(layer) == 3) != cutHeadMode)
            continue;
        ++count;
        // One entity outside is enough, so the range test is skipped after that while the counting
        // goes on.
        if (!outOfRange)
            outOfRange = blockOutOfRange(entity->boundingRect(), cutHeadMode);
    }
}

// --- Manual motion -----------------------------------------------------------

namespace {

using MotorPrecision = double (MotorSettingParameter::*)() const;
using MotorReverse = bool (MotorSettingParameter::*)() const;

// The motor settings of each axis suffix, X .. W2.
const MotorPrecision precisionOf[8] = {
    &MotorSettingParameter::measurePrecisionX,  &MotorSettingParameter::measurePrecisionY,
    &MotorSettingParameter::measurePrecisionZ,  &MotorSettingParameter::measurePrecisionW,
    &MotorSettingParameter::measurePrecisionX2, &MotorSettingParameter::measurePrecisionY2,
    &MotorSettingParameter::measurePrecisionZ2, &MotorSettingParameter::measurePrecisionW2,
};
// Must keep the order of precisionOf and suffixLabel, because one suffix from 0 to 7 indexes all
// three; a swapped line would jog one axis with the direction of another.
const MotorReverse reverseOf[8] = {
    &MotorSettingParameter::jogDirectReverseX,  &MotorSettingParameter::jogDirectReverseY,
    &MotorSettingParameter::jogDirectReverseZ,  &MotorSettingParameter::jogDirectReverseW,
    &MotorSettingParameter::jogDirectReverseX2, &MotorSettingParameter::jogDirectReverseY2,
    &MotorSettingParameter::jogDirectReverseZ2, &MotorSettingParameter::jogDirectReverseW2,
};
const char *const suffixLabel[8] = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};

// A two-platform machine without a camera axis moves platform 2's Y on axis 4.
bool yOnAxisW()
{
    const CHardwareConfig *hw = CHardwareConfig::instance();
    return hw->axisCtrlMode() == 1 && !hw->haveCCDAxis() && KCutter::instance()->getCurPlatNo() == 2;
}

int axisOfSuffix(int suffix)
{
    // Axis numbers start at 1, so suffix 0 is axis 1 and suffix 4 is axis 5. The exception is
    // suffix 1 while platform 2 has its Y on the W axis.
    return suffix == 1 && yOnAxisW() ? AxisW : suffix + 1;
}

// The name the limit-run log gives the axis: the camera axis (W2) and the
// platform-2 Y it carries with it are called by what they move.
QString labelOfSuffix(int suffix)
{
    // Affects only the log text; the axis that moves is chosen by axisOfSuffix().
    const bool ccdAxis = CHardwareConfig::instance()->haveCCDAxis();
    if (suffix == 1 && yOnAxisW())
        return QStringLiteral("Y2");
    if (suffix == 3 && ccdAxis)
        return QStringLiteral("Y2");
    if (suffix == 7 && ccdAxis)
        return QStringLiteral("X2");
    return QLatin1String(suffixLabel[suffix]);
}

bool validSuffix(int suffix)
{
    return suffix >= 0 && suffix < 8;
}

// The platform position (work coordinates) and the relative zero; with a
// camera axis x is that axis's position. False when a read failed: nothing
// may move to a target computed from it.
bool readPlatform(double &x, double &y, double &zx, double &zy, double *cameraAxis)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!manager->getPosition(&x, &y))
        return false;
    manager->getRelZero(zx, zy);
    // The camera axis is read only when the caller passes a place for it. The values may be used
    // only after a true answer, because a failed read can leave some of them at their initial 0.
    return !cameraAxis || manager->getPositionFree(AxisW2, cameraAxis);
}

void positionUnreadable()
{
    qWarning().noquote() << CProcessAction::tr("读取平台位置失败，不能移动");
}

} // namespace

void CProcessAction::jogStep(int suffix, double fStep)
{
    if (!validSuffix(suffix))
        return;
    const MotorSettingParameter *motor = MotorSettingParameter::instance();
    // A reversed axis gets the step with its sign turned, so a button of 5 sends -5 and the
    // machine still moves the way the button shows.
    const double step = (motor->*reverseOf[suffix])() ? -fStep : fStep;
    CMotionControlManager::instance()->moveToStep(axisOfSuffix(suffix), step);
}

void CProcessAction::runToLimit(int suffix, bool positiveLimit)
{
    if (!validSuffix(suffix))
        return;
    const MotorSettingParameter *motor = MotorSettingParameter::instance();
    // Towards the negative limit the flag is "positive" exactly when one of
    // "positive scale" and "not reversed" holds; the positive limit is the other way.
    const bool towardsNegative = ((motor->*precisionOf[suffix])() > 0) != !(motor->*reverseOf[suffix])();
    // With a positive scale and no reversal towardsNegative is false, so the negative limit is run
    // with false and the positive one with true. Turning on the reversal or making the scale
    // negative swaps both; doing both together cancels out.
    const bool positive = positiveLimit ? !towardsNegative : towardsNegative;
    CMotionControlManager::instance()->card()->JogAxis(axisOfSuffix(suffix), positive);
    qInfo().noquote() << labelOfSuffix(suffix) + (positive ? tr("轴往正方向移动") : tr("轴往负方向移动"));
}

void CProcessAction::stopMove(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
}

void CProcessAction::abort()
{
    CMotionControlManager::instance()->card()->Abort();
}

// Chooses between the two camera offsets. With head 1 on platform 1 the second pair needs the high
// and low power mirror and the right camera in use; with any other head or platform the
// multi-camera setting alone decides.
QPointF CProcessAction::cameraOffset()
{
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    const bool firstCamera = cutter->getCurCutHeadNo() == 1 && cutter->getCurPlatNo() == 1;
    const bool second = firstCamera ? CHardwareConfig::instance()->highAndLowPowerMirror()
                                          && camera->rightCCDID() == camera->usingCCDID()
                                    : camera->multiCCDLocation();
    return second ? QPointF(camera->OBSC_X2(), camera->OBSC_Y2()) : QPointF(camera->OBSC_X(), camera->OBSC_Y());
}

void CProcessAction::scannerMoveToCamera()
{
    const bool ccdAxis = CHardwareConfig::instance()->haveCCDAxis();
    double x = 0.0, y = 0.0, zx = 0.0, zy = 0.0, camera = 0.0;
    if (!readPlatform(x, y, zx, zy, ccdAxis ? &camera : nullptr)) {
        positionUnreadable();
        return;
    }
    const QPointF offset = cameraOffset();
    // The camera axis reads in machine coordinates, so the zero is taken off: camera at 300, zero
    // at 100 and offset 20 give 220. Without that axis the camera rides at a fixed distance and
    // the platform simply moves on by the offset.
    const double targetX = ccdAxis ? offset.x() + camera - zx : offset.x() + x;
    CMotionControlManager::instance()->moveTo(targetX, offset.y() + y);
}

// The reverse of scannerMoveToCamera(): the offset is subtracted instead of added. With a camera
// axis the platform moves only in Y and the camera travels in X.
void CProcessAction::cameraMoveToScanner()
{
    double x = 0.0, y = 0.0, zx = 0.0, zy = 0.0;
    if (!readPlatform(x, y, zx, zy, nullptr)) {
        positionUnreadable();
        return;
    }
    const QPointF offset = cameraOffset();
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!CHardwareConfig::instance()->haveCCDAxis()) {
        manager->moveTo(x - offset.x(), y - offset.y());
        return;
    }
    manager->moveToAxis(KCutter::instance()->getCurPlatNo() == 1 ? AxisY : AxisY2, y - offset.y());
    // This axis takes machine coordinates, so the zero is added back: work position 220, zero 100
    // and offset 20 send the camera to 300, the place from which scannerMoveToCamera() reaches
    // 220.
    manager->moveToFree(AxisW2, zx + x - offset.x());
}

void CProcessAction::setZero()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (useCcdZero()) {
        const bool ccdAxis = CHardwareConfig::instance()->haveCCDAxis();
        double x = 0.0, y = 0.0, zx = 0.0, zy = 0.0, camera = 0.0;
        if (!readPlatform(x, y, zx, zy, ccdAxis ? &camera : nullptr)) {
            positionUnreadable();
            return;
        }
        // From here on x is a work coordinate in both cases, so the same sum below suits machines
        // with and without a camera axis.
        if (ccdAxis)
            x = camera - zx;
        const CameraSettingParameter *cam = CameraSettingParameter::instance();
        const CHardwareConfig *hw = CHardwareConfig::instance();
        // A choice of its own, not the one in cameraOffset(): the head number plays no part here,
        // and away from platform 1 the first pair is used only on machine type 1 without the
        // multi-camera setting.
        const bool second = KCutter::instance()->getCurPlatNo() == 1
                                ? hw->highAndLowPowerMirror() && cam->rightCCDID() == cam->usingCCDID()
                                : !(hw->axisCtrlMode() == 1 && !cam->multiCCDLocation());
        const double offsetX = second ? cam->OBSC_X2() : cam->OBSC_X();
        const double offsetY = second ? cam->OBSC_Y2() : cam->OBSC_Y();
        // The new zero is given in machine coordinates, so the old one is added back: offset 20,
        // work position 50 and old zero 100 set it to 170.
        manager->setRelZeroByCoord(offsetX + x + zx, offsetY + y + zy);
        qInfo().noquote() << tr("以相机中心设置平台零点");
    } else {
        manager->setRelZero();
        qInfo().noquote() << tr("设置平台的相对零点");
    }

    // The shown cut range moves with the zero.
    const QPointF zero = manager->getRelZero();
    // The stored range stays in machine coordinates and only the shown one is shifted: a left
    // limit of 0 is shown as -170 with the zero at 170. The view and the flying preview are
    // refreshed last, after the new limits are in place.
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    const bool second = platform->curPlatNo() == 2;
    KDeviceConfig *device = KDeviceConfig::instance();
    device->setCutRangeLeft((second ? platform->cutRangeLeft2() : platform->cutRangeLeft()) - zero.x());
    device->setCutRangeRight((second ? platform->cutRangeRight2() : platform->cutRangeRight()) - zero.x());
    device->setCutRangeBottom((second ? platform->cutRangeBottom2() : platform->cutRangeBottom()) - zero.y());
    device->setCutRangeTop((second ? platform->cutRangeTop2() : platform->cutRangeTop()) - zero.y());
    emit KDrawingView::instance()->notifyUpdate();
    KFlyingCut::current()->updatePreview();
}

// The stored positions are machine coordinates, so the zero is subtracted as in pullOut(). Any
// platform other than 1 uses the second position.
void CProcessAction::moveToMarkLocatePos()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const QPointF zero = manager->getRelZero();
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    if (KCutter::instance()->getCurPlatNo() == 1)
        manager->moveTo(platform->locPosAbsX() - zero.x(), platform->locPosAbsY() - zero.y());
    else
        manager->moveTo(platform->locPosAbsX2() - zero.x(), platform->locPosAbsY2() - zero.y());
}

// The caller passes a target for each head and this function picks who moves: with isZero set both
// heads go to their targets, otherwise only the head in use. A machine with a single head axis
// moves it only when isZero is false, to the target of the platform in use.
void CProcessAction::moveHeads(double target1, double target2, bool isZero)
{
    const CHardwareConfig *hw = CHardwareConfig::instance();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    const KCutter *cutter = KCutter::instance();
    // Two heads: X2 and Y2 carry them in machine type 2, Z and Z2 otherwise.
    const bool twoHeadAxes = hw->axisCtrlMode() == 2;
    if (twoHeadAxes || hw->useDoubleHeadCut()) {
        const int axis1 = twoHeadAxes ? AxisX2 : AxisZ;
        const int axis2 = twoHeadAxes ? AxisY2 : AxisZ2;
        if (isZero) {
            card->MoveAxis(axis1, target1);
            card->MoveAxis(axis2, target2);
        } else if (cutter->getCurCutHeadNo() == 1) {
            card->MoveAxis(axis1, target1);
        } else {
            card->MoveAxis(axis2, target2);
        }
        return;
    }
    if (!isZero)
        card->MoveAxis(AxisZ, cutter->getCurPlatNo() == 1 ? target1 : target2);
}

void CProcessAction::moveToHeadHeight(bool isZero)
{
    if (!CHardwareConfig::instance()->haveAxisZ())
        return;
    // The focus offset is added to the head height, so a height of 40 and an offset of 1.5 send
    // the axis to 41.5. getThicknessFocusOffset() measures by the reverse sum.
    const double focusOffset = CUserParaConfig::instance()->focusOffset();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    moveHeads(camera->headHeight() + focusOffset, camera->headHeight2() + focusOffset, isZero);
}

void CProcessAction::moveToZFCC()
{
    const CHardwareConfig *hw = CHardwareConfig::instance();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    // A two-platform machine with a camera axis focuses the camera on Z2.
    if (hw->axisCtrlMode() == 1 && hw->haveCCDAxis() && hw->haveAxisZ2()) {
        CMotionControlManager::instance()->card()->MoveAxis(
            AxisZ2, KCutter::instance()->getCurPlatNo() == 1 ? camera->ZFCC() : camera->ZFCC2());
        return;
    }
    // The camera focus heights are used as they are, without the focus offset that the head height
    // gets.
    if (hw->haveAxisZ())
        moveHeads(camera->ZFCC(), camera->ZFCC2(), false);
}

void CProcessAction::getThicknessFocusOffset()
{
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    double z = 0.0, w = 0.0;
    if (!CMotionControlManager::instance()->getPosition(nullptr, nullptr, &z, &w)) {
        qWarning().noquote() << tr("读取Z轴位置失败，不能测量厚度");
        return;
    }
    double offset;
    // The offset is the distance of the head in use from its stored height: Z at 41.5 and a height
    // of 40 give 1.5. On machine type 2 the second head is read from the fourth position value, w,
    // instead of z.
    if (CHardwareConfig::instance()->axisCtrlMode() == 2)
        offset = cutter->getCurCutHeadNo() == 1 ? z - camera->headHeight() : w - camera->headHeight2();
    else
        offset = z - (cutter->getCurPlatNo() == 1 ? camera->headHeight() : camera->headHeight2());
    CUserParaConfig::instance()->setFocusOffset(offset);
}

void CProcessAction::moveThicknessFocusOffse()
{
    const CHardwareConfig *hw = CHardwareConfig::instance();
    if (CGlobalParameter::instance()->noUseAxisZ() || !hw->haveAxisZ())
        return;
    const double focusOffset = CUserParaConfig::instance()->focusOffset();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (hw->axisCtrlMode() == 2) {
        if (cutter->getCurCutHeadNo() == 1)
            manager->moveToAxis(AxisX2, camera->headHeight() + focusOffset);
        else
            manager->moveToAxis(AxisY2, camera->headHeight2() + focusOffset);
        return;
    }
    // Only the first head's axis measures and moves here.
    manager->moveToAxis(AxisZ, focusOffset + (cutter->getCurPlatNo() == 1 ? camera->headHeight() : camera->headHeight2()));
}

// Runs on the worker before the cut and must succeed for the run to go on. It settles the
// selection first, then counts what will be cut, since the count, the range test and the later
// checks all depend on it.
bool CProcessAction::dataCheck()
{
    CGlobalParameter *global = CGlobalParameter::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    if (global->noAllProcess()) {
        dispatch->reset();
        dispatch->selectAll();
    } else {
        CDataModelManger::instance()->clearCutted();
    }

    const bool mixCut = global->mixCut();
    const KFlyingCut *fly = KFlyingCut::current();
    const bool fly2D = fly->usePlatFly() && fly->flyCutType() == 1;
    bool cutHeadMode = false;
    int count = 0;
    bool outOfRange = false;
    if (mixCut) {
        // The mode was set by runProcess() just before it started the worker, so it tells which
        // head this layer belongs to.
        cutHeadMode = KCutter::instance()->processMode() == 3;
        countHoles(count, outOfRange, cutHeadMode);
    } else if (fly2D) {
        countHoles(count, outOfRange, false);
    } else {
        // Besides counting, this fills the run list that checkCuttable() reads, so it has to come
        // before that call.
        prepareAllBlocks(count, outOfRange);
    }

    if (count == 0) {
        refuseRun(tr("选择加工的孔为0，请重新选择！"));
        return false;
    }
    if (outOfRange) {
        refuseRun(cutHeadMode ? tr("选择加工的孔超过切割头加工范围") : tr("选择加工的孔超过振镜加工范围"));
        // In a mixed run a refusal must also end the layer loop, which waits for this worker on
        // another thread; otherwise the next layer would start after the message.
        if (mixCut)
            setAbortLayerLoop(true);
        dispatch->reset();
        return false;
    }
    if (!checkCuttable(mixCut, fly2D))
        return false;
    if (global->checkMarkLocBeforeCut()) {
        // A job without marks has nothing to locate and passes.
        if (KJobMarks::current()->haveMark() && !KMarkLocating::current()->isLocated()) {
            refuseRun(tr("勾选了加工前检查定位是否完成，检查未进行定位，不能加工"));
            return false;
        }
    }
    return true;
}

bool CProcessAction::checkCuttable(bool mixCut, bool fly2D)
{
    // The entities this run (or, in a mixed run, any layer of the job) cuts.
    QList<KEntityHandle> entities;
    const LayerParameter *layers = LayerParameter::instance();
    const QList<bool> noCut = layers->noCutTheLayerDirll();
    if (mixCut) {
        for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
            const int layer = entity->layer();
            // All layers are checked, not only the one about to run, so a bad barcode on layer 5
            // stops the job before layer 1 is cut.
            if (layer >= 1 && layer <= blockGroups && !noCut.value(layer))
                entities << entity;
        }
    } else if (fly2D) {
        for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
            // Groups are taken whatever their own layer says, as in countHoles(), because the
            // barcode search looks into their members.
            if (entity->type() == KEntity::Group || !noCut.value(entity->layer()))
                entities << entity;
        }
    } else {
        entities = CDataModelManger::instance()->runBlockGrids[0].allEntities();
    }

    for (const KEntityHandle &entity : entities) {
        if (holdsFailedBarcode(*entity)) {
            qWarning().noquote() << tr("条码生成失败，不能加工");
            refuseRun(tr("条码生成失败，不能加工"));
            if (mixCut)
                setAbortLayerLoop(true);
            return false;
        }
    }
    if (!mixCut)
        return true;

    const QList<int> modes = layers->processMode();
    int failed = 0;
    for (const KEntityHandle &entity : entities) {
        // Kerf compensation concerns only the layers of mode 3. The paths are built here in
        // advance, so that a failure shows before the cut instead of in the middle of it.
        if (modes.value(entity->layer()) == 3)
            failed += failedCompensations(entity);
    }
    if (failed == 0)
        return true;
    qWarning().noquote() << tr("补偿失败，不能加工") << failed;
    refuseRun(tr("补偿失败，不能加工"));
    setAbortLayerLoop(true);
    return false;
}

bool CProcessAction::prepareAllBlocks(int &count, bool &outOfRange)
{
    return fillRunList(count, outOfRange, 0, true);
}

bool CProcessAction::prepareLayerBlocks(int &count, int layerIndex)
{
    // The range answer is dropped, because fillRunList() tests the range only for a run over all
    // blocks; a mixed run has its range tested by countHoles().
    bool outOfRange = false;
    return fillRunList(count, outOfRange, layerIndex, false);
}

// Copies one slot of the block grids into run grid 0, keeping only the entities this run cuts. The
// run list is emptied before the slot is checked, so a wrong slot leaves an empty list and never
// the one of the run before.
bool CProcessAction::fillRunList(int &count, bool &outOfRange, int slot, bool allBlocks)
{
    count = 0;
    outOfRange = false;
    CDataModelManger *model = CDataModelManger::instance();
    // The block lists are not rewritten while the run copies them.
    QMutexLocker lock(&model->blockListMutex());
    KBlockGrid &run = model->runBlockGrids[0];
    run.clear();
    setFirstBlockCentre(QPointF());
    if (slot < 0 || slot >= blockGroups)
        return false;
    const KBlockGrid &source = model->blockGrids[size_t(slot)];
    run.blockWidth = source.blockWidth;
    run.blockHeight = source.blockHeight;
    run.rows = source.rows;
    run.cols = source.cols;

    const SectionFilter section;
    // Flying runs keep blocks that end up without entities, other runs drop them. The layer is the
    // slot plus one: slot 4 asks for the mode of layer 5.
    const bool keepEmpty = allBlocks ? KFlyingCut::current()->usePlatFly()
                                     : LayerParameter::instance()->processMode().value(slot + 1) == 1;
    for (const KBlockRecordPtr &block : source.blocks) {
        if (!block)
            continue;
        // Each block gets a new record, so leaving entities out does not touch the source grid,
        // which the next run reads again. The frame is cloned, while the entities are taken over
        // by their handles.
        KBlockRecordPtr runBlock = KBlockRecordPtr::create();
        runBlock->width = block->width;
        runBlock->height = block->height;
        runBlock->rowIndex = block->rowIndex;
        runBlock->colIndex = block->colIndex;
        if (block->frame) {
            const QPointF centre = block->frame->boundingRect().center();
            runBlock->centreX = centre.x();
            runBlock->centreY = centre.y();
            runBlock->frame = block->frame->clone();
        }
        for (const KEntityHandle &entity : block->entities) {
            if (!entity || entity->layer() == 0 || !section.takes(*entity))
                continue;
            // Only a run over all blocks asks whether an entity can be selected; a layer run takes
            // what the layer's grid holds.
            if (allBlocks && !isEntitySelectable(*entity))
                continue;
            runBlock->entities << entity;
        }
        // Entries are counted per block, so an entity listed in two blocks adds 2. What callers
        // need is whether the sum is 0.
        count += runBlock->entities.size();
        if (allBlocks && !outOfRange)
            outOfRange = blockOutOfRange(runBlock->rect(), false);
        if (!runBlock->entities.isEmpty() || keepEmpty)
            run.blocks << runBlock;
    }
    // Taken from the filtered list, so it is the first block that is really run. With no block
    // left it stays at the origin set above.
    if (!run.blocks.isEmpty())
        setFirstBlockCentre(QPointF(run.blocks.first()->centreX, run.blocks.first()->centreY));
    return count > 0;
}

// Sorts the selected entities into one list per layer for the flying plan. Members of a group go
// to the list of the group's layer, whatever their own layer is.
bool CProcessAction::prepareFly2DBlockLists(int &count)
{
    count = 0;
    CDataModelManger *model = CDataModelManger::instance();
    for (QList<KEntityHandle> &list : model->fly2DLayerLists)
        list.clear();
    const KFlyingCut *fly = KFlyingCut::current();
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities()) {
        const int layer = entity->layer();
        if (layer < 1 || layer > blockGroups)
            continue;
        QList<KEntityHandle> &list = model->fly2DLayerLists[size_t(layer - 1)];
        for (const KEntityHandle &piece : groupMembers(entity)) {
            QString message;
            // One unsuitable piece refuses the whole preparation: the list of its layer is
            // emptied, and the false answer tells the caller not to use the lists of the other
            // layers either.
            if (!fly->checkFlyData(piece, message)) {
                refuseRun(message);
                list.clear();
                return false;
            }
            list << piece;
        }
        // Counts selected entities, not pieces, so a group of five adds 1.
        ++count;
    }
    return count > 0;
}

// --- process run -------------------------------------------------------------

namespace {

constexpr int opticalPathOutput = 20;  // "光路切换"
constexpr int markingInPlaceInput = 29; // "打标到位"
constexpr int cuttingInPlaceInput = 30; // "切割到位"
constexpr int layerCount = 13;          // layers 1 to 12 are cut
constexpr int workerStartMs = 20;

// The optical path of a galvo run on a machine of mode 3: switched to the
// galvo unless the marking position is already reached.
void opticalPathToGalvo()
{
    if (CHardwareConfig::instance()->axisCtrlMode() == 3 && !inputActive(markingInPlaceInput))
        CProcessAction::switchOutput(opticalPathOutput, false);
}

// A step of a wait on the GUI thread: its events keep being handled (the
// worker hands its result over through them), also when waits are scaled to
// nothing.
void eventStep()
{
    // When the time scale shrinks the wait to nothing the usual delay would not handle events, so
    // the branch below does it by hand, with a short sleep so that the loop does not take a whole
    // processor core.
    if (KWait::scaled(CAutoRepeatThreadCallback::pollMs) > 0) {
        KCutter::delayMs(CAutoRepeatThreadCallback::pollMs);
        return;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QThread::usleep(200);
}

// The cylinder delays of the vacuum hold-down on the machines that have them.
void cylinderDelay(double ms)
{
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    // The sign of the setting is ignored, so -300 waits 300 ms, and the value is capped because
    // converting a double beyond the int range is undefined.
    if ((mode == 3 || mode == 5) && CUserParaConfig::instance()->useAutoProcess())
        KWait::sleep(int(std::min(std::fabs(ms), double(std::numeric_limits<int>::max()))));
}

} // namespace

// Starts the cut. A single run returns true while the worker is still cutting and is finished by
// onCutFinish(); a mixed run stays here until its last layer has ended. False comes only when the
// mark data is refused.
bool CProcessAction::runProcess()
{
    // The pieces of an array share one locating, so an array keeps the flag as its caller left it.
    if (!arrayProcessMode())
        setNeedLocate(true);
    emit startTime();
    if (!KMarkLocating::current()->markDataCheck())
        return false;

    CGlobalParameter *global = CGlobalParameter::instance();
    KCutter *cutter = KCutter::instance();
    if (!global->mixCut()) {
        opticalPathToGalvo();
        const KFlyingCut *fly = KFlyingCut::current();
        // Mode 2 is the planned flying run, 1 the other flying run and 0 the block run. It must be
        // set before the worker starts, which reads it from there on.
        cutter->setProcessMode(fly->usePlatFly() ? (fly->flyCutType() == 1 ? 2 : 1) : 0);
        startRepeatWorker();
        return true;
    }

    CUserParaConfig *user = CUserParaConfig::instance();
    const KCoilProduction *cap = KCoilProduction::current();
    const bool vacuum = global->useVacuumAdsorb();
    if (vacuum) {
        switchOutput(vacuumOutput, true);
        cylinderDelay(cap->cylinderOnDelay());
    }
    // A refusal of the run before would otherwise end this loop at its first layer.
    setAbortLayerLoop(false);
    bool allPass = true;
    bool anyRun = false;
    bool allFinished = true;
    CDataModelManger *model = CDataModelManger::instance();
    const LayerParameter *layers = LayerParameter::instance();
    const QList<bool> noCut = layers->noCutTheLayerDirll();
    const QList<int> modes = layers->processMode();
    const bool byLayer = global->useBlockCutByLayer();
    for (int i = 1; i < layerCount; ++i) {
        if (noCut.value(i))
            continue;
        const size_t slot = size_t(i - 1);
        const int mode = modes.value(i);
        bool lastPass = false;
        int count = 0;
        switch (mode) {
        case 1:
            cutter->setFlyLayer(i);
            // Inside the switch this goes on with the next layer, so a layer without data starts
            // no worker and is not counted as a run.
            if (model->blockGrids[slot].blocks.isEmpty())
                continue;
            cutter->setProcessMode(1);
            prepareLayerBlocks(count, i - 1);
            lastPass = true;
            break;
        case 2:
            cutter->setFly2DPlanIndex(i - 1);
            if (model->fly2DLayerLists[slot].isEmpty())
                continue;
            cutter->setProcessMode(2);
            break;
        case 3:
            cutter->setBufferedRunLayer(i);
            if (model->contourLayerLists[slot].isEmpty())
                continue;
            cutter->setProcessMode(3);
            break;
        case 0:
            // Without cutting by layer, grid 0 stands for the block layers together and runs once:
            // with layers 1, 2 and 4 in mode 0, layer 1 cuts it, allPass then drops and layers 2
            // and 4 are passed over. With cutting by layer each of them runs its own grid.
            if (byLayer ? model->blockGrids[slot].blocks.isEmpty()
                        : !allPass || model->blockGrids[0].blocks.isEmpty())
                continue;
            lastPass = !byLayer;
            cutter->setProcessMode(0);
            prepareLayerBlocks(count, byLayer ? i - 1 : 0);
            break;
        default:
            break;
        }
        if (mode == 0 || mode == 1 || mode == 2)
            opticalPathToGalvo();
        else if (mode == 3 && !inputActive(cuttingInPlaceInput))
            switchOutput(opticalPathOutput, true);
        // Set by dataCheck() on the worker of an earlier layer, whose refusal holds for the whole
        // job.
        if (abortLayerLoop()) {
            allFinished = false; // the layers left are not cut
            break;
        }
        startRepeatWorker();
        // The worker blocks in its result signal until this thread takes it, so the loop has to
        // handle events; a plain wait would never end.
        while (repeatWorker->isRunning())
            eventStep();
        anyRun = true;
        // One failed layer spoils the whole piece, but the loop goes on with the next layer unless
        // the abort or the stop flag is set.
        allFinished = allFinished && repeatWorker->lastResult() == CAutoRepeatThreadCallback::RunFinished;
        if (lastPass)
            allPass = false;
        if (processStopRequested())
            break;
    }

    if (vacuum) {
        switchOutput(vacuumOutput, false);
        cylinderDelay(cap->cylinderOffDelay());
    }
    if (global->autoPullout() && !user->useAutoProcess())
        pullOut();
    // anyRun guards the case where all layers were passed over: allFinished would still be true
    // then, and a piece nobody cut would be counted.
    const bool completed = !processStopRequested() && anyRun && allFinished;
    // A production or a test cut decides for itself when the machine is idle again, so the
    // buttons, the lamps and the finish message are left to it.
    if (!user->useAutoProcess() && !CutTest::instance()->testCut()) {
        KActionDispatch::instance()->reset();
        emit stopTotalTime();
        returnToIdle();
        // A loop that cut nothing, or a layer that failed, is not finished.
        if (completed) {
            emit processFinished();
            switchOutput(cutFinishedOutput, true);
        }
    }
    countFinishedCut(completed, processStopRequested() ? RunStoppedEnd : RunFailedEnd);
    return true;
}

void CProcessAction::countFinishedCut(bool completed, UnfinishedEnd end)
{
    // Stopped before the beep, so the delay of the buzzer is not added to the shown cutting time.
    if (m_processTimer)
        m_processTimer->stop();
    // Only a piece that was cut whole is a piece: a stopped or failed run is
    // logged as what it was.
    if (!completed) {
        if (end == RunStoppedEnd)
            qInfo().noquote() << tr("加工已停止，未计入加工数量");
        else
            qWarning().noquote() << tr("加工未完成，未计入加工数量");
        return;
    }
    CUserParaConfig *user = CUserParaConfig::instance();
    user->setCutCount(user->cutCount() + 1);
    if (CGlobalParameter::instance()->beepOnCutFinished()) {
        switchOutput(buzzerOutput, true);
        KCutter::delayMs(finishBeepMs);
        switchOutput(buzzerOutput, false);
    }
}

void CProcessAction::startRepeatWorker()
{
    m_testCutRun = CutTest::instance()->testCut();
    setCutRunning(true);
    setCutSucceeded(true);
    // Starting a thread that still runs does nothing, so the run before must be waited out, with
    // events handled because it may still be handing over its result.
    if (repeatWorker->isRunning() && !repeatWorker->waitHandlingEvents(workerEndBoundMs))
        qWarning().noquote() << tr("加工线程未能在10秒内结束");
    repeatWorker->start();
    emit process();
    setStartBtn(false);
    setStopBtn(!m_testCutRun);
    // An automatic production starts its block runs while paused too (it
    // pauses only the cutter): the paused buttons stay, or nothing could
    // continue the held cutter.
    const bool paused = KCutter::instance()->isPaused();
    setPauseBtn(!paused);
    setContinueBtn(paused);
    KWait::sleep(workerStartMs);
}

void CProcessAction::setRunControlsEnabled(bool enabled)
{
    setEnableProcessBtnCtrl(enabled);
    setEnableMarkLocateBtnCtrl(enabled);
    LayerParameter *layers = LayerParameter::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    if (!enabled) {
        // Only the first call to lock saves the editing states. A second one would find both
        // already false and save that, and the editing would stay locked after the run.
        if (!m_editingLocked.exchange(true)) {
            m_layerEditing = layers->ctrlEnable();
            m_globalEditing = global->ctrlEnable();
        }
        layers->setCtrlEnable(false);
        global->setCtrlEnable(false);
    } else if (m_editingLocked.exchange(false)) {
        // What comes back is the state before the run, not simply true: layer settings that were
        // locked before stay locked.
        layers->setCtrlEnable(m_layerEditing);
        global->setCtrlEnable(m_globalEditing);
    }
}

// Also called for a start that was declined before any run locked the editing; the saved states
// are then left alone, because setRunControlsEnabled() restores them only after a lock.
void CProcessAction::returnToIdle()
{
    setLamps(false, false, true);
    setStartBtn(true);
    setStopBtn(false);
    setPauseBtn(false);
    setContinueBtn(false);
    setRunControlsEnabled(true);
}
