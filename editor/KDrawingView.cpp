#include "editor/KDrawingView.h"

#include "common/KNotifyChannel.h"
#include "common/ParallelParts.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityTree.h"
#include "settings/KDeviceConfig.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "settings/SettingAccess.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QStaticText>
#include <QThreadPool>
#include <QTransform>
#include <algorithm>
#include <boost/iterator/function_output_iterator.hpp>
#include <cmath>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <thread>

using SettingAccess::change;

namespace {

namespace bgi = boost::geometry::index;

// The index's own handles, in index order; valid while the document is unchanged.
using Hits = std::vector<const KEntityHandle *>;

// The entities whose boxes meet the box (touching counts), without copying
// handles: a fitted drawing of a million entities is one query per paint.
Hits queryHits(const KDocument *document, const KTreeBox &box)
{
    Hits hits;
    if (!document)
        return hits;
    // Untouched pages of the reserve cost nothing; growing by copies would.
    hits.reserve(document->entityTree().size());
    document->entityTree().query(bgi::intersects(box), boost::make_function_output_iterator(
                                                          [&hits](const KTreeValue &v) { hits.push_back(&v.second); }));
    return hits;
}

// What an entity may draw beyond its box, in pixels (arrow heads, point
// marks, the repeat badge), and how far start points and order numbers
// reach from the entity they belong to.
constexpr double AreaMargin = 24;
constexpr double OverlayMargin = 80;

// After a paint in parts, the wait before its counts are handed on.
constexpr int CountsDelayMs = 16;
constexpr int HoldEndLimitMs = 500;

// Moves the pixels of the image by (dx, dy); what comes into view keeps its
// old pixels.
void scrollImage(QImage &image, int dx, int dy)
{
    const int w = image.width(), h = image.height();
    if (std::abs(dx) >= w || std::abs(dy) >= h || (dx == 0 && dy == 0))
        return;
    uchar *bits = image.bits();
    const int bpl = image.bytesPerLine();
    const int depth = image.depth() / 8;
    const int columns = (w - std::abs(dx)) * depth;
    const int to = std::max(dx, 0) * depth, from = std::max(-dx, 0) * depth;
    // Rows are copied away from the side they move to, so none is
    // overwritten before it is read.
    for (int k = 0; k < h - std::abs(dy); ++k) {
        const int y = dy > 0 ? h - 1 - k : k;
        std::memmove(bits + y * bpl + to, bits + (y - dy) * bpl + from, std::size_t(columns));
    }
}

void clearImageArea(QImage &image, const QRect &area)
{
    const QRect a = area & image.rect();
    const int depth = image.depth() / 8;
    for (int y = a.top(); y <= a.bottom(); ++y)
        std::memset(image.scanLine(y) + a.left() * depth, 0, std::size_t(a.width() * depth));
}

// Drawing units to the device pixels of an image whose pixel (0, 0) is the
// view's device pixel origin.
QTransform worldTransform(double f, const QPointF &o, double r, const QPoint &origin = QPoint())
{
    return QTransform(f * r, 0, 0, -f * r, o.x() * r - origin.x(), o.y() * r - origin.y());
}

// The drawing's box under the rectangle d of device pixels, in a view of
// factor f and offset o at the pixel ratio r.
KTreeBox pixelsBox(double f, const QPointF &o, double r, const QRectF &d)
{
    const double s = f * r;
    return treeBox((d.left() - o.x() * r) / s, (o.y() * r - d.bottom()) / s, (d.right() - o.x() * r) / s,
                   (o.y() * r - d.top()) / s);
}

// The drawing's box seen in a view of factor f and offset o, w x h pixels.
KTreeBox viewedBox(double f, const QPointF &o, double w, double h)
{
    return pixelsBox(f, o, 1, QRectF(0, 0, w, h));
}

// One device pixel wide at every zoom, square caps, bevel joins.
QPen cosmeticPen(const QColor &color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(QBrush(color), 0, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

double screenPixelRatio()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    const double r = screens.isEmpty() ? 1.0 : screens.first()->devicePixelRatio();
    return r > 0 && std::isfinite(r) ? r : 1.0;
}

bool isFinite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double boxExtent(const KEntity &e)
{
    return std::max(e.maxX() - e.minX(), e.maxY() - e.minY());
}

// The display colour with the selected bit ignored: only the selection rule
// can give magenta, and the layer colour is what lies beneath it.
QColor unselectedColor(const KEntity &e)
{
    const QColor shown = KEntity::drawColor(e);
    return isEntitySelectable(e) && shown == QColor(0xff, 0x00, 0xff) ? layerColor(e.layer()) : shown;
}

// Single points gathered by colour and drawn with one call per colour.
class PointBatch
{
public:
    explicit PointBatch(QPainter *painter) : m_painter(painter) {}
    ~PointBatch()
    {
        for (const Run &run : m_runs) {
            m_painter->setPen(cosmeticPen(QColor::fromRgba(run.color)));
            m_painter->drawPoints(run.points.constData(), run.points.size());
        }
    }
    void add(const QColor &color, const QPointF &p)
    {
        const QRgb rgba = color.rgba();
        if (m_last < 0 || m_runs[m_last].color != rgba) {
            m_last = 0;
            while (m_last < m_runs.size() && m_runs[m_last].color != rgba)
                ++m_last;
            if (m_last == m_runs.size())
                m_runs.append(Run{rgba, {}});
        }
        m_runs[m_last].points.append(p);
    }

private:
    struct Run
    {
        QRgb color;
        QVector<QPointF> points;
    };
    QPainter *m_painter;
    QVector<Run> m_runs;
    int m_last = -1;
};

// A 20-pixel disc outlined white with a number in its middle, centred on a
// device-pixel position; the painter's transform is left reset.
void drawBadge(QPainter *painter, const QPointF &at, const QColor &fill, const QColor &text, int number)
{
    painter->resetTransform();
    if (!isFinite(at))
        return;
    const QRectF disc(at - QPointF(10, 10), QSizeF(20, 20));
    painter->setPen(cosmeticPen(Qt::white));
    painter->setBrush(fill);
    painter->drawEllipse(disc);
    QFont font;
    font.setPointSize(10);
    painter->setFont(font);
    painter->setPen(cosmeticPen(text));
    painter->drawText(disc, Qt::AlignCenter, QString::number(number));
}

// Entities too small for their shape, set as one pixel each straight into
// a 32-bit image: the pixel the painter's point would take (the device
// position rounded), in the same opaque colour, without a pen made and given
// for each.
class DotRaster
{
public:
    // The image's pixels, taken before a painter is opened on it.
    DotRaster(QImage &image, const QTransform &world, double factor)
        : m_world(world), m_factor(factor), m_width(image.width()), m_height(image.height())
    {
        const QImage::Format format = image.format();
        if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_ARGB32
            || format == QImage::Format_RGB32) {
            m_bits = image.bits();
            m_bpl = image.bytesPerLine();
        }
    }

    // False when the entity paints more than a point (or in a colour not opaque).
    bool set(const KEntity &e) const
    {
        QPointF at;
        if (!m_bits || !e.paintsAsDot(m_factor, &at))
            return false;
        const QColor color = KEntity::drawColor(e);
        if (color.alpha() != 255)
            return false;
        const QPointF p = m_world.map(at);
        // Beyond the image (a NaN too) the point draws nothing.
        if (!(p.x() > -1 && p.x() < m_width + 1 && p.y() > -1 && p.y() < m_height + 1))
            return true;
        const int x = qRound(p.x()), y = qRound(p.y());
        if (x >= 0 && x < m_width && y >= 0 && y < m_height)
            reinterpret_cast<QRgb *>(m_bits + std::ptrdiff_t(y) * m_bpl)[x] = color.rgba();
        return true;
    }

private:
    QTransform m_world;
    double m_factor;
    int m_width, m_height;
    uchar *m_bits = nullptr;
    int m_bpl = 0;
};

class CanvasPainter
{
public:
    CanvasPainter(QPainter *painter, const QTransform &world, const Hits &hits, double factor)
        : m_painter(painter), m_world(world), m_hits(hits), m_factor(factor)
    {
    }

