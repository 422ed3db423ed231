#include "entities/KEntityHatch.h"

#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "entities/KHatchGenerator.h"

#include <QMutexLocker>
#include <QtGlobal>

#include <cmath>

KEntityHatch::KEntityHatch(const QList<KEntityHandle> &boundaries)
{
    setFlag(Closed, false);
    for (int i = 0; i < paramCount; ++i)
        m_params.append(KHatchParam());
    for (const KEntityHandle &b : boundaries)
        if (b)
            m_boundaries.append(b);
    if (m_boundaries.isEmpty()) {
        setFlag(Clockwise, false);
        return;
    }
    bool allClosed = true;
    double largest = -1;
    bool clockwise = false;
    for (const KEntityHandle &b : qAsConst(m_boundaries)) {
        b->setFlag(Selected, false);
        allClosed = allClosed && b->isClosed();
        const double size = (b->maxX() - b->minX()) + (b->maxY() - b->minY());
        if (size > largest) {
            largest = size;
            clockwise = b->isClockwise();
        }
    }
    setFlag(Closed, allClosed);
    setFlag(Clockwise, clockwise);
    setBoundingBox(entitiesBoundingRect(m_boundaries));
}

bool KEntityHatch::setHatchParam(int index, const KHatchParam &param)
{
    if (index < 0 || index >= m_params.size())
        return false;
    m_params[index] = param;
    setFlag(CutPathDirty, true);
    return true;
}

template <typename F>
KEntityHandle KEntityHatch::mapBoundaries(F f, double angleChange) const
{
    QList<KEntityHandle> out;
    out.reserve(m_boundaries.size());
    for (const KEntityHandle &b : m_boundaries) {
        KEntityHandle r = f(b);
        if (r)
            out.append(r);
    }
    auto *h = new KEntityHatch(out);
    KEntityHandle handle(h);
    copyAttributesTo(*h);
    for (int i = 0; i < m_params.size(); ++i) {
        KHatchParam p = m_params[i];
        p.angle += angleChange;
        h->setHatchParam(i, p);
    }
    h->enableContour = enableContour;
    h->contourFirst = contourFirst;
    h->setFlag(CutPathDirty, true);
    return handle;
}

KEntityHandle KEntityHatch::translated(double dx, double dy) const
{
    KEntityHandle h = mapBoundaries([&](const KEntityHandle &b) { return b->translated(dx, dy); }, 0);
    static_cast<KEntityHatch *>(h.data())->generateHatchLines();
    return h;
}

KEntityHandle KEntityHatch::clone() const
{
    return mapBoundaries([](const KEntityHandle &b) { return b->clone(); }, 0);
}

KEntityHandle KEntityHatch::reversed() const
{
    return mapBoundaries([](const KEntityHandle &b) { return b->reversed(); }, 3.141592653589793);
}

KEntityHandle KEntityHatch::scaled(const QPointF &ref, double sx, double sy) const
{
    return mapBoundaries([&](const KEntityHandle &b) { return b->scaled(ref, sx, sy); }, 0);
}

KEntityHandle KEntityHatch::rotated(const QPointF &ref, double degrees) const
{
    return mapBoundaries([&](const KEntityHandle &b) { return b->rotated(ref, degrees); },
                         degrees * M_PI / 180);
}

KEntityHandle KEntityHatch::sheared(const QPointF &ref, double sh, double sv) const
{
    return mapBoundaries([&](const KEntityHandle &b) { return b->sheared(ref, sh, sv); }, 0);
}

std::vector<QPointF> KEntityHatch::toPoints(double) const
{
    return {};
}

QPointF KEntityHatch::nearestPoint(const QPointF &p) const
{
    KNearestPick pick(p);
    for (const KEntityHandle &e : flatten())
        pick.offer(e->nearestPoint(p));
    return pick.best;
}

QList<double> KEntityHatch::params() const
{
    return {};
}

void KEntityHatch::paint(QPainter *)
{
    // The canvas draws the entities of flatten().
}

void KEntityHatch::setLayer(int layer)
{
    KEntity::setLayer(layer); // boundaries and lines keep their own layers
}

QPointF KEntityHatch::startPoint()
{
    const QList<KEntityHandle> list = flatten();
    return list.isEmpty() ? QPointF(minX(), minY()) : list.first()->startPoint();
}

QPointF KEntityHatch::endPoint()
{
    const QList<KEntityHandle> list = flatten();
    return list.isEmpty() ? QPointF(maxX(), maxY()) : list.last()->endPoint();
}

void KEntityHatch::fromJson(const QJsonObject &object)
{
    readFlagsWord(object, Negative | Marker);
    extFromJson(object);
}

QList<KEntityHandle> KEntityHatch::flattenChildren() const
{
    return flatten();
}

QList<KEntityHandle> KEntityHatch::flatten() const
{
    generateHatchLines();
    QMutexLocker lock(&m_generateMutex);
    if (m_hatchLines.isEmpty())
        return m_boundaries;
    if (!enableContour)
        return m_hatchLines;
    if (contourFirst)
        return m_boundaries + m_hatchLines;
    return m_hatchLines + m_boundaries;
}

