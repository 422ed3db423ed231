/*
 * Turns a DXF or DWG file into the program's entities in two stages. fileImport chooses a reader
 * by the file extension, and the reader calls back the add methods, which store copies of its
 * records in the caller's container: in the main block, or in a block definition between addBlock
 * and endBlock. toEntities then converts the main block, with convertInsert and convertEntity
 * calling each other to expand nested blocks. m_expansion counts the copies that inserts produce
 * and stops the conversion on all levels once its limit is passed. The container is borrowed, so
 * it must outlive both stages, and fileImport has to run first.
 */
#include "documents/KDrwInterface.h"

#include "documents/DxfDwgImport.h"
#include "documents/SplinePath.h"
#include "documents/dxDataContainer.h"
#include "documents/drw/libdwgr.h"
#include "documents/drw/libdxfrw.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "geometry/BSpline.h"
#include "settings/KUserSetting.h"

#include <QDebug>

#include <dl_codes.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double RadiansToDegrees = 57.29577951308232;
// The highest number layerIndexOf hands out; further names share layer 0.
constexpr int MaxLayerNumber = 16;
// Bounds the recursion between convertInsert and convertEntity, and so the use of the call stack.
constexpr int MaxBlockNesting = 64;
// A spline with more knots than this is dropped without being evaluated.
constexpr size_t MaxKnots = 10000;

bool finite(std::initializer_list<double> values)
{
    // Rejects NaN and both infinities. The converters use it so that a bad number in the file
    // costs one entity instead of spreading into its geometry and box.
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

void writeOut(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    // Flushed at once so that the line also appears promptly when stdout is a pipe or a file.
    std::fflush(stdout);
}

KEntityHandle polylineFrom(QList<KPolylineVertex> vertices, bool closed)
{
    // One bad vertex drops the whole polyline; leaving out just that vertex would join its
    // neighbours by a segment the drawing does not have.
    for (const KPolylineVertex &v : qAsConst(vertices))
        if (!finite({v.x, v.y, v.bulge}))
            return KEntityHandle();
    if (vertices.isEmpty())
        return KEntityHandle();
    // Closing is expressed by repeating the first vertex: A, B, C becomes A, B, C, A. DXF keeps a
    // bulge with the vertex its segment starts from, so the bulge of the closing segment is
    // already on C.
    if (closed)
        vertices.append(vertices.first());
    return KEntityHandle(new KEntityPolyline(vertices));
}

KEntityHandle splineEntity(const QPainterPath &path)
{
    // A path of one element is just a starting position without a curve.
    return path.elementCount() > 1 ? KEntityHandle(new KEntitySpline(path)) : KEntityHandle();
}

} // namespace

KDrwInterface::KDrwInterface() = default;

KDrwInterface::~KDrwInterface() = default;

// --- reading a file ---

bool KDrwInterface::fileImport(const char *fileName, dxDataContainer *container)
{
    const std::string name = fileName ? fileName : "";
    const size_t dot = name.rfind('.');
    // Only the part after the last dot counts, so "plan.v2.dwg" gives "dwg". A name without a dot
    // is taken whole, which means a file called just "dxf" is accepted as one.
    std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    for (char &c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));

    // Both pointers must be set before read(), because the reader delivers its records through the
    // add methods while it runs. Until a block opens, they go to the main block.
    m_container = container;
    m_currentBlock = container ? &container->mBlock : nullptr;

    bool ok = false;
    if (extension == "DXF") {
        dxfRW reader(name.c_str());
        reader.setDebug(DRW::None);
        ok = reader.read(this, true);
        // Taken on failure as well, and here because the reader is gone at the end of this branch.
        m_skipped = reader.skipped();
        if (!ok)
            writeOut(QByteArray("DXF file error: format ") + QByteArray::number(int(reader.getVersion()))
                     + " error " + QByteArray::number(int(reader.getError())) + '\n');
    } else if (extension == "DWG") {
        dwgR reader(name.c_str());
        reader.setDebug(DRW::None);
        ok = reader.read(this, true);
        m_skipped = reader.skipped();
        if (!ok)
            writeOut(QByteArray("DWG file error: format ") + QByteArray::number(int(reader.getVersion()))
                     + " error " + QByteArray::number(int(reader.getError())) + '\n');
    } else {
        writeOut("file extension can be dxf or dwg\n");
    }
    return ok;
}

