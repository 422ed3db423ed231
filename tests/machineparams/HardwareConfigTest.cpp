// The hardware configuration group: manager and back-end, loading table 0 with
// its repeated ports, the checked save and the stored section.

#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// One property per line: name, type and initial value. A dash stands for a list, whose contents
// the first test compares on its own. The 28 stored properties come together with the two lists of
// port names, which exist only in the back-end.
const char *const kBackendTable = R"(
axisCtrlMode int 0
newPowerCheckMode int 0
axisCtrlAnalogVolt int 1
havePowerLight int 0
haveAxisZ bool true
haveAxisZ2 bool true
supportFlyCut bool false
haveCCDAxis bool false
haveQRCode bool false
scanCode bool false
highAndLowPowerMirror bool false
useDoubleLaser bool false
maxAnalogVolt double 10
titel QString "Varnok"
timeOutChangeOperater QString "30"
gpioInput QList<int> -
gpioOutput QList<int> -
gpioInputlevel QList<int> -
doublePlatHaveMatrialCheck bool false
rightInLeftOut bool true
enableMixCut bool false
haveAxisW bool true
plcPullMatrial bool false
checkKnifeDownUpInplace bool false
useDoubleHeadCut bool false
lengCutType int 0
returnHomeTimeOut int 30
galvoType int 0
inputIONameList QStringList -
outputIONameList QStringList -
)";

// The refresh order of a copy (and the copy order of the values).
const QStringList kSyncOrder = {
    "haveAxisZ", "haveAxisZ2", "supportFlyCut", "haveCCDAxis", "haveQRCode", "scanCode", "highAndLowPowerMirror",
    "useDoubleLaser", "axisCtrlMode", "newPowerCheckMode", "maxAnalogVolt", "axisCtrlAnalogVolt", "havePowerLight",
    "titel", "timeOutChangeOperater", "gpioInput", "gpioOutput", "gpioInputlevel", "doublePlatHaveMatrialCheck",
    "rightInLeftOut", "enableMixCut", "haveAxisW", "plcPullMatrial", "useDoubleHeadCut", "checkKnifeDownUpInplace",
    "lengCutType", "returnHomeTimeOut", "galvoType"};

QList<int> filled(int count, int value) { return QList<int>(SettingAccess::filled<int>(count, value)); }

// Overwrites the first entries and keeps the length: five nines with the head {3, -1} give {3, -1,
// 9, 9, 9}. Head entries beyond the end of the list are ignored. The list is taken by value, so
// the caller's own copy stays as it was.
QList<int> withHead(QList<int> list, const QList<int> &head)
{
    for (int i = 0; i < head.size() && i < list.size(); ++i)
        list[i] = head.at(i);
    return list;
}

QJsonArray toArray(const QList<int> &list)
{
    QJsonArray array;
    for (int v : list)
        array.append(v);
    return array;
}

// Replaces all of table 0 with a document that holds just this section, so keys stored by an
// earlier call are gone. Nothing is loaded until hardwareConfigInit() is called.
void storeHardware(const QJsonObject &section)
{
    const QJsonObject document{{"hardwareConfig", section}};
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(document).toJson()), 0));
}

} // namespace

