#include "process/CProcessAction.h"

#include "app/KMessageBox.h"
#include "app/TMessageBox.h"
#include "common/KWait.h"
#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "flycut/Fly2DCutPara.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/CutTest.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "layers/LayerParameter.h"
#include "documents/KDocumentManager.h"
#include "automation/CapPara.h"
#include "editor/KActionDispatch.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityBarcode.h"
#include "vision/CMarkLocatorAction.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TAxisType.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

#include <cmath>

namespace {

// Writes an atomic flag and tells whether it changed.
bool store(std::atomic<bool> &flag, bool value)
{
    return flag.exchange(value) != value;
}

constexpr int limitAlarmShowMs = 1500;
constexpr int buzzerOutput = 3;       // "蜂鸣器"
constexpr int vacuumOutput = 4;       // "真空吸附"
constexpr int cutFinishedOutput = 19; // "切割完成"
constexpr int doorInput = 3;          // "安全门"
constexpr int curtainInput = 2;       // "安全光栅"

const QString zeroTime = QStringLiteral("00:00:00.00");
// QTime's own format: after the point it repeats minute and second unpadded.
const QString timeFormat = QStringLiteral("hh:mm:ss.ms");

// Stores a text under its mutex and tells whether it changed.
bool storeText(QMutex &mutex, QString &field, const QString &value)
{
    QMutexLocker lock(&mutex);
    if (field == value)
        return false;
    field = value;
    return true;
}

// Whether an input function is wired and active.
bool inputActive(int function)
{
    bool status = false, valid = false;
    CMotionControlManager::instance()->getGpioInCustom(CHardwareConfig::instance()->gpioInput().value(function, -1),
                                                       status, valid);
    return valid && status;
}

// A modal warning with an empty title and the one button "确定".
void refuse(const QString &text)
{
    KMessageBox::instance()->qmlWarning(text);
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
        if (reply.trimmed().toDouble() == 0.0)
            return false;
    }
    return true;
}

constexpr int blockGroups = 12;
constexpr double cutPathTolerance = 0.0001;

// A barcode whose encoding failed, the entity itself or one inside its groups.
bool holdsFailedBarcode(const KEntity &entity)
{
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

// Pieces of the entity whose kerf compensation fails when the cut path is built.
int failedCompensations(const KEntityHandle &entity)
{
    int failed = 0;
    for (const KEntityHandle &piece : flattenEntity(entity)) {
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
        const CapPara *cap = CapPara::instance();
        m_active = CHardwareConfig::instance()->axisCtrlMode() == 2 && CUserParaConfig::instance()->useAutoProcess()
                   && cap->multSectionCut() != 0;
        m_section = cap->currentSectionNo + 1;
    }
    bool takes(const KEntity &entity) const { return !m_active || entity.module() == m_section; }

private:
    bool m_active = false;
    double m_section = 0;
};

// The entity itself, or the members of a group with nested groups opened.
QList<KEntityHandle> groupMembers(const KEntityHandle &entity)
{
    if (entity->type() != KEntity::Group)
        return {entity};
    QList<KEntityHandle> members;
    for (const KEntityHandle &member : entity->flattenChildren()) {
        if (member)
            members += groupMembers(member);
    }
    return members;
}

} // namespace

CProcessAction::CProcessAction(QObject *parent)
    : QObject(parent),
      m_processTimes(zeroTime),
      m_totalProcessTimes(zeroTime),
      m_totalTimer(new QTimer(this)),
      m_totalElapsed(0, 0),
      m_runElapsed(0, 0),
      m_processTimer(new QTimer(this))
{
    m_totalTimer->setObjectName(QStringLiteral("totalTimer"));
    m_totalTimer->setInterval(timeTickMs);
    m_processTimer->setObjectName(QStringLiteral("processTimer"));
    m_processTimer->setInterval(timeTickMs);
}

CProcessAction *CProcessAction::instance()
{
    static CProcessAction action;
    return &action;
}

QString CProcessAction::processTimes() const
{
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

void CProcessAction::setUseCcdZero(bool value)
{
    if (store(m_useCcdZero, value))
        emit useCcdZeroChanged();
}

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
    connect(this, &CProcessAction::processFinished, this, &CProcessAction::onProcessFinished, Qt::UniqueConnection);
}

