#include "editor/KEntitySorter.h"

#include "entities/KEntityGroup.h"
#include "entities/KEntityTree.h"
#include "settings/KUserSetting.h"

// GCC 12 takes the R-tree's nearest-query buffer for uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

// Beyond every index key (keys stay within +-1e150).
constexpr double Far = 1e151;
constexpr double ChainStart = -1e10;
// Runs up to this size are chained by a plain scan; an index does not pay.
constexpr int ScanRun = 16;

using Entities = std::vector<KEntityHandle>;

// A box as the point (min x, min y, max x, max y): "intersects", "lies
// beside" and "lies within" all become ranges that the index can prune by,
// however the boxes nest.
using BoxPoint = bg::model::point<double, 4, bg::cs::cartesian>;
using BoxRange = bg::model::box<BoxPoint>;
using BoxValue = std::pair<BoxPoint, int>;
using BoxTree = bgi::rtree<BoxValue, bgi::quadratic<16>>;
using PointValue = std::pair<KTreePoint, int>; // entity * 2 + (1 for its end point)
using PointTree = bgi::rtree<PointValue, bgi::quadratic<16>>;
// (min x, min y, max x, max y, position): "lies within" is a dominance test.
using NestPoint = bg::model::point<double, 5, bg::cs::cartesian>;
using NestBox = bg::model::box<NestPoint>;
using NestValue = std::pair<NestPoint, int>;
using NestTree = bgi::rtree<NestValue, bgi::quadratic<16>>;

NestPoint nestPoint(double x0, double y0, double x1, double y1, double position)
{
    NestPoint p;
    bg::set<0>(p, x0);
    bg::set<1>(p, y0);
    bg::set<2>(p, x1);
    bg::set<3>(p, y1);
    bg::set<4>(p, position);
    return p;
}

struct Key
{
    double x0, y0, x1, y1;
};

Key keyOf(const KEntity &e)
{
    const KTreeBox b = entityTreeBox(e);
    return {b.min_corner().x(), b.min_corner().y(), b.max_corner().x(), b.max_corner().y()};
}

bool hasFiniteBox(const KEntity &e)
{
    return std::isfinite(e.minX()) && std::isfinite(e.minY()) && std::isfinite(e.maxX()) && std::isfinite(e.maxY());
}

// A point as the point index keeps it, pulled back like the box keys.
QPointF keyPoint(const QPointF &p)
{
    auto c = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e150, 1e150); };
    return QPointF(c(p.x()), c(p.y()));
}