TEST(HardwareConfig, FreshObjectsAndNames)
{
    CHardwareConfig config;
    ParamTest::expectPropertyTable(config, QString::fromLatin1(kBackendTable));
    // A new back-end has one entry for each port name, 31 inputs and 21 outputs. A -1 means that
    // no port is assigned; the levels start at 1.
    EXPECT_EQ(config.gpioInput(), filled(31, -1));
    EXPECT_EQ(config.gpioInputlevel(), filled(31, 1));
    EXPECT_EQ(config.gpioOutput(), filled(21, -1));
    EXPECT_EQ(config.inputIONameList(),
              QStringList({"开始", "停止", "安全光栅", "安全门", "急停", "真空吸附到位", "吸附触发信号", "激光器报警",
                           "PLC拉料完成", "水箱报警", "气压报警", "有料信号", "有料信号2", "左启动", "右启动", "左光栅",
                           "右光栅", "左触发", "右触发", "裁料检测", "裁料检测2", "左吸附到位", "右吸附到位",
                           "左上料完成", "右上料完成", "左下料完成", "右下料完成", "手动拉料", "驱动器复位", "打标到位",
                           "切割到位"}));
    EXPECT_EQ(config.outputIONameList(),
              QStringList({"红灯", "黄灯", "绿灯", "蜂鸣器", "真空吸附", "吹气", "吸盘", "吸盘2", "裁刀", "裁刀2", "PLC电机",
                           "功率测量", "压棍", "左上料", "右上料", "左下料", "右下料", "左吸附", "右吸附", "切割完成",
                           "光路切换"}));

    // The manager: the 28 stored keys in load order, the maps with their reserves.
    CHardwareConfigManager manager;
    const QStringList loadOrder = {
        "axisCtrlMode", "newPowerCheckMode", "axisCtrlAnalogVolt", "havePowerLight", "haveAxisZ", "haveAxisZ2",
        "supportFlyCut", "haveCCDAxis", "haveQRCode", "scanCode", "highAndLowPowerMirror", "useDoubleLaser",
        "maxAnalogVolt", "titel", "timeOutChangeOperater", "gpioInput", "gpioOutput", "gpioInputlevel",
        "doublePlatHaveMatrialCheck", "rightInLeftOut", "enableMixCut", "haveAxisW", "plcPullMatrial",
        "useDoubleHeadCut", "checkKnifeDownUpInplace", "lengCutType", "returnHomeTimeOut", "galvoType"};
    const QMetaObject *mo = manager.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 28);
    for (int i = 0; i < 28; ++i) {
        const QByteArray name = mo->property(mo->propertyOffset() + i).name();
        EXPECT_EQ(QString::fromLatin1(name), loadOrder.at(i));
        // The port maps are left out here because their lengths differ between the two classes;
        // they are compared below.
        if (!name.startsWith("gpio"))
            EXPECT_EQ(manager.property(name), config.property(name)) << name.constData() << " default";
    }
    // The manager's maps are longer than the lists of names: 51 = 31 + 20 spare inputs and 36 = 21
    // + 15 spare outputs. The stored section has the manager's lengths.
    EXPECT_EQ(manager.gpioInput(), filled(51, -1));
    EXPECT_EQ(manager.gpioInputlevel(), filled(51, 1));
    EXPECT_EQ(manager.gpioOutput(), filled(36, -1));
}

TEST(HardwareConfig, CopyRefreshesAllInOrder)
{
    CHardwareConfig *config = CHardwareConfig::instance();
    // This first copy lengthens the back-end's lists from 31 and 21 entries to 51 and 36. It has
    // to happen before the recorder is created, or the changed lists would add signals of their
    // own to the recorded order.
    config->syncFromParaManager(); // the lists take the manager's lengths
    EXPECT_EQ(config->gpioInput().size(), 51);
    EXPECT_EQ(config->gpioOutput().size(), 36);
    EXPECT_EQ(config->gpioInputlevel().size(), 51);

    ParamTest::SignalOrder order(config);
    config->syncFromParaManager(); // nothing differs
    EXPECT_EQ(order.names, kSyncOrder);

    // A changed value signals in its place of the copy, then the full refresh.
    CHardwareConfigManager::instance()->setGalvoType(1);
    CHardwareConfigManager::instance()->setTitel(QStringLiteral("Line 3"));
    order.names.clear();
    config->syncFromParaManager();
    // The edits were made with galvoType first, but titel is signalled first, since the copy
    // follows its own fixed order and not the order of the edits. Both names then appear a second
    // time in the refresh of all 28.
    EXPECT_EQ(order.names, QStringList({"titel", "galvoType"}) + kSyncOrder);
    EXPECT_EQ(config->titel(), QStringLiteral("Line 3"));
    EXPECT_EQ(config->inputIONameList().size(), 31); // never copied
}

