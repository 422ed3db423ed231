#include "flycut/Fly2DCutPara.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/TMessageBox.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DPreview.h"
#include "flycut/FlyCutPara.h"
#include "flycut/KFly2DManagersImp.h"
#include "common/KThreadStop.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/CProcessAction.h"
#include "process/EntityGCode.h"
#include "process/KCutter.h"
#include "process/KFly2DManagers.h"
#include "flyscan/EStopWay.h"
#include "flyscan/TDevicePara.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TLayersPara.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "vision/CGalvoCalib.h"

namespace {

// A refusal: modal warning with the one button "确定"; the text's numbers are
// printed by its own printf pattern in the C locale.
template <class... Args>
void refuse(const QString &format, Args... values)
{
    const std::string text = formatC(format.toUtf8().constData(), values...);
    TMessageBox::warning(QString(), QString::fromStdString(text));
}

} // namespace

Fly2DCutPara::Fly2DCutPara(QObject *parent)
    : QThread(parent)
{
    setDefaults();
}

Fly2DCutPara *Fly2DCutPara::instance()
{
    static Fly2DCutPara para;
    return &para;
}

void Fly2DCutPara::setDefaults()
{
    const double field = CGalvoCalib::instance()->fieldSize();
    setFlyProcDesVel(200.0);
    setFlyMaxInterpAcc(2000.0);
    setScannerSize(ParamAccess::roundedC(field * 0.9, "%.0f"));
    setBlockSize(field);
    setGalvoFollowTimeUs(100);
    setFillDist(0.2);
    setFillLength(1.0);
    setFlyScanWorkMode(0);
    setRedLightStatus(true);
    setFlyJumpDesVel(100.0);
}

bool Fly2DCutPara::checkFlyData(const KEntityHandle &entity, QString &message) const
{
    if (!entity)
        return false;
    switch (entity->type()) {
    case KEntity::Point:
        message = tr("二维飞行不支持切割点类型数据！");
        return false;
    case KEntity::Barcode:
        message = tr("二维飞行不支持切割条码类型数据！");
        return false;
    case KEntity::Hatch:
        if (flyScanWorkMode() != 0) {
            message = tr("二维飞行使用填充飞行模式下不支持传入已填充类型数据！");
            return false;
        }
        return true;
    default:
        return true;
    }
}

void Fly2DCutPara::syncFromManager()
{
    // <generated sync>
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    setFlyProcDesVel(manager->flyProcDesVel());
    setFlyMaxInterpAcc(manager->flyMaxInterpAcc());
    setScannerSize(manager->scannerSize());
    setBlockSize(manager->blockSize());
    setGalvoFollowTimeUs(manager->galvoFollowTimeUs());
    setFillDist(manager->fillDist());
    setFillLength(manager->fillLength());
    setWriteDebugData(manager->writeDebugData());
    setFlyScanWorkMode(manager->flyScanWorkMode());
    setUsePlatFly(manager->usePlatFly());
    setMultiLayerSyncPlan(manager->multiLayerSyncPlan());
    setFlyCutType(manager->flyCutType());
    setFlyJumpDesVel(manager->flyJumpDesVel());
    setFlyPathType(manager->flyPathType());
    // </generated>
    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit flyProcDesVelChanged();
    emit flyMaxInterpAccChanged();
    emit scannerSizeChanged();
    emit blockSizeChanged();
    emit galvoFollowTimeUsChanged();
    emit fillDistChanged();
    emit fillLengthChanged();
    emit writeDebugDataChanged();
    emit flyScanWorkModeChanged();
    emit usePlatFlyChanged();
    emit multiLayerSyncPlanChanged();
    emit flyCutTypeChanged();
    emit flyJumpDesVelChanged();
    emit flyPathTypeChanged();
    // </generated>
}

