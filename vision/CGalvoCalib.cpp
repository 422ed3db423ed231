/*
 * Calibrates the galvo scanner: it marks a grid of test shapes, finds each one with the camera and
 * turns the errors into a new correction table. execute checks the connection, the grid size and
 * the platform travel, then starts the thread, where run calls prepare once and markPass and
 * measurePass for each pass. In automatic mode makeCorFile and applyNewFile follow each pass,
 * until the deviations are within the limit or the passes are used up; otherwise the run ends
 * after one measurement. Points, failure flags, text lists and file paths are shared with other
 * threads under m_dataMutex. A stop is only a request, which the moves, waits and loops look at.
 */
#include "vision/CGalvoCalib.h"

#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CGalvoCorTable.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/TScanMarkPara.h"
#include "process/KCutter.h"
#include "vision/CalibrationTravel.h"
#include "vision/KVisionView.h"
#include "vision/PlatformCalibration.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr int roleText = 257;
constexpr int roleColor = 258;
// Shares its number with roleActual without a clash: status goes out through setListData, the
// measured position through setTableData.
constexpr int roleStatus = 259;
constexpr int roleActual = 259;
constexpr int roleOffset = 260;
constexpr int roleRowColor = 261;
constexpr int platformTimeoutMs = 10000;
constexpr int laserZTimeoutMs = 5000;
constexpr int cameraZTimeoutMs = 10000;
constexpr int passes = 9;
// Keeps rounding noise from deciding a comparison: of two practically equal deviations the earlier
// point is reported, and a deviation exactly on the limit is not over it.
constexpr double tieMargin = 1e-6;

QString pointText(double x, double y)
{
    return QString::asprintf("(%.3f,%.3f)", x, y);
}

// Theory positions as text, with no negative zero.
QString pointKey(double x, double y)
{
    // A negative zero would print as "-0.0000" and miss the key "0.0000" of the same point.
    if (std::fabs(x) < 1e-6)
        x = 0.0;
    if (std::fabs(y) < 1e-6)
        y = 0.0;
    return QString::asprintf("%.4f,%.4f", x, y);
}

double round3(double value)
{
    return ParamAccess::roundedC(value, "%.3f");
}

// Shifts of each pass's field centre from the last: the nine test areas form
// a 3 × 3 serpentine.
QPointF passShift(int pass, double field)
{
    // Leaves 10 between neighbouring areas. With a field of 100, d is 110 and the centres run
    // (0,0), (110,0), (220,0), (220,110), (110,110), (0,110), (0,220), (110,220), (220,220).
    const double d = field + 10.0;
    switch (pass) {
    case 2: case 3: case 8: case 9:
        return QPointF(d, 0);
    case 4: case 7:
        return QPointF(0, d);
    case 5: case 6:
        return QPointF(-d, 0);
    default:
        return QPointF();
    }
}

// The grid's theory points in measuring order: rows from the top, left to
// right on even rows and right to left on odd ones.
QVector<QPointF> serpentine(int n, double step)
{
    QVector<QPointF> points;
    // Centres the grid on the field: for n = 3 and step 10, half is 1, the top row runs (-10,10),
    // (0,10), (10,10) and the next one (10,0), (0,0), (-10,0).
    const double half = (n - 1) / 2.0;
    for (int i = 0; i < n; ++i) {
        // The cap keeps every index of the result valid in m_points and m_failed, which hold
        // maxPoints entries.
        for (int jj = 0; jj < n && points.size() < CGalvoCalib::maxPoints; ++jj) {
            const int j = i % 2 == 0 ? jj : n - 1 - jj;
            points << QPointF(step * (j - half), step * (half - i));
        }
    }
    return points;
}

// The largest deviations in X and Y and the points they were found at.
QString maxDeviationText(int nx, double dx, int ny, double dy)
{
    return CGalvoCalib::tr("最大偏差：X(%1)=%2,Y(%3)=%4").arg(nx).arg(dx, 0, 'f', 3).arg(ny).arg(dy, 0, 'f', 3);
}

} // namespace

// Both point arrays get their full size here, so an index below maxPoints is valid even before the
// first run.
CGalvoCalib::CGalvoCalib(QObject *parent)
    : QThread(parent), m_points(maxPoints), m_failed(maxPoints, false)
{
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    // A starting value, the larger side of the block; fromJson replaces it when the settings hold
    // a field size.
    m_fieldSize = std::max(galvo->maxBlockWidth(), galvo->maxBlockHeight());
    m_newFilePath = galvo->ownFile();
}

CGalvoCalib *CGalvoCalib::instance()
{
    static CGalvoCalib calib;
    return &calib;
}

// Hands the galvo settings three functions instead of a direct dependency on this class. The
// instance is looked up when a function runs, not when it is installed.
void CGalvoCalib::connectSeams()
{
    GalvoSettingParameter::setCalibratedFieldSizeSource([] { return instance()->fieldSize(); });
    GalvoSettingParameter::setCalibrationSteps([] { return instance()->saveSetup(); },
                                               [] { return instance()->initStdCorFile(); });
    Preferences::plugSection(QStringLiteral("galvoCalib"), Preferences::sectionReadBy<CGalvoCalib>());
}

// A key that is absent leaves its setting as it is. Values go in through the setters, so a changed
// one is signalled.
void CGalvoCalib::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("relZero")))
        setRelZero(SettingAccess::jsonBool(object.value(QStringLiteral("relZero"))));
    if (object.contains(QStringLiteral("autoCali")))
        setAutoCali(SettingAccess::jsonBool(object.value(QStringLiteral("autoCali"))));
    if (object.contains(QStringLiteral("skipScan")))
        setSkipScan(SettingAccess::jsonBool(object.value(QStringLiteral("skipScan"))));
    if (object.contains(QStringLiteral("testShape")))
        setTestShape(SettingAccess::jsonInt(object.value(QStringLiteral("testShape"))));
    if (object.contains(QStringLiteral("freq")))
        setFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("freq"))));
    if (object.contains(QStringLiteral("power")))
        setPower(SettingAccess::jsonDouble(object.value(QStringLiteral("power"))));
    if (object.contains(QStringLiteral("testShapeSize")))
        setTestShapeSize(SettingAccess::jsonDouble(object.value(QStringLiteral("testShapeSize"))));
    if (object.contains(QStringLiteral("fieldSize")))
        setFieldSize(SettingAccess::jsonDouble(object.value(QStringLiteral("fieldSize"))));
    if (object.contains(QStringLiteral("caliValue")))
        setCaliValue(SettingAccess::jsonDouble(object.value(QStringLiteral("caliValue"))));
    if (object.contains(QStringLiteral("markSpeed")))
        setMarkSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("markSpeed"))));
    // </generated>
}

