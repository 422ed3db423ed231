/*
 * Receives DXF records one after another and turns them into drawable entities, leaving the
 * document's entities alone until commitEntities. Simple records become an entity in their own
 * callback, while polylines and splines gather points in members until endEntity builds and clears
 * them, and MTEXT gathers chunks until addMText. What passes the checks goes to the block being
 * defined or to its layer's bucket, so the current block name steers everything between addBlock
 * and endBlock. The codec has to be chosen before reading, because layer numbers and style names
 * derived from decoded text are kept.
 */
#include "documents/KDxfImport.h"

#include "documents/DrawingText.h"
#include "documents/DxflibInput.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "documents/OcsTransform.h"
#include "documents/SplinePath.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "entities/dxftext/KPainterPath.h"
#include "entities/dxftext/KTextBaseData.h"
#include "entities/dxftext/KTextUtils.h"
#include "settings/KUserSetting.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextDecoder>

#include <cmath>
#include <initializer_list>

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double Pi = 3.14159265358979323846;

// NaN and either infinity fail the test. Entity callbacks run it before building anything, so a
// bad number never enters the geometry.
bool finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Catches values that are finite in the file but overflow once combined: a circle whose centre x
// and radius are both 1e308 reaches past the largest double.
bool finiteBox(const KEntity &entity)
{
    return finite({entity.minX(), entity.minY(), entity.maxX(), entity.maxY()});
}

// An angle in degrees outside [0, 360] brought into [0, 360).
double normalizedDegrees(double a)
{
    // 360 is left alone, so an arc from 0 to 360 keeps its full sweep instead of shrinking to 0 to
    // 0.
    if (a >= 0 && a <= 360)
        return a;
    // fmod keeps the sign of its argument: -450 gives -90, which the next step lifts to 270.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

} // namespace

KDxfImport::KDxfImport(KDocument *document) : m_document(document)
{
    // Choosing the default here sets both the codec and the decoder before the first callback can
    // need them.
    setTextCodec(QByteArray());
}

KDxfImport::~KDxfImport() = default;

// Replaces the decoder along with the codec, which drops the bytes of a half-read character. Layer
// numbers already cached stay as they are.
void KDxfImport::setTextCodec(const QByteArray &name)
{
    QTextCodec *codec = QTextCodec::codecForName(name.isEmpty() ? QByteArray("UTF-8") : name);
    if (!codec)
        codec = QTextCodec::codecForName("UTF-8");
    // Qt owns the codec, so it is kept as a plain pointer; the decoder belongs to this object.
    m_codec = codec;
    m_decoder.reset(codec->makeDecoder());
}

QByteArray KDxfImport::textCodecName() const
{
    return m_codec->name();
}

bool KDxfImport::read(const QString &path)
{
    // The flag is not passed on: a caller cannot tell a file that would not open from one whose
    // reading failed.
    bool opened = false;
    return readDxfFile(path, this, &m_skipped, &opened);
}

bool KDxfImport::readContent(const QByteArray &content)
{
    return readDxfContent(content, this, &m_skipped);
}

// --- placing ---

bool KDxfImport::inPaperSpace()
{
    return attributes.isInPaperSpace();
}

// Falls back on (0, 0, 1), the DXF default normal, when the record carries no direction.
void KDxfImport::extrusion(double n[3])
{
    const DL_Extrusion *e = getExtrusion();
    const double *direction = e ? e->getDirection() : nullptr;
    n[0] = direction ? direction[0] : 0;
    n[1] = direction ? direction[1] : 0;
    n[2] = direction ? direction[2] : 1;
}

// For strings that arrive whole. MTEXT goes through m_decoder instead, because its chunks may
// split a character.
QString KDxfImport::decode(const std::string &bytes) const
{
    return m_codec->toUnicode(bytes.data(), int(bytes.size()));
}

// The cache is keyed by the raw bytes, so a name is decoded and looked up only the first time it
// occurs, however many entities use it.
int KDxfImport::layerNumber(const std::string &name)
{
    const auto it = m_layerNumbers.find(name);
    if (it != m_layerNumbers.end())
        return it->second;
    const QString layerName = decode(name);
    const int number = m_document ? m_document->layerIndexOfName(layerName)
                                  : KDocumentManager::instance()->layerIndexOfName(layerName);
    m_layerNumbers.emplace(name, number);
    return number;
}

void KDxfImport::takeEntity(KEntity *entity)
{
    placeEntity(KEntityHandle(entity));
}

