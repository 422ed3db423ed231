#include "layers/LayerParameter.h"

#include "machineparams/CLayerParaManager.h"

#include "tests/settings/SettingsTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(LayerParameter, UpdateParaAndCopy)
{
    LayerParameter *layers = LayerParameter::instance();
    SettingsTest::NotifyCounter counter(layers);
    layers->updatePara();
    EXPECT_EQ(counter.total(), 50);
    EXPECT_EQ(counter.count("processMode"), 0);
    EXPECT_EQ(counter.count("power"), 1);

    // A copy signals only the lists that differ, processMode after every other.
    QList<int> mode = layers->processMode();
    mode[3] = 2;
    CLayerParaManager::instance()->setProcessMode(mode);
    QList<double> speed = layers->lineSpeed();
    speed[1] = 150.0;
    CLayerParaManager::instance()->setLineSpeed(speed);
    QStringList order;
    QObject::connect(layers, &LayerParameter::lineSpeedChanged, [&] { order << "lineSpeed"; });
    QObject::connect(layers, &LayerParameter::processModeChanged, [&] { order << "processMode"; });
    counter.clear();
    layers->syncFromParaManager();
    EXPECT_EQ(order, (QStringList{"lineSpeed", "processMode"}));
    EXPECT_EQ(counter.total(), 2);
    EXPECT_EQ(layers->processMode().at(3), 2);
    EXPECT_EQ(layers->lineSpeed().at(1), 150.0);
    EXPECT_EQ(layers->lineSpeed().size(), 13);
}