    // The visible hits from first to end through their leaves, the selected
    // bit of each leaf following the entity it belongs to, until all are
    // painted or, with a clock, its budget is spent; the index of the first
    // left unpainted. Writes only the hits' own entities, so runs of
    // different hits can be painted side by side.
    // With dots, the entities too small for their shape are set there.
    // Reached is set when a painted entity draws out of its box.
    std::size_t entities(std::size_t first, std::size_t end, const QElapsedTimer *clock, qint64 budgetMs,
                         const DotRaster *dots = nullptr, std::atomic<bool> *reached = nullptr)
    {
        const auto paintLeaf = [this, dots, reached](const KEntityHandle &leaf, bool selected) {
            leaf->setFlag(KEntity::Selected, selected);
            if (dots && dots->set(*leaf))
                return;
            leaf->paint(m_painter);
            if (reached && leaf->paintReachesBeyondBox())
                reached->store(true, std::memory_order_relaxed);
        };
        for (std::size_t i = first; i < end; ++i) {
            if (clock && (i - first) % 64 == 63 && clock->elapsed() >= budgetMs)
                return i;
            if (i + 4 < end)
                __builtin_prefetch(m_hits[i + 4]->data());
            const KEntityHandle &entity = *m_hits[i];
            if (!isEntityLayerVisible(*entity))
                continue;
            const bool selected = isEntitySelectable(*entity);
            if (!entity->isContainer())
                paintLeaf(entity, selected);
            else
                forEachLeaf(entity, [&](const KEntityHandle &leaf) { paintLeaf(leaf, selected); });
        }
        return end;
    }

    // Where the selection would land if the drag ended now.
    void dragPreview(const QPointF &drag)
    {
        for (const KEntityHandle *hit : m_hits) {
            const KEntityHandle &entity = *hit;
            if (!isEntityLayerVisible(*entity) || !isEntitySelectable(*entity))
                continue;
            for (const KEntityHandle &leaf : flattenEntity(entity)) {
                const KEntityHandle copy = leaf->translated(drag.x(), drag.y());
                if (!copy)
                    continue;
                copy->setFlag(KEntity::Selected, false);
                copy->paint(m_painter);
            }
        }
    }

    void orderNumbers(const QSet<int> &omit, const QColor &color)
    {
        m_painter->resetTransform();
        m_painter->setPen(cosmeticPen(color));
        for (const KEntityHandle *hit : m_hits) {
            KEntity &e = **hit;
            if (omit.contains(e.layer()))
                continue;
            const int type = e.type();
            if (type != KEntity::Point && type != KEntity::Custom && m_factor * boxExtent(e) < 10)
                continue;
            const QPointF at = m_world.map(e.startPoint());
            if (isFinite(at))
                m_painter->drawStaticText(at + QPointF(5, 0), QStaticText(QString::number(e.order())));
        }
    }

    void startPoints(const QSet<int> &omit, const QColor &color)
    {
        m_painter->setTransform(m_world);
        m_painter->setPen(Qt::NoPen);
        m_painter->setBrush(color);
        const double radius = 3 / m_factor;
        for (const KEntityHandle *hit : m_hits) {
            KEntity &e = **hit;
            if (!isEntityLayerVisible(e) || omit.contains(e.layer()) || e.type() == KEntity::Point
                || m_factor * boxExtent(e) < 20)
                continue;
            const QPointF start = e.startPoint();
            if (isFinite(start))
                m_painter->drawEllipse(start, radius, radius);
        }
    }

    // Dashed lines from each entity's end to the start of the next in
    // processing order, and between the members of groups.
    void jumpLines(const QSet<int> &omit, const QColor &color)
    {
        std::vector<const KEntityHandle *> chain;
        for (const KEntityHandle *hit : m_hits) {
            if (!omit.contains((*hit)->layer()))
                chain.push_back(hit);
        }
        if (chain.empty())
            return;
        std::stable_sort(chain.begin(), chain.end(), [](const KEntityHandle *a, const KEntityHandle *b) {
            return (*a)->order() < (*b)->order();
        });
        m_painter->setTransform(m_world);
        m_painter->setPen(cosmeticPen(color, Qt::DashLine));
        m_painter->setBrush(Qt::NoBrush);
        innerJumpLines(*chain.front());
        for (std::size_t i = 1; i < chain.size(); ++i) {
            KEntity &from = **chain[i - 1];
            KEntity &to = **chain[i];
            if (qint64(to.order()) != qint64(from.order()) + 1)
                continue;
            if (jumpLine(from, to))
                innerJumpLines(*chain[i]);
        }
    }

