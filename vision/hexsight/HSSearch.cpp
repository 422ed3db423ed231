/*
 * Finds the poses of a trained feature model in one picture. The search runs from coarse to fine
 * over an image pyramid: the coarsest level is scored at each allowed position, turn, size and
 * polarity, the best candidates descend level by level, and a least-squares fit on the full
 * picture's gradients gives the sub-pixel pose and its match quality. Scoring reads direction
 * response maps, while the fit reads interpolated gradients. The pyramid, the whole-level maps and
 * the gradients are kept in the Impl and reused by later searches of the same picture, so calls to
 * find on one object must not overlap.
 */
#include "vision/hexsight/HSSearch.h"

#include "vision/hexsight/HSEdgeDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <numeric>

namespace {

constexpr double kDegree = M_PI / 180;
// Half a degree per entry; makeMaps rounds each pixel's gradient angle to one of these.
constexpr int kAngleSteps = 720; // quantised gradient angles of the response table
constexpr double kGreediness = 0.9;
constexpr double kDirectionTolerance = 30; // degrees
// The fit narrows from about this range down to the tolerance, so a start pose that is a few
// pixels off still finds its edges.
constexpr double kCaptureRange = 3;        // px searched along a feature's normal in the first fit steps
constexpr int kGradientMargin = 4;

// A pose at one level: position in that level's pixels.
struct Pose
{
    double x, y;
    double rotation; // fitted rotation, degrees (the model's origin rotation included)
    double scale;
    bool reverse;
    double score;
};

// Pixel centres lie at whole numbers, so a level's pixel is centred between the picture pixels it
// covers. At level 2 pixel 1 covers pixels 4 to 7, and toLevel(5.5, 2) = (5.5 - 1.5) / 4 = 1.
double toLevel(double v, int level)
{
    const double f = double(1 << level);
    return (v - (f - 1) / 2) / f;
}

// Exact inverse of toLevel: fromLevel(1, 2) = 1 * 4 + 1.5 = 5.5. Leaving out the half-pixel term
// would shift poses at every change of level.
double fromLevel(double v, int level)
{
    const double f = double(1 << level);
    return v * f + (f - 1) / 2;
}

// Direction response maps of one region of a level: per direction bin the
// best cosine (x 255) within 3 x 3 pixels, zero around the region.
struct Maps
{
    int bins = 16;
    // Width of the zero border on each side. The coarse search adds feature offsets without bounds
    // checks, so there the border must be at least as wide as the largest offset.
    int pad = 0;
    bool complete = false; // false when a time-out cut it short
    cv::Point origin; // level pixel of map pixel (pad, pad)
    std::vector<cv::Mat> planes;

    // Takes a level position, not a map position; whatever falls outside the map counts as no
    // response.
    int at(int bin, int x, int y) const
    {
        const int mx = x - origin.x + pad, my = y - origin.y + pad;
        const cv::Mat &p = planes[size_t(bin)];
        if (mx < 0 || my < 0 || mx >= p.cols || my >= p.rows)
            return 0;
        return p.at<uchar>(my, mx);
    }
};

// One row per quantised angle, one column per direction bin. With 8 bins the last 8 columns stay
// zero and are not read. Both tables are made once, on the first call.
const std::vector<std::array<uchar, 16>> &responseTable(int bins)
{
    static const auto make = [](int b) {
        std::vector<std::array<uchar, 16>> table(kAngleSteps);
        for (int i = 0; i < kAngleSteps; ++i) {
            const double angle = i * 360.0 / kAngleSteps;
            for (int k = 0; k < b; ++k) {
                const double binAngle = k * 22.5; // 8 bins cover half a turn, 16 a whole one
                double c = std::cos((angle - binAngle) * kDegree);
                // With 16 bins an opposite gradient scores zero, with 8 it scores like an equal
                // one. A gradient at 200 degrees against bin 0 has cosine -0.94: 0 in the first
                // table, 240 in the second.
                c = b == 16 ? std::max(0.0, c) : std::abs(c);
                table[size_t(i)][size_t(k)] = uchar(std::lround(c * 255));
            }
        }
        return table;
    };
    static const auto sixteen = make(16), eight = make(8);
    return bins == 16 ? sixteen : eight;
}

// The result is complete only if the last line is reached; a region under 2 pixels wide or high,
// or a time-out, leaves it incomplete with its planes allocated, so at() can still be called.
Maps makeMaps(const cv::Mat &image, cv::Rect region, double threshold, int bins, int pad,
              const std::function<bool()> &timedOut = {})
{
    auto late = [&] { return timedOut && timedOut(); };
    Maps maps;
    maps.bins = bins;
    maps.pad = pad;
    // Widened before the gradients are taken, so that pixels at the edge of the asked region see
    // their real neighbours. The origin is read after the clipping, since that can move the
    // corner.
    region.x -= kGradientMargin;
    region.y -= kGradientMargin;
    region.width += 2 * kGradientMargin;
    region.height += 2 * kGradientMargin;
    region &= cv::Rect(0, 0, image.cols, image.rows);
    maps.origin = region.tl();
    for (int b = 0; b < bins; ++b)
        maps.planes.emplace_back(region.height + 2 * pad, region.width + 2 * pad, CV_8U, cv::Scalar(0));
    if (region.width < 2 || region.height < 2)
        return maps;
    cv::Mat gx, gy, mag, angle;
    if (late())
        return maps;
    HSEdgeDetector::gradients(image(region), gx, gy);
    cv::magnitude(gx, gy, mag);
    cv::phase(gx, gy, angle, true);
    const auto &table = responseTable(bins);
    std::vector<uchar *> rows(static_cast<size_t>(bins));
    if (late())
        return maps;
    for (int y = 0; y < region.height; ++y) {
        if ((y & 63) == 63 && late())
            return maps;
        // Skips the border, so that index x below is the region's own column.
        for (int b = 0; b < bins; ++b)
            rows[size_t(b)] = maps.planes[size_t(b)].ptr<uchar>(y + pad) + pad;
        const float *m = mag.ptr<float>(y), *a = angle.ptr<float>(y);
        for (int x = 0; x < region.width; ++x) {
            if (m[x] < threshold)
                continue;
            // The modulo folds the top of the circle back: 359.8 degrees gives int(719.6 + 0.5) =
            // 720, which is entry 0.
            const int i = int(a[x] * (kAngleSteps / 360.0) + 0.5) % kAngleSteps;
            const auto &r = table[size_t(i)];
            for (int b = 0; b < bins; ++b)
                rows[size_t(b)][x] = r[size_t(b)];
        }
    }
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (cv::Mat &p : maps.planes) {
        if (late())
            return maps;
        // Each pixel takes the best response of its 3 x 3 neighbourhood, so a feature that
        // rounding puts one pixel beside its edge still scores in full.
        cv::dilate(p, p, kernel);
    }
    maps.complete = true;
    return maps;
}

// Gradients of a region of the full picture, sampled bilinearly.
struct Field
{
    cv::Point origin;
    cv::Mat gx, gy, mag;

