#pragma once

#include "vision/PointTemplateSearch.h"

#include "HSDrawing.h"

#include <QPolygon>

#include <opencv2/core.hpp>

#include <vector>

// Camera frames of marks for the tests of the vision view's own search: a
// plate of grey 40 with marks of 220, a camera's blur and noise, the cross and
// the L the recognisers look for.
namespace MarkFrames {

constexpr int W = 1280, H = 960;
constexpr int kBackground = 40, kMark = 220;

inline cv::Mat frame(int width = W, int height = H)
{
    return cv::Mat(height, width, CV_8U, cv::Scalar(kBackground));
}

// What a camera adds: a blur of sigma 1 and Gaussian noise of sigma 8.
inline cv::Mat roughen(cv::Mat image, uint64 seed)
{
    cv::RNG rng(seed);
    HSDrawing::roughen(image, rng);
    return image;
}

// Two bars of size x width, turned about their common centre.
inline void cross(cv::Mat &image, double cx, double cy, double size, double width, double degrees)
{
    HSDrawing::polygon(image, HSDrawing::turned(HSDrawing::box(cx, cy, size, width), cx, cy, degrees), kMark);
    HSDrawing::polygon(image, HSDrawing::turned(HSDrawing::box(cx, cy, width, size), cx, cy, degrees), kMark);
}

// An L of two 120 x 24 arms whose outer corner is (x, y).
inline std::vector<cv::Point2d> lShape(double x, double y)
{
    return {{x, y}, {x + 120, y}, {x + 120, y + 24}, {x + 24, y + 24}, {x + 24, y + 120}, {x, y + 120}};
}

// The stored model of the L: its outline as the search sees it in a clean
// picture, then its outer corner as the origin.
inline QPolygon lModel()
{
    cv::Mat picture = frame(300, 300);
    HSDrawing::polygon(picture, lShape(100, 100), kMark);
    PointTemplateSearch::binarise(picture);
    const PointTemplateSearch::Contours contours = PointTemplateSearch::windowContours(picture);
    QPolygon polygon;
    if (contours.size() != 1)
        return polygon;
    for (const cv::Point &p : contours.front())
        polygon << QPoint(p.x, p.y);
    polygon << QPoint(100, 100);
    return polygon;
}

} // namespace MarkFrames
