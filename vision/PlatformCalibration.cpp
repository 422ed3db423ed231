/*
 * Measures how far the platform really goes against where it is told to go: it drives the camera
 * over a grid of theoretical points, recognises the mark at each and stores the difference.
 * execute() checks the conditions and starts the thread, run() builds the grid and measures it,
 * and makeCaliFile() writes the finished table. Points and table texts are shared under m_mutex,
 * while settings and run flags are atomics. Points are kept in absolute coordinates, whereas moves
 * and position readings count from the relative zero, so that zero and the camera offset are
 * subtracted before a move and added back after a reading.
 */
#include "vision/PlatformCalibration.h"

#include "common/CLocaleFormat.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "common/WholeFileWrite.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/KCutter.h"
#include "vision/CalibrationTravel.h"
#include "vision/KVisionView.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>

namespace {

// Role numbers sent along with setTableData; the receiving table has to use the same ones.
constexpr int roleActual = 259;
constexpr int roleOffset = 260;
constexpr int roleColor = 261;
constexpr double moveTolerance = 0.02;
constexpr int moveTimeoutMs = 10000;

QString pointText(double x, double y)
{
    return QString::asprintf("(%.3f,%.3f)", x, y);
}

QPointF relZero()
{
    double x = 0.0;
    double y = 0.0;
    CMotionControlManager::instance()->getRelZero(x, y);
    return QPointF(x, y);
}

// Tells the setters whether the value really changed, so that setting the same value again emits
// no signal.
template <typename T>
bool assign(std::atomic<T> &field, T value)
{
    if (field.load() == value)
        return false;
    field = value;
    return true;
}

} // namespace

// The point store is sized once for the largest grid, so an index below maxPoints is valid
// whatever the current columns and rows are.
PlatformCalibration::PlatformCalibration(QObject *parent) : QThread(parent), m_points(maxPoints) {}

PlatformCalibration *PlatformCalibration::instance()
{
    // Built at the first call and destroyed at program exit. A QThread must not be destroyed while
    // it runs, so release() has to come before that.
    static PlatformCalibration calibration;
    return &calibration;
}

#define PLATFORM_CALI_SETTER(Type, Name, field, signal)                                                                \
    void PlatformCalibration::Name(Type value)                                                                         \
    {                                                                                                                  \
        if (assign(field, value))                                                                                      \
            emit signal();                                                                                             \
    }
PLATFORM_CALI_SETTER(int, setCols, m_cols, colsChanged)
PLATFORM_CALI_SETTER(int, setRows, m_rows, rowsChanged)
PLATFORM_CALI_SETTER(int, setCurrentIndex, m_currentIndex, currentIndexChanged)
PLATFORM_CALI_SETTER(int, setSelectIndex, m_selectIndex, selectIndexChanged)
PLATFORM_CALI_SETTER(double, setBasePosX, m_basePosX, basePosXChanged)
PLATFORM_CALI_SETTER(double, setBasePosY, m_basePosY, basePosYChanged)
PLATFORM_CALI_SETTER(double, setStepX, m_stepX, stepXChanged)
PLATFORM_CALI_SETTER(double, setStepY, m_stepY, stepYChanged)
PLATFORM_CALI_SETTER(bool, setPaused, m_paused, pausedChanged)
PLATFORM_CALI_SETTER(bool, setPausedEnable, m_pausedEnable, pausedEnableChanged)
PLATFORM_CALI_SETTER(bool, setIsExecute, m_isExecute, isExecuteChanged)
PLATFORM_CALI_SETTER(bool, setBRet, m_bRet, bRetChanged)
#undef PLATFORM_CALI_SETTER

PlatformCalibration::CaliPoint PlatformCalibration::point(int index) const
{
    // The worker writes points while other threads may ask for one, hence the copy under the lock.
    // An index out of range gives a default point instead of an error.
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < maxPoints ? m_points[size_t(index)] : CaliPoint();
}

