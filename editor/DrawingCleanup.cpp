#include "editor/DrawingCleanup.h"

#include "common/ParallelParts.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/OutlineEditing.h"

#include <QMap>
#include <QVector2D>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
// The int names the piece (or, in the point index, candidate * 2 + end).
using BoxValue = std::pair<Box, int>;
using PointValue = std::pair<Point, int>;
// Values are told apart by their number alone: removing a value never
// depends on its key comparing equal to itself.
struct SameNumber
{
    template <typename Value>
    bool operator()(const Value &a, const Value &b) const
    {
        return a.second == b.second;
    }
};

constexpr double MinTolerance = 1e-6;
// Beyond this the tree's area arithmetic would overflow; keys are pulled back.
constexpr double KeyLimit = 1e150;

double keyCoordinate(double v)
{
    return std::clamp(v, -KeyLimit, KeyLimit);
}

Box keyBox(double minX, double minY, double maxX, double maxY, double grow = 0)
{
    return Box(Point(keyCoordinate(minX - grow), keyCoordinate(minY - grow)),
               Point(keyCoordinate(maxX + grow), keyCoordinate(maxY + grow)));
}

Box entityKey(const KEntity &e, double grow = 0)
{
    return keyBox(e.minX(), e.minY(), e.maxX(), e.maxY(), grow);
}

// The box of a line (x1, y1, x2, y2), grown by grow.
template <typename Params>
Box lineKey(const Params &p, double grow = 0)
{
    return keyBox(std::min(p[0], p[2]), std::min(p[1], p[3]), std::max(p[0], p[2]), std::max(p[1], p[3]), grow);
}

bool allFinite(const QList<double> &values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool finiteBox(const KEntity &e)
{
    return std::isfinite(e.minX()) && std::isfinite(e.minY()) && std::isfinite(e.maxX()) && std::isfinite(e.maxY());
}

// Every vertex finite: a polyline with a non-finite vertex is neither split nor indexed.
bool finiteVertices(const KEntityPolyline &poly)
{
    for (const KPolylineVertex &v : poly.vertexList()) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.bulge))
            return false;
    }
    return true;
}

// The index of one pass, whose entries are taken out as it goes. The entries
// it is built with stay in the packed tree and are only marked as taken:
// unlinking them one by one would make the nodes shrink and refill all the
// time. Entries added later have a tree of their own. Its own order: the
// packed tree's leaves, then the added entries.
template <typename Value>
class PassIndex
{
public:
    using Tree = bgi::rtree<Value, bgi::rstar<16>, bgi::indexable<Value>, SameNumber>;
    // Added entries come one by one: the R*-tree's careful choice of a node
    // costs more there than its better nodes give back.
    using AddedTree = bgi::rtree<Value, bgi::quadratic<16>, bgi::indexable<Value>, SameNumber>;

    explicit PassIndex(const std::vector<Value> &values)
        : m_packed(values.begin(), values.end())
        , m_order(m_packed.begin(), m_packed.end())
    {
        for (const Value &v : values)
            setState(v.second, Packed);
        m_live = values.size();
    }

    bool empty() const { return m_live == 0; }

    // The first entry still in; the index must not be empty.
    Value first()
    {
        while (m_next < m_order.size() && state(m_order[m_next].second) != Packed)
            ++m_next;
        return m_next < m_order.size() ? m_order[m_next] : *m_added.begin();
    }

    // The entries still in that meet the predicate, the packed ones first, in hits.
    template <typename Predicate>
    void query(const Predicate &predicate, std::vector<Value> &hits) const
    {
        hits.clear();
        m_packed.query(predicate && bgi::satisfies([this](const Value &v) { return state(v.second) == Packed; }),
                       std::back_inserter(hits));
        m_added.query(predicate, std::back_inserter(hits));
    }

    void insert(const Value &v)
    {
        m_added.insert(v);
        setState(v.second, Added);
        ++m_live;
    }

    void remove(const Value &v)
    {
        const char was = state(v.second);
        if (was != Packed && was != Added)
            return;
        if (was == Added)
            m_added.remove(v);
        setState(v.second, Taken);
        --m_live;
    }

private:
    enum : char { Absent, Packed, Added, Taken };

    char state(int id) const { return id >= 0 && size_t(id) < m_state.size() ? m_state[size_t(id)] : char(Absent); }

    void setState(int id, char s)
    {
        if (id < 0)
            return;
        if (size_t(id) >= m_state.size())
            m_state.resize(std::max(size_t(id) + 1, m_state.size() * 2), Absent);
        m_state[size_t(id)] = s;
    }

    Tree m_packed;
    std::vector<Value> m_order;
    AddedTree m_added;
    std::vector<char> m_state; // by the values' numbers
    size_t m_next = 0;
    size_t m_live = 0;
};

using BoxIndex = PassIndex<BoxValue>;
using PointIndex = PassIndex<PointValue>;

std::vector<BoxValue> intersecting(const BoxIndex &index, const Box &box)
{
    std::vector<BoxValue> hits;
    index.query(bgi::intersects(box), hits);
    return hits;
}

KEntityHandle lineOn(const QList<double> &p, int offset, int layer)
{
    KEntityHandle line(new KEntityLine(p[offset], p[offset + 1], p[offset + 2], p[offset + 3]));
    line->setLayer(layer);
    return line;
}

// One line of the crossing split: an input line, a polyline's segment or a cut piece.
struct Piece
{
    KEntityHandle entity;
    QList<double> params;
    int layer = 0;
};

// Exact distance from (px, py) to the segment of the line l.
double segmentDistance(const QList<double> &l, double px, double py)
{
    return ::segmentDistance(l[0], l[1], l[2], l[3], px, py);
}

// Whether a holds the pieces of an uncut first line followed by the cut second one.
bool firstLineUncut(const QList<double> &a, const QList<double> &first)
{
    return a.size() == 12 && a[2] == first[2] && a[3] == first[3];
}

} // namespace

bool splitAtCrossing(QList<double> &a, const QList<double> &b, double tol)
{
    const QList<double> e = a;
    if (e.size() != 4 || b.size() != 4 || !linesIntersect(a, b, tol) || !allFinite(a)) {
        a = e;
        return false;
    }
    // The crossing ends the first piece of whichever line was cut.
    const int at = firstLineUncut(a, e) ? 6 : 2;
    const double px = a[at], py = a[at + 1];
    const double eps = 1e-9 * std::max({1.0, std::fabs(px), std::fabs(py)});
    if (segmentDistance(e, px, py) > eps || segmentDistance(b, px, py) > eps) {
        a = e;
        return false;
    }
    return true;
}

