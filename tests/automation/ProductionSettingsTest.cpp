// The coil and two-platform settings: their properties, the copy from their
// managers, rounding, the stored sections and saving.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/VarnokFile.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// One property per row: name, type and the value a new object starts with. The 59 rows are the 53
// values copied from the manager plus six that the copy leaves alone; a new property needs a row
// here, and the counts in the tests below change if it is also copied or stored.
const char *const kCapTable = R"(
coilWidth double 0
coilArea double 0
backMargin double 0
frontMargin double 0
cylinderOffDelay double 300
cylinderOnDelay double 300
knifeDownDelay double 300
knifeUpDelay double 300
blowAirDelay double 300
rotate bool false
pullOutMatrial bool false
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
coilDistance double 0
rollArea double 0
processCount int 0
processCountResidue int 0
continueMove bool false
pullOutStep double 1
enableBtnCtrl bool false
isSave bool false
)";

// Same row layout as the coil table. A dash stands where the start value is a list; the test
// checks those three separately. Of the 34 rows, 24 are stored, and the other ten, such as
// currentIndex, isSave and the lists, are not.
const char *const kDualTable = R"(
offsetX double 0
offsetY double 0
numberX int 1
numberY int 1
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
doubleOpticalGrating bool false
platUnloadOpticalGratingUseless bool false
arrayBlockSelectFinish bool false
startBlockPlat1 int 1
startBlockPlat2 int 1
resetCutBlockState bool false
useArrayLocator bool true
currentIndex int 0
isSave bool false
arrayState QStringList -
arryListIndex QList<int> -
cutArryBlockIndex QList<bool> -
enableBtnCtrl bool false
)";

// The 48 coil keys of the coil dialogs plus the three knife values.
const QStringList kCapKeys = {
    "coilWidth", "coilDistance", "cylinderOffDelay", "cylinderOnDelay", "backMargin", "frontMargin", "rotate",
    "pullOutMatrial", "knifeDownDelay", "knifeUpDelay", "blowAirDelay", "knifeLast", "coilToCoil", "useOffset",
    "detectKnife", "useLayerPara", "useSplitCompositionLaserCheck", "markSpeed", "turnCnt", "repeatCnt",
    "reduceExpand", "reduceExpandX", "reduceExpandY", "reduceExpandX2", "reduceExpandY2",
    "smallDrillRepeatCountPlus", "smallDrillSize", "useFinishCountPause", "finishCountPause", "finishFilePause",
    "capCutOnePause", "workMode", "knifeLastMatrialMode", "useOrdinateCut", "multSectionCut", "fillTypeLength",
    "markCountType", "sectionLen", "markWidthOffset", "markWidthOffset2", "markCircleDistance", "markThreeOffset",
    "markUseFill", "fillDistance", "createRepeatCount", "firstZeroX", "firstZeroY", "secondZeroX", "secondZeroY",
    "distance", "distance2"};

// The order matters, unlike in kCapKeys: the copy test compares the sequence of refresh signals
// with this list, so a key moved here must also move in the copy itself.
const QStringList kDualKeys = {
    "numberX", "numberY", "offsetX", "offsetY", "locPosAbsX1", "locPosAbsY1", "locPosAbsX2", "locPosAbsY2",
    "unLoadPosAbsX1", "unLoadPosAbsY1", "unLoadPosAbsX2", "unLoadPosAbsY2", "loadPosAbsX1", "loadPosAbsY1",
    "loadPosAbsX2", "loadPosAbsY2", "plat1ProcessCount", "plat2ProcessCount", "testMode", "usePLC",
    "useDoubleFiles", "useArrayLocator", "doubleOpticalGrating", "platUnloadOpticalGratingUseless"};

} // namespace

TEST(CoilSettings, PropertiesCopyAndStoredSection)
{
    // A local object rather than instance(), which other tests write to, so the start values are
    // checked on an object nobody has changed.
    CapPara fresh;
    ParamTest::expectPropertyTable(fresh, QString::fromLatin1(kCapTable));

    // A copy with nothing changed still refreshes each of the 53 held values once.
    CapPara *cap = CapPara::instance();
    NotifyCounter counter(cap);
    // The total of 53 holds only while manager and back-end already agree. A value that differs
    // signals once for the change and once more for the refresh.
    cap->syncFromParaManager();
    EXPECT_EQ(counter.total(), 53);
    for (const char *runtime : {"coilArea", "rollArea", "continueMove", "pullOutStep", "enableBtnCtrl", "isSave"})
        EXPECT_EQ(counter.count(runtime), 0) << runtime;

    // Three decimals on every stored decimal, integers untouched.
    CapParaManager *manager = CapParaManager::instance();
    // The first two values have more than three decimals: 10.12345 becomes 10.123 and 300.0004
    // becomes 300.0. The two counts are integers and must pass through unchanged.
    manager->setCoilWidth(10.12345);
    manager->setKnifeDownDelay(300.0004);
    manager->setSmallDrillRepeatCountPlus(3);
    manager->setFinishCountPause(12);
    cap->syncFromParaManager();
    // Drops the signals of the sync, so what is counted from here on comes from toJson() alone.
    counter.clear();
    // toJson() is not a pure read: it writes the rounded values back into the object, and each
    // value that rounding changes signals once. Only coilWidth and knifeDownDelay change, hence
    // the total of 2 below.
    const QJsonObject json = cap->toJson();
    // The 53 copied values without the two piece counters, which are taken from the manager but
    // kept out of the stored section.
    EXPECT_EQ(json.keys().size(), 51);
    for (const QString &key : kCapKeys)
        EXPECT_TRUE(json.contains(key)) << key.toStdString();
    EXPECT_EQ(json.value("coilWidth").toDouble(), 10.123);
    EXPECT_EQ(cap->coilWidth(), 10.123);
    EXPECT_EQ(json.value("knifeDownDelay").toDouble(), 300.0);
    EXPECT_EQ(json.value("smallDrillRepeatCountPlus").toInt(), 3);
    EXPECT_EQ(counter.count("coilWidth"), 1);
    EXPECT_EQ(counter.count("knifeDownDelay"), 1);
    EXPECT_EQ(counter.total(), 2);
    EXPECT_FALSE(json.contains("processCount"));
    EXPECT_FALSE(json.contains("processCountResidue"));
}

