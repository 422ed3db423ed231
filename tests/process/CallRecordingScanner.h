#pragma once

// A scanner that records the calls of the block marking with their arguments
// and answers as a test scripts it: the buffer's opening, refused arcs, moves
// it refuses as beyond its field, how long the buffer stays busy, and a hook
// at every call.

#include "motion/HIScanner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cmath>
#include <functional>

class CallRecordingScanner : public HIScanner
{
public:
    struct Call
    {
        QString name;
        QVector<double> args;
        QString text; // SendLine's line, BeginBuffer's reply
    };

    // What the scanner answers.
    bool beginOk = true;
    QString beginReply = QStringLiteral("G0");
    bool refuseArcs = false;
    // Moves to a coordinate beyond this are refused (IsInField still says
    // yes: the field check before the marking does not see them).
    double refuseBeyond = 1e300;
    int busyPolls = 0; // QueryBuffer answers busy this many times
    // Called after each call is recorded (the call's name).
    std::function<void(const QString &)> onCall;

    QList<Call> calls;

    // The calls of these names, in order.
    QList<Call> only(const QStringList &names) const
    {
        QList<Call> out;
        for (const Call &c : calls)
            if (names.contains(c.name))
                out << c;
        return out;
    }
    int count(const QString &name) const { return only({name}).size(); }
    // The motion calls as "J(x,y)", "M(x,y)", "R(x,y)", "A(...)", "C(...)", "W(...)", "K(...)" with %g numbers.
    QStringList motion() const
    {
        static const QList<QPair<QString, QString>> tags = {{"JumpTo", "J"},        {"MarkTo", "M"},
                                                            {"MarkToRapid", "R"},   {"ArcTo", "A"},
                                                            {"ArcToAngle", "W"},    {"ArcToChords", "K"}};
        QStringList out;
        for (const Call &c : calls) {
            for (const auto &t : tags) {
                if (t.first != c.name)
                    continue;
                QStringList numbers;
                for (double v : c.args)
                    numbers << QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6);
                out << t.second + QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
            }
        }
        return out;
    }

    bool IsReady() override { return record("IsReady"), true; }
    bool Init() override { return record("Init"), true; }
    bool Close() override { return record("Close"), true; }
    bool SetScanPara(const TScannerPara &) override { return true; }
    bool SetMarkPara(const TScanMarkPara &) override { return true; }
    bool BeginBuffer(QString &reply, bool fullSetup) override
    {
        reply = beginReply;
        record("BeginBuffer", {double(fullSetup)}, reply);
        return beginOk;
    }
    void FinishList() override { record("FinishList"); }
    bool JumpTo(double x, double y) override { return record("JumpTo", {x, y}), reachable(x, y); }
    bool MarkTo(double x, double y) override { return record("MarkTo", {x, y}), reachable(x, y); }
    bool ArcTo(const double end[2], const double start[2], const double centre[2], bool clockwise) override
    {
        record("ArcTo", {end[0], end[1], start[0], start[1], centre[0], centre[1], double(clockwise)});
        return !refuseArcs;
    }
    bool MarkToRapid(double x, double y) override { return record("MarkToRapid", {x, y}), reachable(x, y); }
    bool ArcToAngle(double centreX, double centreY, double sweepDegrees) override
    {
        return record("ArcToAngle", {centreX, centreY, sweepDegrees}), reachable(centreX, centreY);
    }
    bool SendLine(const char *line) override { return record("SendLine", {}, QString::fromLatin1(line)), true; }
    void PostFinish() override { record("PostFinish"); }
    void EndBuffer() override { record("EndBuffer"); }
    bool QueryBuffer(int *, int *, int *) override
    {
        record("QueryBuffer");
        if (busyPolls <= 0)
            return false;
        --busyPolls;
        return true;
    }
    double GetElapsedSec() override { return 0; }
    int GetLineCount() override { return 0; }
    int GetBufferLimit() override { return 180000; }
    void SetNoClamp(bool) override {}
    void EndPath(bool) override {}
    void LaserPulse(unsigned) override {}
    bool OpenLaser() override { return record("OpenLaser"), true; }
    bool CloseLaser() override { return record("CloseLaser"), true; }
    void SetM48(quint16) override {}
    quint16 GetM48() override { return 0; }
    int GetM58() override { return 0; }
    bool SetExtraValue(int, double) override { return true; }
    double GetExtraValue(int) override { return 0; }
    bool SetSpwmPara(double, double, double, bool, short) override { return true; }
    void GetSpwmPara(int *, int *, int *) override {}
    bool ReservedFlagA() override { return false; }
    bool ReservedFlagB() override { return false; }
    bool SetCorrection(double, double, double, double) override { return true; }
    bool SetCorrectionOffset(double xo, double yo) override { return record("SetCorrectionOffset", {xo, yo}), true; }
    int ReservedValue() override { return 0; }
    bool IsInField(double) override { return true; }
    void SetLaserOnDelayOffset(int) override {}
    bool ArcToChords(double centreX, double centreY, double startX, double startY, double sweepRadians,
                     double tolerance) override
    {
        return record("ArcToChords", {centreX, centreY, startX, startY, sweepRadians, tolerance}), true;
    }
    const char *GetName() override { return "MCC_ORV_SCAN"; }

private:
    bool reachable(double x, double y) const { return std::abs(x) <= refuseBeyond && std::abs(y) <= refuseBeyond; }
    void record(const char *name, const QVector<double> &args = {}, const QString &text = QString())
    {
        const QString n = QString::fromLatin1(name);
        calls.append({n, args, text});
        if (onCall)
            onCall(n);
    }
};
