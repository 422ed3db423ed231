// The kit's locator against a reference in the same program: OpenCV's
// normalised template matching over the template turned in 1 degree steps
// and scaled in 0.02 steps over the same ranges, its best peak refined by a
// parabola. Per case: time per search and the errors of both.
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"

#include "tests/vision/HSDrawing.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr int W = 1280, H = 960;
// The order must match the names array in registerAll, which turns the indexes 0 to 3 into shapes
// by a cast.
enum Shape { Circle, Cross, LCorner, Part };

// The shape with its origin at (cx, cy), turned and scaled about it.
void draw(cv::Mat &image, Shape shape, double cx, double cy, double degrees, double scale)
{
    switch (shape) {
    case Circle:
        HSDrawing::disc(image, cx, cy, 60 * scale, 255);
        break;
    case Cross:
        HSDrawing::cross(image, cx, cy, degrees, scale);
        break;
    case LCorner:
        // The corner of a 300 x 300 square: its top-left corner is the origin.
        HSDrawing::polygon(image, HSDrawing::turned(HSDrawing::box(cx + 150, cy + 150, 300, 300), cx, cy, degrees, scale),
                           255);
        break;
    case Part:
        HSDrawing::part(image, cx, cy, degrees, scale);
        break;
    }
}

// The taught area around the origin (640, 480) of each shape.
cv::Rect area(Shape shape)
{
    // The circle's box leaves 20 px around its radius of 60. The corner's box starts 40 px left of
    // and above the origin and ends 100 px past it, so the far sides of the 300 px square stay
    // outside the model.
    switch (shape) {
    case Circle:
        return {560, 400, 160, 160};
    case Cross:
        return {550, 390, 180, 180};
    case LCorner:
        return {600, 440, 140, 140};
    case Part:
        return {500, 390, 280, 180};
    }
    return {};
}

void roughen(cv::Mat &image)
{
    // A zero kernel size makes OpenCV derive it from the sigma of 1.5.
    cv::GaussianBlur(image, image, cv::Size(0, 0), 1.5);
    // The noise is added in floating point because half of it is negative; the conversion back to
    // 8 bits saturates at 0 and 255.
    cv::Mat noise(image.size(), CV_32F), f;
    // The fixed seed gives both methods the same noise in a given case.
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::NORMAL, 0, 8);
    image.convertTo(f, CV_32F);
    f += noise;
    f.convertTo(image, CV_8U);
}

// One test case: a centred, unturned picture to teach from and a second one to search, with the
// true pose kept for the error counters. Only the searched picture is roughened.
struct Case
{
    Shape shape;
    bool noisy;
    bool wide; // -180..180 at scale 1, else -10..10 and 0.8..1.2
    // The fractional position makes a whole-pixel answer show an error: (500, 421) would be about
    // 0.42 px off.
    double x = 500.3, y = 420.7, degrees, scale;
    cv::Mat taught, picture;

    Case(Shape s, bool n, bool w) : shape(s), noisy(n), wide(w)
    {
        // Both poses lie on the reference's grid (1.1 is 0.8 + 15 x 0.02), so its coarse steps
        // alone cost it no angle or scale error.
        degrees = wide ? 130 : 5;
        scale = wide ? 1 : 1.1;
        taught = cv::Mat(H, W, CV_8U, cv::Scalar(0));
        draw(taught, shape, 640, 480, 0, 1);
        picture = cv::Mat(H, W, CV_8U, cv::Scalar(0));
        draw(picture, shape, x, y, degrees, scale);
        if (noisy)
            roughen(picture);
    }
};

// The locator bound to a database whose image "GreyImage" shows the taught
// picture, with the shape's model built and cropped; the image is returned.
HSImage *teach(HSDatabase &database, HSLocator &locator, cv::Mat &taught, Shape shape)
{
    HSImage *grey = database.AddView("Acquisition")->AddImage("GreyImage");
    locator.SetDatabase(database.GetHandle(), 0);
    locator.SetInputGreyScaleImage("GreyImage");
    locator.SetInputGreyScaleImageView("Acquisition");
    // The image is given the mat's own buffer and row stride. Both callers declare their mats
    // before the database and locator, so the pixels outlive them.
    grey->SetSize(taught.cols, taught.rows);
    grey->SetRawImagePointer(taught.data, int(taught.step));
    HSModel *model = locator.AddModel("model");
    const cv::Rect a = area(shape);
    model->SetBoundingAreaLeft(a.x);
    model->SetBoundingAreaTop(a.y);
    model->SetBoundingAreaRight(a.x + a.width);
    model->SetBoundingAreaBottom(a.y + a.height);
    // The origin is the point the shape was drawn about, so a found translation compares directly
    // with the case's x and y.
    model->SetOriginPositionX(640);
    model->SetOriginPositionY(480);
    model->SetAutomaticLevels(true);
    model->SetFeatureSelection(2);
    model->SetContrastThresholdMode(1);
    model->Build();
    model->Crop();
    return grey;
}

