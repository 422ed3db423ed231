// The card log console against the card simulator: restart and clearing,
// and the export of the card's files with the archiver. Its mode and the user
// configuration it follows are tested with the configuration (tests/layers).

#include "CardLogFixture.h"

#include "common/ProgramFolder.h"
#include "machineparams/CUserParaManager.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

class CardLog : public CardLogFixture
{
};

namespace {

// The user configuration's mode as a test plays it.
int settingMode = 2;
// The plugged functions below capture nothing, so what they count or remember has to live at
// namespace scope.
int stores = 0;
MccLog *followed = nullptr;

} // namespace

// Follows the mode in both directions: at start-up from the card into the user configuration,
// afterwards from the plugged setting to the card, and at last with nothing plugged in.
TEST_F(CardLog, FollowsAndStoresThePluggedSetting)
{
    MccLog::DebugLogSetting setting;
    setting.mode = [] { return settingMode; };
    setting.follow = [](MccLog *log) { followed = log; };
    setting.store = [] { ++stores; };
    MccLog::setDebugLogSetting(setting);

    // Start-up: the card reads "reduced", which is stored.
    setVariables({0, 0, 1, 0});
    // The pattern 0, 0, 1, 0 is the one that mode 1 writes to I5 to I8 further down. The card
    // therefore reads as mode 1, and that is what ends up in the configuration, although
    // settingMode holds 2 at this point.
    MccLog::init();
    MccLog *live = MccLog::instance();
    EXPECT_EQ(followed, live);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(CUserParaManager::instance()->useDebugLog(), 1);
    EXPECT_TRUE(commands().isEmpty());

    // A change of the setting reaches the card once the dialog asked for it.
    (*sim)->clearLog();
    settingMode = 0;
    // The mode has changed to 0, but without setUpdate(true) beforehand the slot sends nothing.
    live->onUseDebugLog();
    EXPECT_TRUE(requests().isEmpty());
    settingMode = 1;
    live->setUpdate(true);
    live->onUseDebugLog();
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5=0", "I6=0", "I7=1", "I8=0", "save"}));
    // One send uses up the request: the next change needs setUpdate(true) again.
    EXPECT_FALSE(live->update());

    // Unplugged the mode reads "no log" and a store goes nowhere.
    MccLog::setDebugLogSetting({});
    (*sim)->clearLog();
    // settingMode is still 1 here, so I7=0 in the commands shows that the removed function is no
    // longer asked.
    live->setUpdate(true);
    live->onUseDebugLog();
    EXPECT_EQ(requests(), (QList<QByteArray>{"I5=0", "I6=0", "I7=0", "I8=0", "save"}));
    log.mccLogInit();
    EXPECT_EQ(stores, 1);
}

