/*
 * Lays a text out as curve entities, kept in m_outlines, from the settings in m_fields. The
 * constructor measures the glyph top, runs layout and then sets flags and bounding box; the
 * transforms leave the existing text alone, change a copy of its fields and build a new text
 * through rebuilt. Hatch lines are made from the outlines on demand, cached behind m_hatchMutex
 * and marked stale by m_hatchDirty. flatten joins contours and hatch lines into the output order,
 * which the start, end and nearest point queries read.
 */
#include "entities/text/KEntityText.h"

#include "entities/EntityContours.h"
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KShxFont.h"
#include "entities/text/ShxGlyphPath.h"

#include <QDebug>
#include <QFont>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QRawFont>
#include <QTransform>
#include <cmath>
#include <functional>

namespace {
constexpr double kPi = 3.14159265358979323846;
// rotateAngle is kept in radians, while the entities' rotated and QTransform::rotate take degrees.
constexpr double kDegPerRad = 57.29577951308232;
// The TrueType raw font's pixel size, against which the 0.3 glyph factor was set.
constexpr int kRawFontPixelSize = 12;

// The glyph outlines of one layout run: the fonts are loaded once per run so
// changes to an SHX file show in texts laid out afterwards.
class GlyphSource
{
public:
    // Type 0 is a TrueType font and type 1 an SHX file; any other type loads nothing and yields
    // empty outlines.
    explicit GlyphSource(const KTextFields &f) : m_type(f.fontType)
    {
        if (m_type == 0) {
            // Fonts need the GUI font database; without it every glyph is missing.
            if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
                QFont font(f.fontName);
                font.setPixelSize(kRawFontPixelSize);
                m_raw = QRawFont::fromFont(font);
            }
        } else if (m_type == 1) {
            m_shxLoaded = m_shx.loadByName(f.fontName);
        }
    }

    // False when the font gives no index for the character (TrueType only).
    bool outline(uint codePoint, QPainterPath *out) const
    {
        *out = QPainterPath();
        const QString s = QString::fromUcs4(&codePoint, 1);
        if (m_type == 0) {
            // The raw font stays invalid when no GUI application exists; layout then draws a box
            // for the character.
            if (!m_raw.isValid())
                return false;
            const QVector<quint32> idx = m_raw.glyphIndexesForString(s);
            if (idx.isEmpty())
                return false;
            *out = m_raw.pathForGlyph(idx.first());
            return true;
        }
        if (m_type == 1) {
            if (m_shxLoaded)
                *out = shxGlyphPath(s, &m_shx);
            // An SHX font that did not load also ends here, with an empty path: measureGlyphTop
            // counts it as height 0, and layout draws the box because hasDrawing finds nothing.
            return true;
        }
        return true;
    }

private:
    int m_type;
    QRawFont m_raw;
    KShxFont m_shx;
    bool m_shxLoaded = false;
};

// A glyph is drawn when its path has a stroke or curve; a single stroke of
// zero height (a hyphen) is a real glyph.
bool hasDrawing(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type != QPainterPath::MoveToElement)
            return true;
    return false;
}

// The subpaths of a glyph, each moved by the pen offset; lone moves are dropped.
QList<QPainterPath> subpaths(const QPainterPath &g, const QPointF &pen)
{
    QList<QPainterPath> out;
    QPainterPath cur;
    bool drawn = false;
    // Called at each move and once more after the loop, since no move follows the last subpath.
    auto flush = [&]() {
        if (drawn)
            out.append(cur);
        cur = QPainterPath();
        drawn = false;
    };
    const int n = g.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = g.elementAt(i);
        const QPointF p = QPointF(e.x, e.y) + pen;
        if (e.type == QPainterPath::MoveToElement) {
            flush();
            cur.moveTo(p);
        } else if (e.type == QPainterPath::LineToElement) {
            cur.lineTo(p);
            drawn = true;
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
            const QPainterPath::Element c2 = g.elementAt(i + 1);
            const QPainterPath::Element end = g.elementAt(i + 2);
            cur.cubicTo(p, QPointF(c2.x, c2.y) + pen, QPointF(end.x, end.y) + pen);
            drawn = true;
            // QPainterPath stores a cubic curve as three elements; the two that follow the first
            // are used up here.
            i += 2;
        }
    }
    flush();
    return out;
}

// Applies f to the entities in order. Null results are left out, so the list can come back
// shorter.
QList<KEntityHandle> mapAll(const QList<KEntityHandle> &in, const std::function<KEntityHandle(const KEntityHandle &)> &f)
{
    QList<KEntityHandle> out;
    out.reserve(in.size());
    for (const KEntityHandle &e : in) {
        KEntityHandle r = f(e);
        if (r)
            out.append(r);
    }
    return out;
}

QJsonArray polygonToJson(const QPolygonF &polygon)
{
    QJsonArray a;
    for (const QPointF &p : polygon)
        a.append(QJsonArray{p.x(), p.y()});
    return a;
}

