/*
 * Turns closed boundaries into fill geometry for one parameter set and refuses settings that would
 * cost too much. buildHatchLines is the main path: it checks the parameters, flattens the
 * boundaries, nests them into oriented loops and hands these to the scan-line, concentric or
 * contour-offset pass. The spiral pass works on contours grouped from the flattened primitives
 * instead, and concentricCircleHatch takes its circle directly. A refused pass comes back as an
 * empty list, with a qWarning when passAcceptable or a size limit turns it down.
 */
#include "entities/HatchGeneration.h"

#include "entities/EntityContours.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "entities/KHatchGenerator.h"
#include "geometry/IslandOffsetter.h"
#include "geometry/PolylineOffset.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Numbers from job files must not make a pass hang or exhaust memory.
bool passAcceptable(const KHatchParam &param)
{
    // The negated comparison also refuses a NaN spacing, which a plain less-than test would let
    // through. A negative spacing passes by its magnitude, so each pass decides whether the sign
    // counts.
    if (!(std::fabs(param.distance) >= KHatchGenerator::minimumSpacing)) {
        qWarning("hatch: spacing %g mm is below %g mm, no lines made", param.distance,
                 KHatchGenerator::minimumSpacing);
        return false;
    }
    if (param.insetCount > KHatchParam::maximumInsetCount) {
        qWarning("hatch: loop count %d is above %d, pass refused", param.insetCount,
                 KHatchParam::maximumInsetCount);
        return false;
    }
    // Zero turns is let through here; spiralHatch treats it as nothing to do.
    if (param.type == KHatchParam::Spiral && param.spiralLoopCount < 0) {
        qWarning("hatch: negative spiral turn count %d, pass refused", param.spiralLoopCount);
        return false;
    }
    return true;
}

} // namespace

QList<KEntityHandle> concentricCircleHatch(const KEntityHandle &circle, const KHatchParam &param)
{
    if (!circle || circle->type() != KEntity::Circle || param.distance == 0 || !passAcceptable(param))
        return {};
    const auto *c = static_cast<const KEntityCircle *>(circle.data());
    const double d = param.distance;
    // With a boundary offset the outermost circle lies that far inside the boundary, otherwise one
    // spacing inside. For radius 5 and spacing 2 the radii are 3 and 1; with an offset of 1 they
    // are 4 and 2, as the next would be 0.
    const double first = param.boundaryOffset > 0 ? c->radius() - param.boundaryOffset : c->radius() - d;
    if (!(first >= 0) || !std::isfinite(first))
        return {};
    // The quotient estimates how many circles fit. A positive insetCount ends the loop by itself,
    // so the estimate matters only without one.
    if (param.insetCount <= 0 && !(first / d <= double(KHatchGenerator::maximumScanLines))) {
        qWarning("hatch: more than %lld concentric loops, pass refused", KHatchGenerator::maximumScanLines);
        return {};
    }
    const bool clockwise = c->endAngle() < 0;
    double start = c->startAngle();
    QList<KEntityHandle> out;
    for (long long k = 0;; ++k) {
        // Computed from k rather than by repeated subtraction, so rounding errors do not build up
        // over many circles.
        const double radius = first - double(k) * d;
        if (!(radius > 1e-9)) // a remnant of rounding is no circle
            break;
        // The shift is added before the circle is made, so the outermost one is already turned by
        // one step.
        if (param.concShiftStartPos && std::fabs(param.startPosShiftAngle) > 0)
            start += param.startPosShiftAngle;
        KEntityHandle h(new KEntityCircle(c->centre().x(), c->centre().y(), radius, start, clockwise));
        h->setLayer(param.penNo);
        out.append(h);
        if (param.insetCount > 0 && k + 1 >= param.insetCount)
            break;
    }
    return out;
}

