/*
 * Teaches the locator a drawn shape, searches for it in other drawn pictures and compares
 * position, rotation, scale and match quality with the values used for drawing. SearchKit carries
 * each test: teach() replaces the models with a single one, then find() shows a picture, executes
 * the locator and returns the instance count. Settings stay in the locator between calls, so
 * within a test the order of setters and finds matters, and several tests switch a setting back
 * before going on. The later tests cover unusable input, a saved model and two locators running at
 * once.
 */
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"

#include "HSDrawing.h"
#include "HSTestKit.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace HSDrawing;

namespace {

constexpr int W = 1280, H = 960;

// A kit with wide open search settings, each test narrowing them.
struct SearchKit : HSTestKit
{
    SearchKit()
    {
        locator.SetToolUseEntireImage(true);
        locator.SetMinimumRotation(-10);
        locator.SetMaximumRotation(10);
        locator.SetMinimumScaleFactor(0.8);
        locator.SetMaximumScaleFactor(1.2);
        locator.SetMinimumModelPercentage(80);
        locator.SetContrastPolarity(0);
    }

    // The only model: an area of the picture, origin at (ox, oy), cropped.
    HSModel *teach(const QImage &image, int left, int top, int right, int bottom, double ox, double oy)
    {
        // Clearing first keeps the taught model the only one, so GetModel(0) is that model even
        // after a second teach.
        locator.NewModelDatabase();
        HSModel *m = model(image, left, top, right, bottom, ox, oy);
        EXPECT_GT(m->GetFeatureCount(), 0);
        m->Crop();
        return m;
    }

    // The poses read from the locator afterwards belong to this call; the next find replaces them.
    int find(const QImage &image)
    {
        show(image);
        locator.Execute();
        return locator.GetInstanceCount();
    }
};

QImage noisy(QImage image, double sigma, double blur, int seed = 1)
{
    // The matrix shares the pixels of the QImage. Taking them through bits() detaches the by-value
    // copy, so the caller's picture stays as it was, while the blur and the final convertTo,
    // matching in size and type, write straight into the image returned.
    cv::Mat m = mat(image);
    // OpenCV rejects a blur with neither a kernel size nor a sigma, so 0 has to skip the call.
    // Blurring before the noise keeps the noise itself sharp.
    if (blur > 0)
        cv::GaussianBlur(m, m, cv::Size(0, 0), blur);
    cv::Mat noise(m.size(), CV_32F);
    // A fixed seed gives the same noise on every run, so a result near a limit does not come and
    // go.
    cv::RNG rng(static_cast<uint64>(seed));
    rng.fill(noise, cv::RNG::NORMAL, 0, sigma);
    cv::Mat f;
    m.convertTo(f, CV_32F);
    f += noise;
    f.convertTo(m, CV_8U);
    return image;
}

// The part taught at (640, 480), unturned, origin at its centre.
void teachPart(SearchKit &kit, int value = 255, int background = 0)
{
    QImage taught = blank(W, H, background);
    part(taught, 640, 480, 0, 1, value, background);
    kit.teach(taught, 500, 390, 780, 570, 640, 480);
}

} // namespace

