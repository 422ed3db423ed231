// The editor's set-up file: the four sections written and read back, what
// missing, partial and broken files do, and a write that fails part way.

#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "lasers/KLaserDevice.h"
#include "settings/KDeviceConfig.h"
#include "settings/KProcessParameter.h"
#include "settings/KUserSetting.h"

#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The name comes from the application name, and the last test expects the dispatcher's own
// setupFileName() to give the same one.
QString setupPath()
{
    return VarnokTest::workDir() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".json");
}

// A failed ASSERT_TRUE in here leaves only this helper, so the calling test is marked failed but
// runs on. The file is flushed and closed when it goes out of scope, before the caller loads it.
void writeSetup(const QByteArray &text)
{
    QFile file(setupPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened gives the same empty result as an empty file, so only a comparison
// with non-empty text also proves that the file is there.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(KActionDispatchSetup, SavesAndLoadsTheFourSections)
{
    KActionDispatch dispatch;
    KLaserDevice *laser = KLaserDevice::instance();
    laser->setFreq(20000);
    laser->setDuty(50);
    laser->setPower(30);
    KDeviceConfig::instance()->setCutRangeLeft(-123);
    KUserSetting::instance()->setConnectType(7);
    ASSERT_TRUE(dispatch.saveSetup());

    QFile file(setupPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Qt's indented JSON puts four spaces before each top-level key, while the compact form has no
    // line breaks at all.
    EXPECT_TRUE(text.contains("\n    \"")) << "indented";
    const QJsonObject setup = QJsonDocument::fromJson(text).object();
    // QJsonObject returns its keys sorted, so this list is alphabetical whatever order the
    // sections were written in.
    EXPECT_EQ(setup.keys(), (QStringList{"deviceConfig", "laserDevice", "processParameter", "userSetting"}));
    EXPECT_EQ(setup.value("laserDevice").toObject(), (QJsonObject{{"freq", 20000}, {"duty", 50}, {"power", 30}}));
    EXPECT_EQ(setup.value("deviceConfig").toObject().value("cutRangeLeft").toDouble(), -123);

    // Frequency and power move away from the saved values while duty stays at 50, so the load has
    // to announce one change of frequency (1 to 20000) and none of duty. The spies are made after
    // these setters, or setFreq(1) would be counted too.
    laser->setFreq(1);
    laser->setPower(2);
    KDeviceConfig::instance()->setCutRangeLeft(0);
    QSignalSpy freq(laser, &KLaserDevice::freqChanged);
    QSignalSpy duty(laser, &KLaserDevice::dutyChanged);
    ASSERT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(laser->freq(), 20000.0);
    EXPECT_EQ(laser->duty(), 50.0);
    EXPECT_EQ(laser->power(), 30.0);
    EXPECT_EQ(freq.count(), 1);
    EXPECT_EQ(duty.count(), 0) << "unchanged values are not announced";
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -123);
}

TEST(KActionDispatchSetup, MissingPartialAndBrokenFilesChangeNothingThere)
{
    KActionDispatch dispatch;
    KLaserDevice *laser = KLaserDevice::instance();
    laser->setFreq(5000);
    // Made after the frequency is set and kept to the end, so the final count of 0 covers every
    // load in this test.
    QSignalSpy freq(laser, &KLaserDevice::freqChanged);

    QFile::remove(setupPath());
    EXPECT_FALSE(dispatch.loadSetup());

    // With three of the four sections absent the load still succeeds and applies the one that is
    // present.
    writeSetup(R"({"deviceConfig": {"cutRangeLeft": -77}})");
    EXPECT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -77);

    // Sections of another type read as empty objects; a file that does not
    // read as an object is set aside with a box.
    for (const QByteArray &text : {QByteArray("not json {"), QByteArray(R"({"laserDevice": [1, 2]})"),
                                   QByteArray(R"({"laserDevice": 20000})"), QByteArray("[1, 2, 3]"),
                                   QByteArray(R"({"laserDevice": {"freq": "x"}})"), QByteArray()}) {
        SCOPED_TRACE(text.constData());
        // For these six texts the first byte tells the outcome: the three that start with a brace
        // are objects and load, while the broken text, the array and the empty file are refused.
        const bool reads = text.startsWith('{');
        writeSetup(text);
        VarnokTest::ScriptedDialogs dialogs;
        EXPECT_EQ(dispatch.loadSetup(), reads);
        // This also covers the frequency given as "x": a value that is not a number leaves 5000 in
        // place and does not turn it into 0.
        EXPECT_EQ(laser->freq(), 5000.0);
        EXPECT_EQ(dialogs.messages().size(), reads ? 0 : 1);
        // A refused file is gone from its path after the load, which is why each pass writes its
        // text anew.
        EXPECT_EQ(QFile::exists(setupPath()), reads);
    }
    EXPECT_EQ(freq.count(), 0);
    // The -77 from the partial file outlives all later loads, since none of them carries a
    // deviceConfig section.
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -77);
}

TEST(KActionDispatchSetup, ASaveThatCannotBeWrittenSaysSo)
{
    KActionDispatch dispatch;
    QFile::remove(setupPath());
    // A directory under the file's own name makes the save fail. The file has to be removed first,
    // because mkpath cannot create a directory where a file stands.
    ASSERT_TRUE(QDir().mkpath(setupPath()));
    EXPECT_FALSE(dispatch.saveSetup());
    EXPECT_TRUE(QFileInfo(setupPath()).isDir());
}

