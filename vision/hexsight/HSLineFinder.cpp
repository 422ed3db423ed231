/*
 * Finds one straight line inside a rotated rectangular tool laid over a picture. Execute resolves
 * the database, view and image by handle and name, places the tool, and samples the blurred
 * picture along parallel scan lines across it. Each scan line contributes at most one edge point,
 * chosen by polarity and search mode, and a robust fit through these points gives the line. The
 * setters only store parameters; nothing is looked up in the picture until Execute. Each exit
 * returns the elapsed milliseconds, so success shows in m_found and not in the return value.
 */
#include "vision/hexsight/HSLineFinder.h"

#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSEdgeDetector.h"

#include <QElapsedTimer>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

constexpr double kDegree = M_PI / 180;
constexpr double kStep = 0.5;           // profile sampling along a scan line, px
constexpr double kInlierDistance = 1.0; // px
constexpr int kMaximumSamples = 8 * 1000 * 1000; // profile samples of one search

struct Edge
{
    double t, v;     // along the tool's width and across it, px
    double contrast; // |derivative|, grey levels per px
    int sign;        // +1 dark to light towards +v
};

double sampleAt(const cv::Mat &m, double x, double y, bool &inside)
{
    // Points outside are reported rather than clamped to the border, so the caller can leave them
    // out of the derivatives.
    inside = x >= 0 && y >= 0 && x <= m.cols - 1 && y <= m.rows - 1;
    if (!inside)
        return 0;
    const int x0 = std::min(int(x), m.cols - 2 < 0 ? 0 : m.cols - 2), y0 = std::min(int(y), m.rows - 2 < 0 ? 0 : m.rows - 2);
    const int x1 = std::min(x0 + 1, m.cols - 1), y1 = std::min(y0 + 1, m.rows - 1);
    const double fx = x - x0, fy = y - y0;
    const float *r0 = m.ptr<float>(y0), *r1 = m.ptr<float>(y1);
    return (r0[x0] * (1 - fx) + r0[x1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x1] * fx) * fy;
}

// Total least squares: a point on the line and its unit direction.
void fitLine(const std::vector<cv::Point2d> &p, cv::Point2d &centre, cv::Point2d &direction)
{
    centre = {0, 0};
    for (const cv::Point2d &q : p)
        centre += q;
    // Needs at least one point; the callers pass two or more.
    centre *= 1.0 / double(p.size());
    double sxx = 0, sxy = 0, syy = 0;
    for (const cv::Point2d &q : p) {
        const cv::Point2d d = q - centre;
        sxx += d.x * d.x;
        sxy += d.x * d.y;
        syy += d.y * d.y;
    }
    // Direction of the largest scatter, which also works for vertical lines. For (0, 0) and (2, 2)
    // all three sums are 2, so atan2(4, 0) is 90 degrees and its half is 45.
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    direction = {std::cos(angle), std::sin(angle)};
}

double distance(const cv::Point2d &p, const cv::Point2d &centre, const cv::Point2d &direction)
{
    const cv::Point2d d = p - centre;
    // The cross product equals the perpendicular distance only because direction has length 1.
    return std::abs(d.x * direction.y - d.y * direction.x);
}

} // namespace

HSLineFinder::HSLineFinder() = default;

void HSLineFinder::SetDatabase(int handle, int)
{
    // Keeps the number, not the pointer, and Execute looks it up again; a database destroyed in
    // between is then simply not found. An unknown handle is stored as 0, and the second argument
    // is ignored.
    m_database = HSDatabase::fromHandle(handle) ? handle : 0;
}

void HSLineFinder::SetSubsamplingLevel(int value)
{
    // Distance between neighbouring scan lines in pixels; 1 is the densest.
    m_subsamplingLevel = std::clamp(value, 1, 64);
}

void HSLineFinder::SetPolarityMode(int value)
{
    // A value out of range leaves the former mode in place. 0 takes dark to light towards +v, 1
    // light to dark, 2 the polarity most scan lines agree on, 3 either.
    if (value >= 0 && value <= 3)
        m_polarityMode = value;
}