// The checks come first so that a dropped entity does not ask for a layer number. The layer is
// read from the current attributes, so this has to run while the entity's record is still the
// current one.
void KDxfImport::placeEntity(const KEntityHandle &entity)
{
    if (inPaperSpace() || !finiteBox(*entity))
        return;
    const std::string layer = attributes.getLayer();
    entity->setLayer(layerNumber(layer));
    if (!m_currentBlock.empty()) {
        Block &block = m_blocks[m_currentBlock];
        // Members are stored relative to the base point, so an insert can scale and rotate about
        // the origin. With base (5, 3), a point at (7, 4) is kept as (2, 1).
        block.members.append(block.baseX == 0 && block.baseY == 0
                                 ? entity
                                 : entity->translated(-block.baseX, -block.baseY));
    } else {
        m_buckets[layer].append(entity);
    }
}

void KDxfImport::commitEntities()
{
    if (m_committed)
        return;
    // Later calls do nothing, so entities read after the first commit never reach the document.
    m_committed = true;
    int order = 1;
    QList<KEntityHandle> entities;
    // std::string orders its bytes as unsigned values.
    for (const auto &bucket : m_buckets) {
        for (const KEntityHandle &entity : bucket.second) {
            // Numbering runs on across the buckets: two entities on layer A get 1 and 2, and the
            // first on layer B gets 3. Within a layer the reading order is kept.
            entity->setOrder(order++);
            if (m_document)
                entities.append(entity);
            else
                KDocumentManager::instance()->addEntity(entity);
        }
    }
    // The document's index is built in one pass after the read.
    if (m_document)
        m_document->addEntities(entities);
    m_buckets.clear();
    m_blocks.clear();
}

// --- tables and blocks ---

void KDxfImport::addBlock(const DL_BlockData &data)
{
    Block block;
    if (finite({data.bpx, data.bpy})) {
        block.baseX = data.bpx;
        block.baseY = data.bpy;
    }
    // A second definition under the same name replaces the first, members included. Inserts
    // expanded earlier keep their copies.
    m_blocks[data.name] = block;
    m_currentBlock = data.name;
}

void KDxfImport::endBlock()
{
    // An empty name means that no block is open, so the entities that follow go to the layer
    // buckets.
    m_currentBlock.clear();
}

void KDxfImport::addTextStyle(const DL_StyleData &data)
{
    DrawingTextStyle style;
    style.primaryFontFile = decode(data.primaryFontFile);
    style.bold = data.bold;
    style.italic = data.italic;
    // The key is decoded in the same two steps as the style names of TEXT and MTEXT; a different
    // treatment here would make those lookups miss.
    m_styles.insert(decodeUnicodeEscapes(decode(data.name)), style);
}

// --- simple entities ---

void KDxfImport::addPoint(const DL_PointData &data)
{
    if (finite({data.x, data.y}))
        takeEntity(new KEntityPoint(data.x, data.y));
}

void KDxfImport::addLine(const DL_LineData &data)
{
    // End points are world coordinates whatever the extrusion.
    if (!finite({data.x1, data.y1, data.x2, data.y2}))
        return;
    // Only x and y count, so a line that runs purely along z has no length in the plan and is
    // dropped.
    if (std::fabs(data.x1 - data.x2) < 1e-6 && std::fabs(data.y1 - data.y2) < 1e-6)
        return;
    takeEntity(new KEntityLine(data.x1, data.y1, data.x2, data.y2));
}

void KDxfImport::addArc(const DL_ArcData &data)
{
    if (!finite({data.cx, data.cy, data.cz, data.radius, data.angle1, data.angle2}))
        return;
    double a1 = normalizedDegrees(data.angle1);
    double a2 = normalizedDegrees(data.angle2);
    double n[3];
    extrusion(n);
    double centre[3] = {data.cx, data.cy, data.cz};
    // Seen from above the arc must run from the smaller to the larger angle: 350 to 10 becomes -10
    // to 10, a sweep of 20 degrees.
    if (!isDownwardExtrusion(n)) {
        if (a1 > a2)
            a1 -= 360;
    } else {
        // Seen from below the arc runs clockwise over the mirrored angles.
        const double ocs[3] = {data.cx, data.cy, data.cz};
        ocsToWcs(ocs, n, centre);
        const double sweep = (a2 > a1 ? a2 : a2 + 360) - a1;
        // Mirroring x turns an angle a into 180 - a, with 360 added when that would be negative.
        // An arc from 30 to 90 has a sweep of 60 and becomes 150 down to 90; a start of 200
        // becomes 340.
        a1 = a1 <= 180 ? 180 - a1 : 540 - a1;
        a2 = a1 - sweep;
        if (a2 > 360)
            a2 -= 360;
        else if (a2 < -360)
            a2 += 360;
    }
    takeEntity(new KEntityArc(centre[0], centre[1], data.radius, a1 * DegreesToRadians, a2 * DegreesToRadians));
}