// --- conversion ---

QList<KEntityHandle> KDrwInterface::toEntities()
{
    // A repeated call numbers the layers from 1 again.
    m_layerNumbers.clear();
    m_expanding.clear();
    QList<KEntityHandle> entities;
    if (!m_container)
        return entities;
    // The styles have to be gathered before any entity is converted, since convertText and
    // convertMText pass them on with the style name of the text.
    m_styles.clear();
    for (const DRW_Textstyle &style : m_container->textStyles) {
        DrawingTextStyle s;
        s.primaryFontFile = QString::fromStdString(style.font);
        s.bold = style.bold;
        s.italic = style.italic;
        m_styles.insert(QString::fromStdString(style.name), s);
    }
    for (const std::unique_ptr<DRW_Entity> &entity : m_container->mBlock.ent) {
        // Paper space holds the layout sheets around the drawing rather than the drawing itself.
        if (entity->space == DRW::PaperSpace)
            continue;
        const KEntityHandle e = convertEntity(entity.get());
        // The insert that overran the limit yields nothing and ends the conversion; the entities
        // converted before it are still returned.
        if (m_expansion.exceeded())
            break;
        if (e)
            entities.append(e);
    }
    return entities;
}

int KDrwInterface::layerIndexOf(const QString &layerName)
{
    // Numbers follow the order in which converted entities first use a name, not the drawing's
    // layer table. The first name gets 1, the sixteenth 16, and a seventeenth gets 0 each time
    // because it is not stored.
    const auto it = m_layerNumbers.constFind(layerName);
    if (it != m_layerNumbers.constEnd())
        return it.value();
    const int number = m_layerNumbers.size() + 1;
    if (number > MaxLayerNumber)
        return 0;
    m_layerNumbers.insert(layerName, number);
    return number;
}

void KDrwInterface::setLayerOf(KEntity &entity, const DRW_Entity &source)
{
    // In DXF 256 means "colour by layer", and only then, or with a value out of range, does the
    // layer name decide. The test also keeps the index into dxfColors within 0 to 255.
    if (source.color == 256 || source.color < 0 || source.color > 256) {
        entity.setLayer(layerIndexOf(QString::fromStdString(source.layer)));
        return;
    }
    const double *rgb = dxfColors[source.color];
    // The table's components are scaled from 0..1 to 0..255 and cut, not rounded: 0.5 becomes 127.
    // The layer name has no say on this path.
    entity.setLayer(nearestLayerColor(int(rgb[0] * 255), int(rgb[1] * 255), int(rgb[2] * 255)));
}

