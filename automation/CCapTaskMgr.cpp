#include "automation/CCapTaskMgr.h"

#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "automation/CoilProcessRun.h"
#include "automation/CoilPullAxis.h"
#include "automation/KCoilProductionLog.h"
#include "automation/KCoilTaskTable.h"
#include "automation/KMarkTagBackup.h"
#include "common/CLocaleFormat.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CSplitBlock.h"
#include "jobedit/FilePreView.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "settings/KUserSetting.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CPowerCheckNew.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kPollMs = 50;
// Output and input functions of the IO map (hardware configuration).
constexpr int kBlowAir = 5;
constexpr int kCup[2] = {6, 7};
constexpr int kKnife[2] = {8, 9};
constexpr int kCutDetection[2] = {19, 20};
constexpr int kPowerMeasuring = 11;
constexpr int kMaterialPresent[2] = {11, 12};

constexpr int kDetectorTimeoutMs = 20000;
// Coil production cuts with the values of layer 1.
constexpr int kCoilLayer = 1;
// More planned pieces than any coil holds: a count that is no real residue.
constexpr qint64 kMaxPlannedPieces = 1000000;
// Task table fields.
constexpr int kFileField = 1, kTotalField = 2, kResidueField = 3, kSizeField = 4;
constexpr double kTailTolerance = 0.1;
constexpr double kPieceTolerance = 0.01;
constexpr int kMaterialPollMs = 100;
constexpr int kMaterialMissesBeforeBox = 35;
constexpr int kBuzzer = 3;
constexpr int kCutFinished = 19;
constexpr int kPowerWaitMs = 100;
constexpr int kReleaseBoundMs = 10000;

CoilProcessRun &processRun()
{
    static CoilProcessRun run;
    return run;
}

QList<CCoilCutHeadWorker *> workersOf(int workMode)
{
    QList<CCoilCutHeadWorker *> workers;
    if (workMode == 0 || workMode == 2)
        workers << CLaserCutPullMatrialCallback1::instance();
    if (workMode == 1 || workMode == 2)
        workers << CLaserCutPullMatrialCallback2::instance();
    return workers;
}

// Minutes since midnight of the production log's local time.
int minuteOfDay()
{
    const QTime t = KCoilProductionLog::current()->now().time();
    return t.hour() * 60 + t.minute();
}

// Runs fn on the thread of context and returns once it ran there.
template <class Fn>
void runOn(QObject *context, Fn fn)
{
    if (!context || context->thread() == QThread::currentThread())
        fn();
    else
        QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
}

// The piece length along the feed: the size text's first number.
double sizeW(const QString &size)
{
    return size.section(QLatin1Char('*'), 0, 0).toDouble();
}

// A delay setting as the waits take it: its absolute value in whole
// milliseconds; a setting that is no number waits nothing.
int delayMs(double value)
{
    const double ms = std::fabs(value);
    if (!std::isfinite(ms))
        return 0;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}


int layerPower()
{
    return LayerParameter::instance()->power().value(kCoilLayer);
}

int layerFreq()
{
    return LayerParameter::instance()->freq().value(kCoilLayer);
}

// The analog power a measurement runs with: the layer percent, turned over
// for a laser whose analog input works the other way round.
double measuringAnalog(double power)
{
    return LaserSettingParameter::instance()->powerTurnOver() ? 100.0 - power : power;
}

} // namespace

CCapTaskMgr::CCapTaskMgr(QObject *parent)
    : QThread(parent)
{
}

CCapTaskMgr::~CCapTaskMgr()
{
    // Only reached at the program's end, after the shutdown asked the run to
    // stop; a run still going is not destroyed under its feet.
    stopRequested = true;
    wait();
}

CCapTaskMgr *CCapTaskMgr::instance()
{
    static CCapTaskMgr manager;
    return &manager;
}

