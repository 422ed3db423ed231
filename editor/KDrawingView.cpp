#include "editor/KDrawingView.h"

#include "common/KNotifyChannel.h"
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
#include <QQmlEngine>
#include <QScreen>
#include <QStaticText>
#include <QTransform>
#include <algorithm>
#include <boost/iterator/function_output_iterator.hpp>
#include <cmath>
#include <functional>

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

// The drawing's box seen in a view of factor f and offset o, w x h pixels.
KTreeBox viewedBox(double f, const QPointF &o, double w, double h)
{
    return treeBox(-o.x() / f, (o.y() - h) / f, (w - o.x()) / f, o.y() / f);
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

class CanvasPainter
{
public:
    CanvasPainter(QPainter *painter, const QTransform &world, const Hits &hits, double factor)
        : m_painter(painter), m_world(world), m_hits(hits), m_factor(factor)
    {
    }

    // Every visible hit through its leaves, the selected bit of each leaf
    // following the entity it belongs to.
    void entities() { entities(0, nullptr, 0); }

    // The hits from first on, until all are painted or, with a clock, its
    // budget is spent; the index of the first left unpainted.
    std::size_t entities(std::size_t first, const QElapsedTimer *clock, qint64 budgetMs)
    {
        for (std::size_t i = first; i < m_hits.size(); ++i) {
            if (clock && (i - first) % 64 == 63 && clock->elapsed() >= budgetMs)
                return i;
            if (i + 4 < m_hits.size())
                __builtin_prefetch(m_hits[i + 4]->data());
            const KEntityHandle &entity = *m_hits[i];
            if (!isEntityLayerVisible(*entity))
                continue;
            const bool selected = isEntitySelectable(*entity);
            if (!entity->isContainer()) {
                entity->setFlag(KEntity::Selected, selected);
                entity->paint(m_painter);
                continue;
            }
            for (const KEntityHandle &leaf : flattenEntity(entity)) {
                leaf->setFlag(KEntity::Selected, selected);
                leaf->paint(m_painter);
            }
        }
        return m_hits.size();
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
    connect(this, &KDrawingView::notifyUpdate, this, [this] { m_sliceStale = true; });
    connect(this, &KDrawingView::updatesHeldChanged, this, [this] { m_sliceStale = true; });
    m_settle.setSingleShot(true);
    m_settle.setInterval(GestureSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &KDrawingView::settleGesture);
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
        drawKeptFrame(painter, r);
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
    const bool keep = m_lastPaintMs >= m_gestureThresholdMs && !key.size.isEmpty();
    if (!keep) {
        m_frame = QImage();
        paintDocument(painter, r);
    } else {
        if (m_frame.size() != key.size)
            m_frame = QImage(key.size, QImage::Format_ARGB32_Premultiplied);
        m_frame.fill(Qt::transparent);
        {
            QPainter framePainter(&m_frame);
            framePainter.setRenderHints(painter->renderHints());
            paintDocument(&framePainter, r);
        }
        // Painting syncs selection bits and renumbers: the key is what it left.
        m_frameKey = frameKey(r);
        m_frameFactor = m_factor;
        m_frameOffset = m_offset;
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(0, 0), m_frame);
        painter->restore();
    }
    m_lastPaintMs = double(clock.nsecsElapsed()) / 1e6;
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
    {
        QPainter slicePainter(&m_slice.image);
        slicePainter.setRenderHints(painter->renderHints());
        m_slice.next = paintHits(&slicePainter, r, m_slice.hits, m_slice.next, &clock);
    }
    const bool done = m_slice.next >= m_slice.hits.size();
    if (done) {
        m_frame = std::move(m_slice.image);
        m_frameKey = frameKey(r);
        m_frameFactor = m_slice.factor;
        m_frameOffset = m_slice.offset;
        // A drawing this large keeps its frames for gestures.
        m_lastPaintMs = std::max(m_lastPaintMs, m_gestureThresholdMs);
        m_slice = Slice();
    } else {
        m_slice.key = frameKey(r);
    }
    if (done || !m_slice.showKept) {
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(0, 0), done ? m_frame : m_slice.image);
        painter->restore();
    } else {
        drawKeptFrame(painter, r);
    }
    if (!done)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void KDrawingView::paintDocument(QPainter *painter, double r)
{
    const Hits hits =
        queryHits(KDocumentManager::instance()->currentDocument(), viewedBox(m_factor, m_offset, width(), height()));
    paintHits(painter, r, hits, 0, nullptr);
}

std::size_t KDrawingView::paintHits(QPainter *painter, double r, const Hits &hits, std::size_t first,
                                    const QElapsedTimer *clock)
{
    KDocumentManager *manager = KDocumentManager::instance();
    const double f = m_factor;
    const QPointF o = m_offset;
    const QTransform world(f * r, 0, 0, -f * r, o.x() * r, o.y() * r);

    painter->save();
    painter->setTransform(world);
    CanvasPainter canvas(painter, world, hits, f);
    const QPointF drag(m_dragX, m_dragY);
    const bool dragging = std::abs(drag.x()) > 0.001 || std::abs(drag.y()) > 0.001;
    if (hits.size() <= FullPaintLimit) {
        const std::size_t next = canvas.entities(first, clock, m_sliceMs);
        if (next < hits.size()) {
            painter->restore();
            return next;
        }
        if (dragging)
            canvas.dragPreview(drag);
        const QSet<int> omit = startPntOrderArrowJLineOmitLayers();
        // Order numbers and jump lines show the processing order as the
        // document will hand it out: renumbered, gaps closed.
        KDocument *document = manager->currentDocument();
        if ((m_orderVisible || m_jumplineVisible) && document
            && (m_numbered.document != document || m_numbered.editCount != KEntity::editCount())) {
            document->renumber();
            m_numbered = {document, KEntity::editCount()};
        }
        if (m_orderVisible)
            canvas.orderNumbers(omit, m_orderColor);
        if (m_startPointVisible)
            canvas.startPoints(omit, m_startPointColor);
        if (m_jumplineVisible)
            canvas.jumpLines(omit, m_jumpLineColor);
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
    // selection box) gets a turn of the event loop of its own.
    if (clock)
        QMetaObject::invokeMethod(this, setCounts, Qt::QueuedConnection);
    else
        setCounts();
    return hits.size();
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
    if (change(m_offset, offset))
        emit offsetChanged();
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
    if (change(m_updatesHeld, held))
        emit updatesHeldChanged();
}

void KDrawingView::setFactor(double factor)
{
    // Painting divides by the factor: a zero, negative or NaN scale is refused.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    m_gesture = false;
    if (change(m_factor, factor))
        emit factorChanged();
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
    if (SettingAccess::assign(m_omitLayersMutex, m_omitLayers, layers))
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
    update();
}

void KDrawingView::sendUpdate_slot()
{
}