TEST(HSLocatorSearchTest, AccuracyOfPositionRotationAndScale)
{
    {
        SCOPED_TRACE("circle");
        SearchKit kit;
        QImage taught = blank(W, H);
        disc(taught, 640, 480, 60, 255);
        kit.teach(taught, 560, 400, 720, 560, 640, 480);
        QImage image = blank(W, H);
        disc(image, 400.3, 300.7, 60, 255);
        ASSERT_EQ(kit.find(image), 1);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 400.3, 0.1);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationY(0), 300.7, 0.1);
        // On a radius of 60 px, 0.005 is 0.3 px. Rotation is not compared, since a circle looks
        // the same at every angle.
        EXPECT_NEAR(kit.locator.GetInstanceScaleFactor(0), 1, 0.005);
        EXPECT_GT(kit.locator.GetInstanceMatchQuality(0), 0.9);
        const QImage rough = noisy(image, 8, 1.5);
        // Noise and blur cost some of the matched edge, so the minimum drops from 80 and the
        // position tolerance grows from 0.1 to 0.3.
        kit.locator.SetMinimumModelPercentage(50);
        ASSERT_GE(kit.find(rough), 1);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 400.3, 0.3);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationY(0), 300.7, 0.3);
    }
    {
        SCOPED_TRACE("cross");
        SearchKit kit;
        QImage taught = blank(W, H);
        cross(taught, 640, 480, 0);
        kit.teach(taught, 550, 390, 730, 570, 640, 480);
        QImage image = blank(W, H);
        cross(image, 500.6, 420.2, 7);
        ASSERT_EQ(kit.find(image), 1);
        EXPECT_NEAR(kit.locator.GetInstanceRotation(0), 7, 0.2) << "the sign of cv::getRotationMatrix2D";
        EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 500.6, 0.2);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationY(0), 420.2, 0.2);
        EXPECT_GT(kit.locator.GetInstanceMatchQuality(0), 0.9);
    }
    {
        SCOPED_TRACE("part");
        SearchKit kit;
        teachPart(kit);
        // The drawn 30 degrees lie outside the kit's -10 to 10, so the full turn is opened.
        kit.locator.SetMinimumRotation(-180);
        kit.locator.SetMaximumRotation(180);
        QImage image = blank(W, H);
        part(image, 700.4, 500.3, 30, 1.1);
        // At least one, not exactly one: the outline alone makes up about 726 of the part's 883 px
        // of edge, 82 %, so the pose half a turn away could pass the minimum of 80 as well. Only
        // the hole tells them apart, and the right pose must come first.
        ASSERT_GE(kit.find(image), 1);
        EXPECT_NEAR(kit.locator.GetInstanceRotation(0), 30, 0.2);
        EXPECT_NEAR(kit.locator.GetInstanceScaleFactor(0), 1.1, 0.005);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 700.4, 0.2);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationY(0), 500.3, 0.2);
        EXPECT_GT(kit.locator.GetInstanceMatchQuality(0), 0.9);
    }
}

TEST(HSLocatorSearchTest, LCornersOfTheStandardDirections)
{
    // The L-corner model of the locator adapter (side 1000) in each direction,
    // found on a large rectangle whose corner lies at a known place.
    const int S = 1000;
    HSDatabase shapes;
    HSImage *lmodel = shapes.AddView("Acquisition")->AddImage("LModel");
    lmodel->SetSize(S, S);
    lmodel->SetBackgroundColor(0);
    lmodel->AddRectangleShape(S / 10, S / 10, 9 * S / 10, 9 * S / 10, 255);
    lmodel->Render();
    // This QImage constructor wraps the buffer without copying it, so shapes has to outlive
    // lpicture and every teach that uses it.
    const QImage lpicture(lmodel->GetRawImagePointer(), S, S, S, QImage::Format_Grayscale8);
    struct Corner
    {
        int top, left, right, bottom;
        double ox, oy;
        double cx, cy;       // the drawn corner
        double x1, y1, x2, y2; // the drawn rectangle
    };
    // Each area starts 50 px outside its corner and ends 100 px short of the far sides, so it
    // holds one corner with two arms of 700 px. Here top is larger than bottom, unlike in the
    // other teach calls, so the model has to take the two in either order.
    const Corner corners[] = {
        {8 * S / 10, S / 20, 8 * S / 10, S / 20, S / 10., S / 10., 300.4, 200.6, 300.4, 200.6, 1400, 1100},
        {S - S / 20, S / 20, 8 * S / 10, S / 5, S / 10., 9 * S / 10., 300.4, 800.6, 300.4, -200, 1400, 800.6},
        {S - S / 20, S / 5, S - S / 20, S / 5, 9 * S / 10., 9 * S / 10., 1000.4, 800.6, -200, -200, 1000.4, 800.6},
        {8 * S / 10, S / 5, S - S / 20, S / 20, 9 * S / 10., S / 10., 1000.4, 150.6, -200, 150.6, 1000.4, 1100},
    };
    for (const Corner &c : corners) {
        SCOPED_TRACE(c.ox * 10000 + c.oy);
        SearchKit kit;
        kit.locator.SetMinimumRequiredFeatures(50);
        kit.teach(lpicture, c.left, c.top, c.right, c.bottom, c.ox, c.oy);
        QImage image = blank(W, H);
        // The rectangle runs past the picture on two sides and is clipped there, leaving one
        // corner in view. Its arms stay longer than the model's 700 px: the first runs 979 px
        // right and 759 px down.
        rect(image, c.x1, c.y1, c.x2, c.y2, 255);
        ASSERT_EQ(kit.find(image), 1);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), c.cx, 0.5);
        EXPECT_NEAR(kit.locator.GetInstanceTranslationY(0), c.cy, 0.5);
        // Scale is not compared: two straight arms meeting at a corner look alike at any scale.
        EXPECT_NEAR(kit.locator.GetInstanceRotation(0), 0, 0.2);
    }
}

