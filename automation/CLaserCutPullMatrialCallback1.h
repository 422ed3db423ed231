#pragma once

#include "automation/CCoilCutHeadWorker.h"

// The worker of cut head 1 (axis 3, knife 1 at distance).
class CLaserCutPullMatrialCallback1 : public CCoilCutHeadWorker
{
    Q_OBJECT

public:
    static CLaserCutPullMatrialCallback1 *instance();

private:
    CLaserCutPullMatrialCallback1() : CCoilCutHeadWorker(1) {}
};
