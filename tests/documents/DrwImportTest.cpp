// DXF drawings through importDxfDwg: the reading layer, the receiver's
// container, layer numbering by name and colour, geometry, inserts, splines.

#include "DrwTestSupport.h"

#include "documents/KDrwInterface.h"
#include "documents/dxDataContainer.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "settings/KUserSetting.h"

#include <QFile>

using namespace DxfTest;
using namespace DrwTest;

namespace {

constexpr double Pi = 3.14159265358979323846;

// A receiver that counts the write callbacks a reader calls.
class RecordingInterface : public KDrwInterface
{
public:
    // Each overridden callback adds one, so a single comparison with zero covers all of them.
    int writes = 0;
    void writeHeader(DRW_Header &) override { ++writes; }
    void writeBlocks() override { ++writes; }
    void writeBlockRecords() override { ++writes; }
    void writeEntities() override { ++writes; }
    void writeLTypes() override { ++writes; }
    void writeLayers() override { ++writes; }
    void writeTextstyles() override { ++writes; }
    void writeVports() override { ++writes; }
    void writeDimstyles() override { ++writes; }
    void writeObjects() override { ++writes; }
    void writeAppId() override { ++writes; }
};

QList<int> layersOf(const QList<KEntityHandle> &entities)
{
    QList<int> layers;
    for (const KEntityHandle &e : entities)
        layers << e->layer();
    return layers;
}

// A null handle or an entity that is not a group gives an empty list, so callers can descend
// through nested groups without checking the type at each level.
QList<KEntityHandle> membersOf(const KEntityHandle &e)
{
    return e && e->type() == KEntity::Group ? static_cast<const KEntityGroup &>(*e).members()
                                            : QList<KEntityHandle>();
}

QByteArray blocksSection(const QByteArray &blocks)
{
    return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
}

// Builds one BLOCK record on layer 0 with base point (bx, by). The entities go in as ready-made
// group codes between the block's header and its ENDBLK, so they must end with a newline.
QByteArray block(const QByteArray &name, double bx, double by, const QByteArray &entities)
{
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + QByteArray::number(bx) + "\n20\n"
        + QByteArray::number(by) + "\n30\n0\n3\n" + name + "\n" + entities + "0\nENDBLK\n8\n0\n";
}

// Inserts the block at the origin. Further group codes go at the end of the record:
// "70\n3\n71\n2\n44\n10\n45\n20\n" makes an array of 3 columns 10 apart and 2 rows 20 apart.
QByteArray insertRecord(const QByteArray &name, const QByteArray &extra = QByteArray())
{
    return "0\nINSERT\n8\n0\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n" + extra;
}

QByteArray drawing(const QByteArray &blocks, const QByteArray &entities)
{
    return blocksSection(blocks) + entitiesSection(entities);
}

} // namespace

