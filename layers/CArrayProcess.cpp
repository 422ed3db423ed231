#include "layers/CArrayProcess.h"

#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"

#include <QDebug>

namespace {

bool store(std::atomic<bool> &flag, bool value)
{
    return flag.exchange(value) != value;
}

void setParameterEditing(bool enabled)
{
    LayerParameter::instance()->setCtrlEnable(enabled);
    CGlobalParameter::instance()->setCtrlEnable(enabled);
}

} // namespace

CArrayProcess::CArrayProcess(QObject *parent)
    : QThread(parent)
{
}

CArrayProcess::~CArrayProcess()
{
    m_idle = true;
    wait();
}

CArrayProcess *CArrayProcess::instance()
{
    static CArrayProcess array;
    return &array;
}

void CArrayProcess::setStartBtn(bool value)
{
    if (store(m_startBtn, value))
        emit startBtnChanged();
}

void CArrayProcess::setStopBtn(bool value)
{
    if (store(m_stopBtn, value))
        emit stopBtnChanged();
}

void CArrayProcess::setPauseBtn(bool value)
{
    if (store(m_pauseBtn, value))
        emit pauseBtnChanged();
}

void CArrayProcess::setContinueBtn(bool value)
{
    if (store(m_continueBtn, value))
        emit continueBtnChanged();
}

void CArrayProcess::setEnableBtnCtrl(bool value)
{
    if (store(m_enableBtnCtrl, value))
        emit enableBtnCtrlChanged();
}

void CArrayProcess::setEnableMainBtnCtrl(bool value)
{
    if (store(m_enableMainBtnCtrl, value))
        emit enableMainBtnCtrlChanged();
}

void CArrayProcess::setButtons(bool start, bool stop, bool pause, bool resume)
{
    setStartBtn(start);
    setStopBtn(stop);
    setPauseBtn(pause);
    setContinueBtn(resume);
}

void CArrayProcess::startArrayCut()
{
    CProcessAction *process = CProcessAction::instance();
    if (!process->checkBeforeStart())
        return;
    KCutter::instance()->setPause(false);
    setParameterEditing(false);
    CProcessAction::setLamps(false, true, false);
    process->setNeedLocate(true);
    qInfo().noquote() << tr("进入阵列加工");
    emit process->startTotalTime();
}

void CArrayProcess::stopArrayCut()
{
    m_idle = true;
    CProcessAction *process = CProcessAction::instance();
    emit process->stopTotalTime();
    process->setProcessStopRequested(true);
    KCutter *cutter = KCutter::instance();
    cutter->setPause(false);
    cutter->stop();
    process->setEnableProcessBtnCtrl(true);
    process->setEnableMarkLocateBtnCtrl(true);
    setParameterEditing(true);
    setButtons(true, false, false, false);
    CProcessAction::setLamps(false, false, true);
}

void CArrayProcess::pauseArrayCut()
{
    KCutter::instance()->setPause(true);
    setButtons(false, true, false, true);
    CProcessAction::setLamps(false, false, true);
}

void CArrayProcess::resumeArrayCut()
{
    KCutter::instance()->setPause(false);
    setButtons(false, true, true, false);
    CProcessAction::setLamps(false, true, false);
}
