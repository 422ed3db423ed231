// The vision view's own circle and cross search on full 1280 x 960 noisy
// frames with ten distractors, beside OpenCV's matchTemplate
// (TM_CCOEFF_NORMED) with the same circle template and the same 33 cross
// templates drawn as pictures, on the frame (/0) and on its contours as the
// search sees them (/1). Per case: time per search and the largest centre
// error (and the cross's angle error) over the frames.
#include "vision/PointTemplateSearch.h"

#include "tests/vision/HSDrawing.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {

constexpr int W = 1280, H = 960;
constexpr int kBackground = 40, kMark = 220;
constexpr double kPixelsPerMM = 100;
constexpr int kFrames = 8;

struct Frame
{
    cv::Mat image;
    double x, y, degrees;
};

// Frames with a disc of 1 mm diameter (cross == false) or a cross of 1.5 mm
// with lines of 0.2 mm turned by up to 8 degrees.
const std::vector<Frame> &frames(bool cross)
{
    static const auto make = [](bool c) {
        std::vector<Frame> out;
        cv::RNG rng(c ? 11 : 7);
        for (int k = 0; k < kFrames; ++k) {
            Frame f{cv::Mat(H, W, CV_8U, cv::Scalar(kBackground)), rng.uniform(200.0, W - 200.0),
                    rng.uniform(200.0, H - 200.0), c ? rng.uniform(-8.0, 8.0) : 0};
            if (c) {
                for (const auto &bar : {HSDrawing::box(f.x, f.y, 150, 20), HSDrawing::box(f.x, f.y, 20, 150)})
                    HSDrawing::polygon(f.image, HSDrawing::turned(bar, f.x, f.y, f.degrees), kMark);
            } else {
                HSDrawing::disc(f.image, f.x, f.y, 50, kMark);
            }
            HSDrawing::distractors(f.image, rng, 10, {{f.x, f.y}}, 160, kMark);
            HSDrawing::roughen(f.image, rng);
            out.push_back(std::move(f));
        }
        return out;
    };
    static const std::vector<Frame> circles = make(false), crosses = make(true);
    return cross ? crosses : circles;
}

PointTemplateSearch::Settings settings()
{
    PointTemplateSearch::Settings s;
    s.pixelsPerMM = kPixelsPerMM;
    s.tolerance = 10;
    return s;
}

// Template points drawn into a picture of the given side.
cv::Mat picture(const std::vector<cv::Point> &points, int side)
{
    cv::Mat image(side, side, CV_8U, cv::Scalar(0));
    for (const cv::Point &p : points) {
        if (p.x >= 0 && p.y >= 0 && p.x < side && p.y < side)
            image.at<uchar>(p) = 255;
    }
    return image;
}

// What the reference searches: the frame itself (0), or its contours as
// the search sees them, 255 on 0 (1).
cv::Mat searched(const cv::Mat &frame, int edges)
{
    if (!edges)
        return frame;
    cv::Mat binary = frame.clone();
    PointTemplateSearch::binarise(binary);
    cv::Mat out(frame.size(), CV_8U, cv::Scalar(0));
    cv::drawContours(out, PointTemplateSearch::windowContours(binary), -1, cv::Scalar(255));
    return out;
}

struct Error
{
    double px = 0, deg = 0;
    int missed = 0;

    void add(bool found, double x, double y, double fx, double fy, double degrees = 0, double fdeg = 0)
    {
        if (!found) {
            ++missed;
            return;
        }
        px = std::max(px, std::hypot(fx - x, fy - y));
        deg = std::max(deg, std::fabs(fdeg - degrees));
    }

    void report(benchmark::State &state) const
    {
        state.counters["err_px"] = px;
        state.counters["err_deg"] = deg;
        state.counters["missed"] = missed;
    }
};

// One core for both columns; the templates' shuffles the same in every run.
void prepare()
{
    cv::setNumThreads(1);
    cv::theRNG() = cv::RNG(20261219);
}

void BM_circleSearch(benchmark::State &state)
{
    prepare();
    PointTemplateSearch search;
    Error error;
    size_t i = 0;
    for (auto _ : state) {
        const Frame &f = frames(false)[i++ % kFrames];
        const PointTemplateSearch::Found found = search.findCircle(f.image, nullptr, settings(), 0.5);
        error.add(found.found, f.x, f.y, found.centre.x, found.centre.y);
    }
    error.report(state);
}

void BM_circleMatchTemplate(benchmark::State &state)
{
    prepare();
    const PointTemplateSearch::Templates circle = PointTemplateSearch::circleTemplate(50);
    const cv::Mat templ = picture(circle.lists.front(), 100);
    Error error;
    size_t i = 0;
    for (auto _ : state) {
        const Frame &f = frames(false)[i++ % kFrames];
        cv::Mat score;
        cv::matchTemplate(searched(f.image, int(state.range(0))), templ, score, cv::TM_CCOEFF_NORMED);
        cv::Point best;
        cv::minMaxLoc(score, nullptr, nullptr, nullptr, &best);
        error.add(true, f.x, f.y, best.x + circle.reference.x, best.y + circle.reference.y);
    }
    error.report(state);
}

void BM_crossSearch(benchmark::State &state)
{
    prepare();
    PointTemplateSearch search;
    Error error;
    size_t i = 0;
    for (auto _ : state) {
        const Frame &f = frames(true)[i++ % kFrames];
        const PointTemplateSearch::Found found = search.findCross(f.image, nullptr, settings(), 1.5, 0.2);
        error.add(found.found, f.x, f.y, found.centre.x, found.centre.y, f.degrees, found.angle);
    }
    error.report(state);
}

void BM_crossMatchTemplate(benchmark::State &state)
{
    prepare();
    const PointTemplateSearch::Templates crosses = PointTemplateSearch::crossTemplates(150, 20);
    std::vector<cv::Mat> templs;
    for (const std::vector<cv::Point> &list : crosses.lists)
        templs.push_back(picture(list, 150));
    Error error;
    size_t i = 0;
    for (auto _ : state) {
        const Frame &f = frames(true)[i++ % kFrames];
        const cv::Mat image = searched(f.image, int(state.range(0)));
        double top = -2;
        cv::Point at;
        int turn = 0;
        for (size_t t = 0; t < templs.size(); ++t) {
            cv::Mat score;
            cv::matchTemplate(image, templs[t], score, cv::TM_CCOEFF_NORMED);
            double value;
            cv::Point best;
            cv::minMaxLoc(score, nullptr, &value, nullptr, &best);
            if (value > top) {
                top = value;
                at = best;
                turn = int(t);
            }
        }
        error.add(true, f.x, f.y, at.x + crosses.reference.x, at.y + crosses.reference.y, f.degrees,
                  PointTemplateSearch::turnAngle(turn));
    }
    error.report(state);
}

} // namespace

BENCHMARK(BM_circleSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_circleMatchTemplate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crossSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crossMatchTemplate)->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
