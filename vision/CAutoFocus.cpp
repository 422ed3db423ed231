/*
 * Marks a series of laser test patterns, each at its own Z height and platform position, and can
 * then measure them with the camera to report the smallest. execAutoFocus checks the settings and
 * starts a run; run picks the axes and chains approach, markPatterns and, unless focusing is
 * manual, evaluate. The steps share the stopRequested flag, polled between moves and waits, and
 * the fixed row numbers of the message list, so the number and order of appended lines must match
 * the ok() calls. The height finally chosen reaches the camera settings through syncFocusAndSave.
 */
#include "vision/CAutoFocus.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/TScanMarkPara.h"
#include "process/KCutter.h"
#include "vision/FocusHeights.h"
#include "vision/KVisionView.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>

using FocusHeights::changed;

namespace {

constexpr double moveTol = 0.03;
constexpr int moveTimeoutMs = 1500;
// Row of the message list that shows the marking progress. Rows 0 to 3 belong to the four steps of
// approach, whose closing empty line creates row 4; evaluate goes on with rows 5 and 6.
constexpr int progressLine = 4;

QString c(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

CAutoFocus::CAutoFocus(QObject *parent) : FocusTestLines(6.4, 4.8, parent) {}

CAutoFocus *CAutoFocus::instance()
{
    static CAutoFocus focus;
    return &focus;
}

// markPattern reads the shape anew for each pattern, so a change during a run applies from the
// next pattern on.
void CAutoFocus::setTestShape(int value)
{
    if (changed(m_testShape, value))
        emit testShapeChanged();
}

void CAutoFocus::setManualFocus(bool value)
{
    if (changed(m_manualFocus, value))
        emit manualFocusChanged();
}

void CAutoFocus::setAutoFocusMode(int value)
{
    if (changed(m_autoFocusMode, value))
        emit autoFocusModeChanged();
}

void CAutoFocus::execAutoFocus()
{
    const QString running = tr("正在自动寻焦");
    const QString why = refusal(tr("测试线数无效"), tr("无效步长"), tr("测试线数太多"), running);
    if (!why.isEmpty()) {
        TMessageBox::information(QString(), why);
        // A refusal because a run is active stays out of the message list: an extra line would
        // shift the rows that the run addresses by number.
        if (why != running)
            emit showInfo(why, QStringLiteral("red"));
        return;
    }
    // The list must be empty before the run starts, since its row numbers count from 0.
    emit clearInfo();
    qInfo().noquote() << tr("启动自动寻焦");
    start();
}

// Only raises the flag. The run ends at its next check, after the move or pause it is in.
void CAutoFocus::stopAutoFocus()
{
    stopRequested = true;
    emit showInfo(tr("停止"), QStringLiteral("red"));
}

// The head height is written whatever the answer; the question only decides whether the camera's
// own focus height follows. Platform 1 with head 1 uses the first pair of settings, every other
// combination the second pair.
void CAutoFocus::syncFocusAndSave()
{
    const bool both = KNotice::askYesNo(QString(), tr("更新激光焦点时，是否同步更新相机清晰度？"));
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    const double focus = ZFCC();
    if (cutter->getCurPlatNo() == 1 && cutter->getCurCutHeadNo() == 1) {
        if (both)
            camera->setZFCC(focus);
        camera->setHeadHeight(focus);
    } else {
        if (both)
            camera->setZFCC2(focus);
        camera->setHeadHeight2(focus);
    }
    if (Preferences::instance()->saveDeviceParameters())
        KNotice::information(tr("同步焦点成功"), 1200);
}

bool CAutoFocus::clearOfLimit(int axis)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    if (!manager->isAxisLimit(axis) || manager->isAxisHome(axis))
        return true;
    const QString text = tr("轴碰到极限,寻找焦点结束");
    qInfo().noquote() << text;
    TMessageBox::warning(QString(), text);
    return false;
}

// Brings Z and the platform to the start and loads the galvo timing. Each step appends a line and
// gets its [OK] only after the stop check, so the row without [OK] shows where a run ended.
bool CAutoFocus::approach(int zAxis, int stepAxis, double start)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    blue(tr("移动Z轴到零点..."));
    manager->moveToAxis(zAxis, 0);
    KWait::sleep(2000);
    if (stopRequested)
        return false;
    ok(0);