void CCapTaskMgr::connectSignals()
{
    CCapTaskMgr *m = instance();
    connect(m, &CCapTaskMgr::loadCutFileSignal, m, &CCapTaskMgr::loadCutFile,
            Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection));
    connect(m, &CCapTaskMgr::powerFreqSignal, m, &CCapTaskMgr::setPowerFreq,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

bool CCapTaskMgr::pullHead1(double length, const std::atomic<bool> &stop)
{
    // Only the task manager's machine has a lane of its own for head 1.
    if (CHardwareConfig::instance()->axisCtrlMode() != 2)
        return pullHead2(length, stop);
    return pullAxis(3, length, stop);
}

bool CCapTaskMgr::pullHead2(double length, const std::atomic<bool> &stop)
{
    return pullAxis(4, length, stop);
}

bool CCapTaskMgr::pullAxis(int axis, double length, const std::atomic<bool> &stop)
{
    const CoilPullAxis::Result result =
        CoilPullAxis::pull(axis, length, stop, axis == 3 ? "Z" : "W",
                           axis == 3 ? tr("拉料轴1同步到位超时报警，请检查拉料轴刚性")
                                     : tr("拉料轴2同步到位超时报警，请检查拉料轴刚性"));
    if (result != CoilPullAxis::TimedOut)
        return result == CoilPullAxis::InPlace;
    // An axis that arrived while the box was open goes on; one that did not
    // must not have the material cut where it stands.
    double position = 0.0;
    return CoilPullAxis::readAxis(axis, &position) && CoilPullAxis::inPlace(length, position);
}

void CCapTaskMgr::cutHead1(const std::atomic<bool> &stop)
{
    cutWith(1, stop);
}

void CCapTaskMgr::cutHead2(const std::atomic<bool> &stop)
{
    cutWith(2, stop);
}

void CCapTaskMgr::cutWith(int head, const std::atomic<bool> &stop)
{
    const CapPara *para = CapPara::instance();
    const int h = head - 1;
    CProcessAction::switchOutput(kBlowAir, true);
    CProcessAction::switchOutput(kCup[h], true);
    KWait::sleep(delayMs(para->cylinderOnDelay()));
    CProcessAction::switchOutput(kKnife[h], true);
    KWait::sleep(delayMs(para->knifeDownDelay()));
    CProcessAction::switchOutput(kKnife[h], false);
    KWait::sleep(delayMs(para->knifeUpDelay()));
    CProcessAction::switchOutput(kCup[h], false);
    KWait::sleep(delayMs(para->cylinderOffDelay()));
    // The blow air stays on.
    int waits = 0;
    while (para->detectKnife() && CoilPullAxis::inputActive(kCutDetection[h]) && !stop) {
        KWait::sleep(kPollMs);
        if (++waits > 240) {
            KCutter::instance()->signalAlarm(true, true, head == 1 ? tr("切割头1裁切之后检测到料还在，请处理")
                                                                   : tr("切割头2裁切之后检测到料还在，请处理"));
            waits = 180; // again after 60 more waits
        }
    }
}


// --- laser power ---------------------------------------------------------------

bool CCapTaskMgr::moveToDetector(double x, double y, double zeroX, double zeroY)
{
    // The detector positions are machine coordinates, the move relative ones.
    const bool reached = CMotionControlManager::instance()->moveSyncXY(
        stopRequested, x - zeroX, y - zeroY, CUserParaConfig::instance()->inPlaceTol(), kDetectorTimeoutMs);
    if (stopRequested)
        return false;
    if (!reached)
        qWarning().noquote() << tr("功率检测位置未到达，未出光");
    return reached;
}

double CCapTaskMgr::measurePower()
{
    CPowerCheckNew *meter = CPowerCheckNew::instance();
    HIScanner *scanner = *HIScanner::instance();
    if (scanner)
        scanner->OpenLaser();
    KWait::sleep(delayMs(meter->laserStabyTime()));
    const double reading = meter->readPowerMeter();
    if (scanner)
        scanner->CloseLaser();
    return reading;
}

void CCapTaskMgr::sendPowerFreq(double power, int freq)
{
    KCutter *cutter = KCutter::instance();
    // The cutter hands it to the laser on its own (the GUI) thread; the
    // manager waits for that, or its next reading could see the old power.
    runOn(cutter, [cutter, power, freq] { emit cutter->setPowerFreq(power, freq, 0); });
}

bool CCapTaskMgr::checkPower()
{
    const CPowerCheckNew *meter = CPowerCheckNew::instance();
    CMotionControlManager *motion = CMotionControlManager::instance();
    KCutter::instance()->setAnalogPower(measuringAnalog(layerPower()), true);
    double zx = 0.0, zy = 0.0;
    motion->getRelZero(zx, zy);
    CProcessAction::switchOutput(kPowerMeasuring, true);

    struct Lane
    {
        int head;
        double x, y;
    };
    QList<Lane> lanes;
    const int workMode = CapPara::instance()->workMode();
    if (workMode == 0 || workMode == 2)
        lanes.append({1, meter->platform1DetectorX(), meter->platform1DetectorY()});
    if (workMode == 1 || workMode == 2)
        lanes.append({2, meter->platform2DetectorX(), meter->platform2DetectorY()});

    const double ref = meter->refPower();
    const double allowed = std::fabs(meter->powerMaxOffset());
    bool result = true;
    for (const Lane &lane : lanes) {
        // The laser fires only over a detector the platform reached.
        if (!moveToDetector(lane.x, lane.y, zx, zy)) {
            result = false;
            break;
        }
        const double measured = measurePower();
        qInfo().noquote() << tr("激光头%1：实际功率：%2,参考功率：%3,差值：%4")
                                 .arg(lane.head)
                                 .arg(measured, 0, 'f', 2)
                                 .arg(ref, 0, 'f', 2)
                                 .arg(measured - ref, 0, 'f', 2);
        // A reading that is no number never passes.
        if (!(std::fabs(measured - ref) <= allowed))
            result = false;
        powerTooHigh = measured > ref;
    }
    CProcessAction::switchOutput(kPowerMeasuring, false);
    return result;
}

bool CCapTaskMgr::compensatePower()
{
    const CPowerCheckNew *meter = CPowerCheckNew::instance();
    const double allowedExcess = meter->powerAutoOffset();
    if (allowedExcess == 0.0)
        return true;
    KCutter *cutter = KCutter::instance();
    // The search runs in layer percent; only the analog writes are turned over.
    const int p0 = layerPower();
    const int freq = layerFreq();
    const double analog = measuringAnalog(p0);
    cutter->setAnalogPower(analog, true);
    const int step = meter->usePowerAutoOffset() ? 1 : 0;
    double zx = 0.0, zy = 0.0;
    CMotionControlManager::instance()->getRelZero(zx, zy);
    const bool lowering = powerTooHigh;
    const int d = lowering ? -1 : 1;
    qInfo().noquote() << (lowering ? tr("激光器实际值大于参考值，进行降功率") : tr("激光器实际值小于参考值，进行升功率"));
    CProcessAction::switchOutput(kPowerMeasuring, true);
    qInfo().noquote() << tr("正在进行功率补偿");

    const double ref = meter->refPower();
    bool success = false;
    int found = p0;
    for (int n = d;; n += d) {
        const int p = p0 + n * step;
        if (p > 100 || p < 0)
            break;
        appliedPower = p;
        sendPowerFreq(p, freq);
        cutter->setAnalogPower(analog, true);
        qInfo().noquote() << tr("功率补偿PowerPercent %1  Num =%2").arg(p).arg(n);
        if (!moveToDetector(meter->platform1DetectorX(), meter->platform1DetectorY(), zx, zy))
            break;
        const double measured = measurePower();
        qInfo().noquote() << tr("实际功率：%1 参考功率：%2 偏差值：%3")
                                 .arg(measured, 0, 'f', 4)
                                 .arg(ref, 0, 'f', 4)
                                 .arg(measured - ref, 0, 'f', 4);
        if (lowering ? measured - ref < allowedExcess : measured - ref > 0) {
            success = true;
            found = p;
            break;
        }
        // Without a step every try would measure the same power again.
        if (step == 0 || stopRequested)
            break;
    }

    if (success) {
        LayerParameter *layers = LayerParameter::instance();
        QList<int> power = layers->power();
        if (kCoilLayer < power.size()) {
            power[kCoilLayer] = found;
            layers->setPower(power); // signals only a change
        }
    }
    cutter->setAnalogPower(0, true);
    qInfo().noquote() << tr("激光器功率补偿完成");
    return success;
}

void CCapTaskMgr::setPowerFreq(int nFirst)
{
    powerApplied = true;
    const int x = layerPower();
    const int f = layerFreq();
    KCutter *cutter = KCutter::instance();
    if (nFirst == 1) {
        emit cutter->setPowerFreq(x, f, 0);
        cutter->setAnalogPower(x, true);
        appliedPower = x;
        appliedFreq = f;
    } else {
        if (std::abs(qint64(appliedFreq) - f) > 10) {
            emit cutter->setPowerFreq(appliedPower, f, 0);
            appliedFreq = f;
        }
        if (std::fabs(appliedPower - x) > 0.5) {
            emit cutter->setPowerFreq(x, appliedFreq, 0);
            appliedPower = x;
            cutter->setAnalogPower(x, true);
        }
    }
    cutter->setLastSetupLayer(kCoilLayer);
}

// --- the task table and the plan -------------------------------------------------

int CCapTaskMgr::taskCount()
{
    int count = 0;
    runOn(QCoreApplication::instance(), [&count] { count = KCoilTaskTable::current()->taskCount(); });
    return count;
}

QString CCapTaskMgr::taskText(int row, int field)
{
    QString text;
    runOn(QCoreApplication::instance(), [&] { text = KCoilTaskTable::current()->taskText(row, field); });
    return text;
}

void CCapTaskMgr::writeResidue(int row, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    auto write = [row, text] { KCoilTaskTable::current()->setTaskText(row, kResidueField, text); };
    if (!app || app->thread() == QThread::currentThread())
        write();
    else
        QMetaObject::invokeMethod(app, write, Qt::QueuedConnection);
}

bool CCapTaskMgr::planPieces()
{
    const int rows = taskCount();
    if (rows <= 0)
        return false;
    const CapPara *para = CapPara::instance();
    const double margins = para->backMargin() + para->frontMargin();
    const bool pairs = para->workMode() == 2;
    qint64 planned = pieceLengths.size();
    for (int row = qMax(0, taskRow); row < rows; ++row) {
        const QString size = taskText(row, kSizeField);
        const QString residue = taskText(row, kResidueField);
        int n = residue.toInt();
        if (pairs)
            n /= 2;
        if (n <= 0)
            continue;
        planned += n;
        if (planned > kMaxPlannedPieces) {
            qWarning().noquote() << QStringLiteral("Too many pieces to plan: row %1, residue %2").arg(row).arg(residue);
            return false;
        }
        const double length = sizeW(size) + margins;
        for (int i = 0; i < n; ++i) {
            pieceLengths.append(length);
            pullList1.append(length);
            cutList1.append(length);
            pullList2.append(length);
            cutList2.append(length);
        }
        qInfo().noquote() << QStringLiteral("FileName:") + taskText(row, kFileField) + QStringLiteral("AllCount:")
                                 + taskText(row, kTotalField) + QStringLiteral("  MarginCoun:") + residue
                                 + QStringLiteral("  Size:") + size;
    }
    return true;
}

namespace {

// The tails of one head onto its lists: false when they no longer add up to
// the knife distance.
bool walkTails(const QList<double> &tails, double distance, QList<double> &pull, QList<double> &cut)
{
    double sum = 0.0;
    for (int i = 0; i < tails.size(); ++i) {
        const double t = tails.at(i);
        pull.append(t);
        cut.append(t);
        sum += t;
        if (!(sum - distance <= kTailTolerance))
            return false;
        if (i == tails.size() - 1 && !(distance - sum <= kTailTolerance))
            return false;
    }
    return true;
}

} // namespace

bool CCapTaskMgr::seedHeadLists()
{
    const CapPara *para = CapPara::instance();
    if (para->multSectionCut() != 0)
        tailsValid = false;
    auto seedWithDistances = [this, para] {
        tailList1.clear();
        tailList2.clear();
        pullList1 = cutList1 = QList<double>{para->distance()};
        pullList2 = cutList2 = QList<double>{para->distance2()};
    };
    if (!tailsValid) {
        seedWithDistances();
        return true;
    }
    pullList1.clear();
    cutList1.clear();
    pullList2.clear();
    cutList2.clear();
    const bool fits = walkTails(tailList1, para->distance(), pullList1, cutList1)
                      && walkTails(tailList2, para->distance2(), pullList2, cutList2);
    if (!fits) {
        seedWithDistances();
        qInfo().noquote() << tr("上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工");
    }
    return fits;
}

bool CCapTaskMgr::checkPieceConsistency()
{
    const CapPara *para = CapPara::instance();
    const double a = sizeW(taskText(taskRow, kSizeField)) + para->backMargin() + para->frontMargin();
    if (pieceIndex < 0 || pieceIndex >= pieceLengths.size())
        return false;
    const double planned = pieceLengths.at(pieceIndex);
    // A value that is no number agrees with nothing.
    return std::fabs(a - planned) <= kPieceTolerance && std::fabs(a - drawingPieceLength) <= kPieceTolerance
           && std::fabs(planned - drawingPieceLength) <= kPieceTolerance;
}

void CCapTaskMgr::waitForMaterial(const std::atomic<bool> &stop)
{
    int misses = 0;
    while (!stop) {
        const bool lane1 = CoilPullAxis::inputActive(kMaterialPresent[0]);
        const bool lane2 = CoilPullAxis::inputActive(kMaterialPresent[1]);
        const int workMode = CapPara::instance()->workMode();
        const bool present = workMode == 1 ? lane2 : workMode == 0 ? lane1 : lane1 && lane2;
        if (present)
            return;
        KWait::sleep(kMaterialPollMs);
        if (++misses > kMaterialMissesBeforeBox) {
            const QString text = tr("检测到没有料，将暂停加工，请处理");
            TMessageBox::information(QString(), text);
            qInfo().noquote() << text;
            misses = 0;
        }
    }
}

void CCapTaskMgr::offsetSectionMarks()
{
    const CapPara *para = CapPara::instance();
    if (para->multSectionCut() == 0 || CHardwareConfig::instance()->axisCtrlMode() != 2)
        return;
    const double shift = CUserParaConfig::instance()->dataZero() == 4 ? para->sectionLen() : -para->sectionLen();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    // The locator's marks belong to the GUI thread.
    runOn(locator, [locator, shift] {
        if (locator->haveMark())
            locator->markPointsOffset(shift, 0);
    });
}

// --- task loading and production rows --------------------------------------------

void CCapTaskMgr::loadCutFile()
{
    const CapPara *para = CapPara::instance();
    const KCoilTaskTable *table = KCoilTaskTable::current();
    fileLoaded = true;
    filePath = table->taskText(taskRow, kFileField);
    if (!QFileInfo::exists(filePath)) {
        qInfo().noquote() << filePath + tr("文件不存在");
        fileLoaded = false;
        return;
    }
    const QString size = table->taskText(taskRow, kSizeField);
    const QString residue = table->taskText(taskRow, kResidueField);
    const double margins = para->backMargin() + para->frontMargin();
    // Square metres of one sheet: its length with both margins, across the coil.
    pieceArea = (sizeW(size) + margins) * para->coilWidth() / 1000000.0;
    qInfo().noquote() << QStringLiteral("File name：") + filePath
                             + QString::fromStdString(formatC("   one area：%.4f", double(pieceArea)));
    KCoilProductionLog::current()->beginTask(table->taskText(taskRow, kFileField), size, residue);
    remainingCount = loadedCount = residue.toInt();
    if (para->workMode() == 2)
        remainingCount /= 2;
    if (remainingCount < 1) {
        remainingCount = 0;
        return;
    }

    taskState = 0;
    const KMarkTagBackup tags;
    CMarkLocatorAction::instance()->resetData();
    KDocument *document = KDocumentManager::instance()->documentAt(0);
    QString message;
    const bool opened = document && document->openFile(filePath, &message);
    qInfo().noquote() << message.trimmed();
    if (!opened) {
        // The job on screen stays, with its marks: it must not be cut as this task.
        tags.restore();
        fileLoaded = false;
        return;
    }
    KActionDispatch *dispatch = KActionDispatch::instance();
    // The task's drawing is the job on screen now: a save must not write it
    // under the name of the job opened before, nor an undo bring back that job's steps.
    dispatch->takeReadFile(filePath);
    CDataModelManger *blocks = CDataModelManger::instance();
    blocks->decodeBlockList(true);
    dispatch->selectAll();
    if (!filePath.endsWith(QLatin1String(".vks"))) {
        if (para->rotate()) {
            CapPara::turnSelection();
            dispatch->reset();
            FilePreView::instance()->fitAll();
        }
        dispatch->selectAll();
        blocks->setZero(CUserParaConfig::instance()->dataZero(), true);
        CSplitBlock::instance()->splitBlock();
    }

    dispatch->selectAll();
    const QRectF box = dispatch->getSelectedBox();
    const bool alongY = CHardwareConfig::instance()->axisCtrlMode() != 2 && para->useOrdinateCut();
    const double length = alongY ? box.height() : box.width();
    const double across = alongY ? box.width() : box.height();
    drawingPieceLength = length + margins;
    CMotionControlManager *motion = CMotionControlManager::instance();
    if (para->useOffset()) {
        // Centred on the coil.
        const double q = -(across - para->coilWidth()) * 0.5;
        motion->setRelZeroByCoord(para->firstZeroX(), para->firstZeroY() + q);
        qInfo().noquote() << tr("居中偏移量为%1").arg(q, 0, 'f', 3);
    } else {
        motion->setRelZeroByCoord(para->firstZeroX(), para->firstZeroY());
    }
    double zx = 0.0, zy = 0.0;
    motion->getRelZero(zx, zy);
    savedRelZeroX = zx;
    savedRelZeroY = zy;
    // The task's preparation belongs to its load.
    dispatch->setDrawingUnmodified();
    fileLoaded = true;
    offsetSectionMarks();
}

void CCapTaskMgr::recordProductionRow()
{
    const CapPara *para = CapPara::instance();
    // Work mode 2 cuts pairs: an odd piece of the task is never cut.
    const bool pairs = para->workMode() == 2;
    const int loaded = qMax(0, pairs ? loadedCount - loadedCount % 2 : loadedCount);
    const int done = qMax(0, loaded - (pairs ? 2 : 1) * remainingCount);
    KCoilProductionLog::current()->recordRow(
        QString::number(done), QString::fromStdString(formatC("%.3f", done * pieceArea)),
        QString::number(int(appliedPower.load())), QString::number(appliedFreq.load()),
        QString::number(para->usedMarkSpeed.load()),
        QStringLiteral("%1*%2").arg(para->usedTurnCnt.load()).arg(para->usedRepeatCnt.load()));
}

// --- the run ---------------------------------------------------------------------

void CCapTaskMgr::setRunHook(std::function<bool()> start, std::function<bool()> going)
{
    processRun().setHook(std::move(start), std::move(going));
}

void CCapTaskMgr::startTask()
{
    if (isRunning())
        return;
    pieceLengths.clear();
    pullList1.clear();
    cutList1.clear();
    pullList2.clear();
    cutList2.clear();
    stopRequested = false;
    stopped = false;
    for (CCoilCutHeadWorker *worker : workersOf(2))
        worker->stopFlag = false;
    start(QThread::InheritPriority);
    CoilProcessRun::setButtons(false, true, true, false);
}

void CCapTaskMgr::stopTask()
{
    stopped = true;
    stopRequested = true;
    for (CCoilCutHeadWorker *worker : workersOf(2))
        worker->stopFlag = true;
    // The process run's stop flag and the cutter stopped; a pause is let go,
    // or a worker held at its pause check would never see the stop.
    CProcessAction::instance()->stopRunners();
    CoilProcessRun::setButtons(true, false, false, false);
}

void CCapTaskMgr::pauseTask()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(false);
    process->setContinueBtn(true);
    KCutter::instance()->setPause(true);
}

