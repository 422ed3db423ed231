/*
 * Stands between the code under test and a real driver, so a test can check which calls were made
 * while the driver still does the work. Most overrides first add an entry through note() and then
 * forward; BeginBuffer and QueryBuffer forward first, because their entries hold what the driver
 * answered. Setters and getters such as SetScanPara, SetValuePair or GetM48 are forwarded without
 * an entry. The entries and the onCall hook are inherited, and sentLines(), sequence() and marks()
 * read the entries back.
 */
#pragma once

// The recording scanner in front of a real driver: every call is recorded
// with its arguments as CallRecordingScanner records it, then handed to the
// driver, whose answer stands. SetMarkPara records the mark speed and the
// keep-laser-at-jump flag; SendLine and NewFile their text.

#include "tests/process/CallRecordingScanner.h"

#include "motion/TScanMarkPara.h"

class DriverCallRecorder : public CallRecordingScanner
{
public:
    // The driver is held as a plain pointer and not deleted here, so it must be non-null and
    // outlive the recorder.
    explicit DriverCallRecorder(HIScanner *driver) : target(driver) {}

    // The lines of SendLine, in order.
    QStringList sentLines() const
    {
        QStringList out;
        for (const Call &c : only({QStringLiteral("SendLine")}))
            out << c.text;
        return out;
    }
    // Names of the listed calls in order; SendLine and NewFile give their text.
    QStringList sequence(const QStringList &names) const
    {
        // Several names may be listed at once, and the result keeps the order of the calls, not
        // that of the list. With SendLine and JumpTo listed, a jump between two lines yields first
        // text, "JumpTo", second text.
        QStringList out;
        for (const Call &c : only(names))
            out << (c.name == QLatin1String("SendLine") || c.name == QLatin1String("NewFile") ? c.text : c.name);
        return out;
    }
    // Sums MarkTo and ArcToAngle entries. ArcTo, ArcToChords and MarkToRapid are recorded too but
    // not counted, so two MarkTo and one ArcTo give 2.
    int marks() const { return count(QStringLiteral("MarkTo")) + count(QStringLiteral("ArcToAngle")); }