QList<KEntityHandle> splitPolylines(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    out.reserve(entities.size());
    for (const KEntityHandle &e : entities) {
        if (e->type() == KEntity::Polyline)
            out += static_cast<const KEntityPolyline *>(e.data())->splitToSegments();
        else
            out.append(e);
    }
    return out;
}

QList<KEntityHandle> splitIntersections(const QList<KEntityHandle> &entities, double tol, int *cuts)
{
    const double t = tol > MinTolerance ? tol : MinTolerance;
    QList<KEntityHandle> out;
    std::vector<Piece> pieces;
    std::vector<BoxValue> values;
    for (const KEntityHandle &e : splitPolylines(entities)) {
        QList<double> p = e->type() == KEntity::Line ? e->params() : QList<double>();
        if (p.size() != 4 || !allFinite(p)) {
            out.append(e);
            continue;
        }
        const int id = int(pieces.size());
        values.emplace_back(lineKey(p), id);
        pieces.push_back({e, std::move(p), e->layer()});
    }
    BoxIndex tree(values);
    int n = 0;
    while (!tree.empty()) {
        const BoxValue E = tree.first();
        const std::vector<BoxValue> hits = intersecting(tree, E.first);
        tree.remove(E);
        bool cut = false;
        for (const BoxValue &H : hits) {
            if (H.second == E.second)
                continue;
            // Every test starts again from E's own ends.
            QList<double> a = pieces[size_t(E.second)].params;
            if (!splitAtCrossing(a, pieces[size_t(H.second)].params, t))
                continue;
            tree.remove(H);
            // E's pieces come first; an uncut E comes back as its own ends.
            const int eCount = firstLineUncut(a, pieces[size_t(E.second)].params) ? 1 : 2;
            const int layers[2] = {pieces[size_t(E.second)].layer, pieces[size_t(H.second)].layer};
            for (int k = 0; k * 4 < a.size(); ++k) {
                const int layer = layers[k < eCount ? 0 : 1];
                const int id = int(pieces.size());
                QList<double> p = a.mid(k * 4, 4);
                tree.insert(BoxValue(lineKey(p), id));
                pieces.push_back({lineOn(a, k * 4, layer), std::move(p), layer});
            }
            ++n;
            cut = true;
            break;
        }
        if (!cut)
            out.append(pieces[size_t(E.second)].entity);
    }
    if (cuts)
        *cuts = n;
    return out;
}

namespace {

// linesOverlap, or an exact repeat (a line either way round, the same arc or
// circle), which is a merge that leaves a unchanged. A point (a line of no
// length, an arc of no sweep) is no repeat, as linesOverlap has it.
bool overlapsOrRepeats(QList<double> &a, const QList<double> &b, double t)
{
    const bool point = a.size() == 4 ? a[0] == a[2] && a[1] == a[3] : a.size() == 5 && a[3] == a[4];
    if (!point && a == b)
        return true;
    if (!point && a.size() == 4 && b.size() == 4 && a[0] == b[2] && a[1] == b[3] && a[2] == b[0] && a[3] == b[1])
        return true;
    return linesOverlap(a, b, t);
}

// One line, arc or circle of the overlap pass: an input entity, a
// polyline's segment or a merge. Only a merge holds an entity of its own;
// a segment is made only when it leaves the pass.
struct OverlapPiece
{
    double p[5] = {0, 0, 0, 0, 0};
    int size = 0;
    int layer = 0;
    int input = -1;   // the input entity it is
    int source = -1;  // or the polyline it is a segment of
    int segment = -1; // and which segment
    KEntityHandle merged;
    // A merge's distinct inputs, and how far at most the inputs it no
    // longer lists lie from it (negative: it lists them all).
    std::vector<std::array<double, 5>> held;
    double heldBeyond = -1;
    // How far at most its inputs lie from it.
    double spread = 0;
    // A piece of a closed outline: it stays as it is and only takes in loose
    // pieces that lie on it.
    bool fixed = false;

    QList<double> params() const
    {
        QList<double> list;
        list.reserve(size);
        for (int i = 0; i < size; ++i)
            list.append(p[i]);
        return list;
    }