    blue(tr("移动%1轴到起始位置...").arg(zAxis));
    manager->moveToAxis(zAxis, startZ());
    KWait::sleep(1500);
    if (stopRequested)
        return false;
    ok(1);

    blue(tr("移动%1轴到起始位置...").arg(stepAxis));
    manager->moveSync(nullptr, TAxisType(stepAxis), start, moveTol, moveTimeoutMs);
    KWait::sleep(1500);
    if (stopRequested)
        return false;
    ok(2);

    blue(tr("写入振镜参数..."));
    HIScanner *scanner = *HIScanner::instance();
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    TScanMarkPara para;
    para.fMarkSpeed = galvo->markSpeed();
    para.fJumpSpeed = galvo->jumpSpeed();
    para.nJumpDelay = galvo->jumpDelay();
    para.nLaserOnDelay = galvo->laserOnDelay();
    para.nLaserOffDelay = galvo->laserOffDelay();
    para.nMarkDelay = galvo->markDelay();
    para.nPolygonDelay = galvo->polygonDelay();
    // The pointer is tested first because there may be no scanner. Either failure ends the run
    // before anything is marked.
    if (!scanner || !scanner->SetMarkPara(para))
        return false;
    ok(3);
    // The empty line becomes row 4, whose text markPatterns then replaces for each pattern.
    blue(QString());
    return true;
}

// Adds one pattern to the open scanner list, centred on the galvo origin; the platform supplies
// the position. The caller must have checked the scanner and begun the buffer, and finishes the
// list afterwards. h is half the extent of a shape and is not used by the circle grid.
void CAutoFocus::markPattern(double h)
{
    HIScanner *scanner = *HIScanner::instance();
    scanner->SetNoClamp(true);
    if (autoFocusMode() == 1) {
        // Ten rows of ten small circles on a 2 mm pitch, from the top left.
        for (int row = 0; row < 10; ++row) {
            // Rows run from y = 10 down to -8 and columns from x = -10 to 8. With a radius of 0.5
            // the grid is 19 mm wide, which leaves 5 mm between grids at the 24 mm step of
            // markPatterns.
            const double y = 10.0 - 2.0 * row;
            for (int col = 0; col < 10; ++col) {
                const double x = -10.0 + 2.0 * col;
                scanner->JumpTo(x - 0.5, y);
                scanner->SetNoClamp(true);
                scanner->ArcToAngle(x, y, 360);
            }
        }
        return;
    }
    switch (testShape()) {
    case 0:
        scanner->JumpTo(-h, h);
        scanner->MarkTo(h, h);
        scanner->MarkTo(h, -h);
        scanner->MarkTo(-h, -h);
        scanner->MarkTo(-h, h);
        break;
    case 1:
        scanner->JumpTo(-h, 0);
        scanner->SetNoClamp(true);
        scanner->MarkTo(h, 0);
        scanner->JumpTo(0, h);
        scanner->SetNoClamp(true);
        scanner->MarkTo(0, -h);
        break;
    default:
        // Across the stepping direction.
        if (testLineExtentDirection() == 0) {
            scanner->JumpTo(0, h);
            scanner->MarkTo(0, -h);
        } else {
            scanner->JumpTo(-h, 0);
            scanner->MarkTo(h, 0);
        }
        break;
    }
}

