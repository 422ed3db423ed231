#pragma once

// Physical timing of the card's two sides, the motor program (the platform,
// axes 1 and 2, in mm) and the galvo buffer (the galvo target and the laser),
// stepped together in fixed steps of simulated time so that the lines of one
// side can wait for the other: synchronisation counts ("G85", "G86", "G87"),
// dots that wait for the platform ("G89"), samples that move both ("G88").
// While following ("G81" … "G82") a galvo target is a drawing point and the
// deflection is target - (platform - follow zero); otherwise the target is the
// deflection. The tool point, platform - follow zero + deflection, is what
// the laser marks, in drawing mm. Position triggers ("M21D d" in the motor
// program, from the flying gate on) fire every d mm of platform path.
// Not thread-safe: the engine calls it under its state lock.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QVector>
#include <functional>
#include <map>

struct CardSimDot
{
    QPointF at;       // where the dot was asked for (platform, machine mm)
    QPointF platform; // where the platform stood when it fired
    int value = 0;
    double seconds = 0.0;
    bool missed = false; // dropped: the platform never came
};

// A position trigger: where on the platform path it fired.
struct CardSimTrigger
{
    QPointF platform;  // machine mm
    double travelled = 0.0; // platform path from the gate (or the arming) to here, mm
    double seconds = 0.0;
};

class CardSimFlight
{
public:
    enum Side { Motor = 0, Galvo = 1 };
    static constexpr double stepSeconds = 10e-6; // the model's fixed step

    // Where a side's lines come from: `take` the next one (false when none
    // waits), `runs` whether the side may run now.
    struct Source
    {
        std::function<bool(QByteArray *line)> take;
        std::function<bool()> runs;
    };
    // A line a side finished: the side, the line, when it began and ended.
    using Recorder = std::function<void(int side, const QByteArray &line, double began, double ended)>;

    void setSource(int side, Source source) { m_sides[side].source = std::move(source); }
    void setRecorder(Recorder recorder) { m_recorder = std::move(recorder); }

    // Steps the model up to `now` (simulated seconds); servoUs the servo
    // period. A dot still waiting when the motor side has had nothing to run
    // for missAfter seconds is missed.
    void advance(double now, double servoUs, double missAfter);
    // Starts the clock at `now` without running anything (timing switched on).
    void restart(double now);
    double seconds() const { return double(m_tick) * stepSeconds; }

    // A line in progress on the side (counted as waiting by the card).
    bool busy(int side) const { return m_sides[side].kind != Idle; }

    // "open gmbuf", "close gmbuf": the counts (also the trigger count) start
    // again, the overflow flag clears.
    void resetGalvoStream(bool clearOverflow);
    // The side's lines were dropped: what it was doing ends.
    void abort(int side);
    void setFollowZero(QPointF zero) { m_zero = zero; }
    QPointF followZero() const { return m_zero; }
    void setFollowTime(double t) { m_followTime = t; }
    double followTime() const { return m_followTime; }
    void setHalfField(double mm) { m_halfField = mm > 0 ? mm : 0.0; }
    // The flying gate ("gatgat" on, "endgat" off) switched now; the motor
    // program's own gate lines switch it when they run.
    void setGate(bool open);
    bool gate() const { return m_gate; }
    void setPlatform(QPointF p) { m_platform = p; }
    // A card program ("plb") deflects the galvo and switches the laser
    // itself: not following, the deflection is the target; traced as any
    // other line.
    void programDeflect(QPointF deflection);
    void programLaser(bool on);