// Turns that the shape's symmetry makes equal (a cross every 90 degrees) are no error.
double angleError(double a, double b, Shape shape)
{
    // The remainder wraps to the nearest equal turn: 179 against -180 differs by 359 and gives 1,
    // and a cross at 130 against 40 gives 0.
    return std::abs(std::remainder(a - b, shape == Cross ? 90.0 : 360.0));
}

void locator(benchmark::State &state, Shape shape, bool noisy, bool wide)
{
    Case c(shape, noisy, wide);
    HSDatabase database;
    HSLocator locator;
    HSImage *grey = teach(database, locator, c.taught, shape);
    // Searching starts on the new picture by swapping the pointer alone, as it has the taught
    // picture's size.
    grey->SetRawImagePointer(c.picture.data, int(c.picture.step));
    locator.SetToolUseEntireImage(true);
    locator.SetMinimumModelPercentage(60);
    locator.SetMaximumInstanceCountEnabled(true);
    locator.SetMaximumInstanceCount(1);
    if (wide) {
        locator.SetMinimumRotation(-180);
        locator.SetMaximumRotation(180);
        locator.SetNominalScaleFactorEnabled(true);
        locator.SetNominalScaleFactor(1);
    } else {
        locator.SetMinimumRotation(-10);
        locator.SetMaximumRotation(10);
        locator.SetMinimumScaleFactor(0.8);
        locator.SetMaximumScaleFactor(1.2);
    }
    // Teaching stays outside the timed loop; the counters below read the result of the last
    // search.
    for (auto _ : state)
        locator.Execute();
    // Instance 0 may be read only after this check.
    if (locator.GetInstanceCount() < 1) {
        state.SkipWithError("not found");
        return;
    }
    state.counters["pos_err_px"] = std::hypot(locator.GetInstanceTranslationX(0) - c.x,
                                              locator.GetInstanceTranslationY(0) - c.y);
    state.counters["rot_err_deg"] = shape == Circle ? 0 : angleError(locator.GetInstanceRotation(0), c.degrees, shape);
    state.counters["scale_err"] = std::abs(locator.GetInstanceScaleFactor(0) - c.scale);
}

// Offset of the vertex of the parabola through three neighbouring scores, in pixels from the
// middle one. For 0.80, 0.90, 0.86 the curvature d is -0.14 and the offset 0.21. Without a
// downward curve there is no peak and the offset is 0.
double parabola(double left, double centre, double right)
{
    const double d = left - 2 * centre + right;
    return d < 0 ? std::clamp(0.5 * (left - right) / d, -0.5, 0.5) : 0;
}