// Runs both slots with both answers. Yes must send exactly the listed commands, No must send
// nothing, and either way one untitled box is shown.
TEST_F(CardLog, RestartAndClearAskFirst)
{
    const struct
    {
        // A pointer to member lets one table drive different slots; it is called on the fixture's
        // log as (log.*c.slot)().
        void (MccLog::*slot)();
        QMessageBox::StandardButton answer;
        QMessageBox::Icon icon;
        const char *text;
        // Compared as a whole list, so order counts: clearing has to send "dbg clear", then
        // "save", then "Reset". An empty list means that the card hears nothing.
        QList<QByteArray> sent;
    } cases[] = {
        {&MccLog::mccReset, QMessageBox::Yes, QMessageBox::Warning, "点击'是'软重启控制板卡,点击'否'则退出", {"Reset"}},
        {&MccLog::mccReset, QMessageBox::No, QMessageBox::Warning, "点击'是'软重启控制板卡,点击'否'则退出", {}},
        {&MccLog::clearLog, QMessageBox::Yes, QMessageBox::Question, "点击'是'清除调试日志,点击'否'则退出",
         {"dbg clear", "save", "Reset"}},
        {&MccLog::clearLog, QMessageBox::No, QMessageBox::Question, "点击'是'清除调试日志,点击'否'则退出", {}},
    };
    for (const auto &c : cases) {
        // Created anew for each case, so that the message count of 1 below covers this case alone.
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
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the simulator is used.
        if (HasFatalFailure())
            return;
        // The simulator gets each payload with a zero byte at its end, while the tests compare the
        // written file with the payload alone: "#1j=100\n" goes up as 9 bytes and has to arrive in
        // the file as 8.
        for (const auto &p : payloads)
            (*sim)->setUploadPayload(p.first, p.second + QByteArray(1, '\0'));
        // The space in the folder name would break up any path that is not handed to the archiver
        // as a single argument.
        folder = VarnokTest::rootDir() + QStringLiteral("/card logs");
        ASSERT_TRUE(QDir().mkpath(folder));
        binDir = VarnokTest::rootDir() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(binDir));
        savedPath = qgetenv("PATH");
        // Replaces the whole search path instead of extending it, so an installed 7za cannot be
        // found by accident. Programs started from here on see the same path, which is why the
        // fake archiver calls /bin/mv by its full name.
        qputenv("PATH", binDir.toLocal8Bit()); // no archiver unless a test adds one
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        CardLog::TearDown();
    }
    // The numbers of the upload requests in the order they were sent: a request that starts with
    // "!U6-" yields 6, and requests of another form are passed over.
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
    // The marker text keeps a file that cannot be opened apart from one that is there but empty.
    static QByteArray fileText(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A fake archiver that writes its arguments, one a line, to record.
    static void fakeArchiver(const QString &path, const QString &record)
    {
        // The arguments go to a .part file first, which is then renamed. A test that waits for the
        // record to exist therefore never reads a half-written one.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.toLocal8Bit() + ".part'\n/bin/mv '"
            + record.toLocal8Bit() + ".part' '" + record.toLocal8Bit() + "'\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        f.close();
        // Without the execute permission the script could not be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The archiver may still be running when exportLog returns, so the record is polled for. On a
    // timeout the list is empty, which the callers' comparisons then report as a failure.
    static QStringList waitForRecord(const QString &record)
    {
        if (!QTest::qWaitFor([&] { return QFile::exists(record); }, int(kHangBoundMs)))
            return {};
        return QString::fromLocal8Bit(fileText(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // In the order of payloads, so that index i means the same file in both: mask 5 is
    // lastcnc.txt, 6 is dbglog.txt, 7 is lastcmd.txt and 1 is upload.cfg.
    QStringList expectedPaths() const
    {
        QStringList out;
        for (const char *name : {"lastcnc.txt", "dbglog.txt", "lastcmd.txt", "upload.cfg"})
            out << folder + QLatin1Char('/') + QLatin1String(name);
        return out;
    }

    // Upload mask and file content. The order is also the one in which the export must ask for the
    // files, so it may not be changed on its own.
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

    // The card has to answer "ver" and be told to save before the first upload is requested.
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

// A refusal costs one warning and concerns only its own file: masks 7 and 1 are still requested
// after 6, and files 0, 2 and 3 are compared in full.
TEST_F(CardLogExport, RefusedUploadWarnsAndTheOthersStillCome)
{
    (*sim)->addFault(CardSimFault::answer("!U6", "[ERR]", -1));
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
    // Taken before the export, so that a file written into the working directory shows up as a
    // difference afterwards.
    const QStringList before = QDir(VarnokTest::workDir()).entryList(QDir::Files);
    {
        // A cancelled folder dialog: nothing uploaded, nothing written anywhere.
        VarnokTest::ScriptedDialogs dialogs;
        dialogs.answerNextFile(QString());
        log.exportLog();
        EXPECT_EQ(requests(), (QList<QByteArray>{"ver", "save"}));
        EXPECT_EQ(dialogs.fileRequests().size(), 1);
        EXPECT_TRUE(dialogs.messages().isEmpty());
        // An empty folder name joined with "/" and a file name would point into the root
        // directory, so a cancelled dialog is checked there too.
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
        // "save" follows "ver" in a normal export, so its absence shows that the export ended at
        // the first unanswered request.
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
    // Six arguments: the command "a", the archive's path and the four files. A path split at the
    // space in "card logs" would raise the count.
    ASSERT_EQ(args.size(), 6) << args.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(args.at(0), QStringLiteral("a"));
    const QRegularExpression archive(QStringLiteral("^") + QRegularExpression::escape(folder)
                                     + QStringLiteral("/(\\d{14})\\.zip$"));
    const auto m = archive.match(args.at(1));
    ASSERT_TRUE(m.hasMatch()) << args.at(1).toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
    // The archive's name holds whole seconds only. An export begun at 12:00:00.700 can be stamped
    // 12:00:00, which is earlier than before, so a second of slack is allowed at both ends.
    EXPECT_GE(stamp, before.addSecs(-1));
    EXPECT_LE(stamp, after.addSecs(1));
    EXPECT_EQ(args.mid(2), expectedPaths());

    // The program folder's archiver goes first.
    const QString appRecord = VarnokTest::rootDir() + QStringLiteral("/app-archiver.txt");
    fakeArchiver(programFolder() + QStringLiteral("/7za"), appRecord);
    ASSERT_FALSE(HasFatalFailure());
    // The record of the first run has to go, or its presence at the end would not tell whether the
    // archiver on the path ran again.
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
    // Undoes the empty search path of SetUp, so that an installed archiver can be found.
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
            // An archive that is still being written makes ZipFile raise an exception; the script
            // then prints an empty list and the polling goes on until four names are there. The
            // names are sorted, so the order of packing does not matter.
            names = ParamTest::python(script, folder).array();
            return names.size() == 4;
        },
        int(kHangBoundMs));
    EXPECT_EQ(names, (QJsonArray{"dbglog.txt", "lastcmd.txt", "lastcnc.txt", "upload.cfg"}));
}

// The empty folder on the path offers no 7za. The four uploads still take place, and the lack of
// an archive is not reported by any message.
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