    QPointF platform() const { return m_platform; }
    QPointF target() const { return m_target; }
    QPointF deflection() const { return m_deflection; }
    QPointF toolPoint() const { return m_platform - m_zero + m_deflection; }
    bool laserOn() const { return m_laser; }
    bool following() const { return m_following; }
    double feed() const { return m_sides[Motor].speed; }
    int count(int side) const { return m_sides[side].count; }
    int overflowFlag() const { return m_overflow; }
    QList<QVector<QPointF>> markedPaths() const { return m_marked; }
    QList<CardSimDot> firedDots() const { return m_dots; }
    int triggerCount() const { return m_triggers; }
    QList<CardSimTrigger> firedTriggers() const { return m_triggerLog; }
    void clearTrace();

private:
    enum Kind { Idle, Path, Dwell, WaitCounts, WaitTrigger, WaitDot, Sample };
    struct SideState
    {
        Source source;
        Kind kind = Idle;
        QByteArray line;
        qint64 began = 0; // ticks
        qint64 end = 0;   // ticks, for timed kinds
        // Path: a line, an arc or a spiral from `from`, length `length`,
        // under a speed profile. An arc's radius runs from `radius` to
        // `endRadius` (ends off the circle by rounding join smoothly).
        QPointF from, to, centre;
        double startAngle = 0.0, sweep = 0.0, radius = 0.0, endRadius = 0.0;
        bool arc = false;
        // Spiral ("G16"): radius radius + growth * phi at angle startAngle +
        // sweep sign * phi, phi in [0, |sweep|]; `blend` the offset of `from`
        // off the spiral's start, fading out over the turn.
        bool spiral = false;
        double growth = 0.0;
        QPointF blend;
        mutable double lastPhi = 0.0; // the last angle solved for, a start for the next
        double length = 0.0, vmax = 0.0, accel = 0.0;
        int switchAfter = 0; // Dwell: 1 laser on, 2 laser off at its end
        QPointF dotAt;
        double dotRadius = 0.0;
        int dotValue = 0;
        double speed = 0.0; // "G06D"
        double accelX = 0.0; // "G07X" (motor)
        int count = 0;
    };

    bool startNext(int side, double servoUs);
    void begin(SideState &s, const QByteArray &line, double servoUs, int side);
    void beginPath(SideState &s, QPointF from, QPointF to, bool arc, bool clockwise, QPointF centreOffset,
                   double speed, double accel);
    void beginSpiral(SideState &s, const QByteArray &line, int from);
    void startMotion(SideState &s, double speed, double accel); // the profile of the path set up
    double spiralLength(const SideState &s, double phi) const;
    double spiralPhi(const SideState &s, double distance) const;
    QPointF pointAt(const SideState &s, double seconds) const; // the side's position that far into its path
    void sampleBetween(qint64 fromTick); // chords of a curved mark within the tolerance
    void appendTrace(QPointF p);
    // Position triggers.
    double travelled() const { return m_travelledDone + m_travelledNow; }
    void armTriggers(double spacing);
    void fireTriggers();
    double pathDistance(const SideState &s, double t) const; // distance covered t seconds in
    QPointF pathPoint(const SideState &s, double distance) const;
    void finish(int side);
    void record(int side, const QByteArray &line, qint64 began);
    bool released(int side); // a wait ends (a dot fires or is missed)
    void place(int side); // positions of a timed line at the current tick
    void updateDeflection();
    void sampleTrace();
    void setLaser(bool on);

    SideState m_sides[2];
    Recorder m_recorder;
    qint64 m_tick = 0;
    QPointF m_platform, m_target, m_deflection, m_zero;
    double m_followTime = 0.0;
    bool m_following = false;
    bool m_sampleFollow = false; // the last galvo move was a "G88" sample
    bool m_overflowArmed = false;
    double m_halfField = 0.0;
    int m_overflow = 0;
    bool m_laser = false;
    std::multimap<qint64, bool> m_switches; // laser switches due later (G88)
    int m_lastN = 0;
    bool m_hasN = false;
    bool m_gate = false;
    double m_triggerSpacing = 0.0; // "M21D", mm; 0 disarmed
    bool m_armed = false;          // gate open and spacing set: triggers fire
    double m_triggerOrigin = 0.0;  // travelled distance of trigger 0
    double m_armOrigin = 0.0;      // travelled distance where the triggers were armed
    qint64 m_triggerNext = 0;      // index of the next trigger
    int m_triggers = 0;            // fired since the galvo stream began
    double m_travelledDone = 0.0;  // platform path of the finished motor moves, mm
    double m_travelledNow = 0.0;   // of the move in progress
    QList<CardSimTrigger> m_triggerLog;
    bool m_motorDry = false; // the motor side found no line to run
    qint64 m_drySince = 0;   // since this tick
    qint64 m_missTicks = 0;
    QList<QVector<QPointF>> m_marked;
    bool m_marking = false;
    QList<CardSimDot> m_dots;
};
