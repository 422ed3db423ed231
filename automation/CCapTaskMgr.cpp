#include "automation/CCapTaskMgr.h"

#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "automation/CoilPullAxis.h"
#include "automation/KCoilProductionLog.h"
#include "automation/KCoilTaskTable.h"
#include "automation/KMarkTagBackup.h"
#include "common/CLocaleFormat.h"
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
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/CPowerCheckNew.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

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

void switchOutput(int function, bool on)
{
    CMotionControlManager::instance()->setGpioOutCustom(CHardwareConfig::instance()->gpioOutput().value(function, -1),
                                                        on);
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
    switchOutput(kBlowAir, true);
    switchOutput(kCup[h], true);
    KWait::sleep(delayMs(para->cylinderOnDelay()));
    switchOutput(kKnife[h], true);
    KWait::sleep(delayMs(para->knifeDownDelay()));
    switchOutput(kKnife[h], false);
    KWait::sleep(delayMs(para->knifeUpDelay()));
    switchOutput(kCup[h], false);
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

void CCapTaskMgr::stopHeads()
{
    stopped = true;
    stopRequested = true;
    CLaserCutPullMatrialCallback1::instance()->stopFlag = true;
    CLaserCutPullMatrialCallback2::instance()->stopFlag = true;
    KCutter::instance()->stop();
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
    switchOutput(kPowerMeasuring, true);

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
        qInfo().noquote() << QString::fromStdString(formatC("激光头%d：实际功率：%.2f,参考功率：%.2f,差值：%.2f", lane.head,
                                                            measured, ref, measured - ref));
        // A reading that is no number never passes.
        if (!(std::fabs(measured - ref) <= allowed))
            result = false;
        powerTooHigh = measured > ref;
    }
    switchOutput(kPowerMeasuring, false);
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
    switchOutput(kPowerMeasuring, true);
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
        qInfo().noquote() << QString::fromStdString(formatC("功率补偿PowerPercent %d  Num =%d", p, n));
        if (!moveToDetector(meter->platform1DetectorX(), meter->platform1DetectorY(), zx, zy))
            break;
        const double measured = measurePower();
        qInfo().noquote() << QString::fromStdString(
            formatC("实际功率：%.4f 参考功率：%.4f 偏差值：%.4f", measured, ref, measured - ref));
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

void CCapTaskMgr::seedHeadLists()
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
        return;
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
    CDataModelManger *blocks = CDataModelManger::instance();
    blocks->decodeBlockList(true);
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->selectAll();
    if (!filePath.endsWith(QLatin1String(".jqs"))) {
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
        qInfo().noquote() << QString::fromStdString(formatC("居中偏移量为%.3f", q));
    } else {
        motion->setRelZeroByCoord(para->firstZeroX(), para->firstZeroY());
    }
    double zx = 0.0, zy = 0.0;
    motion->getRelZero(zx, zy);
    savedRelZeroX = zx;
    savedRelZeroY = zy;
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
