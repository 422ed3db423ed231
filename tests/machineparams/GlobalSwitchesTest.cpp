/*
 * Checks the global switches at both ends of their path. Loading runs from the stored JSON through
 * the manager's fromJson() into the back-end object, which then signals each copied property
 * again. Saving runs the other way round: saveSetup() checks the manager's values, copies them to
 * the back-end, rounds them and writes the section to the store. The back-end adds two run-time
 * flags, isSave and ctrlEnable, that are neither loaded nor stored; isSave decides whether a
 * successful save is announced. Most tests share the two singletons, so what an earlier step left
 * in them matters.
 */
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <cmath>
#include <gtest/gtest.h>

using ParamTest::PropertyRow;
using SettingsTest::NotifyCounter;

namespace {

// The stored keys in load order (the manager's declared order).
const std::vector<PropertyRow> kManagerRows = {
    {"haveEmergencyStop", "bool"}, {"noAllProcess", "bool"}, {"blow", "bool"},
    {"syncLocatorCut", "bool"}, {"autoPullout", "bool"}, {"noUseAxisZ", "bool"},
    {"opticalGrating", "bool"}, {"syncLocatorFailePause", "bool"}, {"useVacuumTest", "bool"},
    {"safetyDoorCheck", "bool"}, {"useOneMarkLocator", "bool"}, {"beepOnCutFinished", "bool"},
    {"useVacuumAdsorb", "bool"}, {"showMsgOnCutFinished", "bool"}, {"containMarkLocTime", "bool"},
    {"checkDriverAlarm", "bool"}, {"noAutoLocAsRepeatCut", "bool"}, {"checkRotate", "bool"},
    {"recogniseFailPullOut", "bool"}, {"setMajorRcoType", "bool"}, {"checkMarkNumBeforeLoc", "bool"},
    {"checkMarkLocBeforeCut", "bool"}, {"rotate", "double"}, {"maxPermitScale", "double"},
    {"markLocatorMaxOffset", "double"}, {"maxOffsetX", "double"}, {"maxOffsetY", "double"},
    {"markPointBindMode", "bool"}, {"bootLogin", "bool"}, {"mixCut", "bool"},
    {"useIndepLayerPara", "bool"}, {"useBlockCutByLayer", "bool"}, {"lowpassFreq", "int"},
    {"circleTolUm", "double"}, {"laserLagTimeUs", "int"}, {"useModifyStartPt", "bool"},
    {"offsetAngle", "int"},
};

// The back-end declares the first 32 properties in the manager's order, then the remaining five in
// an order of its own, then its two run-time flags: 39 in all against the manager's 37. A key
// inserted among the first 32 of the manager's table moves the cut, so the number has to change
// with it.
std::vector<PropertyRow> backendRows()
{
    std::vector<PropertyRow> rows(kManagerRows.begin(), kManagerRows.begin() + 32);
    const std::vector<PropertyRow> tail = {{"useModifyStartPt", "bool"}, {"offsetAngle", "int"},
                                           {"lowpassFreq", "int"},       {"circleTolUm", "double"},
                                           {"laserLagTimeUs", "int"},    {"isSave", "bool"},
                                           {"ctrlEnable", "bool"}};
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
}

} // namespace

TEST(GlobalSwitches, PropertyTablesAndFreshValues)
{
    CGlobalParaManager manager;
    CGlobalParameter global;
    ParamTest::expectProperties(manager, kManagerRows);
    ParamTest::expectProperties(global, backendRows());

    for (QObject *o : {static_cast<QObject *>(&manager), static_cast<QObject *>(&global)}) {
        const QMetaObject *mo = o->metaObject();
        // Starting at propertyOffset() leaves out objectName, which QObject itself declares.
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            const QByteArray n = p.name();
            const QVariant v = p.read(o);
            // Names not listed here fall to the last branch and have to start as false. That
            // includes isSave and ctrlEnable on the back-end.
            if (n == "bootLogin" || n == "useBlockCutByLayer")
                EXPECT_TRUE(v.toBool()) << n.constData();
            else if (n == "lowpassFreq")
                EXPECT_EQ(v.toInt(), 5);
            else if (n == "offsetAngle")
                EXPECT_EQ(v.toInt(), 10);
            else if (n == "laserLagTimeUs")
                EXPECT_EQ(v.toInt(), 0);
            else if (n == "circleTolUm")
                EXPECT_EQ(v.toDouble(), 10.0);
            else if (n == "rotate")
                EXPECT_EQ(v.toDouble(), 1.0);
            else if (n == "maxPermitScale")
                EXPECT_EQ(v.toDouble(), 0.12);
            else if (n == "markLocatorMaxOffset" || n == "maxOffsetX" || n == "maxOffsetY")
                EXPECT_EQ(v.toDouble(), 2.0) << n.constData();
            else
                EXPECT_FALSE(v.toBool()) << n.constData();
        }
    }
    // A plain member and not a property, so the loop above does not reach it.
    EXPECT_EQ(global.blockLayer, 13);
    EXPECT_EQ(CGlobalParameter::instance(), CGlobalParameter::instance());
    EXPECT_EQ(CGlobalParaManager::instance(), CGlobalParaManager::instance());
}

