#pragma once

// The older single-head scanner driver. It packs and feeds its lines as the
// driver in use does (the same packets, flow control and sender logic) but
// knows no second head or laser, no corner delays, no jump delays and no
// recording. The laser-on delay of each mark start is lengthened by a
// settable offset. Nothing in the program creates it.

#include "motion/MCC_ORV_SCANSDG.h"

#include <QElapsedTimer>

class MCC_ORV_SCAN : public MCC_ORV_SCANSDG
{
public:
    MCC_ORV_SCAN();
    ~MCC_ORV_SCAN() override;

    bool Init() override;
    bool SetScanPara(const TScannerPara &para) override;
    bool SetMarkPara(const TScanMarkPara &para) override;
    bool BeginBuffer(QString &reply, bool fullSetup) override;
    void EndBuffer() override;
    bool QueryBuffer(int *thirdField, int *fourthField, int *fifthFieldIsR) override;
    double GetElapsedSec() override;
    bool NewFile(QString marker) override;
    bool OpenLaser() override;
    bool CloseLaser() override;
    bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) override;
    int GetM58() override;
    bool SetCorrection2(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset2(double xo, double yo) override;
    void SetLaserOnDelayOffset(int microseconds) override;

    int laserOnDelayOffset() const { return m_laserOnDelayOffset; }

    // The direct busy poll takes a reply of up to 499 characters from card 1.
    static constexpr int queryReplySize = 500;

protected:
    void laserOnLines(bool secondLaser) override;
    void jumpWaitLines(double tx, double ty) override;
    bool arcPolygonDelay(double sweepDegrees) const override;

private:
    int m_laserOnDelayOffset = 0;
    QElapsedTimer m_elapsed;
    qint64 m_elapsedMs = 0;
};
