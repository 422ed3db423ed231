// Switching to a parameter set file, loading one by path, and the ordinate-cut
// list of set names.

#include "layers/LayerParameter.h"

#include "machineparams/CLayerParaManager.h"

#include "VarnokTest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

#include <gtest/gtest.h>

namespace {

// A set file's bytes with every layer's power at p.
QByteArray setFile(int p)
{
    // Only the power list is present, so a set file need not carry the other lists for the loaders
    // to accept it.
    QJsonArray power;
    for (int i = 0; i < 13; ++i)
        power.append(p);
    return QJsonDocument(QJsonObject{{"layerParameter", QJsonObject{{"power", power}}}}).toJson();
}

} // namespace

// The cases run against the shared instance, so an outcome has to show in the lists themselves as
// well as in the returned flag.
TEST(LayerParameterSetFile, LoadersAnswerWhetherASetWasHandedOver)
{
    LayerParameter *layers = LayerParameter::instance();
    VarnokTest::writeFile("layerParameter/good.json", setFile(20));
    // The rejected files fail in different ways: noSet has its list at the top level without the
    // layerParameter key, notObject has a number under that key, notJson breaks off inside the
    // array, and empty has no bytes. No file is written for the missing case.
    VarnokTest::writeFile("layerParameter/noSet.json", R"({"power": [1, 2, 3]})");
    VarnokTest::writeFile("layerParameter/notObject.json", R"({"layerParameter": 5})");
    VarnokTest::writeFile("layerParameter/notJson.json", "{\"layerParameter\": {\"power\": [");
    VarnokTest::writeFile("layerParameter/empty.json", "");
    VarnokTest::writeFile("elsewhere/byPath.json", setFile(40));

    const struct
    {
        const char *name;
        bool loaded;
    } cases[] = {
        {"missing", false}, {"noSet", false}, {"notObject", false},
        {"notJson", false}, {"empty", false}, {"good", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Power goes back to 50 before each load, so a 20 can only come from good.json, and a
        // refused file must leave the 50 standing.
        layers->setPower(QVector<int>(13, 50).toList());
        layers->setCutFileName(QString::fromUtf8(c.name));
        // The set name is bare: good stands for layerParameter/good.json under the working
        // directory.
        EXPECT_EQ(layers->cutConfigFile(), c.loaded);
        EXPECT_EQ(layers->power().value(7), c.loaded ? 20 : 50);
        EXPECT_EQ(layers->power().size(), 13);
    }

    EXPECT_TRUE(layers->loadFileLayerParameter(VarnokTest::workDir() + "/elsewhere/byPath.json"));
    EXPECT_EQ(layers->power().value(1), 40);
    // A load by path fills the manager as well as the layer object, so the two agree afterwards.
    EXPECT_EQ(CLayerParaManager::instance()->power().value(1), 40);
    EXPECT_FALSE(layers->loadFileLayerParameter(VarnokTest::workDir() + "/elsewhere/none.json"));
    EXPECT_FALSE(layers->loadFileLayerParameter(VarnokTest::workDir() + "/layerParameter/noSet.json"));
    // Neither the absent path nor the file without a set disturbs the 40 loaded before them.
    EXPECT_EQ(layers->power().value(1), 40);
}

TEST(LayerParameterSetFile, SetNamesThatLeaveTheFolderAreRefused)
{
    LayerParameter *layers = LayerParameter::instance();
    // A set file one folder up that a bad name would reach.
    VarnokTest::writeFile("x.json", setFile(90));
    // With this second decoy, both ../x and sub/x have an existing file behind them, so a refusal
    // cannot be mistaken for a file that was not found.
    VarnokTest::writeFile("layerParameter/sub/x.json", setFile(90));
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral("sub/x"), QStringLiteral("sub\\x"),
                                QStringLiteral(" "), QString(), QStringLiteral("x") + QChar(0)}) {
        SCOPED_TRACE(name.toStdString());
        VarnokTest::MessageCapture log;
        layers->setCutFileName(name);
        EXPECT_FALSE(layers->cutConfigFile());
        EXPECT_NE(layers->power().value(1), 90);
        // Each refused name gives exactly one warning, which ends with the name as it was passed
        // in, even when that is blank or ends in a null character.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages().first().type, QtWarningMsg);
        EXPECT_EQ(log.messages().first().text, QStringLiteral("层参数文件名无效：") + name);
    }
}

TEST(LayerParameterSetFile, OrdinateCutListIndexRules)
{
    // Inserting clamps the index. The list grows as m, then a m (-3 goes to the front), then a m b
    // (99 goes to the end), then a m c b (2 lands before b).
    LayerParameter layers;
    layers.addOrdinateCutFile(0, "m");
    layers.addOrdinateCutFile(-3, "a");
    layers.addOrdinateCutFile(99, "b");
    layers.addOrdinateCutFile(2, "c");
    EXPECT_EQ(layers.ordinateCutFiles(), (QStringList{"a", "m", "c", "b"}));

    // Removing does not clamp: 4 equals the size and is already out of range, so these calls leave
    // the four names alone.
    for (int index : {4, 5, -1})
        layers.removeOrdinateCutFile(index);
    EXPECT_EQ(layers.ordinateCutFiles().size(), 4);
    layers.removeOrdinateCutFile(1);
    // Indexes refer to the list as it now stands. Removing 1 left a c b, so 2 means b here and no
    // longer c.
    layers.removeOrdinateCutFile(2);
    EXPECT_EQ(layers.ordinateCutFiles(), (QStringList{"a", "c"}));
    layers.removeOrdinateCutFile(5);
    EXPECT_EQ(layers.ordinateCutFiles(), (QStringList{"a", "c"}));
}
