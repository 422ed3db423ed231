/*
 * Runs two command streams, Motor and Galvo, on one clock of whole ticks. advance() settles what
 * can happen at the current tick, then moves on, by one tick while a path runs and otherwise to
 * the next event. startNext() takes a line from a side's source, begin() turns it into an instant
 * effect, a timed state or a wait, and finish() applies and records the result of the latter two.
 * The sides meet in shared state: their counts, the trigger count, the platform position and the
 * following flags. updateDeflection() derives the mirror deflection from both positions and feeds
 * the trace while the laser is on.
 */
#include "tools/cardsim/CardSimFlight.h"

#include <QLineF>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double collinearMm = 1e-9; // a trace point this close to the chord adds nothing
// A marked curve is recorded as chords whose middle is at most this far off it.
constexpr double chordMm = 0.0005;
// Bounds the recursion of split() in sampleBetween().
constexpr int chordDepth = 20;
constexpr double maxPieceAngle = 0.1; // radians of a curve per piece before halving
constexpr double maxPieces = 1000;
// An arc whose end lies this close to its start is a full circle: printed
// points ("%.3f") are either equal or 0.001 mm apart, so only an end that was
// never printed (a spiral's) comes this close.
constexpr double fullCircleMm = 0.0009;
// Position triggers closer than the card's resolution are taken at it.
constexpr double minTriggerSpacing = 0.001;
constexpr int triggerLogLimit = 2000000;

// Rounds up to whole ticks. The 1e-9 absorbs rounding noise, so a quotient of 3.0000000001 gives 3
// and not 4. Zero, negative, NaN and infinite times give 0.
qint64 ticksFor(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds))
        return 0;
    // Far beyond any run, and clear of the integer's end for absurd lengths.
    constexpr double maxTicks = 1e15;
    return qint64(std::ceil(std::min(seconds / CardSimFlight::stepSeconds, maxTicks) - 1e-9));
}

// The code of a line, "G01" of "G01X1Y2", "M1" of "M1D200".
QByteArray codeOf(const QByteArray &line)
{
    // The first character is taken whatever it is, so "gatgat" gives "g"; an empty line gives an
    // empty code.
    int end = 1;
    while (end < line.size() && std::isdigit(uchar(line.at(end))))
        ++end;
    return line.left(end);
}

