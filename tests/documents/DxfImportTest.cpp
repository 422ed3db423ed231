// The dxflib receiver: layer numbers and the order entities reach the
// document, the geometry rules of each kind, block inserts and their limit,
// paper space, codecs, and what dxflib is protected from.

#include "DxfTestSupport.h"

#include "documents/DxflibInput.h"
#include "documents/KDocumentManager.h"
#include "entities/KEntityPolyline.h"

#include <QTextCodec>

#include <cmath>

using namespace DxfTest;

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_SANITIZED_BUILD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_SANITIZED_BUILD
#endif
#endif

namespace {

// Small DXF texts joined from the helpers below, and drawings written by ezdxf, go through
// KDxfImport, and the entities that reach the KDocument are compared with values written out in
// each test. readContent and readFile do a whole run: set the codec, read, commit, then take the
// sorted entities. Tests that need a fixed layer map or no document at all drive KDxfImport
// themselves in that same order. The helpers return complete pairs of group code and value lines,
// each ending in a line feed, so records can be joined with +.
constexpr double Deg = 0.017453292519943295;

// Coordinates go through QByteArray::number with its default six significant digits, so test
// values must be short. The extra pairs land between the layer and the coordinates and need their
// own closing line feed.
QByteArray line(double x1, double y1, double x2, double y2, const QByteArray &layer = "0",
                const QByteArray &extra = QByteArray())
{
    return "0\nLINE\n8\n" + layer + "\n" + extra + "10\n" + QByteArray::number(x1) + "\n20\n"
        + QByteArray::number(y1) + "\n11\n" + QByteArray::number(x2) + "\n21\n" + QByteArray::number(y2) + "\n";
}

// The members are whole records placed between the BLOCK header and ENDBLK. The point (bx, by) is
// the base point, the spot of the block that lands on the insert's position.
QByteArray block(const QByteArray &name, double bx, double by, const QByteArray &members)
{
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + QByteArray::number(bx) + "\n20\n"
        + QByteArray::number(by) + "\n30\n0\n" + members + "0\nENDBLK\n8\n0\n";
}

// The extra pairs come last and carry the optional parts: 41 and 42 scale, 50 rotation in degrees,
// 70 and 71 columns and rows, 44 and 45 their spacing, 210 to 230 the extrusion.
QByteArray insert(const QByteArray &name, double x, double y, const QByteArray &extra = QByteArray())
{
    return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n" + QByteArray::number(x) + "\n20\n" + QByteArray::number(y)
        + "\n" + extra;
}

// BLOCKS comes before ENTITIES, so each block definition has been read by the time an insert in
// the entities refers to it.
QByteArray drawing(const QByteArray &blocks, const QByteArray &entities)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n" + entitiesSection(entities);
}

// An index past the end gives an empty list, so callers check the entity count before they index
// the numbers.
QList<double> lineParams(const Reading &r, int i)
{
    return i < r.entities.size() ? r.entities[i]->params() : QList<double>();
}

} // namespace

TEST(DxfImport, LayersNumberedByFirstUseCommittedInByteOrder)
{
    // The start x of each line is its index in the loop, which lets the checks below tell the
    // lines apart whatever order they arrive in.
    python(R"(
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for i, layer in enumerate(['B', 'A', '10', 'B', 'A']):
    msp.add_line((i, 0), (i, 1), dxfattribs={'layer': layer})
doc.saveas('layers.dxf')
doc = ezdxf.new('R2010')
for i in range(17):
    doc.modelspace().add_line((i, 0), (i, 1), dxfattribs={'layer': 'L%02d' % i})
doc.saveas('many.dxf')
)");
    const Reading r = readFile(VarnokTest::workDir() + QStringLiteral("/layers.dxf"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 5);
    // Bucket "10" (line 2), then "A" (lines 1, 4), then "B" (lines 0, 3).
    const int expectedX[] = {2, 1, 4, 0, 3};
    // Numbers follow first use in the file: B is met first and gets 1, A gets 2, "10" gets 3. The
    // commit order is a separate matter, by the bytes of the name, so the numbers run downwards
    // here.
    const int expectedLayer[] = {3, 2, 2, 1, 1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.entities[i]->params().at(0), expectedX[i]) << i;
        EXPECT_EQ(r.entities[i]->layer(), expectedLayer[i]) << i;
        // The order numbers count from 1 through the whole document and do not restart at each
        // layer.
        EXPECT_EQ(r.entities[i]->order(), i + 1);
    }

    const Reading many = readFile(VarnokTest::workDir() + QStringLiteral("/many.dxf"));
    ASSERT_EQ(many.entities.size(), 17);
    // Sixteen names get numbers of their own: L00 to L15 become 1 to 16. The seventeenth, L16 with
    // x 16, falls back to layer 0.
    for (const KEntityHandle &e : many.entities)
        EXPECT_EQ(e->layer(), int(e->params().at(0)) < 16 ? int(e->params().at(0)) + 1 : 0);

    // A document with a fixed map takes only its names.
    Reading fixed;
    // The map has to be in place before the read. Only A is in it, so the lines with x 1 and 4 get
    // layer 5, while B and "10" get 0 and no automatic number.
    fixed.document->setFixedLayerNames({{QStringLiteral("A"), 5}});
    KDxfImport import(fixed.document.get());
    ASSERT_TRUE(import.read(VarnokTest::workDir() + QStringLiteral("/layers.dxf")));
    import.commitEntities();
    for (const KEntityHandle &e : fixed.document->sortedEntities())
        EXPECT_EQ(e->layer(), (e->params().at(0) == 1 || e->params().at(0) == 4) ? 5 : 0);
}