// Samples the spiral as straight segments: angle and radius both advance by a fixed step, between
// the circle's radius and the radius reached after all turns. hatchDir picks the travel: 0 inward,
// 2 inward and back out, 3 outward and back in, any other value outward.
QList<KEntityHandle> spiralForCircle(const KEntityHandle &circle, double spacing, int turnCount, bool outer, int pen,
                                     int hatchDir)
{
    if (!circle || circle->type() != KEntity::Circle)
        return {};
    const auto *c = static_cast<const KEntityCircle *>(circle.data());
    const double r = c->radius();
    const double d = spacing;
    double turns = turnCount;
    const double total = std::fabs(turns * d);
    double far = outer ? r - total : r + total;
    // An inward spiral cannot pass the centre, so the turns are cut to those that fit. Radius 5,
    // spacing 2 and 3 turns would end at -1; far becomes 0 and turns 2.5.
    if (far < 0) {
        far = 0;
        turns = r / d;
    }
    const double rMax = std::max(r, far), rMin = std::min(r, far);
    // Aims at chords of about 0.01 on the larger radius, held between 12 and 60 per turn. A radius
    // of 0.05 gives 31; 2.5 turns at the cap of 60 make 150 segments.
    const int perTurn = std::max(12, int(std::min(rMax * 2 * M_PI / 0.01, 60.0)));
    const double segments = std::round(turns * perTurn);
    if (!(segments >= 1))
        return {};
    if (!(segments <= double(KHatchGenerator::maximumScanLines))) {
        qWarning("hatch: spiral of more than %lld segments, pass refused", KHatchGenerator::maximumScanLines);
        return {};
    }
    const long long count = (long long)segments;
    // Dividing by the rounded segment count makes the steps add up to the wanted turns and radius
    // change even when turns is fractional.
    const double angleStep = (c->endAngle() < 0 ? -1 : 1) * turns * 2 * M_PI / segments;
    const double radialStep = turns * d / segments;
    const QPointF centre = c->centre();
    std::vector<QPointF> pts;
    double alpha = 0;
    // alpha is shared by reference while rho is a copy: a second leg starts at its own radius but
    // keeps turning from the angle where the first stopped, so the two join. dropFirst leaves out
    // the shared point, which would otherwise add a zero-length segment.
    auto leg = [&](double rho, double sign, bool dropFirst) {
        for (long long i = 0; i <= count; ++i) {
            if (i > 0 || !dropFirst)
                pts.emplace_back(centre.x() + rho * std::cos(alpha), centre.y() + rho * std::sin(alpha));
            if (i < count) {
                alpha += angleStep;
                rho += sign * radialStep;
            }
        }
    };
    switch (hatchDir) {
    case 0:
        leg(rMax, -1, false);
        break;
    case 2:
        leg(rMax, -1, false);
        leg(rMin, 1, true);
        break;
    case 3:
        leg(rMin, 1, false);
        leg(rMax, -1, true);
        break;
    default:
        leg(rMin, 1, false);
        break;
    }
    if (pts.size() < 2)
        return {};
    QList<KPolylineVertex> v;
    for (const QPointF &p : pts)
        v.append({p.x(), p.y(), 0});
    KEntityHandle h(new KEntityPolyline(v));
    h->setLayer(pen);
    return {h};
}


namespace {

// Box of a loop, arcs included.
BoxD loopBox(const BulgePolyline &p)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The inverted infinite box is the neutral start for min and max. If nothing is added it is
    // returned as it is, and its width of minus infinity loses in the maximum taken by
    // concentricLoopHatch.
    BoxD box{inf, inf, -inf, -inf};
    auto grow = [&](const BoxD &b) {
        box.minX = std::min(box.minX, b.minX);
        box.minY = std::min(box.minY, b.minY);
        box.maxX = std::max(box.maxX, b.maxX);
        box.maxY = std::max(box.maxY, b.maxY);
    };
    for (const BulgeVertex &v : p.vertices)
        grow({v.x, v.y, v.x, v.y});
    const std::size_t n = p.segmentCount();
    for (std::size_t i = 0; i < n; ++i)
        grow(segmentBoundingBox(p.vertices[i], p.vertices[nextIndex(i, p)]));
    return box;
}

