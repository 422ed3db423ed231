/*
 * Checks how apertures, points and Gerber files become entities: the layer number they get, the
 * outline a flash gives and the bulges of a path's arcs. Direct tests of flashEntity() and
 * pathEntity() build their input with aperture() and point(), so no file syntax is involved. Other
 * checks send Gerber text or a fixture through the reader and then call entities(). Outlines are
 * compared by expectVertices() as lists of x, y and bulge.
 */
#include "entities/KEntityCircle.h"
#include "tests/documents/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ImportTest;

namespace {

// The number is fixed at 10, as these tests depend on type and sizes alone. Modifiers stand in the
// order of a Gerber definition: {2, 4, 45} is a polygon of outer diameter 2 with 4 corners, turned
// by 45 degrees.
KAperture aperture(int type, QVector<double> modifiers)
{
    KAperture a;
    a.number = 10;
    a.type = type;
    a.modifiers = modifiers;
    return a;
}

// The kind describes the step that ends at this point, not the one that leaves it. The centre is
// an absolute position and defaults to the origin, so arcs on the unit circle can leave it out.
KTracePoint point(double x, double y, int kind = KTracePoint::Straight, double cx = 0, double cy = 0)
{
    KTracePoint p;
    p.x = x;
    p.y = y;
    p.kind = kind;
    p.centreX = cx;
    p.centreY = cy;
    return p;
}

void expectVertices(const QList<KPolylineVertex> &actual, const QList<KPolylineVertex> &expected, const char *what)
{
    // A wrong size ends this helper but not the calling test, because ASSERT returns only from the
    // function it stands in. It also keeps the loop from indexing past the end.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " vertex " << i;
        // The tolerance is wider here because expected bulges are written with six decimals.
        EXPECT_NEAR(actual[i].bulge, expected[i].bulge, 1e-6) << what << " vertex " << i;
    }
}

QList<int> layersOf(const QList<KEntityHandle> &entities)
{
    QList<int> layers;
    for (const KEntityHandle &e : entities)
        layers.append(e->layer());
    return layers;
}

} // namespace

TEST(GerberEntities, LayersByGerberLayerName)
{
    // One move and one draw, so each use adds one entity. The draw needs no G01 because a move
    // comes before it.
    const QByteArray draw = "X0Y0D02*X1D01*";
    const Gerber plain = readGerber(draw + draw);
    EXPECT_EQ(layersOf(plain.entities()), QList<int>({1, 1}));

    // The number follows the name, not the place in the file: TOP is 1 again although it is
    // declared anew in a second image.
    const Gerber named = readGerber("%LNTOP*%" + draw + "%LNBOTTOM*%" + draw + "%INSECOND*%%LNTOP*%" + draw);
    EXPECT_EQ(layersOf(named.entities()), QList<int>({1, 2, 1}));

    // Declared layers without traces take no number.
    const Gerber declared = readGerber("%LNA*%%LNB*%%LNC*%" + draw);
    EXPECT_EQ(layersOf(declared.entities()), QList<int>({1}));

    QByteArray many;
    for (int i = 1; i <= 21; ++i)
        many += "%LNL" + QByteArray::number(i) + "*%" + draw;
    QList<int> expected;
    // L1 to L19 take layers 1 to 19, while L20 and L21 find no number left and go to layer 1.
    for (int i = 1; i <= 19; ++i)
        expected.append(i);
    expected << 1 << 1;
    EXPECT_EQ(layersOf(readGerber(many).entities()), expected);
}

