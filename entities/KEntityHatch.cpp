/*
 * Fills boundary entities with generated lines and hands both out as one list. Changing a
 * parameter set or transforming the hatch only marks the line cache stale through CutPathDirty;
 * flatten() then has generateHatchLines() rebuild it under the mutex. Painting, nearest point and
 * the end points all go through flatten(), so they see current lines. Transforms map the
 * boundaries and copy the parameters, and the lines are made anew from these instead of being
 * transformed.
 */
#include "entities/KEntityHatch.h"

#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityGroup.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QtGlobal>

#include <cmath>

namespace {
// Generation traces, silent unless the rules switch its debug level on
// ("varnok.entities.hatch.debug=true").
Q_LOGGING_CATEGORY(lcHatch, "varnok.entities.hatch", QtInfoMsg)
} // namespace

KEntityHatch::KEntityHatch(const QList<KEntityHandle> &boundaries)
{
    setFlag(Closed, false);
    // Fills all eight slots with defaults first, so that setHatchParam() can replace any index
    // from 0 to 7.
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
        // The boundary with the largest width plus height sets the direction, and the first one
        // wins a tie.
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
    // The old lines stay in the cache until the next flatten() or generateHatchLines() call.
    setFlag(CutPathDirty, true);
    return true;
}

// Builds the new hatch from the mapped boundaries, leaving out null results, and copies the
// attributes, the eight parameter sets and both switches. angleChange is in radians and is added
// to the angle of every set, enabled or not.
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
    // Set last, so the copy starts out stale whatever flags it took over; its cache is still empty
    // at this point.
    h->setFlag(CutPathDirty, true);
    return handle;
}

KEntityHandle KEntityHatch::translated(double dx, double dy) const
{
    KEntityHandle h = mapBoundaries([&](const KEntityHandle &b) { return b->translated(dx, dy); }, 0);
    // Generates at once, where the other transforms leave it to the first use. The cast holds
    // because mapBoundaries() always builds a KEntityHatch.
    static_cast<KEntityHatch *>(h.data())->generateHatchLines();
    return h;
}

KEntityHandle KEntityHatch::clone() const
{
    return mapBoundaries([](const KEntityHandle &b) { return b->clone(); }, 0);
}

KEntityHandle KEntityHatch::reversed() const
{
    // Half a turn keeps the slope of a line and points it the other way.
    return mapBoundaries([](const KEntityHandle &b) { return b->reversed(); }, 3.141592653589793);
}

KEntityHandle KEntityHatch::scaled(const QPointF &ref, double sx, double sy) const
{
    // The parameter sets are copied unscaled, so the enlarged or reduced outline is filled with
    // the same settings.
    return mapBoundaries([&](const KEntityHandle &b) { return b->scaled(ref, sx, sy); }, 0);
}

KEntityHandle KEntityHatch::rotated(const QPointF &ref, double degrees) const
{
    // The hatch angle turns with the outline: 90 degrees adds π/2 to each set, so the lines keep
    // their position relative to the boundaries.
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

void KEntityHatch::paint(QPainter *painter)
{
    if (!painter)
        return;
    // What the canvas shows of a hatch: the leaves of flatten(), each with its
    // own pen and layer colour, all showing the hatch's selection.
    const bool selected = isEntitySelectable(*this);
    for (const KEntityHandle &leaf : flattenEntities(flatten())) {
        // Written for both values, so a leaf does not keep a selection mark from an earlier paint.
        leaf->setFlag(Selected, selected);
        leaf->paint(painter);
    }
}

void KEntityHatch::setLayer(int layer)
{
    KEntity::setLayer(layer); // boundaries and lines keep their own layers
}

QPointF KEntityHatch::startPoint()
{
    const QList<KEntityHandle> list = flatten();
    // The list is empty only when there are neither boundaries nor lines; the lower corner of the
    // box then stands in, and endPoint() uses the upper one.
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
    // Must run before the lock is taken here: it locks the same mutex, which is not recursive, so
    // calling it with the lock held would deadlock.
    generateHatchLines();
    QMutexLocker lock(&m_generateMutex);
    // Without lines the boundaries are returned even if enableContour is off, so the hatch does
    // not vanish.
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
    // Tested under the lock, so a thread that waited finds the flag cleared and returns without
    // generating again.
    if (!(flags() & CutPathDirty))
        return;
    qCDebug(lcHatch, "genHatchPaths...");
    m_hatchLines.clear();
    // The cache is nested: it holds at most one group, with one inner group for each enabled set
    // that gave lines. If sets 0 and 2 give lines, m_hatchLines has one entry, a group of two
    // groups.
    QList<KEntityHandle> passes;
    for (const KHatchParam &p : m_params) {
        if (!p.enable)
            continue;
        QList<KEntityHandle> lines;
        // The concentric generator takes exactly one boundary, and only a circle. Any other
        // concentric set goes on to buildHatchLines() below.
        if (p.type == KHatchParam::Concentric && m_boundaries.size() == 1
            && m_boundaries[0]->type() == Circle) {
            lines = concentricCircleHatch(m_boundaries[0], p);
        } else if (p.combineBoundaries) {
            // All boundaries go into one call and are filled together; in the other branch each is
            // filled as if it stood alone.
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
    // Cleared only once the new lines are in place, and also when none came out, so an empty
    // result is not worked out again at each call. The cast is needed because generation runs from
    // const methods.
    const_cast<KEntityHatch *>(this)->setFlag(CutPathDirty, false);
}

// The generated lines are not written, since they can be made again from the boundaries and
// parameter sets.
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

// Boundaries that decode to null are skipped. A switch absent from the object reads as false,
// although a newly built hatch has both on. Sets past the eighth are ignored, and missing ones
// keep their defaults: with three stored sets, slots 3 to 7 stay as the constructor made them.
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
