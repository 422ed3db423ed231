/*
 * Gives drawing entities their shared behaviour: a flag word, a bounding box and a user-data map
 * that describes the cutting technology, plus painting, corner edits and JSON storage on top of
 * them. Setters fill the map from the user settings and mark the path dirty; the next cutPath()
 * then rebuilds its cached path, and paintPath() rebuilds a coarser or finer copy to suit the
 * zoom. Both start from the virtual toCutPath() and run applyTechnology() on the result, but
 * paintPath() hands it a copy of the map, so drawing never changes the entity's data. Changes are
 * also counted in one process-wide edit counter, which a thread can hold back while it builds many
 * entities.
 */
#include "entities/KEntity.h"

#include "entities/CutPathConversions.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityPolyline.h"
#include "entities/KViewPort.h"
#include "entities/LeadInterference.h"
#include "entities/MicroJoints.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"

#include <QJsonArray>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace {
// Keys named here because they are stored or mirrored in a form of their own; the others travel as
// plain maps.
const QString kMmj = QStringLiteral("mmj");
const QString kCo = QStringLiteral("co");
const QString kOc = QStringLiteral("oc");
const QString kSp = QStringLiteral("sp");
const QString kInvLead = QStringLiteral("invLead");

// Converts recursively. Every JSON number comes back as a double, so an integer 3 that was saved
// is a double 3 after loading; null and undefined become an invalid QVariant.
QVariant jsonToVariant(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray a = v.toArray();
        for (const QJsonValue &e : a)
            list.append(jsonToVariant(e));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(it.key(), jsonToVariant(it.value()));
        return map;
    }
    default:
        return QVariant();
    }
}
} // namespace

// The names let these types be carried in queued signal arguments and looked up by string.
void registerEntityMetaTypes()
{
    qRegisterMetaType<KEntityHandle>("KEntityHandle");
    qRegisterMetaType<QList<KEntityHandle>>("QList<KEntityHandle>");
    qRegisterMetaType<ManualMicroJointMap>("ManualMicroJointMap");
    // Registering the map also installs its converter to the associative
    // iterable, so generic code can walk it inside a QVariant.
    qRegisterMetaType<KCornerMap>("QMap<double,double>");
}
// Runs during static initialisation, so the types are known before ordinary program code can use
// them.
Q_CONSTRUCTOR_FUNCTION(registerEntityMetaTypes)

const QStringList &KEntity::persistedKeys()
{
    // This list decides what survives: a user-data key missing from it is not saved, not copied to
    // another entity and not seen by buildCutPath(). A new technology key has to be added here as
    // well.
    static const QStringList keys = {
        QStringLiteral("li"),   QStringLiteral("lo"), QStringLiteral("lp"),      QStringLiteral("rc"),
        QStringLiteral("mj"),   QStringLiteral("cs"), QStringLiteral("co"),      QStringLiteral("fi"),
        QStringLiteral("mjli"), QStringLiteral("sp"), QStringLiteral("invLead"), QStringLiteral("oc"),
        QStringLiteral("mmj"),  QStringLiteral("usrExt"), QStringLiteral("mc"),  QStringLiteral("autoLiCo"),
    };
    return keys;
}

// The layer sits unshifted in the flag word, so the 1 puts a new entity on layer 1. The path
// starts dirty, which makes the first cutPath() call build it.
KEntity::KEntity() : m_flags(1 | CutPathDirty | ColorByLayer) {}

KEntity::~KEntity() = default;

QList<QPointF> KEntity::innerVertices() const
{
    return {};
}

