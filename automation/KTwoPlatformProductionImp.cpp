/*
 * Forwards each query to the DualPlatAutoProcess instance at the moment of the call and keeps no
 * copy, so two calls in a row can give different values.
 */
#include "automation/KTwoPlatformProductionImp.h"

#include "automation/DualPlatAutoProcess.h"

void KTwoPlatformProductionImp::connectSeams()
{
    plug<KTwoPlatformProductionImp>();
}

bool KTwoPlatformProductionImp::isRunning() const
{
    return DualPlatAutoProcess::instance()->isRunning();
}

int KTwoPlatformProductionImp::numberX() const
{
    return DualPlatAutoProcess::instance()->numberX();
}

int KTwoPlatformProductionImp::numberY() const
{
    return DualPlatAutoProcess::instance()->numberY();
}

int KTwoPlatformProductionImp::currentIndex() const
{
    return DualPlatAutoProcess::instance()->currentIndex();
}

int KTwoPlatformProductionImp::locatingPlatform() const
{
    return DualPlatAutoProcess::instance()->markLocPlatform;
}

void KTwoPlatformProductionImp::clearLocateOk(int platform)
{
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // Platforms are numbered from 1 here; a number other than 1 or 2 clears neither flag.
    if (platform == 1)
        dual->plat1LocateOk = false;
    else if (platform == 2)
        dual->plat2LocateOk = false;
}

double KTwoPlatformProductionImp::unloadPosAbsY(int platform) const
{
    const DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // Any number other than 2 is answered with the position of platform 1.
    return platform == 2 ? dual->unLoadPosAbsY2() : dual->unLoadPosAbsY1();
}