void KEntityHatch::generateHatchLines() const
{
    // Several threads may flatten one document: the first regenerates, the
    // others wait for its result.
    QMutexLocker lock(&m_generateMutex);
    if (!(flags() & CutPathDirty))
        return;
    qDebug("genHatchPaths...");
    m_hatchLines.clear();
    QList<KEntityHandle> passes;
    for (const KHatchParam &p : m_params) {
        if (!p.enable)
            continue;
        QList<KEntityHandle> lines;
        if (p.type == KHatchParam::Concentric && m_boundaries.size() == 1
            && m_boundaries[0]->type() == Circle) {
            lines = concentricCircleHatch(m_boundaries[0], p);
        } else if (p.combineBoundaries) {
            lines = buildHatchLines(m_boundaries, p, hatchTolerance);
        } else {
            for (const KEntityHandle &b : m_boundaries)
                lines += buildHatchLines({b}, p, hatchTolerance);
        }
        if (!lines.isEmpty())
            passes.append(KEntityHandle(new KEntityGroup(lines)));
    }
    if (!passes.isEmpty())
        m_hatchLines.append(KEntityHandle(new KEntityGroup(passes)));
    const_cast<KEntityHatch *>(this)->setFlag(CutPathDirty, false);
}

QJsonObject KEntityHatch::dataToJson(QJsonObject (*encode)(const KEntityHandle &)) const
{
    QJsonArray bounds;
    for (const KEntityHandle &b : m_boundaries)
        bounds.append(encode(b));
    QJsonArray sets;
    for (const KHatchParam &p : m_params)
        sets.append(p.toJson());
    QJsonObject o;
    o.insert(QStringLiteral("bounds"), bounds);
    o.insert(QStringLiteral("enableContour"), enableContour);
    o.insert(QStringLiteral("contourFirst"), contourFirst);
    o.insert(QStringLiteral("setParams"), sets);
    return o;
}

KEntityHandle KEntityHatch::fromJsonData(const QJsonArray &d,
                                         const std::function<KEntityHandle(const QJsonObject &)> &decode)
{
    if (d.size() != 1)
        return KEntityHandle();
    const QJsonObject o = d.at(0).toObject();
    QList<KEntityHandle> bounds;
    for (const QJsonValue &v : o.value(QStringLiteral("bounds")).toArray()) {
        KEntityHandle b = decode(v.toObject());
        if (b)
            bounds.append(b);
    }
    auto *h = new KEntityHatch(bounds);
    KEntityHandle handle(h);
    h->enableContour = o.value(QStringLiteral("enableContour")).toBool(false);
    h->contourFirst = o.value(QStringLiteral("contourFirst")).toBool(false);
    const QJsonArray sets = o.value(QStringLiteral("setParams")).toArray();
    for (int i = 0; i < sets.size() && i < paramCount; ++i)
        h->setHatchParam(i, KHatchParam::fromJson(sets.at(i).toObject()));
    return handle;
}

namespace {

// Closed primitives as point contours; the scan fills them by the even-odd
// rule, so nested outlines become islands without nesting them first.
std::vector<HatchContour> closedContours(const QList<KEntityHandle> &primitives, double tolerance)
{
    std::vector<HatchContour> contours;
    for (const KEntityHandle &e : primitives) {
        if (!e || !e->isClosed())
            continue;
        HatchContour c;
        c.closed = true;
        for (const QPointF &p : e->toPoints(tolerance))
            c.addPoint(p);
        // A repeated start point would only add a zero-length closing edge.
        while (c.points.size() > 1 && std::fabs(c.points.back().x() - c.points.front().x()) < 1e-7
               && std::fabs(c.points.back().y() - c.points.front().y()) < 1e-7)
            c.points.pop_back();
        if (c.points.size() >= 3)
            contours.push_back(std::move(c));
    }
    return contours;
}

QList<KEntityHandle> contoursToPolylines(const std::vector<HatchContour> &contours, int layer)
{
    QList<KEntityHandle> out;
    for (const HatchContour &c : contours) {
        if (c.size() < 2)
            continue;
        QList<KPolylineVertex> v;
        for (const QPointF &p : c.points)
            v.append({p.x(), p.y(), 0});
        KEntityHandle h(new KEntityPolyline(v));
        h->setLayer(layer);
        out.append(h);
    }
    return out;
}

} // namespace