bool CGalvoCalib::saveSetup()
{
    return Preferences::instance()->saveUserParaConfig();
}

bool CGalvoCalib::initStdCorFile()
{
    return CGalvoCorTable::initStdCorFile(fieldSize(), GalvoSettingParameter::instance()->calibFactor());
}

QJsonObject CGalvoCalib::toJson()
{
    // Rounds the live settings, not just the written copy, so saving can emit change signals: a
    // mark speed of 12.34567 becomes 12.346 both in memory and in the object.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("relZero"), relZero());
    object.insert(QStringLiteral("autoCali"), autoCali());
    object.insert(QStringLiteral("skipScan"), skipScan());
    object.insert(QStringLiteral("testShape"), testShape());
    object.insert(QStringLiteral("freq"), freq());
    object.insert(QStringLiteral("power"), power());
    object.insert(QStringLiteral("testShapeSize"), testShapeSize());
    object.insert(QStringLiteral("fieldSize"), fieldSize());
    object.insert(QStringLiteral("caliValue"), caliValue());
    object.insert(QStringLiteral("markSpeed"), markSpeed());
    // </generated>
    return object;
}

void CGalvoCalib::roundValues()
{
    // <generated roundValues>
    setMarkSpeed(ParamAccess::roundedC(markSpeed(), "%.3f"));
    setFreq(ParamAccess::roundedC(freq(), "%.3f"));
    setPower(ParamAccess::roundedC(power(), "%.3f"));
    setTestShapeSize(ParamAccess::roundedC(testShapeSize(), "%.3f"));
    setFieldSize(ParamAccess::roundedC(fieldSize(), "%.3f"));
    setCaliValue(ParamAccess::roundedC(caliValue(), "%.3f"));
    // </generated>
}

QPointF CGalvoCalib::cameraOffset()
{
    return PlatformCalibration::cameraOffset();
}

// Returns a copy made under the lock, so the caller sees a point's coordinates together and not
// half updated by the run. An index out of range gives a default point.
CGalvoCalib::GalvoCalibPoint CGalvoCalib::point(int index) const
{
    QMutexLocker lock(&m_dataMutex);
    return index >= 0 && index < maxPoints ? m_points[size_t(index)] : GalvoCalibPoint();
}

QString CGalvoCalib::newFilePath() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_newFilePath;
}

QStringList CGalvoCalib::actualList() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_actualList;
}

QStringList CGalvoCalib::offsetList() const
{
    QMutexLocker lock(&m_dataMutex);
    return m_offsetList;
}

// Fills the points from a grid measured elsewhere, so that a table can be made without a run. The
// lists are taken in serpentine order, the order in which the run measures.
void CGalvoCalib::setMeasuredGrid(int n, double size, const QVector<QPointF> &actual, const QVector<bool> &failed)
{
    n = qBound(0, n, 100);
    setNArrayX(n);
    setNArrayY(n);
    setFieldSize(size);
    // n points span n - 1 gaps: 5 points over 100 give a step of 25. A grid of one point or none
    // gets 0 instead of a division by zero.
    m_step = n > 1 ? size / (n - 1) : 0.0;
    const QVector<QPointF> grid = serpentine(n, m_step);
    QMutexLocker lock(&m_dataMutex);
    for (int k = 0; k < grid.size(); ++k) {
        GalvoCalibPoint &p = m_points[size_t(k)];
        p.theoryX = grid[k].x();
        p.theoryY = grid[k].y();
        // A point beyond the end of the given list counts as measured exactly at its theory
        // position, with no deviation.
        const QPointF a = k < actual.size() ? actual[k] : grid[k];
        p.actualX = a.x();
        p.actualY = a.y();
        m_failed[size_t(k)] = k < failed.size() && failed[k];
    }
    m_pointCount = n * n;
    m_hasPoints = true;
    // Lets makeCorFile work once on these points.
    m_newPointsReady = true;
}

void CGalvoCalib::message(const QString &text, const QString &color)
{
    // Counts the lines sent since the info list was last cleared, which lets a later status be set
    // on the right row.
    ++m_rows;
    emit showStrInfo(text, color, QString());
}

void CGalvoCalib::okRow(int row)
{
    emit setListData(row, QStringLiteral("[OK]"), roleStatus);
}

// Empties only the texts; the points themselves are overwritten one by one in markPass.
void CGalvoCalib::clearTexts()
{
    QMutexLocker lock(&m_dataMutex);
    m_noList.clear();
    m_theoryList.clear();
    m_actualList.clear();
    m_offsetList.clear();
}

// Judges each axis by itself and ignores the sign of the setting. With a limit of 0.05, a
// deviation of -0.05 passes and 0.051 in either axis is over.
bool CGalvoCalib::overCaliValue(double dx, double dy) const
{
    const double limit = std::fabs(caliValue()) + tieMargin;
    return std::fabs(dx) > limit || std::fabs(dy) > limit;
}

