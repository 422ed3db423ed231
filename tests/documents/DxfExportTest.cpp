/*
 * Exports small documents to DXF files in the work directory and checks the bytes through separate
 * readers. The local path runs from contents() through records() and section() to ofType(), which
 * turns the text into lists of group codes and values; dxflib, ezdxf run under Python and the
 * program's own import act as further readers. Layer flags and the spline tolerance are
 * process-wide, so a test that changes them first creates a LayerFlagsGuard. An entity on layer n
 * is expected under the layer name n + 1, because the name "0" heads the layer table. The failed
 * write is covered by two tests, one starting the other as a child process.
 */
#include "documents/DxfExport.h"
#include "documents/KDocument.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/documents/ImportTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainterPath>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace {

// Only builds the name: folders in it are not created, which the refused-target test relies on.
QString path(const QString &name)
{
    return QDir(VarnokTest::workDir()).absoluteFilePath(name);
}

// A file that can't be opened gives the same empty array as an empty file; records() then returns
// no records, so the size checks of the callers fail.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The handle takes the raw pointer at once, so callers can write new in place and never delete.
// The layer is the zero-based index: on(0, ...) is expected in the file as layer "1".
template <typename T>
KEntityHandle on(int layer, T *entity)
{
    KEntityHandle handle(entity);
    handle->setLayer(layer);
    return handle;
}

// One DXF record: its type (the value of its 0 group) and the groups after it.
struct Record
{
    QByteArray type;
    // A list in file order and not a map, since codes repeat within a record: a polyline has one
    // 10 and one 20 per vertex.
    QList<QPair<int, QByteArray>> groups;

    // Returns the first match. An absent group gives an empty array, which toInt() and real() turn
    // into 0, so a comparison with 0 holds for a missing group as well as for a written zero.
    QByteArray value(int code) const
    {
        for (const auto &g : groups) {
            if (g.first == code)
                return g.second;
        }
        return QByteArray();
    }
    // Keeps the file order, so lists taken for two codes can be matched by index; an empty list
    // shows that the group was not written at all.
    QList<QByteArray> values(int code) const
    {
        QList<QByteArray> out;
        for (const auto &g : groups) {
            if (g.first == code)
                out.append(g.second);
        }
        return out;
    }
    double real(int code) const { return value(code).toDouble(); }
};

// The file as records; fails the test on a group code that is no number.
QList<Record> records(const QByteArray &bytes)
{
    QList<Record> out;
    const QList<QByteArray> lines = bytes.split('\n');
    // Lines come in pairs of code and value. The final newline leaves one empty element after the
    // split: "  0\nEOF\n" gives three elements, the pair at 0 is read and the loop stops at i = 2
    // because 3 < 3 is false.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        bool ok = false;
        // Codes are padded with blanks on the left, so they are trimmed; values are kept as
        // written, which lets the tests compare the exact text.
        const int code = lines[i].trimmed().toInt(&ok);
        EXPECT_TRUE(ok) << "line " << i + 1 << ": " << lines[i].toStdString();
        // After a bad code the pairing of lines can no longer be relied on, so reading stops with
        // the records collected so far.
        if (!ok)
            break;
        const QByteArray value = lines[i + 1];
        // Group 0 opens a record and the other groups join the latest one; a group ahead of the
        // first 0 has no owner and is dropped.
        if (code == 0)
            out.append(Record{value, {}});
        else if (!out.isEmpty())
            out.last().groups.append({code, value});
    }
    return out;
}

// The records between the section's start and its ENDSEC.
QList<Record> section(const QList<Record> &all, const QByteArray &name)
{
    QList<Record> out;
    bool inside = false;
    for (const Record &r : all) {
        if (r.type == "SECTION") {
            // The section name is the group 2 that follows 0/SECTION, so records() has already
            // stored it in the SECTION record itself. Neither that record nor ENDSEC gets into the
            // result.
            inside = r.value(2) == name;
            continue;
        }
        if (r.type == "ENDSEC")
            inside = false;
        else if (inside)
            out.append(r);
    }
    return out;
}