    // One point per u-th hit at its box's lower-left corner, u keeping the
    // count at or below the full-paint limit.
    void sampled(const QPointF &drag, bool dragging)
    {
        const std::size_t step = std::max<std::size_t>(1, m_hits.size() / KDrawingView::FullPaintLimit);
        m_painter->setTransform(m_world);
        {
            PointBatch run(m_painter);
            // The entities lie scattered through memory: ask for the ones a
            // few steps ahead while this one is drawn.
            const std::size_t ahead = 16 * step;
            for (std::size_t i = 0; i < m_hits.size(); i += step) {
                if (i + ahead < m_hits.size())
                    __builtin_prefetch(m_hits[i + ahead]->data());
                const KEntity &e = **m_hits[i];
                if (isEntityLayerVisible(e))
                    run.add(KEntity::drawColor(e), QPointF(e.minX(), e.minY()));
            }
        }
        if (!dragging)
            return;
        PointBatch run(m_painter);
        for (std::size_t i = 0; i < m_hits.size(); i += step) {
            const KEntity &e = **m_hits[i];
            if (isEntityLayerVisible(e) && isEntitySelectable(e))
                run.add(unselectedColor(e), QPointF(e.minX(), e.minY()) + drag);
        }
    }

    void markerGroups(const QList<QRectF> &rects, const QList<QList<QPointF>> &centres)
    {
        for (int g = 0; g < rects.size(); ++g) {
            if (rects.at(g).isNull() || !isFinite(rects.at(g).topLeft()) || !isFinite(rects.at(g).bottomRight()))
                continue;
            const QRectF grown = rects.at(g).adjusted(-1, -1, 1, 1);
            m_painter->setTransform(m_world);
            m_painter->setPen(cosmeticPen(Qt::red));
            m_painter->setBrush(Qt::NoBrush);
            drawFrame(grown);
            // Least x and greatest y: the upper-left corner on screen.
            drawBadge(m_painter, m_world.map(QPointF(grown.left(), grown.bottom())), Qt::black, Qt::red, g);
        }
        for (const QList<QPointF> &points : centres) {
            for (int k = 0; k < points.size(); ++k)
                drawBadge(m_painter, m_world.map(points.at(k)), Qt::green, Qt::black, k + 1);
        }
    }

    void cutRange(const QColor &color)
    {
        m_painter->setTransform(m_world);
        m_painter->setBrush(Qt::NoBrush);
        const KDeviceConfig *config = KDeviceConfig::instance();
        const QRectF range(QPointF(config->cutRangeLeft(), config->cutRangeBottom()),
                           QPointF(config->cutRangeRight(), config->cutRangeTop()));
        if (isFinite(range.topLeft()) && isFinite(range.bottomRight())) {
            m_painter->setPen(cosmeticPen(color));
            drawFrame(range);
        }

        const KUserSetting *setting = KUserSetting::instance();
        const QPointF zero = setting->currentRelativeZero();
        const double arm = 20 / m_factor;
        if (isFinite(zero)) {
            m_painter->setPen(cosmeticPen(Qt::red));
            m_painter->drawLine(QPointF(zero.x() - arm, zero.y()), QPointF(zero.x() + arm, zero.y()));
            m_painter->drawLine(QPointF(zero.x(), zero.y() - arm), QPointF(zero.x(), zero.y() + arm));
        }

        const QList<double> tagX = setting->tagPointX();
        const QList<double> tagY = setting->tagPointY();
        const int tag = setting->tagType();
        if (tag >= 0 && tag < tagX.size() && tag < tagY.size()) {
            const QPointF at(tagX.at(tag), tagY.at(tag));
            if (isFinite(at)) {
                m_painter->setPen(Qt::NoPen);
                m_painter->setBrush(Qt::red);
                m_painter->drawEllipse(at, 3 / m_factor, 3 / m_factor);
            }
        }
    }

private:
    // The outline only: a polygon would take the painter's brush.
    void drawFrame(const QRectF &r)
    {
        const QPointF corners[5] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()};
        m_painter->drawPolyline(corners, 5);
    }

    // The jump from one entity's end to the next one's start, with an arrow
    // head at its middle, when it is longer than 30 pixels on screen.
    bool jumpLine(KEntity &from, KEntity &to)
    {
        const QLineF line(from.endPoint(), to.startPoint());
        if (!(line.length() * m_factor > 30))
            return false;
        m_painter->drawLine(line);
        const QPointF mid = line.center();
        const double angle = std::atan2(line.dy(), line.dx());
        const double back = -10 / m_factor;
        for (const double turn : {M_PI / 6, -M_PI / 6})
            m_painter->drawLine(mid, mid + QPointF(back * std::cos(angle + turn), back * std::sin(angle + turn)));
        return true;
    }

    void innerJumpLines(const KEntityHandle &entity)
    {
        if (!entity->isContainer())
            return;
        const QList<KEntityHandle> leaves = flattenEntity(entity);
        for (int i = 1; i < leaves.size(); ++i)
            jumpLine(*leaves.at(i - 1), *leaves.at(i));
    }

    QPainter *m_painter;
    QTransform m_world;
    const Hits &m_hits;
    double m_factor;
};

} // namespace

KDrawingView::KDrawingView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    connect(this, &KDrawingView::sendUpdate, this, &KDrawingView::sendUpdate_slot);
    // Every change of the drawing is announced so (the window repaints on it).
    connect(this, &KDrawingView::notifyUpdate, this, [this] {
        m_sliceStale = true;
        m_frameDirty = true;
    });
    connect(this, &KDrawingView::updatesHeldChanged, this, [this] { m_sliceStale = true; });
    m_settle.setSingleShot(true);
    m_settle.setInterval(GestureSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &KDrawingView::settleGesture);
    m_layersRelease.setSingleShot(true);
    m_layersRelease.setInterval(2000);
    connect(&m_layersRelease, &QTimer::timeout, this, &KDrawingView::releaseLayers);
}

KDrawingView *KDrawingView::instance()
{
    static KDrawingView *view = [] {
        auto *v = new KDrawingView; // lives until exit, like the QML scene using it
        QQmlEngine::setObjectOwnership(v, QQmlEngine::CppOwnership);
        return v;
    }();
    return view;
}

