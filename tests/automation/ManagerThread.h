#pragma once

// Runs a call as the coil task manager's thread would, while the test's
// thread serves the GUI's events (the table, the cutter and the boxes answer
// there). A call that does not return in time is asked to stop through the
// manager's stop flag and then joined.

#include "automation/CCapTaskMgr.h"

#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>

template <class Result>
Result onManagerThread(const std::function<Result()> &fn, int ms = 120000)
{
    std::atomic<bool> done{false};
    Result result{};
    std::thread thread([&] {
        result = fn();
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, ms);
    if (!finished)
        CCapTaskMgr::instance()->stopRequested = true;
    while (!done)
        QTest::qWait(10);
    thread.join();
    EXPECT_TRUE(finished) << "the manager-side call did not return in time";
    return result;
}

inline void onManagerThread(const std::function<void()> &fn, int ms = 120000)
{
    onManagerThread<bool>(
        [&fn] {
            fn();
            return true;
        },
        ms);
}
