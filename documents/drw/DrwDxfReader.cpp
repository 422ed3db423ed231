/*
 * Turns the callbacks of one dxflib read into DRW objects and passes them to the receiver given at
 * construction. Simple entities are filled and delivered within one callback, with setCommon
 * supplying the shared fields; polylines, splines and leaders wait in members while their points
 * arrive and leave through finishEntity. processCodeValuePair tracks record names, which lets
 * addPolyline tell the two polyline kinds apart, and releases the header when a section ends.
 * Strings are decoded by text(), whose codec follows from header variables, so these have to
 * arrive before the first name or text. Entities are freed after their callback, so a receiver
 * must copy what it keeps.
 */
#include "documents/drw/DrwDxfReader.h"

#include "documents/DxflibInput.h"
#include "documents/OcsTransform.h"
#include "entities/dxftext/KTextUtils.h"

#include <QTextCodec>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double Pi = 3.14159265358979323846;
// Multiplying by this turns degrees into radians and dividing turns radians into degrees: 90
// becomes about 1.5708, and back.
constexpr double DegreesToRadians = Pi / 180;

// Looks for an exact match. An unlisted tag gives UNKNOWNV, which is 0 and so lower than the other
// versions; setVariableString then treats the drawing as one from before R2007 and goes by its
// code page.
DRW::Version versionOf(const std::string &acadver)
{
    static const struct
    {
        const char *name;
        DRW::Version version;
    } versions[] = {
        {"AC1006", DRW::AC1006}, {"AC1009", DRW::AC1009}, {"AC1012", DRW::AC1012}, {"AC1014", DRW::AC1014},
        {"AC1015", DRW::AC1015}, {"AC1018", DRW::AC1018}, {"AC1021", DRW::AC1021}, {"AC1024", DRW::AC1024},
        {"AC1027", DRW::AC1027}, {"AC1032", DRW::AC1032},
    };
    for (const auto &v : versions)
        if (acadver == v.name)
            return v.version;
    return DRW::UNKNOWNV;
}

// The codec of a drawing's $DWGCODEPAGE ("ANSI_936" ...); null for UTF-8.
QTextCodec *codecOfCodePage(const std::string &codePage)
{
    // compare() looks at no more than the first five characters, so a shorter or empty string just
    // fails to match and gives null.
    if (codePage.compare(0, 5, "ANSI_") != 0)
        return nullptr;
    // "ANSI_1252" leaves "1252", four characters beginning with 125, and becomes "windows-1252";
    // "ANSI_936" leaves "936" and becomes GBK.
    const std::string number = codePage.substr(5);
    QByteArray name;
    if (number == "936")
        name = "GBK";
    else if (number == "950")
        name = "Big5";
    else if (number == "932")
        name = "Shift_JIS";
    else if (number == "949")
        name = "windows-949";
    else if (number.size() == 4 && number.compare(0, 3, "125") == 0)
        name = "windows-" + QByteArray::fromStdString(number);
    else if (number == "874")
        name = "TIS-620";
    // An unlisted number leaves the name empty, and Qt returns null for a codec it does not have.
    // Either way text() falls back to UTF-8.
    return name.isEmpty() ? nullptr : QTextCodec::codecForName(name);
}

// Handles are hexadecimal text in DXF: "1F" gives 31. Text that does not start with a hex number
// gives 0. Images and their definitions both go through here, so equal handles compare equal.
unsigned int handleOf(const std::string &hex)
{
    return unsigned(std::strtoul(hex.c_str(), nullptr, 16));
}

// Takes a point from the object coordinate system with normal n to world coordinates. By DXF's
// axis rule a normal of (0, 0, -1) turns (5, 2, 0) into (-5, 2, 0).
DRW_Coord mapped(const DRW_Coord &p, const DRW_Coord &n)
{
    const double in[3] = {p.x, p.y, p.z};
    const double normal[3] = {n.x, n.y, n.z};
    double out[3];
    ocsToWcs(in, normal, out);
    return DRW_Coord(out[0], out[1], out[2]);
}