TEST(HSLocatorSearchTest, ReferencePointsFollowThePose)
{
    SearchKit kit;
    teachPart(kit);
    // The point is given relative to the model's origin, so it has to turn and scale with the
    // instance.
    kit.locator.GetModel(0)->AddReferencePoint(50, 0);
    kit.locator.SetMinimumRotation(-180);
    kit.locator.SetMaximumRotation(180);
    struct Case
    {
        double degrees, scale, dx, dy;
    };
    // A quarter turn counter-clockwise takes (50, 0) to (0, -50), up on the screen; a scale of 1.2
    // takes it to (60, 0).
    for (const Case &c : {Case{90, 1, 0, -50}, Case{0, 1.2, 60, 0}}) {
        SCOPED_TRACE(c.degrees);
        QImage image = blank(W, H);
        part(image, 600.5, 450.5, c.degrees, c.scale);
        ASSERT_GE(kit.find(image), 1);
        ASSERT_EQ(kit.locator.GetInstanceReferencePointCount(0), 1);
        EXPECT_NEAR(kit.locator.GetInstanceReferencePointPositionX(0, 0), 600.5 + c.dx, 0.3);
        EXPECT_NEAR(kit.locator.GetInstanceReferencePointPositionY(0, 0), 450.5 + c.dy, 0.3);
    }
    // Indexes out of range, above or below, read as 0 instead of failing: the one point has index
    // 0, so 1 is past the end.
    EXPECT_EQ(kit.locator.GetInstanceReferencePointPositionX(0, 1), 0);
    EXPECT_EQ(kit.locator.GetInstanceTranslationX(3), 0);
    EXPECT_EQ(kit.locator.GetInstanceReferencePointCount(-1), 0);
}

TEST(HSLocatorSearchTest, ContrastPolarity)
{
    SearchKit kit;
    teachPart(kit); // bright on dark
    QImage darkOnBright = blank(W, H, 255);
    part(darkOnBright, 600, 400, 3, 1, 0, 255);
    QImage brightOnDark = blank(W, H, 0);
    part(brightOnDark, 600, 400, 3, 1, 255, 0);
    struct Case
    {
        int polarity;
        bool onDarkOnBright, onBrightOnDark;
    };
    // Polarity is relative to the taught picture: 0 accepts the same contrast, 1 only the reversed
    // one, 2 and 3 either.
    const Case cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {3, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.polarity);
        kit.locator.SetContrastPolarity(c.polarity);
        EXPECT_EQ(kit.locator.GetContrastPolarity(), c.polarity);
        EXPECT_EQ(kit.find(darkOnBright) > 0, c.onDarkOnBright);
        if (c.onDarkOnBright) {
            EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 600, 0.2);
            EXPECT_NEAR(kit.locator.GetInstanceRotation(0), 3, 0.2);
        }
        EXPECT_EQ(kit.find(brightOnDark) > 0, c.onBrightOnDark);
    }
    // Modes end at 3; a larger value leaves 3 in force, which is also the mode the loop set last.
    kit.locator.SetContrastPolarity(7);
    EXPECT_EQ(kit.locator.GetContrastPolarity(), 3);
}

