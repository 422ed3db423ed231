#include "vision/PointTemplateSearch.h"

#include "HSDrawing.h"
#include "MarkFrames.h"
#include "VarnokTest.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>

using PTS = PointTemplateSearch;

namespace {

using namespace MarkFrames;

// Every test draws its shuffles from the same state.
struct Seeded : ::testing::Test
{
    void SetUp() override { cv::theRNG() = cv::RNG(20261219); }
};

void ring(cv::Mat &image, double cx, double cy, double outer, double inner)
{
    HSDrawing::disc(image, cx, cy, outer, kMark);
    HSDrawing::disc(image, cx, cy, inner, kBackground);
}

PTS::Settings settings(double tolerance = 10)
{
    PTS::Settings s;
    s.pixelsPerMM = 100;
    s.tolerance = tolerance;
    return s;
}

// How far the found centre and angle are from the drawn truth.
struct Errors
{
    int placements = 0, missed = 0, within1px = 0, within05deg = 0;
    double worstPx = 0, worstDeg = 0;

    void add(const PTS::Found &f, double x, double y, double degrees = 0)
    {
        ++placements;
        if (!f.found) {
            ++missed;
            return;
        }
        const double px = std::max(std::fabs(f.centre.x - x), std::fabs(f.centre.y - y));
        const double deg = std::fabs(f.angle - degrees);
        worstPx = std::max(worstPx, px);
        worstDeg = std::max(worstDeg, deg);
        within1px += px <= 1;
        within05deg += deg <= 0.5;
    }
};

std::ostream &operator<<(std::ostream &out, const Errors &e)
{
    return out << e.placements << " placements, " << e.missed << " missed, " << e.within1px << " within 1 px, "
               << e.within05deg << " within 0.5 deg, worst " << e.worstPx << " px " << e.worstDeg << " deg";
}

// The goal of 1 pixel and 0.5 degrees: the centre is a whole-pixel
// placement and the angle one of the 0.5 degree turns, chosen together on
// a noisy picture, so a rare placement lands a neighbouring pixel or turn
// off, never more.
void expectGoal(const Errors &errors)
{
    EXPECT_EQ(errors.missed, 0) << errors;
    EXPECT_GE(errors.within1px, errors.placements * 9 / 10) << errors;
    EXPECT_GE(errors.within05deg, errors.placements * 9 / 10) << errors;
    EXPECT_LE(errors.worstPx, 1.5) << errors;
    EXPECT_LE(errors.worstDeg, 1.0) << errors;
}

} // namespace

using PointTemplateSearchAccuracy = Seeded;
using PointTemplateSearchLimits = Seeded;
using PointTemplateSearchRules = Seeded;
using PointTemplateSearchTemplates = Seeded;

// The circle of 1 mm diameter (radius setting 0.5 mm at 100 pixels per mm)
// among distractors, with a ring of half its diameter beside it that a
// template of the radius setting's diameter would take.
TEST_F(PointTemplateSearchAccuracy, CircleOfTheSetDiameterNotTheRingBesideIt)
{
    PTS search;
    cv::RNG rng(1);
    Errors errors;
    for (int k = 0; k < 20; ++k) {
        cv::Mat image = frame();
        const double x = rng.uniform(200.0, W - 300.0), y = rng.uniform(200.0, H - 200.0);
        HSDrawing::disc(image, x, y, 50, kMark);
        ring(image, x + 130, y + rng.uniform(-20.0, 20.0), 25, 20);
        HSDrawing::distractors(image, rng, 6, {{x, y}, {x + 130, y}}, 160, kMark);
        const PTS::Found f = search.findCircle(roughen(image, uint64(k)), nullptr, settings(), 0.5);
        errors.add(f, x, y);
        EXPECT_EQ(f.size, 100);
        EXPECT_EQ(f.angle, 0);
    }
    expectGoal(errors);
    EXPECT_EQ(search.circleBuilds(), 1);
}