QList<Record> ofType(const QList<Record> &all, const QByteArray &type)
{
    QList<Record> out;
    for (const Record &r : all) {
        if (r.type == type)
            out.append(r);
    }
    return out;
}

QList<Record> exportedEntities(const QString &file)
{
    return section(records(contents(file)), "ENTITIES");
}

// What dxflib's reader reports of a file.
struct DxflibCounts : DL_CreationAdapter
{
    QStringList layers;
    QStringList blocks;
    // Kinds in the order the reader reports them. Vertices arrive through a separate callback that
    // is not overridden here, so a polyline counts once however many points it has.
    QStringList entities;
    void addLayer(const DL_LayerData &data) override { layers.append(QString::fromStdString(data.name)); }
    void addBlock(const DL_BlockData &data) override { blocks.append(QString::fromStdString(data.name)); }
    void addPoint(const DL_PointData &) override { entities.append("POINT"); }
    void addLine(const DL_LineData &) override { entities.append("LINE"); }
    void addArc(const DL_ArcData &) override { entities.append("ARC"); }
    void addCircle(const DL_CircleData &) override { entities.append("CIRCLE"); }
    void addEllipse(const DL_EllipseData &) override { entities.append("ELLIPSE"); }
    void addPolyline(const DL_PolylineData &) override { entities.append("LWPOLYLINE"); }
};

DxflibCounts readWithDxflib(const QString &file)
{
    DxflibCounts counts;
    DL_Dxf dxf;
    // A failed read marks the test as failed but still returns the lists, so the caller's own
    // comparisons run too.
    EXPECT_TRUE(dxf.in(QFile::encodeName(file).toStdString(), &counts));
    return counts;
}

// ezdxf's reading and audit of a file: the errors it reports, one per line.
QString ezdxfAuditErrors(const QString &file)
{
    QProcess p;
    // The file name travels as sys.argv[1] and is not pasted into the script, so it needs no
    // quoting for Python.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import ezdxf, sys\n"
                                                  "doc = ezdxf.readfile(sys.argv[1])\n"
                                                  "auditor = doc.audit()\n"
                                                  "for e in auditor.errors: print(e.code, e.message)\n"),
             file});
    // A missing interpreter, a run over 60 seconds and a Python exception all give a non-empty
    // text. Callers compare with an empty string, so none of these can pass for a file without
    // errors.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("ezdxf failed: ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Restores the process-wide layer flags and the spline tolerance a test changes.
struct LayerFlagsGuard
{
    // The copies are taken when the guard is constructed, so it has to be declared before the
    // first change. The destructor also runs when an ASSERT leaves the test early.
    QList<bool> visible = layerVisibleFlags;
    QList<bool> frozen = layerFrozenFlags;
    double tolerance = KUserSetting::instance()->splineToPolylineTol();
    ~LayerFlagsGuard()
    {
        layerVisibleFlags = visible;
        layerFrozenFlags = frozen;
        KUserSetting::instance()->setSplineToPolylineTol(tolerance);
    }
};

} // namespace

