// The two-axis and one-axis flying-cut settings: properties, defaults from the
// galvo calibration, rounding, the copy from their managers and the checked save.

#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "vision/CGalvoCalib.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// Each row gives a property's name, its type and the value expected of a newly constructed
// Fly2DCutPara. The sizes 45 and 50 belong to a calibrated field of 50: the block equals the field
// and the scanner area is nine tenths of it.
const char *const kFly2DTable = R"(
flyProcDesVel double 200
flyMaxInterpAcc double 2000
scannerSize double 45
blockSize double 50
galvoFollowTimeUs int 100
fillDist double 0.2
fillLength double 1
writeDebugData bool false
flyScanWorkMode int 0
usePlatFly bool false
redLightStatus bool true
multiLayerSyncPlan bool false
flyCutType int 0
flyJumpDesVel double 100
flyPathType int 1
isSave bool false
enableBtnCtrl bool true
readyDataBtnCtrl bool true
readyDataByLayerBtnCtrl bool true
)";

// The same layout for a new FlyCutPara. Ten of these twelve properties are stored;
// bUsePluseFlyFunction and enableBtnCtrl are runtime state. The strip widths and lead distances
// are plain members, so the first test compares them one by one instead of listing them here.
const char *const kFlyCutTable = R"(
flyDist double 10
flyProcVelMaxX double 150
flyProcVelMaxY double 150
flyJumpVelX double 150
flyJumpVelY double 150
galvoFollowTimeUs int 100
flySegDrillTimeRest double 0
useSpotMoveFly bool false
blockMoveOrderXOrYPrior bool true
useTurnCnt bool false
bUsePluseFlyFunction bool false
enableBtnCtrl bool false
)";

} // namespace

TEST(FlyingCutSettings, PropertiesDefaultsAndRounding)
{
    // Local objects, so the edits below do not touch the shared instances that the other tests
    // use. The field size set further down does go to the shared CGalvoCalib.
    Fly2DCutPara fly2D;
    FlyCutPara flyCut;
    ParamTest::expectPropertyTable(fly2D, QString::fromLatin1(kFly2DTable));
    ParamTest::expectPropertyTable(flyCut, QString::fromLatin1(kFlyCutTable));
    EXPECT_EQ(flyCut.mainBowBandLen, 3.0);
    EXPECT_EQ(flyCut.minorBowBandLen, 3.0);
    EXPECT_EQ(flyCut.flyAccVelAreaDistX, 2.0);
    EXPECT_EQ(flyCut.flyDecVelAreaDistX, 0.0);
    EXPECT_EQ(flyCut.flyAccVelAreaDistY, 2.0);
    EXPECT_EQ(flyCut.flyDecVelAreaDistY, 0.0);

    // The defaults follow the calibrated field: 110 gives 99 and 110.
    CGalvoCalib::instance()->setFieldSize(110.0);
    fly2D.setDefaults();
    EXPECT_EQ(fly2D.scannerSize(), 99.0);
    EXPECT_EQ(fly2D.blockSize(), 110.0);

    // toJson also changes the object: it rounds to three decimals, writes the rounded value back
    // and notifies. The counter is cleared after the setters, so the single notification counted
    // is the write-back of 123.45678 as 123.457. The integer path type and the values that need no
    // rounding notify nothing.
    NotifyCounter counter2D(&fly2D);
    fly2D.setFlyProcDesVel(123.45678);
    fly2D.setFlyPathType(3);
    counter2D.clear();
    const QJsonObject json2D = fly2D.toJson();
    EXPECT_EQ(json2D.value("flyProcDesVel").toDouble(), 123.457);
    EXPECT_EQ(fly2D.flyProcDesVel(), 123.457);
    EXPECT_EQ(counter2D.count("flyProcDesVel"), 1);
    EXPECT_EQ(counter2D.total(), 1);
    EXPECT_EQ(json2D.keys().size(), 14);
    EXPECT_EQ(json2D.value("flyPathType"), QJsonValue(3));
    for (const char *runtime : {"redLightStatus", "isSave", "enableBtnCtrl", "readyDataBtnCtrl"})
        EXPECT_FALSE(json2D.contains(runtime)) << runtime;

    NotifyCounter counter(&flyCut);
    flyCut.setFlyDist(10.12345);
    counter.clear();
    const QJsonObject json = flyCut.toJson();
    EXPECT_EQ(json.value("flyDist").toDouble(), 10.123);
    EXPECT_EQ(flyCut.flyDist(), 10.123);
    EXPECT_EQ(counter.count("flyDist"), 1);
    // Ten stored properties of the table plus the one-axis manager's eight further values make 18.
    EXPECT_EQ(json.keys().size(), 18); // with the manager's further values
    EXPECT_FALSE(json.contains("bUsePluseFlyFunction"));
    EXPECT_FALSE(json.contains("enableBtnCtrl"));
}

