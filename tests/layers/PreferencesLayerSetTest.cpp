// The layer parameter sets of the parameter store with the layer parameters
// connected as in the program: the set files, names that would leave the set
// folder, a write that fails midway, the translators and the layer dialog's
// reload.

#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"
#include "settings/SettingAccess.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

using ParamTest::warnings;
using SettingsTest::NotifyCounter;

namespace {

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

    // No set chosen: saves go to the default set, which the next start loads.
    power[1] = 72;
    layers->setPower(power);
    layers->setCutFileName(QString());
    ASSERT_TRUE(preferences->saveLayerParameters());
    ASSERT_TRUE(preferences->saveLayerParameters());
    EXPECT_FALSE(QFile::exists(kSetFolder + ".json"));
    layers->setAddFileName(QString());
    power[1] = 1;
    manager->setPower(power);
    preferences->loadLayerParameters();
    EXPECT_EQ(manager->power().at(1), 72);
}

// Set names that would lead out of the set folder are refused before any file is touched.
TEST(Preferences, LayerSetNamesThatLeaveTheFolder)
{
    LayerParameter *layers = LayerParameter::instance();
    Preferences *preferences = Preferences::instance();
    VarnokTest::writeFile(kSetFolder + "layerParameter.json", R"({"layerParameter": {"power": [9]}})");
    const QStringList before = filesBelowRoot();

    const QString names[] = {"../x", "a/b", "a\\b", "   ", QStringLiteral("x") + QChar(0) + "y", "/tmp/x"};
    for (const QString &name : names) {
        VarnokTest::MessageCapture log;
        layers->setCutFileName(name);
        layers->setIsSave(true);
        EXPECT_FALSE(preferences->saveLayerParameters()) << name.toStdString();
        EXPECT_TRUE(layers->isSave());
        EXPECT_EQ(warnings(log), QStringList(QStringLiteral("层参数文件名无效：") + name)) << name.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 0);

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
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QStringLiteral(R"({"globalParameter": {"lowpassFreq": 15}})"), 5));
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
