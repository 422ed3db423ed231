// The parameter groups as a whole: the first run on a data folder, loading
// every table, the save log lines, the layer parameter set files and the
// translators.

#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "flycut/Fly2DCutPara.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/JQFile.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSqlQuery>

#include <functional>
#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

namespace {

// Every table's stored text, as Python reads it: {"<table>": "<text>"}.
QJsonObject storedTexts()
{
    return ParamTest::python(QStringLiteral("import sqlite3, sys, json\n"
                                            "c = sqlite3.connect(sys.argv[1])\n"
                                            "names = [r[0] for r in c.execute(\"select name from sqlite_master where type='table'\")]\n"
                                            "print(json.dumps({n: c.execute('select jsonData from ' + n).fetchone()[0] for n in names}))\n"))
        .object();
}

// The store's tables dropped on the opener's connection, so the next
// createDefaultTables finds a new store.
void dropAllTables()
{
    for (int i = 0; i < JQFile::TableCount; ++i)
        QSqlQuery(QStringLiteral("drop table if exists ") + JQFile::tableName(i));
}

QJsonObject readTable(int index)
{
    QString text;
    JQFile::instance()->readJson(text, index);
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QStringList warnings(const VarnokTest::MessageCapture &log)
{
    QStringList lines;
    for (const VarnokTest::LoggedMessage &m : log.messages())
        if (m.type == QtWarningMsg)
            lines << m.text;
    return lines;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the test's root folder (the working folder and beside it).
QStringList filesBelowRoot()
{
    QStringList files;
    QDirIterator it(VarnokTest::rootDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

const QString kSetFolder = QStringLiteral("layerParameter/");

} // namespace

TEST(Preferences, FirstStartOnAnEmptyDataFolder)
{
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(Preferences::instance()->startUp());

    const QStringList lines = warnings(log);
    const QStringList files = {"HardwareConfig.json", "DeviceParameter.json", "UserParaConfig.json", "CapParameter.json",
                               "DualPlatformParameter.json", "GlobalParameter.json", "FlyCutParameter.json"};
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(lines.at(i).contains(files.at(i))) << lines.at(i).toStdString();
        EXPECT_TRUE(lines.at(i).contains("No such file or directory")) << lines.at(i).toStdString();
    }

    // Seven tables from the objects' defaults, in the indented form.
    const QJsonObject texts = storedTexts();
    ASSERT_EQ(texts.size(), 7);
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
        const QString text = texts.value(JQFile::tableName(row.table)).toString();
        EXPECT_TRUE(text.startsWith("{\n    \"")) << row.table;
        QStringList keys = QJsonDocument::fromJson(text.toUtf8()).object().keys();
        QStringList expected = row.sections;
        keys.sort();
        expected.sort();
        EXPECT_EQ(keys, expected) << row.table;
        for (const QString &key : keys)
            EXPECT_FALSE(QJsonDocument::fromJson(text.toUtf8()).object().value(key).toObject().isEmpty()) << key.toStdString();
    }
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
    log.clear();
    EXPECT_FALSE(Preferences::instance()->startUp());
    EXPECT_TRUE(warnings(log).isEmpty()) << warnings(log).join('\n').toStdString();
    EXPECT_EQ(CGlobalParameter::instance()->lowpassFreq(), 12);
    EXPECT_EQ(storedTexts().value("VarnokHardwareParaData"), texts.value("VarnokHardwareParaData"));
}

TEST(Preferences, FirstStartWithALegacyFile)
{
    VarnokTest::writeFile("GlobalParameter.json", R"({"globalParameter": {"lowpassFreq": 8}})");
    VarnokTest::MessageCapture log;
    Preferences::instance()->startUp();
    EXPECT_EQ(warnings(log).size(), 6);
    EXPECT_EQ(ParamTest::python(QStringLiteral("import sqlite3, sys, json\n"
                                               "c = sqlite3.connect(sys.argv[1])\n"
                                               "print(json.dumps(c.execute('select jsonData from VarnokGlobalParaData').fetchone()))\n"))
                  .array()
                  .at(0)
                  .toString(),
              QStringLiteral("{\n    \"globalParameter\": {\n        \"lowpassFreq\": 8\n    }\n}\n"));

    CGlobalParameter defaults;
    CGlobalParameter *global = CGlobalParameter::instance();
    EXPECT_EQ(global->lowpassFreq(), 8);
    const QMetaObject *mo = global->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        const char *name = mo->property(i).name();
        if (QByteArray(name) != "lowpassFreq")
            EXPECT_EQ(global->property(name), defaults.property(name)) << name;
    }
}

// The simulated machine's profile (tools/simprofile) as the first start reads
// it from the data folder: a 600 x 400 mm platform of one axis pair, the four
// lamps on outputs 0 to 3, no input assigned, the UV12 laser on COM1.
TEST(Preferences, FirstStartWithTheSimulatedProfile)
{
    const QDir profile(QStringLiteral(SIM_PROFILE_DIR));
    const QStringList files = profile.entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(files.size(), 3);
    for (const QString &name : files)
        ASSERT_TRUE(QFile::copy(profile.filePath(name), name)) << name.toStdString();
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(Preferences::instance()->startUp());
    for (const QString &name : files) // each was read, none reported as unreadable
        EXPECT_TRUE(warnings(log).filter(name).isEmpty()) << warnings(log).join('\n').toStdString();

    CHardwareConfig *hw = CHardwareConfig::instance();
    EXPECT_EQ(hw->axisCtrlMode(), 0);
    EXPECT_FALSE(hw->useDoubleLaser());
    const QList<int> outputs = hw->gpioOutput();
    EXPECT_EQ(outputs.value(0), 0);  // red
    EXPECT_EQ(outputs.value(1), 1);  // yellow
    EXPECT_EQ(outputs.value(2), 2);  // green
    EXPECT_EQ(outputs.value(19), 3); // cut finished
    EXPECT_EQ(outputs.count(-1), outputs.size() - 4);
    for (int port : hw->gpioInput())
        EXPECT_EQ(port, -1);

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
}

// A legacy file that does not hold a JSON object is reported with the parser's
// error and the table takes the objects' values instead of an empty object.
TEST(Preferences, UnreadableLegacyFile)
{
    JQFile::instance()->openDatabase();
    const struct {
        QByteArray text;
        QString error; // fragment of the logged reason
    } rows[] = {
        {R"({"hardwareConfig": {)", QStringLiteral("unterminated object")},
        {"", QStringLiteral("illegal value")},
        {"[1, 2]", QStringLiteral("not a JSON object")},
        {QByteArray("\xff\xfe\x00garbage", 10), QString()},
    };
    for (const auto &row : rows) {
        dropAllTables();
        ASSERT_TRUE(readTable(0).isEmpty());
        VarnokTest::writeFile("HardwareConfig.json", row.text);
        VarnokTest::MessageCapture log;
        Preferences::instance()->createDefaultTables();
        const QStringList lines = warnings(log).filter(QStringLiteral("HardwareConfig.json解析失败："));
        ASSERT_EQ(lines.size(), 1) << row.text.constData() << warnings(log).join('\n').toStdString();
        EXPECT_TRUE(lines.at(0).contains(row.error)) << lines.at(0).toStdString();
        EXPECT_TRUE(lines.at(0).endsWith(QLatin1Char(')'))) << lines.at(0).toStdString();
        const QJsonObject hardware = readTable(0).value("hardwareConfig").toObject();
        EXPECT_EQ(hardware.size(), 28);
        EXPECT_EQ(hardware.value("gpioInput").toArray().size(), 31);
        EXPECT_EQ(hardware.value("gpioOutput").toArray().size(), 21);
        EXPECT_EQ(hardware.value("gpioInputlevel").toArray().size(), 31);
    }
}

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
        VarnokTest::MessageCapture log;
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
    EXPECT_FALSE(ParamTest::storedTable("VarnokFlyCutParaData").value("flyCutParameter").toObject().isEmpty());
}

