/*
 * Turns the closed outlines of a list of entities into filled shapes with holes and paints them at
 * the canvas's scale and offset. ringsOf() closes and orients each outline, buildPaths() makes it
 * a new shape or a hole of an earlier one, and pathOf() converts the result for Qt. drawPath()
 * does this on the calling thread and leaves m_paths alone until setPaths() runs on the item's own
 * thread.
 */
#include "flycut/Fly2DPreview.h"

#include "editor/KDrawingView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQmlEngine>
#include <QThread>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = bg::model::d2::point_xy<double>;
using Ring = bg::model::ring<Point>; // clockwise, closed
using Polygon = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;

// Dense enough for large circles to look round at any zoom.
constexpr double chordTolerance = 0.0005;

// Twice the signed area in the drawing's y-up frame, positive clockwise.
double orientedArea(const Ring &ring)
{
    // Each term covers one edge between neighbours, so the ring must repeat its first point at the
    // end. The halved sum is the area itself: the clockwise unit square (0,0), (0,1), (1,1),
    // (1,0), (0,0) sums to 2 and gives 1.
    double sum = 0;
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
        sum += (ring[i].x() + ring[i + 1].x()) * (ring[i].y() - ring[i + 1].y());
    return sum / 2;
}

struct BoxedRing
{
    Ring ring;
    Box box;
    double boxArea = 0;
};

// The rings of the closed entities: closed when open and of three points or
// more, clockwise when of four or more; two-point outlines stay as they are.
std::vector<BoxedRing> ringsOf(const QList<KEntityHandle> &ents)
{
    std::vector<BoxedRing> rings;
    for (const KEntityHandle &entity : ents) {
        if (!entity || !entity->isClosed())
            continue;
        const std::vector<QPointF> outline = entity->toPoints(chordTolerance);
        if (outline.size() < 2)
            continue;
        BoxedRing r;
        r.ring.reserve(outline.size() + 1);
        for (const QPointF &p : outline)
            r.ring.emplace_back(p.x(), p.y());
        // Closing comes before the orientation test because orientedArea() adds no closing edge. A
        // triangle given as three points has four afterwards.
        if (r.ring.size() >= 3 && !bg::equals(r.ring.front(), r.ring.back()))
            r.ring.push_back(r.ring.front());
        if (r.ring.size() >= 4 && orientedArea(r.ring) < 0)
            std::reverse(r.ring.begin(), r.ring.end());
        r.box = bg::return_envelope<Box>(r.ring);
        r.boxArea = bg::area(r.box);
        rings.push_back(std::move(r));
    }
    return rings;
}

QPainterPath pathOf(const Polygon &polygon)
{
    QPainterPath path;
    auto add = [&path](const Ring &ring) {
        if (ring.empty())
            return;
        path.moveTo(ring.front().x(), ring.front().y());
        for (std::size_t i = 1; i < ring.size(); ++i)
            path.lineTo(ring[i].x(), ring[i].y());
    };
    add(polygon.outer());
    // Under the path's default odd-even rule a hole stays unfilled.
    for (const Ring &hole : polygon.inners())
        add(hole);
    return path;
}

// The first polygon, in creation order, that covers the ring; -1 for none.
int firstCovering(const std::vector<Polygon> &polygons, const Ring &ring)
{
    // covered_by accepts a ring that touches the shape's border but refuses one lying inside a
    // hole.
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (bg::covered_by(ring, polygons[i]))
            return int(i);
    return -1;
}

} // namespace

Fly2DPreview::Fly2DPreview(QQuickItem *parent)
    : KPaintedLayer(parent)
{
}

Fly2DPreview *Fly2DPreview::instance()
{
    static Fly2DPreview *preview = [] {
        auto *p = new Fly2DPreview;
        QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
        // A first use on a worker thread must not leave the item there.
        if (QCoreApplication *app = QCoreApplication::instance())
            p->moveToThread(app->thread());
        return p;
    }();
    return preview;
}