// Tries each turn and scale in full: 360 templates in the wide case, 21 x 21 = 441 in the narrow
// one.
void reference(benchmark::State &state, Shape shape, bool noisy, bool wide)
{
    const Case c(shape, noisy, wide);
    const cv::Rect a = area(shape);
    const cv::Mat tmpl = c.taught(a).clone();
    // The origin in template coordinates, (80, 80) for the circle. Turning and scaling about it
    // keeps it in place.
    const cv::Point2f centre(float(640 - a.x), float(480 - a.y));
    std::vector<double> rotations, scales;
    if (wide) {
        // 180 is left out because it repeats -180.
        for (int r = -180; r < 180; ++r)
            rotations.push_back(r);
        scales = {1};
    } else {
        for (int r = -10; r <= 10; ++r)
            rotations.push_back(r);
        // Counting in whole steps reaches 1.2 without rounding errors adding up.
        for (int k = 0; k <= 20; ++k)
            scales.push_back(0.8 + 0.02 * k);
    }
    double bestX = 0, bestY = 0, bestR = 0;
    for (auto _ : state) {
        // Below the lowest normalised score of -1, so the first template is accepted.
        double best = -2;
        for (double s : scales) {
            for (double r : rotations) {
                cv::Mat t;
                cv::warpAffine(tmpl, t, cv::getRotationMatrix2D(centre, r, s), tmpl.size(), cv::INTER_LINEAR);
                cv::Mat result;
                cv::matchTemplate(c.picture, t, result, cv::TM_CCOEFF_NORMED);
                double value;
                cv::Point at;
                cv::minMaxLoc(result, nullptr, &value, nullptr, &at);
                if (value <= best)
                    continue;
                best = value;
                double dx = 0, dy = 0;
                // A peak on the border of the score map lacks a neighbour and stays unrefined.
                if (at.x > 0 && at.x + 1 < result.cols)
                    dx = parabola(result.at<float>(at.y, at.x - 1), value, result.at<float>(at.y, at.x + 1));
                if (at.y > 0 && at.y + 1 < result.rows)
                    dy = parabola(result.at<float>(at.y - 1, at.x), value, result.at<float>(at.y + 1, at.x));
                // The match gives the template's top-left corner; adding the centre turns it into
                // the origin, so a circle matched at 420 lies at 500.
                bestX = at.x + dx + centre.x;
                bestY = at.y + dy + centre.y;
                bestR = r;
            }
        }
    }
    state.counters["pos_err_px"] = std::hypot(bestX - c.x, bestY - c.y);
    state.counters["rot_err_deg"] = shape == Circle ? 0 : angleError(bestR, c.degrees, shape);
}

void registerAll()
{
    const char *names[] = {"circle", "cross", "lcorner", "part"};
    for (int shape = 0; shape < 4; ++shape) {
        for (bool wide : {false, true}) {
            for (bool noisy : {false, true}) {
                const std::string name = std::string(names[shape]) + (noisy ? "/noisy" : "/clean")
                                         + (wide ? "/rot180" : "/rot10_scale0.8-1.2");
                benchmark::RegisterBenchmark(("BM_locator/" + name).c_str(), locator, Shape(shape), noisy, wide)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
                // One pass is enough for the reference, since each already runs hundreds of
                // matches.
                benchmark::RegisterBenchmark(("BM_matchTemplate/" + name).c_str(), reference, Shape(shape), noisy,
                                             wide)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1);
            }
        }
    }
}

// A 5 ms time-out on a 4000 x 4000 picture, -180..180: the search returns
// after the time-out and at most one refinement step.
void timeout(benchmark::State &state)
{
    cv::Mat taught(H, W, CV_8U, cv::Scalar(0));
    draw(taught, Part, 640, 480, 0, 1);
    cv::Mat picture(4000, 4000, CV_8U, cv::Scalar(0));
    for (int k = 0; k < 9; ++k) {
        // The tile is a view into the picture, so drawing lands there. Nine parts, 40 degrees
        // apart, fill a 3 x 3 grid whose last tile ends at 3900, inside the 4000.
        cv::Mat tile = picture(cv::Rect(200 + (k % 3) * 1250, 200 + (k / 3) * 1250, 1200, 1200));
        draw(tile, Part, 600, 600, k * 40, 1);
    }
    HSDatabase database;
    HSLocator locator;
    HSImage *grey = teach(database, locator, taught, Part);
    // Unlike in locator, the size must change along with the pointer, because teaching left it at
    // 1280 x 960.
    grey->SetSize(4000, 4000);
    grey->SetRawImagePointer(picture.data, int(picture.step));
    locator.SetMinimumRotation(-180);
    locator.SetMaximumRotation(180);
    locator.SetMinimumScaleFactor(0.8);
    locator.SetMaximumScaleFactor(1.2);
    locator.SetTimeoutEnabled(true);
    locator.SetTimeout(state.range(0));
    double worst = 0;
    // Keeps the largest value Execute returns, not the mean.
    for (auto _ : state)
        worst = std::max(worst, double(locator.Execute()));
    state.counters["worst_ms"] = worst;
    state.counters["found"] = locator.GetInstanceCount();
}

} // namespace

BENCHMARK(timeout)->Arg(5)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    cv::setNumThreads(1); // one core, for both columns
    // The cases must be registered before RunSpecifiedBenchmarks, which runs what is registered by
    // then.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
