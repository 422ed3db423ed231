#pragma once

// The telnet link of a laser: a TCP connection to the laser's telnet service
// that carries text commands, each followed by a fixed wait and a read of
// whatever came back. The waits block the calling thread without processing
// events. The drivers are called from the GUI thread and from workers, so
// the connection is a plain socket that any thread may use; one exchange
// runs at a time, and a reply left over from an earlier command is dropped
// before the next one goes out.

#include <QMutex>
#include <QObject>
#include <QString>

class HITelnet : public QObject
{
    Q_OBJECT

public:
    explicit HITelnet(QObject *parent = nullptr);
    ~HITelnet() override;

    void setHost(QString host, int port);
    QString host() const;
    int port() const;

    // Connects to host:port (IPv4 or IPv6), waiting at most 3 s; then sends
    // "UserStatus\r\n", waits 500 ms and reads what came (up to 512 bytes,
    // not interpreted). False when no connection came up.
    bool telnetConnect();
    bool isConnected() const;
    void close();

    // Drops input not yet read, sends count bytes, waits waitMs and takes up
    // to most bytes of what arrived. The count taken, or -1 when nothing
    // could be sent (no connection, or the peer has gone). After an
    // exchange that got nothing, the next one first waits TurnaroundMs, so
    // that the late answer is dropped and not taken for its own.
    int exchange(const char *command, int count, int waitMs, char *reply, int most);

    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int ConnectWaitMs = 500;
    static constexpr int CommandWaitMs = 300;
    static constexpr int ConnectReplySize = 512;
    static constexpr int SendTimeoutMs = 1000;
    static constexpr int TurnaroundMs = 500;

private:
    void closeLocked();
    bool sendLocked(const char *data, int count);
    // Reads what is buffered, at most most bytes (buffer null: discards).
    int receiveLocked(char *buffer, int most);

    mutable QMutex m_mutex; // one exchange at a time; guards everything below
    QString m_host;
    int m_port = 0;
    int m_fd = -1;
    bool m_missed = false;
    qint64 m_missedAtMs = 0;
};

// One command of a telnet laser: logs "CmdText=<command>", sends it, waits
// 300 ms and reads at most replySize - 1 bytes into reply, which stays a C
// string. False when the command could not be sent.
bool telnetCommand(HITelnet *socket, const char *command, int count, char *reply, int replySize);