// A value of the wrong JSON type is not skipped but read as 0 or false. A number with a fraction
// or beyond the int range also counts as wrong for an int key.
TEST(GlobalSwitches, FromJsonConversions)
{
    // The rows build on each other, because the shared manager keeps its values between them. 7.5
    // turns the frequency from its initial 5 into 0 with one signal; "3" gives 0 again and so no
    // signal; after 12, the value 1e12 does not fit an int and gives 0 with a signal. Reordering
    // the rows changes the expected counts.
    CGlobalParaManager *manager = CGlobalParaManager::instance();
    NotifyCounter counter(manager);
    const struct {
        QJsonObject section;
        const char *key;
        QVariant expected;
        int emits;
    } table[] = {
        {{{"lowpassFreq", 7.5}}, "lowpassFreq", 0, 1},
        {{{"lowpassFreq", "3"}}, "lowpassFreq", 0, 0}, // already 0
        {{{"lowpassFreq", 12}}, "lowpassFreq", 12, 1},
        {{{"lowpassFreq", 1e12}}, "lowpassFreq", 0, 1},
        {{{"bootLogin", 1}}, "bootLogin", false, 1},
        {{{"mixCut", true}}, "mixCut", true, 1},
        {{{"offsetAngle", -45}}, "offsetAngle", -45, 1},
        {{{"rotate", 1.0}}, "rotate", 1.0, 0}, // equal double: no signal
        {{{"rotate", "2"}}, "rotate", 0.0, 1},
        {{{"maxOffsetX", 3.25}}, "maxOffsetX", 3.25, 1},
    };
    for (const auto &row : table) {
        counter.clear();
        manager->fromJson(row.section);
        EXPECT_EQ(manager->property(row.key), row.expected) << row.key;
        EXPECT_EQ(counter.count(row.key), row.emits) << row.key;
        // The total over all properties equals the count for the one key, so no key missing from
        // the section was touched or signalled.
        EXPECT_EQ(counter.total(), row.emits) << row.key; // absent keys unchanged
    }

    // NaN counts as a change every time (reachable only through the setter).
    counter.clear();
    // NaN is unequal even to itself, so a setter that compares old and new sees a change on the
    // second call as well.
    manager->setCircleTolUm(std::nan(""));
    manager->setCircleTolUm(std::nan(""));
    EXPECT_EQ(counter.count("circleTolUm"), 2);
}

TEST(GlobalSwitches, EmptySectionStillRefreshesTheBackEnd)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    // Set only so that the end of the test can show it survived both loads; the manager has no
    // such value to copy.
    global->setIsSave(true);
    NotifyCounter managerSignals(CGlobalParaManager::instance());
    NotifyCounter backendSignals(global);
    CGlobalParaManager::instance()->fromJson(QJsonObject());
    EXPECT_EQ(managerSignals.total(), 0);
    for (const PropertyRow &row : kManagerRows)
        EXPECT_EQ(backendSignals.count(row.name), 1) << row.name;
    EXPECT_EQ(backendSignals.count("isSave"), 0);
    EXPECT_EQ(backendSignals.count("ctrlEnable"), 0);
    // One signal for each of the manager's 37 keys, although no value changed. With the two zero
    // counts above, this leaves no room for any other signal.
    EXPECT_EQ(backendSignals.total(), 37);

    // A loaded value reaches the back-end with its own signal and the refresh.
    backendSignals.clear();
    CGlobalParaManager::instance()->fromJson({{"lowpassFreq", 8}, {"blow", true}});
    EXPECT_EQ(global->lowpassFreq(), 8);
    EXPECT_TRUE(global->blow());
    // One signal comes from the value changing from 5 to 8 and one from the refresh that follows
    // the copy.
    EXPECT_EQ(backendSignals.count("lowpassFreq"), 2);
    // The 37 refresh signals plus one more for each of the two values that changed.
    EXPECT_EQ(backendSignals.total(), 39);
    EXPECT_TRUE(global->isSave()); // run-time flags are not copied
}

