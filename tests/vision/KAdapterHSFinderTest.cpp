/*
 * Runs the line finder adapter on drawn pictures, from a saved part model to the list of results.
 * FinderRig stores a model of the part drawn at kModelAt, places the line tool relative to the
 * model's origin and searches pictures where the part lies at kPartAt. The part is found first and
 * the line is then sought where the tool lands on it, so the list can hold a part position without
 * a line. Values 0 to 2 are the part's position and angle, 4 to 7 two points on the line, and 11
 * the line's angle. savePartModel() has to come before run().
 */
#include "vision/KAdapterHS.h"
#include "vision/KAdapterHSFinder.h"
#include "vision/KVisionView.h"
#include "vision/hexsight/HSLineFinder.h"
#include "vision/hexsight/HSLocator.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "HSTestKit.h"
#include "VarnokTest.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace HSDrawing;

namespace {

constexpr int W = 1280, H = 960;
const cv::Point2d kModelAt(400.5, 300.5); // the part in the model picture
const cv::Point2d kPartAt(640.3, 480.7);  // the part in the searched pictures
constexpr int kDark = 40, kBright = 210;

// A dark part on a bright background, turned about its centre.
QImage partPicture(cv::Point2d at, double degrees)
{
    QImage image = blank(W, H, kBright);
    part(image, at.x, at.y, degrees, 1, kDark, kBright);
    return image;
}

// The part's top edge (70 px above its centre) turned with it: a point and
// the angle, counter-clockwise as shown.
cv::Point2d topEdgePoint(double degrees)
{
    // For 0 degrees this is 640.3,410.7. For 10 degrees the point moves left and slightly down, to
    // about 628.1,411.8.
    return turned({{kPartAt.x, kPartAt.y - 70}}, kPartAt.x, kPartAt.y, degrees)[0];
}

double distanceToLine(double x, double y, cv::Point2d point, double degrees)
{
    const double a = degrees * M_PI / 180;
    // The sine is negated because y grows downwards in a picture. With u of length 1, the cross
    // product below is the distance: for 0 degrees, a point 60 to the right and 3 below gives 3.
    // The line has no ends here, so length is a separate check.
    const cv::Point2d d = cv::Point2d(x, y) - point, u(std::cos(a), -std::sin(a));
    return std::abs(d.x * u.y - d.y * u.x);
}

// The finder keeps a pointer to the view, so view must be declared before it: it is then built
// first and destroyed last.
struct FinderRig
{
    AdapterWorkFolder folder;
    KVisionView view;
    KAdapterHSFinder finder{&view};

    // The part model as the model builder saves it: built from the part's
    // picture, the origin at its centre, stored under the name in the vision folder.
    void savePartModel(const QString &name = QStringLiteral("partA"))
    {
        HSTestKit kit("GrayImage");
        // Must be set before model(), which builds at once.
        kit.locator.SetMinimumRequiredFeatures(50);
        kit.model(partPicture(kModelAt, 0), int(kModelAt.x) - 140, int(kModelAt.y) - 90, int(kModelAt.x) + 140,
                  int(kModelAt.y) + 90, kModelAt.x, kModelAt.y);
        QDir().mkpath(folder.vision());
        ASSERT_TRUE(kit.locator.SaveModelDatabase(folder.vision() + "/" + name, true));
    }
    // Gives the path without the suffix. It starts at the data folder and goes over to its
    // sibling, cleaned of the "..".
    QString path(const QString &name = QStringLiteral("partA")) const
    {
        return QDir::cleanPath(folder.data() + "/../vision") + "/" + name;
    }
    // The model builder's tool: frame centre minus origin in x, origin minus
    // centre in y (picture pixels of the model picture).
    void setToolOver(cv::Point2d frameCentre, float width, float height, float angle)
    {
        // A frame on the part's top edge, at 400.5,230.5, becomes 0,70: the tool's y points up
        // while the picture's y points down.
        finder.setLineTool(QPointF(frameCentre.x - kModelAt.x, kModelAt.y - frameCentre.y), width, height, angle);
    }
    // Starts from an empty list, so an empty return means that the search left or made it empty.
    QVector<double> run(const QImage &image)
    {
        QVector<double> results;
        finder.execute(path(), image, 80, 1, 1, results);
        return results;
    }
};

} // namespace

