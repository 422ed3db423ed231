// The two-axis settings' slots: defaults on request, reloading the stored
// flying group, and the two that do nothing.

#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/VarnokFile.h"
#include "vision/CGalvoCalib.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

namespace {

// The whole table is compared as text, so a change to any value of either flying group shows up,
// including values the tests don't name.
QString storedFlyGroup()
{
    QString text;
    VarnokFile::instance()->readJson(text, 6);
    return text;
}

// Stores a flying group far from the defaults, in both managers and objects.
void storeEditedGroup()
{
    // The two-axis values are edited in the manager alone. The object is not set here, so its
    // 321.0 at the end shows that save() carried the manager's value over to it.
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    manager->setFlyProcDesVel(321.0);
    manager->setFlyMaxInterpAcc(1500.0);
    manager->setScannerSize(80.0);
    manager->setBlockSize(100.0);
    manager->setGalvoFollowTimeUs(250);
    manager->setFillDist(0.5);
    manager->setFillLength(4.0);
    manager->setFlyScanWorkMode(2);
    manager->setFlyJumpDesVel(77.0);
    manager->setFlyPathType(3);
    manager->setUsePlatFly(true);
    CFlyCutParaManager::instance()->setFlyDist(22.5);
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara::instance()->setIsSave(false);
    Fly2DCutPara::instance()->save();
    // A failed ASSERT only leaves this helper, but since SetUp calls it, GoogleTest then skips the
    // test body instead of running it on a half-stored group.
    ASSERT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(Fly2DCutPara::instance()->flyProcDesVel(), 321.0);
}

class FlyingCutSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        // The field size feeds two defaults: the block size is the field itself, 110, and the
        // scanner size is nine tenths of it, 99. Both differ from the stored 100 and 80, so
        // applying the defaults visibly changes them.
        CGalvoCalib::instance()->setFieldSize(110.0);
        storeEditedGroup();
    }
    // The calibration object outlives the test, so the 50 field is put back for tests whose
    // computed areas start from it (45 and 50).
    void TearDown() override { CGalvoCalib::instance()->setFieldSize(50.0); }
};

} // namespace

TEST_F(FlyingCutSlots, DefaultsOnlyWhenTheOperatorSaysYes)
{
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    const QString before = storedFlyGroup();
    {
        // The inner scope ends this dialog script before the second one is made, so each counts
        // its own messages only.
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextMessage(QMessageBox::No);
        fly2D->onUseDefaultPara();
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs.messages().at(0);
        EXPECT_EQ(box.text, QStringLiteral("是否使用默认参数？"));
        EXPECT_TRUE(box.title.isEmpty());
        ASSERT_EQ(box.textButtons.size(), 2);
        EXPECT_EQ(box.textButtons.at(0).text, QStringLiteral("是"));
        EXPECT_EQ(box.textButtons.at(1).text, QStringLiteral("否"));
    }
    // Answering No must leave all three copies alone: the stored text, the settings object and the
    // manager.
    EXPECT_EQ(storedFlyGroup(), before);
    EXPECT_EQ(fly2D->flyProcDesVel(), 321.0);
    EXPECT_EQ(fly2D->scannerSize(), 80.0);
    EXPECT_EQ(CFly2DCutParaManager::instance()->flyProcDesVel(), 321.0);

    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextMessage(QMessageBox::Yes);
    fly2D->onUseDefaultPara();
    ASSERT_EQ(dialogs.messages().size(), 1) << "the defaults are saved without a box";
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                                   .value(QStringLiteral("fly2DCutParameter")).toObject();
    const struct
    {
        // Each key serves twice, as the name in the stored JSON and as the Qt property name of the
        // object, so one loop checks both places.
        const char *key;
        double value;
    } defaults[] = {{"flyProcDesVel", 200}, {"flyMaxInterpAcc", 2000}, {"scannerSize", 99}, {"blockSize", 110},
                    {"galvoFollowTimeUs", 100}, {"fillDist", 0.2}, {"fillLength", 1}, {"flyScanWorkMode", 0},
                    {"flyJumpDesVel", 100}};
    for (const auto &d : defaults) {
        EXPECT_EQ(stored.value(QLatin1String(d.key)).toDouble(), d.value) << d.key;
        EXPECT_EQ(fly2D->property(d.key).toDouble(), d.value) << d.key;
    }
    // Not among the defaults: kept as stored.
    EXPECT_EQ(stored.value(QStringLiteral("flyPathType")).toInt(), 3);
    EXPECT_TRUE(stored.value(QStringLiteral("usePlatFly")).toBool());
}

TEST_F(FlyingCutSlots, LoadDropsUnsavedEditsInBothGroups)
{
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    CFlyCutParaManager *oneAxis = CFlyCutParaManager::instance();
    manager->setFillDist(0.9);
    manager->setUsePlatFly(false);
    oneAxis->setFlyDist(12.5);
    // After SetUp the object already holds 0.5. Without this write the check after load() would
    // pass even if load() never touched the object.
    Fly2DCutPara::instance()->setFillDist(0.9); // as a stray write would
    FlyCutPara::instance()->setFlyDist(12.5);

    Fly2DCutPara::instance()->load();
    EXPECT_EQ(manager->fillDist(), 0.5);
    EXPECT_TRUE(manager->usePlatFly());
    // Loading through the two-axis object also brings back the one-axis group, manager and object
    // alike.
    EXPECT_EQ(oneAxis->flyDist(), 22.5);
    EXPECT_EQ(Fly2DCutPara::instance()->fillDist(), 0.5);
    EXPECT_TRUE(Fly2DCutPara::instance()->usePlatFly());
    EXPECT_EQ(FlyCutPara::instance()->flyDist(), 22.5);
}

TEST_F(FlyingCutSlots, ExportAndThirdScannerDoNothing)
{
    const QString before = storedFlyGroup();
    // Values in memory and stored text are both captured, because a slot could change one without
    // the other.
    const QJsonObject values = Fly2DCutPara::instance()->toJson();
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara::instance()->exportData();
    Fly2DCutPara::instance()->defaultScanner3();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(Fly2DCutPara::instance()->toJson(), values);
    EXPECT_EQ(storedFlyGroup(), before);
}