double squaredDistance(const QPointF &a, const QPointF &b)
{
    const double dx = a.x() - b.x(), dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

BoxPoint boxPoint(double x0, double y0, double x1, double y1)
{
    BoxPoint p;
    bg::set<0>(p, x0);
    bg::set<1>(p, y0);
    bg::set<2>(p, x1);
    bg::set<3>(p, y1);
    return p;
}

// The boxes that meet (x0, y0, x1, y1), touching included.
BoxRange meeting(double x0, double y0, double x1, double y1)
{
    return BoxRange(boxPoint(-Far, -Far, x0, y0), boxPoint(x1, y1, Far, Far));
}

// The band of one sweep order at pass k over the overall box.
class Band
{
public:
    Band(KEntitySorter::Order order, const Key &all) : m_order(order), m_all(all)
    {
        m_cx = (all.x0 + all.x1) / 2;
        m_cy = (all.y0 + all.y1) / 2;
    }

    QPointF chainStart() const
    {
        switch (m_order) {
        case KEntitySorter::RightToLeft:
            return QPointF(m_all.x1, m_all.y0);
        case KEntitySorter::TopToBottom:
            return QPointF(m_all.x0, m_all.y1);
        case KEntitySorter::InToOut:
            return QPointF(m_cx, m_cy);
        case KEntitySorter::OutToIn:
            return QPointF(ChainStart, ChainStart);
        default:
            return QPointF(m_all.x0, m_all.y0);
        }
    }

    // Appends the indexes of the entries the band reaches at pass k, in the
    // order the index gives them.
    void query(const BoxTree &tree, double k, std::vector<BoxValue> &hits) const
    {
        if (m_order != KEntitySorter::OutToIn) {
            tree.query(bgi::covered_by(band(k)), std::back_inserter(hits));
            return;
        }
        const std::size_t first = hits.size();
        for (const BoxRange &side : outsideSides(k)) {
            tree.query(bgi::covered_by(side), std::back_inserter(hits));
        }
        // An entry beside two sides comes back twice.
        std::sort(hits.begin() + first, hits.end(),
                  [](const BoxValue &a, const BoxValue &b) { return a.second < b.second; });
        hits.erase(std::unique(hits.begin() + first, hits.end(),
                               [](const BoxValue &a, const BoxValue &b) { return a.second == b.second; }),
                   hits.end());
    }

    bool reaches(const BoxTree &tree, double k) const
    {
        if (m_order != KEntitySorter::OutToIn)
            return tree.qbegin(bgi::covered_by(band(k))) != tree.qend();
        for (const BoxRange &side : outsideSides(k)) {
            if (tree.qbegin(bgi::covered_by(side)) != tree.qend())
                return true;
        }
        return false;
    }

    // A pass from which on the band reaches every entry it will ever reach
    // among those inside bounds.
    double coveringPass(const BoxTree::bounds_type &bounds) const
    {
        const double x0 = bg::get<bg::min_corner, 0>(bounds), y0 = bg::get<bg::min_corner, 1>(bounds);
        const double x1 = bg::get<bg::max_corner, 2>(bounds), y1 = bg::get<bg::max_corner, 3>(bounds);
        double d = 0;
        switch (m_order) {
        case KEntitySorter::LeftToRight:
            d = x1 - m_all.x0;
            break;
        case KEntitySorter::RightToLeft:
            d = m_all.x1 - x0;
            break;
        case KEntitySorter::TopToBottom:
            d = m_all.y1 - y0;
            break;
        case KEntitySorter::BottomToTop:
            d = y1 - m_all.y0;
            break;
        case KEntitySorter::InToOut:
            d = std::max({m_cx - x0, x1 - m_cx, m_cy - y0, y1 - m_cy});
            break;
        default: // outside in: every box ends left of the shrinking box's left edge
            d = x1 - m_all.x0;
            break;
        }
        return d > 0 ? std::ceil(d) + 1 : 1;
    }

private:
    BoxRange band(double k) const
    {
        switch (m_order) {
        case KEntitySorter::LeftToRight:
            return meeting(m_all.x0, m_all.y0, m_all.x0 + k, m_all.y1);
        case KEntitySorter::RightToLeft:
            return meeting(m_all.x1 - k, m_all.y0, m_all.x1, m_all.y1);
        case KEntitySorter::TopToBottom:
            return meeting(m_all.x0, m_all.y1 - k, m_all.x1, m_all.y1);
        case KEntitySorter::BottomToTop:
            return meeting(m_all.x0, m_all.y0, m_all.x1, m_all.y0 + k);
        default:
            return meeting(m_cx - k, m_cy - k, m_cx + k, m_cy + k);
        }
    }

    // Boxes disjoint from (x0 + k, y0 + k, x1 - k, y1 - k), also once that box
    // has turned inside out: wholly left of its left edge, right of its right
    // edge, below or above it.
    std::array<BoxRange, 4> outsideSides(double k) const
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double left = std::nextafter(m_all.x0 + k, -inf);
        const double right = std::nextafter(m_all.x1 - k, inf);
        const double bottom = std::nextafter(m_all.y0 + k, -inf);
        const double top = std::nextafter(m_all.y1 - k, inf);
        const BoxPoint lo = boxPoint(-Far, -Far, -Far, -Far), hi = boxPoint(Far, Far, Far, Far);
        return {BoxRange(lo, boxPoint(Far, Far, left, Far)), BoxRange(boxPoint(right, -Far, -Far, -Far), hi),
                BoxRange(lo, boxPoint(Far, Far, Far, bottom)), BoxRange(boxPoint(-Far, top, -Far, -Far), hi)};
    }

    KEntitySorter::Order m_order;
    Key m_all;
    double m_cx = 0, m_cy = 0;
};

double nextPass(double k)
{
    const double n = k + 1;
    return n > k ? n : std::nextafter(k, std::numeric_limits<double>::infinity());
}