// The cross of 1.5 mm with lines of 0.2 mm turned by -8 to +8 degrees.
TEST_F(PointTemplateSearchAccuracy, CrossTurnedWithinTheTemplateRange)
{
    PTS search;
    cv::RNG rng(2);
    Errors errors;
    for (int k = 0; k < 20; ++k) {
        cv::Mat image = frame();
        const double x = rng.uniform(200.0, W - 200.0), y = rng.uniform(200.0, H - 200.0);
        const double degrees = rng.uniform(-8.0, 8.0);
        cross(image, x, y, 150, 20, degrees);
        HSDrawing::distractors(image, rng, 6, {{x, y}}, 160, kMark);
        const PTS::Found f = search.findCross(roughen(image, uint64(k)), nullptr, settings(), 1.5, 0.2);
        errors.add(f, x, y, degrees);
        EXPECT_EQ(f.size, 150);
        EXPECT_DOUBLE_EQ(std::fmod(f.angle * 2, 1.0), 0) << "one of the turns";
    }
    expectGoal(errors);
    EXPECT_EQ(search.crossBuilds(), 1);
}

// A stored L-shaped contour with its corner as origin, turned by -7.5 degrees.
TEST_F(PointTemplateSearchAccuracy, ContourModelTurned)
{
    const PTS::Templates templates = PTS::modelTemplates(lModel());
    ASSERT_EQ(templates.lists.size(), 33u);
    EXPECT_EQ(templates.resultSize, 121) << "the outline's bounding box";
    PTS search;
    cv::RNG rng(3);
    Errors errors;
    for (int k = 0; k < 20; ++k) {
        cv::Mat image = frame();
        const double x = rng.uniform(200.0, W - 300.0), y = rng.uniform(200.0, H - 300.0);
        HSDrawing::polygon(image, HSDrawing::turned(lShape(x, y), x, y, -7.5), kMark);
        const PTS::Found f = search.findModel(roughen(image, uint64(k)), nullptr, settings(), templates);
        errors.add(f, x, y, -7.5);
        EXPECT_EQ(f.size, 121);
    }
    expectGoal(errors);
}