// Points of a JSON polygon up to the first element that is not [x, y].
QPolygonF polygonFromJson(const QJsonArray &a, bool *complete)
{
    QPolygonF out;
    *complete = true;
    for (const QJsonValue &v : a) {
        const QJsonArray pt = v.toArray();
        if (!v.isArray() || pt.size() != 2 || !pt.at(0).isDouble() || !pt.at(1).isDouble()) {
            qWarning() << "Invalid point format in JSON array.";
            *complete = false;
            break;
        }
        out.append(QPointF(pt.at(0).toDouble(), pt.at(1).toDouble()));
    }
    return out;
}

// Remainder in single precision, as the mirror tests compare it.
bool nearMultipleOf(double a, double period)
{
    // Only a remainder close to zero passes, of either sign. An angle just under the period leaves
    // a remainder near the full period and fails.
    return std::fabs(std::fmod(float(a), float(period))) < 1e-6f;
}
} // namespace

KEntityText::KEntityText(const KTextFields &fields) : m_fields(fields)
{
    // The list gets its full length at once, so setHatchParam can write to any index below
    // paramCount.
    for (int i = 0; i < KEntityHatch::paramCount; ++i)
        m_hatchParams.append(KHatchParam());
    if (m_fields.isTextPath) {
        // Alignment moves nothing on a path, because layout leaves such a text where the path puts
        // it.
        m_fields.alignment = 0;
        if (!m_fields.polygon.isEmpty()) {
            m_textPath.moveTo(m_fields.polygon.first());
            for (int i = 1; i < m_fields.polygon.size(); ++i)
                m_textPath.lineTo(m_fields.polygon.at(i));
        }
    }
    setFlag(Closed, true);
    // Must run before layout, which shifts characters by m_glyphTop for baseline types 0 and 2.
    measureGlyphTop();
    layout();
    finishConstruction();
}

void KEntityText::finishConstruction()
{
    // Without outlines this stays true, so an empty text counts as closed; a single open outline
    // makes the whole text open.
    bool closed = true;
    for (const KEntityHandle &e : qAsConst(m_outlines))
        closed = closed && e->isClosed();
    setFlag(Closed, closed);
    setFlag(Clockwise, false);
    setBoundingBox(entitiesBoundingRect(m_outlines));
}

// A rectangle of w by h with both diagonals, its lower left corner on the origin; layout moves it
// to the pen.
QList<KEntityHandle> KEntityText::missingGlyphBox(double h, double w)
{
    QList<KEntityHandle> out;
    out.append(KEntityHandle(new KEntityPolyline({{0, 0, 0}, {w, h, 0}})));
    out.append(KEntityHandle(new KEntityPolyline({{w, 0, 0}, {0, h, 0}})));
    out.append(KEntityHandle(new KEntityPolyline({{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}, {0, 0, 0}})));
    return out;
}

void KEntityText::measureGlyphTop()
{
    const GlyphSource source(m_fields);
    // Glyph outlines have y pointing down, hence the negative factor. Afterwards bottom(), the
    // largest y, is the upper edge: with charHeightScale 1 a point at y -9 lands at 2.7.
    const QTransform scale = QTransform::fromScale(0.3 * m_fields.charWidthScale, -0.3 * m_fields.charHeightScale);
    bool any = false;
    double top = 0;
    for (uint c : m_fields.text.toUcs4()) {
        if (c == '\n')
            continue;
        QPainterPath g;
        if (!source.outline(c, &g))
            continue;
        const double t = g.elementCount() == 0 ? 0.0 : scale.map(g).boundingRect().bottom();
        top = any ? std::max(top, t) : t;
        any = true;
    }
    // When no character could be looked up, m_glyphTop keeps the value it had.
    if (any)
        m_glyphTop = top;
}

