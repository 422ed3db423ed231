#pragma once

// The INNGU Pluse 355 UV laser: the Optowave UV12's dialect and behaviour
// under its own record, model name and exchange lock.

#include "lasers/LASERUV_OPTOWAVE_UV12.h"

class LASERUV_INNGU_PLUSE355 : public LASERUV_OPTOWAVE_UV12
{
public:
    LASERUV_INNGU_PLUSE355();
};
