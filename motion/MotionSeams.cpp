/*
 * Runs the static seam hook-up of the card manager, then the scanner's.
 */
#include "motion/MotionSeams.h"

#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"

void MotionSeams::connect()
{
    CMotionControlManager::connectSeams();
    HIScanner::connectSeams();
}
