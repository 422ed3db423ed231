/*
 * Reads a platform's cutting range as a rectangle, finds the first position that leaves it and
 * writes the range as text. Nothing is stored between calls, so a changed parameter counts from
 * the next platformRange() on.
 */
#include "vision/CalibrationTravel.h"

#include "machineparams/PlatformSettingParameter.h"

#include <cmath>

namespace {

constexpr double kRoundingMM = 0.001;

} // namespace

QRectF CalibrationTravel::platformRange(int platform)
{
    const PlatformSettingParameter *p = PlatformSettingParameter::instance();
    const bool second = platform == 2;
    const double left = second ? p->cutRangeLeft2() : p->cutRangeLeft();
    const double right = second ? p->cutRangeRight2() : p->cutRangeRight();
    const double bottom = second ? p->cutRangeBottom2() : p->cutRangeBottom();
    const double top = second ? p->cutRangeTop2() : p->cutRangeTop();
    // The machine's y grows upwards, so its bottom limit becomes QRectF's top(), the smaller y.
    // normalized() orders limits entered the wrong way round, which the comparisons in
    // firstOutside rely on.
    return QRectF(QPointF(left, bottom), QPointF(right, top)).normalized();
}

int CalibrationTravel::firstOutside(const QVector<QPointF> &positions, const QRectF &range)
{
    for (int i = 0; i < positions.size(); ++i) {
        const QPointF &p = positions[i];
        // With a right limit of 300, x = 300.0005 still passes and 300.002 does not.
        const bool inside = std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= range.left() - kRoundingMM
                            && p.x() <= range.right() + kRoundingMM && p.y() >= range.top() - kRoundingMM
                            && p.y() <= range.bottom() + kRoundingMM;
        if (!inside)
            return i;
    }
    return -1;
}

QString CalibrationTravel::rangeText(const QRectF &range)
{
    return QString::asprintf("X[%.3f, %.3f] Y[%.3f, %.3f]", range.left(), range.right(), range.top(),
                             range.bottom());
}
