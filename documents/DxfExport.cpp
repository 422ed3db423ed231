/*
 * Writes entities as a DXF file through dxflib and finds the colour numbers the layer table needs.
 * writeDxfFile runs the whole sequence: header, tables, blocks, entities and objects pass in that
 * order through one KDxfFileWriter into a QSaveFile. Entities are flattened on the way, and
 * writeEntity turns the params() of a leaf, or the points of a spline, into one record. Layer
 * names come from layerName in both the table and the entities, so the two agree.
 */
#include "documents/DxfExport.h"

#include "documents/KDxfFileWriter.h"
#include "entities/EntityFlatten.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <dl_codes.h>
#include <dl_dxf.h>

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double RadiansToDegrees = 57.29577951308232;

// Layers count from 0 in the program and from 1 in the file: layer 0 is written as "1", since "0"
// is the layer every DXF drawing has of its own.
std::string layerName(int layer)
{
    return std::to_string(layer + 1);
}

void writeTables(DL_Dxf &dxf, KDxfFileWriter &dw)
{
    dw.sectionTables();
    dxf.writeVPort(dw);

    // The number announced here must match the line types written before tableEnd; the same holds
    // for the other tables opened with a count.
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("ByLayer", "ByLayer", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("ByBlock", "ByBlock", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("Continuous", "Solid line", 0, 0, 0.0));
    dw.tableEnd();

    const int layerCount = defaultLayerColors.size();
    dw.tableLayers(layerCount + 1);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", colorToAci(Qt::white), 0xFFFFFF, -1, "Continuous"));
    for (int i = 0; i < layerCount; ++i) {
        const QColor colour = defaultLayerColors.at(i);
        // The flag lists may be shorter than the palette: a layer without a flag is visible and
        // not frozen.
        const bool visible = i < layerVisibleFlags.size() ? layerVisibleFlags.at(i) : true;
        const bool frozen = i < layerFrozenFlags.size() && layerFrozenFlags.at(i);
        // dxflib negates the colour of a layer marked off itself.
        const DL_Attributes attributes("", colorToAci(colour), int(colour.rgb() & 0xFFFFFF), -1, "Continuous");
        dxf.writeLayer(dw, DL_LayerData(layerName(i), frozen ? 1 : 0, !visible), attributes);
    }
    dw.tableEnd();

    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();

    dxf.writeView(dw);
    dxf.writeUcs(dw);

    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();

    dxf.writeDimStyle(dw, 2.5, 1.25, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(dw);
    // writeBlockRecord opens its table and leaves the closing to the caller, unlike writeDimStyle.
    dw.tableEnd();
    dw.sectionEnd();
}

void writeBlocks(DL_Dxf &dxf, KDxfFileWriter &dw)
{
    dw.sectionBlocks();
    // The layout blocks stay empty, because the geometry goes into the ENTITIES section.
    for (const char *name : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, name);
    }
    dw.sectionEnd();
}

void writePolyline(DL_Dxf &dxf, KDxfFileWriter &dw, const std::vector<DL_VertexData> &vertices,
                   const DL_Attributes &attributes)
{
    // An LWPOLYLINE needs a vertex; one without is no valid record.
    if (vertices.empty())
        return;
    // The count precedes the vertices and must equal their number. Flag 0 marks the polyline as
    // open, so a closed shape has to repeat its first point.
    dxf.writePolyline(dw, DL_PolylineData(int(vertices.size()), 0, 0, 0), attributes);
    for (const DL_VertexData &vertex : vertices)
        dxf.writeVertex(dw, vertex);
    dxf.writePolylineEnd(dw);
}

void writeEntity(DL_Dxf &dxf, KDxfFileWriter &dw, const KEntity &entity, double splineTolerance)
{
    // Colour 256, width -1 and the line type all mean "by layer", so a change to the layer in
    // another program shows on its entities.
    const DL_Attributes attributes(layerName(entity.layer()), 256, -1, "BYLAYER", 1.0);
    // The size checks below guard the indexing: an entity with too few parameters is left out
    // without an error.
    const QList<double> p = entity.params();
    switch (entity.type()) {
    case KEntity::Point:
        if (p.size() >= 2)
            dxf.writePoint(dw, DL_PointData(p[0], p[1], 0.0), attributes);
        break;
    case KEntity::Line:
        if (p.size() >= 4)
            dxf.writeLine(dw, DL_LineData(p[0], p[1], 0.0, p[2], p[3], 0.0), attributes);
        break;
    case KEntity::Polyline: {
        std::vector<DL_VertexData> vertices;
        vertices.reserve(size_t(p.size() / 3));
        // Triples of x, y and bulge. An incomplete triple at the end is ignored: 7 numbers give
        // two vertices.
        for (int i = 0; i + 2 < p.size(); i += 3)
            vertices.emplace_back(p[i], p[i + 1], 0.0, p[i + 2]);
        writePolyline(dxf, dw, vertices, attributes);
        break;
    }
    case KEntity::Spline: {
        // Splines leave as polylines of straight segments, with bulge 0; the tolerance decides how
        // many points there are.
        const std::vector<QPointF> points = entity.toPoints(splineTolerance);
        std::vector<DL_VertexData> vertices;
        vertices.reserve(points.size());
        for (const QPointF &point : points)
            vertices.emplace_back(point.x(), point.y(), 0.0, 0.0);
        writePolyline(dxf, dw, vertices, attributes);
        break;
    }
    case KEntity::Arc:
        if (p.size() >= 5) {
            // DXF arcs run counter-clockwise: a clockwise arc covers the same points the other way.
            const double a1 = std::min(p[3], p[4]) * RadiansToDegrees;
            // Angles of 3.14159 and 0 come out as about 0 to 180 degrees.
            const double a2 = std::max(p[3], p[4]) * RadiansToDegrees;
            dxf.writeArc(dw, DL_ArcData(p[0], p[1], 0.0, p[2], a1, a2), attributes);
        }
        break;
    case KEntity::Circle:
        if (p.size() >= 3)
            dxf.writeCircle(dw, DL_CircleData(p[0], p[1], 0.0, p[2]), attributes);
        break;
    case KEntity::Ellipse:
        if (p.size() >= 7) {
            // Ellipse parameters stay in radians in DXF, unlike the degrees of an arc.
            const double a1 = std::min(p[5], p[6]);
            const double a2 = std::max(p[5], p[6]);
            dxf.writeEllipse(dw, DL_EllipseData(p[0], p[1], 0.0, p[2], p[3], 0.0, p[4], a1, a2), attributes);
        }
        break;
    default:
        // Images, rectangles and custom entities have no DXF form here.
        break;
    }
}

} // namespace