namespace {
// Cosmetic one-pixel pens with square caps and bevel joins.
QPen viewPen(const QColor &color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(QBrush(color), 0, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

// The same pens kept on each painting thread: giving the painter a pen it
// already has compares two pointers, and none is made again.
const QPen &sharedViewPen(const QColor &color, Qt::PenStyle style = Qt::SolidLine)
{
    struct Entry
    {
        QRgb rgba = 0;
        Qt::PenStyle style = Qt::NoPen;
        QPen pen;
    };
    // Slots fill in order and are then overwritten in turn: with all 16 taken, the next new pen
    // replaces slot 0, the one after it slot 1. A returned reference is therefore good only until
    // its slot is reused; callers pass it straight to setPen().
    thread_local std::array<Entry, 16> pens;
    thread_local std::size_t used = 0, next = 0;
    const QRgb rgba = color.rgba();
    for (std::size_t i = 0; i < used; ++i) {
        if (pens[i].rgba == rgba && pens[i].style == style)
            return pens[i].pen;
    }
    Entry &entry = pens[used < pens.size() ? used++ : (next++ % pens.size())];
    entry = {rgba, style, viewPen(color, style)};
    return entry.pen;
}

void drawClosedBox(QPainter *painter, const QRectF &r)
{
    // A polyline, not a polygon: the painter's brush must not fill it.
    const QPointF pts[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
    painter->drawPolyline(pts, 5);
}

// What the painter's device shows, in drawing units, with a margin of a few
// pixels; empty when unknown.
QRectF paintedView(QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    if (!device)
        return QRectF();
    bool invertible = false;
    // A transform that cannot be inverted, such as a zero scale, has no drawing area to report, so
    // the view stays unknown.
    const QTransform toDrawing = painter->combinedTransform().inverted(&invertible);
    if (!invertible)
        return QRectF();
    // Starting at -4 and adding 8 to the size leaves 4 pixels on every side; under a rotated view
    // mapRect() returns the enclosing upright box.
    return toDrawing.mapRect(QRectF(-4, -4, device->width() + 8, device->height() + 8));
}

// The uncompensated outline as flag-free segments (arcs keep their arc bit).
KCutPath uncompensatedOutline(const KEntity &entity, double factor)
{
    KCutPath path;
    switch (entity.type()) {
    case KEntity::Polyline:
    case KEntity::Arc:
    case KEntity::Circle:
        // One pixel is 1 / factor drawing units, so the sampling error stays at about a pixel: at
        // factor 4 the tolerance is 0.25.
        path = entity.toCutPath(1.0 / factor);
        break;
    case KEntity::Line:
    case KEntity::Spline:
    case KEntity::Ellipse: {
        const std::vector<QPointF> pts = entity.toPoints(1.0 / factor);
        for (size_t i = 1; i < pts.size(); ++i)
            path.segments.push_back(KPathSegment::line(pts[i - 1], pts[i]));
        break;
    }
    default:
        break;
    }
    // Clearing everything but the arc bit makes paintSegment() treat these as ordinary segments,
    // drawn in the entity's own colour and not as compensated ones.
    for (KPathSegment &seg : path.segments)
        seg.flags &= KPathSegment::Arc;
    return path;
}

// Repeat-count badge: a blue 20-pixel disc at the screen position of the
// entity's top-right corner, the same size at every zoom.
void drawRepeatBadge(QPainter *painter, const KEntity &entity, int count)
{
    // Mapped before resetTransform(), because from there on the painter works in device pixels.
    const QPointF corner = painter->transform().map(QPointF(entity.maxX(), entity.maxY()));
    painter->save();
    painter->resetTransform();
    const QRectF box(corner, QSizeF(20, 20));
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(Qt::blue));
    painter->drawEllipse(box);
    // The second ellipse has a transparent brush and adds just the white rim over the blue disc.
    painter->setPen(viewPen(QColor(Qt::white)));
    painter->setBrush(Qt::transparent);
    painter->drawEllipse(box);
    QFont font;
    font.setPointSize(10);
    painter->setFont(font);
    painter->drawText(box, Qt::AlignCenter, QString::number(count));
    painter->restore();
}
} // namespace

// The first matching rule wins, so the order is the priority: an open entity that is also selected
// shows red while the not-closed option is on, and its layer's colour is used when nothing else
// applies.
QColor KEntity::drawColor(const KEntity &entity)
{
    if (!(entity.flags() & ColorByLayer))
        return QColor(0xff, 0xff, 0xff);
    if (!entity.isClosed() && KViewPort::current()->notClosedRedVisible())
        return QColor(0xff, 0x00, 0x00);
    if (entity.flags() & CutDone)
        return QColor(0x80, 0x80, 0x00);
    if (entity.flags() & ManualOrderPending)
        return QColor(0xff, 0xff, 0xff);
    if (isEntitySelectable(entity))
        return QColor(0xff, 0x00, 0xff);
    return layerColor(entity.layer());
}

// Draws the entity in layers: with kerf compensation set, the original outline comes first and the
// processed path goes over it, then the marker box of an open contour. An entity too small to show
// a shape becomes a single point and skips all of this.
void KEntity::paint(QPainter *painter)
{
    if (!painter)
        return;
    const KViewPort *view = KViewPort::current();
    const double factor = view->factor();
    QPointF dot;
    if (paintsAsDot(factor, &dot)) {
        // Only the pen needs to be given back, not the whole state.
        const QPen pen = painter->pen();
        painter->setPen(sharedViewPen(drawColor(*this)));
        painter->drawPoint(dot);
        painter->setPen(pen);
        return;
    }
    // Nested changes of brush, transform and font give themselves back:
    // only the pen is left to restore.
    const QPen given = painter->pen();

    // One state serves both passes, so the run lengths and the remembered pen carry over from the
    // outline to the path.
    PaintState state;
    state.oneCall = true;
    const int lay = layer();
    if (hasUserValue(QStringLiteral("cs"))) {
        const KCutPath outline = uncompensatedOutline(*this, factor);
        for (const KPathSegment &seg : outline.segments)
            paintSegment(painter, *this, state, seg, lay);
    }
    if (hasUserValue(QStringLiteral("mc"))) {
        const int count = userValue(QStringLiteral("mc")).toMap().value(QStringLiteral("c")).toInt();
        // The badge saves and restores the painter, so the pen remembered in state is still the
        // one the painter holds.
        drawRepeatBadge(painter, *this, count);
    }
    const QVector<KPathSegment> &path = paintPath(factor);
    for (const KPathSegment &seg : path)
        paintSegment(painter, *this, state, seg, lay);
    // The box encloses the processed path, leads included, and uses whatever pen the painter has
    // after the last segment.
    if (!isClosed() && view->notClosedRectVisible() && !path.isEmpty())
        drawClosedBox(painter, cutPathBoundingRect(path));
    painter->setPen(given);
}

// Sets *at only when it returns true. The larger side must stay below 5 pixels: at factor 2 a box
// of 2 by 1 units spans 4 pixels and becomes a dot, one of 3 by 1 spans 6 and does not. The
// negated comparison also turns a NaN extent into false.
bool KEntity::paintsAsDot(double factor, QPointF *at) const
{
    // The kinds that paint here; points, pictures, texts, hatches and
    // barcodes paint their own way.
    switch (type()) {
    case Line:
    case Polyline:
    case Spline:
    case Arc:
    case Circle:
    case Ellipse:
    case Group:
    case Rectangle:
        break;
    default:
        return false;
    }
    // Too small to show any shape: one point costs least.
    if (!(factor * std::max(maxX() - minX(), maxY() - minY()) < 5))
        return false;
    *at = QPointF(minX(), maxY());
    return true;
}

// Flags are tested in order of priority: point mark, ring cut, lead, then ordinary segment. The
// state carries half-finished ring loops and run lengths from one call to the next, so the
// segments of a path have to come in path order with the same state object.
void KEntity::paintSegment(QPainter *painter, const KEntity &entity, PaintState &state,
                           const KPathSegment &segment, int layer)
{
    const KViewPort *view = KViewPort::current();
    const double factor = view->factor();
    // Length on screen in pixels; the thresholds 3, 1.2, 0.8 and 80 below are all compared with
    // pixels.
    const double length = segment.segmentLength() * factor;
    const quint8 f = segment.flags;
    const bool laserOff = f & KPathSegment::LaserOff;

    // Drawn with the transform reset, so the mark keeps its radius of 3 pixels at every zoom.
    if (f & KPathSegment::PointMark) {
        const QPointF at = painter->transform().map(segment.startPoint());
        painter->save();
        painter->resetTransform();
        painter->setPen(viewPen(QColor(Qt::white)));
        painter->setBrush(isEntitySelectable(entity) ? QColor(Qt::transparent) : QColor(Qt::white));
        painter->drawEllipse(at, 3.0, 3.0);
        painter->restore();
        return;
    }
    if (f & KPathSegment::RingCut) {
        // A ring loop takes two ring-cut segments. The first draws nothing and leaves its two ends
        // as the control points of a cubic curve; the second supplies the corner where the curve
        // both starts and ends.
        if (state.ringPoints.isEmpty()) {
            state.ringPoints << segment.startPoint() << segment.endPoint();
            return;
        }
        const QPointF p = segment.startPoint();
        QPainterPath loop(p);
        loop.cubicTo(state.ringPoints.at(0), state.ringPoints.at(1), p);
        // strokePath() takes its own pen and leaves the painter's pen alone, so the pen remembered
        // in state stays true.
        painter->strokePath(loop, viewPen(QColor(laserOff ? Qt::gray : Qt::white)));
        // Emptying the list makes the next ring-cut segment count as the first of a new pair.
        state.ringPoints.clear();
        return;
    }
    // Within one paint call a pen the painter already has is not made again.
    const auto usePen = [painter, &state](const QColor &color, Qt::PenStyle style = Qt::SolidLine) {
        const QRgb rgba = color.rgba();
        // Without oneCall the remembered pen is not relied on, since the painter may have been
        // given another one between calls.
        if (state.oneCall && state.penGiven && state.penColor == rgba && state.penStyle == style)
            return;
        painter->setPen(sharedViewPen(color, style));
        state.penGiven = true;
        state.penColor = rgba;
        state.penStyle = style;
    };
    if (f & KPathSegment::Lead) {
        // Leads shorter than 3 pixels are skipped before they touch the pen or the run lengths.
        if (length < 3)
            return;
        // Tested before laser-off, so a blocked lead shows red even when it is travelled without
        // the laser. The lead is turned into an entity just to get its bounding box, which is
        // drawn around it.
        if (f & KPathSegment::InvalidLead) {
            usePen(QColor(Qt::red));
            const KEntityHandle lead = segmentToEntity(segment);
            if (lead)
                drawClosedBox(painter, lead->boundingRect());
        } else if (laserOff) {
            usePen(QColor(Qt::gray), Qt::DashLine);
        } else {
            usePen(QColor(Qt::white));
        }
    } else {
        // Gaps such as micro joints are left blank and do not add to the run of tiny segments or
        // to the arrow distance.
        if (laserOff)
            return;
        if (f & KPathSegment::Compensated) {
            usePen(QColor(Qt::white));
        } else {
            bool dashed = false;
            if (isEntitySelectable(entity)) {
                // A negative value means the setting has not been read yet; within one paint call
                // it is read at most once, and outside one it is read each time.
                if (!state.oneCall || state.dashed < 0)
                    state.dashed = KUserSetting::instance()->selectEntityDashShow() ? 1 : 0;
                dashed = state.dashed == 1;
            }
            usePen(drawColor(entity), dashed ? Qt::DashLine : Qt::SolidLine);
        }
    }

    // Runs of tiny segments become one point per 0.8 to 1.2 pixels.
    state.thinLength += length;
    // Three segments of 0.3 pixels sum to 0.9 and leave one point; a segment that lifts the sum
    // over 1.2 is drawn in full. Either way the sum restarts at zero, and a sum of 0.8 or less
    // draws nothing yet.
    if (state.thinLength > 1.2) {
        state.thinLength = 0;
        if (segment.isArc()) {
            const double a0 = segment.startAngle();
            // Half a device pixel: the polygon shows no corners at any zoom.
            const QTransform &t = painter->transform();
            // The length of the transformed x unit vector gives the real pixels per drawing unit,
            // which also holds when the painter's scale differs from the view's. The view factor
            // steps in when that length is zero or not finite.
            const double pixels = std::hypot(t.m11(), t.m12());
            const double scale = pixels > 0 && std::isfinite(pixels) ? pixels : factor;
            // Passing the visible area limits the work to the arc pieces on screen, which matters
            // when a huge arc is viewed at high zoom.
            const QList<QPolygonF> pieces = arcPolygonsInView(segment.cx(), segment.cy(), segment.radius(), a0,
                                                              a0 + segment.sweep(), 0.5 / scale, paintedView(painter));
            for (const QPolygonF &piece : pieces)
                painter->drawPolyline(piece);
        } else {
            painter->drawLine(segment.startPoint(), segment.endPoint());
        }
    } else if (state.thinLength > 0.8) {
        state.thinLength = 0;
        painter->drawPoint(segment.startPoint());
    }

    // Read once per paint call like the dash setting; an omitted layer gets no arrows.
    if (!state.oneCall || state.arrows < 0)
        state.arrows = view->arrowVisible() && !view->isLayerOmitted(layer) ? 1 : 0;
    if (state.arrows == 1 && !(f & KPathSegment::Compensated)) {
        state.arrowLength += length;
        // An arrow goes at the end of the segment that takes the distance past 80 pixels, and
        // counting restarts at zero. One long line therefore gets a single arrow at its end, and
        // many short ones share one.
        if (state.arrowLength > 80) {
            state.arrowLength = 0;
            const QPointF e = segment.endPoint();
            const double theta = segment.endTangentAngle();
            const double size = 10.0 / factor;
            // Barbs at 150 degrees either side of the travel direction point backwards: for a
            // segment heading along +x they end 8.66 pixels behind the tip and 5 pixels to either
            // side.
            for (const double turn : {150.0, -150.0}) {
                const double a = theta + turn * M_PI / 180.0;
                painter->drawLine(e, e + QPointF(size * std::cos(a), size * std::sin(a)));
            }
        }
    }
}

QJsonObject KEntity::toJson() const
{
    return QJsonObject();
}

// Layer numbers are cut to the mask, so an oversized one cannot spill into neighbouring flag bits.
void KEntity::setLayer(int layer)
{
    setFlags((m_flags & ~quint32(LayerMask)) | (quint32(layer) & LayerMask));
}

// Reads the processed path, so a lead-in moves this point off the outline, and a dirty path is
// rebuilt first. An empty path gives (0, 0), which looks the same as a real point at the origin.
QPointF KEntity::startPoint()
{
    const KCutPath &path = cutPath();
    return path.isEmpty() ? QPointF() : path.segments.front().startPoint();
}

QPointF KEntity::endPoint()
{
    const KCutPath &path = cutPath();
    return path.isEmpty() ? QPointF() : path.segments.back().endPoint();
}

// Rebuilds only while CutPathDirty is set, so any change to geometry or technology has to set that
// bit to be seen. The rebuild writes the flags, the cache and m_userData without a lock, so an
// entity needs one thread at a time here. The returned reference shows the new content after a
// later rebuild.
KCutPath &KEntity::cutPath()
{
    if (m_flags & CutPathDirty) {
        m_flags &= ~quint32(CutPathDirty);
        m_cachedCutPath = toCutPath(0.001);
        // Works on m_userData itself, so normalisations such as merged micro joints stay in the
        // entity.
        const KTechnologyResult r = m_cachedCutPath.applyTechnology(m_userData);
        m_compensationFailed.storeRelaxed(r.compensationFailed ? 1 : 0);
    }
    return m_cachedCutPath;
}

namespace {
// Shared by all threads and meant just for noticing change; relaxed ordering says nothing about
// when the entity data itself becomes visible to another thread.
std::atomic<quint64> editCounter{0};
// Threads building entities side by side would fight over the one counter.
thread_local bool editNotesHeld = false;
// Set when an edit happens while this thread holds its notes, however many edits there are.
thread_local bool editNoted = false;
}

quint64 KEntity::editCount()
{
    return editCounter.load(std::memory_order_relaxed);
}

// While notes are held the edit is only remembered, and holdEditNotes(false) later turns all of
// them into one step of the counter.
void KEntity::noteEdit()
{
    if (editNotesHeld) {
        editNoted = true;
        return;
    }
    editCounter.fetch_add(1, std::memory_order_relaxed);
}

namespace {
// The edits noted while it lives are dropped: the temporaries a picture is
// built from (a text's glyphs, a path's copies) are in no document.
class EditNotesDropped
{
public:
    // Both flags are saved and put back, so it can be nested, and an edit noted before it inside a
    // held stretch is still counted when the hold ends.
    EditNotesDropped() : m_held(editNotesHeld), m_noted(editNoted) { editNotesHeld = true; }
    ~EditNotesDropped()
    {
        editNotesHeld = m_held;
        editNoted = m_noted;
    }
    // A copy would put the saved flags back a second time, at the wrong moment.
    EditNotesDropped(const EditNotesDropped &) = delete;
    EditNotesDropped &operator=(const EditNotesDropped &) = delete;

private:
    bool m_held;
    bool m_noted;
};
} // namespace

const QVector<KPathSegment> &KEntity::paintPath(double factor)
{
    // Level 0 is either the finest sampling or a shape without any, so it serves every zoom until
    // dropPaintPath().
    if (m_paintLevel == 0)
        return m_paintPath;
    // The coarsest level whose chord error stays within half a pixel (arcs
    // are drawn to a pixel).
    int level = 0;
    if (factor > 0 && std::isfinite(factor)) {
        // Half a pixel in drawing units, counted in steps of the base tolerance 0.001. At factor 1
        // the ratio is 500, giving level 8 and a tolerance of 0.256, below the half pixel of 0.5;
        // at factor 100 it is 5, giving level 2 and 0.004. A ratio below 2 stays at level 0.
        const double ratio = 0.5 / factor / 0.001;
        if (ratio >= 2)
            level = std::min(40, int(std::floor(std::log2(ratio))));
    }
    // A cached path at least as fine as needed is reused, so zooming out costs nothing and zooming
    // in far enough rebuilds. A level of -1 means nothing is cached.
    if (m_paintLevel >= 0 && m_paintLevel <= level)
        return m_paintPath;
    // A picture changes nothing another walk of the drawing reads: the
    // temporaries it is built and measured with are no edit of the program's count.
    const EditNotesDropped dropped;
    KCutPath path = toCutPath(0.001 * std::ldexp(1.0, level));
    // A copy: the normalisations that applying writes back belong to the
    // processed path, not to a picture of it.
    QVariantMap data = m_userData;
    path.applyTechnology(data);
    m_paintPath.clear();
    m_paintPath.reserve(int(path.segments.size()));
    bool ringCut = false;
    for (const KPathSegment &s : path.segments) {
        m_paintPath.append(s);
        ringCut = ringCut || (s.flags & KPathSegment::RingCut);
    }
    // Ring-cut loops bulge past their segments; anything else is held by
    // the segments' box (a thousandth of a unit of slack for the sampling).
    const QRectF painted = cutPathBoundingRect(m_paintPath);
    const double slack = 0.001;
    // Records whether the picture may stick out of the entity's own box, as a lead starting off
    // the outline does. The comparison is negated so that a NaN coordinate also counts as reaching
    // out.
    m_paintReaches = ringCut
        || (!m_paintPath.isEmpty()
            && !(painted.left() >= minX() - slack && painted.right() <= maxX() + slack
                 && painted.top() >= minY() - slack && painted.bottom() <= maxY() + slack));
    switch (type()) {
    case Point:
    case Line:
    case Polyline:
    case Arc:
    case Circle:
        // Nothing sampled: exact at any view.
        m_paintLevel = 0;
        break;
    default:
        // The level is capped at 40 above, so it fits the signed byte.
        m_paintLevel = qint8(level);
    }
    return m_paintPath;
}

// Invalidates both derived paths: cutPath() and paintPath() each rebuild on their next call.
// Setters here call it last, after m_userData has its new content.
void KEntity::markCutPathDirty()
{
    m_flags |= CutPathDirty;
    dropPaintPath();
}

void KEntity::dropPaintPath()
{
    // Assigning a new vector instead of clearing the old one also lets go of its storage.
    m_paintPath = QVector<KPathSegment>();
    m_paintLevel = -1;
    m_paintReaches = false;
}

// The const counterpart of cutPath(): it builds afresh on every call, leaves the cache alone and
// drops the normalisations with the local map. Keys outside persistedKeys() do not take part. The
// failure mark is the one member it writes, through an atomic.
KCutPath KEntity::buildCutPath(double tolerance) const
{
    KCutPath path = toCutPath(tolerance);
    QVariantMap data = persistedUserData();
    const KTechnologyResult r = path.applyTechnology(data);
    m_compensationFailed.storeRelaxed(r.compensationFailed ? 1 : 0);
    return path;
}

// Applies the kerf offset alone, without leads, joints or start position. When the offset fails,
// the path returned is the plain outline, since compensateKerf() leaves it unchanged.
KCutPath KEntity::buildCompensatedCutPath(double tolerance) const
{
    KCutPath path = toCutPath(tolerance);
    if (isClosed() && m_userData.contains(QStringLiteral("cs")))
        path.compensateKerf(m_userData.value(QStringLiteral("cs")).toMap().value(QStringLiteral("v")).toDouble());
    return path;
}

QVariantMap KEntity::persistedUserData() const
{
    QVariantMap out;
    for (const QString &key : persistedKeys()) {
        auto it = m_userData.constFind(key);
        if (it != m_userData.constEnd())
            out.insert(key, it.value());
    }
    return out;
}

void KEntity::setLeads(bool add)
{
    if (type() == Point)
        return;
    KUserSetting *s = KUserSetting::instance();
    const QString li = QStringLiteral("li"), lo = QStringLiteral("lo");
    // Angles are stored in radians, so 90 degrees becomes 1.5708. The key "l" has two meanings:
    // for type 2 it holds the radius, for other types the length.
    auto leadMap = [](int t, double degrees, double length, double radius, bool noLaser) {
        return QVariantMap{{QStringLiteral("t"), t},
                           {QStringLiteral("a"), degrees * M_PI / 180},
                           {QStringLiteral("l"), t == 2 ? radius : length},
                           {QStringLiteral("n"), noLaser}};
    };
    // Type 0 in the settings means no lead, so adding with it removes an existing entry, just as
    // add == false does.
    if (add && s->leadInType() != 0)
        m_userData.insert(li, leadMap(s->leadInType(), s->leadInAngle(), s->leadInLength(), s->leadInRadius(),
                                      s->leadInNoLaser()));
    else
        m_userData.remove(li);
    if (!add)
        m_userData.remove(lo);
    else if (s->leadOutType() != 0)
        m_userData.insert(lo, leadMap(s->leadOutType(), s->leadOutAngle(), s->leadOutLength(), s->leadOutRadius(),
                                      s->leadOutNoLaser()));
    else
        m_userData.remove(lo);
    // Runs for removal as well as for adding, so the stored start position follows the current
    // settings in both cases.
    storeStartPositionFromSettings();
    // The numbers in this list refer to the previous leads and would mark the wrong ones after the
    // change.
    m_userData.remove(QStringLiteral("invLead"));
    markCutPathDirty();
}

void KEntity::setCompensation(bool add)
{
    if (type() == Point)
        return;
    KUserSetting *s = KUserSetting::instance();
    // One signed value covers both directions: positive enlarges a closed contour, negative
    // shrinks it, so a reduction of 0.1 is stored as -0.1.
    const double v = s->expandOrReduce() ? s->compensateExpand() : -s->compensateReduce();
    // Amounts up to 0.001 count as no compensation and remove the entry even when adding.
    if (add && std::fabs(v) > 0.001)
        m_userData.insert(QStringLiteral("cs"), QVariantMap{{QStringLiteral("t"), s->compensateType()},
                                                            {QStringLiteral("v"), v}});
    else
        m_userData.remove(QStringLiteral("cs"));
    markCutPathDirty();
}

// Only the lead numbers are kept, in the order given; markInvalidLeads() works with ascending path
// order, which is how leadLines() returns them. An empty list removes the key.
void KEntity::setInvalidLeads(const QList<KLeadLine> &leads)
{
    if (leads.isEmpty()) {
        m_userData.remove(QStringLiteral("invLead"));
    } else {
        QVariantList numbers;
        for (const KLeadLine &l : leads)
            numbers.append(l.number);
        m_userData.insert(QStringLiteral("invLead"), numbers);
    }
    markCutPathDirty();
}

// Returns only the blocked leads. The number -2 marks the lead-out; isLeadFree() is told which end
// it checks, and whether the lead-out cuts the start again applies to that one alone.
QList<KLeadLine> KEntity::leadLines(const KEntityTree &tree)
{
    const bool recut = hasRecutLeadOut(*this);
    QList<KLeadLine> blocked;
    for (const KLeadLine &lead : cutPath().leadSegments()) {
        const bool leadOut = lead.number == -2;
        if (!isLeadFree(m_order, lead.segment, !leadOut, tree, recut && leadOut))
            blocked.append(lead);
    }
    return blocked;
}

QList<KLeadLine> KEntity::checkLeadInterference(bool changePos, bool changeSize, const QList<KLeadLine> &blocked,
                                                const KEntityTree &tree)
{
    return repairLeads(*this, changePos, changeSize, blocked, tree);
}

void KEntity::setMicroJoints(bool add)
{
    if (type() == Point)
        return;
    const QString mj = QStringLiteral("mj"), mmj = QStringLiteral("mmj");
    bool placed = false;
    if (add) {
        KUserSetting *s = KUserSetting::instance();
        // Measured on the raw outline with a coarse tolerance of 0.05, before any kerf offset.
        const double L = toCutPath(0.05).length();
        const int leadType = s->leadInType();
        // Starts empty, so a successful placement replaces all earlier joints, including those
        // added by hand.
        ManualMicroJointMap joints;
        placed = distributeMicroJoints(joints, s->microJointByCountOrInterval(), s->microJointCount(),
                                       s->microJointInterval(), s->microJointLength(), L,
                                       leadType == 1 ? s->leadInLength() : s->leadInRadius(),
                                       s->leadInAngle() * M_PI / 180, leadType, s->isMicroJointAvoid());
        if (placed) {
            m_userData.insert(mmj, QVariant::fromValue(joints));
            m_userData.insert(mj, QVariantMap{{QStringLiteral("avoidAngle"), s->microJointAvoidAngle()},
                                              {QStringLiteral("avoidLen"), s->microJointAvoidLength()}});
        }
    }
    // Reached both when removing and when no joint could be placed; the two keys go together, so
    // no avoid limits stay behind without joints.
    if (!placed) {
        m_userData.remove(mj);
        m_userData.remove(mmj);
    }
    m_userData.remove(QStringLiteral("invLead"));
    markCutPathDirty();
}

// The position is a fraction of the path length, as reverseUserData() shows by mirroring it to 1 -
// position. A joint already at exactly that position is kept as it is and the new length is
// ignored, though the avoid limits are still refreshed from the settings.
void KEntity::addManualMicroJoint(double position, double length)
{
    if (type() == Point)
        return;
    KUserSetting *s = KUserSetting::instance();
    m_userData.insert(QStringLiteral("mj"), QVariantMap{{QStringLiteral("avoidAngle"), s->microJointAvoidAngle()},
                                                        {QStringLiteral("avoidLen"), s->microJointAvoidLength()}});
    ManualMicroJointMap joints = m_userData.value(QStringLiteral("mmj")).value<ManualMicroJointMap>();
    if (!joints.contains(position)) {
        ManualMicroJoint j;
        j.mjLen = length;
        j.leadLen = s->leadInType() == 1 ? s->leadInLength() : s->leadInRadius();
        j.leadAng = s->leadInAngle() * M_PI / 180;
        // The field holds two bits, so types 0 to 3 fit.
        j.leadType = unsigned(s->leadInType()) & 3u;
        // Without the avoid bit the joint is not dropped near a sharp corner, so it stays where it
        // was placed.
        j.hasAvoid = 0;
        joints.insert(position, j);
    }
    m_userData.insert(QStringLiteral("mmj"), QVariant::fromValue(joints));
    markCutPathDirty();
}

// Type 2 marks r as a fixed fraction of the path length; reverseUserData() mirrors r only for this
// type.
void KEntity::setStartPosition(double r)
{
    m_userData.insert(QStringLiteral("sp"), QVariantMap{{QStringLiteral("r"), r}, {QStringLiteral("t"), 2}});
    markCutPathDirty();
}

void KEntity::setLeadIn(const QVariantMap &values)
{
    // Merges into the existing entry: passing just "l" changes the length and keeps the type and
    // angle already stored.
    QVariantMap li = m_userData.value(QStringLiteral("li")).toMap();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        li.insert(it.key(), it.value());
    m_userData.insert(QStringLiteral("li"), li);
    markCutPathDirty();
}

void KEntity::setOverCut(bool isGap, bool add)
{
    if (type() == Point)
        return;
    if (add) {
        const double v = KUserSetting::instance()->overCutValue();
        // The sign carries the choice, so one number is enough: a setting of 0.5 is stored as 0.5
        // for an overcut and as -0.5 for a gap.
        m_userData.insert(QStringLiteral("oc"), isGap ? -v : v);
    } else {
        m_userData.remove(QStringLiteral("oc"));
    }
    markCutPathDirty();
}

void KEntity::setRingCut(bool add)
{
    if (type() != Polyline)
        return;
    KUserSetting *s = KUserSetting::instance();
    // The angle is stored just as the setting gives it, without the conversion to radians that
    // setLeads() makes.
    if (add)
        m_userData.insert(QStringLiteral("rc"), QVariantMap{{QStringLiteral("n"), s->ringCutNoLaser()},
                                                            {QStringLiteral("l"), s->ringCutLength()},
                                                            {QStringLiteral("a"), s->ringCutMaxAngle()}});
    else
        m_userData.remove(QStringLiteral("rc"));
    markCutPathDirty();
}

void KEntity::storeStartPositionFromSettings()
{
    KUserSetting *s = KUserSetting::instance();
    const int t = s->startPointType();
    // Type 3 leaves the start position that is already stored.
    if (t == 3)
        return;
    double r = s->startPointRatio();
    int stored = t;
    // The middle of the longest segment is worked out now and stored as a plain fraction of type
    // 2, so it is not searched for again when the path is built. On a plain square of side 10 the
    // first side wins, giving 5 / 40 = 0.125.
    if (t == 1) {
        KCutPath path = buildCompensatedCutPath(0.05);
        QVariantMap data = persistedUserData();
        // Splitting at the joints first means the longest piece between joints is found, not the
        // longest edge of the outline. The joints merged on the way go into the local map and are
        // dropped.
        path.prepareMicroJoints(data);
        r = longestSegmentMiddle(path);
        stored = 2;
    }
    m_userData.insert(QStringLiteral("sp"), QVariantMap{{QStringLiteral("r"), r}, {QStringLiteral("t"), stored}});
}

void KEntity::fromJson(const QJsonObject &object)
{
    // Just these bits and the layer come from the file; a selection mark saved in the word is
    // ignored.
    readFlagsWord(object, Negative | Marker | ModuleMask);
    extFromJson(object);
}

KCutPath KEntity::toCutPath(double) const
{
    // The base path has no segments, just the three outline bytes; chordCutPath() starts from it
    // and adds the geometry.
    return KCutPath(isClockwise(), isClosed(), (m_flags & Negative) ? 1 : 0);
}

QRectF KEntity::boundingRect() const
{
    return QRectF(QPointF(m_box[0], m_box[1]), QPointF(m_box[2], m_box[3]));
}

void KEntity::holdEditNotes(bool hold)
{
    // The hold ends before noteEdit() is called, otherwise that call would merely note the edit
    // again. It is a plain switch, not a count, so the first release on a thread ends the hold.
    editNotesHeld = hold;
    if (!hold && editNoted) {
        editNoted = false;
        noteEdit();
    }
}

void KEntity::setFlag(quint32 mask, bool on)
{
    // Setting the dirty bit again still means the technology has changed.
    if (on && (mask & CutPathDirty))
        dropPaintPath();
    setFlags(on ? m_flags | mask : m_flags & ~mask);
}

void KEntity::setModule(int module)
{
    // The module number starts at bit 17, so module 2 sets 0x40000; bits beyond the mask are cut
    // off.
    setFlags((m_flags & ~quint32(ModuleMask)) | ((quint32(module) << 17) & ModuleMask));
}

QVariantMap KEntity::usrExt() const
{
    return m_userData.value(QStringLiteral("usrExt")).toMap();
}

void KEntity::setUsrExt(const QVariantMap &map)
{
    m_userData.insert(QStringLiteral("usrExt"), map);
}

void KEntity::copyAttributesTo(const KEntityHandle &target) const
{
    if (target)
        copyAttributesTo(*target);
}

// Copies selected flag bits, the order and the persisted keys. CutPathDirty is not among the
// masks, so the target keeps its own, which is set on a newly made entity. User data is merged: a
// key the source lacks stays in the target.
void KEntity::copyAttributesTo(KEntity &target) const
{
    static const quint32 masks[] = {Selected, Negative, LayerMask, Marker};
    for (quint32 m : masks)
        target.m_flags = (target.m_flags & ~m) | (m_flags & m);
    target.m_order = m_order;
    noteEdit();
    static const quint32 masks2[] = {ColorByLayer, Reserved15, ModuleMask};
    for (quint32 m : masks2)
        target.m_flags = (target.m_flags & ~m) | (m_flags & m);
    for (const QString &key : persistedKeys()) {
        auto it = m_userData.constFind(key);
        if (it != m_userData.constEnd())
            target.m_userData.insert(key, it.value());
    }
}

// Call this when the direction of the path is turned round: positions are fractions of its length,
// so a joint at 0.2 moves to 0.8. It does not mark the path dirty itself.
void KEntity::reverseUserData()
{
    auto mmj = m_userData.constFind(kMmj);
    if (mmj != m_userData.constEnd()) {
        const ManualMicroJointMap old = mmj.value().value<ManualMicroJointMap>();
        ManualMicroJointMap mirrored;
        for (auto it = old.begin(); it != old.end(); ++it)
            mirrored.insert(1.0 - it.key(), it.value()); // a later equal key wins
        m_userData.insert(kMmj, QVariant::fromValue(mirrored));
    }
    auto sp = m_userData.constFind(kSp);
    if (sp != m_userData.constEnd()) {
        QVariantMap map = sp.value().toMap();
        // Other types keep their value, since only type 2 holds a position to mirror.
        if (map.value(QStringLiteral("t")).toInt() == 2) {
            map.insert(QStringLiteral("r"), 1.0 - map.value(QStringLiteral("r")).toDouble());
            m_userData.insert(kSp, map);
        }
    }
}

// Only a closed polyline can be given another start; everything else comes back as a plain clone,
// as does a polyline with fewer than two vertices.
KEntityHandle KEntity::startPointCloseTo(const QPointF &p) const
{
    const auto *poly = dynamic_cast<const KEntityPolyline *>(this);
    if (!poly || !isClosed())
        return clone();
    const QList<KPolylineVertex> v = poly->vertices();
    const int n = v.size();
    int k = 0;
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i) {
        const double d = std::hypot(v[i].x - p.x(), v[i].y - p.y());
        // Strictly less, so of equally near vertices the first wins, and the closing duplicate
        // does not beat the vertex it repeats.
        if (d < best) {
            best = d;
            k = i;
        }
    }
    if (k == n - 1 || n < 2)
        return clone();
    // For A B C D A with C nearest, the result is C D A B C: the old closing A is left out and the
    // new start is repeated at the end. Bulges move along with their vertices.
    QList<KPolylineVertex> out;
    for (int i = k; i <= n - 2; ++i)
        out.append(v[i]);
    for (int i = 0; i < k; ++i)
        out.append(v[i]);
    out.append(v[k]);
    return adopt(new KEntityPolyline(out));
}

namespace {
// The corner's neighbours, or false when the vertex cannot be edited.
bool cornerNeighbours(const KEntityHandle &handle, int k, QList<KPolylineVertex> &v, int &prev, int &next)
{
    const auto *poly = dynamic_cast<const KEntityPolyline *>(handle.data());
    if (!poly)
        return false;
    v = poly->vertices();
    const int n = v.size();
    // The vertex count includes the closing duplicate, so a triangle has 4 and is the smallest
    // outline accepted. In a square with 5 vertices, corner 0 has neighbours 3 and 1, and corner 3
    // has 2 and 0.
    if (poly->isClosed()) {
        // The closing duplicate is not a corner of its own.
        if (k < 0 || k >= n - 1 || n <= 3)
            return false;
        prev = k == 0 ? n - 2 : k - 1;
        next = k == n - 2 ? 0 : k + 1;
    } else {
        // The ends of an open polyline have one neighbour each and are not corners.
        if (k <= 0 || k >= n - 1 || n <= 2)
            return false;
        prev = k - 1;
        next = k + 1;
    }
    // A vertex's bulge belongs to the edge that leaves it, so these two values cover the edges
    // into and out of the corner; both must be straight.
    return std::fabs(v[prev].bulge) < 1e-6 && std::fabs(v[k].bulge) < 1e-6;
}

// The vertices before k, the replacement, the vertices after k; at vertex 0
// of a closed outline the closing duplicate is replaced by the new start.
QList<KPolylineVertex> replaceVertex(const QList<KPolylineVertex> &v, int k, bool closed,
                                     const QList<KPolylineVertex> &replacement)
{
    QList<KPolylineVertex> out = v.mid(0, k);
    out += replacement;
    if (closed && k == 0) {
        // With A B C D A and A replaced by P Q, this gives P Q B C D P. The replacement must hold
        // at least one vertex for the outline to be closed again.
        out += v.mid(1, v.size() - 2);
        out.append(replacement.first());
    } else {
        out += v.mid(k + 1);
    }
    return out;
}

// Leaves the old entity untouched and points the caller's handle at a new polyline with the same
// attributes. It returns true so that callers can pass the result on directly.
bool finishCorner(KEntityHandle &handle, const QList<KPolylineVertex> &vertices)
{
    KEntityHandle fresh(new KEntityPolyline(vertices));
    handle->copyAttributesTo(fresh);
    handle = fresh;
    return true;
}
} // namespace

// Replaces the corner with a round loop centred on it, which leaves the incoming edge at distance
// R and joins the outgoing edge at the same distance. On false the handle is unchanged.
bool KEntity::setReleaseAngle(KEntityHandle &handle, int k)
{
    QList<KPolylineVertex> v;
    int prev = 0, next = 0;
    if (!cornerNeighbours(handle, k, v, prev, next))
        return false;
    KUserSetting *settings = KUserSetting::instance();
    const double R = settings->releaseOrReverseAngle();
    const QPointF c(v[k].x, v[k].y);
    const QLineF L1(QPointF(v[prev].x, v[prev].y), c), L2(c, QPointF(v[next].x, v[next].y));
    // R must fit on both edges, or the loop would start before the neighbouring vertex; the
    // negated test also rejects NaN.
    if (!(R > 0) || R > L1.length() || R > L2.length())
        return false;
    // QLineF angles grow the opposite way to the arc angles, hence 180 minus the angle for the
    // direction back along the incoming edge. For edges (0,0) to (10,0) to (10,10), m is 180 and o
    // is 270, so t is 270 degrees and the loop runs from 180 to 450, the long way round the
    // corner.
    const double m = std::fmod(180 - L1.angle(), 360);
    const double o = L1.angleTo(L2);
    const double t = std::fmod((o < 180 ? o + 180 : 540 - o) * M_PI / 180, 2 * M_PI);
    const double a0 = m * M_PI / 180;
    const double a1 = o < 180 ? a0 - t : a0 + t;
    const QPolygonF loop = arcToPolygon(c.x(), c.y(), R, a0, a1, settings->releaseOrReverseTol());
    QList<KPolylineVertex> replacement;
    // The loop goes in as straight chords without bulges; the tolerance setting decides how many
    // points there are.
    for (const QPointF &p : loop)
        replacement.append({p.x(), p.y(), 0.0});
    return finishCorner(handle, replaceVertex(v, k, handle->isClosed(), replacement));
}

// Rounds the corner with an arc of radius R that touches both edges. On false the handle is
// unchanged.
bool KEntity::setReverseAngle(KEntityHandle &handle, int k)
{
    QList<KPolylineVertex> v;
    int prev = 0, next = 0;
    if (!cornerNeighbours(handle, k, v, prev, next))
        return false;
    const double R = KUserSetting::instance()->releaseOrReverseAngle();
    const QPointF c(v[k].x, v[k].y);
    QLineF r(c, QPointF(v[prev].x, v[prev].y)), s(c, QPointF(v[next].x, v[next].y));
    const double h = s.angleTo(r);
    // At 180 degrees the edges continue in a straight line and there is no corner to round.
    if (std::fabs(h - 180) < 1e-6)
        return false;
    const double beta = (h < 180 ? h : 360 - h) * M_PI / 180;
    // The limit is 179 degrees in radians; the negated test rejects edges that fold back on each
    // other, where the angle is zero.
    if (beta > 3.12413936106985 || !(beta > 0))
        return false;
    // Distance from the corner to each tangent point. At 90 degrees with R = 2 it is 2, at 60
    // degrees it grows to 3.46, so sharp corners need longer edges.
    const double l = R / std::tan(beta / 2);
    if (!(R > 0) || l > r.length() || l > s.length())
        return false;
    // After the swap the turn from s to r is below 180 degrees in both cases; the tests on h
    // further down undo the swap where the incoming edge matters.
    if (h > 180)
        std::swap(r, s);
    r.setLength(l);
    s.setLength(l);
    // Each edge now runs from its tangent point to the corner.
    const QLineF rt(r.p2(), r.p1()), st(s.p2(), s.p1());
    QLineF nr = rt.normalVector();
    nr = QLineF(nr.p2(), nr.p1());
    nr.translate(rt.p1() - nr.p2());
    const QLineF ns = st.normalVector();
    // The centre is where the perpendiculars through the two tangent points cross. intersects()
    // also reports crossings beyond the drawn ends, so only parallel lines stop the edit.
    QPointF centre;
    if (nr.intersects(ns, &centre) == QLineF::NoIntersection)
        return false;
    // Direction from the centre to the tangent point on the incoming edge.
    const QPointF tangentIn = h < 180 ? rt.p1() : st.p1();
    const double a = std::atan2(tangentIn.y() - centre.y(), tangentIn.x() - centre.x());
    // The arc turns by what the corner angle lacks to 180 degrees, with the sign giving the side.
    // For (0,0), (10,0), (10,10) and R = 2, h is 270, the centre is (8,2), and the arc sweeps +90
    // degrees from (8,0) to (10,2).
    const double sweep = h < 180 ? -(M_PI - beta) : (M_PI - beta);
    const KPathSegment arc = KPathSegment::arc(centre.x(), centre.y(), R, a, sweep);
    const QPointF p0 = arc.startPoint(), p1 = arc.endPoint();
    // A bulge is the tangent of a quarter of the sweep, 0.414 for 90 degrees. It sits on the first
    // new vertex, and the second has none, so the outline goes on straight.
    const QList<KPolylineVertex> replacement = {{p0.x(), p0.y(), std::tan(sweep / 4)}, {p1.x(), p1.y(), 0.0}};
    return finishCorner(handle, replaceVertex(v, k, handle->isClosed(), replacement));
}

// Containers are walked by hand so that integer lists and corner maps nested in them are reached;
// other values go to Qt's own conversion.
QJsonValue KEntity::variantToJson(const QVariant &value)
{
    const int t = value.userType();
    if (t == QMetaType::QVariantMap) {
        QJsonObject o;
        const QVariantMap m = value.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), variantToJson(it.value()));
        return o;
    }
    if (t == QMetaType::QVariantHash) {
        QJsonObject o;
        const QVariantHash m = value.toHash();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), variantToJson(it.value()));
        return o;
    }
    if (t == QMetaType::QVariantList || t == QMetaType::QStringList) {
        QJsonArray a;
        const QVariantList l = value.toList();
        for (const QVariant &e : l)
            a.append(variantToJson(e));
        return a;
    }
    if (t == qMetaTypeId<QList<int>>()) {
        QJsonArray a;
        for (int i : value.value<QList<int>>())
            a.append(i);
        return a;
    }
    if (t == qMetaTypeId<KCornerMap>()) {
        // Object keys are text, so each position is written with 17 significant digits, enough to
        // read the same double back.
        QJsonObject o;
        const KCornerMap m = value.value<KCornerMap>();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(QString::number(it.key(), 'g', 17), it.value());
        return o;
    }
    return QJsonValue::fromVariant(value);
}