QJsonObject Fly2DCutPara::toJson()
{
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("flyProcDesVel"), flyProcDesVel());
    object.insert(QStringLiteral("flyMaxInterpAcc"), flyMaxInterpAcc());
    object.insert(QStringLiteral("scannerSize"), scannerSize());
    object.insert(QStringLiteral("blockSize"), blockSize());
    object.insert(QStringLiteral("galvoFollowTimeUs"), galvoFollowTimeUs());
    object.insert(QStringLiteral("fillDist"), fillDist());
    object.insert(QStringLiteral("fillLength"), fillLength());
    object.insert(QStringLiteral("writeDebugData"), writeDebugData());
    object.insert(QStringLiteral("flyScanWorkMode"), flyScanWorkMode());
    object.insert(QStringLiteral("usePlatFly"), usePlatFly());
    object.insert(QStringLiteral("multiLayerSyncPlan"), multiLayerSyncPlan());
    object.insert(QStringLiteral("flyCutType"), flyCutType());
    object.insert(QStringLiteral("flyJumpDesVel"), flyJumpDesVel());
    object.insert(QStringLiteral("flyPathType"), flyPathType());
    // </generated>
    return object;
}

void Fly2DCutPara::roundValues()
{
    // <generated roundValues>
    setFlyProcDesVel(ParamAccess::roundedC(flyProcDesVel(), "%.3f"));
    setFlyMaxInterpAcc(ParamAccess::roundedC(flyMaxInterpAcc(), "%.3f"));
    setScannerSize(ParamAccess::roundedC(scannerSize(), "%.3f"));
    setBlockSize(ParamAccess::roundedC(blockSize(), "%.3f"));
    setFillDist(ParamAccess::roundedC(fillDist(), "%.3f"));
    setFillLength(ParamAccess::roundedC(fillLength(), "%.3f"));
    setFlyJumpDesVel(ParamAccess::roundedC(flyJumpDesVel(), "%.3f"));
    // </generated>
}