KEntityHandle KDrwInterface::convertEntity(const DRW_Entity *entity)
{
    // Once the limit is passed, each further call returns at once, so nested inserts unwind
    // quickly.
    if (!entity || m_expansion.exceeded())
        return KEntityHandle();
    KEntityHandle e;
    // The static_casts below have no check at run time: they rely on eType naming the record's
    // real class.
    switch (entity->eType) {
    case DRW::LINE: {
        const auto &line = static_cast<const DRW_Line &>(*entity);
        // Only x and y are taken, here and in the other cases, so the drawing is flattened onto
        // the plane.
        if (finite({line.basePoint.x, line.basePoint.y, line.secPoint.x, line.secPoint.y}))
            e = KEntityHandle(new KEntityLine(line.basePoint.x, line.basePoint.y, line.secPoint.x, line.secPoint.y));
        break;
    }
    case DRW::POINT: {
        const auto &point = static_cast<const DRW_Point &>(*entity);
        if (finite({point.basePoint.x, point.basePoint.y}))
            e = KEntityHandle(new KEntityPoint(point.basePoint.x, point.basePoint.y));
        break;
    }
    case DRW::CIRCLE: {
        const auto &circle = static_cast<const DRW_Circle &>(*entity);
        if (finite({circle.basePoint.x, circle.basePoint.y, circle.radious}))
            e = KEntityHandle(new KEntityCircle(circle.basePoint.x, circle.basePoint.y, circle.radious, 0, false));
        break;
    }
    case DRW::ARC: {
        const auto &arc = static_cast<const DRW_Arc &>(*entity);
        if (!finite({arc.basePoint.x, arc.basePoint.y, arc.radious, arc.staangle, arc.endangle}))
            break;
        // The end is moved by a full turn where needed so that the sign of end minus start gives
        // the direction. Counterclockwise from 270 to 90 degrees ends at 450, a sweep of +180;
        // clockwise from 90 to 270 ends at -90, a sweep of -180. Equal angles stay as they are.
        double end = arc.endangle;
        if (arc.isccw && arc.staangle > end)
            end += 2 * Pi;
        else if (!arc.isccw && end > arc.staangle)
            end -= 2 * Pi;
        e = KEntityHandle(new KEntityArc(arc.basePoint.x, arc.basePoint.y, arc.radious, arc.staangle, end));
        break;
    }
    case DRW::ELLIPSE: {
        // In DXF the second point of an ellipse is the end of its major axis measured from the
        // centre, not an absolute position, so it must not be shifted by the centre here.
        const auto &ellipse = static_cast<const DRW_Ellipse &>(*entity);
        if (finite({ellipse.basePoint.x, ellipse.basePoint.y, ellipse.secPoint.x, ellipse.secPoint.y,
                    ellipse.ratio, ellipse.staparam, ellipse.endparam}))
            e = KEntityHandle(new KEntityEllipse(ellipse.basePoint.x, ellipse.basePoint.y, ellipse.secPoint.x,
                                                 ellipse.secPoint.y, ellipse.ratio, ellipse.staparam,
                                                 ellipse.endparam));
        break;
    }
    case DRW::LWPOLYLINE: {
        const auto &polyline = static_cast<const DRW_LWPolyline &>(*entity);
        QList<KPolylineVertex> vertices;
        for (const auto &v : polyline.vertlist)
            vertices.append(KPolylineVertex{v->x, v->y, v->bulge});
        // Bit 1 of the DXF polyline flags means closed; other bits are ignored.
        e = polylineFrom(vertices, polyline.flags & 1);
        break;
    }
    case DRW::POLYLINE: {
        const auto &polyline = static_cast<const DRW_Polyline &>(*entity);
        QList<KPolylineVertex> vertices;
        // The older polyline stores each vertex as an entity of its own, with the position in
        // basePoint.
        for (const auto &v : polyline.vertlist)
            vertices.append(KPolylineVertex{v->basePoint.x, v->basePoint.y, v->bulge});
        e = polylineFrom(vertices, polyline.flags & 1);
        break;
    }
    case DRW::SPLINE: {
        const auto &spline = static_cast<const DRW_Spline &>(*entity);
        // Knots decide the route: with any present the control points are used, even if the record
        // has fit points too.
        if (spline.knotslist.empty()) {
            qDebug("spline with fit points only...");
            e = splineFromFitPoints(spline);
        } else if (spline.knotslist.size() <= MaxKnots) {
            e = splineFromControlPoints(spline);
        }
        break;
    }
    case DRW::TEXT:
        e = convertText(static_cast<const DRW_Text &>(*entity));
        break;
    case DRW::MTEXT:
        e = convertMText(static_cast<const DRW_MText &>(*entity));
        break;
    case DRW::INSERT:
        // The copies keep the layers their own entities gave them.
        return convertInsert(static_cast<const DRW_Insert &>(*entity));
    default:
        break;
    }
    // Set only after a successful conversion, so an unsupported or rejected record does not use up
    // one of the sixteen layer numbers.
    if (e)
        setLayerOf(*e, *entity);
    return e;
}

KEntityHandle KDrwInterface::convertText(const DRW_Text &text)
{
    constexpr double DegreesToRadians = Pi / 180;
    if (!finite({text.basePoint.x, text.basePoint.y, text.height, text.angle}))
        return KEntityHandle();
    DrawingTextRecord record;
    record.x = text.basePoint.x;
    record.y = text.basePoint.y;
    record.alignX = text.secPoint.x;
    record.alignY = text.secPoint.y;
    record.height = text.height;
    // The text angle arrives in degrees and the record wants radians: 90 becomes about 1.571. The
    // angle of an insert, by contrast, is already in radians.
    record.angle = text.angle * DegreesToRadians;
    record.hJustification = text.alignH;
    record.vJustification = text.alignV;
    record.text = QString::fromStdString(text.text);
    record.style = QString::fromStdString(text.style);
    KTextBaseData item = singleLineTextItem(record, m_styles);
    return textOutlineGroup(item);
}