int colorToAci(const QColor &colour)
{
    const int red = colour.red();
    const int green = colour.green();
    const int blue = colour.blue();
    if (red == 0 && green == 0 && blue == 0)
        return 7;
    int best = 765;
    int result = 0;
    // Number 0 means "by block" and is no colour, so the search starts at 1.
    for (int i = 1; i <= 255; ++i) {
        // The table holds channels from 0 to 1; scaling cuts off the fraction, so 0.5 counts as
        // 127.
        const int distance = std::abs(blue - int(dxfColors[i][2] * 255))
                             + std::abs(green - int(dxfColors[i][1] * 255))
                             + std::abs(red - int(dxfColors[i][0] * 255));
        if (distance < best) {
            if (distance == 0)
                return i;
            best = distance;
            result = i;
        }
    }
    return result;
}

bool writeDxfFile(const QString &path, const QList<KEntityHandle> &entities)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    DL_Dxf dxf;
    KDxfFileWriter dw(&file, DL_Codes::AC1015);
    dxf.writeHeader(dw);
    // writeHeader leaves its section open so that callers can add variables.
    dw.sectionEnd();
    writeTables(dxf, dw);
    writeBlocks(dxf, dw);

    dw.sectionEntities();
    // The lower bound keeps a setting of 0 or less from asking for endlessly fine splines.
    const double splineTolerance = std::max(0.001, KUserSetting::instance()->splineToPolylineTol());
    for (const KEntityHandle &entity : entities) {
        for (const KEntityHandle &leaf : flattenEntity(entity)) {
            writeEntity(dxf, dw, *leaf, splineTolerance);
            if (dw.failed())
                break;
        }
    }
    dw.sectionEnd();

    dxf.writeObjects(dw, "VARNOKCAD_OBJECTS");
    // The root dictionary names the application dictionary by handle: write it, or the name points nowhere.
    dxf.writeAppDictionary(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();

    // commit() does not look at the result of its own flush: a last write that
    // fails (disk full, size limit) must be seen here.
    if (!dw.flush() || !file.flush() || file.error() != QFileDevice::NoError) {
        // Drops the temporary file, so the target stays untouched.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
