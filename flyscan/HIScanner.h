#pragma once

// The scanner interface of the flying-scan library: jumps, marks, arcs and
// laser switching turned into the card's galvo lines. Arguments are in
// millimetres unless said otherwise. The table of operations is fixed,
// reserved slots included.

#include "flyscan/CDevice.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

class TOrvScanPara;
struct TScanMarkPara;

class HIScanner : public CDevice
{
public:
    ~HIScanner() override;

    virtual bool SetScanPara(const TOrvScanPara &para) = 0;
    virtual bool SetMarkPara(const TScanMarkPara &para) = 0;
    virtual bool BeginBuffer() = 0;
    // Ends the line stream and sends the last packet; false when a line or
    // the packet did not reach the card.
    virtual bool FinishList() = 0;
    virtual bool LaserOff() = 0;
    virtual bool FlushPacket() = 0;
    virtual bool JumpTo(double x, double y) = 0;
    virtual bool MarkTo(double x, double y) = 0;
    virtual bool MarkToRapid(double x, double y) = 0;
    virtual bool ArcToAngle(double centreX, double centreY, double sweepDegrees) = 0;
    virtual bool SetTimingPair(int32_t a, int32_t b) = 0;
    virtual void SetNoClamp(int32_t noClamp) = 0;
    virtual void Reserved1() {}
    virtual bool SendLine(const char *line) = 0;
    virtual void Reserved2() {}
    virtual void EndBuffer() = 0;
    // True while the card's galvo buffer is busy; the outputs may be null.
    virtual bool QueryBuffer(int32_t *level, int32_t *overflow, int32_t *restart) = 0;
    virtual double GetElapsedSec() = 0;
    virtual int32_t GetLineCount() = 0;
    virtual int32_t GetBufferLimit() = 0;
    virtual void Reserved3() {}
    virtual void Reserved4() {}
    virtual bool LaserPulse(int32_t time) = 0;
    virtual bool OpenLaser() = 0;
    virtual bool CloseLaser() = 0;
    virtual bool SetM48(uint16_t value) = 0;
    virtual uint16_t GetM48() = 0;
    virtual int32_t GetM58() = 0;
    virtual bool SetExtraValue(int index, double value) = 0;
    virtual double GetExtraValue(int index) = 0;
    virtual bool SetSpwmPara(double frequency, double dutyPercent, bool send) = 0;
    virtual bool Reserved5() { return false; }
    virtual bool Reserved6() { return false; }
    virtual bool SetCorrection(double m11, double m12, double m21, double m22) = 0;
    virtual bool SetCorrectionOffset(double x, double y) = 0;
    virtual bool SetCorrection2(double m11, double m12, double m21, double m22) = 0;
    virtual bool SetCorrectionOffset2(double x, double y) = 0;
    virtual bool Reserved7() { return false; }
    virtual bool IsInRange(double value) = 0;
    // The arc about the centre from the start through sweep radians
    // (counter-clockwise when positive) as chords no farther than tolerance
    // from it.
    virtual bool ArcAsLines(double centreX, double centreY, double startX, double startY, double sweepRadians,
                            double tolerance) = 0;
};

} // namespace NS_ORV_OFS2