void KEntity::extToJson(QJsonObject &object) const
{
    // Written as a signed 32-bit value because readFlagsWord() reads it with toInt(), which would
    // not accept a number above 2147483647. A word with the top bit set is saved as a negative
    // number and cast back on loading.
    object.insert(QStringLiteral("s"), qint64(qint32(m_flags)));
    for (const QString &key : persistedKeys()) {
        auto it = m_userData.constFind(key);
        if (it == m_userData.constEnd())
            continue;
        // Joints are written in ascending position as an array of objects; the leadFailed mark is
        // left out, and loading resets it to 0.
        if (key == kMmj) {
            QJsonArray arr;
            const ManualMicroJointMap m = it.value().value<ManualMicroJointMap>();
            for (auto j = m.begin(); j != m.end(); ++j) {
                QJsonObject o;
                o.insert(QStringLiteral("pos"), j.key());
                o.insert(QStringLiteral("hasAvoid"), j.value().hasAvoid ? 1 : 0);
                o.insert(QStringLiteral("leadLen"), j.value().leadLen);
                o.insert(QStringLiteral("leadAng"), j.value().leadAng);
                o.insert(QStringLiteral("leadType"), int(j.value().leadType));
                o.insert(QStringLiteral("mjLen"), j.value().mjLen);
                arr.append(o);
            }
            object.insert(key, arr);
        } else if (key == kCo) {
            // Just the positions are saved, because loading rebuilds the map with each position as
            // both key and value.
            QJsonArray arr;
            const KCornerMap m = it.value().value<KCornerMap>();
            for (auto j = m.begin(); j != m.end(); ++j)
                arr.append(QJsonObject{{QStringLiteral("pos"), j.key()}});
            object.insert(key, arr);
        } else if (key == kOc) {
            object.insert(key, it.value().toDouble());
        } else {
            object.insert(key, variantToJson(it.value()));
        }
    }
}