// Pictures without the mark give nothing: flat ones (whose only contour is
// the window's border, which the circle does not count), an unevenly lit
// plate, distractors.
TEST_F(PointTemplateSearchAccuracy, NothingWithoutTheMark)
{
    PTS search;
    const PTS::Templates model = PTS::modelTemplates(lModel());
    cv::RNG rng(4);
    cv::Mat shapes = frame();
    HSDrawing::distractors(shapes, rng, 10, {}, 0, kMark);
    cv::Mat lit(H, W, CV_8U);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            lit.at<uchar>(y, x) = uchar(60 + 120 * std::exp(-(std::pow(x - 500.0, 2) + std::pow(y - 400.0, 2)) / 4e5));
    }
    const struct
    {
        const char *name;
        cv::Mat image;
    } cases[] = {
        {"black", cv::Mat(H, W, CV_8U, cv::Scalar(0))},
        {"grey", cv::Mat(H, W, CV_8U, cv::Scalar(128))},
        {"white", cv::Mat(H, W, CV_8U, cv::Scalar(255))},
        {"lit", roughen(lit, 5)},
        {"distractors", roughen(shapes, 6)},
        // Otsu alone would split the speckle of an empty plate into outlines.
        {"noise", roughen(frame(), 7)},
        {"noise, no blur", [] {
             cv::Mat image = frame();
             cv::RNG rng(8);
             HSDrawing::roughen(image, rng, 0.01, 8);
             return image;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(search.findCircle(c.image, nullptr, settings(), 0.5).found);
        EXPECT_FALSE(search.findCross(c.image, nullptr, settings(), 1.5, 0.2).found);
        EXPECT_FALSE(search.findModel(c.image, nullptr, settings(), model).found);
    }
    // Nor does an empty frame or one that is not 8-bit grey.
    const cv::Mat colour(H, W, CV_8UC3, cv::Scalar::all(128));
    for (const cv::Mat &image : {cv::Mat(), colour}) {
        EXPECT_FALSE(search.findCircle(image, nullptr, settings(), 0.5).found);
        EXPECT_FALSE(search.findCross(image, nullptr, settings(), 1.5, 0.2).found);
        EXPECT_FALSE(search.findModel(image, nullptr, settings(), model).found);
    }
}

// A faint mark, 25 grey levels above its plate under the same noise, is
// still a mark.
TEST_F(PointTemplateSearchAccuracy, FaintMarkAboveTheContrastMinimum)
{
    PTS search;
    cv::Mat image = frame();
    HSDrawing::disc(image, 500.3, 400.7, 50, kBackground + 25);
    const PTS::Found f = search.findCircle(roughen(image, 9), nullptr, settings(), 0.5);
    ASSERT_TRUE(f.found);
    EXPECT_LE(std::fabs(f.centre.x - 500.3), 1);
    EXPECT_LE(std::fabs(f.centre.y - 400.7), 1);
}

// Only the search window is searched, and what it finds is reported in
// pixels of the whole picture.
TEST_F(PointTemplateSearchAccuracy, SearchWindow)
{
    PTS search;
    cv::Mat image = frame();
    HSDrawing::disc(image, 655.3, 470.8, 50, kMark); // inside the centred half window
    HSDrawing::disc(image, 150.6, 150.2, 50, kMark); // outside it
    image = roughen(image, 7);
    PTS::Settings half = settings();
    half.rangeW = 0.5;
    half.rangeH = 0.5;
    const PTS::Found f = search.findCircle(image, nullptr, half, 0.5);
    ASSERT_TRUE(f.found);
    EXPECT_LE(std::fabs(f.centre.x - 655.3), 1);
    EXPECT_LE(std::fabs(f.centre.y - 470.8), 1);

    // A window that holds only part of the circle finds nothing.
    PTS::Settings narrow = settings();
    narrow.rangeW = 0.08;
    narrow.rangeH = 0.08;
    EXPECT_FALSE(search.findCircle(image, nullptr, narrow, 0.5).found);

    const struct
    {
        double rangeW, rangeH;
        cv::Rect window;
    } windows[] = {
        {1, 1, {0, 0, 1280, 960}},
        {0.5, 0.5, {320, 240, 640, 480}},
        {0.333, 0.777, {426, 107, 426, 745}},
        {2, 1.5, {0, 0, 1280, 960}}, // clipped to the picture
        {0, 1, {}},
        {-1, 1, {}},
        {NAN, 1, {}},
        {1e300, 1, {}},
    };
    for (const auto &w : windows)
        EXPECT_EQ(PTS::searchWindow(cv::Size(W, H), w.rangeW, w.rangeH), w.window) << w.rangeW << " " << w.rangeH;
}

// The window is copied under the image lock and nothing else reads it.
TEST_F(PointTemplateSearchAccuracy, CopiesUnderTheImageLock)
{
    PTS search;
    cv::Mat image = frame();
    HSDrawing::disc(image, 500.5, 400.5, 50, kMark);
    QMutex imageMutex;
    imageMutex.lock();
    auto result =
        std::async(std::launch::async, [&] { return search.findCircle(image, &imageMutex, settings(), 0.5); });
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    imageMutex.unlock();
    EXPECT_TRUE(result.get().found);
}

// Sizes out of range give nothing and build no template.
TEST_F(PointTemplateSearchLimits, SizesOutOfRange)
{
    cv::Mat image = frame();
    HSDrawing::disc(image, 640, 480, 50, kMark);
    cross(image, 300, 300, 150, 20, 0);
    PTS search;
    {
        SCOPED_TRACE("circle");
        const struct
        {
            double cmRadius, pixelsPerMM;
        } cases[] = {{0.09, 100}, {0.0999, 100}, {-1, 100}, {0.5, NAN}, {0.5, -100}, {1e300, 1e300}};
        for (const auto &c : cases) {
            PTS::Settings s = settings();
            s.pixelsPerMM = c.pixelsPerMM;
            EXPECT_FALSE(search.findCircle(image, nullptr, s, c.cmRadius).found) << c.cmRadius;
        }
        EXPECT_EQ(search.circleBuilds(), 0);
    }
    {
        SCOPED_TRACE("cross");
        const struct
        {
            double crossSize, lineWidth;
        } cases[] = {{1.5, 1.5}, {1.5, 1.6}, {1.5, 0.019}, {0.099, 0.02}, {NAN, 0.2}, {1.5, NAN}};
        for (const auto &c : cases)
            EXPECT_FALSE(search.findCross(image, nullptr, settings(), c.crossSize, c.lineWidth).found)
                << c.crossSize << " " << c.lineWidth;
        EXPECT_EQ(search.crossBuilds(), 0);
    }
}

// A template that cannot fit into the search window is never built: a
// radius setting of 500 mm at 200 pixels per mm would ask for a picture of
// 200 000 x 200 000 pixels.
TEST_F(PointTemplateSearchLimits, TemplatesLargerThanTheWindow)
{
    cv::Mat image = frame();
    PTS search;
    PTS::Settings s = settings();
    s.pixelsPerMM = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(search.findCircle(image, nullptr, s, 500).found);
    EXPECT_FALSE(search.findCross(image, nullptr, s, 500, 0.2).found);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHangBoundMs));
    EXPECT_EQ(search.circleBuilds(), 0);
    EXPECT_EQ(search.crossBuilds(), 0);

    // The edge: a circle of diameter 100 fits a window of 100 x 100, of 102
    // it does not; a cross of 100 fits, of 101 not.
    cv::Mat small = frame(100, 120);
    HSDrawing::disc(small, 50, 60, 49.5, kMark);
    EXPECT_FALSE(search.findCircle(small, nullptr, settings(), 0.51).found);
    EXPECT_FALSE(search.findCross(small, nullptr, settings(), 1.01, 0.2).found);
    EXPECT_EQ(search.circleBuilds(), 0);
    EXPECT_EQ(search.crossBuilds(), 0);
    search.findCircle(small, nullptr, settings(), 0.5);
    search.findCross(small, nullptr, settings(), 1.0, 0.2);
    EXPECT_EQ(search.circleBuilds(), 1);
    EXPECT_EQ(search.crossBuilds(), 1);
}

