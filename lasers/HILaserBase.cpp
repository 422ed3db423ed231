/*
 * Composes a status from the virtual getters, so a model that overrides only those gets a working
 * readStatus(). The remaining operations are defaults that refuse or report no value.
 */
#include "lasers/HILaserBase.h"

#include "lasers/TLaserStatus.h"

#include <cmath>

HILaserBase::~HILaserBase() = default;

bool HILaserBase::readStatus(TLaserStatus &status, int mask)
{
    // A failed reading only clears this flag; the later fields are still read and filled.
    bool ok = true;
    if (mask & TLaserStatus::Diode) {
        status.dio = getDiodeState() ? 1 : 0;
        // A diode that is off also makes the result false, even when the other readings succeed.
        ok = status.dio != 0;
    }
    if (mask & TLaserStatus::Current) {
        status.is = getCurrent();
        ok = ok && status.is != -1.0;
    }
    if (mask & TLaserStatus::Current2) {
        status.ia = getCurrent2();
        ok = ok && status.ia != -1.0;
    }
    if (mask & TLaserStatus::Power) {
        const double p = getPower();
        // Stored in tenths: 45.67 becomes 456. Values of 0 or below are not scaled, which keeps
        // the -1 of a missing reading recognisable for the check below.
        const double value = p > 0 ? p * 10 : p;
        // Truncated like a C cast; a reading outside int (or not a number) never overflows.
        if (std::isnan(value))
            status.pwf = -1;
        else if (value >= 2147483647.0)
            status.pwf = 2147483647;
        else if (value <= -2147483648.0)
            status.pwf = int(-2147483647 - 1);
        else
            status.pwf = int(value);
        ok = ok && status.pwf != -1;
    }
    if (mask & TLaserStatus::Frequency) {
        status.prf = getFrequency();
        ok = ok && status.prf != -1;
    }
    return ok;
}

int HILaserBase::reserved34()
{
    return 0;
}

bool HILaserBase::configure(const TLaserUVPara &, int, QString)
{
    return false;
}

bool HILaserBase::setQSwitch(bool)
{
    return false;
}

bool HILaserBase::setShutter(bool)
{
    return false;
}

bool HILaserBase::setTriggerMode(bool)
{
    return false;
}

double HILaserBase::getTemperature()
{
    return -1.0;
}

bool HILaserBase::setControlMode(bool, bool, bool, bool)
{
    return false;
}

int HILaserBase::getErrorStatus()
{
    return 0;
}