    void setParams(const QList<double> &list)
    {
        size = std::min(list.size(), 5);
        for (int i = 0; i < size; ++i)
            p[i] = list[i];
    }
};

// True when overlapsOrRepeats(a, b, t) must be false, told from the
// numbers without building the lists: lines at too steep an angle, arcs
// whose centres or radii lie t or more apart. Two lines that both lie
// within t of one segment meet at an angle whose sine times their lengths
// is at most 2t(|a| + |b|); (|a| + |b|)^2 <= 2(|a|^2 + |b|^2).
bool neverOverlap(const OverlapPiece &a, const OverlapPiece &b, double t)
{
    if (a.size != b.size)
        return true;
    if (std::equal(a.p, a.p + a.size, b.p))
        return false;
    if (a.size == 4) {
        if (a.p[0] == b.p[2] && a.p[1] == b.p[3] && a.p[2] == b.p[0] && a.p[3] == b.p[1])
            return false;
        const double ax = a.p[2] - a.p[0], ay = a.p[3] - a.p[1], bx = b.p[2] - b.p[0], by = b.p[3] - b.p[1];
        const double cross = ax * by - ay * bx;
        return cross * cross > 8 * t * t * (ax * ax + ay * ay + bx * bx + by * by) * (1 + 1e-9);
    }
    return std::fabs(a.p[0] - b.p[0]) >= t || std::fabs(a.p[1] - b.p[1]) >= t || std::fabs(a.p[2] - b.p[2]) >= t;
}

// Inputs a merge lists one by one before it keeps only their bound.
constexpr size_t MaxHeld = 32;

// Whether every input that l and c took in lies within t of the merge m (its
// params set); fills in what m holds. Each merge may move a line or an arc
// a little, so the inputs are measured against the result itself rather
// than through the chain of merges before it.
bool holdsWithin(OverlapPiece &m, const OverlapPiece &l, const OverlapPiece &c, double t)
{
    double spread = 0;
    const auto hold = [&](const double *p) {
        for (const std::array<double, 5> &h : m.held) {
            if (std::equal(p, p + m.size, h.begin()))
                return;
        }
        spread = std::max(spread, overlapSpread(p, m.p, m.size));
        std::array<double, 5> h{};
        std::copy(p, p + m.size, h.begin());
        m.held.push_back(h);
    };
    for (const OverlapPiece *from : {&l, &c}) {
        if (from->heldBeyond >= 0) {
            m.heldBeyond = std::max(m.heldBeyond, from->heldBeyond + overlapSpread(from->p, m.p, m.size));
            spread = std::max(spread, m.heldBeyond);
        }
        if (!from->merged) {
            hold(from->p);
        } else {
            for (const std::array<double, 5> &h : from->held)
                hold(h.data());
        }
        if (!(spread < t))
            return false;
    }
    if (m.held.size() > MaxHeld) {
        m.heldBeyond = spread;
        m.held.clear();
    }
    m.spread = spread;
    return true;
}

// How far at most the inputs that m took in lie from the piece target, of m's kind.
double spreadOnto(const OverlapPiece &m, const double *target)
{
    double spread = m.heldBeyond >= 0 ? m.heldBeyond + overlapSpread(m.p, target, m.size) : 0;
    if (!m.merged)
        return std::max(spread, overlapSpread(m.p, target, m.size));
    for (const std::array<double, 5> &h : m.held)
        spread = std::max(spread, overlapSpread(h.data(), target, m.size));
    return spread;
}

// Whether the fixed piece f takes in the loose piece m: m and everything it
// took in lie within t of it. f stays as it is, so nothing else need hold:
// m may run at a slant to it (f may be a side whose fold-back was folded)
// or on past its end by less than t.
bool takesIn(const OverlapPiece &f, const OverlapPiece &m, double t)
{
    return f.size == m.size && spreadOnto(m, f.p) < t;
}

// The loop of the overlap pass over one index. Merges pieces while any two
// overlap; finished holds the pieces that leave, in the order they finished.
template <typename MakeMerged>
void mergeOverlaps(std::vector<OverlapPiece> &pieces, BoxIndex &tree, double t, std::vector<int> &finished,
                   std::vector<bool> &touchedSource, int &merges, MakeMerged makeMerged)
{
    std::vector<BoxValue> hits;
    while (!tree.empty()) {
        const BoxValue L = tree.first();
        tree.query(bgi::intersects(L.first), hits);
        tree.remove(L);
        const auto touch = [&](int id) {
            const int source = pieces[size_t(id)].source;
            if (source >= 0)
                touchedSource[size_t(source)] = true;
        };
        if (pieces[size_t(L.second)].fixed) {
            // An outline's piece stays; what lies on it goes.
            for (const BoxValue &C : hits) {
                const OverlapPiece &c = pieces[size_t(C.second)];
                if (C.second == L.second || c.fixed || neverOverlap(pieces[size_t(L.second)], c, t)
                    || !takesIn(pieces[size_t(L.second)], c, t))
                    continue;
                tree.remove(C);
                touch(C.second);
                ++merges;
            }
            finished.push_back(L.second);
            continue;
        }
        bool merged = false;
        for (const BoxValue &C : hits) {
            if (C.second == L.second || neverOverlap(pieces[size_t(L.second)], pieces[size_t(C.second)], t))
                continue;
            if (pieces[size_t(C.second)].fixed) {
                if (!takesIn(pieces[size_t(C.second)], pieces[size_t(L.second)], t))
                    continue;
                touch(L.second);
                ++merges;
                merged = true;
                break;
            }
            QList<double> a = pieces[size_t(L.second)].params();
            if (!overlapsOrRepeats(a, pieces[size_t(C.second)].params(), t))
                continue;
            OverlapPiece piece;
            piece.setParams(a);
            if (!holdsWithin(piece, pieces[size_t(L.second)], pieces[size_t(C.second)], t))
                continue;
            tree.remove(C);
            touch(L.second);
            touch(C.second);
            piece.layer = pieces[size_t(L.second)].layer;
            piece.merged = makeMerged(a, piece.layer);
            if (piece.spread > 0)
                piece.merged->setUserValue(cleanupMovedKey(), piece.spread);
            // Grown like every key: two merges lying t apart side by side must still meet.
            const BoxValue key(entityKey(*piece.merged, t), int(pieces.size()));
            pieces.push_back(std::move(piece));
            tree.insert(key);
            ++merges;
            merged = true;
            break;
        }
        if (!merged)
            finished.push_back(L.second);
    }
}

// A whole turn within 1e-8, or more: a merge that covers the circle is the circle.
bool nearlyFullTurn(double sweep)
{
    return std::fabs(sweep) > 2 * M_PI - 1e-8;
}

} // namespace