void CCapTaskMgr::resumeTask()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(true);
    process->setContinueBtn(false);
    KCutter::instance()->setPause(false);
}

void CCapTaskMgr::release()
{
    const QList<CCoilCutHeadWorker *> workers = workersOf(2);
    const bool anyWorker = std::any_of(workers.begin(), workers.end(), [](QThread *t) { return t->isRunning(); });
    if (!isRunning() && !anyWorker)
        return;
    stopTask();
    const QList<QPair<QThread *, QString>> threads = {
        {this, QStringLiteral("CCapTaskMgr")},
        {workers.at(0), QStringLiteral("CLaserCutPullMatrialCallback1")},
        {workers.at(1), QStringLiteral("CLaserCutPullMatrialCallback2")},
    };
    for (const auto &thread : threads)
        if (!KThreadStop::waitHandlingEvents(thread.first, kReleaseBoundMs))
            KThreadStop::join(thread.first, thread.second, 0);
}

void CCapTaskMgr::startWorkers(int workMode)
{
    for (CCoilCutHeadWorker *worker : workersOf(workMode)) {
        // A worker still ending the last run is let finish first.
        worker->wait();
        worker->start(QThread::InheritPriority);
    }
}

void CCapTaskMgr::beep(const QString &text)
{
    CProcessAction::switchOutput(kBuzzer, true);
    TMessageBox::warning(QString(), text);
    CProcessAction::switchOutput(kBuzzer, false);
}