QObject *KDrawingView::qmlInstance(QQmlEngine *, QJSEngine *)
{
    return instance();
}

KDrawingView::FrameKey KDrawingView::frameKey(double ratio) const
{
    FrameKey key;
    key.document = KDocumentManager::instance()->currentDocument();
    key.editCount = KEntity::editCount();
    key.size = QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    key.ratio = ratio;
    key.drag = QPointF(m_dragX, m_dragY);
    return key;
}

void KDrawingView::drawKeptFrame(QPainter *painter, double r)
{
    // The kept frame carried to the view of now: drawing point p was at
    // F p + O and is now at f p + o, so a frame pixel q goes to s q + o - s O.
    const double s = m_factor / m_frameFactor;
    painter->save();
    painter->setTransform(QTransform(s, 0, 0, s, (m_offset.x() - s * m_frameOffset.x()) * r,
                                     (m_offset.y() - s * m_frameOffset.y()) * r));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The item's image is empty below: a copy, not a blend.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(0, 0), m_frame);
    painter->restore();
}

void KDrawingView::paint(QPainter *painter)
{
    if (!painter)
        return;
    const double r = screenPixelRatio();
    const FrameKey key = frameKey(r);
    if (m_gesture && !m_frame.isNull() && key == m_frameKey) {
        paintGestureStep(painter, r);
        return;
    }
    if (m_slice.active && !sliceHolds(key))
        m_slice = Slice();
    m_sliceStale = false;
    if (m_slice.active || startSlice(key)) {
        paintSlice(painter, r);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const Hits hits =
        queryHits(KDocumentManager::instance()->currentDocument(), viewedBox(m_factor, m_offset, width(), height()));
    // A drawing slow to paint, or large enough to paint side by side, is
    // painted into the kept frame; a quick one straight into the item.
    const bool keep =
        !key.size.isEmpty() && (m_lastPaintMs >= m_gestureThresholdMs || hits.size() >= ParallelMinimum);
    if (!keep) {
        m_frame = QImage();
        paintHits(painter, r, hits, false);
    } else {
        paintFrame(hits, r, painter->renderHints());
        drawFrame(painter);
    }
    m_lastPaintMs = double(clock.nsecsElapsed()) / 1e6;
    m_wholeSerial = m_viewSerial;
    m_frameDirty = false;
}

void KDrawingView::drawFrame(QPainter *painter) const
{
    painter->save();
    painter->resetTransform();
    // The item's image is empty below: a copy, not a blend.
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QPointF(0, 0), m_frame);
    painter->restore();
}

void KDrawingView::paintFrame(const Hits &hits, double r, QPainter::RenderHints hints)
{
    const QSize size(int(std::ceil(width() * r)), int(std::ceil(height() * r)));
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_frame.fill(Qt::transparent);
    m_frameSampled = hits.size() > FullPaintLimit;
    m_reached = false;
    if (!m_frameSampled) {
        Runs runs = makeRuns(hits.size());
        paintRuns(runs, hits, m_frame, m_frame.rect(), m_factor, m_offset, r, hints, nullptr);
    }
    m_frameReaches = m_reached;
    {
        QPainter framePainter(&m_frame);
        framePainter.setRenderHints(hints);
        finishPaint(&framePainter, r, hits, false);
    }
    // Painting syncs selection bits and renumbers: the key is what it left.
    m_frameKey = frameKey(r);
    m_frameFactor = m_factor;
    m_frameOffset = m_offset;
}

void KDrawingView::paintGestureStep(QPainter *painter, double r)
{
    // The view changed: a paint in parts would start afresh, and the layers are needed here.
    m_slice = Slice();
    const QPointF shift = (m_offset - m_frameOffset) * r;
    const QPoint whole(int(std::lround(shift.x())), int(std::lround(shift.y())));
    const bool integral = std::abs(shift.x() - whole.x()) < 1e-6 && std::abs(shift.y() - whole.y()) < 1e-6;
    const bool dragging = std::abs(m_dragX) > 0.001 || std::abs(m_dragY) > 0.001;
    if (m_frameSampled) {
        // One point per sampled entity depends on the count in view: a part
        // of the view cannot be painted alone, and the whole is quick to
        // come once the gesture settles.
        drawKeptFrame(painter, r);
        return;
    }
    const QRect rect = m_frame.rect();
    // A pan: the frame moved by whole pixels and what came into view painted,
    // unless a jump line, the drag preview or an entity drawing out of its
    // box (leads) could cross it from outside.
    bool panned = false;
    if (m_factor == m_frameFactor && integral && !dragging && !m_jumplineVisible && !m_frameReaches
        && std::abs(whole.x()) < rect.width() && std::abs(whole.y()) < rect.height()) {
        scrollImage(m_frame, whole.x(), whole.y());
        m_frameOffset = m_offset;
        QRect columns, rows;
        if (whole.x() > 0)
            columns = QRect(0, 0, whole.x(), rect.height());
        else if (whole.x() < 0)
            columns = QRect(rect.width() + whole.x(), 0, -whole.x(), rect.height());
        const int left = whole.x() > 0 ? whole.x() : 0;
        const int span = rect.width() - std::abs(whole.x());
        if (whole.y() > 0)
            rows = QRect(left, 0, span, whole.y());
        else if (whole.y() < 0)
            rows = QRect(left, rect.height() + whole.y(), span, -whole.y());
        m_reached = false;
        for (const QRect &area : {columns, rows}) {
            if (!area.isEmpty())
                paintFrameArea(area, r, painter->renderHints());
        }
        m_frameKey = frameKey(r);
        // An entity that came into view draws out of its box, into the part
        // kept as well: the whole view is painted afresh instead.
        panned = !m_reached;
    }
    if (!panned) {
        paintFrame(queryHits(KDocumentManager::instance()->currentDocument(),
                             viewedBox(m_factor, m_offset, width(), height())),
                   r, painter->renderHints());
    }
    m_wholeSerial = m_viewSerial;
    m_frameDirty = false;
    drawFrame(painter);
}

