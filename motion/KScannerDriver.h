#pragma once

// What the scanner drivers share beyond the interface: the scan record and
// the card object, direct card commands, the laser pulse widths, both heads'
// corrections, the spare values and the field range, with the small slots
// built on them. The drivers add their line generation and packet streams.

#include "motion/HIScanner.h"
#include "motion/TScannerPara.h"

#include <QtGlobal>
#include <atomic>
#include <cmath>
#include <string>

class HIMCCBase;

class KScannerDriver : public HIScanner
{
public:
    bool IsReady() override;
    bool Close() override;
    double GetElapsedSec() override;
    int GetBufferLimit() override;
    bool SetValuePair(int a, int b) override;
    void PostFinish() override;
    void EndPath(bool closed) override;
    void SetM48(quint16 value) override;
    quint16 GetM48() override;
    int GetM58() override;
    bool SetExtraValue(int index, double value) override;
    double GetExtraValue(int index) override;
    // Replaces the second laser's values when secondLaser, else the first's.
    bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) override;
    void GetSpwmPara(int *frequency, int *width1, int *width2) override;
    bool ReservedFlagA() override;
    bool ReservedFlagB() override;
    bool SetCorrection(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset(double xo, double yo) override;
    bool SetCorrection2(double m11, double m12, double m21, double m22) override;
    bool SetCorrectionOffset2(double xo, double yo) override;
    int ReservedValue() override;
    // With head 1's calibration factor.
    bool IsInField(double millimetres) override;
    void SetLaserOnDelayOffset(int microseconds) override;
    const char *GetName() override;

    static constexpr int bufferLimit = 180000; // card lines above which sending waits

protected:
    struct PulseWidths
    {
        double value = 50000.0; // Hz
        double width1 = 0.0;    // µs
        double width2 = 0.0;
    };

    // Takes a scan record of type 2 (the card object with it); false, changing
    // nothing, for any other.
    const TOrvScanPara *takeScanPara(const TScannerPara &para);

    HIMCCBase *card() const { return m_card.load(); }
    bool command(const std::string &text);
    bool command(const char *text);
    // The reply's leading integer of a GetResponse exchange (0 when it failed).
    int responseInt(const char *request, int replySize);
    // One laser's (0 or 1) pulse widths: "G12X%fY%f"/"G13X%gY%g" in buffer
    // form, "SPWM %d,%f"/"SPWM2 %d,%f" in direct form.
    bool sendPulseWidths(int laser, bool bufferForm);
    static PulseWidths pulseWidths(double halfPeriod, double width1, double width2, short mode);
    // "CSLT <head>,1,0,0,1,%.4f,%.4f" with the head's offset.
    bool sendOffset(int head);

    double fieldMax() const { return m_para.b20BitCoord ? 524288.0 : 32767.0; }
    double fieldMin() const { return m_para.b20BitCoord ? -524288.0 : -32768.0; }
    // Counts as the card takes them, rounded to the nearest whole count: a
    // position computed a hair beyond the edge (32.767 mm x 1000 is
    // 32767.000000000004) is still the edge.
    bool inField(double counts) const
    {
        const double n = std::trunc(counts + (counts > 0 ? 0.5 : -0.5));
        return n >= fieldMin() && n <= fieldMax();
    }
    // Moves a point outside the field onto its edge; true when a coordinate
    // was moved.
    bool clampToField(double *x, double *y) const;
    // An arc or radius reaches beyond what one card move can span.
    bool beyondSpan(double counts) const;
    // The circle about (cx, cy) through (fromX, fromY) lies inside the field
    // (counts). Arcs are checked by their whole circle: which way a partial
    // sweep runs on the card does not matter then.
    bool circleInField(double fromX, double fromY, double cx, double cy) const;

    TOrvScanPara m_para;
    std::atomic<HIMCCBase *> m_card{nullptr};
    bool m_outputLevel = true;
    quint16 m_m48 = 0;
    double m_extra1 = 0.0;
    double m_extra2 = 0.0;
    PulseWidths m_pulse[2];
    quint32 m_tickStart = 0;
    quint32 m_tickEnd = 0;
};
