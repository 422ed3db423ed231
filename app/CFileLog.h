#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// The daily log files beside the program (QML "fileLog"): one text file per
// day under "Log/MessageLog/" for messages and "Log/WarningLog/" for warnings,
// named after the day it was opened ("20240105.txt"), each line stamped with
// the local time to the millisecond and ended by CR LF. Each file rolls over
// to a new one on its own first write of a new day, which also deletes the
// files older than the keep days. Writers may be called from any thread; a
// failure is logged after the write mutex is released, so a writer called
// from inside the message handler's signals cannot hang on it.
class CFileLog : public QObject
{
    Q_OBJECT

public:
    explicit CFileLog(QObject *parent = nullptr);
    ~CFileLog() override;
    static CFileLog *instance();
    // At start-up: the daily warning file of the layers below (KDailyLog).
    static void connectSeams();

    // Creates the log folders and opens today's two files.
    void init();
    // Appends one line to today's message or warning file; true when bytes
    // were written.
    bool writeMessageLog(const QString &text);
    bool writeWarningLog(const QString &text);
    // Closes both files; later writes return false.
    void closeFiles();

    void setKeepDays(int days);
    // Deletes old files of the warning folder, then of the message folder.
    void purgeOldFiles();
    // Deletes the plain files of one folder whose name's date lies more than
    // the keep days back; true when every deletion tried worked. A name that
    // is no date stays.
    bool purgeFolder(const QString &folder, int *removedCount = nullptr);

    QString warningFolder() const { return m_warningFolder; }
    QString messageFolder() const { return m_messageFolder; }

public slots:
    void onWriteMessageLog(const QString &pszLogInfo);
    void onWriteWarningLog(const QString &pszLogInfo);

private:
    struct DayFile
    {
        std::unique_ptr<QFile> file;
        QString name; // the day it was opened for, also when the open failed
        QString folder;
    };
    static bool open(DayFile &day, const QString &name);
    // The writer: rolls the file over on a new day, then writes the line.
    bool writeLine(DayFile &day, const QString &text, const char *openFailure);

    QMutex m_writeMutex;
    DayFile m_warning;
    DayFile m_message;
    QString m_warningFolder;
    QString m_messageFolder;
    std::atomic<int> m_keepDays{90};
};