// The second offset pair needs both conditions: head 2 or platform 2 in use, and multiCCDLocation
// set. Otherwise the first pair applies, even on platform 2.
QPointF PlatformCalibration::cameraOffset()
{
    const CCameraParaManager *camera = CCameraParaManager::instance();
    const KCutter *cutter = KCutter::instance();
    if ((cutter->getCurCutHeadNo() == 2 || cutter->getCurPlatNo() == 2) && camera->multiCCDLocation())
        return QPointF(camera->OBSC_X2(), camera->OBSC_Y2());
    return QPointF(camera->OBSC_X(), camera->OBSC_Y());
}

void PlatformCalibration::message(const QString &text, const QString &color)
{
    emit showStrInfo(text, color, QString());
}

void PlatformCalibration::execute()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    char reply[255] = {};
    // Just the fact that the card answers counts here; the reply text is not looked at.
    if (!card || !card->GetResponse(reply, int(sizeof reply), QStringLiteral("ver"))) {
        TMessageBox::information(QString(), tr("设备连接已断开,平台2D校正结束"));
        return;
    }
    // The product is formed in 64 bits, because two large int values could overflow and slip under
    // the limit.
    if (qint64(cols()) * qint64(rows()) > maxPoints) {
        TMessageBox::warning(QString(), tr("测试点太多,最大值 = %1").arg(maxPoints));
        return;
    }
    // Starting again during a run does not restart it: the run is paused and goes on waiting
    // before its next point until the pause is lifted.
    if (QThread::isRunning()) {
        setPaused(true);
        setIsExecute(true);
        qInfo().noquote() << tr("正在执行平台2D校正");
        return;
    }
    // This check comes before anything is cleared, so a refused start leaves the previous table
    // and points as they were.
    if (!movesInsideTravel())
        return;
    Preferences::instance()->saveUserParaConfig();
    {
        QMutexLocker lock(&m_mutex);
        std::fill(m_points.begin(), m_points.end(), CaliPoint());
    }
    emit clearStrInfo();
    emit clearTableData();
    // Stays false until buildGrid() has begun to fill the new table.
    setBRet(false);
    setPaused(false);
    setIsExecute(true);
    setPausedEnable(true);
    qInfo().noquote() << tr("启动平台2D校正");
    // Set before the thread starts, so a stop that comes before the run's
    // first line is not overwritten.
    m_stopRequested = false;
    m_running = true;
    start(QThread::InheritPriority);
}

void PlatformCalibration::run()
{
    message(tr("添加理论数据"));
    KWait::sleep(500);
    buildGrid();
    message(tr("开始识别数据"));
    // A stopped run names itself; the success text only for a run that went
    // over every point.
    if (measureGrid())
        message(tr("数据识别完成"));
    else
        message(tr("平台2D校正已停止"));
    setPaused(false);
    m_running = false;
}

// Lays the points out row by row in a snake, so the platform never travels back across a whole
// row. Y falls by one step per row. With 3 columns, 2 rows, base (100,200) and steps of 10 the
// order is (100,200), (110,200), (120,200), (120,190), (110,190), (100,190). Negative counts give
// an empty grid, and the list ends at maxPoints.
QVector<QPointF> PlatformCalibration::gridTheory() const
{
    const int nCols = std::max(0, cols());
    const int nRows = std::max(0, rows());
    const double bx = basePosX();
    const double by = basePosY();
    const double sx = stepX();
    const double sy = stepY();
    QVector<QPointF> points;
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nCols && points.size() < maxPoints; ++j) {
            // Odd rows run backwards: with 3 columns, j = 0 gives column 2.
            const int column = i % 2 == 0 ? j : nCols - 1 - j;
            points << QPointF(column * sx + bx, by - i * sy);
        }
    }
    return points;
}

bool PlatformCalibration::movesInsideTravel()
{
    // The platform stands at the point less the camera offset.
    const QPointF cam = cameraOffset();
    QVector<QPointF> positions = gridTheory();
    for (QPointF &p : positions)
        p -= cam;
    const QRectF range = CalibrationTravel::platformRange(KCutter::instance()->getCurPlatNo());
    // A negative result means that every position fits; otherwise it is the zero-based index of
    // the first one that does not, shown to the user plus one.
    const int outside = CalibrationTravel::firstOutside(positions, range);
    if (outside < 0)
        return true;
    const QPointF p = positions[outside];
    const QString text = tr("2D校正超出平台范围：第%1个点需移到(%2, %3)，平台范围%4，校正未开始")
                             .arg(outside + 1)
                             .arg(QString::asprintf("%.3f", p.x()), QString::asprintf("%.3f", p.y()),
                                  CalibrationTravel::rangeText(range));
    message(text, QStringLiteral("red"));
    TMessageBox::warning(QString(), text);
    return false;
}