KEntityHandle KDrwInterface::convertMText(const DRW_MText &text)
{
    constexpr double DegreesToRadians = Pi / 180;
    if (!finite({text.basePoint.x, text.basePoint.y, text.height, text.widthscale, text.interlin, text.angle}))
        return KEntityHandle();
    DrawingMTextRecord record;
    record.x = text.basePoint.x;
    record.y = text.basePoint.y;
    record.height = text.height;
    // For multi-line text the reader reuses fields of the single-line record, so their names
    // mislead: widthscale carries the frame width, textgen the attachment point, alignH the
    // drawing direction and alignV the line spacing style.
    record.width = text.widthscale;
    record.attachmentPoint = text.textgen;
    record.drawingDirection = text.alignH;
    record.lineSpacingStyle = text.alignV;
    record.lineSpacingFactor = text.interlin;
    record.angle = text.angle * DegreesToRadians;
    record.text = QString::fromStdString(text.text);
    record.style = QString::fromStdString(text.style);
    KTextBaseData item = multiLineTextItem(record, m_styles);
    return textOutlineGroup(item);
}

KEntityHandle KDrwInterface::convertInsert(const DRW_Insert &insert)
{
    if (!m_container)
        return KEntityHandle();
    const drw_ifaceBlock *block = nullptr;
    // Names are compared exactly, including case, and the first block of that name is used.
    for (const std::unique_ptr<drw_ifaceBlock> &b : m_container->blocks) {
        if (b->name == insert.name) {
            block = b.get();
            break;
        }
    }
    if (!block || block->ent.empty())
        return KEntityHandle();
    // Guards against endless recursion. If A inserts B and B inserts A, the list holds A and B
    // when the inner A arrives, and only that insert is skipped. Using a block twice side by side
    // is fine, as its name is removed after each expansion.
    if (std::find(m_expanding.begin(), m_expanding.end(), insert.name) != m_expanding.end()) {
        qDebug().noquote() << QStringLiteral("insert of block \"%1\" inside itself skipped")
                                  .arg(QString::fromStdString(insert.name));
        return KEntityHandle();
    }
    // With 64 blocks already open, this insert would be the 65th level.
    if (m_expanding.size() >= size_t(MaxBlockNesting)) {
        qDebug().noquote() << QStringLiteral("block nesting deeper than %1 levels cut at \"%2\"")
                                  .arg(MaxBlockNesting)
                                  .arg(QString::fromStdString(insert.name));
        return KEntityHandle();
    }
    if (!finite({insert.basePoint.x, insert.basePoint.y, insert.xscale, insert.yscale, insert.angle,
                 insert.colspace, insert.rowspace, block->basePoint.x, block->basePoint.y}))
        return KEntityHandle();

    const QPointF origin(0, 0);
    // A count of 0 or less is taken as 1, so a plain insert counts as a single cell.
    const int rows = std::max(insert.rowcount, 1);
    const int columns = std::max(insert.colcount, 1);
    const bool array = rows > 1 || columns > 1;
    // Array steps turn with the insert, as the drawing program lays them out.
    const double c = std::cos(insert.angle);
    const double s = std::sin(insert.angle);
    // With a quarter turn, a column spacing of 10 and a row spacing of 5, the column step is (0,
    // 10) and the row step (-5, 0).
    const QPointF columnStep(c * insert.colspace, s * insert.colspace);
    const QPointF rowStep(-s * insert.rowspace, c * insert.rowspace);

    QList<KEntityHandle> copies;
    // Must be matched by the pop_back below, so the loop is left by break and not by return; a
    // name left behind would make later inserts of this block look recursive.
    m_expanding.push_back(insert.name);
    for (const std::unique_ptr<DRW_Entity> &member : block->ent) {
        KEntityHandle e = convertEntity(member.get());
        if (m_expansion.exceeded())
            break;
        if (!e)
            continue;
        // The order of the four steps matters: base point to the origin, scale, turn, then move to
        // the insertion point. With base (1, 0), scale 2, a counterclockwise quarter turn and
        // insertion at (10, 10), the point (3, 0) goes to (2, 0), (4, 0), (0, 4) and finally (10,
        // 14).
        if (block->basePoint.x != 0 || block->basePoint.y != 0)
            e = e->translated(-block->basePoint.x, -block->basePoint.y);
        if (insert.xscale != 1 || insert.yscale != 1)
            e = e->scaled(origin, insert.xscale, insert.yscale);
        // cos and sin above take the angle in radians, while rotated() is given degrees.
        if (insert.angle != 0)
            e = e->rotated(origin, insert.angle * RadiansToDegrees);
        if (insert.basePoint.x != 0 || insert.basePoint.y != 0)
            e = e->translated(insert.basePoint.x, insert.basePoint.y);
        // Computed once for the placed member and charged for each copy before that copy is made,
        // so a huge array stops before it fills memory.
        const qint64 weight = KInsertExpansionLimit::weight(e);
        if (!array) {
            if (!m_expansion.take(weight))
                break;
            copies.append(e);
            continue;
        }
        // The break inside leaves only the current row, so the outer loop has to ask about the
        // limit as well.
        for (int i = 0; i < rows && !m_expansion.exceeded(); ++i) {
            for (int j = 0; j < columns; ++j) {
                if (!m_expansion.take(weight))
                    break;
                const QPointF offset = columnStep * j + rowStep * i;
                // A cell without offset gets a clone, so that the cells never share one entity,
                // even when the spacing is 0 and all of them coincide.
                copies.append(offset.isNull() ? e->clone() : e->translated(offset.x(), offset.y()));
            }
        }
    }
    m_expanding.pop_back();
    // After an overrun the copies made so far are thrown away, so no half-built insert reaches the
    // drawing.
    if (copies.isEmpty() || m_expansion.exceeded())
        return KEntityHandle();
    return KEntityHandle(new KEntityGroup(copies));
}

