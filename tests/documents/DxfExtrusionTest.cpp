// Entities written with an extrusion direction read to the world geometry
// that ezdxf itself gives for them.

#include "DxfTestSupport.h"

using namespace DxfTest;

namespace {

// Writes extrusion.dxf: each kind once with (0, 0, 1) and once with (0, 0, -1),
// and prints ezdxf's flattened world outline of every entity, inserts
// expanded, in file order.
const char *const Script = R"(
doc = ezdxf.new('R2010')
blk = doc.blocks.new('ARCS', base_point=(1, 0.5))
blk.add_arc((3, 1), 1.5, 20, 250)
msp = doc.modelspace()
for z in (1, -1):
    a = {'extrusion': (0, 0, z)}
    msp.add_arc((3, 4), 2, 350, 10, dxfattribs=a)
    msp.add_arc((-2, 1), 3, 30, 200, dxfattribs=a)
    msp.add_circle((5, 2), 1.5, dxfattribs=a)
    tilt = (4 * math.cos(math.radians(30)), 4 * math.sin(math.radians(30)), 0)
    msp.add_ellipse((1, 2), tilt, 0.5, 0.3, 2.4, dxfattribs=a)
    msp.add_ellipse((-3, -2), tilt, 0.4, 5.5, 1.0, dxfattribs=a)
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0, 0, 0, -0.3), (5, 5, 0, 0, 1), (2, 6, 0, 0, 0)],
                       format='xyseb', close=True, dxfattribs=a)
    msp.add_blockref('ARCS', (7, -3), dxfattribs=dict(a, xscale=2, yscale=1, rotation=30))
    m = msp.add_blockref('ARCS', (-6, 4), dxfattribs=dict(a, xscale=2, yscale=1, rotation=30))
    m.grid(size=(1, 2), spacing=(1, 10))
    msp.add_line((1, 2), (3, 4), dxfattribs=a)
doc.saveas('extrusion.dxf')
out = []
for e in msp:
    if e.dxftype() == 'INSERT':
        for ins in e.multi_insert():
            for v in ins.virtual_entities():
                out.append({'kind': v.dxftype(), 'points': world(v)})
    else:
        out.append({'kind': e.dxftype(), 'points': world(e)})
print(json.dumps(out))
)";

} // namespace

TEST(DxfExtrusion, OutlinesMatchEzdxfWorldGeometry)
{
    const QJsonArray expected = pythonJson(Script).toArray();
    ASSERT_EQ(expected.size(), 2 * 10);
    const Reading r = readFile(VarnokTest::workDir() + QStringLiteral("/extrusion.dxf"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject item = expected[i].toObject();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        const std::vector<QPointF> theirs = pointsOf(item.value(QStringLiteral("points")));
        const std::vector<QPointF> ours = r.entities[i]->toPoints(5e-5);
        ASSERT_FALSE(ours.empty()) << i;
        const QString where = QStringLiteral("entity %1 (%2)").arg(i).arg(kind);
        EXPECT_LT(hausdorff(ours, theirs), 1e-6 + 1e-4) << qPrintable(where);
        // Circles start at the top and turn by the extrusion (checked apart);
        // ezdxf's circle paths always turn clockwise.
        if (kind != QLatin1String("CIRCLE")) {
            EXPECT_LT(distance(ours.front(), theirs.front()), 1e-6) << qPrintable(where);
            EXPECT_LT(distance(ours.back(), theirs.back()), 1e-6) << qPrintable(where);
        }
    }
    // The line keeps its stored points whatever the extrusion.
    EXPECT_EQ(r.entities.last()->params(), (QList<double>{1, 2, 3, 4}));
}