void PlatformCalibration::buildGrid()
{
    const QVector<QPointF> grid = gridTheory();
    QMutexLocker lock(&m_mutex);
    m_noList.clear();
    m_theoryList.clear();
    m_actualList.clear();
    m_offsetList.clear();
    // The grid's settings are kept as they were when it was built. The file header uses these
    // copies, so later edits to columns, base or steps cannot contradict the measured points.
    m_gridCols = std::max(0, cols());
    m_gridRows = std::max(0, rows());
    m_gridBase = QPointF(basePosX(), basePosY());
    m_gridStep = QPointF(stepX(), stepY());
    setBRet(true);
    for (int k = 0; k < grid.size(); ++k) {
        CaliPoint &p = m_points[size_t(k)];
        p.theoryX = grid[k].x();
        p.theoryY = grid[k].y();
        m_noList << QString::number(k + 1);
        m_theoryList << pointText(p.theoryX, p.theoryY);
        // EMPTY marks a point without a measurement; makeCaliFile() refuses to write while one is
        // left.
        m_actualList << QStringLiteral("EMPTY");
        m_offsetList << QStringLiteral("EMPTY");
        emit showTableData(m_noList.last(), m_theoryList.last(), m_actualList.last(), m_offsetList.last());
    }
}

bool PlatformCalibration::measureGrid()
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    KVisionView *view = KVisionView::instance();
    message(QString());
    const QPointF rz = relZero();
    const QPointF cam = cameraOffset();
    int k = 0;
    // Columns and rows can be changed during the run; the length of the list keeps the index
    // inside the grid that was built.
    for (; k < qBound(0, cols() * rows(), maxPoints) && k < m_theoryList.size(); ++k) {
        // Testing m_running as well lets stop() end a run that is paused.
        while (m_paused && m_running)
            KWait::sleep(100);
        emit setListData(2, tr("正在识别第%1个点").arg(k + 1), 257);
        setCurrentIndex(k);
        // Grab only while the stage moves; recognition is switched back on after the move.
        view->setRefreshIndex(0);
        const CaliPoint theory = point(k);
        // With theory X 110, relative zero 20 and camera offset 5 the target is 85.
        const double tx = theory.theoryX - rz.x() - cam.x();
        const double ty = theory.theoryY - rz.y() - cam.y();
        // A stop ends a move at once (the manager's time-out is far longer
        // than the shutdown waits).
        manager->moveSyncXY(m_stopRequested, tx, ty, moveTolerance, moveTimeoutMs);
        if (CHardwareConfig::instance()->haveCCDAxis())
            manager->moveSyncXYFree(m_stopRequested, rz.x() + tx, ty, moveTolerance, moveTimeoutMs,
                                    KCutter::instance()->getCurCutHeadNo());
        else
            manager->moveSyncXY(m_stopRequested, tx, ty, moveTolerance, moveTimeoutMs);
        view->setRefreshIndex(1);
        // The sign of the delay is ignored and fractions round up: -150.2 waits 151.
        KWait::sleep(int(std::ceil(std::fabs(CCameraParaManager::instance()->recognizeDelay()))));
        // A stop cuts the move short, so the camera may not be over the point and nothing must be
        // recorded for it.
        if (!m_running)
            break;
        double ax = 0.0;
        double ay = 0.0;
        if (!recognizePoint(ax, ay, true)) {
            // The run waits before the next point; the list says why.
            if (m_running)
                message(tr("识别失败: No.[%1]").arg(k + 1), QStringLiteral("red"));
            // The loop still advances, so a failed point is not tried again here. It stays EMPTY
            // until manualRecog() fills it.
            setPaused(true);
            continue;
        }
        QString actual;
        QString offset;
        {
            QMutexLocker lock(&m_mutex);
            CaliPoint &p = m_points[size_t(k)];
            // Adding the relative zero returns to the frame of the theory values. For the target
            // 85 above, a picture offset of 0.012 makes ax 90.012, the actual X 110.012 and the
            // deviation 0.012.
            p.actualX = ax + rz.x();
            p.actualY = ay + rz.y();
            p.offsetX = p.actualX - p.theoryX;
            p.offsetY = p.actualY - p.theoryY;
            actual = m_actualList[k] = pointText(p.actualX, p.actualY);
            offset = m_offsetList[k] = pointText(p.offsetX, p.offsetY);
        }
        // The signals go out after the lock is released, using the copied texts.
        emit setTableData(k, actual, roleActual);
        emit setTableData(k, QStringLiteral("black"), roleColor);
        emit setTableData(k, offset, roleOffset);
    }
    return m_running;
}