// Picks out the mirrored case: the entity is seen from behind in plan view, so callers must
// reverse its turning direction as well as map its points.
bool downward(const DRW_Coord &n)
{
    const double normal[3] = {n.x, n.y, n.z};
    return isDownwardExtrusion(normal);
}

// The four corners of a TRACE, SOLID or 3DFACE.
template<class Data>
void setCorners(DRW_Trace &trace, const Data &data)
{
    // The stored order is kept. In a SOLID or TRACE the third and fourth corners lie crosswise, so
    // the outline runs first, second, fourth, third; a 3DFACE runs straight round.
    trace.basePoint = DRW_Coord(data.x[0], data.y[0], data.z[0]);
    trace.secPoint = DRW_Coord(data.x[1], data.y[1], data.z[1]);
    trace.thirdPoint = DRW_Coord(data.x[2], data.y[2], data.z[2]);
    trace.fourPoint = DRW_Coord(data.x[3], data.y[3], data.z[3]);
}

// Finds the common case in which object and world axes coincide and nothing needs mapping. Length
// does not matter, so (0, 0, 2) is upright, but the test is exact: the slightest tilt goes through
// mapped().
bool isUpright(const DRW_Coord &n)
{
    return n.x == 0 && n.y == 0 && n.z > 0;
}

} // namespace

// The receiver is neither owned nor checked for null, and must outlive the read. The header, codec
// and delivery flag are not reset between reads, so one object serves one drawing.
DrwDxfReader::DrwDxfReader(DRW_Interface *receiver, bool applyExtrusion)
    : m_receiver(receiver), m_applyExtrusion(applyExtrusion)
{
}

DrwDxfReader::~DrwDxfReader() = default;

bool DrwDxfReader::read(const QByteArray &content)
{
    // dxflib reads anything; a drawing has at least one section.
    m_sectionSeen = content.contains("SECTION");
    const bool ok = readDxfContent(content, this, &m_skipped);
    return finishRead(ok);
}

bool DrwDxfReader::readFile(const QString &path, bool *opened)
{
    // opened must not be null, because it is read right after the call. When the file cannot be
    // opened, finishRead is skipped and error() keeps its earlier value, so callers have to look
    // at opened first.
    const bool ok = readDxfFile(path, this, &m_skipped, opened, &m_sectionSeen);
    return *opened && finishRead(ok);
}

// Common end of both ways of reading. An entity still pending is delivered before the result is
// judged, so the receiver gets it even from a read that then fails. A read that went through
// without meeting a section gives BAD_UNKNOWN, a broken one BAD_READ_ENTITIES.
bool DrwDxfReader::finishRead(bool ok)
{
    finishEntity();
    if (!ok || !m_sectionSeen) {
        m_error = ok ? DRW::BAD_UNKNOWN : DRW::BAD_READ_ENTITIES;
        return false;
    }
    deliverHeader();
    return true;
}

// --- records and header ---

void DrwDxfReader::processCodeValuePair(unsigned int groupCode, const std::string &groupValue)
{
    if (groupCode != 0)
        return;
    // dxflib reports the record before this one after this call.
    m_finishing = m_record;
    // When a LINE record follows an LWPOLYLINE, m_finishing becomes LWPOLYLINE and m_record LINE.
    // This assignment has to come second, or the name that addPolyline asks for is lost.
    m_record = groupValue;
    if (groupValue == "ENDSEC" && !m_header.vars.empty())
        deliverHeader();
}

void DrwDxfReader::deliverHeader()
{
    // Later sections end with ENDSEC too, and finishRead calls once more, so the flag holds the
    // receiver to one header. A drawing without header variables gets its header from finishRead,
    // after the entities.
    if (m_headerDelivered)
        return;
    m_headerDelivered = true;
    m_receiver->addHeader(&m_header);
}

void DrwDxfReader::setVariableVector(const std::string &key, double v1, double v2, double v3, int code)
{
    // Indexing creates the variable on first sight; a repeated key overwrites the earlier value.
    // The stored group code lets a reader of the header tell which of point, text and number was
    // filled.
    DRW_Header::Variable &v = m_header.vars[key];
    v.code = code;
    v.point = DRW_Coord(v1, v2, v3);
}