TEST(DxfImport, WithoutDocumentTheManagerNumbersAndReceives)
{
    KDxfImport import(nullptr);
    ASSERT_TRUE(import.readContent(entitiesSection(line(0, 0, 1, 0, "X") + line(0, 1, 1, 1, "Y"))));
    import.commitEntities();
    import.commitEntities(); // a second call adds nothing
    // With a null document the entities go to the manager's current document, so it is looked up
    // after the commit.
    KDocument *current = KDocumentManager::instance()->currentDocument();
    ASSERT_NE(current, nullptr);
    const QList<KEntityHandle> entities = current->sortedEntities();
    ASSERT_EQ(entities.size(), 2);
    EXPECT_EQ(entities[0]->layer(), 1);
    EXPECT_EQ(entities[1]->layer(), 2);
    EXPECT_EQ(KDocumentManager::instance()->autoLayerNames().value(QStringLiteral("Y")), 2);
}

TEST(DxfImport, GeometryTable)
{
    const QByteArray records =
        // closed triangle: the first vertex repeated
        "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n"
        // closed polyline of one vertex: nothing, and the next one intact
        "0\nLWPOLYLINE\n8\n0\n90\n1\n70\n1\n10\n7\n20\n7\n"
        // bulge 1: a half circle below the chord (0,0)-(10,0)
        "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n"
        // arcs 350 -> 10 up and down
        "0\nARC\n8\n0\n10\n3\n20\n4\n40\n2\n50\n350\n51\n10\n"
        "0\nARC\n8\n0\n10\n3\n20\n4\n40\n2\n50\n350\n51\n10\n210\n0\n220\n0\n230\n-1\n"
        // circle seen from below
        "0\nCIRCLE\n8\n0\n10\n5\n20\n2\n40\n1\n210\n0\n220\n0\n230\n-1\n"
        // zero-length line
        + line(1, 1, 1, 1)
        // a line with a downward extrusion stays as stored
        + line(1, 2, 3, 4, "0", "210\n0\n220\n0\n230\n-1\n");
    const Reading r = readContent(entitiesSection(records));
    ASSERT_TRUE(r.ok);
    // Eight records give six entities: the one-vertex polyline and the zero-length line are
    // dropped. The indexes below therefore skip them: 0 triangle, 1 half circle, 2 and 3 arcs, 4
    // circle, 5 line.
    ASSERT_EQ(r.entities.size(), 6);

    const QList<KPolylineVertex> triangle = r.entities[0].dynamicCast<KEntityPolyline>()->vertices();
    // The closed flag (70 is 1) turns into a fourth vertex equal to the first, as the document's
    // polyline has three vertices in the file.
    ASSERT_EQ(triangle.size(), 4);
    EXPECT_EQ(triangle.last().x, 0);
    EXPECT_EQ(triangle.last().y, 0);

    const auto half = r.entities[1].dynamicCast<KEntityPolyline>();
    ASSERT_TRUE(half);
    ASSERT_EQ(half->vertexCount(), 2);
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees: radius 5
    // around (5, 0). Positive runs counter-clockwise, which from (0,0) to (10,0) passes below the
    // chord. An arc on the upper side would leave this value at 0 and fail the check for -5.
    double lowest = 0;
    for (const QPointF &p : half->toPoints(0.001)) {
        EXPECT_NEAR(std::hypot(p.x() - 5, p.y()), 5, 0.002);
        lowest = std::min(lowest, p.y());
    }
    EXPECT_NEAR(lowest, -5, 0.002);

    // Arc params are centre x, centre y, radius, start and end angle in radians. The start of 350
    // degrees becomes -10, so a counter-clockwise arc has its end above its start and the sweep of
    // 20 degrees can be read off directly.
    const QList<double> up = r.entities[2]->params();
    EXPECT_EQ(up.mid(0, 3), (QList<double>{3, 4, 2}));
    EXPECT_NEAR(up[3], -10 * Deg, 1e-12);
    EXPECT_NEAR(up[4], 10 * Deg, 1e-12);
    EXPECT_FALSE(r.entities[2]->isClockwise());

    // Extrusion (0, 0, -1) mirrors x: centre 3 becomes -3 and an angle a becomes 180 - a, so -10
    // gives 190 and 10 gives 170. The end is now below the start, which makes the arc clockwise.
    const QList<double> down = r.entities[3]->params();
    EXPECT_EQ(down.mid(0, 3), (QList<double>{-3, 4, 2}));
    EXPECT_NEAR(down[3], 190 * Deg, 1e-12);
    EXPECT_NEAR(down[4], 170 * Deg, 1e-12);
    EXPECT_TRUE(r.entities[3]->isClockwise());

    const QList<double> circle = r.entities[4]->params();
    EXPECT_EQ(circle.mid(0, 3), (QList<double>{-5, 2, 1}));
    EXPECT_TRUE(r.entities[4]->isClockwise());
    // The circle starts at its top: centre (-5, 2) and radius 1 give (-5, 3). Mirroring x leaves
    // that point above the centre.
    const QPointF top = r.entities[4]->startPoint();
    EXPECT_NEAR(top.x(), -5, 1e-12);
    EXPECT_NEAR(top.y(), 3, 1e-12);

    // LINE stores world coordinates, while ARC, CIRCLE and LWPOLYLINE store coordinates relative
    // to their extrusion. That is why only the latter are mirrored.
    EXPECT_EQ(r.entities[5]->params(), (QList<double>{1, 2, 3, 4}));
}

