/*
 * Checks how user parameters travel from JSON into CUserParaManager, on to CUserParaConfig, and
 * into the stored table and back. fromJson() fills the manager and then copies its values to the
 * config, while overallOffsetFromJson() leaves that copy out. Signal counters on both singletons
 * tell a real change from a mere copy. The tests count on singletons that hold their defaults at
 * the start: one leaves dataZero at 0 and the next expects 3.
 */
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "vision/CGalvoCalib.h"
#include "vision/CPowerCheckNew.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// The 64 keys in stored order with their defaults.
const QString kUserKeys = QStringLiteral(R"(
dataZero int 3
startFinisReturnHome bool true
autoSplitBlock bool false
machinedHoleNumb bool true
machinedLen bool false
dataProcessing bool true
checkProcessFinishHome bool true
eraseRepeatLine bool true
joinDrill bool true
dataCompare bool true
optimizeVerts bool false
splineToPolyline bool false
optimIgnoreLayer bool false
dataJoinOffset double 0.02
pointEqualTol double 0.0075
splineToPolylineTol double 0.001
focusOffset double 0
blockWidth double 40
blockHeight double 40
blockOverlap double 0.02
topMargin double 2
bottomMargin double 2
leftMargin double 2
rightMargin double 2
useDebugLog int 2
layerRelation int 0
cutOrder int 0
useAutoProcess bool false
adjustData bool true
layerSortType int 0
language int 1
inPlaceTol double 0.01
visibleStartPoint bool false
visibleArrow bool false
visiblePropertyList bool false
cutCount int 0
offsetX double 0
offsetY double 0
offsetX2 double 0
offsetY2 double 0
useOffset bool false
useOffset2 bool false
reduceExpandX double 0
reduceExpandY double 0
useReduceExpand bool false
offsetX3 double 0
offsetY3 double 0
offsetX4 double 0
offsetY4 double 0
useOffset3 bool false
useOffset4 bool false
reduceExpandX2 double 0
reduceExpandY2 double 0
useReduceExpand2 bool false
rotateAngle double 0
rotateAngle2 double 0
rotateAngle3 double 0
rotateAngle4 double 0
useRotate bool false
useRotate2 bool false
useRotate3 bool false
useRotate4 bool false
leftAndRightOffset double 2.48
topAndBottomOffset double 2.48
)");


} // namespace

// Uses a newly made manager and not the singleton, so the values compared are the constructor's
// own.
TEST(UserParaManager, PropertiesAndDefaults)
{
    ParamTest::expectPropertyTable(CUserParaManager(), kUserKeys);
}

TEST(UserParaManager, FromJsonTable)
{
    CUserParaManager *manager = CUserParaManager::instance();
    NotifyCounter managerSignals(manager);
    NotifyCounter configSignals(CUserParaConfig::instance());

    // Nothing to load: nothing changes, yet the back-end copies all 64.
    manager->fromJson(QJsonObject());
    EXPECT_EQ(managerSignals.total(), 0);
    // The raw literal begins with a line break, hence SkipEmptyParts; the first word of a line is
    // the property's name.
    for (const QString &line : kUserKeys.split('\n', Qt::SkipEmptyParts)) {
        const QByteArray key = line.section(' ', 0, 0).toLatin1();
        // The split dialog's margins change from the back-end's 4.99 to the manager's 2.48.
        const int expected = key == "leftAndRightOffset" || key == "topAndBottomOffset" ? 2 : 1;
        EXPECT_EQ(configSignals.count(key), expected) << key.constData();
    }
    EXPECT_EQ(configSignals.count("isSave"), 0);
    EXPECT_EQ(configSignals.count("recentFileCount"), 0);
    // 62 keys once and the two margins twice give 62 + 2 * 2 = 66, so no signal outside the table
    // was emitted.
    EXPECT_EQ(configSignals.total(), 66);
    EXPECT_EQ(CUserParaConfig::instance()->leftAndRightOffset(), 2.48);

    // The rows run on one manager in this order, so a key's second row starts from what its first
    // one left. A value of the wrong kind is not skipped but read as zero or false. For 3.5 as an
    // int and 1 as a bool that equals the present value and emits nothing. The string "0.01" turns
    // 0.0075 into 0, and 1e10, too large for an int, turns 3 into 0, with one signal each.
    const struct {
        QJsonObject section;
        const char *key;
        QVariant expected;
        int emits;
    } table[] = {
        {{{"cutCount", 3.5}}, "cutCount", 0, 0},
        {{{"cutCount", 12}}, "cutCount", 12, 1},
        {{{"useRotate", 1}}, "useRotate", false, 0},
        {{{"useRotate", true}}, "useRotate", true, 1},
        {{{"leftAndRightOffset", 9.5}}, "leftAndRightOffset", 2.48, 0}, // never loaded
        {{{"blockWidth", 40}}, "blockWidth", 40.0, 0},                   // equal
        {{{"pointEqualTol", "0.01"}}, "pointEqualTol", 0.0, 1},
        {{{"dataZero", 1e10}}, "dataZero", 0, 1},
    };
    for (const auto &row : table) {
        managerSignals.clear();
        manager->fromJson(row.section);
        EXPECT_EQ(manager->property(row.key), row.expected) << row.key;
        // The total covers the whole manager, so it also shows that keys missing from the section
        // kept their values.
        EXPECT_EQ(managerSignals.total(), row.emits) << row.key;
        EXPECT_EQ(CUserParaConfig::instance()->property(row.key), row.expected) << row.key;
    }
}

