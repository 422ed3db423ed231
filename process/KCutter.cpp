/*
 * Runs a cutting job on its own thread and drives the card, scanner, axes, lasers and beep around
 * it. startCut records that a run has begun and starts the thread; run shifts the card's zero,
 * hands over to the mode chosen by m_processMode, restores the zero and reports through
 * finishedCut. The modes share the stop flag, the pause state, the last layer set up and the count
 * of marked passes, without which no run counts as completed. In a block run the path goes from
 * cutLayer through markLayer to markBlockEntities, where PieceMarker maps each point before the
 * scanner gets it. init must come before a two-axis run, as it creates the managers.
 */
#include "process/KCutter.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "common/SaturatedInt.h"
#include "common/TMessageBox.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/EntitySplineFit.h"
#include "entities/KCutPath.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KPathSegment.h"
#include "geometry/MarkTransformContext.h"
#include "interpolation/program/KInterpolation.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockRecord.h"
#include "jobedit/KCoilProduction.h"
#include "jobedit/KFlyingCut.h"
#include "jobedit/KJobMarks.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CInputCheckCallback.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/KCardLink.h"
#include "motion/KLiveImageMode.h"
#include "process/GalvoDirectionTest.h"
#include "motion/ScannerLifecycle.h"
#include "motion/TScanMarkPara.h"
#include "process/BufferedCutStream.h"
#include "process/CProcessAction.h"
#include "process/ElfVersionNote.h"
#include "process/EntityPointCorrection.h"
#include "flyscan/CDrillProgram.h"
#include "flyscan/TArcInfo.h"
#include "flyscan/TDevicePara.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TLayersPara.h"
#include "process/KFly2DManagers.h"
#include "process/KMarkLocating.h"
#include "process/KTwoPlatformProduction.h"
#include "process/StartPointShift.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"

#include <QDate>
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDebug>
#include <QString>
#include <QTimer>
#include <climits>
#include <cstdarg>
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
// Like galvoPathInput this is a position in the configured list gpioInput(), not a port number; a
// list too short for it gives port -1.
constexpr int cutHeadPathInput = 30; // "切割到位"
// Card axes: the focus axes of machine mode 2, and the second Y drive.
constexpr int focusAxis1 = 5;
constexpr int focusAxis2 = 6;
constexpr int secondYDrive = 4;
// A user velocity of this size means the card does not track it.
constexpr qint64 untrackedVelocity = 100000000;
// Used by the destructor and by release. The text that release logs names 10 seconds, so the two
// have to change together.
constexpr int releaseWaitMs = 10000;
constexpr int blockCentreTimeoutMs = 10000;
constexpr int mopaFiberLaser = 5; // the laser type that takes a burst count
constexpr int opticalPathSettleMs = 50; // also the pause before a new locating
constexpr int cameraMoveSettleMs = 100; // after each move of the synchronous locating

// Judged by the layer of the top-level entity; the pieces inside a container are not looked at.
// cutLayer uses the count to skip a layer and markLayerCounted to add up the passes.
qint64 entitiesOnLayer(const KBlockRecord &block, int k)
{
    qint64 n = 0;
    for (const KEntityHandle &entity : block.entities)
        n += entity && entity->layer() == k ? 1 : 0;
    return n;
}

// Ticks of the beep: process-wide, so the sound keeps its rhythm across timers.
std::atomic<int> beepTicks{0};

// The bytes are read as UTF-8 because translated formats are passed through formatC in that
// encoding.
QString fromC(const std::string &s)
{
    return QString::fromUtf8(s.c_str());
}

// The first-pulse set-up on the card: with ramp the widths in percent of the
// pulse period, else the ramp off and closed; spwm is the pulse line of each.
void sendFirstPulse(HIMCCBase *card, bool ramp, double initPercent, double stepPercent, const QString &spwm)
{
    // Sent in both cases, since the widths are set between OPEN and the pulse line. Switching off
    // therefore opens, writes zeros, sends the pulse line and closes again.
    card->SendCommand(QStringLiteral("SPWM FPS OPEN"));
    if (ramp) {
        card->SendCommand(fromC(formatC("SPWM FPS %.3f,%.3f", initPercent, stepPercent)));
        card->SendCommand(spwm);
    } else {
        card->SendCommand(QStringLiteral("SPWM FPS 0,0"));
        card->SendCommand(spwm);
        card->SendCommand(QStringLiteral("SPWM FPS CLOSE"));
    }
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
        // The test comes before the multiplication, because an overflow of a signed number is
        // undefined. Past the range the value stays at the maximum, whose negative still fits.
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
    // The reply "V:1200,USR:1198" gives 1200 and 1198: the reading of each number stops at the
    // first character that is not a digit.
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
    // Sender and receiver are both the cutter, which lives in the thread that created it. Emitted
    // on the run's thread, the two signals are therefore queued to that thread, where the timer
    // may be started and stopped.
    connect(this, &KCutter::stopTimer, this, &KCutter::onStopTimer);
}

KCutter::~KCutter()
{
    // Destroying a running thread aborts the program.
    m_stop = true;
    // The wait is bounded, so a run that hangs in a call to the card does not keep the program
    // from ending forever.
    if (isRunning())
        wait(QDeadlineTimer(releaseWaitMs));
}

KCutter *KCutter::instance()
{
    // Created by the first call and living in that caller's thread, together with its beep timer;
    // the first call therefore has to come from the GUI thread.
    static KCutter cutter;
    return &cutter;
}

// --- properties --------------------------------------------------------------

void KCutter::setMarkList(const QPointF &value)
{
    // QPointF compares with a small tolerance, so a value that differs by rounding alone is
    // neither stored nor announced.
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
    // Emitted after the lock is gone: a slot called directly may read the same property, which
    // would lock up on a mutex that is still held.
    emit(this->*changed)();
}

QString KCutter::text(QMutex &mutex, const QString &field) const
{
    // The copy is made while the lock is held, so a reader on another thread gets either the old
    // text or the new one.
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
    // The exchange returns the old value in one step, so two threads that set the same value at
    // once cause one signal and not two.
    if (m_isContourCut.exchange(value) != value)
        emit isContourCutChanged();
}

// --- lifecycle ---------------------------------------------------------------

