#include "flycut/CFlyScan2DMgr.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "flycut/TTestMccPara.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TMCCPara.h"

#include <QDebug>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace NS_ORV_OFS2;

struct CFlyScan2DMgr::Members
{
    CFlyThread worker;
    TFlyState flyStatus{};
    CErrInfoStack errors;
    CFly2DMcc mcc;
    COrvFlyScan2D fly;
    TFlyPara para;
    std::atomic<bool> planned{false};
    std::atomic<int> mode{0};
    std::atomic<int> lastResult{0};
    FacadeHook hook;
};

namespace {

std::string errorText(CErrInfoStack &errors)
{
    std::string text;
    errors.GetErrString(text);
    return text;
}

void setPlanned(std::atomic<bool> &planned, bool ok)
{
    planned = ok;
    CDataModelManger::instance()->prepareOk = ok;
}

} // namespace

CFlyScan2DMgr::CFlyScan2DMgr()
    : m_members(new Members)
    , worker(m_members->worker)
    , flyStatus(m_members->flyStatus)
    , errors(m_members->errors)
    , mcc(m_members->mcc)
    , fly(m_members->fly)
    , para(m_members->para)
    , planned(m_members->planned)
    , mode(m_members->mode)
{
    worker.Init();
    worker.callback = this;
    flyStatus.nTotalA = 1;
    flyStatus.nTotalB = 1;
    flyStatus.nTotalC = 1;
}