void KDrawingView::paintFrameArea(const QRect &area, double r, QPainter::RenderHints hints)
{
    clearImageArea(m_frame, area);
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    // Device pixels of the area as the drawing's box, grown by a margin.
    const auto areaBox = [&](double margin) {
        return pixelsBox(m_factor, m_offset, r, QRectF(area).adjusted(-margin, -margin, margin, margin));
    };
    // What an entity draws beyond its box: arrow heads, point marks, the
    // repeat badge.
    const Hits hits = queryHits(document, areaBox(AreaMargin * r));
    Runs runs = makeRuns(hits.size());
    paintRuns(runs, hits, m_frame, area, m_factor, m_offset, r, hints, nullptr);
    // Start points and order numbers of entities beside the area reach into it.
    const Hits marked = queryHits(document, areaBox(OverlayMargin * r));
    QPainter framePainter(&m_frame);
    framePainter.setRenderHints(hints);
    framePainter.setClipRect(area);
    finishPaint(&framePainter, r, marked, false);
}

KDrawingView::Runs KDrawingView::makeRuns(std::size_t hits) const
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::min({MaxPaintThreads, cores, m_paintThreads ? m_paintThreads : cores});
    const std::size_t count = hits < ParallelMinimum ? 1 : threads;
    Runs runs;
    for (std::size_t k = 0; k < count; ++k) {
        runs.next.push_back(k * hits / count);
        runs.end.push_back((k + 1) * hits / count);
    }
    return runs;
}

bool KDrawingView::paintRuns(Runs &runs, const Hits &hits, QImage &target, const QRect &area, double f,
                             const QPointF &o, double r, QPainter::RenderHints hints, const QElapsedTimer *clock)
{
    const int count = int(runs.next.size());
    const bool first = !runs.started;
    runs.started = true;
    if (first && count > 1) {
        m_layers.resize(std::size_t(count - 1));
        for (QImage &layer : m_layers) {
            if (layer.size() != area.size())
                layer = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        }
        runs.extent.assign(std::size_t(count), QRect());
    }
    uchar *bits = target.bits();
    const int bpl = target.bytesPerLine();
    const QImage::Format format = target.format();
    const QTransform world = worldTransform(f, o, r, area.topLeft());
    const qint64 budget = m_sliceMs;
    runInParts(count, 1, unsigned(count), [&](int from, int to) {
        for (int k = from; k < to; ++k) {
            if (runs.next[k] >= runs.end[k])
                continue;
            // The first run paints into the target itself, the others into
            // layers laid over it afterwards.
            QImage inPlace;
            if (k == 0)
                inPlace = QImage(bits + area.y() * bpl + area.x() * 4, area.width(), area.height(), bpl, format);
            QImage &image = k == 0 ? inPlace : m_layers[std::size_t(k - 1)];
            if (first && k > 0) {
                // Runs follow the index, whose neighbours lie near each
                // other: a run paints a part of the area.
                double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
                for (std::size_t i = runs.next[k]; i < runs.end[k]; ++i) {
                    const KEntity &e = **hits[i];
                    x0 = std::min(x0, e.minX());
                    y0 = std::min(y0, e.minY());
                    x1 = std::max(x1, e.maxX());
                    y1 = std::max(y1, e.maxY());
                }
                const double m = AreaMargin * r;
                const QRectF box = world.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1))).adjusted(-m, -m, m, m);
                // A box beyond what a rectangle holds, or not finite, paints anywhere.
                const auto held = [](double v) { return std::abs(v) < 1e9; };
                QRect extent = image.rect();
                if (held(box.left()) && held(box.right()) && held(box.top()) && held(box.bottom()))
                    extent = box.toAlignedRect() & image.rect();
                runs.extent[std::size_t(k)] = extent;
                clearImageArea(image, extent);
            }
            const DotRaster dots(image, world, f);
            QPainter painter(&image);
            painter.setRenderHints(hints);
            painter.setTransform(world);
            CanvasPainter canvas(&painter, world, hits, f);
            runs.next[k] = canvas.entities(runs.next[k], runs.end[k], clock, budget, &dots, &m_reached);
        }
    });
    for (int k = 0; k < count; ++k) {
        if (runs.next[k] < runs.end[k])
            return false;
    }
    if (count > 1) {
        // Each layer over the ones before it, as the runs follow each other
        // in index order; rows side by side.
        runInParts(area.height(), 64, MaxPaintThreads, [&](int y0, int y1) {
            if (y1 <= y0)
                return;
            QImage rows(bits + (area.y() + y0) * bpl + area.x() * 4, area.width(), y1 - y0, bpl, format);
            QPainter painter(&rows);
            for (std::size_t k = 1; k < runs.next.size(); ++k) {
                const QRect part = runs.extent[k] & QRect(0, y0, area.width(), y1 - y0);
                if (!part.isEmpty())
                    painter.drawImage(part.translated(0, -y0), m_layers[k - 1], part);
            }
        });
    }
    if (count > 1) {
        // Painting may run on the scene graph's thread; the timer is the GUI thread's.
        QMetaObject::invokeMethod(this, [this] { m_layersRelease.start(); }, Qt::QueuedConnection);
    }
    return true;
}

void KDrawingView::releaseLayers()
{
    m_layers.clear();
    m_layers.shrink_to_fit();
    // A while after the last large paint: the layers, the pictures that closer
    // views refined and what an open's worker left are free in the heap but
    // still resident until trimmed. On a pool thread, not to hold up a frame.
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
}

bool KDrawingView::sliceHolds(const FrameKey &key) const
{
    // The edit count is the whole program's (an open's worker counts too):
    // only an edit announced here since the last part starts afresh.
    FrameKey now = key;
    if (!m_sliceStale)
        now.editCount = m_slice.key.editCount;
    return now == m_slice.key && m_factor == m_slice.factor && m_offset == m_slice.offset;
}

bool KDrawingView::startSlice(const FrameKey &key)
{
    // Without a window no later frame would come for the rest.
    if (!window() || m_sliceMs <= 0 || key.size.isEmpty())
        return false;
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document || document->topLevelCount() <= int(SliceMinimum))
        return false;
    const double f = m_factor;
    const QPointF o = m_offset;
    const Hits hits = queryHits(document, viewedBox(f, o, width(), height()));
    // The sampled paint of a very large view is quick.
    if (hits.size() <= SliceMinimum || hits.size() > FullPaintLimit)
        return false;
    m_reached = false;
    Slice slice;
    slice.active = true;
    slice.factor = f;
    slice.offset = o;
    slice.showKept = !m_frame.isNull() && key == m_frameKey;
    slice.held.reserve(hits.size());
    for (const KEntityHandle *hit : hits)
        slice.held.push_back(*hit);
    slice.hits.reserve(hits.size());
    for (const KEntityHandle &e : slice.held)
        slice.hits.push_back(&e);
    slice.runs = makeRuns(slice.hits.size());
    slice.image = QImage(key.size, QImage::Format_ARGB32_Premultiplied);
    slice.image.fill(Qt::transparent);
    slice.key = key;
    m_slice = std::move(slice);
    return true;
}

