#pragma once

#include "automation/KPlatformWorker.h"

// Platform 1's worker of the two-platform production.
class CPlat1ProcessCallback : public KPlatformWorker
{
public:
    explicit CPlat1ProcessCallback(DualPlatAutoProcess &process) : KPlatformWorker(process, 1) {}
};