void CGalvoCalib::execute()
{
    // The grid size is the choice's first two characters ("3 X 3", "11 X 11").
    bool ok = false;
    // Two characters cover both forms: "3 X 3" gives "3 ", trimmed to 3, and "11 X 11" gives 11.
    int n = array().left(2).trimmed().toInt(&ok, 10);
    if (!ok || n < 0)
        n = 0;
    setNArrayX(n);
    setNArrayY(n);
    // An 11 x 11 grid over a field of 100 gets a step of 10.
    m_step = n > 1 ? fieldSize() / (n - 1) : 0.0;

    HIMCCBase *card = CMotionControlManager::instance()->card();
    // The command serves as a probe: a card object may exist while its connection is gone.
    if (!card || !card->SendCommand(QStringLiteral("ver"))) {
        TMessageBox::information(QString(), tr("设备连接已断开,振镜校正结束"));
        return;
    }
    // Multiplied in 64 bits, so that a large n cannot wrap round and slip under the limit.
    if (qint64(n) * qint64(n) > maxPoints) {
        const QString text = tr("测试点太多,最大值 = %1").arg(maxPoints);
        TMessageBox::warning(QString(), text);
        message(text, QStringLiteral("red"));
        return;
    }
    // No second run is started. The current one is held in measurePass before its next point,
    // until the pause is lifted or a stop comes.
    if (QThread::isRunning()) {
        setPaused(true);
        setIsExecute(true);
        qInfo().noquote() << tr("正在执行振镜校正");
        return;
    }
    // Checked before the lists are cleared and the thread starts, so a refused run leaves the
    // earlier results on display and nothing moves.
    if (!movesInsideTravel())
        return;
    m_rows = 0;
    emit clearStrInfo();
    emit clearTableData();
    setPaused(false);
    setIsExecute(true);
    setPausedEnable(true);
    qInfo().noquote() << tr("启动振镜校正");
    // Before the thread starts, so that a stop right after execute holds.
    m_stopRequested = false;
    start(QThread::InheritPriority);
    m_hasPoints = true;
}

// Plays through the run's platform targets without moving and refuses the whole run if one lies
// outside the platform range. It has to follow the same rules as prepare, markPass and
// measurePass; a change to their targets must be made here too.
bool CGalvoCalib::movesInsideTravel()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const QPointF zero = manager->getRelZero();
    // The field centre as the run will take it (prepare), in machine mm.
    QPointF base(m_baseX, m_baseY);
    if (!skipScan()) {
        double px = 0.0;
        double py = 0.0;
        manager->getPosition(&px, &py);
        base = QPointF(px, py);
    }
    // Takes precedence over both the current position and the base kept from an earlier run, as in
    // prepare.
    if (relZero())
        base = QPointF();
    QPointF centre = zero + base;
    const QPointF cam = cameraOffset();
    const QVector<QPointF> grid = serpentine(nArrayX(), m_step);
    const int passCount = autoCali() ? passes : 1;
    // Per pass the field centre, then the platform position over each point.
    QVector<QPointF> positions;
    positions.reserve(passCount * (grid.size() + 1));
    for (int pass = 1; pass <= passCount; ++pass) {
        // The shifts add up, because markPass makes each new field centre the relative zero from
        // which the next shift starts.
        centre += passShift(pass, fieldSize());
        positions << centre;
        // To see a point the platform goes to the point minus the camera offset, since the camera
        // looks beside the field centre.
        for (const QPointF &p : grid)
            positions << centre + p - cam;
    }
    const QRectF range = CalibrationTravel::platformRange(KCutter::instance()->getCurPlatNo());
    const int outside = CalibrationTravel::firstOutside(positions, range);
    if (outside < 0)
        return true;
    // Each pass fills a block of one centre plus its grid points. For a 3 x 3 grid the block is 10
    // long, so index 23 is pass 3, point 3; a remainder of 0 means the field centre.
    const int pass = outside / (grid.size() + 1) + 1;
    const int point = outside % (grid.size() + 1);
    QString where = point == 0 ? tr("振镜中心") : tr("第%1个点").arg(point);
    if (passCount > 1)
        where = tr("第%1遍").arg(pass) + where;
    const QPointF p = positions[outside];
    const QString text = tr("振镜校正超出平台范围：%1需移到(%2, %3)，平台范围%4，校正未开始")
                             .arg(where, QString::asprintf("%.3f", p.x()), QString::asprintf("%.3f", p.y()),
                                  CalibrationTravel::rangeText(range));
    message(text, QStringLiteral("red"));
    TMessageBox::warning(QString(), text);
    return false;
}

void CGalvoCalib::stop()
{
    // Set before the pause is lifted: a run waiting in its pause loop must find the stop first, or
    // it could go on to the next point.
    m_stopRequested = true;
    setPaused(false);
    setIsExecute(false);
    setPausedEnable(false);
    message(tr("停止"), QStringLiteral("red"));
}

void CGalvoCalib::release()
{
    // The stop must come before the wait, or a run in progress would be waited for until the
    // deadline.
    stop();
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QStringLiteral("CGalvoCalib"), 0);
}

// Polls the view until it has a result and returns the mark's position relative to the field
// centre. That is the platform position less the base, plus the camera offset, plus the offset
// seen in the picture: with base 100, platform 90, camera offset 20 and picture offset 0.05, X is
// 10.05. The outputs are written only on success.
bool CGalvoCalib::waitRecognition(double &outX, double &outY, const std::atomic<bool> *stopFlag)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    KVisionView *view = KVisionView::instance();
    const QPointF cam = cameraOffset();
    view->resetActual();
    const int limitMs = int(CCameraParaManager::instance()->maxRecognizeDelay());
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        QPointF offset;
        double angle = 0.0;
        if (view->getResult(offset, angle)) {
            double px = 0.0;
            double py = 0.0;
            manager->getPosition(&px, &py);
            double x = px - m_baseX;
            // With a separate camera axis, X is read from axis 8. Its position does not take the
            // relative zero into account, so that is subtracted along with the base.
            if (CHardwareConfig::instance()->haveCCDAxis()) {
                double axis8 = 0.0;
                manager->getPositionFree(8, &axis8);
                x = axis8 - (manager->getRelZero().x() + m_baseX);
            }
            outX = x + cam.x() + offset.x();
            outY = py - m_baseY + cam.y() + offset.y();
            return true;
        }
        // Looked at after the result, so a mark already found still counts. Without a flag, as in
        // manualRecog, only a result or the timeout ends the wait.
        if (stopFlag && stopFlag->load())
            return false;
        if (elapsed.elapsed() > KWait::scaled(limitMs)) {
            TMessageBox::warning(QString(), tr("识别失败，超时退出！"));
            return false;
        }
        KWait::sleep(50);
    }
}

// The flag is set by execute and setMeasuredGrid; until one of them has run, no grid exists to
// select from.
bool CGalvoCalib::requirePoints()
{
    if (m_hasPoints)
        return true;
    const QString text = tr("没有选中的项目");
    message(text, QStringLiteral("red"));
    TMessageBox::warning(QString(), text);
    return false;
}