TEST(Preferences, LayerSetFiles)
{
    LayerParameter *layers = LayerParameter::instance();
    CLayerParaManager *manager = CLayerParaManager::instance();
    Preferences *preferences = Preferences::instance();

    // Without the default set the first save creates it, whatever cutFileName says.
    layers->setCutFileName(QStringLiteral("A"));
    layers->setIsSave(true);
    QList<int> power = layers->power();
    power[1] = 61;
    layers->setPower(power);
    {
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(preferences->saveLayerParameters());
        EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 1);
    }
    EXPECT_FALSE(layers->isSave());
    EXPECT_FALSE(QFile::exists(kSetFolder + "A.json"));
    const QByteArray defaults = readAll(kSetFolder + "layerParameter.json");
    const QJsonObject stored = QJsonDocument::fromJson(defaults).object().value("layerParameter").toObject();
    EXPECT_EQ(stored.size(), 51);
    EXPECT_EQ(stored.value("power").toArray().at(1), QJsonValue(61));

    // Later saves go to the named set; a save without isSave logs nothing.
    power[1] = 62;
    layers->setPower(power);
    {
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(preferences->saveLayerParameters());
        EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 0);
    }
    EXPECT_EQ(readAll(kSetFolder + "layerParameter.json"), defaults);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(kSetFolder + "A.json")).object().value("layerParameter")["power"][1],
              QJsonValue(62));

    // A missing set is created by the load as a copy of the default set; nothing loads.
    layers->setAddFileName(QStringLiteral("B"));
    {
        NotifyCounter counter(manager);
        preferences->loadLayerParameters();
        EXPECT_EQ(counter.total(), 0);
    }
    EXPECT_EQ(readAll(kSetFolder + "B.json"), defaults);
    // The next load reads it.
    VarnokTest::writeFile(kSetFolder + "B.json", R"({"layerParameter": {"power": [5, 6]}})");
    preferences->loadLayerParameters();
    EXPECT_EQ(manager->power().mid(0, 3), (QList<int>{5, 6, 50})); // the rest as it was
    EXPECT_EQ(layers->power().mid(0, 2), (QList<int>{5, 6}));

    // An empty name means the default name.
    layers->setAddFileName(QString());
    preferences->loadLayerParameters();
    EXPECT_EQ(layers->addFileName(), QStringLiteral("默认参数"));
    EXPECT_EQ(readAll(kSetFolder + "默认参数.json"), defaults);

    // Dots without a separator stay inside the folder.
    power[1] = 71;
    layers->setPower(power);
    layers->setCutFileName(QStringLiteral("0.1..0.2"));
    ASSERT_TRUE(preferences->saveLayerParameters());
    EXPECT_TRUE(QFile::exists(kSetFolder + "0.1..0.2.json"));
    layers->setAddFileName(QStringLiteral("0.1..0.2"));
    power[1] = 1;
    manager->setPower(power);
    preferences->loadLayerParameters();
    EXPECT_EQ(manager->power().at(1), 71);
}

