// Hatch rows against a reference: the same contours the hatch pass fills,
// and the same scan rows, clipped by Clipper in one execution (open rows
// against the region by the even-odd rule). Rows that touch an island or the
// border at a vertex or a tangent point are where a touch counted as one
// crossing used to leave the rest of the row empty.

#include "entities/EntityContours.h"
#include "entities/EntityFlatten.h"
#include "entities/HatchGeneration.h"
#include "entities/KEntityBarcode.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "entities/KHatchGenerator.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kScale = 1e6; // Clipper units per mm
// Pieces closer than this are one line: a laser does not see the gap.
constexpr double kJoin = 1e-4;
// Rows along a horizontal edge lie on the boundary, where the clip gives
// nothing: there the fill must lie between the clips just below and above.
constexpr double kBeside = 1e-5;

struct Piece
{
    double a;
    double b;
};
using Row = std::vector<Piece>;

Row merged(Row row, double join)
{
    for (Piece &p : row)
        if (p.a > p.b)
            std::swap(p.a, p.b);
    std::sort(row.begin(), row.end(), [](const Piece &l, const Piece &r) { return l.a < r.a; });
    Row out;
    for (const Piece &p : row) {
        if (!out.empty() && p.a - out.back().b < join)
            out.back().b = std::max(out.back().b, p.b);
        else
            out.push_back(p);
    }
    return out;
}

double length(const Row &row)
{
    double sum = 0;
    for (const Piece &p : row)
        sum += p.b - p.a;
    return sum;
}

Row intersected(const Row &l, const Row &r)
{
    Row out;
    for (const Piece &p : l)
        for (const Piece &q : r) {
            const double a = std::max(p.a, q.a), b = std::min(p.b, q.b);
            if (b > a)
                out.push_back({a, b});
        }
    return out;
}

QPointF turned(const QPointF &p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
}

// The contours a scan pass fills, prepared as the pass prepares them.
std::vector<HatchContour> passContours(const QList<KEntityHandle> &boundaries)
{
    const HatchLoops loops = buildHatchContours(flattenEntities(boundaries), 0, KEntityHatch::hatchTolerance);
    QList<KEntityHandle> loopEntities;
    offsetPolylinesToEntities(loops.outer, loopEntities, 0);
    offsetPolylinesToEntities(loops.islands, loopEntities, 0);
    std::vector<HatchContour> contours;
    entitiesToContours(loopEntities, contours);
    return contours;
}