TEST(UserParaManager, OverallOffsetReadsOnlyTheOffsets)
{
    CUserParaManager *manager = CUserParaManager::instance();
    NotifyCounter configSignals(CUserParaConfig::instance());
    QSignalSpy dataZero(manager, &CUserParaManager::dataZeroChanged);
    // dataZero and cutCount carry changed values here to show that this reader passes over them;
    // useRotate4 shows that the switches are read along with the offsets.
    manager->overallOffsetFromJson({{"dataZero", 1}, {"offsetX", 1.5}, {"useRotate4", true}, {"cutCount", 4}});
    EXPECT_EQ(manager->offsetX(), 1.5);
    EXPECT_TRUE(manager->useRotate4());
    EXPECT_EQ(manager->dataZero(), 3);
    EXPECT_EQ(manager->cutCount(), 0);
    EXPECT_EQ(dataZero.count(), 0);
    EXPECT_EQ(configSignals.total(), 0); // no copy
    EXPECT_EQ(CUserParaConfig::instance()->offsetX(), 0.0);
}

TEST(UserParaManager, UserTableOnTheStore)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    CUserParaConfig *config = CUserParaConfig::instance();
    VarnokTest::MessageCapture log;
    CUserParaManager::instance()->setBlockWidth(35.5);
    CUserParaManager::instance()->setUseOffset3(true);
    // Brings the config level with the two edits just made on the manager, so both hold 35.5 when
    // the save runs.
    config->syncFromParaManager();
    CPowerCheckNew::instance()->setRefPower(12.3456);
    CGalvoCalib::instance()->setTestShape(2);

    EXPECT_TRUE(preferences->saveUserParaConfig());
    // The success message goes with isSave, which this test has not set yet: the save is silent
    // here and announced further down, where the flag is set first.
    EXPECT_EQ(log.count(QStringLiteral("用户配置参数保存成功")), 0);
    const QJsonObject stored = ParamTest::storedTable("VarnokUserParaConfigData");
    EXPECT_EQ(stored.keys(), (QStringList{"galvoCalib", "powerCheck", "userParaConfig"}));
    const QJsonObject user = stored.value("userParaConfig").toObject();
    // The 64 keys less the two margins, which are not stored, just as fromJson() does not load
    // them.
    EXPECT_EQ(user.size(), 62);
    EXPECT_FALSE(user.contains("leftAndRightOffset"));
    EXPECT_FALSE(user.contains("isSave"));
    EXPECT_EQ(user.value("blockWidth").toDouble(), 35.5);
    EXPECT_TRUE(user.value("useOffset3").toBool());
    EXPECT_EQ(stored.value("powerCheck").toObject().size(), 15);
    // Stored to three decimals: 12.3456 becomes 12.346, and that is also what the reload brings
    // back.
    EXPECT_EQ(stored.value("powerCheck").toObject().value("refPower").toDouble(), 12.346);
    EXPECT_EQ(stored.value("galvoCalib").toObject().size(), 10);
    EXPECT_EQ(stored.value("galvoCalib").toObject().value("testShape").toInt(), 2);

    // Unsaved edits are dropped by the reload; a stored fieldSize wins.
    CUserParaManager::instance()->setBlockWidth(20.0);
    CPowerCheckNew::instance()->setRefPower(1.0);
    QString text;
    // The table is read whole, one section is altered and everything is written back, so the other
    // values stay as saved. QJsonObject has value semantics: calib is a copy and must be inserted
    // again, or the new fieldSize would be lost.
    ASSERT_TRUE(VarnokFile::instance()->readJson(text, 2));
    QJsonObject edited = QJsonDocument::fromJson(text.toUtf8()).object();
    QJsonObject calib = edited.value("galvoCalib").toObject();
    calib.insert("fieldSize", 80.25);
    edited.insert("galvoCalib", calib);
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(edited).toJson()), 2));
    preferences->userParaConfigInit();
    EXPECT_EQ(CUserParaManager::instance()->blockWidth(), 35.5);
    EXPECT_EQ(config->blockWidth(), 35.5);
    EXPECT_EQ(CPowerCheckNew::instance()->refPower(), 12.346);
    EXPECT_EQ(CGalvoCalib::instance()->fieldSize(), 80.25);

    config->setIsSave(true);
    EXPECT_TRUE(preferences->saveUserParaConfig());
    EXPECT_EQ(log.count(QStringLiteral("用户配置参数保存成功")), 1);
    EXPECT_FALSE(config->isSave());

    // A lost save: reported, not announced, isSave kept.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('delete from VarnokUserParaConfigData')\n"
                                     "c.commit()\n"));
    // The script above deleted the rows but left the table in place, so the save fails although
    // the store can still be opened. Without its commit the deletion would be rolled back when the
    // script ends.
    config->setIsSave(true);
    // Drops the success message counted above; otherwise the check for 0 below would find it.
    log.clear();
    EXPECT_FALSE(preferences->saveUserParaConfig());
    EXPECT_EQ(log.count(QStringLiteral("参数保存失败：VarnokUserParaConfigData")), 1);
    EXPECT_EQ(log.count(QStringLiteral("用户配置参数保存成功")), 0);
    EXPECT_TRUE(config->isSave());
}
