/*
 * Runs the locator and the line finder together on drawn pictures whose edge is known exactly, and
 * compares the line found with that geometry. FinderKit carries the work: its constructor teaches
 * the part and names the views and scenes through which the two tools pass data, then run() shows
 * a picture, locates the part and lets the finder place its tool on the instance. That order
 * matters, since the finder takes the part's pose from the scene the locator wrote. Two frames are
 * in use: picture pixels with y down, and offsets from the part's origin with y up.
 */
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLineFinder.h"
#include "vision/hexsight/HSLocator.h"

#include "HSDrawing.h"
#include "HSTestKit.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace HSDrawing;

namespace {

constexpr int W = 1280, H = 960;
const cv::Point2d kPart(400.5, 300.5); // where the part lies in the pictures
const cv::Point2d kEdge(800, 600);     // a point of the edge
constexpr double kEdgeAngle = 20;

// Unit vector of a turned tool's x axis, in picture pixels. Angles count counter-clockwise as seen
// on the screen while y grows downwards, hence the minus: 20 degrees gives about (0.940, -0.342),
// right and up.
cv::Point2d along(double degrees)
{
    return {std::cos(degrees * M_PI / 180), -std::sin(degrees * M_PI / 180)};
}

// Across a tool turned by degrees: up on the screen for an unturned tool.
cv::Point2d across(double degrees)
{
    return {-std::sin(degrees * M_PI / 180), -std::cos(degrees * M_PI / 180)};
}

// The half-plane on the +across side of the line through point at angle, filled with value.
void halfPlane(QImage &image, cv::Point2d point, double degrees, int value)
{
    // The quad reaches 2000 px from point to either side and 2000 px deep. No corner of the
    // picture is more than 1000 px from kEdge, so its border is covered and the line through point
    // is the only side to show; fill() clips the rest.
    const cv::Point2d u = along(degrees), v = across(degrees);
    polygon(image, {point - 2000 * u, point + 2000 * u, point + 2000 * u + 2000 * v, point - 2000 * u + 2000 * v},
            value);
}

double distanceToLine(double x, double y, cv::Point2d point, double degrees)
{
    const cv::Point2d d = cv::Point2d(x, y) - point, u = along(degrees);
    // With u of length 1 the cross product is the perpendicular distance itself, whatever the
    // position along the line.
    return std::abs(d.x * u.y - d.y * u.x);
}

// A kit as the line-finder adapter sets one up: the locator writes its
// model to "Model" and its instances to "Instance Scene" of "Locator", the
// line finder reads them.
struct FinderKit : HSTestKit
{
    HSLineFinder finder;

    FinderKit() : HSTestKit("GrayImage")
    {
        locator.SetOutputModelView("Model");
        locator.SetOutputModelEnabled(true);
        locator.SetOutputInstanceSceneEnabled(true);
        locator.SetOutputInstanceSceneView("Locator");
        locator.SetOutputInstanceScene("Instance Scene");
        locator.SetToolUseEntireImage(true);
        locator.SetMinimumRotation(-10);
        locator.SetMaximumRotation(10);
        locator.SetMinimumScaleFactor(0.8);
        locator.SetMaximumScaleFactor(1.2);
        locator.SetMaximumInstanceCountEnabled(true);
        // One instance at most, so a tool can lie on one pose only; a test that wants more raises
        // this before Execute.
        locator.SetMaximumInstanceCount(1);
        locator.SetMinimumModelPercentage(80);
        locator.SetMinimumRequiredFeatures(50);

        finder.SetDatabase(database.GetHandle(), 0);
        finder.SetInputImage("GrayImage");
        finder.SetInputView("Acquisition");
        // These names must agree with the output names given to the locator above, or the finder
        // looks in scenes nobody writes.
        finder.SetInputModelView("Model");
        finder.SetInputModelScene("model");
        finder.SetInputInstanceView("Locator");
        finder.SetInputInstanceScene("Instance Scene");
        finder.SetOutputEntity("Line1");
        finder.SetOutputEntityView("Finder");
        finder.SetOutputEntityEnabled(true);
        finder.SetModelTransformEnabled(true);
        finder.SetInstanceSelectionEnabled(true);
        finder.SetSubsamplingLevel(1);
        finder.SetMinimumLinePercentage(50);
        finder.SetMaximumAngleDeviation(5);
        finder.SetPolarityMode(0);
        finder.SetSearchMode(1);
        finder.SetContrastThresholdMode(1);

        QImage taught = blank(W, H);
        // The part spans 520 to 760 by 410 to 550, so the taught area leaves 20 px around it. With
        // the origin at its centre, a located instance's translation is the centre of the part,
        // which offsetOf() counts from.
        part(taught, 640, 480, 0, 1, 255, 0);
        HSModel *m = model(taught, 500, 390, 780, 570, 640, 480);
        // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_GT(m->GetFeatureCount(), 0);
        m->Crop();
    }

