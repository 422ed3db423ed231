#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The card's own debug logs (QML "mccLog"): switches the card between full,
// reduced and no logging through I5..I8, reads them back for display, clears
// the logs, soft-restarts the card and exports its log files into a folder the
// operator picks, packed into a zip by the outside archiver "7za". The mode is
// the user configuration's setting useDebugLog (DebugLogSetting). GUI thread
// only.
class MccLog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString logInfo READ logInfo WRITE setLogInfo NOTIFY logInfoChanged)
    Q_PROPERTY(bool update READ update WRITE setUpdate NOTIFY updateChanged)

public:
    // One exported card file: its name in the folder, the upload mask that
    // selects it and the box shown when its upload fails.
    struct LogFile
    {
        const char *name;
        int mask;
        const char *failure;
    };
    static const LogFile logFiles[4];

    // The user configuration's debug-log mode as the log reads, follows and
    // stores it. The configuration plugs it in at start-up
    // (CUserParaConfig::connectSeams); unplugged, the mode reads 2 (no log),
    // nothing follows it and a store goes nowhere.
    struct DebugLogSetting
    {
        std::function<int()> mode;
        // Connects the mode's change signal (it also comes on every save) to
        // the log's onUseDebugLog.
        std::function<void(MccLog *log)> follow;
        // Saves the configuration without its "保存成功" box.
        std::function<void()> store;
    };
    static void setDebugLogSetting(const DebugLogSetting &setting);

    explicit MccLog(QObject *parent = nullptr);
    static MccLog *instance();
    // Start-up, once the card is open: follows the user setting's changes and
    // reads the card's mode.
    static void init();

    QString logInfo() const;
    void setLogInfo(const QString &value);
    bool update() const { return m_update; }
    void setUpdate(bool value);

    // The archiver: "7za" of the program's folder when it is there, else the
    // one on PATH; empty when there is none.
    static QString archiverProgram();
    // The archiver's arguments for the files of a folder: "a", the archive
    // named by the local time, each path one argument.
    static QStringList archiverArguments(const QString &folder, const QStringList &paths, const QDateTime &when);

public slots:
    // Sends the user setting's mode to the card when it changed while update
    // is set, then clears update.
    void onUseDebugLog();
    // Reads I5..I8 back, shows them and stores the mode they stand for.
    void mccLogInit();
    void mccReset();
    void clearLog();
    void exportLog();

signals:
    void logInfoChanged();
    void updateChanged();

private:
    static bool send(const QString &command);
    static void sendMode(int mode);

    mutable QMutex m_mutex;
    QString m_logInfo;
    std::atomic<bool> m_update{false};
    // The user setting's mode as last seen: its change signal also comes on
    // every save, changed or not.
    int m_seenMode = -1;
};
