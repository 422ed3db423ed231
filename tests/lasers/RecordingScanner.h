/*
 * Gives the driver tests a scan card without hardware. A test points a laser driver's scanner
 * member at it, makes driver calls in external-trigger mode, and then compares the collected PWM
 * settings with the expected ones. The other overrides accept what they are given and answer with
 * constants, so they add no state of their own.
 */
#pragma once

// A scanner that records the card PWM it is given and does nothing else.

#include "motion/HIScanner.h"

#include <QList>

class RecordingScanner : public HIScanner
{
public:
    struct Spwm
    {
        double halfPeriod;
        double width1;
        double width2;
        bool secondLaser;
        short mode;
        // Exact comparison of doubles, so expected values must be ones the driver's arithmetic
        // hits exactly, such as 40 for a half period at 100000 Hz.
        bool operator==(const Spwm &o) const
        {
            return halfPeriod == o.halfPeriod && width1 == o.width1 && width2 == o.width2
                   && secondLaser == o.secondLaser && mode == o.mode;
        }
    };
    // Accepted settings in call order. The list grows until a test clears it, so indexes count
    // from the last clear.
    QList<Spwm> spwm;

    // Returns true, so a driver call that fails in external-trigger mode did not fail because of
    // the card.
    bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) override
    {
        spwm.append({halfPeriod, width1, width2, secondLaser, mode});
        return true;
    }

    bool IsReady() override { return true; }
    bool Init() override { return true; }
    bool Close() override { return true; }
    bool SetScanPara(const TScannerPara &) override { return true; }
    bool SetMarkPara(const TScanMarkPara &) override { return true; }
    bool BeginBuffer(QString &, bool) override { return true; }
    void FinishList() override {}
    bool JumpTo(double, double) override { return true; }
    bool MarkTo(double, double) override { return true; }
    bool ArcTo(const double[2], const double[2], const double[2], bool) override { return true; }
    bool MarkToRapid(double, double) override { return true; }
    bool ArcToAngle(double, double, double) override { return true; }
    void PostFinish() override {}
    void EndBuffer() override {}
    // Reports failure and leaves the three outputs unwritten.
    bool QueryBuffer(int *, int *, int *) override { return false; }
    double GetElapsedSec() override { return 0; }
    int GetLineCount() override { return 0; }
    int GetBufferLimit() override { return 180000; }
    void SetNoClamp(bool) override {}
    void EndPath(bool) override {}
    void LaserPulse(unsigned) override {}
    bool OpenLaser() override { return true; }
    bool CloseLaser() override { return true; }
    void SetM48(quint16) override {}
    quint16 GetM48() override { return 0; }
    int GetM58() override { return 0; }
    bool SetExtraValue(int, double) override { return true; }
    double GetExtraValue(int) override { return 0; }
    // Writes none of its outputs; tests read the settings from spwm instead.
    void GetSpwmPara(int *, int *, int *) override {}
    bool ReservedFlagA() override { return false; }
    bool ReservedFlagB() override { return false; }
    bool SetCorrection(double, double, double, double) override { return true; }
    bool SetCorrectionOffset(double, double) override { return true; }
    int ReservedValue() override { return 0; }
    bool IsInField(double) override { return true; }
    void SetLaserOnDelayOffset(int) override {}
    bool ArcToChords(double, double, double, double, double, double) override { return true; }
    const char *GetName() override { return "MCC_ORV_SCAN"; }
};
