#include "flycut/Fly2DCutPara.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KNotice.h"
#include "common/TMessageBox.h"
#include "flycut/FlyCutPara.h"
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
