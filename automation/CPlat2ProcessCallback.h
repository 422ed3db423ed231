#pragma once

#include "automation/KPlatformWorker.h"

// Platform 2's worker of the two-platform production.
class CPlat2ProcessCallback : public KPlatformWorker
{
public:
    explicit CPlat2ProcessCallback(DualPlatAutoProcess &process) : KPlatformWorker(process, 2) {}
};
