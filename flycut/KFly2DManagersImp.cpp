/*
 * Keeps one two-axis manager per plan and hands each call to the manager its plan number selects.
 * create() fills the slots and destroy() empties them, both under m_mutex; the calls for one plan
 * hold that lock only while they fetch the pointer. The slots stay the owners, so a call on a plan
 * has to be finished before create() or destroy() replaces its manager. A plan number out of range
 * or an empty slot does nothing or gives a fixed answer.
 */
#include "flycut/KFly2DManagersImp.h"

#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DCutPara.h"

#include <QMutexLocker>

KFly2DManagersImp::KFly2DManagersImp() = default;

KFly2DManagersImp::~KFly2DManagersImp() = default;

void KFly2DManagersImp::connectSeams()
{
    plug<KFly2DManagersImp>();
}

KFly2DManagers::Settings KFly2DManagersImp::settings() const
{
    // The record is filled afresh on each call, so a caller that needs current values has to ask
    // again.
    const Fly2DCutPara *f = Fly2DCutPara::instance();
    Settings s;
    s.blockSize = f->blockSize();
    s.scannerSize = f->scannerSize();
    s.galvoFollowTimeUs = f->galvoFollowTimeUs();
    s.writeDebugData = f->writeDebugData();
    s.workMode = f->flyScanWorkMode();
    s.fillDist = f->fillDist();
    s.fillLength = f->fillLength();
    s.procDesVel = f->flyProcDesVel();
    s.jumpDesVel = f->flyJumpDesVel();
    s.maxInterpAcc = f->flyMaxInterpAcc();
    s.pathType = f->flyPathType();
    return s;
}

void KFly2DManagersImp::create(const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
                               const NS_ORV_OFS2::TDevicePara &device)
{
    // Has to come before the lock: destroy() takes the same non-recursive mutex and would block
    // for good.
    destroy();
    QMutexLocker lock(&m_mutex);
    // A slot stays filled even when Init fails, so count() does not tell whether a card answered.
    for (auto &m : m_managers) {
        m = std::make_unique<CFlyScan2DMgr>();
        // A card that cannot be reached now is tried again at the next planning.
        if (!m->Init(scan, layers, device, nullptr))
            m->SetInitPara(scan, layers, device);
    }
}

void KFly2DManagersImp::destroy()
{
    std::array<std::unique_ptr<CFlyScan2DMgr>, planCount> gone;
    {
        QMutexLocker lock(&m_mutex);
        // After the swap other threads find empty slots at once, while the old workers are still
        // finishing.
        gone.swap(m_managers);
    }
    // Each destructor stops its worker and waits for it, outside the lock.
    for (auto &m : gone)
        m.reset();
}

int KFly2DManagersImp::count() const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const auto &m : m_managers)
        n += m ? 1 : 0;
    return n;
}

CFlyScan2DMgr *KFly2DManagersImp::manager(int p) const
{
    if (p < 0 || p >= planCount)
        return nullptr;
    // The lock covers only this read, not the use of the returned pointer.
    QMutexLocker lock(&m_mutex);
    return m_managers[std::size_t(p)].get();
}

void KFly2DManagersImp::clearDrills(int p)
{
    if (CFlyScan2DMgr *m = manager(p))
        m->ClearDrills();
}

void KFly2DManagersImp::addDrill(int p, NS_ORV_OFS2::CDrill *drill)
{
    // The drill is given away by this call: with no manager to take it, it is deleted here.
    if (CFlyScan2DMgr *m = manager(p))
        m->AddDrill(drill);
    else
        delete drill;
}

void KFly2DManagersImp::setZero(int p, double x, double y)
{
    if (CFlyScan2DMgr *m = manager(p))
        m->SetZero(x, y);
}

void KFly2DManagersImp::enableUserCoordTrans(int p, bool enable)
{
    if (CFlyScan2DMgr *m = manager(p))
        m->EnableUserCoordTrans(enable);
}

void KFly2DManagersImp::setCsltCallback(int p, NS_ORV_OFS2::ICoordTrans *trans)
{
    if (CFlyScan2DMgr *m = manager(p))
        m->SetCsltCallback(trans);
}

void KFly2DManagersImp::transCsol(int p, const char *text, int index, int send)
{
    if (CFlyScan2DMgr *m = manager(p))
        m->TransCsol(text, index, send);
}

int KFly2DManagersImp::start(int p, int mode)
{
    CFlyScan2DMgr *m = manager(p);
    return m ? m->Start(mode) : 0;
}

void KFly2DManagersImp::stop(int p, int way)
{
    // Only way 1 forces the stop; any other value asks for the normal one.
    if (CFlyScan2DMgr *m = manager(p))
        m->Stop(way == 1 ? NS_ORV_OFS2::STOP_FORCE : NS_ORV_OFS2::STOP_NORMAL);
}

bool KFly2DManagersImp::planned(int p) const
{
    CFlyScan2DMgr *m = manager(p);
    return m && m->planned;
}

int KFly2DManagersImp::state(int p) const
{
    CFlyScan2DMgr *m = manager(p);
    // Without a manager the answer is 2, not 0 as in start() and lastResult().
    return m ? int(m->worker.state) : 2;
}

int KFly2DManagersImp::lastResult(int p) const
{
    CFlyScan2DMgr *m = manager(p);
    return m ? m->lastResult() : 0;
}