void DrwDxfReader::setVariableString(const std::string &key, const std::string &value, int code)
{
    DRW_Header::Variable &v = m_header.vars[key];
    v.code = code;
    // The value is stored as raw bytes, without text(). It must be in place before the codec is
    // chosen below, since that step reads the code page back from the header. The two variables
    // may come in either order, so each of them triggers the choice again.
    v.text = value;
    if (key == "$ACADVER")
        m_header.version = versionOf(value);
    // Drawings before R2007 store their texts in the code page of the header;
    // later ones in UTF-8.
    if (key == "$DWGCODEPAGE" || key == "$ACADVER")
        m_codec = m_header.version >= DRW::AC1021 ? nullptr : codecOfCodePage(m_header.text("$DWGCODEPAGE"));
}

void DrwDxfReader::setVariableInt(const std::string &key, int value, int code)
{
    DRW_Header::Variable &v = m_header.vars[key];
    v.code = code;
    v.number = value;
}

void DrwDxfReader::setVariableDouble(const std::string &key, double value, int code)
{
    DRW_Header::Variable &v = m_header.vars[key];
    v.code = code;
    // Integers and reals share the number field, so only the group code tells them apart
    // afterwards.
    v.number = value;
}

void DrwDxfReader::addComment(const std::string &comment)
{
    m_receiver->addComment(comment.c_str());
}

// Returns UTF-8 whatever the drawing's encoding.
std::string DrwDxfReader::text(const std::string &bytes) const
{
    const QString decoded = m_codec ? m_codec->toUnicode(bytes.data(), int(bytes.size()))
                                    : QString::fromUtf8(bytes.data(), int(bytes.size()));
    // The search on raw bytes is only a quick filter. Escapes are replaced in the decoded string,
    // because in GBK, Big5 or Shift_JIS the second byte of a character can equal a backslash.
    // UTF-8 input without escapes is returned byte for byte.
    if (bytes.find("\\U+") == std::string::npos)
        return m_codec ? decoded.toStdString() : bytes;
    return decodeUnicodeEscapes(decoded).toStdString();
}

// Fills the fields shared by the entity kinds from dxflib's current attributes, so it has to run
// inside the callback of the entity itself. Fields without an attribute here, such as visible,
// keep their defaults.
void DrwDxfReader::setCommon(DRW_Entity &entity)
{
    entity.layer = text(attributes.getLayer());
    // Out-of-range numbers, for example 300 or -3, become 256; 0 (by block) and 256 itself pass
    // unchanged.
    const int color = attributes.getColor();
    // Numbers past the colour table count as by layer.
    entity.color = color >= 0 && color <= 256 ? color : 256;
    entity.color24 = attributes.getColor24();
    entity.lineType = attributes.getLinetype();
    entity.ltypeScale = attributes.getLinetypeScale();
    entity.handle = unsigned(attributes.getHandle());
    entity.space = attributes.isInPaperSpace() ? DRW::PaperSpace : DRW::ModelSpace;
    entity.extPoint = extrusion();
}

DRW_Coord DrwDxfReader::extrusion()
{
    const DL_Extrusion *e = getExtrusion();
    const double *d = e ? e->getDirection() : nullptr;
    if (!d)
        return DRW_Coord(0, 0, 1);
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negation so that a NaN length is caught along with zero. Very large components
    // whose squares overflow give an infinite length and also fall back to the upright direction.
    if (!(length > 0) || !std::isfinite(length))
        return DRW_Coord(0, 0, 1);
    // The direction is returned as stored, not scaled to unit length.
    return DRW_Coord(d[0], d[1], d[2]);
}

// --- tables and blocks ---

void DrwDxfReader::addLayer(const DL_LayerData &data)
{
    DRW_Layer layer;
    layer.name = text(data.name);
    layer.flags = data.flags;
    // Passed on without setCommon's range check: DXF marks a switched-off layer by a negative
    // colour number, and clamping would lose that.
    layer.color = attributes.getColor();
    layer.color24 = attributes.getColor24();
    layer.lineType = attributes.getLinetype();
    m_receiver->addLayer(layer);
}

