#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

// Where the calibrations may send the platform: the cutting range of the
// platform's device parameters, in machine millimetres (x from left to right,
// y from bottom to top). A calibration checks every position it will command
// against it before it starts, so a grid that leaves the travel is refused
// with its cause instead of ending on a limit switch.
class CalibrationTravel
{
public:
    // The range of platform 1 or 2 (any other number: platform 1).
    static QRectF platformRange(int platform);
    // The first position outside the range (a millimetre's thousandth is
    // allowed for rounding), or -1 when all lie inside. A position that is
    // not finite lies outside.
    static int firstOutside(const QVector<QPointF> &positions, const QRectF &range);
    // "X[left, right] Y[bottom, top]" with three decimals.
    static QString rangeText(const QRectF &range);
};
