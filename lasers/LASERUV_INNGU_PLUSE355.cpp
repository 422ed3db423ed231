/*
 * Supplies a Model record to the LASERUV_OPTOWAVE_UV12 base, which does all the work.
 */
#include "lasers/LASERUV_INNGU_PLUSE355.h"

#include "lasers/TLaserUVPara.h"

namespace {

const UvKeywordLaser::Model innguPluse355 = {
    "LASERUV_INNGU_PLUSE355", INNGUPLUSE355Para::Type, "PWF", 1, 250, 0, "TDI",
};

} // namespace

LASERUV_INNGU_PLUSE355::LASERUV_INNGU_PLUSE355() : LASERUV_OPTOWAVE_UV12(innguPluse355)
{
}
