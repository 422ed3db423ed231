#pragma once

// What the automation exit probes share: the simulated card on a free port
// with fast axes and the waits at a twentieth, boxes answered at once and
// told on the error output, the hanging machine with the cutter and process
// control started, and the wait until a run hangs in its cut.

#include "automation/AutomationSeams.h"
#include "common/KInteraction.h"
#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "tests/process/exitprobe/HangingScanner.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <functional>

// The simulator listening with fast axes and the seams connected; the port,
// 0 when it could not listen.
inline quint16 startFastMachine(CardSimRunner &sim)
{
    // The platform goes to its positions first: fast axes, the waits bounded.
    KWait::setTimeScale(0.05);
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 0;
    sim->setTimeScale(0.05);
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, 1e6);
    AutomationSeams::connect();
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &request) {
        std::fprintf(stderr, "box: %s\n", qUtf8Printable(request.text));
        return request.defaultButton;
    });
    return port;
}

// The hanging machine on the card at port, the cutter and process control
// started and the editor's dispatch built on this thread, as the program's
// start-up does.
inline void startHangingMachine(quint16 port, std::atomic<bool> &waiting)
{
    prepareHangingMachine(port, waiting);
    KCutter::instance()->init();
    CProcessAction::instance()->init();
    KActionDispatch::instance();
}

// Handles this thread's events until the run polls the hanging scanner
// (true), or it ended or the bound passed (false).
inline bool waitForHangingCut(const std::atomic<bool> &waiting, const std::function<bool()> &running,
                              int boundMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!waiting && running() && t.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return waiting;
}