KEntityHandle splineFromControlPoints(const DRW_Spline &spline)
{
    // Packed as x0, y0, x1, y1 and so on, two numbers per point; the count passed below is that of
    // points, not of numbers.
    std::vector<double> points;
    points.reserve(spline.controllist.size() * 2);
    for (const auto &p : spline.controllist) {
        points.push_back(p->x);
        points.push_back(p->y);
    }
    QPainterPath path;
    const int rc = splinePathFromControlPoints(spline.degree, spline.knotslist.data(), spline.knotslist.size(),
                                               points.data(), spline.controllist.size(),
                                               KUserSetting::instance()->splineToPolylineTol(), &path);
    // A non-zero code means the curve was refused, and path is then not looked at.
    if (rc != 0) {
        qDebug().noquote() << QStringLiteral("invalid spline: degree %1, %2 control points, %3 knots")
                                  .arg(spline.degree)
                                  .arg(spline.controllist.size())
                                  .arg(spline.knotslist.size());
        return KEntityHandle();
    }
    return splineEntity(path);
}

KEntityHandle splineFromFitPoints(const DRW_Spline &spline)
{
    std::vector<double> points;
    points.reserve(spline.fitlist.size() * 2);
    for (const auto &p : spline.fitlist) {
        points.push_back(p->x);
        points.push_back(p->y);
    }
    QPainterPath path;
    // No degree or knots are passed: the curve is worked out from the fit points and the tolerance
    // alone. convertEntity comes here only when the knot list is empty.
    const int rc = splinePathFromFitPoints(points.data(), spline.fitlist.size(),
                                           KUserSetting::instance()->splineToPolylineTol(), &path);
    return rc == 0 ? splineEntity(path) : KEntityHandle();
}

// --- what the reader reports ---

void KDrwInterface::keep(const DRW_Entity &entity)
{
    // The reader's record is only lent for the duration of the call, hence the clone. It has to
    // keep the record's real class, because convertEntity later casts by eType. Without a
    // container there is no current block and the record is dropped.
    if (m_currentBlock)
        m_currentBlock->ent.emplace_back(entity.clone());
}

void KDrwInterface::addHeader(const DRW_Header *data)
{
    if (m_container && data)
        m_container->headerC = *data;
}

void KDrwInterface::addLType(const DRW_LType &data)
{
    if (m_container)
        m_container->lineTypes.push_back(data);
}

void KDrwInterface::addLayer(const DRW_Layer &data)
{
    if (m_container)
        m_container->layers.push_back(data);
}

void KDrwInterface::addDimStyle(const DRW_Dimstyle &data)
{
    if (m_container)
        m_container->dimStyles.push_back(data);
}

void KDrwInterface::addVport(const DRW_Vport &data)
{
    if (m_container)
        m_container->VPorts.push_back(data);
}

void KDrwInterface::addTextStyle(const DRW_Textstyle &data)
{
    if (m_container)
        m_container->textStyles.push_back(data);
}

