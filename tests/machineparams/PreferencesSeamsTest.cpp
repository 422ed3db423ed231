// The parameter store against the seam by which the objects above it hand in
// their sections, flags, layer set and language; and the managers' signal at
// the end of every load. Small test answers stand in for those objects; the
// store with the real ones is tested by the program's tests.

#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

namespace {

// A section object above the store: its JSON, the sections it was handed and
// its isSave flag.
struct Section
{
    QJsonObject json;
    QList<QJsonObject> read;
    bool isSave = false;

    Preferences::SectionPlug plug(bool withReader)
    {
        Preferences::SectionPlug p;
        p.toJson = [this] { return json; };
        if (withReader)
            p.fromJson = [this](const QJsonObject &object) { read << object; };
        p.isSave = [this] { return isSave; };
        p.setIsSave = [this](bool value) { isSave = value; };
        return p;
    }
};

void storeTable(int index, const QJsonObject &object)
{
    ASSERT_TRUE(VarnokFile::instance()->writeJson(QString::fromUtf8(QJsonDocument(object).toJson()), index));
}

} // namespace

// Each table's save writes the plugged writers' objects under their section
// names beside the store's own sections, and logs its line only while the
// owner's flag is set, which it then clears.
TEST(PreferencesSeams, PluggedSectionsAreWrittenAndFlagged)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    Section user{{{"cutCount", 3}}}, calib{{{"fieldSize", 40.5}}}, power{{{"refPower", 2.0}}};
    Section cap{{{"coilWidth", 7.0}}}, dual{{{"distance", 1.5}}}, fly2D{{{"fillDist", 0.25}}}, fly{{{"flyDist", 9.0}}};
    // Plugged in another order than the tables': the tables keep theirs.
    preferences->plugSection(QStringLiteral("flyCutParameter"), fly.plug(false));
    preferences->plugSection(QStringLiteral("powerCheck"), power.plug(true));
    preferences->plugSection(QStringLiteral("galvoCalib"), calib.plug(true));
    preferences->plugSection(QStringLiteral("userParaConfig"), user.plug(false));
    preferences->plugSection(QStringLiteral("CapParameter"), cap.plug(false));
    preferences->plugSection(QStringLiteral("DualPlatformParameter"), dual.plug(false));
    preferences->plugSection(QStringLiteral("fly2DCutParameter"), fly2D.plug(false));

    const struct
    {
        const char *table;
        std::function<bool()> save;
        Section *owner;
        const char *line;
        QList<std::pair<const char *, Section *>> sections;
    } rows[] = {
        {"VarnokUserParaConfigData", [=] { return preferences->saveUserParaConfig(); }, &user, "用户配置参数保存成功",
         {{"userParaConfig", &user}, {"galvoCalib", &calib}, {"powerCheck", &power}}},
        {"VarnokloadCapParaData", [=] { return preferences->saveCapParameters(); }, &cap, "卷料参数保存成功",
         {{"CapParameter", &cap}}},
        {"VarnokDualPlatformParaData", [=] { return preferences->saveDualPlatformParameters(); }, &dual,
         "双平台参数保存成功", {{"DualPlatformParameter", &dual}}},
        {"VarnokFlyCutParaData", [=] { return preferences->saveFlyParameters(); }, &fly2D, "飞行参数保存成功",
         {{"fly2DCutParameter", &fly2D}, {"flyCutParameter", &fly}}},
    };
    for (const auto &row : rows) {
        VarnokTest::MessageCapture log;
        ASSERT_TRUE(row.save()) << row.table;
        const QJsonObject stored = ParamTest::storedTable(QLatin1String(row.table));
        EXPECT_EQ(stored.size(), row.sections.size()) << row.table;
        for (const auto &section : row.sections)
            EXPECT_EQ(stored.value(QLatin1String(section.first)).toObject(), section.second->json) << section.first;
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 0);

        row.owner->isSave = true;
        ASSERT_TRUE(row.save());
        EXPECT_EQ(log.count(QString::fromUtf8(row.line)), 1);
        EXPECT_FALSE(row.owner->isSave);
    }
    // fly's flag is not the table's: setting it logs nothing.
    fly.isSave = true;
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(preferences->saveFlyParameters());
    EXPECT_EQ(log.count(QStringLiteral("飞行参数保存成功")), 0);
    EXPECT_TRUE(fly.isSave);
}