// Brings the camera over the selected point's theory position, with the same target as
// measurePass. The moves are not the waiting kind used in the run, so no stop flag is passed.
void CGalvoCalib::moveToSel()
{
    if (!requirePoints())
        return;
    const int index = selectIndex();
    if (index < 0 || index >= maxPoints)
        return;
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!manager->card())
        return;
    const GalvoCalibPoint p = point(index);
    const QPointF cam = cameraOffset();
    const double x = p.theoryX - cam.x() + m_baseX;
    const double y = p.theoryY - cam.y() + m_baseY;
    KVisionView *view = KVisionView::instance();
    view->setRefreshIndex(0);
    if (!CHardwareConfig::instance()->haveCCDAxis()) {
        manager->moveTo(x, y);
    } else {
        // Axis 8 works without the relative zero, so it is added here. Y belongs to the platform
        // in use: axis 2 for platform 1, axis 6 otherwise.
        manager->moveToFree(8, x + manager->getRelZero().x());
        manager->moveToAxis(KCutter::instance()->getCurPlatNo() == 1 ? 2 : 6, y);
    }
    view->setRefreshIndex(1);
}

// X and Y are searched separately, so they may name different points. The deviations keep their
// signs; a point number of 0 means that none exceeded the margin.
QString CGalvoCalib::deviationLine() const
{
    // Under the data mutex.
    int nx = 0;
    int ny = 0;
    double mx = 0.0;
    double my = 0.0;
    const int count = std::min(int(m_pointCount), maxPoints);
    for (int k = 1; k <= count; ++k) {
        const GalvoCalibPoint &p = m_points[size_t(k - 1)];
        const double dx = p.actualX - p.theoryX;
        const double dy = p.actualY - p.theoryY;
        if (std::fabs(dx) > std::fabs(mx) + tieMargin) {
            mx = dx;
            nx = k;
        }
        if (std::fabs(dy) > std::fabs(my) + tieMargin) {
            my = dy;
            ny = k;
        }
    }
    return maxDeviationText(nx, mx, ny, my);
}

// Measures the selected point with the camera where it stands, usually after moveToSel, and puts
// the result in place of the automatic one. On failure the stored point stays as it was.
void CGalvoCalib::manualRecog()
{
    if (!requirePoints())
        return;
    const int index = selectIndex();
    if (index < 0 || index >= maxPoints)
        return;
    double ax = 0.0;
    double ay = 0.0;
    if (!waitRecognition(ax, ay)) {
        const QString text = tr("识别失败: No.[%1]").arg(index + 1);
        message(text, QStringLiteral("red"));
        TMessageBox::warning(QString(), text);
        return;
    }
    QString actual;
    QString offset;
    QString line;
    bool over = false;
    {
        QMutexLocker lock(&m_dataMutex);
        GalvoCalibPoint &p = m_points[size_t(index)];
        p.actualX = ax;
        p.actualY = ay;
        // Makes the point usable again for makeCorrectionTable, which leaves out failed ones.
        m_failed[size_t(index)] = false;
        actual = pointText(ax, ay);
        offset = pointText(ax - p.theoryX, ay - p.theoryY);
        over = overCaliValue(ax - p.theoryX, ay - p.theoryY);
        // The lists can be shorter than the points: setMeasuredGrid fills points without any
        // texts.
        if (index < m_actualList.size()) {
            m_actualList[index] = actual;
            m_offsetList[index] = offset;
        }
        line = deviationLine();
    }
    // The signals are sent after the lock is released, so a slot that reads the points or lists
    // does not meet a mutex still held here.
    emit setTableData(index, actual, roleActual);
    message(line);
    emit setTableData(index, over ? QStringLiteral("red") : QStringLiteral("black"), roleRowColor);
    emit setTableData(index, offset, roleOffset);
}

// Moves the head to the camera's or the laser's focus height. Axis and height depend on the
// control mode, the head and the platform; without a matching Z axis, or with Z switched off, it
// does nothing.
void CGalvoCalib::moveZ(bool cameraHeight)
{
    if (CGlobalParameter::instance()->noUseAxisZ())
        return;
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    const int mode = hardware->axisCtrlMode();
    const int head = cutter->getCurCutHeadNo();
    bool present = hardware->haveAxisZ();
    int defaultAxis = 3;
    // Here the camera has a Z axis of its own, 7 in place of 3, and that is the one that must be
    // present.
    if (cameraHeight && mode == 1 && hardware->haveCCDAxis()) {
        present = hardware->haveAxisZ2();
        defaultAxis = 7;
    }
    if (!present)
        return;
    const double first = cameraHeight ? camera->ZFCC() : camera->headHeight();
    const double second = cameraHeight ? camera->ZFCC2() : camera->headHeight2();
    int axis = defaultAxis;
    double height = first;
    // Mode 2 has one Z axis per head: with head 2 the move goes to axis 6 at the second height. In
    // the other modes a single-head machine keeps the default axis and picks the height by
    // platform, while head 2 of a double-head machine uses axis 7.
    if (mode == 2) {
        axis = head == 1 ? 5 : 6;
        height = head == 1 ? first : second;
    } else if (!hardware->useDoubleHeadCut()) {
        height = cutter->getCurPlatNo() == 2 ? second : first;
    } else if (head == 2) {
        axis = 7;
        height = second;
    }
    height += CUserParaConfig::instance()->focusOffset();
    // The camera height is held to 0.02 and given 10 seconds, the laser height to 0.05 and 5
    // seconds. The stop flag is passed along so that a stop can end the wait.
    CMotionControlManager::instance()->moveSync(m_stopRequested, TAxisType(axis), height,
                                                cameraHeight ? 0.02 : 0.05,
                                                cameraHeight ? cameraZTimeoutMs : laserZTimeoutMs);
}