// Table 0 through hardwareConfigInit: repeated ports dropped from what loads,
// list lengths never exceeded, the stored text unchanged.
TEST(HardwareConfig, LoadingTable)
{
    ParamTest::createStore();
    CHardwareConfigManager *manager = CHardwareConfigManager::instance();
    CHardwareConfig *config = CHardwareConfig::instance();
    // The first use of a port stays and each later one becomes -1: in {3, -1, 3, 5, 3} the second
    // and third 3 are dropped, the 5 stays. An entry of -1 is no port and may be repeated.
    // Positions never shift, because the index of an entry decides which signal it belongs to.
    const struct {
        QList<int> stored;
        QList<int> loaded; // head of the 51 entries; the rest as before
    } rows[] = {
        {{3, -1, 3, 5, 3}, {3, -1, -1, 5, -1}},
        {{3, 5, 3, -1, 5}, {3, 5, -1, -1, -1}},
        {{-1, -1}, {-1, -1}},
        {{}, {}},
    };
    for (const auto &row : rows) {
        // The filler 9 shows which entries the load left alone. It is itself repeated in many
        // places and stays so, which means repeats are removed from the loaded document only and
        // not from the manager's own list.
        const QList<int> before = filled(51, 9);
        manager->setGpioInput(before);
        storeHardware({{"gpioInput", toArray(row.stored)}});
        Preferences::instance()->hardwareConfigInit();
        EXPECT_EQ(manager->gpioInput(), withHead(before, row.loaded)) << row.stored.size();
        EXPECT_EQ(config->gpioInput(), manager->gpioInput());
    }

    // 31 stored entries leave the reserves; 60 write the 51 and nothing beyond.
    QList<int> distinct;
    for (int i = 0; i < 60; ++i)
        distinct << 100 + i;
    manager->setGpioInput(filled(51, 7));
    // Sixty equal levels load as zeros without any becoming -1: the rule about repeats is for
    // ports, while many inputs may share one level.
    storeHardware({{"gpioInput", toArray(distinct.mid(0, 31))}, {"gpioInputlevel", toArray(filled(60, 0))}});
    // Created after the list was filled with sevens, so it counts only the signals of the load.
    NotifyCounter counter(manager);
    Preferences::instance()->hardwareConfigInit();
    EXPECT_EQ(manager->gpioInput(), distinct.mid(0, 31) + filled(20, 7));
    EXPECT_EQ(manager->gpioInputlevel(), filled(51, 0));
    EXPECT_EQ(counter.count("gpioInput"), 31);      // one signal per element
    EXPECT_EQ(counter.count("gpioInputlevel"), 51); // never past the list
    EXPECT_EQ(counter.count("titel"), 0);           // texts load silently

    storeHardware({{"gpioOutput", toArray(distinct)}, {"titel", "Press 7"}, {"returnHomeTimeOut", 45}});
    Preferences::instance()->hardwareConfigInit();
    // The 60 stored values are cut to the 36 entries the output map has. The store cannot make a
    // map longer.
    EXPECT_EQ(manager->gpioOutput(), distinct.mid(0, 36));
    EXPECT_EQ(config->gpioOutput().size(), 36);
    EXPECT_EQ(config->titel(), QStringLiteral("Press 7"));
    EXPECT_EQ(config->returnHomeTimeOut(), 45);

    // A section without the title keeps it; the stored repeats stay in the store.
    storeHardware({{"gpioInput", QJsonArray{2, 2}}});
    // The title is missing from this section and keeps its last loaded value; it does not become
    // an empty text.
    Preferences::instance()->hardwareConfigInit();
    EXPECT_EQ(config->titel(), QStringLiteral("Press 7"));
    EXPECT_EQ(config->gpioInput().mid(0, 2), (QList<int>{2, -1}));
    // Loading cleans its own copy of the document. The table keeps both 2s until somebody saves.
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokHardwareParaData")).value("hardwareConfig").toObject().value("gpioInput"),
              QJsonValue(QJsonArray{2, 2}));

    // A table without the section changes nothing.
    NotifyCounter untouched(config);
    // With the section missing altogether, not even the refresh signals are sent, unlike a copy in
    // which nothing differs.
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QStringLiteral("{\"other\": 1}"), 0));
    Preferences::instance()->hardwareConfigInit();
    EXPECT_EQ(untouched.total(), 0);
}

