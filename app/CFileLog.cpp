#include "app/CFileLog.h"

#include "common/ProgramFolder.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMutexLocker>

namespace {

QString dayFileName(const QDate &day)
{
    return QString::asprintf("%04d%02d%02d.txt", day.year(), day.month(), day.day());
}

} // namespace

CFileLog::CFileLog(QObject *parent) : QObject(parent)
{
    const QString folder = programFolder();
    m_warningFolder = folder + QStringLiteral("/Log/WarningLog/");
    m_messageFolder = folder + QStringLiteral("/Log/MessageLog/");
}

CFileLog::~CFileLog() = default;

CFileLog *CFileLog::instance()
{
    static CFileLog log;
    return &log;
}

void CFileLog::setKeepDays(int days)
{
    m_keepDays = days;
}

bool CFileLog::writeWarningLog(const QString &text)
{
    return writeLine(m_warningFile, m_warningFileName, m_warningFolder, text, "m_warningLogFile->open fail");
}

bool CFileLog::writeLine(std::unique_ptr<QFile> &file, QString &fileName, const QString &folder,
                         const QString &text, const char *openFailure)
{
    QMutexLocker lock(&m_writeMutex);
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = dayFileName(now.date());
    if (today != fileName) {
        purgeOldFiles();
        file.reset();
        auto opened = std::make_unique<QFile>(folder + today);
        if (opened->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            file = std::move(opened);
        else
            qInfo().noquote() << QString::fromLatin1(openFailure);
        fileName = today; // not retried on the same day
    }
    if (!file)
        return false;
    const QDate d = now.date();
    const QTime t = now.time();
    QByteArray line = QString::asprintf("[%04d-%02d-%02d %02d:%02d:%02d.%03d]", d.year(), d.month(), d.day(),
                                        t.hour(), t.minute(), t.second(), t.msec())
                          .toLatin1();
    line += text.toUtf8();
    line += "\r\n";
    const qint64 written = file->write(line);
    file->setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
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
    const QDateTime now = QDateTime::currentDateTime();
    int tried = 0;
    int removed = 0;
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        const QString stem = name.left(name.size() - 4);
        const QString text = stem.left(4) + QLatin1Char('-') + stem.mid(4, 2) + QLatin1Char('-') + stem.mid(6)
            + QStringLiteral(" 00:00:00");
        const QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // A name that is no date counts as 0 days old and stays.
        const qint64 age = date.isValid() ? date.daysTo(now) : 0;
        if (age > m_keepDays) {
            ++tried;
            if (dir.remove(name))
                ++removed;
        }
    }
    if (removedCount)
        *removedCount = removed;
    return removed == tried;
}