void KDrwInterface::addAppId(const DRW_AppId &data)
{
    if (m_container)
        m_container->appIds.push_back(data);
}

void KDrwInterface::addBlock(const DRW_Block &data)
{
    if (!m_container)
        return;
    m_container->blocks.emplace_back(new drw_ifaceBlock(data));
    // Points at the block object itself, which the container holds through a unique_ptr, so it
    // stays valid when further blocks are added.
    m_currentBlock = m_container->blocks.back().get();
}

void KDrwInterface::setBlock(const int)
{
}

void KDrwInterface::endBlock()
{
    // Entities that follow belong to the main block again; without this call they would be added
    // to the block definition just read.
    m_currentBlock = m_container ? &m_container->mBlock : nullptr;
}

// Being stored does not mean being drawn: convertEntity has no case for rays, construction lines,
// traces, faces, solids or viewports, so those give no entity.
void KDrwInterface::addPoint(const DRW_Point &data) { keep(data); }
void KDrwInterface::addLine(const DRW_Line &data) { keep(data); }
void KDrwInterface::addRay(const DRW_Ray &data) { keep(data); }
void KDrwInterface::addXline(const DRW_Xline &data) { keep(data); }
void KDrwInterface::addArc(const DRW_Arc &data) { keep(data); }
void KDrwInterface::addCircle(const DRW_Circle &data) { keep(data); }
void KDrwInterface::addEllipse(const DRW_Ellipse &data) { keep(data); }
void KDrwInterface::addLWPolyline(const DRW_LWPolyline &data) { keep(data); }
void KDrwInterface::addPolyline(const DRW_Polyline &data) { keep(data); }
void KDrwInterface::addInsert(const DRW_Insert &data) { keep(data); }
void KDrwInterface::addTrace(const DRW_Trace &data) { keep(data); }
void KDrwInterface::add3dFace(const DRW_3Dface &data) { keep(data); }
void KDrwInterface::addSolid(const DRW_Solid &data) { keep(data); }
void KDrwInterface::addMText(const DRW_MText &data) { keep(data); }
void KDrwInterface::addText(const DRW_Text &data) { keep(data); }
void KDrwInterface::addViewport(const DRW_Viewport &data) { keep(data); }

void KDrwInterface::addSpline(const DRW_Spline *data)
{
    if (data)
        keep(*data);
}

void KDrwInterface::addKnot(const DRW_Entity &)
{
}

// Dimensions, leaders and hatches are likewise stored but have no case in convertEntity. A null
// pointer is ignored.
void KDrwInterface::addDimAlign(const DRW_DimAligned *data) { if (data) keep(*data); }
void KDrwInterface::addDimLinear(const DRW_DimLinear *data) { if (data) keep(*data); }
void KDrwInterface::addDimRadial(const DRW_DimRadial *data) { if (data) keep(*data); }
void KDrwInterface::addDimDiametric(const DRW_DimDiametric *data) { if (data) keep(*data); }
void KDrwInterface::addDimAngular(const DRW_DimAngular *data) { if (data) keep(*data); }
void KDrwInterface::addDimAngular3P(const DRW_DimAngular3p *data) { if (data) keep(*data); }
void KDrwInterface::addDimOrdinate(const DRW_DimOrdinate *data) { if (data) keep(*data); }
void KDrwInterface::addLeader(const DRW_Leader *data) { if (data) keep(*data); }
void KDrwInterface::addHatch(const DRW_Hatch *data) { if (data) keep(*data); }

void KDrwInterface::addImage(const DRW_Image *data)
{
    if (!data || !m_container)
        return;
    // Two separate copies are made: one keeps the image's place among the entities of its block,
    // the other goes into the list that linkImage searches.
    if (m_currentBlock)
        m_currentBlock->ent.emplace_back(new drw_ifaceImg(*data));
    m_container->images.emplace_back(new drw_ifaceImg(*data));
}

void KDrwInterface::linkImage(const DRW_ImageDef *data)
{
    if (!data || !m_container)
        return;
    // The search does not stop at the first match, because several images can refer to the same
    // definition. It reaches only images reported before this call.
    for (const std::unique_ptr<drw_ifaceImg> &image : m_container->images)
        if (image->ref == data->handle)
            image->path = data->name;
}

void KDrwInterface::addComment(const char *)
{
}

void KDrwInterface::addPlotSettings(const DRW_PlotSettings *)
{
}
