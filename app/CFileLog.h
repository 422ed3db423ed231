#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// The daily log files beside the program: one text file per day under
// "Log/WarningLog/" (and "Log/MessageLog/"), named after the day it was opened
// ("20240105.txt"), each line stamped with the local time to the millisecond
// and ended by CR LF. A writer rolls its file over to a new one on its first
// write of a new day and then deletes the files older than the keep days.
// Writers may be called from any thread.
class CFileLog : public QObject
{
    Q_OBJECT

public:
    explicit CFileLog(QObject *parent = nullptr);
    ~CFileLog() override;
    static CFileLog *instance();

    // Appends one line to today's warning file; true when bytes were written.
    bool writeWarningLog(const QString &text);

    void setKeepDays(int days);
    // Deletes old files of the warning folder, then of the message folder.
    void purgeOldFiles();
    // Deletes the files of one folder whose name's date lies more than the keep
    // days back; true when every deletion tried worked.
    bool purgeFolder(const QString &folder, int *removedCount = nullptr);

    QString warningFolder() const { return m_warningFolder; }
    QString messageFolder() const { return m_messageFolder; }

private:
    // The writer: rolls the file over on a new day, then writes the line.
    bool writeLine(std::unique_ptr<QFile> &file, QString &fileName, const QString &folder, const QString &text,
                   const char *openFailure);

    QMutex m_writeMutex;
    std::unique_ptr<QFile> m_warningFile;
    QString m_warningFileName;
    QString m_warningFolder;
    QString m_messageFolder;
    std::atomic<int> m_keepDays{90};
};