TEST(DxfImport, ArcAnglesOutsideOneTurnKeepTheirSweep)
{
    // 710 -> 10 is 350 -> 10; 370 seen from below starts where 10 does.
    const Reading r = readContent(entitiesSection(
        "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n710\n51\n10\n"
        "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n370\n51\n30\n210\n0\n220\n0\n230\n-1\n"));
    ASSERT_EQ(r.entities.size(), 2);
    // 710 less two turns is -10, and the end of 10 already lies 20 degrees above it. In the second
    // arc 370 counts as 10, and mirroring turns 10 and 30 into 170 and 150.
    EXPECT_NEAR(r.entities[0]->params()[3], -10 * Deg, 1e-12);
    EXPECT_NEAR(r.entities[0]->params()[4], 10 * Deg, 1e-12);
    EXPECT_NEAR(r.entities[1]->params()[3], 170 * Deg, 1e-12);
    EXPECT_NEAR(r.entities[1]->params()[4], 150 * Deg, 1e-12);
}

TEST(DxfImport, OldStylePolylines)
{
    // 2-D polyline seen from below: mirrored vertices, bulges turned; a 3-D
    // polyline (flag 8) holds world points.
    const QByteArray records =
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n210\n0\n220\n0\n230\n-1\n"
        "0\nVERTEX\n8\n0\n10\n1\n20\n0\n42\n0.5\n0\nVERTEX\n8\n0\n10\n2\n20\n1\n0\nSEQEND\n8\n0\n"
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n9\n210\n0\n220\n0\n230\n-1\n"
        "0\nVERTEX\n8\n0\n10\n1\n20\n0\n0\nVERTEX\n8\n0\n10\n2\n20\n1\n0\nSEQEND\n8\n0\n";
    const Reading r = readContent(entitiesSection(records));
    ASSERT_EQ(r.entities.size(), 2);
    const QList<KPolylineVertex> mirrored = r.entities[0].dynamicCast<KEntityPolyline>()->vertices();
    ASSERT_EQ(mirrored.size(), 2);
    EXPECT_EQ(mirrored[0].x, -1);
    // Mirroring reverses the sense of turning, so the bulge changes sign along with x. Without
    // that the arc would lie on the wrong side of its chord.
    EXPECT_EQ(mirrored[0].bulge, -0.5);
    EXPECT_EQ(mirrored[1].x, -2);
    const QList<KPolylineVertex> world = r.entities[1].dynamicCast<KEntityPolyline>()->vertices();
    // Flag 70 is 9 here, closed (1) plus 3-D (8), so two vertices become three with the first one
    // repeated. The x values stay positive although the record has the same downward extrusion as
    // the one before.
    ASSERT_EQ(world.size(), 3); // closed
    EXPECT_EQ(world[0].x, 1);
    EXPECT_EQ(world[1].x, 2);
}

