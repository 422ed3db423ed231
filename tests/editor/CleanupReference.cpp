/*
 * Reduces the entities to plain values and repeats pair tests over them until nothing changes. The
 * split and overlap functions start from linesAndArcs, and the two scans leave the decision on a
 * pair to splitAtCrossing and linesOverlap, so they differ from an indexed pass in how pairs are
 * found, not in the pair maths. joinScan instead turns its candidates into vertex lists and chains
 * them end to end. Results come out in scan order, which is why sameLines compares without regard
 * to order.
 */
#include "tests/editor/CleanupReference.h"

#include "editor/DrawingCleanup.h"
#include "entities/KEntityPolyline.h"
#include "entities/OutlineEditing.h"
#include "tests/editor/OutlineCoverage.h"

#include <QLineF>
#include <QVector2D>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <list>

namespace CleanupReference {

namespace {

// With withArcs false only lines pass; with true every type segmentEntities returns is kept.
std::vector<Segment> linesAndArcs(const QList<KEntityHandle> &entities, bool withArcs)
{
    std::vector<Segment> out;
    for (const KEntityHandle &p : OutlineCoverage::segmentEntities(entities)) {
        const int type = p->type();
        if (withArcs || type == KEntity::Line)
            out.push_back({type, p->params()});
    }
    return out;
}

float distance(const QPointF &a, const QPointF &b)
{
    // The difference is taken in double, but QVector2D holds floats, so tolerance tests made with
    // this length follow single precision.
    return QVector2D(a - b).length();
}

} // namespace

std::vector<Segment> segmentsOf(const QList<KEntityHandle> &entities)
{
    return linesAndArcs(entities, true);
}

// Each line is cut against the whole input lines, not against pieces, so input order does not
// change the cuts. For (0,0)-(10,0) and (4,-5)-(4,5) the cuts fall at 0.4 and 0.5, giving four
// pieces.
std::vector<Segment> splitAtAllCrossings(const QList<KEntityHandle> &entities, double tol)
{
    const double t = std::max(tol, 1e-6);
    const std::vector<Segment> lines = linesAndArcs(entities, false);
    std::vector<Segment> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QList<double> &a = lines[i].params;
        const QLineF la(a[0], a[1], a[2], a[3]);
        std::vector<double> cuts;
        for (size_t j = 0; j < lines.size(); ++j) {
            const QList<double> &b = lines[j].params;
            QPointF p;
            // Parallel and collinear lines report no intersection, so overlapping lines do not cut
            // each other here.
            if (j == i || la.intersects(QLineF(b[0], b[1], b[2], b[3]), &p) != QLineF::BoundedIntersection)
                continue;
            // Only the ends of line i count: where j ends on the middle of i, i is cut and j stays
            // whole.
            if (distance(p, la.p1()) > t && distance(p, la.p2()) > t)
                cuts.push_back(QLineF(la.p1(), p).length() / la.length());
        }
        // Cuts were found in the order of j, while the walk below needs them ascending from p1.
        std::sort(cuts.begin(), cuts.end());
        QPointF from = la.p1();
        for (double c : cuts) {
            const QPointF to = la.pointAt(c);
            out.push_back({KEntity::Line, {from.x(), from.y(), to.x(), to.y()}});
            from = to;
        }
        // The last piece takes the stored end point, so a line without cuts comes out with its
        // exact input values.
        out.push_back({KEntity::Line, {from.x(), from.y(), a[2], a[3]}});
    }
    return out;
}

// The front line is tested against all that remain. A cut sends the pieces of both lines to the
// back for testing again; a line that cuts with nothing left is final. The count is of cut pairs,
// not of pieces.
std::vector<Segment> splitScan(const QList<KEntityHandle> &entities, double tol, int *cuts)
{
    std::list<QList<double>> work;
    for (const Segment &s : linesAndArcs(entities, false))
        work.push_back(s.params);
    std::vector<Segment> out;
    int n = 0;
    while (!work.empty()) {
        const QList<double> e = work.front();
        work.pop_front();
        bool cut = false;
        for (auto it = work.begin(); it != work.end(); ++it) {
            // A fresh copy for each test, because after a cut the pieces are read back from it,
            // four numbers apiece: 16 values make four pieces.
            QList<double> a = e;
            if (!splitAtCrossing(a, *it, tol))
                continue;
            // Erasing invalidates the iterator, so the loop has to be left by the break below
            // before it advances.
            work.erase(it);
            for (int k = 0; k * 4 < a.size(); ++k)
                work.push_back(a.mid(k * 4, 4));
            ++n;
            cut = true;
            break;
        }
        if (!cut)
            out.push_back({KEntity::Line, e});
    }
    if (cuts)
        *cuts = n;
    return out;
}