// Keys missing from the object leave the present user data as it is, and the path is not marked
// dirty here.
void KEntity::extFromJson(const QJsonObject &object)
{
    for (const QString &key : persistedKeys()) {
        auto it = object.constFind(key);
        if (it == object.constEnd())
            continue;
        const QJsonValue value = it.value();
        if (key == kMmj) {
            ManualMicroJointMap m;
            const QJsonArray arr = value.toArray();
            for (const QJsonValue &e : arr) {
                const QJsonObject o = e.toObject();
                ManualMicroJoint j;
                j.hasAvoid = o.value(QStringLiteral("hasAvoid")).toDouble() != 0 ? 1 : 0;
                j.leadLen = o.value(QStringLiteral("leadLen")).toDouble();
                j.leadAng = o.value(QStringLiteral("leadAng")).toDouble();
                j.leadType = unsigned(o.value(QStringLiteral("leadType")).toInt()) & 3u;
                j.mjLen = o.value(QStringLiteral("mjLen")).toDouble();
                j.leadFailed = 0;
                // Two joints saved with the same position end up as one, the later one.
                m.insert(o.value(QStringLiteral("pos")).toDouble(), j);
            }
            m_userData.insert(key, QVariant::fromValue(m));
        } else if (key == kCo) {
            KCornerMap m;
            const QJsonArray arr = value.toArray();
            for (const QJsonValue &e : arr) {
                const double pos = e.toObject().value(QStringLiteral("pos")).toDouble();
                m.insert(pos, pos);
            }
            m_userData.insert(key, QVariant::fromValue(m));
        } else if (key == kOc) {
            // Anything but a number becomes 0.0, yet the key is still set.
            m_userData.insert(key, value.isDouble() ? value.toDouble() : 0.0);
        } else if (key == kInvLead) {
            // The lead check stores a list of lead numbers; keep it as such.
            QVariantList list;
            if (value.isArray()) {
                const QJsonArray arr = value.toArray();
                for (const QJsonValue &e : arr)
                    list.append(e.toInt());
            }
            m_userData.insert(key, list);
        } else {
            // A value that is not an object becomes an empty map, so the key exists afterwards and
            // hasUserValue() can still find it.
            m_userData.insert(key, value.isObject() ? jsonToVariant(value).toMap() : QVariantMap());
        }
    }
}