TEST(DxfImport, BlockInserts)
{
    struct Case
    {
        const char *name;
        QByteArray blocks;
        QByteArray entities;
        // Expected lines as x1, y1, x2, y2, in the order they reach the document. For arrays that
        // means the columns run fastest: the whole first row, then the next.
        QList<QList<double>> lines;
    };
    // Each row can be worked by hand: subtract the base point, scale, rotate, add the insert's
    // position, then mirror x if the extrusion points down. In "scale and rotation" the end (1,0)
    // becomes (2,0), then (0,2), then (5,2). In "nested" the inner line runs (1,1)-(1,2) inside
    // OUT, whose base (1,1) brings it to (0,0)-(0,1) and the insert to (10,0)-(10,1). In "downward
    // insert mirrored" x 1 and 2 become 6 and 7, then -6 and -7.
    const Case cases[] = {
        {"base point", block("B", 0.5, 0.5, line(0.5, 0.5, 1.5, 0.5)), insert("B", 10, 10), {{10, 10, 11, 10}}},
        {"scale and rotation", block("B", 0, 0, line(0, 0, 1, 0)),
         insert("B", 5, 0, "41\n2\n42\n2\n50\n90\n"), {{5, 0, 5, 2}}},
        {"array", block("B", 0, 0, line(0, 0, 1, 0)), insert("B", 0, 0, "70\n2\n71\n3\n44\n10\n45\n20\n"),
         {{0, 0, 1, 0}, {10, 0, 11, 0}, {0, 20, 1, 20}, {10, 20, 11, 20}, {0, 40, 1, 40}, {10, 40, 11, 40}}},
        {"array steps turn with the insert", block("B", 0, 0, line(0, 0, 1, 0)),
         insert("B", 0, 0, "50\n90\n70\n2\n71\n1\n44\n10\n45\n20\n"), {{0, 0, 0, 1}, {0, 10, 0, 11}}},
        {"insert before definition", block("B", 0, 0, line(0, 0, 1, 0)), QByteArray(), {}},
        {"undefined block", QByteArray(), insert("NONE", 0, 0), {}},
        // The self-insert copies the members read before it, once.
        {"self insert", block("S", 0, 0, line(0, 0, 1, 0) + insert("S", 100, 0) + line(0, 5, 1, 5)),
         insert("S", 0, 0), {{0, 0, 1, 0}, {100, 0, 101, 0}, {0, 5, 1, 5}}},
        {"nested", block("IN", 0, 0, line(0, 0, 1, 0)) + block("OUT", 1, 1, insert("IN", 1, 1, "50\n90\n")),
         insert("OUT", 10, 0), {{10, 0, 10, 1}}},
        {"downward insert mirrored", block("B", 0, 0, line(1, 0, 2, 0)),
         insert("B", 5, 0, "210\n0\n220\n0\n230\n-1\n"), {{-6, 0, -7, 0}}},
        {"paper space", block("B", 0, 0, line(0, 0, 1, 0)), insert("B", 0, 0, "67\n1\n") + line(0, 0, 1, 1, "0", "67\n1\n"),
         {}},
    };
    for (const Case &c : cases) {
        QByteArray entities = c.entities;
        QByteArray blocks = c.blocks;
        // This string must match the row's name in the table, because the row itself has no
        // entities and expects no lines.
        if (QByteArray(c.name) == "insert before definition") {
            // The INSERT sits in a block read before the definition.
            blocks = block("FIRST", 0, 0, insert("B", 0, 0)) + c.blocks;
            entities = insert("FIRST", 0, 0);
        }
        const Reading r = readContent(drawing(blocks, entities));
        ASSERT_TRUE(r.ok) << c.name;
        ASSERT_EQ(r.entities.size(), c.lines.size()) << c.name;
        for (int i = 0; i < c.lines.size(); ++i) {
            const QList<double> p = lineParams(r, i);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(p[k], c.lines[i][k], 1e-12) << c.name << " line " << i;
        }
        // Undefined blocks, self-inserts and skipped paper space give fewer entities but do not
        // count as a failed import. Going over the expansion limit does, as the next two tests
        // show.
        EXPECT_FALSE(r.failed) << c.name;
    }
}