// The bulge is tested along with the coordinates because the arc of a segment is derived from it.
bool finiteLoop(const BulgePolyline &p)
{
    for (const BulgeVertex &v : p.vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge))
            return false;
    }
    return true;
}

IndexedLoopSet toLoopSet(const QList<BulgePolyline> &outer, const QList<BulgePolyline> &islands)
{
    IndexedLoopSet set;
    set.ccwLoops.reserve(std::size_t(outer.size()));
    set.cwLoops.reserve(std::size_t(islands.size()));
    for (const BulgePolyline &p : outer)
        set.ccwLoops.push_back(makeIndexedLoop(p));
    for (const BulgePolyline &p : islands)
        set.cwLoops.push_back(makeIndexedLoop(p));
    return set;
}

// The loops pass through temporary entities on pen 0 to reach the contour form the generator
// reads; only the finished lines get param.penNo.
QList<KEntityHandle> scanLineHatch(const KHatchParam &param, const HatchLoops &loops)
{
    QList<KEntityHandle> loopEntities;
    offsetPolylinesToEntities(loops.outer, loopEntities, 0);
    offsetPolylinesToEntities(loops.islands, loopEntities, 0);
    std::vector<HatchContour> contours;
    entitiesToContours(loopEntities, contours);
    if (contours.empty())
        return {};
    KHatchGenerator g;
    g.spacing = std::fabs(param.distance);
    g.angle = param.angle;
    g.startOffset = param.startOffset;
    g.endOffset = param.endOffset;
    g.averageSpace = param.averageSpace;
    // ScanLines is mapped to the generator's own constant; other types are passed on under the
    // same number.
    g.mode = param.type == KHatchParam::ScanLines ? int(KHatchGenerator::ScanLines) : param.type;
    std::vector<HatchContour> lines;
    g.makeHatchLines(contours, lines);
    QList<KEntityHandle> out;
    contoursToPolylineEntities(lines, out, param.penNo);
    return out;
}

// Nesting merges the outlines with Qt's path clipper, which runs out of
// stack on a single outline of some 300 000 points (a circle kilometres
// wide sampled at 0.001 mm); such outlines are no work for a marking field.
bool outlinesNestable(const QList<KEntityHandle> &primitives, double tolerance)
{
    // The limit applies to each outline alone, not to their sum, yet one outline above it refuses
    // the whole pass. Points and lines keep a count of 0 and never reach it.
    constexpr std::size_t maximumOutlinePoints = 200000;
    for (const KEntityHandle &e : primitives) {
        if (!e)
            continue;
        std::size_t points = 0;
        if (e->type() == KEntity::Circle)
            points = std::size_t(circleToPolygon(e, tolerance).size());
        else if (e->type() != KEntity::Point && e->type() != KEntity::Line)
            points = e->toPoints(tolerance).size();
        if (points > maximumOutlinePoints) {
            qWarning("hatch: an outline of %zu points is too fine to fill, pass refused", points);
            return false;
        }
    }
    return true;
}

} // namespace