// The circle template is drawn with the radius setting as radius in a
// picture twice that wide; the cross's 33 turns lie about its centre.
TEST_F(PointTemplateSearchTemplates, CircleAndCross)
{
    const PTS::Templates circle = PTS::circleTemplate(50);
    ASSERT_EQ(circle.lists.size(), 1u);
    EXPECT_EQ(circle.reference, cv::Point2f(50, 50));
    EXPECT_EQ(circle.resultSize, 100);
    int left = 100, right = -1, top = 100, bottom = -1;
    for (const cv::Point &p : circle.lists.front()) {
        const double r = std::hypot(p.x - 50, p.y - 50);
        EXPECT_NEAR(r, 50, 1.0);
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, 99) << "the picture is 2d wide";
    EXPECT_EQ(bottom, 99);
    const std::vector<cv::Point> &points = circle.lists.front();
    EXPECT_FALSE(std::is_sorted(points.begin(), points.end(),
                                 [](const cv::Point &a, const cv::Point &b) { return a.y < b.y; }))
        << "shuffled";

    const PTS::Templates crosses = PTS::crossTemplates(150, 20);
    ASSERT_EQ(crosses.lists.size(), 33u);
    EXPECT_EQ(crosses.reference, cv::Point2f(75, 75));
    EXPECT_EQ(crosses.resultSize, 150);
    const std::vector<cv::Point> &straight = crosses.lists[16];
    for (const cv::Point &p : straight) {
        EXPECT_TRUE(p.x >= 2 && p.x < 148 && p.y >= 2 && p.y < 148) << p;
        EXPECT_TRUE(std::abs(p.x - 75) <= 11 || std::abs(p.y - 75) <= 11) << "on an arm: " << p;
    }
    // Template i is turn -8 + 0.5 i of the same points (the shuffled order kept).
    for (const int i : {0, 15, 32}) {
        ASSERT_EQ(crosses.lists[size_t(i)].size(), straight.size());
        const double a = PTS::turnAngle(i) * CV_PI / 180;
        for (size_t j = 0; j < straight.size(); j += 17) {
            const double dx = straight[j].x - 75, dy = straight[j].y - 75;
            const cv::Point expected(int(std::lround(75 + dx * std::cos(a) + dy * std::sin(a))),
                                     int(std::lround(75 - dx * std::sin(a) + dy * std::cos(a))));
            EXPECT_LE(cv::norm(crosses.lists[size_t(i)][j] - expected), 1.0) << i;
        }
    }
    EXPECT_EQ(PTS::turnAngle(0), -8);
    EXPECT_EQ(PTS::turnAngle(16), 0);
    EXPECT_EQ(PTS::turnAngle(32), 8);

    // The shuffles repeat from the same generator state.
    cv::theRNG() = cv::RNG(5);
    const PTS::Templates first = PTS::crossTemplates(150, 20);
    cv::theRNG() = cv::RNG(5);
    EXPECT_EQ(PTS::crossTemplates(150, 20).lists, first.lists);
}