// The pieces of every row at the given heights, in the frame turned by
// -angle, from one Clipper execution.
std::map<ClipperLib::cInt, Row> clipRows(const std::vector<HatchContour> &contours, double angle,
                                         const std::vector<double> &ys)
{
    ClipperLib::Paths region;
    double minX = 1e300, maxX = -1e300;
    for (const HatchContour &c : contours) {
        ClipperLib::Path path;
        for (const QPointF &p0 : c.points) {
            const QPointF p = turned(p0, -angle);
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            path.push_back({ClipperLib::cInt(std::llround(p.x() * kScale)),
                            ClipperLib::cInt(std::llround(p.y() * kScale))});
        }
        region.push_back(path);
    }
    ClipperLib::Paths rows;
    for (double y : ys) {
        const ClipperLib::cInt cy = std::llround(y * kScale);
        rows.push_back({{ClipperLib::cInt(std::llround((minX - 1) * kScale)), cy},
                        {ClipperLib::cInt(std::llround((maxX + 1) * kScale)), cy}});
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(region, ClipperLib::ptClip, true);
    clipper.AddPaths(rows, ClipperLib::ptSubject, false);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths pieces;
    ClipperLib::OpenPathsFromPolyTree(tree, pieces);
    std::map<ClipperLib::cInt, Row> out;
    for (const ClipperLib::Path &p : pieces)
        out[p.front().Y].push_back({double(p.front().X) / kScale, double(p.back().X) / kScale});
    return out;
}

// The rows a pass scans, in the turned frame: the global scan centres them
// in the extent, the bow scan takes whole multiples of the spacing.
std::vector<double> scanRows(const std::vector<HatchContour> &contours, double angle, double spacing, bool bow)
{
    double minY = 1e300, maxY = -1e300;
    for (const HatchContour &c : contours)
        for (const QPointF &p : c.points) {
            minY = std::min(minY, turned(p, -angle).y());
            maxY = std::max(maxY, turned(p, -angle).y());
        }
    std::vector<double> ys;
    if (bow) {
        for (double j = std::ceil(minY / spacing); j * spacing <= maxY; ++j)
            ys.push_back(j * spacing);
        return ys;
    }
    const double y0 = minY + std::fmod(maxY - minY, spacing) / 2;
    for (long long k = 0;; ++k) {
        const double y = y0 + double(k) * spacing;
        if (k > 0 && y > maxY - 9.7e-5)
            break;
        ys.push_back(y);
    }
    return ys;
}

bool alongAnEdge(const std::vector<HatchContour> &contours, double angle, double y)
{
    for (const HatchContour &c : contours)
        for (size_t i = 0; i < c.points.size(); ++i) {
            const QPointF p = turned(c.points[i], -angle), q = turned(c.points[(i + 1) % c.points.size()], -angle);
            if (std::fabs(p.y() - y) < kBeside / 10 && std::fabs(q.y() - y) < kBeside / 10
                && std::fabs(p.x() - q.x()) > 1e-9)
                return true;
        }
    return false;
}

void leaves(const KEntityHandle &e, QList<KEntityHandle> &out)
{
    if (e->isContainer()) {
        for (const KEntityHandle &c : e->flattenChildren())
            leaves(c, out);
    } else {
        out.append(e);
    }
}

// The scan pieces of the pass's line entities by row: two-point lines, or
// for the bow pass the segments of its zigzags that lie on a row.
std::map<ClipperLib::cInt, Row> madeRows(const QList<KEntityHandle> &lines, double angle,
                                         const std::vector<double> &ys)
{
    std::map<ClipperLib::cInt, Row> out;
    QList<KEntityHandle> all;
    for (const KEntityHandle &e : lines)
        leaves(e, all);
    for (const KEntityHandle &e : all) {
        const std::vector<QPointF> points = e->toPoints(0.001);
        for (size_t i = 1; i < points.size(); ++i) {
            const QPointF p = turned(points[i - 1], -angle), q = turned(points[i], -angle);
            if (std::fabs(p.y() - q.y()) > 1e-7)
                continue;
            const auto row = std::find_if(ys.begin(), ys.end(), [&](double y) { return std::fabs(y - p.y()) < 1e-7; });
            if (row == ys.end())
                continue; // along the outline between rows
            out[std::llround(*row * kScale)].push_back({p.x(), q.x()});
        }
    }
    return out;
}

struct Fill
{
    const char *name;
    QList<KEntityHandle> boundaries;
    int type = KHatchParam::OneWay;
    double spacing = 0.5;
    double angle = 0;
};

KEntityHandle polygon(const std::vector<QPointF> &points)
{
    QList<KPolylineVertex> v;
    for (const QPointF &p : points)
        v.append({p.x(), p.y(), 0});
    v.append(v.first());
    return KEntityHandle(new KEntityPolyline(v));
}

KEntityHandle circle(double x, double y, double r)
{
    return KEntityHandle(new KEntityCircle(x, y, r, 0, false));
}

KEntityHandle rectangle(double x1, double y1, double x2, double y2)
{
    return polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

// Compares every row of the lines with the reference clip of the contours.
void expectRowsMatchTheClip(const std::vector<HatchContour> &contours, const QList<KEntityHandle> &lines,
                            double angle, double spacing, bool bow)
{
    // The bow scan moves outline vertices that lie on a row 0.005 mm off it,
    // which moves the crossings of shallow edges by 0.005 mm over their slope.
    const double tolerance = bow ? 0.1 : 1e-5;
    const double join = bow ? 0.1 : kJoin;
    const std::vector<double> ys = scanRows(contours, angle, spacing, bow);
    ASSERT_GT(ys.size(), 10u);
    std::vector<double> all;
    for (double y : ys)
        all.insert(all.end(), {y - kBeside, y, y + kBeside});
    std::map<ClipperLib::cInt, Row> clip = clipRows(contours, angle, all);
    std::map<ClipperLib::cInt, Row> made = madeRows(lines, angle, ys);
    int compared = 0;
    for (double y : ys) {
        SCOPED_TRACE("row y = " + std::to_string(y));
        const Row ours = merged(made[std::llround(y * kScale)], join);
        if (alongAnEdge(contours, angle, y)) {
            const Row below = merged(clip[std::llround((y - kBeside) * kScale)], join);
            const Row above = merged(clip[std::llround((y + kBeside) * kScale)], join);
            const Row both = intersected(below, above);
            EXPECT_NEAR(length(intersected(both, ours)), length(both), std::max(0.01, tolerance)) << "a stripe is missing";
            const double outside = length(ours) - length(intersected(ours, below)) - length(intersected(ours, above))
                + length(intersected(ours, both));
            EXPECT_LT(outside, std::max(0.01, tolerance)) << "lines outside the region";
            continue;
        }
        const Row expected = merged(clip[std::llround(y * kScale)], join);
        ++compared;
        ASSERT_EQ(ours.size(), expected.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].a, expected[i].a, tolerance) << "piece " << i;
            EXPECT_NEAR(ours[i].b, expected[i].b, tolerance) << "piece " << i;
        }
    }
    EXPECT_GT(compared, 5);
}

} // namespace

