#pragma once

#include "lasers/LaserInterFace.h"

#include <QByteArray>
#include <QMutex>

// The QCW150 quasi-continuous laser on a serial line at 9600,N,8,1. Frames
// FE FE FE 68, address FF FF, command, 00, data length, data, Modbus CRC-16
// of address to data (high byte first), 55, travel as upper-case hex text
// ending in CR. 0x60 sets frequency, duty and power (three big-endian floats,
// no reply); 0x61 and 0x62 open and close the gate, acknowledged with "E1" at
// characters 13 and 14 of the reply.
class Laser_QCW150 : public LaserInterFace
{
public:
    Laser_QCW150();
    ~Laser_QCW150() override;

    // Opens the port named "COM<n>" (or "\\.\COM<n>"); closes an open one first.
    bool connect(const QString &connectInfo) override;
    bool setGate(bool open) override;
    bool setFreq(double frequency) override;
    bool setPower(double power) override;
    bool setDuty(double duty) override;
    int freq() override;
    int power() override;
    int duty() override;
    // Negative values keep the stored ones.
    bool setFpd(double frequency, double power, double duty) override;
    bool isConnected() override;
    // The last gate reply as it was read (for the log and the tests).
    QByteArray lastReply();

    // Total time a write or a read of a reply may take.
    static constexpr int TimeoutMs = 300;
    // Most bytes one reply read takes.
    static constexpr int MaxReplyBytes = 1024;

    // The frame of a command with its data, and its form on the line.
    static QByteArray frame(quint8 command, const QByteArray &data = QByteArray());
    static QByteArray lineText(const QByteArray &frame);
    // Modbus CRC-16 (start 0xFFFF, reflected polynomial 0xA001).
    static quint16 crc16(const char *data, int size);
    // The parameter frame's data: frequency, duty, power as big-endian floats.
    static QByteArray parameterData(double frequency, double duty, double power);

private:
    bool sendParameters();
    void closeLocked();
    bool writeLocked(const QByteArray &text);
    QByteArray readReplyLocked();

    QMutex m_mutex; // the descriptor and the exchange on it
    int m_handle = -1;
    QByteArray m_lastReply;
    double m_frequency = 0;
    double m_duty = 0;
    double m_power = 0;
};