// A stored contour: its last point is the origin, the rest the outline.
TEST_F(PointTemplateSearchTemplates, ContourModel)
{
    const QPolygon polygon(QVector<QPoint>{{10, 10}, {50, 10}, {50, 30}, {10, 30}, {20, 20}});
    const PTS::Templates t = PTS::modelTemplates(polygon);
    ASSERT_EQ(t.lists.size(), 33u);
    EXPECT_EQ(t.reference, cv::Point2f(20, 20));
    EXPECT_EQ(t.pointCount(), 4);
    EXPECT_EQ(t.resultSize, 41) << "the larger side of the outline's bounding box";
    std::vector<cv::Point> straight = t.lists[16];
    std::sort(straight.begin(), straight.end(),
              [](cv::Point a, cv::Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    EXPECT_EQ(straight, (std::vector<cv::Point>{{10, 10}, {10, 30}, {50, 10}, {50, 30}}));

    // Nothing to search for with one point or none, or with coordinates no
    // picture has.
    EXPECT_TRUE(PTS::modelTemplates(QPolygon(QVector<QPoint>{{3, 4}})).empty());
    EXPECT_TRUE(PTS::modelTemplates(QPolygon()).empty());
    EXPECT_TRUE(PTS::modelTemplates(QPolygon(QVector<QPoint>{{0, 0}, {INT_MAX, 0}, {1, 1}})).empty());
    cv::Mat image = frame();
    HSDrawing::polygon(image, lShape(300, 300), kMark);
    PTS search;
    const PTS::Templates none = PTS::modelTemplates(QPolygon(QVector<QPoint>{{3, 4}}));
    EXPECT_FALSE(search.findModel(image, nullptr, settings(), none).found);
}

// Two searches with the same sizes build once; a changed size rebuilds.
TEST_F(PointTemplateSearchTemplates, BuiltOncePerSize)
{
    cv::Mat image = frame();
    HSDrawing::disc(image, 400.2, 300.7, 50, kMark);
    cross(image, 900.5, 600.5, 150, 20, 3);
    image = roughen(image, 8);
    PTS search;
    EXPECT_TRUE(search.findCircle(image, nullptr, settings(), 0.5).found);
    EXPECT_TRUE(search.findCircle(image, nullptr, settings(), 0.505).found) << "the same whole pixels";
    EXPECT_EQ(search.circleBuilds(), 1);
    EXPECT_FALSE(search.findCircle(image, nullptr, settings(), 0.4).found);
    EXPECT_EQ(search.circleBuilds(), 2);
    EXPECT_TRUE(search.findCircle(image, nullptr, settings(), 0.5).found);
    EXPECT_EQ(search.circleBuilds(), 3);

    const PTS::Found first = search.findCross(image, nullptr, settings(), 1.5, 0.2);
    ASSERT_TRUE(first.found);
    EXPECT_NEAR(first.angle, 3, 0.5);
    EXPECT_TRUE(search.findCross(image, nullptr, settings(), 1.5, 0.2).found);
    EXPECT_EQ(search.crossBuilds(), 1);
    search.findCross(image, nullptr, settings(), 1.5, 0.25);
    EXPECT_EQ(search.crossBuilds(), 2);
    search.findCross(image, nullptr, settings(), 1.6, 0.25);
    EXPECT_EQ(search.crossBuilds(), 3);
}

// Contour pixels in the two outermost rows and columns are edges for the
// cross and the model, not for the circle.
TEST_F(PointTemplateSearchRules, BorderContoursCountExceptForTheCircle)
{
    const PTS::Contours contours = {{{1, 5}, {1, 6}, {1, 7}}, {{10, 0}, {11, 0}}, {{10, 10}}};
    const cv::Mat kept = PTS::distanceImage(cv::Size(20, 20), contours, true);
    const cv::Mat dropped = PTS::distanceImage(cv::Size(20, 20), contours, false);
    ASSERT_EQ(kept.type(), CV_32FC1);
    EXPECT_EQ(kept.at<float>(6, 1), 0);
    EXPECT_EQ(kept.at<float>(0, 10), 0);
    EXPECT_EQ(kept.at<float>(10, 10), 0);
    EXPECT_GT(dropped.at<float>(6, 1), 8);
    EXPECT_GT(dropped.at<float>(0, 10), 9);
    EXPECT_EQ(dropped.at<float>(10, 10), 0);
    EXPECT_NEAR(dropped.at<float>(10, 13), 3, 0.2);
    // Nothing left to measure from.
    EXPECT_TRUE(PTS::distanceImage(cv::Size(20, 20), {{{0, 3}}, {{19, 19}}}, false).empty());
    EXPECT_TRUE(PTS::distanceImage(cv::Size(20, 20), {}, true).empty());

    // A cross ending in the window's border is still found, a circle cut by
    // it not.
    cv::Mat image = frame(400, 300);
    cross(image, 200.5, 150.5, 150, 20, 0);
    image = roughen(image, 9);
    PTS search;
    PTS::Settings s = settings();
    s.rangeW = 0.375; // a window of 150 x 300: the arm ends are in its border
    const PTS::Found f = search.findCross(image, nullptr, s, 1.5, 0.2);
    ASSERT_TRUE(f.found);
    EXPECT_LE(std::fabs(f.centre.x - 200.5), 1);
    EXPECT_LE(std::fabs(f.centre.y - 150.5), 1);
}

// The coarse placement lays each template's first point on a contour point;
// a template that leaves the distance image there ends the tries at that
// point, even when a later one would fit.
TEST_F(PointTemplateSearchRules, ATemplateLeavingTheImageEndsTheTriesAtThatPoint)
{
    const cv::Mat distance(10, 10, CV_32F, cv::Scalar(0));
    PTS::Templates t;
    t.lists = {{{0, 0}, {-3, 0}}, {{0, 0}, {3, 0}}};
    EXPECT_FALSE(PTS::matchPointTemplates({{{1, 5}}}, distance, t, 1, PTS::Rotation::Single).found);
    // The same templates the other way round: the first fits.
    std::swap(t.lists[0], t.lists[1]);
    const PTS::Match m = PTS::matchPointTemplates({{{1, 5}}}, distance, t, 1, PTS::Rotation::Single);
    EXPECT_TRUE(m.found);
    EXPECT_EQ(m.index, 0);
    EXPECT_EQ(m.offset, cv::Point(1, 5));
    // The next contour point is tried again.
    std::swap(t.lists[0], t.lists[1]);
    EXPECT_TRUE(PTS::matchPointTemplates({{{1, 5}, {5, 5}}}, distance, t, 1, PTS::Rotation::Single).found);

    // The real cross turns: a contour point where the first turn leaves the
    // picture on one side while another turn would lie inside.
    const PTS::Templates crosses = PTS::crossTemplates(150, 20);
    const cv::Mat zero(400, 400, CV_32F, cv::Scalar(0));
    // How far turn i reaches past its first point to the left, right, top, bottom.
    const auto reach = [&](int i, int side) {
        int r = 0;
        const cv::Point f = crosses.lists[size_t(i)].front();
        for (const cv::Point &p : crosses.lists[size_t(i)]) {
            const cv::Point d = p - f;
            r = std::max(r, side == 0 ? -d.x : side == 1 ? d.x : side == 2 ? -d.y : d.y);
        }
        return r;
    };
    int side = -1;
    for (int s = 0; s < 4 && side < 0; ++s) {
        for (int i = 1; i < 33; ++i)
            side = reach(i, s) < reach(0, s) ? s : side;
    }
    ASSERT_GE(side, 0);
    const int r0 = reach(0, side);
    // Just outside on that side, and one pixel further in.
    const cv::Point outward[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const cv::Point out = side == 0 ? cv::Point(r0 - 1, 200)
        : side == 1                 ? cv::Point(400 - r0, 200)
        : side == 2                 ? cv::Point(200, r0 - 1)
                                    : cv::Point(200, 400 - r0);
    const cv::Point in = out - outward[side];
    EXPECT_FALSE(PTS::matchPointTemplates({{out}}, zero, crosses, 1, PTS::Rotation::Single).found) << side;
    const PTS::Match inside = PTS::matchPointTemplates({{in}}, zero, crosses, 1, PTS::Rotation::Single);
    EXPECT_TRUE(inside.found) << side;
    EXPECT_EQ(inside.index, 0);
}

// A placement on contour pixels has spread 0: accepted for any tolerance
// above 0, never for 0 (the test is strict).
TEST_F(PointTemplateSearchRules, PerfectPlacementAndTolerance)
{
    const PTS::Templates circle = PTS::circleTemplate(20);
    PTS::Contours contours(1);
    for (const cv::Point &p : circle.lists.front())
        contours.front().push_back(p + cv::Point(30, 25));
    const cv::Mat distance = PTS::distanceImage(cv::Size(100, 90), contours, false);
    const PTS::Match m = PTS::matchPointTemplates(contours, distance, circle, 0.1, PTS::Rotation::Single);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.spread, 0);
    EXPECT_EQ(m.offset, cv::Point(30, 25));
    EXPECT_FALSE(PTS::matchPointTemplates(contours, distance, circle, 0, PTS::Rotation::Single).found);
    // The same for the turned cross and the model templates.
    // The model's bonus for angle 0 steers the choice, not the acceptance.
    const PTS::Templates crosses = PTS::crossTemplates(150, 20);
    const struct
    {
        PTS::Rotation rotation;
        int drawn;
    } turns[] = {{PTS::Rotation::Cross, 20}, {PTS::Rotation::Model, 16}};
    for (const auto &t : turns) {
        contours.assign(1, {});
        for (const cv::Point &p : crosses.lists[size_t(t.drawn)])
            contours.front().push_back(p + cv::Point(20, 25));
        const cv::Mat d2 = PTS::distanceImage(cv::Size(200, 200), contours, true);
        const PTS::Match c = PTS::matchPointTemplates(contours, d2, crosses, 0.1, t.rotation);
        ASSERT_TRUE(c.found);
        EXPECT_EQ(c.index, t.drawn);
        EXPECT_EQ(c.offset, cv::Point(20, 25));
        EXPECT_EQ(c.spread, 0);
        EXPECT_FALSE(PTS::matchPointTemplates(contours, d2, crosses, 0, t.rotation).found);
    }
}

// The cross filter keeps the cross and drops a filled disc and a long bar
// of the same area; the last contour takes a dropped one's place.
TEST_F(PointTemplateSearchRules, CrossContourFilter)
{
    cv::Mat image = frame(900, 300);
    cross(image, 150, 150, 150, 20, 0);
    HSDrawing::disc(image, 400, 150, std::sqrt(5600 / CV_PI), kMark); // 5600 = the cross's area
    HSDrawing::rect(image, 520, 140, 800, 160, kMark);                // 280 x 20
    cross(image, 650, 250, 90, 20, 0);                                // too small
    PTS::binarise(image);
    PTS::Contours contours = PTS::windowContours(image);
    ASSERT_EQ(contours.size(), 4u);
    PTS::Contours lenient = contours;
    PTS::filterCrossContours(contours, 150, 20, 10);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_NEAR(cv::boundingRect(contours.front()).x, 75, 2);
    // The tolerance widens the limits (sides 0.4 to 2.7 times the size at
    // 100): only the bar's 20 pixels of height stay out.
    PTS::filterCrossContours(lenient, 150, 20, 100);
    EXPECT_EQ(lenient.size(), 3u);
    for (const std::vector<cv::Point> &c : lenient)
        EXPECT_GT(cv::boundingRect(c).height, 60);

    const auto contour = [](int x, int w, int h) {
        return std::vector<cv::Point>{{x, 0}, {x + w - 1, 0}, {x + w - 1, h - 1}, {x, h - 1}};
    };
    // Boxes of 50 x 50 pass a = 60, b = 30 (sides 45.6 .. 81, area 1368 ..
    // 2430), one of 50 x 10 not.
    PTS::Contours boxes = {contour(0, 50, 10), contour(100, 50, 50), contour(200, 50, 50)};
    PTS::filterCrossContours(boxes, 60, 30, 10);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].front().x, 200) << "the last took the dropped one's place";
    EXPECT_EQ(boxes[1].front().x, 100);
}