TEST(HardwareConfig, RemoveDuplicatePortsOnlyTouchesTheNamedMap)
{
    // The document has a repeated port, a repeated text, repeated -1 entries, a list under another
    // key with equal values, and a gpioOutput that is no list. Only repeats in the named list may
    // change.
    QJsonObject document{{"hardwareConfig", QJsonObject{{"gpioInput", QJsonArray{4, 4, -1, -1, "x", "x"}},
                                                        {"gpioInputlevel", QJsonArray{1, 1}},
                                                        {"gpioOutput", "none"}}},
                         {"other", QJsonArray{4, 4}}};
    CHardwareConfig::removeDuplicatePorts(document, QStringLiteral("gpioInput"));
    CHardwareConfig::removeDuplicatePorts(document, QStringLiteral("gpioOutput"));
    const QJsonObject section = document.value("hardwareConfig").toObject();
    // Repeats are found for any JSON value, so the second "x" is replaced like the second 4. The
    // array keeps its six entries.
    EXPECT_EQ(section.value("gpioInput"), QJsonValue(QJsonArray{4, -1, -1, -1, "x", -1}));
    EXPECT_EQ(section.value("gpioInputlevel"), QJsonValue(QJsonArray{1, 1}));
    EXPECT_EQ(section.value("gpioOutput"), QJsonValue("none")); // not a map: left as it is
    EXPECT_EQ(document.value("other"), QJsonValue(QJsonArray{4, 4}));

    // A document without the section has to stay empty; creating the section on the way would make
    // the loader see one that was never stored.
    QJsonObject empty;
    CHardwareConfig::removeDuplicatePorts(empty, QStringLiteral("gpioInput"));
    EXPECT_TRUE(empty.isEmpty());

    // A huge stored map (one port over and over, 3 and 3.0 alike) is cleaned in one pass.
    QJsonArray huge{3.0};
    // Odd positions hold 3, even ones i % 7, so the values run 3, 3, 2, 3, 4, 3, 6, 3, 1 and so
    // on. Comparing every pair in a list this long would take about twenty thousand million
    // comparisons, which is why the values already seen have to be looked up and not searched for.
    for (int i = 1; i < 200000; ++i)
        huge.append(i % 2 ? QJsonValue(3) : QJsonValue(-0.0 + i % 7));
    QJsonObject big{{"hardwareConfig", QJsonObject{{"gpioInput", huge}}}};
    CHardwareConfig::removeDuplicatePorts(big, QStringLiteral("gpioInput"));
    const QJsonArray cleaned = big.value("hardwareConfig").toObject().value("gpioInput").toArray();
    ASSERT_EQ(cleaned.size(), 200000);
    EXPECT_EQ(cleaned.at(0), QJsonValue(3));
    EXPECT_EQ(cleaned.at(2), QJsonValue(2));
    EXPECT_EQ(cleaned.at(7), QJsonValue(-1));  // 3 again
    EXPECT_EQ(cleaned.at(14), QJsonValue(0));  // first 0
    EXPECT_EQ(cleaned.at(28), QJsonValue(-1)); // 0 again
    // Counts the entries that are still ports. One of each distinct value has to be left, whatever
    // the length of the list.
    int kept = 0;
    for (const QJsonValue &v : cleaned)
        kept += v != QJsonValue(-1);
    EXPECT_EQ(kept, 7); // 3, 2, 4, 6, 1, 5, 0
}

