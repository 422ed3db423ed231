// The flying-cut groups on the store: the galvo calibration's field in the
// computed areas, and a one-axis section that leaves the two-axis group.

#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "vision/CGalvoCalib.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// Stores a table's text as it stands (a section written by hand).
void storeTable(int index, const QJsonObject &object)
{
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(object).toJson()), index));
}

} // namespace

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
