#pragma once

#include <QColor>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <vector>

// Pictures for the pattern-locator kit's tests and benchmark: shapes drawn
// with OpenCV at sub-pixel positions (through shift), anti-aliased by
// supersampling (OpenCV's own anti-aliased fill is about half a pixel wide),
// into 8-bit grey QImages or cv::Mats.
namespace HSDrawing {

constexpr int kShift = 8;
constexpr int kSuper = 8;

inline cv::Mat mat(QImage &image)
{
    return cv::Mat(image.height(), image.width(), CV_8U, image.bits(), size_t(image.bytesPerLine()));
}

// Where the drawing calls paint: a QImage's pixels or a cv::Mat's.
struct Canvas
{
    cv::Mat m;
    Canvas(QImage &image) : m(mat(image)) {}
    Canvas(cv::Mat &image) : m(image) {}
};

inline QImage blank(int width, int height, int background = 0)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(QColor(background, background, background));
    return image;
}

// Fills what draw paints (into a mask kSuper times finer, points through
// the given mapping) with value, each pixel by its covered share; bounds in
// picture pixels.
inline void fill(Canvas canvas, cv::Rect bounds, int value,
                 const std::function<void(cv::Mat &, const std::function<cv::Point(double, double)> &)> &draw)
{
    bounds &= cv::Rect(0, 0, canvas.m.cols, canvas.m.rows);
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
    cv::Mat target = canvas.m(bounds);
    for (int y = 0; y < bounds.height; ++y) {
        for (int x = 0; x < bounds.width; ++x) {
            const double c = coverage.at<uchar>(y, x) / 255.0;
            uchar &p = target.at<uchar>(y, x);
            p = cv::saturate_cast<uchar>(p * (1 - c) + value * c);
        }
    }
}

inline void disc(Canvas canvas, double cx, double cy, double r, int value)
{
    const cv::Rect bounds(int(cx - r) - 2, int(cy - r) - 2, int(2 * r) + 5, int(2 * r) + 5);
    fill(canvas, bounds, value, [&](cv::Mat &big, const auto &map) {
        cv::circle(big, map(cx, cy), int(std::lround(r * kSuper * (1 << kShift))), cv::Scalar(255), cv::FILLED,
                   cv::LINE_8, kShift);
    });
}

inline void polygon(Canvas canvas, const std::vector<cv::Point2d> &points, int value)
{
    const cv::Rect bounds = cv::boundingRect(std::vector<cv::Point2f>(points.begin(), points.end()));
    fill(canvas, cv::Rect(bounds.x - 2, bounds.y - 2, bounds.width + 5, bounds.height + 5), value,
         [&](cv::Mat &big, const auto &map) {
             std::vector<cv::Point> p;
             for (const cv::Point2d &q : points)
                 p.push_back(map(q.x, q.y));
             cv::fillPoly(big, std::vector<std::vector<cv::Point>>{p}, cv::Scalar(255), cv::LINE_8, kShift);
         });
}

inline void rect(Canvas canvas, double x1, double y1, double x2, double y2, int value)
{
    polygon(canvas, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, value);
}

// The corners of a w x h rectangle centred at (cx, cy).
inline std::vector<cv::Point2d> box(double cx, double cy, double w, double h)
{
    return {{cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}, {cx - w / 2, cy + h / 2}};
}

// Points turned counter-clockwise as shown and scaled about (cx, cy), by
// OpenCV's own rotation matrix.
inline std::vector<cv::Point2d> turned(const std::vector<cv::Point2d> &points, double cx, double cy, double degrees,
                                       double scale = 1)
{
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(cx), float(cy)), degrees, scale);
    std::vector<cv::Point2d> out;
    for (const cv::Point2d &p : points)
        out.emplace_back(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2),
                         m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2));
    return out;
}

// A cross of two bars of 160 x 12 px.
inline void cross(Canvas canvas, double cx, double cy, double degrees, double scale = 1, int value = 255)
{
    polygon(canvas, turned(box(cx, cy, 160, 12), cx, cy, degrees, scale), value);
    polygon(canvas, turned(box(cx, cy, 12, 160), cx, cy, degrees, scale), value);
}

// A part outline: a rounded rectangle of 240 x 140 (corner radius 20) with a
// hole of radius 25 at 60 px right of its centre, turned and scaled about
// its centre.
inline void part(Canvas canvas, double cx, double cy, double degrees, double scale, int value = 255,
                 int background = 0)
{
    std::vector<cv::Point2d> outline;
    const double hw = 120, hh = 70, r = 20;
    const cv::Point2d centres[4] = {{hw - r, -hh + r}, {-hw + r, -hh + r}, {-hw + r, hh - r}, {hw - r, hh - r}};
    for (int q = 0; q < 4; ++q) {
        for (int k = 0; k <= 12; ++k) {
            const double a = (q * 90 + k * 7.5) * M_PI / 180;
            outline.emplace_back(cx + centres[q].x + r * std::cos(a), cy + centres[q].y - r * std::sin(a));
        }
    }
    polygon(canvas, turned(outline, cx, cy, degrees, scale), value);
    const cv::Point2d hole = turned({{cx + 60, cy}}, cx, cy, degrees, scale)[0];
    disc(canvas, hole.x, hole.y, 25 * scale, background);
}

// What a camera adds: a Gaussian blur and Gaussian noise, in place.
inline void roughen(cv::Mat &image, cv::RNG &rng, double blur = 1.0, double sigma = 8)
{
    cv::GaussianBlur(image, image, cv::Size(0, 0), blur);
    cv::Mat noise(image.size(), CV_32F), f;
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    image.convertTo(f, CV_32F);
    f += noise;
    f.convertTo(image, CV_8U);
}

// Boxes and triangles of 20 to 70 pixels placed at least clearance away from
// every mark and 60 pixels inside the picture.
inline void distractors(cv::Mat &image, cv::RNG &rng, int count, const std::vector<cv::Point2d> &marks,
                        double clearance, int value)
{
    for (int placed = 0; placed < count;) {
        const double x = rng.uniform(60.0, image.cols - 60.0), y = rng.uniform(60.0, image.rows - 60.0);
        bool near = false;
        for (const cv::Point2d &m : marks)
            near = near || std::hypot(m.x - x, m.y - y) < clearance;
        if (near)
            continue;
        const double w = rng.uniform(20.0, 70.0), h = rng.uniform(20.0, 70.0);
        if (placed % 2)
            polygon(image, box(x, y, w, h), value);
        else
            polygon(image, {{x, y - h / 2}, {x + w / 2, y + h / 2}, {x - w / 2, y + h / 2}}, value);
        ++placed;
    }
}

} // namespace HSDrawing
