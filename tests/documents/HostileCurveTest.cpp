// Job-file curves with hostile numbers (huge bulges, radii, sweeps and axis
// ratios) through every geometric operation of their entity: each returns
// within its time limit and without a large allocation.

#include "VarnokTest.h"
#include "documents/EntityCodec.h"
#include "entities/CutPathConversions.h"
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityPolyline.h"
#include "tests/entities/TestViewPort.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Peak resident memory of this process in kB since the last reset.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Operation
{
    const char *name;
    std::function<void(const KEntityHandle &)> run;
};

// The entity painted on a 200 x 200 canvas, the origin in the middle.
QImage paintOn(const KEntityHandle &e, double factor)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    TestViewPort::instance()->setFactor(factor);
    TestViewPort::instance()->setOffset(QPointF(100, 100));
    QPainter painter(&image);
    painter.setTransform(QTransform(factor, 0, 0, -factor, 100, 100));
    e->paint(&painter);
    return image;
}

const std::vector<Operation> &operations()
{
    static const std::vector<Operation> ops = {
        {"toPoints(0.01)", [](const KEntityHandle &e) { e->toPoints(0.01); }},
        {"toPoints(0.001)", [](const KEntityHandle &e) { e->toPoints(0.001); }},
        {"toPoints(1e-9)", [](const KEntityHandle &e) { e->toPoints(1e-9); }},
        {"flatten", [](const KEntityHandle &e) { flattenEntity(e); }},
        {"translated", [](const KEntityHandle &e) { e->translated(1, 2)->toPoints(0.01); }},
        {"clone", [](const KEntityHandle &e) { e->clone(); }},
        {"reversed", [](const KEntityHandle &e) { e->reversed()->toPoints(0.01); }},
        {"scaled(2,-1)", [](const KEntityHandle &e) { e->scaled(QPointF(0, 0), 2, -1)->toPoints(0.01); }},
        {"scaled(-3,-3)", [](const KEntityHandle &e) { e->scaled(QPointF(5, 5), -3, -3)->toPoints(0.01); }},
        {"rotated", [](const KEntityHandle &e) { e->rotated(QPointF(1, 1), 33)->toPoints(0.01); }},
        {"sheared", [](const KEntityHandle &e) { e->sheared(QPointF(0, 0), 0.5, 0)->toPoints(0.01); }},
        {"nearestPoint", [](const KEntityHandle &e) { e->nearestPoint(QPointF(1, 1)); }},
        {"toCutPath", [](const KEntityHandle &e) { e->toCutPath(0.001); }},
        {"buildCutPath", [](const KEntityHandle &e) { e->buildCutPath(0.001); }},
        {"paint", [](const KEntityHandle &e) { paintOn(e, 10); }},
        {"paint(1e-3)", [](const KEntityHandle &e) { paintOn(e, 1e-3); }},
        {"paint(1e6)", [](const KEntityHandle &e) { paintOn(e, 1e6); }},
        {"jobFile", [](const KEntityHandle &e) { entityFromJson(entityToJson(e)); }},
    };
    return ops;
}

// Job-file entities; "many" stands for a small file of 300 such bulges.
const char *const hostileInputs[] = {
    // Bulges of a nearly full turn on a short chord: radii of 1e11 to 1e14.
    R"({"d":[0,0,-1e14,3.45,0,0],"t":2})",
    R"({"d":[0,0,0,true,0,0.5,3.453755402888341,null,-300000000000,0,null,0,0,0,0],"s":70657,"t":2})",
    R"({"d":[0,0,-1e12,3.45,0,0],"t":2})",
    R"({"d":[0,0,-1e15,3.45,0,0],"t":2})",
    R"({"d":[0,0,1e308,3.45,0,0,1e-308,1e-308,-1e308,0,0,0],"t":2})",
    R"({"d":[1e308,-1e308,1,-1e308,1e308,-1,1e308,1e308,0.5],"t":2})",
    "many",
    // Arcs: huge radius, huge sweep, both, and a radius of almost nothing.
    R"({"d":[0,0,1e15,0,6],"t":4})",
    R"({"d":[0,0,10,0,1e15],"t":4})",
    R"({"d":[0,0,10,0,1e8],"t":4})",
    R"({"d":[0,0,1e300,-1e300,1e300],"t":4})",
    R"({"d":[0,0,1e-300,0,3],"t":4})",
    R"({"d":[1e308,1e308,1e308,0,1e308],"t":4})",
    // Circles.
    R"({"d":[0,0,1e15,0,7],"t":5})",
    R"({"d":[0,0,1e308,1e15,-1],"t":5})",
    R"({"d":[-1e300,1e300,1e-300,0,1],"t":5})",
    // Ellipses: huge axes, huge ratio, huge parameter ranges.
    R"({"d":[0,0,1e12,0,1e6,0,6.28],"t":6})",
    R"({"d":[0,0,1e9,0,0.5,0,6.28],"t":6})",
    R"({"d":[0,0,10,0,0.5,0,1e7],"t":6})",
    R"({"d":[0,0,10,0,0.5,0,1e15],"t":6})",
    R"({"d":[0,0,1e300,1e300,1e300,-1e300,1e300],"t":6})",
    R"({"d":[0,0,1e-300,0,1e300,0,6],"t":6})",
    R"({"d":[0,0,3,4,-1e15,1e15,-1e15],"t":6})",
    // Splines: cubics with far control points.
    R"({"d":[0,0,0,2,1e15,1e15,3,-1e15,1e15,3,3.45,0],"t":3})",
    R"({"d":[0,1e300,-1e300,2,1e308,1e308,3,-1e308,-1e308,3,1e300,1e300,1,0,0],"t":3})",
    // Rounded rectangles with huge corners.
    R"({"d":[0,0,10,10,1e15,0,0,0],"t":12})",
    R"({"d":[0,0,1e300,1e-300,1e300,2,1,1e15],"t":12})",
};

