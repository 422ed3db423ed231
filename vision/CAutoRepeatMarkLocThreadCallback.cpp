#include "vision/CAutoRepeatMarkLocThreadCallback.h"

#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"
#include "process/KTwoPlatformProduction.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>
#include <QMessageBox>

namespace {

constexpr int kFirstPollMs = 100;
constexpr int kPollMs = 50;

} // namespace

CAutoRepeatMarkLocThreadCallback::CAutoRepeatMarkLocThreadCallback(CMarkLocatorAction &locator, QObject *parent)
    : QThread(parent), m_locator(locator)
{
}

CAutoRepeatMarkLocThreadCallback::~CAutoRepeatMarkLocThreadCallback()
{
    // The locator joins it first; a stand-alone object is not left running.
    stopRequested = true;
    wait();
}

void CAutoRepeatMarkLocThreadCallback::startLocating()
{
    if (isRunning())
        return;
    stopRequested = false;
    start();
}

bool CAutoRepeatMarkLocThreadCallback::runAndWait(bool settle)
{
    if (stopRequested)
        return false;
    m_locator.startRecognition(false);
    if (settle)
        KWait::sleep(kFirstPollMs);
    while (m_locator.repeatRequest) {
        if (stopRequested)
            return false;
        KCutter::instance()->waitWhilePaused();
        KWait::sleep(kPollMs);
    }
    return true;
}

void CAutoRepeatMarkLocThreadCallback::run()
{
    CMotionControlManager::instance()->applyMotorPara(2);
    [this] {
        if (m_locator.modules.isEmpty())
            return;
        if (m_locator.isLocated(true) && CGlobalParameter::instance()->noAutoLocAsRepeatCut())
            return; // the previous result is used again
        if (!runAndWait(true))
            return;
        if (!m_locator.repeatResult) {
            KTwoPlatformProduction *dual = KTwoPlatformProduction::current();
            if (CHardwareConfig::instance()->haveCCDAxis() && CUserParaConfig::instance()->useAutoProcess()) {
                const int platform = dual->locatingPlatform();
                qInfo().noquote() << tr("平台%1自动定位失败,停止识别！").arg(platform);
                dual->clearLocateOk(platform);
                return;
            }
            qWarning().noquote() << tr("定位失败");
        }
        while (m_locator.checkExpansion() == QMessageBox::Retry) {
            if (!runAndWait(false) || !m_locator.repeatResult)
                return;
        }
    }();
    if (CHardwareConfig::instance()->axisCtrlMode() != 1)
        qInfo().noquote() << tr("定位完成");
}
