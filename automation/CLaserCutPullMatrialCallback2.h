#pragma once

#include "automation/CCoilCutHeadWorker.h"

// The worker of cut head 2 (axis 4, knife 2 at distance2).
class CLaserCutPullMatrialCallback2 : public CCoilCutHeadWorker
{
    Q_OBJECT

public:
    static CLaserCutPullMatrialCallback2 *instance();

private:
    CLaserCutPullMatrialCallback2() : CCoilCutHeadWorker(2) {}
};