void HSLineFinder::SetSearchMode(int value)
{
    // 0 picks the strongest edge of a scan line, 1 the one with the lowest v, 2 the one with the
    // highest v, 3 the one nearest to the guideline offset.
    if (value >= 0 && value <= 3)
        m_searchMode = value;
}

void HSLineFinder::SetContrastThresholdMode(int value)
{
    if (value >= 0 && value <= 3)
        m_contrastThresholdMode = value;
}

void HSLineFinder::SetToolWidth(double value)
{
    // Infinite and NaN sizes are ignored, and a negative size counts by its absolute value.
    if (std::isfinite(value))
        m_toolWidth = std::abs(value);
}

void HSLineFinder::SetToolHeight(double value)
{
    if (std::isfinite(value))
        m_toolHeight = std::abs(value);
}

void HSLineFinder::SetToolPositionX(double value)
{
    if (std::isfinite(value))
        m_toolPositionX = value;
    // The placement of the last Execute no longer holds, even when the value itself was refused.
    m_placed = false;
}

void HSLineFinder::SetToolPositionY(double value)
{
    if (std::isfinite(value))
        m_toolPositionY = value;
    m_placed = false;
}

void HSLineFinder::fail(const QString &message)
{
    m_found = false;
    // Replaces earlier messages, so one reason remains. The measured values were already zeroed at
    // the start of Execute.
    m_messages = QStringList{message};
}

