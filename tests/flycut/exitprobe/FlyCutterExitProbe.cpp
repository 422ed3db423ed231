// Builds the cutter's twelve two-axis managers as start-up does, starts a
// two-axis run whose flight takes its real time on the simulated card, then
// shuts the cutter down the way the program does at exit and returns from
// main. The shutdown stops the flight, waits for the run and deletes the
// managers, each after its worker, so the program exits 0 (and clean under
// ASan); prints whether the run still goes and how many managers are left.

#include "common/KWait.h"
#include "entities/KEntityLine.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/KFly2DManagersImp.h"
#include "flyscan/CDrill.h"
#include "flyscan/TArcInfo.h"
#include "jobedit/CDataModelManger.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/TMCCPara.h"
#include "process/KCutter.h"
#include "tests/flycut/exitprobe/FlyProbeMachine.h"
#include "tests/flyscan/support/IfovRunPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <functional>

using namespace NS_ORV_OFS2;

namespace {

CDrill *square(double x, double side)
{
    auto *d = new CDrill;
    const double points[][2] = {{x, 0}, {x + side, 0}, {x + side, side}, {x, side}, {x, 0}};
    for (const auto &p : points)
        d->AddVertex(p, TArcInfo{0, 0, 0});
    return d;
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    sim.engine()->setPhysicalTiming(true);
    sim.engine()->setIVariable(10, 100);
    CFlyScan2DMgr *plan = prepareFlyMachine(port);
    if (!plan)
        return 3;
    KCutter *cutter = KCutter::instance();
    TFlyScanPara scan;
    setIfovRunPara(scan);
    scan.fFlyProcDesVel = 20; // slow: the flight is still going at shutdown
    TLayersPara layers;
    TLayerPara &l = layers.Layers[0];
    l.fJumpSpeed = 2000;
    l.fMarkSpeed = 500;
    l.nFreq = 20000;
    l.fPower = 30;
    l.nRepeatCnt = 1;
    TDevicePara device;
    device.nCaliFactor = 1000;
    device.fAxisScaleX = device.fAxisScaleY = device.fAxisScaleZ = 1000;
    if (!plan->Init(scan, layers, device, nullptr))
        return 4;
    plan->AddDrill(square(0, 8));
    plan->AddDrill(square(40, 8));
    plan->Start(0);
    if (!waitFor([plan] { return plan->worker.state != 1; }) || !plan->planned)
        return 5;
    KEntityHandle e(new KEntityLine(0, 0, 8, 8));
    e->setLayer(1);
    CDataModelManger::instance()->fly2DLayerLists[0] << e;

    cutter->setProcessMode(2);
    cutter->startCut();
    if (!waitFor([plan] { return plan->worker.state == 1; }))
        return 6;

    cutter->release();
    std::printf("running %d\nmanagers %d\n", cutter->isRunning() ? 1 : 0, KFly2DManagers::current()->count());
    CMotionControlManager::instance()->close();
    return 0;
}