    // Returns false, with the outputs untouched, where the four surrounding pixels are not all
    // inside. The test is written as a negation so that a NaN coordinate is refused as well.
    bool sample(double x, double y, float &m, float &dx, float &dy) const
    {
        const double fx = x - origin.x, fy = y - origin.y;
        if (!(fx >= 0 && fy >= 0 && fx < mag.cols - 1 && fy < mag.rows - 1))
            return false;
        const int x0 = int(fx), y0 = int(fy);
        const float ax = float(fx - x0), ay = float(fy - y0);
        // The magnitude is interpolated by itself and not recomputed from dx and dy. Where
        // neighbouring gradients disagree in direction, (dx, dy) is shorter than m, which lowers
        // the cosine edgeAlong derives from them.
        auto bl = [&](const cv::Mat &g) {
            const float *r0 = g.ptr<float>(y0), *r1 = g.ptr<float>(y0 + 1);
            return (r0[x0] * (1 - ax) + r0[x0 + 1] * ax) * (1 - ay) + (r1[x0] * (1 - ax) + r1[x0 + 1] * ax) * ay;
        };
        m = bl(mag);
        dx = bl(gx);
        dy = bl(gy);
        return true;
    }
};

} // namespace

struct HSSearch::Impl
{
    std::vector<cv::Mat> levels; // the pyramid, level 0 the picture
    struct CachedMaps
    {
        int level;
        double threshold;
        int bins;
        Maps maps;
    };
    // Held by pointer, so a reference handed out by maps() stays valid when the vector grows.
    std::vector<std::unique_ptr<CachedMaps>> cachedMaps;
    Field whole; // gradients of the whole picture, once a large part is asked for
    // Overwritten by the next smaller region, so a reference from field() is good only until the
    // following call.
    Field part;

    // Response maps of a whole level, made once per threshold and direction bins.
    const Maps &maps(int l, double threshold, int bins)
    {
        for (const auto &c : cachedMaps) {
            if (c->level == l && c->threshold == threshold && c->bins == bins)
                return c->maps;
        }
        const cv::Mat image = level(l);
        // No time-out is passed here: a map cut short would otherwise enter the cache and be
        // served to every later search.
        cachedMaps.push_back(std::make_unique<CachedMaps>(
            CachedMaps{l, threshold, bins, makeMaps(image, cv::Rect(0, 0, image.cols, image.rows), threshold, bins, 2)}));
        return cachedMaps.back()->maps;
    }

    // Gradients covering a region of the picture.
    const Field &field(const cv::Rect &region)
    {
        const cv::Mat &picture = levels[0];
        if (!whole.mag.empty())
            return whole;
        // Once a region exceeds a quarter of the picture, the whole picture is computed and
        // answers all later requests. For 1000 x 800 pixels that is a region of more than 200000
        // pixels.
        if (double(region.area()) * 4 > double(picture.total())) {
            HSEdgeDetector::gradients(picture, whole.gx, whole.gy);
            cv::magnitude(whole.gx, whole.gy, whole.mag);
            return whole;
        }
        part.origin = region.tl();
        HSEdgeDetector::gradients(picture(region), part.gx, part.gy);
        cv::magnitude(part.gx, part.gy, part.mag);
        return part;
    }

