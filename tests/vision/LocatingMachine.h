#pragma once

// What the locating tests share: the settings of a plain locating machine
// (one camera without offset over the platform, no Z moves, no camera axis,
// no templates, vacuum check, search or precise mode, single-mark locating
// off, motors that arrive at once), kept by the keeper and put back when it
// goes (with waits time-scaled by 0.05, the settling takes 100 ms); the platform targets the card was sent; and a run held in its pause
// with the automatic locating waiting for it.

#include "PropertyKeeper.h"
#include "tests/support/VarnokTest.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "vision/CMarkLocatorAction.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QThread>

namespace LocatingMachine {

inline void setUp(PropertyKeeper &kept)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    CHardwareConfig *hw = CHardwareConfig::instance();
    CUserParaConfig *user = CUserParaConfig::instance();
    MotorSettingParameter *speeds = MotorSettingParameter::instance();
    kept.keep(global, {"useOneMarkLocator", "markLocatorMaxOffset", "markPointBindMode", "useVacuumTest",
                       "noUseAxisZ", "noAutoLocAsRepeatCut", "maxPermitScale", "syncLocatorCut"});
    kept.keep(camera, {"OBSC_X", "OBSC_Y", "multiCCDLocation", "maxRecognizeDelay", "recognizeDelay",
                       "searchAround", "searchRadius", "accurateMarkLocMode", "markLocAllowance", "kcr", "ZFCC",
                       "ZFCC2"});
    kept.keep(hw, {"haveCCDAxis", "useDoubleHeadCut", "haveAxisZ", "haveAxisZ2"});
    kept.keep(user, {"inPlaceTol", "useAutoProcess", "focusOffset"});
    kept.keep(speeds, {"motorSpeedX", "motorSpeedY", "motorSpeedZ", "motorSpeedW", "motorSpeedX2", "motorSpeedY2",
                       "motorSpeedZ2", "motorSpeedW2"});
    global->setUseOneMarkLocator(false);
    global->setMarkLocatorMaxOffset(0.5);
    global->setMarkPointBindMode(false);
    global->setUseVacuumTest(false);
    global->setNoUseAxisZ(true);
    global->setNoAutoLocAsRepeatCut(false);
    global->setMaxPermitScale(5.0);
    global->setSyncLocatorCut(false);
    camera->setOBSC_X(0);
    camera->setOBSC_Y(0);
    camera->setMultiCCDLocation(false);
    camera->setMaxRecognizeDelay(2000);
    // Settling longer than a pass of the live task: a recognition it began
    // on a frame from before the move has ended when the run recognises.
    camera->setRecognizeDelay(2000);
    camera->setSearchAround(false);
    camera->setSearchRadius(2);
    camera->setAccurateMarkLocMode(false);
    camera->setMarkLocAllowance(0);
    camera->setKcr(200);
    hw->setHaveCCDAxis(false);
    hw->setUseDoubleHeadCut(false);
    hw->setHaveAxisZ(false);
    hw->setHaveAxisZ2(false);
    user->setInPlaceTol(0.01);
    user->setUseAutoProcess(false);
    user->setFocusOffset(0);
    for (const char *axis : {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"})
        speeds->setProperty((QByteArray("motorSpeed") + axis).constData(), QStringLiteral("10000000"));
}

// The platform targets among the card's requests, in mm (1000 counts per
// unit), one per move of both motors.
inline QList<QPointF> platformTargets(const QList<QByteArray> &requests)
{
    QList<QPointF> list;
    double x = 0.0;
    for (const QByteArray &r : requests) {
        if (r.startsWith("#1j="))
            x = r.mid(4).toDouble() / 1000.0;
        else if (r.startsWith("#2j="))
            list << QPointF(x, r.mid(4).toDouble() / 1000.0);
    }
    return list;
}

// A job of one module of two marks, its run held in the pause and the
// automatic locating waiting for it; true once both threads run.
inline bool holdARun(CMarkLocatorAction &locator)
{
    MarkModule module;
    module.moduleNo = 1;
    module.markCount = 2;
    module.marks[0] = {10, 10, 0, 0};
    module.marks[1] = {20, 10, 0, 0};
    locator.modules = {module};
    locator.setPause(true);
    locator.autoRepeatThread.startLocating();
    QElapsedTimer t;
    t.start();
    while (!locator.running && t.elapsed() < kHangBoundMs)
        QThread::msleep(5);
    return locator.running && locator.autoRepeatThread.isRunning();
}

} // namespace LocatingMachine
