/*
 * Turns a set of drills into one visiting order and then into a split plan. The drills are sorted
 * into grid cells walked in a serpentine; each cell gets a path from the drill nearest the
 * previous cell's end to a chosen exit drill, improved by a Lin-Kernighan tour, and the paths are
 * joined in vecOrder. A last pass turns the drills so that they begin near the end of the one
 * before. PlanSplit works from the finished vecOrder, so OrderDrills has to run first.
 */
#include "flyscan/CDrillStore.h"

#include "flyscan/CSplitCurve.h"
#include "flyscan/LinKernighanTour.h"
#include "flyscan/ToSingle.h"

// GCC 12 takes the R-tree's nearest-query buffer for uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

namespace NS_ORV_OFS2 {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TIndexValue = std::pair<TPoint, int32_t>;
using TIndex = bgi::rtree<TIndexValue, bgi::rstar<16>>;
using TBox = bg::model::box<TPoint>;

// Upper bound for the doubling neighbour query in orderLargeCell, which asks for 8, 16, 32 and at
// last 64 drills.
constexpr unsigned kMaxTieQuery = 64;

// Reads the double-precision centre from the drill's rectangle, not the rounded centre in the
// entry, so weights keep differences that single precision loses.
void centreOf(const TDrillEntry &entry, double &x, double &y)
{
    const TDrillRect &rect = entry.pDrill->GetOutsideRect(false);
    x = rect.CenterX();
    y = rect.CenterY();
}

// Truncation of a single-precision score, kept inside the 32-bit range.
int32_t truncatedScore(float v)
{
    // Converting a NaN or an out-of-range float to an integer is undefined, hence the tests before
    // the cast. 2147483520 is the largest float below 2 to the power of 31.
    if (!(v == v))
        return INT32_MIN;
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

// Centres side by side (x, y per drill), so a look-up reads one cache line.
struct TFallbackContext
{
    const double *xy;
    double ratio;
};

// Callback for pairs the tour was not given. It applies the same formula as the listed pair
// lengths, so the tour compares like with like.
int32_t fallbackLength(void *context, int32_t a, int32_t b)
{
    const TFallbackContext &c = *static_cast<const TFallbackContext *>(context);
    return CDrillStore::CentreDistance(c.xy[2 * size_t(a)], c.xy[2 * size_t(a) + 1], c.xy[2 * size_t(b)],
                                       c.xy[2 * size_t(b) + 1], c.ratio);
}

// Columns (or rows) of the grid along one axis and the block size actually
// used: a block that is not a positive finite size gives one line, and the
// count is capped by growing the block.
void gridAxis(float extent, double block, int32_t &count, double &step)
{
    if (!(block > 0) || !std::isfinite(block)) {
        count = 1;
        step = std::numeric_limits<double>::infinity();
        return;
    }
    // With an extent of 250 and a block of 100, q is 2.5 and the axis gets 3 lines. Comparing q
    // before the cast keeps the conversion within the integer range.
    const double q = double(extent) / block;
    if (q < CDrillStore::kMaxGridLines - 1) {
        count = int32_t(q) + 1;
        step = block;
    } else {
        count = CDrillStore::kMaxGridLines;
        // The far edge then falls on q = kMaxGridLines - 1, the last valid line.
        step = double(extent) / (CDrillStore::kMaxGridLines - 1);
    }
}

int32_t gridLine(float offset, double step, int32_t count)
{
    const double q = double(offset) / step;
    if (!(q > 0))
        return 0;
    if (q >= count - 1)
        return count - 1;
    return int32_t(q);
}

} // namespace

void CDrillStore::AddEntry(const shared_ptr<CDrill> &drill)
{
    const TDrillRect &rect = drill->GetOutsideRect(false);
    TDrillEntry entry;
    entry.fCenterX = ToSingle(rect.CenterX());
    entry.fCenterY = ToSingle(rect.CenterY());
    // The index is the entry's position in vecEntries. vecOrder stores these numbers and later
    // code uses them as subscripts, so entries must keep their places while an order is in use.
    entry.nIndex = int32_t(vecEntries.size());
    entry.pDrill = drill;
    vecEntries.push_back(entry);
    fCenterMinX = std::min(fCenterMinX, entry.fCenterX);
    fCenterMinY = std::min(fCenterMinY, entry.fCenterY);
    fCenterMaxX = std::max(fCenterMaxX, entry.fCenterX);
    fCenterMaxY = std::max(fCenterMaxY, entry.fCenterY);
}

void CDrillStore::ClearEntries()
{
    vecEntries.clear();
    vecOrder.clear();
    // Inverted infinities make the next AddEntry set both ends of the range from its own centre.
    fCenterMinX = std::numeric_limits<float>::infinity();
    fCenterMinY = std::numeric_limits<float>::infinity();
    fCenterMaxX = -std::numeric_limits<float>::infinity();
    fCenterMaxY = -std::numeric_limits<float>::infinity();
}

// Drops what was derived from the entries but keeps the entries and the range of their centres, so
// the same drills can be ordered again with another start or ratio.
void CDrillStore::ResetOrder()
{
    vecOrder.clear();
    vecCells.clear();
    vecTimes.clear();
    splitPlan.windows.clear();
    nColumns = 0;
    nRows = 0;
}

int32_t CDrillStore::CentreDistance(double ax, double ay, double bx, double by, double xyRatio)
{
    const double r = double(ToSingle(xyRatio));
    const double dx = r * (ax - bx);
    const double dy = ay - by;
    // Lengths are integers in steps of 1/100000, rounded to nearest. With a ratio of 1, offsets of
    // 3 and 4 give 500000, and centres closer than 0.000005 give 0, which groupCoincident takes as
    // the same point.
    const double v = std::sqrt(dx * dx + dy * dy) * 100000 + 0.5;
    // Beyond the 32-bit range (or not a number) is as far as it gets.
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

int32_t CDrillStore::CentreDistance(const TDrillEntry &a, const TDrillEntry &b) const
{
    double ax, ay, bx, by;
    centreOf(a, ax, ay);
    centreOf(b, bx, by);
    return CentreDistance(ax, ay, bx, by, m_dXYRatio);
}

// Wraps a bare position as a drill with one vertex, so the start of the job can stand in for the
// previous drill in OrderCell. Its index of -1 refers to no entry and must not reach vecOrder.
TDrillEntry CDrillStore::MakePointEntry(double x, double y)
{
    TDrillEntry entry;
    entry.fCenterX = ToSingle(x);
    entry.fCenterY = ToSingle(y);
    entry.nIndex = -1;
    entry.pDrill.reset(new CDrill);
    const double point[2] = {double(entry.fCenterX), double(entry.fCenterY)};
    entry.pDrill->AddVertex(point, TArcInfo{});
    return entry;
}

void CDrillStore::DistributeToCells()
{
    vecCells.clear();
    double stepX = 0;
    double stepY = 0;
    gridAxis(fCenterMaxX - fCenterMinX, m_para.fBlockSizeX, nColumns, stepX);
    gridAxis(fCenterMaxY - fCenterMinY, m_para.fBlockSizeY, nRows, stepY);

    std::vector<int64_t> keys(vecEntries.size());
    for (size_t i = 0; i < vecEntries.size(); ++i) {
        // The centre range was built from the same rounded values, so these offsets are not
        // negative.
        const int64_t c = gridLine(vecEntries[i].fCenterX - fCenterMinX, stepX, nColumns);
        const int64_t w = gridLine(vecEntries[i].fCenterY - fCenterMinY, stepY, nRows);
        // Cells are numbered along a column, and odd columns count backwards so that neighbouring
        // numbers are neighbouring cells. With 3 rows, column 0 has keys 0, 1, 2 from row 0 up,
        // and column 1 has 5, 4, 3, so key 3 lies beside key 2. The 64-bit type keeps the product
        // from overflowing.
        keys[i] = c * nRows + (c % 2 == 0 ? w : nRows - 1 - w);
    }
    // Cells are created just for keys that occur, in ascending order, so a fine grid with few
    // drills costs little and no cell is empty.
    std::vector<int64_t> used = keys;
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    vecCells.resize(used.size());
    for (size_t k = 0; k < used.size(); ++k)
        vecCells[k].nStorageIndex = used[k];
    for (size_t i = 0; i < vecEntries.size(); ++i) {
        const size_t k = size_t(std::lower_bound(used.begin(), used.end(), keys[i]) - used.begin());
        vecCells[k].vecEntries.push_back(vecEntries[i]);
    }

    // Runs of as many consecutive cells as there are columns, one per row.
    for (int64_t j = 1; j <= nRows; ++j) {
        const int64_t begin = (j - 1) * nColumns;
        const int64_t end = j * nColumns;
        // An odd run marks its last used cell with 1, an even run its first used cell with 2;
        // OrderCell reads the mark when it picks the exit drill. With 4 columns and used keys 0, 2
        // and 5, the first run covers 0 to 3 and marks 2, the second covers 4 to 7 and marks 5.
        if (j % 2 == 1) {
            auto it = std::lower_bound(used.begin(), used.end(), end);
            if (it != used.begin() && *std::prev(it) > begin)
                vecCells[size_t(std::prev(it) - used.begin())].nExitMode = 1;
        } else {
            auto it = std::lower_bound(used.begin(), used.end(), begin);
            if (it != used.end() && *it < end)
                vecCells[size_t(it - used.begin())].nExitMode = 2;
        }
    }
}

void CDrillStore::OrderDrills(double startX, double startY, double xyRatio)
{
    ResetOrder();
    if (vecEntries.empty())
        return;
    // Has to be stored before any cell is ordered, because the weights of the pairs are scaled by
    // it.
    m_dXYRatio = xyRatio;
    // A small job is worth more kicks per drill: up to the minimum work in
    // all, within a bound per drill.
    m_dKickWorkPerPoint =
        fTourKickWorkPerPoint > 0
            ? std::max(fTourKickWorkPerPoint,
                       std::min(kMaxTourKickWorkPerPoint, kMinTourKickWork / double(vecEntries.size())))
            : 0;
    DistributeToCells();
    const TDrillEntry start = MakePointEntry(startX, startY);
    // Carries the end of one cell into the next as the place to start from. Cells are therefore
    // ordered strictly one after another.
    TDrillEntry current = start;
    for (TDrillCell &cell : vecCells) {
        if (OrderCell(cell, current))
            vecOrder.insert(vecOrder.end(), cell.vecOrder.begin(), cell.vecOrder.end());
        // For a cell with drills, nEndPos is set before OrderCell can return false, so the next
        // cell has a valid starting place even when this one added nothing.
        current = cell.vecEntries[size_t(cell.nEndPos)];
    }
    // Comes last because the best start of a drill depends on where the drill before it in the
    // final order ends.
    OrientDrills(start);
}

// Orders one cell in four steps: pick the start and exit drills, merge coincident drills into
// points, find a path over the points, and expand the points back into entry indices. nStartPos
// and nEndPos are positions within the cell, while vecOrder holds indices into vecEntries.
bool CDrillStore::OrderCell(TDrillCell &cell, const TDrillEntry &previous)
{
    const int32_t n = int32_t(cell.vecEntries.size());
    cell.vecOrder.clear();
    cell.nTourPairs = 0;
    cell.nMaxDrillPairs = 0;
    if (n == 0)
        return false;
    const std::vector<TDrillEntry> &e = cell.vecEntries;
    if (n == 1) {
        cell.vecOrder.push_back(e[0].nIndex);
        cell.nEndPos = 0;
        return true;
    }
    if (n == 2) {
        // The nearer drill goes first; on a tie the entries keep their order.
        if (CentreDistance(e[1], previous) >= CentreDistance(e[0], previous)) {
            cell.vecOrder = {e[0].nIndex, e[1].nIndex};
            cell.nEndPos = 1;
        } else {
            cell.vecOrder = {e[1].nIndex, e[0].nIndex};
            cell.nEndPos = 0;
        }
        return true;
    }

    // The double-precision centres are fetched once here, since the pair weights below read them
    // many times.
    std::vector<double> cx(static_cast<size_t>(n));
    std::vector<double> cy(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        centreOf(e[size_t(i)], cx[size_t(i)], cy[size_t(i)]);
    double px, py;
    centreOf(previous, px, py);

    int32_t s = 0;
    int32_t bestStart = INT32_MAX;
    std::vector<int32_t> fromPrevious(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        fromPrevious[size_t(i)] = CentreDistance(cx[size_t(i)], cy[size_t(i)], px, py, m_dXYRatio);
        // The start is the drill nearest the previous position, the first one among equals.
        if (i == 0 || fromPrevious[size_t(i)] < bestStart) {
            bestStart = fromPrevious[size_t(i)];
            s = i;
        }
    }
    int32_t t = -1;
    int32_t bestEnd = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (i == s)
            continue;
        const TDrillEntry &x = e[size_t(i)];
        int32_t score;
        // Mode 1 favours a large x and, more weakly, a large y; mode 2 favours a large x and a
        // small y. In mode 1 a drill at (10, 0) scores 9000 and beats one at (9, 5) with 8600.
        // Without a mode the drill farthest from the previous position becomes the exit.
        if (cell.nExitMode == 1)
            score = truncatedScore(x.fCenterY * 100.0f + x.fCenterX * 900.0f);
        else if (cell.nExitMode == 2)
            score = truncatedScore(x.fCenterX * 900.0f - x.fCenterY * 100.0f);
        else
            score = fromPrevious[size_t(i)];
        // Scores can be negative, so t < 0 rather than bestEnd tells that no candidate was taken
        // yet. Among equal scores the last drill wins.
        if (t < 0 || score >= bestEnd) {
            bestEnd = score;
            t = i;
        }
    }
    cell.nStartPos = s;
    cell.nEndPos = t;

    // Coincident drills are one point of the path and follow each other.
    std::vector<int32_t> first;
    std::vector<int32_t> members;
    std::vector<int32_t> pointOf;
    try {
        groupCoincident(cell, cx, cy, s, t, first, members, pointOf);
    } catch (const std::bad_alloc &) {
        return false;
    }
    // first has one element more than there are points. The start and end drills are different
    // drills and land in different points, so m is at least 2.
    const int32_t m = int32_t(first.size()) - 1;
    std::vector<double> x(static_cast<size_t>(m));
    std::vector<double> y(static_cast<size_t>(m));
    for (int32_t k = 0; k < m; ++k) {
        // The first member speaks for its point; for the start point that is the start drill.
        const int32_t p = members[size_t(first[size_t(k)])];
        x[size_t(k)] = cx[size_t(p)];
        y[size_t(k)] = cy[size_t(p)];
    }
    std::vector<int32_t> path;
    bool ok = false;
    try {
        ok = orderPoints(cell, x, y, pointOf[size_t(s)], pointOf[size_t(t)], path);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok)
        return false;
    // Members of a point are written out in a row. The start drill leads its point and the end
    // drill closes its own, so a path from s to t begins and ends with exactly these drills.
    cell.vecOrder.reserve(size_t(n));
    for (const int32_t k : path)
        for (int32_t i = first[size_t(k)]; i < first[size_t(k) + 1]; ++i)
            cell.vecOrder.push_back(e[size_t(members[size_t(i)])].nIndex);
    return true;
}

// Points of the cell: drills with the same single-precision centre and no
// weight between their centres. Point k holds members[first[k]] up to
// members[first[k + 1]], in entries order but for the start drill, which
// leads its point, and the end drill, which closes its point or, coincident
// with the start drill, is a point of its own. Points are numbered by their
// first member in entries order, so distinct drills keep their positions.
void CDrillStore::groupCoincident(const TDrillCell &cell, const std::vector<double> &cx,
                                  const std::vector<double> &cy, int32_t s, int32_t t, std::vector<int32_t> &first,
                                  std::vector<int32_t> &members, std::vector<int32_t> &pointOf) const
{
    const int32_t n = int32_t(cell.vecEntries.size());
    const std::vector<TDrillEntry> &e = cell.vecEntries;
    const auto sameCentre = [&](int32_t a, int32_t b) {
        return e[size_t(a)].fCenterX == e[size_t(b)].fCenterX && e[size_t(a)].fCenterY == e[size_t(b)].fCenterY;
    };
    std::vector<int32_t> byCentre(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        byCentre[size_t(i)] = i;
    // Brings drills with equal rounded centres together; the position as last criterion keeps them
    // in entries order within a run.
    std::sort(byCentre.begin(), byCentre.end(), [&](int32_t a, int32_t b) {
        const TDrillEntry &ea = e[size_t(a)];
        const TDrillEntry &eb = e[size_t(b)];
        if (ea.fCenterX != eb.fCenterX)
            return ea.fCenterX < eb.fCenterX;
        if (ea.fCenterY != eb.fCenterY)
            return ea.fCenterY < eb.fCenterY;
        return a < b;
    });
    // Each drill's lead: the first drill of its point in entries order. The
    // end drill on the start drill's centre is a point of its own.
    std::vector<int32_t> lead(static_cast<size_t>(n));
    std::vector<int32_t> leads;
    const bool endOnStart = sameCentre(s, t);
    for (int32_t r = 0; r < n;) {
        int32_t end = r + 1;
        while (end < n && sameCentre(byCentre[size_t(r)], byCentre[size_t(end)]))
            ++end;
        // Equal rounded centres need not coincide. Near 100000 floats are 1/128 apart, so
        // 100000.001 and 100000.002 round to the same value although their weight is 100; such a
        // run splits into several leads.
        leads.clear();
        for (int32_t k = r; k < end; ++k) {
            const int32_t i = byCentre[size_t(k)];
            lead[size_t(i)] = i;
            // The end drill keeps itself as lead and stays out of the list, so no other drill can
            // join it.
            if (endOnStart && i == t)
                continue;
            // A drill is compared with leads and not with other members, since a zero weight is
            // not transitive: a chain of tiny steps could otherwise merge drills that lie apart.
            for (const int32_t l : leads)
                if (CentreDistance(cx[size_t(i)], cy[size_t(i)], cx[size_t(l)], cy[size_t(l)], m_dXYRatio) == 0) {
                    lead[size_t(i)] = l;
                    break;
                }
            if (lead[size_t(i)] == i)
                leads.push_back(i);
        }
        r = end;
    }

    pointOf.assign(size_t(n), -1);
    std::vector<int32_t> count;
    for (int32_t i = 0; i < n; ++i) {
        // A lead never comes after its members in entries order, so its point number is already
        // set when they ask for it.
        const int32_t l = lead[size_t(i)];
        if (pointOf[size_t(l)] < 0) {
            pointOf[size_t(l)] = int32_t(count.size());
            count.push_back(0);
        }
        pointOf[size_t(i)] = pointOf[size_t(l)];
        ++count[size_t(pointOf[size_t(i)])];
    }
    const int32_t m = int32_t(count.size());
    // Running sums of the counts: points with 1, 3 and 2 members give 0, 1, 4, 6.
    first.assign(size_t(m) + 1, 0);
    for (int32_t k = 0; k < m; ++k)
        first[size_t(k) + 1] = first[size_t(k)] + count[size_t(k)];
    members.assign(size_t(n), 0);
    // Next free slot of each point. Filling in ascending i leaves the members of a point in
    // entries order.
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (int32_t i = 0; i < n; ++i)
        members[size_t(fill[size_t(pointOf[size_t(i)])]++)] = i;
    const auto begin = [&](int32_t k) { return members.begin() + first[size_t(k)]; };
    const auto end = [&](int32_t k) { return members.begin() + first[size_t(k) + 1]; };
    const int32_t ps = pointOf[size_t(s)];
    // Moves s to the front and shifts the members before it by one: 2, 5, 7 with s = 5 becomes 5,
    // 2, 7. The second rotation sends t to the back the same way, so 3, 6, 8 with t = 6 becomes 3,
    // 8, 6.
    const auto atS = std::find(begin(ps), end(ps), s);
    std::rotate(begin(ps), atS, atS + 1);
    const int32_t pt = pointOf[size_t(t)];
    const auto atT = std::find(begin(pt), end(pt), t);
    std::rotate(atT, atT + 1, end(pt));
}

// The path over points (x, y) from s to t: a nearest-neighbour path for up
// to five points, else a tour from it, walked from s.
bool CDrillStore::orderPoints(TDrillCell &cell, const std::vector<double> &x, const std::vector<double> &y, int32_t s,
                              int32_t t, std::vector<int32_t> &path)
{
    const int32_t n = int32_t(x.size());
    path.clear();
    if (n == 2) {
        path = {s, t};
        return true;
    }
    // The full table grows with the square of the number of points, so larger cells work from a
    // selected list of pairs.
    if (n > nExactPairLimit)
        return orderLargeCell(cell, x, y, s, t, path);

    // All pairs, numbered row by row; {s, t} costs 1 so the tour keeps them
    // together.
    const int64_t m = int64_t(n) * (n - 1) / 2;
    std::vector<int32_t> weights(static_cast<size_t>(m));
    std::vector<int32_t> pairs;
    if (n > 5)
        pairs.resize(size_t(2 * m));
    const int32_t lo = std::min(s, t);
    const int32_t hi = std::max(s, t);
    int64_t k = 0;
    for (int32_t i = 0; i < n - 1; ++i)
        for (int32_t j = i + 1; j < n; ++j, ++k) {
            weights[size_t(k)] = (i == lo && j == hi)
                                     ? 1
                                     : CentreDistance(x[size_t(i)], y[size_t(i)], x[size_t(j)], y[size_t(j)],
                                                      m_dXYRatio);
            if (n > 5) {
                pairs[size_t(2 * k)] = i;
                pairs[size_t(2 * k + 1)] = j;
            }
        }
    const auto weight = [&](int32_t i, int32_t j) {
        if (i > j)
            std::swap(i, j);
        // Position of a pair with i < j in the row-by-row table. For 5 points, {1, 3} gives 4 - 1
        // + 3 - 1 = 5, after the four pairs of row 0 and {1, 2}.
        return weights[size_t(int64_t(i) * (n - 1) - int64_t(i) * (i + 1) / 2 + j - 1)];
    };

    // The end point is held back, so the greedy walk cannot use it up before the last step.
    std::vector<int32_t> rest;
    for (int32_t i = 0; i < n; ++i)
        if (i != s && i != t)
            rest.push_back(i);
    path.push_back(s);
    while (!rest.empty()) {
        const int32_t last = path.back();
        size_t best = 0;
        for (size_t r = 1; r < rest.size(); ++r)
            if (weight(last, rest[r]) < weight(last, rest[best]))
                best = r;
        path.push_back(rest[best]);
        // Erasing keeps the rest in ascending order, so the strict comparison above picks the
        // lowest position among equals.
        rest.erase(rest.begin() + long(best));
    }
    path.push_back(t);
    if (n <= 5)
        return true;

    cell.nTourPairs = m;
    cell.nMaxDrillPairs = n - 1;
    std::vector<int32_t> cycle(static_cast<size_t>(n));
    double length = 0;
    const TLkOptions options = tourOptions(n, s, t);
    // The greedy path serves as the first tour. No fallback is needed because the list holds each
    // pair, and a nonzero result counts as failure.
    if (LinKernighanTour(n, m, pairs.data(), weights.data(), cycle.data(), &length, path.data(), nullptr, &options)
        != 0)
        return false;
    return walkCycle(cycle, s, t, path);
}

// The walk from s through the returned cycle: forward when t comes just
// before s, else backward, so a kept {s, t} pair puts t last.
bool CDrillStore::walkCycle(const std::vector<int32_t> &cycle, int32_t s, int32_t t, std::vector<int32_t> &path)
{
    const int32_t n = int32_t(cycle.size());
    const int32_t k = int32_t(std::find(cycle.begin(), cycle.end(), s) - cycle.begin());
    if (k == n)
        return false;
    // In the cycle 4 0 2 1 3 with s = 0 and t = 4, t comes just before s and the walk goes
    // forward: 0 2 1 3 4. With t = 2 it goes backward: 0 4 3 1 2.
    const bool forward = cycle[size_t((k + n - 1) % n)] == t;
    path.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        path[size_t(i)] = forward ? cycle[size_t((k + i) % n)] : cycle[size_t((k - i + n) % n)];
    return true;
}

TLkOptions CDrillStore::tourOptions(int32_t points, int32_t s, int32_t t) const
{
    TLkOptions options;
    options.nKickWork = int64_t(m_dKickWorkPerPoint * points);
    // What a small job gets beyond the work per point stops once half of
    // it brought nothing.
    options.nKickPatience = std::max(int64_t(fTourKickWorkPerPoint * points), options.nKickWork / 2);
    // Names the two ends as the pair to keep together, which walkCycle relies on to put t last.
    options.nKeepA = s;
    options.nKeepB = t;
    return options;
}

// A cell too large for all pairs: the tour gets each drill's nearest drills
// and asks for any other length exactly; the nearest-neighbour path finds
// its next drill through a spatial index.
bool CDrillStore::orderLargeCell(TDrillCell &cell, const std::vector<double> &cx, const std::vector<double> &cy,
                                 int32_t s, int32_t t, std::vector<int32_t> &path)
{
    const int32_t n = int32_t(cx.size());
    const double r = double(ToSingle(m_dXYRatio));
    const auto point = [&](int32_t i) {
        // Scaled so that plain distance orders drills like the pair weight.
        const double x = r * cx[size_t(i)];
        // The tree needs comparable coordinates, so a non-finite one is indexed as 0. The weight
        // still uses the real value and comes out as INT32_MAX.
        return TPoint(std::isfinite(x) ? x : 0.0, std::isfinite(cy[size_t(i)]) ? cy[size_t(i)] : 0.0);
    };
    const auto weight = [&](int32_t i, int32_t j) {
        return CentreDistance(cx[size_t(i)], cy[size_t(i)], cx[size_t(j)], cy[size_t(j)], m_dXYRatio);
    };

    std::vector<TIndexValue> values;
    values.reserve(size_t(n));
    // values[i] belongs to position i. The path search below removes drills from its index through
    // this array, and a removal must match both point and number.
    for (int32_t i = 0; i < n; ++i)
        values.emplace_back(point(i), i);

    std::vector<uint64_t> keys;
    {
        const TIndex all(values.begin(), values.end());
        const TBox box = all.bounds();
        std::vector<TIndexValue> near;
        keys.reserve(size_t(n) * kCandidateNeighbours);
        for (int32_t i = 0; i < n; ++i) {
            near.clear();
            // One more than needed, because the query point is itself in the tree and is skipped
            // below.
            all.query(bgi::nearest(point(i), unsigned(kCandidateNeighbours + 1)), std::back_inserter(near));
            int32_t taken = 0;
            // And the nearest few in each quadrant, so that clusters keep
            // pairs between them.
            const size_t nearest = near.size();
            const TPoint at = point(i);
            for (int q = 0; q < 4; ++q) {
                // Bit 0 of q selects the left side and bit 1 the lower side, with the drill at the
                // inner corner. For q = 1 the box runs from the left edge to the drill and from
                // the drill up to the top edge.
                const TPoint lo(q & 1 ? box.min_corner().get<0>() : at.get<0>(),
                                q & 2 ? box.min_corner().get<1>() : at.get<1>());
                const TPoint hi(q & 1 ? at.get<0>() : box.max_corner().get<0>(),
                                q & 2 ? at.get<1>() : box.max_corner().get<1>());
                all.query(bgi::intersects(TBox(lo, hi)) && bgi::nearest(at, unsigned(kQuadrantNeighbours + 1)),
                          std::back_inserter(near));
            }
            for (size_t k = 0; k < near.size(); ++k) {
                const int32_t j = near[k].second;
                // The limit on taken applies to the plain nearest results, which come first in
                // near; the quadrant results after them are added regardless.
                if (j == i || (k < nearest && taken == kCandidateNeighbours))
                    continue;
                if (k < nearest)
                    ++taken;
                const uint32_t a = uint32_t(std::min(i, j));
                const uint32_t b = uint32_t(std::max(i, j));
                if ((a == uint32_t(std::min(s, t)) && b == uint32_t(std::max(s, t))))
                    continue;
                // The smaller position goes in the upper half, so {7, 3} and {3, 7} give the same
                // key and the duplicate falls out after sorting. The pair {s, t} is left out
                // because it gets its own slot with length 1.
                keys.push_back(uint64_t(a) << 32 | b);
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    {
        // A drill among many coincident ones can be the nearest of thousands;
        // its list would make every scan of the tour that long. Pairs are
        // kept shortest first while both drills have fewer than twice the
        // neighbour count.
        // Weight above, position below: sorted, equal weights keep their
        // pair order.
        std::vector<uint64_t> rank(keys.size());
        for (size_t k = 0; k < keys.size(); ++k)
            rank[k] = uint64_t(uint32_t(weight(int32_t(keys[k] >> 32), int32_t(keys[k] & 0xffffffffu)))) << 32 | k;
        std::sort(rank.begin(), rank.end());
        std::vector<int32_t> degree(static_cast<size_t>(n), 0);
        std::vector<char> keep(keys.size(), 0);
        for (const uint64_t r : rank) {
            const size_t k = size_t(r & 0xffffffffu);
            const int32_t a = int32_t(keys[k] >> 32);
            const int32_t b = int32_t(keys[k] & 0xffffffffu);
            // Both drills need room, so a pair of a crowded drill can be dropped even when the
            // other one has few.
            if (degree[size_t(a)] < 2 * kCandidateNeighbours && degree[size_t(b)] < 2 * kCandidateNeighbours) {
                ++degree[size_t(a)];
                ++degree[size_t(b)];
                keep[k] = 1;
            }
        }
        size_t out = 0;
        // Compacts in place: out never passes k, and the keys stay sorted.
        for (size_t k = 0; k < keys.size(); ++k)
            if (keep[k])
                keys[out++] = keys[k];
        keys.resize(out);
        cell.nMaxDrillPairs = 0;
        for (int32_t d : degree)
            cell.nMaxDrillPairs = std::max(cell.nMaxDrillPairs, d);
    }
    // Slot 0 is reserved for {s, t}; key k goes to slot k + 1.
    const int64_t m = int64_t(keys.size()) + 1;
    std::vector<int32_t> pairs(static_cast<size_t>(2 * m));
    std::vector<int32_t> lengths(static_cast<size_t>(m));
    pairs[0] = std::min(s, t);
    pairs[1] = std::max(s, t);
    lengths[0] = 1;
    for (size_t k = 0; k < keys.size(); ++k) {
        const int32_t a = int32_t(keys[k] >> 32);
        const int32_t b = int32_t(keys[k] & 0xffffffffu);
        pairs[2 * (k + 1)] = a;
        pairs[2 * (k + 1) + 1] = b;
        lengths[k + 1] = weight(a, b);
    }
    // Swapping with an empty vector releases the memory before the path search, which clear would
    // not promise.
    std::vector<uint64_t>().swap(keys);

    // Nearest-neighbour path: the smallest weight to the last drill, the
    // lowest position among equals.
    {
        std::vector<TIndexValue> open;
        open.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            if (i != s && i != t)
                open.push_back(values[size_t(i)]);
        TIndex index(open.begin(), open.end());
        std::vector<TIndexValue>().swap(open);
        std::vector<TIndexValue> near;
        path.clear();
        path.reserve(size_t(n));
        path.push_back(s);
        while (!index.empty()) {
            const int32_t last = path.back();
            // The tree ranks by exact distance while the path compares rounded weights with the
            // lowest position winning, so a small batch may hide an equal drill. The batch grows
            // until that is ruled out or the bound is reached.
            unsigned want = 8;
            for (;;) {
                near.clear();
                index.query(bgi::nearest(point(last), want), std::back_inserter(near));
                int32_t best = -1;
                int32_t bestWeight = 0;
                int32_t farthest = 0;
                // Rounding can put a drill outside the batch one step below the farthest, so a
                // margin of 1 is kept. With a best weight of 100, a farthest of 102 settles the
                // choice, while 101 asks for twice as many.
                for (const TIndexValue &v : near) {
                    const int32_t w = weight(last, v.second);
                    farthest = std::max(farthest, w);
                    if (best < 0 || w < bestWeight || (w == bestWeight && v.second < best)) {
                        best = v.second;
                        bestWeight = w;
                    }
                }
                // Every drill not returned lies at least as far as the
                // farthest one returned; ties beyond it are looked at up to
                // a bound, so a crowd of coincident drills stays linear.
                if (near.size() < want || farthest > bestWeight + 1 || bestWeight == INT32_MAX
                    || want >= kMaxTieQuery) {
                    path.push_back(best);
                    // Visited drills leave the index, so later queries return open drills and the
                    // loop ends when none is left.
                    index.remove(values[size_t(best)]);
                    break;
                }
                want *= 2;
            }
        }
        path.push_back(t);
    }

    cell.nTourPairs = m;
    std::vector<double> xy(2 * size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        xy[2 * size_t(i)] = cx[size_t(i)];
        xy[2 * size_t(i) + 1] = cy[size_t(i)];
    }
    // The context points into xy, and both must live until the tour returns.
    TFallbackContext context{xy.data(), m_dXYRatio};
    TLkLengthFallback fallback;
    fallback.pfnLength = fallbackLength;
    fallback.pContext = &context;
    std::vector<int32_t> cycle(static_cast<size_t>(n));
    double length = 0;
    const TLkOptions options = tourOptions(n, s, t);
    if (LinKernighanTour(n, m, pairs.data(), lengths.data(), cycle.data(), &length, path.data(), &fallback, &options)
        != 0)
        return false;
    return walkCycle(cycle, s, t, path);
}

// Walks the final order and lets each larger drill begin near the end of its predecessor. The
// centres that decided the order are not revisited.
void CDrillStore::OrientDrills(const TDrillEntry &start)
{
    double prev[2] = {double(start.fCenterX), double(start.fCenterY)};
    for (int32_t index : vecOrder) {
        CDrill &drill = *vecEntries[size_t(index)].pDrill;
        if (drill.vertices.empty()) {
            prev[0] = 0;
            prev[1] = 0;
            continue;
        }
        const TDrillRect &rect = drill.GetOutsideRect(false);
        // A drill of at most 5 in both directions stays as it is. Through the negated tests an
        // extent that is NaN counts as small too.
        const bool small = !(rect.fMaxX - rect.fMinX > 5) && !(rect.fMaxY - rect.fMinY > 5);
        if (!small) {
            if (drill.IsClosed()) {
                // A closed drill can begin at any of its vertices; an open one has just two
                // candidates, its ends.
                const int k = drill.FindNearestVertex(prev);
                if (k != 0)
                    drill.RotateStart(k);
            } else {
                const TDrillVertex &first = *drill.vertices.front();
                const TDrillVertex &last = *drill.vertices.back();
                const double df = (first.x - prev[0]) * (first.x - prev[0]) + (first.y - prev[1]) * (first.y - prev[1]);
                const double dl = (last.x - prev[0]) * (last.x - prev[0]) + (last.y - prev[1]) * (last.y - prev[1]);
                // Squared distances suffice for the comparison, and a tie keeps the direction.
                if (df > dl)
                    drill.Reverse();
            }
        }
        // Read after the drill was turned, so it is the vertex where the drill now ends.
        prev[0] = drill.vertices.back()->x;
        prev[1] = drill.vertices.back()->y;
    }
}

// Builds the windows, then the path through them, then a position per ordered drill. The result is
// accepted only if CheckSplitPlan confirms it, and a false return leaves no usable plan.
bool CDrillStore::PlanSplit()
{
    splitPlan.positions.clear();
    // Times of drills the estimate did not reach count as 0.
    if (vecTimes.size() < vecEntries.size())
        vecTimes.resize(vecEntries.size(), 0.0f);
    splitPlan.BuildWindows(*this, ToSingle(m_para.fScannerSizeX), ToSingle(m_para.fScannerSizeY));
    if (!splitPlan.BuildPath())
        return false;
    // The travel between windows is divided by this speed.
    if (!(std::isfinite(m_para.fFlyProcDesVel) && ToSingle(m_para.fFlyProcDesVel) > 0.0f))
        return false;
    splitPlan.AssignPositions(*this, m_para.fFlyProcDesVel);
    return CheckSplitPlan();
}

// positions runs parallel to vecOrder: element i is the scanner position for the i-th drill of the
// order. Each drill's centre has to lie within one scanner size of it along both axes.
bool CDrillStore::CheckSplitPlan() const
{
    if (splitPlan.positions.size() != vecOrder.size())
        return false;
    const float sizeX = ToSingle(m_para.fScannerSizeX);
    const float sizeY = ToSingle(m_para.fScannerSizeY);
    for (size_t i = 0; i < vecOrder.size(); ++i) {
        const TDrillEntry &e = vecEntries[size_t(vecOrder[i])];
        const TSplitPoint &p = splitPlan.positions[i];
        // Written so that a NaN position fails.
        if (!(std::fabs(e.fCenterX - p.x) <= sizeX && std::fabs(e.fCenterY - p.y) <= sizeY))
            return false;
    }
    return true;
}

} // namespace NS_ORV_OFS2