TEST(DxfImport, NestedArrayInsertsStopAtTheLimit)
{
    // Each level repeats the one below 100 by 100 times: B2 would hold 10,000 lines, B3 100
    // million and B4 a million million. Four short blocks are enough to pass the limit of
    // 1,000,000 many times over.
    QByteArray blocks = block("B1", 0, 0, line(0, 0, 1, 0));
    for (int i = 2; i <= 4; ++i)
        blocks += block("B" + QByteArray::number(i), 0, 0,
                        insert("B" + QByteArray::number(i - 1), 0, 0, "70\n100\n71\n100\n44\n2\n45\n2\n"));
    const QByteArray content = drawing(blocks, insert("B4", 0, 0) + line(0, 0, 5, 5));
    // The capture has to exist before the read to catch the message, which must appear once and
    // not for every insert that is refused.
    VarnokTest::MessageCapture capture;
    const double start = VarnokTest::threadCpuMs();
    const Reading r = readContent(content);
#ifndef VARNOK_SANITIZED_BUILD
    EXPECT_LT(VarnokTest::threadCpuMs() - start, kHangBoundMs);
#endif
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(capture.count(QStringLiteral("insert expansion over 1000000 entities")), 1);
    EXPECT_LE(r.entities.size(), 1000000);
    // Everything that is not expansion still arrives.
    ASSERT_EQ(r.entities.size(), 1);
    EXPECT_EQ(r.entities[0]->params(), (QList<double>{0, 0, 5, 5}));
}

TEST(DxfImport, ExpansionCountsGroupMembersAndStopsLaterInserts)
{
    KInsertExpansionLimit limit(10);
    EXPECT_TRUE(limit.take(4));
    EXPECT_TRUE(limit.take(6));
    // The first two requests fill the limit exactly (4 + 6 = 10), which is allowed. One more is
    // refused, and from then on even a request for 0 is refused, while used() stays at 10 because
    // refused requests are not counted.
    EXPECT_FALSE(limit.take(1));
    EXPECT_TRUE(limit.exceeded());
    EXPECT_FALSE(limit.take(0));
    EXPECT_EQ(limit.used(), 10);

    // Two inserts of three members with room for four copies: the first insert
    // is made whole, the second stops after its first member, a third gives nothing.
    const QByteArray blocks = block("B", 0, 0, line(0, 0, 1, 0) + line(0, 1, 1, 1) + line(0, 2, 1, 2));
    const Reading r = readContent(drawing(blocks, insert("B", 0, 0) + insert("B", 10, 0) + insert("B", 20, 0)),
                                  QByteArray(), 4);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.entities.size(), 4);
}

TEST(DxfImport, TextCodecs)
{
    KDxfImport import(nullptr);
    EXPECT_EQ(import.textCodecName(), "UTF-8");
    import.setTextCodec("GBK");
    EXPECT_EQ(import.textCodecName(), "GBK");
    import.setTextCodec("no-such-codec");
    // An unknown name goes back to UTF-8 and does not keep the GBK set just before.
    EXPECT_EQ(import.textCodecName(), "UTF-8");
    import.setTextCodec(QByteArray());
    EXPECT_EQ(import.textCodecName(), "UTF-8");

    // Layer names are decoded with the file's codec.
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("图层"));
    // Only the fresh document of Reading is used. The readContent helper creates its own, which
    // leaves no chance to set the layer map before the read.
    Reading r;
    r.document->setFixedLayerNames({{QStringLiteral("图层"), 7}});
    KDxfImport gbkImport(r.document.get());
    gbkImport.setTextCodec("GBK");
    ASSERT_TRUE(gbkImport.readContent(entitiesSection(line(0, 0, 1, 0, gbk))));
    gbkImport.commitEntities();
    ASSERT_EQ(r.document->sortedEntities().size(), 1);
    // The map's key is Unicode and the file holds GBK bytes, so layer 7 comes out only if the name
    // was decoded with GBK before the lookup.
    EXPECT_EQ(r.document->sortedEntities()[0]->layer(), 7);
}