TEST(HSLocatorSearchTest, MinimumPercentageAndEmptyPictures)
{
    SearchKit kit;
    QImage taught = blank(W, H);
    disc(taught, 640, 480, 60, 255);
    kit.teach(taught, 560, 400, 720, 560, 640, 480);
    QImage half = blank(W, H);
    disc(half, 500.5, 400.5, 60, 255);
    // Half of the circle's edge remains, so the match quality is near 0.5: under a minimum of 95,
    // over one of 40. The cut adds a straight edge that the model does not have, and it must not
    // pull the centre aside.
    rect(half, 500.5, 300, 600, 500, 0); // the right half erased
    kit.locator.SetMinimumModelPercentage(95);
    EXPECT_EQ(kit.find(half), 0);
    kit.locator.SetMinimumModelPercentage(40);
    ASSERT_GE(kit.find(half), 1);
    EXPECT_NEAR(kit.locator.GetInstanceMatchQuality(0), 0.5, 0.1);
    EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 500.5, 0.5);

    const QImage noise = noisy(blank(W, H, 128), 20, 0, 3);
    EXPECT_EQ(kit.find(noise), 0);
    EXPECT_EQ(kit.find(blank(W, H, 77)), 0);
    kit.locator.SetMinimumModelPercentage(0);
    EXPECT_EQ(kit.find(blank(W, H, 77)), 0) << "no edge is no instance, whatever the minimum";
    kit.locator.SetMinimumModelPercentage(40);
    // Execute is called directly from here on, because find() would show a picture again. First a
    // real size without pixels, then no size at all; both must end with no instances rather than
    // those of an earlier search.
    kit.grey->SetSize(W, H);
    kit.grey->SetRawImagePointer(nullptr, W);
    kit.locator.Execute();
    EXPECT_EQ(kit.locator.GetInstanceCount(), 0);
    kit.grey->SetSize(0, 0);
    kit.locator.Execute();
    EXPECT_EQ(kit.locator.GetInstanceCount(), 0);
    // Neither a database nor a taught model: Execute must still return a time or other value not
    // below 0 and find nothing.
    HSLocator unbound;
    unbound.AddModel("m");
    EXPECT_GE(unbound.Execute(), 0.f);
    EXPECT_EQ(unbound.GetInstanceCount(), 0);
}

TEST(HSLocatorSearchTest, AreaRangesAndInstanceCount)
{
    SearchKit kit;
    QImage taught = blank(W, H);
    cross(taught, 640, 480, 0);
    kit.teach(taught, 550, 390, 730, 570, 640, 480);

    QImage corner = blank(W, H);
    cross(corner, 100, 100, 0);
    // The area is half the picture in each direction, placed at (640, 480). The cross spans 20 to
    // 180 both ways, clear of it, so it is found only once the entire image is searched.
    kit.locator.SetToolUseEntireImage(false);
    kit.locator.SetToolPositionX(W / 2);
    kit.locator.SetToolPositionY(H / 2);
    kit.locator.SetToolWidth(W / 2);
    kit.locator.SetToolHeight(H / 2);
    EXPECT_EQ(kit.find(corner), 0);
    kit.locator.SetToolUseEntireImage(true);
    ASSERT_EQ(kit.find(corner), 1);
    EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 100, 0.2);

    QImage turned15 = blank(W, H);
    cross(turned15, 640, 480, 15);
    EXPECT_EQ(kit.find(turned15), 0) << "15 degrees lies outside -10..10";
    // The nominal rotation takes the place of the range, so 15 works although the range still ends
    // at 10.
    kit.locator.SetNominalRotationEnabled(true);
    kit.locator.SetNominalRotation(15);
    ASSERT_EQ(kit.find(turned15), 1);
    // Exactly 15: a nominal value is reported as set, not refined from the picture. The same holds
    // for the nominal scale below.
    EXPECT_EQ(kit.locator.GetInstanceRotation(0), 15);
    kit.locator.SetNominalRotationEnabled(false);

    kit.locator.SetNominalScaleFactorEnabled(true);
    kit.locator.SetNominalScaleFactor(1);
    QImage scaled = blank(W, H);
    cross(scaled, 640, 480, 0, 1.3);
    EXPECT_EQ(kit.find(scaled), 0);
    QImage plain = blank(W, H);
    cross(plain, 640.5, 480.5, 0);
    ASSERT_EQ(kit.find(plain), 1);
    EXPECT_EQ(kit.locator.GetInstanceScaleFactor(0), 1);
    kit.locator.SetNominalScaleFactorEnabled(false);

    // Two marks, the right one with a bar end cut off.
    QImage two = blank(W, H);
    cross(two, 300, 400, 0);
    cross(two, 900, 500, 0);
    // Cuts the last 20 px off the right bar, which ran to x = 980. That loses about 52 of the
    // cross's 640 px of edge, so it matches near 92 %: enough for the minimum of 70, yet behind
    // the whole cross.
    rect(two, 960, 490, 990, 510, 0);
    kit.locator.SetMinimumModelPercentage(70);
    kit.locator.SetMaximumInstanceCountEnabled(true);
    kit.locator.SetMaximumInstanceCount(1);
    ASSERT_EQ(kit.find(two), 1);
    EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 300, 0.3);
    // With room for one, the better match was kept; with room for two the order must still be best
    // first.
    kit.locator.SetMaximumInstanceCount(2);
    ASSERT_EQ(kit.find(two), 2);
    EXPECT_NEAR(kit.locator.GetInstanceTranslationX(0), 300, 0.3);
    EXPECT_NEAR(kit.locator.GetInstanceTranslationX(1), 900, 0.5);
    EXPECT_GT(kit.locator.GetInstanceMatchQuality(0), kit.locator.GetInstanceMatchQuality(1));
}