    // Locates the part, then runs the line finder with the tool at an offset
    // (y up) from the part's origin.
    bool run(const QImage &image, cv::Point2d offset, double rotation, double width = 300, double height = 60)
    {
        // The locator has to run before the finder, which reads the instance from the database.
        // The tool is set anew on each call, so one kit can be run repeatedly with other settings
        // in between.
        show(image);
        locator.Execute();
        finder.SetToolWidth(width);
        finder.SetToolHeight(height);
        finder.SetToolRotation(rotation);
        finder.SetToolGuidelineOffset(0);
        finder.SetToolPositionX(offset.x);
        finder.SetToolPositionY(offset.y);
        finder.Execute();
        return finder.GetFound();
    }
};

// The offset (y up) of a picture point from the part's origin.
cv::Point2d offsetOf(cv::Point2d p)
{
    // kEdge (800, 600) becomes (399.5, -299.5): right of the part and, with y up, below it.
    return {p.x - kPart.x, kPart.y - p.y};
}

// An edge through kEdge between grey 0 and 120. With darkToLight the 120 lies on the tool's +y
// side, otherwise on its -y side; the part is drawn last so that the half-plane cannot cover it.
QImage edgePicture(bool darkToLight = true)
{
    QImage image = blank(W, H, darkToLight ? 0 : 120);
    halfPlane(image, kEdge, kEdgeAngle, darkToLight ? 120 : 0);
    // The part lies on the grey half in both pictures.
    part(image, kPart.x, kPart.y, 0, 1, 255, 120);
    return image;
}

} // namespace

TEST(HSLineFinderTest, LocatorOutputsGoToTheirViews)
{
    FinderKit kit;
    QImage image = blank(W, H);
    part(image, kPart.x, kPart.y, 0, 1, 255, 0);
    part(image, 900, 700, 0, 1, 255, 0);
    kit.locator.SetMaximumInstanceCount(2);
    EXPECT_EQ(kit.database.GetViewCount(), 1);
    kit.show(image);
    kit.locator.Execute();
    ASSERT_EQ(kit.locator.GetInstanceCount(), 2);
    // "Model" and "Locator" join the one view there was. The finder's own view is not among them,
    // as the finder is not executed here.
    ASSERT_EQ(kit.database.GetViewCount(), 3) << "the missing views are made";
    HSScene *model = kit.database.GetView("Model")->GetScene("model");
    EXPECT_EQ(model->GetEdgePathCount(), kit.locator.GetModel(0)->GetModelEdgePathCount());
    EXPECT_GT(model->GetEdgePathCount(), 0);
    HSScene *instances = kit.database.GetView("Locator")->GetScene("Instance Scene");
    ASSERT_EQ(instances->GetInstanceCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(instances->GetInstanceTranslationX(i), kit.locator.GetInstanceTranslationX(i));
        EXPECT_EQ(instances->GetInstanceTranslationY(i), kit.locator.GetInstanceTranslationY(i));
        EXPECT_EQ(instances->GetInstanceRotation(i), kit.locator.GetInstanceRotation(i));
    }

    FinderKit quiet;
    quiet.locator.SetOutputModelEnabled(false);
    quiet.locator.SetOutputInstanceSceneEnabled(false);
    quiet.show(image);
    quiet.locator.Execute();
    // The picture holds two parts, but this kit keeps its maximum of 1. With both outputs off the
    // search still works and adds no view.
    EXPECT_EQ(quiet.locator.GetInstanceCount(), 1);
    EXPECT_EQ(quiet.database.GetViewCount(), 1);
}