bool CGalvoCalib::prepare(double &halfBlock)
{
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    KCutter *cutter = KCutter::instance();
    CMotionControlManager *manager = CMotionControlManager::instance();
    // Set to 0 for the run; run puts the limits back from halfBlock.
    cutter->setGalvoSoftLimits(0);
    // Filled before the first possible return, because run uses it to restore the limits even when
    // prepare fails.
    halfBlock = std::max(galvo->maxBlockWidth(), galvo->maxBlockHeight()) / 2.0;
    // When marking is skipped, the base of the earlier run is kept: the marks on the plate were
    // made around that centre, not around the present position.
    if (!skipScan()) {
        double px = 0.0;
        double py = 0.0;
        manager->getPosition(&px, &py);
        m_baseX = px;
        m_baseY = py;
    }
    // The field centre is then the relative zero itself, whatever was read or kept above.
    if (relZero()) {
        m_baseX = 0.0;
        m_baseY = 0.0;
    }
    if (!skipScan())
        manager->moveSyncXY(m_stopRequested, m_baseX, m_baseY, CUserParaConfig::instance()->inPlaceTol(),
                            platformTimeoutMs);
    if (m_stopRequested)
        return false;

    message(tr("写入参数到振镜..."));
    HIScanner *scanner = *HIScanner::instance();
    TScanMarkPara para;
    para.fMarkSpeed = markSpeed();
    para.fJumpSpeed = galvo->jumpSpeed();
    para.nJumpDelay = galvo->jumpDelay();
    para.nLaserOnDelay = galvo->laserOnDelay();
    para.nLaserOffDelay = galvo->laserOffDelay();
    para.nMarkDelay = galvo->markDelay();
    para.nPolygonDelay = galvo->polygonDelay();
    if (!scanner || !scanner->SetMarkPara(para))
        return false;
    // Row 0 is the line just sent, since execute reset the row count.
    okRow(0);
    // Only the head in use has its offset cleared; a remaining offset would shift every mark and
    // be measured as galvo error.
    if (cutter->getCurCutHeadNo() == 2)
        scanner->SetCorrectionOffset2(0, 0);
    else
        scanner->SetCorrectionOffset(0, 0);
    // Clamped for the run only: the setting keeps what the operator typed.
    m_power = qBound(0.0, power(), 100.0);
    message(tr("产生代码列表..."));
    return true;
}

// Queues one test shape of radius r around the point. Returns false when a stop was requested, and
// markPass then ends the buffer.
bool CGalvoCalib::markShape(double x, double y, double r)
{
    HIScanner *scanner = *HIScanner::instance();
    // A full circle starting at its leftmost point, so the jump and the arc's centre must agree.
    auto stroke = [&](double cx, double cy, double radius) {
        scanner->JumpTo(cx - radius, cy);
        scanner->SetNoClamp(true);
        scanner->ArcToAngle(cx, cy, 360);
    };
    switch (testShape()) {
    // A cross of two strokes, each 2r long.
    case 1:
        scanner->JumpTo(x - r, y);
        scanner->SetNoClamp(true);
        scanner->MarkTo(x + r, y);
        scanner->JumpTo(x, y + r);
        scanner->SetNoClamp(true);
        scanner->MarkTo(x, y - r);
        break;
    case 2: {
        const double pitch = CameraSettingParameter::instance()->distance();
        // A pitch of 0 or less would never reach the rim.
        if (pitch > 0) {
            // Draws the inner rings only; the rim follows below. With pitch 0.5 and r = 2 the
            // rings are 0.5, 1 and 1.5, and the small margin keeps a ring that rounds to just
            // under 2 from doubling the rim.
            for (int ring = 1; ring * pitch < r - 1e-9; ++ring) {
                stroke(x, y, ring * pitch);
                if (m_stopRequested)
                    return false;
            }
        }
        stroke(x, y, r);
        break;
    }
    default:
        stroke(x, y, r);
        break;
    }
    return !m_stopRequested;
}

// Moves to the pass's test area, queues the whole grid and waits until the scanner has worked it
// off. Returns false on a stop or when the scanner is missing or its buffer cannot be opened.
bool CGalvoCalib::markPass(int pass)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    KCutter *cutter = KCutter::instance();
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    const LaserSettingParameter *laser = LaserSettingParameter::instance();
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return false;

    moveZ(false);
    if (pass > 1) {
        // Each later pass needs unmarked material, so the field centre moves on by one area. That
        // place becomes the relative zero and the base returns to 0; otherwise the shift would be
        // counted twice.
        const QPointF shift = passShift(pass, fieldSize());
        manager->moveSyncXY(m_stopRequested, m_baseX + shift.x(), m_baseY + shift.y(),
                            CUserParaConfig::instance()->inPlaceTol(), platformTimeoutMs);
        manager->setRelZero();
        m_baseX = 0.0;
        m_baseY = 0.0;
    }
    if (m_stopRequested)
        return false;

    cutter->setAnalogPower(laser->powerPercent());
    QString error;
    if (!scanner->BeginBuffer(error, true)) {
        TMessageBox::warning(QString(), error);
        return false;
    }
    const double p = power();
    cutter->setBufferedAnalogPower(p, true, 1, 0);
    // The frequency setting is passed on multiplied by 1000 and cut to an integer: 20.5 becomes
    // 20500.
    emit cutter->setPowerFreq(p, int(freq() * 1000), 0);
    if (hardware->useDoubleLaser())
        emit cutter->setPowerFreq(p, int(freq() * 1000), 1);
    if (laser->laserType() == 5) {
        const int burst = int(laser->pulse());
        CLaserHolder::instance()->withLasers([burst](HILaser *first, HILaser *) {
            if (first)
                first->setBurstNumber(burst);
        });
    }

    const QVector<QPointF> grid = serpentine(nArrayX(), m_step);
    const double r = testShapeSize() / 2.0;
    // With marking skipped, the loop still lays out points and table rows, since measurePass needs
    // them for the marks already on the plate.
    const bool mark = !skipScan();
    int k = 0;
    for (; k < grid.size(); ++k) {
        const double x = grid[k].x();
        const double y = grid[k].y();
        const QString no = QString::number(k + 1);
        const QString theory = pointText(x, y);
        {
            QMutexLocker lock(&m_dataMutex);
            m_noList << no;
            m_theoryList << theory;
            m_actualList << QStringLiteral("EMPTY");
            m_offsetList << QStringLiteral("EMPTY");
            // The measured position starts equal to the theory position, so a point not yet
            // measured shows no deviation.
            m_points[size_t(k)] = GalvoCalibPoint{x, y, x, y};
            m_failed[size_t(k)] = false;
        }
        emit showTableData(no, theory, QStringLiteral("EMPTY"), QStringLiteral("EMPTY"));
        if (mark && !markShape(x, y, r)) {
            // The buffer opened above must be ended on this way out too.
            scanner->EndBuffer();
            return false;
        }
    }
    // Set only after the full grid is laid out; measurePass takes its number of points from here.
    m_pointCount = k;

    scanner->FinishList();
    okRow(lastRow());
    message(tr("标刻测试点..."));
    // The query stays true while the scanner is still working. Polling every 20 ms lets a stop
    // break off the marking.
    while (scanner->QueryBuffer(nullptr, nullptr, nullptr)) {
        if (m_stopRequested) {
            scanner->EndBuffer();
            return false;
        }
        KWait::sleep(20);
    }
    if (m_stopRequested)
        return false;
    okRow(lastRow());
    return true;
}