TEST(GerberEntities, FlashOutlines)
{
    const auto circle = GerberFileInterface::flashEntity(aperture(KAperture::Circle, {0.6}), 1, 2)
                            .dynamicCast<KEntityCircle>();
    ASSERT_TRUE(circle);
    EXPECT_DOUBLE_EQ(circle->radius(), 0.3);
    EXPECT_EQ(circle->centre(), QPointF(1, 2));
    EXPECT_FALSE(circle->clockwiseDirection());

    // Outlines run counter-clockwise from the lower left and repeat their first vertex to close.
    expectVertices(verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Rectangle, {2, 1}), 0, 0)),
                   {{-1, -0.5, 0}, {1, -0.5, 0}, {1, 0.5, 0}, {-1, 0.5, 0}, {-1, -0.5, 0}}, "rectangle");
    // The half circles sit on the short sides. For 2 x 1 the straight parts end at x = -0.5 and
    // 0.5, and caps of radius 0.5 reach out to -1 and 1. For 1 x 2 the caps are at the bottom and
    // the top.
    expectVertices(verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Obround, {2, 1}), 0, 0)),
                   {{-0.5, -0.5, 0}, {0.5, -0.5, 1}, {0.5, 0.5, 0}, {-0.5, 0.5, 1}, {-0.5, -0.5, 0}},
                   "obround 2 x 1");
    expectVertices(verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Obround, {1, 2}), 0, 0)),
                   {{-0.5, -0.5, 1}, {0.5, -0.5, 0}, {0.5, 0.5, 1}, {-0.5, 0.5, 0}, {-0.5, -0.5, 0}},
                   "obround 1 x 2");

    const QList<KPolylineVertex> polygon
        = verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Polygon, {2, 4, 45}), 0, 0));
    ASSERT_EQ(polygon.size(), 5);
    // Corner k = 4 lies at 405 degrees, the same direction as k = 0 at 45, so the loop covers the
    // closing vertex too.
    for (int k = 0; k < 5; ++k) {
        const double a = (45 + 90 * k) * M_PI / 180;
        EXPECT_NEAR(polygon[k].x, std::cos(a), 1e-12);
        EXPECT_NEAR(polygon[k].y, std::sin(a), 1e-12);
    }
    // Without a rotation the first corner lies on the positive X axis.
    EXPECT_EQ(verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Polygon, {2, 6}), 0, 0)).first().x, 1);

    // Sizes missing or not positive give nothing, silently.
    VarnokTest::MessageCapture log;
    const KAperture nothing[] = {
        aperture(KAperture::Circle, {}),       aperture(KAperture::Circle, {0}),
        aperture(KAperture::Rectangle, {1}),   aperture(KAperture::Rectangle, {1, -1}),
        aperture(KAperture::Obround, {0, 1}),  aperture(KAperture::Polygon, {2}),
        aperture(KAperture::Polygon, {-2, 4}),
    };
    for (const KAperture &a : nothing)
        EXPECT_FALSE(GerberFileInterface::flashEntity(a, 0, 0)) << a.type;
    EXPECT_TRUE(log.texts().isEmpty());
}

TEST(GerberEntities, UnsupportedFlashesAreReported)
{
    VarnokTest::MessageCapture log;
    EXPECT_FALSE(GerberFileInterface::flashEntity(aperture(KAperture::Macro, {1}), 0, 0));
    EXPECT_TRUE(log.contains("unsupported aperture type: 5"));
    EXPECT_FALSE(GerberFileInterface::flashEntity(aperture(KAperture::Other, {1}), 0, 0));
    EXPECT_TRUE(log.contains("unsupported aperture type: 0"));

    // Vertex counts outside 3 to 1000, a thousand million among them.
    const double counts[] = {0.5, 2.9, 1001, 1e9};
    const char *texts[] = {"0", "2", "1001", "1000000000"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(GerberFileInterface::flashEntity(aperture(KAperture::Polygon, {2, counts[i]}), 0, 0));
        EXPECT_TRUE(log.contains(QStringLiteral("unsupported polygon vertex count: ") + texts[i])) << texts[i];
    }
    // The upper limit itself is accepted: 1000 corners and the closing vertex.
    EXPECT_EQ(verticesOf(GerberFileInterface::flashEntity(aperture(KAperture::Polygon, {2, 1000}), 0, 0)).size(),
              1001);

    // Through a file: the flash of a huge polygon gives nothing.
    const Gerber huge = readGerber("%ADD10P,1X1000000000*%D10*X0Y0D03*");
    // Reading succeeds, since the count is judged only when entities are made.
    ASSERT_TRUE(huge.ok);
    EXPECT_TRUE(huge.entities().isEmpty());
}

TEST(GerberEntities, PathsWithArcBulges)
{
    // A bulge is the tangent of a quarter of the arc's angle and belongs to the vertex where the
    // arc starts. For 90 degrees it is tan(22.5) = 0.414214.
    expectVertices(
        verticesOf(GerberFileInterface::pathEntity({point(1, 0), point(0, 1, KTracePoint::CounterClockwise)})),
        {{1, 0, 0.414214}, {0, 1, 0}}, "counter-clockwise quarter");
    // The same two points taken clockwise span 270 degrees: tan(67.5) = 2.414214, with a minus
    // sign for the direction.
    expectVertices(verticesOf(GerberFileInterface::pathEntity({point(1, 0), point(0, 1, KTracePoint::Clockwise)})),
                   {{1, 0, -2.414214}, {0, 1, 0}}, "clockwise three quarters");
    expectVertices(
        verticesOf(GerberFileInterface::pathEntity({point(0, 0), point(2, 0), point(2, 2, KTracePoint::Clockwise, 2, 1)})),
        {{0, 0, 0}, {2, 0, -1}, {2, 2, 0}}, "straight then half circle");

    // An arc back to its start is a full circle, in its direction.
    expectVertices(
        verticesOf(GerberFileInterface::pathEntity({point(1, 0), point(1, 0, KTracePoint::CounterClockwise, 0, 0)})),
        {{1, 0, 1}, {-1, 0, 1}, {1, 0, 0}}, "full circle");
    // One bulge cannot hold a full circle, as tan(90) is not finite. The circle is therefore split
    // at the point opposite its start into two halves of bulge 1 or -1.
    expectVertices(verticesOf(GerberFileInterface::pathEntity({point(1, 0), point(1, 0, KTracePoint::Clockwise, 0, 0)})),
                   {{1, 0, -1}, {-1, 0, -1}, {1, 0, 0}}, "full circle clockwise");
    // The centre lies on the start, so no circle exists and a straight step of zero length
    // remains.
    expectVertices(
        verticesOf(GerberFileInterface::pathEntity({point(1, 0), point(1, 0, KTracePoint::CounterClockwise, 1, 0)})),
        {{1, 0, 0}, {1, 0, 0}}, "no radius");
}