TEST(DxfImport, LineEndingsReadAlike)
{
    const QByteArray lf = drawing(block("B", 1, 1, line(1, 1, 2, 3)),
                                  insert("B", 4, 4) + line(0, 0, 1, 1, "L")
                                      + "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n42\n0.3\n10\n4\n20\n0\n");
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    const Reading a = readContent(lf);
    const Reading b = readContent(crlf);
    // One line from the insert, one plain line and one polyline. Params are compared exactly,
    // since both texts hold the same digits.
    ASSERT_EQ(a.entities.size(), 3);
    ASSERT_EQ(b.entities.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a.entities[i]->type(), b.entities[i]->type());
        EXPECT_EQ(a.entities[i]->params(), b.entities[i]->params());
        EXPECT_EQ(a.entities[i]->layer(), b.entities[i]->layer());
    }
}

TEST(DxfImport, MalformedInputIsBounded)
{
    // A line dxflib cannot hold is cut, and reading goes on after it.
    const QByteArray longText = "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + QByteArray(5000, 'a') + "\n";
    const double start = VarnokTest::threadCpuMs();
    const Reading r = readContent(entitiesSection(longText + line(0, 0, 3, 4)));
    EXPECT_LT(VarnokTest::threadCpuMs() - start, kHangBoundMs);
    // The last entity is checked and not the count, which leaves open what becomes of the cut
    // text. What matters is that the line after it arrives whole.
    ASSERT_FALSE(r.entities.isEmpty());
    EXPECT_EQ(r.entities.last()->params(), (QList<double>{0, 0, 3, 4}));

    // Counts that promise more than the record holds.
    const QByteArray counts = "0\nLWPOLYLINE\n8\n0\n90\n2000000000\n10\n0\n20\n0\n10\n5\n20\n0\n"
                              "0\nSPLINE\n8\n0\n71\n1\n72\n999999999\n73\n  88888888\n74\n7777777\n"
                              "40\n0\n40\n0\n40\n1\n40\n1\n10\n0\n20\n0\n10\n3\n20\n3\n";
    QByteArray guarded = entitiesSection(counts);
    guardDxflibInput(guarded);
    // The guard replaces each count by the number of items really present and pads it with spaces
    // to its old width: ten characters for 2000000000 become "2" and nine spaces. The text is
    // changed in place, so its size must stay the same.
    EXPECT_TRUE(guarded.contains("90\n2         \n"));
    EXPECT_TRUE(guarded.contains("72\n4        \n"));
    EXPECT_TRUE(guarded.contains("73\n2         \n"));
    EXPECT_TRUE(guarded.contains("74\n0      \n"));
    EXPECT_EQ(guarded.size(), entitiesSection(counts).size());
    QByteArray longLines = "0\nSECTION\n2\n" + QByteArray(2000, 'x') + "\r\n0\nEOF";
    guardDxflibInput(longLines);
    // The excess goes together with the carriage return, and the short lines around it stay as
    // they were, including a last line without a line feed.
    EXPECT_EQ(longLines, "0\nSECTION\n2\n" + QByteArray(DxflibMaxLineLength, 'x') + "\n0\nEOF");
    const Reading c = readContent(entitiesSection(counts));
    ASSERT_EQ(c.entities.size(), 2);
    // Polyline params come in threes, x, y and bulge, so two vertices give six numbers.
    EXPECT_EQ(c.entities[0]->params(), (QList<double>{0, 0, 0, 5, 0, 0}));
    EXPECT_EQ(c.entities[1]->type(), KEntity::Spline);

    // Garbage, an empty file and a missing file.
    EXPECT_TRUE(readContent(QByteArray()).entities.isEmpty());
    // The explicit length is needed because the leading zero byte would otherwise end the string.
    // Five bytes also leave out the last line feed, so the input stops in the middle of a pair.
    EXPECT_TRUE(readContent(QByteArray("\x00\xff\n\n0\n", 5)).entities.isEmpty());
    // dxflib reads "nan" and "inf" as 0 and clamps overflowing numbers.
    const Reading huge = readContent(entitiesSection("0\nLINE\n10\nnan\n20\n0\n11\ninf\n21\n1\n"
                                                     "0\nCIRCLE\n10\n1e999\n20\n0\n40\n1e999\n"));
    // How many entities arrive is left open, but those that do must have finite extents.
    for (const KEntityHandle &e : huge.entities)
        EXPECT_TRUE(std::isfinite(e->minX()) && std::isfinite(e->maxX()) && std::isfinite(e->maxY()));
    KDxfImport import(nullptr);
    EXPECT_FALSE(import.read(VarnokTest::workDir() + QStringLiteral("/missing.dxf")));
}