// Drives the camera to each mark in turn and stores where it was found. Returns false only on a
// stop: points that were not recognised are flagged and counted, and the pass still completes. The
// two outputs are the largest signed deviations among the automatically recognised points.
bool CGalvoCalib::measurePass(double &maxDX, double &maxDY)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    KVisionView *view = KVisionView::instance();
    const double tol = CUserParaConfig::instance()->inPlaceTol();
    message(tr("启动图像识别..."));
    message(tr("移动Z轴到CCD清晰位置..."));
    moveZ(true);
    // Gives the height time to settle before the first picture counts.
    KWait::sleep(1500);
    if (m_stopRequested)
        return false;
    okRow(lastRow());

    const QPointF cam = cameraOffset();
    // An empty line reserves the row that the progress text overwrites for each point.
    message(QString());
    const int progressRow = lastRow();
    setBRet(true);
    int errors = 0;
    int nx = 0;
    int ny = 0;
    maxDX = 0.0;
    maxDY = 0.0;
    const int count = m_pointCount;
    for (int k = 0; k < count; ++k) {
        // The pause takes effect between points. A stop also ends it, so a paused run can be left.
        while (m_paused && !m_stopRequested)
            KWait::sleep(200);
        if (m_stopRequested)
            return false;
        setCurrentIndex(k);
        const GalvoCalibPoint theory = point(k);
        const double tx = theory.theoryX - cam.x() + m_baseX;
        const double ty = theory.theoryY - cam.y() + m_baseY;
        view->setRefreshIndex(0);
        // The separate camera axis needs the relative zero added to X, the same correction that
        // waitRecognition takes off again when reading the position.
        if (CHardwareConfig::instance()->haveCCDAxis())
            manager->moveSyncXYFree(m_stopRequested, tx + manager->getRelZero().x(), ty, tol, platformTimeoutMs,
                                    KCutter::instance()->getCurCutHeadNo());
        else
            manager->moveSyncXY(m_stopRequested, tx, ty, tol, platformTimeoutMs);
        view->setRefreshIndex(1);
        // The sign of the setting is ignored and fractions are rounded up: 12.3 waits 13 ms.
        KWait::sleep(int(std::ceil(std::fabs(CCameraParaManager::instance()->recognizeDelay()))));
        if (m_stopRequested)
            return false;
        KWait::sleep(300);
        if (m_stopRequested)
            return false;

        double ax = 0.0;
        double ay = 0.0;
        if (!waitRecognition(ax, ay, &m_stopRequested)) {
            if (m_stopRequested)
                return false;
            {
                QMutexLocker lock(&m_dataMutex);
                m_points[size_t(k)].actualX = 0.0;
                m_points[size_t(k)].actualY = 0.0;
                // The flag, not the (0,0), marks the point as lost: (0,0) is also a valid reading
                // at the field centre.
                m_failed[size_t(k)] = true;
            }
            message(tr("错误[No.%1]:自动识别失败,尝试手动识别...").arg(k + 1), QStringLiteral("red"));
            ++errors;
            // Holds the run before the next point, so the operator can measure this one by hand
            // with manualRecog and then resume.
            setPaused(true);
            setIsExecute(false);
            continue;
        }
        // For the fifth of 25 points this reads 5/25[20.00%]. A failed point skips the update.
        emit setListData(progressRow,
                         QString::asprintf("Progress：%d/%d[%.2f%%],ErrCnt = %d", k + 1, count,
                                           (k + 1) * 100.0 / count, errors),
                         roleText);
        emit setListData(progressRow, QStringLiteral("blue"), roleColor);
        const double dx = ax - theory.theoryX;
        const double dy = ay - theory.theoryY;
        if (std::fabs(dx) > std::fabs(maxDX) + tieMargin) {
            maxDX = dx;
            nx = k + 1;
        }
        if (std::fabs(dy) > std::fabs(maxDY) + tieMargin) {
            maxDY = dy;
            ny = k + 1;
        }
        QString actual = pointText(ax, ay);
        QString offset = pointText(dx, dy);
        {
            QMutexLocker lock(&m_dataMutex);
            m_points[size_t(k)].actualX = ax;
            m_points[size_t(k)].actualY = ay;
            if (k < m_actualList.size()) {
                m_actualList[k] = actual;
                m_offsetList[k] = offset;
            }
        }
        emit setTableData(k, actual, roleActual);
        emit setTableData(k, overCaliValue(dx, dy) ? QStringLiteral("red") : QStringLiteral("black"), roleRowColor);
        emit setTableData(k, offset, roleOffset);
        if (m_stopRequested)
            return false;
    }

    // In automatic mode more passes may follow, so the pause stays available; run clears it at the
    // end.
    if (!autoCali()) {
        setPaused(false);
        setPausedEnable(false);
    }
    message(maxDeviationText(nx, maxDX, ny, maxDY));
    int over = 0;
    {
        QMutexLocker lock(&m_dataMutex);
        // Counted afresh from the stored points, so positions measured by hand during a pause are
        // judged by their new values.
        for (int k = 0; k < count; ++k) {
            const GalvoCalibPoint &p = m_points[size_t(k)];
            if (overCaliValue(p.actualX - p.theoryX, p.actualY - p.theoryY))
                ++over;
        }
    }
    message(tr("超过设定偏差的数量：%1").arg(over), QStringLiteral("red"));
    if (errors == 0 && over == 0)
        message(tr("振镜扫描完成"));
    else if (errors > 0)
        message(tr("振镜扫描失败,出错个数：%1").arg(errors), QStringLiteral("red"));
    m_newPointsReady = true;
    return true;
}

