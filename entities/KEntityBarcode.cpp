/*
 * Turns a text and its parameters into the outlines of a printed code, with an optional hatch
 * fill. The parameters are the source of truth: a transform changes a copy of them and builds a
 * whole new barcode, never bending existing outlines. Hatch lines are a cache guarded by
 * m_hatchMutex; setting a hatch parameter raises CutPathDirty, and updateHatch regenerates the
 * lines and clears the flag. Painting and nearest-point search both go through flatten, which
 * refreshes that cache and then decides whether outlines, lines or both stand for the code.
 */
#include "entities/KEntityBarcode.h"

#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/VarnokZxing.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"

#include <QJsonObject>

namespace {

// The ids above 0 are single bits, but formatName compares for equality, so a combination such as
// 3 matches no entry and gives an empty name.
struct FormatName
{
    qint32 id;
    const char *name;
};

const FormatName formatNames[] = {
    {0, "None"},          {1, "Aztec"},       {2, "Codabar"},       {4, "Code39"},
    {8, "Code93"},        {16, "Code128"},    {32, "DataBar"},      {64, "DataBarExpanded"},
    {128, "DataMatrix"},  {256, "EAN-8"},     {512, "EAN-13"},      {1024, "ITF"},
    {2048, "MaxiCode"},   {4096, "PDF417"},   {8192, "QRCode"},     {16384, "UPC-A"},
    {32768, "UPC-E"},     {65536, "MicroQRCode"}, {131072, "Code16K"}, {262144, "Code49"},
};

} // namespace

// The code is laid out centred on the origin, then transformed, then moved to its centre; in
// another order the transform would shift the code as well. With width 40, a scale of 2 and cx =
// 100 it is laid out from -20 to 20, stretched to -40 to 40 and ends up at 60 to 140.
KEntityBarcode::KEntityBarcode(const KBarcodeParams &params) : m_params(params)
{
    const QRectF target(-m_params.width / 2, -m_params.height / 2, m_params.width, m_params.height);
    QPainterPath path = VarnokZxing::instance()->buildBarcodePath(m_params.text, formatName(m_params.format), target,
                                                              m_params.options(), m_params.charset, &m_encodingError);
    path = m_params.transform.map(path);
    path.translate(m_params.cx, m_params.cy);
    m_outlines = pathToPolygons(path, 0.001, false);
    for (const KEntityHandle &o : qAsConst(m_outlines))
        o->setFlag(Selected, false);
    setBoundingBox(entitiesBoundingRect(m_outlines));
    // setHatchParam replaces entries but never adds any, so the list gets its full length here.
    for (int i = 0; i < KEntityHatch::paramCount; ++i)
        m_hatchParams.append(KHatchParam());
}

QString KEntityBarcode::formatName(qint32 format)
{
    for (const FormatName &f : formatNames) {
        if (f.id == format)
            return QString::fromLatin1(f.name);
    }
    return QString();
}

// Common end of all transforms and of clone. The outlines come from the new parameters, while
// attributes and hatch settings have to be carried over by hand.
KEntityHandle KEntityBarcode::rebuilt(const KBarcodeParams &params) const
{
    auto *fresh = new KEntityBarcode(params);
    KEntityHandle h = adopt(fresh);
    // The outlines were made before the layer was known; this override hands it on to them, and
    // does so before updateHatch works from them.
    fresh->setLayer(layer());
    fresh->hatchEnableContour = hatchEnableContour;
    fresh->hatchContourFirst = hatchContourFirst;
    const QList<KHatchParam> sets = hatchParams();
    // Each accepted parameter also raises CutPathDirty, without which updateHatch below would
    // return at once.
    for (int i = 0; i < sets.size(); ++i)
        fresh->setHatchParam(i, sets.at(i));
    fresh->updateHatch();
    return h;
}

KEntityHandle KEntityBarcode::translated(double dx, double dy) const
{
    KBarcodeParams p = m_params;
    p.cx += dx;
    p.cy += dy;
    return rebuilt(p);
}

