/*
 * Turns an area of a grey picture into ordered chains of sub-pixel edge points. detect takes
 * gradients of the area plus a small margin, asks threshold for a limit, thins the edges, keeps
 * weak pixels connected to strong ones and then walks the remaining pixels into chains. Its work
 * matrices use three origins: the area, the widened area and the picture, and positions are
 * converted at each crossing. HSLineFinder also calls threshold, with derivatives of its own scan
 * profiles, so a change there affects both searches.
 */
#include "vision/hexsight/HSEdgeDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Context in pixels taken around the area, equal to the radius of the 7 x 7 blur.
constexpr int kMargin = 3;

float bilinear(const cv::Mat &m, float x, float y)
{
    x = std::clamp(x, 0.f, float(m.cols - 1));
    y = std::clamp(y, 0.f, float(m.rows - 1));
    // The base column stops one short of the last so that x1 stays in range: with 10 columns, x =
    // 9 gives x0 = 8 and fx = 1, which is exactly column 9. A matrix one pixel wide uses column 0
    // twice.
    const int x0 = std::min(int(x), m.cols - 2 < 0 ? 0 : m.cols - 2);
    const int y0 = std::min(int(y), m.rows - 2 < 0 ? 0 : m.rows - 2);
    const int x1 = std::min(x0 + 1, m.cols - 1), y1 = std::min(y0 + 1, m.rows - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const float a = m.at<float>(y0, x0), b = m.at<float>(y0, x1);
    const float c = m.at<float>(y1, x0), d = m.at<float>(y1, x1);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

} // namespace

double HSEdgeDetector::threshold(const cv::Mat &magnitude, int contrastMode)
{
    // The fixed mode ignores the magnitudes altogether, so neither Otsu nor the lower bound below
    // applies.
    if (contrastMode == 3)
        return 20;
    double maxValue = 0;
    cv::minMaxLoc(magnitude, nullptr, &maxValue);
    double otsu = 0;
    if (maxValue > 0) {
        // Otsu's split of a 256-bin histogram of the magnitudes.
        constexpr int bins = 256;
        std::vector<double> hist(bins, 0);
        // Maps the largest magnitude to the last bin. With a maximum of 510 the scale is 0.5, and
        // a magnitude of 80 falls in bin 40.
        const double scale = (bins - 1) / maxValue;
        for (int y = 0; y < magnitude.rows; ++y) {
            const float *row = magnitude.ptr<float>(y);
            for (int x = 0; x < magnitude.cols; ++x)
                hist[size_t(std::lround(row[x] * scale))] += 1;
        }
        const double total = double(magnitude.total());
        double sum = 0;
        for (int i = 0; i < bins; ++i)
            sum += i * hist[size_t(i)];
        double sumB = 0, wB = 0, best = -1;
        int split = 0;
        for (int i = 0; i < bins; ++i) {
            wB += hist[size_t(i)];
            if (wB == 0)
                continue;
            // Weight of the class above the split; once it is zero no later split can separate
            // anything.
            const double wF = total - wB;
            if (wF == 0)
                break;
            sumB += i * hist[size_t(i)];
            const double mB = sumB / wB, mF = (sum - sumB) / wF;
            // Between-class variance without the division by total squared, which is the same for
            // every split and so does not move the maximum.
            const double between = wB * wF * (mB - mF) * (mB - mF);
            if (between > best) {
                best = between;
                split = i;
            }
        }
        // Upper border of the split bin, turned back into a magnitude: split 50 at scale 0.5 gives
        // 101.
        otsu = (split + 0.5) / scale;
    }
    // Keeps a flat area from getting a threshold near zero. The bound comes before the mode's
    // factor, so the lowest results are 2, 4 and 6 for low, normal and high.
    otsu = std::max(otsu, 4.0);
    switch (contrastMode) {
    case 0:
        return otsu * 0.5;
    case 2:
        return otsu * 1.5;
    default:
        return otsu;
    }
}

void HSEdgeDetector::gradients(const cv::Mat &grey, cv::Mat &gx, cv::Mat &gy)
{
    cv::Mat blurred;
    cv::GaussianBlur(grey, blurred, cv::Size(7, 7), 1.0, 1.0, cv::BORDER_REPLICATE);
    // The blur keeps the depth of its input, so the change to float comes after it. Sobel is not
    // normalised: a ramp of 1 grey level per pixel yields a gradient of 8.
    blurred.convertTo(blurred, CV_32F);
    cv::Sobel(blurred, gx, CV_32F, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(blurred, gy, CV_32F, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
}

std::vector<HSEdgeDetector::Chain> HSEdgeDetector::detect(const cv::Mat &grey, const cv::Rect &area,
                                                          int contrastMode, double *usedThreshold)
{
    std::vector<Chain> chains;
    const cv::Rect inside = area & cv::Rect(0, 0, grey.cols, grey.rows);
    // Too small to hold a thin edge with neighbours on both sides; *usedThreshold is left
    // untouched in this case.
    if (inside.width < 3 || inside.height < 3)
        return chains;
    cv::Rect outer(inside.x - kMargin, inside.y - kMargin, inside.width + 2 * kMargin, inside.height + 2 * kMargin);
    outer &= cv::Rect(0, 0, grey.cols, grey.rows);
    cv::Mat gx, gy;
    gradients(grey(outer), gx, gy);
    cv::Mat mag;
    cv::magnitude(gx, gy, mag);
    // Position of the area inside the widened one. An area starting at x = 10 has outer.x = 7 and
    // local.x = 3; one starting at x = 1 is cut at the picture border and has outer.x = 0 and
    // local.x = 1.
    const cv::Rect local(inside.x - outer.x, inside.y - outer.y, inside.width, inside.height);
    // Only magnitudes of the area itself count, so the margin cannot shift the threshold.
    const double high = threshold(mag(local), contrastMode);
    const double low = high / 2;
    if (usedThreshold)
        *usedThreshold = high;

    // Thin edges: local maxima along the gradient, interpolated.
    const int w = local.width, h = local.height;
    cv::Mat state(h, w, CV_8U, cv::Scalar(0)); // 1 weak, 2 strong
    cv::Mat offset(h, w, CV_32F, cv::Scalar(0));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ox = x + local.x, oy = y + local.y;
            const float m = mag.at<float>(oy, ox);
            // Also guarantees a non-zero divisor for the unit gradient below.
            if (m < low || m <= 0)
                continue;
            const float ux = gx.at<float>(oy, ox) / m, uy = gy.at<float>(oy, ox) / m;
            const float ahead = bilinear(mag, float(ox) + ux, float(oy) + uy);
            const float behind = bilinear(mag, float(ox) - ux, float(oy) - uy);
            // Strict on one side only, so a plateau leaves one pixel: of 5, 9, 9, 5 along the
            // gradient the first 9 passes and the second fails against its equal behind.
            if (!(m > behind && m >= ahead))
                continue;
            const float denominator = behind - 2 * m + ahead;
            // Vertex of the parabola through the three magnitudes, in pixels along the gradient.
            // For behind 6, m 10 and ahead 8 it is 0.5 * (-2) / (-6), about 0.17 towards the
            // larger neighbour.
            float t = denominator < 0 ? 0.5f * (behind - ahead) / denominator : 0.f;
            t = std::clamp(t, -0.5f, 0.5f);
            offset.at<float>(y, x) = t;
            state.at<uchar>(y, x) = m >= high ? 2 : 1;
        }
    }
    // Hysteresis: weak edges joined to strong ones stay.
    std::vector<cv::Point> stack;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (state.at<uchar>(y, x) == 2)
                stack.emplace_back(x, y);
        }
    }
    // 0 is no edge, 1 a kept pixel not yet in a chain, 2 a pixel already used by a walk.
    cv::Mat keep(h, w, CV_8U, cv::Scalar(0));
    for (const cv::Point &p : stack)
        keep.at<uchar>(p) = 1;
    while (!stack.empty()) {
        const cv::Point p = stack.back();
        stack.pop_back();
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const cv::Point q(p.x + dx, p.y + dy);
                if (q.x < 0 || q.y < 0 || q.x >= w || q.y >= h || keep.at<uchar>(q) || !state.at<uchar>(q))
                    continue;
                // Marked when pushed, not when popped, so a pixel enters the stack once.
                keep.at<uchar>(q) = 1;
                stack.push_back(q);
            }
        }
    }

    // Chains: from a pixel, walk one way, then the other; 4-neighbours first
    // so corners are not skipped, then 8-neighbours, then a gap of one pixel.
    static const cv::Point steps[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1},
                                      {2, 0}, {0, 2}, {-2, 0}, {0, -2}, {2, 1}, {1, 2}, {-1, 2}, {-2, 1},
                                      {-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {2, 2}, {-2, 2}, {-2, -2}, {2, -2}};
    // The order of steps decides which neighbour wins, so reordering the table changes the chains.
    auto next = [&](const cv::Point &p, cv::Point &q) {
        for (const cv::Point &s : steps) {
            q = p + s;
            if (q.x >= 0 && q.y >= 0 && q.x < w && q.y < h && keep.at<uchar>(q) == 1)
                return true;
        }
        return false;
    };
    auto walk = [&](cv::Point p, std::vector<cv::Point> &out) {
        cv::Point q;
        while (next(p, q)) {
            // Marking the pixel as used makes the walk end and keeps it out of other chains.
            keep.at<uchar>(q) = 2;
            out.push_back(q);
            p = q;
        }
    };
    std::vector<std::pair<cv::Point, std::vector<cv::Point>>> found;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (keep.at<uchar>(y, x) != 1)
                continue;
            keep.at<uchar>(y, x) = 2;
            std::vector<cv::Point> forward{cv::Point(x, y)}, backward;
            walk(cv::Point(x, y), forward);
            // Starts again from the same pixel and takes what the first walk left; on a simple
            // loop that is usually nothing.
            walk(cv::Point(x, y), backward);
            // The second walk is reversed and put in front, so the pixels run from one end through
            // the start pixel to the other end.
            std::vector<cv::Point> pixels(backward.rbegin(), backward.rend());
            pixels.insert(pixels.end(), forward.begin(), forward.end());
            // The pixels of a dropped short chain stay marked and are not tried again.
            if (int(pixels.size()) < kMinimumChain)
                continue;
            found.push_back({pixels.front(), std::move(pixels)});
        }
    }
    // The scan meets chains by their start pixel, but a backward walk may have given them another
    // first pixel, hence the sort.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });

    for (auto &f : found) {
        Chain chain;
        chain.edgels.reserve(f.second.size());
        for (const cv::Point &p : f.second) {
            const int ox = p.x + local.x, oy = p.y + local.y;
            const float m = mag.at<float>(oy, ox);
            const float ux = gx.at<float>(oy, ox) / m, uy = gy.at<float>(oy, ox) / m;
            const float t = offset.at<float>(p);
            chain.edgels.push_back({float(ox + outer.x) + t * ux, float(oy + outer.y) + t * uy, ux, uy, m});
        }
        const cv::Point d = f.second.front() - f.second.back();
        // Ends within 2 pixels of each other count as joined, the same reach as the longest step
        // of a walk.
        chain.closed = std::max(std::abs(d.x), std::abs(d.y)) <= 2;
        const size_t n = chain.edgels.size();
        // A closed chain gets one more segment: with 10 edgels, i = 10 joins edgel 9 to edgel 0.
        for (size_t i = 1; i < n + (chain.closed ? 1 : 0); ++i) {
            const Edgel &a = chain.edgels[i - 1], &b = chain.edgels[i % n];
            chain.perimeter += std::hypot(double(b.x - a.x), double(b.y - a.y));
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}
