#pragma once

// A pty (or any character device) as a sequential QIODevice for the card
// simulator's serial side: raw termios, reads signalled by a socket notifier.

#include <QIODevice>
#include <QString>

class QSocketNotifier;

class CardSimFdDevice : public QIODevice
{
    Q_OBJECT

public:
    explicit CardSimFdDevice(const QString &path, QObject *parent = nullptr);
    ~CardSimFdDevice() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_path;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
