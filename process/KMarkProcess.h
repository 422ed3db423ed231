#pragma once

#include <QThread>
#include <atomic>

// The cutter's companion thread object: it does no work of its own and only
// records that the cutter was released at shutdown.
class KMarkProcess : public QThread
{
    Q_OBJECT

public:
    explicit KMarkProcess(QObject *parent = nullptr) : QThread(parent) {}

    bool released() const { return m_released; }
    void setReleased(bool value) { m_released = value; }

protected:
    void run() override {}

private:
    std::atomic<bool> m_released{false};
};
