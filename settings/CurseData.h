#pragma once

#include <QList>
#include <QPointF>

// One power-over-speed or frequency-over-speed curve of a layer: the point the
// editor selects, absolute or percent display, how the curve runs between its
// points (0 steps, 1 straight lines, 2 spline), and the control points in
// normalised coordinates (1.0 is 100 % of the layer's reference value).
struct CurseData
{
    int currentIndex = 1;
    bool isAbsShow = false;
    int showType = 2;
    QList<QPointF> points{QPointF(0.2, 0.2), QPointF(0.8, 0.8)};

    bool operator==(const CurseData &o) const
    {
        return currentIndex == o.currentIndex && isAbsShow == o.isAbsShow && showType == o.showType
               && points == o.points;
    }
    bool operator!=(const CurseData &o) const { return !(*this == o); }
};
