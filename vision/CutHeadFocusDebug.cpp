/*
 * Runs a row of test lines, each one Z step further than the line before, so that the lines can be
 * compared for the cutting head's focus. execute() checks the settings and starts the thread, and
 * run() sends the card its text commands, waiting for the buffer to drain before and after each
 * line is drawn. stop() only raises a flag, which the loop and the wait test. syncFocusAndSave()
 * stores the ZFCC value as the cut head's height, separately from the run.
 */
#include "vision/CutHeadFocusDebug.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "motion/CardNumbers.h"
#include "motion/HIMCCBase.h"
#include "vision/FocusHeights.h"

#include <QDebug>


using FocusHeights::changed;

namespace {

constexpr int bufferPollMs = 20;

} // namespace

CutHeadFocusDebug::CutHeadFocusDebug(QObject *parent) : FocusTestLines(10.0, 50.0, parent) {}

CutHeadFocusDebug *CutHeadFocusDebug::instance()
{
    static CutHeadFocusDebug debug;
    return &debug;
}

void CutHeadFocusDebug::setPower(int value)
{
    if (changed(m_power, value))
        emit powerChanged();
}

void CutHeadFocusDebug::setFreq(int value)
{
    if (changed(m_freq, value))
        emit freqChanged();
}

void CutHeadFocusDebug::setLineSpeed(double value)
{
    if (changed(m_lineSpeed, value))
        emit lineSpeedChanged();
}

void CutHeadFocusDebug::setLineAccelerate(double value)
{
    if (changed(m_lineAccelerate, value))
        emit lineAccelerateChanged();
}

void CutHeadFocusDebug::execute()
{
    const QString why = refusal(tr("测试线条数无效"), tr("X/Y轴无效移动步长"), tr("测试线条数太多"),
                                tr("正在执行切割头寻焦"));
    // An empty text means that nothing speaks against starting.
    if (!why.isEmpty()) {
        TMessageBox::information(QString(), why);
        return;
    }
    qInfo().noquote() << tr("启动切割头寻焦");
    start();
}

void CutHeadFocusDebug::stop()
{
    stopRequested = true;
}

void CutHeadFocusDebug::syncFocusAndSave()
{
    if (!KNotice::askYesNo(QString(), tr("是否同步保存焦点？")))
        return;
    CameraSettingParameter::instance()->setCutHeadHeight(ZFCC());
    if (Preferences::instance()->saveDeviceParameters())
        KNotice::information(tr("同步焦点成功"), 1200);
}

void CutHeadFocusDebug::waitBufferEmpty()
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // Returns at once without a card or after a stop, so a return does not prove that the buffer
    // is empty; a caller that depends on it has to test stopRequested.
    while (!stopRequested && card && card->GetBufferCount() >= 1)
        KWait::sleep(bufferPollMs);
}

void CutHeadFocusDebug::run()
{
    stopRequested = false;
    CMotionControlManager *manager = CMotionControlManager::instance();
    HIMCCBase *card = manager->card();
    const auto send = [card](const std::string &line) {
        if (card)
            card->SendCommand(QString::fromStdString(line));
    };
    double x0 = 0, y0 = 0;
    // Read once before the first move: all lines are laid out from this position, not from where
    // the previous one ended.
    manager->getPositionAbs(&x0, &y0);

    // The frequency is sent times 1000: freq 20 with power 50 gives "SPWM 20000,50".
    send(formatC("SPWM %d,%d", freq() * 1000, power()));
    send("open buffer");
    send(formatC("G07X%.3f", lineAccelerate()));
    const int count = testLineCount();
    for (int i = 0; i < count && !stopRequested; ++i) {
        // Lines are offset across their own direction. With stepXY 2 the third line (i = 2) is
        // shifted by 4: along X it runs from (x0, y0 + 4) to (x0 + length, y0 + 4). With startZ 10
        // and stepZ 0.5 its height is 11.
        const double shift = i * stepXY();
        const bool alongX = testLineExtentDirection() == 0;
        const double sx = alongX ? x0 : x0 + shift;
        const double sy = alongX ? y0 + shift : y0;
        const double ex = alongX ? x0 + testLineLen() : sx;
        const double ey = alongX ? sy : y0 + testLineLen();
        const double z = i * stepZ() + startZ();

        send(formatC("G06D%.3f", lineSpeed()));
        send(formatC("G01X%fY%f", sx, sy));
        send("G04D10");
        // A stored text goes into a command: only a plain number may; else
        // the Z move keeps the card's current speed.
        const QString speedZ = MotorSettingParameter::instance()->motorSpeedZ();
        if (isDecimalText(speedZ))
            send("G06D" + speedZ.toStdString());
        else
            qWarning().noquote() << tr("电机速度参数无效：motorSpeedZ");
        send(formatC("G01Z%f", z));
        // The moves to the line's start and height drain from the buffer before M1 is sent; a stop
        // during this wait leaves the loop without drawing the line.
        waitBufferEmpty();
        if (stopRequested)
            break;

        // No stop is tested between M1 and M2, so each M1 sent is followed by its M2 even when a
        // stop arrives in between.
        send("M1");
        send(formatC("G06D%f", lineSpeed()));
        send(formatC("G01X%fY%f", ex, ey));
        send("M2");
        waitBufferEmpty();
    }
    // A stop leaves the loop by break or by its condition, not by return, so the buffer opened
    // above is closed then too.
    send("close buffer");
    qInfo().noquote() << tr("切割头寻焦结束");
}