TEST(DxfExport, ColorToAci)
{
    // Black and white share index 7, and (254, 1, 0) gives the same 1 as pure red: a colour
    // without an exact entry goes to a close one.
    const struct
    {
        QColor colour;
        int aci;
    } cases[] = {
        {Qt::white, 7}, {QColor("#808080"), 8}, {QColor("#ff8000"), 30}, {Qt::black, 7},
        {QColor(255, 0, 0), 1}, {QColor(254, 1, 0), 1}, {QColor(0, 0, 255), 5},
    };
    for (const auto &c : cases)
        EXPECT_EQ(colorToAci(c.colour), c.aci) << c.colour.name().toStdString();

    // Different colours may land on one index: 31 and 253 both occur twice. The index alone
    // therefore can't restore a layer colour, and the layer table is expected to hold the full RGB
    // value as well.
    const int expected[] = {1, 3, 31, 173, 140, 122, 63, 2, 30, 25, 153, 21, 191, 253, 141, 111, 9, 51, 31, 253};
    // Has to stop the test on a mismatch, since the loop below indexes both arrays up to 19.
    ASSERT_EQ(defaultLayerColors.size(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(colorToAci(defaultLayerColors[i]), expected[i]) << "layer " << i;
}

TEST(DxfExport, EmptyDocumentIsACompleteFile)
{
    KDocument document;
    const QString file = path("empty.dxf");
    ASSERT_TRUE(KDocument::exportDxf(file, &document));
    const QByteArray bytes = contents(file);
    const QList<Record> all = records(bytes);

    QList<QByteArray> sections;
    for (const Record &r : all) {
        if (r.type == "SECTION")
            sections.append(r.value(2));
    }
    // Compares the whole list, so a missing, additional or reordered section fails.
    EXPECT_EQ(sections, (QList<QByteArray>{"HEADER", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
    EXPECT_EQ(all.last().type, "EOF");
    EXPECT_TRUE(bytes.endsWith("  0\nEOF\n"));

    EXPECT_TRUE(bytes.contains("\n  9\n$ACADVER\n  1\nAC1015\n"));

    const QList<Record> tables = section(all, "TABLES");
    QList<QByteArray> tableNames;
    for (const Record &r : ofType(tables, "TABLE"))
        tableNames.append(r.value(2));
    // The order counts here too, and BLOCK_RECORD comes last.
    EXPECT_EQ(tableNames, (QList<QByteArray>{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE",
                                             "BLOCK_RECORD"}));
    EXPECT_EQ(ofType(tables, "TABLE").size(), ofType(tables, "ENDTAB").size());

    QList<QByteArray> linetypes;
    // Name and description are joined to check both in one list; "ByLayer/" stands for an empty
    // description.
    for (const Record &r : ofType(tables, "LTYPE"))
        linetypes.append(r.value(2) + "/" + r.value(3));
    EXPECT_EQ(linetypes, (QList<QByteArray>{"ByLayer/", "ByBlock/", "Continuous/Solid line"}));

    const QList<Record> layers = ofType(tables, "LAYER");
    // Layer "0" plus the twenty default layers, present even though the document has no entities.
    ASSERT_EQ(layers.size(), 21);
    EXPECT_EQ(layers[0].value(2), "0");
    EXPECT_EQ(layers[0].value(62).toInt(), 7);
    EXPECT_EQ(layers[0].value(420).toInt(), 0xFFFFFF);
    const int aci[] = {1, 3, 31, 173, 140, 122, 63, 2, 30, 25, 153, 21, 191, 253, 141, 111, 9, 51, 31, 253};
    for (int i = 0; i < 20; ++i) {
        // Record 0 is layer "0", so default colour i belongs to record i + 1, whose name is the
        // number i + 1.
        const Record &layer = layers[i + 1];
        EXPECT_EQ(layer.value(2), QByteArray::number(i + 1));
        EXPECT_EQ(layer.value(62).toInt(), aci[i]) << "layer " << i + 1;
        EXPECT_EQ(layer.value(70).toInt(), 0);
        // rgb() carries the alpha in its top byte, giving 0xFFFFFFFF for opaque white; the mask
        // leaves 0xFFFFFF, the 24-bit form that group 420 holds.
        EXPECT_EQ(layer.value(420).toInt(), int(defaultLayerColors[i].rgb() & 0xFFFFFF));
        EXPECT_EQ(layer.value(6), "Continuous");
    }

    const QList<Record> styles = ofType(tables, "STYLE");
    ASSERT_EQ(styles.size(), 1);
    EXPECT_EQ(styles[0].value(2), "Standard");
    // Group 1000 is extended data attached to the style, and values() shows that exactly one such
    // string is written.
    EXPECT_EQ(styles[0].values(1000), QList<QByteArray>{"txt"});
    EXPECT_EQ(styles[0].real(42), 2.5);
    ASSERT_EQ(ofType(tables, "APPID").size(), 1);
    EXPECT_EQ(ofType(tables, "APPID")[0].value(2), "ACAD");
    const QList<Record> dimstyles = ofType(tables, "DIMSTYLE");
    ASSERT_EQ(dimstyles.size(), 1);
    // These sizes are sums of powers of two (0.625 is 1/2 + 1/8), so they survive the trip through
    // decimal text and can be compared exactly.
    EXPECT_EQ(dimstyles[0].real(41), 2.5);
    EXPECT_EQ(dimstyles[0].real(42), 0.625);
    EXPECT_EQ(dimstyles[0].real(44), 1.25);
    EXPECT_EQ(dimstyles[0].real(140), 2.5);
    EXPECT_EQ(dimstyles[0].real(147), 0.625);

    QList<QByteArray> blocks;
    for (const Record &r : ofType(section(all, "BLOCKS"), "BLOCK"))
        blocks.append(r.value(2));
    // The three layout blocks are present without any user block, and each needs its own ENDBLK.
    EXPECT_EQ(blocks, (QList<QByteArray>{"*Model_Space", "*Paper_Space", "*Paper_Space0"}));
    EXPECT_EQ(ofType(section(all, "BLOCKS"), "ENDBLK").size(), 3);
    EXPECT_TRUE(section(all, "ENTITIES").isEmpty());

    // The root dictionary names the application dictionary, which is there.
    const QList<Record> objects = section(all, "OBJECTS");
    ASSERT_FALSE(objects.isEmpty());
    const Record &root = objects.first();
    EXPECT_EQ(root.type, "DICTIONARY");
    // A dictionary lists its entries as pairs of name (3) and handle (350). The nth name belongs
    // to the nth handle, so the index found among the names selects the handle.
    const int entry = root.values(3).indexOf("VARNOKCAD_OBJECTS");
    ASSERT_GE(entry, 0);
    const QByteArray handle = root.values(350).value(entry);
    int found = 0;
    // Adds up the comparison results, so the final check demands exactly one dictionary with that
    // handle and rejects duplicates as well as a dangling reference.
    for (const Record &r : ofType(objects, "DICTIONARY"))
        found += r.value(5) == handle;
    EXPECT_EQ(found, 1);

    EXPECT_EQ(ezdxfAuditErrors(file), QString());
    const DxflibCounts read = readWithDxflib(file);
    EXPECT_EQ(read.layers.size(), 21);
    // Index 20 is the last of the 21 layers; value() gives an empty string instead of failing when
    // the list is shorter.
    EXPECT_EQ(read.layers.value(20), "20");
    EXPECT_EQ(read.blocks, (QStringList{"*Model_Space", "*Paper_Space", "*Paper_Space0"}));
    EXPECT_TRUE(read.entities.isEmpty());
}

TEST(DxfExport, HiddenAndFrozenLayers)
{
    LayerFlagsGuard guard;
    // Flag index 3 is layer "4", found at record 4 because record 0 is layer "0"; likewise flag 5
    // is layer "6".
    layerVisibleFlags[3] = false;
    layerFrozenFlags[5] = true;
    KDocument document;
    const QString file = path("flags.dxf");
    ASSERT_TRUE(KDocument::exportDxf(file, &document));
    const QList<Record> layers = ofType(section(records(contents(file)), "TABLES"), "LAYER");
    ASSERT_EQ(layers.size(), 21);
    EXPECT_EQ(layers[4].value(2), "4");
    // A hidden layer keeps its colour index 173 with the sign turned negative, and its 70 flags
    // stay 0.
    EXPECT_EQ(layers[4].value(62).toInt(), -173);
    EXPECT_EQ(layers[4].value(70).toInt(), 0);
    EXPECT_EQ(layers[6].value(2), "6");
    EXPECT_EQ(layers[6].value(62).toInt(), 122);
    // Freezing is bit 1 of group 70 and leaves the colour positive, so the two states are stored
    // independently. Layer "5", lying between the two, shows that neighbours are unaffected.
    EXPECT_EQ(layers[6].value(70).toInt(), 1);
    EXPECT_EQ(layers[5].value(62).toInt(), 140);
    EXPECT_EQ(layers[5].value(70).toInt(), 0);
}

TEST(DxfExport, EntitiesOnTheirLayers)
{
    LayerFlagsGuard guard;
    KDocument document;
    int order = 0;
    // Numbers the entities from 1 in the order they are added, the order in which the records are
    // expected.
    auto add = [&](const KEntityHandle &e) {
        e->setOrder(++order);
        document.addEntity(e);
    };
    add(on(0, new KEntityLine(0, 0, 10, 5)));
    add(on(19, new KEntityPoint(1.5, -2.25)));
    // Layer 25 lies beyond the twenty default layers and is still written, as "26".
    add(on(25, new KEntityCircle(3, 4, 2, 0, false)));
    // A group has no record of its own: its members are written in its place, on their own layers
    // "5" and "7", and the group's layer 2 plays no part.
    add(on(2, new KEntityGroup({on(4, new KEntityLine(1, 1, 2, 2)), on(6, new KEntityCircle(5, 5, 1, 0, true))})));
    add(on(1, new KEntityArc(1, 2, 3, 0, M_PI / 2)));
    // The same quarter circle run the other way. Both arcs are expected as 0 to 90 degrees, so the
    // direction is not kept in the file.
    add(on(1, new KEntityArc(1, 2, 3, M_PI / 2, 0)));
    add(on(1, new KEntityEllipse(0, 0, 4, 0, 0.5, 1.0, 0.25)));
    add(on(1, new KEntityPolyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}})));
    // The rectangle, the empty group and the custom entity leave no record. Eleven entities are
    // added: these three give none, the group of two gives two and the other seven give one each,
    // which makes nine.
    add(on(1, new KEntityRectangle(5, 5, 4, 2, 0, 0, false, 0)));
    add(on(1, new KEntityGroup({})));
    add(on(1, new KEntityCustom(7, 7)));
    const QString file = path("entities.dxf");
    ASSERT_TRUE(KDocument::exportDxf(file, &document));
    const QList<Record> entities = exportedEntities(file);

    QList<QByteArray> types, layers;
    for (const Record &r : entities) {
        types.append(r.type);
        layers.append(r.value(8));
        // 256 and -1 mean "by layer" for colour and line weight, so an entity takes its look from
        // its layer record.
        EXPECT_EQ(r.value(62).toInt(), 256) << r.type.toStdString();
        EXPECT_EQ(r.value(370).toInt(), -1) << r.type.toStdString();
    }
    EXPECT_EQ(types, (QList<QByteArray>{"LINE", "POINT", "CIRCLE", "LINE", "CIRCLE", "ARC", "ARC", "ELLIPSE",
                                        "LWPOLYLINE"}));
    EXPECT_EQ(layers, (QList<QByteArray>{"1", "20", "26", "5", "7", "2", "2", "2", "2"}));
    ASSERT_EQ(entities.size(), 9);

    EXPECT_EQ(entities[0].real(10), 0.0);
    EXPECT_EQ(entities[0].real(11), 10.0);
    EXPECT_EQ(entities[0].real(21), 5.0);
    EXPECT_EQ(entities[1].real(10), 1.5);
    EXPECT_EQ(entities[1].real(20), -2.25);
    EXPECT_EQ(entities[2].real(40), 2.0);
    for (int i : {5, 6}) {
        EXPECT_EQ(entities[i].real(50), 0.0);
        // The end angle goes from radians to degrees and through text, so a tiny rounding
        // difference is allowed, while the start angle 0 has to be exact.
        EXPECT_NEAR(entities[i].real(51), 90.0, 1e-12);
        EXPECT_EQ(entities[i].real(40), 3.0);
    }
    EXPECT_EQ(entities[7].real(11), 4.0);
    EXPECT_EQ(entities[7].real(40), 0.5);
    // The ellipse was built from 1.0 to 0.25; the parameters are expected in exchanged order, as
    // with the clockwise arc.
    EXPECT_EQ(entities[7].real(41), 0.25);
    EXPECT_EQ(entities[7].real(42), 1.0);
    const Record &polyline = entities[8];
    EXPECT_EQ(polyline.value(90).toInt(), 3);
    EXPECT_EQ(polyline.value(70).toInt(), 0);
    EXPECT_EQ(polyline.values(10), (QList<QByteArray>{"0.0", "10.0", "10.0"}));
    EXPECT_EQ(polyline.values(20), (QList<QByteArray>{"0.0", "0.0", "10.0"}));
    // Only the middle vertex has a bulge other than zero, and only that one is written, so the 42
    // values can't be matched to vertices by index.
    EXPECT_EQ(polyline.values(42), (QList<QByteArray>{"0.5"}));

    EXPECT_EQ(ezdxfAuditErrors(file), QString());
    QStringList expected;
    for (const QByteArray &type : types)
        expected.append(QString::fromLatin1(type));
    EXPECT_EQ(readWithDxflib(file).entities, expected);
}

TEST(DxfExport, SplinesAreSampledPolylines)
{
    LayerFlagsGuard guard;
    QPainterPath curve(QPointF(0, 0));
    curve.cubicTo(10, 20, 30, -20, 40, 0);
    const KEntityHandle spline = on(3, new KEntitySpline(curve));
    // Zero is tried because the export has to raise it to the floor of 0.001: std::max(0.001, 0.0)
    // gives 0.001 and std::max(0.001, 0.5) gives 0.5.
    for (const double tolerance : {0.0, 0.5}) {
        KUserSetting::instance()->setSplineToPolylineTol(tolerance);
        KDocument document;
        document.addEntity(spline);
        const QString file = path("spline.dxf");
        ASSERT_TRUE(KDocument::exportDxf(file, &document));
        const QList<Record> entities = exportedEntities(file);
        ASSERT_EQ(entities.size(), 1);
        EXPECT_EQ(entities[0].type, "LWPOLYLINE");
        EXPECT_EQ(entities[0].value(8), "4");
        const std::vector<QPointF> points = spline->toPoints(std::max(0.001, tolerance));
        // Stops on a mismatch, because the loop below reads the coordinate lists by point index.
        ASSERT_EQ(entities[0].value(90).toInt(), int(points.size())) << tolerance;
        const QList<QByteArray> xs = entities[0].values(10);
        const QList<QByteArray> ys = entities[0].values(20);
        ASSERT_EQ(xs.size(), int(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(xs[int(i)].toDouble(), points[i].x(), 1e-12);
            EXPECT_NEAR(ys[int(i)].toDouble(), points[i].y(), 1e-12);
        }
        // The samples are joined by straight segments, so no vertex carries a bulge.
        EXPECT_TRUE(entities[0].values(42).isEmpty());
    }
    // Confirms that the two tolerances really give different samplings; with equal counts the loop
    // could not tell whether the setting is used.
    EXPECT_GT(spline->toPoints(0.001).size(), spline->toPoints(0.5).size());
}

TEST(DxfExport, RefusedTargets)
{
    KDocument document;
    document.addEntity(on(1, new KEntityLine(0, 0, 1, 1)));
    // The export fails and must not create the missing parent folders either.
    EXPECT_FALSE(KDocument::exportDxf(path("no/such/folder/out.dxf"), &document));
    EXPECT_FALSE(QFileInfo::exists(path("no/such/folder")));
    EXPECT_FALSE(KDocument::exportDxf(QString(), &document));
    EXPECT_FALSE(KDocument::exportDxf(path("null.dxf"), nullptr));
    EXPECT_FALSE(QFileInfo::exists(path("null.dxf")));
    // The target name is already taken by a folder, which has to survive the refused export.
    QDir().mkpath(path("folder.dxf"));
    EXPECT_FALSE(KDocument::exportDxf(path("folder.dxf"), &document));
    EXPECT_TRUE(QFileInfo(path("folder.dxf")).isDir());
}

TEST(DxfExport, RealsIgnoreTheNumericLocale)
{
    KDocument document;
    document.addEntity(on(1, new KEntityLine(0.125, -3.5, 1e6 + 0.75, 2.0 / 3.0)));
    document.addEntity(on(2, new KEntityArc(1.5, 2.5, 3.25, 0.5, 2.5)));
    // The reference file is written before the locale object exists; that object then lives to the
    // end of the test.
    ASSERT_TRUE(KDocument::exportDxf(path("c.dxf"), &document));
    ImportTest::CommaLocale comma;
    if (!comma.ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not generated here";
    ASSERT_TRUE(KDocument::exportDxf(path("de.dxf"), &document));
    const QByteArray de = contents(path("de.dxf"));
    EXPECT_EQ(de, contents(path("c.dxf")));
    const QList<Record> entities = exportedEntities(path("de.dxf"));
    ASSERT_EQ(entities.size(), 2);
    EXPECT_EQ(entities[0].value(10), "0.125");
    EXPECT_EQ(entities[0].value(11), "1000000.75");
    // Enough digits are written to give back the same double, and 1000000.75 above appears in
    // full, without an exponent.
    EXPECT_EQ(entities[0].value(21), "0.6666666666666666");
    for (const Record &r : records(de)) {
        for (const auto &g : r.groups) {
            // Codes 10 to 59 hold real numbers, where a comma would be a wrong decimal separator;
            // text groups may contain one legitimately and are left out.
            if (g.first >= 10 && g.first < 60) {
                EXPECT_FALSE(g.second.contains(',')) << g.first << " " << g.second.toStdString();
            }
        }
    }
}

// Run in a child process under a 4096-byte file size limit: the export fails
// part way and must leave the existing larger file alone.
TEST(DxfExportChild, WritesUnderFileSizeLimit)
{
    const QString target = qEnvironmentVariable("VARNOK_DXF_EXPORT_CHILD");
    // In a normal run the variable is not set and the test skips; only the parent test supplies
    // the target.
    if (target.isEmpty())
        GTEST_SKIP() << "started by DxfExport.FailedWriteKeepsThePreviousFile";
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, the write
    // returns an error instead, and the export can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    KDocument document;
    for (int i = 0; i < 50; ++i)
        document.addEntity(on(1, new KEntityLine(i, 0, i + 0.5, 1.25)));
    EXPECT_FALSE(KDocument::exportDxf(target, &document));
}

TEST(DxfExport, FailedWriteKeepsThePreviousFile)
{
    KDocument document;
    // Circles on another layer than the child's lines, so the contents would differ if the child
    // managed to replace the file.
    for (int i = 0; i < 100; ++i)
        document.addEntity(on(2, new KEntityCircle(i, i, 0.5, 0, false)));
    // The test uses its own folder, so the listing at the end shows just what the exports left
    // there.
    const QString folder = path("limited-dxf");
    QDir().mkpath(folder);
    const QString file = folder + "/large.dxf";
    ASSERT_TRUE(KDocument::exportDxf(file, &document));
    const QByteArray before = contents(file);
    // The old file has to be larger than the limit, otherwise a truncated or partly overwritten
    // one would be harder to tell from an intact one.
    ASSERT_GT(before.size(), 4096);

    EXPECT_EQ(VarnokTest::runTestUnderFileSizeLimit("DxfExportChild.WritesUnderFileSizeLimit", 4096,
                                                 "VARNOK_DXF_EXPORT_CHILD", file),
              QString());
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"large.dxf"}) << "no temporary files stay behind";
}

// Exported primitives read back through the DXF import keep their geometry.
TEST(DxfExport, RoundTripThroughTheImport)
{
    LayerFlagsGuard guard;
    // Has to equal the tolerance passed to toPoints() below, or the exported polyline would have
    // other points than the expected one.
    KUserSetting::instance()->setSplineToPolylineTol(0.01);
    QPainterPath curve(QPointF(1, 1));
    curve.cubicTo(10, 20, 30, -20, 40, 0);
    const QList<KEntityHandle> originals = {
        on(3, new KEntityPoint(1.5, -2.25)),
        on(3, new KEntityLine(0.1, 0.2, 10.3, -4.7)),
        on(7, new KEntityPolyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, -0.25}, {0, 10, 0}})),
        on(7, new KEntitySpline(curve)),
        on(1, new KEntityArc(1, 2, 3, 0.25, 2.5)),
        on(1, new KEntityArc(-1, 2, 4, 2.5, 0.25)),
        on(12, new KEntityCircle(5.125, -6.5, 2.75, 0, false)),
        on(12, new KEntityEllipse(3, 4, 6, 2, 0.4, 0.5, 5.5)),
        on(19, new KEntityEllipse(-3, -4, 0, 5, 0.25, 4.0, 1.0)),
    };
    KDocument document;
    int order = 0;
    for (const KEntityHandle &e : originals) {
        e->setOrder(++order);
        document.addEntity(e);
    }
    const QString file = path("roundtrip.dxf");
    ASSERT_TRUE(KDocument::exportDxf(file, &document));
    const DxfTest::Reading r = DxfTest::readFile(file);
    ASSERT_TRUE(r.ok);
    ASSERT_FALSE(r.failed);
    ASSERT_EQ(r.entities.size(), originals.size());

    // The import groups entities by layer name; pair them by kind and position.
    QMap<int, int> layerOf; // exported layer -> imported layer
    // Matched entities are taken out of this copy. Since the counts are equal, each original must
    // find a partner of its own.
    QList<KEntityHandle> remaining = r.entities;
    for (const KEntityHandle &original : originals) {
        SCOPED_TRACE(original->type());
        QList<double> expected = original->params();
        int expectedType = original->type();
        if (expectedType == KEntity::Spline) {
            // A spline returns as a polyline, whose parameters are triples of x, y and bulge, with
            // a bulge of 0 for straight segments.
            expectedType = KEntity::Polyline;
            expected.clear();
            for (const QPointF &p : original->toPoints(0.01))
                expected << p.x() << p.y() << 0.0;
        } else if (expectedType == KEntity::Arc || expectedType == KEntity::Ellipse) {
            // Clockwise curves come back counter-clockwise over the same points.
            const int a = expectedType == KEntity::Arc ? 3 : 5;
            if (expected[a] > expected[a + 1])
                std::swap(expected[a], expected[a + 1]);
        }
        auto same = [&](const KEntityHandle &e) {
            if (e->type() != expectedType)
                return false;
            QList<double> got = e->params();
            // Only centre and radius are compared for circles. This shortens the captured expected
            // list too, which is harmless on repeated calls because taking the first three of
            // three changes nothing.
            if (expectedType == KEntity::Circle) {
                got = got.mid(0, 3);
                expected = expected.mid(0, 3);
            }
            if (got.size() != expected.size())
                return false;
            for (int i = 0; i < got.size(); ++i) {
                if (std::abs(got[i] - expected[i]) > 1e-9)
                    return false;
            }
            return true;
        };
        const auto it = std::find_if(remaining.begin(), remaining.end(), same);
        ASSERT_NE(it, remaining.end()) << "no read-back entity matches";
        const int imported = (*it)->layer();
        // Two originals from one layer must come back on one layer; the first match fixes the
        // number and later ones are held to it.
        if (layerOf.contains(original->layer()))
            EXPECT_EQ(layerOf.value(original->layer()), imported);
        layerOf.insert(original->layer(), imported);
        remaining.erase(it);
    }
    // Distinct exported layers stay distinct: numbered by first use from 1.
    QList<int> numbers = layerOf.values();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 5}));
}
