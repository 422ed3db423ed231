// The card log console against the card simulator: the mode read back from
// I5..I8 and stored in the user group, the mode sent on a change, restart and
// clearing, the export of the card's files with the archiver, and the dialog.

#include "common/KWait.h"
#include "common/ProgramFolder.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/JQFile.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "motion/MccLog.h"
#include "tools/cardsim/CardSimRunner.h"

#include "VarnokTest.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CardLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        ParamTest::createStore();
        config->syncFromParaManager();
        sim = std::make_unique<CardSimRunner>();
        const quint16 port = sim->listen(0);
        ASSERT_NE(port, 0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(card()->SetPara(CMotionControlManager::cardRecord()) && card()->Config() && card()->Open());
        (*sim)->clearLog();
    }
    void TearDown() override
    {
        card()->Close();
        sim.reset();
        unbindMccLibrary();
        KWait::setTimeScale(1.0);
    }
    static HIMCCBase *card() { return CMotionControlManager::instance()->card(); }
    void setVariables(const std::vector<double> &values)
    {
        for (int i = 0; i < 4; ++i)
            (*sim)->setIVariable(5 + i, values[i]);
    }
    QList<QByteArray> requests() const { return (*sim)->requests(); }
    // Everything the card heard apart from the read-back queries.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : (*sim)->requests())
            if (!QList<QByteArray>{"I5", "I6", "I7", "I8"}.contains(r))
                out << r;
        return out;
    }
    static QJsonValue storedMode()
    {
        return ParamTest::storedTable(JQFile::tableName(2)).value(QStringLiteral("userParaConfig")).toObject().value(
            QStringLiteral("useDebugLog"));
    }
    // A text of the user table as it is on disk.
    static QByteArray storedUserTable()
    {
        return QJsonDocument(ParamTest::storedTable(JQFile::tableName(2))).toJson(QJsonDocument::Compact);
    }

    std::unique_ptr<CardSimRunner> sim;
    MccLog log;
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
};

CardSimFault replyFault(const QByteArray &match, const QByteArray &reply)
{
    CardSimFault f;
    f.kind = CardSimFault::Reply;
    f.match = match;
    f.reply = reply;
    f.times = -1;
    return f;
}

const QList<QByteArray> switchOff{"I5=0", "I6=0", "I7=0", "I8=0", "save"};

} // namespace

TEST_F(CardLog, ReadBackSettlesTheMode)
{
    const struct
    {
        std::vector<double> values;
        const char *info;
        int mode;
        QList<QByteArray> sent;
    } cases[] = {
        {{5000, 150000, 1, 1}, "I5=5000\nI6=150000\nI7=1\nI8=1\n", 0, {}},
        {{0, 0, 1, 0}, "I5=0\nI6=0\nI7=1\nI8=0\n", 1, {}},
        {{0, 0, 0, 1}, "I5=0\nI6=0\nI7=0\nI8=0\n", 2, switchOff},
        {{1.5, 0, 1, 0}, "I5=0\nI6=0\nI7=0\nI8=0\n", 2, switchOff},
        {{5000, 150000, 1, 1}, "I5=5000\nI6=150000\nI7=1\nI8=1\n", 0, {}},
    };
    VarnokTest::ScriptedDialogs dialogs;
    for (const auto &c : cases) {
        setVariables(c.values);
        (*sim)->clearLog();
        config->setIsSave(true);
        log.mccLogInit();
        EXPECT_EQ(requests().mid(0, 4), (QList<QByteArray>{"I5", "I6", "I7", "I8"})) << c.info;
        EXPECT_EQ(commands(), c.sent) << c.info;
        EXPECT_EQ(log.logInfo(), QLatin1String(c.info));
        EXPECT_EQ(manager->useDebugLog(), c.mode) << c.info;
        EXPECT_EQ(config->useDebugLog(), c.mode) << c.info;
        EXPECT_FALSE(config->isSave());
        EXPECT_EQ(storedMode(), QJsonValue(c.mode)) << c.info;
        if (!c.sent.isEmpty()) {
            for (int n = 5; n <= 8; ++n)
                EXPECT_EQ((*sim)->iVariable(n), 0.0) << "a mixed set is switched off on the card";
        }
    }
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "the save is silent";
}

