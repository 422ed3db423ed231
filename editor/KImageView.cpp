#include "editor/KImageView.h"

#include <QPainter>
#include <QPen>
#include <QtGlobal>
#include <cmath>

namespace {
// Cut towards zero; a centre far outside any screen stays within int.
int truncated(double v)
{
    return int(std::trunc(qBound(-1e9, v, 1e9)));
}
} // namespace

KImageView::KImageView(QQuickItem *parent)
    : KPaintedLayer(parent)
{
}

bool KImageView::targetMeetsItem() const
{
    return m_rect.intersects(boundingRect());
}

void KImageView::drawImage(const QRectF &rect, const QImage &img)
{
    m_rect = rect;
    if (targetMeetsItem())
        m_image = img;
    update();
}

void KImageView::paint(QPainter *painter)
{
    if (!painter || !targetMeetsItem())
        return;
    painter->drawImage(m_rect, m_image);
    const QPointF c = m_rect.center();
    // Whole pixels, cut towards zero, as the operator's crosshair has always sat.
    const int x = truncated(c.x());
    const int y = truncated(c.y());
    painter->setPen(QPen(QColor(0xff, 0x00, 0xff)));
    painter->drawLine(x - 10, y, x + 10, y);
    painter->drawLine(x, y - 10, x, y + 10);
}
