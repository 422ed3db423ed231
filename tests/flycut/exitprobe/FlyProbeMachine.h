#pragma once

// The flying exit probes' machine: the card on the simulator's port, no Z
// axis, 1000 motor counts per mm, and the cutter's twelve two-axis managers
// built as start-up builds them. Plan 0's manager, null when there is none.

#include "flycut/CFlyScan2DMgr.h"
#include "flycut/KFly2DManagersImp.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/TMCCPara.h"
#include "process/KCutter.h"

inline CFlyScan2DMgr *prepareFlyMachine(quint16 port)
{
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager::instance()->init();
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    for (auto set : {&MotorSettingParameter::setMeasurePrecisionX, &MotorSettingParameter::setMeasurePrecisionY,
                     &MotorSettingParameter::setMeasurePrecisionZ})
        (MotorSettingParameter::instance()->*set)(1000);
    KFly2DManagersImp::connectSeams();
    KCutter::instance()->init();
    return static_cast<KFly2DManagersImp *>(KFly2DManagers::current())->manager(0);
}
