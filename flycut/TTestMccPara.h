#pragma once

#include "flyscan/TMCCPara.h"

namespace NS_ORV_OFS2 {

// The record the flying-cut managers fill for their card object.
class TTestMccPara : public TMCCPara
{
};

} // namespace NS_ORV_OFS2
