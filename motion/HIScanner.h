#pragma once

// The galvo scanner interface. Positions are millimetres about the field
// centre, delays microseconds. The slot order is fixed: drivers and callers
// rely on it. Operations without a body here must be given by every driver.

#include <QString>
#include <QtGlobal>

class TScannerPara;
class TScanMarkPara;

class HIScanner
{
public:
    virtual ~HIScanner();

    // The holder of the program's one scanner: the address of a pointer that
    // lives until exit, filled with the driver in use on first use. The driver
    // is never deleted (shutdown closes it).
    static HIScanner **instance();
    // The driver when instance() has made one, else null; never creates it
    // (the crash handler asks before start-up may have reached the scanner).
    static HIScanner *existing();

    virtual bool IsReady() = 0;
    virtual bool Init() = 0;
    virtual bool Close() = 0;
    virtual bool SetScanPara(const TScannerPara &para) = 0;
    virtual bool SetMarkPara(const TScanMarkPara &para) = 0;
    // Opens the card's galvo buffer for a job; reply gets the card's answer,
    // or unansweredBufferText() when the card gave none.
    virtual bool BeginBuffer(QString &reply, bool fullSetup) = 0;
    // What a failed BeginBuffer reports when the card did not answer at all.
    static QString unansweredBufferText();
    virtual void FinishList() = 0;
    virtual bool JumpTo(double x, double y) = 0;
    virtual bool MarkTo(double x, double y) = 0;
    virtual bool ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise) = 0;
    virtual bool MarkToRapid(double x, double y) = 0;
    virtual bool ArcToAngle(double centreX, double centreY, double sweepDegrees) = 0;
    virtual void LaserOff();
    virtual double SetCurPos(double x, double y);
    virtual bool SetValuePair(int a, int b);
    virtual void SetStreamMode(bool stream, bool useSender);
    virtual void SelectHead(int head);
    virtual bool SendLine(const char *line);
    virtual void PostFinish() = 0;
    virtual void EndBuffer() = 0;
    // True while the card or the driver still has lines to run.
    virtual bool QueryBuffer(int *thirdField, int *fourthField, int *fifthFieldIsR) = 0;
    virtual double GetElapsedSec() = 0;
    virtual int GetLineCount() = 0;
    virtual int GetBufferLimit() = 0;
    virtual bool NewFile(QString marker);
    virtual void SetNoClamp(bool noClamp) = 0;
    virtual void EndPath(bool closed) = 0;
    virtual void LaserPulse(unsigned duration) = 0;
    virtual bool OpenLaser() = 0;
    virtual bool CloseLaser() = 0;
    virtual void SetM48(quint16 value) = 0;
    virtual quint16 GetM48() = 0;
    virtual int GetM58() = 0;
    virtual bool SetExtraValue(int index, double value) = 0;
    virtual double GetExtraValue(int index) = 0;
    // Laser PWM for the card-generated trigger. In mode 1 the first argument
    // is the half period and the widths are in eighths of a microsecond.
    virtual bool SetSpwmPara(double halfPeriod, double width1, double width2, bool secondLaser, short mode) = 0;
    virtual void GetSpwmPara(int *frequency, int *width1, int *width2) = 0;
    virtual bool ReservedFlagA() = 0;
    virtual bool ReservedFlagB() = 0;
    virtual bool SetCorrection(double m11, double m12, double m21, double m22) = 0;
    virtual bool SetCorrectionOffset(double xo, double yo) = 0;
    virtual bool SetCorrection2(double m11, double m12, double m21, double m22);
    virtual bool SetCorrectionOffset2(double xo, double yo);
    virtual int ReservedValue() = 0;
    virtual bool IsInField(double millimetres) = 0;
    virtual void SetLaserOnDelayOffset(int microseconds) = 0;
    virtual bool ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                             double tolerance) = 0;

    virtual const char *GetName() = 0;
    // Since the last BeginBuffer a line or packet did not reach the card, or a
    // buffer query got no answer (QueryBuffer then says not busy): the job's
    // lines are not all on the card and its layer must not count as marked.
    virtual bool StreamFailed();

    // Plugs the scanner, its life cycle and the correction tables into the
    // galvo and laser settings' seam (ScannerLink). Idempotent.
    static void connectSeams();
};