TEST(GlobalSwitches, SaveSetupChecksTheLowPassFrequency)
{
    ParamTest::createStore();
    CGlobalParaManager *manager = CGlobalParaManager::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    // 1 and 21 lie just outside the accepted range of 2 to 20; 0 and -3 check that zero and
    // negative input are refused in the same way.
    for (int value : {1, 21, 0, -3}) {
        VarnokTest::ScriptedDialogs dialogs;
        QSignalSpy lowpass(global, &CGlobalParameter::lowpassFreqChanged);
        manager->setLowpassFreq(value);
        // A second, valid edit beside the wrong one. If it reached the back-end, the check would
        // have come after the copy; the frequency has to be judged before anything is copied.
        manager->setBlow(true);
        global->setIsSave(true);
        global->saveSetup();
        ASSERT_EQ(dialogs.messages().size(), 1) << value;
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("低通频率取值范围为2~20，请重新输入！"));
        EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
        // The refusal signals the property once although the back-end's value is still 5, so
        // whatever is bound to it has a reason to read it again.
        EXPECT_EQ(lowpass.count(), 1);
        EXPECT_EQ(global->lowpassFreq(), 5);
        EXPECT_FALSE(global->blow()); // nothing copied
        QString stored;
        // Table 5 still holds the empty object it was created with, so the refused save has not
        // written anything.
        EXPECT_TRUE(VarnokFile::instance()->readJson(stored, 5));
        EXPECT_EQ(stored, QStringLiteral("{}"));
    }
    // Both ends of the range are accepted. With isSave clear, the save writes the values but shows
    // no box.
    for (int value : {2, 20}) {
        VarnokTest::ScriptedDialogs dialogs;
        manager->setLowpassFreq(value);
        global->setIsSave(false);
        global->saveSetup();
        EXPECT_TRUE(dialogs.messages().isEmpty()); // silent save
        EXPECT_EQ(global->lowpassFreq(), value);
        QString stored;
        EXPECT_TRUE(VarnokFile::instance()->readJson(stored, 5));
        // Compares the stored text itself, so the space after the colon and the comma behind the
        // number are part of the expected format.
        EXPECT_TRUE(stored.contains(QStringLiteral("\"lowpassFreq\": %1,").arg(value))) << stored.toStdString();
    }
    EXPECT_EQ(ParamTest::storedTable("VarnokGlobalParaData").value("globalParameter").toObject().value("lowpassFreq"),
              20);
}