// Asks the view for a result every 50 ms until there is one or the time limit has passed. The
// output is stage position plus camera offset plus the mark's offset in the picture, still counted
// from the relative zero, which the callers add.
bool PlatformCalibration::recognizePoint(double &outX, double &outY, bool watchStop)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    KVisionView *view = KVisionView::instance();
    const QPointF cam = cameraOffset();
    view->resetActual();
    const qint64 limitMs = qint64(CCameraParaManager::instance()->maxRecognizeDelay());
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        QPointF offset;
        double angle = 0.0;
        if (view->getResult(offset, angle)) {
            double x = 0.0;
            double y = 0.0;
            manager->getPosition(&x, &y);
            if (CHardwareConfig::instance()->haveCCDAxis()) {
                double axis8 = 0.0;
                // Axis 8 supplies X when there is a CCD axis. Its reading includes the relative
                // zero, which is taken off to match the other branch.
                manager->getPositionFree(8, &axis8);
                x = axis8 - relZero().x();
            }
            outX = offset.x() + x + cam.x();
            outY = y + cam.y() + offset.y();
            return true;
        }
        // Outside a run m_running is false, so testing it there would give up after the first
        // miss.
        if (watchStop && !m_running)
            return false;
        // The limit is tested after an attempt, so even a limit of 0 allows one try.
        if (elapsed.elapsed() > KWait::scaled(int(limitMs))) {
            TMessageBox::warning(QString(), tr("识别失败，超时退出！"));
            return false;
        }
        KWait::sleep(50);
    }
}

void PlatformCalibration::stop()
{
    // This flag ends a move in progress; m_running ends the waiting and the loop. The method
    // returns without waiting for the thread, which release() does.
    m_stopRequested = true;
    m_running = false;
    setPaused(false);
    setIsExecute(false);
    setPausedEnable(false);
}

void PlatformCalibration::release()
{
    stop();
    // The join is the fallback for when the first wait reports that the thread has not ended.
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QStringLiteral("PlatformCalibration"), 0);
}

void PlatformCalibration::getPos()
{
    double x = 0.0;
    double y = 0.0;
    CMotionControlManager::instance()->getPosition(&x, &y);
    const QPointF cam = cameraOffset();
    const QPointF rz = relZero();
    // Adds what moveToPos() subtracts, rounded to the three decimals the calibration file holds.
    setBasePosX(ParamAccess::roundedC(rz.x() + x + cam.x(), "%.3f"));
    setBasePosY(ParamAccess::roundedC(rz.y() + y + cam.y(), "%.3f"));
}

// Takes a target counted from the relative zero. Without a CCD axis both coordinates go to one
// move; with it, axis 8 takes X with the zero added back, and the current platform's own motor
// takes Y. Without a card nothing happens.
void PlatformCalibration::moveCamera(double x, double y)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!manager->card())
        return;
    if (!CHardwareConfig::instance()->haveCCDAxis()) {
        manager->moveTo(x, y);
        return;
    }
    manager->moveToFree(8, relZero().x() + x);
    const int yMotor = KCutter::instance()->getCurPlatNo() == 1 ? 2 : 6;
    manager->moveToAxis(yMotor, y);
}

void PlatformCalibration::moveToPos()
{
    const QPointF rz = relZero();
    const QPointF cam = cameraOffset();
    moveCamera(basePosX() - rz.x() - cam.x(), basePosY() - rz.y() - cam.y());
}

