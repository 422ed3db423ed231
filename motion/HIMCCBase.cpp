/*
 * Gives the optional card operations bodies that do nothing: queries and moves answer false, and
 * output arguments keep the caller's values.
 */
#include "motion/HIMCCBase.h"

HIMCCBase::~HIMCCBase() = default;

bool HIMCCBase::MoveXY2(double, double)
{
    return false;
}

void HIMCCBase::SetZeroHere2(double *, double *)
{
}

void HIMCCBase::SetZero(double, double)
{
}

void HIMCCBase::SetZero2(double, double)
{
}

void HIMCCBase::GetZero2(double *, double *)
{
}

bool HIMCCBase::ReservedQuery()
{
    return false;
}

void HIMCCBase::StopJog(int, int)
{
}

bool HIMCCBase::InitAxes(TMCCPara)
{
    // Nothing was defined.
    return false;
}
