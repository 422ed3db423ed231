// Starts the three focus searches so that each waits on the machine (the
// laser focus on a scanner that never works its buffer off, the cut-head test
// on a card that runs no program line, the camera focus on a Z motor that
// never arrives), then runs the shutdown's calls for them and returns from
// main. Each must stop and be joined, so the program exits 0; prints whether
// any of them still runs.

#include "common/KInteraction.h"
#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "tests/process/exitprobe/HangingScanner.h"
#include "tools/cardsim/CardSimRunner.h"
#include "vision/CAutoFocus.h"
#include "vision/CSharpnessAutoFocus.h"
#include "vision/CutHeadFocusDebug.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The in-place bound (30 s) stays above the deadline; the laser focus's
    // approach takes 1.5 s.
    KWait::setTimeScale(0.3);
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &) { return QMessageBox::Ok; });
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    sim->setTimeScale(0.001);
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, 1e7);
    std::atomic<bool> marking{false};
    prepareHangingMachine(port, marking);
    CMotionControlManager *manager = CMotionControlManager::instance();

    CAutoFocus *laser = CAutoFocus::instance();
    laser->setTestLineCount(3);
    laser->execAutoFocus();
    CutHeadFocusDebug *cutHead = CutHeadFocusDebug::instance();
    cutHead->setTestLineCount(3);
    cutHead->execute();
    const auto sent = [&sim](const QByteArray &request) { return sim->requests().contains(request); };
    if (!waitUntil([&] { return marking.load() && sent("open buffer") && sent("PR"); }))
        return 4;
    sim->setIVariable(324, 0);
    CSharpnessAutoFocus *camera = CSharpnessAutoFocus::instance();
    camera->setStartZ(2);
    camera->setEndZ(4);
    camera->execSharpnessAutoFocus();
    if (!waitUntil([&] { return sent("M305"); }))
        return 5;

    laser->release();
    cutHead->release();
    camera->release();
    const bool running = laser->isRunning() || cutHead->isRunning() || camera->isRunning();
    std::printf("running %d\n", running ? 1 : 0);
    manager->close();
    return 0;
}