TEST(KAdapterHSFinderTest, FinderSettingsAreCheckedAndApplied)
{
    // A subsampling outside 1 to 8 or a deviation outside 1 to 20 refuses the settings as a whole.
    // A mode outside 0 to 3 is skipped by itself, and the rest is still applied.
    struct Case
    {
        const char *name;
        int subsampling;
        float deviation;
        int polarity, search, contrast;
        bool accepted;
    };
    const Case cases[] = {
        {"8 and 20", 8, 20, 2, 3, 0, true},
        {"1 and 1", 1, 1, 0, 0, 3, true},
        {"subsampling 9", 9, 5, 2, 3, 0, false},
        {"subsampling 0", 0, 5, 2, 3, 0, false},
        {"deviation 20.5", 1, 20.5f, 2, 3, 0, false},
        {"deviation 0.5", 1, 0.5f, 2, 3, 0, false},
        {"search mode 7", 4, 10, 2, 7, 2, true},
        {"modes -1", 4, 10, -1, -1, -1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KVisionView view;
        KAdapterHSFinder finder(&view);
        view.setSubSampleLevel(c.subsampling);
        view.setMaxAngleDeviation(c.deviation);
        view.setFinderPolarMode(c.polarity);
        view.setFinderSearchMode(c.search);
        view.setFinderContrastThresMode(c.contrast);
        EXPECT_EQ(finder.applyFinderSettings(), c.accepted);
        finder.inspect([&](const HSLocator &, const HSLineFinder &f) {
            // The second argument is the value of a new finder. For "search mode 7" the search
            // mode stays 1 while the contrast mode becomes 2; for "subsampling 9" both stay at 1.
            const auto mode = [&](int set, int before) { return c.accepted && set >= 0 && set <= 3 ? set : before; };
            EXPECT_EQ(f.GetSubsamplingLevel(), c.accepted ? c.subsampling : 1);
            EXPECT_FLOAT_EQ(float(f.GetMaximumAngleDeviation()), c.accepted ? c.deviation : 5.0f);
            EXPECT_EQ(f.GetPolarityMode(), mode(c.polarity, 0));
            EXPECT_EQ(f.GetSearchMode(), mode(c.search, 1));
            EXPECT_EQ(f.GetContrastThresholdMode(), mode(c.contrast, 1));
        });
    }
}

TEST(KAdapterHSFinderTest, FindsThePartAndItsEdgeEndToEnd)
{
    FinderRig rig;
    rig.savePartModel();
    // The tool lies on the top edge as seen in the unturned model picture. The part searched below
    // is moved and turned by 10 degrees, so the edge is found only if the tool is carried along
    // with the part.
    rig.setToolOver({kModelAt.x, kModelAt.y - 70}, 160, 30, 0);
    VarnokTest::MessageCapture log;
    const QVector<double> results = rig.run(partPicture(kPartAt, 10));
    // Stops here on a wrong size, since the values below are read by index.
    ASSERT_EQ(results.size(), 100);
    EXPECT_NEAR(results[0], kPartAt.x, 0.5);
    EXPECT_NEAR(results[1], kPartAt.y, 0.5);
    EXPECT_NEAR(results[2], 10, 0.2);
    EXPECT_NEAR(results[3], 1, 0.01);
    const cv::Point2d edge = topEdgePoint(10);
    EXPECT_LT(distanceToLine(results[4], results[5], edge, 10), 0.5);
    EXPECT_LT(distanceToLine(results[6], results[7], edge, 10), 0.5);
    // The tool is 160 wide, so the two points must span nearly all of it and not a short piece of
    // the edge.
    EXPECT_GT(std::hypot(results[6] - results[4], results[7] - results[5]), 150);
    EXPECT_GT(results[8], 0.8);
    EXPECT_GT(results[9], 0.9);
    EXPECT_GT(results[10], 10);
    EXPECT_NEAR(results[11], 10, 0.2);
    EXPECT_EQ(results[12], 0.0);
    EXPECT_TRUE(log.messages().isEmpty());

    // A picture whose rows are padded, and one in colour, read alike.
    for (const QImage &other : {partPicture(kPartAt, 10).copy(0, 0, 1278, H),
                                partPicture(kPartAt, 10).convertToFormat(QImage::Format_RGB32)}) {
        // 1278 grey pixels are padded to 1280 bytes per row, and RGB32 takes four bytes per pixel.
        // Read as packed grey, either would move the line.
        const QVector<double> again = rig.run(other);
        ASSERT_EQ(again.size(), 100);
        EXPECT_NEAR(again[4], results[4], 0.05);
        EXPECT_NEAR(again[5], results[5], 0.05);
    }
}

TEST(KAdapterHSFinderTest, ToolRotationReachesTheKitNegated)
{
    FinderRig rig;
    rig.savePartModel();
    // A dark bar below the part, turned 12 degrees clockwise as shown, as a
    // frame turned by 12 in the model builder lies.
    QImage picture = partPicture(kPartAt, 0);
    const cv::Point2d bar(kPartAt.x, kPartAt.y + 200);
    polygon(picture, turned(box(bar.x, bar.y, 400, 60), bar.x, bar.y, -12), kDark);
    // Middle of the bar's top edge, 30 above its centre before turning. Turned clockwise it moves
    // right, to about 646.5,651.4.
    const cv::Point2d top = turned({{bar.x, bar.y - 30}}, bar.x, bar.y, -12)[0];
    // Carries the point from the searched picture back to the model picture. The part is not
    // turned here, so a plain shift is enough.
    rig.setToolOver(kModelAt + (top - kPartAt), 200, 30, 12);
    const QVector<double> results = rig.run(picture);
    ASSERT_EQ(results.size(), 100);
    // The list reports the angle as it was set, 12, while the line comes out at -12 and the
    // finder's tool rotation holds -12.
    EXPECT_EQ(results[12], 12.0);
    EXPECT_NEAR(results[11], -12, 0.2);
    EXPECT_LT(distanceToLine(results[4], results[5], top, -12), 0.5);
    rig.finder.inspect([](const HSLocator &, const HSLineFinder &f) { EXPECT_EQ(f.GetToolRotation(), -12.0); });
}

TEST(KAdapterHSFinderTest, EmptyToolsAndUnsafePathsSearchNoLine)
{
    FinderRig rig;
    rig.savePartModel();
    const QImage picture = partPicture(kPartAt, 0);
    VarnokTest::MessageCapture log;
    struct Tool
    {
        const char *name;
        QPointF centre;
        float width, height;
    };
    // A tool centred exactly on the origin counts as no tool, even with a usable width and height.
    const Tool tools[] = {
        {"width 0", {0, 70}, 0, 30}, {"height 0", {0, 70}, 160, 0}, {"at the origin", {0, 0}, 160, 30}};
    for (const Tool &t : tools) {
        SCOPED_TRACE(t.name);
        rig.finder.setLineTool(t.centre, t.width, t.height, 0);
        const QVector<double> results = rig.run(picture);
        ASSERT_EQ(results.size(), 100);
        EXPECT_NEAR(results[0], kPartAt.x, 0.5);
        // The part is still located, but from value 4 on the list must be zero and no failure may
        // be logged.
        for (int i = 4; i < 100; ++i)
            EXPECT_EQ(results[i], 0.0) << i;
    }
    EXPECT_TRUE(log.messages().isEmpty());

    // Paths: empty, or a model file outside the vision folder; the list stays as it was.
    rig.setToolOver({kModelAt.x, kModelAt.y - 70}, 160, 30, 0);
    // A real model is copied outside the vision folder, so a refusal is due to the place and not
    // to a missing file.
    ASSERT_TRUE(QFile::copy(rig.folder.vision() + "/partA.hdb", rig.folder.data() + "/x.hdb"));
    for (const QString &path : {QString(), rig.folder.vision() + "/../data/x", rig.folder.data() + "/x",
                                QStringLiteral("../data/x")}) {
        SCOPED_TRACE(path.toStdString());
        // Filled with a value that no search would leave in five places, so a cleared, resized or
        // rewritten list is noticed.
        QVector<double> results(5, 3.0);
        rig.finder.execute(path, picture, 80, 1, 1, results);
        EXPECT_EQ(results, QVector<double>(5, 3.0));
    }
    EXPECT_TRUE(log.messages().isEmpty());
    QVector<double> results;
    rig.finder.execute(QStringLiteral("../vision/partA"), picture, 80, 1, 1, results);
    // value(4) gives 0 for a list that is too short, so a failed search fails this check instead
    // of reading past the end.
    EXPECT_NE(results.value(4), 0.0) << "a relative path into the vision folder works";
}

TEST(KAdapterHSFinderTest, FailuresAreLoggedOnceUntilALineIsFound)
{
    FinderRig rig;
    rig.savePartModel();
    const QImage picture = partPicture(kPartAt, 0);
    const QImage nothing = blank(W, H, kBright);
    VarnokTest::MessageCapture log;

    // The model not found: "无法识别!" once, the list at 100 zeros.
    rig.setToolOver({kModelAt.x, kModelAt.y - 70}, 160, 30, 0);
    QVector<double> results = rig.run(nothing);
    // Nothing was found, yet the list is filled to its full length with zeros. The second run on
    // the same picture must add no message.
    EXPECT_EQ(results, QVector<double>(100, 0.0));
    rig.run(nothing);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtDebugMsg);
    EXPECT_EQ(log.messages().first().text, QStringLiteral("无法识别!"));

    // A found line re-arms it.
    ASSERT_NE(rig.run(picture).value(4), 0.0);
    rig.run(nothing);
    // Two and not three: the repeated failure before the found line stayed silent.
    EXPECT_EQ(log.count(QStringLiteral("无法识别!")), 2);

    // The line not found (the tool inside the part, where nothing changes):
    // the first failure empties the list and logs the kit's text once.
    ASSERT_NE(rig.run(picture).value(4), 0.0);
    log.clear();
    // The centre is 30 left of the origin because a tool exactly on it would count as none and no
    // line would be sought. The 60 by 30 frame lies in the evenly dark body, so there is no edge
    // to find.
    rig.setToolOver({kModelAt.x - 30, kModelAt.y}, 60, 30, 0);
    EXPECT_TRUE(rig.run(picture).isEmpty());
    // Unlike the first failure, the second one keeps the list, with the part's position filled in.
    const QVector<double> second = rig.run(picture);
    ASSERT_EQ(second.size(), 100) << "further failures change nothing";
    EXPECT_NEAR(second[0], kPartAt.x, 0.5);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtInfoMsg);
    EXPECT_TRUE(log.messages().first().text.startsWith(QStringLiteral("[1]Line not found")))
        << log.messages().first().text.toStdString();

    // A found line re-arms it.
    rig.setToolOver({kModelAt.x, kModelAt.y - 70}, 160, 30, 0);
    ASSERT_NE(rig.run(picture).value(4), 0.0);
    // The same failure after a found line empties the list once more and adds the second message
    // since log.clear().
    rig.setToolOver({kModelAt.x - 30, kModelAt.y}, 60, 30, 0);
    EXPECT_TRUE(rig.run(picture).isEmpty());
    EXPECT_EQ(log.messages().size(), 2);
}

