#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>

// The action library's own client of the card: card slot 1 through the bound
// card client, one call at a time, with the command logs "cmd.txt" (command
// exchanges) and "cnc.txt" (program lines) in the working folder. The logs
// are opened, emptied, when a client is built and closed when it goes.
class KMccClient
{
public:
    KMccClient();
    ~KMccClient();
    KMccClient(const KMccClient &) = delete;
    KMccClient &operator=(const KMccClient &) = delete;

    // Configures slot 1 for TCP to address:port and connects it anew.
    bool open(const QString &address, int port);
    void close();
    bool isConnected() const { return m_connected; }

    // The reply (Latin-1), or an empty text when not connected or the command
    // is empty. Every command but the status loop's repeated queries is logged.
    QString getResponse(const QString &command);
    // Logs the line to "cnc.txt" and queues it as a program line.
    void sendLine(const QString &line);
    void fileDownload(const QString &path);
    void fileUpload(const QString &path, int mask);
    // The card's upload block for the mask; false (array untouched) on failure.
    bool getDiffMeasure(QByteArray &data, int mask);

    // Whether getResponse leaves the command out of "cmd.txt": position and
    // motor-info queries, "PR" and every "*" command.
    static bool isQuietQuery(const QString &command);

private:
    QMutex m_mutex;
    std::atomic<bool> m_connected{false};
    bool m_ownsBinding = false;
};
