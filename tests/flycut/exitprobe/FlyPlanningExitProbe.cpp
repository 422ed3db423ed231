// Starts a two-axis planning run of two layers as "数据规划" does, with the
// first layer's planning going on until its manager is stopped, ends the
// event loop and then shuts down in the program's order: the planning is
// stopped and joined, and the cutter deletes its twelve managers. The program
// returns from main with no running thread left (so it exits 0, and clean
// under ASan); prints whether the planning still runs, the managers left, the
// threads that missed their deadline and the planning flag.

#include "common/KThreadStop.h"
#include "entities/KEntityLine.h"
#include "flycut/Fly2DCutPara.h"
#include "jobedit/CDataModelManger.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"
#include "tests/flycut/exitprobe/FlyProbeMachine.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

namespace {

void addToPlan(int p, KEntity *entity)
{
    KEntityHandle h(entity);
    h->setLayer(p + 1);
    CDataModelManger::instance()->fly2DLayerLists[std::size_t(p)] << h;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    CFlyScan2DMgr *first = prepareFlyMachine(port);
    if (!first)
        return 3;
    KCutter *cutter = KCutter::instance();
    // Layer 1 plans until it is told to stop (a long planning at exit); the
    // bound keeps a missed stop from hanging the probe.
    std::atomic<bool> inside{false};
    first->setFacadeHook([first, &inside](int, NS_ORV_OFS2::CErrInfoStack &) {
        inside = true;
        QElapsedTimer t;
        t.start();
        while (!first->worker.stopNow && t.elapsed() < 20000)
            QThread::msleep(2);
        return 0;
    });
    addToPlan(0, new KEntityLine(0, 0, 5, 5));
    addToPlan(2, new KEntityLine(0, 0, 6, 6));

    Fly2DCutPara *planning = Fly2DCutPara::instance();
    planning->setFlyScanWorkMode(0);
    planning->readyData();
    // The operator closes the window while the planning runs.
    QElapsedTimer t;
    t.start();
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (inside || t.elapsed() > 20000)
            app.quit();
    });
    quit.start(5);
    app.exec();
    if (!inside)
        return 4;

    // The shutdown rows: the planning, then the cutter's release.
    planning->stopPlanning();
    cutter->release();
    std::printf("running %d\nmanagers %d\nmissed %d\nready %d\n", planning->isRunning() ? 1 : 0,
                KFly2DManagers::current()->count(), KThreadStop::missedCount(), planning->dataReady() ? 1 : 0);
    CMotionControlManager::instance()->close();
    return 0;
}