void DrwDxfReader::addLinetype(const DL_LinetypeData &data)
{
    DRW_LType lineType;
    lineType.name = text(data.name);
    lineType.desc = text(data.description);
    lineType.flags = data.flags;
    lineType.size = data.numberOfDashes;
    lineType.length = data.patternLength;
    m_receiver->addLType(lineType);
}

void DrwDxfReader::addLinetypeDash(double)
{
}

void DrwDxfReader::addTextStyle(const DL_StyleData &data)
{
    DRW_Textstyle style;
    style.name = text(data.name);
    style.flags = data.flags;
    style.height = data.fixedTextHeight;
    style.width = data.widthFactor;
    style.oblique = data.obliqueAngle;
    style.genFlag = data.textGenerationFlags;
    style.lastHeight = data.lastHeightUsed;
    style.font = text(data.primaryFontFile);
    style.bigFont = text(data.bigFontFile);
    style.bold = data.bold;
    style.italic = data.italic;
    m_receiver->addTextStyle(style);
}

void DrwDxfReader::addBlock(const DL_BlockData &data)
{
    // An entity still being gathered belongs before the block, so it must go out before addBlock
    // is called.
    finishEntity();
    DRW_Block block;
    setCommon(block);
    block.name = text(data.name);
    block.flags = data.flags;
    block.basePoint = DRW_Coord(data.bpx, data.bpy, data.bpz);
    m_receiver->addBlock(block);
}

void DrwDxfReader::endBlock()
{
    // The block's last polyline, spline or leader may still be pending; delivered after endBlock
    // it would land outside its block.
    finishEntity();
    m_receiver->endBlock();
}

// --- entities read in one call ---

void DrwDxfReader::addPoint(const DL_PointData &data)
{
    DRW_Point point;
    setCommon(point);
    point.basePoint = DRW_Coord(data.x, data.y, data.z);
    m_receiver->addPoint(point);
}

void DrwDxfReader::addLine(const DL_LineData &data)
{
    // End points are world coordinates whatever the extrusion.
    DRW_Line line;
    setCommon(line);
    line.basePoint = DRW_Coord(data.x1, data.y1, data.z1);
    line.secPoint = DRW_Coord(data.x2, data.y2, data.z2);
    m_receiver->addLine(line);
}

void DrwDxfReader::addXLine(const DL_XLineData &data)
{
    DRW_Xline line;
    setCommon(line);
    line.basePoint = DRW_Coord(data.bx, data.by, data.bz);
    // A direction, not a second point on the line; addRay fills its secPoint in the same way.
    line.secPoint = DRW_Coord(data.dx, data.dy, data.dz);
    m_receiver->addXline(line);
}

void DrwDxfReader::addRay(const DL_RayData &data)
{
    DRW_Ray ray;
    setCommon(ray);
    ray.basePoint = DRW_Coord(data.bx, data.by, data.bz);
    ray.secPoint = DRW_Coord(data.dx, data.dy, data.dz);
    m_receiver->addRay(ray);
}

void DrwDxfReader::addCircle(const DL_CircleData &data)
{
    DRW_Circle circle;
    setCommon(circle);
    circle.basePoint = DRW_Coord(data.cx, data.cy, data.cz);
    circle.radious = data.radius;
    // Only the centre moves. The radius is unchanged by the mapping, and extPoint keeps the stored
    // direction, so a receiver must not apply it a second time.
    if (m_applyExtrusion && !isUpright(circle.extPoint))
        circle.basePoint = mapped(circle.basePoint, circle.extPoint);
    m_receiver->addCircle(circle);
}