void KCutter::init()
{
    // Queued: process control takes the end on the GUI thread, after the run returned.
    connect(this, &KCutter::finishedCut, CProcessAction::instance(), &CProcessAction::onCutFinish,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(this, &KCutter::inPlaceTimeout, this, &KCutter::onInPlaceTimeout, Qt::UniqueConnection);
    connect(this, &KCutter::fly2DHitsLimit, this, &KCutter::onFly2DHitsLimit, Qt::UniqueConnection);
    // The signal is emitted on the run's thread too and is then queued to the cutter's own thread,
    // so the laser may get its power a little after the emit has returned.
    connect(this, &KCutter::setPowerFreq, this, &KCutter::onSetPowerFreq, Qt::UniqueConnection);
    m_curCutHeadNo = 1;
    m_curPlatNo = 1;
    m_curMarkLocPlatNo = 1;
    // The twelve two-axis managers, with the records of plan 0 (layer 1).
    NS_ORV_OFS2::TFlyScanPara scan;
    NS_ORV_OFS2::TLayersPara layers;
    NS_ORV_OFS2::TDevicePara device;
    // Fills the three records before create reads them. Plan 0 stands for layer 1, because
    // Set2DFlyScanPara takes the layer p + 1.
    Set2DFlyScanPara(scan, layers, device, 0);
    KFly2DManagers::current()->create(scan, layers, device);
}

void KCutter::release()
{
    // The cutter is a static object: a run still going at exit must end before it goes.
    m_stop = true;
    if (isRunning() && !wait(QDeadlineTimer(releaseWaitMs)))
        qWarning().noquote() << tr("加工线程未能在10秒内结束");
    // A run that is still going keeps its managers: it may fly with them.
    if (!isRunning())
        KFly2DManagers::current()->destroy();
    // Set to null as well, since a start or stop asked for by a worker may still be queued;
    // onStartTimer and onStopTimer do nothing without a timer.
    delete m_beepTimer;
    m_beepTimer = nullptr;
    m_markProcess.setReleased(true);
}

void KCutter::run()
{
    // The flags and counters of the previous run are reset here, on the new run's own thread;
    // m_markedPasses in particular decides the result at the end.
    m_stop = false;
    m_markedPasses = 0;
    // Taken once per run, so that a later change of the current directory does not move the place
    // where ordinate sets are looked for.
    m_runFolder = QDir::currentPath() + QLatin1Char('/');
    // Makes the first layer send its power and frequency even when it is the layer the previous
    // run ended with.
    m_layerSetupPending = true;
    m_arcStepWarned = false;
    const int axisMode = CHardwareConfig::instance()->axisCtrlMode();
    // A job without marks still needs a transform for its points, so the locator is given a
    // simulated one, with 0 for axis modes 2 and 3 and with 1 for the others.
    if (!KJobMarks::current()->haveMark())
        KMarkLocating::current()->simulationTranPara(axisMode == 2 || axisMode == 3 ? 0 : 1);
    double zeroX = 0.0, zeroY = 0.0;
    // Hands back the card's zero from before the shift. Both values stay 0 when no shift is set,
    // and restoreRunZero then does not write them.
    applyRunZeroOffset(zeroX, zeroY);
    if (m_isContourCut)
        setIsContourCut(false);

    bool completed = false;
    if (m_processMode == 0) {
        completed = runGalvoBlocks();
    } else if (m_processMode == 3) {
        completed = runBufferedMode();
    } else if (m_processMode == 1) {
        // The galvo block run sets this variable to the laser lag time; both flying modes clear
        // it, so that no lag of an earlier run stays on the card.
        CMotionControlManager::instance()->card()->SendCommand(QStringLiteral("I5250=0"));
        completed = runFly1D(m_stop);
    } else {
        CMotionControlManager::instance()->card()->SendCommand(QStringLiteral("I5250=0"));
        completed = runFly2D(m_stop);
    }

    // Reached whatever the mode returned, so a failed or stopped run also gives the card its own
    // zero back.
    restoreRunZero(zeroX, zeroY);
    {
        // A pause still pending at the run's end holds now: nothing marks.
        QMutexLocker lock(&m_holdMutex);
        // Cleared under the lock that setPause takes, so a pause arriving at this moment sees
        // either a run that will still report the hold or no run at all.
        m_inRun = false;
    }
    if (m_pause)
        markHeld();
    // A run that failed, or that cut nothing, is never reported as done:
    // process control would count the piece and pull the material out.
    const int result = m_stop ? RunStopped : completed && m_markedPasses > 0 ? RunCompleted : RunFailed;
    // The stop flag wins: a run stopped during its last pass is reported as stopped even if the
    // mode returned true. A mode that returned true without a marked pass is reported as failed.
    emit finishedCut(result);
    if (result == RunCompleted)
        qInfo().noquote() << tr("切割完成");
    // The flag stays set while no run is going; the next run clears it as its first step.
    m_stop = true;
}

// --- one-axis flying ------------------------------------------------------------

bool KCutter::runFly1D(std::atomic<bool> &stop)
{
    // Only a mixed run chooses its flying layer; any other flies layer 1, not
    // the layer a mixed run left behind (or layer 0, which no operator edits).
    if (!CGlobalParameter::instance()->mixCut())
        m_flyLayer = 1;
    // In a mixed job on axis mode 3 the optical path may still be switched to the cutting head, so
    // the galvo position is waited for first.
    if (CGlobalParameter::instance()->mixCut() && CHardwareConfig::instance()->axisCtrlMode() == 3) {
        const int port = CHardwareConfig::instance()->gpioInput().value(galvoPathInput, -1);
        waitOpticalPathInPlace(stop, port);
        KWait::sleep(opticalPathSettleMs);
    }
    // Lines beyond the field stay marks: the platform carries the field.
    if (HIScanner *scanner = *HIScanner::instance())
        scanner->SetStreamMode(true, true);
    // The flying layer is always flown at layer 1's focus.
    const double layerHeight = LayerParameter::instance()->headHeight().value(1);
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    if (!moveFocus(stop, camera->headHeight() + layerHeight, camera->headHeight2() + layerHeight))
        return false;
    QList<KBlockRecordPtr> blocks;
    int rows = 0, columns = 0;
    {
        CDataModelManger *data = CDataModelManger::instance();
        // The list and its size are copied together under the lock, so rows and columns match the
        // blocks even if the job is planned again during the flight.
        QMutexLocker lock(&data->blockListMutex());
        const KBlockGrid &runList = data->runBlockGrids[0];
        blocks = runList.blocks;
        rows = runList.rows;
        columns = runList.cols;
    }
    KFlyingCut *fly = KFlyingCut::current();
    const bool flown = fly->flyCut(&stop, blocks, rows, columns);
    // Added even when the flight failed. That cannot turn the run into a completed one, because
    // run also asks for a true result.
    m_markedPasses += fly->markedPasses();
    return flown;
}

// --- galvo block run -----------------------------------------------------------

bool KCutter::runGalvoBlocks()
{
    if (HIScanner *scanner = *HIScanner::instance())
        scanner->SetStreamMode(false, true);
    const CGlobalParameter *global = CGlobalParameter::instance();
    CMotionControlManager::instance()->card()->SendCommand(fromC(formatC("I5250=%d", global->laserLagTimeUs())));
    if (global->mixCut() && CHardwareConfig::instance()->axisCtrlMode() == 3) {
        const int port = CHardwareConfig::instance()->gpioInput().value(galvoPathInput, -1);
        if (!waitOpticalPathInPlace(m_stop, port))
            return false;
        KWait::sleep(opticalPathSettleMs);
    }
    LayerParameter *layers = LayerParameter::instance();
    const bool ordinate = layers->useOrdinateCut();
    // With ordinate cutting every block is marked once per parameter set: three sets mean three
    // rounds over the twelve layers. An empty list gives no round, so nothing is marked and the
    // run ends as failed.
    const QStringList sets = ordinate ? layers->ordinateCutFiles() : QStringList();
    if (ordinate && !checkOrdinateCutNames(sets))
        return false;
    const int fileCount = ordinate ? sets.size() : 1;
    const KBlockGrid &runList = CDataModelManger::instance()->runBlockGrids[0];
    // The list may grow while the run goes on: its length is read every turn.
    for (int b = 0; b < runList.blocks.size(); ++b) {
        const KBlockRecordPtr block = runList.blocks.at(b);
        if (!block || block->entities.isEmpty())
            continue;
        // A pause takes hold here, between two blocks; a block that has been begun is marked to
        // its end.
        holdWhilePaused(m_stop);
        if (m_stop)
            return false;
        // The result is not needed: when the move times out it sets the stop flag itself, and the
        // check below ends the run.
        moveToBlockCentre(m_stop, *block, CUserParaConfig::instance()->inPlaceTol(), blockCentreTimeoutMs);
        if (m_stop)
            return false;
        if (global->syncLocatorCut()) {
            // The block's number is passed counting from 1, as the operator sees it. Skip leaves
            // this one block uncut and goes on with the next, while Finish ends the whole run.
            const BlockLocate located = syncLocateBlock(*block, b + 1);
            if (located == BlockLocate::Skip)
                continue;
            if (located == BlockLocate::Finish)
                return false;
        }
        // A block that leaves the field is not begun: no layer of it is marked.
        if (!layerInField(*block, 0))
            return false;
        // The sets are run through inside the block loop, so a block gets all its sets before the
        // axes move on and is positioned just once.
        for (int j = 0; j < fileCount; ++j) {
            if (ordinate && !loadOrdinateCutSet(sets, j))
                return false;
            for (int k = 1; k <= 12; ++k) {
                if (!cutLayer(m_stop, *block, k))
                    return false;
                // Reached after cutLayer has returned true, so the entities of a layer that was
                // broken off do not get the flag from here.
                for (const KEntityHandle &entity : block->entities) {
                    if (entity && entity->layer() == k)
                        entity->setFlag(KEntity::CutDone);
                }
                emit KDrawingView::instance()->notifyUpdate();
                if (m_stop)
                    return false;
            }
        }
    }
    return true;
}

// --- ordinate cutting ----------------------------------------------------------

bool KCutter::checkOrdinateCutNames(const QStringList &names)
{
    // All names are checked before the first block is cut, so a bad name at the end of the list
    // cannot leave a half-cut job. The name later becomes part of a file path.
    for (const QString &name : names) {
        if (!Preferences::isValidSetName(name)) {
            qWarning().noquote() << tr("层参数文件名无效：") + name;
            return false;
        }
    }
    return true;
}

bool KCutter::loadOrdinateCutSet(const QStringList &names, int j)
{
    LayerParameter *layers = LayerParameter::instance();
    const QString name = names.at(j);
    // The job's own copy of the set normally does not exist: that is no failure.
    layers->loadFileLayerParameter(m_runFolder + name + QStringLiteral(".json"));
    // From here on the named set has to be readable: the load from the run's folder above may
    // fail, this one ends the run.
    layers->setCutFileName(name);
    if (!layers->cutConfigFile()) {
        qWarning().noquote() << tr("层参数文件读取失败：") + name;
        return false;
    }
    layers->setOrdinateCutIndex(j);
    // The same layer under another set needs its power and frequency again.
    m_layerSetupPending = true;
    return true;
}

// Puts the camera over the block, recognises its marks and brings the scanner back. Cut means
// located, Skip leaves this block out, and Finish ends the run, on a stop or when the job's marks
// do not suit this way of cutting.
KCutter::BlockLocate KCutter::syncLocateBlock(const KBlockRecord &block, int n)
{
    const KJobMarks *marks = KJobMarks::current();
    const int modules = marks->moduleCount();
    // This way of cutting needs marks and no more than one module. With several modules the text
    // about group locating is shown, whether or not there are marks.
    if (!marks->haveMark() || modules > 1) {
        TMessageBox::warning(QString(), !marks->haveMark() && modules <= 1
                                            ? tr("同步定位切割没有添加Mark点,不能加工！")
                                            : tr("同步定位切割不能使用分组定位"));
        return BlockLocate::Finish;
    }
    // The camera goes over the block once: a retry recognises where it stands.
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    // The refresh index is 0 while the camera travels and goes back to 1 once it stands still and
    // the recognition delay has passed.
    KLiveImageMode::setRefreshIndex(0);
    camera->moveToZFCC();
    KWait::sleep(cameraMoveSettleMs);
    CProcessAction::instance()->cameraMoveToScanner();
    // A negative delay counts by its size and the fraction is dropped: -300.5 waits 300 ms.
    KWait::sleep(int(std::fabs(camera->recognizeDelay())));
    KLiveImageMode::setRefreshIndex(1);
    for (;;) {
        if (recognizeBlockMarks(block, n)) {
            // Takes back the moves made before the loop, the height first and then the scanner
            // over the block, each with its own settling time.
            camera->moveToHeadHeight();
            KWait::sleep(cameraMoveSettleMs);
            CProcessAction::instance()->scannerMoveToCamera();
            KWait::sleep(cameraMoveSettleMs);
            // A stop given during these moves ends the run here, before anything of the block is
            // marked.
            return m_stop ? BlockLocate::Finish : BlockLocate::Cut;
        }
        // With this setting off there is no box, so the run goes on to the next block without an
        // operator; the log names the block left out.
        if (!CGlobalParameter::instance()->syncLocatorFailePause()) {
            qInfo().noquote() << fromC(formatC(tr("同步定位切割识别失败,跳过第%d个块切割").toUtf8().constData(), n));
            return BlockLocate::Skip;
        }
        CProcessAction::setLamps(true, false, false);
        // The beep sounds and the red lamp is lit for as long as the box waits for an answer; the
        // two calls after the box end both.
        emit startTimer();
        const int answer = TMessageBox::warningWithButtons(
            QString(), tr("同步定位切割识别失败,点'是'跳过此次位置切割，点‘否’暂停"), TMessageBox::YesNo);
        CProcessAction::setLamps(false, false, true);
        timeBeep(false);
        // "是", or no box at all: the block is not cut unlocated.
        if (answer != 1)
            return BlockLocate::Skip;
        // Pauses the whole process and holds here. When the operator resumes, the loop recognises
        // the marks again with the camera still over the block.
        CProcessAction::instance()->pauseProcess();
        holdWhilePaused(m_stop);
        if (m_stop)
            return BlockLocate::Finish;
        KWait::sleep(opticalPathSettleMs);
    }
}

bool KCutter::recognizeBlockMarks(const KBlockRecord &block, int n)
{
    return KMarkLocating::current()->syncLocateBlock(block.centreX, block.centreY, n);
}

// Sets up focus, lasers and scanner for layer k of the block and marks it. True also means there
// was nothing to do, so the caller goes on; false ends the run.
bool KCutter::cutLayer(std::atomic<bool> &stop, const KBlockRecord &block, int k)
{
    // Asked before anything moves, so a layer without entities costs neither a focus move nor a
    // new laser set-up.
    if (entitiesOnLayer(block, k) == 0)
        return true;

    const LayerParameter *layers = LayerParameter::instance();
    TScanMarkPara para;
    para.fJumpSpeed = layers->jumpSpeed().value(k);
    para.fMarkSpeed = layers->markSpeed().value(k);
    para.nJumpDelay = layers->jumpDelay().value(k);
    para.nMarkDelay = layers->markDelay().value(k);
    para.nPolygonDelay = layers->polygonDelay().value(k);
    para.nLaserOnDelay = layers->laserOnDelay().value(k);
    para.nLaserOffDelay = layers->laserOffDelay().value(k);
    para.bCornerDelay = layers->enableGvPso().value(k);
    para.nCornerLimit = 0;
    const int power = layers->power().value(k);
    const int freq = layers->freq().value(k);
    const double pulse = layers->pulse().value(k);
    int repeats = layers->repeatCnt().value(k);
    int turns = layers->turnCnt().value(k);

    const CHardwareConfig *hw = CHardwareConfig::instance();
    const int machineMode = hw->axisCtrlMode();
    if (machineMode == 2) {
        KCoilProduction *cap = KCoilProduction::current();
        // In automatic processing the coil production's values take the place of the layer's
        // repeats, turns and mark speed, unless it is told to use the layer's own.
        if (CUserParaConfig::instance()->useAutoProcess() && !cap->useLayerPara()) {
            repeats = cap->repeatCnt();
            turns = cap->turnCnt();
            para.fMarkSpeed = cap->markSpeed();
        }
        // Reports the values really used, whichever source they came from; the speed is cut to a
        // whole number, so 1500.7 is reported as 1500.
        cap->setUsedRunValues(repeats, turns, saturatedInt(std::trunc(para.fMarkSpeed)));
    }

    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double layerHeight = layers->headHeight().value(k);
    const double h1 = camera->headHeight() + layerHeight;
    const double h2 = camera->headHeight2() + layerHeight;
    const bool useZ = !CGlobalParameter::instance()->noUseAxisZ() && hw->haveAxisZ();
    if (useZ && !moveFocus(stop, h1, h2))
        return false;
    // moveFocus also returns true when a stop broke it off, so the flag has to be looked at here.
    if (stop)
        return false;

    // Power, frequency and burst count are sent when the layer changes or a set-up is pending. Two
    // blocks in a row with entities on layer 1 alone send them once.
    if (m_layerSetupPending || k != m_lastSetupLayer) {
        m_layerSetupPending = false;
        m_lastSetupLayer = k;
        setAnalogPower(power);
        emit setPowerFreq(power, freq, 0);
        if (hw->useDoubleLaser())
            emit setPowerFreq(power, freq, 1);
        if (LaserSettingParameter::instance()->laserType() == mopaFiberLaser)
            setBurstNumber(pulse);
    }
    if (HIScanner *scanner = *HIScanner::instance())
        scanner->SetMarkPara(para);

    if (!layers->enablePlatformMove().value(k))
        return markLayerCounted(repeats, turns, stop, block, k);

    // Passes of N repeats, each with the focus one step further down.
    const int perPass = layers->countForPlatformMove().value(k);
    // With no repeats per pass there is no pass to make: nothing is marked or counted, and the run
    // goes on with the next layer.
    if (perPass <= 0)
        return true;
    // Ten repeats at four per pass make three passes of 4, 4 and 2 repeats, marked at the base
    // height, one step from it and two steps from it.
    const double passes = std::ceil(double(repeats) / double(perPass));
    if (!(passes >= 1))
        return true;
    const double dz = layers->platformMovZDis().value(k);
    // Machine mode 2 steps its first focus axis from h1. The other modes step the Z axis, from h2
    // when platform 2 is active and from h1 otherwise.
    const int axis = machineMode == 2 ? focusAxis1 : AxisZ;
    const double base = machineMode != 2 && m_curPlatNo == 2 ? h2 : h1;
    for (int p = 0; p < int(passes); ++p) {
        // A move that ended because of a stop raises no alarm about the axis.
        if (useZ && !moveAxisSync(stop, axis, p * dz + base, focusTolerance, focusTimeoutMs) && !stop) {
            reportAxisNotInPlace(base, focusTolerance, focusTimeoutMs, axis);
            return false;
        }
        const int left = repeats - p * perPass;
        if (!markLayerCounted(qMin(perPass, left), turns, stop, block, k))
            return false;
    }
    return true;
}

bool KCutter::markLayerCounted(int repeats, int turns, std::atomic<bool> &stop, const KBlockRecord &block, int k)
{
    if (!markLayer(repeats, turns, stop, block, k))
        return false;
    // Such a layer is finished without a mark, so it must not add to the count: a run made of
    // nothing else would otherwise be reported as completed.
    if (repeats <= 0 || turns <= 0 || LayerParameter::instance()->noCutTheLayerDirll().value(k))
        return true;
    // Five entities with three repeats and two turns add 30. Every pass of a stepped layer adds
    // its own share of the repeats.
    m_markedPasses += entitiesOnLayer(block, k) * repeats * turns;
    return true;
}

// --- selections --------------------------------------------------------------

void KCutter::switchCutHead(int nCutHeadNo)
{
    // Any number other than 2 selects head 1, so the stored value is 1 or 2.
    m_curCutHeadNo = nCutHeadNo == 2 ? 2 : 1;
}

void KCutter::switchMarkLocPlatform(int nMarkLocPlatNo)
{
    m_curMarkLocPlatNo = nMarkLocPlatNo == 2 ? 2 : 1;
}

void KCutter::switchPlatform(int nPlatNo, bool bShow)
{
    // Galvo, camera, platform settings and motion manager each keep the active platform for
    // themselves, so all of them are told here before the process range is worked out again.
    const int platform = nPlatNo == 2 ? 2 : 1;
    m_curPlatNo = platform;
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    // The scanner number follows the platform in machine modes 2 and 4; in the others scanner 1
    // serves both platforms.
    GalvoSettingParameter::instance()->setScannerNo(mode == 2 || mode == 4 ? platform : 1);
    CameraSettingParameter::instance()->setCurPlatNo(platform);
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    plat->setCurPlatNo(platform);
    CMotionControlManager::instance()->setCurPlatNo(platform);
    plat->setUpdateProceArange(false);
    plat->updateProcArange();
    if (bShow)
        qInfo().noquote() << tr("切换到平台%1").arg(nPlatNo);
    // Carries the number as it was passed in, not the 1 or 2 that was stored.
    emit switchPlat(nPlatNo);
}

// --- versions ----------------------------------------------------------------

QString KCutter::fileVersionString(const QString &path, const QString &key)
{
    return ElfVersionNote::read(path, key);
}

void KCutter::getVersion()
{
    // A version text that is no date of this form, such as the default 0.0.0, gives an empty text,
    // and the version shown then ends with the hyphen.
    const QString date = QDate::fromString(QStringLiteral(VARNOK_VERSION), QStringLiteral("yyyy.MM.dd"))
                             .toString(QStringLiteral("yyyyMMdd"));
    setVersion(QStringLiteral("Varnok-Standard-") + date);
    setCopyright(QStringLiteral("Copyright (C) 2023 Brontix. All rights reserved."));
    setVisionVer(QStringLiteral("Varnok Vision ") + QStringLiteral(VARNOK_VERSION));

    char reply[800];
    std::memset(reply, 0, sizeof reply);
    // If the card does not answer, the two card versions keep the texts they had.
    if (CMotionControlManager::instance()->card()->GetResponse(reply, int(sizeof reply), QStringLiteral("ver"))) {
        // A reply that fills the whole buffer would otherwise have no end.
        reply[sizeof reply - 1] = 0;
        const QString answer = QString::fromUtf8(reply);
        const int at = answer.lastIndexOf(QLatin1String("MCC:"));
        // The answer is cut at its last "MCC:". "ROM 1 MCC:2" gives "ROM 1 " and "MCC:2", while an
        // answer without the marker is shown whole in both places.
        setRom(at < 0 ? answer : answer.left(at));
        setMcc(at < 0 ? answer : answer.mid(at));
    }

    const QString folder = programFolder();
    setPelcardVer(fileVersionString(folder + QStringLiteral("/libPelcard.so"), QStringLiteral("ProductVersion")));
    setFly2DdllVer(
        fileVersionString(folder + QStringLiteral("/libOrvFlyScan2D.so"), QStringLiteral("ProductVersion")));
}

// --- lasers ------------------------------------------------------------------

// Through the holder, so that a release of the lasers (a save of the laser
// settings) never deletes a driver under the call.
void KCutter::onSetPowerFreq(double fPower, int nFreq, int laserNo)
{
    CLaserHolder::instance()->withLasers([&](HILaser *first, HILaser *second) {
        // A laser number other than 0 and 1, or a laser that is not there, leaves this call
        // without effect.
        HILaser *laser = laserNo == 0 ? first : laserNo == 1 ? second : nullptr;
        if (!laser)
            return;
        laser->setPower(fPower);
        laser->setFrequency(nFreq);
    });
}

void KCutter::setBurstNumber(double pulse)
{
    // The burst count goes to the first laser alone; the second is not touched even on a machine
    // with two.
    CLaserHolder::instance()->withLasers([&](HILaser *first, HILaser *) {
        if (first)
            first->setBurstNumber(saturatedInt(pulse));
    });
}

void KCutter::setAnalogPower(double percent, bool)
{
    // NaN counts as no power; the card must never see a voltage past the range.
    const double clamped = std::isnan(percent) ? 0.0 : qBound(0.0, percent, 100.0);
    // 50 percent with a maximum of 10 volts gives 5, sent as "#3D5.0000" and "#4D5.0000". These
    // are direct commands and act at once, unlike those of setBufferedAnalogPower.
    const double volts = clamped / 100.0 * CHardwareConfig::instance()->maxAnalogVolt();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    for (int channel : {3, 4})
        card->SendCommand(fromC(formatC("#%dD%.4f", channel, volts)));
}

void KCutter::setBufferedAnalogPower(double value, bool bothHeads, int head, int mode)
{
    // The value is written into the scanner's list, so the change takes its place among the marks
    // and does not overtake those sent before it.
    const double most = CHardwareConfig::instance()->maxAnalogVolt();
    // NaN counts as no power in either mode.
    double volts = 0.0;
    if (std::isnan(value)) {
        volts = 0.0;
    } else if (mode == 1) {
        // In mode 1 the value is already in volts: it is cut to the maximum, and a negative value
        // stands for the maximum. In the other modes it is a percentage.
        volts = qMin(value, most);
        if (volts < 0)
            volts = most;
    } else {
        volts = most * qBound(0.0, value, 100.0) / 100.0;
    }
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return;
    // M13 belongs to head 1 and M14 to the other. With bothHeads the head number has no effect and
    // both lines are sent.
    if (bothHeads || head == 1)
        scanner->SendLine(formatC("M13D%.4f", volts).c_str());
    if (bothHeads || head != 1)
        scanner->SendLine(formatC("M14D%.4f", volts).c_str());
}

void KCutter::setGalvoSoftLimits(double halfField)
{
    sendGalvoSoftLimits(halfField);
}

// --- pause, lamps and buzzer ---------------------------------------------------

void KCutter::startCut()
{
    {
        QMutexLocker lock(&m_holdMutex);
        // Set before the thread starts, so a pause given while the thread is still coming up is
        // not taken for one without a run.
        m_inRun = true;
    }
    start();
}

void KCutter::setPause(bool bPause)
{
    bool idle = false;
    {
        QMutexLocker lock(&m_holdMutex);
        m_pause = bPause;
        if (!bPause)
            m_held = false;
        // Read in the same locked section that stores the pause. If the run is just ending, either
        // it clears m_inRun first and the pause is reported here, or it finds m_pause set
        // afterwards and reports the hold itself.
        idle = !m_inRun;
    }
    const int mode = m_processMode;
    bool cardHolds = false;
    // In modes 2 and 3 the card moves by itself and has to be told: "RE" holds it and "R" lets it
    // go on. In the others the run's own thread stops at its next check.
    if (mode == 2 || mode == 3)
        cardHolds = CMotionControlManager::instance()->card()->SendCommand(bPause ? QStringLiteral("RE")
                                                                                  : QStringLiteral("R"));
    // Without a run nothing marks; a card-driven run stops on "RE" itself.
    if (bPause && (idle || cardHolds))
        markHeld();
}

bool KCutter::isHeld() const
{
    QMutexLocker lock(&m_holdMutex);
    // Both are needed: a pause that has been asked for but not yet reached by the run is not a
    // hold.
    return m_pause && m_held;
}

void KCutter::markHeld()
{
    {
        QMutexLocker lock(&m_holdMutex);
        // Several places may report the same pause, so the flag makes pauseHeld go out once per
        // pause. If the pause was lifted in the meantime nothing is reported.
        if (!m_pause || m_held)
            return;
        m_held = true;
    }
    emit pauseHeld();
}

void KCutter::holdWhilePaused(const std::atomic<bool> &stop)
{
    // Returns at once without a pause. Otherwise the hold is reported first and the thread then
    // polls until the pause is lifted or a stop arrives, so the caller has to look at the stop
    // flag afterwards.
    if (!m_pause || stop)
        return;
    markHeld();
    while (m_pause && !stop)
        KWait::sleep(pausePollMs);
}

bool KCutter::waitWhilePaused()
{
    // Unlike holdWhilePaused this neither looks at the stop flag nor reports the hold; it returns
    // when the pause is lifted.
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
    // The timer is gone after release, while a queued request may still arrive.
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
    // Stopping the timer does not silence a buzzer that the last tick switched on, so the output
    // is switched off as well.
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
    // abs of the smallest int has no int result, so that value becomes the largest one; other
    // negative times count by their size.
    const int elapsed = nElapsed == INT_MIN ? INT_MAX : std::abs(nElapsed);
    const int interval = nInterval == INT_MIN ? INT_MAX : std::abs(nInterval);
    const bool lamp = nAlarmType == AlarmLampAndBuzzer || nAlarmType == AlarmLampAndBuzzer2;
    // Runs on the caller's thread and holds it for the whole alarm: three repeats of 200 ms sound
    // and 300 ms pause take 1500 ms. A repeat count of 0 or less does nothing.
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
    // With bOn the red lamp lights and the beep starts, without it the yellow lamp lights and the
    // beep ends. If no box is asked for, the alarm stays like this until a later call ends it.
    CProcessAction::setLamps(bOn, false, !bOn);
    timeBeep(bOn);
    if (!bShow)
        return;
    // The lines below run once the box has been closed: for an alarm that was on, yellow then
    // replaces red and the beep stops.
    TMessageBox::warning(QString(), text);
    CProcessAction::setLamps(!bOn, false, bOn);
    CProcessAction::switchOutput(buzzerOutput, !bOn);
    timeBeep(false);
}

// --- mark correction and coordinate-system lines -------------------------------

namespace {

// Which station's settings a run uses: 0 the first (or the only one), 1 the
// second of the two-platform process, -1 none (a machine mode or an array
// that has no per-station settings).
int settingsStation()
{
    if (!CUserParaConfig::instance()->useAutoProcess())
        return 0;
    const KTwoPlatformProduction *dual = KTwoPlatformProduction::current();
    // Multiplied in 64 bits, because the product of two large int counts would not fit an int.
    const qint64 cells = qint64(dual->numberX()) * dual->numberY();
    // Per-station settings exist for axis mode 1 with no more than two cells. Anything else in
    // automatic processing gives -1, which callers take as no offset and no rotation.
    if (CHardwareConfig::instance()->axisCtrlMode() != 1 || cells > 2)
        return -1;
    return dual->currentIndex() == 1 ? 1 : 0;
}

// Side of the reference square a transform's matrix is read from.
constexpr double referenceSide = 200.0;
// The fit of a block's four frame corners.
constexpr double cornerFitTolerance = 0.1;
constexpr int cornerFitPrecisionBits = 2000;

// The defaults are the identity. The zero of m12 is negative because matrixOf gives -sx * sin(0),
// so an unturned transform and the identity line have the same text.
struct CsolMatrix
{
    double m11 = 1.0;
    double m12 = -0.0;
    double m21 = 0.0;
    double m22 = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    // Asked before a matrix becomes text, because a NaN or an infinity would otherwise be printed
    // into the line for the card.
    bool isFinite() const
    {
        for (double v : {m11, m12, m21, m22, tx, ty})
            if (!std::isfinite(v))
                return false;
        return true;
    }
};

// Angle and scales of a transform, read off the image of the reference
// square; false when the transform maps nothing.
struct SquareImage
{
    double angle = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

bool squareImage(const MarkTransformContext &transform, SquareImage &image)
{
    const QPointF square[4] = {{0.0, 0.0}, {0.0, referenceSide}, {referenceSide, referenceSide}, {referenceSide, 0.0}};
    QPointF m[4];
    // The square's corners are mapped once and everything is read from the result. A turn by 30
    // degrees with a shift of (5,3) gives that angle, both scales 1 and tx, ty as (5,3).
    if (!transform.mapPoints(4, square, m))
        return false;
    const QPointF side = m[3] - m[0];
    const QPointF up = m[1] - m[0];
    // The angle comes from the bottom side alone, and the left side gives nothing but its length.
    // A skew between the two is therefore not carried over.
    image.angle = std::atan2(side.y(), side.x());
    image.sx = std::hypot(side.x(), side.y()) / referenceSide;
    image.sy = std::hypot(up.x(), up.y()) / referenceSide;
    image.tx = m[0].x();
    image.ty = m[0].y();
    return true;
}

CsolMatrix matrixOf(const SquareImage &image)
{
    CsolMatrix r;
    // With scale 1 and a quarter turn the rows become (0, -1) and (1, 0): the first row is scaled
    // by sx, the second by sy.
    const double c = std::cos(image.angle);
    const double s = std::sin(image.angle);
    r.m11 = image.sx * c;
    r.m12 = -image.sx * s;
    r.m21 = image.sy * s;
    r.m22 = image.sy * c;
    r.tx = image.tx;
    r.ty = image.ty;
    return r;
}

// "CSOL <head>,MAT,m11,m12,m21,m22,tx,ty" followed by ending ("", "," or " ").
QString csolLine(int head, const CsolMatrix &m, const char *ending)
{
    // The factors get 16 decimals because an error in them grows with the coordinate they
    // multiply; the shifts need no more than four.
    return fromC(formatC("CSOL %d,MAT,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", head, m.m11, m.m12, m.m21, m.m22, m.tx,
                         m.ty))
        + QLatin1String(ending);
}

// Head 1's identity line ends with a blank, head 2's with its last number.
QString identityLine(int head)
{
    return csolLine(head, CsolMatrix(), head == 1 ? " " : "");
}

// Both heads' lines, head 1 first; false when the card did not take them.
bool sendCsolLines(const QString &head1, const QString &head2)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // The second line is not sent when the card refuses the first.
    return card && card->SendCommand(head1) && card->SendCommand(head2);
}

} // namespace

bool KCutter::dualPlatformArray()
{
    // Asks for exactly two cells in automatic processing on a machine with a camera axis; the
    // points then go through the block's module transforms and not the plain module ones.
    const KTwoPlatformProduction *dual = KTwoPlatformProduction::current();
    return CHardwareConfig::instance()->haveCCDAxis() && CUserParaConfig::instance()->useAutoProcess()
        && qint64(dual->numberX()) * dual->numberY() == 2;
}

QPointF KCutter::correctBlockPoint(const QPointF &point, const KBlockRecord &block, const KEntity &entity) const
{
    // The result is normally relative to the block's centre, over which the scanner stands. The
    // one-axis flying run, process mode 1, gets drawing coordinates, because there the centre is
    // not taken off.
    const QPointF centre(block.centreX, block.centreY);
    // In this work mode the module's correction reaches the card as a coordinate system through
    // sendModuleCsol, so correcting the point here too would apply it twice.
    if (KCoilProduction::current()->workMode() == 2)
        return point - centre;
    const KMarkLocating *locator = KMarkLocating::current();
    const CGlobalParameter *global = CGlobalParameter::instance();
    const int moduleNo = entity.module();
    double x = point.x();
    double y = point.y();
    if (global->useOneMarkLocator()) {
        locator->applyModuleOffset(point.x(), point.y(), x, y, moduleNo, false);
    } else if (global->syncLocatorCut()) {
        // The transform of a block located on its own applies to points relative to its centre.
        // With centre (100,50), point (110,50) and a shift of 0.2 in x, (10,0) becomes (10.2,0);
        // the centre is added back because the last line takes it off again.
        const QPointF relative = point - centre;
        locator->applyModuleTransform(relative.x(), relative.y(), x, y, moduleNo);
        x += centre.x();
        y += centre.y();
    } else if (dualPlatformArray()) {
        locator->applyBlockModuleTransform(point.x(), point.y(), x, y, moduleNo);
    } else {
        locator->applyModuleTransform(point.x(), point.y(), x, y, moduleNo);
    }
    const QPointF corrected(x, y);
    // This last step is shared by all the branches above, so each of them has to leave x and y in
    // drawing coordinates.
    return m_processMode == 1 ? corrected : corrected - centre;
}

bool KCutter::TransPoint(double x, double y, double *outX, double *outY)
{
    if (!outX || !outY)
        return false;
    *outX = x;
    *outY = y;
    // Module number 0 is used for every point. The outputs hold the point itself beforehand, so
    // the caller has a usable point even when false comes back.
    return KMarkLocating::current()->applyModuleTransform(x, y, *outX, *outY, 0);
}

void KCutter::rotatePlatformPoint(double x, double y, double *outX, double *outY) const
{
    if (!outX || !outY)
        return;
    // The station and the active platform together pick one of four rotation settings: 1 and 2 for
    // the two stations on platform 1, 3 and 4 for those on platform 2.
    const int station = settingsStation();
    if (station < 0) {
        *outX = x;
        *outY = y;
        return;
    }
    const CUserParaConfig *user = CUserParaConfig::instance();
    bool on = false;
    double angle = 0.0;
    if (m_curPlatNo != 2) {
        on = station == 1 ? user->useRotate2() : user->useRotate();
        angle = station == 1 ? user->rotateAngle2() : user->rotateAngle();
    } else {
        on = station == 1 ? user->useRotate4() : user->useRotate3();
        angle = station == 1 ? user->rotateAngle4() : user->rotateAngle3();
    }
    // With the rotation switched off the outputs are not written, so the caller has to put the
    // point into them before the call, as ICoordTransImp does.
    if (on)
        KMarkLocating::current()->rotateByLocatedAngle(x, y, *outX, *outY, angle);
}

bool KCutter::buildDoubleHeadCsol(int moduleIndex)
{
    const KMarkLocating &locator = *KMarkLocating::current();
    // Without a located mark both heads get the identity, which counts as success. The lines are
    // stored here and not sent; handOverFly2DPlan passes them on.
    if (!locator.isLocated(false)) {
        m_csol1 = identityLine(1);
        m_csol2 = identityLine(2);
        return true;
    }
    // The module's transforms, or the job's when it has no modules.
    const MarkTransformContext *transform1 = locator.moduleTransform(moduleIndex, 0);
    // The second index picks the head: 0 is the transform of head 1 and 2 that of head 2.
    const MarkTransformContext *transform2 = locator.moduleTransform(moduleIndex, 2);
    SquareImage head1;
    SquareImage head2;
    if (!transform1 || !transform2 || !squareImage(*transform1, head1) || !squareImage(*transform2, head2))
        return false;
    const CsolMatrix m1 = matrixOf(head1);
    const CsolMatrix m2 = matrixOf(head2);
    if (!m1.isFinite() || !m2.isFinite())
        return false;
    // Both lines are stored after both matrices have been checked, so a failure leaves the earlier
    // pair complete and not one new line beside an old one.
    m_csol1 = csolLine(1, m1, "");
    m_csol2 = csolLine(2, m2, "");
    return true;
}

bool KCutter::sendModuleCsol(const KBlockRecord &block, int moduleIndex)
{
    // Works out the coordinate system of both heads for one module and sends it. False means the
    // card may not have it, and markLayer then ends the layer without cutting.
    const KMarkLocating &locator = *KMarkLocating::current();
    if (!locator.isLocated(false))
        return sendCsolLines(identityLine(1), identityLine(2));
    // The module's transforms, or the job's when it has no modules.
    const MarkTransformContext *heads[2] = {locator.moduleTransform(moduleIndex, 0),
                                            locator.moduleTransform(moduleIndex, 2)};
    if (!heads[0] || !heads[1])
        return false;
    // Sections cut one after another with the scale the card already has.
    const bool unitScale =
        CUserParaConfig::instance()->useAutoProcess() && KCoilProduction::current()->multSectionCut() != 0;
    QString lines[2];
    // When the platform flies, the matrix is read from the module's transform as a whole.
    // Otherwise it is fitted to the block's own frame, so it is at its best where the block is
    // cut.
    if (KFlyingCut::current()->usePlatFly()) {
        for (int h = 0; h < 2; ++h) {
            SquareImage image;
            if (!squareImage(*heads[h], image))
                return false;
            if (unitScale)
                image.sx = image.sy = 1.0;
            const CsolMatrix m = matrixOf(image);
            if (!m.isFinite())
                return false;
            lines[h] = csolLine(h + 1, m, ",");
        }
    } else {
        if (!block.frame)
            return false;
        const KEntity &frame = *block.frame;
        const QPointF centre(block.centreX, block.centreY);
        const QPointF corners[4] = {{frame.minX(), frame.maxY()},
                                    {frame.maxX(), frame.maxY()},
                                    {frame.maxX(), frame.minY()},
                                    {frame.minX(), frame.minY()}};
        // Both sides of the fit are relative to the block's centre, like the points sent in this
        // work mode. A frame from 80 to 120 around centre 100 gives -20 and 20, and a shift of 0.3
        // shows up as tx 0.3.
        QPointF source[4];
        for (int i = 0; i < 4; ++i)
            source[i] = corners[i] - centre;
        // The affine fit keeps a skew and its coefficients go to the card as they are. The other
        // way reduces the fit to an angle and two scales, which can then be replaced.
        const bool affine = CHardwareConfig::instance()->axisCtrlMode() == 2
            && (KCoilProduction::current()->multSectionCut() == 0 || CHardwareConfig::instance()->lengCutType() != 0);
        for (int h = 0; h < 2; ++h) {
            QPointF target[4];
            if (!heads[h]->mapPoints(4, corners, target))
                return false;
            // The corners are mapped in drawing coordinates first and the centre is taken off
            // afterwards, because the module's transform is defined for drawing coordinates.
            for (QPointF &t : target)
                t -= centre;
            MarkTransformContext fit;
            if (affine)
                fit.mode = MarkTransformContext::ModeLeastSquaresAffine;
            if (fit.solve(4, source, target, cornerFitTolerance, cornerFitPrecisionBits)
                != MarkTransformContext::StatusSolved)
                return false;
            CsolMatrix m;
            if (affine) {
                if (!fit.affineCoefficients(m.m11, m.m12, m.tx, m.m21, m.m22, m.ty))
                    return false;
            } else {
                SquareImage image;
                if (!squareImage(fit, image))
                    return false;
                // The stored scale corrections belong to the modules after the first two.
                if (moduleIndex > 1) {
                    // The ratios are stored as deviations from 1: a stored 0.001 becomes the scale
                    // 1.001.
                    const QPointF stored = locator.moduleExpansionRatios(moduleIndex, h);
                    image.sx = stored.x() + 1.0;
                    image.sy = stored.y() + 1.0;
                }
                if (unitScale)
                    image.sx = image.sy = 1.0;
                m = matrixOf(image);
            }
            if (!m.isFinite())
                return false;
            lines[h] = csolLine(h + 1, m, "");
        }
    }
    // Sent after both heads have been worked out, so a failure for head 2 does not leave head 1
    // with a new system.
    return sendCsolLines(lines[0], lines[1]);
}

// --- axes ----------------------------------------------------------------------

bool KCutter::queryMotorVelocity(int motor)
{
    // Compares the velocity the card commands with the one the user set. True means they agree or
    // the card does not track the user's.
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
    // A difference of up to 2 counts as equal: 1200 against 1198 agrees, 1200 against 1197 does
    // not.
    if (agree)
        return true;
    // The second query serves the log alone and has no influence on the result. The buffer is
    // cleared first, so no rest of the first reply is logged.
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
    // The time is counted in polls, so what the position queries take comes on top of timeoutMs. A
    // stop is looked at before each query.
    for (qint64 polls = 0;; ++polls) {
        if (stop)
            return false;
        double x = 0.0, y = 0.0;
        manager->getPosition(&x, &y);
        if (polls * positionPollMs > timeoutMs) {
            // Set before the box is shown: callers do not look at the result but at this flag, and
            // the run must end whatever is answered.
            stop = true;
            const QString message = tr("移到块中心到位超时报警!");
            TMessageBox::warning(QString(), message);
            qInfo().noquote() << message;
            emit inPlaceTimeout();
            return false;
        }
        // Both axes have to be within the tolerance in the same poll; one that has arrived and
        // drifted off again does not count.
        if (std::abs(block.centreX - x) <= tolerance && std::abs(block.centreY - y) <= tolerance)
            return true;
        KWait::sleep(positionPollMs);
    }
}

bool KCutter::moveAxisSync(const std::atomic<bool> &stop, int axis, double target, double tolerance, int timeoutMs)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // Starts the move and polls the position. False has three causes, a card that does not answer,
    // a stop and a timeout, so a caller who wants to tell them apart looks at the stop flag.
    card->MoveAxis(axis, target);
    double pos = 0.0;
    for (qint64 waited = 0;; waited += positionPollMs) {
        if (!card->GetAxisPos(axis, &pos))
            return false;
        if (std::abs(target - pos) <= tolerance)
            return true;
        // The next pause is counted before it is made, so the pauses together do not exceed the
        // timeout. An axis that is already in place returns above without any pause.
        if (stop || waited + positionPollMs > timeoutMs)
            return false;
        KWait::sleep(positionPollMs);
    }
}