bool CCapTaskMgr::processPiece()
{
    CProcessAction::switchOutput(kCup[0], false);
    CProcessAction::switchOutput(kCup[1], false);
    const bool cut = processRun().runOnce(stopRequested);

    CMotionControlManager *motion = CMotionControlManager::instance();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    bool marks = false;
    double x = 0.0, y = 0.0;
    // The locator's marks belong to the GUI thread.
    runOn(locator, [&] {
        marks = locator->haveMark();
        if (marks)
            locator->getFirtMarkPoint(x, y);
    });
    if (marks) {
        motion->setRelZeroByCoord(savedRelZeroX, savedRelZeroY);
        const CameraSettingParameter *camera = CameraSettingParameter::instance();
        motion->moveTo(x - camera->OBSC_X(), y - camera->OBSC_Y());
    } else {
        motion->moveTo(0, 0);
    }
    CProcessAction::switchOutput(kCup[0], false);
    CProcessAction::switchOutput(kCup[1], false);
    return cut;
}

void CCapTaskMgr::run()
{
    CapPara *para = CapPara::instance();
    CProcessAction *process = CProcessAction::instance();
    CMotionControlManager *motion = CMotionControlManager::instance();
    runOn(process, [process] { process->setRunControlsEnabled(false); });
    motion->setRelZeroByCoord(para->firstZeroX(), para->firstZeroY());
    motion->applyMotorPara(2);
    head1Done = true;
    head2Done = true;
    remainingCount = 0;
    loadedCount = 0;
    taskState = 2;
    pieceIndex1 = pullIndex1 = cutIndex1 = 0;
    pieceIndex2 = pullIndex2 = cutIndex2 = 0;
    pieceIndex = 0;
    const int workMode = para->workMode();

    if (para->knifeLastMatrialMode()) {
        // The workers cut the remembered tails only.
        startWorkers(workMode);
        endRun(RunEnd::Ended, workMode);
        return;
    }

    // A start that is refused cut nothing: the material still lies as the
    // tails say, and the next run must find them.
    const bool tailsBefore = tailsValid;
    const QList<double> tails1 = tailList1, tails2 = tailList2;
    const bool tailsFit = seedHeadLists();
    tailsValid = false;
    taskRow = 0;
    sectionIndex = 0;
    para->currentSectionNo = 0;
    para->currentSectionOffset = 0;
    runOn(para, [para] { para->setCapCutOnePause(false); });

    auto refuse = [&] {
        if (tailsFit) {
            tailList1 = tails1;
            tailList2 = tails2;
            tailsValid = tailsBefore;
        }
        endRun(RunEnd::Refused, workMode);
    };
    if (!planPieces()) {
        refuse();
        return;
    }
    if (para->multSectionCut() != 0 && taskCount() != 1) {
        qWarning().noquote() << QStringLiteral("Section cutting takes exactly one task; the table holds %1")
                                    .arg(taskCount());
        refuse();
        return;
    }
    const CPowerCheckNew *meter = CPowerCheckNew::instance();
    if (meter->processPowerCheck() && meter->powerCheckFreq() == 0 && !checkPower() && !compensatePower()) {
        // A check the operator stopped is no failed setting.
        if (!stopRequested)
            KCutter::instance()->signalAlarm(true, true, tr("功率设置失败"));
        refuse();
        return;
    }
    taskRow = -1;
    if (pullList1.size() < 2) {
        refuse();
        return;
    }
    startWorkers(workMode);
    emit powerFreqSignal(1);
    runTasks(workMode);
    endRun(RunEnd::Ended, workMode);
}