// Even nesting depth gives outer loops and odd depth islands, so an outline inside a hole is
// filled again: of three nested circles the first and third become outer loops, the second an
// island.
HatchLoops buildHatchContours(const QList<KEntityHandle> &primitives, double boundaryOffset, double tolerance)
{
    QList<ContourRing> evenDepth, oddDepth;
    nestContours(primitives, evenDepth, oddDepth, tolerance, true);
    HatchLoops loops;
    filterContours(evenDepth, loops.outer);
    filterContours(oddDepth, loops.islands);
    // Loops with coordinates beyond the number range (huge outlines turned
    // or scaled) would poison the offset and the scan.
    auto unusable = [](const BulgePolyline &p) { return !finiteLoop(p); };
    // Dropped before the sorts and area tests, since NaN compares false with everything and would
    // make order and direction arbitrary.
    loops.outer.erase(std::remove_if(loops.outer.begin(), loops.outer.end(), unusable), loops.outer.end());
    loops.islands.erase(std::remove_if(loops.islands.begin(), loops.islands.end(), unusable), loops.islands.end());
    sortByExtentAscending(loops.outer);
    sortByExtentAscending(loops.islands);
    // A negative area means clockwise. Outer loops are turned counter-clockwise and islands
    // clockwise to match the ccwLoops and cwLoops they are copied into.
    for (BulgePolyline &p : loops.outer) {
        if (p.vertices.size() >= 2 && polylineArea(p) < 0)
            reversePolyline(p);
    }
    for (BulgePolyline &p : loops.islands) {
        if (polylineArea(p) > 0)
            reversePolyline(p);
    }
    const double offset = std::fabs(boundaryOffset);
    // The sign of the boundary offset is ignored, and a non-finite one leaves the loops where they
    // are.
    if (offset > 1e-12 && std::isfinite(offset)) {
        IslandOffsetter offsetter;
        const IndexedLoopSet moved = offsetter.offsetWithIslands(toLoopSet(loops.outer, loops.islands), offset);
        // Cleared first, so that loops which vanished in the offset do not stay behind.
        loops = HatchLoops();
        for (const IndexedLoop &l : moved.ccwLoops)
            loops.outer.append(l.polyline);
        for (const IndexedLoop &l : moved.cwLoops)
            loops.islands.append(l.polyline);
    }
    return loops;
}

// Each cycle offsets the result of the one before, so shrinking outer loops and growing islands
// keep acting on each other. The number of cycles is bounded beforehand from the boxes, and the
// loop ends early once no outer loop is left.
QList<KEntityHandle> concentricLoopHatch(const KHatchParam &param, const HatchLoops &loops)
{
    QList<KEntityHandle> out;
    if (param.distance == 0 || loops.outer.isEmpty() || !passAcceptable(param))
        return out;
    const double d = std::fabs(param.distance);
    // After k cycles every loop lies k * d inside an outer loop, so nothing
    // survives half the smaller side of the largest outer box.
    double reach = 0;
    for (const BulgePolyline &p : loops.outer) {
        const BoxD b = loopBox(p);
        // An outer box of 10 by 6 gives a reach of 3; with spacing 1 the bound is then 4 cycles.
        reach = std::max(reach, std::min(b.maxX - b.minX, b.maxY - b.minY) / 2);
    }
    const double bound = std::floor(reach / d) + 1;
    // Negated so that a NaN bound counts as too large. A positive insetCount lets the pass go on,
    // as it limits the cycles further down.
    if (!(bound <= double(maximumHatchOffsetCycles))) {
        if (param.insetCount <= 0) {
            qWarning("hatch: more than %lld concentric loops, pass refused", maximumHatchOffsetCycles);
            return out;
        }
    }
    long long cycles = bound <= double(maximumHatchOffsetCycles) ? (long long)bound : maximumHatchOffsetCycles;
    if (param.insetCount > 0)
        cycles = std::min<long long>(cycles, param.insetCount);

    IslandOffsetter offsetter;
    IndexedLoopSet current = toLoopSet(loops.outer, loops.islands);
    for (long long k = 0; k < cycles; ++k) {
        IndexedLoopSet next = offsetter.offsetWithIslands(current, d);
        // Islands left without an outer loop enclose no region.
        if (next.ccwLoops.empty())
            break;
        offsetResultToEntities(next, out, param.penNo);
        current = std::move(next);
    }
    return out;
}

