// The sample drawings of a commercial CAD program (CR LF files with full
// header, tables and objects sections) against ezdxf's reading of them.

#include "DxfTestSupport.h"

#include "entities/KEntityGroup.h"

#include <QDir>
#include <QFile>

using namespace DxfTest;

namespace {

// Sorted by name, so the list is the same on every system. The last file has another suffix, which
// the pattern does not match, and is added by hand.
QStringList sampleFiles()
{
    // The pattern has to yield eight names, as the test expects nine files in all.
    QStringList files = QDir(VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad"))
                            .entryList({QStringLiteral("*_2007.dxf")}, QDir::Files, QDir::Name);
    files << QStringLiteral("entities-2d_2000.dxf");
    return files;
}

// ezdxf's world outline of every point, line, curve and polyline of model
// space, block references expanded, per file.
QJsonObject ezdxfReading(const QStringList &files)
{
    // A JSON string is also a valid Python literal, so the encoder does the quoting of paths and
    // names. A bare string is wrapped in an array of one, and the "[0]" appended after it takes it
    // out again in Python.
    QByteArray script = "folder = " + QJsonDocument(QJsonArray{VarnokTest::sharedDir() + "/fixtures/cad/"})
                                          .toJson(QJsonDocument::Compact)
        + "[0]\nfiles = " + QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact) + "\n";
    // The body uses ezdxf, json and world() without defining them, so it depends on what
    // pythonJson() puts in front. Text and other kinds outside the tuple are left out, and the
    // items keep the order of model space.
    script += R"(
kinds = ('POINT', 'LINE', 'ARC', 'CIRCLE', 'ELLIPSE', 'LWPOLYLINE', 'POLYLINE')
result = {}
for name in files:
    items = []
    for e in ezdxf.readfile(folder + name).modelspace():
        parts = list(e.virtual_entities()) if e.dxftype() == 'INSERT' else [e]
        items += [{'kind': p.dxftype(), 'points': world(p)} for p in parts if p.dxftype() in kinds]
    result[name] = items
print(json.dumps(result))
)";
    return pythonJson(script).toObject();
}