namespace {

// The segment k of a polyline as the polyline's own split makes it.
OverlapPiece segmentPiece(const KEntityPolyline &poly, int source, int k)
{
    const QList<KPolylineVertex> &v = poly.vertexList();
    const KPolylineVertex &a = v[k];
    const KPolylineVertex &b = v[k + 1];
    OverlapPiece piece;
    piece.layer = poly.layer();
    piece.source = source;
    piece.segment = k;
    if (a.bulge != 0) {
        const KArcGeometry arc = bulgeToArc(a.x, a.y, b.x, b.y, a.bulge);
        piece.size = 5;
        piece.p[0] = arc.cx;
        piece.p[1] = arc.cy;
        piece.p[2] = arc.radius;
        piece.p[3] = arc.startAngle;
        piece.p[4] = arc.endAngle;
    } else {
        piece.size = 4;
        piece.p[0] = a.x;
        piece.p[1] = a.y;
        piece.p[2] = b.x;
        piece.p[3] = b.y;
    }
    return piece;
}

// Whether the polyline goes into the pass as its segments.
bool splitsIntoSegments(const KEntityPolyline &poly)
{
    return poly.vertexCount() >= 2 && finiteVertices(poly) && finiteBox(poly);
}

// A line, arc or circle that goes into the pass as itself; its params in p.
bool takesPart(const KEntity &e, QList<double> &p)
{
    const int type = e.type();
    if (type != KEntity::Line && type != KEntity::Arc && type != KEntity::Circle)
        return false;
    p = e.params();
    return allFinite(p) && finiteBox(e) && p.size() == (type == KEntity::Line ? 4 : 5);
}

// How an input entity goes through the overlap pass.
enum InputKind : char { PassesWhole, GoesAsSegments, GoesAsItself };

// A closed polyline is an outline: it leaves whole, or goes as a copy of another.
enum OutlineKind : char { NoOutline, Outline, CopyDropped };

// A line or arc of a closed outline with its plain box.
struct OutlinePiece
{
    double p[5] = {0, 0, 0, 0, 0};
    int size = 0;
    double box[4] = {0, 0, 0, 0};
};

std::vector<OutlinePiece> outlinePieces(const KEntity &e)
{
    std::vector<OutlinePiece> out;
    const auto add = [&out](const double *p, int size) {
        OutlinePiece piece;
        std::copy(p, p + size, piece.p);
        piece.size = size;
        if (size == 4) {
            piece.box[0] = std::min(p[0], p[2]);
            piece.box[1] = std::min(p[1], p[3]);
            piece.box[2] = std::max(p[0], p[2]);
            piece.box[3] = std::max(p[1], p[3]);
        } else {
            const QRectF r = arcBoundingRect(p[0], p[1], p[2], p[3], p[4]);
            piece.box[0] = r.left();
            piece.box[1] = r.top();
            piece.box[2] = r.right();
            piece.box[3] = r.bottom();
        }
        out.push_back(piece);
    };
    if (e.type() == KEntity::Circle || e.type() == KEntity::Line) {
        const QList<double> p = e.params();
        add(std::array<double, 5>{p[0], p[1], p[2], p[3], p.value(4)}.data(), p.size());
        return out;
    }
    const auto &poly = static_cast<const KEntityPolyline &>(e);
    for (int k = 0; k + 1 < poly.vertexCount(); ++k) {
        const OverlapPiece piece = segmentPiece(poly, -1, k);
        add(piece.p, piece.size);
    }
    return out;
}

// Every piece of d lies within t of one piece of k.
bool outlineWithin(const std::vector<OutlinePiece> &d, const std::vector<OutlinePiece> &k, double t)
{
    for (const OutlinePiece &a : d) {
        bool held = false;
        for (size_t j = 0; j < k.size() && !held; ++j) {
            const OutlinePiece &b = k[j];
            held = a.box[0] > b.box[0] - t && a.box[1] > b.box[1] - t && a.box[2] < b.box[2] + t
                   && a.box[3] < b.box[3] + t && pieceSpread(a.p, a.size, b.p, b.size) < t;
        }
        if (!held)
            return false;
    }
    return true;
}

// The closed polylines of the input marked as outlines. A polyline that
// lies within t of another outline or of a circle with a box the same within
// t is a copy and goes; of two copies of each other the later one goes, and
// what a copy went for stays. Then the outlines' fold-backs go (in work),
// where the copies that went for one still lie within t of it; stretches an
// outline draws twice are appended to work as lines. Returns the copies
// dropped and the stretches taken out.
int markOutlines(QList<KEntityHandle> &work, double t, std::vector<char> &outlineKinds)
{
    std::vector<int> ids;
    for (int i = 0; i < work.size(); ++i) {
        const KEntity &e = *work.at(i);
        QList<double> p;
        if (e.type() == KEntity::Circle && takesPart(e, p)) {
            ids.push_back(i);
        } else if (e.type() == KEntity::Polyline && e.isClosed()
                   && static_cast<const KEntityPolyline &>(e).vertexCount() >= 3
                   && splitsIntoSegments(static_cast<const KEntityPolyline &>(e))) {
            outlineKinds[size_t(i)] = Outline;
            ids.push_back(i);
        }
    }
    if (ids.empty())
        return 0;
    std::sort(ids.begin(), ids.end(), [&work](int a, int b) { return work.at(a)->minX() < work.at(b)->minX(); });
    std::unordered_map<int, std::vector<OutlinePiece>> pieces;
    const auto piecesOf = [&](int i) -> const std::vector<OutlinePiece> & {
        auto it = pieces.find(i);
        if (it == pieces.end())
            it = pieces.emplace(i, outlinePieces(*work.at(i))).first;
        return it->second;
    };
    std::unordered_map<int, std::vector<int>> copiesOf; // by the outline they went for
    const auto goes = [&](int d, int k) {
        return outlineKinds[size_t(d)] == Outline && !copiesOf.count(d) && outlineWithin(piecesOf(d), piecesOf(k), t);
    };
    int dropped = 0;
    for (size_t a = 0; a < ids.size(); ++a) {
        const int i = ids[a];
        const KEntity &ei = *work.at(i);
        for (size_t b = a + 1; b < ids.size() && work.at(ids[b])->minX() - ei.minX() < t; ++b) {
            if (outlineKinds[size_t(i)] == CopyDropped)
                break;
            const int j = ids[b];
            const KEntity &ej = *work.at(j);
            if (outlineKinds[size_t(j)] == CopyDropped || !(std::fabs(ej.minY() - ei.minY()) < t)
                || !(std::fabs(ej.maxX() - ei.maxX()) < t) || !(std::fabs(ej.maxY() - ei.maxY()) < t))
                continue;
            const int early = std::min(i, j), late = std::max(i, j);
            const int gone = goes(late, early) ? late : goes(early, late) ? early : -1;
            if (gone >= 0) {
                outlineKinds[size_t(gone)] = CopyDropped;
                copiesOf[gone == late ? early : late].push_back(gone);
                ++dropped;
            }
        }
    }
    for (const int i : ids) {
        if (outlineKinds[size_t(i)] != Outline)
            continue;
        const KEntity &e = *work.at(i);
        const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(e).vertexList();
        QList<KPolylineVertex> cyclic = v;
        cyclic.removeLast();
        QList<QLineF> doubled;
        if (!dropFoldBacks(cyclic, t, &doubled))
            continue;
        // The closing vertex as it was when the start stayed.
        KPolylineVertex close = cyclic.first();
        close.bulge = 0;
        if (close.x == v.first().x && close.y == v.first().y)
            close = v.last();
        cyclic.append(close);
        KEntityHandle rebuilt(new KEntityPolyline(cyclic));
        QList<KEntityHandle> lines;
        for (const QLineF &d : doubled)
            lines << lineOn({d.x1(), d.y1(), d.x2(), d.y2()}, 0, e.layer());
        const auto copies = copiesOf.find(i);
        if (copies != copiesOf.end()) {
            std::vector<OutlinePiece> now = outlinePieces(*rebuilt);
            for (const KEntityHandle &l : lines) {
                const std::vector<OutlinePiece> piece = outlinePieces(*l);
                now.insert(now.end(), piece.begin(), piece.end());
            }
            if (!std::all_of(copies->second.begin(), copies->second.end(),
                             [&](int d) { return outlineWithin(piecesOf(d), now, t); }))
                continue;
        }
        e.copyAttributesTo(rebuilt);
        work[i] = rebuilt;
        work += lines;
        dropped += lines.size();
    }
    return dropped;
}

// The pieces of one kind (lines, or arcs and circles) in input order, with
// their keys: their boxes grown by t, so that pieces t apart meet. Marks
// in kinds the entities of that kind, the lines' side marking the polylines.
void gatherPieces(const QList<KEntityHandle> &entities, bool lines, double t, std::vector<OverlapPiece> &pieces,
                  std::vector<BoxValue> &values, std::vector<char> &kinds, const std::vector<char> &outlineKinds)
{
    const auto add = [&](OverlapPiece &&piece, const Box &key) {
        values.emplace_back(key, int(pieces.size()));
        pieces.push_back(std::move(piece));
    };
    QList<double> p;
    for (int i = 0; i < entities.size(); ++i) {
        const KEntity &e = *entities[i];
        if (e.type() == KEntity::Polyline) {
            const auto &poly = static_cast<const KEntityPolyline &>(e);
            const char outline = outlineKinds[size_t(i)];
            if (outline == CopyDropped || !splitsIntoSegments(poly))
                continue;
            if (lines && outline == NoOutline)
                kinds[size_t(i)] = GoesAsSegments;
            const QList<KPolylineVertex> &v = poly.vertexList();
            for (int k = 0; k + 1 < v.size(); ++k) {
                if ((v[k].bulge == 0) != lines)
                    continue;
                OverlapPiece piece = segmentPiece(poly, i, k);
                piece.fixed = outline == Outline;
                if (lines) {
                    const Box key = lineKey(piece.p, t);
                    add(std::move(piece), key);
                } else {
                    const QRectF box = arcBoundingRect(piece.p[0], piece.p[1], piece.p[2], piece.p[3], piece.p[4]);
                    add(std::move(piece), keyBox(box.left(), box.top(), box.right(), box.bottom(), t));
                }
            }
            continue;
        }
        if ((e.type() == KEntity::Line) != lines || !takesPart(e, p))
            continue;
        kinds[size_t(i)] = GoesAsItself;
        OverlapPiece piece;
        piece.setParams(p);
        piece.layer = e.layer();
        piece.input = i;
        const Box key = lines ? lineKey(piece.p, t) : entityKey(e, t);
        add(std::move(piece), key);
    }
}

} // namespace