void Fly2DCutPara::save()
{
    const CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    const double field = CGalvoCalib::instance()->fieldSize();
    if (manager->scannerSize() > manager->blockSize()) {
        refuse(tr("振镜飞行区域(%.0fmm)不能大于振镜有效区域(%.0fmm)，\n请重新输入！"), manager->scannerSize(),
               manager->blockSize());
        emit scannerSizeChanged(); // the dialog shows the saved value again
        return;
    }
    if (manager->blockSize() > field) {
        refuse(tr("振镜有效区域(%.0fmm)不能大于振镜校正区域(%.0fmm)，\n请重新输入！"), manager->blockSize(), field);
        emit blockSizeChanged();
        return;
    }
    if (manager->flyJumpDesVel() <= 0.000001) {
        refuse(tr("平台最大速度(%.3f)不能小于0！"), manager->flyJumpDesVel());
        return;
    }
    if (manager->flyProcDesVel() <= 0.000001) {
        refuse(tr("飞行加工速度(%.3f)不能小于0！"), manager->flyProcDesVel());
        return;
    }
    syncFromManager();
    FlyCutPara::instance()->syncFromManager();
    // The writer clears isSave after a logged save: decide on the box first,
    // and announce only what really reached the store.
    const bool announce = isSave();
    if (!Preferences::instance()->saveFlyParameters()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    if (announce)
        KNotice::information(tr("保存成功"), 1200);
}

void Fly2DCutPara::load()
{
    Preferences::instance()->flyParaInit();
}

void Fly2DCutPara::onUseDefaultPara()
{
    const int answer = KInteraction::askWithButtons(QMessageBox::Question, QString(), tr("是否使用默认参数？"),
                                                    {{QMessageBox::Yes, tr("是")}, {QMessageBox::No, tr("否")}});
    if (answer != 0)
        return;
    setDefaults();
    // The dialog's fields hand the defaults to the manager through their
    // bindings; without a dialog the manager must hear them here, or save
    // would copy its old values back over them.
    CFly2DCutParaManager *manager = CFly2DCutParaManager::instance();
    manager->setFlyProcDesVel(flyProcDesVel());
    manager->setFlyMaxInterpAcc(flyMaxInterpAcc());
    manager->setScannerSize(scannerSize());
    manager->setBlockSize(blockSize());
    manager->setGalvoFollowTimeUs(galvoFollowTimeUs());
    manager->setFillDist(fillDist());
    manager->setFillLength(fillLength());
    manager->setFlyScanWorkMode(flyScanWorkMode());
    manager->setFlyJumpDesVel(flyJumpDesVel());
    save();
}

// <generated accessors>
double Fly2DCutPara::flyProcDesVel() const { return m_flyProcDesVel.load(); }
void Fly2DCutPara::setFlyProcDesVel(double value)
{
    if (m_flyProcDesVel.exchange(value) == value)
        return;
    emit flyProcDesVelChanged();
}

double Fly2DCutPara::flyMaxInterpAcc() const { return m_flyMaxInterpAcc.load(); }
void Fly2DCutPara::setFlyMaxInterpAcc(double value)
{
    if (m_flyMaxInterpAcc.exchange(value) == value)
        return;
    emit flyMaxInterpAccChanged();
}

double Fly2DCutPara::scannerSize() const { return m_scannerSize.load(); }
void Fly2DCutPara::setScannerSize(double value)
{
    if (m_scannerSize.exchange(value) == value)
        return;
    emit scannerSizeChanged();
}

double Fly2DCutPara::blockSize() const { return m_blockSize.load(); }
void Fly2DCutPara::setBlockSize(double value)
{
    if (m_blockSize.exchange(value) == value)
        return;
    emit blockSizeChanged();
}

int Fly2DCutPara::galvoFollowTimeUs() const { return m_galvoFollowTimeUs.load(); }
void Fly2DCutPara::setGalvoFollowTimeUs(int value)
{
    if (m_galvoFollowTimeUs.exchange(value) == value)
        return;
    emit galvoFollowTimeUsChanged();
}

double Fly2DCutPara::fillDist() const { return m_fillDist.load(); }
void Fly2DCutPara::setFillDist(double value)
{
    if (m_fillDist.exchange(value) == value)
        return;
    emit fillDistChanged();
}

double Fly2DCutPara::fillLength() const { return m_fillLength.load(); }
void Fly2DCutPara::setFillLength(double value)
{
    if (m_fillLength.exchange(value) == value)
        return;
    emit fillLengthChanged();
}

bool Fly2DCutPara::writeDebugData() const { return m_writeDebugData.load(); }
void Fly2DCutPara::setWriteDebugData(bool value)
{
    if (m_writeDebugData.exchange(value) == value)
        return;
    emit writeDebugDataChanged();
}

int Fly2DCutPara::flyScanWorkMode() const { return m_flyScanWorkMode.load(); }
void Fly2DCutPara::setFlyScanWorkMode(int value)
{
    if (m_flyScanWorkMode.exchange(value) == value)
        return;
    emit flyScanWorkModeChanged();
}

bool Fly2DCutPara::usePlatFly() const { return m_usePlatFly.load(); }
void Fly2DCutPara::setUsePlatFly(bool value)
{
    if (m_usePlatFly.exchange(value) == value)
        return;
    emit usePlatFlyChanged();
}

bool Fly2DCutPara::redLightStatus() const { return m_redLightStatus.load(); }
void Fly2DCutPara::setRedLightStatus(bool value)
{
    if (m_redLightStatus.exchange(value) == value)
        return;
    emit redLightStatusChanged();
}

bool Fly2DCutPara::multiLayerSyncPlan() const { return m_multiLayerSyncPlan.load(); }
void Fly2DCutPara::setMultiLayerSyncPlan(bool value)
{
    if (m_multiLayerSyncPlan.exchange(value) == value)
        return;
    emit multiLayerSyncPlanChanged();
}

int Fly2DCutPara::flyCutType() const { return m_flyCutType.load(); }
void Fly2DCutPara::setFlyCutType(int value)
{
    if (m_flyCutType.exchange(value) == value)
        return;
    emit flyCutTypeChanged();
}

double Fly2DCutPara::flyJumpDesVel() const { return m_flyJumpDesVel.load(); }
void Fly2DCutPara::setFlyJumpDesVel(double value)
{
    if (m_flyJumpDesVel.exchange(value) == value)
        return;
    emit flyJumpDesVelChanged();
}

int Fly2DCutPara::flyPathType() const { return m_flyPathType.load(); }
void Fly2DCutPara::setFlyPathType(int value)
{
    if (m_flyPathType.exchange(value) == value)
        return;
    emit flyPathTypeChanged();
}

bool Fly2DCutPara::isSave() const { return m_isSave.load(); }
void Fly2DCutPara::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

bool Fly2DCutPara::enableBtnCtrl() const { return m_enableBtnCtrl.load(); }
void Fly2DCutPara::setEnableBtnCtrl(bool value)
{
    if (m_enableBtnCtrl.exchange(value) == value)
        return;
    emit enableBtnCtrlChanged();
}

bool Fly2DCutPara::readyDataBtnCtrl() const { return m_readyDataBtnCtrl.load(); }
void Fly2DCutPara::setReadyDataBtnCtrl(bool value)
{
    if (m_readyDataBtnCtrl.exchange(value) == value)
        return;
    emit readyDataBtnCtrlChanged();
}

bool Fly2DCutPara::readyDataByLayerBtnCtrl() const { return m_readyDataByLayerBtnCtrl.load(); }
void Fly2DCutPara::setReadyDataByLayerBtnCtrl(bool value)
{
    if (m_readyDataByLayerBtnCtrl.exchange(value) == value)
        return;
    emit readyDataByLayerBtnCtrlChanged();
}
// </generated>

void Fly2DCutPara::connectSeams()
{
    static const bool connected = [] {
        CFly2DCutParaManager::setLoadedHook([] { instance()->syncFromManager(); });
        Preferences::plugSection(QStringLiteral("fly2DCutParameter"), Preferences::sectionFlaggedBy<Fly2DCutPara>());
        return true;
    }();
    Q_UNUSED(connected);
}


// --- data preparation, planning and the red-light test ---------------------

namespace {

constexpr int planCount = KFly2DManagers::planCount;

// Hands plan p's records to its manager (the program's managers only).
void initManager(int p, const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
                 const NS_ORV_OFS2::TDevicePara &device)
{
    auto *imp = dynamic_cast<KFly2DManagersImp *>(KFly2DManagers::current());
    if (CFlyScan2DMgr *m = imp ? imp->manager(p) : nullptr)
        m->SetInitPara(scan, layers, device);
}

struct Records
{
    NS_ORV_OFS2::TFlyScanPara scan;
    NS_ORV_OFS2::TLayersPara layers;
    NS_ORV_OFS2::TDevicePara device;
    Records()
    {
        scan.Init();
        device.Init();
    }
};

bool fillModeRefuses(const Fly2DCutPara *para)
{
    if (para->fillDist() < 0.000001 && para->flyScanWorkMode() != 0) {
        TMessageBox::warning(QString(), Fly2DCutPara::tr("二维飞行填充间距不能小于0！"));
        return true;
    }
    return false;
}

bool prepareFill()
{
    QString reason;
    if (KCutter::instance()->planFly2DFill(reason))
        return true;
    TMessageBox::warning(QString(), reason.isEmpty() ? Fly2DCutPara::tr("准备加工数据失败") : reason);
    return false;
}

} // namespace

void Fly2DCutPara::setDataReadySucceed(bool bRet)
{
    m_dataReady = bRet;
    if (!bRet)
        Fly2DPreview::instance()->resetPath();
}

void Fly2DCutPara::getData()
{
    int count = 0;
    CProcessAction::prepareFly2DBlockLists(count);
    qInfo().noquote() << QStringLiteral("Ready data");
    prepareFill();
}

void Fly2DCutPara::readyData()
{
    if (isRunning() || fillModeRefuses(this))
        return;
    Fly2DPreview::instance()->resetPath();
    qInfo().noquote() << tr("设置飞行参数");
    CDataModelManger *model = CDataModelManger::instance();
    int count = 0;
    for (int p = 0; p < planCount; ++p) {
        if (model->fly2DLayerLists[std::size_t(p)].isEmpty())
            continue;
        Records r;
        KCutter::instance()->Set2DFlyScanPara(r.scan, r.layers, r.device, p);
        initManager(p, r.scan, r.layers, r.device);
        count += model->fly2DLayerLists[std::size_t(p)].size();
    }
    if (count == 0) {
        TMessageBox::warning(QString(), tr("数据为空不能进行数据规划！"));
        return;
    }
    m_planStop = false;
    start(QThread::InheritPriority);
}

void Fly2DCutPara::run()
{
    qInfo().noquote() << tr("正在进行数据规划");
    setReadyDataBtnCtrl(false);
    CDataModelManger *model = CDataModelManger::instance();
    KFly2DManagers *managers = KFly2DManagers::current();
    // The shared flag is only a stop signal here: it starts true so that an
    // earlier run's failure does not stop this one, and the outcome is read
    // from the managers this run started.
    model->prepareOk = true;
    QList<int> started;
    for (int p = 0; p < planCount; ++p) {
        if (model->fly2DLayerLists[std::size_t(p)].isEmpty())
            continue;
        if (m_planStop)
            break;
        managers->start(p, 0);
        started << p;
        if (!multiLayerSyncPlan())
            while (managers->state(p) == 1)
                QThread::msleep(100);
        if (!model->prepareOk)
            break;
    }
    QThread::msleep(100);
    for (;;) {
        int running = 0;
        for (int p = 0; p < planCount; ++p)
            running += managers->state(p) == 1 ? 1 : 0;
        if (running == 0 || !model->prepareOk)
            break;
        QThread::msleep(20);
    }
    // A flag that stopped the wait leaves workers running: their outcome
    // is only known once they ended.
    for (int p : started)
        while (managers->state(p) == 1)
            QThread::msleep(20);
    bool ok = !started.isEmpty() && !m_planStop;
    for (int p : started)
        ok = ok && managers->state(p) == 3 && managers->planned(p);

    // The editor is reached on the GUI thread only: built first here, the
    // dispatcher would belong to this thread, which ends, and every later
    // blocking call into it would wait for ever.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { KActionDispatch::instance()->reset(); },
                              Qt::QueuedConnection);
    setReadyDataBtnCtrl(true);
    m_dataReady = ok;
    if (!ok) {
        qInfo().noquote() << tr("数据规划失败");
        return;
    }
    const int mode = flyScanWorkMode();
    if (mode >= 2 && mode <= 4) {
        QList<KEntityHandle> all;
        for (const QList<KEntityHandle> &list : model->fly2DLayerLists)
            all += list;
        QMetaObject::invokeMethod(
            Fly2DPreview::instance(), [all] { Fly2DPreview::instance()->drawPath(all); }, Qt::QueuedConnection);
    }
    qInfo().noquote() << tr("数据规划成功");
    TMessageBox::information(QString(), tr("数据规划成功"));
}

