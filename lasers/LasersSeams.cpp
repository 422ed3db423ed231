/*
 * Connects the motion seams first, then those of the laser holder.
 */
#include "lasers/LasersSeams.h"

#include "lasers/CLaserHolder.h"
#include "motion/MotionSeams.h"

void LasersSeams::connect()
{
    MotionSeams::connect();
    CLaserHolder::connectSeams();
}
