// The coil and two-platform groups on the store: what a load of the coil
// group copies, and the knife values across a restart.

#include "automation/CapPara.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using SettingsTest::NotifyCounter;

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

// The three knife values are stored with the coil group, so a restart (a
// second process on the same file) finds them.
TEST(ProductionGroups, KnifeValuesSurviveARestart)
{
    const QByteArray storeDir = qgetenv("VARNOK_RESTART_STORE");
    if (!storeDir.isEmpty()) {
        ASSERT_TRUE(QDir::setCurrent(QString::fromUtf8(storeDir)));
        VarnokFile::instance()->openDatabase();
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
