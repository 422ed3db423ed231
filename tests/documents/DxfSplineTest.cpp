// Splines read through the B-spline kernel, end to end: ezdxf-written
// drawings compared with ezdxf's own evaluation, and the splines the kernel
// cannot take as they are.

#include "DxfTestSupport.h"

#include "entities/KEntitySpline.h"
#include "settings/KUserSetting.h"

using namespace DxfTest;

namespace {

// Checks the splines from both sides: curves that ezdxf wrote are compared with its own flattening
// of them, and hand-written records cover what is refused or repaired. This helper builds those
// records and takes the counts from its lists, so a wrong knot count in a test is a real mismatch
// and not just a false number in the header. Path element counts serve to tell cubic pieces from
// straight segments.
QByteArray splineRecord(int degree, const QList<double> &knots, const QList<QPointF> &points,
                        const QList<QPointF> &fitPoints = {})
{
    QByteArray r = "0\nSPLINE\n8\n0\n70\n8\n71\n" + QByteArray::number(degree) + "\n72\n"
        + QByteArray::number(knots.size()) + "\n73\n" + QByteArray::number(points.size()) + "\n74\n"
        + QByteArray::number(fitPoints.size()) + "\n";
    // Seventeen digits bring a double back unchanged. The points use the default six, so they
    // should be short numbers.
    for (double k : knots)
        r += "40\n" + QByteArray::number(k, 'g', 17) + "\n";
    for (const QPointF &p : points)
        r += "10\n" + QByteArray::number(p.x()) + "\n20\n" + QByteArray::number(p.y()) + "\n30\n0\n";
    for (const QPointF &p : fitPoints)
        r += "11\n" + QByteArray::number(p.x()) + "\n21\n" + QByteArray::number(p.y()) + "\n31\n0\n";
    return r;
}

// With the knots 0, 0, 0, 0, 1, 1, 1, 1 these four points make a single cubic piece, which is the
// valid spline the refused ones are followed by.
QList<QPointF> square()
{
    return {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
}

} // namespace

TEST(DxfSpline, MatchesEzdxfByDegree)
{
    // The script writes the drawing and prints, in the same order, each spline's control points
    // and its flattened outline. The indexes below follow that order: a single cubic, then degrees
    // 2, 3, 5 and 1.
    const QJsonArray expected = pythonJson(R"(
doc = ezdxf.new('R2010')
msp = doc.modelspace()
cubic = msp.add_open_spline([(0, 0), (1, 2), (3, 2), (4, 0)], degree=3)
cubic.dxf.flags = 8
cubic.knots = [0, 0, 0, 0, 1, 1, 1, 1]
msp.add_open_spline([(0, 0), (1, 3), (2, -1), (4, 2), (6, 0)], degree=2)
msp.add_open_spline([(0, 0), (1, 3), (2, -1), (4, 2), (6, 0), (7, 4), (9, 1), (10, 3)], degree=3)
msp.add_open_spline([(0, 0), (1, 3), (2, -1), (4, 2), (6, 0), (7, 4), (9, 1), (10, 3)], degree=5)
msp.add_open_spline([(0, 0), (1, 3), (2, -1), (4, 2)], degree=1)
doc.saveas('splines.dxf')
print(json.dumps([{'control': [[v[0], v[1]] for v in s.control_points],
                   'points': [[v.x, v.y] for v in s.construction_tool().flattening(1e-4)]}
                  for s in msp]))
)").toArray();
    ASSERT_EQ(expected.size(), 5);
    const Reading r = readFile(VarnokTest::workDir() + QStringLiteral("/splines.dxf"));
    ASSERT_EQ(r.entities.size(), 5);
    for (const KEntityHandle &e : r.entities)
        ASSERT_EQ(e->type(), KEntity::Spline);

    // One cubic piece whose control points are the file's control polygon.
    const QPainterPath cubic = r.entities[0].staticCast<KEntitySpline>()->path();
    // QPainterPath stores a move as one element and a cubic as three, so one piece has four. With
    // clamped knots and four control points these are the control points themselves, hence the
    // exact comparison.
    ASSERT_EQ(cubic.elementCount(), 4);
    const QJsonArray polygon = expected[0].toObject().value(QStringLiteral("control")).toArray();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cubic.elementAt(i).x, polygon[i].toArray()[0].toDouble()) << i;
        EXPECT_EQ(cubic.elementAt(i).y, polygon[i].toArray()[1].toDouble()) << i;
    }
    EXPECT_TRUE(cubic.elementAt(1).isCurveTo());

    // Quadratic (3 pieces), cubic (5 pieces), degree 5 (flattened) and straight.
    const double tolerance = KUserSetting::instance()->splineToPolylineTol();
    // One bound for each spline in file order. Degree 5 gets the user's flattening tolerance on
    // top, and the 1e-4 added in the loop covers ezdxf's own flattening distance.
    const double bounds[] = {1e-6, 1e-4, 1e-4, tolerance + 1e-4, 1e-9};
    for (int i = 0; i < 5; ++i) {
        const std::vector<QPointF> theirs = pointsOf(expected[i].toObject().value(QStringLiteral("points")));
        const std::vector<QPointF> ours = r.entities[i]->toPoints(1e-5);
        EXPECT_LT(hausdorff(ours, theirs), bounds[i] + 1e-4) << i;
        // The outline distance ignores direction, so the two ends are compared separately. A
        // reversed curve would fail here.
        EXPECT_LT(distance(ours.front(), theirs.front()), 1e-9) << i;
        EXPECT_LT(distance(ours.back(), theirs.back()), 1e-9) << i;
    }
    const QPainterPath quadratic = r.entities[1].staticCast<KEntitySpline>()->path();
    // Five control points at degree 2 give 5 - 2 = 3 pieces, each raised to a cubic of three
    // elements, plus the opening move: 10.
    EXPECT_EQ(quadratic.elementCount(), 1 + 3 * 3);
    const QPainterPath straight = r.entities[4].staticCast<KEntitySpline>()->path();
    EXPECT_EQ(straight.elementCount(), 4);
    // Three straight segments and a move also make four elements, the same as one cubic. The
    // element type settles which it is.
    EXPECT_TRUE(straight.elementAt(3).isLineTo());

    // Degree 5 gives straight segments only, within the tolerance of the curve.
    const QPainterPath fifth = r.entities[3].staticCast<KEntitySpline>()->path();
    // Joining the eight control points would give exactly 8 elements, so a larger number shows
    // that the curve was flattened and not its control polygon.
    EXPECT_GT(fifth.elementCount(), 8);
    for (int i = 1; i < fifth.elementCount(); ++i)
        EXPECT_TRUE(fifth.elementAt(i).isLineTo());
}

