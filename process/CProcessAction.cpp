#include "process/CProcessAction.h"

#include "app/KMessageBox.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TAxisType.h"
#include "process/KCutter.h"

#include <QDebug>

namespace {

// Writes an atomic flag and tells whether it changed.
bool store(std::atomic<bool> &flag, bool value)
{
    return flag.exchange(value) != value;
}

constexpr int limitAlarmShowMs = 1500;

} // namespace

CProcessAction::CProcessAction(QObject *parent)
    : QObject(parent)
{
}

CProcessAction *CProcessAction::instance()
{
    static CProcessAction action;
    return &action;
}

void CProcessAction::setArrayProcessMode(bool value)
{
    if (store(m_arrayProcessMode, value))
        emit arrayProcessModeChanged();
}

void CProcessAction::setEnableProcessBtnCtrl(bool value)
{
    if (store(m_enableProcessBtnCtrl, value))
        emit enableProcessBtnCtrlChanged();
}

void CProcessAction::setEnableMarkLocateBtnCtrl(bool value)
{
    if (store(m_enableMarkLocateBtnCtrl, value))
        emit enableMarkLocateBtnCtrlChanged();
}

void CProcessAction::setEmergencyStopCtrl(bool value)
{
    if (store(m_emergencyStopCtrl, value))
        emit emergencyStopCtrlChanged();
}

void CProcessAction::setStartBtn(bool value)
{
    if (store(m_startBtn, value))
        emit startBtnChanged();
}

void CProcessAction::setStopBtn(bool value)
{
    if (store(m_stopBtn, value))
        emit stopBtnChanged();
}

void CProcessAction::setPauseBtn(bool value)
{
    if (store(m_pauseBtn, value))
        emit pauseBtnChanged();
}

void CProcessAction::setContinueBtn(bool value)
{
    if (store(m_continueBtn, value))
        emit continueBtnChanged();
}

void CProcessAction::stopMove(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
}

void CProcessAction::moveToHeadHeight(bool isZero)
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    if (!hw->haveAxisZ())
        return;
    const double focusOffset = CUserParaConfig::instance()->focusOffset();
    CameraSettingParameter *camera = CameraSettingParameter::instance();
    const double head1 = camera->headHeight() + focusOffset;
    const double head2 = camera->headHeight2() + focusOffset;
    HIMCCBase *card = CMotionControlManager::instance()->card();
    KCutter *cutter = KCutter::instance();

    // Two heads: X2 and Y2 carry them in machine type 2, Z and Z2 otherwise.
    const bool twoHeadAxes = hw->axisCtrlMode() == 2;
    if (twoHeadAxes || hw->useDoubleHeadCut()) {
        const int axis1 = twoHeadAxes ? AxisX2 : AxisZ;
        const int axis2 = twoHeadAxes ? AxisY2 : AxisZ2;
        if (isZero) {
            card->MoveAxis(axis1, head1);
            card->MoveAxis(axis2, head2);
        } else if (cutter->getCurCutHeadNo() == 1) {
            card->MoveAxis(axis1, head1);
        } else {
            card->MoveAxis(axis2, head2);
        }
        return;
    }
    if (!isZero)
        card->MoveAxis(AxisZ, cutter->getCurPlatNo() == 1 ? head1 : head2);
}

void CProcessAction::onProcMotionLimitAlarm(int nAxis)
{
    CMotionControlManager::instance()->card()->StopAxis(nAxis);
    const QString text = tr("%1轴移动过程中碰到极限了，停止运动").arg(nAxis);
    qInfo().noquote() << text;
    KMessageBox::instance()->timedWarning(text, limitAlarmShowMs);
}