bool CAutoFocus::markPatterns(int stepAxis, double start)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    KCutter *cutter = KCutter::instance();
    const int count = testLineCount();
    for (int g = 0; g < count; ++g) {
        emit setData(progressLine, tr("标记进度%1/%2测试线...").arg(g + 1).arg(count), 257);
        // Height and position advance together, so a mark's index gives its Z. With startZ 10,
        // stepZ 0.5, stepXY 2 and start 100, pattern 3 is marked at Z 11.5 and position 106. The
        // circle grid ignores stepXY because it needs more room.
        const double z = g * stepZ() + startZ();
        const double offset = autoFocusMode() == 1 ? 24.0 * g : g * stepXY();

        const int zAxis = hardware->axisCtrlMode() != 2 ? 3 : (cutter->getCurCutHeadNo() == 1 ? 5 : 6);
        manager->moveSync(nullptr, TAxisType(zAxis), z, moveTol, moveTimeoutMs);
        if (!clearOfLimit(zAxis))
            return false;
        manager->moveSync(nullptr, TAxisType(stepAxis), start + offset, moveTol, moveTimeoutMs);
        if (!clearOfLimit(stepAxis))
            return false;
        // Checked before the buffer is opened, so a stop noticed here adds no further pattern.
        if (stopRequested)
            return false;

        HIScanner *scanner = *HIScanner::instance();
        QString error;
        if (!scanner || !scanner->BeginBuffer(error, false)) {
            TMessageBox::warning(QString(), error);
            return false;
        }
        const LaserSettingParameter *laser = LaserSettingParameter::instance();
        const double percent = laser->powerPercent();
        cutter->setBufferedAnalogPower(percent, true, 1, 0);
        // Inverted for a laser whose power is turned over: 30 percent is sent as 70. Only
        // setPowerFreq gets this figure; the buffered analog power above takes the plain
        // percentage.
        const double p = laser->powerTurnOver() ? 100.0 - percent : percent;
        emit cutter->setPowerFreq(p, int(laser->laserFreq()), 0);
        if (hardware->useDoubleLaser())
            emit cutter->setPowerFreq(p, int(laser->laserFreq()), 1);
        if (laser->laserType() == 5) {
            const int burst = int(laser->pulse());
            CLaserHolder::instance()->withLasers([burst](HILaser *first, HILaser *) {
                if (first)
                    first->setBurstNumber(burst);
            });
        }
        // The third is a half extent: a test line length of 6 gives h = 2, so shapes reach from -2
        // to 2.
        markPattern(testLineLen() / 3.0);
        scanner->FinishList();
        // A stop ends only the wait: the pattern's lines are on the card.
        while (!stopRequested && scanner->QueryBuffer(nullptr, nullptr, nullptr))
            KWait::sleep(20);
    }
    ok(progressLine);
    return true;
}