TEST(HSLineFinderTest, FindsTheEdgeUnderAToolPlacedOnTheLocatedPart)
{
    const QImage image = edgePicture();
    const cv::Point2d u = along(kEdgeAngle), v = across(kEdgeAngle);
    {
        SCOPED_TRACE("edge at 20 degrees");
        FinderKit kit;
        ASSERT_TRUE(kit.run(image, offsetOf(kEdge), kEdgeAngle));
        const HSPoint start = kit.finder.GetOutputLineStart(), end = kit.finder.GetOutputLineEnd();
        EXPECT_LT(distanceToLine(start.GetWorldX(), start.GetWorldY(), kEdge, kEdgeAngle), 0.5);
        EXPECT_LT(distanceToLine(end.GetWorldX(), end.GetWorldY(), kEdge, kEdgeAngle), 0.5);
        // The line ends where the tool does, half its width of 300 from the centre: about (659.0,
        // 651.3) and (941.0, 548.7). The start is the end on the tool's -x side.
        const cv::Point2d s0 = kEdge - 150 * u, e0 = kEdge + 150 * u;
        EXPECT_NEAR(start.GetWorldX(), s0.x, 0.5);
        EXPECT_NEAR(start.GetWorldY(), s0.y, 0.5);
        EXPECT_NEAR(end.GetWorldX(), e0.x, 0.5);
        EXPECT_NEAR(end.GetWorldY(), e0.y, 0.5);
        EXPECT_NEAR(kit.finder.GetOutputLineAngle(), kEdgeAngle, 0.1);
        EXPECT_GT(kit.finder.GetFitQuality(), 0.9);
        EXPECT_GT(kit.finder.GetMatchQuality(), 0.95);
        EXPECT_GT(kit.finder.GetAverageContrast(), 10);
        // After a run with the model transform the position reads back in picture pixels, not as
        // the offset passed in: 400.5 + 399.5 = 800 and 300.5 + 299.5 = 600. The tolerance leaves
        // room for the error of the located pose.
        EXPECT_NEAR(kit.finder.GetToolPositionX(), kEdge.x, 0.3);
        EXPECT_NEAR(kit.finder.GetToolPositionY(), kEdge.y, 0.3);
        EXPECT_EQ(kit.finder.GetMessageCount(), 0);
        HSScene *line = kit.database.GetView("Finder")->GetScene("Line1");
        ASSERT_EQ(line->GetEdgelCount(), 2);
        EXPECT_NEAR(line->GetEdgelWorldX(1), end.GetWorldX(), 1e-3);

        // Subsampling 8 finds the same line.
        kit.finder.SetSubsamplingLevel(8);
        ASSERT_TRUE(kit.run(image, offsetOf(kEdge), kEdgeAngle));
        EXPECT_NEAR(kit.finder.GetOutputLineStart().GetWorldX(), start.GetWorldX(), 0.2);
        EXPECT_NEAR(kit.finder.GetOutputLineStart().GetWorldY(), start.GetWorldY(), 0.2);
        EXPECT_NEAR(kit.finder.GetOutputLineEnd().GetWorldX(), end.GetWorldX(), 0.2);
        EXPECT_NEAR(kit.finder.GetOutputLineEnd().GetWorldY(), end.GetWorldY(), 0.2);

        // Placed in picture pixels, without the model transform.
        kit.finder.SetSubsamplingLevel(1);
        // Without the transform the position is taken as it stands, so it reads back exactly
        // below.
        kit.finder.SetModelTransformEnabled(false);
        ASSERT_TRUE(kit.run(image, kEdge, kEdgeAngle));
        EXPECT_NEAR(kit.finder.GetOutputLineStart().GetWorldX(), start.GetWorldX(), 0.2);
        EXPECT_NEAR(kit.finder.GetOutputLineEnd().GetWorldY(), end.GetWorldY(), 0.2);
        EXPECT_EQ(kit.finder.GetToolPositionX(), kEdge.x);
    }
    struct Miss
    {
        const char *name;
        cv::Point2d at;   // the tool's centre in the picture
        double rotation;
        int polarity;
    };
    // The tool is 60 px high and reaches 30 px to either side, so 200 px off it cannot touch the
    // edge. In the second case the edge is inside, but 10 degrees exceed the allowed deviation of
    // 5. Each miss must leave one message.
    const Miss misses[] = {
        {"off the edge", kEdge + 200 * v, kEdgeAngle, 0},
        {"10 degrees to the tool", kEdge, kEdgeAngle + 10, 0},
    };
    for (const Miss &m : misses) {
        SCOPED_TRACE(m.name);
        FinderKit kit;
        kit.finder.SetPolarityMode(m.polarity);
        EXPECT_FALSE(kit.run(image, offsetOf(m.at), m.rotation));
        EXPECT_EQ(kit.finder.GetMessageCount(), 1);
        EXPECT_FALSE(kit.finder.GetMessageDescription(0).isEmpty());
    }
    FinderKit kit;
    // At 10 degrees to the tool the edge strays 150 * tan(10), about 26 px, from the axis at the
    // tool's ends, still within the 30 px of half height. The angle reported is that of the edge
    // in the picture, 20, not the tool's 30 or the difference.
    kit.finder.SetMaximumAngleDeviation(15);
    EXPECT_TRUE(kit.run(image, offsetOf(kEdge), kEdgeAngle + 10)) << "within a wider deviation";
    EXPECT_NEAR(kit.finder.GetOutputLineAngle(), kEdgeAngle, 0.1);
}

