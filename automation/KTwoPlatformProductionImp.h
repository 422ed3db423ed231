#pragma once

#include "process/KTwoPlatformProduction.h"

// The two-platform production as the layers below read it: each value is
// read from the production (DualPlatAutoProcess) when it is asked for.
class KTwoPlatformProductionImp : public KTwoPlatformProduction
{
public:
    // Plugs it in as the two-platform production of the layers below. Idempotent.
    static void connectSeams();

    bool isRunning() const override;
    int numberX() const override;
    int numberY() const override;
    int currentIndex() const override;
    // markLocPlatform; the clear drops plat1LocateOk or plat2LocateOk.
    int locatingPlatform() const override;
    void clearLocateOk(int platform) override;
    // unLoadPosAbsY1 or unLoadPosAbsY2.
    double unloadPosAbsY(int platform) const override;
};