KEntityHandle KEntityBarcode::clone() const
{
    return rebuilt(m_params);
}

KEntityHandle KEntityBarcode::reversed() const
{
    // A code has no direction: a plain copy, user data as they are.
    return rebuilt(m_params);
}

KEntityHandle KEntityBarcode::scaled(const QPointF &ref, double sx, double sy) const
{
    KBarcodeParams p = m_params;
    // ref affects only the centre: cx = 30 about ref 10 with sx = 2 gives (30 - 10) * 2 + 10 = 50.
    // The transform acts about the code's own centre and needs no ref.
    p.cx = (p.cx - ref.x()) * sx + ref.x();
    p.cy = (p.cy - ref.y()) * sy + ref.y();
    p.transform = p.transform * QTransform::fromScale(sx, sy);
    return rebuilt(p);
}

KEntityHandle KEntityBarcode::rotated(const QPointF &ref, double degrees) const
{
    QTransform r;
    r.rotate(degrees);
    KBarcodeParams p = m_params;
    const QPointF c = mapAbout(r, ref, QPointF(p.cx, p.cy));
    p.cx = c.x();
    p.cy = c.y();
    // The new step is multiplied on the right, which in Qt applies it after the earlier ones.
    // Swapping the factors would change the result once an uneven scale or a shear is involved.
    p.transform = p.transform * r;
    return rebuilt(p);
}

KEntityHandle KEntityBarcode::sheared(const QPointF &ref, double sh, double sv) const
{
    QTransform s;
    s.shear(sh, sv);
    KBarcodeParams p = m_params;
    const QPointF c = mapAbout(s, ref, QPointF(p.cx, p.cy));
    p.cx = c.x();
    p.cy = c.y();
    p.transform = p.transform * s;
    return rebuilt(p);
}

// A barcode has no single outline to sample; its shapes are obtained through flatten.
std::vector<QPointF> KEntityBarcode::toPoints(double) const
{
    return {};
}

QPointF KEntityBarcode::nearestPoint(const QPointF &p) const
{
    KNearestPick pick(p);
    // The search covers what flatten gives, so with the contour switched off and hatch lines
    // present, the outlines do not attract the point.
    for (const KEntityHandle &e : flatten())
        pick.offer(e->nearestPoint(p));
    return pick.best;
}

QList<double> KEntityBarcode::params() const
{
    return {};
}

void KEntityBarcode::paint(QPainter *painter)
{
    for (const KEntityHandle &e : flatten())
        e->paint(painter);
}

void KEntityBarcode::setLayer(int layer)
{
    KEntity::setLayer(layer);
    for (const KEntityHandle &o : qAsConst(m_outlines))
        o->setLayer(layer);
}

// Start and end come from the first and last outline, not from the hatch; without outlines both
// are (0, 0).
QPointF KEntityBarcode::startPoint()
{
    return m_outlines.isEmpty() ? QPointF() : m_outlines.first()->startPoint();
}

QPointF KEntityBarcode::endPoint()
{
    return m_outlines.isEmpty() ? QPointF() : m_outlines.last()->endPoint();
}

void KEntityBarcode::fromJson(const QJsonObject &object)
{
    KEntity::fromJson(object);
    setLayer(layer()); // the outlines follow the stored layer
}

// Returns a copy taken under the lock, so callers can loop over it while another thread sets
// parameters.
QList<KHatchParam> KEntityBarcode::hatchParams() const
{
    QMutexLocker lock(&m_hatchMutex);
    return m_hatchParams;
}

bool KEntityBarcode::setHatchParam(int index, const KHatchParam &param)
{
    // Storing the value and raising the flag happen under one lock; otherwise updateHatch could
    // clear the flag in between and the new value would never reach the lines.
    QMutexLocker lock(&m_hatchMutex);
    if (index < 0 || index >= m_hatchParams.size())
        return false;
    m_hatchParams[index] = param;
    setFlag(CutPathDirty, true);
    return true;
}