namespace {

// Numbers from job files must not make a pass hang or exhaust memory.
bool passAcceptable(const KHatchParam &param)
{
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
    if (param.type == KHatchParam::Spiral && param.spiralLoopCount < 0) {
        qWarning("hatch: negative spiral turn count %d, pass refused", param.spiralLoopCount);
        return false;
    }
    return true;
}

// Circles among the primitives, each outer one followed by those inside it.
QList<QList<KEntityHandle>> circleGroups(const QList<KEntityHandle> &primitives)
{
    QList<const KEntityCircle *> circles;
    QList<KEntityHandle> handles;
    for (const KEntityHandle &e : primitives) {
        if (e && e->type() == KEntity::Circle) {
            circles.append(static_cast<const KEntityCircle *>(e.data()));
            handles.append(e);
        }
    }
    auto inside = [&](int a, int b) {
        const double d = std::hypot(circles[a]->centre().x() - circles[b]->centre().x(),
                                    circles[a]->centre().y() - circles[b]->centre().y());
        return circles[a]->radius() < circles[b]->radius() && d + circles[a]->radius() <= circles[b]->radius();
    };
    QList<QList<KEntityHandle>> groups;
    for (int i = 0; i < circles.size(); ++i) {
        bool nested = false;
        for (int j = 0; j < circles.size() && !nested; ++j)
            nested = j != i && inside(i, j);
        if (nested)
            continue;
        QList<KEntityHandle> group{handles[i]};
        for (int j = 0; j < circles.size(); ++j) {
            if (j != i && inside(j, i))
                group.append(handles[j]);
        }
        groups.append(group);
    }
    return groups;
}

} // namespace

QList<KEntityHandle> concentricCircleHatch(const KEntityHandle &circle, const KHatchParam &param)
{
    if (!circle || circle->type() != KEntity::Circle || param.distance == 0 || !passAcceptable(param))
        return {};
    const auto *c = static_cast<const KEntityCircle *>(circle.data());
    const double d = param.distance;
    const double first = param.boundaryOffset > 0 ? c->radius() - param.boundaryOffset : c->radius() - d;
    if (!(first >= 0) || !std::isfinite(first))
        return {};
    if (param.insetCount <= 0 && !(first / d <= double(KHatchGenerator::maximumScanLines))) {
        qWarning("hatch: more than %lld concentric loops, pass refused", KHatchGenerator::maximumScanLines);
        return {};
    }
    const bool clockwise = c->endAngle() < 0;
    double start = c->startAngle();
    QList<KEntityHandle> out;
    for (long long k = 0;; ++k) {
        const double radius = first - double(k) * d;
        if (!(radius > 1e-9)) // a remnant of rounding is no circle
            break;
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
    if (far < 0) {
        far = 0;
        turns = r / d;
    }
    const double rMax = std::max(r, far), rMin = std::min(r, far);
    const int perTurn = std::max(12, int(std::min(rMax * 2 * M_PI / 0.01, 60.0)));
    const double segments = std::round(turns * perTurn);
    if (!(segments >= 1))
        return {};
    if (!(segments <= double(KHatchGenerator::maximumScanLines))) {
        qWarning("hatch: spiral of more than %lld segments, pass refused", KHatchGenerator::maximumScanLines);
        return {};
    }
    const long long count = (long long)segments;
    const double angleStep = (c->endAngle() < 0 ? -1 : 1) * turns * 2 * M_PI / segments;
    const double radialStep = turns * d / segments;
    const QPointF centre = c->centre();
    std::vector<QPointF> pts;
    double alpha = 0;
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

QList<KEntityHandle> buildHatchLines(const QList<KEntityHandle> &boundaries, const KHatchParam &param,
                                     double tolerance)
{
    if (boundaries.isEmpty() || !param.enable || param.distance == 0)
        return {};
    if (param.type < 0 || param.type > KHatchParam::ScanLines)
        return {};
    if (!passAcceptable(param))
        return {};
    const QList<KEntityHandle> primitives = flattenEntities(boundaries);
    switch (param.type) {
    case KHatchParam::OneWay:
    case KHatchParam::TwoWay:
    case KHatchParam::Bow:
    case KHatchParam::ScanLines: {
        const std::vector<HatchContour> contours = closedContours(primitives, tolerance);
        if (contours.empty())
            return {};
        KHatchGenerator g;
        g.spacing = std::fabs(param.distance);
        g.angle = param.angle;
        g.startOffset = param.startOffset;
        g.endOffset = param.endOffset;
        g.averageSpace = param.averageSpace;
        g.mode = param.type == KHatchParam::ScanLines ? int(KHatchGenerator::ScanLines) : param.type;
        std::vector<HatchContour> lines;
        g.makeHatchLines(contours, lines);
        return contoursToPolylines(lines, param.penNo);
    }
    case KHatchParam::Spiral: {
        QList<KEntityHandle> out;
        if (param.spiralLoopCount == 0)
            return out;
        for (const QList<KEntityHandle> &group : circleGroups(primitives)) {
            auto add = [&](const KEntityHandle &c, bool outer) {
                const QList<KEntityHandle> s = spiralForCircle(c, std::fabs(param.distance), param.spiralLoopCount,
                                                               outer, param.penNo, param.hatchDir);
                if (!s.isEmpty())
                    out.append(KEntityHandle(new KEntityGroup(s)));
            };
            for (int i = 1; i < group.size(); ++i)
                add(group[i], false);
            add(group[0], true);
        }
        return out;
    }
    default:
        return {};
    }
}