    // Level l of the pyramid, built in bands so that a time-out is seen
    // between them (an empty picture then).
    cv::Mat level(int l, const std::function<bool()> &timedOut = {})
    {
        while (int(levels.size()) <= l) {
            const cv::Mat prev = levels.back();
            const int w = prev.cols / 2, h = prev.rows / 2;
            // A picture too small to halve yields a 1 x 1 black level, so the requested level
            // count is still reached and the loop ends.
            if (w < 1 || h < 1) {
                levels.emplace_back(1, 1, CV_8U, cv::Scalar(0));
                continue;
            }
            cv::Mat next(h, w, CV_8U);
            constexpr int band = 128;
            for (int y = 0; y < h; y += band) {
                // Leaving here drops the unfinished level; levels only ever holds complete ones,
                // and a later call starts this one again.
                if (timedOut && timedOut())
                    return cv::Mat();
                const int rows = std::min(band, h - y);
                cv::Mat out = next.rowRange(y, y + rows);
                // Each output row depends on exactly two input rows, so the bands join without
                // seams. An odd last row or column of the finer level is left out. The output
                // already has the right size and type, so the result is written straight into
                // next.
                cv::resize(prev(cv::Rect(0, 2 * y, 2 * w, 2 * rows)), out, out.size(), 0, 0, cv::INTER_AREA);
            }
            levels.push_back(next);
        }
        return levels[size_t(l)];
    }
};

HSSearch::HSSearch(const cv::Mat &picture) : m_impl(std::make_unique<Impl>())
{
    // Copying a cv::Mat shares its pixels, so the caller must not change the picture while this
    // object is in use.
    m_impl->levels.push_back(picture);
}

HSSearch::~HSSearch() = default;

namespace {

struct Model
{
    const HSModel::Data *data;
    std::vector<double> radius; // largest feature radius per level, level pixels
};

struct Scorer
{
    // Mean response (0..1) of the features of a level at a pose; angles are
    // the features' gradient directions in degrees.
    static double score(const std::vector<HSModel::Feature> &features, const std::vector<double> &angles, int level,
                        const Pose &p, const Maps &maps, bool perFeature)
    {
        // Features are stored in picture pixels at every level, hence the scaling to the level's
        // own pixels.
        const double f = 1.0 / double(1 << level);
        const double c = std::cos(p.rotation * kDegree) * p.scale, s = std::sin(p.rotation * kDegree) * p.scale;
        // Rotation is subtracted because y points down while poses turn counter-clockwise as
        // shown. A reversed pose looks for the opposite gradient. The 1440 (four turns) keeps the
        // sum non-negative, as bin() requires.
        const double turn = (p.reverse ? 180 : 0) - p.rotation + 1440;
        const int bins = perFeature ? 8 : 16;
        long sum = 0;
        for (size_t i = 0; i < features.size(); ++i) {
            const HSModel::Feature &ft = features[i];
            const double fx = ft.x * f, fy = ft.y * f;
            const int x = int(std::floor(p.x + c * fx + s * fy + 0.5)), y = int(std::floor(p.y - s * fx + c * fy + 0.5));
            sum += maps.at(bin(angles[i] + turn, bins), x, y);
        }
        return features.empty() ? 0 : double(sum) / (255.0 * double(features.size()));
    }

    // The direction bin of a non-negative angle in degrees: 16 over a whole
    // turn, 8 over half a turn (either sense).
    static int bin(double degrees, int bins)
    {
        // Rounds to the nearest bin and wraps: 350 degrees gives int(16.06) = 16, so bin 0 of 16.
        // With 8 bins 200 degrees gives 9, so bin 1, the same line as 22.5 degrees.
        return int(degrees / 22.5 + 0.5) % bins;
    }

    // Same order as the features, since score() pairs the two by index. atan2 starts at -180, so
    // adding 360 makes the angles positive.
    static std::vector<double> angles(const std::vector<HSModel::Feature> &features)
    {
        std::vector<double> out;
        out.reserve(features.size());
        for (const HSModel::Feature &f : features)
            out.push_back(std::atan2(double(f.dy), double(f.dx)) / kDegree + 360);
        return out;
    }
};

// Samples a range no more coarsely than step. An empty or reversed range, or a step that is not
// positive, gives just low.
std::vector<double> steps(double low, double high, double step, bool wrap)
{
    std::vector<double> out;
    if (!(high > low) || step <= 0)
        return {low};
    // A full turn leaves out its end, which is the same direction as its start: a step of 7 gives
    // 52 values 6.92 degrees apart, the last at low + 353.08.
    if (wrap) {
        const int n = std::max(1, int(std::ceil(360 / step)));
        for (int i = 0; i < n; ++i)
            out.push_back(low + i * 360.0 / n);
        return out;
    }
    // Here both ends are included and the spacing shrinks to fit: -10 to 10 with step 3 gives 8
    // values 2.86 apart.
    const int n = std::max(2, int(std::ceil((high - low) / step)) + 1);
    for (int i = 0; i < n; ++i)
        out.push_back(low + (high - low) * i / (n - 1));
    return out;
}

} // namespace