bool Fly2DCutPara::readDataLayer(int n)
{
    if (n < 1 || n > planCount)
        return false;
    Records r;
    if (KDrawingView::instance()->entitiesCount() < 1)
        return false;
    if (fillModeRefuses(this))
        return false;
    setReadyDataByLayerBtnCtrl(false);
    CDataModelManger *model = CDataModelManger::instance();
    const int p = n - 1;
    model->fly2DLayerLists[std::size_t(p)] = model->collectLayerEntities(n);
    if (!prepareFill())
        return false;
    KCutter::instance()->Set2DFlyScanPara(r.scan, r.layers, r.device, p);
    initManager(p, r.scan, r.layers, r.device);
    KFly2DManagers *managers = KFly2DManagers::current();
    managers->start(p, 0);
    while (managers->state(p) == 1)
        KCutter::delayMs(20);
    qInfo().noquote() << tr("数据规划完成");
    setReadyDataByLayerBtnCtrl(true);
    return true;
}

void Fly2DCutPara::stopPlanning()
{
    if (!isRunning())
        return;
    m_planStop = true;
    KFly2DManagers *managers = KFly2DManagers::current();
    for (int p = 0; p < planCount; ++p)
        if (managers->state(p) == 1)
            managers->stop(p, NS_ORV_OFS2::STOP_FORCE);
    KThreadStop::join(this, QStringLiteral("Fly2DCutPara"));
}