TEST(CoilSettings, SaveSetup)
{
    ParamTest::createStore();
    CapPara *cap = CapPara::instance();
    // Only the manager is changed and no sync is called. The 1234.568 found in the back-end
    // afterwards shows that saveSetup() fetches the manager's values itself before it rounds and
    // stores them.
    CapParaManager::instance()->setMarkSpeed(1234.5678);

    {
        // Without isSave: stored, nothing shown or logged.
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        cap->saveSetup();
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_EQ(log.count(QStringLiteral("卷料参数保存成功")), 0);
        EXPECT_EQ(cap->markSpeed(), 1234.568);
    }
    // The store keeps a type name for each value, and a double is recorded as "float" even when it
    // holds a whole number of decimals or none.
    const QJsonObject types = ParamTest::storedTypes(QStringLiteral("VarnokloadCapParaData"), QStringLiteral("CapParameter"));
    EXPECT_EQ(types.size(), 51);
    EXPECT_EQ(types.value("markSpeed").toString(), QStringLiteral("float"));
    EXPECT_EQ(types.value("turnCnt").toString(), QStringLiteral("int"));
    EXPECT_EQ(types.value("knifeLast").toString(), QStringLiteral("bool"));
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokloadCapParaData"))
                  .value("CapParameter").toObject().value("markSpeed").toDouble(),
              1234.568);

    // The first pair of recorders ended with the block above, so these start empty and the counts
    // below belong to the second save alone.
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    cap->setIsSave(true);
    cap->saveSetup();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(0).timeoutMs, 1200);
    EXPECT_EQ(log.count(QStringLiteral("卷料参数保存成功")), 1);
    // The flag serves one save: saveSetup() clears it, so the next save is silent unless it is set
    // again.
    EXPECT_FALSE(cap->isSave());
}

TEST(TwoPlatformSettings, PropertiesCopyAndStoredSection)
{
    DualPlatAutoProcess fresh;
    ParamTest::expectPropertyTable(fresh, QString::fromLatin1(kDualTable));
    // The lists that the table marks with a dash. A new object has a 1 by 1 grid, so one cell
    // "array" and one true; the visit order starts empty.
    EXPECT_EQ(fresh.arrayState(), QStringList{QStringLiteral("array")});
    EXPECT_EQ(fresh.cutArryBlockIndex(), QList<bool>{true});
    EXPECT_TRUE(fresh.arryListIndex().isEmpty());

    const QJsonObject json = fresh.toJson();
    EXPECT_EQ(json.keys().size(), 24);
    for (const QString &key : kDualKeys) {
        const QJsonValue v = json.value(key);
        // Only these three start as 1 or true. Either JSON form is accepted, so this loop checks
        // the value but not whether it is stored as a number or a bool.
        if (key == "numberX" || key == "numberY" || key == "useArrayLocator")
            EXPECT_TRUE(v == QJsonValue(1) || v == QJsonValue(true)) << key.toStdString();
        else
            EXPECT_TRUE(v == QJsonValue(0) || v == QJsonValue(false)) << key.toStdString();
    }

    // The copy: changed values signal, then all 24 again in the order of the keys.
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // The expected sequence has exactly these two names in front, which requires manager and
    // production to agree on the other 22 values beforehand. A further difference would add its
    // name before the 24 refreshes.
    CDualPlatformParaManager::instance()->setOffsetX(10.12345);
    CDualPlatformParaManager::instance()->setUsePLC(true);
    ParamTest::SignalOrder order(dual);
    dual->syncFromParaManager();
    // The changed two first, then all 24 in the order of the keys.
    EXPECT_EQ(order.names, QStringList({"offsetX", "usePLC"}) + kDualKeys);

    // Attached after the sync, so it sees only the signals of toJson(). The one offsetX signal
    // shows that the sync had kept 10.12345 and that the rounding happens here.
    NotifyCounter counter(dual);
    dual->toJson();
    EXPECT_EQ(dual->offsetX(), 10.123);
    EXPECT_EQ(counter.count("offsetX"), 1);
    counter.clear();
    dual->toJson(); // already three decimals: no signal
    EXPECT_EQ(counter.total(), 0);
}

// Unlike the coil group, the box appears whether or not isSave is set; the flag decides only about
// the log line. It is cleared in both rounds.
TEST(TwoPlatformSettings, SaveSetupAlwaysConfirms)
{
    ParamTest::createStore();
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // Set in the manager only. Finding 3 in the store at the end shows that saveSetup() takes the
    // manager's values first.
    CDualPlatformParaManager::instance()->setNumberX(3);
    for (bool isSave : {false, true}) {
        // New recorders in each round, so one message means one box per save and not one for both.
        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        dual->setIsSave(isSave);
        dual->saveSetup();
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
        EXPECT_EQ(log.count(QStringLiteral("双平台参数保存成功")), isSave ? 1 : 0);
        EXPECT_FALSE(dual->isSave());
    }
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDualPlatformParaData"))
                  .value("DualPlatformParameter").toObject().value("numberX"),
              QJsonValue(3));
}