void CProcessAction::release()
{
    delete m_processTimer;
    m_processTimer = nullptr;
    delete m_totalTimer;
    m_totalTimer = nullptr;
}

void CProcessAction::stopMove(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
}

void CProcessAction::moveToHeadHeight(bool isZero)
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (!hw->haveAxisZ())
        return;
    const double focusOffset = CUserParaConfig::instance()->focusOffset();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double head1 = camera->headHeight() + focusOffset;
    const double head2 = camera->headHeight2() + focusOffset;
    HIMCCBase *card = CMotionControlManager::instance()->card();
    KCutter *cutter = KCutter::instance();

    // Two heads: X2 and Y2 carry them in machine type 2, Z and Z2 otherwise.
    const bool twoHeadAxes = hw->axisCtrlMode() == 2;
    if (twoHeadAxes || hw->useDoubleHeadCut()) {
        const int axis1 = twoHeadAxes ? AxisX2 : AxisZ;
        const int axis2 = twoHeadAxes ? AxisY2 : AxisZ2;
        if (isZero) {
            card->MoveAxis(axis1, head1);
            card->MoveAxis(axis2, head2);
        } else if (cutter->getCurCutHeadNo() == 1) {
            card->MoveAxis(axis1, head1);
        } else {
            card->MoveAxis(axis2, head2);
        }
        return;
    }
    if (!isZero)
        card->MoveAxis(AxisZ, cutter->getCurPlatNo() == 1 ? head1 : head2);
}

void CProcessAction::onProcMotionLimitAlarm(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
    const QString text = tr("%1轴移动过程中碰到极限了，停止运动").arg(nAxis);
    qInfo().noquote() << text;
    KMessageBox::instance()->timedWarning(text, limitAlarmShowMs);
}

void CProcessAction::switchOutput(int function, bool on)
{
    CMotionControlManager::instance()->setGpioOutCustom(CHardwareConfig::instance()->gpioOutput().value(function, -1),
                                                        on);
}

void CProcessAction::setLamps(bool red, bool green, bool yellow)
{
    switchOutput(0, red);
    switchOutput(2, green);
    switchOutput(1, yellow);
}

bool CProcessAction::checkBeforeStart()
{
    // A start while the emergency stop is pressed would run the machine as
    // soon as the start input comes.
    if (!emergencyStopCtrl()) {
        refuse(tr("急停按下，不能加工！"));
        return false;
    }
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
    if (CUserParaConfig::instance()->checkProcessFinishHome() && !axesHomed()) {
        refuse(tr("回零没有完成，不能加工！"));
        return false;
    }
    if (global->opticalGrating() && inputActive(curtainInput)) {
        refuse(tr("光栅打开不能加工"));
        return false;
    }
    if (global->mixCut()) {
        if (!CDataModelManger::instance()->dataReady()) {
            refuse(tr("混合加工模式下没有生成数据,不能加工!"));
            return false;
        }
        return true;
    }
    Fly2DCutPara *fly = Fly2DCutPara::instance();
    if (!(fly->usePlatFly() && fly->flyCutType() == 1)) {
        if (!CDataModelManger::instance()->splitBlockModel()) {
            refuse(tr("不是块模式不能加工！"));
            return false;
        }
        return true;
    }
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
    setProcessStopRequested(false);
    setNeedLocate(true);
    if (!checkBeforeStart())
        return;
    setLamps(false, true, false);
    switchOutput(cutFinishedOutput, false);
    emit startTotalTime();
}

void CProcessAction::stopProcess()
{
    emit stopTotalTime();
    setProcessStopRequested(true);
    KCutter *cutter = KCutter::instance();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    cutter->setPause(false);
    locator->setPause(false);
    locator->stopRequested = true;
    cutter->stop();
    setStartBtn(true);
    setStopBtn(false);
    setPauseBtn(false);
    setContinueBtn(false);
    setEnableProcessBtnCtrl(true);
    setEnableMarkLocateBtnCtrl(true);
    CMotionControlManager::instance()->applyMotorPara(3);
    setLamps(false, false, true);
}