void Fly2DCutPara::redLight()
{
    CMotionControlManager::instance()->getMccResponse(redLightStatus() ? QStringLiteral("FLC RL,1")
                                                                       : QStringLiteral("FLC RL,0"));
}

QStringList Fly2DCutPara::redLightLines(const KEntityHandle &entity, const QString &speed)
{
    QStringList lines;
    if (!entity)
        return lines;
    const KCutPath path = entity->toCutPath(0.0001);
    const QPointF start = path.isEmpty() ? QPointF() : path.segments.front().startPoint();
    lines << QStringLiteral("G06D") + speed;
    lines << QString::fromStdString(formatC("G01X%3.4fY%3.4f", start.x(), start.y()));
    lines << QStringLiteral("M1");
    lines << entityListToGCode(entity);
    lines << QStringLiteral("M2");
    lines << QStringLiteral("G06D") + speed;
    return lines;
}

void Fly2DCutPara::testRed()
{
    // One simulation at a time: a second start from the events its waits
    // handle would interleave two programs in the one buffer.
    if (m_redTestRunning)
        return;
    m_redTestRunning = true;
    const auto done = qScopeGuard([this] { m_redTestRunning = false; });
    m_redTestStop = false;
    CMotionControlManager *mcm = CMotionControlManager::instance();
    const QPointF zero = mcm->getRelZero();
    const QList<KEntityHandle> selection = KDocumentManager::instance()->selectedEntities();
    if (selection.isEmpty())
        return;
    QList<KEntityHandle> copies;
    for (const KEntityHandle &e : selection)
        copies << e->translated(zero.x(), zero.y());
    KActionDispatch *dispatch = KActionDispatch::instance();
    dispatch->push(new KModifyEntityCommand(selection, copies, tr("编辑")));
    dispatch->reset();
    KDrawingView::instance()->repaintView();
    KCutter::delayMs(1);
    dispatch->undo();
    KDrawingView::instance()->notifyUpdate();
    KCutter::delayMs(1);

    const QString speed = MotorSettingParameter::instance()->motorSpeedX();
    HIMCCBase *card = mcm->card();
    card->SendCommand(QStringLiteral("FLC RL,1"));
    card->SendCommand(QStringLiteral("close buffer"));
    card->SendCommand(QStringLiteral("&1"));
    if (!card->OpenBuffer()) {
        // The pilot laser must not stay on.
        card->SendCommand(QStringLiteral("FLC RL,0"));
        return;
    }
    for (const QString &line : {QStringLiteral("R"), QStringLiteral("gatgat"), QStringLiteral("M2"),
                                QStringLiteral("G07X1000"), QStringLiteral("G06D") + speed,
                                QString::fromStdString(formatC("G12X%.3fY%.3f", 0.5, 0.5))})
        card->SendLine(line);
    bool stopped = false;
    for (const KEntityHandle &copy : copies) {
        // Built just before sending: any number of entities is traced.
        for (const QString &line : redLightLines(copy, speed)) {
            while (card->IsBufferFull())
                KCutter::delayMs(50);
            card->SendLine(line);
        }
        if (m_redTestStop) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        while (!card->IsBufferEmpty() && !m_redTestStop)
            KCutter::delayMs(50);
    m_redTestStop = false;
    card->SendLine(QStringLiteral("endgat"));
    card->CloseBuffer();
    card->SendCommand(QStringLiteral("FLC RL,0"));
    card->SendCommand(QStringLiteral("a"));
}
