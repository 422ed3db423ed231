#pragma once

#include <QThread>

#include <atomic>

class DualPlatAutoProcess;

// A platform's worker of the two-platform production: runs the platform's
// cycle (with the camera when the machine has a camera axis) until its
// stopFlag is set.
class KPlatformWorker : public QThread
{
public:
    KPlatformWorker(DualPlatAutoProcess &process, int platform) : m_process(process), m_platform(platform) {}

    // The cycle's state (0 loading, 3 waiting for the camera, 8 locating,
    // 1 ready to cut, 2 waiting to unload, 7 halted).
    std::atomic<int> cycleState{0};
    std::atomic<bool> stopFlag{false};

protected:
    void run() override;

private:
    DualPlatAutoProcess &m_process;
    const int m_platform;
};