// The smallest whole pass after empty whose band reaches an entry, or a
// negative value when none ever will. Bands only grow with k, so a doubling
// search and a halving one find it in a few queries however far it lies.
double firstReachingPass(const Band &band, const BoxTree &tree, double empty)
{
    const double cover = band.coveringPass(tree.bounds());
    if (!(cover > empty) || !band.reaches(tree, cover))
        return -1;
    double lo = empty, hi = cover, step = 1;
    for (;;) {
        const double next = lo + step;
        if (!(next < cover))
            break;
        if (band.reaches(tree, next)) {
            hi = next;
            break;
        }
        lo = next;
        step *= 2;
    }
    while (hi - lo > 1) {
        const double mid = std::floor(lo + (hi - lo) / 2);
        if (!(mid > lo && mid < hi))
            break;
        if (band.reaches(tree, mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

// The union of the boxes of entities that are not custom, the same as the
// drawing's box except that a point's empty box counts too.
Key overallKey(const Entities &entities, const std::vector<Key> &keys, const std::vector<char> &finite)
{
    bool any = false;
    Key all{0, 0, 0, 0};
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (!finite[i] || entities[i]->type() == KEntity::Custom)
            continue;
        const Key &k = keys[i];
        if (!any) {
            all = k;
            any = true;
        } else {
            all = {std::min(all.x0, k.x0), std::min(all.y0, k.y0), std::max(all.x1, k.x1), std::max(all.y1, k.y1)};
        }
    }
    return all;
}

// Puts run into nearest-chain order from p; returns the point it ends at.
QPointF chainRun(Entities &run, const QPointF &from, bool noReverse)
{
    const std::size_t m = run.size();
    if (m == 0)
        return from;
    std::vector<QPointF> starts(m), ends(m);
    std::vector<char> twoEnded(m);
    for (std::size_t i = 0; i < m; ++i) {
        starts[i] = keyPoint(run[i]->startPoint());
        ends[i] = keyPoint(run[i]->endPoint());
        twoEnded[i] = !noReverse && !run[i]->isClosed();
    }

    Entities out;
    out.reserve(m);
    QPointF p = keyPoint(from);
    // Takes entity i, found at its end point or its start point. An end no
    // nearer than the start is not worth a reversal.
    auto take = [&](std::size_t i, bool atEnd) {
        if (atEnd && squaredDistance(starts[i], p) <= squaredDistance(ends[i], p))
            atEnd = false;
        if (atEnd) {
            KEntityHandle r = run[i]->reversed();
            out.push_back(r ? std::move(r) : std::move(run[i]));
            p = starts[i];
        } else {
            out.push_back(std::move(run[i]));
            p = ends[i];
        }
    };

    if (m <= ScanRun) {
        std::vector<char> left(m, 1);
        for (std::size_t step = 0; step < m; ++step) {
            std::size_t best = m;
            bool bestEnd = false;
            double bestD = 0;
            for (std::size_t i = 0; i < m; ++i) {
                if (!left[i])
                    continue;
                const double ds = squaredDistance(starts[i], p);
                if (best == m || ds < bestD) {
                    best = i;
                    bestEnd = false;
                    bestD = ds;
                }
                if (twoEnded[i]) {
                    const double de = squaredDistance(ends[i], p);
                    if (de < bestD) {
                        best = i;
                        bestEnd = true;
                        bestD = de;
                    }
                }
            }
            left[best] = 0;
            take(best, bestEnd);
        }
    } else {
        std::vector<PointValue> values;
        values.reserve(2 * m);
        for (std::size_t i = 0; i < m; ++i) {
            values.emplace_back(KTreePoint(starts[i].x(), starts[i].y()), int(2 * i));
            if (twoEnded[i])
                values.emplace_back(KTreePoint(ends[i].x(), ends[i].y()), int(2 * i + 1));
        }
        PointTree tree(values.begin(), values.end());
        std::vector<PointValue> found;
        while (!tree.empty()) {
            found.clear();
            tree.query(bgi::nearest(KTreePoint(p.x(), p.y()), 1), std::back_inserter(found));
            const std::size_t i = std::size_t(found.front().second / 2);
            tree.remove(PointValue(KTreePoint(starts[i].x(), starts[i].y()), int(2 * i)));
            if (twoEnded[i])
                tree.remove(PointValue(KTreePoint(ends[i].x(), ends[i].y()), int(2 * i + 1)));
            take(i, found.front().second % 2 == 1);
        }
    }
    run.swap(out);
    return p;
}

Entities bandSweep(const Entities &entities, KEntitySorter::Order order, bool noReverse)
{
    const std::size_t n = entities.size();
    std::vector<Key> keys(n);
    std::vector<char> finite(n), placed(n, 0);
    std::vector<BoxValue> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = keyOf(*entities[i]);
        finite[i] = hasFiniteBox(*entities[i]);
        if (finite[i])
            values.emplace_back(boxPoint(keys[i].x0, keys[i].y0, keys[i].x1, keys[i].y1), int(i));
    }
    BoxTree tree(values.begin(), values.end());
    const Band band(order, overallKey(entities, keys, finite));

    Entities out, run;
    out.reserve(n);
    QPointF p = band.chainStart();
    std::vector<BoxValue> hits;
    double k = 0;
    while (!tree.empty()) {
        double pass = nextPass(k);
        hits.clear();
        band.query(tree, pass, hits);
        if (hits.empty()) {
            pass = firstReachingPass(band, tree, pass);
            if (pass < 0)
                break; // what is left lies where no band reaches
            band.query(tree, pass, hits);
        }
        k = pass;
        run.clear();
        for (const BoxValue &v : hits) {
            tree.remove(v);
            placed[std::size_t(v.second)] = 1;
            run.push_back(entities[std::size_t(v.second)]);
        }
        p = chainRun(run, p, noReverse);
        std::move(run.begin(), run.end(), std::back_inserter(out));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!placed[i])
            out.push_back(entities[i]);
    }
    return out;
}

Entities sizeRuns(const Entities &entities, bool ascending, bool noReverse)
{
    const std::size_t n = entities.size();
    std::vector<std::pair<double, std::size_t>> sizes(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Key k = keyOf(*entities[i]);
        sizes[i] = {(k.x1 - k.x0) + (k.y1 - k.y0), i};
    }
    std::sort(sizes.begin(), sizes.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    Entities out, run;
    out.reserve(n);
    QPointF p(ChainStart, ChainStart);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        run.clear();
        while (j < n && sizes[j].first == sizes[i].first)
            run.push_back(entities[sizes[j++].second]);
        p = chainRun(run, p, noReverse);
        std::move(run.begin(), run.end(), std::back_inserter(out));
        i = j;
    }
    return out;
}

Entities ordered(const Entities &entities, KEntitySorter::Order order, bool noReverse)
{
    if (entities.empty())
        return entities;
    switch (order) {
    case KEntitySorter::Nearest: {
        Entities run = entities;
        chainRun(run, QPointF(ChainStart, ChainStart), noReverse);
        return run;
    }
    case KEntitySorter::SmallToBig:
        return sizeRuns(entities, true, noReverse);
    case KEntitySorter::BigToSmall:
        return sizeRuns(entities, false, noReverse);
    default:
        return bandSweep(entities, order, noReverse);
    }
}

void groupByLayer(Entities &entities)
{
    std::stable_sort(entities.begin(), entities.end(),
                     [](const KEntityHandle &a, const KEntityHandle &b) { return a->layer() < b->layer(); });
}

Entities nested(const Entities &entities)
{
    const std::size_t n = entities.size();
    if (n <= 1)
        return entities;
    std::vector<Key> keys(n);
    Key all{Far, Far, -Far, -Far};
    for (std::size_t i = 0; i < n; ++i) {
        entities[i]->setOrder(int(i));
        keys[i] = keyOf(*entities[i]);
        all = {std::min(all.x0, keys[i].x0), std::min(all.y0, keys[i].y0), std::max(all.x1, keys[i].x1),
               std::max(all.y1, keys[i].y1)};
    }
    // Positions spread over the drawing's extent, so that the packed index
    // splits on places as much as on positions.
    const double spread = std::clamp(std::max(all.x1 - all.x0, all.y1 - all.y0), 1.0, 1e140) / double(n);
    std::vector<NestValue> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        values.emplace_back(nestPoint(keys[i].x0, keys[i].y0, keys[i].x1, keys[i].y1, double(i) * spread), int(i));
    NestTree tree(values.begin(), values.end());
    std::vector<char> left(n, 1);

    // The entity of the smallest position still in the index whose box lies
    // within entity h's box, or -1.
    std::vector<NestValue> found;
    auto firstWithin = [&](std::size_t h) {
        const Key &k = keys[h];
        const NestPoint lo = nestPoint(k.x0, k.y0, -Far, -Far, -1);
        const NestBox region(lo, nestPoint(Far, Far, k.x1, k.y1, Far));
        // Within the region the distance to this box grows with the position.
        const NestBox front(lo, nestPoint(Far, Far, k.x1, k.y1, -1));
        found.clear();
        tree.query(bgi::covered_by(region) && bgi::nearest(front, 1), std::back_inserter(found));
        return found.empty() ? -1 : found.front().second;
    };

    // The nested levels of the step are kept on this stack rather than the
    // call stack; every level reads the one index, from which an entity
    // leaves as soon as a level takes it.
    Entities out;
    out.reserve(n);
    std::vector<std::size_t> open;
    std::size_t cursor = 0;
    for (;;) {
        std::size_t next;
        if (open.empty()) {
            while (cursor < n && !left[cursor])
                ++cursor;
            if (cursor == n)
                break;
            next = cursor;
        } else {
            const int inside = firstWithin(open.back());
            if (inside < 0) {
                out.push_back(entities[open.back()]);
                open.pop_back();
                continue;
            }
            next = std::size_t(inside);
        }
        tree.remove(values[next]);
        left[next] = 0;
        open.push_back(next);
    }
    return out;
}

Entities preparedGroups(const Entities &entities)
{
    Entities out;
    out.reserve(entities.size());
    for (const KEntityHandle &e : entities) {
        if (!e || e->type() != KEntity::Group) {
            out.push_back(e);
            continue;
        }
        const QList<KEntityHandle> &members = static_cast<const KEntityGroup *>(e.data())->members();
        const Entities inOrder = nested(Entities(members.begin(), members.end()));
        KEntityHandle fresh(new KEntityGroup(QList<KEntityHandle>(inOrder.begin(), inOrder.end())));
        // A sort changes the order only: layer, marks, modules and user data stay.
        e->copyAttributesTo(fresh);
        out.push_back(fresh);
    }
    return out;
}

Entities fromList(const QList<KEntityHandle> &list)
{
    Entities out;
    out.reserve(std::size_t(list.size()));
    for (const KEntityHandle &e : list) {
        if (e)
            out.push_back(e);
    }
    return out;
}

QList<KEntityHandle> toList(Entities &&entities)
{
    QList<KEntityHandle> out;
    out.reserve(int(entities.size()));
    for (KEntityHandle &e : entities)
        out.append(std::move(e));
    return out;
}

} // namespace