void CCapTaskMgr::runTasks(int workMode)
{
    bool firstTask = true, morning = false, evening = false;
    int powerPieces = 0, pauseCount = 0;
    while (!stopRequested) {
        const bool goOn = taskState == 2 ? betweenTasks(firstTask, morning, evening)
                                         : runPiece(workMode, powerPieces, pauseCount);
        if (!goOn)
            return;
    }
}

bool CCapTaskMgr::betweenTasks(bool &firstTask, bool &morning, bool &evening)
{
    // A shift's first task boundary closes the finished task's row and
    // starts the shift's own production time. That row is the task's row:
    // written twice, the day would count its pieces twice.
    const int m = minuteOfDay();
    bool shiftStarts = false;
    const auto shift = [m, &shiftStarts](int from, int to, bool &flag) {
        if (m >= from && m <= to && !flag) {
            shiftStarts = true;
            flag = true;
        }
        if (m > to + 1)
            flag = false;
    };
    shift(8 * 60 + 1, 8 * 60 + 29, morning);
    shift(20 * 60 + 1, 20 * 60 + 29, evening);
    bool rowWritten = false;
    if (shiftStarts) {
        // Before the first task nothing of this run is done yet.
        if (!firstTask) {
            recordProductionRow();
            rowWritten = true;
        }
        KCoilProductionLog::current()->restartStamp();
    }

    if (remainingCount != 0 || stopRequested) {
        taskState = 0;
        return true;
    }
    if (firstTask)
        firstTask = false;
    else if (!rowWritten)
        recordProductionRow();
    ++taskRow;
    remainingCount = 1; // replaced by the load
    if (taskRow >= taskCount()) {
        stopRequested = true;
        return true;
    }
    emit loadCutFileSignal();
    if (!fileLoaded) {
        // The workers keep waiting until the operator stops them.
        const QString text = tr("检查到当前文件不存在，请检查文件和路径的有效性");
        KCutter::instance()->signalAlarm(true, true, text);
        qWarning().noquote() << text;
        return false;
    }
    return true;
}