void DrwDxfReader::addArc(const DL_ArcData &data)
{
    DRW_Arc arc;
    setCommon(arc);
    arc.basePoint = DRW_Coord(data.cx, data.cy, data.cz);
    arc.radious = data.radius;
    // dxflib gives arc angles in degrees. They are not put in order: an arc from 350 to 10 degrees
    // goes out as about 6.109 to 0.175.
    arc.staangle = data.angle1 * DegreesToRadians;
    arc.endangle = data.angle2 * DegreesToRadians;
    arc.isccw = true;
    // A tilted extrusion that is not downward has its centre mapped and its angles left as they
    // are.
    if (m_applyExtrusion && !isUpright(arc.extPoint)) {
        arc.basePoint = mapped(arc.basePoint, arc.extPoint);
        if (downward(arc.extPoint)) {
            // Mirrored in x: the angles π − a, exchanged, still run counter-clockwise.
            const double start = Pi - arc.endangle;
            // An arc from 30 to 90 degrees becomes one from 90 to 150. The new start is held in a
            // local because both results need the old values. Angles may turn negative: 200 to 300
            // becomes -120 to -20.
            arc.endangle = Pi - arc.staangle;
            arc.staangle = start;
        }
    }
    m_receiver->addArc(arc);
}

void DrwDxfReader::addEllipse(const DL_EllipseData &data)
{
    DRW_Ellipse ellipse;
    setCommon(ellipse);
    // Centre and major axis are world coordinates; only the normal is the extrusion.
    ellipse.basePoint = DRW_Coord(data.cx, data.cy, data.cz);
    ellipse.secPoint = DRW_Coord(data.mx, data.my, data.mz);
    ellipse.ratio = data.ratio;
    // Ellipse parameters are already in radians, unlike the arc angles, and are not converted.
    ellipse.staparam = data.angle1;
    ellipse.endparam = data.angle2;
    ellipse.isccw = true;
    if (m_applyExtrusion) {
        // A DXF ellipse runs counter-clockwise from its start to its end parameter.
        if (ellipse.endparam < ellipse.staparam)
            ellipse.endparam += 2 * Pi;
        if (downward(ellipse.extPoint)) {
            // The minor axis is the normal crossed with the major axis, so a downward normal flips
            // it and parameter t lands where -t lies when seen from above.
            ellipse.staparam = -ellipse.staparam;
            ellipse.endparam = -ellipse.endparam;
            ellipse.isccw = false;
        }
    }
    m_receiver->addEllipse(ellipse);
}

void DrwDxfReader::addInsert(const DL_InsertData &data)
{
    DRW_Insert insert;
    setCommon(insert);
    insert.name = text(data.name);
    insert.basePoint = DRW_Coord(data.ipx, data.ipy, data.ipz);
    insert.xscale = data.sx;
    insert.yscale = data.sy;
    insert.zscale = data.sz;
    insert.angle = data.angle * DegreesToRadians;
    insert.colcount = data.cols;
    insert.rowcount = data.rows;
    insert.colspace = data.colSp;
    insert.rowspace = data.rowSp;
    // Mirroring after a turn by a equals turning by -a after mirroring. An insert with x scale 2
    // at 30 degrees therefore becomes x scale -2 at -30 degrees. Columns run along x and change
    // sign too; rows run along y and stay.
    if (m_applyExtrusion && !isUpright(insert.extPoint)) {
        insert.basePoint = mapped(insert.basePoint, insert.extPoint);
        if (downward(insert.extPoint)) {
            // The whole insert seen from below: its mirror image in x.
            insert.xscale = -insert.xscale;
            insert.colspace = -insert.colspace;
            insert.angle = -insert.angle;
        }
    }
    m_receiver->addInsert(insert);
}

void DrwDxfReader::addTrace(const DL_TraceData &data)
{
    DRW_Trace trace;
    setCommon(trace);
    // The corners go out as stored even with m_applyExtrusion, and extPoint tells their plane.
    setCorners(trace, data);
    trace.thickness = data.thickness;
    m_receiver->addTrace(trace);
}

void DrwDxfReader::add3dFace(const DL_3dFaceData &data)
{
    DRW_3Dface face;
    setCommon(face);
    setCorners(face, data);
    m_receiver->add3dFace(face);
}