TEST(FlyingCutSettings, CopyRefreshesTheStoredValues)
{
    FlyCutPara *flyCut = FlyCutPara::instance();
    // Set before the recorder is attached, so its own signal stays out of the list. The flag must
    // still be true after the copy, and its name must be missing from the order below.
    flyCut->setBUsePluseFlyFunction(true);
    ParamTest::SignalOrder order(flyCut);
    flyCut->syncFromManager();
    EXPECT_EQ(order.names,
              QStringList({"flyDist", "flyProcVelMaxX", "flyProcVelMaxY", "flyJumpVelX", "flyJumpVelY",
                           "galvoFollowTimeUs", "flySegDrillTimeRest", "useSpotMoveFly", "blockMoveOrderXOrYPrior",
                           "useTurnCnt"}));
    EXPECT_TRUE(flyCut->bUsePluseFlyFunction()); // not copied

    CFly2DCutParaManager::instance()->setFlyCutType(1);
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    fly2D->setRedLightStatus(false);
    NotifyCounter counter(fly2D);
    fly2D->syncFromManager();
    EXPECT_EQ(fly2D->flyCutType(), 1);
    // flyCutType is notified twice by one copy. The total of 15 is then 13 other notifications
    // plus these two, although this test edited only flyCutType in the manager, so unedited values
    // are notified as well.
    EXPECT_EQ(counter.count("flyCutType"), 2);
    EXPECT_EQ(counter.total(), 15);
    EXPECT_FALSE(fly2D->redLightStatus());
}

// The checks of save, in their order, on the two-axis manager's values with a
// calibrated field of 50 (the galvo defaults).
TEST(FlyingCutSettings, SaveChecks)
{
    ParamTest::createStore();
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    Fly2DCutPara *fly2D = Fly2DCutPara::instance();
    // Every limit and message in the rows assumes this field size, so another value ends the test
    // here instead of failing row after row.
    ASSERT_EQ(CGalvoCalib::instance()->fieldSize(), 50.0);
    const QString tooLarge = QStringLiteral("振镜飞行区域(46mm)不能大于振镜有效区域(45mm)，\n请重新输入！");
    // Order matters: the accepted row comes first, because the refused rows expect its values to
    // survive. The speed limit lies just above zero: 0.0000011 passes while 0.0000005 is refused,
    // though the message prints it as 0.000. The row 61, 60, -1, 0 breaks all four checks and must
    // report only the first.
    const struct {
        double scanner, block, jump, proc;
        QString text; // empty: accepted
    } rows[] = {
        {50, 50, 0.5, 0.0000011, QString()}, // sizes equal to their bounds
        {46, 45, 100, 200, tooLarge},
        {45, 60, 100, 200, QStringLiteral("振镜有效区域(60mm)不能大于振镜校正区域(50mm)，\n请重新输入！")},
        {45, 50, 0, 200, QStringLiteral("平台最大速度(0.000)不能小于0！")},
        {45, 50, 100, 0.0000005, QStringLiteral("飞行加工速度(0.000)不能小于0！")},
        {61, 60, -1, 0, QStringLiteral("振镜飞行区域(61mm)不能大于振镜有效区域(60mm)，\n请重新输入！")}, // the first of four
        {120, 100, 100, 200, QStringLiteral("振镜飞行区域(120mm)不能大于振镜有效区域(100mm)，\n请重新输入！")},
    };
    for (const auto &row : rows) {
        manager->setScannerSize(row.scanner);
        manager->setBlockSize(row.block);
        manager->setFlyJumpDesVel(row.jump);
        manager->setFlyProcDesVel(row.proc);
        // The fill length marks which save got through: 2.5 goes with the accepted row and 3.5
        // with each refused one, so a 3.5 in the back-end or in the table would betray a refused
        // save.
        manager->setFillLength(row.text.isEmpty() ? 2.5 : 3.5);
        QString before;
        VarnokFile::instance()->readJson(before, 6);

        VarnokTest::ScriptedDialogs dialogs;
        // With isSave true the save reports its success in a box. A successful save clears the
        // flag and a refused one leaves it set, so it is set again for each row.
        fly2D->setIsSave(true);
        fly2D->save();
        ASSERT_EQ(dialogs.messages().size(), 1) << row.scanner;
        const KInteraction::MessageRequest box = dialogs.messages().at(0);
        if (row.text.isEmpty()) {
            EXPECT_EQ(box.text, QStringLiteral("保存成功"));
            EXPECT_EQ(box.timeoutMs, 1200);
            EXPECT_EQ(fly2D->fillLength(), 2.5);
            // 50 is the row's own scanner size, equal to its block size, so the bound is inclusive
            // and the value is taken unchanged.
            EXPECT_EQ(fly2D->scannerSize(), 50.0);
            const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"));
            EXPECT_EQ(stored.value("fly2DCutParameter").toObject().value("fillLength").toDouble(), 2.5);
            // Saving through the two-axis object writes the one-axis group into the same table,
            // with all its 18 keys.
            EXPECT_EQ(stored.value("flyCutParameter").toObject().size(), 18);
            EXPECT_FALSE(fly2D->isSave());
            continue;
        }
        EXPECT_EQ(box.text, row.text);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QString after;
        VarnokFile::instance()->readJson(after, 6);
        EXPECT_EQ(after, before);
        EXPECT_EQ(fly2D->fillLength(), 2.5); // nothing copied
        EXPECT_TRUE(fly2D->isSave());
    }
    // Seen from outside, the table still holds the one accepted save.
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"));
    EXPECT_EQ(stored.value("fly2DCutParameter").toObject().value("fillLength").toDouble(), 2.5);
    // The last refused row put a block size of 100 into the manager, so 50 can only come from the
    // accepted first row.
    EXPECT_EQ(stored.value("fly2DCutParameter").toObject().value("blockSize").toDouble(), 50.0);
}

