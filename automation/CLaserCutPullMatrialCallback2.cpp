/*
 * Hands out head 2's single worker, built on the first call.
 */
#include "automation/CLaserCutPullMatrialCallback2.h"

CLaserCutPullMatrialCallback2 *CLaserCutPullMatrialCallback2::instance()
{
    static CLaserCutPullMatrialCallback2 worker;
    return &worker;
}