// Lines are worked through first, then arcs with circles. A merged piece goes to the back and is
// tested again, so three lines that become one count as two merges.
std::vector<Segment> overlapScan(const QList<KEntityHandle> &entities, double tol, int *merges)
{
    // Each piece with the inputs it took in; a merge stands only when all of
    // them lie within the tolerance of it.
    struct Work
    {
        Segment segment;
        // Input params, not merged ones, so drift is measured from the source geometry after any
        // number of merges.
        std::vector<QList<double>> inputs;
    };
    std::list<Work> lines, arcs;
    for (const Segment &s : linesAndArcs(entities, true))
        (s.type == KEntity::Line ? lines : arcs).push_back({s, {s.params}});
    const double t = std::max(tol, 1e-6);
    std::vector<Segment> out;
    int n = 0;
    for (std::list<Work> *work : {&lines, &arcs}) {
        while (!work->empty()) {
            const Work l = work->front();
            work->pop_front();
            bool merged = false;
            for (auto it = work->begin(); it != work->end(); ++it) {
                QList<double> a = l.segment.params;
                if (!linesOverlap(a, it->segment.params, tol))
                    continue;
                std::vector<QList<double>> inputs = l.inputs;
                inputs.insert(inputs.end(), it->inputs.begin(), it->inputs.end());
                // A refused merge leaves both pieces as they were and the scan goes on to the next
                // candidate. The floor in t matters as the comparison is strict: with a limit of 0
                // even a spread of 0 would be refused.
                if (!std::all_of(inputs.begin(), inputs.end(),
                                 [&](const QList<double> &p) { return overlapSpread(p, a) < t; }))
                    continue;
                work->erase(it);
                int type = KEntity::Line;
                // Five params hold an arc, angles last: 0 to 2 pi becomes a circle, 0 to pi stays
                // an arc.
                if (a.size() == 5)
                    type = std::fabs(a[4] - a[3]) > 2 * M_PI - 1e-8 ? KEntity::Circle : KEntity::Arc;
                work->push_back({{type, a}, std::move(inputs)});
                ++n;
                merged = true;
                break;
            }
            if (!merged)
                out.push_back(l.segment);
        }
    }
    if (merges)
        *merges = n;
    return out;
}