void KDxfImport::addCircle(const DL_CircleData &data)
{
    if (!finite({data.cx, data.cy, data.cz, data.radius}))
        return;
    double n[3];
    extrusion(n);
    double centre[3] = {data.cx, data.cy, data.cz};
    const bool clockwise = isDownwardExtrusion(n);
    // The centre is given in the entity's own coordinate system, so it needs converting: under the
    // normal (0, 0, -1), x = 10 becomes x = -10.
    if (clockwise) {
        const double ocs[3] = {data.cx, data.cy, data.cz};
        ocsToWcs(ocs, n, centre);
    }
    takeEntity(new KEntityCircle(centre[0], centre[1], data.radius, Pi / 2, clockwise));
}

void KDxfImport::addEllipse(const DL_EllipseData &data)
{
    if (!finite({data.cx, data.cy, data.mx, data.my, data.ratio, data.angle1, data.angle2}))
        return;
    double p1 = data.angle1;
    double p2 = data.angle2;
    double n[3];
    extrusion(n);
    // The end parameter must not lie below the start: 5 to 1 becomes about -1.28 to 1.
    if (!isDownwardExtrusion(n)) {
        if (p2 < p1)
            p1 -= 2 * Pi;
    } else {
        // Centre and major axis are world coordinates; only the normal turns
        // the parameter the other way round.
        if (p2 < p1)
            p2 += 2 * Pi;
        // Negating both ends keeps the size of the sweep and reverses its direction: 1 to 2
        // becomes -1 to -2.
        p1 = -p1;
        p2 = -p2;
    }
    takeEntity(new KEntityEllipse(data.cx, data.cy, data.mx, data.my, data.ratio, p1, p2));
}

// --- polylines ---

void KDxfImport::addPolyline(const DL_PolylineData &data)
{
    m_closed = data.flags & 1;
    // The normal is copied because the vertices arrive in later callbacks and are all converted
    // with the polyline's own normal.
    extrusion(m_polylineNormal);
    // 3-D polylines (8), meshes (16) and polyface meshes (64) hold world points.
    m_ocsPolyline = isDownwardExtrusion(m_polylineNormal) && !(data.flags & (8 | 16 | 64));
}

void KDxfImport::addVertex(const DL_VertexData &data)
{
    KPolylineVertex vertex{data.x, data.y, data.bulge};
    if (m_ocsPolyline) {
        const double ocs[3] = {data.x, data.y, data.z};
        double world[3];
        ocsToWcs(ocs, m_polylineNormal, world);
        // Mirroring reverses the turning direction, so the bulge changes sign. Under (0, 0, -1),
        // the vertex (3, 4) with bulge 0.5 becomes (-3, 4) with -0.5.
        vertex = KPolylineVertex{world[0], world[1], -data.bulge};
    }
    m_vertices.append(vertex);
}

void KDxfImport::finishPolyline()
{
    // Tested before closing, so a closed polyline with a single vertex is not doubled into a
    // segment.
    if (m_vertices.size() >= 2) {
        bool valid = true;
        for (const KPolylineVertex &v : qAsConst(m_vertices))
            valid = valid && finite({v.x, v.y, v.bulge});
        // Repeating the first vertex makes the closing edge explicit, and the last original
        // vertex's bulge shapes it. A closed pair therefore has three points and passes the test
        // below: with bulges of 1 it is a full circle.
        if (m_closed)
            m_vertices.append(m_vertices.first());
        const bool degenerate = m_vertices.size() == 2
            && std::fabs(m_vertices[0].x - m_vertices[1].x) < 1e-6
            && std::fabs(m_vertices[0].y - m_vertices[1].y) < 1e-6;
        if (valid && !degenerate)
            takeEntity(new KEntityPolyline(m_vertices));
    }
    m_vertices.clear();
}

// --- splines ---

void KDxfImport::addSpline(const DL_SplineData &data)
{
    // Only the degree is taken from here; knots and points come through their own callbacks and
    // are counted in finishSpline.
    m_splineDegree = data.degree;
}

