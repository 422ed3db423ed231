// The parameter store's start-up and saves with every group's back-end
// connected as in the program: the first start on an empty data folder, with
// a legacy file and with the simulated machine's profile, and the saves' log
// lines.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <functional>
#include <gtest/gtest.h>

using ParamTest::warnings;

namespace {

// Every table's stored text, as Python reads it: {"<table>": "<text>"}.
QJsonObject storedTexts()
{
    // Reads through a connection of its own, so it sees what the program has committed and not
    // what its objects hold in memory. One row per table is taken, the first. Table names are
    // joined into the SQL because SQLite cannot bind an identifier as a parameter.
    return ParamTest::python(QStringLiteral("import sqlite3, sys, json\n"
                                            "c = sqlite3.connect(sys.argv[1])\n"
                                            "names = [r[0] for r in c.execute(\"select name from sqlite_master where type='table'\")]\n"
                                            "print(json.dumps({n: c.execute('select jsonData from ' + n).fetchone()[0] for n in names}))\n"))
        .object();
}

} // namespace

// Two starts on one store: the first finds nothing, warns for the absent files, writes the
// defaults and returns true; the second finds the tables and returns false. The row edited between
// the two starts shows which source the second start reads.
TEST(Preferences, FirstStartOnAnEmptyDataFolder)
{
    // Has to exist before startUp, or the warnings of the first start would go uncaught.
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(Preferences::instance()->startUp());

    const QStringList lines = warnings(log);
    // The order matters: warning i is compared with name i, so the list follows the order in which
    // the start-up tries the files.
    const QStringList files = {"HardwareConfig.json", "DeviceParameter.json", "UserParaConfig.json", "CapParameter.json",
                               "DualPlatformParameter.json", "GlobalParameter.json", "FlyCutParameter.json"};
    // An ASSERT and not an EXPECT, because the loop below indexes up to 6 and a shorter list would
    // be read past its end.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(lines.at(i).contains(files.at(i))) << lines.at(i).toStdString();
        EXPECT_TRUE(lines.at(i).contains("No such file or directory")) << lines.at(i).toStdString();
    }

    // Seven tables from the objects' defaults, in the indented form.
    const QJsonObject texts = storedTexts();
    ASSERT_EQ(texts.size(), 7);
    // The expected layout: a table number as VarnokFile::tableName takes it, and the top-level
    // keys of that table's JSON. A table may hold several groups, such as the five device sections
    // in table 1.
    const struct {
        int table;
        QStringList sections;
    } rows[] = {
        {0, {"hardwareConfig"}},
        {1, {"cameraParameter", "galvoParameter", "laserParameter", "motorParameter", "platformParameter"}},
        {2, {"galvoCalib", "powerCheck", "userParaConfig"}},
        {3, {"CapParameter"}},
        {4, {"DualPlatformParameter"}},
        {5, {"globalParameter"}},
        {6, {"flyCutParameter", "fly2DCutParameter"}},
    };
    for (const auto &row : rows) {
        const QString text = texts.value(VarnokFile::tableName(row.table)).toString();
        // A line break and four spaces after the brace are what Qt's indented JSON writes; the
        // compact form would start with {" directly.
        EXPECT_TRUE(text.startsWith("{\n    \"")) << row.table;
        QStringList keys = QJsonDocument::fromJson(text.toUtf8()).object().keys();
        QStringList expected = row.sections;
        // Both lists are sorted so that the order in the rows does not matter. Row 6 needs it: it
        // names flyCutParameter first, while fly2DCutParameter sorts before it because '2' comes
        // before 'C'.
        keys.sort();
        expected.sort();
        EXPECT_EQ(keys, expected) << row.table;
        for (const QString &key : keys)
            EXPECT_FALSE(QJsonDocument::fromJson(text.toUtf8()).object().value(key).toObject().isEmpty()) << key.toStdString();
    }
    // These are the array sizes in the stored text. The list in memory is checked separately below
    // and is longer after the load: 51 inputs against the 31 stored here.
    const QJsonObject hardware = ParamTest::storedTable("VarnokHardwareParaData").value("hardwareConfig").toObject();
    EXPECT_EQ(hardware.value("gpioInput").toArray().size(), 31);
    EXPECT_EQ(hardware.value("gpioOutput").toArray().size(), 21);
    EXPECT_EQ(hardware.value("gpioInputlevel").toArray().size(), 31);

    // loadAll read them back: the hardware back-end now has the manager's lists.
    EXPECT_EQ(CHardwareConfig::instance()->gpioInput().size(), 51);

    // A second start creates nothing and loads what the store holds.
    ParamTest::python(QStringLiteral("import sqlite3, sys, json\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('update VarnokGlobalParaData set jsonData = ?', "
                                     "(json.dumps({'globalParameter': {'lowpassFreq': 12}}),))\n"
                                     "c.commit()\n"));
    // Drops the seven warnings of the first start, so the emptiness check below speaks for the
    // second start alone.
    log.clear();
    EXPECT_FALSE(Preferences::instance()->startUp());
    EXPECT_TRUE(warnings(log).isEmpty()) << warnings(log).join('\n').toStdString();
    // 12 was written straight into the table behind the program's back, so it can only have come
    // from reading the store again.
    EXPECT_EQ(CGlobalParameter::instance()->lowpassFreq(), 12);
    // Compares the whole text with the one taken after the first start: a second start must not
    // rewrite a table that exists.
    EXPECT_EQ(storedTexts().value("VarnokHardwareParaData"), texts.value("VarnokHardwareParaData"));
}

