#pragma once

#include <QList>
#include <QPolygon>
#include <QPolygonF>
#include <QRectF>

#include <opencv2/core/mat.hpp>

// The standard contour models (a circle or ring, a cross) drawn at the
// camera's scale, and the contours of a camera image as polygons of the
// drawing. A model polygon holds its outline pixels with its centre last.
class ContourModels
{
public:
    // The largest model side in pixels; a larger one (a mistyped scale or
    // size) generates nothing rather than a picture of gigabytes.
    static constexpr int kMaxSide = 8192;

    // The pixels of a circle of b = trunc(pixelsPerMM * diameter) pixels and,
    // when 0 < c < b for c = trunc(pixelsPerMM * innerDiameter), of an inner
    // one, in row-major order within a (b + 2)-pixel square; empty for b < 10.
    static QPolygon circle(double pixelsPerMM, double diameter, double innerDiameter);
    // The outline of a cross of b pixels and bars of c pixels, less its
    // points at the picture's border; empty unless b >= 10 and 1 < c < b.
    static QPolygon cross(double pixelsPerMM, double crossSize, double lineWidth);

    // The numbers of the next generated circle and cross: from 1 in each
    // process, one per generated contour whether or not it was stored.
    static int nextCircleNumber();
    static int nextCrossNumber();

    // The contours of a grey image (blurred, Otsu threshold, every contour
    // of two points or more) in mm, y up, placed 1 mm beyond the largest x
    // and y of the drawing's bounds. Empty for an empty image or a scale
    // that is not positive.
    static QList<QPolygonF> drawingPolygons(const cv::Mat &image, double pixelsPerMM, const QRectF &drawing);
};