// The sections that no manager here reads go to their plugged readers; a
// plugged reader is not asked for a section the table lacks.
TEST(PreferencesSeams, PluggedReadersGetTheirSections)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    Section calib, power;
    preferences->plugSection(QStringLiteral("galvoCalib"), calib.plug(true));
    preferences->plugSection(QStringLiteral("powerCheck"), power.plug(true));
    storeTable(2, {{"galvoCalib", QJsonObject{{"fieldSize", 33.3}}}, {"userParaConfig", QJsonObject{{"cutCount", 4}}}});
    preferences->userParaConfigInit();
    ASSERT_EQ(calib.read.size(), 1);
    EXPECT_EQ(calib.read.at(0).value("fieldSize").toDouble(), 33.3);
    EXPECT_TRUE(power.read.isEmpty());
    EXPECT_EQ(CUserParaManager::instance()->cutCount(), 4);
}

// Nothing plugged in: a save keeps what the store holds of those sections and
// logs no success line; a load reads nothing into them; the managers of this
// folder still take theirs.
TEST(PreferencesSeams, UnpluggedSectionsKeepTheStore)
{
    ParamTest::createStore();
    Preferences *preferences = Preferences::instance();
    const QJsonObject user{{"userParaConfig", QJsonObject{{"cutCount", 5}}},
                           {"galvoCalib", QJsonObject{{"fieldSize", 20.0}}}};
    storeTable(2, user);
    storeTable(3, {{"CapParameter", QJsonObject{{"coilWidth", 12.5}}}});
    VarnokTest::MessageCapture log;
    EXPECT_TRUE(preferences->saveUserParaConfig());
    EXPECT_TRUE(preferences->saveCapParameters());
    EXPECT_TRUE(preferences->saveFlyParameters());
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData")), user);
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokloadCapParaData")),
              (QJsonObject{{"CapParameter", QJsonObject{{"coilWidth", 12.5}}}}));
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData")).isEmpty());
    EXPECT_TRUE(ParamTest::warnings(log).isEmpty()) << ParamTest::warnings(log).join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("保存成功")), 0);

    preferences->capParaInit();
    EXPECT_EQ(CapParaManager::instance()->coilWidth(), 12.5);
}

// A first start without the objects above writes the tables without their
// sections, and the store's own sections from the objects here.
TEST(PreferencesSeams, FirstStartWithoutThemLeavesThemOut)
{
    EXPECT_TRUE(Preferences::instance()->startUp());
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokUserParaConfigData")).isEmpty());
    EXPECT_TRUE(ParamTest::storedTable(QStringLiteral("VarnokloadCapParaData")).isEmpty());
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokDeviceParaData")).size(), 5);
}

TEST(PreferencesSeams, UnknownSectionIsRefused)
{
    VarnokTest::MessageCapture log;
    Section stray;
    Preferences::plugSection(QStringLiteral("noSuchSection"), stray.plug(true));
    EXPECT_EQ(ParamTest::warnings(log), QStringList{"Preferences: no section noSuchSection"});
}

// The layer set: without its names nothing loads or saves; with them the
// store moves the set's section as the names say.
TEST(PreferencesSeams, LayerSetThroughItsNames)
{
    Preferences *preferences = Preferences::instance();
    EXPECT_FALSE(preferences->saveLayerParameters());
    preferences->loadLayerParameters();
    EXPECT_FALSE(QFile::exists(QStringLiteral("layerParameter")));

    QString added, cut = QStringLiteral("Plate");
    Preferences::LayerSetNames names;
    names.addFileName = [&] { return added; };
    names.setAddFileName = [&](const QString &name) { added = name; };
    names.cutFileName = [&] { return cut; };
    Preferences::plugLayerSetNames(names);
    Section layers{{{"power", QJsonArray{61}}}};
    preferences->plugSection(QStringLiteral("layerParameter"), layers.plug(false));
    layers.isSave = true;
    VarnokTest::MessageCapture log;
    ASSERT_TRUE(preferences->saveLayerParameters()); // no default set yet: it becomes that
    EXPECT_EQ(log.count(QStringLiteral("层参数保存成功")), 1);
    EXPECT_FALSE(layers.isSave);
    EXPECT_TRUE(QFile::exists(QStringLiteral("layerParameter/layerParameter.json")));
    ASSERT_TRUE(preferences->saveLayerParameters());
    EXPECT_TRUE(QFile::exists(QStringLiteral("layerParameter/Plate.json")));

    // An empty name becomes the default name; that set is created from the
    // default one and loads next time.
    QSignalSpy loaded(CLayerParaManager::instance(), &CLayerParaManager::groupLoaded);
    preferences->loadLayerParameters();
    EXPECT_EQ(added, QStringLiteral("默认参数"));
    EXPECT_EQ(loaded.count(), 0);
    preferences->loadLayerParameters();
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(CLayerParaManager::instance()->power().value(0), 61);
}