void KDrawingView::paintSlice(QPainter *painter, double r)
{
    QElapsedTimer clock;
    clock.start();
    const bool done = paintRuns(m_slice.runs, m_slice.hits, m_slice.image, m_slice.image.rect(), m_slice.factor,
                                m_slice.offset, r, painter->renderHints(), &clock);
    if (done) {
        {
            QPainter slicePainter(&m_slice.image);
            slicePainter.setRenderHints(painter->renderHints());
            finishPaint(&slicePainter, r, m_slice.hits, true);
        }
        m_frame = std::move(m_slice.image);
        m_frameKey = frameKey(r);
        m_frameFactor = m_slice.factor;
        m_frameOffset = m_slice.offset;
        m_frameSampled = false;
        m_frameReaches = m_reached;
        // A drawing this large keeps its frames for gestures.
        m_lastPaintMs = std::max(m_lastPaintMs, m_gestureThresholdMs);
        m_slice = Slice();
        m_wholeSerial = m_viewSerial;
        m_frameDirty = false;
    } else {
        m_slice.key = frameKey(r);
    }
    if (done || !m_slice.showKept) {
        painter->save();
        painter->resetTransform();
        if (done) {
            painter->drawImage(QPointF(0, 0), m_frame);
        } else {
            // What the runs painted so far.
            painter->drawImage(QPointF(0, 0), m_slice.image);
            for (std::size_t k = 1; k < m_slice.runs.extent.size(); ++k)
                painter->drawImage(m_slice.runs.extent[k], m_layers[k - 1], m_slice.runs.extent[k]);
        }
        painter->restore();
    } else {
        drawKeptFrame(painter, r);
    }
    if (!done)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void KDrawingView::paintHits(QPainter *painter, double r, const Hits &hits, bool queuedCounts)
{
    if (hits.size() <= FullPaintLimit) {
        const QTransform world = worldTransform(m_factor, m_offset, r);
        painter->save();
        painter->setTransform(world);
        CanvasPainter(painter, world, hits, m_factor).entities(0, hits.size(), nullptr, 0);
        painter->restore();
    }
    finishPaint(painter, r, hits, queuedCounts);
}

void KDrawingView::finishPaint(QPainter *painter, double r, const Hits &hits, bool queuedCounts)
{
    KDocumentManager *manager = KDocumentManager::instance();
    const QTransform world = worldTransform(m_factor, m_offset, r);
    painter->save();
    painter->setTransform(world);
    CanvasPainter canvas(painter, world, hits, m_factor);
    const QPointF drag(m_dragX, m_dragY);
    const bool dragging = std::abs(drag.x()) > 0.001 || std::abs(drag.y()) > 0.001;
    if (hits.size() <= FullPaintLimit) {
        const QSet<int> omit = startPntOrderArrowJLineOmitLayers();
        // Order numbers and jump lines show the processing order as the
        // document will hand it out: renumbered, gaps closed.
        KDocument *document = manager->currentDocument();
        if ((m_orderVisible || m_jumplineVisible) && document
            && (m_numbered.document != document || m_numbered.editCount != KEntity::editCount())) {
            document->renumber();
            m_numbered = {document, KEntity::editCount()};
        }
        refreshSummary();
        // The first start point asked of an entity builds its processed path
        // (an edit), and the drag preview makes copies: neither changes what
        // the summary and the numbering hold, so a pan that brings entities
        // into view walks the drawing no more for them.
        const quint64 before = KEntity::editCount();
        if (dragging)
            canvas.dragPreview(drag);
        if (m_orderVisible)
            canvas.orderNumbers(omit, m_orderColor);
        if (m_startPointVisible)
            canvas.startPoints(omit, m_startPointColor);
        if (m_jumplineVisible)
            canvas.jumpLines(omit, m_jumpLineColor);
        const quint64 after = KEntity::editCount();
        if (after != before) {
            if (m_summary.valid && m_summary.editCount == before)
                m_summary.editCount = after;
            if (m_numbered.document == document && m_numbered.editCount == before)
                m_numbered.editCount = after;
        }
    } else {
        canvas.sampled(drag, dragging);
    }
    refreshSummary();
    canvas.markerGroups(m_summary.markerRects, m_summary.markerCentres);
    canvas.cutRange(m_cutRangeColor);
    painter->restore();
    const int entities = manager->topLevelCount();
    const int selected = m_summary.selected;
    const int leaves = m_summary.leaves;
    const quint64 serial = ++m_countsSerial;
    const auto setCounts = [this, entities, selected, leaves, serial] {
        // A later paint's counts are newer.
        if (serial != m_countsSerial)
            return;
        setEntitiesCount(entities);
        setSelectedCount(selected);
        setFlattenCount(leaves);
    };
    // After a paint in parts, what follows the counts (the object list, the
    // selection box) comes a frame's time later: a call posted now would run
    // before the event loop looks at its input and timers again. The timer
    // is the GUI thread's.
    if (queuedCounts) {
        QMetaObject::invokeMethod(
            this, [this, setCounts] { QTimer::singleShot(CountsDelayMs, this, setCounts); }, Qt::QueuedConnection);
    } else {
        setCounts();
    }
}

void KDrawingView::refreshSummary()
{
    KDocumentManager *manager = KDocumentManager::instance();
    DocumentSummary &sum = m_summary;
    const KDocument *document = manager->currentDocument();
    const int groups = KUserSetting::instance()->maxVisionGroup();
    // Read before the walk: an edit made while it runs makes the next paint walk again.
    const quint64 edits = KEntity::editCount();
    if (sum.valid && sum.document == document && sum.editCount == edits && sum.frozen == layerFrozenFlags
        && sum.groups == groups)
        return;
    // The counts come from the walk that gathers the marker groups (and
    // renumbers): one walk of a large drawing instead of two.
    int leaves = 0;
    int selected = 0;
    manager->markerRects(sum.markerRects, sum.markerCentres, [&leaves, &selected](const KEntityHandle &e) {
        leaves += KDocument::leafCount(*e);
        selected += isEntitySelectable(*e) ? 1 : 0;
    });
    sum.document = document;
    sum.frozen = layerFrozenFlags;
    sum.groups = groups;
    sum.leaves = leaves;
    sum.selected = selected;
    // The walk's own renumbering is in what it gathered.
    sum.editCount = KEntity::editCount();
    sum.valid = true;
}

void KDrawingView::takeSelectionWalk(const KDocument *document, quint64 editsBefore, int selected)
{
    const quint64 now = KEntity::editCount();
    DocumentSummary &sum = m_summary;
    if (sum.valid && sum.document == document && sum.editCount == editsBefore) {
        sum.selected = selected;
        sum.editCount = now;
    }
    // Selection bits give no numbers either.
    if (m_numbered.document == document && m_numbered.editCount == editsBefore)
        m_numbered.editCount = now;
}

#define VARNOK_VIEW_SETTER(Setter, Type, field, signal) \
    void KDrawingView::Setter(Type value)               \
    {                                                   \
        if (change(field, value))                       \
            emit signal();                              \
    }

void KDrawingView::setOffset(const QPointF &offset)
{
    // A view set outright (a fit, a binding) is painted afresh.
    m_gesture = false;
    if (change(m_offset, offset)) {
        ++m_viewSerial;
        emit offsetChanged();
    }
}

VARNOK_VIEW_SETTER(setStartPointVisible, bool, m_startPointVisible, startPointVisibleChanged)
VARNOK_VIEW_SETTER(setOrderVisible, bool, m_orderVisible, orderVisibleChanged)
VARNOK_VIEW_SETTER(setArrowVisible, bool, m_arrowVisible, arrowVisibleChanged)
VARNOK_VIEW_SETTER(setJumplineVisible, bool, m_jumplineVisible, jumplineVisibleChanged)
VARNOK_VIEW_SETTER(setNotClosedRectVisible, bool, m_notClosedRectVisible, notClosedRectVisibleChanged)
VARNOK_VIEW_SETTER(setNotClosedRedVisible, bool, m_notClosedRedVisible, notClosedRedVisibleChanged)
VARNOK_VIEW_SETTER(setDragX, double, m_dragX, dragXChanged)
VARNOK_VIEW_SETTER(setDragY, double, m_dragY, dragYChanged)
VARNOK_VIEW_SETTER(setEntitiesCount, int, m_entitiesCount, entitiesCountChanged)
VARNOK_VIEW_SETTER(setSelectedCount, int, m_selectedCount, selectedCountChanged)
VARNOK_VIEW_SETTER(setFlattenCount, int, m_flattenCount, flattenCountChanged)
VARNOK_VIEW_SETTER(setCutRangeColor, const QColor &, m_cutRangeColor, cutRangeColorChanged)
VARNOK_VIEW_SETTER(setStartPointColor, const QColor &, m_startPointColor, startPointColorChanged)
VARNOK_VIEW_SETTER(setOrderColor, const QColor &, m_orderColor, orderColorChanged)
VARNOK_VIEW_SETTER(setJumpLineColor, const QColor &, m_jumpLineColor, jumpLineColorChanged)

#undef VARNOK_VIEW_SETTER

void KDrawingView::setUpdatesHeld(bool held)
{
    if (held) {
        m_holdEnding = false;
        if (change(m_updatesHeld, true))
            emit updatesHeldChanged();
        return;
    }
    if (!m_updatesHeld || m_holdEnding)
        return;
    QQuickWindow *shown = window();
    if (!m_paintHeld || !shown || !shown->isVisible()) {
        endHold();
        return;
    }
    // The held paint now; the views' refresh a turn after its frame.
    m_paintHeld = false;
    m_holdEnding = true;
    auto *once = new QObject(this);
    connect(shown, &QQuickWindow::frameSwapped, once, [this, once] {
        once->deleteLater();
        QTimer::singleShot(TurnDelayMs, this, [this] {
            if (m_holdEnding)
                endHold();
        });
    }, Qt::QueuedConnection);
    // A window that shows no frame (covered, minimised) still ends the hold.
    QTimer::singleShot(HoldEndLimitMs, this, [this, guard = QPointer<QObject>(once)] {
        if (!m_holdEnding)
            return;
        delete guard.data();
        endHold();
    });
    update();
}

void KDrawingView::endHold()
{
    m_holdEnding = false;
    m_paintHeld = false;
    if (change(m_updatesHeld, false))
        emit updatesHeldChanged();
}

QSGNode *KDrawingView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    if (m_updatesHeld && !m_holdEnding && oldNode) {
        m_paintHeld = true;
        return oldNode;
    }
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}

