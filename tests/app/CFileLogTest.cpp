// The daily message and warning files: line form, rollover at midnight,
// the purge of old files, and folders that cannot be made.

#include "VarnokTest.h"

#include "app/CFileLog.h"
#include "app/LogClock.h"
#include "common/ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Builds the name expected for a day's file with zero padding, so 5 January 2026 gives
// 20260105.txt.
QString dayName(const QDate &day)
{
    return QString::asprintf("%04d%02d%02d.txt", day.year(), day.month(), day.day());
}

} // namespace

TEST(CFileLog, WarningLinesAreStampedAndAppended)
{
    CFileLog log;
    EXPECT_EQ(log.warningFolder(), programFolder() + "/Log/WarningLog/");
    // Without its folder (made at start-up) nothing is written, and the open is
    // not retried the same day.
    EXPECT_FALSE(log.writeWarningLog(QStringLiteral("丢失")));
    // The folder exists now, but this log object has already tried its file today, so the next
    // write still fails.
    ASSERT_TRUE(QDir().mkpath(log.warningFolder()));
    EXPECT_FALSE(log.writeWarningLog(QStringLiteral("还是丢失")));

    // A second object carries no failed attempt, so its first write opens the file even though
    // init() was never called.
    CFileLog fresh;
    ASSERT_TRUE(fresh.writeWarningLog(QStringLiteral("振镜校正文件加载失败！")));
    ASSERT_TRUE(fresh.writeWarningLog(QStringLiteral("second")));
    QFile file(fresh.warningFolder() + dayName(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The pattern is anchored at both ends, so the file must hold exactly these two lines, each
    // ended by CR LF. The 23 characters in the second stamp are the date, a blank and the time
    // with milliseconds.
    const QRegularExpression form(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]"
                                                 "振镜校正文件加载失败！\r\n"
                                                 "\\[[-0-9 :.]{23}\\]second\r\n$"));
    EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
}

TEST(CFileLog, PurgeDeletesFilesOlderThanTheKeepDays)
{
    CFileLog log;
    log.setKeepDays(90);
    const QString folder = log.warningFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDate today = QDate::currentDate();
    // With 90 days kept, the files 91 and 400 days old go, while the one exactly 90 days old is
    // still inside the limit. A name that is no date is left alone.
    const QStringList names = {dayName(today.addDays(-91)), dayName(today.addDays(-400)), dayName(today.addDays(-90)),
                               dayName(today), QStringLiteral("notes.txt")};
    for (const QString &name : names) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder + dayName(today.addDays(-200)))); // a folder stays

    // Starting at -1 shows that the purge really sets the count.
    int removed = -1;
    EXPECT_TRUE(log.purgeFolder(folder, &removed));
    EXPECT_EQ(removed, 2);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList expected = {names[2], names[3], names[4], dayName(today.addDays(-200))};
    expected.sort();
    EXPECT_EQ(left, expected);

    // A missing folder is a failure, and the count left at 2 by the purge before must be set back
    // to 0.
    EXPECT_FALSE(log.purgeFolder(folder + "missing/", &removed));
    EXPECT_EQ(removed, 0);
}

namespace {

// Gives each test its own log object and helpers to read the files back. The tests freeze LogClock
// to choose the day and the stamp, so names and contents can be compared exactly.
class DailyFiles : public ::testing::Test
{
protected:
    // The frozen time is set through a static call and not kept in the fixture, so it has to be
    // released here or later tests would go on with it.
    void TearDown() override { LogClock::useSystemClock(); }
    // A file that cannot be opened reads as empty, the same as an existing file without content.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QList<QByteArray> lines(const QString &path)
    {
        QList<QByteArray> out = read(path).split('\n');
        // The text after the last line feed is an empty part and not a line: "a\r\nb\r\n" splits
        // into "a\r", "b\r" and "". The carriage returns stay in the lines.
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
    CFileLog log;
};

} // namespace

TEST_F(DailyFiles, InitOpensTodaysFilesAndLinesAreAppended)
{
    LogClock::setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 3, 7, 45)));
    ASSERT_TRUE(QDir().mkpath(log.messageFolder()));
    const QString messageFile = log.messageFolder() + "20260105.txt";
    {
        // The scope closes this handle before init() opens the same file. The line written here
        // must survive as the first of three.
        QFile earlier(messageFile);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("[2026-01-05 08:00:00.000]earlier\r\n");
    }
    log.init();
    EXPECT_TRUE(QFileInfo(programFolder() + "/Log").isDir());
    EXPECT_TRUE(log.writeMessageLog(QStringLiteral("保存成功")));
    log.onWriteMessageLog(QStringLiteral("slot"));
    log.onWriteWarningLog(QStringLiteral("急停"));

    const QList<QByteArray> messages = lines(messageFile);
    ASSERT_EQ(messages.size(), 3);
    // The 45 ms of the frozen clock are padded to 045, and the carriage return is still there
    // because lines() splits at the line feed only.
    EXPECT_EQ(messages[1], QByteArray("[2026-01-05 09:03:07.045]") + "\xe4\xbf\x9d\xe5\xad\x98\xe6\x88\x90\xe5\x8a\x9f" + "\r");
    const QRegularExpression form(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\].*\r\n$"));
    for (const QByteArray &line : messages)
        EXPECT_TRUE(form.match(QString::fromUtf8(line + '\n')).hasMatch()) << line.toStdString();
    EXPECT_EQ(read(log.warningFolder() + "20260105.txt"), QByteArray("[2026-01-05 09:03:07.045]急停\r\n"));
    // The file system would give the real time, so equality with the frozen clock shows that the
    // log sets the file's modification time itself.
    EXPECT_EQ(QFileInfo(messageFile).lastModified().toString(Qt::ISODateWithMs).toStdString(), LogClock::now().toString(Qt::ISODateWithMs).toStdString());

    // After closeFiles() a write on the same day fails instead of opening the file again, and the
    // line count stays at 3.
    log.closeFiles();
    EXPECT_FALSE(log.writeMessageLog(QStringLiteral("closed")));
    EXPECT_FALSE(log.writeWarningLog(QStringLiteral("closed")));
    EXPECT_EQ(lines(messageFile).size(), 3);
}

