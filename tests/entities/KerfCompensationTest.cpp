/*
 * Checks how cut paths are shifted sideways by the width of the cut. Each test builds an entity,
 * stores a signed distance under the user value "cs" and asks for the path, either freshly built
 * with buildCutPath() or kept by the entity with cutPath(). The result is compared with sizes
 * worked out by hand or with the offset that the Clipper library computes for the same outline.
 * The last tests cover an offset that cannot be made, open lines, and the setter that derives "cs"
 * from the shared user settings.
 */
#include "entities/CutPathConversions.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "settings/KUserSetting.h"
#include "tests/support/VarnokTest.h"

#include <QLineF>
#include <clipper.hpp>
#include <cmath>
#include <gtest/gtest.h>

namespace {
using V = QList<KPolylineVertex>;
KEntityHandle poly(const V &v)
{
    return KEntityHandle(new KEntityPolyline(v));
}
KEntityHandle square(double side, bool clockwise)
{
    // The outline is closed by repeating the first corner, and that still holds after the list is
    // reversed.
    V v{{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}, {0, 0, 0}};
    if (clockwise)
        std::reverse(v.begin(), v.end());
    return poly(v);
}
void setCs(const KEntityHandle &e, double v)
{
    // The sign of "v" picks the direction: positive makes a closed outline larger, negative makes
    // it smaller.
    e->setUserValue("cs", QVariantMap{{"t", 0}, {"v", v}});
}
double distanceToPolyline(const QPointF &p, const std::vector<QPointF> &poly)
{
    double best = 1e300;
    for (size_t i = 1; i < poly.size(); ++i) {
        const QPointF a = poly[i - 1], d = poly[i] - a;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        double u = len2 > 0 ? ((p - a).x() * d.x() + (p - a).y() * d.y()) / len2 : 0;
        // Clamping keeps the nearest point on the segment. From (12, 0) to the segment (0, 0)-(10,
        // 0), u is 1.2 and becomes 1, giving a distance of 2 and not 0.
        u = std::max(0.0, std::min(1.0, u));
        best = std::min(best, QLineF(p, a + u * d).length());
    }
    return best;
}
// Clipper's round offset of the polygonised outline, as a closed point list.
std::vector<QPointF> clipperOffset(const std::vector<QPointF> &outline, double v)
{
    // Clipper works on integers, so lengths are multiplied by a million; the offset and the arc
    // tolerance must be scaled alike.
    const double scale = 1e6;
    ClipperLib::Path path;
    for (const QPointF &p : outline)
        path.push_back({ClipperLib::cInt(std::llround(p.x() * scale)), ClipperLib::cInt(std::llround(p.y() * scale))});
    ClipperLib::ClipperOffset co(2.0, 0.0005 * scale);
    co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    co.Execute(out, v * scale);
    std::vector<QPointF> pts;
    // If the offset vanishes or splits into several outlines, the empty list makes the caller's
    // assertion fail.
    if (out.size() != 1)
        return pts;
    for (const ClipperLib::IntPoint &p : out[0])
        pts.emplace_back(p.X / scale, p.Y / scale);
    // Clipper does not repeat the first point, and without it the distance check would miss the
    // closing side.
    pts.push_back(pts.front());
    return pts;
}
} // namespace

TEST(KerfCompensation, CirclesGrowAndShrinkInEitherDirection)
{
    for (bool cw : {false, true}) {
        for (double v : {0.1, -0.1}) {
            KEntityHandle c(new KEntityCircle(1, 2, 10, 0.5, cw));
            setCs(c, v);
            const KCutPath &p = c->cutPath();
            ASSERT_EQ(p.size(), 1);
            EXPECT_NEAR(p.segments.front().radius(), 10 + v, 1e-12);
            // Equality, not a bit test: no further flag may be set.
            EXPECT_EQ(p.segments.front().flags, KPathSegment::Arc | KPathSegment::Compensated);
            EXPECT_FALSE(c->compensationFailed());
        }
    }
}

TEST(KerfCompensation, SquaresGrowForAPositiveValueWhateverTheirDirection)
{
    for (bool cw : {false, true}) {
        KEntityHandle sq = square(10, cw);
        setCs(sq, 1);
        const KCutPath p = sq->buildCutPath(0.001);
        ASSERT_FALSE(p.isEmpty());
        const QRectF box = cutPathBoundingRect(p);
        EXPECT_NEAR(box.left(), -1, 1e-6) << cw;
        EXPECT_NEAR(box.right(), 11, 1e-6) << cw;
        EXPECT_NEAR(box.top(), -1, 1e-6) << cw;
        EXPECT_NEAR(box.bottom(), 11, 1e-6) << cw;
        for (const KPathSegment &s : p.segments)
            EXPECT_TRUE(s.flags & KPathSegment::Compensated);
        // Every straight side lies 1 mm outside the drawn one.
        for (const KPathSegment &s : p.segments) {
            // Growing a square rounds its corners with arcs, and only the straight sides have a
            // fixed distance.
            if (s.isArc())
                continue;
            const QPointF m = (s.startPoint() + s.endPoint()) / 2;
            // The largest of the four values is the distance beyond the nearest side: for (5, -1)
            // they are -5, -5, 1 and -11, which gives 1.
            const double outside = std::max({-m.x(), m.x() - 10, -m.y(), m.y() - 10});
            EXPECT_NEAR(outside, 1, 1e-6);
        }
        setCs(sq, -1);
        const QRectF inner = cutPathBoundingRect(sq->buildCutPath(0.001));
        EXPECT_NEAR(inner.left(), 1, 1e-6);
        EXPECT_NEAR(inner.right(), 9, 1e-6);
    }
}