TEST_F(CardLog, UnansweredQueriesChangeNothing)
{
    setVariables({0, 0, 1, 0});
    log.mccLogInit();
    ASSERT_EQ(manager->useDebugLog(), 1);
    const QString info = log.logInfo();
    const QByteArray stored = storedUserTable();
    QSignalSpy modeSignals(manager, &CUserParaManager::useDebugLogChanged);
    QSignalSpy infoSignals(&log, &MccLog::logInfoChanged);
    VarnokTest::MessageCapture logged;
    setVariables({0, 0, 0, 1}); // would switch the card off if it were read

    const struct
    {
        const char *what;
        std::function<void()> arrange;
    } cases[] = {
        {"empty reply", [&] { (*sim)->addFault(replyFault("I7", "")); }},
        {"error reply", [&] { (*sim)->addFault(replyFault("I6", "[ERR]")); }},
        {"stopped card", [&] { sim.reset(); }},
    };
    for (const auto &c : cases) {
        if (sim) {
            (*sim)->clearFaults();
            (*sim)->clearLog();
        }
        c.arrange();
        log.mccLogInit();
        if (sim) {
            EXPECT_TRUE(commands().isEmpty()) << c.what;
        }
        EXPECT_EQ(log.logInfo(), info) << c.what;
        EXPECT_EQ(manager->useDebugLog(), 1) << c.what;
        EXPECT_EQ(storedUserTable(), stored) << c.what;
    }
    EXPECT_EQ(modeSignals.count(), 0);
    EXPECT_EQ(infoSignals.count(), 0);
    EXPECT_FALSE(logged.contains(QStringLiteral("用户配置参数保存成功")));
}

TEST_F(CardLog, ModeChangeReachesTheCardOnlyWhenAsked)
{
    MccLog::init(); // reads the card: all zero, so the stored mode becomes 2
    MccLog *live = MccLog::instance();
    ASSERT_EQ(config->useDebugLog(), 2);
    const struct
    {
        int mode;
        QList<QByteArray> sent;
    } cases[] = {
        {0, {"I5=5000", "I6=150000", "I7=1", "I8=1", "save"}},
        {1, {"I5=0", "I6=0", "I7=1", "I8=0", "save"}},
        {2, switchOff},
    };
    for (const auto &c : cases) {
        // A load of the group (update clear) leaves the card alone.
        manager->setUseDebugLog(c.mode == 0 ? 1 : 0);
        (*sim)->clearLog();
        config->syncFromParaManager();
        EXPECT_TRUE(requests().isEmpty()) << c.mode;

        live->setUpdate(true);
        manager->setUseDebugLog(c.mode);
        config->syncFromParaManager();
        EXPECT_EQ(requests(), c.sent) << c.mode;
        EXPECT_FALSE(live->update());
    }

    // The stored mode again: no change signal, nothing sent, update stays set.
    (*sim)->clearLog();
    live->setUpdate(true);
    manager->setUseDebugLog(2);
    config->syncFromParaManager();
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(live->update());

    // A mode that no setting should hold switches the logs off.
    live->setUpdate(true);
    manager->setUseDebugLog(7);
    config->syncFromParaManager();
    EXPECT_EQ(requests(), switchOff);
}