TEST(KActionDispatchSetup, TheFileHoldsEachClassObjectAndTheRecentFilesGoBeside)
{
    KActionDispatch dispatch;
    KUserSetting *user = KUserSetting::instance();
    user->setRecentFile({QStringLiteral("/jobs/b.vkc"), QStringLiteral("/jobs/a.dxf")});
    user->setJumpSpeed(321.5);
    KProcessParameter::instance()->lineSpeedSetAt(4, 77);
    ASSERT_TRUE(dispatch.saveSetup());
    const QJsonObject setup = QJsonDocument::fromJson(contents(setupPath())).object();
    EXPECT_EQ(setup.value("userSetting").toObject(), user->toJson());
    // Pins the number of stored user settings, so adding or dropping a key in toJson() means
    // changing this number as well.
    EXPECT_EQ(setup.value("userSetting").toObject().size(), 163);
    EXPECT_FALSE(setup.value("userSetting").toObject().contains("recentFile"));
    EXPECT_EQ(setup.value("deviceConfig").toObject(), KDeviceConfig::instance()->toJson());
    EXPECT_EQ(setup.value("processParameter").toObject(), KProcessParameter::instance()->toJson());
    EXPECT_EQ(setup.value("laserDevice").toObject(), KLaserDevice::instance()->toJson());
    EXPECT_EQ(contents(VarnokTest::workDir() + QStringLiteral("/recentFiles.dat")),
              QByteArray("/jobs/b.vkc|/jobs/a.dxf"));

    // Changes the values in memory only. The load must then bring the list back from
    // recentFiles.dat and the two speeds from the set-up file.
    user->setRecentFile({});
    user->setJumpSpeed(1);
    KProcessParameter::instance()->lineSpeedSetAt(4, 1);
    ASSERT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(user->recentFile(), (QStringList{"/jobs/b.vkc", "/jobs/a.dxf"}));
    EXPECT_EQ(user->jumpSpeed(), 321.5);
    EXPECT_EQ(KProcessParameter::instance()->lineSpeed().value(4), 77);
}

TEST(KActionDispatchSetup, ASectionThatIsNoObjectIsReadAsAnEmptyOne)
{
    KActionDispatch dispatch;
    KLaserDevice *laser = KLaserDevice::instance();
    laser->setFreq(5000);
    KUserSetting::instance()->setJumpSpeed(250);
    // The recent files serve as the probe here: the jump speed would stay at 250 even if the
    // section were skipped, but this list can only appear if the user settings' reader ran.
    VarnokTest::writeFile(QStringLiteral("recentFiles.dat"), "/jobs/x.vkc|/jobs/y.dxf");
    writeSetup(R"({"userSetting": 7, "deviceConfig": {"cutRangeLeft": -55}, "laserDevice": 5})");
    ASSERT_TRUE(dispatch.loadSetup());
    EXPECT_EQ(laser->freq(), 5000.0);
    EXPECT_EQ(KDeviceConfig::instance()->cutRangeLeft(), -55);
    EXPECT_EQ(KUserSetting::instance()->jumpSpeed(), 250);
    EXPECT_EQ(KUserSetting::instance()->recentFile(), (QStringList{"/jobs/x.vkc", "/jobs/y.dxf"}))
        << "the user settings' reader ran on an empty object";
}

// Run by AFailedWriteKeepsTheOldFile under a file size limit.
TEST(KActionDispatchSetup, ChildSavesUnderFileSizeLimit)
{
    const QString folder = qEnvironmentVariable("VARNOK_SETUP_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by KActionDispatchSetup.AFailedWriteKeepsTheOldFile";
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error instead, so saveSetup can return false and warn.
    std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(QDir::setCurrent(folder));
    KActionDispatch dispatch;
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    EXPECT_FALSE(dispatch.saveSetup());
    // Stops here if no warning came, since at(0) below needs an entry.
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toString(),
              QStringLiteral("保存文件%1/%2失败").arg(folder, KActionDispatch::setupFileName()));
    EXPECT_EQ(warnings.at(0).at(1).toInt(), 0);
}

TEST(KActionDispatchSetup, AFailedWriteKeepsTheOldFile)
{
    const QByteArray before = R"({"deviceConfig": {"cutRangeLeft": -55}})";
    writeSetup(before);
    const qint64 limit = 1024;
    // The user settings alone must be larger than the limit. Otherwise the whole file could fit
    // into 1024 bytes, the child's save would succeed and nothing would be tested.
    ASSERT_GT(QJsonDocument(KUserSetting::instance()->toJson()).toJson().size(), limit);
    // The test name and the variable name are plain strings that must match the child test above.
    // Without the variable the child skips itself.
    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("KActionDispatchSetup.ChildSavesUnderFileSizeLimit", limit,
                                                 "VARNOK_SETUP_CHILD_FOLDER", VarnokTest::workDir()),
              QString());
    EXPECT_EQ(contents(setupPath()), before);
    QStringList left = QDir(VarnokTest::workDir()).entryList(QDir::Files);
    // The recent files have their own file, which may or may not be there at this point; removeAll
    // accepts both.
    left.removeAll(QStringLiteral("recentFiles.dat"));
    EXPECT_EQ(left, QStringList{KActionDispatch::setupFileName()}) << "no temporary file stays behind";
}
