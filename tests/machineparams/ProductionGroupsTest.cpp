// The coil, two-platform and flying-cut groups: their managers, the store's
// tables 3, 4 and 6 and what a load and a save do with them.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/JQFile.h"
#include "machineparams/Preferences.h"
#include "vision/CGalvoCalib.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

const char *const kCapManagerTable = R"(
coilWidth double 0
coilDistance double 0
cylinderOffDelay double 300
cylinderOnDelay double 300
backMargin double 0
frontMargin double 0
rotate bool false
pullOutMatrial bool false
knifeDownDelay double 300
knifeUpDelay double 300
blowAirDelay double 300
knifeLast bool false
coilToCoil bool false
useOffset bool false
detectKnife bool false
useLayerPara bool false
useSplitCompositionLaserCheck bool false
markSpeed double 1000
turnCnt int 1
repeatCnt int 1
reduceExpand bool false
reduceExpandX double 0
reduceExpandY double 0
reduceExpandX2 double 0
reduceExpandY2 double 0
smallDrillRepeatCountPlus int 0
smallDrillSize double 0.5
useFinishCountPause bool false
finishCountPause int 0
finishFilePause bool false
capCutOnePause bool false
workMode int 0
knifeLastMatrialMode bool false
useOrdinateCut bool false
multSectionCut int 0
fillTypeLength int 0
markCountType int 0
sectionLen double 0
markWidthOffset double 0
markWidthOffset2 double 0
markCircleDistance double 1
markThreeOffset double 100
markUseFill bool false
fillDistance double 0.01
createRepeatCount double 1
firstZeroX double 0
firstZeroY double 0
secondZeroX double 0
secondZeroY double 0
distance double 200
distance2 double 200
processCount int 0
processCountResidue int 0
)";

const char *const kDualManagerTable = R"(
numberX int 1
numberY int 1
offsetX double 0
offsetY double 0
locPosAbsX1 double 0
locPosAbsY1 double 0
locPosAbsX2 double 0
locPosAbsY2 double 0
unLoadPosAbsX1 double 0
unLoadPosAbsY1 double 0
unLoadPosAbsX2 double 0
unLoadPosAbsY2 double 0
loadPosAbsX1 double 0
loadPosAbsY1 double 0
loadPosAbsX2 double 0
loadPosAbsY2 double 0
plat1ProcessCount int 0
plat2ProcessCount int 0
testMode bool false
usePLC bool false
useDoubleFiles bool false
useArrayLocator bool true
doubleOpticalGrating bool false
platUnloadOpticalGratingUseless bool false
)";

const char *const kFly2DManagerTable = R"(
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
multiLayerSyncPlan bool false
flyCutType int 0
flyJumpDesVel double 100
flyPathType int 1
)";

const char *const kFlyCutManagerTable = R"(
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
)";

// Stores a table's text as it stands (a section written by hand).
void storeTable(int index, const QJsonObject &object)
{
    ASSERT_TRUE(JQFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(object).toJson()), index));
}

void dropTable(const QString &table)
{
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table %1')\n"
                                     "c.commit()\n")
                          .arg(table));
}

} // namespace

TEST(ProductionGroups, ManagerTables)
{
    CapParaManager cap;
    CDualPlatformParaManager dual;
    CFly2DCutParaManager fly2D; // the galvo defaults: a field of 50
    CFlyCutParaManager flyCut;
    ParamTest::expectPropertyTable(cap, QString::fromLatin1(kCapManagerTable));
    ParamTest::expectPropertyTable(dual, QString::fromLatin1(kDualManagerTable));
    ParamTest::expectPropertyTable(fly2D, QString::fromLatin1(kFly2DManagerTable));
    ParamTest::expectPropertyTable(flyCut, QString::fromLatin1(kFlyCutManagerTable));
    EXPECT_EQ(CapParaManager::instance(), CapParaManager::instance());
    EXPECT_EQ(CFlyCutParaManager::instance(), CFlyCutParaManager::instance());
}