// Walks the polygon to the given distance and returns that point with the slope of its segment.
// For (0,0), (10,0), (10,5) the length is 15: distance 12 uses up the first 10 and ends 2 into the
// second segment, at (10,2), while distance 18 wraps round to 3 and gives (3,0). It also stores
// the segment's direction in txtUpOrDown, so layout has to call it before reading that flag.
KEntityText::PathPoint KEntityText::pointOnTextPath(double distance)
{
    const QPolygonF &poly = m_fields.polygon;
    double length = 0;
    for (int i = 1; i < poly.size(); ++i)
        length += QLineF(poly.at(i - 1), poly.at(i)).length();
    PathPoint r;
    // Written as a negation so that a NaN length ends here too.
    if (!(length > 0) || !std::isfinite(length)) {
        // A path without length: every character sits on its one point.
        if (!poly.isEmpty()) {
            r.x = poly.first().x();
            r.y = poly.first().y();
        }
        return r;
    }
    double f = distance / length;
    if (f > 1 || f < 0)
        f -= std::floor(f); // the text goes on from the start of the path
    // Catches a NaN or infinite distance, which would otherwise spread into the coordinates.
    if (!std::isfinite(f))
        f = 0;
    double rest = f * length;
    int seg = -1;
    for (int i = 1; i < poly.size(); ++i) {
        const double l = QLineF(poly.at(i - 1), poly.at(i)).length();
        // Repeated points make segments of length 0. Skipping them keeps seg on a real segment, so
        // the division by l below is defined.
        if (l <= 0)
            continue;
        seg = i;
        if (rest <= l)
            break;
        rest -= l;
    }
    const QPointF a = poly.at(seg - 1);
    const QPointF b = poly.at(seg);
    const double l = QLineF(a, b).length();
    const double t = std::min(1.0, std::max(0.0, rest / l));
    r.x = a.x() + (b.x() - a.x()) * t;
    r.y = a.y() + (b.y() - a.y()) * t;
    // Remembers whether the segment runs to the right or straight up or down. The arc tangent of a
    // slope covers only -90 to 90 degrees, so layout adds a half turn where this is false.
    m_fields.path.txtUpOrDown = a.x() < b.x() || std::fabs(a.x() - b.x()) < 1e-5;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // The limits grow with the segment: at length 100 a dx under 0.01 counts as vertical. The
    // infinite slope turns into plus or minus 90 degrees in std::atan.
    if (std::fabs(dx) < 1e-4 * l)
        r.slope = dy > 0 ? HUGE_VAL : -HUGE_VAL;
    else if (std::fabs(dy) < 1e-4 * l)
        r.slope = 0;
    else
        r.slope = dy / dx;
    return r;
}