// The corners are stored as given, without sorting, so callers pass the smaller values first;
// boundingRect() reads them back in the same order.
void KEntity::setBoundingBox(double minX, double minY, double maxX, double maxY)
{
    m_box[0] = minX;
    m_box[1] = minY;
    m_box[2] = maxX;
    m_box[3] = maxY;
    noteEdit();
}

void KEntity::setBoundingBox(const QRectF &r)
{
    setBoundingBox(r.left(), r.top(), r.right(), r.bottom());
}

// Takes ownership of the pointer, which must not be null or already held by another handle.
KEntityHandle KEntity::adopt(KEntity *fresh) const
{
    KEntityHandle h(fresh);
    copyAttributesTo(*fresh);
    return h;
}

// Applies t so that ref stays in place. Scaling by 2 about (10, 0) moves (12, 0) to (24, 0) and
// then back by 10 to (14, 0).
QPointF KEntity::mapAbout(const QTransform &t, const QPointF &ref, const QPointF &q)
{
    return t.map(q) + (ref - t.map(ref));
}

QTransform KEntity::transformAbout(const QTransform &t, const QPointF &ref)
{
    const QPointF d = ref - t.map(ref);
    // Qt applies the left factor first, so the shift follows t; swapping the two would scale or
    // rotate the shift as well and ref would move.
    return t * QTransform::fromTranslate(d.x(), d.y());
}