KEntitySorter::Options KEntitySorter::userOptions()
{
    const KUserSetting *settings = KUserSetting::instance();
    Options options;
    options.byLayer = settings->sortByLayer();
    options.noReverse = settings->sortNoReverse();
    return options;
}

QList<KEntityHandle> KEntitySorter::sorted(const QList<KEntityHandle> &entities, Order order)
{
    return sorted(entities, order, userOptions());
}

QList<KEntityHandle> KEntitySorter::sorted(const QList<KEntityHandle> &entities, Order order, const Options &options)
{
    Entities work = fromList(entities);
    if (work.empty() || !isOrder(order))
        return toList(std::move(work));
    work = ::ordered(::preparedGroups(work), order, options.noReverse);
    if (options.byLayer)
        ::groupByLayer(work);
    return toList(::nested(work));
}

QList<KEntityHandle> KEntitySorter::preparedGroups(const QList<KEntityHandle> &entities)
{
    return toList(::preparedGroups(fromList(entities)));
}

QList<KEntityHandle> KEntitySorter::ordered(const QList<KEntityHandle> &entities, Order order, bool noReverse)
{
    return toList(::ordered(fromList(entities), order, noReverse));
}

QPointF KEntitySorter::chain(QList<KEntityHandle> &run, const QPointF &p, bool noReverse)
{
    Entities work = fromList(run);
    const QPointF end = chainRun(work, p, noReverse);
    run = toList(std::move(work));
    return end;
}

void KEntitySorter::groupByLayer(QList<KEntityHandle> &entities)
{
    std::stable_sort(entities.begin(), entities.end(),
                     [](const KEntityHandle &a, const KEntityHandle &b) { return a->layer() < b->layer(); });
}

QList<KEntityHandle> KEntitySorter::nested(const QList<KEntityHandle> &entities)
{
    return toList(::nested(fromList(entities)));
}
