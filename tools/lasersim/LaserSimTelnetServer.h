#pragma once

// A laser's telnet service on 127.0.0.1, served by a thread of its own: it
// takes text commands line by line, answers each with "setsucceed" (or the
// reply set), answers "UserStatus" with a status text, and records every
// command with its time. It can also stay silent, close each connection on
// its first command, answer late, or answer more than any reply buffer
// holds. All methods are thread-safe.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QWaitCondition>
#include <thread>

class LaserSimTelnetServer
{
public:
    enum Mode {
        Answer,         // every command answered
        Silent,         // commands taken, nothing answered
        CloseOnCommand, // the connection closed when a command arrives
        Flood           // floodSize bytes of the flood pattern per command
    };

    struct Command
    {
        qint64 timeNs = 0; // steady clock, as LaserSimEngine::nowNs()
        int connection = 0; // 1 for the first accepted connection
        QByteArray text;    // with its line end
    };

    LaserSimTelnetServer();
    ~LaserSimTelnetServer();

    // Listens on 127.0.0.1:port (0: any free port) and starts the thread.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    // A loopback port that nothing listens on (one that was free a moment ago).
    static quint16 unusedPort();

    void setMode(Mode mode);
    void setReply(const QByteArray &reply);        // default "setsucceed\r\n"
    void setStatusReply(const QByteArray &reply);  // the answer to "UserStatus"
    void setFlood(int size, const QByteArray &pattern);
    void setReplyDelay(int ms);                    // before every answer

    QList<Command> commands() const;
    QList<QByteArray> commandTexts() const;
    void clearCommands();
    int connectionCount() const;
    // Waits until count commands have arrived (and been answered). False on time-out.
    bool waitForCommands(int count, int timeoutMs) const;

    LaserSimTelnetServer(const LaserSimTelnetServer &) = delete;
    LaserSimTelnetServer &operator=(const LaserSimTelnetServer &) = delete;

private:
    struct Client;
    void run();
    QByteArray answerFor(const QByteArray &command) const;

    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    std::thread m_thread;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    quint16 m_port = 0;
    Mode m_mode = Answer;
    QByteArray m_reply = "setsucceed\r\n";
    QByteArray m_statusReply = "UserStatus:Ready,Emission=Off,Temperature=25.0\r\n";
    int m_floodSize = 2000;
    QByteArray m_floodPattern = "x";
    int m_replyDelayMs = 0;
    QList<Command> m_commands;
    int m_answered = 0;
    int m_connections = 0;
};
