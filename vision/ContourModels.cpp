/*
 * Draws circles and crosses into small one-channel pictures and reads their lit pixels or outline
 * back as polygons, and turns the contours of a camera image into polygons in millimetres. Sizes
 * that cannot be drawn give an empty polygon, which a caller has to expect. The only state kept is
 * the two counters, atomic so that threads drawing numbers at once get different ones.
 */
#include "vision/ContourModels.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// trunc(pixelsPerMM * size) as a pixel count; -1 for what is no count of
// pixels a model can have (not finite, negative, too large).
int modelPixels(double pixelsPerMM, double size)
{
    // 12.5 pixels per mm times 3.3 mm is 41.25 and gives 41. The range is tested before the
    // conversion, since NaN or a value too large for int has no defined result.
    const double v = std::trunc(pixelsPerMM * size);
    if (!std::isfinite(v) || v < 0 || v > ContourModels::kMaxSide)
        return -1;
    return int(v);
}

cv::Point pictureCentre(const cv::Mat &picture)
{
    // Halves round to the even neighbour in the default rounding mode: a width of 25 gives 12, one
    // of 27 gives 14.
    return cv::Point(int(std::rint(picture.cols * 0.5)), int(std::rint(picture.rows * 0.5)));
}

std::atomic<int> circleCounter{1};
std::atomic<int> crossCounter{1};

} // namespace

QPolygon ContourModels::circle(double pixelsPerMM, double diameter, double innerDiameter)
{
    const int b = modelPixels(pixelsPerMM, diameter);
    if (b < 10)
        return {};
    const int c = modelPixels(pixelsPerMM, innerDiameter);
    // The two extra pixels keep the outline inside the picture: b = 100 gives centre 51 and radius
    // 50, reaching from 1 to 101 in a square of 102.
    cv::Mat picture = cv::Mat::zeros(b + 2, b + 2, CV_8U);
    const cv::Point centre = pictureCentre(picture);
    cv::circle(picture, centre, int(std::rint(b * 0.5)), cv::Scalar(255), 1, cv::LINE_8);
    if (c > 0 && c < b)
        cv::circle(picture, centre, int(std::rint(c * 0.5)), cv::Scalar(255), 1, cv::LINE_8);
    std::vector<cv::Point> pixels;
    cv::findNonZero(picture, pixels);
    QPolygon polygon;
    polygon.reserve(int(pixels.size()) + 1);
    for (const cv::Point &p : pixels)
        polygon << QPoint(p.x, p.y);
    polygon << QPoint(centre.x, centre.y);
    return polygon;
}

QPolygon ContourModels::cross(double pixelsPerMM, double crossSize, double lineWidth)
{
    const int b = modelPixels(pixelsPerMM, crossSize);
    if (b < 10)
        return {};
    const int c = modelPixels(pixelsPerMM, lineWidth);
    if (!(c > 1 && c < b))
        return {};
    cv::Mat picture = cv::Mat::zeros(b, b, CV_8U);
    const cv::Point centre = pictureCentre(picture);
    cv::drawMarker(picture, centre, cv::Scalar(255), cv::MARKER_CROSS, b, c, cv::LINE_8);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(picture, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty())
        return {};
    QPolygon polygon;
    // The cross is one connected shape, so its single outer contour is the front one. For b = 100
    // the points from 2 to 97 in both directions are kept, which drops the ends of the bars.
    for (const cv::Point &p : contours.front())
        if (p.x > 1 && p.x < b - 2 && p.y > 1 && p.y < b - 2)
            polygon << QPoint(p.x, p.y);
    polygon << QPoint(centre.x, centre.y);
    return polygon;
}

int ContourModels::nextCircleNumber()
{
    return circleCounter.fetch_add(1);
}

int ContourModels::nextCrossNumber()
{
    return crossCounter.fetch_add(1);
}

QList<QPolygonF> ContourModels::drawingPolygons(const cv::Mat &image, double pixelsPerMM, const QRectF &drawing)
{
    QList<QPolygonF> polygons;
    if (image.empty() || !(pixelsPerMM > 0) || !std::isfinite(pixelsPerMM))
        return polygons;
    cv::Mat grey;
    if (image.channels() == 1)
        image.convertTo(grey, CV_8U);
    else
        cv::cvtColor(image, grey, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    cv::blur(grey, grey, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_DEFAULT);
    // With THRESH_OTSU OpenCV picks the threshold from the histogram and ignores the 0 given; the
    // blur before it keeps single noisy pixels from becoming contours.
    cv::threshold(grey, grey, 0, 255, cv::THRESH_OTSU);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(grey, contours, cv::RETR_LIST, cv::CHAIN_APPROX_TC89_KCOS);
    const double right = drawing.x() + drawing.width();
    const double bottom = drawing.y() + drawing.height();
    for (const std::vector<cv::Point> &contour : contours) {
        if (contour.size() < 2)
            continue;
        QPolygonF polygon;
        polygon.reserve(int(contour.size()));
        // Image rows count downwards, so y is taken from the lower edge: at 10 pixels per mm, row
        // 80 of 100 lies 2 mm up, plus the drawing's largest y and the gap of 1 mm.
        for (const cv::Point &p : contour)
            polygon << QPointF(p.x / pixelsPerMM + right + 1, (grey.rows - p.y) / pixelsPerMM + bottom + 1);
        polygons << polygon;
    }
    return polygons;
}