TEST(DrwImport, ReceiverKeepsEverythingAndNeverWrites)
{
    // The script writes the file that is read below. It mixes kinds that become entities with two,
    // solid and hatch, that are kept in the container but give nothing.
    python(R"(
doc = ezdxf.new('R2010')
doc.layers.add('PARTS', color=3)
b = doc.blocks.new('B')
b.add_line((0, 0), (1, 0))
m = doc.modelspace()
m.add_line((0, 0), (1, 1))
m.add_text('hello')
m.add_mtext('multi')
m.add_solid([(0, 0), (1, 0), (0, 1)])
h = m.add_hatch()
h.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)])
m.add_blockref('B', (2, 2))
m.add_point((4, 4), dxfattribs={'layer': 'PARTS'})
doc.saveas('all.dxf')
)");
    dxDataContainer container;
    RecordingInterface receiver;
    const QByteArray path = QFile::encodeName(VarnokTest::workDir() + QStringLiteral("/all.dxf"));
    // Reading fills the container; the receiver then builds its entities from it in a separate
    // step, toEntities(), so both stages can be checked.
    ASSERT_TRUE(receiver.fileImport(path.constData(), &container));
    EXPECT_EQ(receiver.writes, 0);
    EXPECT_EQ(container.headerC.text("$ACADVER"), "AC1024");
    EXPECT_TRUE(std::any_of(container.layers.begin(), container.layers.end(),
                            [](const DRW_Layer &l) { return l.name == "PARTS" && l.color == 3; }));
    ASSERT_FALSE(container.blocks.empty());
    const auto b = std::find_if(container.blocks.begin(), container.blocks.end(),
                                [](const auto &blk) { return blk->name == "B"; });
    // The iterator is dereferenced next, so a missing block has to end the test here.
    ASSERT_NE(b, container.blocks.end());
    ASSERT_EQ((*b)->ent.size(), 1u);
    EXPECT_EQ((*b)->ent[0]->eType, DRW::LINE);
    // Every model-space entity is kept, also the kinds that give nothing.
    std::vector<DRW::ETYPE> kinds;
    // The kinds are collected in file order, so the comparison also fails if the reader reorders
    // the model space.
    for (const auto &e : container.mBlock.ent)
        kinds.push_back(e->eType);
    EXPECT_EQ(kinds, (std::vector<DRW::ETYPE>{DRW::LINE, DRW::TEXT, DRW::MTEXT, DRW::SOLID, DRW::HATCH, DRW::INSERT,
                                              DRW::POINT}));
    const QList<KEntityHandle> entities = receiver.toEntities();
    // Texts and MTEXT give their outlines, as on the dxflib route; the solid
    // and the hatch are counted as left out.
    ASSERT_EQ(entities.size(), 5);
    EXPECT_EQ(entities[0]->type(), KEntity::Line);
    EXPECT_EQ(entities[1]->type(), KEntity::Group);
    EXPECT_EQ(entities[2]->type(), KEntity::Group);
    EXPECT_EQ(entities[3]->type(), KEntity::Group);
    EXPECT_EQ(entities[4]->type(), KEntity::Point);
    // The seven kept entities split into five results and these two skipped ones, so none of them
    // disappears without being counted.
    EXPECT_EQ(receiver.skipped().counts(), (QMap<QString, int>{{"SOLID", 1}, {"HATCH", 1}}));
    EXPECT_EQ(receiver.skipped().message(), QStringLiteral("已忽略：1个图案填充、1个二维填充"));
}

TEST(DrwImport, LayersByNameAndByColour)
{
    python(R"(
doc = ezdxf.new('R2010')
m = doc.modelspace()
for i in range(20):
    m.add_line((i, 0), (i, 1), dxfattribs={'layer': 'L%d' % i})
m.add_line((0, 5), (1, 5), dxfattribs={'layer': 'L3'})
doc.saveas('layers.dxf')
doc = ezdxf.new('R2010')
m = doc.modelspace()
for c in (1, 3, 2, 5, 7, 9, 0):
    m.add_line((c, 0), (c, 1), dxfattribs={'layer': 'ANY', 'color': c})
doc.saveas('colours.dxf')
)");
    // Twenty-one lines on twenty layer names, with L3 used a second time at the end to show that a
    // name keeps its number.
    const Import byName = importPath(VarnokTest::workDir() + QStringLiteral("/layers.dxf"));
    ASSERT_TRUE(byName.ok);
    // Names are numbered from 1 as they are met: L0 gets 1 and L15 gets 16. The numbers end there,
    // so L16 to L19 fall back to 0, while the last line finds L3 again and gets 4.
    EXPECT_EQ(layersOf(byName.entities),
              (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0, 4}));

    const Import byColour = importPath(VarnokTest::workDir() + QStringLiteral("/colours.dxf"));
    ASSERT_TRUE(byColour.ok);
    // All seven lines share the layer ANY, so the differing results come from the colours: 1 gives
    // 0, 3 gives 1, 2 gives 7, 5 gives 4, 7 gives 17, 9 gives 19 and 0 gives 0.
    EXPECT_EQ(layersOf(byColour.entities), (QList<int>{0, 1, 7, 4, 17, 19, 0}));

    // Colour numbers past the table count as by layer.
    const Import odd = importText(entitiesSection("0\nLINE\n8\nFIRST\n62\n300\n10\n0\n20\n0\n11\n1\n21\n0\n"
                                                  "0\nLINE\n8\nSECOND\n62\n-5\n10\n0\n20\n0\n11\n1\n21\n0\n"
                                                  "0\nLINE\n8\nFIRST\n62\n256\n10\n0\n20\n0\n11\n1\n21\n0\n"));
    ASSERT_TRUE(odd.ok);
    // 300, -5 and 256 all lead to numbering by name: FIRST gets 1, SECOND gets 2, and the third
    // line gets 1 again because its layer is already known.
    EXPECT_EQ(layersOf(odd.entities), (QList<int>{1, 2, 1}));
}

