/*
 * Defines the virtual destructor that makes the parameter records polymorphic.
 */
#include "lasers/TLaserUVPara.h"

TLaserUVPara::~TLaserUVPara() = default;