TEST_F(CardLog, RestartAndClearAskFirst)
{
    const struct
    {
        void (MccLog::*slot)();
        QMessageBox::StandardButton answer;
        QMessageBox::Icon icon;
        const char *text;
        QList<QByteArray> sent;
    } cases[] = {
        {&MccLog::mccReset, QMessageBox::Yes, QMessageBox::Warning, "点击'是'软重启控制板卡,点击'否'则退出", {"Reset"}},
        {&MccLog::mccReset, QMessageBox::No, QMessageBox::Warning, "点击'是'软重启控制板卡,点击'否'则退出", {}},
        {&MccLog::clearLog, QMessageBox::Yes, QMessageBox::Question, "点击'是'清除调试日志,点击'否'则退出",
         {"dbg clear", "save", "Reset"}},
        {&MccLog::clearLog, QMessageBox::No, QMessageBox::Question, "点击'是'清除调试日志,点击'否'则退出", {}},
    };
    for (const auto &c : cases) {
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextMessage(c.answer);
        (*sim)->clearLog();
        (log.*c.slot)();
        EXPECT_EQ(requests(), c.sent) << c.text;
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs.messages().at(0);
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

namespace {

// The export's tests: payloads for the four masks and an archiver of the
// test's choice (none unless a test puts one in place).
class CardLogExport : public CardLog
{
protected:
    void SetUp() override
    {
        CardLog::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto &p : payloads)
            (*sim)->setUploadPayload(p.first, p.second + QByteArray(1, '\0'));
        folder = VarnokTest::rootDir() + QStringLiteral("/card logs");
        ASSERT_TRUE(QDir().mkpath(folder));
        binDir = VarnokTest::rootDir() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(binDir));
        savedPath = qgetenv("PATH");
        qputenv("PATH", binDir.toLocal8Bit()); // no archiver unless a test adds one
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        CardLog::TearDown();
    }
    QList<int> uploadMasks() const
    {
        static const QRegularExpression re(QStringLiteral("^!U(\\d+)-"));
        QList<int> masks;
        for (const QByteArray &r : requests()) {
            const auto m = re.match(QString::fromLatin1(r));
            if (m.hasMatch())
                masks << m.captured(1).toInt();
        }
        return masks;
    }
    static QByteArray fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A fake archiver that writes its arguments, one a line, to record.
    static void fakeArchiver(const QString &path, const QString &record)
    {
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toLocal8Bit() + ".part'\n/bin/mv '"
            + record.toLocal8Bit() + ".part' '" + record.toLocal8Bit() + "'\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static QStringList waitForRecord(const QString &record)
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(record); }, int(kHangBoundMs)))
            return {};
        return QString::fromLocal8Bit(fileText(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList expectedPaths() const
    {
        QStringList out;
        for (const char *name : {"lastcnc.txt", "dbglog.txt", "lastcmd.txt", "upload.cfg"})
            out << folder + QLatin1Char('/') + QLatin1String(name);
        return out;
    }

    const QList<QPair<int, QByteArray>> payloads{
        {5, "N10 G01 X1\nN20 M30\n"}, {6, "dbg: axis 1 fault\n"}, {7, "#1j=100\n"}, {1, "[upload]\nsize=4\n"}};
    QString folder;
    QString binDir;
    QByteArray savedPath;
};

} // namespace

TEST_F(CardLogExport, UploadsTheFourFilesIntoTheChosenFolder)
{
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(folder);
    log.exportLog();

    EXPECT_EQ(requests().mid(0, 2), (QList<QByteArray>{"ver", "save"}));
    EXPECT_EQ(uploadMasks(), (QList<int>{5, 6, 7, 1}));
    ASSERT_EQ(dialogs.fileRequests().size(), 1);
    const KInteraction::FileRequest ask = dialogs.fileRequests().at(0);
    EXPECT_EQ(ask.mode, KInteraction::ExistingDirectory);
    EXPECT_EQ(ask.caption, QStringLiteral("请选择存放日志文件夹"));
    EXPECT_EQ(ask.directory, programFolder());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const QStringList paths = expectedPaths();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fileText(paths.at(i)), payloads.at(i).second) << paths.at(i).toStdString();
}

