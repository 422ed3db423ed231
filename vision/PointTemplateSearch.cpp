/*
 * Finds a mark in a grey picture by laying a template's points over the distance image of the
 * picture's contours. Each find method sizes its search in pixels, copies a centred window under
 * the caller's lock, and then binarises it, traces its contours and matches without the lock. A
 * coarse search picks a placement, a refinement shifts it, and the match counts when the distances
 * under the template are even enough, not necessarily zero. The window, edge and distance buffers
 * and the last circle and cross templates stay in members between calls, so calls on one object
 * must not overlap.
 */
#include "vision/PointTemplateSearch.h"

#include <QMutex>
#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

namespace {

// Stored contours beyond this cannot come from a picture; it keeps every
// offset sum well inside int.
constexpr int kCoordinateLimit = 1 << 24;

// The least difference of the mean grey levels of Otsu's two classes in a
// window that shows a mark: the noise of a camera stays far below it (about
// 2 levels for a sigma of 8 after the blur), a printed mark far above.
constexpr double kMinimumContrast = 10;

// trunc(value) as a size; -1 for what is not a number, capped at INT_MAX.
int truncSize(double value)
{
    // Written as a negated comparison so that NaN fails it too; -0.5 passes and truncates to 0.
    if (!(value > -1))
        return -1;
    // Casting a double beyond int's range is undefined, so the cap has to come before the cast.
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

// Truncates towards zero. The limit of 1e9 lets a left edge plus a width, at most 2e9, still fit
// an int when rectangles are intersected.
int truncCoordinate(double value)
{
    // NaN and infinity become 0, which as a width or height makes searchWindow return an empty
    // window.
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, -1e9, 1e9));
}

bool inside(const cv::Mat &distance, cv::Point q)
{
    // A negative coordinate turns into a huge unsigned number, so one comparison per axis checks
    // both ends.
    return unsigned(q.x) < unsigned(distance.cols) && unsigned(q.y) < unsigned(distance.rows);
}

float at(const cv::Mat &distance, cv::Point q)
{
    // No bounds check: the caller must have passed q through inside() first, and the image must
    // hold floats.
    return distance.ptr<float>(q.y)[q.x];
}

// Turns of the points about the centre, -8 to +8 degrees, rounded.
std::vector<std::vector<cv::Point>> turns(const std::vector<cv::Point> &points, cv::Point2f centre)
{
    // Every list keeps the order of the input points, so a shuffle done beforehand holds for all
    // turns. The centre itself stays put, which lets one reference point serve every angle.
    std::vector<std::vector<cv::Point>> lists(PointTemplateSearch::kTurns);
    for (int i = 0; i < PointTemplateSearch::kTurns; ++i) {
        const cv::Mat m = cv::getRotationMatrix2D(centre, PointTemplateSearch::turnAngle(i), 1.0);
        cv::transform(points, lists[size_t(i)], m);
    }
    return lists;
}

// The window of the image into the buffer, under the lock when there is one.
bool copyWindow(const cv::Mat &image, double rangeW, double rangeH, QMutex *imageMutex, cv::Mat &into, cv::Rect &area)
{
    // A null mutex is accepted and locks nothing. The lock covers the checks as well as the copy,
    // so size and pixels belong to the same picture.
    QMutexLocker lock(imageMutex);
    if (image.empty() || image.type() != CV_8UC1 || image.dims != 2)
        return false;
    area = PointTemplateSearch::searchWindow(image.size(), rangeW, rangeH);
    if (area.empty())
        return false;
    // A real copy, because binarise later overwrites the window in place; the buffer is reused
    // while the window size stays the same.
    image(area).copyTo(into);
    return true;
}

// The distance image into the buffers; false when no contour pixel is left.
bool distanceInto(cv::Size size, const PointTemplateSearch::Contours &contours, bool borderEdges, cv::Mat &edges,
                  cv::Mat &distance)
{
    // The distance transform measures to the nearest zero pixel, so the background is 1 and the
    // contours are drawn as 0.
    edges.create(size, CV_8U);
    edges.setTo(cv::Scalar(1));
    cv::drawContours(edges, contours, -1, cv::Scalar(0), 1, cv::LINE_8, cv::noArray(), INT_MAX);
    // Without border edges, a frame three pixels thick, centred on the outermost pixels, wipes
    // contour parts in the two outer rows and columns, such as those where a bright area is cut
    // off by the window.
    if (!borderEdges)
        cv::rectangle(edges, cv::Rect(0, 0, size.width, size.height), cv::Scalar(1), 3, cv::LINE_8);
    // With no edge left every pixel would hold the same far distance, and
    // any placement would look perfectly even.
    if (cv::countNonZero(edges) == int(edges.total()))
        return false;
    cv::distanceTransform(edges, distance, cv::DIST_L2, 3, CV_32F);
    return true;
}

} // namespace