// The thread's body. The clean-up after the loop is reached from every way out, including a stop
// or a failed prepare, so the soft limits and the state flags are restored each time.
void CGalvoCalib::run()
{
    double halfBlock = 0.0;
    if (prepare(halfBlock)) {
        for (int pass = 1; pass <= passes; ++pass) {
            clearTexts();
            if (!markPass(pass))
                break;
            double maxDX = 0.0;
            double maxDY = 0.0;
            // Without automatic mode the run ends here with the points kept, and the table can be
            // made and applied by separate calls.
            if (!measurePass(maxDX, maxDY) || !autoCali())
                break;
            // A table that was not written is never applied, nor measured over.
            m_generationFailed = false;
            makeCorFile();
            if (m_generationFailed)
                break;
            // The table is applied before the deviations are judged, so even a pass within the
            // limit leaves its improvement in force. A pass over the limit is followed by another,
            // marked with the new table, up to the ninth.
            applyNewFile();
            if (!overCaliValue(maxDX, maxDY) || pass == passes)
                break;
            m_rows = 0;
            emit clearStrInfo();
            emit clearTableData();
            m_pointCount = 0;
        }
    }
    setIsExecute(false);
    KCutter::instance()->setGalvoSoftLimits(halfBlock);
    m_stopRequested = false;
    setPaused(false);
    setPausedEnable(false);
}

// Alternates between two names per head, so a new table does not overwrite the one it is computed
// from. "Auto_MyCor.txt" leads to "Auto_MyCor2.txt"; that name does not contain the first, so it
// leads back.
QString CGalvoCalib::nextFileName(const QString &current, int head)
{
    if (head == 2)
        return current.contains(QLatin1String("Auto_MyCor3.txt")) ? QStringLiteral("Auto_MyCor4.txt")
                                                                 : QStringLiteral("Auto_MyCor3.txt");
    return current.contains(QLatin1String("Auto_MyCor.txt")) ? QStringLiteral("Auto_MyCor2.txt")
                                                           : QStringLiteral("Auto_MyCor.txt");
}

// Each set of measured points yields at most one table. The new table adds the measured errors to
// the one in force, so using the same points again after applying it would add the errors twice.
void CGalvoCalib::makeCorFile()
{
    if (!m_newPointsReady) {
        m_generationFailed = true;
        TMessageBox::warning(QString(), tr("已经生成过新的校正文件，不能重复生成"));
        return;
    }
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    {
        QMutexLocker lock(&m_dataMutex);
        // Read afresh, so that the table builds on the file the settings name now.
        m_galvoFile1 = galvo->ownFile();
        m_galvoFile2 = galvo->ownFile2();
    }
    if (!makeCorrectionTable())
        m_generationFailed = true;
    // Cleared whether or not the table was written; the next attempt needs a new measurement or
    // setMeasuredGrid.
    m_newPointsReady = false;
}

// Combines the measured points with the table in force and saves the result beside it. Returns
// false when the current table cannot be loaded, a grid point is missing or the save fails.
bool CGalvoCalib::makeCorrectionTable()
{
    const int head = KCutter::instance()->getCurCutHeadNo();
    const int n = nArrayX();
    const double s = m_step;
    QString current;
    QHash<QString, QPointF> measured;
    QString path;
    {
        QMutexLocker lock(&m_dataMutex);
        current = head == 2 ? m_galvoFile2 : m_galvoFile1;
        // A stored Windows path splits at its backslashes too.
        const int cut = std::max(current.lastIndexOf(QLatin1Char('/')), current.lastIndexOf(QLatin1Char('\\')));
        // Keeps the separator: "D:\cor\a.txt" gives "D:\cor\". A bare file name gives an empty
        // folder, because cut is then -1.
        const QString folder = current.left(cut + 1);
        m_newFilePath = path = folder + nextFileName(current.mid(cut + 1), head);
        // A point whose recognition failed and that was not measured by hand
        // has no position: it counts as missing.
        const int count = std::min(int(m_pointCount), maxPoints);
        for (int k = 0; k < count; ++k) {
            const GalvoCalibPoint &p = m_points[size_t(k)];
            const QString key = pointKey(p.theoryX, p.theoryY);
            // Points are keyed by theory position, and of two with the same key the first one
            // stays.
            if (!m_failed[size_t(k)] && !measured.contains(key))
                measured.insert(key, QPointF(p.actualX, p.actualY));
        }
    }

    CGalvoCorTable *shared = CGalvoCorTable::instance();
    // The table in force is needed as the base of the new one, so nothing is written without it.
    if (!shared->load(current)) {
        qWarning().noquote() << tr("振镜校正文件加载失败，不能生成！");
        return false;
    }

    CGalvoCorTable table;
    table.fieldSize = fieldSize();
    table.calibFactor = GalvoSettingParameter::instance()->calibFactor();
    table.rows = n;
    table.cols = n;
    const double half = (n - 1) / 2.0;
    // The table runs left to right in every row, while the points were measured in serpentine
    // order. That is why they are looked up by position and not by index.
    for (int i = 0; i < n && n > 1; ++i) {
        for (int j = 0; j < n; ++j) {
            const double w = (j - half) * s;
            const double v = (half - i) * s;
            const auto found = measured.constFind(pointKey(w, v));
            // Leaves the row short, so the count check below fails and no incomplete table is
            // saved.
            if (found == measured.constEnd())
                break;
            GalvoCorPoint entry;
            entry.index = table.points.size() + 1;
            entry.theoryX = round3(w);
            entry.theoryY = round3(v);
            entry.actualX = round3(found->x());
            entry.actualY = round3(found->y());
            table.points << entry;
        }
    }
    // A grid below 2 x 2 has no step to interpolate over.
    if (n < 2 || table.points.size() != n * n) {
        TMessageBox::warning(QString(), tr("数据不存在,不能生成数据"));
        return false;
    }

    // The new table adds the measured error to the correction in force:
    // measured + L(p) - p at each point.
    for (GalvoCorPoint &entry : table.points) {
        double lx = 0.0;
        double ly = 0.0;
        if (!shared->interpolate(entry.theoryX, entry.theoryY, &lx, &ly)) {
            qWarning().noquote() << tr("振镜校正文件加载失败，不能生成！");
            return false;
        }
        // With theory 10, measured 10.05 and 10.02 from the table in force, the entry becomes
        // 10.05 - (10 - 10.02) = 10.07.
        entry.actualX -= entry.theoryX - lx;
        entry.actualY -= entry.theoryY - ly;
    }
    message(tr("生成新校正文件：") + path);
    return table.save(path);
}

