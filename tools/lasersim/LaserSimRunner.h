#pragma once

// Runs a LaserSimEngine on a thread of its own with its own event loop, so a
// test's thread can block in a driver's wait while the lasers answer.

#include "tools/lasersim/LaserSimEngine.h"

class QThread;

class LaserSimRunner
{
public:
    LaserSimRunner();
    ~LaserSimRunner();

    bool addLaser(int com, std::unique_ptr<LaserSimResponder> responder);
    void removeLaser(int com);

    LaserSimEngine *engine() const { return m_engine; }
    LaserSimEngine *operator->() const { return m_engine; }

    LaserSimRunner(const LaserSimRunner &) = delete;
    LaserSimRunner &operator=(const LaserSimRunner &) = delete;

private:
    QThread *m_thread;
    LaserSimEngine *m_engine = nullptr;
};