TEST(HSLineFinderTest, PolaritySearchModeAndMissingInstance)
{
    // Light to dark towards the tool's +y.
    const QImage reversed = edgePicture(false);
    struct Case
    {
        int polarity;
        bool found;
    };
    // Mode 0 wants dark to light towards +y and must refuse this picture; 1 wants the reverse; 2
    // and 3 find it too.
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, true}}) {
        SCOPED_TRACE(c.polarity);
        FinderKit kit;
        kit.finder.SetPolarityMode(c.polarity);
        EXPECT_EQ(kit.run(reversed, offsetOf(kEdge), kEdgeAngle), c.found);
        if (c.found) {
            EXPECT_NEAR(kit.finder.GetOutputLineAngle(), kEdgeAngle, 0.1);
        } else {
            EXPECT_EQ(kit.finder.GetMessageCount(), 1);
        }
    }

    // A bright band: its -y edge and its +y edge, 16 px apart.
    const cv::Point2d v = across(kEdgeAngle), u = along(kEdgeAngle);
    QImage band = blank(W, H);
    polygon(band, {kEdge - 8 * v - 400 * u, kEdge - 8 * v + 400 * u, kEdge + 8 * v + 400 * u, kEdge + 8 * v - 400 * u},
            200);
    part(band, kPart.x, kPart.y, 0, 1, 255, 0);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        FinderKit kit;
        kit.finder.SetPolarityMode(3);
        kit.finder.SetSearchMode(mode);
        ASSERT_TRUE(kit.run(band, offsetOf(kEdge), kEdgeAngle));
        // Polarity 3 admits both edges of the band and both lie within the tool, so the search
        // mode alone decides: 1 takes the edge on the -y side, 2 the one on the +y side.
        const cv::Point2d expected = kEdge + (mode == 1 ? -8 : 8) * v;
        const HSPoint start = kit.finder.GetOutputLineStart();
        EXPECT_LT(distanceToLine(start.GetWorldX(), start.GetWorldY(), expected, kEdgeAngle), 0.5);
    }

    FinderKit kit;
    QImage empty = edgePicture();
    // The rectangle lies wholly in the grey half, so the edge itself stays in the picture. What
    // fails is the placing of the tool, not the search for a line.
    rect(empty, 200, 150, 600, 450, 120); // the part painted over
    EXPECT_FALSE(kit.run(empty, offsetOf(kEdge), kEdgeAngle));
    EXPECT_EQ(kit.locator.GetInstanceCount(), 0);
    EXPECT_EQ(kit.finder.GetMessageCount(), 1);
    EXPECT_EQ(kit.finder.GetMessageDescription(0), "No instance to place the tool");
    // A tool far larger than the picture is cut to it and still searched.
    kit.finder.SetModelTransformEnabled(false);
    kit.finder.SetSubsamplingLevel(1);
    kit.finder.SetToolWidth(1e9);
    kit.finder.SetToolHeight(1e9);
    kit.finder.Execute();
    // Either outcome is accepted, as the best line in so large an area is not fixed; a miss must
    // still be explained by one message.
    if (!kit.finder.GetFound()) {
        EXPECT_EQ(kit.finder.GetMessageCount(), 1);
    }

    // A finder never given a database must report a miss with a message rather than fail in
    // Execute.
    HSLineFinder unbound;
    unbound.SetModelTransformEnabled(false);
    unbound.SetToolWidth(100);
    unbound.SetToolHeight(20);
    unbound.Execute();
    EXPECT_FALSE(unbound.GetFound());
    EXPECT_EQ(unbound.GetMessageCount(), 1);
}

TEST(HSLineFinderTest, TwoFindersInTwoThreads)
{
    const QImage image = edgePicture();
    // Each call builds its own kit, so the threads share only the const picture. A failed run
    // returns early and leaves out at zero, which the comparisons below turn into a test failure.
    auto run = [&](double out[3]) {
        FinderKit kit;
        for (int i = 0; i < 3; ++i) {
            if (!kit.run(image, offsetOf(kEdge), kEdgeAngle))
                return;
        }
        out[0] = kit.finder.GetOutputLineStart().GetWorldX();
        out[1] = kit.finder.GetOutputLineEnd().GetWorldY();
        out[2] = kit.finder.GetOutputLineAngle();
    };
    double alone[3] = {0}, a[3] = {0}, b[3] = {0};
    run(alone);
    // The line starts near x = 659, so 0 means that run gave up. Asserting before the threads
    // start matters: returning with a joinable std::thread would end the program.
    ASSERT_NE(alone[0], 0);
    std::thread ta([&] { run(a); }), tb([&] { run(b); });
    ta.join();
    tb.join();
    for (int k = 0; k < 3; ++k) {
        // Exact equality on purpose: any state shared between two finders could show as a small
        // difference that a tolerance would hide.
        EXPECT_EQ(a[k], alone[k]);
        EXPECT_EQ(b[k], alone[k]);
    }
}