    // The comma operator runs note() first and returns the driver's answer. The entry therefore
    // exists, and onCall has run, before the driver acts.
    bool IsReady() override { return note("IsReady"), target->IsReady(); }
    bool Init() override { return note("Init"), target->Init(); }
    bool Close() override { return note("Close"), target->Close(); }
    bool SetScanPara(const TScannerPara &p) override { return target->SetScanPara(p); }
    bool SetMarkPara(const TScanMarkPara &p) override
    {
        // Arguments are stored as doubles, so flags appear as 0 or 1 here and in the other
        // entries.
        note("SetMarkPara", {p.fMarkSpeed, double(p.bKeepLaserAtJump)});
        return target->SetMarkPara(p);
    }
    bool BeginBuffer(QString &reply, bool fullSetup) override
    {
        // The driver goes first because the entry stores the reply it leaves in the string.
        const bool ok = target->BeginBuffer(reply, fullSetup);
        note("BeginBuffer", {double(fullSetup)}, reply);
        return ok;
    }
    void FinishList() override { note("FinishList"), target->FinishList(); }
    bool JumpTo(double x, double y) override { return note("JumpTo", {x, y}), target->JumpTo(x, y); }
    bool MarkTo(double x, double y) override { return note("MarkTo", {x, y}), target->MarkTo(x, y); }
    bool ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise) override
    {
        // Flattened as end, start, centre, then direction; a test reading the arguments must index
        // them in that order.
        note("ArcTo", {end[0], end[1], start[0], start[1], centre[0], centre[1], double(clockwise)});
        return target->ArcTo(end, start, centre, clockwise);
    }
    bool MarkToRapid(double x, double y) override { return note("MarkToRapid", {x, y}), target->MarkToRapid(x, y); }
    bool ArcToAngle(double cx, double cy, double sweep) override
    {
        return note("ArcToAngle", {cx, cy, sweep}), target->ArcToAngle(cx, cy, sweep);
    }
    void LaserOff() override { note("LaserOff"), target->LaserOff(); }
    double SetCurPos(double x, double y) override { return note("SetCurPos", {x, y}), target->SetCurPos(x, y); }
    bool SetValuePair(int a, int b) override { return target->SetValuePair(a, b); }
    void SetStreamMode(bool stream, bool useSender) override
    {
        note("SetStreamMode", {double(stream), double(useSender)});
        target->SetStreamMode(stream, useSender);
    }
    void SelectHead(int head) override { note("SelectHead", {double(head)}), target->SelectHead(head); }
    bool SendLine(const char *line) override
    {
        return note("SendLine", {}, QString::fromLatin1(line)), target->SendLine(line);
    }
    void PostFinish() override { note("PostFinish"), target->PostFinish(); }
    void EndBuffer() override { note("EndBuffer"), target->EndBuffer(); }
    bool QueryBuffer(int *third, int *fourth, int *fifth) override
    {
        // A local takes the driver's fourth value, so it can be recorded even when the caller
        // passes null for it. The caller's pointer is written only when it is set; third and fifth
        // go to the driver as given.
        int overflow = 0;
        const bool busy = target->QueryBuffer(third, &overflow, fifth);
        if (fourth)
            *fourth = overflow;
        note("QueryBuffer", {double(busy), double(overflow)});
        return busy;
    }
    double GetElapsedSec() override { return target->GetElapsedSec(); }
    // With 10 lines in the driver and extraLines at 5 the caller sees 15; the driver itself is not
    // changed.
    int GetLineCount() override { return target->GetLineCount() + extraLines; }
    int GetBufferLimit() override { return target->GetBufferLimit(); }
    bool NewFile(QString marker) override { return note("NewFile", {}, marker), target->NewFile(marker); }
    void SetNoClamp(bool noClamp) override { target->SetNoClamp(noClamp); }
    void EndPath(bool closed) override { target->EndPath(closed); }
    void LaserPulse(unsigned duration) override { target->LaserPulse(duration); }
    bool OpenLaser() override { return note("OpenLaser"), target->OpenLaser(); }
    bool CloseLaser() override { return note("CloseLaser"), target->CloseLaser(); }
    void SetM48(quint16 v) override { target->SetM48(v); }
    quint16 GetM48() override { return target->GetM48(); }
    int GetM58() override { return target->GetM58(); }
    bool SetExtraValue(int i, double v) override { return target->SetExtraValue(i, v); }
    double GetExtraValue(int i) override { return target->GetExtraValue(i); }
    bool SetSpwmPara(double h, double w1, double w2, bool second, short mode) override
    {
        return target->SetSpwmPara(h, w1, w2, second, mode);
    }
    void GetSpwmPara(int *f, int *w1, int *w2) override { target->GetSpwmPara(f, w1, w2); }
    bool ReservedFlagA() override { return target->ReservedFlagA(); }
    bool ReservedFlagB() override { return target->ReservedFlagB(); }
    bool SetCorrection(double a, double b, double c, double d) override { return target->SetCorrection(a, b, c, d); }
    bool SetCorrectionOffset(double xo, double yo) override
    {
        return note("SetCorrectionOffset", {xo, yo}), target->SetCorrectionOffset(xo, yo);
    }
    bool SetCorrection2(double a, double b, double c, double d) override { return target->SetCorrection2(a, b, c, d); }
    bool SetCorrectionOffset2(double xo, double yo) override { return target->SetCorrectionOffset2(xo, yo); }
    int ReservedValue() override { return target->ReservedValue(); }
    bool IsInField(double mm) override { return target->IsInField(mm); }
    void SetLaserOnDelayOffset(int us) override { target->SetLaserOnDelayOffset(us); }
    bool ArcToChords(double cx, double cy, double sx, double sy, double sweep, double tolerance) override
    {
        note("ArcToChords", {cx, cy, sx, sy, sweep, tolerance});
        return target->ArcToChords(cx, cy, sx, sy, sweep, tolerance);
    }
    const char *GetName() override { return target->GetName(); }
    bool StreamFailed() override { return target->StreamFailed(); }

    // Public, so a test can reach the driver directly; calls made that way leave no entry, nor do
    // calls the driver makes on itself.
    HIScanner *target;
    // Added to the driver's line count: a unit that looks longer than it is.
    int extraLines = 0;

private:
    // The entry is appended before onCall runs, so a hook that looks at the calls already finds
    // the current one last. An unset hook is skipped.
    void note(const char *name, const QVector<double> &args = {}, const QString &text = QString())
    {
        const QString n = QString::fromLatin1(name);
        calls.append({n, args, text});
        if (onCall)
            onCall(n);
    }
};
