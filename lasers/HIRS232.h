#pragma once

// The serial transport of the laser drivers: a COM port number and a settings
// text, a raw termios descriptor (drivers are called from the GUI thread and
// from workers alike), command writes, and replies collected by waiting a
// fixed time and taking whatever arrived. Framing is the link's above it.

#include "lasers/SerialSettings.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>

class HIRS232 : public QObject
{
    Q_OBJECT

public:
    explicit HIRS232(QObject *parent = nullptr);
    ~HIRS232() override;

    // Stores both; always true.
    bool setPort(int port, QString settings);
    // Names the port "COM<port>" and reads the settings text; does not open.
    virtual bool applySettings();
    // Opens the named port with the applied settings.
    virtual bool reopen();
    virtual void close();

    // Both discard input not yet read before writing (a late answer to an
    // earlier command must not pass for this one's) and drain the output
    // after. They return 0; on a closed port they do nothing.
    int writeText(QString text);
    int write(QByteArray data);
    // Waits waitMs, blocking the calling thread (no events are processed,
    // so nothing re-enters the driver meanwhile), then appends everything buffered to reply and returns its count.
    // Bytes that arrive later stay for the next call.
    int readFor(QByteArray &reply, quint8 waitMs);

    int port() const { return m_port; }
    QString settings() const { return m_settings; }
    bool isOpen() const { return m_isOpen; }
    QString portName() const { return m_portName; }
    SerialSettings serialSettings() const { return m_serial; }

    // Most bytes one readFor takes, so that an endless stream cannot hold it.
    static constexpr int MaxReadBytes = 65536;

private:
    void closeLocked();

    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_port = 1;
    std::atomic<bool> m_isOpen{false};
    QString m_portName;
    SerialSettings m_serial;
    mutable QMutex m_fdMutex; // guards m_fd against a close from another thread
    int m_fd = -1;
};
