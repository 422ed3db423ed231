/*
 * Runs the connection step of the vision seams, then that of each flying-cut back-end, in one
 * fixed order.
 */
#include "flycut/FlyCutSeams.h"

#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "flycut/KFly2DManagersImp.h"
#include "flycut/KFlyingCutImp.h"
#include "vision/VisionSeams.h"

void FlyCutSeams::connect()
{
    VisionSeams::connect();
    KFlyingCutImp::connectSeams();
    Fly2DCutPara::connectSeams();
    FlyCutPara::connectSeams();
    KFly2DManagersImp::connectSeams();
}