TEST(ProductionGroups, CoilLoadNeverReadsThePieceCounters)
{
    CapParaManager *manager = CapParaManager::instance();
    manager->setProcessCount(7);
    manager->setProcessCountResidue(3);
    NotifyCounter managerSignals(manager);
    NotifyCounter backendSignals(CapPara::instance());
    manager->fromJson({{"processCount", 99}, {"processCountResidue", 98}, {"knifeUpDelay", 120.5},
                       {"workMode", 2}, {"rotate", "yes"}});
    EXPECT_EQ(manager->processCount(), 7);
    EXPECT_EQ(manager->processCountResidue(), 3);
    EXPECT_EQ(manager->knifeUpDelay(), 120.5);
    EXPECT_EQ(manager->workMode(), 2);
    EXPECT_FALSE(manager->rotate()); // wrong type reads as false (already false: no signal)
    EXPECT_EQ(managerSignals.total(), 2);

    // The back-end copied all 53, counters included, and refreshed each once more.
    CapPara *cap = CapPara::instance();
    EXPECT_EQ(cap->processCount(), 7);
    EXPECT_EQ(cap->processCountResidue(), 3);
    EXPECT_EQ(cap->knifeUpDelay(), 120.5);
    EXPECT_EQ(backendSignals.count("processCount"), 2);
    EXPECT_EQ(backendSignals.count("knifeUpDelay"), 2);
    EXPECT_EQ(backendSignals.count("coilWidth"), 1);
    EXPECT_EQ(backendSignals.count("rollArea"), 0);
    EXPECT_EQ(backendSignals.count("isSave"), 0);
    EXPECT_EQ(backendSignals.total(), 53 + 4);
}

// The galvo calibration's field size at the manager's construction: the
// defaults with the galvo settings' 50 x 50 field, after a loaded "galvoCalib"
// section of 33.3, and what a stored section does to them.
TEST(ProductionGroups, ComputedGalvoAreas)
{
    {
        CFly2DCutParaManager manager;
        EXPECT_EQ(manager.scannerSize(), 45.0);
        EXPECT_EQ(manager.blockSize(), 50.0);
    }
    ParamTest::createStore();
    storeTable(2, {{"galvoCalib", QJsonObject{{"fieldSize", 33.3}}}});
    Preferences::instance()->userParaConfigInit();
    ASSERT_EQ(CGalvoCalib::instance()->fieldSize(), 33.3);

    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    EXPECT_EQ(manager->scannerSize(), 30.0); // 29.97 printed as "30"
    EXPECT_EQ(manager->blockSize(), 33.3);

    // A section without the areas keeps the computed ones, a stored one overrides.
    storeTable(6, {{"fly2DCutParameter", QJsonObject{{"fillDist", 0.3}}}});
    Preferences::instance()->flyParaInit();
    EXPECT_EQ(manager->scannerSize(), 30.0);
    EXPECT_EQ(manager->blockSize(), 33.3);
    EXPECT_EQ(manager->fillDist(), 0.3);
    EXPECT_EQ(Fly2DCutPara::instance()->fillDist(), 0.3);
    EXPECT_EQ(Fly2DCutPara::instance()->scannerSize(), 30.0);

    storeTable(6, {{"fly2DCutParameter", QJsonObject{{"scannerSize", 20.0}, {"blockSize", 25.5}}}});
    Preferences::instance()->flyParaInit();
    EXPECT_EQ(manager->scannerSize(), 20.0);
    EXPECT_EQ(manager->blockSize(), 25.5);
    EXPECT_EQ(Fly2DCutPara::instance()->blockSize(), 25.5);
}

TEST(ProductionGroups, OneAxisSectionAloneLeavesTheTwoAxisGroup)
{
    ParamTest::createStore();
    storeTable(6, {{"flyCutParameter", QJsonObject{{"flyDist", 12.5}, {"useTurnCnt", true}}}});
    NotifyCounter twoAxisManager(CFly2DCutParaManager::instance());
    NotifyCounter twoAxis(Fly2DCutPara::instance());
    Preferences::instance()->flyParaInit();

    EXPECT_EQ(CFlyCutParaManager::instance()->flyDist(), 12.5);
    EXPECT_EQ(FlyCutPara::instance()->flyDist(), 12.5);
    EXPECT_TRUE(FlyCutPara::instance()->useTurnCnt());
    EXPECT_EQ(twoAxisManager.total(), 0);
    EXPECT_EQ(twoAxis.total(), 0); // not made to copy
    EXPECT_EQ(CFly2DCutParaManager::instance()->flyProcDesVel(), 200.0);
}