void KDrawingView::setFactor(double factor)
{
    // Painting divides by the factor: a zero, negative or NaN scale is refused.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    m_gesture = false;
    if (change(m_factor, factor)) {
        ++m_viewSerial;
        emit factorChanged();
    }
}

bool KDrawingView::showLayer0StartOrderJLine() const
{
    return SettingAccess::copy(m_showLayer0Mutex, m_showLayer0StartOrderJLine);
}

void KDrawingView::setShowLayer0StartOrderJLine(bool on)
{
    if (SettingAccess::assign(m_showLayer0Mutex, m_showLayer0StartOrderJLine, on))
        emit showLayer0StartOrderJLineChanged();
}

QSet<int> KDrawingView::startPntOrderArrowJLineOmitLayers() const
{
    return SettingAccess::copy(m_omitLayersMutex, m_omitLayers);
}

void KDrawingView::setStartPntOrderArrowJLineOmitLayers(const QSet<int> &layers)
{
    QMutexLocker lock(&m_omitLayersMutex);
    if (m_omitLayers == layers)
        return;
    m_omitLayers = layers;
    quint64 mask = 0;
    for (const int layer : layers) {
        if (layer >= 0 && layer < 64)
            mask |= quint64(1) << layer;
    }
    m_omitMask.store(mask, std::memory_order_release);
    lock.unlock();
    emit startPntOrderArrowJLineOmitLayersChanged();
}