// Set names that would lead out of the set folder are refused before any file is touched.
TEST(Preferences, LayerSetNamesThatLeaveTheFolder)
{
    LayerParameter *layers = LayerParameter::instance();
    Preferences *preferences = Preferences::instance();
    VarnokTest::writeFile(kSetFolder + "layerParameter.json", R"({"layerParameter": {"power": [9]}})");
    const QStringList before = filesBelowRoot();

    const QString names[] = {"../x", "a/b", "a\\b", "", "   ", QStringLiteral("x") + QChar(0) + "y", "/tmp/x"};
    for (const QString &name : names) {
        VarnokTest::MessageCapture log;
        layers->setCutFileName(name);
        layers->setIsSave(true);
        EXPECT_FALSE(preferences->saveLayerParameters()) << name.toStdString();
        EXPECT_TRUE(layers->isSave());
        EXPECT_EQ(warnings(log), QStringList(QStringLiteral("层参数文件名无效：") + name)) << name.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 0);

        if (name.isEmpty())
            continue; // an empty name loads the default name
        log.clear();
        layers->setAddFileName(name);
        NotifyCounter counter(CLayerParaManager::instance());
        preferences->loadLayerParameters();
        EXPECT_EQ(counter.total(), 0) << name.toStdString();
        EXPECT_EQ(warnings(log).size(), 1) << name.toStdString();
    }
    EXPECT_EQ(filesBelowRoot(), before);
    EXPECT_FALSE(QFile::exists(QStringLiteral("x.json")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/x.json")));
}

// A write that fails midway (the file-size limit of a child process) leaves
// the named set as it was, logs nothing and keeps isSave.
TEST(Preferences, FailedLayerSetWriteKeepsTheOldSet)
{
    VarnokTest::writeFile(kSetFolder + "layerParameter.json", R"({"layerParameter": {"power": [9]}})");
    const QByteArray old = QByteArray(R"({"layerParameter": {"power": [3, 3]}})") + QByteArray(3000, ' ');
    const QString path = VarnokTest::writeFile(kSetFolder + "Press.json", old);

    const auto runChild = [](int limit) {
        QProcess child;
        child.setWorkingDirectory(VarnokTest::workDir());
        child.start(QStringLiteral(LAYER_SAVE_CHILD_PATH), {QString::number(limit), QStringLiteral("Press")});
        EXPECT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        return QString::fromUtf8(child.readAllStandardOutput());
    };

    const QString failed = runChild(4096); // the document is several times larger
    EXPECT_TRUE(failed.contains("saved: 0\n")) << failed.toStdString();
    EXPECT_TRUE(failed.contains("isSave: 1\n")) << failed.toStdString();
    EXPECT_FALSE(failed.contains("log:")) << failed.toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(QDir(VarnokTest::workDir() + "/layerParameter").entryList(QDir::Files).size(), 2); // no leftovers

    // The same save without the limit replaces the set.
    const QString saved = runChild(64 << 20);
    EXPECT_TRUE(saved.contains("saved: 1\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("log: 层参数保存成功\n")) << saved.toStdString();
    EXPECT_GT(readAll(path).size(), 4096);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path)).object().value("layerParameter")["power"][1], QJsonValue(42));
}