// Each save writes its table; its line is logged only with its owner's flag,
// which is then cleared; a lost write is logged, keeps the flag, and the
// saving back-end says so instead of "保存成功".
TEST(ProductionGroups, SaveLogLines)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    const struct {
        int table;
        const char *tableName;
        const char *section;
        const char *line;
        std::function<bool()> save;
        std::function<void(bool)> setFlag;
        std::function<bool()> flag;
    } rows[] = {
        {3, "VarnokloadCapParaData", "CapParameter", "卷料参数保存成功", [=] { return preferences->saveCapParameters(); },
         [](bool v) { CapPara::instance()->setIsSave(v); }, [] { return CapPara::instance()->isSave(); }},
        {4, "VarnokDualPlatformParaData", "DualPlatformParameter", "双平台参数保存成功",
         [=] { return preferences->saveDualPlatformParameters(); },
         [](bool v) { DualPlatAutoProcess::instance()->setIsSave(v); },
         [] { return DualPlatAutoProcess::instance()->isSave(); }},
        {6, "VarnokFlyCutParaData", "fly2DCutParameter", "飞行参数保存成功", [=] { return preferences->saveFlyParameters(); },
         [](bool v) { Fly2DCutPara::instance()->setIsSave(v); }, [] { return Fly2DCutPara::instance()->isSave(); }},
    };
    for (const auto &row : rows) {
        VarnokTest::MessageCapture log;
        row.setFlag(false);
        EXPECT_TRUE(row.save()) << row.line;
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 0);
        EXPECT_TRUE(ParamTest::storedTable(QLatin1String(row.tableName)).contains(QLatin1String(row.section)));

        row.setFlag(true);
        EXPECT_TRUE(row.save());
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 1);
        EXPECT_FALSE(row.flag());

        dropTable(QLatin1String(row.tableName));
        log.clear();
        row.setFlag(true);
        EXPECT_FALSE(row.save());
        EXPECT_EQ(log.count(QStringLiteral("参数保存失败：") + QLatin1String(row.tableName)), 1);
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 0);
        EXPECT_TRUE(row.flag());
    }

    // The saving back-ends report the lost write.
    for (const auto &save : {std::function<void()>([] { CapPara::instance()->saveSetup(); }),
                             std::function<void()>([] { Fly2DCutPara::instance()->save(); }),
                             std::function<void()>([] { DualPlatAutoProcess::instance()->saveSetup(); })}) {
        VarnokTest::ScriptedDialogs dialogs;
        save();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
        EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
    }
}

// The three knife values are stored with the coil group, so a restart (a
// second process on the same file) finds them.
TEST(ProductionGroups, KnifeValuesSurviveARestart)
{
    const QByteArray storeDir = qgetenv("VARNOK_RESTART_STORE");
    if (!storeDir.isEmpty()) {
        ASSERT_TRUE(QDir::setCurrent(QString::fromUtf8(storeDir)));
        JQFile::instance()->openDatabase();
        Preferences::instance()->capParaInit();
        EXPECT_EQ(CapPara::instance()->knifeDownDelay(), 150.25);
        EXPECT_EQ(CapPara::instance()->knifeUpDelay(), 420.0);
        EXPECT_TRUE(CapPara::instance()->knifeLast());
        EXPECT_EQ(CapParaManager::instance()->knifeLast(), true);
        return;
    }
    ParamTest::createStore();
    CapParaManager *manager = CapParaManager::instance();
    manager->setKnifeDownDelay(150.25);
    manager->setKnifeUpDelay(420.0);
    manager->setKnifeLast(true);
    CapPara::instance()->saveSetup();
    const QJsonObject section = ParamTest::storedTable(QStringLiteral("VarnokloadCapParaData")).value("CapParameter").toObject();
    EXPECT_EQ(section.size(), 51);
    EXPECT_EQ(section.value("knifeDownDelay").toDouble(), 150.25);

    QProcess restarted;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOK_RESTART_STORE"), QDir::currentPath());
    restarted.setProcessEnvironment(env);
    restarted.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=ProductionGroups.KnifeValuesSurviveARestart")});
    ASSERT_TRUE(restarted.waitForFinished(30000));
    const QByteArray out = restarted.readAllStandardOutput();
    EXPECT_EQ(restarted.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test"));
}