void KDxfImport::addControlPoint(const DL_ControlPointData &data)
{
    m_controlPoints.append(data.x);
    m_controlPoints.append(data.y);
}

void KDxfImport::addKnot(const DL_KnotData &data)
{
    m_knots.append(data.k);
}

void KDxfImport::addFitPoint(const DL_FitPointData &data)
{
    m_fitPoints.append(data.x);
    m_fitPoints.append(data.y);
}

// Knots decide the route: fit points are used only when there are none, and control points only
// together with knots. Control points without knots or fit points draw nothing.
void KDxfImport::finishSpline()
{
    const int knots = m_knots.size();
    const int controlPoints = m_controlPoints.size() / 2;
    if (knots == 0 && !m_fitPoints.isEmpty()) {
        // A spline given by fit points only: the cubic through them.
        QPainterPath path;
        const int rc = splinePathFromFitPoints(m_fitPoints.constData(), size_t(m_fitPoints.size() / 2),
                                               KUserSetting::instance()->splineToPolylineTol(), &path);
        // A path with one element is just a start position and draws nothing.
        if (rc == 0 && path.elementCount() > 1)
            takeEntity(new KEntitySpline(path));
    } else if (knots > 10000) {
        qWarning().noquote() << QStringLiteral("knots over size %1").arg(knots);
    } else if (knots > 0 && controlPoints == 0) {
        qDebug("control points list empty");
    } else if (knots > 0) {
        QPainterPath path;
        const double tolerance = KUserSetting::instance()->splineToPolylineTol();
        // The range is checked before narrowing, because a larger 64-bit value need not fit an
        // int.
        const int degree = m_splineDegree > 1000000 ? -1 : int(m_splineDegree);
        const int rc = splinePathFromControlPoints(degree, m_knots.constData(), size_t(knots),
                                                   m_controlPoints.constData(), size_t(controlPoints),
                                                   tolerance, &path);
        if (rc != 0) {
            qDebug().noquote() << QStringLiteral("invalid spline: degree %1, %2 control points, %3 knots")
                                      .arg(degree)
                                      .arg(controlPoints)
                                      .arg(knots);
        } else if (path.elementCount() > 1) {
            takeEntity(new KEntitySpline(path));
        }
    }
    // Points of this spline must not reach the next one.
    m_knots.clear();
    m_controlPoints.clear();
    m_fitPoints.clear();
}

// Both finishers run whatever the entity was. Each builds nothing when its lists are empty, so
// other entity types pass through without effect.
void KDxfImport::endEntity()
{
    finishPolyline();
    finishSpline();
}

// --- inserts ---

void KDxfImport::addInsert(const DL_InsertData &data)
{
    if (inPaperSpace() || m_expansion.exceeded())
        return;
    if (!finite({data.ipx, data.ipy, data.sx, data.sy, data.angle, data.colSp, data.rowSp}))
        return;
    const std::string layer = attributes.getLayer();
    double n[3];
    extrusion(n);
    const bool mirror = isDownwardExtrusion(n);
    // The members as they stand now: copies this insert adds are not visited.
    const QVector<KEntityHandle> members = m_blocks[data.name].members;
    const QPointF origin(0, 0);
    const bool array = data.rows > 1 || data.cols > 1;
    // Array steps follow the insert's rotation, as in the drawing program.
    const double angle = data.angle * DegreesToRadians;
    // With a rotation of 90 degrees, a column spacing of 10 steps by (0, 10) and a row spacing of
    // 5 by (-5, 0).
    const QPointF columnStep(std::cos(angle) * data.colSp, std::sin(angle) * data.colSp);
    const QPointF rowStep(-std::sin(angle) * data.rowSp, std::cos(angle) * data.rowSp);
    for (const KEntityHandle &member : members) {
        KEntityHandle e = member;
        // The order matters: scaling and rotation act about the block's base point, which is the
        // origin here, and only then is the member moved to the insertion point. Steps that would
        // change nothing are skipped.
        if (std::fabs(data.sx - 1) >= 1e-6 || std::fabs(data.sy - 1) >= 1e-6)
            e = e->scaled(origin, data.sx, data.sy);
        if (std::fabs(data.angle) >= 1e-6)
            e = e->rotated(origin, data.angle);
        if (std::fabs(data.ipx) >= 1e-6 || std::fabs(data.ipy) >= 1e-6)
            e = e->translated(data.ipx, data.ipy);
        // The weight is charged per copy and before the copy is made, so an array of 3 columns and
        // 2 rows charges it six times. When the limit is hit, the copies already stored remain.
        const qint64 weight = KInsertExpansionLimit::weight(e);
        if (!array) {
            if (!m_expansion.take(weight))
                return;
            // With no step applied, e is still the block's own member. Cloning it gives this
            // insert a separate entity, which commitEntities can number without renumbering
            // another insert's copy.
            storeInsertCopy(e == member ? e->clone() : e, layer, mirror);
            continue;
        }
        for (int r = 0; r < data.rows; ++r) {
            for (int c = 0; c < data.cols; ++c) {
                if (!m_expansion.take(weight))
                    return;
                const QPointF offset = columnStep * c + rowStep * r;
                storeInsertCopy(e->translated(offset.x(), offset.y()), layer, mirror);
            }
        }
    }
}