QList<KEntityHandle> overlapPass(const QList<KEntityHandle> &entities, double tol, int *merges)
{
    const double t = tol > MinTolerance ? tol : MinTolerance;
    // Closed outlines leave closed: their own fold-backs go first, then the
    // copies of one another; their pieces take in only what lies on them.
    QList<KEntityHandle> work = entities;
    std::vector<char> outlineKinds(size_t(entities.size()), NoOutline);
    const int copies = markOutlines(work, t, outlineKinds);
    // The stretches outlines drew twice come last, as lines of their own.
    const int count = work.size();
    outlineKinds.resize(size_t(count), NoOutline);

    // Lines and arcs never merge with one another: the two kinds share
    // nothing but the polylines they came from, and are done side by side.
    int n = 0, arcMerges = 0;
    std::vector<OverlapPiece> lines, arcs;
    std::vector<int> lineOrder, arcOrder;
    std::vector<bool> touched(size_t(count), false); // one of its segments merged
    std::vector<bool> touchedByArcs(size_t(count), false);
    std::vector<char> kinds(size_t(count), PassesWhole); // each side writes its own entities'
    const auto arcPass = [&]() {
        std::vector<BoxValue> values;
        gatherPieces(work, false, t, arcs, values, kinds, outlineKinds);
        BoxIndex arcTree(values);
        mergeOverlaps(arcs, arcTree, t, arcOrder, touchedByArcs, arcMerges, [](const QList<double> &a, int layer) {
            KEntityHandle merged;
            if (nearlyFullTurn(a[4] - a[3]))
                merged = KEntityHandle(new KEntityCircle(a[0], a[1], a[2], a[3], a[4] < a[3]));
            else
                merged = KEntityHandle(new KEntityArc(a[0], a[1], a[2], a[3], a[4]));
            merged->setLayer(layer);
            return merged;
        });
    };
    std::thread arcThread;
    const bool apart = count > 2000;
    if (apart)
        arcThread = std::thread(arcPass);
    std::vector<BoxValue> lineValues;
    gatherPieces(work, true, t, lines, lineValues, kinds, outlineKinds);
    BoxIndex lineTree(lineValues);
    mergeOverlaps(lines, lineTree, t, lineOrder, touched, n,
                  [](const QList<double> &a, int layer) { return lineOn(a, 0, layer); });
    if (apart)
        arcThread.join();
    else
        arcPass();
    n += arcMerges + copies;
    for (int i = 0; i < count; ++i) {
        if (touchedByArcs[size_t(i)])
            touched[size_t(i)] = true;
    }

    // The other kinds first, as they came; a polyline that merged nowhere
    // and every outline leave whole with them, their user data with them.
    QList<KEntityHandle> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char kind = kinds[size_t(i)];
        if (outlineKinds[size_t(i)] == Outline)
            out.append(work.at(i));
        else if (outlineKinds[size_t(i)] == NoOutline
                 && (kind == PassesWhole || (kind == GoesAsSegments && !touched[size_t(i)])))
            out.append(work.at(i));
    }
    auto appendFinished = [&](const std::vector<OverlapPiece> &pieces, const std::vector<int> &order) {
        for (int id : order) {
            const OverlapPiece &piece = pieces[size_t(id)];
            if (piece.fixed)
                continue;
            if (piece.merged)
                out.append(piece.merged);
            else if (piece.input >= 0)
                out.append(work.at(piece.input));
            else if (touched[size_t(piece.source)])
                out.append(static_cast<const KEntityPolyline *>(work.at(piece.source).data())->segmentAt(piece.segment));
        }
    };
    appendFinished(lines, lineOrder);
    appendFinished(arcs, arcOrder);
    if (merges)
        *merges = n;
    return out;
}

const QString &cleanupMovedKey()
{
    static const QString key = QStringLiteral("cleanupMoved");
    return key;
}

