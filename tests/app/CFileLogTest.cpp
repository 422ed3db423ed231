// The daily warning file and the purge of old log files.

#include "VarnokTest.h"

#include "app/CFileLog.h"
#include "common/ProgramFolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(QDir().mkpath(log.warningFolder()));
    EXPECT_FALSE(log.writeWarningLog(QStringLiteral("还是丢失")));

    CFileLog fresh;
    ASSERT_TRUE(fresh.writeWarningLog(QStringLiteral("振镜校正文件加载失败！")));
    ASSERT_TRUE(fresh.writeWarningLog(QStringLiteral("second")));
    QFile file(fresh.warningFolder() + dayName(QDate::currentDate()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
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
    const QStringList names = {dayName(today.addDays(-91)), dayName(today.addDays(-400)), dayName(today.addDays(-90)),
                               dayName(today), QStringLiteral("notes.txt")};
    for (const QString &name : names) {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(folder + dayName(today.addDays(-200)))); // a folder stays

    int removed = -1;
    EXPECT_TRUE(log.purgeFolder(folder, &removed));
    EXPECT_EQ(removed, 2);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList expected = {names[2], names[3], names[4], dayName(today.addDays(-200))};
    expected.sort();
    EXPECT_EQ(left, expected);

    EXPECT_FALSE(log.purgeFolder(folder + "missing/", &removed));
    EXPECT_EQ(removed, 0);
}