void KDrawingView::repaintView()
{
    update(QRect());
}

void KDrawingView::connectSeams()
{
    static const bool connected = [] {
        KViewPort::setProvider([]() -> KViewPort * { return KDrawingView::instance(); });
        // Emitted on the thread that notifies, as if the canvas had emitted them.
        KNotifyChannel *channel = KNotifyChannel::instance();
        QObject::connect(
            channel, &KNotifyChannel::notifyMessage, channel,
            [](const QString &text) { emit KDrawingView::instance()->notifyMessage(text); }, Qt::DirectConnection);
        QObject::connect(
            channel, &KNotifyChannel::notifyWarning, channel,
            [](const QString &text, int level) { emit KDrawingView::instance()->notifyWarning(text, level); },
            Qt::DirectConnection);
        QObject::connect(
            channel, &KNotifyChannel::notifyUpdate, channel, [] { emit KDrawingView::instance()->notifyUpdate(); },
            Qt::DirectConnection);
        return true;
    }();
    Q_UNUSED(connected);
}

bool KDrawingView::isLayerOmitted(int layer) const
{
    // Every entity's layer is below 64 (the layer bits): asked by each
    // entity painted, on the painting threads at once, without the lock.
    if (layer >= 0 && layer < 64)
        return m_omitMask.load(std::memory_order_acquire) & (quint64(1) << layer);
    QMutexLocker lock(&m_omitLayersMutex);
    return m_omitLayers.contains(layer);
}

void KDrawingView::fitAll()
{
    // The box of a drawing unchanged since the last fit (an open fits on the
    // way and at its end) is not walked for again.
    static const KDocument *fittedDocument = nullptr;
    static quint64 fittedEdits = 0;
    static QRectF fittedBox;
    static bool fittedAny = false;
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    const quint64 edits = KEntity::editCount();
    if (document && document == fittedDocument && edits == fittedEdits) {
        if (fittedAny)
            fitRect(fittedBox);
        return;
    }
    fittedDocument = document;
    fittedEdits = edits;
    fittedAny = false;
    fitEntities([](const KEntity &) { return true; }, &fittedBox, &fittedAny);
}

void KDrawingView::fitSelected()
{
    fitEntities(isEntitySelectable);
}

void KDrawingView::fitCutRange()
{
    const KDeviceConfig *config = KDeviceConfig::instance();
    fitRect(QRectF(QPointF(config->cutRangeLeft(), config->cutRangeBottom()),
                   QPointF(config->cutRangeRight(), config->cutRangeTop()))
                .normalized());
}

void KDrawingView::fitEntities(const std::function<bool(const KEntity &)> &test, QRectF *fitted, bool *found)
{
    // The index's own values: a fit of a large drawing copies no handles.
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document)
        return;
    const KEntityTree &tree = document->entityTree();
    QRectF box = treeBoundingRect(tree, test);
    if (box.isNull()) {
        // The union passes over boxes without extent; when nothing else is
        // left the fit goes to where the points are, not to the origin.
        box = QRectF();
        bool any = false;
        forEachTreeValue(tree, [&](const KTreeValue &v) {
            const KEntity &e = *v.second;
            if (e.type() == KEntity::Custom || !test(e))
                return;
            const QRectF r = e.boundingRect();
            box = any ? QRectF(QPointF(std::min(box.left(), r.left()), std::min(box.top(), r.top())),
                               QPointF(std::max(box.right(), r.right()), std::max(box.bottom(), r.bottom())))
                      : r;
            any = true;
        });
        if (!any)
            return;
    }
    if (fitted && found) {
        *fitted = box;
        *found = true;
    }
    fitRect(box);
}

void KDrawingView::fitRect(const QRectF &rect)
{
    const double w = width();
    const double h = height();
    double s = std::max(w > 0 ? rect.width() / w : 0.0, h > 0 ? rect.height() / h : 0.0) * 1.1;
    // A NaN rectangle would poison the view for good: treat it as empty.
    if (!(s >= 0.01))
        s = 0.01;
    s = std::min(s, 10000.0);
    setFactor(1.0 / s);
    const QPointF c = rect.center();
    if (std::isfinite(c.x()) && std::isfinite(c.y()))
        setOffset(QPointF(w * 0.5 - c.x() * m_factor, c.y() * m_factor + h * 0.5));
    emit notifyUpdate();
}

void KDrawingView::zoomTo(double g, const QPointF &ref)
{
    g = std::min(std::max(g, 0.01), 10000.0);
    const double e = m_factor;
    if (g != e)
        ++m_viewSerial;
    m_factor = g; // observers read the factor on notifyUpdate
    setOffset(QPointF(ref.x() - (ref.x() - m_offset.x()) * g / e, ref.y() + (m_offset.y() - ref.y()) * g / e));
    beginGestureStep();
    emit notifyUpdate();
}

void KDrawingView::zoomIn(const QPointF &ref)
{
    zoomTo(m_factor / 0.7, ref);
}

void KDrawingView::zoomOut(const QPointF &ref)
{
    zoomTo(m_factor * 0.7, ref);
}

void KDrawingView::move(const QPointF &delta)
{
    setOffset(m_offset + delta);
    beginGestureStep();
    emit notifyUpdate();
}

QPointF KDrawingView::worldToScreen(const QPointF &pt) const
{
    return QPointF(pt.x() * m_factor + m_offset.x(), m_offset.y() - pt.y() * m_factor);
}

QPointF KDrawingView::screenToWorld(const QPointF &pt) const
{
    return QPointF((pt.x() - m_offset.x()) / m_factor, (m_offset.y() - pt.y()) / m_factor);
}

void KDrawingView::beginGestureStep()
{
    // Only a kept frame makes a gesture: a quick drawing paints every step.
    if (m_frame.isNull())
        return;
    m_gesture = true;
    m_settle.start();
}

void KDrawingView::settleGesture()
{
    m_gesture = false;
    // A frame the steps left whole at the view of now, with nothing
    // announced since, is what a fresh paint would give.
    const bool whole = !m_frame.isNull() && !m_frameDirty && !m_frameSampled && m_frameFactor == m_factor
        && m_frameOffset == m_offset && m_frameKey == frameKey(screenPixelRatio());
    if (!whole)
        update();
}

void KDrawingView::sendUpdate_slot()
{
}