// Does nothing while CutPathDirty is clear, so repeated calls are cheap. The lock is held for the
// whole generation, and m_hatchParams is read directly because hatchParams() would lock the same
// mutex again.
void KEntityBarcode::updateHatch() const
{
    QMutexLocker lock(&m_hatchMutex);
    // Without outlines there is nothing to fill; the lines stay stale.
    if (!(flags() & CutPathDirty) || m_outlines.isEmpty())
        return;
    m_hatchLines.clear();
    // One group, so the passes fill the code as a whole (holes included).
    KEntityHatch hatch({KEntityHandle(new KEntityGroup(m_outlines))});
    for (int i = 0; i < m_hatchParams.size(); ++i)
        hatch.setHatchParam(i, m_hatchParams.at(i));
    // The helper's contour options stay off because flatten adds the outlines itself, following
    // this entity's own switches.
    hatch.enableContour = false;
    hatch.contourFirst = false;
    hatch.generateHatchLines();
    m_hatchLines = hatch.hatchLines();
    // The flag lives in the base state, hence the cast in a const method. It is cleared last, once
    // the new lines are in place.
    const_cast<KEntityBarcode *>(this)->setFlag(CutPathDirty, false);
}

QList<KEntityHandle> KEntityBarcode::hatchLines() const
{
    QMutexLocker lock(&m_hatchMutex);
    return m_hatchLines;
}

QList<KEntityHandle> KEntityBarcode::flatten() const
{
    if (m_outlines.isEmpty())
        return {};
    updateHatch();
    const QList<KEntityHandle> lines = hatchLines();
    // Without hatch lines the outlines are given even when hatchEnableContour is off, so an
    // unfilled code does not vanish.
    if (lines.isEmpty())
        return m_outlines;
    if (!hatchEnableContour)
        return lines;
    // The list order is the order in which paint draws the parts. The switches are read on each
    // call, so changing them needs no new hatch lines.
    return hatchContourFirst ? m_outlines + lines : lines + m_outlines;
}

QJsonObject KEntityBarcode::paramsToJson(const KBarcodeParams &p)
{
    QJsonObject o;
    o.insert(QStringLiteral("text"), p.text);
    o.insert(QStringLiteral("format"), p.format);
    o.insert(QStringLiteral("charset"), p.charset);
    o.insert(QStringLiteral("cx"), p.cx);
    o.insert(QStringLiteral("cy"), p.cy);
    o.insert(QStringLiteral("width"), p.width);
    o.insert(QStringLiteral("height"), p.height);
    o.insert(QStringLiteral("eccLevel"), p.eccLevel);
    o.insert(QStringLiteral("margin"), p.margin);
    o.insert(QStringLiteral("inverted"), p.inverted);
    o.insert(QStringLiteral("version"), p.version);
    o.insert(QStringLiteral("mask"), p.mask);
    o.insert(QStringLiteral("cellMode"), p.cellMode);
    o.insert(QStringLiteral("cellGeomSize"), p.cellGeomSize);
    o.insert(QStringLiteral("cellGeomNumber"), p.cellGeomNumber);
    o.insert(QStringLiteral("deleteCenter"), p.deleteCenter);
    o.insert(QStringLiteral("deleteCenterX"), p.deleteCenterX);
    o.insert(QStringLiteral("deleteCenterY"), p.deleteCenterY);
    // Scaling, rotating and shearing add no translation, so the position is stored in cx and cy
    // and the matrix holds the shape.
    const QTransform &t = p.transform;
    o.insert(QStringLiteral("transform"),
             QJsonObject{{QStringLiteral("m11"), t.m11()}, {QStringLiteral("m12"), t.m12()},
                         {QStringLiteral("m13"), t.m13()}, {QStringLiteral("m21"), t.m21()},
                         {QStringLiteral("m22"), t.m22()}, {QStringLiteral("m23"), t.m23()},
                         {QStringLiteral("m31"), t.m31()}, {QStringLiteral("m32"), t.m32()},
                         {QStringLiteral("m33"), t.m33()}});
    return o;
}