// One group comes from a file and the other six fall back to defaults. A key the file leaves out
// must keep its default in memory, and the stored text must not gain it.
TEST(Preferences, FirstStartWithALegacyFile)
{
    VarnokTest::writeFile("GlobalParameter.json", R"({"globalParameter": {"lowpassFreq": 8}})");
    VarnokTest::MessageCapture log;
    Preferences::instance()->startUp();
    // Seven groups less the one whose file is present.
    EXPECT_EQ(warnings(log).size(), 6);
    // The file's single line comes back indented and with a closing line break, so the text is
    // written anew and not copied byte for byte. It still holds the one key.
    EXPECT_EQ(ParamTest::python(QStringLiteral("import sqlite3, sys, json\n"
                                               "c = sqlite3.connect(sys.argv[1])\n"
                                               "print(json.dumps(c.execute('select jsonData from VarnokGlobalParaData').fetchone()))\n"))
                  .array()
                  .at(0)
                  .toString(),
              QStringLiteral("{\n    \"globalParameter\": {\n        \"lowpassFreq\": 8\n    }\n}\n"));

    // A fresh object that has loaded nothing serves as the reference for the defaults.
    CGlobalParameter defaults;
    CGlobalParameter *global = CGlobalParameter::instance();
    EXPECT_EQ(global->lowpassFreq(), 8);
    const QMetaObject *mo = global->metaObject();
    // Starting at propertyOffset leaves out properties inherited from base classes, such as
    // QObject's objectName. A property added to the class later is covered without a change here.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const char *name = mo->property(i).name();
        if (QByteArray(name) != "lowpassFreq")
            EXPECT_EQ(global->property(name), defaults.property(name)) << name;
    }
}

// The simulated machine's profile (tools/simprofile) as the first start reads
// it from the data folder: a 600 x 400 mm platform of one axis pair, the four
// lamps on outputs 0 to 3, the emergency stop on input 9 and the safety door on
// input 10 (both watched), the UV12 laser on COM1.
TEST(Preferences, FirstStartWithTheSimulatedProfile)
{
    const QDir profile(QStringLiteral(SIM_PROFILE_DIR));
    const QStringList files = profile.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(files.size(), 3);
    // The bare name as target puts the copy in the current directory. QFile::copy does not
    // overwrite, so a file of that name already there fails the test.
    for (const QString &name : files)
        ASSERT_TRUE(QFile::copy(profile.filePath(name), name)) << name.toStdString();
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(Preferences::instance()->startUp());
    // Groups without a file in the profile may still warn, so the log is filtered by name instead
    // of being expected empty.
    for (const QString &name : files) // each was read, none reported as unreadable
        EXPECT_TRUE(warnings(log).filter(name).isEmpty()) << warnings(log).join('\n').toStdString();

    CHardwareConfig *hw = CHardwareConfig::instance();
    EXPECT_EQ(hw->axisCtrlMode(), 0);
    EXPECT_FALSE(hw->useDoubleLaser());
    // The index is the signal and the value its port, with -1 for a signal that is not wired.
    // Counting the -1 entries shows that no signal beyond the four named is assigned. It also
    // rules out an empty list, where value(0) would give 0 as well.
    const QList<int> outputs = hw->gpioOutput();
    EXPECT_EQ(outputs.value(0), 0);  // red
    EXPECT_EQ(outputs.value(1), 1);  // yellow
    EXPECT_EQ(outputs.value(2), 2);  // green
    EXPECT_EQ(outputs.value(19), 3); // cut finished
    EXPECT_EQ(outputs.count(-1), outputs.size() - 4);
    const QList<int> inputs = hw->gpioInput();
    EXPECT_EQ(inputs.value(3), 10); // safety door
    EXPECT_EQ(inputs.value(4), 9);  // emergency stop
    EXPECT_EQ(inputs.count(-1), inputs.size() - 2);

    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    EXPECT_EQ(platform->cutRangeLeft(), 0.0);
    EXPECT_EQ(platform->cutRangeRight(), 600.0);
    EXPECT_EQ(platform->cutRangeBottom(), 0.0);
    EXPECT_EQ(platform->cutRangeTop(), 400.0);
    EXPECT_EQ(MotorSettingParameter::instance()->measurePrecisionX(), 1000.0);
    EXPECT_EQ(MotorSettingParameter::instance()->measurePrecisionY(), 1000.0);
    EXPECT_EQ(LaserSettingParameter::instance()->laserType(), 2);
    EXPECT_EQ(LaserSettingParameter::instance()->laserPort(), 1);
    EXPECT_TRUE(CGlobalParameter::instance()->bootLogin());
    EXPECT_TRUE(CGlobalParameter::instance()->haveEmergencyStop());
    EXPECT_TRUE(CGlobalParameter::instance()->safetyDoorCheck());
}