void DrwDxfReader::addSolid(const DL_SolidData &data)
{
    DRW_Solid solid;
    setCommon(solid);
    setCorners(solid, data);
    solid.thickness = data.thickness;
    m_receiver->addSolid(solid);
}

void DrwDxfReader::addMTextChunk(const std::string &chunk)
{
    // dxflib delivers a long MTEXT in pieces ahead of addMText. They are joined as raw bytes,
    // because a piece may end in the middle of a multi-byte character.
    m_mtext += chunk;
}

void DrwDxfReader::addMText(const DL_MTextData &data)
{
    DRW_MText mtext;
    setCommon(mtext);
    mtext.basePoint = DRW_Coord(data.ipx, data.ipy, data.ipz);
    mtext.secPoint = DRW_Coord(data.dirx, data.diry, data.dirz);
    mtext.height = data.height;
    mtext.widthscale = data.width;
    mtext.text = text(m_mtext + data.text);
    // Without this the next MTEXT would begin with the text of this one.
    m_mtext.clear();
    mtext.style = text(data.style);
    // dxflib reports text angles in radians while DRW_Text holds degrees: 1.5708 becomes 90.
    mtext.angle = data.angle / DegreesToRadians;
    mtext.textgen = data.attachmentPoint;
    mtext.interlin = data.lineSpacingFactor;
    mtext.alignH = data.drawingDirection;
    mtext.alignV = data.lineSpacingStyle;
    m_receiver->addMText(mtext);
}

void DrwDxfReader::addText(const DL_TextData &data)
{
    DRW_Text t;
    setCommon(t);
    t.basePoint = DRW_Coord(data.ipx, data.ipy, data.ipz);
    // The alignment point, stored beside the insertion point; the two justification fields below
    // decide which one places the text.
    t.secPoint = DRW_Coord(data.apx, data.apy, data.apz);
    t.height = data.height;
    t.widthscale = data.xScaleFactor;
    t.text = text(data.text);
    t.style = text(data.style);
    t.angle = data.angle / DegreesToRadians;
    t.textgen = data.textGenerationFlags;
    t.alignH = data.hJustification;
    t.alignV = data.vJustification;
    m_receiver->addText(t);
}

// Builds the object for one kind of dimension and calls the matching receiver method through the
// member pointer. Only the data common to the kinds is passed on; the callers leave their second
// argument unused. As a template defined here, it can be instantiated in this source file only.
template<class Dimension>
void DrwDxfReader::deliverDimension(const DL_DimensionData &data,
                                    void (DRW_Interface::*callback)(const Dimension *))
{
    Dimension dimension;
    setCommon(dimension);
    dimension.defPoint = DRW_Coord(data.dpx, data.dpy, data.dpz);
    dimension.textPoint = DRW_Coord(data.mpx, data.mpy, data.mpz);
    dimension.type = data.type;
    dimension.text = text(data.text);
    dimension.style = text(data.style);
    (m_receiver->*callback)(&dimension);
}

void DrwDxfReader::addDimAlign(const DL_DimensionData &data, const DL_DimAlignedData &)
{
    deliverDimension<DRW_DimAligned>(data, &DRW_Interface::addDimAlign);
}

void DrwDxfReader::addDimLinear(const DL_DimensionData &data, const DL_DimLinearData &)
{
    deliverDimension<DRW_DimLinear>(data, &DRW_Interface::addDimLinear);
}

void DrwDxfReader::addDimRadial(const DL_DimensionData &data, const DL_DimRadialData &)
{
    deliverDimension<DRW_DimRadial>(data, &DRW_Interface::addDimRadial);
}

void DrwDxfReader::addDimDiametric(const DL_DimensionData &data, const DL_DimDiametricData &)
{
    deliverDimension<DRW_DimDiametric>(data, &DRW_Interface::addDimDiametric);
}

void DrwDxfReader::addDimAngular(const DL_DimensionData &data, const DL_DimAngular2LData &)
{
    deliverDimension<DRW_DimAngular>(data, &DRW_Interface::addDimAngular);
}