CFlyScan2DMgr::~CFlyScan2DMgr()
{
    if (worker.IsRunning()) {
        Stop(STOP_FORCE);
        // Also when the library was never given the record (no Init).
        worker.stopNow = 1;
        worker.stopRequest = 1;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(KWait::scaled(destroyWaitMs));
        while (worker.IsRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (worker.IsRunning()) {
            // The body still uses the library's objects: they stay.
            qWarning().noquote() << tr("二维飞行切割线程未结束，其对象未释放");
            return;
        }
    }
    delete m_members;
}

bool CFlyScan2DMgr::Init(const TFlyScanPara &scan, const TLayersPara &layers, const TDevicePara &device,
                         TFlyState *status)
{
    NS_ORV_OFS2::TTestMccPara record;
    record.type = 2;
    record.cmdLog = nullptr;
    record.platformMode = 0;
    for (int i = 0; i < 8; ++i) {
        record.motor[i] = i + 1;
        record.scale[i] = 0;
    }
    record.scale[0] = device.fAxisScaleX;
    record.scale[1] = device.fAxisScaleY;
    record.scale[2] = device.fAxisScaleZ;
    record.cardNo = 15;
    record.linkMode = 1;
    record.port = ::TMCCPara::cardPortSetting();
    const QByteArray address = ::TMCCPara::cardAddressSetting().toUtf8();
    std::memset(record.address, 0, sizeof record.address);
    std::memcpy(record.address, address.constData(), std::min(size_t(address.size()), sizeof record.address - 1));
    if (!mcc.SetPara(record))
        return false;

    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (card && card->SendCommand(QStringLiteral("ver"))) {
        if (!mcc.autoConnect)
            return false;
        if (!mcc.configured) {
            mcc.configured = mcc.Config();
            if (!mcc.configured)
                return false;
        }
        if (!mcc.opened) {
            mcc.opened = mcc.Open();
            if (!mcc.opened)
                return false;
        }
    }

    para.FlyScanPara = scan;
    para.LayersPara = layers;
    para.DevicePara = device;
    para.pThread = &worker;
    para.pFlyState = &flyStatus;
    para.pMCC = &mcc;
    flyStatus.pUserData = status;
    fly.SetInitPara(para);
    return true;
}

void CFlyScan2DMgr::SetInitPara(const TFlyScanPara &scan, const TLayersPara &layers, const TDevicePara &device)
{
    para.FlyScanPara = scan;
    para.LayersPara = layers;
    para.DevicePara = device;
    fly.SetInitPara(para);
}

void CFlyScan2DMgr::AddDrill(CDrill *drill)
{
    fly.AddDrill(shared_ptr<CDrill>(drill));
}

void CFlyScan2DMgr::AddDrill(const shared_ptr<CDrill> &drill)
{
    fly.AddDrill(drill);
}

void CFlyScan2DMgr::ClearDrills()
{
    fly.ClearDrills();
}

int CFlyScan2DMgr::AddDrillsFromFile(const char *path)
{
    return fly.AddDrillsFromFile(path);
}

int CFlyScan2DMgr::SaveDrillsToFile(const char *path)
{
    return fly.SaveDrillsToFile(path);
}

int CFlyScan2DMgr::LoadParasFromFile(const char *path)
{
    return fly.LoadParasFromFile(path);
}

int CFlyScan2DMgr::SaveParasToFile(const char *path)
{
    return fly.SaveParasToFile(path);
}

void CFlyScan2DMgr::EnableUserCoordTrans(bool enable)
{
    fly.EnableUserCoordTrans(enable);
}

int CFlyScan2DMgr::SetCsltCallback(ICoordTrans *trans)
{
    return fly.SetCsltCallback(trans);
}

void CFlyScan2DMgr::TransCsol(const char *text, int index, int send)
{
    fly.TransCsol(text, index, send != 0);
}

void CFlyScan2DMgr::Stop(EStopWay way)
{
    fly.Stop(way);
}

void CFlyScan2DMgr::Pause()
{
    fly.Pause();
}

void CFlyScan2DMgr::Resume()
{
    fly.Resume();
}

void CFlyScan2DMgr::SetZero(double x, double y)
{
    mcc.SetZero(x, y);
}

int CFlyScan2DMgr::Prepare()
{
    return prepare(m_members);
}

int CFlyScan2DMgr::prepare(Members *m)
{
    m->errors.Clear();
    const int result = m->hook ? m->hook(0, m->errors) : m->fly.Prepare(m->errors);
    if (result) {
        setPlanned(m->planned, true);
        return result;
    }
    setPlanned(m->planned, false);
    QString text = QString::fromUtf8(errorText(m->errors).c_str());
    if (text.isEmpty()) {
        if (CGlobalParameter::instance()->mixCut()) {
            const std::string layered = formatC(tr("图层%d数据规划失败,请降低'飞行加工速度'\n或增加'平台最大速度'！")
                                                    .toUtf8()
                                                    .constData(),
                                                CDataModelManger::instance()->fly2DLayerIndex);
            text = QString::fromUtf8(layered.c_str());
        } else {
            text = tr("数据规划失败,请降低'飞行加工速度'\n或增加'平台最大速度'！");
        }
    }
    qInfo().noquote() << text;
    TMessageBox::warning(QString(), text);
    return result;
}

int CFlyScan2DMgr::Run(CFlyThread *thread)
{
    // The block, not the manager: a manager destroyed under a body that
    // never returned leaves the block to it.
    Members *m = m_members;
    const int what = m->mode;
    int result = 0;
    if (what == 0) {
        if (thread)
            thread->waitWhileSuspended();
        result = prepare(m);
    } else if (what == 1) {
        if (thread)
            thread->waitWhileSuspended();
        m->errors.Clear();
        result = m->hook ? m->hook(1, m->errors) : m->fly.Fly(m->errors);
        if (!result) {
            const QString text = QString::fromUtf8(errorText(m->errors).c_str());
            if (!text.isEmpty()) {
                TMessageBox::warning(QString(), text);
                qInfo().noquote() << text;
            }
        }
    }
    m->lastResult = result;
    return result;
}

int CFlyScan2DMgr::Start(int newMode)
{
    mode = newMode;
    if (!worker.Start()) {
        if (newMode == 0) {
            // An old plan must not be flown as the plan of this data.
            setPlanned(planned, false);
        }
        if (worker.state == 2)
            m_members->lastResult = 0;
        TMessageBox::warning(QString(), tr("启动二维飞行切割失败"));
    }
    return 1;
}

void CFlyScan2DMgr::SetAffinity(int processor)
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1 || count > 32)
        return;
    qInfo().noquote() << QStringLiteral("CPU count: %1").arg(count);
    if (processor < 0 || processor >= 32)
        return;
    const uintptr_t thread = worker.handle;
    if (thread == 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    const uint32_t mask = uint32_t(1) << processor;
    for (int cpu = 0; cpu < 32; ++cpu)
        if (mask & (uint32_t(1) << cpu))
            CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_t(thread), sizeof set, &set);
}

int CFlyScan2DMgr::lastResult() const
{
    return m_members->lastResult;
}

void CFlyScan2DMgr::setFacadeHook(FacadeHook hook)
{
    m_members->hook = std::move(hook);
}
