#pragma once

namespace NS_ORV_OFS2 {

// How COrvFlyScan2D::Stop ends a running flight: a normal stop only asks the
// loops to end, a forced one also tells them to end at once.
enum EStopWay
{
    STOP_NORMAL = 0,
    STOP_FORCE = 1
};

} // namespace NS_ORV_OFS2
