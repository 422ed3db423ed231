// Entities written with an extrusion direction read through importDxfDwg to
// the world geometry ezdxf itself gives for them.

#include "DrwTestSupport.h"

#include "entities/KEntityGroup.h"

using namespace DxfTest;
using namespace DrwTest;

namespace {

// Each kind with (0, 0, 1) and again with (0, 0, -1); ezdxf's flattened
// world outline of every entity, the copies of an insert as one list.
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
    m = msp.add_blockref('ARCS', (-6, 4), dxfattribs=dict(a, xscale=2, yscale=1, rotation=30))
    m.grid(size=(1, 2), spacing=(1, 10))
    msp.add_line((1, 2), (3, 4), dxfattribs=a)
doc.saveas('extrusion.dxf')
out = []
for e in msp:
    if e.dxftype() == 'INSERT':
        copies = [world(v) for ins in e.multi_insert() for v in ins.virtual_entities()]
        out.append({'kind': 'INSERT', 'copies': copies})
    else:
        out.append({'kind': e.dxftype(), 'points': world(e)})
print(json.dumps(out))
)";

void expectSameOutline(const KEntityHandle &ours, const QJsonValue &theirs, const QString &where,
                       bool reversed = false)
{
    const std::vector<QPointF> a = ours->toPoints(5e-5);
    std::vector<QPointF> b = pointsOf(theirs);
    if (reversed)
        std::reverse(b.begin(), b.end());
    ASSERT_FALSE(a.empty()) << qPrintable(where);
    EXPECT_LT(hausdorff(a, b), 1e-6 + 1e-4) << qPrintable(where);
    EXPECT_LT(distance(a.front(), b.front()), 1e-6) << qPrintable(where);
    EXPECT_LT(distance(a.back(), b.back()), 1e-6) << qPrintable(where);
}

} // namespace

TEST(DrwExtrusion, OutlinesMatchEzdxfWorldGeometry)
{
    const QJsonArray expected = pythonJson(Script).toArray();
    ASSERT_EQ(expected.size(), 2 * 8);
    const Import r = importPath(VarnokTest::workDir() + QStringLiteral("/extrusion.dxf"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.entities.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject item = expected[i].toObject();
        const QString kind = item.value(QStringLiteral("kind")).toString();
        const QString where = QStringLiteral("entity %1 (%2)").arg(i).arg(kind);
        if (kind == QLatin1String("INSERT")) {
            ASSERT_EQ(r.entities[i]->type(), KEntity::Group) << qPrintable(where);
            const QList<KEntityHandle> copies = static_cast<const KEntityGroup &>(*r.entities[i]).members();
            const QJsonArray theirs = item.value(QStringLiteral("copies")).toArray();
            ASSERT_EQ(copies.size(), theirs.size()) << qPrintable(where);
            for (int k = 0; k < copies.size(); ++k)
                expectSameOutline(copies[k], theirs[k], where + QStringLiteral(" copy %1").arg(k));
        } else if (kind == QLatin1String("CIRCLE")) {
            // Circles start at angle 0 and always turn counter-clockwise here;
            // ezdxf's circle paths turn clockwise: only the outline is compared.
            EXPECT_LT(hausdorff(r.entities[i]->toPoints(5e-5), pointsOf(item.value(QStringLiteral("points")))),
                      1e-6 + 1e-4)
                << qPrintable(where);
        } else {
            // Arcs seen from below keep running counter-clockwise over the
            // mirrored angles: ezdxf's outline from its other end.
            const bool downward = i >= expected.size() / 2;
            expectSameOutline(r.entities[i], item.value(QStringLiteral("points")), where,
                              downward && kind == QLatin1String("ARC"));
        }
    }
    // The line keeps its stored points whatever the extrusion.
    EXPECT_EQ(r.entities.last()->params(), (QList<double>{1, 2, 3, 4}));
}
