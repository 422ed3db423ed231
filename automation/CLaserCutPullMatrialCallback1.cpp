/*
 * Hands out head 1's single worker, built on the first call.
 */
#include "automation/CLaserCutPullMatrialCallback1.h"

CLaserCutPullMatrialCallback1 *CLaserCutPullMatrialCallback1::instance()
{
    static CLaserCutPullMatrialCallback1 worker;
    return &worker;
}