// The translators follow the plugged language, else the manager's.
TEST(PreferencesSeams, LanguageDecidesOnTheTranslators)
{
    Preferences *preferences = Preferences::instance();
    const QList<QTranslator *> translators = preferences->translators();
    CUserParaManager::instance()->setLanguage(1);
    preferences->loadTranslators();
    for (QTranslator *t : translators)
        EXPECT_FALSE(QCoreApplication::removeTranslator(t));
    CUserParaManager::instance()->setLanguage(0);
    preferences->loadTranslators();
    for (QTranslator *t : translators)
        EXPECT_TRUE(QCoreApplication::removeTranslator(t));

    Preferences::plugLanguage([] { return 1; });
    preferences->loadTranslators();
    for (QTranslator *t : translators)
        EXPECT_FALSE(QCoreApplication::removeTranslator(t));
}

// Qt's own buttons and file dialogs follow the program's language: in
// Chinese a standard box's button reads "确定" like the program's own boxes.
TEST(PreferencesSeams, QtTextsFollowTheProgramsLanguage)
{
    Preferences *preferences = Preferences::instance();
    Preferences::plugLanguage([] { return 1; });
    preferences->loadTranslators();
    EXPECT_FALSE(preferences->qtTranslator()->isEmpty()) << "Qt's Chinese translation (qttranslations5-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    preferences->removeTranslators();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));

    Preferences::plugLanguage([] { return 0; });
    preferences->loadTranslators();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("OK"));
    preferences->removeTranslators();
    Preferences::plugLanguage(nullptr);
}

// The hardware table's ports reach the status view's names through the
// signal, inputs then outputs, with repeats dropped; the stored text keeps them.
TEST(PreferencesSeams, HardwareLoadHandsOnThePorts)
{
    ParamTest::createStore();
    storeTable(0, {{"hardwareConfig", QJsonObject{{"gpioInput", QJsonArray{2, 2, 3}}, {"gpioOutput", QJsonArray{4}}}}});
    QSignalSpy ports(Preferences::instance(), &Preferences::ioPortsRead);
    Preferences::instance()->hardwareConfigInit();
    ASSERT_EQ(ports.count(), 2);
    EXPECT_EQ(ports.at(0).at(1).toString(), QStringLiteral("gpioInput"));
    EXPECT_EQ(ports.at(1).at(1).toString(), QStringLiteral("gpioOutput"));
    const QJsonObject hardware = ports.at(0).at(0).toJsonObject().value("hardwareConfig").toObject();
    EXPECT_EQ(hardware.value("gpioInput").toArray(), (QJsonArray{2, -1, 3}));
}

// Every manager whose back-end lies above signals the end of each load once,
// also for an empty section.
TEST(PreferencesSeams, ManagersSignalEveryLoad)
{
    const std::vector<std::pair<QObject *, std::function<void()>>> managers = {
        {CapParaManager::instance(), [] { CapParaManager::instance()->fromJson({}); }},
        {CDualPlatformParaManager::instance(), [] { CDualPlatformParaManager::instance()->fromJson({}); }},
        {CFlyCutParaManager::instance(), [] { CFlyCutParaManager::instance()->fromJson({}); }},
        {CUserParaManager::instance(), [] { CUserParaManager::instance()->fromJson({{"cutCount", 2}}); }},
        {CLayerParaManager::instance(), [] { CLayerParaManager::instance()->fromJson({}); }},
    };
    for (const auto &m : managers) {
        QSignalSpy loaded(m.first, SIGNAL(groupLoaded()));
        m.second();
        EXPECT_EQ(loaded.count(), 1) << m.first->metaObject()->className();
    }
}

// The two-axis flying group's manager runs its hook instead: building it
// reads the calibrated field, so nothing may build it before its group loads.
TEST(PreferencesSeams, TwoAxisFlyingLoadRunsItsHook)
{
    static int loads = 0;
    CFly2DCutParaManager::setLoadedHook([] { ++loads; });
    CFly2DCutParaManager::instance()->fromJson({});
    CFly2DCutParaManager::instance()->fromJson({{"fillDist", 0.5}});
    EXPECT_EQ(loads, 2);
    CFly2DCutParaManager::setLoadedHook(nullptr);
    CFly2DCutParaManager::instance()->fromJson({});
    EXPECT_EQ(loads, 2);
}