// Makes the last generated table the active one for the current head: first in the settings, then
// saved, then on the card.
void CGalvoCalib::applyNewFile()
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    const int head = KCutter::instance()->getCurCutHeadNo();
    QString path;
    {
        QMutexLocker lock(&m_dataMutex);
        // replace changes the string in place, so newFilePath also returns forward slashes from
        // here on.
        path = m_newFilePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (head == 2)
            m_galvoFile2 = path;
        else
            m_galvoFile1 = path;
    }
    if (head == 2)
        galvo->setOwnFile2(path);
    else
        galvo->setOwnFile(path);
    Preferences::instance()->saveDeviceParameters();
    qInfo().noquote() << tr("应用振镜校正文件：") + path;
    // Gets only the head number and not the path, so the settings must be updated before this
    // call.
    CGalvoCorTable::loadCorTableToCard(head);
}

// <generated accessors>
int CGalvoCalib::nArrayX() const { return m_nArrayX.load(); }
// exchange stores the value and returns the old one in a single step, so two threads setting the
// same value do not both signal a change. The other atomic setters work alike.
void CGalvoCalib::setNArrayX(int value)
{
    if (m_nArrayX.exchange(value) == value)
        return;
    emit nArrayXChanged();
}

int CGalvoCalib::nArrayY() const { return m_nArrayY.load(); }
// The grid code here reads only nArrayX; execute and setMeasuredGrid keep both at the same value.
void CGalvoCalib::setNArrayY(int value)
{
    if (m_nArrayY.exchange(value) == value)
        return;
    emit nArrayYChanged();
}

int CGalvoCalib::currentIndex() const { return m_currentIndex.load(); }
// Zero-based, while the texts shown to the operator count from 1.
void CGalvoCalib::setCurrentIndex(int value)
{
    if (m_currentIndex.exchange(value) == value)
        return;
    emit currentIndexChanged();
}

int CGalvoCalib::selectIndex() const { return m_selectIndex.load(); }
// The range is not checked here; moveToSel and manualRecog do nothing for an index outside the
// points.
void CGalvoCalib::setSelectIndex(int value)
{
    if (m_selectIndex.exchange(value) == value)
        return;
    emit selectIndexChanged();
}

int CGalvoCalib::testShape() const { return m_testShape.load(); }
// 1 marks a cross and 2 concentric rings; any other value marks a single circle.
void CGalvoCalib::setTestShape(int value)
{
    if (m_testShape.exchange(value) == value)
        return;
    emit testShapeChanged();
}

bool CGalvoCalib::relZero() const { return m_relZero.load(); }
void CGalvoCalib::setRelZero(bool value)
{
    if (m_relZero.exchange(value) == value)
        return;
    emit relZeroChanged();
}

bool CGalvoCalib::autoCali() const { return m_autoCali.load(); }
void CGalvoCalib::setAutoCali(bool value)
{
    if (m_autoCali.exchange(value) == value)
        return;
    emit autoCaliChanged();
}

bool CGalvoCalib::skipScan() const { return m_skipScan.load(); }
void CGalvoCalib::setSkipScan(bool value)
{
    if (m_skipScan.exchange(value) == value)
        return;
    emit skipScanChanged();
}

bool CGalvoCalib::paused() const { return m_paused.load(); }
// Only sets the flag; the run looks at it between points in measurePass.
void CGalvoCalib::setPaused(bool value)
{
    if (m_paused.exchange(value) == value)
        return;
    emit pausedChanged();
}

bool CGalvoCalib::pausedEnable() const { return m_pausedEnable.load(); }
void CGalvoCalib::setPausedEnable(bool value)
{
    if (m_pausedEnable.exchange(value) == value)
        return;
    emit pausedEnableChanged();
}

double CGalvoCalib::markSpeed() const { return m_markSpeed.load(); }
void CGalvoCalib::setMarkSpeed(double value)
{
    if (m_markSpeed.exchange(value) == value)
        return;
    emit markSpeedChanged();
}

double CGalvoCalib::freq() const { return m_freq.load(); }
// A NaN differs from itself, so for the double settings it would signal at each call.
void CGalvoCalib::setFreq(double value)
{
    if (m_freq.exchange(value) == value)
        return;
    emit freqChanged();
}

double CGalvoCalib::power() const { return m_power.load(); }
void CGalvoCalib::setPower(double value)
{
    if (m_power.exchange(value) == value)
        return;
    emit powerChanged();
}

double CGalvoCalib::testShapeSize() const { return m_testShapeSize.load(); }
void CGalvoCalib::setTestShapeSize(double value)
{
    if (m_testShapeSize.exchange(value) == value)
        return;
    emit testShapeSizeChanged();
}

double CGalvoCalib::fieldSize() const { return m_fieldSize.load(); }
// Does not recompute the grid step; execute and setMeasuredGrid derive it from the field size.
void CGalvoCalib::setFieldSize(double value)
{
    if (m_fieldSize.exchange(value) == value)
        return;
    emit fieldSizeChanged();
}

double CGalvoCalib::caliValue() const { return m_caliValue.load(); }
void CGalvoCalib::setCaliValue(double value)
{
    if (m_caliValue.exchange(value) == value)
        return;
    emit caliValueChanged();
}

QString CGalvoCalib::array() const { return SettingAccess::copy(m_arrayMutex, m_array); }
void CGalvoCalib::setArray(const QString & value)
{
    // A string cannot be an atomic, so it is copied and assigned under its own mutex; the signal
    // follows only when assign reports a change.
    if (SettingAccess::assign(m_arrayMutex, m_array, value))
        emit arrayChanged();
}

bool CGalvoCalib::isExecute() const { return m_isExecute.load(); }
void CGalvoCalib::setIsExecute(bool value)
{
    if (m_isExecute.exchange(value) == value)
        return;
    emit isExecuteChanged();
}

bool CGalvoCalib::bRet() const { return m_bRet.load(); }
void CGalvoCalib::setBRet(bool value)
{
    if (m_bRet.exchange(value) == value)
        return;
    emit bRetChanged();
}
// </generated>