// Builds the path from straight chords between sampled points; fewer than two points leave it
// without segments.
KCutPath KEntity::chordCutPath(double tolerance) const
{
    // The qualified call takes the base version with the outline bytes; a virtual call would reach
    // the subclass's override and could come straight back here.
    KCutPath path = KEntity::toCutPath(tolerance);
    const std::vector<QPointF> pts = toPoints(sampleTolerance(tolerance));
    for (size_t i = 1; i < pts.size(); ++i)
        path.segments.push_back(KPathSegment::line(pts[i - 1], pts[i]));
    return path;
}

void KEntity::readFlagsWord(const QJsonObject &object, quint32 restoredMask)
{
    // A missing word reads as 0, which puts the entity on layer 0 and clears the restored bits.
    const quint32 s = quint32(object.value(QStringLiteral("s")).toInt(0));
    // Layers 0 to 19 are the ones the layer tables and the importers know;
    // anything above comes back on layer 1.
    const int layer = int(s & LayerMask);
    setLayer(layer > 19 ? 1 : layer);
    // Bits outside restoredMask keep their present value. This comes after setLayer(), so m_flags
    // already holds the new layer.
    setFlags((m_flags & ~restoredMask) | (s & restoredMask));
}

bool isEntitySelectable(const KEntity &entity)
{
    // Both conditions are needed: a selected entity on a frozen layer is not highlighted when
    // painted.
    return entity.isSelected() && !isLayerFrozen(entity.layer());
}

bool isEntityLayerVisible(const KEntity &entity)
{
    return isLayerVisible(entity.layer());
}