bool CCapTaskMgr::runPiece(int workMode, int &powerPieces, int &pauseCount)
{
    CapPara *para = CapPara::instance();
    if (para->pullOutMatrial())
        waitForMaterial(stopRequested);
    if (!checkPieceConsistency()) {
        TMessageBox::warning(QString(), tr("切割，图纸，列表上的数据三者不一致，直接退出"));
        stopTask();
        return false;
    }
    if (para->capCutOnePause()) {
        beep(tr("加工一次暂停"));
        runOn(para, [para] { para->setCapCutOnePause(false); });
    }
    const int countPause = para->finishCountPause();
    if (para->useFinishCountPause() && (pauseCount == countPause || pauseCount == countPause + 1)) {
        pauseCount = 0;
        beep(tr("完成指定加工数量提示"));
    }
    if (para->finishFilePause() && pauseCount != 0
        && QString::number(loadedCount) == taskText(taskRow, kResidueField).trimmed()) {
        pauseCount = 0;
        beep(tr("完成一个文件暂停提示"));
    }

    // Sections: the job moved along the feed by the current section's
    // offset for the pass, and back after it.
    const int sections = para->multSectionCut();
    double shift = 0.0;
    if (sections > 0) {
        const double s = para->currentSectionOffset;
        const int dataZero = CUserParaConfig::instance()->dataZero();
        shift = (para->useOrdinateCut() ? dataZero == 1 : dataZero == 4) ? -s : s;
    }
    CDataModelManger *blocks = CDataModelManger::instance();
    // The editor's zero is read where the job moves, so the move is exactly
    // (dx, 0) and the move back undoes it whatever the zero is meanwhile.
    const auto moveJob = [blocks](double dx) {
        runOn(blocks, [blocks, dx] {
            const QPointF zero = KUserSetting::instance()->currentRelativeZero();
            blocks->offsetAllEntities(zero.x() - dx, zero.y());
        });
    };
    if (shift != 0.0)
        moveJob(shift);
    CMotionControlManager::instance()->setRelZeroByCoord(savedRelZeroX, savedRelZeroY);
    const bool cut = processPiece();
    if (shift != 0.0)
        moveJob(-shift);
    // A pass that failed or did not start cut nothing: the run stops with
    // the piece neither counted nor pulled.
    if (!cut && !stopRequested)
        stopTask();
    if (stopRequested)
        return false;

    emit powerFreqSignal(0);
    if (stopRequested)
        return true;
    ++powerPieces;
    const bool lastSection = sections <= 0 || sectionIndex == sections;
    if (lastSection) {
        ++pieceIndex;
        --remainingCount;
    }
    int residue = remainingCount;
    if (workMode == 2) {
        pauseCount += 2;
        // The odd piece of the task is never cut, but it is not done either.
        residue = remainingCount * 2 + loadedCount % 2;
    } else if (lastSection) {
        pauseCount += 1;
    }
    const int row = taskRow;
    const QString text = QString::number(residue);
    // The file is written after the row, so it always holds the new residue.
    runOn(QCoreApplication::instance(), [para, row, text] {
        KCoilTaskTable::current()->setTaskText(row, kResidueField, text);
        para->writeTaskList();
    });

    head1Done = workMode == 1;
    head2Done = workMode == 0;

    const CPowerCheckNew *meter = CPowerCheckNew::instance();
    if (meter->processPowerCheck() && powerPieces == meter->powerCheckFreq()) {
        if (checkPower() || compensatePower()) {
            powerPieces = 0;
        } else if (stopRequested) {
            return false;
        } else {
            KCutter::instance()->signalAlarm(true, true, tr("功率自动补偿失败，退出加工"));
            stopped = true;
            for (CCoilCutHeadWorker *worker : workersOf(2))
                worker->stopFlag = true;
            return false;
        }
    }
    while (!powerApplied && !stopRequested)
        KWait::sleep(kPowerWaitMs);
    while (!stopRequested) {
        if (head1Done && head2Done) {
            qInfo().noquote() << tr("本次加工完成，准备下一张");
            if (remainingCount <= 0)
                taskState = 2;
            break;
        }
        KWait::sleep(kPollMs);
    }

    if (sections > 0) {
        sectionIndex = sectionIndex == sections ? 0 : sectionIndex + 1;
        para->currentSectionNo = sectionIndex;
        para->currentSectionOffset = sectionIndex * para->sectionLen();
    }
    return true;
}

