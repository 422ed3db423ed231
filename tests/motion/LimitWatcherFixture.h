#pragma once

// The limit watcher on the simulated card, X with a travel range that a test
// puts it at the end of.

#include "HomingFixture.h"

#include "motion/ECVisitor.h"

class LimitWatcher : public HomingFixture
{
protected:
    // The receive bound is read from the environment by every exchange: it is
    // set before any thread talks to the card.
    void start(bool quickTimeout = false)
    {
        if (quickTimeout)
            qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "40");
        startManager(0);
        giveTravel(1);
    }
    void TearDown() override
    {
        EXPECT_TRUE(watcher.stopWatching());
        HomingFixture::TearDown();
    }
    // X at its positive end, or back in the middle.
    void onLimit(bool on) { sim->setMotorPosition(1, on ? 2000.0 : 0.0); }
    // Long enough for many passes of the watcher.
    static void passes() { QThread::msleep(150); }

    ECVisitor watcher;
    VarnokTest::ScriptedDialogs boxes;
};