// Fills whose holes and vertices lie exactly on rows, through the hatch
// entity's own generation, row by row against the clip.
TEST(HatchClipReference, RowsThatTouchAtVerticesMatchTheClip)
{
    const QList<KEntityHandle> plate{rectangle(0, 0, 40, 30), circle(12, 15, 6)};
    const QList<KEntityHandle> twoHoles{rectangle(0, 0, 40, 30), circle(12, 15, 6), circle(30, 12, 3)};
    const QList<KEntityHandle> diamondHole{rectangle(0, 0, 40, 30), polygon({{12, 9}, {18, 15}, {12, 21}, {6, 15}})};
    const KEntityHandle diamond = polygon({{20, 0}, {40, 15}, {20, 30}, {0, 15}});
    const Fill fills[] = {
        {"circle tangent to rows y = 9 and y = 21", plate},
        {"two holes, tangent rows shared", twoHoles},
        {"two holes at 0.1", twoHoles, KHatchParam::OneWay, 0.1},
        {"two-way", twoHoles, KHatchParam::TwoWay},
        {"scan-line kind", twoHoles, KHatchParam::ScanLines},
        {"bow", twoHoles, KHatchParam::Bow},
        {"bow off the 0.001 grid", twoHoles, KHatchParam::Bow, 0.25},
        {"diamond hole, vertices on rows", diamondHole},
        {"diamond, vertices on rows", {diamond}},
        {"diamond, bow", {diamond}, KHatchParam::Bow},
        {"a contour that starts and ends at its peak, bow",
         {polygon({{34, 20}, {29, 35}, {13, 33}, {4, 20}, {15, 11}, {26, 10}})}, KHatchParam::Bow},
        {"hole touching the left border", {rectangle(0, 0, 40, 30), polygon({{0, 10}, {6, 5}, {12, 10}, {6, 15}})}},
        {"hole touching the bottom border", {rectangle(0, 0, 40, 30), circle(20, 6, 6)}},
        {"holes touching each other", {rectangle(0, 0, 40, 30), circle(10, 15, 5), circle(20, 15, 5)}},
        {"islands touching at a corner", {rectangle(0, 0, 40, 30), rectangle(5, 5, 15, 15), rectangle(15, 15, 25, 25)}},
        {"vertical rows", twoHoles, KHatchParam::OneWay, 0.5, M_PI / 2},
    };
    for (const Fill &f : fills) {
        SCOPED_TRACE(f.name);
        KEntityHatch hatch(f.boundaries);
        KHatchParam p;
        p.enable = true;
        p.type = f.type;
        p.distance = f.spacing;
        p.angle = f.angle;
        ASSERT_TRUE(hatch.setHatchParam(0, p));
        hatch.generateHatchLines();
        const QList<KEntityHandle> lines = hatch.hatchLines();
        ASSERT_FALSE(lines.isEmpty());
        expectRowsMatchTheClip(passContours(f.boundaries), lines, f.angle, f.spacing, f.type == KHatchParam::Bow);
    }
}

// A 40 x 30 plate with a hole of radius 6: the rows tangent to the hole run
// the whole width.
TEST(HatchClipReference, TangentRowsRunTheWholeWidth)
{
    KEntityHatch hatch({rectangle(0, 0, 40, 30), circle(12, 15, 6)});
    KHatchParam p;
    p.enable = true;
    p.distance = 0.5;
    ASSERT_TRUE(hatch.setHatchParam(0, p));
    hatch.generateHatchLines();
    std::map<ClipperLib::cInt, Row> rows = madeRows(hatch.hatchLines(), 0, {9, 21});
    for (double y : {9.0, 21.0}) {
        SCOPED_TRACE(y);
        const Row row = merged(rows[std::llround(y * kScale)], kJoin);
        ASSERT_EQ(row.size(), 1u);
        EXPECT_NEAR(row[0].a, 0, 1e-9);
        EXPECT_NEAR(row[0].b, 40, 1e-9);
    }
}

// A code's fill: modules touching at corners and rows along module edges.
TEST(HatchClipReference, CodeFillsMatchTheClip)
{
    KBarcodeParams params;
    params.text = QStringLiteral("HATCH ROWS");
    // 21 modules of 1 mm: rows at whole millimetres run along module edges.
    params.width = 21;
    params.height = 21;
    params.cx = 10.5;
    params.cy = 10.5;
    for (const double spacing : {0.5, 0.25}) {
        SCOPED_TRACE(spacing);
        KEntityBarcode code(params);
        ASSERT_FALSE(code.isEncodingFailed());
        KHatchParam p;
        p.enable = true;
        p.distance = spacing;
        ASSERT_TRUE(code.setHatchParam(0, p));
        code.updateHatch();
        expectRowsMatchTheClip(passContours(code.outlines()), code.hatchLines(), 0, spacing, false);
    }
}