// An unusable input or a time-out during the coarse stage gives no results; a time-out during the
// fits gives those finished so far. Results come in order of their search score, not of their
// quality.
std::vector<HSSearch::Result> HSSearch::find(const HSModel::Data &data, const Settings &s)
{
    std::vector<Result> results;
    const cv::Mat picture = m_impl->levels[0];
    if (data.levels.empty() || data.levels[0].empty() || picture.empty())
        return results;
    auto timedOut = [&] {
        return s.timeoutEnabled
               && std::chrono::duration<double, std::milli>(Clock::now() - s.start).count() > s.timeoutMs;
    };

    Model model{&data, {}};
    for (size_t l = 0; l < data.levels.size(); ++l) {
        // Starting at 1 keeps the radius above zero, as the step sizes below divide by it.
        double r = 1;
        for (const HSModel::Feature &f : data.levels[l])
            r = std::max(r, double(std::hypot(f.x, f.y)));
        model.radius.push_back(r / double(1 << l));
    }
    const bool perFeature = s.polarity == 3;
    const int bins = perFeature ? 8 : 16;
    const double threshold = data.edgeThreshold / 2;
    // Coarse scores run lower than the final quality, so candidates pass at 70 percent of the
    // demanded one: a minimum quality of 0.5 searches with 0.35. The full minimum is applied after
    // the fit.
    const double need = 0.7 * s.minimumQuality;
    const double originRotation = data.originRotation;
    // The whole search works with the model's origin rotation included; it is taken off again when
    // a result is stored.
    const double rotLow = s.minimumRotation + originRotation, rotHigh = s.maximumRotation + originRotation;

    // The search area in picture pixels.
    const double toolC = std::cos(s.toolRotation * kDegree), toolS = std::sin(s.toolRotation * kDegree);
    // Tests the pose's origin only; the features around it may lie outside the tool or the
    // picture.
    auto inArea = [&](double x, double y) {
        if (x < 0 || y < 0 || x > picture.cols - 1 || y > picture.rows - 1)
            return false;
        if (s.entireImage)
            return true;
        const double dx = x - s.toolX, dy = y - s.toolY;
        // Into the tool's frame: turned back by its rotation (counter-clockwise as shown).
        const double u = toolC * dx - toolS * dy, v = toolS * dx + toolC * dy;
        return std::abs(u) <= s.toolWidth / 2 && std::abs(v) <= s.toolHeight / 2;
    };

    // 1. Coarse search.
    const int top = int(data.levels.size()) - 1;
    const cv::Mat coarse = m_impl->level(top, timedOut);
    if (coarse.empty() || timedOut())
        return results;
    const double rTop = model.radius[size_t(top)];
    // Farthest reach of a feature at the largest size, plus room for rounding. This border is what
    // lets the scoring loop below index the planes without checking.
    const int pad = int(std::ceil(rTop * std::max(1.0, s.maximumScale))) + 2;
    // The coarsest level's positions that can hold the origin: the area's box.
    cv::Rect span(0, 0, coarse.cols, coarse.rows);
    if (!s.entireImage) {
        // Bounding box of the turned tool rectangle, from its four corners. It only limits the
        // loops; the exact outline is tested per position by inArea.
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const cv::Point2d &k : {cv::Point2d(-1, -1), cv::Point2d(1, -1), cv::Point2d(1, 1), cv::Point2d(-1, 1)}) {
            const double u = k.x * s.toolWidth / 2, v = k.y * s.toolHeight / 2;
            // Out of the tool's frame: turned by its rotation (counter-clockwise as shown).
            const double x = s.toolX + toolC * u + toolS * v, y = s.toolY - toolS * u + toolC * v;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
        const double lx0 = std::floor(toLevel(x0, top)) - 1, lx1 = std::ceil(toLevel(x1, top)) + 1;
        const double ly0 = std::floor(toLevel(y0, top)) - 1, ly1 = std::ceil(toLevel(y1, top)) + 1;
        // Checked before the conversion to int: a box entirely beside the level ends the search,
        // and so does a NaN.
        if (!(lx1 >= 0 && ly1 >= 0 && lx0 < coarse.cols && ly0 < coarse.rows))
            return results;
        const int ix0 = int(std::max(0.0, lx0)), iy0 = int(std::max(0.0, ly0));
        // lx1 is the last column included, hence the + 1: columns 3 to 12 give a width of 10.
        span = cv::Rect(ix0, iy0, int(std::min<double>(coarse.cols, lx1 + 1)) - ix0,
                        int(std::min<double>(coarse.rows, ly1 + 1)) - iy0);
    }
    const cv::Rect mapRegion =
        cv::Rect(span.x - pad, span.y - pad, span.width + 2 * pad, span.height + 2 * pad) & cv::Rect(0, 0, coarse.cols, coarse.rows);
    const Maps topMaps = makeMaps(coarse, mapRegion, threshold, bins, pad, timedOut);
    if (!topMaps.complete)
        return results;
    // One step moves the farthest feature by about one pixel of this level, which the 3 x 3
    // spreading of the maps absorbs. A radius of 10 gives 5.7 degrees and a size step of 0.1.
    const double rotStep = std::atan(1 / rTop) / kDegree, scaleStep = 1 / rTop;
    // A range within half a step of a full turn is sampled as a circle; otherwise its two ends
    // would be searched as nearly the same pose.
    const std::vector<double> rotations =
        s.fixedRotation ? std::vector<double>{rotLow}
                        : steps(rotLow, rotHigh, rotStep, rotHigh - rotLow >= 360 - rotStep / 2);
    const std::vector<double> scales =
        s.fixedScale ? std::vector<double>{s.minimumScale} : steps(s.minimumScale, s.maximumScale, scaleStep, false);
    // 1 searches the reversed contrast only, 2 both senses in separate passes. With 3 one pass is
    // enough, because the 8-bin maps ignore the sense.
    std::vector<bool> polarities;
    if (s.polarity == 1)
        polarities = {true};
    else if (s.polarity == 2)
        polarities = {false, true};
    else
        polarities = {false};

    // Positions of the coarsest level whose origin lies in the area.
    cv::Mat allowed(coarse.rows, coarse.cols, CV_8U, cv::Scalar(0));
    for (int y = span.y; y < span.y + span.height; ++y)
        for (int x = span.x; x < span.x + span.width; ++x)
            allowed.at<uchar>(y, x) = inArea(fromLevel(x, top), fromLevel(y, top));

    // Features in a spread order, so that the first ones judge a position.
    std::vector<HSModel::Feature> topFeatures = data.levels[size_t(top)];
    {
        std::vector<HSModel::Feature> spread;
        const size_t n = topFeatures.size();
    const std::vector<double> topAngles = Scorer::angles(topFeatures);
        // The stride is the smallest power of two whose square reaches n. For 50 features it is 8,
        // and the order becomes 0, 8, ... 48, 1, 9 and so on, so the first few already cover the
        // whole contour.
        size_t stride = 1;
        while (stride * stride < n)
            stride *= 2;
        for (size_t start = 0; start < stride; ++start)
            for (size_t i = start; i < n; i += stride)
                spread.push_back(topFeatures[i]);
        topFeatures.swap(spread);
    }
    const size_t n = topFeatures.size();
    // Must follow the reordering, because angles and features are matched by index.
    const std::vector<double> topAngles = Scorer::angles(topFeatures);
    // Chosen so that the two limits in bound meet at j / n = 1 - kGreediness: from a tenth of the
    // features on, the running mean itself has to reach need.
    const double f = (1 - kGreediness * need) / (1 - kGreediness);
    // bound[j] is the least sum with which a position may go on after j features. With n = 128 and
    // need = 0.35 it is 178 after 8 features, where only the weak floor of need / 4 applies, and
    // about 1428 after 16, a mean of 0.35.
    std::vector<long> bound(n + 1);
    for (size_t j = 0; j <= n; ++j)
        bound[j] = std::max(long(std::floor(255.0 * double(n) * std::min(need - 1 + f * double(j) / double(n), need * double(j) / double(n)))),
                            long(255.0 * double(j) * need / 4));

    std::vector<Pose> candidates;
    // All planes have one size and are stored without gaps, so the column count is also the step
    // from row to row.
    const int stride = topMaps.planes[0].cols;
    std::vector<int> offsets(n), planeOf(n);
    std::vector<const uchar *> at(n);
    cv::Mat scores(coarse.rows, coarse.cols, CV_32F);
    for (bool reverse : polarities) {
        for (double rotation : rotations) {
            for (double scale : scales) {
                // Leaves only the innermost loop; the outer ones arrive here again and leave in
                // turn.
                if (timedOut())
                    break;
                const double c = std::cos(rotation * kDegree) * scale, sn = std::sin(rotation * kDegree) * scale;
                const double lf = 1.0 / double(1 << top);
                for (size_t i = 0; i < n; ++i) {
                    const HSModel::Feature &ft = topFeatures[i];
                    const double fx = ft.x * lf, fy = ft.y * lf;
                    const int dx = int(std::lround(c * fx + sn * fy)), dy = int(std::lround(-sn * fx + c * fy));
                    // The pose's turn and size are folded into one flat offset per feature, so
                    // scoring a position takes one addition and one read for each.
                    offsets[i] = dy * stride + dx;
                    planeOf[i] = Scorer::bin(topAngles[i] + (reverse ? 180 : 0) - rotation + 1440, bins);
                }
                // The pointer can lie before the plane's start; it is valid only once a position's
                // base index is added.
                for (size_t i = 0; i < n; ++i)
                    at[i] = topMaps.planes[size_t(planeOf[i])].data + offsets[i];
                // Positions that are skipped or given up stay at 0, and the peak test below reads
                // them as neighbours.
                scores.setTo(0);
                for (int y = span.y; y < span.y + span.height; ++y) {
                    if ((y & 15) == 0 && timedOut())
                        break;
                    const uchar *allow = allowed.ptr<uchar>(y);
                    float *out = scores.ptr<float>(y);
                    const int my = y - topMaps.origin.y + pad;
                    for (int x = span.x; x < span.x + span.width; ++x) {
                        if (!allow[x])
                            continue;
                        const int base = my * stride + (x - topMaps.origin.x + pad);
                        long sum = 0;
                        size_t i = 0;
                        for (; i < n; ++i) {
                            sum += at[i][base];
                            // Tested after every eighth feature only, to keep the loop cheap.
                            // Breaking off leaves i below n, even at the last feature, so no score
                            // is written.
                            if ((i & 7) == 7 && sum < bound[i + 1])
                                break;
                        }
                        if (i == n)
                            out[x] = float(double(sum) / (255.0 * double(n)));
                    }
                }
                for (int y = span.y; y < span.y + span.height; ++y) {
                    for (int x = span.x; x < span.x + span.width; ++x) {
                        const float v = scores.at<float>(y, x);
                        // The second condition matters when need is 0: a position without any
                        // response is still no candidate.
                        if (v < need || v <= 0)
                            continue;
                        bool peak = true;
                        // Only a strictly higher neighbour rules a position out, so equal ones on
                        // a plateau all pass; the selection below thins them out.
                        for (int dy = -1; dy <= 1 && peak; ++dy)
                            for (int dx = -1; dx <= 1 && peak; ++dx) {
                                const int xx = x + dx, yy = y + dy;
                                if ((dx || dy) && xx >= 0 && yy >= 0 && xx < coarse.cols && yy < coarse.rows
                                    && scores.at<float>(yy, xx) > v)
                                    peak = false;
                            }
                        if (peak)
                            candidates.push_back({double(x), double(y), rotation, scale, reverse, v});
                    }
                }
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Pose &a, const Pose &b) { return a.score > b.score; });
    std::vector<Pose> kept;
    // Level 0 keeps 4 candidates, level 2 keeps 12: more are carried down, at more cost per
    // search.
    const size_t keep = size_t(4 * (s.recognitionLevel + 1));
    // The same place at another turn or size stays a candidate of its own,
    // up to three per place, so that other places keep theirs.
    for (const Pose &p : candidates) {
        bool near = false;
        int atPlace = 0;
        // kept fills in descending score, so of several close candidates the strongest is the one
        // that stays.
        for (const Pose &k : kept) {
            const bool place = std::hypot(k.x - p.x, k.y - p.y) < 2;
            atPlace += place;
            near = near
                   || (place && std::abs(k.rotation - p.rotation) < 1.5 * rotStep
                       && std::abs(k.scale - p.scale) < 1.5 * scaleStep && k.reverse == p.reverse);
        }
        if (!near && atPlace < 3)
            kept.push_back(p);
        if (kept.size() >= keep)
            break;
    }

    // 2. Refinement level by level, then the fit at level 0.
    const auto &base = data.levels[0];
    // The upper limit also protects the 64-sample buffer in edgeAlong: a range of 20 needs 43
    // samples, one of 31 would need 65.
    const double tolerance = std::clamp(s.tolerance, 0.25, 20.0);
    const double cosTolerance = std::cos(kDirectionTolerance * kDegree);
    // Level by level, all candidates together; the weak ones drop out.
    std::vector<Pose> active = kept;
    // Stops at level 1; level 0 is not scored from maps but fitted on its gradients. With one or
    // two levels this loop does not run.
    for (int l = top - 1; l >= 1 && !active.empty(); --l) {
        const cv::Mat image = m_impl->level(l);
        const Maps &maps = m_impl->maps(l, threshold, bins);
        // Steps are again worth about one pixel at the rim, now of this finer level, so they
        // shrink on the way down.
        const double dr = std::atan(1 / model.radius[size_t(l)]) / kDegree, ds = 1 / model.radius[size_t(l)];
        const std::vector<double> levelAngles = Scorer::angles(data.levels[size_t(l)]);
        std::vector<Pose> next;
        for (Pose p : active) {
            // Candidates not yet refined at this level are dropped; the finished ones go on.
            if (timedOut())
                break;
            // Carried over through picture coordinates: 10 at level 2 is 41.5 in the picture and
            // 20.5 at level 1, rounded to 21. The descent then moves in whole pixels.
            p.x = std::round(toLevel(fromLevel(p.x, l + 1), l));
            p.y = std::round(toLevel(fromLevel(p.y, l + 1), l));
            p.score = Scorer::score(data.levels[size_t(l)], levelAngles, l, p, maps, perFeature);
            // Descent: the position among its 8 neighbours, then the turn and
            // size one step each way, until nothing improves.
            for (int round = 0; round < 8; ++round) {
                Pose best = p;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dx && !dy)
                            continue;
                        Pose q{p.x + dx, p.y + dy, p.rotation, p.scale, p.reverse, 0};
                        q.score = Scorer::score(data.levels[size_t(l)], levelAngles, l, q, maps, perFeature);
                        if (q.score > best.score)
                            best = q;
                    }
                // Turn and size are tried around the best position just found, not around the
                // round's starting pose.
                const Pose at = best;
                for (int k = -1; k <= 1; ++k) {
                    if (s.fixedRotation && k)
                        continue;
                    // One step beyond the range is allowed, so that a true pose right at its end
                    // can be approached from both sides; the checks after the fit settle it.
                    const double rot = std::clamp(at.rotation + k * dr, rotLow - dr, rotHigh + dr);
                    for (int m = -1; m <= 1; ++m) {
                        if ((s.fixedScale && m) || (!k && !m))
                            continue;
                        const double sc = std::clamp(at.scale + m * ds, s.minimumScale - ds, s.maximumScale + ds);
                        Pose q{at.x, at.y, rot, sc, at.reverse, 0};
                        q.score = Scorer::score(data.levels[size_t(l)], levelAngles, l, q, maps, perFeature);
                        if (q.score > best.score)
                            best = q;
                    }
                }
                const bool moved = best.score > p.score;
                p = best;
                if (!moved)
                    break;
            }
            next.push_back(p);
        }
        double bestScore = 0;
        for (const Pose &p : next)
            bestScore = std::max(bestScore, p.score);
        // Candidates that met on one pose are one.
        std::stable_sort(next.begin(), next.end(), [](const Pose &a, const Pose &b) { return a.score > b.score; });
        active.clear();
        for (const Pose &p : next) {
            // Besides the fixed limit a candidate must keep up with the level's best: with a best
            // score of 0.8, anything below 0.68 drops out.
            if (p.score < need || p.score < 0.85 * bestScore)
                continue;
            const bool same = std::any_of(active.begin(), active.end(), [&](const Pose &k) {
                return std::hypot(k.x - p.x, k.y - p.y) < 1.5 && std::abs(k.rotation - p.rotation) < 1.5 * dr
                       && std::abs(k.scale - p.scale) < 1.5 * ds && k.reverse == p.reverse;
            });
            if (!same)
                active.push_back(p);
        }
    }
    std::stable_sort(active.begin(), active.end(), [](const Pose &a, const Pose &b) { return a.score > b.score; });

    for (const Pose &p : active) {
        if (timedOut())
            break;
        if (p.score < need)
            continue;
        // Level 0: the least-squares fit of (a, b, tx, ty), x' = a x + b y + tx, y' = -b x + a y + ty.
        const int refined = top >= 1 ? 1 : 0;
        // Candidates arrive in level 1 pixels, or in picture pixels when the model has a single
        // level.
        const double x0 = fromLevel(p.x, refined), y0 = fromLevel(p.y, refined);
        const double reach = model.radius[0] * std::max(1.0, s.maximumScale) + kCaptureRange + 3;
        // Covers the model at its largest size plus the capture range, so one gradient region
        // serves all steps of this candidate's fit.
        cv::Rect region(int(x0 - reach) - kGradientMargin, int(y0 - reach) - kGradientMargin,
                        int(2 * reach) + 2 * kGradientMargin + 1, int(2 * reach) + 2 * kGradientMargin + 1);
        region &= cv::Rect(0, 0, picture.cols, picture.rows);
        if (region.width < 3 || region.height < 3)
            continue;
        const Field &field = m_impl->field(region);

        double theta = p.rotation * kDegree, scale = p.scale, tx = x0, ty = y0;
        const int sign = p.reverse ? -1 : 1;
        // The nearest edge along a feature's normal within range: signed distance, false when none.
        auto edgeAlong = [&](double px, double py, double nx, double ny, double range, double &t) {
            float m[64];
            // One sample more than the range on each side, because the peak test needs a neighbour
            // at both ends.
            const int steps = int(std::floor(range)) + 1;
            const int count = 2 * steps + 1;
            float gx, gy;
            bool any = false;
            for (int i = 0; i < count; ++i) {
                const double d = i - steps;
                float mm;
                if (!field.sample(px + d * nx, py + d * ny, mm, gx, gy) || mm < threshold) {
                    m[i] = 0;
                    continue;
                }
                // Cosine between the picture's gradient and the feature's normal; it must lie
                // within kDirectionTolerance, in the sense that the polarity asks for.
                const double along = (gx * nx + gy * ny) / mm;
                const bool agrees = perFeature ? std::abs(along) >= cosTolerance : along * sign >= cosTolerance;
                m[i] = agrees ? mm : 0;
                any = any || agrees;
            }
            if (!any)
                return false;
            double bestT = 1e9;
            for (int i = 1; i + 1 < count; ++i) {
                // Keeps local maxima of the magnitude, leaving out the inside of a plateau, where
                // three samples are equal.
                if (m[i] <= 0 || m[i] < m[i - 1] || m[i] < m[i + 1] || (m[i] == m[i - 1] && m[i] == m[i + 1]))
                    continue;
                const double denominator = m[i - 1] - 2 * m[i] + m[i + 1];
                // Vertex of the parabola through three samples: 60, 100, 80 give 0.5 * (60 - 80) /
                // -60 = 0.17 pixels towards the stronger neighbour.
                const double delta = denominator < 0 ? std::clamp(0.5 * (m[i - 1] - m[i + 1]) / denominator, -0.5, 0.5) : 0;
                const double tt = i - steps + delta;
                // The nearest edge wins, not the strongest, so a strong parallel edge farther off
                // does not pull the pose away.
                if (std::abs(tt) <= range && std::abs(tt) < std::abs(bestT))
                    bestT = tt;
            }
            if (bestT > 1e8)
                return false;
            t = bestT;
            return true;
        };

        const int iterations = s.positioningLevel + 2;
        // The fit of (theta, scale, tx, ty); a held turn or size stays as given.
        auto fit = [&](bool holdRotation, bool holdScale) {
            for (int it = 0; it < iterations; ++it) {
                // Starts wide and shrinks by one pixel per step, never below the tolerance: a
                // tolerance of 1 gives 4, 3, 2, 1. Later steps thus shed edges that only matched
                // by chance.
                const double range = std::max(tolerance, std::min(kCaptureRange + tolerance, kCaptureRange + 1.0) - it);
                const double a = scale * std::cos(theta), b = scale * std::sin(theta);
                const double ca = std::cos(theta), sa = std::sin(theta);
                // Parameters: free (theta, scale, tx, ty) through (a, b); fixed ones drop out.
                cv::Matx44d JtJ = cv::Matx44d::zeros();
                cv::Vec4d Jtr(0, 0, 0, 0);
                int used = 0;
                for (const HSModel::Feature &ft : base) {
                    const double px = a * ft.x + b * ft.y + tx, py = -b * ft.x + a * ft.y + ty;
                    // Normals are turned but not scaled, so their length stays the same and t
                    // remains a distance in pixels.
                    const double nx = ca * ft.dx + sa * ft.dy, ny = -sa * ft.dx + ca * ft.dy;
                    double t;
                    if (!edgeAlong(px, py, nx, ny, range, t))
                        continue;
                    // d(residual)/d(a, b, tx, ty) for residual = n . (T(f) - e)
                    const double ja = nx * ft.x + ny * ft.y, jb = nx * ft.y - ny * ft.x;
                    // Chain to (theta, scale): a = s cos, b = s sin.
                    const double jTheta = ja * (-b) + jb * a, jScale = ja * ca + jb * sa;
                    // A held parameter gets a zero column; the damping below keeps its diagonal
                    // positive, so the system stays solvable and its step comes out as 0.
                    const cv::Vec4d J(holdRotation ? 0 : jTheta, holdScale ? 0 : jScale, nx, ny);
                    JtJ += J * J.t();
                    // The edge lies at the feature's point plus t times its normal, so the
                    // residual is -t.
                    Jtr += J * (-t);
                    ++used;
                }
                // Four unknowns need at least four features; with fewer the pose stays as the last
                // step left it.
                if (used < 4)
                    break;
                // Damping: a pose the edges leave open (the turn of a circle) stays where it is.
                const double shift = JtJ(2, 2) + JtJ(3, 3);
                // Brings the damping of turn and size to the scale of their own terms, which grow
                // with the square of the radius. A well-determined parameter is hardly slowed, one
                // without support gets almost no step.
                const double r2 = model.radius[0] * model.radius[0];
                JtJ(0, 0) += 1e-6 * JtJ(0, 0) + 1e-4 * shift * r2 + 1e-12;
                JtJ(1, 1) += 1e-6 * JtJ(1, 1) + 1e-4 * shift * r2 + 1e-12;
                JtJ(2, 2) += 1e-6 * JtJ(2, 2) + 1e-12;
                JtJ(3, 3) += 1e-6 * JtJ(3, 3) + 1e-12;
                cv::Vec4d step;
                if (!cv::solve(JtJ, -Jtr, step, cv::DECOMP_CHOLESKY))
                    break;
                // Limits a single step to 5 degrees and 0.05 in size, so that a few wrong edges
                // cannot throw the pose out of reach.
                theta += std::clamp(step[0], -5 * kDegree, 5 * kDegree);
                scale += std::clamp(step[1], -0.05, 0.05);
                tx += step[2];
                ty += step[3];
                // Only ends the loop; the bad values remain in place and are caught by the same
                // test after the fit.
                if (!std::isfinite(theta) || !std::isfinite(scale) || !std::isfinite(tx) || !std::isfinite(ty)
                    || scale <= 0)
                    break;
                // Turn and size are multiplied by the radius, so all limits mean movement in
                // pixels at the rim.
                if (std::abs(step[2]) + std::abs(step[3]) < 1e-4 && std::abs(step[0]) * model.radius[0] < 1e-4
                    && std::abs(step[1]) * model.radius[0] < 1e-4)
                    break;
            }
        };
        fit(s.fixedRotation, s.fixedScale);
        if (!std::isfinite(theta) || !std::isfinite(scale) || scale <= 0)
            continue;
        // A turn the edges leave open (a circle's) wanders with the noise, and
        // may leave the range: the pose is fitted again with the turn, or the
        // size, held at the nearest end of its range, and its quality decides.
        const double slackR = std::atan(1 / model.radius[0]) / kDegree, slackS = 1 / model.radius[0];
        const bool wholeTurn = rotHigh - rotLow >= 360 - 1e-9;
        {
            const double centre = (rotLow + rotHigh) / 2;
            // Brings the turn within half a circle of the range's centre before comparing: with a
            // range of 170 to 190, -175 degrees becomes 185 and is inside.
            const double turned = centre + std::remainder(theta / kDegree - centre, 360.0);
            const bool rotationOut =
                !s.fixedRotation && !wholeTurn && (turned < rotLow - slackR || turned > rotHigh + slackR);
            const bool scaleOut = !s.fixedScale && (scale < s.minimumScale - slackS || scale > s.maximumScale + slackS);
            if (rotationOut || scaleOut) {
                if (rotationOut)
                    theta = std::clamp(turned, rotLow, rotHigh) * kDegree;
                if (scaleOut)
                    scale = std::clamp(scale, s.minimumScale, s.maximumScale);
                // Continues from the position already found; only what left its range is held, the
                // rest may adjust to it.
                fit(s.fixedRotation || rotationOut, s.fixedScale || scaleOut);
            }
        }
        if (!std::isfinite(theta) || !std::isfinite(scale) || scale <= 0 || !inArea(tx, ty))
            continue;
        double rotation = theta / kDegree;
        // Back into the searched range (a turn of 360 degrees is the same pose).
        const double centre = (rotLow + rotHigh) / 2;
        rotation = centre + std::remainder(rotation - centre, 360.0);
        // Needed again after the second fit, as a parameter left free there can have moved out of
        // its range.
        if (!s.fixedRotation && !wholeTurn && (rotation < rotLow - slackR || rotation > rotHigh + slackR))
            continue;
        if (!s.fixedScale && (scale < s.minimumScale - slackS || scale > s.maximumScale + slackS))
            continue;

        // Match quality: features on an edge within the tolerance and the direction.
        const double a = scale * std::cos(theta), b = scale * std::sin(theta);
        const double ca = std::cos(theta), sa = std::sin(theta);
        int matched = 0;
        for (const HSModel::Feature &ft : base) {
            const double px = a * ft.x + b * ft.y + tx, py = -b * ft.x + a * ft.y + ty;
            const double nx = ca * ft.dx + sa * ft.dy, ny = -sa * ft.dx + ca * ft.dy;
            double t;
            // Counted with the plain tolerance, not the wider capture range, so quality measures
            // how well the final pose sits on the edges.
            if (edgeAlong(px, py, nx, ny, tolerance, t))
                ++matched;
        }
        const double quality = double(matched) / double(base.size());
        // The small allowance keeps rounding from refusing a quality equal to the minimum. Even
        // with a minimum of 0 a pose without any matched feature is refused.
        if (quality + 1e-12 < s.minimumQuality || matched == 0)
            continue;
        // Reports the given value itself and not the one that went through radians and back.
        if (s.fixedRotation)
            rotation = rotLow;
        if (s.fixedScale)
            scale = s.minimumScale;
        // The position is in picture pixels, and the rotation is back in the caller's terms,
        // without the model's origin rotation.
        results.push_back({tx, ty, rotation - originRotation, scale, quality, p.score});
    }
    return results;
}
