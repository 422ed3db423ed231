/*
 * Narrows the base driver to one head and one laser, mostly by calling the base and then forcing
 * the unwanted options off. Init starts the sender thread once and the destructor stops it.
 * BeginBuffer and EndBuffer bracket a list and time it with their own clock instead of the tick
 * pair of the shared driver code.
 */
#include "motion/MCC_ORV_SCAN.h"

#include "common/KWait.h"
#include "motion/CSendlineScanThreadCallback.h"
#include "motion/ScannerMath.h"
#include "motion/TScanMarkPara.h"

#include <QRegularExpression>
#include <climits>

MCC_ORV_SCAN::MCC_ORV_SCAN() : MCC_ORV_SCANSDG(std::make_unique<CSendlineScanThreadCallback>(this))
{
}

MCC_ORV_SCAN::~MCC_ORV_SCAN()
{
    // The sender must be gone before this part of the driver is.
    stopSender();
}

bool MCC_ORV_SCAN::SetScanPara(const TScannerPara &para)
{
    // The base call goes first, so that the values forced below have the last word over what it
    // took from the record.
    if (!MCC_ORV_SCANSDG::SetScanPara(para))
        return false;
    m_para.nLaserCtrlMode = qint16(m_para.nLaserCtrlMode);
    m_para.bDualLaser = false;
    m_para.nCardNo = 1;
    m_cornerMode = false; // kept in the record, never used
    return true;
}

bool MCC_ORV_SCAN::SetMarkPara(const TScanMarkPara &para)
{
    MCC_ORV_SCANSDG::SetMarkPara(para);
    m_cornerMode = false;
    return true;
}

bool MCC_ORV_SCAN::Init()
{
    if (!card())
        return false;
    for (const char *c : {"&2", "I902=4", "I1002=5", "SPWM MODE"})
        command(c);
    // The flag keeps a repeated Init from starting the sender thread twice; the card commands
    // above are sent again each time.
    if (!m_senderStarted) {
        m_senderStarted = true;
        m_sender->start();
    }
    return true;
}

bool MCC_ORV_SCAN::BeginBuffer(QString &reply, bool)
{
    // The caller's fullSetup is ignored and a full set-up always requested. The clock starts only
    // on success, so a refused buffer leaves it alone.
    if (!beginBuffer(reply, true))
        return false;
    m_elapsed.start();
    return true;
}

void MCC_ORV_SCAN::EndBuffer()
{
    // When dropQueue returns false, nothing is sent and the last measured time stays.
    if (!dropQueue())
        return;
    // Read before the close and its 50 ms pause, which therefore do not count. QElapsedTimer gives
    // no defined value when never started, hence the 0.
    m_elapsedMs = m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
    command("close gmbuf");
    KWait::sleep(50);
    command("&1");
}

double MCC_ORV_SCAN::GetElapsedSec()
{
    return m_elapsedMs / 1000.0;
}

bool MCC_ORV_SCAN::QueryBuffer(int *thirdField, int *fourthField, int *fifthFieldIsR)
{
    return queryBuffer(1, queryReplySize, thirdField, fourthField, fifthFieldIsR);
}

bool MCC_ORV_SCAN::NewFile(QString marker)
{
    // The pattern has no end anchor: "BufferStart:500 x" sets 500. The new value is stored before
    // the sender is woken.
    static const QRegularExpression threshold(QStringLiteral("^BufferStart:([+-]?\\d+)"));
    const QRegularExpressionMatch m = threshold.match(marker);
    if (m.hasMatch()) {
        m_bufferStartLines = ScannerMath::leadingInt(m.captured(1).toLatin1().constData());
        m_sender->wake();
        return true;
    }
    const QByteArray text = marker.toUtf8();
    queueCounted(text.constData(), text.size());
    return true;
}

void MCC_ORV_SCAN::laserOnLines(bool)
{
    m_laserOnPending = false;
    // Added in 64 bits and then bounded, so a delay of 2147483600 with an offset of 100 gives
    // 2147483647 instead of wrapping.
    queuef("M1D%d", int(qBound<qint64>(INT_MIN, qint64(m_laserOnDelay) + m_laserOnDelayOffset, INT_MAX)));
}

void MCC_ORV_SCAN::jumpWaitLines(double, double)
{
    // This driver waits for nothing after a jump.
}

bool MCC_ORV_SCAN::arcPolygonDelay(double sweepDegrees) const
{
    // False for an exact full turn either way; 359.9 degrees gives true.
    return sweepDegrees != 360.0 && sweepDegrees != -360.0;
}

bool MCC_ORV_SCAN::OpenLaser()
{
    sendPulseWidths(false);
    command("SPWM OPEN");
    return true;
}

bool MCC_ORV_SCAN::CloseLaser()
{
    switchOutput(false);
    command("SPWM CLOSE");
    return true;
}

bool MCC_ORV_SCAN::SetSpwmPara(double halfPeriod, double width1, double width2, bool, short mode)
{
    // The second-laser flag is replaced by false, so values for either laser land in the first
    // one's.
    return MCC_ORV_SCANSDG::SetSpwmPara(halfPeriod, width1, width2, false, mode);
}

int MCC_ORV_SCAN::GetM58()
{
    return 0;
}

bool MCC_ORV_SCAN::SetCorrection2(double m11, double m12, double m21, double m22)
{
    // The qualified call goes straight to the interface's version and bypasses the overrides in
    // between.
    return HIScanner::SetCorrection2(m11, m12, m21, m22);
}

bool MCC_ORV_SCAN::SetCorrectionOffset2(double xo, double yo)
{
    return HIScanner::SetCorrectionOffset2(xo, yo);
}

void MCC_ORV_SCAN::SetLaserOnDelayOffset(int microseconds)
{
    m_laserOnDelayOffset = microseconds;
}