void PlatformCalibration::moveToSel()
{
    const int index = selectIndex();
    if (index == -1) {
        TMessageBox::warning(QString(), tr("没有选中的项目"));
        return;
    }
    // Other indexes out of range are ignored without a message.
    if (index < 0 || index >= maxPoints)
        return;
    const QPointF rz = relZero();
    const QPointF cam = cameraOffset();
    const CaliPoint p = point(index);
    KVisionView *view = KVisionView::instance();
    view->setRefreshIndex(0);
    moveCamera(p.theoryX - rz.x() - cam.x(), p.theoryY - rz.y() - cam.y());
    view->setRefreshIndex(1);
}

// Recognises at the place where the stage stands and moves nothing, so the camera has to be over
// the selected point already, for example after moveToSel(). Success replaces the point's earlier
// values and can fill a gap left by a run.
void PlatformCalibration::manualRecog()
{
    const int index = selectIndex();
    if (index < 0 || index >= maxPoints)
        return;
    double ax = 0.0;
    double ay = 0.0;
    if (!recognizePoint(ax, ay)) {
        const QString text = tr("识别失败: No.[%1]").arg(index + 1);
        message(text, QStringLiteral("red"));
        TMessageBox::warning(QString(), text);
        return;
    }
    const QPointF rz = relZero();
    QString actual;
    QString offset;
    {
        QMutexLocker lock(&m_mutex);
        CaliPoint &p = m_points[size_t(index)];
        p.actualX = rz.x() + ax;
        p.actualY = rz.y() + ay;
        p.offsetX = p.actualX - p.theoryX;
        p.offsetY = p.actualY - p.theoryY;
        actual = pointText(p.actualX, p.actualY);
        offset = pointText(p.offsetX, p.offsetY);
        // The lists are only as long as the built grid, while the index may be anything below
        // maxPoints.
        if (index < m_actualList.size()) {
            m_actualList[index] = actual;
            m_offsetList[index] = offset;
        }
    }
    emit setTableData(index, actual, roleActual);
    emit setTableData(index, offset, roleOffset);
}

void PlatformCalibration::saveSetup()
{
    Preferences::instance()->saveUserParaConfig();
}

bool PlatformCalibration::makeCaliFile()
{
    // First line: columns, rows, base X, Y, steps X, Y; then per point in
    // measuring order its number, theory X, Y and actual X, Y in mm.
    QByteArray text;
    bool complete = false;
    {
        QMutexLocker lock(&m_mutex);
        // One missing measurement makes the whole table incomplete, and so does an empty list.
        complete = !m_actualList.isEmpty() && !m_actualList.contains(QStringLiteral("EMPTY"));
        text = QString::asprintf("%d,%d,%.3f,%.3f,%.3f,%.3f\n", m_gridCols, m_gridRows, m_gridBase.x(),
                                 m_gridBase.y(), m_gridStep.x(), m_gridStep.y())
                   .toLatin1();
        for (int k = 0; complete && k < m_actualList.size(); ++k) {
            const CaliPoint &p = m_points[size_t(k)];
            // Point 4 of the snake example could read "4,120.000,190.000,120.012,189.995".
            text += QString::asprintf("%d,%.3f,%.3f,%.3f,%.3f\n", k + 1, p.theoryX, p.theoryY, p.actualX, p.actualY)
                        .toLatin1();
        }
    }
    if (!complete) {
        const QString why = tr("数据不存在,不能生成数据");
        message(why, QStringLiteral("red"));
        TMessageBox::warning(QString(), why);
        return false;
    }
    const QString path = QFileInfo(QString::fromLatin1(fileName)).absoluteFilePath();
    // Writing and message boxes come after the lock is released, so the worker is not held up by
    // them.
    if (!writeWholeFile(path, text)) {
        const QString why = tr("校正文件保存失败：") + path;
        message(why, QStringLiteral("red"));
        TMessageBox::warning(QString(), why);
        return false;
    }
    message(tr("生成校正文件：") + path);
    qInfo().noquote() << tr("生成校正文件：") + path;
    return true;
}