// Brings the camera to its focus height, visits the marks in the order they were made and keeps
// the one with the smallest measured size. The result is only reported; the height is still chosen
// through getZFCC.
void CAutoFocus::evaluate(int stepAxis, double start, bool haveAxisZ)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    const CameraSettingParameter *camera = CameraSettingParameter::instance();
    const KCutter *cutter = KCutter::instance();
    const int mode = hardware->axisCtrlMode();
    const int head = cutter->getCurCutHeadNo();

    const bool haveAxis = haveAxisZ
                          || (mode == 1 && hardware->haveCCDAxis() && hardware->haveAxisZ2());
    if (!CGlobalParameter::instance()->noUseAxisZ() && haveAxis) {
        if (mode == 2) {
            if (HIMCCBase *card = manager->card())
                card->MoveAxis(head == 1 ? 5 : 6, head == 1 ? camera->ZFCC() : camera->ZFCC2());
        } else if (hardware->useDoubleHeadCut() && head == 2) {
            manager->moveToAxis(7, camera->ZFCC2());
        } else if (!hardware->useDoubleHeadCut() && cutter->getCurPlatNo() == 2) {
            manager->moveToAxis(3, camera->ZFCC2());
        } else {
            manager->moveToAxis(3, camera->ZFCC());
        }
    }
    KWait::sleep(1500);
    if (stopRequested)
        return;

    const int direction = testLineExtentDirection();
    const QString moveY = QStringLiteral("Move Y for OBSC...");
    const QString moveX = QStringLiteral("Move X for OBSC...");
    // The camera offset across the stepping direction is applied once here; the part along it is
    // taken off each target in the loop.
    if (direction == 0) {
        blue(moveY);
        manager->moveStepFree(2, -obscOffsetY);
    } else {
        blue(moveX);
        manager->moveStepFree(1, obscOffsetX);
    }
    ok(5);
    KWait::sleep(1500);
    if (stopRequested)
        return;
    blue(direction == 0 ? moveX : moveY);
    ok(6);

    KVisionView *view = KVisionView::instance();
    const int count = testLineCount();
    // Clamping before the conversion keeps the value within int; a negative delay becomes 0.
    const int waitMs = KWait::scaled(int(std::max(0.0, std::min(camera->maxRecognizeDelay(), 1e8))));
    int best = -1;
    // Larger than any real size, so the first measured mark is taken.
    double bestSize = 1e12;
    for (int n = 0; n < count; ++n) {
        double p = n * stepXY() + start;
        const QString place = direction == 0 ? tr("测试线位置:X=%1(%2/%3)...") : tr("测试线位置:Y=%1(%2/%3)...");
        blue(place.arg(c(formatC("%.3f", p))).arg(n + 1).arg(count));
        // The message shows the mark's own position, the move goes to where the camera sees it.
        // Stepping along X from 100 by 2, mark 3 is shown as 106.000 and approached at 96.
        p -= direction == 0 ? obscOffsetX : obscOffsetY;
        view->setRefreshIndex(0);
        manager->moveToAxis(stepAxis, p);
        view->setRefreshIndex(1);
        KWait::sleep(1500);
        if (stopRequested)
            return;
        view->resetActual();
        KWait::sleep(1500);

        QPointF value;
        double angle = 0;
        QElapsedTimer waited;
        waited.start();
        // Asked once before the timed loop, so a wait of 0 still gets one try.
        bool found = view->getResult(value, angle);
        while (!found && waited.elapsed() < waitMs) {
            KWait::sleep(50);
            found = view->getResult(value, angle);
        }
        if (!found) {
            const QString failed = tr("识别失败！");
            qInfo().noquote() << failed;
            TMessageBox::information(QString(), failed);
            // A zero size fails the test below, so a missed mark can't become the best, and the
            // loop goes on to the next one.
            value = QPointF();
            emit showInfo(tr("错误:没发现测试线,继续..."), QStringLiteral("red"));
        } else {
            blue(c(formatC("Size=%.3f,Score=%.2f%%", value.x(), value.y() * 100.0)));
        }
        // The strict comparison keeps the earlier of equal marks: sizes 0.12, 0.09, 0.09 give
        // index 1.
        if (value.x() > 0 && value.x() < bestSize) {
            best = n;
            bestSize = value.x();
        }
    }
    blue(c(formatC("Z=%.3f(INDEX=%d, SIZE=%.3f)", best * stepZ() + startZ(), best, bestSize)));
    blue(QStringLiteral("Finish"));
}

void CAutoFocus::run()
{
    const CHardwareConfig *hardware = CHardwareConfig::instance();
    const KCutter *cutter = KCutter::instance();
    const bool haveAxisZ = hardware->haveAxisZ();
    stopRequested = false;
    const int direction = testLineExtentDirection();
    double x = 0, y = 0;
    CMotionControlManager::instance()->getPosition(&x, &y);
    // The patterns start where the platform stands now, measured along the stepping direction
    // only.
    const double start = direction == 0 ? x : y;
    const bool platform1 = cutter->getCurPlatNo() == 1;
    // Platform 2 steps along Y on axis 4, not 6.
    const int stepAxis = direction == 0 ? (platform1 ? 1 : 5) : (platform1 ? 2 : 4);
    const int head = cutter->getCurCutHeadNo();
    int zAxis = 3;
    // axisCtrlMode 2 takes precedence over double-head cutting: head 2 is axis 6 in the first case
    // and axis 7 in the second.
    if (hardware->axisCtrlMode() == 2)
        zAxis = head == 1 ? 5 : 6;
    else if (hardware->useDoubleHeadCut())
        zAxis = head == 1 ? 3 : 7;

    // Each step runs only if the one before returned true. manualFocus is read after the marking,
    // so switching it during the marking still decides whether the camera pass follows.
    if (approach(zAxis, stepAxis, start) && markPatterns(stepAxis, start) && !manualFocus())
        evaluate(stepAxis, start, haveAxisZ);
    stopRequested = false;
}