TEST(GlobalSwitches, SaveSetupRoundsAnnouncesAndStores)
{
    ParamTest::createStore();
    CGlobalParaManager *manager = CGlobalParaManager::instance();
    CGlobalParameter *global = CGlobalParameter::instance();
    // Both numbers need rounding to three decimals: 1.23456 becomes 1.235, and 9.99951 carries
    // over to 10.0.
    manager->setMaxOffsetX(1.23456);
    manager->setCircleTolUm(9.99951);
    manager->setUseBlockCutByLayer(false);

    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    // The spies are created after the manager's edits and before setIsSave(true), so they count
    // that setter and everything the save does.
    QSignalSpy offset(global, &CGlobalParameter::maxOffsetXChanged);
    QSignalSpy isSave(global, &CGlobalParameter::isSaveChanged);
    global->setIsSave(true);
    global->saveSetup();

    EXPECT_EQ(global->maxOffsetX(), 1.235);
    EXPECT_EQ(global->circleTolUm(), 10.0);
    EXPECT_EQ(offset.count(), 3); // the copy, the refresh and the rounding
    EXPECT_FALSE(global->isSave());
    // Once when the test sets the flag and once when the save clears it. The flag therefore covers
    // a single announcement and has to be set again before the next save that should be announced.
    EXPECT_EQ(isSave.count(), 2);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Information);
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 1);
    for (const VarnokTest::LoggedMessage &m : log.messages()) {
        if (m.text.contains(QStringLiteral("全局参数保存成功"))) {
            EXPECT_EQ(m.type, QtInfoMsg);
        }
    }

    const QJsonObject stored =
        ParamTest::storedTable("VarnokGlobalParaData").value("globalParameter").toObject();
    // As many entries as the manager has keys. The two run-time flags stay out of the store, so
    // the next start cannot pick up an old isSave or ctrlEnable.
    EXPECT_EQ(stored.size(), 37);
    for (const PropertyRow &row : kManagerRows)
        EXPECT_TRUE(stored.contains(row.name)) << row.name;
    EXPECT_FALSE(stored.contains("isSave"));
    EXPECT_FALSE(stored.contains("ctrlEnable"));
    // The store holds the rounded number, so rounding has to come before writing; otherwise the
    // back-end and the store would differ until the next load.
    EXPECT_EQ(stored.value("maxOffsetX").toDouble(), 1.235);
    EXPECT_FALSE(stored.value("useBlockCutByLayer").toBool());
    // The type of the stored number matters as well as its value: int keys have to be written
    // without a decimal point.
    const QJsonObject types = ParamTest::storedTypes("VarnokGlobalParaData", "globalParameter");
    EXPECT_EQ(types.value("lowpassFreq").toString(), "int");
    EXPECT_EQ(types.value("laserLagTimeUs").toString(), "int");
    EXPECT_EQ(types.value("offsetAngle").toString(), "int");
    EXPECT_EQ(types.value("maxOffsetX").toString(), "float");
    EXPECT_EQ(types.value("bootLogin").toString(), "bool");

    // Without isSave: no box and no log line.
    VarnokTest::ScriptedDialogs quiet;
    log.clear();
    // The flag was cleared by the save above and is not set again, which makes this one a silent
    // save.
    global->saveSetup();
    EXPECT_TRUE(quiet.messages().isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 0);
}

// A failed write must be reported in place of the success message, not in addition to it.
TEST(GlobalSwitches, LostSaveIsReportedNotAnnounced)
{
    ParamTest::createStore();
    // Dropping the table from outside makes the write fail while all values are still valid, so
    // saveSetup() gets past its checks and fails only at the store.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokGlobalParaData')\n"
                                     "c.commit()\n"));
    CGlobalParameter *global = CGlobalParameter::instance();
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    global->setIsSave(true);
    global->saveSetup();

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
    EXPECT_EQ(dialogs.messages().at(0).icon, QMessageBox::Warning);
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 0);
    EXPECT_EQ(log.count(QStringLiteral("参数保存失败：VarnokGlobalParaData")), 1);
    // The count above does not look at the level of the message, so the loop checks that the line
    // was logged as a warning.
    bool warned = false;
    for (const VarnokTest::LoggedMessage &m : log.messages())
        warned |= m.type == QtWarningMsg && m.text.contains(QStringLiteral("参数保存失败："));
    EXPECT_TRUE(warned);
    // Unlike after a successful save, the flag stays set, because no success has been announced
    // yet.
    EXPECT_TRUE(global->isSave());
    // The same failure seen one level lower: the function that writes the group returns false, so
    // a caller can tell that the values were not stored.
    EXPECT_FALSE(Preferences::instance()->saveGlobalParameters());
}

TEST(GlobalSwitches, LoadGlobalParametersFromTheStore)
{
    ParamTest::createStore();
    // Three cases in one section: keys with new values, a key the manager does not know, which is
    // ignored, and known keys left out, which keep what they had. That is why useBlockCutByLayer
    // is still true below.
    ASSERT_TRUE(VarnokFile::instance()->writeJson(
        QStringLiteral("{\"globalParameter\": {\"lowpassFreq\": 8, \"bootLogin\": false, \"unknown\": 1}}"), 5));
    Preferences::instance()->loadGlobalParameters();
    EXPECT_EQ(CGlobalParaManager::instance()->lowpassFreq(), 8);
    EXPECT_EQ(CGlobalParameter::instance()->lowpassFreq(), 8);
    EXPECT_FALSE(CGlobalParameter::instance()->bootLogin());
    EXPECT_TRUE(CGlobalParameter::instance()->useBlockCutByLayer());

    // A table that holds no JSON object loads nothing.
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QStringLiteral("not json"), 5));
    // Text that cannot be parsed must not act like a section full of zeros; the 8 from the load
    // before has to remain.
    Preferences::instance()->loadGlobalParameters();
    EXPECT_EQ(CGlobalParameter::instance()->lowpassFreq(), 8);
}