bool KCutter::moveFocus(std::atomic<bool> &stop, double h1, double h2)
{
    // A machine told to leave its Z axis alone counts as focused, so callers need no case of their
    // own.
    if (CGlobalParameter::instance()->noUseAxisZ())
        return true;
    struct Move
    {
        int axis;
        double height;
    };
    QList<Move> moves;
    // Work mode 0 uses the first head, 1 the second and 2 both, which decides the axes to move.
    // Any other mode moves none of them, except on platform 2 outside machine mode 2.
    const int workMode = KCoilProduction::current()->workMode();
    if (CHardwareConfig::instance()->axisCtrlMode() == 2) {
        if (workMode == 0 || workMode == 2)
            moves.append({focusAxis1, h1});
        if (workMode == 1 || workMode == 2)
            moves.append({focusAxis2, h2});
    } else if (m_curPlatNo == 1) {
        if (workMode == 0 || workMode == 2)
            moves.append({AxisZ, h1});
        // On platform 1 both Z drives go to h1; h2 is the height of platform 2 here and of the
        // second focus axis in machine mode 2.
        if (workMode == 1 || workMode == 2)
            moves.append({AxisZ2, h1});
    } else {
        moves.append({AxisZ, h2});
    }
    // The axes move one after the other, each with its own timeout, so two slow axes may take
    // twice as long. The first that fails ends the sequence.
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
    // The axis gets the timeout once more to report itself in place. If it does not, the short
    // alarm is shown; if it does although its position was off before, the long message gives the
    // details.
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
    // A status of 48 has bits 4 and 5 set, so the message shows INPOS 1 and EA 1 with both limits
    // 0.
    const qint64 status = leadingInteger(reply);
    std::memset(reply, 0, sizeof reply);
    card->GetResponse(reply, int(sizeof reply), fromC(formatC("I%d00", axis)));
    reply[sizeof reply - 1] = 0;
    const double use = parseDoubleC(reply);
    double pos = 0.0;
    // Read again for the message, so the position shown may have moved on since the check that
    // failed.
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
            // An axis that is not counted is taken as in place without asking the card. The list
            // is built anew in each poll, in the order of axes, because the messages below use the
            // same index.
            inPlace.append(!a.counted || manager->isPlacePos(a.axis));
            all = all && inPlace.last();
        }
        // Looked at before the stop flag, so axes that have all arrived give true even during a
        // stop.
        if (all)
            return true;
        if (stop)
            return false;
        if (polls * positionPollMs >= inPlaceTimeoutMs)
            break;
        KWait::sleep(positionPollMs);
    }
    // Every axis still missing in the last poll gets its own text, one box after the other.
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
    // The Z axis stays in the list in any case and is just not counted when the machine has none
    // or must not use it.
    const bool useZ = !CGlobalParameter::instance()->noUseAxisZ() && CHardwareConfig::instance()->haveAxisZ();
    return waitAxesInPlace(stop, {{AxisX, tr("X轴同步到位超时报警，即将退出加工"), true},
                                  {AxisY, tr("Y轴同步到位超时报警，即将退出加工"), true},
                                  {AxisZ, tr("Z轴同步到位超时报警，即将退出加工"), useZ}});
}