void CProcessAction::pauseProcess()
{
    KCutter::instance()->setPause(true);
    CMarkLocatorAction::instance()->setPause(true);
    setStartBtn(false);
    if (!CutTest::instance()->testCut())
        setStopBtn(true);
    setPauseBtn(false);
    setContinueBtn(true);
    setLamps(false, false, true);
}

void CProcessAction::resumeProcess()
{
    KCutter::instance()->setPause(false);
    CMarkLocatorAction::instance()->setPause(false);
    setStartBtn(false);
    if (!CutTest::instance()->testCut())
        setStopBtn(true);
    setPauseBtn(true);
    setContinueBtn(false);
    setLamps(false, true, false);
}

void CProcessAction::repeatFinished(int nResult)
{
    setCutSucceeded(nResult == 0);
    setCutRunning(false);
}

void CProcessAction::onCutFinish(int nResult)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    CUserParaConfig *user = CUserParaConfig::instance();
    const bool mixCut = global->mixCut();
    if (!mixCut) {
        if (m_processTimer)
            m_processTimer->stop();
        user->setCutCount(user->cutCount() + 1);
        if (global->beepOnCutFinished()) {
            switchOutput(buzzerOutput, true);
            KCutter::delayMs(finishBeepMs);
            switchOutput(buzzerOutput, false);
        }
    }
    if (!arrayProcessMode() && !mixCut && !user->useAutoProcess())
        emit stopTotalTime();
    setCutSucceeded(nResult == 0);
    setCutRunning(false);
    if (nResult == 0 && !arrayProcessMode() && !mixCut && global->autoPullout())
        pullOut();
}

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
    const qint64 limitMs = qint64(CHardwareConfig::instance()->returnHomeTimeOut()) * 1000;
    const int secondMotor = KCutter::instance()->getCurPlatNo() == 2 ? 4 : 2;
    // The limit counts the waits themselves, so the time scale shortens it too.
    bool inPlace = false;
    for (qint64 waited = 0;; waited += pulloutPollMs) {
        if (manager->isPlacePos(1) && manager->isPlacePos(secondMotor)) {
            inPlace = true;
            break;
        }
        if (waited >= limitMs)
            break;
        KWait::eventLoop(pulloutPollMs);
    }
    if (!inPlace)
        qInfo().noquote() << tr("切割完成回下料位超时退出");
    manager->applyMotorPara(3);
    CutTest *test = CutTest::instance();
    if (test->testCut())
        test->setPulloutFinsh(true);
}

void CProcessAction::onInPlaceTimeout()
{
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
    setProcessTimes(zeroTime);
    m_runElapsed = QTime(0, 0);
    if (m_processTimer)
        m_processTimer->start(timeTickMs);
}

void CProcessAction::onStartTotalTime()
{
    setTotalProcessTimes(zeroTime);
    m_totalElapsed = QTime(0, 0);
    if (m_totalTimer)
        m_totalTimer->start(timeTickMs);
}

void CProcessAction::updateTime()
{
    m_runElapsed = m_runElapsed.addSecs(1);
    setProcessTimes(m_runElapsed.toString(timeFormat));
}

