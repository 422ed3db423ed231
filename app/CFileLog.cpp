/*
 * Writes the daily warning and message logs, each through its own DayFile record of folder, open
 * file and day name. All writes meet in writeLine(), which compares the day name with today's and,
 * when they differ, purges old files and opens a new one. One mutex guards both records; it is not
 * recursive, so nothing that could log may run while it is held. init() creates the folders, which
 * open() does not do itself.
 */
#include "app/CFileLog.h"

#include "app/LogClock.h"
#include "common/KDailyLog.h"
#include "common/ProgramFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

QString dayFileName(const QDate &day)
{
    // The fixed width matters: purgeFolder() cuts the date back out of the name by position.
    return QString::asprintf("%04d%02d%02d.txt", day.year(), day.month(), day.day());
}

} // namespace

CFileLog::CFileLog(QObject *parent) : QObject(parent)
{
    const QString folder = programFolder();
    m_warningFolder = folder + QStringLiteral("/Log/WarningLog/");
    m_messageFolder = folder + QStringLiteral("/Log/MessageLog/");
    m_warning.folder = m_warningFolder;
    m_message.folder = m_messageFolder;
}

CFileLog::~CFileLog() = default;

CFileLog *CFileLog::instance()
{
    static CFileLog log;
    return &log;
}

void CFileLog::connectSeams()
{
    KDailyLog::setWarningWriter([](const QString &text) { return instance()->writeWarningLog(text); });
}

void CFileLog::init()
{
    const QString root = programFolder();
    const struct
    {
        const char *folder;
        QString failure;
    } folders[] = {
        {"Log", tr("软件日志文件目录创建失败！")},
        {"Log/WarningLog", tr("报警日志文件目录创建失败！")},
        {"Log/MessageLog", tr("消息日志文件目录创建失败！")},
    };
    // The parent folder has to come first, since mkdir() creates a single level only.
    for (const auto &f : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(f.folder);
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
            qWarning().noquote() << f.failure;
    }

    const QString today = dayFileName(LogClock::now().date());
    bool warningOpened;
    bool messageOpened;
    {
        QMutexLocker lock(&m_writeMutex);
        warningOpened = open(m_warning, today);
        messageOpened = open(m_message, today);
    }
    // Reported after the lock is released, because a warning may lead back into writeWarningLog().
    if (!warningOpened)
        qWarning().noquote() << QStringLiteral("WarningLogFile Open Fail！");
    if (!messageOpened)
        qWarning().noquote() << QStringLiteral("MessageLogFile Open Fail！");
}

bool CFileLog::open(DayFile &day, const QString &name)
{
    day.file.reset();
    day.name = name; // not retried on the same day
    auto file = std::make_unique<QFile>(day.folder + name);
    // Append keeps the lines of an earlier run on the same day, and Unbuffered hands each line to
    // the system at once.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    day.file = std::move(file);
    return true;
}

void CFileLog::closeFiles()
{
    // The day names stay as they are, so writeLine() takes today's files as already tried and does
    // not reopen them; the first write of another day opens a file again.
    QMutexLocker lock(&m_writeMutex);
    m_warning.file.reset();
    m_message.file.reset();
}

// The value is atomic, so it may change while another thread is writing. Nothing is deleted here;
// the next purge uses it.
void CFileLog::setKeepDays(int days)
{
    m_keepDays = days;
}

bool CFileLog::writeMessageLog(const QString &text)
{
    return writeLine(m_message, text, "m_messageLogFile->open fail");
}

bool CFileLog::writeWarningLog(const QString &text)
{
    return writeLine(m_warning, text, "m_warningLogFile->open fail");
}

void CFileLog::onWriteMessageLog(const QString &pszLogInfo)
{
    writeMessageLog(pszLogInfo);
}

void CFileLog::onWriteWarningLog(const QString &pszLogInfo)
{
    writeWarningLog(pszLogInfo);
}

bool CFileLog::writeLine(DayFile &day, const QString &text, const char *openFailure)
{
    bool openFailed = false;
    qint64 written = 0;
    {
        QMutexLocker lock(&m_writeMutex);
        const QDateTime now = LogClock::now();
        const QString today = dayFileName(now.date());
        // The name is empty until the first open, so a write before init() also comes through
        // here.
        if (today != day.name) {
            // Runs with the mutex held, which works because the purge neither locks nor logs.
            purgeOldFiles();
            openFailed = !open(day, today);
        }
        if (day.file) {
            const QDate d = now.date();
            const QTime t = now.time();
            QByteArray line = QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d.%03d]", d.year(), d.month(), d.day(),
                                                t.hour(), t.minute(), t.second(), t.msec())
                                  .toLatin1();
            line += text.toUtf8();
            line += "\r\n";
            written = day.file->write(line);
            day.file->setFileTime(LogClock::now(), QFileDevice::FileModificationTime);
        }
    }
    // Logged outside the mutex: the message may come back here through the
    // handler's signals.
    if (openFailed)
        qInfo().noquote() << QString::fromLatin1(openFailure);
    // Without an open file written stays 0 and a failed write gives -1; both return false.
    return written > 0;
}

void CFileLog::purgeOldFiles()
{
    purgeFolder(m_warningFolder);
    purgeFolder(m_messageFolder);
}

bool CFileLog::purgeFolder(const QString &folder, int *removedCount)
{
    if (removedCount)
        *removedCount = 0;
    QDir dir(folder);
    if (!dir.exists())
        return false;
    const QDateTime now = LogClock::now();
    int tried = 0;
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        // Drops the four characters of ".txt": "20240105.txt" becomes "20240105", then "2024-01-05
        // 00:00:00". The extension itself is not checked.
        const QString stem = name.left(name.size() - 4);
        const QString text = stem.left(4) + QLatin1Char('-') + stem.mid(4, 2) + QLatin1Char('-') + stem.mid(6)
            + QStringLiteral(" 00:00:00");
        const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // A name that is no date counts as 0 days old and stays.
        const qint64 age = date.isValid() ? date.daysTo(now) : 0;
        // With 90 keep days a file dated 90 days back stays and one of 91 goes. A future date
        // gives a negative age and stays too.
        if (age > m_keepDays) {
            ++tried;
            if (dir.remove(name))
                ++removed;
        }
    }
    if (removedCount)
        *removedCount = removed;
    // Also true when no file was old enough to delete.
    return removed == tried;
}