TEST_F(CardLogExport, RefusedUploadWarnsAndTheOthersStillCome)
{
    (*sim)->addFault(replyFault("!U6", "[ERR]"));
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(folder);
    log.exportLog();

    EXPECT_EQ(uploadMasks(), (QList<int>{5, 6, 7, 1}));
    ASSERT_EQ(dialogs.messages().size(), 1);
    const KInteraction::MessageRequest box = dialogs.messages().at(0);
    EXPECT_EQ(box.text, QStringLiteral("获取dbgLog失败,请检查上传路径是否正确！"));
    EXPECT_TRUE(box.title.isEmpty());
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const QStringList paths = expectedPaths();
    EXPECT_EQ(fileText(paths.at(0)), payloads.at(0).second);
    EXPECT_EQ(fileText(paths.at(2)), payloads.at(2).second);
    EXPECT_EQ(fileText(paths.at(3)), payloads.at(3).second);
}

TEST_F(CardLogExport, CancelOrSilentCardStopsTheExport)
{
    const QStringList before = QDir(VarnokTest::workDir()).entryList(QDir::Files);
    {
        // A cancelled folder dialog: nothing uploaded, nothing written anywhere.
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(QString());
        log.exportLog();
        EXPECT_EQ(requests(), (QList<QByteArray>{"ver", "save"}));
        EXPECT_EQ(dialogs.fileRequests().size(), 1);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_FALSE(QFile::exists(QStringLiteral("/lastcnc.txt")));
        EXPECT_FALSE(QFile::exists(QStringLiteral("/upload.cfg")));
        EXPECT_EQ(QDir(VarnokTest::workDir()).entryList(QDir::Files), before);
        EXPECT_TRUE(QDir(programFolder()).entryList(QDir::Files).isEmpty());
    }
    {
        // A card that does not answer "ver": no question, no message.
        CardSimFault drop;
        drop.kind = CardSimFault::Drop;
        drop.match = "ver";
        drop.times = -1;
        (*sim)->addFault(drop);
        (*sim)->clearLog();
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(folder);
        log.exportLog();
        EXPECT_FALSE(requests().contains("save"));
        EXPECT_TRUE(uploadMasks().isEmpty());
        EXPECT_TRUE(dialogs.fileRequests().isEmpty());
        EXPECT_TRUE(dialogs.messages().isEmpty());
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(CardLogExport, ArchiverGetsEachPathAsOneArgument)
{
    const QString pathRecord = VarnokTest::rootDir() + QStringLiteral("/path-archiver.txt");
    fakeArchiver(binDir + QStringLiteral("/7za"), pathRecord);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(MccLog::archiverProgram(), binDir + QStringLiteral("/7za"));

    const QDateTime before = QDateTime::currentDateTime();
    {
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(folder);
        log.exportLog();
    }
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList args = waitForRecord(pathRecord);
    ASSERT_EQ(args.size(), 6) << args.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(args.at(0), QStringLiteral("a"));
    const QRegularExpression archive(QStringLiteral("^") + QRegularExpression::escape(folder)
                                     + QStringLiteral("/(\\d{14})\\.zip$"));
    const auto m = archive.match(args.at(1));
    ASSERT_TRUE(m.hasMatch()) << args.at(1).toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
    EXPECT_GE(stamp, before.addSecs(-1));
    EXPECT_LE(stamp, after.addSecs(1));
    EXPECT_EQ(args.mid(2), expectedPaths());

    // The program folder's archiver goes first.
    const QString appRecord = VarnokTest::rootDir() + QStringLiteral("/app-archiver.txt");
    fakeArchiver(programFolder() + QStringLiteral("/7za"), appRecord);
    ASSERT_FALSE(HasFatalFailure());
    QFile::remove(pathRecord);
    {
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(folder);
        log.exportLog();
    }
    EXPECT_EQ(waitForRecord(appRecord).mid(2), expectedPaths());
    EXPECT_FALSE(QFile::exists(pathRecord));
}

TEST_F(CardLogExport, RealArchiverPacksTheFiles)
{
    qputenv("PATH", savedPath);
    if (MccLog::archiverProgram().isEmpty())
        GTEST_SKIP() << "7za is not installed (p7zip-full)";
    {
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(folder);
        log.exportLog();
    }
    // The archive appears on its own time; python reads it once it is whole.
    const QString script = QStringLiteral(
        "import glob, json, sys, zipfile\n"
        "names = []\n"
        "for p in glob.glob(sys.argv[1] + '/*.zip'):\n"
        "    try:\n"
        "        names = sorted(zipfile.ZipFile(p).namelist())\n"
        "    except Exception:\n"
        "        pass\n"
        "print(json.dumps(names))\n");
    QJsonArray names;
    (void)QTest::qWaitFor(
        [&] {
            names = ParamTest::python(script, folder).array();
            return names.size() == 4;
        },
        int(kHangBoundMs));
    EXPECT_EQ(names, (QJsonArray{"dbglog.txt", "lastcmd.txt", "lastcnc.txt", "upload.cfg"}));
}

TEST_F(CardLogExport, NoArchiverNoArchive)
{
    EXPECT_TRUE(MccLog::archiverProgram().isEmpty());
    VarnokTest::ScriptedDialogs dialogs;
    dialogs.answerNextFile(folder);
    log.exportLog();
    EXPECT_EQ(uploadMasks(), (QList<int>{5, 6, 7, 1}));
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(CardLog, DialogClickChangesTheMode)
{
    MccLog::init();
    ASSERT_EQ(config->useDebugLog(), 2);
    MccLog *live = MccLog::instance();
    VarnokTest::ScriptedDialogs dialogs;
    ParamTest::DialogView dialog(QStringLiteral("MccLogDialog.qml"),
                                 {{"mccLog", live}, {"userParaManager", manager}, {"userParaConfig", config}});
    ASSERT_TRUE(dialog.ready()) << dialog.errors().toStdString();
    EXPECT_EQ(dialog.root()->property("title").toString(), QStringLiteral("调试日志"));
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_noLog"))->property("checked").toBool());

    QSignalSpy updates(live, &MccLog::updateChanged);
    (*sim)->clearLog();
    dialog.click(QStringLiteral("radio_reducedLog"));
    EXPECT_EQ(updates.count(), 2) << "set by the click, cleared once sent";
    EXPECT_FALSE(live->update());
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5=0", "I6=0", "I7=1", "I8=0", "save", "I5", "I6", "I7", "I8"}));
    EXPECT_EQ(manager->useDebugLog(), 1);
    EXPECT_EQ(storedMode(), QJsonValue(1));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "the save is silent";
    EXPECT_EQ(live->logInfo(), QStringLiteral("I5=0\nI6=0\nI7=1\nI8=0\n"));
    EXPECT_EQ(dialog.item(QStringLiteral("label_logInfo"))->property("text").toString(), live->logInfo());
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_reducedLog"))->property("checked").toBool());
    EXPECT_FALSE(dialog.item(QStringLiteral("radio_noLog"))->property("checked").toBool());

    // The stored mode once more: read back only, update stays set.
    (*sim)->clearLog();
    dialog.click(QStringLiteral("radio_reducedLog"));
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5", "I6", "I7", "I8"}));
    EXPECT_TRUE(live->update());
    EXPECT_TRUE(dialog.item(QStringLiteral("radio_reducedLog"))->property("checked").toBool());

    // The buttons reach their slots.
    dialogs.answerNextMessage(QMessageBox::Yes);
    (*sim)->clearLog();
    dialog.click(QStringLiteral("button_mccReset"));
    EXPECT_EQ(requests(), (QList<QByteArray>{"Reset"}));
}