TEST(DrwImport, GeometryTable)
{
    const Import r = importText(entitiesSection(
        // closed LWPOLYLINE of four vertices
        "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n10\n20\n0\n42\n0.5\n10\n10\n20\n10\n10\n0\n20\n10\n"
        // arc 350° -> 10°
        "0\nARC\n8\n0\n10\n1\n20\n2\n30\n0\n40\n3\n50\n350\n51\n10\n"
        // circle
        "0\nCIRCLE\n8\n0\n10\n5\n20\n2\n30\n0\n40\n1.5\n"
        // point and line
        "0\nPOINT\n8\n0\n10\n7\n20\n8\n30\n0\n"
        "0\nLINE\n8\n0\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n"
        // old-style closed polyline
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n10\n0\n20\n0\n30\n0\n"
        "0\nVERTEX\n8\n0\n10\n0\n20\n0\n30\n0\n42\n1\n0\nVERTEX\n8\n0\n10\n4\n20\n0\n30\n0\n0\nSEQEND\n8\n0\n"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 6);

    const QList<KPolylineVertex> v = static_cast<const KEntityPolyline &>(*r.entities[0]).vertices();
    // Closing is expressed by repeating the first vertex, so four stored vertices become five. The
    // bulge 0.5 follows the second vertex's coordinates in the file and therefore belongs to v[1].
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(v.last().x, 0);
    EXPECT_EQ(v.last().y, 0);
    EXPECT_EQ(v[1].bulge, 0.5);

    const QList<double> arc = r.entities[1]->params();
    EXPECT_EQ(r.entities[1]->type(), KEntity::Arc);
    EXPECT_NEAR(arc[3], 350 * Pi / 180, 1e-12);
    // The arc crosses angle 0, so its end is raised by a full turn: 10° becomes 370°, which leaves
    // a counter-clockwise sweep of 20° from 350° instead of a negative one.
    EXPECT_NEAR(arc[4], 370 * Pi / 180, 1e-12);

    const QList<double> circle = r.entities[2]->params();
    // The parameters are centre x and y, radius, start angle and end angle; a full circle runs
    // from 0 to 2 Pi.
    EXPECT_EQ(circle.mid(0, 4), (QList<double>{5, 2, 1.5, 0}));
    EXPECT_NEAR(circle[4], 2 * Pi, 1e-12); // counter-clockwise

    EXPECT_EQ(r.entities[3]->params(), (QList<double>{7, 8}));
    EXPECT_EQ(r.entities[4]->params(), (QList<double>{1, 2, 3, 4}));
    const QList<KPolylineVertex> old = static_cast<const KEntityPolyline &>(*r.entities[5]).vertices();
    // The old-style POLYLINE closes the same way, two vertices giving three. Bulge 1 on the first
    // makes that segment a half circle, as a bulge is the tangent of a quarter of the arc's angle.
    ASSERT_EQ(old.size(), 3);
    EXPECT_EQ(old[0].bulge, 1);
    EXPECT_EQ(old[2].x, 0);
}

TEST(DrwImport, ExtensionsAndReaderFailures)
{
    VarnokTest::StdoutCapture out;
    QList<KEntityHandle> entities;
    // The list starts with one point. Each failed import below must leave it as it was, neither
    // cleared nor extended.
    entities << KEntityHandle(new KEntityPoint(1, 1));
    // The content is DXF text, so it is the extension alone that gets this file refused.
    const QString text = VarnokTest::writeFile(QStringLiteral("x.txt"), entitiesSection("0\nPOINT\n10\n1\n20\n1\n"));
    EXPECT_FALSE(importDxfDwg(text, entities));
    EXPECT_FALSE(importDxfDwg(VarnokTest::workDir() + QStringLiteral("/missing.dxf"), entities));
    // Not a drawing at all.
    const QString junk = VarnokTest::writeFile(QStringLiteral("junk.DXF"), QByteArray(3000, '\x01'));
    // The upper-case extension is accepted: this file gets as far as the DXF reader and fails
    // there, which is why two different DXF error lines are expected below.
    EXPECT_FALSE(importDxfDwg(junk, entities));
    EXPECT_EQ(entities.size(), 1);
    const QByteArray said = out.text();
    EXPECT_TRUE(said.contains("file extension can be dxf or dwg\n")) << said.constData();
    EXPECT_TRUE(said.contains("DXF file error: format 0 error 2\n")) << said.constData();
    EXPECT_TRUE(said.contains("DXF file error: format 0 error 1\n")) << said.constData();
}

TEST(DrwImport, Inserts)
{
    // TWO has two points to show the order of array copies, BASE has a base point away from the
    // origin, EMPTY has no members, and TEXTONLY holds a single text.
    const QByteArray blocks = block("TWO", 0, 0, "0\nPOINT\n8\nP\n10\n1\n20\n1\n30\n0\n0\nPOINT\n8\nP\n10\n2\n20\n1\n30\n0\n")
        + block("BASE", 5, 5, "0\nPOINT\n8\nP\n10\n6\n20\n5\n30\n0\n") + block("EMPTY", 0, 0, "")
        + block("TEXTONLY", 0, 0, "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nx\n");
    // The inserts of NOSUCH, which is not defined, and of EMPTY add no entity and don't fail the
    // import, so five inserts give three groups.
    const QByteArray entities = insertRecord("TWO", "70\n3\n71\n2\n44\n10\n45\n20\n")
        + "0\nINSERT\n8\n0\n2\nBASE\n10\n5\n20\n5\n30\n0\n41\n2\n42\n2\n50\n90\n"
        + insertRecord("NOSUCH") + insertRecord("EMPTY") + insertRecord("TEXTONLY");
    const Import r = importText(drawing(blocks, entities));
    ASSERT_TRUE(r.ok);
    // TWO, BASE and the text of TEXTONLY.
    ASSERT_EQ(r.entities.size(), 3);

    // 2 rows x 3 columns: six copies of each member, columns along x, rows along y.
    const QList<KEntityHandle> grid = membersOf(r.entities[0]);
    ASSERT_EQ(grid.size(), 12);
    QList<QList<double>> points;
    for (const KEntityHandle &e : grid)
        points << e->params();
    // All copies of the first member come before those of the second. Within a member the columns
    // run fastest: (1, 1), (11, 1), (21, 1), then the next row from (1, 21).
    const QList<QList<double>> expected{{1, 1},  {11, 1},  {21, 1},  {1, 21}, {11, 21}, {21, 21},
                                        {2, 1},  {12, 1},  {22, 1},  {2, 21}, {12, 21}, {22, 21}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(grid[0]->layer(), 1); // the member's layer, numbered when reached

    const QList<KEntityHandle> placed = membersOf(r.entities[1]);
    ASSERT_EQ(placed.size(), 1);
    EXPECT_NEAR(placed[0]->params()[0], 5, 1e-9);
    // The base point is subtracted first, then scale, rotation and insertion point apply: (6, 5) -
    // (5, 5) = (1, 0), doubled to (2, 0), turned by 90° to (0, 2), moved by (5, 5) to (5, 7).
    EXPECT_NEAR(placed[0]->params()[1], 7, 1e-9);
}

TEST(DrwImport, RecursiveBlocksEndAndExpansionIsBounded)
{
    {
        VarnokTest::MessageCapture log;
        // SELF inserts itself directly, while A and B insert each other. In both cases the insert
        // that would close the circle is dropped and the points around it stay.
        const QByteArray blocks = block("SELF", 0, 0, "0\nPOINT\n8\n0\n10\n1\n20\n1\n30\n0\n" + insertRecord("SELF"))
            + block("A", 0, 0, "0\nPOINT\n8\n0\n10\n2\n20\n2\n30\n0\n" + insertRecord("B"))
            + block("B", 0, 0, "0\nPOINT\n8\n0\n10\n3\n20\n3\n30\n0\n" + insertRecord("A"));
        const Import r = importText(drawing(blocks, insertRecord("SELF") + insertRecord("A")));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.entities.size(), 2);
        EXPECT_EQ(membersOf(r.entities[0]).size(), 1);
        // A holds its point and B's group, which holds B's point only.
        const QList<KEntityHandle> a = membersOf(r.entities[1]);
        ASSERT_EQ(a.size(), 2);
        EXPECT_EQ(membersOf(a[1]).size(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("insert of block \"SELF\" inside itself skipped")));
        EXPECT_TRUE(log.contains(QStringLiteral("insert of block \"A\" inside itself skipped")));
    }
    {
        // Deeper than 64 levels: cut there.
        QByteArray blocks;
        // Each block holds a point and then an insert of the next one, which makes a chain of 71
        // blocks from N0 to N70.
        for (int i = 0; i < 70; ++i)
            blocks += block("N" + QByteArray::number(i), 0, 0,
                            "0\nPOINT\n8\n0\n10\n0\n20\n0\n30\n0\n" + insertRecord("N" + QByteArray::number(i + 1)));
        blocks += block("N70", 0, 0, "0\nPOINT\n8\n0\n10\n0\n20\n0\n30\n0\n");
        VarnokTest::MessageCapture log;
        const Import r = importText(drawing(blocks, insertRecord("N0")));
        ASSERT_TRUE(r.ok);
        int depth = 0;
        // Follows the second member, the nested group, from level to level. value() gives a null
        // handle where there is none, so the loop ends at the last group, whose only member is its
        // point. N0 to N63 give 64 groups.
        for (KEntityHandle e = r.entities.value(0); e; e = membersOf(e).value(1))
            ++depth;
        EXPECT_EQ(depth, 64);
        EXPECT_TRUE(log.contains(QStringLiteral("block nesting deeper than 64 levels cut at \"N64\"")));
    }
    {
        // Four levels of 100 x 100 arrays ask for 10^8 copies.
        QByteArray blocks = block("L0", 0, 0, "0\nPOINT\n8\n0\n10\n0\n20\n0\n30\n0\n");
        for (int i = 1; i < 4; ++i)
            blocks += block("L" + QByteArray::number(i), 0, 0,
                            insertRecord("L" + QByteArray::number(i - 1), "70\n100\n71\n100\n44\n1\n45\n1\n"));
        VarnokTest::MessageCapture log;
        QList<KEntityHandle> out{KEntityHandle(new KEntityPoint(0, 0))};
        const QString path = VarnokTest::writeFile(QStringLiteral("bomb.dxf"),
                                                   drawing(blocks, insertRecord("L3", "70\n100\n71\n100\n44\n1\n45\n1\n")));
        // CPU time of this thread: a loaded machine stretches wall time, not work.
        const double cpuBefore = VarnokTest::threadCpuMs();
        // Unlike too deep nesting, which is cut while the import still succeeds, passing the
        // entity limit fails the whole import, and the list passed in keeps its one point.
        EXPECT_FALSE(importDxfDwg(path, out));
        EXPECT_LT(VarnokTest::threadCpuMs() - cpuBefore, kHangBoundMs);
        EXPECT_EQ(out.size(), 1);
        // The message must come exactly once, although the limit is hit deep inside nested
        // inserts.
        EXPECT_EQ(log.count(QStringLiteral("insert expansion over 1000000 entities")), 1);
    }
}

TEST(DrwImport, Splines)
{
    // The script does two things: it saves the drawing that is imported below and prints ezdxf's
    // own flattening of the second spline as the reference, so it has to run first.
    const QJsonValue fifth = pythonJson(R"(
doc = ezdxf.new('R2010')
m = doc.modelspace()
m.add_spline(fit_points=[(0, 0), (2, 3), (5, 1), (7, 4)])
pts = [(0, 0), (1, 3), (3, 4), (5, -1), (7, 2), (8, 5), (10, 0)]
s = m.add_open_spline(pts, degree=5)
doc.saveas('splines.dxf')
print(json.dumps([[v.x, v.y] for v in s.construction_tool().flattening(1e-4)]))
)");
    const Import r = importPath(VarnokTest::workDir() + QStringLiteral("/splines.dxf"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), 2);
    // Through the fit points.
    const std::vector<QPointF> through = r.entities[0]->toPoints(1e-5);
    for (const QPointF &p : {QPointF(0, 0), QPointF(2, 3), QPointF(5, 1), QPointF(7, 4)})
        EXPECT_LT(distanceToPolyline(p, through), 1e-6) << p.x() << "," << p.y();
    EXPECT_LT(distance(through.front(), QPointF(0, 0)), 1e-9);
    EXPECT_LT(distance(through.back(), QPointF(7, 4)), 1e-9);
    // Degree 5, flattened within the spline tolerance.
    const double tolerance = KUserSetting::instance()->splineToPolylineTol();
    // The polyline made at import may be off by the user's spline tolerance. It is sampled ten
    // times finer here so that sampling adds little, and the extra 1e-4 allows for the error of
    // ezdxf's flattening.
    EXPECT_LT(hausdorff(r.entities[1]->toPoints(tolerance / 10), pointsOf(fifth)), tolerance + 1e-4);

    VarnokTest::MessageCapture log;
    // A spline that can't be built is left out while reading goes on. The good one comes last to
    // prove that the two before it don't stop the import.
    const Import bad = importText(entitiesSection(
        // no knots and no fit points
        "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n0\n73\n0\n74\n0\n"
        // 6 knots for 4 control points of degree 3
        "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n6\n73\n4\n74\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n"
        "10\n0\n20\n0\n30\n0\n10\n1\n20\n1\n30\n0\n10\n2\n20\n0\n30\n0\n10\n3\n20\n1\n30\n0\n"
        // a good one after them
        "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n4\n73\n2\n74\n0\n40\n0\n40\n0\n40\n1\n40\n1\n"
        "10\n0\n20\n0\n30\n0\n10\n4\n20\n4\n30\n0\n"));
    ASSERT_TRUE(bad.ok);
    ASSERT_EQ(bad.entities.size(), 1);
    // Degree 1 with two control points needs 2 + 1 + 1 = 4 knots, as given, and is the straight
    // line from (0, 0) to (4, 4).
    EXPECT_EQ(bad.entities[0]->toPoints(1e-3).back(), QPointF(4, 4));
    for (const char *text : {"spline with fit points only...", "error: -15", "status error: -15",
                             "status info: num(points) == 0"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(text))) << text << "\n" << qPrintable(log.texts().join('\n'));
    // Four control points of degree 3 need 4 + 3 + 1 = 8 knots, so 6 are refused.
    EXPECT_TRUE(log.contains(QStringLiteral("invalid spline: degree 3, 4 control points, 6 knots")));
}