float HSLineFinder::Execute()
{
    QElapsedTimer timer;
    timer.start();
    // Results are cleared before anything can fail, so a failed run never shows the line of an
    // earlier one.
    m_found = false;
    m_messages.clear();
    m_start = m_end = HSPoint();
    m_fitQuality = m_matchQuality = m_averageContrast = m_lineAngle = 0;
    auto elapsed = [&] { return float(timer.nsecsElapsed() / 1e6); };

    HSDatabase *database = HSDatabase::fromHandle(m_database);
    // The grey-scale names win where they are set. View and image are decided separately, so one
    // may come from each pair.
    const QString viewName = m_inputGreyScaleView.isEmpty() ? m_inputView : m_inputGreyScaleView;
    const QString imageName = m_inputGreyScaleImage.isEmpty() ? m_inputImage : m_inputGreyScaleImage;
    // findView gives null for an unknown name, where GetView would hand out the inert view.
    HSView *view = database ? database->findView(viewName) : nullptr;
    HSImage *image = view ? view->findImage(imageName) : nullptr;

    // Placement.
    double cx = m_toolPositionX, cy = m_toolPositionY, rotation = m_toolRotation;
    if (m_modelTransformEnabled) {
        HSView *instanceView = database ? database->findView(m_inputInstanceView) : nullptr;
        HSScene *scene = instanceView ? instanceView->findScene(m_inputInstanceScene) : nullptr;
        // Only the first instance places the tool; with none the search ends here, before a new
        // placement is stored.
        if (!scene || scene->GetInstanceCount() < 1) {
            fail(QStringLiteral("No instance to place the tool"));
            return elapsed();
        }
        const HSScene::Pose &pose = scene->poses().front();
        // Rotates and scales the tool's offset into the picture, counter-clockwise on the screen.
        // With scale 1, rotation 90 and an offset of (10, 0), a is 0 and b is 1, so the tool lands
        // 10 rows above the pose. The scale moves the tool but does not change its width or
        // height.
        const double a = pose.scale * std::cos(pose.rotation * kDegree), b = pose.scale * std::sin(pose.rotation * kDegree);
        const double dx = m_toolPositionX, dy = -m_toolPositionY; // y up to picture rows
        cx = pose.x + a * dx + b * dy;
        cy = pose.y - b * dx + a * dy;
        rotation += pose.rotation;
    }
    // Set before the picture is checked, so the placement is available even when no line is found.
    m_placed = true;
    m_placedX = cx;
    m_placedY = cy;

    // A tool larger than the picture's diagonal reaches nothing more; the
    // scan lines are spread out when their samples would exceed the budget.
    const double diagonal = image ? std::hypot(image->GetWidth(), image->GetHeight()) + 2 : 0;
    const double width = std::min(m_toolWidth, diagonal), height = std::min(m_toolHeight, diagonal);
    const double budget = double(kMaximumSamples);
    // For a tool of 4000 x 4000 px the product is 4001 * 8001, about 32 million samples. Divided
    // by 8 million and rounded up this gives a spacing of 5, hence 801 lines and about 6.4 million
    // samples.
    const int sub = std::max(m_subsamplingLevel,
                             int(std::ceil((width + 1) * (height / kStep + 1) / budget)));
    const int lines = int(std::floor(width / sub) + 1);
    const int samples = int(std::floor(height / kStep) + 1);
    // Three samples are the least that a central difference needs.
    if (!image || !image->GetRawImagePointer() || image->GetWidth() <= 0 || image->GetHeight() <= 0 || width <= 0
        || height <= 0 || samples < 3) {
        fail(QStringLiteral("Line not found: %1 of %2 scan lines found an edge").arg(0).arg(std::max(lines, 0)));
        return elapsed();
    }

    // The tool's axes in the picture: u along its width, v across it (up on
    // the screen when the tool is not turned).
    const double c = std::cos(rotation * kDegree), s = std::sin(rotation * kDegree);
    const cv::Point2d u(c, -s), v(-s, -c), centre(cx, cy);

    // The blurred picture around the tool.
    const cv::Mat picture(image->GetHeight(), image->GetWidth(), CV_8U,
                          const_cast<unsigned char *>(image->GetRawImagePointer()), size_t(image->GetBytesPerLine()));
    // Half the tool's diagonal covers it at any rotation; the 4 px more leave room for the blur
    // and the interpolation.
    const double reach = std::hypot(width, height) / 2 + 4;
    cv::Rect region(int(std::floor(cx - reach)), int(std::floor(cy - reach)), int(2 * reach) + 2, int(2 * reach) + 2);
    region &= cv::Rect(0, 0, picture.cols, picture.rows);
    if (region.width < 2 || region.height < 2) {
        fail(QStringLiteral("Line not found: %1 of %2 scan lines found an edge").arg(0).arg(lines));
        return elapsed();
    }
    cv::Mat blurred;
    cv::GaussianBlur(picture(region), blurred, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
    // The result is addressed relative to region, which is why the sampling below subtracts
    // region.x and region.y.
    blurred.convertTo(blurred, CV_32F);

    // Profiles and their derivatives.
    std::vector<std::vector<float>> derivative(size_t(lines), std::vector<float>(size_t(samples), 0.f));
    std::vector<float> all;
    for (int i = 0; i < lines; ++i) {
        // The last term centres the lines in the tool. Width 10 and spacing 3 give 4 lines
        // spanning 9 px, at -4.5, -1.5, 1.5 and 4.5. edgesOf repeats this formula and must stay
        // equal to it.
        const double t = -width / 2 + i * sub + (width - (lines - 1) * sub) / 2;
        std::vector<double> profile(static_cast<size_t>(samples));
        std::vector<bool> inside(static_cast<size_t>(samples));
        for (int j = 0; j < samples; ++j) {
            const double w = -height / 2 + j * kStep;
            const cv::Point2d p = centre + t * u + w * v;
            bool in;
            profile[size_t(j)] = sampleAt(blurred, p.x - region.x, p.y - region.y, in);
            inside[size_t(j)] = in;
        }
        for (int j = 1; j + 1 < samples; ++j) {
            // Without both neighbours in the picture the derivative stays 0, which lies below
            // every threshold, so the picture border does not pass for an edge.
            if (!inside[size_t(j - 1)] || !inside[size_t(j + 1)])
                continue;
            // The two samples lie 1 px apart, so the result is in grey levels per pixel.
            const float d = float((profile[size_t(j + 1)] - profile[size_t(j - 1)]) / (2 * kStep));
            derivative[size_t(i)][size_t(j)] = d;
            all.push_back(std::abs(d));
        }
    }
    // One threshold for all scan lines together, so a line crossing only faint texture does not
    // lower its own bar. With no derivative at all the huge value lets nothing pass.
    const double threshold =
        all.empty() ? 1e30 : HSEdgeDetector::threshold(cv::Mat(1, int(all.size()), CV_32F, all.data()), m_contrastThresholdMode);

    // The edges of each line by the polarity, then one by the search mode.
    auto edgesOf = [&](int i, int wantSign) {
        std::vector<Edge> out;
        const std::vector<float> &d = derivative[size_t(i)];
        const double t = -width / 2 + i * sub + (width - (lines - 1) * sub) / 2;
        for (int j = 1; j + 1 < samples; ++j) {
            const double m = std::abs(d[size_t(j)]);
            const int sign = d[size_t(j)] > 0 ? 1 : -1;
            if (m < threshold || (wantSign && sign != wantSign))
                continue;
            // A neighbour of the opposite sign counts as 0, so the two flanks of a thin stripe do
            // not suppress each other.
            const double before = std::abs(d[size_t(j - 1)]) * (d[size_t(j - 1)] * sign > 0 ? 1 : 0);
            const double after = std::abs(d[size_t(j + 1)]) * (d[size_t(j + 1)] * sign > 0 ? 1 : 0);
            if (!(m > before && m >= after))
                continue;
            const double denominator = before - 2 * m + after;
            // The same parabola as in HSEdgeDetector::detect, but in samples: before 6, m 10 and
            // after 8 give about 0.17 of a sample, or 0.08 px.
            const double delta = denominator < 0 ? std::clamp(0.5 * (before - after) / denominator, -0.5, 0.5) : 0;
            out.push_back({t, -height / 2 + (j + delta) * kStep, m, sign});
        }
        return out;
    };
    auto choose = [&](const std::vector<Edge> &edges, Edge &chosen) {
        if (edges.empty())
            return false;
        auto better = [&](const Edge &a, const Edge &b) {
            switch (m_searchMode) {
            case 1:
                return a.v < b.v;
            case 2:
                return a.v > b.v;
            case 3:
                return std::abs(a.v - m_toolGuidelineOffset) < std::abs(b.v - m_toolGuidelineOffset);
            default:
                return a.contrast > b.contrast;
            }
        };
        // The comparison ranks the better edge as smaller. Edges come in order of rising v, so of
        // equals the one with the lowest v is taken.
        chosen = *std::min_element(edges.begin(), edges.end(), better);
        return true;
    };
    int wanted = 0; // 0: either
    if (m_polarityMode == 0)
        wanted = 1;
    else if (m_polarityMode == 1)
        wanted = -1;
    else if (m_polarityMode == 2) {
        // Each scan line votes with the edge it would choose if polarity did not matter; a tie
        // goes to dark to light. The second pass then chooses again among edges of the winning
        // sign only.
        int votes = 0;
        for (int i = 0; i < lines; ++i) {
            Edge e;
            if (choose(edgesOf(i, 0), e))
                votes += e.sign;
        }
        wanted = votes >= 0 ? 1 : -1;
    }
    // Lines without an edge add nothing, so an index here is not a scan line number. It does match
    // the index in points, and inliers rely on that.
    std::vector<Edge> found;
    for (int i = 0; i < lines; ++i) {
        Edge e;
        if (choose(edgesOf(i, wanted), e))
            found.push_back(e);
    }
    std::vector<cv::Point2d> points;
    for (const Edge &e : found)
        points.push_back(centre + e.t * u + e.v * v);

    // RANSAC over pairs spread through the points, then least squares on the inliers.
    std::vector<int> inliers;
    if (points.size() >= 2) {
        const size_t n = points.size();
        std::vector<int> bestSet;
        for (size_t k = 0; k < std::min<size_t>(300, n * (n - 1) / 2); ++k) {
            // Multiplying by large primes scatters the pairs without random numbers, so equal
            // input gives equal results. The offset from i lies between 1 and n - 1, so j never
            // equals i: for n = 5 and k = 3, i is 2 and j is 1.
            const size_t i = (k * 7919) % n, j = (i + 1 + (k * 104729) % (n - 1)) % n;
            const cv::Point2d d = points[j] - points[i];
            const double length = std::hypot(d.x, d.y);
            // Two coinciding points define no direction.
            if (length < 1e-9)
                continue;
            const cv::Point2d direction = d * (1 / length);
            std::vector<int> set;
            for (size_t q = 0; q < n; ++q) {
                if (distance(points[q], points[i], direction) <= kInlierDistance)
                    set.push_back(int(q));
            }
            // Only a larger set replaces the best, so the earliest of equal ones stays.
            if (set.size() > bestSet.size())
                bestSet = set;
        }
        // Refits to the inliers and collects them anew, since a line through two points is tilted
        // by their own errors. It ends once the set is stable, or after three rounds.
        for (int round = 0; round < 3 && bestSet.size() >= 2; ++round) {
            std::vector<cv::Point2d> chosen;
            for (int q : bestSet)
                chosen.push_back(points[size_t(q)]);
            cv::Point2d lc, ld;
            fitLine(chosen, lc, ld);
            std::vector<int> set;
            for (size_t q = 0; q < n; ++q) {
                if (distance(points[q], lc, ld) <= kInlierDistance)
                    set.push_back(int(q));
            }
            if (set == bestSet)
                break;
            bestSet = set;
        }
        inliers = bestSet;
    }
    // The percentage refers to all scan lines, including those without an edge. With a minimum of
    // 50 and 21 lines, 10 inliers fail (1000 < 1050) and 11 pass.
    if (inliers.size() < 2 || double(inliers.size()) * 100 < m_minimumLinePercentage * lines) {
        fail(QStringLiteral("Line not found: %1 of %2 scan lines found an edge").arg(inliers.size()).arg(lines));
        return elapsed();
    }
    std::vector<cv::Point2d> chosen;
    double contrast = 0;
    for (int q : inliers) {
        chosen.push_back(points[size_t(q)]);
        contrast += found[size_t(q)].contrast;
    }
    cv::Point2d lc, ld;
    // The last round may have changed the set after its fit, so the line is fitted once more to
    // the final inliers.
    fitLine(chosen, lc, ld);
    // The fit leaves the sign of the direction open. Pointing it along u keeps the deviation
    // between 0 and 90 degrees.
    if (ld.dot(u) < 0)
        ld = -ld;
    const double deviation = std::acos(std::clamp(ld.dot(u), -1.0, 1.0)) / kDegree;
    if (deviation > m_maximumAngleDeviation) {
        fail(QStringLiteral("Line deviates %1 degrees from the tool").arg(deviation, 0, 'f', 2));
        return elapsed();
    }
    double squares = 0;
    for (const cv::Point2d &p : chosen)
        squares += std::pow(distance(p, lc, ld), 2);
    // The line met with the tool's two ends (t = -w/2 and t = +w/2).
    auto atEnd = [&](double t) {
        const cv::Point2d q = centre + t * u; // on the end's centre line, direction v
        const double denominator = ld.x * v.y - ld.y * v.x;
        const cv::Point2d d = q - lc;
        // Solves lc + k * ld = q + r * v for k; the cross product with v removes the unknown r.
        const double k = (d.x * v.y - d.y * v.x) / denominator;
        return lc + k * ld;
    };
    const cv::Point2d start = atEnd(-width / 2), end = atEnd(width / 2);
    m_start = HSPoint(start.x, start.y);
    m_end = HSPoint(end.x, end.y);
    // 1 minus the root mean square distance in pixels: 0.25 px gives 0.75, and 1 px or more gives
    // 0.
    m_fitQuality = std::max(0.0, 1 - std::sqrt(squares / double(chosen.size())));
    // Share of the scan lines that support the line.
    m_matchQuality = double(inliers.size()) / double(lines);
    m_averageContrast = contrast / double(inliers.size());
    // The y difference is negated because rows count downwards: from (0, 10) to (10, 0) the angle
    // is +45 degrees.
    m_lineAngle = std::atan2(-(end.y - start.y), end.x - start.x) / kDegree;
    m_found = true;
    // Reached only on success, so a failed run leaves the scene written by an earlier run as it
    // was.
    if (m_outputEntityEnabled && database) {
        HSScene *out = database->AddView(m_outputEntityView)->AddScene(m_outputEntity);
        HSScene::EdgePath path;
        path.edgels = {{float(start.x), float(start.y)}, {float(end.x), float(end.y)}};
        path.perimeter = std::hypot(end.x - start.x, end.y - start.y);
        out->setEdgePaths({path});
    }
    return elapsed();
}