// Works in steps whose order matters: each character is placed by pen, path or arc, the whole is
// moved so that its alignment point meets (x, y), then mirrored and finally turned about that
// anchor. The old outlines are dropped first, so the method can run again on the same text.
void KEntityText::layout()
{
    m_outlines.clear();
    KTextFields &f = m_fields;
    const GlyphSource source(f);
    const QVector<uint> chars = f.text.toUcs4();
    const int n = chars.size();
    double penX = 0;
    double penY = 0;
    double d = f.path.firstTxtLength + 0.001;
    // The advance of a space and the width of the missing-glyph box: height scale 10 and width
    // scale 0.8 give 8.
    const double w = f.charHeightScale * f.charWidthScale;
    const QTransform scale = QTransform::fromScale(0.3 * f.charWidthScale, -0.3 * f.charHeightScale);
    const bool onPath = f.isTextPath;
    const bool onArc = f.isCirPath && !f.isTextPath;
    const int lay = layer();

    for (int P = 0; P < n; ++P) {
        const uint c = chars.at(P);
        // isSpace also matches the line feed, so it never reaches the glyph lookup; the line break
        // is made by the character before it.
        if (QChar::isSpace(c)) {
            // On a path a space keeps its place along the path.
            if (onPath)
                d += w + f.charSpace;
            else
                penX += w + f.charSpace;
            continue;
        }
        QPainterPath g;
        const bool indexed = source.outline(c, &g);
        if (indexed)
            g = scale.map(g);
        // The three box pieces enter m_outlines one by one, unlike a drawn character, whose
        // subpaths share one group.
        if (!indexed || !hasDrawing(g)) {
            for (const KEntityHandle &e : missingGlyphBox(f.charHeightScale, w)) {
                KEntityHandle moved = e->translated(penX, penY);
                moved->setLayer(lay);
                m_outlines.append(moved);
            }
            penX += w + f.charSpace;
            continue;
        }
        // Puts the visible left edge on 0. The font's own left margin is dropped, and B.width()
        // can serve as the advance.
        g.translate(-g.boundingRect().left(), 0);
        const QRectF B = g.boundingRect();

        if (onPath) {
            // Lifts an SHX glyph that reaches below the baseline: a lower edge at -3 moves up by 3
            // to 0.
            if (f.fontType == 1)
                g.translate(std::fabs(B.left() * 0.5), std::fabs(B.top()));
            // With y up, top() is the lower and bottom() the upper edge. Baseline types 0 and 2
            // shift every character by the same amount, taken from the tallest one, so they stay
            // level with each other. Types 3, 4 and 5 put each character's own upper edge, lower
            // edge or middle on the path, and other values add no shift.
            const QRectF C = g.boundingRect();
            switch (f.path.baselineType) {
            case 0: g.translate(0, -m_glyphTop); break;
            case 2: g.translate(0, -m_glyphTop * 0.5); break;
            case 3: g.translate(0, -C.bottom()); break;
            case 4: g.translate(0, -C.top()); break;
            case 5: g.translate(0, -C.top() - C.height() * 0.5); break;
            default: break;
            }
            g.translate(0, f.path.baseLineOffset);
            if (P == 0)
                qInfo() << "第一个字符的位置:" << d;
            // Centres the character on x 0, so that the rotation below turns it about the middle
            // of its width.
            g.translate(-B.width() * 0.5, 0);
            qDebug() << "text path:" << m_textPath;
            // Read before d grows: this character sits at d, and its width moves the ones after
            // it. Width 4 and charSpace 1 put the next character 5 further along.
            const PathPoint pt = pointOnTextPath(d);
            if (f.path.txtDirection == 0) {
                d += B.width() + f.charSpace;
                double angle = std::isnan(pt.slope) ? 90.0 : std::atan(pt.slope) * kDegPerRad;
                // A segment from (10,10) to (0,0) has slope 1, for which atan gives 45 degrees. As
                // it runs to the left, the characters need 225 to follow it.
                if (!f.path.txtUpOrDown)
                    angle += 180;
                // QTransform applies the step added last first: the glyph turns about the origin
                // and then moves to the path point.
                QTransform t;
                t.translate(pt.x, pt.y);
                t.rotate(angle);
                g = t.map(g);
                qInfo() << "当前文字" << QString::fromUcs4(&c, 1) << ":偏移坐标" << pt.x << "," << pt.y;
            } else if (f.path.txtDirection == 1) {
                // Characters stay upright in this mode; the path decides only their position, and
                // its slope is ignored.
                qInfo() << "竖直路径";
                d += B.width() + f.charSpace;
                g.translate(pt.x - B.width() * 0.5 - B.left(), pt.y);
            }
        } else if (onArc) {
            const double R = f.arcTextRadius;
            const double A = f.arcRadian;
            const double S = f.arcStartRadian;
            // Both arc angles are in degrees, as the conversion shows. The sweep is shared evenly
            // by all n characters, spaces included, and a positive one runs clockwise: start 0,
            // sweep 360 and 4 characters put the second at 90 - 90 = 0, to the right of the arc's
            // centre.
            const double phi = (S + 90) * kPi / 180 - P * (A * kPi / 180) / n;
            const QPointF t(R * std::cos(phi), R * std::sin(phi));
            // Moved by 2t here and by t again after the turn, so the offset is three times the
            // radius: 15 for radius 5.
            g.translate(t * 2);
            const QPointF centre = g.boundingRect().center();
            QTransform r;
            r.translate(centre.x(), centre.y());
            // Turns by the same step as the position, about the character's own box centre, so it
            // tilts without shifting. The second of 4 characters on a full sweep from 0 turns by
            // -90.
            r.rotate(S - P * A / n);
            r.translate(-centre.x(), -centre.y());
            g = r.map(g);
            g.translate(t);
        }

        QList<KEntityHandle> splines;
        for (const QPainterPath &sub : subpaths(g, QPointF(penX, penY))) {
            KEntityHandle s(new KEntitySpline(sub));
            s->setLayer(lay);
            splines.append(s);
        }
        if (!splines.isEmpty()) {
            // One group per character keeps its subpaths together; setLayer goes down into these
            // groups.
            KEntityHandle group(new KEntityGroup(splines));
            group->setLayer(lay);
            m_outlines.append(group);
        }

        if (!onPath && !onArc) {
            // The break is taken while the character before the line feed is being placed, so that
            // character's height sets the drop: 8 high with fontLineSpace 2 lowers the pen by 10.
            const bool lineBreak = P + 1 < n && chars.at(P + 1) == '\n';
            if (f.fontArrangeWay == 0) {
                if (lineBreak) {
                    penX = 0;
                    penY -= B.height() + f.fontLineSpace;
                } else {
                    penX += B.width() + f.charSpace;
                }
            } else if (f.fontArrangeWay == 1) {
                // Vertical writing: characters run downwards, and a break goes on in a column
                // further right, back at the top.
                if (lineBreak) {
                    penX += B.width() + f.fontLineSpace;
                    penY = 0;
                } else {
                    penY -= B.height() + f.charSpace;
                }
            }
        }
    }

    // Without outlines there is no box to align.
    if (m_outlines.isEmpty())
        return;
    const QRectF box = entitiesBoundingRect(m_outlines);
    double rx = box.left();
    double ry = box.top(); // lower edge, y up
    // The alignment values form a 3 by 3 grid: the remainder by 3 picks left, middle or right, the
    // quotient the lower edge, middle or upper edge. 7 is 2 * 3 + 1, so the middle of the upper
    // edge. Values outside 0 to 8 act like 0.
    switch (f.alignment) {
    case 1: case 4: case 7: rx = box.center().x(); break;
    case 2: case 5: case 8: rx = box.right(); break;
    default: break;
    }
    switch (f.alignment) {
    case 3: case 4: case 5: ry = box.center().y(); break;
    case 6: case 7: case 8: ry = box.bottom(); break;
    default: break;
    }
    if (f.alignment < 0 || f.alignment > 8) {
        rx = box.left();
        ry = box.top();
    }
    // Outlines on a path already lie where the polygon puts them and must not be pulled to the
    // anchor.
    const double dx = onPath ? 0.0 : f.x - rx;
    const double dy = onPath ? 0.0 : f.y - ry;
    m_outlines = mapAll(m_outlines, [&](const KEntityHandle &e) { return e->translated(dx, dy); });
    const QPointF anchor(f.x, f.y);
    // Both mirrors come before the turn and so act along the text's own axes. scaled depends on
    // this order when it picks the flag to flip.
    if (f.backward)
        m_outlines = mapAll(m_outlines, [&](const KEntityHandle &e) { return e->scaled(anchor, -1, 1); });
    if (f.upsideDown)
        m_outlines = mapAll(m_outlines, [&](const KEntityHandle &e) { return e->scaled(anchor, 1, -1); });
    if (f.rotateAngle != 0) {
        const double deg = f.rotateAngle * kDegPerRad;
        m_outlines = mapAll(m_outlines, [&](const KEntityHandle &e) { return e->rotated(anchor, deg); });
    }
}

