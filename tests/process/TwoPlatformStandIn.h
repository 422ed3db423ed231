#pragma once

// The two-platform production as a test sets it, plugged in where the program
// plugs in the production. Its values start as those of an idle production.

#include "process/KTwoPlatformProduction.h"
#include "tests/layers/SeamStandIn.h"

#include <atomic>

class TwoPlatformStandIn : public KTwoPlatformProduction
{
public:
    static TwoPlatformStandIn &plugged() { return pluggedStandIn<TwoPlatformStandIn, KTwoPlatformProduction>(); }

    bool isRunning() const override { return running; }
    int numberX() const override { return cellsX; }
    int numberY() const override { return cellsY; }
    int currentIndex() const override { return position; }
    int locatingPlatform() const override { return locating; }
    void clearLocateOk(int platform) override
    {
        if (platform == 1 || platform == 2)
            locateOk[platform - 1] = false;
    }

    std::atomic<bool> running{false};
    std::atomic<int> cellsX{1};
    std::atomic<int> cellsY{1};
    std::atomic<int> position{0};
    std::atomic<int> locating{0};
    std::atomic<bool> locateOk[2] {{false}, {false}};
};
