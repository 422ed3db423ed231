#pragma once

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <vector>

// Test pictures for the pattern-locator kit: 8-bit grey QImages drawn with
// OpenCV, anti-aliased, at sub-pixel positions.
namespace HSDrawing {

constexpr int kShift = 8;
constexpr int kSuper = 8; // supersampling: OpenCV's own anti-aliased fill is about half a pixel wide

inline cv::Mat mat(QImage &image)
{
    return cv::Mat(image.height(), image.width(), CV_8U, image.bits(), size_t(image.bytesPerLine()));
}

inline QImage blank(int width, int height, int background = 0)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(QColor(background, background, background));
    return image;
}

// Fills what draw paints (into a mask kSuper times finer, points through
// the given mapping, sub-pixel through shift) with value, each pixel by its
// covered share; bounds in picture pixels.
inline void fill(QImage &image, cv::Rect bounds, int value,
                 const std::function<void(cv::Mat &, const std::function<cv::Point(double, double)> &)> &draw)
{
    bounds &= cv::Rect(0, 0, image.width(), image.height());
    if (bounds.empty())
        return;
    cv::Mat big(bounds.height * kSuper, bounds.width * kSuper, CV_8U, cv::Scalar(0));
    const auto map = [&](double x, double y) {
        // Pixel centres lie at whole coordinates in both pictures.
        const double bx = (x - bounds.x + 0.5) * kSuper - 0.5, by = (y - bounds.y + 0.5) * kSuper - 0.5;
        return cv::Point(int(std::lround(bx * (1 << kShift))), int(std::lround(by * (1 << kShift))));
    };
    draw(big, map);
    cv::Mat coverage;
    cv::resize(big, coverage, bounds.size(), 0, 0, cv::INTER_AREA);
    cv::Mat target = mat(image)(bounds);
    for (int y = 0; y < bounds.height; ++y) {
        for (int x = 0; x < bounds.width; ++x) {
            const double c = coverage.at<uchar>(y, x) / 255.0;
            uchar &p = target.at<uchar>(y, x);
            p = cv::saturate_cast<uchar>(p * (1 - c) + value * c);
        }
    }
}

inline void disc(QImage &image, double cx, double cy, double r, int value)
{
    const cv::Rect bounds(int(cx - r) - 2, int(cy - r) - 2, int(2 * r) + 5, int(2 * r) + 5);
    fill(image, bounds, value, [&](cv::Mat &big, const auto &map) {
        cv::circle(big, map(cx, cy), int(std::lround(r * kSuper * (1 << kShift))), cv::Scalar(255), cv::FILLED,
                   cv::LINE_8, kShift);
    });
}

inline void polygon(QImage &image, const std::vector<cv::Point2d> &points, int value)
{
    const cv::Rect bounds = cv::boundingRect(std::vector<cv::Point2f>(points.begin(), points.end()));
    fill(image, cv::Rect(bounds.x - 2, bounds.y - 2, bounds.width + 5, bounds.height + 5), value,
         [&](cv::Mat &big, const auto &map) {
             std::vector<cv::Point> p;
             for (const cv::Point2d &q : points)
                 p.push_back(map(q.x, q.y));
             cv::fillPoly(big, std::vector<std::vector<cv::Point>>{p}, cv::Scalar(255), cv::LINE_8, kShift);
         });
}

// The corners of a w x h rectangle centred at (cx, cy), turned by degrees
// counter-clockwise as shown (y down).
inline std::vector<cv::Point2d> box(double cx, double cy, double w, double h, double degrees = 0)
{
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    std::vector<cv::Point2d> out;
    for (const auto &d : {cv::Point2d(-w / 2, -h / 2), cv::Point2d(w / 2, -h / 2), cv::Point2d(w / 2, h / 2),
                          cv::Point2d(-w / 2, h / 2)})
        out.emplace_back(cx + d.x * c + d.y * s, cy - d.x * s + d.y * c);
    return out;
}

inline void rect(QImage &image, double x1, double y1, double x2, double y2, int value)
{
    polygon(image, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, value);
}

} // namespace HSDrawing