QList<QPainterPath> Fly2DPreview::buildPaths(const QList<KEntityHandle> &ents, Search search)
{
    std::vector<BoxedRing> rings = ringsOf(ents);
    // A covering ring has a box at least as large, so, ties aside, containers are placed before
    // their contents. Concentric squares with sides 10, 6 and 2 sort as 100, 36, 4: the first
    // becomes a shape, the second its hole, and the third, lying in that hole, a shape of its own.
    std::sort(rings.begin(), rings.end(),
              [](const BoxedRing &a, const BoxedRing &b) { return a.boxArea > b.boxArea; });

    std::vector<Polygon> polygons;
    using Entry = std::pair<Box, int>;
    bgi::rtree<Entry, bgi::rstar<16>> boxes;
    std::vector<Entry> candidates;
    for (BoxedRing &r : rings) {
        int holder = -1;
        if (search == Search::Quadratic) {
            holder = firstCovering(polygons, r.ring);
        } else {
            // A polygon whose box does not cover the ring's cannot cover the
            // ring; the others are tried in creation order.
            candidates.clear();
            boxes.query(bgi::covers(r.box), std::back_inserter(candidates));
            // The R-tree returns matches in no fixed order; sorting by index makes the first hit
            // the one firstCovering() would find.
            std::sort(candidates.begin(), candidates.end(),
                      [](const Entry &a, const Entry &b) { return a.second < b.second; });
            for (const Entry &c : candidates) {
                if (bg::covered_by(r.ring, polygons[std::size_t(c.second)])) {
                    holder = c.second;
                    break;
                }
            }
        }
        if (holder >= 0) {
            // Boost's default polygon expects holes counter-clockwise, opposite to the outer ring.
            std::reverse(r.ring.begin(), r.ring.end());
            polygons[std::size_t(holder)].inners().push_back(std::move(r.ring));
            continue;
        }
        Polygon polygon;
        polygon.outer() = std::move(r.ring);
        polygons.push_back(std::move(polygon));
        // Holes added later lie within the outer ring's box, so the entry needs no update, and its
        // index stays valid because polygons are only appended.
        if (search == Search::BoxFiltered)
            boxes.insert(Entry(r.box, int(polygons.size() - 1)));
    }

    QList<QPainterPath> paths;
    paths.reserve(int(polygons.size()));
    for (const Polygon &polygon : polygons)
        paths.append(pathOf(polygon));
    return paths;
}

void Fly2DPreview::drawPath(QList<KEntityHandle> ents)
{
    QList<QPainterPath> built = buildPaths(ents);
    if (QThread::currentThread() == thread()) {
        setPaths(built);
        return;
    }
    // The queued call owns the finished list, so the caller need not wait for the item's event
    // loop to run it.
    QMetaObject::invokeMethod(
        this, [this, built = std::move(built)] { setPaths(built); }, Qt::QueuedConnection);
}

void Fly2DPreview::resetPath()
{
    if (QThread::currentThread() == thread()) {
        setPaths({});
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { setPaths({}); }, Qt::QueuedConnection);
}

void Fly2DPreview::setPaths(const QList<QPainterPath> &paths)
{
    m_paths = paths;
    update();
}

void Fly2DPreview::paint(QPainter *painter)
{
    if (!painter || m_paths.isEmpty())
        return;
    const KDrawingView *canvas = KDrawingView::instance();
    const double f = canvas->factor();
    const QPointF o = canvas->offset();
    // Flips y, which grows upwards in the drawing: with factor 2 and offset (100, 200), the point
    // (10, 20) lands at (120, 160). Passing false replaces the painter's transform instead of
    // combining with it.
    painter->setTransform(QTransform(f, 0, 0, -f, o.x(), o.y()), false);
    painter->setPen(Qt::NoPen);
    const QBrush green(QColor(0, 255, 0, 100));
    for (const QPainterPath &path : m_paths)
        painter->fillPath(path, green);
}