bool KCutter::waitOpticalPathInPlace(std::atomic<bool> &stop, int input)
{
    const QList<int> ports = CHardwareConfig::instance()->gpioInput();
    // The port decides which text is shown. If both paths are set to the same port, or neither is
    // set, it counts as the galvo's.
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
        // There is no overall limit: after each full round of polls the operator is told and the
        // count starts again.
        if (++polls >= opticalPathPolls) {
            TMessageBox::information(QString(), message);
            qInfo().noquote() << message;
            polls = 0;
            // The stop flag is looked at here, after the message of a full round, and not during
            // the polls.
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
    const int station = settingsStation();
    if (station < 0)
        return r;
    const bool stationTwo = station == 1;
    // Set for every station that has settings, even without a shift, so the process range is
    // worked out again at the start and at the end of the run.
    r.updateRange = true;
    r.second = m_curPlatNo == 2;
    // Platform and station pick one of four offsets: on platform 1 the first two, on platform 2
    // the third and fourth.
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
    // The setting is kept for the end of the run. If the operator changes it meanwhile,
    // restoreRunZero still takes back what was done here.
    m_appliedRunZero = runZeroSetting();
    const RunZero &r = m_appliedRunZero;
    if (!r.updateRange)
        return;
    if (r.shift) {
        HIMCCBase *card = CMotionControlManager::instance()->card();
        if (r.second) {
            card->GetZero2(&zeroX, &zeroY);
            // The old zero was read just before and goes back to the caller: with zero 10 and
            // offset 2.5 the card gets 12.5, and the end of the run writes 10 again.
            card->SetZero2(zeroX + r.offsetX, zeroY + r.offsetY);
        } else {
            card->GetZero(&zeroX, &zeroY);
            card->SetZero(zeroX + r.offsetX, zeroY + r.offsetY);
        }
    }
    // Comes after the new zero is on the card, since the range is to be worked out with the zero
    // that now holds.
    PlatformSettingParameter::instance()->updateProcArange();
}

void KCutter::restoreRunZero(double zeroX, double zeroY)
{
    // What the start of the run did, not what the settings say now.
    const RunZero r = m_appliedRunZero;
    // Cleared at once, so a second call without a new run does nothing.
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

// --- block marking ---------------------------------------------------------------

namespace {

constexpr double cutPathTolerance = 1e-4;
constexpr double outlineTolerance = 0.001; // splines and rectangles
constexpr double ellipseTolerance = 0.05;
constexpr double fieldCheckTolerance = 0.01; // chords of curves checked against the field
// A chord of 100 mm with this bulge rises 0.00005 mm above a straight line, so smaller bulges are
// marked as straight.
constexpr double straightBulge = 1e-6;
// Laser sources driven by the card's pulse generator and the MOPA fibre laser.
constexpr int pulseGeneratorLaser = 0;
constexpr int separateModulesWorkMode = 2;

QPointF onCircle(double cx, double cy, double radius, double angle)
{
    return QPointF(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
}

// Start and end of the first segment of the piece's cut path; false when the
// path has none. The common kinds are read off the entity: a layer streams
// hundreds of thousands of them.
bool firstSegment(const KEntity &w, QPointF *start, QPointF *end)
{
    switch (w.type()) {
    case KEntity::Point:
        *start = *end = static_cast<const KEntityPoint &>(w).position();
        return true;
    case KEntity::Line: {
        const auto &line = static_cast<const KEntityLine &>(w);
        *start = line.p1();
        *end = line.p2();
        return true;
    }
    case KEntity::Polyline: {
        const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(w).vertexList();
        if (v.size() < 2)
            return false;
        const KPolylineVertex &a = v.at(0), &b = v.at(1);
        if (a.bulge == 0) {
            *start = QPointF(a.x, a.y);
            *end = QPointF(b.x, b.y);
        } else {
            const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
            *start = onCircle(arc.cx, arc.cy, arc.radius, arc.startAngle);
            *end = onCircle(arc.cx, arc.cy, arc.radius, arc.startAngle + (arc.endAngle - arc.startAngle));
        }
        return true;
    }
    case KEntity::Arc: {
        const auto &arc = static_cast<const KEntityArc &>(w);
        *start = onCircle(arc.centre().x(), arc.centre().y(), arc.radius(), arc.startAngle());
        *end = onCircle(arc.centre().x(), arc.centre().y(), arc.radius(),
                        arc.startAngle() + (arc.endAngle() - arc.startAngle()));
        return true;
    }
    case KEntity::Circle: {
        const auto &circle = static_cast<const KEntityCircle &>(w);
        *start = *end = onCircle(circle.centre().x(), circle.centre().y(), circle.radius(), circle.startAngle());
        return true;
    }
    default: {
        // Kinds without a case of their own have the whole path built just to read its first
        // segment, so a kind that comes in large numbers is better given a case above.
        const KCutPath path = w.toCutPath(cutPathTolerance);
        if (path.isEmpty())
            return false;
        *start = path.segments.front().startPoint();
        *end = path.segments.front().endPoint();
        return true;
    }
    }
}

// The chord tolerance of arcs the scanner refuses: the arc step in
// micrometres, or the default when the step is not above 0 (reported once).
class ArcFallback
{
public:
    ArcFallback(double step, std::atomic<bool> &warned) : m_step(step), m_warned(warned) {}
    double tolerance() const
    {
        if (m_step > 0 && std::isfinite(m_step))
            return m_step / 1000.0;
        // The flag belongs to the cutter and run clears it, so an invalid step is reported once
        // per run and not for each arc. A valid step of 50 gives a tolerance of 0.05 mm.
        if (!m_warned.exchange(true))
            qWarning().noquote()
                << KCutter::tr("圆弧步距%1无效，按默认步距%2分段").arg(m_step).arg(KCutter::defaultArcStep);
        return KCutter::defaultArcStep / 1000.0;
    }

private:
    double m_step;
    std::atomic<bool> &m_warned;
};

// Sends pieces to the scanner, each point mapped into the block through the
// module of the piece as the layer holds it.
class PieceMarker
{
public:
    PieceMarker(KCutter &cutter, HIScanner &scanner, const KBlockRecord &block, const ArcFallback &fallback)
        : m_cutter(cutter), m_scanner(scanner), m_block(block), m_fallback(fallback)
    {
    }

    // The jump (when asked) and the marks of w, the piece drawn for this pass
    // (its start maybe shifted); nothing for a piece without a cut path.
    void mark(const KEntity &piece, const KEntity &w, bool jump)
    {
        // Kept for map, which needs the module of the piece itself even while the points come from
        // the shifted copy w.
        m_piece = &piece;
        QPointF first, firstEnd;
        // A polyline of one vertex or a spline of a single move has nothing to mark.
        if (!firstSegment(w, &first, &firstEnd))
            return;
        const QPointF start = map(first);
        if (jump)
            check(m_scanner.JumpTo(start.x(), start.y()), start);
        // After a refused jump the scanner does not stand at the start, and marking from there
        // would burn a line that is not in the drawing.
        if (m_refused)
            return;
        switch (w.type()) {
        case KEntity::Point:
            // A point is a mark that ends where the jump ended.
            check(m_scanner.MarkToRapid(start.x(), start.y()), start);
            break;
        case KEntity::Line:
            markTo(firstEnd);
            break;
        case KEntity::Polyline:
            polyline(static_cast<const KEntityPolyline &>(w).vertexList());
            break;
        case KEntity::Spline:
        case KEntity::Rectangle: {
            // A polyline of the outline with every bulge 0: straight marks only.
            const std::vector<QPointF> points = w.toPoints(outlineTolerance);
            // Begins with the second point, as the scanner already stands at the first.
            for (size_t i = 1; i < points.size(); ++i)
                markTo(points[i]);
            break;
        }
        case KEntity::Arc: {
            const auto &entity = static_cast<const KEntityArc &>(w);
            // An almost straight arc has a centre very far away, so it is marked as a line to its
            // end.
            if (std::abs(entity.bulge()) < straightBulge) {
                markTo(firstEnd);
                break;
            }
            // The circle itself: the bulge of a whole turn has no circle.
            KArcGeometry arc;
            arc.cx = entity.centre().x();
            arc.cy = entity.centre().y();
            arc.radius = entity.radius();
            arc.startAngle = entity.startAngle();
            arc.endAngle = entity.endAngle();
            arcTo(first, firstEnd, arc, true);
            break;
        }
        case KEntity::Circle: {
            const QPointF c = map(static_cast<const KEntityCircle &>(w).centre());
            // A full turn from where the scanner stands, so the centre and the signed angle are
            // enough: plus 360 for clockwise, minus 360 for the other direction.
            check(m_scanner.ArcToAngle(c.x(), c.y(), w.isClockwise() ? 360.0 : -360.0), start);
            break;
        }
        case KEntity::Ellipse: {
            const KEllipseGeometry &e = static_cast<const KEntityEllipse &>(w).geometry();
            const QPolygonF polygon = ellipseToPolygon(e.centre.x(), e.centre.y(), e.major.x(), e.major.y(), e.ratio,
                                                       e.startParam, e.endParam, ellipseTolerance);
            for (const QPointF &p : polygon)
                markTo(p);
            break;
        }
        default:
            break;
        }
    }

    // The first move the scanner refused, a point beyond its field (or no
    // number): the piece was not marked as drawn.
    bool refused() const { return m_refused; }
    QPointF refusedAt() const { return m_refusedAt; }

private:
    QPointF map(const QPointF &p) const { return m_cutter.correctBlockPoint(p, m_block, *m_piece); }
    void check(bool accepted, const QPointF &at)
    {
        // Keeps the first refusal. Later ones follow from it and would show the operator the wrong
        // place.
        if (!accepted && !m_refused) {
            m_refused = true;
            m_refusedAt = at;
        }
    }
    void markTo(const QPointF &p)
    {
        // Once a point has been refused nothing more of the piece is sent.
        if (m_refused)
            return;
        const QPointF q = map(p);
        check(m_scanner.MarkTo(q.x(), q.y()), q);
    }
    void arcTo(const QPointF &a, const QPointF &b, const KArcGeometry &arc, bool fallback)
    {
        if (m_refused)
            return;
        // All three points are mapped, while the direction and the sweep are taken from the angles
        // as drawn.
        const QPointF s = map(a), e = map(b), c = map(QPointF(arc.cx, arc.cy));
        const double end[2] = {e.x(), e.y()};
        const double start[2] = {s.x(), s.y()};
        const double centre[2] = {c.x(), c.y()};
        // The scanner's own arc is tried first and its refusal is no error yet. The arc is then
        // sent as chords, and a refusal of those counts as a point outside the field.
        if (m_scanner.ArcTo(end, start, centre, arc.endAngle < arc.startAngle) || !fallback)
            return;
        check(m_scanner.ArcToChords(c.x(), c.y(), s.x(), s.y(), arc.endAngle - arc.startAngle,
                                    m_fallback.tolerance()),
              e);
    }
    void polyline(const QList<KPolylineVertex> &vertices)
    {
        // The bulge at the start of each segment decides between a straight mark and an arc, so a
        // polyline may mix both in one pass.
        for (int i = 1; i < vertices.size(); ++i) {
            const KPolylineVertex &a = vertices.at(i - 1);
            const KPolylineVertex &b = vertices.at(i);
            if (std::abs(a.bulge) < straightBulge)
                markTo(QPointF(b.x, b.y));
            else
                arcTo(QPointF(a.x, a.y), QPointF(b.x, b.y), bulgeToArc(a.x, a.y, b.x, b.y, a.bulge), true);
        }
    }

    KCutter &m_cutter;
    HIScanner &m_scanner;
    const KBlockRecord &m_block;
    const ArcFallback &m_fallback;
    const KEntity *m_piece = nullptr;
    bool m_refused = false;
    QPointF m_refusedAt;
};

} // namespace

bool KCutter::markBlockEntities(const KBlockRecord &block, const KEntityHandle &entity, std::atomic<bool> &stop,
                                bool jumpFirst, int pass)
{
    HIScanner *scanner = *HIScanner::instance();
    // Cleared first, because markLayer reads it after a false to tell a point outside the field
    // from a stop.
    m_scannerRefused = false;
    if (entity && scanner) {
        // The start is moved from pass to pass in the galvo block run alone, and below for closed
        // pieces alone, as an open one has to begin at its end.
        const bool shiftStart = CGlobalParameter::instance()->useModifyStartPt() && m_processMode == 0;
        const ArcFallback fallback(Preferences::instance()->arcStep(), m_arcStepWarned);
        PieceMarker marker(*this, *scanner, block, fallback);
        auto markPiece = [&](const KEntityHandle &piece, bool alone) {
            if (!piece || marker.refused())
                return;
            // The scanner already stands at the start of a closed single piece.
            const bool jump = jumpFirst || !piece->isClosed() || !alone;
            if (!shiftStart || !piece->isClosed()) {
                marker.mark(*piece, *piece, jump);
                return;
            }
            // The shifted copy keeps only the layer: the module is the piece's.
            KEntityHandle w = piece;
            shiftStartPoint(w, pass);
            marker.mark(*piece, *w, jump);
        };
        if (entity->isContainer()) {
            const QList<KEntityHandle> pieces = flattenEntity(entity);
            for (const KEntityHandle &piece : pieces)
                markPiece(piece, pieces.size() == 1);
        } else {
            markPiece(entity, true);
        }
        // The buffer is ended and the laser closed before returning, so nothing of the incomplete
        // piece goes on being marked.
        if (marker.refused()) {
            m_scannerRefused = true;
            m_refusedAt = marker.refusedAt();
            scanner->EndBuffer();
            scanner->CloseLaser();
            return false;
        }
    }
    // Looked at after the piece has been sent, and also when there was nothing to send, so a stop
    // ends the layer at the next piece at the latest.
    if (!stop)
        return true;
    if (scanner) {
        scanner->EndBuffer();
        scanner->CloseLaser();
    }
    return false;
}

namespace {

// The mark modules a layer is marked in: the locator's in coil work mode 2
// with marks, else one.
int markModuleCount()
{
    // More than one module needs coil work mode 2 and a job with marks. Otherwise the layer is
    // gone through once and no module is told apart by its number.
    const KJobMarks *marks = KJobMarks::current();
    return KCoilProduction::current()->workMode() == separateModulesWorkMode && marks->haveMark()
        ? marks->moduleCount()
        : 1;
}

// What marking an entity sends: a container's pieces, or the entity itself.
QList<KEntityHandle> piecesOf(const KEntityHandle &entity)
{
    return entity->isContainer() ? flattenEntity(entity) : QList<KEntityHandle>{entity};
}

} // namespace

bool KCutter::layerInField(const KBlockRecord &block, int k)
{
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return true;
    // k 0 checks all layers of a block before any of them is begun. markLayer checks its own layer
    // again, with the parameter set that is loaded by then.
    const QList<bool> notCut = LayerParameter::instance()->noCutTheLayerDirll();
    const bool perHead = CHardwareConfig::instance()->useDoubleHeadCut();
    const int modules = markModuleCount();
    for (const KEntityHandle &entity : block.entities) {
        if (!entity)
            continue;
        const QList<KEntityHandle> pieces = piecesOf(entity);
        for (const KEntityHandle &piece : pieces) {
            // Leaves out what markLayer will not mark either, such as layers that are not cut and
            // modules no head is given, so these cannot stop the job. Images are not checked here.
            if (!piece || piece->layer() < 1 || piece->layer() > 12 || (k != 0 && piece->layer() != k)
                || notCut.value(piece->layer()) || (perHead && piece->module() >= modules)
                || piece->type() == KEntity::Image)
                continue;
            const auto inField = [&](const QPointF &p) {
                const QPointF q = correctBlockPoint(p, block, *piece);
                // Both coordinates are held against the same limit, so the field checked is a
                // square around the block's centre.
                if (scanner->IsInField(q.x()) && scanner->IsInField(q.y()))
                    return true;
                reportOutOfField(piece->layer(), *entity, q);
                return false;
            };
            // Straight marks run between the points the scanner is sent;
            // curves are checked along their chords.
            if (piece->type() == KEntity::Line) {
                const auto &line = static_cast<const KEntityLine &>(*piece);
                if (!inField(line.p1()) || !inField(line.p2()))
                    return false;
                continue;
            }
            // Any other kind is turned into points 0.01 mm from the curve, and the first one
            // outside ends the check with its report.
            for (const QPointF &p : piece->toPoints(fieldCheckTolerance))
                if (!inField(p))
                    return false;
        }
    }
    return true;
}

void KCutter::reportOutOfField(int k, const KEntity &entity, const QPointF &at)
{
    TMessageBox::warning(QString(), fromC(formatC(tr("图层%d第%d个图形超出振镜范围(%.3f, %.3f)，不能加工")
                                                       .toUtf8()
                                                       .constData(),
                                                   k, entity.order(), at.x(), at.y())));
}

bool KCutter::streamFailed(HIScanner &scanner)
{
    // Ends the buffer and the laser and gives false in every case, so callers can return its
    // result directly.
    scanner.EndBuffer();
    scanner.CloseLaser();
    // A stop closes the card's buffer under the stream: that is no failure.
    if (m_stop)
        return false;
    const QString text = tr("振镜数据未全部送达板卡，加工中止");
    qWarning().noquote() << text;
    // A lost link has its own alarm.
    if (!KCardLink::instance()->isLost())
        TMessageBox::warning(QString(), text);
    return false;
}

bool KCutter::markLayer(int repeats, int turns, std::atomic<bool> &stop, const KBlockRecord &block, int k)
{
    // Marks layer k of the block: checks first, then the pulse set-up, the buffer, the pieces of
    // every module, and last a wait until the card has run the list. False ends the run, and the
    // refused or failed step has shown its own message unless it was a stop.
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return false;
    const LayerParameter *layers = LayerParameter::instance();
    const int power = layers->power().value(k);
    const int freq = layers->freq().value(k);
    const double pulse = layers->pulse().value(k);
    const bool gvPso = layers->enableGvPso().value(k);
    const int laserType = LaserSettingParameter::instance()->laserType();
    // The first-pulse ramp needs the laser driven by the card's pulse generator as well as the
    // layer's own switch.
    const bool fpsRamp = laserType == pulseGeneratorLaser && layers->enableSpwmFps().value(k);

    // The pulse period divides both: a layer without a frequency drives neither.
    if ((fpsRamp || gvPso) && !(freq > 0)) {
        TMessageBox::warning(QString(), fromC(formatC(tr("图层%d频率参数无效，不能加工").toUtf8().constData(), k)));
        return false;
    }
    // 20000 Hz gives a period of 50 microseconds. Without a frequency it stays 0, which is not
    // divided by, as the check above has returned for the two cases that use it.
    const double periodUs = freq > 0 ? 1e6 / freq : 0.0;

    // Nothing goes to the card for a layer that leaves the field.
    if (!layerInField(block, k))
        return false;

    HIMCCBase *card = CMotionControlManager::instance()->card();
    // The widths become percentages of the period: 5 microseconds out of 50 are 10. Sent before
    // the buffer is opened, because it is a command to the card and not part of the list.
    if (fpsRamp)
        sendFirstPulse(card, true, layers->spwmFsInitPluseWide().value(k) / periodUs * 100.0,
                       layers->spwmFsPluseWideStep().value(k) / periodUs * 100.0,
                       fromC(formatC("SPWM %d,%.3f", freq, double(power))));
    else
        sendFirstPulse(card, false, 0, 0, fromC(formatC("SPWM %d,%d", freq, power)));

    // A safety input that came after the start: no new buffer (a stop it
    // caused says so itself).
    const QString forbidden = CInputCheckCallback::lasingForbidden();
    if (!forbidden.isEmpty()) {
        if (!m_stop)
            TMessageBox::warning(QString(), forbidden);
        return false;
    }
    QString reply;
    // Counted before the buffer is opened and compared afterwards, which tells a card that refused
    // from one that did not answer at all.
    const int failures = KCardLink::threadFailures();
    if (!scanner->BeginBuffer(reply, true)) {
        // A card that did not answer gave no reply to show, and the run must
        // not wait on a box for it: the link's watchdog tells of the card.
        if (KCardLink::threadFailures() == failures)
            TMessageBox::warning(QString(), reply);
        else
            qWarning().noquote() << HIScanner::unansweredBufferText();
        return false;
    }

    // Needs the open buffer, since the voltage is written into the list and so holds from the
    // first mark on.
    setBufferedAnalogPower(power, true, 1, 0);
    emit setPowerFreq(power, freq, 0);
    if (CHardwareConfig::instance()->useDoubleLaser())
        emit setPowerFreq(power, freq, 1);
    if (laserType == mopaFiberLaser)
        setBurstNumber(pulse);

    if (gvPso) {
        // At 20000 Hz, mark speed 1000 and power 40 the period is 50 microseconds, so U is 50 /
        // 1000 * 1000 = 50 and V is 40 percent of the period, 20.
        const int markSpeed = layers->markSpeed().value(k);
        card->SendCommand(fromC(formatC("G26U%fV%fT%dN1A%fB%fC%f", periodUs / 1000.0 * markSpeed,
                                        power * periodUs / 100.0, layers->galvoFollowSpeed().value(k),
                                        layers->pointSpacingFactor().value(k), layers->pulseWidthFactor().value(k),
                                        double(markSpeed))));
    }
    scanner->SetCorrectionOffset(0, 0);

    const int workMode = KCoilProduction::current()->workMode();
    const int modules = markModuleCount();
    const bool noCut = layers->noCutTheLayerDirll().value(k);
    const bool perHead = CHardwareConfig::instance()->useDoubleHeadCut();
    const int fewerForTiny = KCoilProduction::current()->smallDrillRepeatCountPlus();

    for (int m = 0; m < modules; ++m) {
        // Never cut a module in a coordinate system that was not located for it.
        if (workMode == separateModulesWorkMode && !sendModuleCsol(block, m)) {
            scanner->EndBuffer();
            scanner->CloseLaser();
            return false;
        }
        // Comes after the coordinate system has been sent, so a layer that is not cut still fails
        // when its module has none.
        if (noCut)
            continue;
        // The passes of one piece of the layer; false on stop.
        auto markPiece = [&](const KEntityHandle &piece, bool alone, int pass) {
            // A piece that does not belong here counts as done, so the loop goes on. With two
            // heads each module's round marks that module's pieces alone.
            if (!piece || piece->layer() != k || (perHead && piece->module() != m))
                return true;
            int r = repeats;
            // With 10 repeats and a reduction of 3 a small entity gets 7. A reduction as large as
            // the repeats is ignored, so at least one pass remains.
            if (fewerForTiny > 0 && fewerForTiny < repeats && CDataModelManger::isSmallEntity(piece))
                r -= fewerForTiny;
            // One closed piece is passed over again from where it ended; the
            // pieces of a group each need their jump.
            for (int j = 0; j < r; ++j) {
                // A lone circle with three repeats is jumped to once and then marked three times
                // round. An open piece, or one of several in a group, is jumped to before every
                // repeat.
                if (!markBlockEntities(block, piece, stop, !(piece->isClosed() && j > 0 && alone), pass))
                    return false;
                // Asked after every pass, so that a broken stream ends the layer soon and not
                // after all remaining pieces have been written.
                if (scanner->StreamFailed())
                    return streamFailed(*scanner);
            }
            return true;
        };
        // Repeats run inside turns: pieces A and B with two repeats and two turns come as A A B B
        // A A B B. The turn, counted from 0, is the pass that shifts the start of closed pieces.
        for (int t = 1; t <= turns; ++t) {
            for (const KEntityHandle &entity : block.entities) {
                if (!entity)
                    continue;
                const QList<KEntityHandle> pieces = piecesOf(entity);
                for (const KEntityHandle &piece : pieces) {
                    if (markPiece(piece, !entity->isContainer() || pieces.size() == 1, t - 1))
                        continue;
                    // A false without a refusal comes from a stop or a failed stream, which need
                    // no report about the field.
                    if (m_scannerRefused)
                        reportOutOfField(k, *entity, m_refusedAt);
                    return false;
                }
            }
        }
    }

    // Closes the list; the loop then waits until the card has worked it off, since a sent layer is
    // not yet a marked one.
    scanner->FinishList();
    for (;;) {
        // Asked before the stream's state is read: if the query itself runs into a failure, that
        // is seen before "not busy" is taken as the end.
        const bool busy = scanner->QueryBuffer(nullptr, nullptr, nullptr);
        // The layer is marked only when every line reached the card and the
        // card said it ran them all.
        if (scanner->StreamFailed())
            return streamFailed(*scanner);
        if (!busy)
            return true;
        // A stop while the card is still marking has to end its buffer, or it would go on with the
        // lines it already holds.
        if (stop) {
            scanner->EndBuffer();
            scanner->CloseLaser();
            return false;
        }
        KWait::sleep(bufferPollMs);
    }
}

// --- buffered galvo-and-axis run -----------------------------------------------

namespace {

// buildInterpolatedLines refuses to send points while the card reports another value, so this is
// both what is set and what is checked.
constexpr int servoPeriod = 1000;   // I10 the point stream is timed for
constexpr int servoSettleMs = 20;   // before "I52=0", and after the restore's "SPU"
constexpr int bufferOpenDelayMs = 50;
constexpr int stoppedSettleMs = 2500;
constexpr int settledSettleMs = 20;
constexpr int inPlaceWaitMs = 1000;
constexpr double ringCutMinTolerance = 0.001;
constexpr double interpolationTolerance = 0.01;
constexpr double interpolationTimeStep = 0.001;

// printf-style appended to text in the C locale.
void appendC(QByteArray &text, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendC(QByteArray &text, const char *format, ...)
{
    // Commands are short and many, so they are formatted on the stack; a longer one is formatted a
    // second time on the heap.
    char buffer[128];
    va_list args;
    va_start(args, format);
    const int n = vformatCTo(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    // n does not count the closing NUL: 127 characters still fit the 128 bytes, 128 do not.
    if (n < int(sizeof buffer)) {
        text.append(buffer, n);
        return;
    }
    // The argument list has been used up by the first formatting and has to be started again.
    va_start(args, format);
    text.append(QByteArray::fromStdString(vformatC(format, args)));
    va_end(args);
}

// A buffered line the card refused: the program would run with a gap in it.
bool sendProgramLine(HIMCCBase *card, const QString &line)
{
    if (card->SendLine(line))
        return true;
    qWarning().noquote() << KCutter::tr("板卡拒收程序行,停止加工");
    return false;
}

bool finitePositive(double v)
{
    return std::isfinite(v) && v > 0;
}

bool hasFinitePoint(const std::vector<std::array<double, 2>> &run)
{
    // One usable point is enough for a run to stay; buildInterpolatedLines drops the others to
    // keep runs and laser states in step.
    for (const auto &p : run)
        if (std::isfinite(p[0]) && std::isfinite(p[1]))
            return true;
    return false;
}

// The layer's laser pulse parameters for "SPWM <f>,<d>".
std::string spwmLine(int f, double d)
{
    return formatC("SPWM %d,%.3f", f, d);
}

} // namespace

bool KCutter::bufferedLayerUsable(int L)
{
    const LayerParameter *layers = LayerParameter::instance();
    // The count is later divided by its whole part. Anything below 1 in size has the whole part 0,
    // so it is refused here, before the card is touched.
    const double count = KDeviceConfig::instance()->countPerUnit().value(1);
    if (!std::isfinite(count) || std::abs(count) < 1) {
        TMessageBox::warning(QString(), tr("电机脉冲当量设置无效，不能加工"));
        return false;
    }
    // The low frequency is used in control mode 1 alone, so a zero there does not stop a layer in
    // another mode.
    const bool lowFreqUsed = layers->laserCtrlMode().value(L) == 1;
    if (!(layers->freq().value(L) > 0) || (lowFreqUsed && !(layers->lowFreq().value(L) > 0))) {
        TMessageBox::warning(QString(), fromC(formatC(tr("图层%d频率参数无效，不能加工").toUtf8().constData(), L)));
        return false;
    }
    // Speed and acceleration go into the interpolation, which has no motion to work out from a
    // zero or a value that is no number.
    if (!finitePositive(layers->lineSpeed().value(L)) || !finitePositive(layers->lineAccelerate().value(L))) {
        TMessageBox::warning(QString(), fromC(formatC(tr("图层%d速度参数无效，不能加工").toUtf8().constData(), L)));
        return false;
    }
    return true;
}

bool KCutter::waitBufferedCard(const std::atomic<bool> &stop, bool untilIdle)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // A query the card did not answer says nothing of its buffer: the run fails.
    const int failures = KCardLink::threadFailures();
    // Waits until the card's buffer is empty and, with untilIdle, until the card also reports that
    // it is idle. There is no time limit; a stop or an unanswered query ends it with false.
    for (;;) {
        if (stop)
            return false;
        const bool drained = card->GetBufferCount() < 1;
        // Has to be looked at before drained is used, as a count from an unanswered query could
        // read as an empty buffer.
        if (KCardLink::threadFailures() != failures)
            return false;
        if (drained) {
            if (!untilIdle)
                return true;
            QString reply;
            const bool answered = card->GetResponseText(QStringLiteral("PR"), reply);
            if (!answered)
                return false;
            // The second of the comma-separated fields must be "I"; an empty buffer alone does not
            // show that the last move has ended.
            if (reply.split(QLatin1Char(',')).value(1) == QLatin1String("I"))
                return true;
        }
        KWait::sleep(bufferPollMs);
    }
}

bool KCutter::runBufferedMode()
{
    // Surrounds the buffered layer with what must happen however it ends: the optical path before
    // it, the axes at rest and the card's own servo period after it.
    m_servoForced = false;
    const int port = CHardwareConfig::instance()->gpioInput().value(cutHeadPathInput, -1);
    waitOpticalPathInPlace(m_stop, port);
    KWait::sleep(opticalPathSettleMs);
    setIsContourCut(true);
    const bool completed = runBufferedLayer(m_stop, m_bufferedRunLayer);
    setIsContourCut(false);
    // After a stop the machine gets much longer to come to rest than after a normal end.
    KWait::sleep(m_stop ? stoppedSettleMs : settledSettleMs);

    CMotionControlManager *manager = CMotionControlManager::instance();
    const bool useZ = !CGlobalParameter::instance()->noUseAxisZ() && CHardwareConfig::instance()->haveAxisZ();
    QElapsedTimer waited;
    waited.start();
    // A bounded wait, without a message, for the axes to stand still before the servo period is
    // changed under them. Z is asked when it is in use.
    while (!(manager->isPlacePos(AxisX) && manager->isPlacePos(AxisY) && (!useZ || manager->isPlacePos(AxisZ)))
           && waited.elapsed() < KWait::scaled(inPlaceWaitMs))
        KWait::sleep(bufferPollMs);

    // Only a layer that forced the servo period gives it back: a refused
    // layer never read it, and writing the default would detune the card.
    if (!m_servoForced)
        return completed;
    HIMCCBase *card = manager->card();
    // The card's own period goes back first and "SPU" then makes it take effect, which the reply
    // confirms with "[SUC]".
    card->SendCommand(fromC(formatC("I10=%f", m_savedServoPeriod)));
    QString reply;
    card->GetResponseText(QStringLiteral("SPU"), reply);
    KWait::sleep(servoSettleMs);
    card->SendCommand(QStringLiteral("a"));
    if (!reply.contains(QLatin1String("[SUC]"))) {
        const QString text = tr("更新伺服周期失败,即将退出加工");
        qInfo().noquote() << text;
        TMessageBox::warning(QString(), text);
    }
    // A failed restore is shown to the operator but does not change the result, since the layer
    // itself was cut or not cut before.
    return completed;
}

bool KCutter::runBufferedLayer(std::atomic<bool> &stop, int L)
{
    // Prepares the axes and the servo period, opens the card's buffer and sends each entity as a
    // jump followed by a stream of points. A false from the first part comes before the buffer is
    // open; later ones go through endLayer.
    if (L < 1 || L > 12) {
        qInfo().noquote() << fromC(formatC(tr("图层%d频率参数无效，不能加工").toUtf8().constData(), L));
        return false;
    }
    if (!bufferedLayerUsable(L))
        return false;
    const LayerParameter *layers = LayerParameter::instance();
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    const double offsetX = platform->cutHeadOffsetX();
    const double offsetY = platform->cutHeadOffsetY();
    const QPointF zero = manager->getRelZero();
    // A copy, so the loop keeps its entities even if the job's layer lists are built again.
    const QList<KEntityHandle> entities = CDataModelManger::instance()->contourLayerLists[size_t(L - 1)];

    const CHardwareConfig *hw = CHardwareConfig::instance();
    if (!CGlobalParameter::instance()->noUseAxisZ() && hw->haveAxisZ()) {
        const double h = CameraSettingParameter::instance()->cutHeadHeight() + layers->headHeight().value(L);
        // The cutting head has one height, so it is passed for both platforms.
        if (!moveFocus(stop, h, h))
            return false;
    }
    // moveFocus gives true on a stop, hence the separate look at the flag before the axes are
    // waited for.
    if (stop || !waitXYZInPlace(stop))
        return false;

    const int repeats = layers->repeatCnt().value(L);
    KWait::sleep(servoSettleMs);
    card->SendCommand(QStringLiteral("I52=0"));
    QString reply;
    card->GetResponseText(QStringLiteral("I10"), reply);
    char *end = nullptr;
    // Kept in a variable because end points into its text and is compared with it two lines
    // further down.
    const QByteArray period = reply.toLatin1();
    const double saved = parseDoubleC(period.constData(), &end);
    if (end == period.constData() || !std::isfinite(saved)) {
        // Without the card's own value there is nothing to give back afterwards.
        const QString text = tr("读取伺服周期失败,即将退出加工");
        qInfo().noquote() << text;
        TMessageBox::warning(QString(), text);
        return false;
    }
    m_savedServoPeriod = saved;
    card->SendCommand(fromC(formatC("I10=%d", servoPeriod)));
    // Set as soon as the value has been sent, before it is confirmed, so runBufferedMode puts the
    // old period back even if the update fails.
    m_servoForced = true;
    card->GetResponseText(QStringLiteral("SPU"), reply);
    if (!reply.contains(QLatin1String("[SUC]"))) {
        const QString text = tr("更新伺服周期失败,即将退出加工");
        qInfo().noquote() << text;
        TMessageBox::warning(QString(), text);
        return false;
    }
    KWait::sleep(bufferOpenDelayMs);
    card->SendCommand(QStringLiteral("a"));
    card->SendCommand(QStringLiteral("open buffer"));
    card->SendCommand(QStringLiteral("G08X0Y0"));
    setBufferedLaserPara(L);

    // Every way out after "open buffer" goes through this, so the card's buffer is closed whether
    // or not the layer was completed.
    auto endLayer = [&](bool completed) {
        setIsContourCut(false);
        card->SendCommand(QStringLiteral("close buffer"));
        return completed;
    };
    const int turns = layers->turnCnt().value(L);
    const double jumpSpeed = layers->cutHeadJumpSpeed().value(L);
    const double lineSpeed = layers->lineSpeed().value(L);
    // A turn goes over all entities, and each entity gets all its repeats before the next one
    // begins.
    for (int t = 1; t <= turns; ++t) {
        for (const KEntityHandle &original : entities) {
            if (!original)
                continue;
            for (int j = 1; j <= repeats; ++j) {
                // The jump goes to where the cut path begins, which is the
                // lead-in's start when the entity has one, else to where its
                // outline begins. Both are built here: the entity's cached
                // path belongs to the GUI thread. Nothing to cut, no pass.
                const KCutPath path = original->buildCutPath(cutPathTolerance);
                QPointF begin, firstEnd;
                if (!path.isEmpty())
                    begin = path.segments.front().startPoint();
                else if (!firstSegment(*original, &begin, &firstEnd))
                    continue;
                card->SendCommand(fromC(formatC("G06D%.3f", jumpSpeed)));
                const QPointF start = correctEntityPoint(begin, *original);
                // Point, head offset and relative zero are added up: (10,20) with offset (100,0)
                // and zero (5,5) gives X115 Y25.
                const QString jump =
                    fromC(formatC("G00X%fY%f", start.x() + offsetX + zero.x(), start.y() + offsetY + zero.y()));
                // An empty buffer is enough here, as the points that follow may queue up behind
                // the jump.
                if (!sendProgramLine(card, jump) || !waitBufferedCard(stop, false))
                    return endLayer(false);
                card->SendCommand(fromC(formatC("G06D%.3f", lineSpeed)));
                // A second handle, because buildInterpolatedLines may replace it with a fitted
                // curve. The flag below has to go to the entity of the job.
                KEntityHandle entity = original;
                QByteArray text("$");
                if (!buildInterpolatedLines(entity, L, stop, text))
                    return endLayer(false);
                if (!text.isEmpty() && !sendProgramLine(card, QString::fromLatin1(text)))
                    return endLayer(false);
                // Here the card must also be idle, so a pass counts as marked when it has really
                // been run and not just sent.
                if (!waitBufferedCard(stop, true))
                    return endLayer(false);
                // A pass that sent no point cut nothing.
                if (m_bufferedPoints > 0) {
                    original->setFlag(KEntity::CutDone);
                    ++m_markedPasses;
                }
                emit KDrawingView::instance()->notifyUpdate();
                // A pause also holds the program between two passes, besides the hold the card got
                // from setPause.
                holdWhilePaused(stop);
            }
        }
    }
    return endLayer(true);
}

bool KCutter::buildInterpolatedLines(KEntityHandle &entity, int L, std::atomic<bool> &stop, QByteArray &text)
{
    // Turns one entity into timed points: optional spline fit, cut path, runs of one laser state,
    // interpolation, and text for the card. Full chunks are sent from here, and the rest is left
    // in text for the caller. The point count stays 0 unless everything went through.
    m_bufferedPoints = 0;
    const LayerParameter *layers = LayerParameter::instance();
    const PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    const double offsetX = platform->cutHeadOffsetX() + manager->getRelZero().x();
    const double offsetY = platform->cutHeadOffsetY() + manager->getRelZero().y();

    QString reply;
    card->GetResponseText(QStringLiteral("I10"), reply);
    const double period = parseDoubleC(reply.toLatin1().constData());
    // The points are timed for this period, and at any other the head would run at the wrong
    // speed. The card is asked in every pass, since the value could have been changed meanwhile.
    if (!(std::isfinite(period) && std::trunc(period) == servoPeriod)) {
        const QString warning = tr("检查发现I10不符合要求,不能加工,请修改I10为1000并保存才生效");
        qInfo().noquote() << warning;
        TMessageBox::warning(QString(), warning);
        return false;
    }
    if (!entity)
        return false;

    const double tolUm = CGlobalParameter::instance()->circleTolUm();
    // Whole micrometres from 5 to 300 switch the fit on: 20.7 becomes 20 and is passed as 0.02 mm.
    // Outside that range the outline is used as drawn.
    const double w = std::isfinite(tolUm) ? std::trunc(tolUm) : 0.0;
    if ((entity->type() == KEntity::Polyline || entity->type() == KEntity::Spline) && w >= 5 && w <= 300) {
        const KEntityHandle source = entity;
        entity = fitSplinePath(source, w / 1000.0);
        // The fitted curve is a new entity, so it needs the attributes of the old one before its
        // cut path is built and its points are corrected.
        source->copyAttributesTo(entity);
    }

    const KCutPath path = entity->buildCutPath(cutPathTolerance);
    if (entity->compensationFailed()) {
        const QString warning = tr("补偿失败");
        qInfo().noquote() << warning << entity->order();
        TMessageBox::warning(QString(), QStringLiteral("%1: %2").arg(warning).arg(entity->order()));
        return false;
    }

    // Runs of one laser state, with the state of each.
    KInterpolation::polylines runs;
    std::vector<bool> runOff;
    const double curveTol = KUserSetting::instance()->splineToPolylineTol();
    const double ringTol = qMax(curveTol, ringCutMinTolerance);
    const KEntity &source = *entity;
    auto add = [&](const QPointF &p) {
        const QPointF c = correctEntityPoint(p, source);
        runs.back().push_back({c.x(), c.y()});
    };
    bool haveRing = false;
    QPointF ringA, ringB;
    for (const KPathSegment &s : path.segments) {
        const bool off = s.flags & KPathSegment::LaserOff;
        // A new run starts whenever the laser state changes, so one pair of commands can later
        // switch the laser for a whole run.
        if (runs.empty() || runOff.back() != off) {
            runs.emplace_back();
            runOff.push_back(off);
        }
        if (s.flags & KPathSegment::RingCut) {
            // Ring cuts come in pairs. The first segment adds no point and just leaves its two
            // ends as control points; the second gives the place where the loop starts and ends.
            if (!haveRing) {
                ringA = s.startPoint();
                ringB = s.endPoint();
                haveRing = true;
                continue;
            }
            const QPointF p = s.startPoint();
            for (const QPointF &q : cubicBezierToPolygon(p, ringA, ringB, p, ringTol))
                add(q);
            haveRing = false;
        } else if (s.isArc()) {
            for (const QPointF &q : balancedArcPolygon(s.cx(), s.cy(), s.radius(), s.startAngle(), s.sweep(), curveTol))
                add(q);
        } else {
            // Both ends are added, so the joint between two straight segments appears twice in the
            // run.
            add(s.startPoint());
            add(s.endPoint());
        }
    }
    // The interpolator gives no output for a run without a finite point: such
    // runs go before it, so output run i keeps the state of input run i.
    for (size_t i = runs.size(); i-- > 0;) {
        if (!hasFinitePoint(runs[i])) {
            // Run and state are removed together. The loop goes backwards, so the runs still to be
            // looked at keep their index.
            runs.erase(runs.begin() + long(i));
            runOff.erase(runOff.begin() + long(i));
        }
    }
    KInterpolation interpolator(layers->lineSpeed().value(L), layers->lineAccelerate().value(L),
                                interpolationTolerance, interpolationTimeStep,
                                CGlobalParameter::instance()->lowpassFreq());
    // Cut back into the runs that went in, because sampled[i] gets the laser state runOff[i]
    // below.
    const KInterpolation::polylines sampled = splitAtRunEnds(runs, interpolator.solve(runs, false));

    const double count = KDeviceConfig::instance()->countPerUnit().value(1);
    // Makes up for the fraction of the count: 1000.5 gives 1.0005, and a whole count gives 1. The
    // divisor is not 0, because bufferedLayerUsable has refused counts below 1.
    const double k = count / std::trunc(count);
    const int onDelay = layers->laserOnDelayMs().value(L);
    const int offDelay = layers->laserOffDelayMs().value(L);
    qint64 points = 0;
    // The length is checked before a command is added, so a text may pass chunkLength by a
    // command; the extra room avoids moving the buffer for it.
    text.reserve(chunkLength + 128);
    for (size_t i = 0; i < sampled.size() && i < runOff.size(); ++i) {
        // M2 switches the laser off and M1 on, each with its delay, before the points of the run
        // they belong to.
        if (runOff[i])
            appendC(text, "M2D%dS1|", offDelay);
        else
            appendC(text, "M1D%dS1|", onDelay);
        for (const auto &p : sampled[i]) {
            // Checked before the next point is added, so no command is divided between two lines.
            if (text.size() > chunkLength) {
                for (;;) {
                    if (stop)
                        return false;
                    // Waits for room in the card and goes on looking at the stop flag, since a
                    // full buffer empties no faster than the head moves.
                    if (card->GetBufferCount() < cardLineRoom)
                        break;
                    KWait::sleep(roomPollMs);
                }
                if (!sendProgramLine(card, QString::fromLatin1(text)))
                    return false;
                text.truncate(1); // "$", keeping the room
                text[0] = '$';
            }
            appendC(text, "G30X%fY%f|", p[0] * k + offsetX, p[1] * k + offsetY);
            ++points;
        }
    }
    // The last command switches the laser off, whatever state the last run had, so the jump to the
    // next entity does not cut.
    appendC(text, "M2D%dS1|", offDelay);
    m_bufferedPoints = points;
    return true;
}

void KCutter::setBufferedLaserPara(int L)
{
    const LayerParameter *layers = LayerParameter::instance();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // The frequency divides below; runBufferedLayer has had it checked by bufferedLayerUsable
    // before it calls this.
    const int f = layers->freq().value(L);
    const double d = layers->dutyCycle().value(L);
    const int ctrlMode = layers->laserCtrlMode().value(L);
    const int laserType = LaserSettingParameter::instance()->laserType();
    // Uses the same memory as cutLayer, so a layer that follows itself does not send its set-up
    // again, while the pulse line at the end is sent each time.
    if (m_layerSetupPending || L != m_lastSetupLayer) {
        m_layerSetupPending = false;
        m_lastSetupLayer = L;
        setAnalogPower(d);
        if (ctrlMode == 1) {
            const double lineSpeed = layers->lineSpeed().value(L);
            // The on time in microseconds: at 20000 Hz and a duty cycle of 40 it is 50 * 0.4 = 20.
            const double pulse = 1e6 / f * d / 100.0;
            // The first value is the way per pulse in motor units. W is what remains of the
            // low-frequency period after the pulse: at 1000 Hz and a pulse of 20 it is 980.
            card->SendCommand(fromC(formatC(
                "G26X0Y0Z0U%.3fV%.3fW%.3fA%.3fB%.3fC%.3f",
                lineSpeed / f * std::abs(MotorSettingParameter::instance()->measurePrecisionX()), pulse,
                1e6 / layers->lowFreq().value(L) - pulse, layers->powerFactor().value(L) / 100.0,
                layers->speedFactor().value(L) / 100.0, lineSpeed)));
        } else if (laserType != 0) {
            card->SendCommand(fromC(spwmLine(f, d)));
        }
    }
    const double period = 1e6 / f;
    // The ramp needs laser type 0, the layer's switch and control mode 0; in all other cases this
    // call switches it off and closes it.
    sendFirstPulse(card, laserType == 0 && layers->enableSpwmFps().value(L) && ctrlMode == 0,
                   layers->spwmFsInitPluseWide().value(L) / period * 100.0,
                   layers->spwmFsPluseWideStep().value(L) / period * 100.0, fromC(spwmLine(f, d)));
}

void KCutter::connectSeams()
{
    // The static value makes the connections once however often this is called. Qt cannot
    // recognise a repeated connection to a lambda, so a unique connection would not help.
    static const bool connected = [] {
        // Emitted on the settings' thread, as if the cutter had been called.
        LaserSettingParameter *laser = LaserSettingParameter::instance();
        QObject::connect(
            laser, &LaserSettingParameter::powerFreqApplied, laser,
            [](double power, int frequency, int laserNo) { emit instance()->setPowerFreq(power, frequency, laserNo); },
            Qt::DirectConnection);
        QObject::connect(
            laser, &LaserSettingParameter::analogPowerApplied, laser,
            [](double percent) { instance()->setAnalogPower(percent); }, Qt::DirectConnection);
        // The galvo settings get the function itself, which lets them run the direction test
        // without knowing the cutter.
        GalvoSettingParameter::setDirectionFigureMarker(markGalvoDirectionFigure);
        return true;
    }();
    Q_UNUSED(connected);
}

// --- two-axis flying -------------------------------------------------------------

namespace {

constexpr int fly2DPollMs = 100;

// The path as 8-bit text into a record field of size bytes, only whole with
// its terminating NUL; otherwise the field stays empty and the path is logged.
void copyCorrectionPath(char *field, std::size_t size, const QString &path)
{
    std::memset(field, 0, size);
    const QByteArray bytes = path.toUtf8();
    // One more than the text for its NUL: a field of 260 bytes takes 259. A cut path would name
    // another file, so a longer one is left out altogether.
    if (std::size_t(bytes.size()) + 1 <= size) {
        std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    qWarning().noquote() << KCutter::tr("振镜校正文件路径过长：") + path;
}

} // namespace

void KCutter::Set2DFlyScanPara(NS_ORV_OFS2::TFlyScanPara &scan, NS_ORV_OFS2::TLayersPara &layers,
                               NS_ORV_OFS2::TDevicePara &device, int p)
{
    // Fills the library's three records for plan p, which stands for layer p + 1, and sets how the
    // plan's points are corrected. init calls it with 0 before it creates the managers.
    const int L = p + 1;
    const LayerParameter *lp = LayerParameter::instance();
    KFly2DManagers *managers = KFly2DManagers::current();
    const KFly2DManagers::Settings f = managers->settings();
    const bool mix = CGlobalParameter::instance()->mixCut();

    scan.fBlockSizeX = scan.fBlockSizeY = f.blockSize;
    scan.fScannerSizeX = scan.fScannerSizeY = f.scannerSize;
    scan.nGalvoFollowTimeUs = f.galvoFollowTimeUs;
    scan.bWriteDebugData = f.writeDebugData ? 1 : 0;
    scan.fClusterDistance = 1.0;
    scan.fXYRatio = 1.0;
    scan.fFlyStartPosX = scan.fFlyStartPosY = 0;
    scan.nLaserType = LaserSettingParameter::instance()->laserType() == mopaFiberLaser ? 1 : 0;
    // In a mixed job each layer has flying values of its own; otherwise all plans share the
    // managers' settings.
    const int w = mix ? lp->flyScanWorkMode().value(L) : f.workMode;
    scan.fFillDist = mix ? lp->flyFillDist().value(L) : f.fillDist;
    scan.fFillLength = mix ? lp->flyFillLength().value(L) : f.fillLength;
    scan.fFlyProcDesVel = mix ? lp->flyProcDesVel().value(L) : f.procDesVel;
    scan.fFlyJumpDesVel = mix ? lp->flyJumpDesVel().value(L) : f.jumpDesVel;
    scan.fFlyMaxInterpAcc = mix ? lp->flyMaxInterpAcc().value(L) : f.maxInterpAcc;
    scan.nPathType = mix ? lp->flyPathType().value(L) : f.pathType;
    // Only the IFOV modes 3 to 6 are handed over: mode 0, and any mode the
    // settings do not know, fly as mode 3 at the jump speed.
    if (w >= 1 && w <= 4) {
        // The settings' modes 1 to 4 become 3 to 6, so mode 2 flies as 4.
        scan.nWorkMode = w + 2;
    } else {
        scan.nWorkMode = 3;
        // Mode 0 makes no difference between processing and jumping, so the processing speed set
        // above is replaced.
        scan.fFlyProcDesVel = scan.fFlyJumpDesVel;
    }

    // The IFOV work reads the first entry.
    NS_ORV_OFS2::TLayerPara &l = layers.Layers[0];
    // Entry 0 is used whatever the plan, filled with the values of layer L; the other entries stay
    // as they were.
    l.fPower = lp->power().value(L);
    l.nFreq = lp->freq().value(L);
    l.fMarkSpeed = lp->markSpeed().value(L);
    l.nRepeatCnt = lp->repeatCnt().value(L);
    l.nTurnCnt = lp->turnCnt().value(L);
    l.nMarkDelay = lp->markDelay().value(L);
    l.fJumpSpeed = lp->jumpSpeed().value(L);
    l.nJumpDelay = lp->jumpDelay().value(L);
    l.nPolygonDelay = lp->polygonDelay().value(L);
    l.nLaserOnDelay = lp->laserOnDelay().value(L);
    l.nLaserOffDelay = lp->laserOffDelay().value(L);

    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    const MotorSettingParameter *motors = MotorSettingParameter::instance();
    device.fMaxBlockWidth = galvo->maxBlockWidth();
    device.fMaxBlockHeight = galvo->maxBlockHeight();
    device.fAxisScaleX = motors->measurePrecisionX();
    device.fAxisScaleY = motors->measurePrecisionY();
    device.fAxisScaleZ = motors->measurePrecisionZ();
    device.fHeadHeight = 0;
    // The library's own linear part is the identity; the offsets alone come from the galvo
    // settings, separately for each head.
    device.fLinearTransM11 = device.fLinearTransM22 = 1;
    device.fLinearTransM12 = device.fLinearTransM21 = 0;
    device.fLinearTransXO = galvo->linearTransXO();
    device.fLinearTransYO = galvo->linearTransYO();
    device.f2LinearTransM11 = device.f2LinearTransM22 = 1;
    device.f2LinearTransM12 = device.f2LinearTransM21 = 0;
    device.f2LinearTransXO = galvo->linearTransX1();
    device.f2LinearTransYO = galvo->linearTransY1();
    device.nCaliFactor = saturatedInt(std::trunc(galvo->calibFactor()));
    copyCorrectionPath(device.szCorFile, sizeof device.szCorFile, galvo->corFile());
    copyCorrectionPath(device.szCorFile2, sizeof device.szCorFile2, galvo->corFile2());
    device.fInPosTol = 0.01;

    // With two heads the correction reaches the library as a CSOL line per head from
    // handOverFly2DPlan. With one head it calls m_fly2DTrans for each point, and using both would
    // correct twice.
    if (CHardwareConfig::instance()->useDoubleHeadCut()) {
        managers->enableUserCoordTrans(p, false);
    } else {
        managers->setCsltCallback(p, &m_fly2DTrans);
        managers->enableUserCoordTrans(p, true);
    }
}

bool KCutter::switchFly2DCoordSys(std::atomic<bool> &stop)
{
    const MotorSettingParameter *m = MotorSettingParameter::instance();
    // The command takes whole numbers: 1000.7 is sent as 1000, and a value beyond int as the
    // largest int.
    auto whole = [](double v) { return saturatedInt(std::trunc(v)); };
    std::string line;
    if (m_curPlatNo == 2) {
        // The axes must stand still before their coordinate system is switched; a timeout or a
        // stop ends the run here.
        if (!waitXY2InPlace(stop))
            return false;
        // Platform 2 has its Y on motor 4 and its Z on motor 7, where platform 1 uses 2 and 3.
        // With 1000 for each axis platform 1 sends "CSD1X1000#1Y1000#2Z1000#3".
        line = formatC("CSD1X%d#%dY%d#%dZ%d#%d", whole(m->measurePrecisionX()), 1, whole(m->measurePrecisionW()), 4,
                       whole(m->measurePrecisionZ()), 7);
    } else {
        if (!waitXYInPlace(stop))
            return false;
        line = formatC("CSD1X%d#%dY%d#%dZ%d#%d", whole(m->measurePrecisionX()), 1, whole(m->measurePrecisionY()), 2,
                       whole(m->measurePrecisionZ()), 3);
    }
    QString reply;
    // A card that did not answer has not switched either.
    const bool answered = CMotionControlManager::instance()->card()->GetResponseText(fromC(line), reply);
    if (!answered || reply.contains(QLatin1String("[ERR]"))) {
        TMessageBox::warning(QString(), tr("二维飞行切换坐标系失败，不能加工！"));
        return false;
    }
    return true;
}

bool KCutter::runFly2DPlan(std::atomic<bool> &stop, int p)
{
    // Flies plan p as often as needed: it sends the laser set-up, the zero and the focus, then
    // starts the manager and polls it. True says the flight ended by itself; whether it went well
    // is for runFly2D to ask.
    const int L = p + 1;
    KFly2DManagers *managers = KFly2DManagers::current();
    const LayerParameter *layers = LayerParameter::instance();
    const CHardwareConfig *hw = CHardwareConfig::instance();
    {
        CDataModelManger *data = CDataModelManger::instance();
        QMutexLocker lock(&data->blockListMutex());
        bool modules = false;
        for (const KEntityHandle &e : data->fly2DLayerLists[std::size_t(p)])
            modules = modules || (e && e->module() != 0);
        // Read by ICoordTransImp for every point: if any entity of the plan belongs to a module,
        // the points are corrected with the module of the plan's number plus 1.
        m_perPlanModule = modules;
    }

    const int freq = layers->freq().value(L), power = layers->power().value(L);
    const double periodUs = freq > 0 ? 1e6 / freq : 0.0;
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (LaserSettingParameter::instance()->laserType() == pulseGeneratorLaser && layers->enableSpwmFps().value(L) &&
        periodUs > 0)
        sendFirstPulse(card, true, layers->spwmFsInitPluseWide().value(L) / periodUs * 100.0,
                       layers->spwmFsPluseWideStep().value(L) / periodUs * 100.0,
                       fromC(formatC("SPWM %d,%.3f", freq, double(power))));
    else
        sendFirstPulse(card, false, 0, 0, fromC(formatC("SPWM %d,%d", freq, power)));

    double zx = 0, zy = 0;
    CMotionControlManager::instance()->getRelZero(zx, zy);
    // Handed over anew for each plan, since the start of the run may have shifted the card's zero.
    managers->setZero(p, zx, zy);

    setAnalogPower(power);
    emit setPowerFreq(power, freq, 0);
    if (hw->useDoubleLaser())
        emit setPowerFreq(power, freq, 1);
    if (LaserSettingParameter::instance()->laserType() == mopaFiberLaser)
        setBurstNumber(layers->pulse().value(L));

    const KFly2DManagers::Settings f = managers->settings();
    const int w = CGlobalParameter::instance()->mixCut() ? layers->flyScanWorkMode().value(L) : f.workMode;
    const bool fill = w >= 2 && w <= 4;
    // In the fill modes the repeats are flights of the whole plan. In the others planFly2DFill has
    // already put each drill into the plan once per repeat, so one flight is enough.
    const int passes = fill ? layers->repeatCnt().value(L) : 1;
    if (stop)
        return false;
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double layerHeight = layers->headHeight().value(L);
    const double h1 = camera->headHeight() + layerHeight, h2 = camera->headHeight2() + layerHeight;
    const bool useZ = !CGlobalParameter::instance()->noUseAxisZ() && hw->haveAxisZ();
    if (useZ && !moveFocus(stop, h1, h2))
        return false;
    const int every = layers->countForPlatformMove().value(L);
    // Stepping the focus needs more than one flight to make sense, hence the fill modes; every
    // must be above 0 because it divides below.
    const bool steps = useZ && layers->enablePlatformMove().value(L) && w > 1 && every > 0;
    const double dz = layers->platformMovZDis().value(L);

    bool result = false;
    int moves = 0;
    for (int i = 0; i < passes; ++i) {
        if (steps && i % every == 0) {
            // With six passes, a step after every two and dz -0.1 the focus stands at 0, -0.1 and
            // -0.2 for passes 1, 3 and 5. The first move repeats the base height.
            const double step = moves++ * dz;
            if (!moveFocus(stop, h1 + step, h2 + step))
                return false;
        }
        managers->start(p, 1);
        // Start answers 1 whatever happened: a refused worker shows in its state.
        if (managers->state(p) == 2) {
            qInfo().noquote() << tr("启动二维飞行失败！");
            return false;
        }
        result = false;
        for (;;) {
            // State 1 means the flight is going on. Leaving it ends the wait with true, whether
            // the flight succeeded or not.
            if (managers->state(p) != 1) {
                KWait::sleep(fly2DPollMs);
                result = true;
                break;
            }
            KWait::sleep(fly2DPollMs);
            // A stop has to be passed on to the manager, whose worker would otherwise fly on after
            // this thread has returned.
            if (stop) {
                managers->stop(p, 1);
                return false;
            }
            CMotionControlManager *motion = CMotionControlManager::instance();
            // Axes 1 and 2 carry the flight. result is still false here, so a plan that ended at a
            // limit in its last pass is not counted.
            if (motion->isAxisLimit(1) || motion->isAxisLimit(2)) {
                qInfo().noquote() << tr("二维飞行轴触碰到了极限，停止飞行");
                managers->stop(p, 1);
                emit fly2DHitsLimit();
                signalAlarm(true, true, tr("二维飞行触碰到了极限，停止飞行"));
                // Called once the box of the first call is closed; it shows no box and makes sure
                // that the red lamp and the beep are off.
                signalAlarm(false, false, tr("报警提示"));
                break;
            }
        }
        // Keeps a further pass from starting when the stop came just as the flight ended.
        if (stop)
            return result;
    }
    return result;
}

void KCutter::handOverFly2DPlan(int p)
{
    // Has to run before the plan starts, so that the manager has the correction of this plan's
    // module and not the one of the plan before.
    KFly2DManagers *managers = KFly2DManagers::current();
    if (CHardwareConfig::instance()->useDoubleHeadCut()) {
        buildDoubleHeadCsol(p);
        managers->enableUserCoordTrans(p, false);
        // The last but one argument is the head. The byte array made for the text lives until the
        // call has returned.
        managers->transCsol(p, m_csol1.toLatin1().constData(), 1, 1);
        managers->transCsol(p, m_csol2.toLatin1().constData(), 2, 1);
    } else {
        managers->enableUserCoordTrans(p, true);
    }
}

bool KCutter::runFly2D(std::atomic<bool> &stop)
{
    // Flies one plan in a mixed job and otherwise all plans that have entities and were planned,
    // in ascending order. The first that fails ends the run.
    const CHardwareConfig *hw = CHardwareConfig::instance();
    // Axis mode 1 alone has two platforms with different motors, so the card must first learn
    // which ones the flight uses.
    if (hw->axisCtrlMode() == 1 && !switchFly2DCoordSys(stop))
        return false;
    KFly2DManagers *managers = KFly2DManagers::current();
    CDataModelManger *data = CDataModelManger::instance();
    // Locks for each count, so it must not be called while blockListMutex is already held.
    auto entities = [&](int p) {
        QMutexLocker lock(&data->blockListMutex());
        return data->fly2DLayerLists[std::size_t(p)].size();
    };
    // One plan flown; false when its flight did not end well (the manager has
    // shown why), which ends the run.
    auto fly = [&](int p) {
        handOverFly2DPlan(p);
        const bool flown = runFly2DPlan(stop, p);
        // Two things have to hold: the flight ended by itself, and the manager's last result is
        // not 0. The plan's entities are then counted as marked.
        if (flown && managers->lastResult(p) != 0) {
            m_markedPasses += entities(p);
            return true;
        }
        return false;
    };
    auto waitGalvoPath = [&] {
        if (hw->axisCtrlMode() != 3)
            return;
        waitOpticalPathInPlace(stop, hw->gpioInput().value(galvoPathInput, -1));
        KWait::sleep(opticalPathSettleMs);
    };
    if (CGlobalParameter::instance()->mixCut()) {
        // Chosen before the run; an index outside the plans is met by the check below and not
        // used.
        const int p = m_fly2DPlanIndex;
        if (p < 0 || p >= KFly2DManagers::planCount || entities(p) == 0 || !managers->planned(p))
            return true; // nothing of this plan: the nothing-cut rule decides
        waitGalvoPath();
        return fly(p);
    }
    bool any = false;
    for (int p = 0; p < KFly2DManagers::planCount; ++p) {
        if (entities(p) == 0 || !managers->planned(p))
            continue;
        // Set before the flight, so the message about missing planning appears when there was no
        // plan at all and not when one failed.
        any = true;
        if (!fly(p))
            return false;
    }
    if (!any) {
        TMessageBox::warning(QString(), tr("没有进行数据规划,不能加工!"));
        // Tells step-and-repeat processing, which connects to this signal, that there was nothing
        // to fly.
        emit notReadyFlyData();
        return false;
    }
    return true;
}

bool KCutter::planFly2DFill(QString &error)
{
    // Builds the drills of all plans from the job's layer lists. True means at least one plan has
    // entities; a false with a text in error means a shape was refused.
    KFly2DManagers *managers = KFly2DManagers::current();
    // All plans are emptied first, those without entities too, so no drill of an earlier planning
    // is flown again. After a refusal the drills already added stay until the next call.
    for (int p = 0; p < KFly2DManagers::planCount; ++p)
        managers->clearDrills(p);
    const LayerParameter *lp = LayerParameter::instance();
    const KFly2DManagers::Settings f = managers->settings();
    const bool mix = CGlobalParameter::instance()->mixCut();

    // One program for every drill, from layer 1's values whatever the plan.
    enum Command { Speed = 0, Move = 1, Dwell = 6, Power = 7, LaserOn = 8, LaserOff = 9 };
    // Each stroke runs from minus half to plus half of the fill length around the drill's place: a
    // length of 0.2 goes from -0.1 to 0.1 in y.
    const double half = f.fillLength / 2;
    // One program is shared by all drills through the counted pointer, so it lives as long as the
    // last drill that holds it.
    NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrillProgram> program(new NS_ORV_OFS2::CDrillProgram);
    program->AddCommand(Speed, float(lp->jumpSpeed().value(1)));
    program->AddCommand(Move, 0.0f, float(-half));
    program->AddCommand(Dwell, float(lp->jumpSpeed().value(1)));
    program->AddCommand(Power, float(lp->freq().value(1)), float(lp->power().value(1)));
    program->AddCommand(Speed, float(lp->markSpeed().value(1)));
    // The laser is switched on after the move to the stroke's start and off after the move to its
    // end, so the way there is not marked.
    program->AddCommand(LaserOn, float(lp->laserOnDelay().value(1)));
    program->AddCommand(Move, 0.0f, float(half));
    program->AddCommand(LaserOff, float(lp->laserOffDelay().value(1)));
    program->AddCommand(Dwell, float(lp->markDelay().value(1)));

    bool any = false;
    CDataModelManger *data = CDataModelManger::instance();
    for (int p = 0; p < KFly2DManagers::planCount; ++p) {
        QList<KEntityHandle> entities;
        {
            QMutexLocker lock(&data->blockListMutex());
            // Copied under the lock and used after it, because working out the points may take
            // long and would keep the GUI from the job's lists.
            entities = data->fly2DLayerLists[std::size_t(p)];
        }
        if (entities.isEmpty())
            continue;
        any = true;
        const int L = p + 1;
        const int w = mix ? lp->flyScanWorkMode().value(L) : f.workMode;
        const bool fill = w >= 2 && w <= 4;
        const double d = mix ? lp->flyFillDist().value(L) : f.fillDist;
        // Outside the fill modes the repeats become copies of the drill; in the fill modes
        // runFly2DPlan flies the plan again instead.
        const int drills = fill ? 1 : lp->repeatCnt().value(L);
        for (const KEntityHandle &entity : entities) {
            if (!entity)
                continue;
            for (const KEntityHandle &piece : flattenEntity(entity)) {
                if (fill) {
                    const QRectF box = piece->boundingRect();
                    const double width = box.width(), height = box.height();
                    // Written as a negated comparison so that a NaN is refused as well.
                    if (!(width > 1e-6)) {
                        error = tr("图形宽度小于0，不能进行飞行填充规划");
                        return false;
                    }
                    if (!(height > 1e-6)) {
                        error = tr("图形高度小于0，不能进行飞行填充规划");
                        return false;
                    }
                    // A spacing wider than the shape would leave no room for a second line; a
                    // spacing equal to the width is still accepted.
                    if (width < d) {
                        error = fromC(formatC(tr("二维飞行填充间距(%.3f)不能大于图形宽度(%.3f)").toUtf8().constData(), d,
                                              width));
                        return false;
                    }
                    if (height < d) {
                        error = fromC(formatC(tr("二维飞行填充间距(%.3f)不能大于图形高度(%.3f)").toUtf8().constData(), d,
                                              height));
                        return false;
                    }
                }
                const std::vector<QPointF> points = piece->toPoints(0.001);
                if (points.empty())
                    continue;
                // The first outline point serves when the piece has no first segment: firstSegment
                // then leaves start as it is.
                QPointF start = points.front(), end;
                firstSegment(*piece, &start, &end);
                for (int n = 0; n < drills; ++n) {
                    auto *drill = new NS_ORV_OFS2::CDrill;
                    // An arc record of zeros makes the edge straight; curves have already been
                    // broken into points 0.001 mm from the outline.
                    const NS_ORV_OFS2::TArcInfo straight{0, 0, 0};
                    const double first[2] = {start.x(), start.y()};
                    drill->AddVertex(first, straight);
                    // Begins at 1 because the first vertex has been added above, from the start of
                    // the cut path.
                    for (std::size_t i = 1; i < points.size(); ++i) {
                        const double xy[2] = {points[i].x(), points[i].y()};
                        drill->AddVertex(xy, straight);
                    }
                    drill->bUseProgram = 1;
                    drill->pProgram = program;
                    managers->addDrill(p, drill);
                }
            }
        }
    }
    // False without a refusal means there was nothing to plan; error then keeps the text the
    // caller had in it.
    return any;
}