TEST(Preferences, Translators)
{
    VarnokTest::writeFile(kSetFolder + "layerParameter.json", R"({"layerParameter": {"power": [9]}})");
    VarnokTest::writeFile(kSetFolder + "默认参数.json", R"({"layerParameter": {"power": [4]}})");
    Preferences *preferences = Preferences::instance();
    CLayerParaManager *manager = CLayerParaManager::instance();
    const QList<QTranslator *> translators = preferences->translators();
    ASSERT_EQ(translators.size(), 4);

    // Language 1: none, but the layer set loads.
    CUserParaConfig::instance()->setLanguage(1);
    preferences->loadTranslators();
    EXPECT_EQ(manager->power().at(0), 4);
    for (QTranslator *t : translators)
        EXPECT_FALSE(QCoreApplication::removeTranslator(t));

    // Language 0: all four, although no file loaded; then the layer set.
    manager->setPower(QList<int>(SettingAccess::filled<int>(13, 50)));
    CUserParaConfig::instance()->setLanguage(0);
    preferences->loadTranslators();
    EXPECT_EQ(manager->power().at(0), 4);
    for (QTranslator *t : translators)
        EXPECT_TRUE(QCoreApplication::removeTranslator(t));

    preferences->loadTranslators();
    preferences->removeTranslators();
    for (QTranslator *t : translators)
        EXPECT_FALSE(QCoreApplication::removeTranslator(t));
}

// The layer dialog's reload: the current set file, then table 5.
TEST(Preferences, LayerParaInit)
{
    ParamTest::createStore();
    ASSERT_TRUE(JQFile::instance()->writeJson(QStringLiteral(R"({"globalParameter": {"lowpassFreq": 15}})"), 5));
    VarnokTest::writeFile(kSetFolder + "Cell.json", R"({"layerParameter": {"markSpeed": [10, 20]}})");
    LayerParameter::instance()->setAddFileName(QStringLiteral("Cell"));
    QStringList order;
    QObject::connect(CLayerParaManager::instance(), &CLayerParaManager::markSpeedChanged, [&] { order << "layers"; });
    QObject::connect(CGlobalParaManager::instance(), &CGlobalParaManager::lowpassFreqChanged, [&] { order << "global"; });
    Preferences::instance()->layerParaInit();
    order.removeDuplicates();
    EXPECT_EQ(order, (QStringList{"layers", "global"}));
    EXPECT_EQ(LayerParameter::instance()->markSpeed().mid(0, 3), (QList<int>{10, 20, 800}));
    EXPECT_EQ(CGlobalParameter::instance()->lowpassFreq(), 15);
}
