// The device configuration's cut range set at start-up from the platform
// settings and the card's relative zero (none read here: 0, 0).

#include "app/ServiceSteps.h"

#include "machineparams/PlatformSettingParameter.h"
#include "settings/KDeviceConfig.h"

#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

// Gives the platform settings and the device configuration chosen cut ranges, runs
// ServiceSteps::setDeviceCutRange twice and compares the recorded change signals with the edges
// expected to differ. The second pass starts from the device values left by the first.
TEST(MachineSteps, CutRangeIsAssignedAndSignalledOnlyOnAChangeWithNaNAsOne)
{
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setCutRangeLeft(0.0);
    platform->setCutRangeRight(std::nan(""));
    platform->setCutRangeBottom(0.0);
    platform->setCutRangeTop(400.0);
    KDeviceConfig *device = KDeviceConfig::instance();
    device->setCutRangeLeft(0.0);
    device->setCutRangeRight(std::nan(""));
    device->setCutRangeBottom(7.0);
    device->setCutRangeTop(400.0);

    QStringList order;
    QObject::connect(device, &KDeviceConfig::cutRangeLeftChanged, [&] { order << "left"; });
    QObject::connect(device, &KDeviceConfig::cutRangeRightChanged, [&] { order << "right"; });
    QObject::connect(device, &KDeviceConfig::cutRangeBottomChanged, [&] { order << "bottom"; });
    QObject::connect(device, &KDeviceConfig::cutRangeTopChanged, [&] { order << "top"; });

    ServiceSteps::setDeviceCutRange();
    // NaN compares unequal to itself, so right counts as changed although both sides hold NaN.
    // Bottom goes from 7.0 to 0.0, while left and top already agree and stay silent.
    EXPECT_EQ(order, QStringList({"right", "bottom"}));
    EXPECT_TRUE(std::isnan(device->cutRangeRight()));
    EXPECT_EQ(device->cutRangeBottom(), 0.0);

    order.clear();
    platform->setCutRangeRight(600.0);
    platform->setCutRangeLeft(-1.0);
    ServiceSteps::setDeviceCutRange();
    // The platform setters ran right first, yet left is expected first: the order is that of the
    // step.
    EXPECT_EQ(order, QStringList({"left", "right"}));
    EXPECT_EQ(device->cutRangeLeft(), -1.0);
    EXPECT_EQ(device->cutRangeRight(), 600.0);
}
