#include "process/KCutter.h"

#include "app/TMessageBox.h"
#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/SaturatedInt.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "process/CProcessAction.h"

#include <QDebug>
#include <QString>
#include <QTimer>
#include <climits>
#include <cmath>

namespace {

constexpr int beepIntervalMs = 500;
constexpr int buzzerOutput = 3; // "蜂鸣器"

} // namespace

KCutter::KCutter(QObject *parent)
    : QThread(parent),
      m_beepTimer(new QTimer(this))
{
    m_beepTimer->setInterval(beepIntervalMs);
    connect(m_beepTimer, &QTimer::timeout, this, &KCutter::onTimeBeep);
    // The timer belongs to the GUI thread: workers ask through signals.
    connect(this, &KCutter::startTimer, this, [this] { m_beepTimer->start(beepIntervalMs); });
    connect(this, &KCutter::stopTimer, this, [this] { m_beepTimer->stop(); });
}

KCutter::~KCutter() = default;

KCutter *KCutter::instance()
{
    static KCutter cutter;
    return &cutter;
}

void KCutter::setAnalogPower(double percent, bool)
{
    // NaN counts as no power; the card must never see a voltage past the range.
    const double clamped = std::isnan(percent) ? 0.0 : qBound(0.0, percent, 100.0);
    const double volts = clamped / 100.0 * CHardwareConfig::instance()->maxAnalogVolt();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return;
    for (int channel : {3, 4})
        card->SendCommand(QString::fromStdString(formatC("#%dD%.4f", channel, volts)));
}

void KCutter::setBufferedAnalogPower(double value, bool bothHeads, int head, int mode)
{
    const double most = CHardwareConfig::instance()->maxAnalogVolt();
    // NaN counts as no power in either mode.
    double volts = 0.0;
    if (std::isnan(value)) {
        volts = 0.0;
    } else if (mode == 1) {
        volts = qMin(value, most);
        if (volts < 0)
            volts = most;
    } else {
        volts = most * qBound(0.0, value, 100.0) / 100.0;
    }
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner)
        return;
    if (bothHeads || head == 1)
        scanner->SendLine(formatC("M13D%.4f", volts).c_str());
    if (bothHeads || head != 1)
        scanner->SendLine(formatC("M14D%.4f", volts).c_str());
}

void KCutter::switchCutHead(int nCutHeadNo)
{
    m_curCutHeadNo = nCutHeadNo == 2 ? 2 : 1;
}

void KCutter::switchPlatform(int nPlatNo, bool bShow)
{
    const int platform = nPlatNo == 2 ? 2 : 1;
    m_curPlatNo = platform;
    const int mode = CHardwareConfig::instance()->axisCtrlMode();
    GalvoSettingParameter::instance()->setScannerNo(mode == 2 || mode == 4 ? platform : 1);
    CameraSettingParameter::instance()->setCurPlatNo(platform);
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    plat->setCurPlatNo(platform);
    CMotionControlManager::instance()->setCurPlatNo(platform);
    plat->setUpdateProceArange(false);
    plat->updateProcArange();
    if (bShow)
        qInfo().noquote() << QStringLiteral("切换到平台%1").arg(nPlatNo);
    emit switchPlat(nPlatNo);
}

void KCutter::setGalvoSoftLimits(double halfField)
{
    const int n = saturatedInt(std::trunc(halfField * GalvoSettingParameter::instance()->calibFactor()));
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return;
    for (int motor = 9; motor <= 12; ++motor) {
        card->SendCommand(QString::fromStdString(formatC("I%d13=%d", motor, n == INT_MIN ? INT_MAX : -n)));
        card->SendCommand(QString::fromStdString(formatC("I%d14=%d", motor, n)));
    }
}

void KCutter::setPause(bool bPause)
{
    m_pause = bPause;
    const int mode = m_processMode;
    if (mode == 2 || mode == 3)
        CMotionControlManager::instance()->card()->SendCommand(bPause ? QStringLiteral("RE") : QStringLiteral("R"));
}

void KCutter::delayMs(int milliseconds)
{
    KWait::eventLoop(milliseconds);
}

void KCutter::timeBeep(bool bOpen)
{
    if (bOpen) {
        emit startTimer();
        return;
    }
    emit stopTimer();
    CProcessAction::switchOutput(buzzerOutput, false);
}

void KCutter::onTimeBeep()
{
    // Sound for 500 ms, pause for 500 ms, starting with sound.
    CProcessAction::switchOutput(buzzerOutput, m_beepTicks++ % 2 == 0);
}

void KCutter::signalAlarm(bool bOn, bool bShow, const QString &text)
{
    CProcessAction::setLamps(bOn, false, !bOn);
    timeBeep(bOn);
    if (!bShow)
        return;
    TMessageBox::warning(QString(), text);
    CProcessAction::setLamps(!bOn, false, bOn);
    CProcessAction::switchOutput(buzzerOutput, !bOn);
    timeBeep(false);
}
