#pragma once

// The Modbus RTU line of the process: one serial port that the Modbus laser
// drivers share (a first and a second laser are told apart by their slave
// addresses), its frame check, and byte writes and reads with bounded waits.
// Callable from any thread; a close from another thread never pulls the
// descriptor from under a running write or read.

#include "lasers/SerialSettings.h"

#include <QMutex>
#include <QObject>
#include <QString>

class ModbusConnect : public QObject
{
    Q_OBJECT

public:
    explicit ModbusConnect(QObject *parent = nullptr);
    ~ModbusConnect() override;

    // The process's line, built on first use.
    static ModbusConnect *instance();

    // CRC-16 of the Modbus RTU standard (0xFFFF, reflected 0xA001) through
    // its two tables. The low byte of the CRC stands in the high half of the
    // result: a frame appends result >> 8, then result & 0xFF.
    static quint16 crc16(const quint8 *data, quint16 count);

    // Opens COM<port> with the settings text (read as the serial transport
    // reads it). A line that is already open is kept: another port number is
    // logged and ignored. True when the line is open afterwards.
    bool open(int port, const QString &settings);
    void close();
    bool isOpen() const;
    int port() const; // of the open line; 0 when closed
    SerialSettings serialSettings() const;

    // Discards input not yet read (a late reply must not pass for the next
    // one), writes count bytes and waits for them to leave. The count, or -1
    // when the line is closed or the bytes are not out within 1000 ms.
    int write(int count, const char *bytes);
    // Waits up to waitMs for the first byte, then takes what follows without
    // a pause of waitMs, at most size - 1 bytes; a NUL follows them. The
    // whole read ends by waitMs plus the time size - 1 bytes take on the
    // line (one frame), however slowly they trickle in. The count, or -1
    // when the line is closed or no byte came.
    int read(unsigned size, char *buffer, int waitMs);

    // Held by a driver across one request and its reply, so that the two
    // lasers of one line never take each other's replies; taken with a
    // bounded wait (tryLock).
    QMutex *exchangeMutex() { return &m_exchangeMutex; }

    // Under the exchange mutex: the last request got no valid reply, and
    // the next one first waits until the slave's answer can no longer come
    // (the line's turnaround); write() then drops what came meanwhile.
    void markMissed();
    void awaitTurnaround(int longestAnswerMs);

    // Microseconds one character takes on the line (start, data, parity, stop bits).
    static qint64 characterMicroseconds(const SerialSettings &s);

    static constexpr int WriteTimeoutMs = 1000;

private:
    void closeLocked();

    mutable QMutex m_fdMutex; // guards the descriptor and what describes it
    QMutex m_exchangeMutex;
    bool m_missed = false; // guarded by m_exchangeMutex
    qint64 m_missedAtMs = 0;
    int m_fd = -1;
    int m_port = 0;
    SerialSettings m_serial;
};
