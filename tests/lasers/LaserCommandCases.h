#pragma once

// A table of driver calls, each with the exact bytes it must put on the
// simulated laser's line ("" for nothing) and its result.

#include "LaserLineProbe.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

template <class Laser>
struct LaserCommandCase
{
    const char *name;
    std::function<double(Laser &)> call; // bool results count as 0 or 1
    QByteArray sent;
    double result;
};

template <class Laser>
void runLaserCommandCases(LaserLineProbe &line, Laser &laser, const std::vector<LaserCommandCase<Laser>> &cases)
{
    for (const LaserCommandCase<Laser> &c : cases) {
        SCOPED_TRACE(c.name);
        double result = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(line.sentBy([&] { result = c.call(laser); }), c.sent);
        EXPECT_DOUBLE_EQ(result, c.result);
    }
}