void KDxfImport::storeInsertCopy(const KEntityHandle &entity, const std::string &layer, bool mirror)
{
    // Seen from below, the whole insert is the mirror image of its OCS form.
    KEntityHandle e = mirror ? entity->scaled(QPointF(0, 0), -1, 1) : entity;
    // Checked again because scaling and moving can overflow values that were finite in the block.
    if (!finiteBox(*e))
        return;
    if (!m_currentBlock.empty()) {
        Block &block = m_blocks[m_currentBlock];
        // An insert inside a block definition becomes part of that block, so its copies are made
        // relative to that block's base point too.
        if (block.baseX != 0 || block.baseY != 0)
            e = e->translated(-block.baseX, -block.baseY);
        block.members.append(e);
    } else {
        m_buckets[layer].append(e);
    }
}

// --- texts ---

KTextBaseData KDxfImport::buildTextData(const DL_TextData &data)
{
    DrawingTextRecord record;
    record.x = data.ipx;
    record.y = data.ipy;
    record.alignX = data.apx;
    record.alignY = data.apy;
    record.height = data.height;
    record.angle = data.angle;
    record.hJustification = data.hJustification;
    record.vJustification = data.vJustification;
    record.text = decode(data.text);
    record.style = decodeUnicodeEscapes(decode(data.style));
    return singleLineTextItem(record, m_styles);
}

// The numbers are checked here because buildTextData itself accepts whatever it is given.
void KDxfImport::addText(const DL_TextData &data)
{
    if (inPaperSpace() || !finite({data.ipx, data.ipy, data.height, data.angle}))
        return;
    KTextBaseData item = buildTextData(data);
    takeText(item);
}

void KDxfImport::addMTextChunk(const std::string &text)
{
    // The decoder keeps state between calls: when a chunk ends in the middle of a multi-byte
    // character, the first bytes wait there until the next chunk completes it.
    m_mtext += m_decoder->toUnicode(text.data(), int(text.size())).toUtf8();
}

void KDxfImport::addMText(const DL_MTextData &data)
{
    // The record's own text is the last piece, so it goes through the same decoder after the
    // chunks.
    m_mtext += m_decoder->toUnicode(data.text.data(), int(data.text.size())).toUtf8();
    const QString text = QString::fromUtf8(m_mtext);
    // The next MTEXT starts afresh, also when this one gives nothing.
    m_mtext.clear();
    // A fresh decoder discards an incomplete character left at the end of this text, which would
    // otherwise run into the next MTEXT.
    m_decoder.reset(m_codec->makeDecoder());
    if (inPaperSpace() || !finite({data.ipx, data.ipy, data.height, data.width, data.lineSpacingFactor, data.angle}))
        return;

    DrawingMTextRecord record;
    record.x = data.ipx;
    record.y = data.ipy;
    record.height = data.height;
    record.width = data.width;
    record.attachmentPoint = data.attachmentPoint;
    record.drawingDirection = data.drawingDirection;
    record.lineSpacingStyle = data.lineSpacingStyle;
    record.lineSpacingFactor = data.lineSpacingFactor;
    record.angle = data.angle;
    record.text = text;
    record.style = decodeUnicodeEscapes(decode(data.style));
    KTextBaseData item = multiLineTextItem(record, m_styles);
    takeText(item);
}

void KDxfImport::takeText(KTextBaseData &item)
{
    // A text that yields no outline group is dropped. Otherwise the group is placed as one entity,
    // under the same block and layer rules as the others.
    const KEntityHandle group = textOutlineGroup(item);
    if (group)
        placeEntity(group);
}