TEST(KAdapterHSFinderTest, SettingsAndToolChangeSafelyDuringSearches)
{
    FinderRig rig;
    rig.savePartModel();
    // Both adapters read their settings from one view, so the loop below changes values for two
    // searches at a time.
    KAdapterHS locatorAdapter(&rig.view);
    locatorAdapter.buildCircleModel("Circle", 60);
    locatorAdapter.loadModel("Circle");
    QImage circle = blank(W, H);
    disc(circle, 640.4, 480.6, 60, 255);
    const QImage picture = partPicture(kPartAt, 0);

    std::atomic<bool> stop{false};
    std::atomic<int> found{0}, lines{0};
    // Alternates a locator search and a line search while the main thread changes settings. It
    // just counts successes in atomics and leaves the checks to the main thread.
    std::thread worker([&] {
        while (!stop.load()) {
            QVector<double> a;
            locatorAdapter.execute(circle, 80, 1, 1, a);
            if (std::abs(a[0] - 640.4) < 0.5)
                ++found;
            QVector<double> b;
            rig.finder.execute(rig.path(), picture, 80, 1, 1, b);
            if (b.size() == 100 && b[4] != 0)
                ++lines;
        }
    });
    VarnokTest::MessageCapture log; // the worker's failure lines stay out of the output
    for (int i = 0; i < 1000; ++i) {
        // The values change with i, so successive rounds differ: subsampling runs through 1, 2 and
        // 3, which the finder accepts, and the polarity index through 0 to 3.
        rig.view.setHsMinAngle(i % 2 ? -10 : -20);
        rig.view.setPolarityIndex(i % 4);
        locatorAdapter.applyLocatorSettings();
        rig.view.setSubSampleLevel(1 + i % 3);
        rig.finder.applyFinderSettings();
        rig.setToolOver({kModelAt.x, kModelAt.y - 70}, i % 2 ? 160 : 140, 30, 0);
    }
    // Let the worker finish at least one round after the last change.
    const int before = found.load();
    // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been
    // joined, which ends the program.
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return found.load() > before + 1; }));
    stop = true;
    worker.join();
    // How many rounds fit in depends on timing, so one found line is enough. The count is read
    // after join(), when it can't change any more.
    EXPECT_GT(lines.load(), 0);
}