KBarcodeParams KEntityBarcode::paramsFromJson(const QJsonObject &o)
{
    // Missing keys read as empty, 0 or false, not as the defaults.
    auto str = [&](const char *key) { return o.value(QLatin1String(key)).toString(); };
    auto num = [&](const char *key) { return o.value(QLatin1String(key)).toDouble(); };
    // toInt gives 0 for a number that is not whole, so 2.5 reads as 0, not 2.
    auto integer = [&](const char *key) { return qint32(o.value(QLatin1String(key)).toInt()); };
    auto flag = [&](const char *key) { return o.value(QLatin1String(key)).toBool(); };
    KBarcodeParams p;
    p.text = str("text");
    p.format = integer("format");
    p.charset = str("charset");
    p.cx = num("cx");
    p.cy = num("cy");
    p.width = num("width");
    p.height = num("height");
    p.eccLevel = integer("eccLevel");
    p.margin = integer("margin");
    p.inverted = flag("inverted");
    p.version = integer("version");
    p.mask = integer("mask");
    p.cellMode = integer("cellMode");
    p.cellGeomSize = num("cellGeomSize");
    p.cellGeomNumber = integer("cellGeomNumber");
    p.deleteCenter = flag("deleteCenter");
    p.deleteCenterX = integer("deleteCenterX");
    p.deleteCenterY = integer("deleteCenterY");
    // Without this key the default transform stays. When it is present, all nine elements are
    // needed: a missing m33 reads as 0, not as the 1 of an identity matrix.
    if (o.contains(QLatin1String("transform"))) {
        const QJsonObject t = o.value(QLatin1String("transform")).toObject();
        auto m = [&](const char *key) { return t.value(QLatin1String(key)).toDouble(); };
        p.transform.setMatrix(m("m11"), m("m12"), m("m13"), m("m21"), m("m22"), m("m23"), m("m31"), m("m32"),
                              m("m33"));
    }
    return p;
}

// The position in the array matters: fromJsonArray expects the code parameters at 0 and the hatch
// settings at 1. Flags and user data are not part of it.
QJsonArray KEntityBarcode::toJsonArray() const
{
    QJsonObject hatch;
    hatch.insert(QStringLiteral("hatchEnableContour"), hatchEnableContour);
    hatch.insert(QStringLiteral("hatchContourFirst"), hatchContourFirst);
    QJsonArray sets;
    for (const KHatchParam &p : hatchParams())
        sets.append(p.toJson());
    hatch.insert(QStringLiteral("hatchSetParams"), sets);
    return QJsonArray{paramsToJson(m_params), hatch};
}

// The constructor builds the outlines at once, but the hatch lines wait: setHatchParam marks the
// barcode dirty and the first flatten generates them. A list with fewer than eight sets leaves the
// remaining ones at their defaults.
KEntityHandle KEntityBarcode::fromJsonArray(const QJsonArray &d)
{
    auto *barcode = new KEntityBarcode(paramsFromJson(d.at(0).toObject()));
    KEntityHandle h(barcode);
    const QJsonObject hatch = d.at(1).toObject();
    barcode->hatchEnableContour = hatch.value(QLatin1String("hatchEnableContour")).toBool();
    barcode->hatchContourFirst = hatch.value(QLatin1String("hatchContourFirst")).toBool();
    const QJsonArray sets = hatch.value(QLatin1String("hatchSetParams")).toArray();
    // Elements beyond the eighth are refused by setHatchParam.
    for (int i = 0; i < sets.size(); ++i)
        barcode->setHatchParam(i, KHatchParam::fromJson(sets.at(i).toObject()));
    return h;
}
