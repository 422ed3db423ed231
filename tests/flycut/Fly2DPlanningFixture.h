#pragma once

// Two-axis planning over the program's twelve managers and the card
// simulator with physical timing at a short time scale: every manager's
// planning goes through a hook that records its plan and fails the plans
// listed in failing, boxes are scripted and the log captured. Mode 0, fill
// distance 0.5, sequential planning and no data ready at the start.

#include "VarnokTest.h"
#include "tests/process/CutterFixture.h"

#include "common/KWait.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/KFly2DManagersImp.h"
#include "jobedit/CDataModelManger.h"
#include "process/KCutter.h"

#include <QCoreApplication>
#include <QMutex>
#include <memory>

class Fly2DPlanningFixture : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        KFly2DManagersImp::connectSeams();
        KWait::setTimeScale(0.05);
        sim->setPhysicalTiming(true);
        sim->setTimeScale(0.02);
        Fly2DCutPara *f = Fly2DCutPara::instance();
        f->setFlyScanWorkMode(0);
        f->setFillDist(0.5);
        f->setMultiLayerSyncPlan(false);
        f->setDataReadySucceed(false);
        clearLists();
        KCutter::instance()->init(); // the twelve managers of start-up
        for (int p = 0; p < KFly2DManagers::planCount; ++p)
            imp()->manager(p)->setFacadeHook([this, p](int call, NS_ORV_OFS2::CErrInfoStack &) {
                QMutexLocker lock(&mutex);
                if (call == 0)
                    prepared << p;
                return failing.contains(p) ? 0 : 1;
            });
        dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
        log = std::make_unique<VarnokTest::MessageCapture>();
    }
    void TearDown() override
    {
        Fly2DCutPara::instance()->wait(20000);
        KFly2DManagers::current()->destroy();
        clearLists();
        Fly2DCutPara *f = Fly2DCutPara::instance();
        f->setMultiLayerSyncPlan(false);
        f->setFlyScanWorkMode(0);
        f->setFillDist(0.2);
        f->setDataReadySucceed(false);
        CDataModelManger::instance()->prepareOk = true;
        QCoreApplication::processEvents(); // the run's queued calls
        log.reset();
        dialogs.reset();
        CutterFixture::TearDown();
    }
    static void clearLists()
    {
        for (auto &list : CDataModelManger::instance()->fly2DLayerLists)
            list.clear();
    }
    static KFly2DManagersImp *imp() { return static_cast<KFly2DManagersImp *>(KFly2DManagers::current()); }
    static void addToPlan(int p, KEntity *entity)
    {
        KEntityHandle h(entity);
        h->setLayer(p + 1);
        CDataModelManger::instance()->fly2DLayerLists[std::size_t(p)] << h;
    }
    // readyData, then the planning thread's end.
    bool plan()
    {
        Fly2DCutPara *f = Fly2DCutPara::instance();
        f->readyData();
        return VarnokTest::waitUntil([f] { return !f->isRunning(); });
    }
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto &m : dialogs->messages())
            out << m.text;
        return out;
    }
    QList<int> preparedPlans()
    {
        QMutexLocker lock(&mutex);
        return prepared;
    }

    QMutex mutex;
    QList<int> prepared, failing;
    std::unique_ptr<VarnokTest::ScriptedDialogs> dialogs;
    std::unique_ptr<VarnokTest::MessageCapture> log;
};