namespace {

// One open candidate of the join pass: its outline's own ends, leads left out.
struct Candidate
{
    const KEntity *entity = nullptr; // held by the pass's input
    int type = KEntity::Line;
    QPointF start;
    QPointF end;
    // Arcs: centre, radius, start angle and sweep, as parts segments of one bulge.
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double startAngle = 0;
    double sweep = 0;
    double bulge = 0;
    int parts = 1;
    PointValue keys[2];
    // Whether its first and last segments are straight.
    bool startStraight = true;
    bool endStraight = true;
    // How far an earlier clean-up moved it (cleanupMovedKey), and its ends:
    // a merged line keeps ends of the lines it took in.
    double moved = 0;
    double endsMoved = 0;
};

// A bulge holds less than a whole turn: an arc that turns once or more goes
// once round and on to its end (what it covers) in segments of at most half a turn.
constexpr int MaxArcParts = 4;

void setArcParts(Candidate &c, double sweep)
{
    if (std::fabs(sweep) >= 2 * M_PI)
        sweep = std::copysign(2 * M_PI + std::fmod(std::fabs(sweep), 2 * M_PI), sweep);
    c.sweep = sweep;
    c.parts = std::fabs(sweep) < 2 * M_PI ? 1 : std::min(MaxArcParts, int(std::ceil(std::fabs(sweep) / M_PI)));
    c.bulge = std::tan(sweep / (4 * c.parts));
}

// A candidate's vertices the way it joins the chain: a polyline's own (or
// reversed), a line's two ends, an arc's ends with its segments between.
class PieceVertices
{
public:
    PieceVertices(const Candidate &c, bool forward)
    {
        if (c.type == KEntity::Polyline) {
            const auto *poly = static_cast<const KEntityPolyline *>(c.entity);
            m_list = forward ? poly->vertexList() : poly->reversedVertices();
            m_fromList = true;
            m_count = m_list.size();
            return;
        }
        const bool arc = c.type == KEntity::Arc;
        const double bulge = arc ? (forward ? c.bulge : -c.bulge) : 0;
        const int parts = arc ? c.parts : 1;
        const QPointF &from = forward ? c.start : c.end, &to = forward ? c.end : c.start;
        m_own[0] = {from.x(), from.y(), bulge};
        for (int k = 1; k < parts; ++k) {
            const double u = c.startAngle + c.sweep * (forward ? k : parts - k) / parts;
            m_own[k] = {c.cx + c.radius * std::cos(u), c.cy + c.radius * std::sin(u), bulge};
        }
        m_own[parts] = {to.x(), to.y(), 0};
        m_count = parts + 1;
    }
    PieceVertices(const PieceVertices &) = delete;
    PieceVertices &operator=(const PieceVertices &) = delete;