// Each row is saved once with its flag off, then twice with it on. A flagged group logs 0 lines,
// then 1, because the first of the two saves clears the flag. The hardware group has no flag and
// logs 1, then 3.
TEST(Preferences, SaveLogLines)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    const struct {
        const char *line;
        std::function<bool()> save;
        std::function<void(bool)> setFlag; // empty: logged on every save
        std::function<bool()> flag;
    } rows[] = {
        {"设备参数保存成功", [=] { return preferences->saveDeviceParameters(); },
         [](bool v) { GalvoSettingParameter::instance()->setIsSave(v); },
         [] { return GalvoSettingParameter::instance()->isSave(); }},
        {"硬件配置参数保存成功", [=] { return preferences->saveHardwareConfig(); }, {}, {}},
        {"用户配置参数保存成功", [=] { return preferences->saveUserParaConfig(); },
         [](bool v) { CUserParaConfig::instance()->setIsSave(v); }, [] { return CUserParaConfig::instance()->isSave(); }},
        {"卷料参数保存成功", [=] { return preferences->saveCapParameters(); },
         [](bool v) { CapPara::instance()->setIsSave(v); }, [] { return CapPara::instance()->isSave(); }},
        {"双平台参数保存成功", [=] { return preferences->saveDualPlatformParameters(); },
         [](bool v) { DualPlatAutoProcess::instance()->setIsSave(v); },
         [] { return DualPlatAutoProcess::instance()->isSave(); }},
        {"全局参数保存成功", [=] { return preferences->saveGlobalParameters(); },
         [](bool v) { CGlobalParameter::instance()->setIsSave(v); }, [] { return CGlobalParameter::instance()->isSave(); }},
        {"飞行参数保存成功", [=] { return preferences->saveFlyParameters(); },
         [](bool v) { Fly2DCutPara::instance()->setIsSave(v); }, [] { return Fly2DCutPara::instance()->isSave(); }},
    };
    for (const auto &row : rows) {
        const QString line = QString::fromUtf8(row.line);
        // A new capture for each row, so the counts start from zero and lines of earlier groups do
        // not add to them.
        VarnokTest::MessageCapture log;
        // An empty std::function tests false; calling it would throw, hence the check before each
        // use.
        if (row.setFlag)
            row.setFlag(false);
        ASSERT_TRUE(row.save()) << row.line;
        EXPECT_EQ(log.count(line), row.setFlag ? 0 : 1) << row.line;
        if (row.setFlag)
            row.setFlag(true);
        ASSERT_TRUE(row.save());
        ASSERT_TRUE(row.save());
        EXPECT_EQ(log.count(line), row.setFlag ? 1 : 3) << row.line;
        if (row.flag)
            EXPECT_FALSE(row.flag()) << row.line;
        for (const VarnokTest::LoggedMessage &m : log.messages())
            if (m.text == line)
                EXPECT_EQ(m.type, QtInfoMsg);
    }
    // The fly table has two sections, and the flag used above belongs to the Fly2DCutPara one.
    // This shows that the same save also writes the other section.
    EXPECT_FALSE(ParamTest::storedTable("VarnokFlyCutParaData").value("flyCutParameter").toObject().isEmpty());
}