// The number after `letter` past the code; false when absent or malformed.
bool valueOf(const QByteArray &line, int from, char letter, double *value)
{
    int at = line.indexOf(letter, from);
    if (at < 0)
        return false;
    ++at;
    while (at < line.size() && line.at(at) == ' ') // "G86N 3"
        ++at;
    int end = at;
    // The test for 0 is needed because strchr() also finds the terminator of its string, so a zero
    // byte would pass as part of a number.
    while (end < line.size() && line.at(end) != 0 && std::strchr("+-.0123456789eE", line.at(end)))
        ++end;
    bool ok = false;
    const double v = line.mid(at, end - at).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double valueOr(const QByteArray &line, int from, char letter, double fallback)
{
    double v = fallback;
    // valueOf() writes only on success, so the fallback survives a missing or malformed number.
    valueOf(line, from, letter, &v);
    return v;
}

double distanceToChord(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    if (len2 <= 0)
        return std::hypot(p.x() - a.x(), p.y() - a.y());
    const double t = QPointF::dotProduct(p - a, ab) / len2;
    // A foot outside the segment means the path doubled back. Going 0, 5, 3 on a line, the point 5
    // has t = 15/9, and infinity makes appendTrace() keep that corner.
    if (t < 0 || t > 1)
        return std::numeric_limits<double>::infinity();
    const QPointF q = a + ab * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

} // namespace

void CardSimFlight::restart(double now)
{
    // Sets the clock without running the ticks in between. The 1e-9 keeps a time that is a whole
    // tick from falling to the one before; advance() rounds the same way.
    m_tick = qint64(std::floor(now / stepSeconds + 1e-9));
}

void CardSimFlight::resetGalvoStream(bool clearOverflow)
{
    // Both counts are zeroed together because the waits in released() compare one with the other.
    m_sides[Motor].count = 0;
    m_sides[Galvo].count = 0;
    m_hasN = false;
    m_lastN = 0;
    m_triggers = 0;
    if (clearOverflow)
        m_overflow = 0;
    // A new stream follows only after its own "G81".
    m_following = false;
    m_overflowArmed = false;
    // What the galvo side was doing goes with its lines.
    m_sides[Galvo].kind = Idle;
    // Laser switches still pending from "G88" are dropped, or they would fire into the next
    // stream.
    m_switches.clear();
}

// Ends the line without finish(), so it is not recorded and the platform stays where the last tick
// put it. The part already travelled is banked in m_travelledDone, as finish() does with a whole
// path, so trigger positions stay on one scale.
void CardSimFlight::abort(int side)
{
    m_sides[side].kind = Idle;
    if (side == Motor) {
        m_travelledDone += m_travelledNow;
        m_travelledNow = 0.0;
    }
}

void CardSimFlight::clearTrace()
{
    m_marked.clear();
    m_marking = false;
    m_dots.clear();
    m_triggerLog.clear();
}

void CardSimFlight::setGate(bool open)
{
    // A repeated "gatgat" changes nothing, so it does not restart the row of triggers.
    if (open == m_gate)
        return;
    m_gate = open;
    // Disarming on a change makes armTriggers() take a new origin when the gate opens. The spacing
    // itself outlives a closed gate.
    m_armed = false;
    if (open && m_triggerSpacing > 0)
        armTriggers(m_triggerSpacing);
}

void CardSimFlight::armTriggers(double spacing)
{
    if (!(spacing > 0) || !std::isfinite(spacing)) { // "M21D0"
        m_triggerSpacing = 0.0;
        m_armed = false;
        return;
    }
    spacing = std::max(spacing, minTriggerSpacing);
    if (m_armed) {
        // A new spacing counts from the last trigger.
        m_triggerOrigin += double(m_triggerNext - 1) * m_triggerSpacing;
        // Index 0 is now the trigger already fired. With triggers at 0, 2 and 4 and a new spacing
        // of 5, the origin becomes 4 and the next one is due at 9.
        m_triggerNext = 1;
        m_triggerSpacing = spacing;
        fireTriggers();
        return;
    }
    m_triggerSpacing = spacing;
    if (!m_gate)
        return;
    // The first trigger fires where the gate opens (or the spacing comes).
    m_armed = true;
    // m_armOrigin stays put when a new spacing moves m_triggerOrigin, so logged distances keep
    // counting from the arming.
    m_triggerOrigin = m_armOrigin = travelled();
    m_triggerNext = 0;
    fireTriggers();
}

// Fires what the platform has passed since the last call, possibly several in one step: going from
// 0.9 to 3.1 at spacing 1 gives 1, 2 and 3. Positions come from origin plus index times spacing,
// so rounding does not add up along the row.
void CardSimFlight::fireTriggers()
{
    if (!m_armed)
        return;
    const double now = travelled();
    const SideState &motor = m_sides[Motor];
    for (;;) {
        const double at = m_triggerOrigin + double(m_triggerNext) * m_triggerSpacing;
        if (at > now + 1e-9)
            return;
        // Where on the move in progress it fell, not where the step ended.
        QPointF p = m_platform;
        // m_travelledDone is the distance at which the motor's current path began, so this is the
        // distance along that path.
        const double within = at - m_travelledDone;
        if (motor.kind == Path && within >= 0 && within < m_travelledNow)
            p = pathPoint(motor, within);
        // Dropping a tenth at once, 200000 entries, keeps the costly erase at the front rare.
        if (m_triggerLog.size() >= triggerLogLimit)
            m_triggerLog.erase(m_triggerLog.begin(), m_triggerLog.begin() + triggerLogLimit / 10);
        m_triggerLog.append({p, at - m_armOrigin, seconds()});
        ++m_triggers;
        ++m_triggerNext;
    }
}

void CardSimFlight::advance(double now, double servoUs, double missAfter)
{
    // At least one tick, so a dot is not missed in the same tick in which the motor ran dry.
    m_missTicks = std::max<qint64>(1, ticksFor(missAfter));
    const qint64 until = qint64(std::floor(now / stepSeconds + 1e-9));
    for (;;) {
        // Everything that can happen at this tick: waits released, lines
        // started and the instant ones finished, dots fired or missed.
        for (bool changed = true; changed;) {
            // Repeated until neither side changes, because one side can release the other. A galvo
            // "G85" may satisfy a motor wait that was tested earlier in the same pass.
            changed = false;
            for (int side : {Motor, Galvo}) {
                SideState &s = m_sides[side];
                const bool timed = s.kind == Path || s.kind == Dwell || s.kind == Sample;
                if ((timed && s.end <= m_tick) || (!timed && s.kind != Idle && released(side))) {
                    finish(side);
                    changed = true;
                }
                // The next line starts in the tick in which the last one ended, so no time is lost
                // between lines.
                if (s.kind == Idle && startNext(side, servoUs))
                    changed = true;
            }
        }
        // Tested after the settling, so a call with an unchanged time still starts lines that have
        // arrived since.
        if (m_tick >= until)
            return;
        // Without a path in progress nothing moves: on to the next event.
        qint64 next = m_tick + 1;
        if (m_sides[Motor].kind != Path && m_sides[Galvo].kind != Path) {
            next = until;
            for (const SideState &s : m_sides)
                if (s.kind == Dwell || s.kind == Sample)
                    next = std::min(next, s.end);
            if (!m_switches.empty())
                next = std::min(next, m_switches.begin()->first);
            // A dot wait on a dry motor ends by timeout, which no other event would wake the clock
            // for.
            if (m_sides[Galvo].kind == WaitDot && m_motorDry)
                next = std::min(next, m_drySince + m_missTicks);
            next = std::max(next, m_tick + 1);
        }
        const qint64 previous = m_tick;
        const bool wasOn = m_laser;
        m_tick = next;
        // Must come before the switches and place(): the points inside the step belong ahead of
        // its end point, and a switch-off taken first would break the line before them. A longer
        // jump has no path in it to sample.
        if (wasOn && next == previous + 1)
            sampleBetween(previous);
        while (!m_switches.empty() && m_switches.begin()->first <= m_tick) {
            setLaser(m_switches.begin()->second);
            m_switches.erase(m_switches.begin());
        }
        // Both sides are placed before the deflection is derived, so it never mixes positions of
        // two ticks.
        place(Motor);
        place(Galvo);
        updateDeflection();
    }
}

bool CardSimFlight::startNext(int side, double servoUs)
{
    SideState &s = m_sides[side];
    const bool wasDry = m_motorDry;
    // The dry mark returns only if the source runs and still gives no line. m_drySince is set on
    // the change alone, so it holds the tick since which the motor has been waiting.
    if (side == Motor)
        m_motorDry = false;
    if (!s.source.runs || !s.source.runs())
        return false;
    QByteArray line;
    if (!s.source.take(&line)) {
        if (side == Motor) {
            m_motorDry = true;
            if (!wasDry)
                m_drySince = m_tick;
        }
        return false;
    }
    begin(s, line, servoUs, side);
    // A line that is complete within begin() never reaches finish(), so it is recorded here, with
    // equal start and end.
    if (s.kind == Idle)
        record(side, line, m_tick);
    updateDeflection();
    return true;
}

void CardSimFlight::begin(SideState &s, const QByteArray &line, double servoUs, int side)
{
    s.line = line;
    s.began = m_tick;
    s.kind = Idle;
    s.switchAfter = 0;
    const QByteArray code = codeOf(line);
    const int from = code.size();
    const bool galvo = side == Galvo;
    const QPointF here = galvo ? m_target : m_platform;
    const double servo = (servoUs > 0 ? servoUs : 100.0) / 1e6;

    // These are compared as whole lines because codeOf() reduces them to one letter.
    if (!galvo && (line == "gatgat" || line == "endgat")) {
        setGate(line == "gatgat");
    } else if (code == "M21" && !galvo) {
        armTriggers(valueOr(line, from, 'D', 0.0));
    } else if (code == "G16" && galvo) {
        beginSpiral(s, line, from);
        // Idle means either a malformed line, where s.to is still the old target, or no speed or
        // length, where the mirrors are at the end at once.
        if (s.kind == Idle)
            m_target = s.to;
        m_sampleFollow = false;
        // The field limit is watched from the first galvo move after "G81", not from the "G81"
        // itself.
        m_overflowArmed = m_overflowArmed || m_following;
    } else if (code == "G06") {
        // The speed stays with the side for later lines; a "G06" without D leaves it as it is.
        s.speed = valueOr(line, from, 'D', s.speed);
    } else if (code == "G07" && !galvo) {
        s.accelX = valueOr(line, from, 'X', s.accelX);
    } else if (code == "G00" || code == "G01" || code == "G02" || code == "G03") {
        // A coordinate that is not given keeps its present value, so "G01X5" moves in X alone.
        const QPointF to(valueOr(line, from, 'X', here.x()), valueOr(line, from, 'Y', here.y()));
        const bool arc = code == "G02" || code == "G03";
        const QPointF centre(valueOr(line, from, 'I', 0.0), valueOr(line, from, 'J', 0.0));
        beginPath(s, here, to, arc, code == "G02", centre, s.speed, galvo ? 0.0 : s.accelX);
        if (s.kind == Idle)
            (galvo ? m_target : m_platform) = to;
        if (galvo) {
            m_sampleFollow = false;
            m_overflowArmed = m_overflowArmed || m_following;
        }
    } else if (code == "G30" && !galvo) {
        const QPointF to(valueOr(line, from, 'X', here.x()), valueOr(line, from, 'Y', here.y()));
        const double length = QLineF(here, to).length();
        // The speed is chosen so that the move takes one servo period: 0.02 mm in 100 µs runs at
        // 200 mm/s.
        beginPath(s, here, to, false, false, QPointF(), length / servo, 0.0);
        if (s.kind == Idle) { // standing still for the period
            s.kind = Dwell;
            s.end = m_tick + ticksFor(servo);
        }
    } else if (code == "G04") {
        const double t = valueOr(line, from, 'D', 0.0);
        s.kind = Dwell;
        // D counts microseconds on the galvo side and milliseconds on the motor side, so "G04D5"
        // is 5 µs or 5 ms.
        s.end = m_tick + ticksFor(galvo ? t / 1e6 : t / 1e3);
    } else if (code == "M1" || code == "M2" || code == "M3" || code == "M4") {
        const bool on = code == "M1" || code == "M3";
        double t = 0.0;
        if (galvo && valueOf(line, from, 'D', &t) && t > 0) {
            s.kind = Dwell;
            s.end = m_tick + ticksFor(t / 1e6);
            // The delay comes first: "M1D200" dwells 200 µs, then finish() switches the laser on.
            // 1 stands for on, 2 for off, 0 for no switch.
            s.switchAfter = on ? 1 : 2;
        } else {
            setLaser(on);
        }
    } else if (code == "G81" && galvo) {
        // The mirrors stay where they point: the target becomes the tool
        // point in drawing mm, and following starts from there.
        if (!m_following)
            m_target = m_platform - m_zero + m_deflection;
        // With the platform at 10, zero at 2 and deflection 1, the target has become 9, and 9 -
        // (10 - 2) gives the deflection 1 again.
        m_following = true;
        m_sampleFollow = false;
        m_overflowArmed = false;
    } else if (code == "G82" && galvo) {
        // Following ends with the mirrors held: the target becomes the
        // deflection they have.
        if (m_following || m_sampleFollow)
            m_target = m_deflection;
        m_following = false;
        m_sampleFollow = false;
    } else if (code == "G85" || code == "G86") {
        const int d = int(valueOr(line, from, 'D', 1.0));
        // "G85D2" waits for the other side's count to reach this side's own; other forms of "G85",
        // and "G86", raise the own count.
        if (code == "G85" && d == 2) {
            s.kind = WaitCounts;
        } else {
            ++s.count;
            double k = 0.0;
            if (code == "G86" && galvo && valueOf(line, from, 'N', &k)) {
                m_lastN = int(k);
                m_hasN = true;
            }
        }
    } else if (code == "G87") {
        s.kind = WaitTrigger;
    } else if (code == "G88" && galvo) {
        m_platform = QPointF(valueOr(line, from, 'U', m_platform.x()), valueOr(line, from, 'V', m_platform.y()));
        m_target = QPointF(valueOr(line, from, 'X', m_target.x()), valueOr(line, from, 'Y', m_target.y()));
        // Makes X and Y a tool point relative to the platform position just set. It holds until a
        // galvo path, "G81", "G82" or programDeflect() clears it.
        m_sampleFollow = true;
        m_overflowArmed = m_overflowArmed || m_following;
        const int command = int(valueOr(line, from, 'M', 0.0));
        if (command == 1 || command == 2) {
            const qint64 at = m_tick + ticksFor(valueOr(line, from, 'D', 0.0) / 1e6);
            // A delayed switch is kept apart from the sample's own period, so it can fire while
            // later lines are running.
            if (at <= m_tick)
                setLaser(command == 1);
            else
                m_switches.emplace(at, command == 1);
        }
        s.kind = Sample;
        s.end = m_tick + ticksFor(servo);
    } else if (code == "G89" && galvo) {
        s.dotAt = QPointF(valueOr(line, from, 'X', 0.0), valueOr(line, from, 'Y', 0.0));
        s.dotValue = int(valueOr(line, from, 'D', 0.0));
        s.dotRadius = std::abs(valueOr(line, from, 'R', 0.0));
        s.kind = WaitDot;
    }
    // Anything else ("G08", "G12X…", "G13X…", "M6D", "M13D", "M14D", "M16D", …)
    // is recorded only.
}

void CardSimFlight::beginPath(SideState &s, QPointF from, QPointF to, bool arc, bool clockwise,
                              QPointF centreOffset, double speed, double accel)
{
    s.from = from;
    s.to = to;
    s.arc = arc;
    s.spiral = false;
    if (arc) {
        s.centre = from + centreOffset;
        s.radius = QLineF(s.centre, from).length();
        s.endRadius = QLineF(s.centre, to).length();
        s.startAngle = std::atan2(from.y() - s.centre.y(), from.x() - s.centre.x());
        const double endAngle = std::atan2(to.y() - s.centre.y(), to.x() - s.centre.x());
        double sweep = endAngle - s.startAngle;
        if (QLineF(from, to).length() < fullCircleMm) {
            sweep = clockwise ? -2 * pi : 2 * pi;
        } else if (clockwise) {
            // Differences of atan2() angles can have either sign, so whole turns are added until
            // the sign fits the direction. Clockwise from 0 to pi/2 turns pi/2 into -3pi/2, the
            // long way round.
            while (sweep >= -1e-12)
                sweep -= 2 * pi;
        } else {
            while (sweep <= 1e-12)
                sweep += 2 * pi;
        }
        s.sweep = sweep;
        // The end may lie on another radius than the start; the length uses the mean, and
        // pathPoint() runs the radius linearly from one to the other.
        s.length = std::abs(sweep) * (s.radius + s.endRadius) / 2;
    } else {
        s.length = QLineF(from, to).length();
    }
    startMotion(s, speed, accel);
}

void CardSimFlight::beginSpiral(SideState &s, const QByteArray &line, int from)
{
    // "G16X<r0>Y<pitch>Z<r1>I<cx>J<cy>S<angle>D<1 clockwise>": from radius r0 at
    // the angle (radians) about (cx, cy) to radius r1, pitch mm of radius per turn.
    s.to = m_target;
    double r0 = 0.0, pitch = 0.0, r1 = 0.0, cx = 0.0, cy = 0.0;
    const bool ok = valueOf(line, from, 'X', &r0) && valueOf(line, from, 'Y', &pitch) && valueOf(line, from, 'Z', &r1)
                    && valueOf(line, from, 'I', &cx) && valueOf(line, from, 'J', &cy);
    if (!ok || r0 < 0 || r1 < 0 || !(pitch > 0))
        return; // recorded only
    const double angle = valueOr(line, from, 'S', 0.0);
    const bool clockwise = int(valueOr(line, from, 'D', 0.0)) == 1;
    // From radius 1 to 3 at pitch 0.5 this is 4 turns, or 8pi radians, and the radius grows by
    // 2/(8pi) per radian.
    const double turns = std::abs(r1 - r0) / pitch;
    const double phiMax = turns * 2 * pi;
    s.from = m_target;
    s.arc = false;
    s.spiral = true;
    s.centre = QPointF(cx, cy);
    s.radius = r0;
    s.startAngle = angle;
    s.sweep = clockwise ? -phiMax : phiMax;
    s.growth = phiMax > 0 ? (r1 - r0) / phiMax : 0.0;
    const double endAngle = angle + s.sweep;
    s.to = s.centre + QPointF(std::cos(endAngle), std::sin(endAngle)) * r1;
    // The gap between where the mirrors stand and where the spiral starts. pathPoint() fades it
    // out over the sweep, so the path begins without a jump.
    s.blend = s.from - (s.centre + QPointF(std::cos(angle), std::sin(angle)) * r0);
    s.lastPhi = 0.0;
    // Needs radius and growth, so it comes after both are set.
    s.length = spiralLength(s, phiMax);
    startMotion(s, s.speed, 0.0);
}

double CardSimFlight::spiralLength(const SideState &s, double phi) const
{
    const double k = s.growth;
    // Without growth the path is a circle, and the formula below would divide by zero.
    if (std::abs(k) < 1e-15)
        return s.radius * phi;
    // The integral of sqrt(r^2 + k^2) dphi with r = r0 + k phi.
    auto f = [k](double r) {
        const double h = std::sqrt(r * r + k * k);
        return 0.5 * (r * h + k * k * std::log(r + h));
    };
    // Dividing by k turns the integral over r into one over phi. For a shrinking spiral both parts
    // are negative, so the length stays positive.
    return (f(s.radius + k * phi) - f(s.radius)) / k;
}

double CardSimFlight::spiralPhi(const SideState &s, double distance) const
{
    const double phiMax = std::abs(s.sweep);
    if (distance <= 0)
        return 0.0;
    if (distance >= s.length)
        return phiMax;
    // Newton from the last angle solved for: the next one is near.
    double phi = qBound(0.0, s.lastPhi, phiMax);
    // The slope is the derivative of the length by angle. Its lower bound avoids a division by
    // zero near the centre, and qBound() holds each step inside the sweep.
    for (int i = 0; i < 60; ++i) {
        const double r = s.radius + s.growth * phi;
        const double slope = std::sqrt(r * r + s.growth * s.growth);
        const double next = qBound(0.0, phi - (spiralLength(s, phi) - distance) / std::max(slope, 1e-12), phiMax);
        const bool done = std::abs(next - phi) < 1e-13;
        phi = next;
        if (done)
            break;
    }
    s.lastPhi = phi;
    return phi;
}

void CardSimFlight::startMotion(SideState &s, double speed, double accel)
{
    // The caller sees Idle and sets the position itself, as no finish() will follow.
    if (!(speed > 0) || !(s.length > 0)) {
        // No speed or nowhere to go: there at once.
        s.kind = Idle;
        return;
    }
    double duration;
    if (accel > 0) {
        // From rest to rest: a trapezoid, or a triangle when too short to reach the speed.
        s.vmax = std::min(speed, std::sqrt(s.length * accel));
        // Length 100 at speed 200 and acceleration 1000 takes 0.5 + 0.2 = 0.7 s. Length 10 peaks
        // at only 100 and takes 0.1 + 0.1 = 0.2 s.
        duration = s.length / s.vmax + s.vmax / accel;
    } else {
        s.vmax = speed;
        duration = s.length / speed;
    }
    s.accel = accel;
    s.kind = Path;
    s.end = m_tick + std::max<qint64>(1, ticksFor(duration));
}

double CardSimFlight::pathDistance(const SideState &s, double t) const
{
    if (s.accel <= 0)
        return std::min(s.length, s.vmax * t);
    // ta and da are the time and distance of one ramp, tc the time at full speed, which is zero
    // for a triangle.
    const double ta = s.vmax / s.accel;
    const double da = 0.5 * s.vmax * ta;
    const double tc = (s.length - 2 * da) / s.vmax;
    if (t <= ta)
        return 0.5 * s.accel * t * t;
    if (t <= ta + tc)
        return da + s.vmax * (t - ta);
    // Capped at the ramp time, since the end is rounded up to a tick and a later t would run the
    // parabola backwards. For length 100 above, t = 0.6 gives td = 0.1 and 20 + 60 + 20 - 5 = 95.
    const double td = std::min(t - ta - tc, ta);
    return std::min(s.length, da + s.vmax * tc + s.vmax * td - 0.5 * s.accel * td * td);
}

QPointF CardSimFlight::pathPoint(const SideState &s, double distance) const
{
    // The stored end is returned as it is, free of rounding from the angle functions.
    if (distance >= s.length)
        return s.to;
    const double f = s.length > 0 ? distance / s.length : 1.0;
    if (s.spiral) {
        const double phi = spiralPhi(s, distance);
        const double phiMax = std::abs(s.sweep);
        const double a = s.startAngle + (s.sweep < 0 ? -phi : phi);
        const double fade = phiMax > 0 ? 1.0 - phi / phiMax : 0.0;
        return s.centre + QPointF(std::cos(a), std::sin(a)) * (s.radius + s.growth * phi) + s.blend * fade;
    }
    if (!s.arc)
        return s.from + (s.to - s.from) * f;
    const double a = s.startAngle + s.sweep * f;
    return s.centre + QPointF(std::cos(a), std::sin(a)) * (s.radius + (s.endRadius - s.radius) * f);
}

QPointF CardSimFlight::pointAt(const SideState &s, double seconds) const
{
    if (seconds >= double(s.end - s.began) * stepSeconds)
        return s.to;
    return pathPoint(s, pathDistance(s, seconds));
}

void CardSimFlight::place(int side)
{
    const SideState &s = m_sides[side];
    if (s.kind != Path)
        return;
    const double t = double(m_tick - s.began) * stepSeconds;
    const QPointF p = m_tick >= s.end ? s.to : pathPoint(s, pathDistance(s, t));
    if (side == Motor) {
        m_platform = p;
        // Set before fireTriggers(), which reads both the position and the distance.
        m_travelledNow = m_tick >= s.end ? s.length : pathDistance(s, t);
        fireTriggers();
    } else {
        m_target = p;
    }
}

void CardSimFlight::sampleBetween(qint64 fromTick)
{
    // The tool point at a time between two steps, from both sides' paths.
    auto toolAt = [this](double tick) {
        QPointF at[2] = {m_platform, m_target};
        for (int side : {Motor, Galvo}) {
            const SideState &s = m_sides[side];
            if (s.kind == Path)
                at[side] = pointAt(s, (tick - double(s.began)) * stepSeconds);
        }
        // While following, the galvo target is already the tool point; otherwise it is a
        // deflection added to the platform position.
        return m_following || m_sampleFollow ? at[Galvo] : at[Motor] - m_zero + at[Galvo];
    };
    if (m_sides[Motor].kind != Path && m_sides[Galvo].kind != Path)
        return;
    // Halves a step until each chord's middle lies on the curve.
    std::function<void(double, QPointF, double, QPointF, int)> split = [&](double t0, QPointF p0, double t1,
                                                                            QPointF p1, int depth) {
        const double tm = (t0 + t1) / 2;
        const QPointF pm = toolAt(tm);
        const QPointF chordMiddle = (p0 + p1) / 2;
        if (depth >= chordDepth || std::hypot(pm.x() - chordMiddle.x(), pm.y() - chordMiddle.y()) <= chordMm)
            return;
        // First half, middle, second half: the points reach the trace in order of time.
        split(t0, p0, tm, pm, depth + 1);
        appendTrace(pm);
        split(tm, pm, t1, p1, depth + 1);
    };
    // Pieces of at most maxPieceAngle of any curve first, so that no piece
    // can loop round and fool the test of its middle.
    const double t0 = double(fromTick), t1 = double(fromTick + 1);
    double turned = 0.0;
    for (const SideState &s : m_sides) {
        if (s.kind != Path || !(s.arc || s.spiral) || !(s.length > 0))
            continue;
        const double d0 = pathDistance(s, (t0 - double(s.began)) * stepSeconds);
        // Cut at the path's own end, so the distance is not taken beyond its last tick.
        const double d1 = pathDistance(s, std::min(t1 - double(s.began), double(s.end - s.began)) * stepSeconds);
        turned = std::max(turned, s.spiral ? std::abs(spiralPhi(s, d1) - spiralPhi(s, d0))
                                           : std::abs(s.sweep) * (d1 - d0) / s.length);
    }
    // A turn of 0.35 radians gives 4 pieces. Straight moves give 0, which the loop takes as 1.
    const int pieces = int(std::min(maxPieces, std::ceil(turned / maxPieceAngle - 1e-9)));
    QPointF p0 = toolAt(t0);
    for (int i = 1; i <= std::max(1, pieces); ++i) {
        const double ta = t0 + (t1 - t0) * (i - 1) / std::max(1, pieces), tb = t0 + (t1 - t0) * i / std::max(1, pieces);
        const QPointF p1 = toolAt(tb);
        split(ta, p0, tb, p1, 0);
        // The end point of the whole step is left to updateDeflection(), once place() has run.
        if (tb < t1)
            appendTrace(p1);
        p0 = p1;
    }
}

bool CardSimFlight::released(int side)
{
    SideState &s = m_sides[side];
    const int other = side == Motor ? Galvo : Motor;
    switch (s.kind) {
    case WaitCounts:
        return m_sides[other].count >= s.count;
    case WaitTrigger:
        // Released by a trigger beyond the last "G86" N value, if one was given, or by the motor's
        // count catching up with the galvo's.
        return (m_hasN && m_triggers > m_lastN) || m_sides[Motor].count >= m_sides[Galvo].count;
    case WaitDot:
        if (QLineF(m_platform, s.dotAt).length() <= s.dotRadius + 1e-9) {
            m_dots.append({s.dotAt, m_platform, s.dotValue, seconds(), false});
            return true;
        }
        // The platform will not come any more.
        if (m_motorDry && m_sides[Motor].kind == Idle && m_tick - m_drySince >= m_missTicks) {
            m_dots.append({s.dotAt, m_platform, s.dotValue, seconds(), true});
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CardSimFlight::finish(int side)
{
    SideState &s = m_sides[side];
    // Read before the state is set to Idle below.
    const int switchAfter = s.kind == Dwell ? s.switchAfter : 0;
    if (s.kind == Path) {
        if (side == Motor) {
            m_platform = s.to;
            // The whole length moves into the finished total and the running part returns to zero,
            // so the sum does not change.
            m_travelledDone += s.length;
            m_travelledNow = 0.0;
        } else {
            m_target = s.to;
        }
    }
    s.kind = Idle;
    if (switchAfter)
        setLaser(switchAfter == 1);
    // After the laser switch, so a line that begins here gets its first point at this position.
    updateDeflection();
    record(side, s.line, s.began);
}

void CardSimFlight::record(int side, const QByteArray &line, qint64 began)
{
    if (m_recorder)
        m_recorder(side, line, double(began) * stepSeconds, seconds());
}

void CardSimFlight::updateDeflection()
{
    m_deflection = m_following || m_sampleFollow ? m_target - (m_platform - m_zero) : m_target;
    // Bit 1 marks X and bit 2 marks Y. They accumulate, and resetGalvoStream() clears them on
    // request.
    if (m_following && m_overflowArmed && m_halfField > 0) {
        if (std::abs(m_deflection.x()) > m_halfField + 1e-9)
            m_overflow |= 1;
        if (std::abs(m_deflection.y()) > m_halfField + 1e-9)
            m_overflow |= 2;
    }
    sampleTrace();
}

void CardSimFlight::programDeflect(QPointF deflection)
{
    // Both flags are cleared first, so that the target is read as a plain deflection.
    m_following = false;
    m_sampleFollow = false;
    m_target = deflection;
    updateDeflection();
}

void CardSimFlight::programLaser(bool on)
{
    setLaser(on);
    // Puts down the first point at once, even if nothing moves afterwards.
    sampleTrace();
}

void CardSimFlight::setLaser(bool on)
{
    // The trace follows once the positions are brought up to date.
    m_laser = on;
    // Ends the current line, so the next marking starts a new one.
    if (!on)
        m_marking = false;
}

void CardSimFlight::sampleTrace()
{
    if (m_laser)
        appendTrace(toolPoint());
}

void CardSimFlight::appendTrace(QPointF p)
{
    if (!m_marking) {
        m_marked.append(QVector<QPointF>{p});
        m_marking = true;
        return;
    }
    QVector<QPointF> &path = m_marked.last();
    // Repeated samples at a standstill add no points.
    if (path.last() == p)
        return;
    // A point on the straight way from the one before adds nothing.
    if (path.size() >= 2 && distanceToChord(path.last(), path.at(path.size() - 2), p) <= collinearMm)
        path.last() = p;
    else
        path.append(p);
}