void DrwDxfReader::addDimAngular3P(const DL_DimensionData &data, const DL_DimAngular3PData &)
{
    deliverDimension<DRW_DimAngular3p>(data, &DRW_Interface::addDimAngular3P);
}

void DrwDxfReader::addDimOrdinate(const DL_DimensionData &data, const DL_DimOrdinateData &)
{
    deliverDimension<DRW_DimOrdinate>(data, &DRW_Interface::addDimOrdinate);
}

void DrwDxfReader::addHatch(const DL_HatchData &data)
{
    DRW_Hatch hatch;
    setCommon(hatch);
    hatch.name = text(data.pattern);
    hatch.solid = data.solid ? 1 : 0;
    hatch.angle = data.angle;
    hatch.scale = data.scale;
    // Only the number of boundary loops is passed on, not their edges.
    hatch.loopsnum = data.numLoops;
    hatch.basePoint = DRW_Coord(data.originX, data.originY, 0);
    m_receiver->addHatch(&hatch);
}

void DrwDxfReader::addImage(const DL_ImageData &data)
{
    DRW_Image image;
    setCommon(image);
    // The same conversion as in linkImage, so a receiver can match the image to its definition by
    // number, whichever arrives first.
    image.ref = handleOf(data.ref);
    image.basePoint = DRW_Coord(data.ipx, data.ipy, data.ipz);
    image.secPoint = DRW_Coord(data.ux, data.uy, data.uz);
    image.vVector = DRW_Coord(data.vx, data.vy, data.vz);
    image.sizeu = data.width;
    image.sizev = data.height;
    image.brightness = data.brightness;
    image.contrast = data.contrast;
    image.fade = data.fade;
    m_receiver->addImage(&image);
}

void DrwDxfReader::linkImage(const DL_ImageDefData &data)
{
    DRW_ImageDef definition;
    definition.handle = handleOf(data.ref);
    definition.name = text(data.file);
    m_receiver->linkImage(&definition);
}

// --- entities gathered over several calls ---

void DrwDxfReader::addPolyline(const DL_PolylineData &data)
{
    finishEntity();
    const DRW_Coord n = extrusion();
    // The vertices come in later callbacks, so the normal and its direction are kept for
    // addVertex.
    m_polylineNormal = n;
    m_polylineDownward = downward(n);
    // dxflib uses this one callback for both polyline kinds; only the record name tells them
    // apart. Whatever is not a POLYLINE is taken as an LWPOLYLINE.
    if (m_finishing == "POLYLINE") {
        m_polyline.reset(new DRW_Polyline);
        setCommon(*m_polyline);
        m_polyline->flags = data.flags;
        // A plain flag of 1 (closed) leaves the vertices in object coordinates; 9, a closed 3-D
        // polyline, has bit 8 set and its vertices pass unmapped.
        m_polyline->basePoint = DRW_Coord(0, 0, data.elevation);
        // 3-D polylines (8), meshes (16) and polyface meshes (64) hold world points.
        m_polylineInOcs = !(data.flags & (8 | 16 | 64));
    } else {
        m_lwPolyline.reset(new DRW_LWPolyline);
        setCommon(*m_lwPolyline);
        m_lwPolyline->flags = data.flags;
        m_lwPolyline->elevation = data.elevation;
        m_polylineInOcs = true;
    }
}

void DrwDxfReader::addVertex(const DL_VertexData &data)
{
    DRW_Coord p(data.x, data.y, data.z);
    double bulge = data.bulge;
    if (m_applyExtrusion && m_polylineInOcs && !isUpright(m_polylineNormal)) {
        // Lightweight vertices are two-dimensional and take their height from the polyline. It
        // matters for a tilted normal, where z also shifts the mapped x and y; the mapped z is
        // then dropped.
        if (m_lwPolyline)
            p.z = m_lwPolyline->elevation;
        p = mapped(p, m_polylineNormal);
        // Mirroring reverses the arc of a segment: vertex (3, 4) with bulge 1 becomes (-3, 4) with
        // bulge -1 when the normal is (0, 0, -1).
        if (m_polylineDownward)
            bulge = -bulge;
    }
    if (m_lwPolyline) {
        m_lwPolyline->vertlist.push_back(std::make_shared<DRW_Vertex2D>(p.x, p.y, bulge));
        // Kept equal to the list size after each vertex, whatever count the file declared.
        m_lwPolyline->vertexnum = int(m_lwPolyline->vertlist.size());
    } else if (m_polyline) {
        m_polyline->vertlist.push_back(std::make_shared<DRW_Vertex>(p.x, p.y, p.z, bulge));
        m_polyline->vertexcount = int(m_polyline->vertlist.size());
    }
}

