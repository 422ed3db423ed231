#pragma once

// One Modbus slave on the process's line (ModbusConnect): single-register
// reads (function 0x03) and writes (0x06) in 8-byte request frames, each
// followed by the slave's pause and a short read of its reply. A reply
// counts only when it is exactly the frame the request asks for: our slave,
// our function, a sound CRC (a write's reply is its echo). Anything else,
// a cut, a foreign or broken frame, an exception or noise, is no reply, and
// the next request on the line first waits TurnaroundMs after it, so that a
// late answer is dropped rather than taken for the next one's (a read reply
// does not name its register). The line's lock is waited for at most
// LaserReply::LockWaitMs.

#include <QByteArray>
#include <QtGlobal>
#include <functional>

class ModbusRegisterLink
{
public:
    enum Function : quint8 { ReadHoldingRegisters = 0x03, WriteSingleRegister = 0x06 };

    ModbusRegisterLink(quint8 slave, int pauseMs) : m_slave(slave), m_pauseMs(pauseMs) {}

    quint8 slave() const { return m_slave; }
    int pauseMs() const { return m_pauseMs; }

    // The request frame with its CRC.
    static QByteArray request(quint8 slave, Function function, quint16 reg, quint16 value);
    // The register value of a read reply (slave, 0x03, 2, high, low, CRC).
    static bool readReply(const char *reply, int count, quint8 slave, quint16 *value);

    // The register's value; false when no reply (or no valid one) came.
    bool readRegister(quint16 reg, quint16 *value) const;
    bool writeRegister(quint16 reg, quint16 value) const;

    static constexpr int ReplyBufferSize = 256;
    static constexpr int ReplyWaitMs = 20;
    // How late a slave may answer at most: the wait after a missed reply.
    static constexpr int TurnaroundMs = 500;

private:
    // Request, pause, reply under the line's exchange lock; whether the reply
    // is expected bytes long (one byte more is read, so that a longer reply
    // shows) and passes check. A reply that does not is marked missed.
    using ReplyCheck = std::function<bool(const char *reply, int count)>;
    bool exchange(const QByteArray &request, int expected, const ReplyCheck &check) const;
    // valid, after logging a missing or broken reply.
    bool judged(quint16 reg, const char *reply, int count, bool valid) const;

    quint8 m_slave;
    int m_pauseMs;
};
