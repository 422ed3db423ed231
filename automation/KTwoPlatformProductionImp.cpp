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