// The shared last step of clone and the transforms. The constructor lays the new text out, then
// layer and hatch settings are copied over; updateHatch has to come last, because the lines are
// made with the layer and passes set by then.
KEntityHandle KEntityText::rebuilt(const KTextFields &fields) const
{
    auto *text = new KEntityText(fields);
    KEntityHandle h = adopt(text);
    text->setLayer(layer());
    text->hatchEnableContour = hatchEnableContour;
    text->hatchContourFirst = hatchContourFirst;
    for (int i = 0; i < m_hatchParams.size(); ++i)
        text->setHatchParam(i, m_hatchParams.at(i));
    text->updateHatch();
    return h;
}

KEntityHandle KEntityText::translated(double dx, double dy) const
{
    // Anchor and polygon move together, since a path text takes its place from the polygon and any
    // other text from (x, y).
    KTextFields f = m_fields;
    f.x += dx;
    f.y += dy;
    qDebug() << "KEntityText::translated dx dy:" << dx << "," << dy;
    qDebug() << "KEntityText::m_polygonf before:" << f.polygon;
    f.polygon.translate(dx, dy);
    qDebug() << "KEntityText::m_polygonf after:" << f.polygon;
    return rebuilt(f);
}

KEntityHandle KEntityText::clone() const
{
    return rebuilt(m_fields);
}

KEntityHandle KEntityText::reversed() const
{
    // The fields hold nothing that a reversal would change, so the result equals clone().
    return rebuilt(m_fields);
}

KEntityHandle KEntityText::scaled(const QPointF &ref, double sx, double sy) const
{
    KTextFields f = m_fields;
    const QTransform t = QTransform::fromScale(sx, sy);
    const QPointF anchor = mapAbout(t, ref, QPointF(f.x, f.y));
    f.x = anchor.x();
    f.y = anchor.y();
    if (f.isTextPath) {
        // The characters follow the moved path; their turn comes from it.
        f.polygon = transformAbout(t, ref).map(f.polygon);
    } else if (sx < 0 && sy < 0) {
        f.rotateAngle += kPi; // a half turn, not a mirror
    } else if (nearMultipleOf(f.rotateAngle, kPi)) {
        // A text lying along x: a mirror in x reverses its reading direction, a mirror in y swaps
        // its top and bottom.
        if (sx < 0)
            f.backward = !f.backward;
        if (sy < 0)
            f.upsideDown = !f.upsideDown;
    } else if (nearMultipleOf(f.rotateAngle, kPi / 2)) {
        // After a quarter turn the text runs along y, so the two flags change roles: a mirror in y
        // now reverses the reading direction.
        if (sy < 0)
            f.backward = !f.backward;
        if (sx < 0)
            f.upsideDown = !f.upsideDown;
    } else if (sx < 0 || sy < 0) {
        // At other angles a flag alone cannot express the mirror. A point 100 ahead on the text's
        // line is mapped as well, and the new angle is read from the anchor to it: 30 degrees with
        // sx -1 and sy 1 becomes 150, with upsideDown flipped to complete the mirror.
        const QPointF ahead(m_fields.x + 100 * std::cos(f.rotateAngle), m_fields.y + 100 * std::sin(f.rotateAngle));
        const QPointF a2 = mapAbout(t, ref, ahead);
        double angle = std::atan2(a2.y() - anchor.y(), a2.x() - anchor.x());
        if (angle < 0)
            angle += 2 * kPi;
        f.rotateAngle = angle;
        f.upsideDown = !f.upsideDown;
    }
    // Sizes take the absolute factors, because the mirroring is already held by the flags, the
    // angle or the polygon.
    f.charHeightScale *= std::fabs(sy);
    f.fontLineSpace *= std::fabs(sy);
    f.charWidthScale *= std::fabs(sx);
    f.charSpace *= std::fabs(sx);
    // One radius can only follow an even scale: it doubles for 2 and 2 but stays as it was for 2
    // and 3.
    if (f.isCirPath && !f.isTextPath && std::fabs(std::fabs(sx) - std::fabs(sy)) <= 1e-12 * std::fabs(sx))
        f.arcTextRadius *= std::fabs(sx);
    return rebuilt(f);
}