// Each live piece in turn starts a chain that grows at its back while an end is near enough, then
// at its front. Closed candidates are left out of the result; an open piece without a partner
// comes out alone.
std::vector<QList<KPolylineVertex>> joinScan(const QList<KEntityHandle> &candidates, double tol)
{
    struct Piece
    {
        QList<KPolylineVertex> forward; // the piece as vertices, last bulge 0
        QList<KPolylineVertex> backward;
        // Used pieces are only marked, so indices into the list stay valid.
        bool alive = true;
    };
    std::vector<Piece> pieces;
    for (const KEntityHandle &e : candidates) {
        if (e->isClosed())
            continue;
        Piece p;
        if (e->type() == KEntity::Polyline) {
            p.forward = static_cast<const KEntityPolyline *>(e.data())->vertexList();
            p.backward = static_cast<const KEntityPolyline *>(e->reversed().data())->vertexList();
        } else {
            const KEntityHandle r = e->reversed();
            for (const KEntityHandle &h : {e, r}) {
                const QList<double> q = h->params();
                QList<KPolylineVertex> v;
                if (h->type() == KEntity::Line) {
                    v = {{q[0], q[1], 0}, {q[2], q[3], 0}};
                } else {
                    // The bulge is the tangent of a quarter of the sweep and sits on the vertex
                    // the arc leaves: a quarter circle gives tan(pi/8), about 0.414.
                    v = {{q[0] + q[2] * std::cos(q[3]), q[1] + q[2] * std::sin(q[3]), std::tan((q[4] - q[3]) / 4)},
                         {q[0] + q[2] * std::cos(q[4]), q[1] + q[2] * std::sin(q[4]), 0}};
                }
                (h == e ? p.forward : p.backward) = v;
            }
        }
        // The end search calls first() and last(), which need a vertex.
        if (!p.forward.isEmpty())
            pieces.push_back(p);
    }
    auto pointOf = [](const KPolylineVertex &v) { return QPointF(v.x, v.y); };
    // The nearest end of a live piece: its index, and whether it is the piece's start.
    auto nearest = [&](const QPointF &to, size_t &index, bool &atStart) {
        double best = DBL_MAX;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!pieces[i].alive)
                continue;
            for (bool s : {true, false}) {
                const QPointF p = pointOf(s ? pieces[i].forward.first() : pieces[i].forward.last());
                const double d = std::hypot(p.x() - to.x(), p.y() - to.y());
                // On a tie the lower index wins, and a piece's start wins over its end.
                if (d < best) {
                    best = d;
                    index = i;
                    atStart = s;
                }
            }
        }
        // The DBL_MAX test comes first because index is not set when no piece is alive. With tol 0
        // nothing joins, not even coincident ends.
        return best < DBL_MAX && double(distance(to, pointOf(atStart ? pieces[index].forward.first()
                                                                        : pieces[index].forward.last())))
                                     < tol;
    };
    std::vector<QList<KPolylineVertex>> out;
    for (size_t first = 0; first < pieces.size(); ++first) {
        if (!pieces[first].alive)
            continue;
        // Marked before the search, so a chain cannot join to its own first piece.
        pieces[first].alive = false;
        std::deque<KPolylineVertex> v(pieces[first].forward.begin(), pieces[first].forward.end());
        for (;;) {
            size_t i = 0;
            bool atStart = false;
            if (nearest(pointOf(v.back()), i, atStart)) {
                pieces[i].alive = false;
                const QList<KPolylineVertex> &o = atStart ? pieces[i].forward : pieces[i].backward;
                // The chain's last vertex has bulge 0; the new piece's first vertex replaces it
                // and brings the bulge of the segment that follows.
                v.pop_back();
                v.insert(v.end(), o.begin(), o.end());
                continue;
            }
            if (nearest(pointOf(v.front()), i, atStart)) {
                pieces[i].alive = false;
                const QList<KPolylineVertex> &o = atStart ? pieces[i].backward : pieces[i].forward;
                // Here the added piece loses its last vertex, and the chain's front vertex keeps
                // its bulge.
                v.insert(v.begin(), o.begin(), o.end() - 1);
                continue;
            }
            break;
        }
        out.push_back(QList<KPolylineVertex>(v.begin(), v.end()));
    }
    return out;
}

// Both lists are copies, so reordering them leaves the caller's alone. The type is not compared,
// only the number of params and their values.
bool sameLines(std::vector<Segment> a, std::vector<Segment> b, double eps)
{
    if (a.size() != b.size())
        return false;
    auto normalise = [](std::vector<Segment> &list) {
        for (Segment &s : list) {
            QList<double> &p = s.params;
            // Puts the smaller end first, by x and then y: (10,0)-(0,0) becomes (0,0)-(10,0).
            if (p.size() == 4 && std::make_pair(p[2], p[3]) < std::make_pair(p[0], p[1]))
                p = {p[2], p[3], p[0], p[1]};
        }
        std::sort(list.begin(), list.end(), [](const Segment &x, const Segment &y) { return x.params < y.params; });
    };
    normalise(a);
    normalise(b);
    // Each entry of b can be matched once, so duplicates must occur equally often in both lists.
    std::vector<bool> used(b.size(), false);
    for (const Segment &s : a) {
        bool found = false;
        for (size_t j = 0; j < b.size() && !found; ++j) {
            if (used[j] || b[j].params.size() != s.params.size())
                continue;
            bool near = true;
            for (int k = 0; k < s.params.size() && near; ++k)
                near = std::fabs(s.params[k] - b[j].params[k]) <= eps;
            if (near)
                used[j] = found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace CleanupReference
