#pragma once

// The program's services started as the program starts them, in this process
// on the simulated machine (the card simulator and the laser simulator, the
// machine's profile copied into the program folder), and the main window over
// them with an administrator logged in and the axes homed.

#include "SimulatedMachine.h"

#include "app/ServiceSteps.h"
#include "common/ProgramFolder.h"
#include "machineparams/AdminLogin.h"
#include "process/CProcessAction.h"

#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include <QTest>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <optional>

#include <gtest/gtest.h>

class ProgramWindowFixture : public ::testing::Test
{
protected:
    // The services started; editProfile may change the profile's files in the
    // data folder before the start reads them.
    void startServices(const std::function<bool(const QString &data)> &editProfile = nullptr)
    {
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        // The card runs its buffers' lines as the run command's simulator does.
        machine.card->setGalvoDrainRate(2000);
        machine.card->setProgramRate(500);
        ASSERT_TRUE(machine.startLaser());
        ASSERT_FALSE(SimulatedMachine::installProfile(programFolder()).isEmpty());
        if (editProfile)
            ASSERT_TRUE(editProfile(programFolder() + QStringLiteral("/data")));
        ServiceSteps::prepareFolders();
        ASSERT_TRUE(ServiceSteps::runStartUp(ServiceSteps::BeforeQml));
        started = true;
    }

    // Logged in as administrator (every ribbon tab open), the motors homed,
    // the main window shown with the idle lamps.
    void showWindow(std::initializer_list<int> homedMotors)
    {
        AdminLogin::instance()->setUser({true, false, false});
        AdminLogin::instance()->setButtonEnable(QVector<bool>(8, true).toList());
        CProcessAction::instance()->setEmergencyStopCtrl(true);
        for (int motor : homedMotors)
            machine.card->setMVariable(motor * 100 + 3, 1);
        window.emplace(false);
        ASSERT_TRUE(window->window);
        ServiceSteps::setIdleLamps();
    }

    void TearDown() override
    {
        window.reset();
        if (started)
            ServiceSteps::runShutdown();
    }

    bool click(const char *name) { return window->click(QLatin1String(name)); }
    // The message area's text.
    QString messages() const { return window->object(QStringLiteral("systemView"))->property("text").toString(); }

    SimulatedMachine machine;
    VarnokTest::ScriptedDialogs dialogs;
    bool started = false;
    std::optional<MainWindowTest::Window> window;
};
