#pragma once

// A Modbus RTU laser for the tests, served by libmodbus as an independent
// slave: socat makes a pty pair whose near end is linked as
// $VARNOK_SERIAL_DIR/COM<n> (the driver opens "COM<n>") and whose far end,
// linked as COM<n>.slave, libmodbus opens by path and serves on a thread of
// its own with a table of holding registers. libmodbus checks every request's
// CRC and answers only its own slave id. Every request it takes is recorded
// with its time. All methods are thread-safe; start and stop belong to the
// thread that made the object.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <thread>

class QProcess;

class LaserSimModbusSlave
{
public:
    struct Request
    {
        qint64 timeNs = 0; // steady clock, as LaserSimEngine::nowNs()
        QByteArray bytes;  // the whole frame, CRC included
    };

    explicit LaserSimModbusSlave(int slaveId = 1);
    ~LaserSimModbusSlave();

    // Folder of the links; defaults to $VARNOK_SERIAL_DIR.
    void setSerialDir(const QString &dir);
    // Makes the line and starts the slave at baud ("<baud>,N,8,1").
    bool start(int com, int baud = 9600);
    // The laser goes quiet: the slave ends, the line stays.
    void stopSlave();
    // The slave starts again on the line (with the slave id set now).
    bool startSlave();
    // The slave, the line and its links end.
    void stop();
    bool isServing() const;

    void setSlaveId(int id); // takes effect at the next start
    int slaveId() const;

    void setRegister(int reg, quint16 value);
    quint16 registerValue(int reg) const;

    QList<Request> requests() const;
    void clearRequests();
    // Waits until count requests have been taken and answered. False on time-out.
    bool waitForRequests(int count, int timeoutMs) const;

    QString nearPath() const { return m_nearPath; }
    QString farPath() const { return m_farPath; }

    static constexpr int RegisterCount = 256;

    LaserSimModbusSlave(const LaserSimModbusSlave &) = delete;
    LaserSimModbusSlave &operator=(const LaserSimModbusSlave &) = delete;

private:
    enum State { Stopped, Starting, Serving };
    void serve();

    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    QString m_serialDir;
    QString m_nearPath;
    QString m_farPath;
    QProcess *m_socat = nullptr;
    int m_farHold = -1; // keeps socat's far end open while the slave is away
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    State m_state = Stopped;
    int m_baud = 9600;
    int m_slaveId;
    quint16 m_registers[RegisterCount] = {};
    QList<Request> m_requests;
    int m_answered = 0;
};