KEntityHandle KEntityText::rotated(const QPointF &ref, double degrees) const
{
    KTextFields f = m_fields;
    QTransform t;
    t.rotate(degrees);
    const QPointF anchor = mapAbout(t, ref, QPointF(f.x, f.y));
    f.x = anchor.x();
    f.y = anchor.y();
    // On a path the turned polygon already turns the characters; adding to rotateAngle as well
    // would turn them twice.
    if (f.isTextPath)
        f.polygon = transformAbout(t, ref).map(f.polygon);
    else
        f.rotateAngle += degrees * kPi / 180;
    return rebuilt(f);
}

KEntityHandle KEntityText::sheared(const QPointF &, double, double) const
{
    qWarning() << "KEntityText: a text cannot be sheared; copied unchanged";
    return clone();
}

std::vector<QPointF> KEntityText::toPoints(double) const
{
    return {};
}

QPointF KEntityText::nearestPoint(const QPointF &p) const
{
    // Searches the output of flatten(), so hatch lines count too, and contours count only when
    // they are part of that output.
    KNearestPick pick(p);
    for (const KEntityHandle &e : flatten())
        pick.offer(e->nearestPoint(p));
    return pick.best;
}

QList<double> KEntityText::params() const
{
    return {};
}

void KEntityText::paint(QPainter *)
{
    // The canvas draws the entities of flatten().
}

QJsonObject KEntityText::toJson() const
{
    // The keys match those setTextParams reads, so a saved object can be applied again. Hatch
    // settings are not included; hatchSettingsJson writes them.
    const KTextFields &f = m_fields;
    QJsonObject o;
    o.insert(QStringLiteral("text"), f.text);
    o.insert(QStringLiteral("fontName"), f.fontName);
    o.insert(QStringLiteral("alignment"), f.alignment);
    o.insert(QStringLiteral("x"), f.x);
    o.insert(QStringLiteral("y"), f.y);
    o.insert(QStringLiteral("charHeightScale"), f.charHeightScale);
    o.insert(QStringLiteral("charWidthScale"), f.charWidthScale);
    o.insert(QStringLiteral("charSpace"), f.charSpace);
    o.insert(QStringLiteral("fontType"), f.fontType);
    o.insert(QStringLiteral("fontArrangeWay"), f.fontArrangeWay);
    o.insert(QStringLiteral("arcTextRadius"), f.arcTextRadius);
    o.insert(QStringLiteral("arcRadian"), f.arcRadian);
    o.insert(QStringLiteral("arcStartRadian"), f.arcStartRadian);
    o.insert(QStringLiteral("fontLineSpace"), f.fontLineSpace);
    o.insert(QStringLiteral("isTextPath"), f.isTextPath);
    o.insert(QStringLiteral("isCirPath"), f.isCirPath);
    o.insert(QStringLiteral("baseLineOffset"), f.path.baseLineOffset);
    o.insert(QStringLiteral("baselineType"), f.path.baselineType);
    o.insert(QStringLiteral("firstTxtLength"), f.path.firstTxtLength);
    o.insert(QStringLiteral("isReverse"), f.path.isReverse);
    o.insert(QStringLiteral("txtDirection"), f.path.txtDirection);
    o.insert(QStringLiteral("txtUpOrDown"), f.path.txtUpOrDown);
    o.insert(QStringLiteral("rotateAngle"), f.rotateAngle);
    o.insert(QStringLiteral("backward"), f.backward);
    o.insert(QStringLiteral("upsideDown"), f.upsideDown);
    o.insert(QStringLiteral("polygon"), polygonToJson(f.polygon));
    return o;
}

// Changes m_fields and nothing else: the outlines already made stay as they are until layout runs
// again, as it does in the copy that clone() builds.
void KEntityText::setTextParams(const QJsonObject &o)
{
    KTextFields &f = m_fields;
    // These helpers leave a field alone when its key is absent. A key holding another type sets an
    // empty string, 0 or false.
    auto str = [&](const char *k, QString &v) { if (o.contains(QLatin1String(k))) v = o.value(QLatin1String(k)).toString(); };
    auto num = [&](const char *k, double &v) { if (o.contains(QLatin1String(k))) v = o.value(QLatin1String(k)).toDouble(); };
    auto integer = [&](const char *k, int &v) { if (o.contains(QLatin1String(k))) v = o.value(QLatin1String(k)).toInt(); };
    auto flag = [&](const char *k, bool &v) { if (o.contains(QLatin1String(k))) v = o.value(QLatin1String(k)).toBool(); };
    str("text", f.text);
    str("fontName", f.fontName);
    integer("alignment", f.alignment);
    num("x", f.x);
    num("y", f.y);
    num("charHeightScale", f.charHeightScale);
    num("charWidthScale", f.charWidthScale);
    num("charSpace", f.charSpace);
    integer("fontType", f.fontType);
    integer("fontArrangeWay", f.fontArrangeWay);
    num("arcTextRadius", f.arcTextRadius);
    num("arcRadian", f.arcRadian);
    num("arcStartRadian", f.arcStartRadian);
    num("fontLineSpace", f.fontLineSpace);
    flag("isTextPath", f.isTextPath);
    flag("isCirPath", f.isCirPath);
    if (o.contains(QLatin1String("polygon"))) {
        bool complete = true;
        f.polygon = polygonFromJson(o.value(QLatin1String("polygon")).toArray(), &complete);
        // A bad point ends the update: the fields above are already set and the polygon holds the
        // points before it, while path settings, angle and mirrors keep their old values.
        if (!complete)
            return;
    }
    num("baseLineOffset", f.path.baseLineOffset);
    integer("baselineType", f.path.baselineType);
    num("firstTxtLength", f.path.firstTxtLength);
    flag("isReverse", f.path.isReverse);
    integer("txtDirection", f.path.txtDirection);
    flag("txtUpOrDown", f.path.txtUpOrDown);
    num("rotateAngle", f.rotateAngle);
    flag("backward", f.backward);
    flag("upsideDown", f.upsideDown);
}