// An unreadable file gives an empty array, which then fails the caller's check for CR LF or for
// the number of entities.
QByteArray sample(const QString &name)
{
    QFile file(VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Text is read as a group, while the reference lists no text, so groups are dropped before the two
// lists are paired by index. Members are not unpacked.
QList<KEntityHandle> withoutGroups(const QList<KEntityHandle> &entities)
{
    QList<KEntityHandle> out;
    for (const KEntityHandle &e : entities)
        if (e->type() != KEntity::Group)
            out << e;
    return out;
}

} // namespace

TEST(DxfFixtures, SamplesReadAsEzdxfReadsThem)
{
    VARNOK_REQUIRE_SHARED();
    const QStringList files = sampleFiles();
    // Pins the number of samples, so a missing file can't silently reduce the coverage.
    ASSERT_EQ(files.size(), 9);
    const QJsonObject reference = ezdxfReading(files);
    const QMap<QString, int> kinds{{"POINT", KEntity::Point},   {"LINE", KEntity::Line},
                                   {"ARC", KEntity::Arc},       {"CIRCLE", KEntity::Circle},
                                   {"ELLIPSE", KEntity::Ellipse}, {"LWPOLYLINE", KEntity::Polyline}};
    for (const QString &name : files) {
        const QByteArray content = sample(name);
        ASSERT_TRUE(content.contains("\r\n")) << qPrintable(name);
        const Reading r = readContent(content);
        EXPECT_TRUE(r.ok) << qPrintable(name);
        const QList<KEntityHandle> ours = withoutGroups(r.entities);
        const QJsonArray theirs = reference.value(name).toArray();
        // Has to stop here on a difference, because the entities are paired purely by position.
        ASSERT_EQ(ours.size(), theirs.size()) << qPrintable(name);
        for (int i = 0; i < ours.size(); ++i) {
            const QJsonObject item = theirs[i].toObject();
            const QString kind = item.value(QStringLiteral("kind")).toString();
            const std::vector<QPointF> expected = pointsOf(item.value(QStringLiteral("points")));
            const std::vector<QPointF> got = ours[i]->toPoints(5e-5);
            const QString where = name + QStringLiteral(" entity %1 (%2)").arg(i).arg(kind);
            EXPECT_EQ(ours[i]->type(), kinds.value(kind)) << qPrintable(where);
            ASSERT_FALSE(got.empty()) << qPrintable(where);
            // The outlines are sampled at different points, so the bound allows 1e-4 for
            // flattening on top of 1e-6 for the coordinates.
            EXPECT_LT(hausdorff(got, expected), 1e-6 + 1e-4) << qPrintable(where);
            // The distance between outlines ignores direction, so the end points are compared as
            // well: an open curve read backwards would pass the check above and fail here. A
            // circle may start elsewhere on its outline and is exempt.
            if (kind != QLatin1String("CIRCLE")) {
                EXPECT_LT(distance(got.front(), expected.front()), 1e-6) << qPrintable(where);
                EXPECT_LT(distance(got.back(), expected.back()), 1e-6) << qPrintable(where);
            }
        }

        // An LF copy reads the same.
        QByteArray lf = content;
        lf.replace("\r\n", "\n");
        const Reading copy = readContent(lf);
        ASSERT_EQ(copy.entities.size(), r.entities.size()) << qPrintable(name);
        for (int i = 0; i < r.entities.size(); ++i) {
            EXPECT_EQ(copy.entities[i]->type(), r.entities[i]->type());
            // Exact equality is right here, since both copies hold the same digits and differ only
            // in line ends.
            EXPECT_EQ(copy.entities[i]->params(), r.entities[i]->params());
            EXPECT_EQ(copy.entities[i]->boundingRect(), r.entities[i]->boundingRect());
        }
    }
}

TEST(DxfFixtures, ArcBlocksAndText)
{
    VARNOK_REQUIRE_SHARED();
    const Reading arc = readContent(sample(QStringLiteral("Arc_2007.dxf")));
    ASSERT_EQ(arc.entities.size(), 1);
    const QList<double> p = arc.entities[0]->params();
    EXPECT_NEAR(p[0], -18.193317, 1e-6);
    EXPECT_NEAR(p[1], 6.686517, 1e-6);
    EXPECT_NEAR(p[2], 8.293098, 1e-6);
    // The start angle is expected one turn lower, at -245.269738 degrees or about -4.2808 radians,
    // so that it lies below the end at 87.018475. The arc then runs counter-clockwise through
    // 332.288213 degrees.
    EXPECT_NEAR(p[3], (114.730262 - 360) * 0.017453292519943295, 1e-8);
    EXPECT_NEAR(p[4], 87.018475 * 0.017453292519943295, 1e-8);
    EXPECT_FALSE(arc.entities[0]->isClockwise());

    // BLOCK1's line scaled 0.5, turned 30 degrees, placed at (6, 1); BLOCK2
    // (an attribute definition only) gives nothing.
    const Reading entities = readContent(sample(QStringLiteral("entities-2d_2000.dxf")));
    int lines = 0;
    // Counts top-level entities only, so a line from a block has to arrive as a plain line and not
    // inside a group.
    for (const KEntityHandle &e : entities.entities)
        lines += e->type() == KEntity::Line;
    EXPECT_EQ(lines, 2);

    // One MTEXT in "arial.ttf", height 0.2, attached top left.
    const Reading text = readContent(sample(QStringLiteral("Text_2007.dxf")));
    ASSERT_EQ(text.entities.size(), 1);
    const KEntityHandle group = text.entities[0];
    ASSERT_EQ(group->type(), KEntity::Group);
    // The text arrives as outlines, each a closed spline, and no text string is looked for.
    for (const KEntityHandle &m : group.staticCast<KEntityGroup>()->members()) {
        EXPECT_EQ(m->type(), KEntity::Spline);
        EXPECT_TRUE(m->isClosed());
    }
    // Y points upwards, so the smallest x and largest y form the top left corner. Glyph outlines
    // need not touch the attachment point, hence a tolerance as large as the text height of 0.2.
    EXPECT_LT(distance(QPointF(group->minX(), group->maxY()), QPointF(7.332978, 14.115798)), 0.2);
}