TEST(GerberEntities, FullCirclesFromFiles)
{
    // With four decimals 10000 is 1 mm. The arc starts at (1, 0), and I-10000 puts its centre at
    // the origin.
    const QByteArray head = "%FSLAX24Y24*%%MOMM*%X10000Y0D02*";
    // Only in multi-quadrant mode, G75, is an arc back to its start a full circle. In single
    // quadrant mode it has no length, which leaves two equal vertices.
    const struct
    {
        const char *body;
        QList<KPolylineVertex> vertices;
    } cases[] = {
        {"G75*G03X10000Y0I-10000J0D01*", {{1, 0, 1}, {-1, 0, 1}, {1, 0, 0}}},
        {"G75*G02X10000Y0I-10000J0D01*", {{1, 0, -1}, {-1, 0, -1}, {1, 0, 0}}},
        {"G03X10000Y0I-10000J0D01*", {{1, 0, 0}, {1, 0, 0}}}, // single quadrant by default
        {"G74*G03X10000Y0I-10000J0D01*", {{1, 0, 0}, {1, 0, 0}}},
    };
    for (const auto &c : cases) {
        const Gerber g = readGerber(head + c.body);
        ASSERT_TRUE(g.ok) << c.body;
        const QList<KEntityHandle> entities = g.entities();
        ASSERT_EQ(entities.size(), 1) << c.body;
        expectVertices(verticesOf(entities[0]), c.vertices, c.body);
    }
    const Gerber circle = readGerber(head + "G75*G03X10000Y0I-10000J0D01*");
    const KEntityHandle ring = circle.entities().value(0);
    EXPECT_TRUE(ring->isClosed());
    EXPECT_NEAR(ring->minX(), -1, 1e-9);
    // Both vertices of the ring have y = 0, so a top of 1 shows that the box follows the arcs and
    // not just the vertices.
    EXPECT_NEAR(ring->maxY(), 1, 1e-9);
}

TEST(GerberEntities, ApertureMacroTestFile)
{
    VARNOK_REQUIRE_SHARED();
    VarnokTest::MessageCapture log;
    const Gerber g = readGerberFile(copyFixture("am-test/am-test.gbx", "am-test.gbr"));
    ASSERT_TRUE(g.ok);
    const QList<KEntityHandle> entities = g.entities();
    // The outline and nine round dots. The macro flashes add no entity and show up only in the
    // message count below.
    ASSERT_EQ(entities.size(), 10);

    // The outline: the move before the first G54 leaves a zero-length first step.
    expectVertices(verticesOf(entities[0]),
                   {{0, 0, 0}, {0, 0, 0}, {254, 0, 0}, {254, 254, 0}, {0, 254, 0}, {0, 0, 0}}, "outline");
    for (int i = 1; i <= 9; ++i) {
        const auto dot = entities[i].dynamicCast<KEntityCircle>();
        ASSERT_TRUE(dot) << i;
        EXPECT_NEAR(dot->radius(), 0.8255, 1e-12);
        // Dots 1 to 8 form a row 25.4 mm apart, from x = 50.8 to 228.6. The ninth stands above the
        // last of them.
        const QPointF expected = i < 9 ? QPointF(25.4 * (i + 1), 127) : QPointF(228.6, 157.48);
        EXPECT_NEAR(dot->centre().x(), expected.x(), 1e-9) << i;
        EXPECT_NEAR(dot->centre().y(), expected.y(), 1e-9) << i;
        EXPECT_EQ(dot->layer(), 1);
    }
    EXPECT_EQ(log.count("unsupported aperture type: 5"), 9);
    EXPECT_EQ(g.data().apertures.size(), 10);
}