KTextFields KEntityText::fieldsFromJobObject(const QJsonObject &o)
{
    // Starts from fresh fields, so an absent key gives a default here instead of keeping an
    // earlier value as in setTextParams.
    KTextFields f;
    f.text = o.value(QLatin1String("text")).toString();
    f.fontName = o.value(QLatin1String("fontName")).toString();
    f.alignment = o.value(QLatin1String("alignment")).toInt();
    f.x = o.value(QLatin1String("x")).toDouble();
    f.y = o.value(QLatin1String("y")).toDouble();
    // When both keys are present, charHeight wins over charHeightScale.
    if (o.contains(QLatin1String("charHeight")))
        f.charHeightScale = o.value(QLatin1String("charHeight")).toDouble();
    else
        f.charHeightScale = o.value(QLatin1String("charHeightScale")).toDouble(1.0);
    f.charWidthScale = o.value(QLatin1String("charWidthScale")).toDouble();
    f.charSpace = o.value(QLatin1String("charSpace")).toDouble();
    f.fontType = o.value(QLatin1String("fontType")).toInt(0);
    f.fontArrangeWay = o.value(QLatin1String("fontArrangeWay")).toInt(0);
    f.arcTextRadius = o.value(QLatin1String("arcTextRadius")).toDouble(5.0);
    f.arcRadian = o.value(QLatin1String("arcRadian")).toDouble(0);
    f.arcStartRadian = o.value(QLatin1String("arcStartRadian")).toDouble(0);
    f.fontLineSpace = o.value(QLatin1String("fontLineSpace")).toDouble(2.0);
    f.isTextPath = o.value(QLatin1String("isTextPath")).toBool(false);
    f.isCirPath = o.value(QLatin1String("isCirPath")).toBool(false);
    f.rotateAngle = o.value(QLatin1String("rotateAngle")).toDouble(0);
    f.backward = o.value(QLatin1String("backward")).toBool(false);
    f.upsideDown = o.value(QLatin1String("upsideDown")).toBool(false);
    f.path.txtDirection = o.value(QLatin1String("txtDirection")).toInt(0);
    f.path.firstTxtLength = o.value(QLatin1String("firstTxtLength")).toDouble(0);
    f.path.txtUpOrDown = o.value(QLatin1String("txtUpOrDown")).toBool(true);
    f.path.isReverse = o.value(QLatin1String("isReverse")).toBool(false);
    f.path.baselineType = o.value(QLatin1String("baselineType")).toInt(1);
    f.path.baseLineOffset = o.value(QLatin1String("baseLineOffset")).toDouble(0);
    bool complete = true;
    // A broken polygon is taken up to its first bad point, and the remaining fields stay as read.
    f.polygon = polygonFromJson(o.value(QLatin1String("polygon")).toArray(), &complete);
    return f;
}

QJsonObject KEntityText::hatchSettingsJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("hatchEnableContour"), hatchEnableContour);
    o.insert(QStringLiteral("hatchContourFirst"), hatchContourFirst);
    QJsonArray sets;
    for (const KHatchParam &p : hatchParams())
        sets.append(p.toJson());
    o.insert(QStringLiteral("hatchSetParams"), sets);
    return o;
}

void KEntityText::setHatchSettingsJson(const QJsonObject &o)
{
    hatchEnableContour = o.value(QLatin1String("hatchEnableContour")).toBool(false);
    hatchContourFirst = o.value(QLatin1String("hatchContourFirst")).toBool(false);
    const QJsonArray sets = o.value(QLatin1String("hatchSetParams")).toArray();
    // Surplus sets are ignored, and passes without a set stay as they were. The lines are only
    // marked stale here, not made.
    for (int i = 0; i < sets.size() && i < KEntityHatch::paramCount; ++i)
        setHatchParam(i, KHatchParam::fromJson(sets.at(i).toObject()));
}