void DrwDxfReader::addSpline(const DL_SplineData &data)
{
    finishEntity();
    m_spline.reset(new DRW_Spline);
    setCommon(*m_spline);
    // The cap keeps a huge unsigned degree from turning negative in the conversion to int.
    m_spline->degree = int(std::min<unsigned>(data.degree, 1u << 30));
    m_spline->flags = data.flags;
    // Counts as declared by the file; finishEntity replaces them with the numbers actually
    // gathered.
    m_spline->nknots = int(data.nKnots);
    m_spline->ncontrol = int(data.nControl);
    m_spline->nfit = int(data.nFit);
}

void DrwDxfReader::addControlPoint(const DL_ControlPointData &data)
{
    // A point that arrives with no spline open is dropped. Otherwise point and weight are added
    // together, so both lists stay the same length and share their indices.
    if (!m_spline)
        return;
    m_spline->controllist.push_back(std::make_shared<DRW_Coord>(data.x, data.y, data.z));
    m_spline->weightlist.push_back(data.w);
}

void DrwDxfReader::addFitPoint(const DL_FitPointData &data)
{
    if (m_spline)
        m_spline->fitlist.push_back(std::make_shared<DRW_Coord>(data.x, data.y, data.z));
}

void DrwDxfReader::addKnot(const DL_KnotData &data)
{
    if (m_spline)
        m_spline->knotslist.push_back(data.k);
}

void DrwDxfReader::addLeader(const DL_LeaderData &data)
{
    // Delivers whatever was pending before the new leader starts, which keeps entities in file
    // order.
    finishEntity();
    m_leader.reset(new DRW_Leader);
    setCommon(*m_leader);
    m_leader->arrow = data.arrowHeadFlag;
    m_leader->leadertype = data.leaderPathType;
}

void DrwDxfReader::addLeaderVertex(const DL_LeaderVertexData &data)
{
    if (m_leader) {
        m_leader->vertexlist.push_back(std::make_shared<DRW_Coord>(data.x, data.y, data.z));
        m_leader->vertnum = int(m_leader->vertexlist.size());
    }
}

void DrwDxfReader::endEntity()
{
    finishEntity();
}

// Delivers the entity being gathered, if there is one. Each gathering callback calls this before
// it starts, so no more than one is open. Calling it with nothing pending does nothing, which is
// why it can be called from several places.
void DrwDxfReader::finishEntity()
{
    if (m_lwPolyline) {
        // Moving the pointer out empties the member before the receiver is called, so the entity
        // cannot be delivered twice; the local frees it at the end of the block.
        const std::unique_ptr<DRW_LWPolyline> polyline = std::move(m_lwPolyline);
        m_receiver->addLWPolyline(*polyline);
    }
    if (m_polyline) {
        const std::unique_ptr<DRW_Polyline> polyline = std::move(m_polyline);
        m_receiver->addPolyline(*polyline);
    }
    if (m_spline) {
        const std::unique_ptr<DRW_Spline> spline = std::move(m_spline);
        // A file may declare 10 knots and hold 8; the receiver then gets 8 and can index the lists
        // by these counts.
        spline->nknots = int(spline->knotslist.size());
        spline->ncontrol = int(spline->controllist.size());
        spline->nfit = int(spline->fitlist.size());
        m_receiver->addSpline(spline.get());
    }
    if (m_leader) {
        const std::unique_ptr<DRW_Leader> leader = std::move(m_leader);
        m_receiver->addLeader(leader.get());
    }
}
