#include "jobedit/FilePreView.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityTree.h"
#include "settings/KLayerDefaults.h"

#include <QPainter>
#include <QPen>
#include <QQmlEngine>

#include <algorithm>
#include <boost/iterator/function_output_iterator.hpp>
#include <cmath>
#include <limits>
#include <vector>

namespace {

namespace bgi = boost::geometry::index;

// Outlines are sampled with a chord tolerance of 0.001 mm, or of a quarter
// pixel where that is coarser: finer chords light no other pixel.
constexpr double kSampleTolerance = 0.001;
constexpr double kScreenTolerance = 0.25;
constexpr double kDragThreshold = 0.001;
// Samples kept between paints at most (64 MB); a view needing more is
// sampled part by part and not kept.
constexpr size_t kKeptSamples = size_t(4) << 20;

// a / b of two sizes; over an empty item anything is infinitely large.
double sizeRatio(double a, double b)
{
    if (b > 0.0)
        return a / b;
    return a > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The pens and visibility of the 64 layers, taken once per paint. The pens
// have the layer colours the editor shows; layers past its list are drawn
// white, as the entity model draws them.
class LayerStyle
{
public:
    LayerStyle()
    {
        const QList<QColor> colors = KActionDispatch::instance()->layerColor();
        for (int layer = 0; layer < kLayers; ++layer) {
            const QColor color = layer < colors.size() ? colors.at(layer) : QColor(Qt::white);
            m_pens[layer] = QPen(color, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            m_pens[layer].setCosmetic(true);
            m_visible[layer] = isLayerVisible(layer);
        }
    }
    const QPen &pen(int layer) const { return m_pens[layer & KEntity::LayerMask]; }
    // As isEntityLayerVisible.
    bool visible(const KEntity &entity) const { return m_visible[entity.layer()]; }
    bool visible(int layer) const { return m_visible[layer & KEntity::LayerMask]; }

private:
    static constexpr int kLayers = KEntity::LayerMask + 1;
    QPen m_pens[kLayers];
    bool m_visible[kLayers] = {};
};

struct ViewKey
{
    const KDocument *document = nullptr;
    quint64 editCount = 0;
    double tolerance = 0.0;
    double box[4] = {0, 0, 0, 0};

    bool operator==(const ViewKey &o) const
    {
        return document == o.document && editCount == o.editCount && tolerance == o.tolerance &&
               std::equal(std::begin(box), std::end(box), std::begin(o.box));
    }
};

// The entities of the current document whose boxes meet the box, as the
// index's own entities in index order, without copying their handles: a
// fitted job of a million entities is one query per paint. Valid while the
// document is unchanged.
std::vector<const KEntityHandle *> entitiesInView(const KTreeBox &box)
{
    std::vector<const KEntityHandle *> hits;
    const KDocument *document = KDocumentManager::instance()->currentDocument();
    if (!document)
        return hits;
    const KEntityTree &tree = document->entityTree();
    hits.reserve(tree.size());
    tree.query(bgi::intersects(box), boost::make_function_output_iterator(
                                         [&hits](const KTreeValue &v) { hits.push_back(&v.second); }));
    return hits;
}

// The polyline through an outline's samples, moved; one sample is a point.
void drawSamples(QPainter *painter, const QPointF *points, int count, const QPointF &shift)
{
    if (count <= 0)
        return;
    if (count == 1) {
        painter->drawPoint(points[0] + shift);
        return;
    }
    if (shift.isNull()) {
        painter->drawPolyline(points, count);
        return;
    }
    QPolygonF moved(count);
    for (int i = 0; i < count; ++i)
        moved[i] = points[i] + shift;
    painter->drawPolyline(moved);
}

} // namespace

// The outlines of a view's hits, leaf by leaf in drawing order, with what
// painting asks of the entity they belong to.
struct FilePreView::Outlines
{
    struct Leaf
    {
        int begin;      // first sample in points
        int count;      // samples
        quint8 layer;   // the leaf's own layer: its pen
        quint8 owner;   // the hit's layer: visibility and freezing
        bool selected;  // the hit is selected
    };
    ViewKey key;
    std::vector<QPointF> points;
    std::vector<Leaf> leaves;
    // Every hit is in the arrays (else they hold the last part sampled).
    bool complete = false;

    // Samples the hits from index from on until the arrays hold more than
    // budget samples; returns the index after the last hit sampled.
    size_t sample(const std::vector<const KEntityHandle *> &hits, size_t from, double tolerance, size_t budget)
    {
        points.clear();
        leaves.clear();
        const auto addLeaf = [&](const KEntity &leaf, const KEntity &hit) {
            const std::vector<QPointF> samples = leaf.toPoints(tolerance);
            if (samples.empty())
                return;
            leaves.push_back({int(points.size()), int(samples.size()), quint8(leaf.layer()), quint8(hit.layer()),
                              hit.isSelected()});
            points.insert(points.end(), samples.begin(), samples.end());
        };
        // The entities lie scattered in memory, in no order of the index:
        // the next ones are fetched while one is sampled.
        constexpr size_t ahead = 8;
        for (size_t i = from; i < std::min(from + ahead, hits.size()); ++i)
            __builtin_prefetch(hits[i]->data());
        size_t i = from;
        while (i < hits.size() && points.size() <= budget) {
            if (i + ahead < hits.size())
                __builtin_prefetch(hits[i + ahead]->data());
            const KEntity &hit = **hits[i++];
            if (!hit.isContainer()) {
                addLeaf(hit, hit);
                continue;
            }
            for (const KEntityHandle &leaf : flattenEntities(hit.flattenChildren()))
                addLeaf(*leaf, hit);
        }
        return i;
    }
};

FilePreView::FilePreView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

FilePreView::~FilePreView() = default;

FilePreView *FilePreView::instance()
{
    static FilePreView *view = [] {
        auto *v = new FilePreView; // lives until exit, like the dialog that shows it
        QQmlEngine::setObjectOwnership(v, QQmlEngine::CppOwnership);
        return v;
    }();
    return view;
}

void FilePreView::connectSignals()
{
    static const bool connected = [] {
        QObject::connect(KDrawingView::instance(), &KDrawingView::notifyUpdate, instance(), &FilePreView::onUpdate);
        return true;
    }();
    Q_UNUSED(connected);
}

void FilePreView::setFactor(double value)
{
    if (m_factor == value)
        return;
    m_factor = value;
    emit factorChanged();
}

void FilePreView::setOffset(const QPointF &value)
{
    if (m_offset == value)
        return;
    m_offset = value;
    emit offsetChanged();
}

void FilePreView::setDragX(double value)
{
    if (m_dragX == value)
        return;
    m_dragX = value;
    emit dragXChanged();
}

void FilePreView::setDragY(double value)
{
    if (m_dragY == value)
        return;
    m_dragY = value;
    emit dragYChanged();
}

void FilePreView::fitAll()
{
    const QList<KEntityHandle> entities = KDocumentManager::instance()->allEntities();
    if (entities.isEmpty())
        return;
    fitRect(entitiesBoundingRect(entities));
}

void FilePreView::fitRect(QRectF rect)
{
    const double w = width();
    const double h = height();
    const double s = std::clamp(std::max(sizeRatio(rect.width(), w), sizeRatio(rect.height(), h)) * 1.1,
                                kMinScale, kMaxScale);
    const double f = 1.0 / s;
    setFactor(f);
    const QPointF centre = rect.center();
    if (std::isfinite(centre.x()) && std::isfinite(centre.y()))
        setOffset(QPointF(w / 2 - centre.x() * f, centre.y() * f + h / 2));
    QQuickItem::update();
}

void FilePreView::zoomIn(QPointF ref)
{
    zoomAbout(ref, m_factor / 0.7);
}

void FilePreView::zoomOut(QPointF ref)
{
    zoomAbout(ref, m_factor * 0.7);
}

void FilePreView::zoomAbout(const QPointF &ref, double next)
{
    const double f = m_factor;
    const double clamped = std::clamp(next, kMinScale, kMaxScale);
    setFactor(clamped);
    if (f > 0.0 && std::isfinite(f))
        setOffset(ref + (m_offset - ref) * (clamped / f));
    QQuickItem::update();
}

void FilePreView::move(QPointF delta)
{
    setOffset(m_offset + delta);
    QQuickItem::update();
}

void FilePreView::onUpdate()
{
    QQuickItem::update();
}

QPointF FilePreView::worldToScreen(QPointF pt) const
{
    return {m_factor * pt.x() + m_offset.x(), m_offset.y() - m_factor * pt.y()};
}

QPointF FilePreView::screenToWorld(QPointF pt) const
{
    return {(pt.x() - m_offset.x()) / m_factor, (m_offset.y() - pt.y()) / m_factor};
}

void FilePreView::paint(QPainter *painter)
{
    const double f = m_factor;
    if (!painter || !(f > 0.0) || !std::isfinite(f))
        return;
    const double w = width();
    const double h = height();
    const QPointF o = m_offset;
    ViewKey key;
    key.document = KDocumentManager::instance()->currentDocument();
    key.editCount = KEntity::editCount();
    key.tolerance = std::max(kSampleTolerance, kScreenTolerance / f);
    const double box[4] = {-o.x() / f, (o.y() - h) / f, (w - o.x()) / f, o.y() / f};
    std::copy(std::begin(box), std::end(box), std::begin(key.box));
    // Kept outlines need no query: the same document, entities and view
    // give the same hits.
    const bool kept = m_outlines && m_outlines->complete && m_outlines->key == key;
    std::vector<const KEntityHandle *> hits;
    size_t sampled = 0;
    if (!kept) {
        hits = entitiesInView(treeBox(box[0], box[1], box[2], box[3]));
        if (hits.size() <= size_t(kFullDrawLimit)) {
            if (!m_outlines)
                m_outlines = std::make_unique<Outlines>();
            m_outlines->key = key;
            sampled = m_outlines->sample(hits, 0, key.tolerance, kKeptSamples);
            m_outlines->complete = sampled == hits.size();
        } else {
            m_outlines.reset();
        }
    }
    if (!m_outlines && hits.empty())
        return;

    painter->save();
    painter->setTransform(QTransform(f, 0, 0, -f, o.x(), o.y()), true);
    painter->setBrush(Qt::NoBrush);
    const LayerStyle style;
    const bool dragged = std::abs(m_dragX) > kDragThreshold || std::abs(m_dragY) > kDragThreshold;
    const QPointF drag(m_dragX, m_dragY);

    if (m_outlines) {
        Outlines &outlines = *m_outlines;
        int penLayer = -1;
        const auto drawLeaves = [&](bool overlay, const QPointF &shift) {
            for (const Outlines::Leaf &leaf : outlines.leaves) {
                if (!style.visible(leaf.owner) || (overlay && !(leaf.selected && !isLayerFrozen(leaf.owner))))
                    continue;
                if (leaf.layer != penLayer) {
                    penLayer = leaf.layer;
                    painter->setPen(style.pen(penLayer));
                }
                drawSamples(painter, outlines.points.data() + leaf.begin, leaf.count, shift);
            }
        };
        if (outlines.complete) {
            drawLeaves(false, QPointF());
            if (dragged)
                drawLeaves(true, drag);
        } else {
            // More samples than are worth keeping (fine steps over many
            // long outlines): drawn part by part, the overlay sampled
            // again, nothing kept.
            drawLeaves(false, QPointF());
            while (sampled < hits.size()) {
                sampled = outlines.sample(hits, sampled, key.tolerance, kKeptSamples);
                drawLeaves(false, QPointF());
            }
            for (size_t from = 0; dragged && from < hits.size();) {
                from = outlines.sample(hits, from, key.tolerance, kKeptSamples);
                drawLeaves(true, drag);
            }
            m_outlines.reset();
        }
    } else {
        // Thinned: one point at every m-th entity's lower left corner, the
        // points of a layer drawn together.
        const size_t count = hits.size();
        const size_t step = count / size_t(kFullDrawLimit);
        std::vector<std::vector<QPointF>> byLayer(KEntity::LayerMask + 1);
        for (size_t i = 0; i < count; i += step) {
            const KEntity &entity = **hits[i];
            if (!style.visible(entity))
                continue;
            std::vector<QPointF> &points = byLayer[size_t(entity.layer())];
            const QPointF corner(entity.minX(), entity.minY());
            points.push_back(corner);
            if (dragged && isEntitySelectable(entity))
                points.push_back(corner + drag);
        }
        for (size_t layer = 0; layer < byLayer.size(); ++layer) {
            if (byLayer[layer].empty())
                continue;
            painter->setPen(style.pen(int(layer)));
            painter->drawPoints(byLayer[layer].data(), int(byLayer[layer].size()));
        }
    }
    painter->restore();
}
