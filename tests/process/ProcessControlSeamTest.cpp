// Process control as the machine's side asks it, answered by the program's
// services once connected: each answer is the state of the service it
// stands for.

#include "layers/CArrayProcess.h"
#include "motion/KProcessControl.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "process/KCutter.h"

#include <functional>
#include <gtest/gtest.h>

// Writes each state through the service that owns it and reads it back through KProcessControl, so
// an answer wired to the wrong flag shows as a mismatch. Five on/off flags share one table of
// setters and getters; the cutter's process mode and platform number follow.
TEST(ProcessControlSeam, AnswersAreTheStatesOfTheirServices)
{
    KProcessControl *seam = KProcessControl::current();
    CProcessAction *process = CProcessAction::instance();
    CArrayProcess *array = CArrayProcess::instance();
    CutTest *cutTest = CutTest::instance();
    const struct
    {
        const char *name;
        std::function<void(bool)> set;
        std::function<bool()> answer;
    } flags[] = {
        {"arrayProcessMode", [&](bool v) { process->setArrayProcessMode(v); }, [&] { return seam->arrayProcessMode(); }},
        {"startBtn", [&](bool v) { process->setStartBtn(v); }, [&] { return seam->startBtn(); }},
        {"enableProcessBtnCtrl", [&](bool v) { process->setEnableProcessBtnCtrl(v); },
         [&] { return seam->enableProcessBtnCtrl(); }},
        {"arrayStartBtn", [&](bool v) { array->setStartBtn(v); }, [&] { return seam->arrayStartBtn(); }},
        {"testCut", [&](bool v) { cutTest->setTestCut(v); }, [&] { return seam->testCut(); }},
    };
    // Each flag against the others held at the opposite value, both ways.
    for (const bool value : {true, false}) {
        for (const auto &flag : flags) {
            // The flag under test is reset too, so the set below is a real change: for true, all
            // five go false, then one goes true.
            for (const auto &other : flags)
                other.set(!value);
            flag.set(value);
            EXPECT_EQ(flag.answer(), value) << flag.name;
            // Catches crossed wiring: if arrayStartBtn() read the process's start button, setting
            // startBtn to true would turn it true where false is expected.
            for (const auto &other : flags)
                if (&other != &flag)
                    EXPECT_EQ(other.answer(), !value) << flag.name << " answered for " << other.name;
        }
    }

    KCutter *cutter = KCutter::instance();
    // Two differing values, so a constant answer cannot pass.
    for (const int mode : {2, 0}) {
        cutter->setProcessMode(mode);
        EXPECT_EQ(seam->processMode(), mode);
    }
    for (const int platform : {2, 1}) {
        cutter->switchPlatform(platform, false);
        EXPECT_EQ(seam->curPlatNo(), platform);
    }
}