TEST(FlyingCutSettings, SaveCopiesTheOneAxisGroupToo)
{
    ParamTest::createStore();
    // The edit is made in the one-axis manager, but the save is called on the two-axis object. It
    // must reach both the one-axis back-end and the table, rounded from 88.8888 to 88.889.
    CFlyCutParaManager::instance()->setFlyJumpVelY(88.8888);
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara::instance()->setIsSave(false);
    Fly2DCutPara::instance()->save();
    EXPECT_TRUE(dialogs.messages().isEmpty()); // silent save
    EXPECT_EQ(FlyCutPara::instance()->flyJumpVelY(), 88.889);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                  .value("flyCutParameter").toObject().value("flyJumpVelY").toDouble(),
              88.889);
}

// The one-axis manager's eight further values are loaded with the group and
// stored with it, rounded as the others are, and nothing copies them: the
// planning keeps its fixed strip widths and distances.
TEST(FlyingCutSettings, TheOneAxisManagersFurtherValuesAreStoredAndNeverCopied)
{
    ParamTest::createStore();
    CFlyCutParaManager *manager = CFlyCutParaManager::instance();
    FlyCutPara *flyCut = FlyCutPara::instance();
    const QStringList further = {"mainBowBandLen",     "minorBowBandLen",    "flyVelCompThreshold",
                                 "flyVelCompFactor",   "flyAccVelAreaDistX", "flyDecVelAreaDistX",
                                 "flyAccVelAreaDistY", "flyDecVelAreaDistY"};
    // Adding the index gives each value a different number, so a mix-up of two keys would show.
    // flyVelCompFactor, at index 3, gets 7.12345 and is stored as 7.123.
    for (int i = 0; i < further.size(); ++i)
        manager->setProperty(further[i].toLatin1().constData(), 4.12345 + i);
    // Attached after the manager's edits, so it records what the save makes the back-end notify;
    // none of the eight names may appear.
    ParamTest::SignalOrder order(flyCut);
    VarnokTest::ScriptedDialogs dialogs;
    Fly2DCutPara::instance()->setIsSave(false);
    Fly2DCutPara::instance()->save();
    const QJsonObject stored =
        ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData")).value("flyCutParameter").toObject();
    for (int i = 0; i < further.size(); ++i) {
        SCOPED_TRACE(further[i].toStdString());
        const double rounded = QString::number(4.12345 + i, 'f', 3).toDouble();
        EXPECT_EQ(stored.value(further[i]).toDouble(), rounded);
        EXPECT_EQ(manager->property(further[i].toLatin1().constData()).toDouble(), rounded);
        EXPECT_FALSE(order.names.contains(further[i]));
    }
    EXPECT_EQ(flyCut->mainBowBandLen, 3.0);
    EXPECT_EQ(flyCut->flyAccVelAreaDistX, 2.0);

    // A load takes the keys present and leaves the others as they were.
    manager->fromJson(QJsonObject{{"flyVelCompFactor", 0.5}, {"flyDecVelAreaDistY", 1.25}});
    EXPECT_EQ(manager->flyVelCompFactor(), 0.5);
    EXPECT_EQ(manager->flyDecVelAreaDistY(), 1.25);
    // 4.123 and not 4.12345, because the save wrote the rounded value back into the manager.
    EXPECT_EQ(manager->mainBowBandLen(), 4.123);
    // Unsaved edits go with a reload of the stored group.
    manager->setMainBowBandLen(9.0);
    Preferences::instance()->flyParaInit();
    EXPECT_EQ(manager->mainBowBandLen(), 4.123);
    // The 0.5 loaded by fromJson was never saved, so the reload brings back the stored 7.123.
    EXPECT_EQ(manager->flyVelCompFactor(), 7.123);
}
