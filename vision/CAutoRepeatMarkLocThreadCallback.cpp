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
    // The production cuts a platform whose success flag is still set once this
    // thread ends: every way out without an accepted located result clears it,
    // and a successful "重试" after a failed run counts as located.
    KTwoPlatformProduction *dual = KTwoPlatformProduction::current();
    bool located = true;
    [&] {
        if (m_locator.modules.isEmpty())
            return;
        if (m_locator.isLocated(true) && CGlobalParameter::instance()->noAutoLocAsRepeatCut())
            return; // the previous result is used again
        if (!runAndWait(true)) {
            located = false;
            return;
        }
        if (!m_locator.repeatResult) {
            located = false;
            if (CHardwareConfig::instance()->haveCCDAxis() && CUserParaConfig::instance()->useAutoProcess()) {
                qInfo().noquote() << tr("平台%1自动定位失败,停止识别！").arg(dual->locatingPlatform());
                return;
            }
            qWarning().noquote() << tr("定位失败");
        }
        for (;;) {
            const int answer = m_locator.checkExpansion();
            if (answer == QMessageBox::Cancel) {
                // "取消" stops the processing of this platform.
                located = false;
                return;
            }
            if (answer != QMessageBox::Retry)
                return;
            located = runAndWait(false) && m_locator.repeatResult;
            if (!located)
                return;
        }
    }();
    if (!located)
        dual->clearLocateOk(dual->locatingPlatform());
    if (CHardwareConfig::instance()->axisCtrlMode() != 1)
        qInfo().noquote() << tr("定位完成");
}