void CCapTaskMgr::endRun(RunEnd how, int workMode)
{
    CapPara *para = CapPara::instance();
    if (how != RunEnd::Refused && !para->knifeLastMatrialMode() && stopped) {
        recordProductionRow();
        tailsValid = true;
    }
    for (CCoilCutHeadWorker *worker : workersOf(workMode))
        while (worker->isRunning())
            KWait::sleep(kPollMs);
    if (how != RunEnd::Refused && !stopped) {
        CProcessAction::switchOutput(kBuzzer, true);
        TMessageBox::information(QString(), tr("加工完成"));
        CProcessAction::switchOutput(kBuzzer, false);
        CProcessAction::switchOutput(kCutFinished, true);
    }
    CProcessAction::switchOutput(kCup[0], false);
    CProcessAction::switchOutput(kCup[1], false);
    CoilProcessRun::setButtons(true, false, false, false);
    CProcessAction *process = CProcessAction::instance();
    KActionDispatch *dispatch = KActionDispatch::instance();
    // Parameter editing back as the login allowed it before the run.
    runOn(process, [process] { process->setRunControlsEnabled(true); });
    runOn(dispatch, [dispatch] { dispatch->reset(); });
    emit process->stopTotalTime();
    CProcessAction::setLamps(false, false, true);
    CMotionControlManager::instance()->applyMotorPara(3);
}