// The rows run on the shared objects one after another, so each compares with the state the row
// before it left and not with fixed initial values.
TEST(HardwareConfig, SaveSetupChecks)
{
    ParamTest::createStore();
    CHardwareConfigManager *manager = CHardwareConfigManager::instance();
    CHardwareConfig *config = CHardwareConfig::instance();
    const QString tooHigh = QStringLiteral("模拟量最大值不能超过10.0V！");
    // Both voltage limits are accepted themselves: 10 and -10 pass, 10.01 does not. For the homing
    // time, 30 is the smallest accepted value. In the row {11, 5} both are wrong and only the
    // voltage text appears, so that check comes first and ends the save.
    const struct {
        double volt;
        int homeTimeOut;
        QString text; // empty: accepted
    } rows[] = {
        {10.5, 30, tooHigh},
        {-10.5, 30, QStringLiteral("模拟量最大值不能小于-10.0V！")},
        {10.01, 30, tooHigh},
        {5, 29, QStringLiteral("回零等待时间过小，请重新输入！")},
        {11, 5, tooHigh}, // the analog text only
        {10, 30, QString()},
        {-10, 30, QString()},
        {7.12345, 31, QString()},
    };
    for (const auto &row : rows) {
        manager->setMaxAnalogVolt(row.volt);
        manager->setReturnHomeTimeOut(row.homeTimeOut);
        // Flipped against the back-end in every row, so the flag shows whether the copy took
        // place: unchanged after a refused save, changed after an accepted one.
        manager->setScanCode(!config->scanCode());
        QString before;
        // The text before the save is kept for comparison, because after the first accepted row
        // the table is no longer in its initial state.
        VarnokFile::instance()->readJson(before, 0);
        const double voltBefore = config->maxAnalogVolt();
        const bool scanBefore = config->scanCode();

        VarnokTest::ScriptedDialogs dialogs;
        VarnokTest::MessageCapture log;
        QSignalSpy volt(config, &CHardwareConfig::maxAnalogVoltChanged);
        config->saveSetup();
        ASSERT_EQ(dialogs.messages().size(), 1) << row.volt;
        const KInteraction::MessageRequest box = dialogs.messages().at(0);
        if (!row.text.isEmpty()) {
            EXPECT_EQ(box.text, row.text);
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QString after;
            VarnokFile::instance()->readJson(after, 0);
            // Comparing the whole text shows that a refused save wrote nothing at all, not even
            // the fields that were valid.
            EXPECT_EQ(after, before);
            EXPECT_EQ(config->maxAnalogVolt(), voltBefore);
            EXPECT_EQ(config->scanCode(), scanBefore);
            EXPECT_EQ(log.count(QStringLiteral("硬件配置参数保存成功")), 0);
            continue;
        }
        EXPECT_EQ(box.text, QStringLiteral("保存成功"));
        EXPECT_EQ(box.timeoutMs, 1200);
        EXPECT_EQ(log.count(QStringLiteral("硬件配置参数保存成功")), 1); // on every save
        EXPECT_EQ(config->scanCode(), !scanBefore);
        // At least one and not an exact number, because the count depends on the row: the refresh
        // always signals, while a value that differs from the one before signals in the copy as
        // well.
        EXPECT_GE(volt.count(), 1);
    }
    // From the last accepted row: 7.12345 rounded to three decimals. The store has to hold the
    // same rounded number, so the rounding comes before the write.
    EXPECT_EQ(config->maxAnalogVolt(), 7.123);
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokHardwareParaData")).value("hardwareConfig").toObject();
    EXPECT_EQ(stored.value("maxAnalogVolt").toDouble(), 7.123);
    EXPECT_EQ(stored.value("returnHomeTimeOut").toInt(), 31);

    // The stored text, typed by Python's json module.
    const QJsonObject types = ParamTest::storedTypes(QStringLiteral("VarnokHardwareParaData"), QStringLiteral("hardwareConfig"));
    // The 28 stored keys and nothing else; the lists of port names do not go into the table.
    EXPECT_EQ(types.size(), 28);
    for (const QString &key : types.keys()) {
        const QString type = types.value(key).toString();
        // The two texts and the voltage are named here, the port maps are recognised by their
        // prefix, and for the rest the back-end's property type tells bool from int. This catches
        // a flag stored as 0 or 1 instead of true or false.
        if (key == "titel" || key == "timeOutChangeOperater")
            EXPECT_EQ(type, "str") << key.toStdString();
        else if (key.startsWith("gpio"))
            EXPECT_EQ(type, "list") << key.toStdString();
        else if (key == "maxAnalogVolt")
            EXPECT_EQ(type, "float");
        else if (config->property(key.toLatin1()).userType() == QMetaType::Bool)
            EXPECT_EQ(type, "bool") << key.toStdString();
        else
            EXPECT_EQ(type, "int") << key.toStdString();
    }
    EXPECT_FALSE(types.contains("inputIONameList"));
    // The spare entries are stored too, so the section has the manager's full lengths and not the
    // 31 and 21 of the named ports.
    EXPECT_EQ(stored.value("gpioInput").toArray().size(), 51);
    EXPECT_EQ(stored.value("gpioOutput").toArray().size(), 36);

    // A lost write: reported instead of announced.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokHardwareParaData')\n"
                                     "c.commit()\n"));
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    // The manager still holds the values of the last accepted row, so the checks pass and the
    // failure comes from the missing table.
    config->saveSetup();
    // A single box: the failure text takes the place of the success message.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
    EXPECT_EQ(log.count(QStringLiteral("参数保存失败：VarnokHardwareParaData")), 1);
    EXPECT_EQ(log.count(QStringLiteral("硬件配置参数保存成功")), 0);
}