TEST(DxfSpline, SplinesTheKernelCannotTakeGiveNothing)
{
    QList<double> manyKnots;
    for (int i = 0; i < 10001; ++i)
        manyKnots << i;
    struct Case
    {
        const char *name;
        QByteArray record;
        const char *message; // expected in the log, or null
        QtMsgType level;
    };
    // A valid spline needs points + degree + 1 knots. The first row has 6 where 4 + 3 + 1 = 8 are
    // needed. The degree 4 and degree 0 rows have matching counts, 9 and 5, so only the degree can
    // be the reason for the refusal.
    const Case cases[] = {
        {"knot count", splineRecord(3, {0, 0, 0, 1, 1, 1}, square()),
         "invalid spline: degree 3, 4 control points, 6 knots", QtDebugMsg},
        {"degree not below the points", splineRecord(4, {0, 0, 0, 0, 0, 1, 1, 1, 1}, square()),
         "invalid spline: degree 4, 4 control points, 9 knots", QtDebugMsg},
        {"degree 0", splineRecord(0, {0, 0.25, 0.5, 0.75, 1}, square()),
         "invalid spline: degree 0, 4 control points, 5 knots", QtDebugMsg},
        {"too many knots", splineRecord(3, manyKnots, square()), "knots over size 10001", QtWarningMsg},
        {"no control points", splineRecord(3, {0, 0, 0, 0, 1, 1, 1, 1}, {}), "control points list empty",
         QtDebugMsg},
    };
    for (const Case &c : cases) {
        // A new capture for each row keeps the messages of earlier rows out of the search.
        VarnokTest::MessageCapture capture;
        // The next spline is whole: nothing of the refused one stays behind.
        const Reading r = readContent(entitiesSection(c.record + splineRecord(3, {0, 0, 0, 0, 1, 1, 1, 1}, square())));
        ASSERT_EQ(r.entities.size(), 1) << c.name;
        EXPECT_EQ(r.entities[0].staticCast<KEntitySpline>()->path().elementCount(), 4) << c.name;
        if (c.message) {
            bool found = false;
            // Text and level must match in the same message. Other messages may be logged beside
            // it.
            for (const VarnokTest::LoggedMessage &m : capture.messages())
                found = found || (m.text == QLatin1String(c.message) && m.type == c.level);
            EXPECT_TRUE(found) << c.name << ": " << qPrintable(capture.texts().join(QLatin1Char('|')));
        } else {
            EXPECT_TRUE(capture.messages().isEmpty()) << c.name;
        }
    }
}

TEST(DxfSpline, KnotVectorsTheKernelRefusesKeepTheGeneratedOnes)
{
    // Decreasing inner knots of a clamped vector: the clamped layout's own
    // knots are used, so the spline still runs from the first to the last
    // control point.
    const QList<QPointF> points = {{0, 0}, {1, 2}, {3, 2}, {4, 0}, {5, 1}, {6, 0}};
    // Ten knots are right for six points at degree 3 (6 + 3 + 1), so only the order of 0.7 and 0.3
    // is wrong. Unlike a wrong count, this does not cost the spline.
    const Reading r = readContent(entitiesSection(splineRecord(3, {0, 0, 0, 0, 0.7, 0.3, 1, 1, 1, 1}, points)));
    ASSERT_EQ(r.entities.size(), 1);
    const std::vector<QPointF> outline = r.entities[0]->toPoints(1e-4);
    // Only the ends are checked, since clamped knots tie them to the first and last control points
    // whatever the inner knots are.
    EXPECT_LT(distance(outline.front(), QPointF(0, 0)), 1e-9);
    EXPECT_LT(distance(outline.back(), QPointF(6, 0)), 1e-9);
}