// The contour model keeps its angle-0 template unless another's spread is
// lower by more than 0.1 x n.
TEST_F(PointTemplateSearchRules, ModelPrefersAngleZero)
{
    // Template i reads the two distances of column pair i: spread (a-b)^2/2.
    cv::Mat distance(1, 66, CV_32F, cv::Scalar(0));
    PTS::Templates t;
    for (int i = 0; i < 33; ++i) {
        t.lists.push_back({{2 * i, 0}, {2 * i + 1, 0}});
        distance.at<float>(0, 2 * i + 1) = 3; // spread 4.5
    }
    const auto set = [&](int i, float s) { distance.at<float>(0, 2 * i + 1) = std::sqrt(2 * s); };
    set(16, 1.0f);
    int chosen = -1;
    float s = 0;
    const struct
    {
        float other;
        int expected;
    } cases[] = {{0.85f, 16}, {0.81f, 16}, {0.75f, 17}, {0.3f, 17}};
    for (const auto &c : cases) {
        set(17, c.other);
        ASSERT_TRUE(PTS::chooseModelRotation(distance, t, {0, 0}, &chosen, &s));
        EXPECT_EQ(chosen, c.expected) << c.other;
        EXPECT_NEAR(s, c.expected == 16 ? 1.0f : c.other, 1e-5) << "the chosen template's own spread";
    }
    // A placement that leaves the picture, for any template, gives nothing.
    t.lists[5].push_back({70, 0});
    EXPECT_FALSE(PTS::chooseModelRotation(distance, t, {0, 0}, &chosen, &s));
}