TEST(HSLocatorSearchTest, SavedModelFindsTheSamePose)
{
    SearchKit kit;
    teachPart(kit);
    QImage image = blank(W, H);
    part(image, 610.25, 470.75, 6, 1.05);
    // Exactly one here, as the range of -10 to 10 shuts out the pose half a turn away.
    ASSERT_EQ(kit.find(image), 1);
    const double x = kit.locator.GetInstanceTranslationX(0), y = kit.locator.GetInstanceTranslationY(0);
    const double r = kit.locator.GetInstanceRotation(0), s = kit.locator.GetInstanceScaleFactor(0);
    ASSERT_TRUE(kit.locator.SaveModelDatabase(QDir::current().filePath("part"), true));
    // This kit teaches nothing, so its only model comes from the file, while its search settings
    // equal those of the first kit.
    SearchKit again;
    ASSERT_TRUE(again.locator.LoadModelDatabase(QDir::current().filePath("part")));
    ASSERT_EQ(again.find(image), 1);
    // Far tighter than the accuracy tests: saving and loading must keep the model's features
    // almost to the last digit, or the refined pose would shift.
    EXPECT_NEAR(again.locator.GetInstanceTranslationX(0), x, 1e-6);
    EXPECT_NEAR(again.locator.GetInstanceTranslationY(0), y, 1e-6);
    EXPECT_NEAR(again.locator.GetInstanceRotation(0), r, 1e-6);
    EXPECT_NEAR(again.locator.GetInstanceScaleFactor(0), s, 1e-6);
    // A model built with fewer features than required finds nothing.
    again.locator.SetMinimumRequiredFeatures(100000);
    EXPECT_EQ(again.find(image), 0);
}

TEST(HSLocatorSearchTest, TwoLocatorsSearchInTwoThreads)
{
    QImage image = blank(W, H);
    part(image, 610.25, 470.75, 6, 1.05);
    // Teaching and searching both happen inside the thread with its own kit; only the picture is
    // shared, and it is only read. An early return leaves zeros in out.
    auto run = [&](double out[4]) {
        SearchKit kit;
        teachPart(kit);
        for (int i = 0; i < 3; ++i) {
            if (kit.find(image) != 1)
                return;
        }
        out[0] = kit.locator.GetInstanceTranslationX(0);
        out[1] = kit.locator.GetInstanceTranslationY(0);
        out[2] = kit.locator.GetInstanceRotation(0);
        out[3] = kit.locator.GetInstanceScaleFactor(0);
    };
    double alone[4] = {0}, a[4] = {0}, b[4] = {0};
    run(alone);
    // Checked before any thread exists, so a failure can return without leaving one unjoined. A
    // zero would mean that the lone run had failed and there was nothing to compare with.
    ASSERT_NE(alone[0], 0);
    std::thread ta([&] { run(a); }), tb([&] { run(b); });
    ta.join();
    tb.join();
    for (int k = 0; k < 4; ++k) {
        // Compared without tolerance, since the same search must give the same bits whether or not
        // another locator runs beside it.
        EXPECT_EQ(a[k], alone[k]);
        EXPECT_EQ(b[k], alone[k]);
    }
}
