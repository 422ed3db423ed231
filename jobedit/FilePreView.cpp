#include "jobedit/FilePreView.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KTreeValue.h"

#include <QPainter>
#include <QPen>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kSampleTolerance = 0.001;
constexpr double kDragThreshold = 0.001;

// a / b for a size over a size; an empty item shows nothing at any scale.
double sizeRatio(double a, double b)
{
    if (b > 0.0)
        return a / b;
    return a > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The layer colours the editor shows; layers past the list are drawn white,
// as the entity model draws them.
class LayerPens
{
public:
    LayerPens()
        : m_colors(KActionDispatch::instance()->layerColor())
    {
    }
    QPen pen(int layer) const
    {
        const QColor color = layer >= 0 && layer < m_colors.size() ? m_colors.at(layer) : QColor(Qt::white);
        QPen p(color, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setCosmetic(true);
        return p;
    }

private:
    QList<QColor> m_colors;
};

// The polyline through an outline's samples, moved; one sample is a point.
void drawSamples(QPainter *painter, const std::vector<QPointF> &points, const QPointF &shift)
{
    if (points.empty())
        return;
    if (points.size() == 1) {
        painter->drawPoint(points.front() + shift);
        return;
    }
    if (shift.isNull()) {
        painter->drawPolyline(points.data(), int(points.size()));
        return;
    }
    QPolygonF moved(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        moved[int(i)] = points[i] + shift;
    painter->drawPolyline(moved);
}

} // namespace

FilePreView::FilePreView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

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
    const std::vector<KTreeValue> hits = KDocumentManager::instance()->entitiesInRect(
        treeBox(-o.x() / f, (o.y() - h) / f, (w - o.x()) / f, o.y() / f));
    if (hits.empty())
        return;

    painter->save();
    painter->setTransform(QTransform(f, 0, 0, -f, o.x(), o.y()), true);
    painter->setBrush(Qt::NoBrush);
    const LayerPens pens;
    const bool dragged = std::abs(m_dragX) > kDragThreshold || std::abs(m_dragY) > kDragThreshold;
    const QPointF drag(m_dragX, m_dragY);
    const size_t count = hits.size();

    if (count <= size_t(kFullDrawLimit)) {
        int penLayer = -1;
        const auto drawOutlines = [&](const KEntityHandle &entity, const QPointF &shift) {
            for (const KEntityHandle &leaf : flattenEntity(entity)) {
                if (leaf->layer() != penLayer) {
                    penLayer = leaf->layer();
                    painter->setPen(pens.pen(penLayer));
                }
                drawSamples(painter, leaf->toPoints(kSampleTolerance), shift);
            }
        };
        for (const KTreeValue &hit : hits)
            if (isEntityLayerVisible(*hit.second))
                drawOutlines(hit.second, QPointF());
        if (dragged)
            for (const KTreeValue &hit : hits)
                if (isEntitySelectable(*hit.second) && isEntityLayerVisible(*hit.second))
                    drawOutlines(hit.second, drag);
    } else {
        // Thinned: one point at every m-th entity's lower left corner.
        const size_t step = count / size_t(kFullDrawLimit);
        int penLayer = -1;
        for (size_t i = 0; i < count; i += step) {
            const KEntity &entity = *hits[i].second;
            if (!isEntityLayerVisible(entity))
                continue;
            if (entity.layer() != penLayer) {
                penLayer = entity.layer();
                painter->setPen(pens.pen(penLayer));
            }
            const QPointF corner(entity.minX(), entity.minY());
            painter->drawPoint(corner);
            if (dragged && isEntitySelectable(entity))
                painter->drawPoint(corner + drag);
        }
    }
    painter->restore();
}