TEST(KerfCompensation, MatchesClipperOnMixedOutlines)
{
    // The outlines combine curved sides in both directions, a notch with an inward corner, a half
    // circle and a clockwise square.
    const QList<KEntityHandle> shapes = {
        poly({{0, 0, 0}, {20, 0, 0.3}, {20, 10, 0}, {12, 10, 0}, {10, 4, 0}, {8, 10, 0}, {0, 10, -0.2}, {0, 0, 0}}),
        poly({{0, 0, 0}, {30, 0, 1}, {30, 10, 0}, {0, 10, 0}, {0, 0, 0}}),
        square(7, true),
    };
    for (const KEntityHandle &shape : shapes) {
        for (double v : {0.5, -0.4}) {
            setCs(shape, v);
            const KCutPath path = shape->buildCutPath(0.001);
            ASSERT_FALSE(shape->compensationFailed());
            const std::vector<QPointF> got = cutPathToPoints(path, 0.0005);
            const std::vector<QPointF> want = clipperOffset(shape->toPoints(0.0005), v);
            ASSERT_FALSE(want.empty());
            // Both directions are measured, because a result that lacks part of the outline would
            // still lie close to the wanted one.
            double worst = 0;
            for (const QPointF &p : got)
                worst = std::max(worst, distanceToPolyline(p, want));
            for (const QPointF &p : want)
                worst = std::max(worst, distanceToPolyline(p, got));
            EXPECT_LT(worst, 0.005) << "v=" << v;
        }
    }
}

TEST(KerfCompensation, FailureKeepsTheSettingAndMarksTheEntity)
{
    VarnokTest::MessageCapture log;
    // Moving each side of a unit square inwards by 1 leaves no area, so this offset cannot
    // succeed.
    KEntityHandle sq = square(1, false);
    setCs(sq, -1);
    const KCutPath built = sq->buildCutPath(0.001);
    EXPECT_EQ(built.size(), 4) << "cut as drawn";
    EXPECT_TRUE(sq->compensationFailed());
    EXPECT_TRUE(sq->hasUserValue("cs"));
    const KCutPath &cached = sq->cutPath();
    EXPECT_EQ(cached.size(), 4);
    EXPECT_TRUE(sq->hasUserValue("cs")) << "the operator's compensation is kept";
    EXPECT_TRUE(sq->compensationFailed());
    const auto msgs = log.messages();
    EXPECT_TRUE(std::any_of(msgs.begin(), msgs.end(), [](const VarnokTest::LoggedMessage &m) {
        return m.type == QtWarningMsg && m.text.contains(QStringLiteral("补偿失败"));
    }));
    // The mark is not stored with the job.
    QJsonObject o;
    sq->extToJson(o);
    // QJsonObject returns its keys sorted, so the list can be compared as a whole.
    EXPECT_EQ(o.keys(), (QStringList{"cs", "s", "sp"}));
    // Success clears the mark.
    setCs(sq, 0.2);
    // cutPath() keeps its result, so the flag is set to have it built anew with the changed value.
    sq->setFlag(KEntity::CutPathDirty);
    sq->cutPath();
    EXPECT_FALSE(sq->compensationFailed());
}

TEST(KerfCompensation, OpenOutlinesAndTheSetter)
{
    KEntityHandle open(new KEntityLine(0, 0, 10, 0));
    setCs(open, 1);
    // An open line has no inside, so the value is ignored and the path starts where it was drawn.
    EXPECT_EQ(open->buildCutPath(0.001).segments.front().startPoint(), QPointF(0, 0));
    EXPECT_EQ(open->buildCompensatedCutPath(0.05).segments.front().startPoint(), QPointF(0, 0));
    KUserSetting *s = KUserSetting::instance();
    s->setExpandOrReduce(true);
    s->setCompensateExpand(0.0005);
    KEntityHandle e = square(10, false);
    setCs(e, 3);
    // An amount of 0.0005 counts as none: switching on then removes even the value 3 stored
    // before.
    e->setCompensation(true);
    EXPECT_FALSE(e->hasUserValue("cs"));
    s->setExpandOrReduce(false);
    s->setCompensateReduce(0.2);
    s->setCompensateType(4);
    e->setCompensation(true);
    // The setting holds a positive amount, and the choice to reduce turns it into -0.2.
    EXPECT_EQ(e->userValue("cs").toMap().value("v").toDouble(), -0.2);
    EXPECT_EQ(e->userValue("cs").toMap().value("t").toInt(), 4);
    e->setCompensation(false);
    EXPECT_FALSE(e->hasUserValue("cs"));

    KEntityHandle sq = square(10, false);
    setCs(sq, 1);
    EXPECT_NEAR(cutPathBoundingRect(sq->buildCompensatedCutPath(0.05)).left(), -1, 1e-6);
}