TEST_F(DailyFiles, EachFileRollsOverOnItsOwnFirstWriteOfANewDay)
{
    LogClock::setNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 900)));
    log.init();
    ASSERT_TRUE(log.writeMessageLog(QStringLiteral("old year")));
    // Only 200 ms pass, but the date changes. The message write moves its own file to the new day
    // and leaves the warning file on the old one.
    LogClock::setNow(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 100)));
    ASSERT_TRUE(log.writeMessageLog(QStringLiteral("new year")));
    EXPECT_FALSE(QFile::exists(log.warningFolder() + "20270101.txt")) << "the warning file waits for its own write";
    ASSERT_TRUE(log.writeWarningLog(QStringLiteral("first warning")));

    EXPECT_EQ(read(log.messageFolder() + "20261231.txt"), QByteArray("[2026-12-31 23:59:59.900]old year\r\n"));
    EXPECT_EQ(read(log.messageFolder() + "20270101.txt"), QByteArray("[2027-01-01 00:00:00.100]new year\r\n"));
    EXPECT_EQ(read(log.warningFolder() + "20261231.txt"), QByteArray());
    EXPECT_EQ(read(log.warningFolder() + "20270101.txt"), QByteArray("[2027-01-01 00:00:00.100]first warning\r\n"));
}

TEST_F(DailyFiles, RolloverPurgesOldFilesAndABlockedFileIsNotRetried)
{
    LogClock::setNow(QDateTime(QDate(2026, 6, 10), QTime(23, 0)));
    log.init();
    log.setKeepDays(90);
    const QDate next(2026, 6, 11);
    // With 11 June as the new day, this is 12 March, one day past the limit, and the kept file is
    // 13 March, exactly 90 days old.
    const QString old = log.warningFolder() + dayName(next.addDays(-91));
    const QString kept = log.messageFolder() + dayName(next.addDays(-90));
    for (const QString &path : {old, kept, log.messageFolder() + QStringLiteral("notes.txt")}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with the name of the new day's message file makes opening that file fail.
    ASSERT_TRUE(QDir().mkpath(log.messageFolder() + dayName(next)));
    LogClock::setNow(QDateTime(next, QTime(0, 0, 1)));
    VarnokTest::MessageCapture logged;
    EXPECT_FALSE(log.writeMessageLog(QStringLiteral("blocked")));
    EXPECT_FALSE(log.writeMessageLog(QStringLiteral("blocked again")));
    // Two failed writes give one report, because the second does not try to open the file again.
    // The old warning file is gone although it was a message write that changed the day, so the
    // purge covers both folders.
    EXPECT_EQ(logged.count(QStringLiteral("m_messageLogFile->open fail")), 1);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(log.messageFolder() + QStringLiteral("notes.txt")));
    EXPECT_TRUE(log.writeWarningLog(QStringLiteral("the warning file opens")));
}

TEST_F(DailyFiles, AFileNamedLogBlocksTheFolders)
{
    {
        // A plain file takes the name of the log folder, so neither it nor the two folders below
        // it can be made. init() reports each of the five failures once and goes on to the next
        // step.
        QFile blocker(programFolder() + "/Log");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    VarnokTest::MessageCapture logged;
    log.init();
    for (const char *text : {"软件日志文件目录创建失败！", "报警日志文件目录创建失败！", "消息日志文件目录创建失败！",
                             "WarningLogFile Open Fail！", "MessageLogFile Open Fail！"})
        EXPECT_EQ(logged.count(QString::fromUtf8(text)), 1) << text;
    EXPECT_EQ(logged.messages().at(0).type, QtWarningMsg);
    EXPECT_FALSE(log.writeMessageLog(QStringLiteral("x")));
    EXPECT_FALSE(log.writeWarningLog(QStringLiteral("x")));
}