void CProcessAction::updateTotalTime()
{
    m_totalElapsed = m_totalElapsed.addSecs(1);
    setTotalProcessTimes(m_totalElapsed.toString(timeFormat));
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

void CProcessAction::moveToPosLimitW()
{
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    // Towards the negative end when exactly one of "positive scale" and "not
    // reversed" holds; the positive run is the other way.
    const bool negativeFlag = (motor->measurePrecisionW() > 0) != !motor->jogDirectReverseW();
    const bool positive = !negativeFlag;
    CMotionControlManager::instance()->card()->JogAxis(AxisW, positive);
    const QString label = CHardwareConfig::instance()->haveCCDAxis() ? QStringLiteral("Y2") : QStringLiteral("W");
    qInfo().noquote() << label + (positive ? tr("轴往正方向移动") : tr("轴往负方向移动"));
}

bool CProcessAction::blockOutOfRange(const QRectF &rect, bool cutHeadMode)
{
    const QRectF r = rect.normalized();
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
        const double offsetY = platform->cutHeadOffsetY();
        (offsetY < 0 ? bottom : top) -= offsetY;
        const double offsetX = platform->cutHeadOffsetX();
        const int zeroIndex = platform->platfromZeroIndex();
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
    const bool splitByHead = CGlobalParameter::instance()->mixCut() && CHardwareConfig::instance()->axisCtrlMode() == 3;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        const int layer = entity->layer();
        if (entity->type() != KEntity::Group && noCut.value(layer))
            continue;
        if (splitByHead && (modes.value(layer) == 3) != cutHeadMode)
            continue;
        ++count;
        if (!outOfRange)
            outOfRange = blockOutOfRange(entity->boundingRect(), cutHeadMode);
    }
}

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
    Fly2DCutPara *fly = Fly2DCutPara::instance();
    const bool fly2D = fly->usePlatFly() && fly->flyCutType() == 1;
    bool cutHeadMode = false;
    int count = 0;
    bool outOfRange = false;
    if (mixCut) {
        cutHeadMode = KCutter::instance()->processMode() == 3;
        countHoles(count, outOfRange, cutHeadMode);
    } else if (fly2D) {
        countHoles(count, outOfRange, false);
    } else {
        prepareAllBlocks(count, outOfRange);
    }

    if (count == 0) {
        refuseRun(tr("选择加工的孔为0，请重新选择！"));
        return false;
    }
    if (outOfRange) {
        refuseRun(cutHeadMode ? tr("选择加工的孔超过切割头加工范围") : tr("选择加工的孔超过振镜加工范围"));
        if (mixCut)
            setAbortLayerLoop(true);
        dispatch->reset();
        return false;
    }
    if (!checkCuttable(mixCut, fly2D))
        return false;
    if (global->checkMarkLocBeforeCut()) {
        const CMarkLocatorAction *locator = CMarkLocatorAction::instance();
        if (locator->haveMark() && !locator->isLocated()) {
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
            if (layer >= 1 && layer <= blockGroups && !noCut.value(layer))
                entities << entity;
        }
    } else if (fly2D) {
        for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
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
    bool outOfRange = false;
    return fillRunList(count, outOfRange, layerIndex, false);
}

bool CProcessAction::fillRunList(int &count, bool &outOfRange, int slot, bool allBlocks)
{
    count = 0;
    outOfRange = false;
    CDataModelManger *model = CDataModelManger::instance();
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
    const bool keepEmpty = allBlocks ? Fly2DCutPara::instance()->usePlatFly()
                                     : LayerParameter::instance()->processMode().value(slot + 1) == 1;
    for (const KBlockRecordPtr &block : source.blocks) {
        if (!block)
            continue;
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
            if (allBlocks && !isEntitySelectable(*entity))
                continue;
            runBlock->entities << entity;
        }
        count += runBlock->entities.size();
        if (allBlocks && !outOfRange)
            outOfRange = blockOutOfRange(runBlock->rect(), false);
        if (!runBlock->entities.isEmpty() || keepEmpty)
            run.blocks << runBlock;
    }
    if (!run.blocks.isEmpty())
        setFirstBlockCentre(QPointF(run.blocks.first()->centreX, run.blocks.first()->centreY));
    return count > 0;
}

bool CProcessAction::prepareFly2DBlockLists(int &count)
{
    count = 0;
    CDataModelManger *model = CDataModelManger::instance();
    for (QList<KEntityHandle> &list : model->fly2DLayerLists)
        list.clear();
    Fly2DCutPara *fly = Fly2DCutPara::instance();
    for (const KEntityHandle &entity : KDocumentManager::instance()->selectedEntities()) {
        const int layer = entity->layer();
        if (layer < 1 || layer > blockGroups)
            continue;
        QList<KEntityHandle> &list = model->fly2DLayerLists[size_t(layer - 1)];
        for (const KEntityHandle &piece : groupMembers(entity)) {
            QString message;
            if (!fly->checkFlyData(piece, message)) {
                refuseRun(message);
                list.clear();
                return false;
            }
            list << piece;
        }
        ++count;
    }
    return count > 0;
}