// The centred part of the image: 1000 x 800 with ranges 0.5 and 0.25 gives x 250, y 300, width
// 500, height 200. A range of 1.5 gives x -250 and width 1500, which the intersection cuts back to
// the full width.
cv::Rect PointTemplateSearch::searchWindow(cv::Size image, double rangeW, double rangeH)
{
    const cv::Rect window(truncCoordinate((1 - rangeW) * image.width * 0.5),
                          truncCoordinate((1 - rangeH) * image.height * 0.5), truncCoordinate(image.width * rangeW),
                          truncCoordinate(image.height * rangeH));
    if (window.width <= 0 || window.height <= 0)
        return {};
    return window & cv::Rect(0, 0, image.width, image.height);
}

// Takes the same copy as the find methods, but into a matrix of its own, so the member buffers
// stay untouched. On failure the result is empty and *window is not written.
cv::Mat PointTemplateSearch::cloneWindow(const cv::Mat &image, double rangeW, double rangeH, QMutex *imageMutex,
                                         cv::Rect *window)
{
    cv::Mat copy;
    cv::Rect area;
    if (!copyWindow(image, rangeW, rangeH, imageMutex, copy, area))
        return {};
    if (window)
        *window = area;
    return copy;
}

void PointTemplateSearch::binarise(cv::Mat &window)
{
    cv::blur(window, window, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    cv::Mat histogram;
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float *ranges[] = {range};
    // Must run after the blur and before the threshold: it needs the smoothed grey levels, which
    // the in-place threshold replaces with 0 and 255.
    cv::calcHist(&window, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
    const double level = cv::threshold(window, window, 0, 255, cv::THRESH_OTSU);
    // Pixel count and grey sum of each class, for their means. Means of 80 and 88 differ by 8,
    // less than kMinimumContrast, so the window turns black and no contours are found in it.
    double count[2] = {0, 0}, sum[2] = {0, 0};
    for (int value = 0; value < 256; ++value) {
        // The same split as the threshold above: only values greater than the level became 255.
        const int side = value > level ? 1 : 0;
        const double n = histogram.at<float>(value);
        count[side] += n;
        sum[side] += n * value;
    }
    // Otsu splits any picture in two, a plate of mere camera noise too: its
    // speckle outlines would fit any template about evenly.
    if (count[0] == 0 || count[1] == 0 || sum[1] / count[1] - sum[0] / count[0] < kMinimumContrast)
        window.setTo(cv::Scalar(0));
}

PointTemplateSearch::Contours PointTemplateSearch::windowContours(const cv::Mat &binary)
{
    Contours contours;
    // Keeps the outlines of holes as well as outer ones, and every pixel of each, since the coarse
    // search tries each contour pixel as an anchor.
    cv::findContours(binary, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
    return contours;
}

cv::Mat PointTemplateSearch::distanceImage(cv::Size size, const Contours &contours, bool borderEdges)
{
    cv::Mat edges, distance;
    if (!distanceInto(size, contours, borderEdges, edges, distance))
        return {};
    return distance;
}

// Sum of squared deviations of the distances from their mean, so an outline evenly larger or
// smaller than the template still scores well: distances 3, 3, 3, 3 give 0, while 1, 1, 3, 3 give
// 4. A single point outside the image makes the placement invalid.
float PointTemplateSearch::spread(const cv::Mat &distance, const std::vector<cv::Point> &points, cv::Point offset,
                                  bool *valid)
{
    *valid = false;
    if (points.empty())
        return FLT_MAX;
    float sum = 0;
    for (const cv::Point &t : points) {
        const cv::Point q = t + offset;
        if (!inside(distance, q))
            return FLT_MAX;
        sum += at(distance, q);
    }
    const float mean = sum / float(points.size());
    float s = 0;
    for (const cv::Point &t : points) {
        // Needs no inside() test, as the first loop has already checked every point at this
        // offset.
        const double d = double(at(distance, t + offset)) - mean;
        s = float(s + d * d);
    }
    *valid = true;
    return s;
}

// Contours and distance must come from the same window, as both use its coordinates. The match is
// returned unfilled when no template fits inside the image at a tried point or a turn cannot be
// judged.
PointTemplateSearch::Match PointTemplateSearch::matchPointTemplates(const Contours &contours, const cv::Mat &distance,
                                                                    const Templates &templates, double tolerance,
                                                                    Rotation rotation)
{
    Match match;
    if (templates.empty() || distance.empty() || distance.type() != CV_32FC1)
        return match;
    const int n = templates.pointCount();
    const int k = int(templates.lists.size());

    // Coarse: each template's first point on each contour point; the lowest
    // largest distance wins. A template that leaves the image at a point
    // ends the tries there.
    float best = FLT_MAX;
    cv::Point coarse;
    int chosen = -1;
    for (const std::vector<cv::Point> &contour : contours) {
        for (const cv::Point &p : contour) {
            for (int i = 0; i < k; ++i) {
                const std::vector<cv::Point> &list = templates.lists[size_t(i)];
                // The shift that puts the template's first point on the contour point; all other
                // points move with it.
                const cv::Point offset = p - list.front();
                float largest = 0;
                bool left = false;
                bool walked = true;
                for (const cv::Point &t : list) {
                    const cv::Point q = t + offset;
                    if (!inside(distance, q)) {
                        left = true;
                        break;
                    }
                    largest = std::max(largest, at(distance, q));
                    // The largest distance can only grow, so with a best of 4 a point at 5.2
                    // settles that this placement loses. Unlike leaving the image, this lets the
                    // remaining turns be tried at the same point.
                    if (largest > best) {
                        walked = false;
                        break;
                    }
                }
                if (left)
                    break;
                // Strictly lower, so the first of several equal placements is kept.
                if (walked && largest < best) {
                    best = largest;
                    coarse = offset;
                    chosen = i;
                }
            }
        }
    }
    if (chosen < 0)
        return match;

    // Refinement within the largest distance, x first, then y from the best
    // x; the best spread carries over.
    const int reach = int(best);
    const std::vector<cv::Point> &list = templates.lists[size_t(chosen)];
    float bestSpread = FLT_MAX;
    cv::Point refined = coarse;
    bool valid = false;
    if (reach == 0) {
        // Every point within a pixel of an edge: the range below is empty,
        // and the coarse placement is the one to judge.
        bestSpread = spread(distance, list, coarse, &valid);
    }
    // A best of 3.7 gives a reach of 3, and dx runs from -3 to 2. It passes through 0, so the
    // coarse placement competes too; shifts that leave the image are skipped.
    for (int dx = -reach; dx < reach; ++dx) {
        const float s = spread(distance, list, cv::Point(coarse.x + dx, coarse.y), &valid);
        if (valid && s < bestSpread) {
            bestSpread = s;
            refined.x = coarse.x + dx;
        }
    }
    for (int dy = -reach; dy < reach; ++dy) {
        const float s = spread(distance, list, cv::Point(refined.x, coarse.y + dy), &valid);
        if (valid && s < bestSpread) {
            bestSpread = s;
            refined.y = coarse.y + dy;
        }
    }

    // Compares all turns at the refined offset, and a turn replaces the coarse choice only with a
    // lower spread. If any turn leaves the image there, the whole match is given up.
    if (rotation == Rotation::Cross) {
        for (int i = 0; i < k; ++i) {
            const float s = spread(distance, templates.lists[size_t(i)], refined, &valid);
            if (!valid)
                return match;
            if (s < bestSpread) {
                bestSpread = s;
                chosen = i;
            }
        }
    } else if (rotation == Rotation::Model) {
        // Replaces both the turn and its spread, even when the refined spread was lower, because
        // the middle turn is favoured.
        if (!chooseModelRotation(distance, templates, refined, &chosen, &bestSpread))
            return match;
    }

    match.offset = refined;
    match.index = chosen;
    match.spread = bestSpread;
    // The limit grows with the number of points, so the tolerance bounds the mean squared
    // deviation: 200 points at tolerance 2 need a spread below 400.
    match.found = double(bestSpread) < n * tolerance;
    return match;
}

// Prefers the middle turn unless another beats it by more than 0.1 per point. With 100 points and
// a middle spread of 50, a turn at 45 loses, while one at 38 wins and reports 38. The outputs are
// written only on success.
bool PointTemplateSearch::chooseModelRotation(const cv::Mat &distance, const Templates &templates, cv::Point offset,
                                              int *chosen, float *spreadOut)
{
    if (templates.empty())
        return false;
    const int k = int(templates.lists.size());
    const int middle = k / 2;
    bool valid = false;
    const float bonus = 0.1f * float(templates.pointCount());
    const float middleSpread = spread(distance, templates.lists[size_t(middle)], offset, &valid);
    if (!valid)
        return false;
    float lowest = middleSpread - bonus;
    int index = middle;
    float own = middleSpread;
    for (int i = 0; i < k; ++i) {
        const float s = spread(distance, templates.lists[size_t(i)], offset, &valid);
        if (!valid)
            return false;
        if (s < lowest) {
            lowest = s;
            own = s;
            index = i;
        }
    }
    *chosen = index;
    // The bonus only steers the choice: a fit is judged by its own spread.
    *spreadOut = own;
    return true;
}

// Drops contours whose box or area is far from that of a cross with span a and line width b; a
// higher tolerance widens the limits. With tolerance 50 the factors are 0.6 and 1.95, so a = 100
// and b = 10 allow box sides of 60 to 195 and areas of 1080 to 3510.
void PointTemplateSearch::filterCrossContours(Contours &contours, int a, int b, double tolerance)
{
    const double g = 0.8 - tolerance * 0.4 / 100;
    const double f = tolerance * 1.5 / 100 + 1.2;
    const double area = 2.0 * b * (a - b);
    std::vector<cv::Point> polygon;
    for (size_t i = 0; i < contours.size();) {
        // Simplifying within 5 pixels first keeps small ragged edges from deciding the size and
        // area.
        cv::approxPolyDP(contours[i], polygon, 5.0, true);
        const cv::Rect box = cv::boundingRect(polygon);
        const double polygonArea = std::fabs(cv::contourArea(polygon));
        const bool drop = box.width < a * g || box.width > a * f || box.height < a * g || box.height > a * f
            || polygonArea < area * g || polygonArea > area * f;
        if (drop) {
            // The last contour fills the gap, which avoids shifting the rest but changes their
            // order. The index stays, because the moved contour has yet to be tested; the check
            // avoids moving an element onto itself.
            if (i + 1 != contours.size())
                contours[i] = std::move(contours.back());
            contours.pop_back();
        } else {
            ++i;
        }
    }
}

// Here d is the radius: 50 gives a 100 x 100 picture with its centre at (50, 50) and a result size
// of 100. A circle needs no turns, so there is just one list.
PointTemplateSearch::Templates PointTemplateSearch::circleTemplate(int d)
{
    Templates templates;
    if (d <= 0 || d > kCoordinateLimit)
        return templates;
    cv::Mat image = cv::Mat::zeros(2 * d, 2 * d, CV_8U);
    const cv::Point centre(int(image.cols * 0.5), int(image.rows * 0.5));
    cv::circle(image, centre, d, cv::Scalar(255), 1, cv::LINE_8);
    std::vector<cv::Point> points;
    cv::findNonZero(image, points);
    if (points.empty())
        return templates;
    // Neighbouring outline points tend to have similar distances; in random order a bad placement
    // soon meets a large one, and the coarse search can stop early.
    cv::randShuffle(points, 1.0);
    templates.lists.push_back(std::move(points));
    templates.reference = cv::Point2f(centre);
    templates.resultSize = 2 * d;
    return templates;
}

PointTemplateSearch::Templates PointTemplateSearch::crossTemplates(int m, int l)
{
    Templates templates;
    if (m <= 0 || l <= 0 || m > kCoordinateLimit)
        return templates;
    cv::Mat image = cv::Mat::zeros(m, m, CV_8U);
    const cv::Point centre(int(image.cols * 0.5), int(image.rows * 0.5));
    cv::drawMarker(image, centre, cv::Scalar(255), cv::MARKER_CROSS, m, l, cv::LINE_8);
    Contours contours;
    // The marker is one connected shape, so its single outer outline is the first contour.
    cv::findContours(image, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty())
        return templates;
    // The arm ends lie on the picture's border: only the sides count.
    std::vector<cv::Point> points;
    for (const cv::Point &p : contours.front()) {
        if (p.x >= 2 && p.x < m - 2 && p.y >= 2 && p.y < m - 2)
            points.push_back(p);
    }
    if (points.empty())
        return templates;
    // Shuffled before turning, so that all turns share one point order.
    cv::randShuffle(points, 1.0);
    templates.reference = cv::Point2f(centre);
    templates.lists = turns(points, templates.reference);
    templates.resultSize = m;
    return templates;
}

// The polygon's last point is the reference and not part of the outline: four points give three
// outline points turned about the fourth. With fewer than two points no outline would remain.
PointTemplateSearch::Templates PointTemplateSearch::modelTemplates(const QPolygon &polygon)
{
    Templates templates;
    if (polygon.size() < 2)
        return templates;
    std::vector<cv::Point> outline;
    outline.reserve(size_t(polygon.size() - 1));
    for (const QPoint &p : polygon) {
        if (std::abs(p.x()) > kCoordinateLimit || std::abs(p.y()) > kCoordinateLimit)
            return templates;
        outline.emplace_back(p.x(), p.y());
    }
    const cv::Point origin = outline.back();
    outline.pop_back();
    cv::randShuffle(outline, 1.0);
    const cv::Rect box = cv::boundingRect(outline);
    templates.reference = cv::Point2f(origin);
    templates.lists = turns(outline, templates.reference);
    // The longer side of the unturned outline, reported as the size whichever turn matches.
    templates.resultSize = std::max(box.width, box.height);
    return templates;
}

PointTemplateSearch::Found PointTemplateSearch::findCircle(const cv::Mat &image, QMutex *imageMutex,
                                                           const Settings &settings, double cmRadius)
{
    // NaN gives -1 and is rejected with the small sizes. The cap can give INT_MAX, which is why
    // the doubling below is done in 64 bits.
    const int d = truncSize(cmRadius * settings.pixelsPerMM);
    if (d < 10)
        return {};
    cv::Rect area;
    if (!copyWindow(image, settings.rangeW, settings.rangeH, imageMutex, m_window, area))
        return {};
    // A template wider than the window can never be placed: not even built.
    if (2 * int64_t(d) > std::min(area.width, area.height))
        return {};
    // The template is rebuilt only when the pixel radius changes, so repeated searches for one
    // size skip the drawing and shuffling.
    if (d != m_circleKey) {
        m_circle = circleTemplate(d);
        m_circleKey = d;
        ++m_circleBuilds;
    }
    return searchWindowBuffer(area.tl(), m_circle, settings.tolerance, Rotation::Single, false);
}

PointTemplateSearch::Found PointTemplateSearch::findCross(const cv::Mat &image, QMutex *imageMutex,
                                                          const Settings &settings, double crossSize,
                                                          double lineWidth)
{
    const int m = truncSize(settings.pixelsPerMM * crossSize);
    const int l = truncSize(settings.pixelsPerMM * lineWidth);
    // The line must be thinner than the span, or the shape would have no arms.
    if (m < 10 || l < 2 || l >= m)
        return {};
    cv::Rect area;
    if (!copyWindow(image, settings.rangeW, settings.rangeH, imageMutex, m_window, area))
        return {};
    if (m > std::min(area.width, area.height))
        return {};
    // The outline depends on both span and line width, so a change in either rebuilds all the
    // turns.
    if (m != m_crossKeyM || l != m_crossKeyL) {
        m_cross = crossTemplates(m, l);
        m_crossKeyM = m;
        m_crossKeyL = l;
        ++m_crossBuilds;
    }
    return searchWindowBuffer(area.tl(), m_cross, settings.tolerance, Rotation::Cross, true, m, l);
}

PointTemplateSearch::Found PointTemplateSearch::findModel(const cv::Mat &image, QMutex *imageMutex,
                                                          const Settings &settings, const Templates &templates)
{
    // These templates belong to the caller and are not cached here. One too large for the window
    // needs no check of its own: it leaves the image at every contour point and yields no match.
    if (templates.empty())
        return {};
    cv::Rect area;
    if (!copyWindow(image, settings.rangeW, settings.rangeH, imageMutex, m_window, area))
        return {};
    return searchWindowBuffer(area.tl(), templates, settings.tolerance, Rotation::Model, true);
}

// Expects copyWindow to have just filled m_window, which is overwritten here. A positive crossA
// switches on the cross filter, and the distances are then measured to the surviving contours
// only.
PointTemplateSearch::Found PointTemplateSearch::searchWindowBuffer(cv::Point origin, const Templates &templates,
                                                                   double tolerance, Rotation rotation,
                                                                   bool borderEdges, int crossA, int crossB)
{
    binarise(m_window);
    Contours contours = windowContours(m_window);
    if (crossA > 0)
        filterCrossContours(contours, crossA, crossB, tolerance);
    if (contours.empty() || !distanceInto(m_window.size(), contours, borderEdges, m_edges, m_distance))
        return {};
    const Match match = matchPointTemplates(contours, m_distance, templates, tolerance, rotation);
    if (!match.found)
        return {};
    Found found;
    found.found = true;
    // From window to image coordinates: origin (250, 300), offset (40, 30) and reference (50, 50)
    // give the centre (340, 380). No correction for the angle is needed, as the templates are
    // turned about the reference.
    found.centre = cv::Point(origin.x + match.offset.x + int(templates.reference.x),
                             origin.y + match.offset.y + int(templates.reference.y));
    found.size = templates.resultSize;
    // With Single the index does not stand for a turn, so it must not be converted to an angle.
    found.angle = rotation == Rotation::Single ? 0 : turnAngle(match.index);
    return found;
}