// Every offset starts from the original loop, not from the previous result, so loops never merge
// with their neighbours here. A distance of 0.5 with an insetCount of 3 gives offsets of 0.5, 1
// and 1.5.
QList<KEntityHandle> offsetLoopHatch(const KHatchParam &param, const QList<BulgePolyline> &loops)
{
    QList<KEntityHandle> groups;
    if (param.insetCount <= 0 || param.distance == 0 || !passAcceptable(param))
        return groups;
    // Multiplied as double so that the test itself cannot overflow.
    if (double(loops.size()) * param.insetCount > double(maximumHatchOffsetCycles)) {
        qWarning("hatch: %lld contour offsets are more than %lld, pass refused",
                 (long long)loops.size() * param.insetCount, maximumHatchOffsetCycles);
        return groups;
    }
    for (const BulgePolyline &loop : loops) {
        QList<KEntityHandle> members;
        for (int i = 1; i <= param.insetCount; ++i) {
            // The sign of the distance is kept and reaches offsetPolyline, unlike in
            // concentricLoopHatch.
            const double offset = i * param.distance;
            if (!std::isfinite(offset))
                break;
            const std::vector<BulgePolyline> result = offsetPolyline(loop, offset);
            // A loop that vanished moving inward stays vanished further in.
            if (result.empty())
                break;
            offsetPolylinesToEntities(result, members, param.penNo);
        }
        if (!members.isEmpty())
            groups.append(KEntityHandle(new KEntityGroup(members)));
    }
    auto extent = [](const KEntityHandle &e) { return e->boundingRect().width() + e->boundingRect().height(); };
    // Stable, so groups of equal extent keep the order of the loops, which buildHatchLines passes
    // with islands first.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const KEntityHandle &a, const KEntityHandle &b) { return extent(a) < extent(b); });
    return groups;
}

QList<KEntityHandle> spiralHatch(const KHatchParam &param, const QList<QList<KEntityHandle>> &groups)
{
    QList<KEntityHandle> out;
    if (param.spiralLoopCount == 0 || param.distance == 0 || !passAcceptable(param))
        return out;
    // Islands are added with outer false and get a spiral growing around them; the first contour
    // of a group gets one running inside it. A contour that is not a circle yields no spiral and
    // therefore no group.
    auto add = [&](const KEntityHandle &c, bool outer) {
        const QList<KEntityHandle> s =
            spiralForCircle(c, std::fabs(param.distance), param.spiralLoopCount, outer, param.penNo, param.hatchDir);
        if (!s.isEmpty())
            out.append(KEntityHandle(new KEntityGroup(s)));
    };
    for (const QList<KEntityHandle> &group : groups) {
        for (int i = 1; i < group.size(); ++i)
            add(group[i], false);
        if (!group.isEmpty())
            add(group[0], true);
    }
    return out;
}

QList<KEntityHandle> buildHatchLines(const QList<KEntityHandle> &boundaries, const KHatchParam &param,
                                     double tolerance)
{
    if (boundaries.isEmpty() || !param.enable || param.distance == 0)
        return {};
    if (param.type < KHatchParam::OneWay || param.type > KHatchParam::ScanLines)
        return {};
    if (!passAcceptable(param))
        return {};
    // The parameter checks above cost little and come before any flattening. outlinesNestable must
    // run before buildHatchContours, because it keeps oversized outlines away from the nesting.
    const QList<KEntityHandle> primitives = flattenEntities(boundaries);
    if (!outlinesNestable(primitives, tolerance))
        return {};
    const HatchLoops loops = buildHatchContours(primitives, param.boundaryOffset, tolerance);
    if (loops.isEmpty())
        return {};
    switch (param.type) {
    case KHatchParam::Concentric:
        return concentricLoopHatch(param, loops);
    case KHatchParam::ContourOffsets:
        return offsetLoopHatch(param, loops.islands + loops.outer);
    // Spirals are laid on the primitives themselves; the loops built above only decide whether the
    // pass runs at all.
    case KHatchParam::Spiral: {
        QList<QList<KEntityHandle>> groups;
        orderContours(primitives, groups, tolerance);
        return spiralHatch(param, groups);
    }
    default:
        return scanLineHatch(param, loops);
    }
}
