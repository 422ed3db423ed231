#include "layers/LayerParameter.h"

#include "machineparams/CLayerParaManager.h"

#include "tests/settings/SettingsTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// The set object of a parameter set file: every list, reals at three decimals,
// integers without a fraction; the dialog is told to re-read everything.
TEST(LayerParameter, SetObject)
{
    LayerParameter *layers = LayerParameter::instance();
    QList<double> pulse = layers->pulse();
    pulse[2] = 0.12345;
    pulse[3] = 7.5;
    layers->setPulse(pulse);
    QList<int> power = layers->power();
    power[12] = 77;
    layers->setPower(power);

    SettingsTest::NotifyCounter counter(layers);
    const QJsonObject object = layers->toJson();
    EXPECT_EQ(counter.total(), 51); // updatePara's 50, then processMode; rounding is silent
    EXPECT_EQ(counter.count("processMode"), 1);
    EXPECT_EQ(counter.count("pulse"), 1);

    EXPECT_EQ(object.size(), 51);
    for (const QString &key : object.keys())
        EXPECT_EQ(object.value(key).toArray().size(), 13) << key.toStdString();
    EXPECT_EQ(layers->pulse().at(2), 0.123); // rounded in place
    EXPECT_EQ(object.value("pulse").toArray().at(2), QJsonValue(0.123));
    EXPECT_EQ(object.value("pulse").toArray().at(3), QJsonValue(7.5));
    EXPECT_EQ(object.value("power").toArray().at(12), QJsonValue(77));
    EXPECT_EQ(object.value("speedFactor").toArray().at(0), QJsonValue(99.0));
    EXPECT_EQ(object.value("enableGvPso").toArray().at(0), QJsonValue(false));
    EXPECT_TRUE(object.value("freq").toArray().at(0).isDouble());
    const QByteArray text = QJsonDocument(object).toJson();
    EXPECT_TRUE(text.contains("50000")) << "integers stay integral";
    EXPECT_FALSE(text.contains("50000.")) << "integers stay integral";
}

TEST(LayerParameter, SetNamesAndFlags)
{
    LayerParameter layers;
    EXPECT_TRUE(layers.addFileName().isEmpty());
    EXPECT_TRUE(layers.cutFileName().isEmpty());
    EXPECT_FALSE(layers.isSave());
    EXPECT_FALSE(layers.ctrlEnable());
    QSignalSpy name(&layers, &LayerParameter::cutFileNameChanged);
    layers.setCutFileName(QStringLiteral("A"));
    layers.setCutFileName(QStringLiteral("A"));
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(layers.cutFileName(), QStringLiteral("A"));
}