KEntityHandle hostileEntity(const char *text)
{
    if (QByteArray(text) == "many") {
        QList<KPolylineVertex> many;
        for (int i = 0; i <= 300; ++i)
            many.append({3.45 * i, 0.0, -1e12});
        return KEntityHandle(new KEntityPolyline(many));
    }
    return entityFromJson(QJsonDocument::fromJson(text).object());
}

class HostileCurveEntity : public testing::TestWithParam<const char *>
{
};

} // namespace

TEST_P(HostileCurveEntity, EveryOperationReturnsQuicklyWithBoundedMemory)
{
    const KEntityHandle e = hostileEntity(GetParam());
    ASSERT_TRUE(e);
    // Limits for a sanitizer build; before the samplers were bounded these
    // inputs took up to 30 s and 3 GB.
    const double timeLimitMs = 1000;
    const long memoryLimitKb = 200 * 1024;
    for (const Operation &op : operations()) {
        resetPeak();
        const long before = peakKb();
        const double start = VarnokTest::threadCpuMs();
        op.run(e);
        const double ms = VarnokTest::threadCpuMs() - start;
        const long grown = peakKb() - before;
        EXPECT_LT(ms, timeLimitMs) << op.name;
        EXPECT_LT(grown, memoryLimitKb) << op.name;
    }
}

INSTANTIATE_TEST_SUITE_P(JobFile, HostileCurveEntity, testing::ValuesIn(hostileInputs));

TEST(HostileCurve, ArcsOfOneOutlineShareOnePointBudget)
{
    QList<KPolylineVertex> hostile, plain;
    for (int i = 0; i <= 40; ++i) {
        hostile.append({3.45 * i, 0.0, -1e12});
        plain.append({10.0 * i, 0.0, i % 2 ? 0.7 : -0.3});
    }
    const KEntityPolyline h(hostile);
    EXPECT_LE(h.toPoints(0.001).size(), std::size_t(maxOutlineArcPoints + 2 * 40 + 1));
    EXPECT_LE(cutPathToPoints(h.toCutPath(0.001), 0.001).size(), std::size_t(maxOutlineArcPoints + 3 * 40 + 1));

    // Ordinary arcs are sampled as they always were.
    const KEntityPolyline p(plain);
    std::vector<QPointF> expected{QPointF(0, 0)};
    for (int i = 0; i < 40; ++i) {
        const KArcGeometry a = bulgeToArc(10.0 * i, 0, 10.0 * (i + 1), 0, plain[i].bulge);
        const QPolygonF arc = arcToPolygon(a.cx, a.cy, a.radius, a.startAngle, a.endAngle, 0.001);
        expected.insert(expected.end(), arc.begin() + 1, arc.end());
    }
    EXPECT_EQ(p.toPoints(0.001), expected);
}

TEST(HostileCurve, PaintingShowsTheVisibleStretchOfAHugeArc)
{
    // A bulge of -1e14 on (0,0)-(3.45,0): a circle of radius 8.6e13 that
    // leaves both ends along the x axis and misses the chord between them.
    const KEntityHandle e = entityFromJson(QJsonDocument::fromJson(R"({"d":[0,0,-1e14,3.45,0,0],"t":2})").object());
    ASSERT_TRUE(e);
    const double factor = 10;
    const QImage image = paintOn(e, factor);
    auto litAt = [&](double x) {
        const int px = int(std::lround(factor * x + 100));
        for (int py = 98; py <= 102; ++py)
            if (image.pixel(px, py) != qRgb(0, 0, 0))
                return true;
        return false;
    };
    for (double x : {-9.0, -5.0, -1.0, 5.0, 9.0})
        EXPECT_TRUE(litAt(x)) << x;
    for (double x : {0.8, 1.7, 2.6})
        EXPECT_FALSE(litAt(x)) << x;
}