QList<KHatchParam> KEntityText::hatchParams() const
{
    QMutexLocker lock(&m_hatchMutex);
    return m_hatchParams;
}

bool KEntityText::setHatchParam(int index, const KHatchParam &param)
{
    if (index < 0 || index >= KEntityHatch::paramCount)
        return false;
    QMutexLocker lock(&m_hatchMutex);
    m_hatchParams[index] = param;
    // The lines are remade by the next hatchLines or updateHatch, so setting several passes in a
    // row costs one generation.
    m_hatchDirty = true;
    setFlag(CutPathDirty, true);
    return true;
}

void KEntityText::updateHatch()
{
    QMutexLocker lock(&m_hatchMutex);
    m_hatchDirty = true;
    generateHatchLocked();
}

QList<KEntityHandle> KEntityText::hatchLines() const
{
    QMutexLocker lock(&m_hatchMutex);
    generateHatchLocked();
    return m_hatchLines;
}

// The caller must hold m_hatchMutex, as updateHatch and hatchLines do; no lock is taken here.
void KEntityText::generateHatchLocked() const
{
    // The staleness is kept apart from the cut-path bit: building the cut path
    // clears that bit and would leave the lines of a changed pass unmade.
    if (!m_hatchDirty)
        return;
    m_hatchLines.clear();
    // Cleared before the early return, so an empty result is cached as well and not worked out
    // again at each call.
    m_hatchDirty = false;
    bool anyEnabled = false;
    for (const KHatchParam &p : m_hatchParams)
        anyEnabled = anyEnabled || p.enable;
    const QList<KEntityHandle> outlines = m_outlines;
    if (!anyEnabled || outlines.isEmpty())
        return;
    KEntityHandle group(new KEntityGroup(outlines));
    KEntityHatch hatch({group});
    for (int i = 0; i < m_hatchParams.size(); ++i)
        hatch.setHatchParam(i, m_hatchParams.at(i));
    // flatten adds the contours itself; leaving them on here would put them among the lines a
    // second time.
    hatch.enableContour = false;
    hatch.contourFirst = false;
    hatch.setLayer(layer());
    hatch.generateHatchLines();
    m_hatchLines = hatch.hatchLines();
}

void KEntityText::setLayer(int layer)
{
    KEntity::setLayer(layer);
    const int lay = KEntity::layer();
    {
        // The lines are made anew on the new layer.
        QMutexLocker lock(&m_hatchMutex);
        m_hatchDirty = true;
    }
    for (const KEntityHandle &e : qAsConst(m_outlines)) {
        e->setLayer(lay);
        // A drawn character is a group of splines, and its members need the new layer as well as
        // the group. The type test guards the cast, since missing-glyph pieces are not groups.
        if (e->type() == Group)
            for (const KEntityHandle &m : static_cast<const KEntityGroup *>(e.data())->members())
                m->setLayer(lay);
    }
}

QList<KEntityHandle> KEntityText::flatten() const
{
    // Held while hatchLines takes m_hatchMutex, so the order is layout mutex first, hatch mutex
    // second. Code that holds m_hatchMutex must not call flatten, or two threads could wait for
    // each other.
    QMutexLocker lock(&m_layoutMutex);
    if (m_outlines.isEmpty()) {
        // An empty list is laid out here on demand, which is why the constness is cast away. A
        // text of nothing but spaces stays empty even then.
        auto *self = const_cast<KEntityText *>(this);
        self->layout();
        if (m_outlines.isEmpty())
            return {};
    }
    const QList<KEntityHandle> lines = hatchLines();
    QList<QList<KEntityHandle>> groups;
    orderContours(m_outlines, groups, 0.01);
    QList<KEntityHandle> contours;
    // A group of outer, hole 1, hole 2 comes out as hole 1, hole 2, outer; a group of one gives
    // just its contour.
    for (const QList<KEntityHandle> &g : qAsConst(groups)) {
        // Inner contours first: cutting the outer one frees the piece.
        contours += g.mid(1);
        if (!g.isEmpty())
            contours.append(g.first());
    }
    // Without hatch lines the contours are returned whatever hatchEnableContour says, so a text
    // with outlines never comes out blank.
    if (lines.isEmpty())
        return contours;
    if (!hatchEnableContour)
        return lines;
    return hatchContourFirst ? contours + lines : lines + contours;
}

QPointF KEntityText::startPoint()
{
    const QList<KEntityHandle> list = flatten();
    // A text without entities falls back to the minimum corner of its bounds, and endPoint to the
    // maximum corner.
    return list.isEmpty() ? QPointF(minX(), minY()) : list.first()->startPoint();
}

QPointF KEntityText::endPoint()
{
    const QList<KEntityHandle> list = flatten();
    return list.isEmpty() ? QPointF(maxX(), maxY()) : list.last()->endPoint();
}

void KEntityText::fromJson(const QJsonObject &object)
{
    KEntity::fromJson(object);
    setLayer(layer()); // the outlines follow the layer read from "s"
}