    int size() const { return m_count; }
    const KPolylineVertex &operator[](int i) const { return m_fromList ? m_list.at(i) : m_own[i]; }

private:
    QList<KPolylineVertex> m_list;
    KPolylineVertex m_own[MaxArcParts + 1];
    bool m_fromList = false;
    int m_count = 0;
};

// Ends that differ (by less than the tolerance) meet by moving a straight
// side only, so that no arc changes its shape: the side the join moves by
// habit when it is straight, else the other one when that is straight;
// between two arcs a short line bridges the gap. A side that an earlier
// clean-up moved moves only while the two moves together stay below the
// tolerance; a bridge only while its middle stays below it; else the ends
// do not join. Moving both ends of one side does not add up: each point of
// it moves at most as far as the farther end.
enum class JoinWay { Meet, MovePiece, MoveChain, Bridge, None };

// One side of a join: its end, whether its segment there is straight, how
// far it and its end were moved before.
struct JoinEnd
{
    double x, y;
    bool straight;
    double moved;
    double endMoved;
};

JoinWay joinWay(const JoinEnd &chain, const JoinEnd &piece, bool pieceByHabit, double tol)
{
    if (chain.x == piece.x && chain.y == piece.y)
        return JoinWay::Meet;
    const double gap = std::hypot(chain.x - piece.x, chain.y - piece.y);
    const auto movable = [gap, tol](const JoinEnd &e) { return e.straight && (e.moved == 0 || e.moved + gap < tol); };
    const bool pieceFirst = piece.straight && (pieceByHabit || !chain.straight);
    if (pieceFirst && movable(piece))
        return JoinWay::MovePiece;
    if (movable(chain))
        return JoinWay::MoveChain;
    if (movable(piece))
        return JoinWay::MovePiece;
    if ((chain.endMoved == 0 && piece.endMoved == 0) || (gap + chain.endMoved + piece.endMoved) / 2 < tol)
        return JoinWay::Bridge;
    return JoinWay::None;
}

// The piece after the chain's last vertex.
void joinAtTail(QList<KPolylineVertex> &v, const PieceVertices &p, JoinWay way)
{
    KPolylineVertex &last = v.last();
    const KPolylineVertex &first = p[0];
    int from = 1;
    if (way == JoinWay::MoveChain) {
        last = first;
    } else if (way == JoinWay::Bridge) {
        last.bulge = 0;
        from = 0;
    } else {
        last.bulge = p.size() > 1 ? first.bulge : 0;
    }
    for (int i = from; i < p.size(); ++i)
        v.append(p[i]);
}

// The piece before the chain's first vertex.
void joinAtHead(QList<KPolylineVertex> &v, const PieceVertices &p, JoinWay way)
{
    KPolylineVertex &head = v.first();
    const int n = p.size();
    const KPolylineVertex &end = p[n - 1];
    const bool bridge = way == JoinWay::Bridge;
    if (way == JoinWay::MoveChain) {
        head.x = end.x;
        head.y = end.y;
    }
    for (int k = (bridge ? n : n - 1) - 1; k >= 0; --k) {
        KPolylineVertex vertex = p[k];
        if (bridge && k == n - 1)
            vertex.bulge = 0;
        v.prepend(vertex);
    }
}

bool sameCoordinate(double a, double b)
{
    if (a == 0 || b == 0)
        return std::fabs(a - b) <= 1e-12;
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

bool samePoint(const Point &p, const QPointF &q)
{
    return sameCoordinate(bg::get<0>(p), q.x()) && sameCoordinate(bg::get<1>(p), q.y());
}

QPointF toQPoint(const Point &p)
{
    return QPointF(bg::get<0>(p), bg::get<1>(p));
}

// The nearest end to p when it lies less than tol away, the distance taken
// in single precision. Only ends within a box a little wider than tol can
// pass, so the search looks there alone; of equally near ends the first found wins.
bool nearestEnd(const PointIndex &tree, const QPointF &p, double tol, std::vector<PointValue> &found, PointValue &hit)
{
    if (!(tol > 0))
        return false;
    const double reach = tol * 1.01 + 1e-12 * std::max(std::fabs(p.x()), std::fabs(p.y()));
    const Box around(Point(p.x() - reach, p.y() - reach), Point(p.x() + reach, p.y() + reach));
    tree.query(bgi::intersects(around), found);
    double best = 0;
    const PointValue *nearest = nullptr;
    for (const PointValue &v : found) {
        const double dx = bg::get<0>(v.first) - p.x(), dy = bg::get<1>(v.first) - p.y();
        const double d = dx * dx + dy * dy;
        if (!nearest || d < best) {
            best = d;
            nearest = &v;
        }
    }
    if (!nearest)
        return false;
    hit = *nearest;
    return double(QVector2D(p - toQPoint(hit.first)).length()) < tol;
}

bool makeCandidate(const KEntityHandle &e, Candidate &c)
{
    c.entity = e.data();
    c.type = e->type();
    if (c.type == KEntity::Polyline) {
        const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline *>(c.entity)->vertexList();
        if (v.isEmpty())
            return false;
        c.start = QPointF(v.first().x, v.first().y);
        c.end = QPointF(v.last().x, v.last().y);
        c.startStraight = v.size() < 2 || v.first().bulge == 0;
        c.endStraight = v.size() < 2 || v[v.size() - 2].bulge == 0;
        if (!finiteVertices(*static_cast<const KEntityPolyline *>(e.data())))
            return false;
    } else {
        const QList<double> p = e->params();
        if (!allFinite(p))
            return false;
        if (c.type == KEntity::Line && p.size() == 4) {
            c.start = QPointF(p[0], p[1]);
            c.end = QPointF(p[2], p[3]);
        } else if (c.type == KEntity::Arc && p.size() == 5) {
            c.start = QPointF(p[0] + p[2] * std::cos(p[3]), p[1] + p[2] * std::sin(p[3]));
            c.end = QPointF(p[0] + p[2] * std::cos(p[4]), p[1] + p[2] * std::sin(p[4]));
            c.cx = p[0];
            c.cy = p[1];
            c.radius = p[2];
            c.startAngle = p[3];
            setArcParts(c, p[4] - p[3]);
            c.startStraight = c.endStraight = c.bulge == 0;
        } else {
            return false;
        }
    }
    const auto moved = e->userData().constFind(cleanupMovedKey());
    if (moved != e->userData().constEnd()) {
        const double by = moved.value().toDouble();
        c.moved = std::isfinite(by) && by > 0 ? by : 0;
        c.endsMoved = c.type == KEntity::Line ? 0 : c.moved;
    }
    return std::isfinite(c.start.x()) && std::isfinite(c.start.y()) && std::isfinite(c.end.x())
           && std::isfinite(c.end.y()) && std::isfinite(c.bulge);
}

// A finished chain: its vertices and the candidate it began with.
struct ChainMade
{
    QList<KPolylineVertex> vertices;
    const Candidate *first = nullptr;
    int pieces = 0;
    // How far at most it lies from what the clean-ups before it were given.
    double moved = 0;

    // As a polyline: a lone candidate keeps its attributes, a joined chain
    // carries the layer only.
    KEntityHandle polyline() const
    {
        KEntityHandle poly(new KEntityPolyline(vertices));
        if (pieces == 1)
            first->entity->copyAttributesTo(poly);
        else
            poly->setLayer(first->entity->layer());
        if (moved > 0)
            poly->setUserValue(cleanupMovedKey(), moved);
        return poly;
    }
};

// The chain under construction: vertices, head and tail, the candidate it began with.
class Chain
{
public:
    bool isEmpty() const { return m_made.vertices.isEmpty(); }
    const QPointF &head() const { return m_head; }
    const QPointF &tail() const { return m_tail; }

    void start(const Candidate &c)
    {
        m_made.first = &c;
        m_made.pieces = 1;
        m_made.moved = c.moved;
        m_headMoved = m_tailMoved = c.moved;
        m_headEndMoved = m_tailEndMoved = c.endsMoved;
        m_head = c.start;
        m_tail = c.end;
        if (c.type == KEntity::Polyline) {
            m_made.vertices = static_cast<const KEntityPolyline *>(c.entity)->vertexList();
        } else {
            const PieceVertices p(c, true);
            m_made.vertices.reserve(std::max(4, p.size()));
            for (int i = 0; i < p.size(); ++i)
                m_made.vertices.append(p[i]);
        }
    }

    // How c joins at the tail: a line or an arc gives way at its own start
    // by habit, a polyline moves the chain's end.
    JoinWay tailWay(const Candidate &c, bool forward, double tol) const
    {
        const QList<KPolylineVertex> &v = m_made.vertices;
        const JoinEnd chain{v.last().x, v.last().y, v.size() < 2 || v[v.size() - 2].bulge == 0, m_tailMoved,
                            m_tailEndMoved};
        return joinWay(chain, pieceEnd(c, !forward), c.type != KEntity::Polyline, tol);
    }

    // At the head the piece's end moves by habit.
    JoinWay headWay(const Candidate &c, bool forward, double tol) const
    {
        const QList<KPolylineVertex> &v = m_made.vertices;
        const JoinEnd chain{v.first().x, v.first().y, v.size() < 2 || v.first().bulge == 0, m_headMoved,
                            m_headEndMoved};
        return joinWay(chain, pieceEnd(c, forward), true, tol);
    }

    void appendAtTail(const Candidate &c, bool forward, JoinWay way)
    {
        ++m_made.pieces;
        m_tail = forward ? c.end : c.start;
        const KPolylineVertex &last = m_made.vertices.last();
        noteMoved(way, last.x, last.y, pieceEnd(c, !forward), m_tailMoved, m_tailEndMoved);
        joinAtTail(m_made.vertices, PieceVertices(c, forward), way);
        m_tailMoved = c.moved;
        m_tailEndMoved = c.endsMoved;
    }

    void prependAtHead(const Candidate &c, bool forward, JoinWay way)
    {
        ++m_made.pieces;
        m_head = forward ? c.start : c.end;
        const KPolylineVertex &first = m_made.vertices.first();
        noteMoved(way, first.x, first.y, pieceEnd(c, forward), m_headMoved, m_headEndMoved);
        joinAtHead(m_made.vertices, PieceVertices(c, forward), way);
        m_headMoved = c.moved;
        m_headEndMoved = c.endsMoved;
    }

    // The chain as finished; the chain is left empty.
    ChainMade take()
    {
        ChainMade made = std::move(m_made);
        m_made = ChainMade();
        return made;
    }

private:
    // The end of c that the chain meets: its last vertex the way it joins
    // (atEnd), else its first.
    static JoinEnd pieceEnd(const Candidate &c, bool atEnd)
    {
        const QPointF &p = atEnd ? c.end : c.start;
        return {p.x(), p.y(), atEnd ? c.endStraight : c.startStraight, c.moved, c.endsMoved};
    }

    // What the join adds to the chain's distance from what the clean-ups were given.
    void noteMoved(JoinWay way, double x, double y, const JoinEnd &piece, double chainMoved, double chainEndMoved)
    {
        const double gap = std::hypot(x - piece.x, y - piece.y);
        double moved = piece.moved;
        if (way == JoinWay::MovePiece && piece.moved > 0)
            moved = piece.moved + gap;
        else if (way == JoinWay::MoveChain && chainMoved > 0)
            moved = chainMoved + gap;
        else if (way == JoinWay::Bridge && (chainEndMoved > 0 || piece.endMoved > 0))
            moved = std::max(moved, (gap + chainEndMoved + piece.endMoved) / 2);
        m_made.moved = std::max(m_made.moved, moved);
    }

    ChainMade m_made;
    QPointF m_head;
    QPointF m_tail;
    double m_headMoved = 0;
    double m_tailMoved = 0;
    double m_headEndMoved = 0;
    double m_tailEndMoved = 0;
};

// The chains' polylines, in order, built side by side when they are many:
// each is its own, and the candidates are only read.
void appendPolylines(const std::vector<ChainMade> &chains, QList<KEntityHandle> &out)
{
    const int n = int(chains.size());
    std::vector<KEntityHandle> made(chains.size());
    const auto build = [&](int from, int to) {
        KEntity::holdEditNotes(true);
        for (int i = from; i < to; ++i)
            made[size_t(i)] = chains[size_t(i)].polyline();
        KEntity::holdEditNotes(false);
    };
    runInParts(n, 4096, 4, build);
    out.reserve(out.size() + n);
    for (KEntityHandle &e : made)
        out.append(std::move(e));
}

} // namespace

QList<KEntityHandle> joinPass(const QList<KEntityHandle> &entities, double tol)
{
    // The candidates are made side by side, each from its own entity.
    const int count = entities.size();
    std::vector<Candidate> made(static_cast<size_t>(count));
    std::vector<char> open(static_cast<size_t>(count), 0);
    const auto makeSome = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const KEntityHandle &e = entities[i];
            open[size_t(i)] = !e->isClosed() && makeCandidate(e, made[size_t(i)]);
        }
    };
    runInParts(count, 8192, 4, makeSome);
    QList<KEntityHandle> out;
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (open[size_t(i)])
            candidates.push_back(std::move(made[size_t(i)]));
        else
            out.append(entities[i]);
    }
    std::vector<PointValue> values;
    values.reserve(candidates.size() * 2);
    for (size_t i = 0; i < candidates.size(); ++i) {
        Candidate &c = candidates[i];
        c.keys[0] = PointValue(Point(c.start.x(), c.start.y()), int(2 * i));
        c.keys[1] = PointValue(Point(c.end.x(), c.end.y()), int(2 * i + 1));
        values.push_back(c.keys[0]);
        values.push_back(c.keys[1]);
    }
    PointIndex tree(values);
    auto take = [&](const PointValue &hit) -> const Candidate & {
        const Candidate &c = candidates[size_t(hit.second / 2)];
        tree.remove(c.keys[0]);
        tree.remove(c.keys[1]);
        return c;
    };

    Chain chain;
    std::vector<ChainMade> chains;
    std::vector<PointValue> found;
    while (!tree.empty()) {
        PointValue hit;
        if (!chain.isEmpty() && nearestEnd(tree, chain.tail(), tol, found, hit)) {
            const Candidate &c = candidates[size_t(hit.second / 2)];
            const bool forward = samePoint(hit.first, c.start);
            const JoinWay way = chain.tailWay(c, forward, tol);
            if (way != JoinWay::None) {
                chain.appendAtTail(take(hit), forward, way);
                continue;
            }
        }
        if (!chain.isEmpty() && nearestEnd(tree, chain.head(), tol, found, hit)) {
            const Candidate &c = candidates[size_t(hit.second / 2)];
            const bool forward = samePoint(hit.first, c.end);
            const JoinWay way = chain.headWay(c, forward, tol);
            if (way != JoinWay::None) {
                chain.prependAtHead(take(hit), forward, way);
                continue;
            }
        }
        if (!chain.isEmpty())
            chains.push_back(chain.take());
        chain.start(take(tree.first()));
    }
    if (!chain.isEmpty())
        chains.push_back(chain.take());
    appendPolylines(chains, out);
    return out;
}

QList<QList<KEntityHandle>> groupedByLayer(const QList<KEntityHandle> &entities)
{
    // Most drawings are on one layer: then the list is its own group, unsplit.
    const int first = entities.isEmpty() ? 0 : entities.first()->layer();
    if (!entities.isEmpty()
        && std::all_of(entities.begin(), entities.end(), [first](const KEntityHandle &e) { return e->layer() == first; }))
        return {entities};
    QMap<int, QList<KEntityHandle>> byLayer;
    for (const KEntityHandle &e : entities)
        byLayer[e->layer()].append(e);
    return byLayer.values();
}

KEntityHandle splineAsPolyline(const KEntityHandle &spline, double tol)
{
    const std::vector<QPointF> points = spline->toPoints(tol >= 0.001 ? tol : 0.001);
    if (points.size() < 2)
        return KEntityHandle();
    KEntityHandle poly = polylineFromPoints(points);
    spline->copyAttributesTo(poly);
    return poly;
}

bool isTinyEntity(const KEntity &entity, double tol)
{
    return entity.type() != KEntity::Point && !(entity.maxX() - entity.minX() > tol)
           && !(entity.maxY() - entity.minY() > tol);
}
