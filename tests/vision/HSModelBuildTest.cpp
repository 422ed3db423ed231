/*
 * Draws grey test pictures with known geometry, builds models from them and compares the resulting
 * edge paths, edgels, features and levels with that geometry. Most tests go through a Kit: build()
 * puts the picture into the image its locator reads, adds a model with an area and an origin,
 * builds it and hands back the model pointer. From there pathsOf() copies the scene outline into
 * plain points, which can be measured or kept for comparison after the model changes. Image
 * rendering and lookups that find nothing are tested on the image, locator and database classes
 * directly.
 */
#include "vision/hexsight/HSDatabase.h"
#include "vision/hexsight/HSLocator.h"

#include "HSDrawing.h"
#include "HSTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace HSDrawing;

namespace {

// Picture pixels in the order top, left, right, bottom. HSTestKit::model() takes left, top, right,
// bottom, so build() reorders them, and a braced list must follow the order here.
struct Area
{
    int top, left, right, bottom;
};

struct Kit : HSTestKit
{
    // The default selection of 4 turns every edgel into a feature, where model() alone would
    // default to 2. The result of Build() is dropped on the way, so a failed build shows in the
    // counts or by calling Build() again on the returned model.
    HSModel *build(const QImage &image, const Area &a, double ox, double oy, int selection = 4, int mode = 1)
    {
        return model(image, a.left, a.top, a.right, a.bottom, ox, oy, selection, mode);
    }
};

struct PathPoints
{
    std::vector<std::vector<cv::Point2d>> paths;
};

// First and last edgel index are both inclusive, hence the <= below. The points are copies, so a
// list taken before Crop() keeps the old coordinates.
PathPoints pathsOf(HSScene *scene)
{
    PathPoints out;
    for (int i = 0; i < scene->GetEdgePathCount(); ++i) {
        std::vector<cv::Point2d> p;
        for (int e = scene->GetEdgePathFirstEdgelIndex(i); e <= scene->GetEdgePathLastEdgelIndex(i); ++e)
            p.emplace_back(scene->GetEdgelWorldX(e), scene->GetEdgelWorldY(e));
        out.paths.push_back(p);
    }
    return out;
}

} // namespace

TEST(HSImageTest, RendersFilledAntiAliasedShapesAndResets)
{
    HSImage image;
    image.SetWidth(1000);
    image.SetHeight(1000);
    image.SetBackgroundColor(0);
    image.AddCircleShape(500, 500, 100, 255);
    image.Render();
    const unsigned char *p = image.GetRawImagePointer();
    ASSERT_NE(p, nullptr);
    // p is captured by reference: once it is fetched again after a Render(), at() reads the new
    // pixels. Rows are stepped by the image's own line length, not by its width.
    auto at = [&](int x, int y) { return int(p[y * image.GetBytesPerLine() + x]); };
    EXPECT_EQ(at(500, 450), 255);
    EXPECT_EQ(at(500, 620), 0);
    EXPECT_EQ(at(0, 0), 0);
    // Column 500 crosses the rim near y = 500 - 100 = 400, so rows 380 to 419 enclose it. At least
    // one pixel there must be neither background nor full white.
    int between = 0;
    for (int y = 380; y < 420; ++y)
        between += at(500, y) > 0 && at(500, y) < 255;
    EXPECT_GE(between, 1) << "the rim is anti-aliased";

    image.ResetShapes();
    image.AddRectangleShape(100, 100, 900, 900, 255);
    image.Render();
    p = image.GetRawImagePointer();
    EXPECT_EQ(at(101, 101), 255);
    EXPECT_EQ(at(500, 899), 255);
    EXPECT_EQ(at(50, 500), 0);
    EXPECT_EQ(at(950, 950), 0);

    // With no shapes left, Render() has to repaint the whole picture, including the area the
    // rectangle covered.
    image.SetBackgroundColor(7);
    image.ResetShapes();
    image.Render();
    p = image.GetRawImagePointer();
    const std::vector<unsigned char> all = image.packedPixels();
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](unsigned char v) { return v == 7; }));

    // A size no picture of the kit has: nothing is drawn, nothing allocated.
    image.SetSize(20000, 20000);
    image.Render();
    EXPECT_EQ(image.GetRawImagePointer(), nullptr);
    EXPECT_FALSE(image.Save(QDir::current().filePath("none.png")));
}

TEST(HSModelBuildTest, EdgePathsFollowTheDrawnOutlines)
{
    struct Case
    {
        const char *name;
        std::function<void(QImage &)> draw;
        int paths;
        double perimeter; // of path 0, 0: not checked
    };
    // Expected lengths follow from the drawing: the disc of radius 100 gives about 628.3, the
    // square of side 200 gives 800, and squares of side 100 give 400 apiece.
    const Case cases[] = {
        {"disc", [](QImage &i) { disc(i, 400.3, 300.7, 100, 255); }, 1, 2 * M_PI * 100},
        {"square", [](QImage &i) { rect(i, 300, 200, 500, 400, 255); }, 1, 800},
        {"ring",
         [](QImage &i) {
             // The black disc painted over the white one leaves a hole, so an outer and an inner
             // outline are expected, both closed.
             disc(i, 400, 300, 120, 255);
             disc(i, 400, 300, 60, 0);
         },
         2, 0},
        {"eight squares",
         [](QImage &i) {
             // k % 4 is the column and k / 4 the row. For k = 5 that is column 1, row 1: x from
             // 240 to 340 and y from 350 to 450.
             for (int k = 0; k < 8; ++k)
                 rect(i, 60 + (k % 4) * 180, 100 + (k / 4) * 250, 160 + (k % 4) * 180, 200 + (k / 4) * 250, 255);
         },
         8, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Kit kit;
        QImage image = blank(801, 601);
        c.draw(image);
        HSModel *model = kit.build(image, {10, 10, 790, 590}, 400, 300);
        HSScene *outline = model->GetSceneOutline();
        // Has to stop the test on a mismatch, because the loops below index paths by the expected
        // count.
        ASSERT_EQ(outline->GetEdgePathCount(), c.paths);
        EXPECT_EQ(model->GetModelEdgePathCount(), c.paths);
        const PathPoints p = pathsOf(outline);
        for (int i = 0; i < c.paths; ++i)
            EXPECT_TRUE(outline->GetEdgePathClosed(i)) << i;
        // One length is compared with all paths of a case, within 1 percent. The ring's outlines
        // have radii 120 and 60 and so differ in length, which is why its value is 0 and the check
        // is skipped.
        if (c.perimeter > 0) {
            for (int i = 0; i < c.paths; ++i)
                EXPECT_NEAR(outline->GetEdgePathPerimeter(i), c.perimeter, c.perimeter * 0.01) << i;
        }
        if (c.paths == 8) {
            // Raster order of the first edgels: the top row left to right, then the lower one.
            for (int i = 0; i < 8; ++i) {
                EXPECT_NEAR(p.paths[size_t(i)].front().x, 60 + (i % 4) * 180, 3) << i;
                EXPECT_NEAR(p.paths[size_t(i)].front().y, 100 + (i / 4) * 250, 3) << i;
            }
        }
        // The fractional centre calls for positions finer than a pixel. The mean radial error is
        // tested, not the largest: an edgel 100.05 from the centre adds 0.05 to the sum.
        if (std::string(c.name) == "disc") {
            double sum = 0;
            for (const cv::Point2d &e : p.paths[0])
                sum += std::abs(std::hypot(e.x - 400.3, e.y - 300.7) - 100);
            EXPECT_LT(sum / double(p.paths[0].size()), 0.1);
        }
    }
}

TEST(HSModelBuildTest, LCornerAreasAndEmptyBuilds)
{
    // The L-corner picture and areas of the locator adapter (side 1000).
    const int S = 1000;
    HSImage lmodel;
    lmodel.SetSize(S, S);
    lmodel.SetBackgroundColor(0);
    lmodel.AddRectangleShape(S / 10, S / 10, 9 * S / 10, 9 * S / 10, 255);
    lmodel.Render();
    // This QImage wraps the rendered pixels without copying them, so lmodel must outlive it and
    // must not be resized or rendered again meanwhile. The stride S relies on rows of exactly 1000
    // bytes.
    QImage picture(lmodel.GetRawImagePointer(), S, S, S, QImage::Format_Grayscale8);
    struct Corner
    {
        Area area;
        double ox, oy;
    };
    // All four areas have top greater than bottom, so the build must accept swapped sides. The
    // first is top 800, left 50, right 800, bottom 50: it spans 50 to 800 both ways and holds just
    // the rectangle corner at 100,100.
    const Corner corners[] = {
        {{8 * S / 10, S / 20, 8 * S / 10, S / 20}, S / 10., S / 10.},
        {{S - S / 20, S / 20, 8 * S / 10, S / 5}, S / 10., 9 * S / 10.},
        {{S - S / 20, S / 5, S - S / 20, S / 5}, 9 * S / 10., 9 * S / 10.},
        {{8 * S / 10, S / 5, S - S / 20, S / 20}, 9 * S / 10., S / 10.},
    };
    for (const Corner &c : corners) {
        // Packs the origin into one number for the failure trace: 100 and 900 give 1000900.
        SCOPED_TRACE(c.ox * 10000 + c.oy);
        Kit kit;
        HSModel *model = kit.build(picture, c.area, c.ox, c.oy, 2, 1);
        ASSERT_GE(model->GetModelEdgePathCount(), 1);
        // The sides are sorted first, otherwise the swapped top and bottom would make an empty
        // range that no edgel could lie in.
        const double x0 = std::min(c.area.left, c.area.right), x1 = std::max(c.area.left, c.area.right);
        const double y0 = std::min(c.area.top, c.area.bottom), y1 = std::max(c.area.top, c.area.bottom);
        // Staying inside the area is not enough: the outline must also come within one pixel of
        // the corner, which is the model's origin.
        double nearest = 1e9;
        for (const auto &path : pathsOf(model->GetSceneOutline()).paths) {
            for (const cv::Point2d &e : path) {
                EXPECT_TRUE(e.x >= x0 && e.x <= x1 && e.y >= y0 && e.y <= y1) << e.x << "," << e.y;
                nearest = std::min(nearest, std::hypot(e.x - c.ox, e.y - c.oy));
            }
        }
        EXPECT_LT(nearest, 1.0);
        EXPECT_GT(model->GetFeatureCount(), 50);
    }

    Kit kit;
    QImage flat = blank(200, 200, 90);
    // build() has already built once, the second Build() is there for its return value. An even
    // grey has no edges, so it must report failure.
    EXPECT_FALSE(kit.build(flat, {10, 10, 190, 190}, 100, 100)->Build());
    EXPECT_EQ(kit.locator.GetModel(0)->GetModelEdgePathCount(), 0);
    QImage square = blank(200, 200);
    rect(square, 50, 50, 150, 150, 255);
    // The square's corner lies in this area, but 2 by 2 pixels are too few to yield a path.
    EXPECT_EQ(kit.build(square, {49, 49, 51, 51}, 50, 50)->GetModelEdgePathCount(), 0);
    QImage dot = blank(200, 200);
    disc(dot, 100, 100, 3, 255);
    // A disc of radius 3 has a rim of about 19 pixels, well under 50 features. The build must then
    // leave neither paths nor features, not a partial model.
    kit.locator.SetMinimumRequiredFeatures(50);
    HSModel *small = kit.build(dot, {80, 80, 120, 120}, 100, 100);
    EXPECT_EQ(small->GetModelEdgePathCount(), 0);
    EXPECT_EQ(small->GetFeatureCount(), 0);
    // The same dot with the limit at 0 shows that the limit emptied the model above, not the
    // picture.
    kit.locator.SetMinimumRequiredFeatures(0);
    EXPECT_GT(kit.build(dot, {80, 80, 120, 120}, 100, 100)->GetFeatureCount(), 0) << "the dot has edges";
}

TEST(HSModelBuildTest, FeatureSelectionLevelsAndContrastModes)
{
    QImage image = blank(640, 480);
    disc(image, 320, 240, 60, 255);
    Kit kit;
    // Both pointers are read after the second build, so adding a model must leave the earlier one
    // usable.
    HSModel *every = kit.build(image, {100, 100, 540, 380}, 320, 240, 4);
    HSModel *third = kit.build(image, {100, 100, 540, 380}, 320, 240, 2);
    HSScene *outline = every->GetSceneOutline();
    ASSERT_EQ(outline->GetEdgePathCount(), 1);
    const int edgels = outline->GetEdgelCount();
    EXPECT_EQ(every->GetFeatureCount(), edgels);
    // Selection 2 keeps every third edgel, rounded up: 377 edgels would give (377 + 2) / 3 = 126
    // features.
    EXPECT_EQ(third->GetFeatureCount(), (edgels + 2) / 3);
    EXPECT_EQ(every->GetLevelCount(), 4) << "a circle of radius 60 keeps levels 0 to 3";
    // Built again with automatic levels off, the same circle has one level instead of four.
    kit.locator.GetModel(0)->SetAutomaticLevels(false);
    kit.locator.GetModel(0)->Build();
    EXPECT_EQ(kit.locator.GetModel(0)->GetLevelCount(), 1);

    // Squares of three contrasts.
    QImage contrasts = blank(640, 240, 20);
    // Over the background of 20 the squares stand out by 15, 60 and 200 grey steps, so a stricter
    // threshold can drop the faint ones.
    rect(contrasts, 40, 60, 160, 180, 35);
    rect(contrasts, 260, 60, 380, 180, 80);
    rect(contrasts, 480, 60, 600, 180, 220);
    HSModel *low = kit.build(contrasts, {10, 10, 630, 230}, 320, 120, 4, 0);
    HSModel *high = kit.build(contrasts, {10, 10, 630, 230}, 320, 120, 4, 2);
    // The first edgel stands for its path, which is enough to match the paths of two builds.
    auto firsts = [](HSModel *m) {
        std::vector<cv::Point2d> out;
        for (const auto &p : pathsOf(m->GetSceneOutline()).paths)
            out.push_back(p.front());
        return out;
    };
    const auto lowPaths = firsts(low), highPaths = firsts(high);
    EXPECT_GT(lowPaths.size(), highPaths.size());
    EXPECT_GE(highPaths.size(), 1u);
    // Counts alone would not show that the strict mode finds a subset. A path of the high mode
    // must start within 2 pixels of one from the low mode.
    for (const cv::Point2d &h : highPaths) {
        EXPECT_TRUE(std::any_of(lowPaths.begin(), lowPaths.end(),
                                [&](const cv::Point2d &l) { return std::hypot(l.x - h.x, l.y - h.y) < 2; }))
            << h.x << "," << h.y;
    }
}

TEST(HSModelBuildTest, RemovingEdgePathsDropsTheirFeatures)
{
    QImage image = blank(801, 601);
    for (int k = 0; k < 8; ++k)
        rect(image, 60 + (k % 4) * 180, 100 + (k / 4) * 250, 160 + (k % 4) * 180, 200 + (k / 4) * 250, 255);
    Kit kit;
    HSModel *model = kit.build(image, {10, 10, 790, 590}, 400, 300);
    ASSERT_EQ(model->GetModelEdgePathCount(), 8);
    const int before = model->GetFeatureCount();
    const int coarse = model->GetFeatureCount(1);
    HSScene *outline = model->GetSceneOutline();
    // Edgels of paths 5 to 7 lie one after another, both ends included: first 1000 and last 2199
    // would be 1200. This has to be taken before the removal changes the indices. Selection 4
    // gives one feature per edgel, so the feature count must fall by the same number.
    const int removed = outline->GetEdgePathLastEdgelIndex(7) - outline->GetEdgePathFirstEdgelIndex(5) + 1;
    const double firstPerimeter = outline->GetEdgePathPerimeter(0);
    // Index 8 is one past the last path and must be ignored.
    model->RemoveModelEdgePath(0, 8);
    EXPECT_EQ(model->GetModelEdgePathCount(), 8);
    // Going from the highest index down, no removal can renumber a path that is still to be
    // removed.
    for (int index : {7, 6, 5})
        model->RemoveModelEdgePath(0, index);
    EXPECT_EQ(model->GetModelEdgePathCount(), 5);
    EXPECT_EQ(outline->GetEdgePathCount(), 5);
    EXPECT_EQ(model->GetFeatureCount(), before - removed);
    EXPECT_LT(model->GetFeatureCount(1), coarse) << "the coarser levels are rebuilt";
    EXPECT_EQ(outline->GetEdgePathPerimeter(0), firstPerimeter);
}

TEST(HSModelBuildTest, CropCutsThePictureAndShiftsCoordinates)
{
    QImage image = blank(640, 480);
    disc(image, 300, 200, 40, 255);
    Kit kit;
    // Top 150, left 240, right 360, bottom 250. Crop() adds a margin of 4 pixels, so the cut
    // starts at 236,146 and measures 128 by 108. The origin 300,200 becomes 64,54.
    HSModel *model = kit.build(image, {150, 240, 360, 250}, 300, 200);
    ASSERT_EQ(model->GetModelEdgePathCount(), 1);
    const std::vector<cv::Point2d> before = pathsOf(model->GetSceneOutline()).paths[0];
    const int features = model->GetFeatureCount();
    model->Crop();
    EXPECT_EQ(model->GetImage()->GetWidth(), 360 - 240 + 8);
    EXPECT_EQ(model->GetImage()->GetHeight(), 250 - 150 + 8);
    EXPECT_EQ(model->GetBoundingAreaLeft(), 4);
    EXPECT_EQ(model->GetBoundingAreaTop(), 4);
    EXPECT_FLOAT_EQ(model->GetOriginPositionX(), 300 - 236);
    EXPECT_FLOAT_EQ(model->GetOriginPositionY(), 200 - 146);
    const std::vector<cv::Point2d> after = pathsOf(model->GetSceneOutline()).paths[0];
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].x, before[i].x - 236, 1e-4);
        EXPECT_NEAR(after[i].y, before[i].y - 146, 1e-4);
    }
    EXPECT_EQ(model->GetFeatureCount(), features);
    ASSERT_TRUE(model->GetImage()->Save(QDir::current().filePath("crop.png")));
    const QImage saved(QDir::current().filePath("crop.png"));
    EXPECT_EQ(saved.size(), QSize(128, 108));
    // A crop at the picture's corner is clipped to it.
    HSModel *corner = kit.build(image, {0, 0, 100, 100}, 0, 0);
    corner->Crop();
    EXPECT_EQ(corner->GetImage()->GetWidth(), 104);
}

TEST(HSModelBuildTest, RowStrideIsHonouredAndNothingIsNull)
{
    auto draw = [](int width) {
        QImage image = blank(width, 400);
        disc(image, 640.4, 200.2, 80, 255);
        rect(image, 100, 100, 300, 300, 200);
        return image;
    };
    const QImage wide = draw(1281), even = draw(1280);
    // Grey rows are padded to a multiple of four bytes: 1281 becomes 1284, while 1280 stays as it
    // is. Reading the wide picture by its width would shift the content 3 bytes further with each
    // row.
    ASSERT_EQ(wide.bytesPerLine(), 1284);
    Kit a, b;
    HSModel *ma = a.build(wide, {20, 20, 1260, 380}, 640, 200);
    HSModel *mb = b.build(even, {20, 20, 1260, 380}, 640, 200);
    const PathPoints pa = pathsOf(ma->GetSceneOutline()), pb = pathsOf(mb->GetSceneOutline());
    ASSERT_EQ(pa.paths.size(), 2u);
    ASSERT_EQ(pa.paths.size(), pb.paths.size());
    for (size_t i = 0; i < pa.paths.size(); ++i) {
        ASSERT_EQ(pa.paths[i].size(), pb.paths[i].size());
        // Exact equality is right here, as both pictures have the same pixels inside the area.
        for (size_t e = 0; e < pa.paths[i].size(); ++e)
            EXPECT_EQ(pa.paths[i][e], pb.paths[i][e]);
    }

    HSLocator empty;
    // A lookup out of range yields an object that can be called but keeps nothing: the origin set
    // to 5 reads back as 0.
    HSModel *inert = empty.GetModel(5);
    ASSERT_NE(inert, nullptr);
    inert->SetOriginPositionX(5);
    EXPECT_FALSE(inert->Build());
    EXPECT_EQ(inert->GetOriginPositionX(), 0);
    EXPECT_EQ(inert->GetSceneOutline()->GetEdgePathCount(), 0);
    EXPECT_EQ(empty.GetModelIndex("model"), -1);
    EXPECT_FALSE(empty.AddModel("unbound")->Build()) << "no database bound";
    HSDatabase database;
    // The same holds along a chain of calls from an unknown view: names are empty, sizes and
    // coordinates 0. The view count of 0 below proves that asking for a view does not create it.
    HSView *nope = database.GetView("nope");
    ASSERT_NE(nope, nullptr);
    EXPECT_EQ(nope->GetName(), QString());
    EXPECT_EQ(nope->AddImage("x")->GetWidth(), 0);
    nope->GetImage("x")->SetSize(10, 10);
    EXPECT_EQ(nope->GetImage(0)->GetWidth(), 0);
    EXPECT_EQ(nope->GetScene(3)->GetEdgelWorldX(2), 0);
    EXPECT_EQ(database.GetViewCount(), 0);
    EXPECT_EQ(database.AddView("v"), database.AddView("v"));
    HSLocator stray;
    // A handle that belongs to no database must leave the locator unbound, which reads as 0.
    stray.SetDatabase(database.GetHandle() + 1000, 0);
    EXPECT_EQ(stray.GetDatabase(), 0);
}

TEST(HSModelBuildTest, TwoDatabasesBuildInTwoThreads)
{
    QImage image = blank(800, 600);
    disc(image, 400.3, 300.7, 100, 255);
    rect(image, 50, 50, 200, 150, 180);
    Kit alone;
    // The count from a single thread is the reference for both workers.
    const int expected = alone.build(image, {10, 10, 790, 590}, 400, 300)->GetFeatureCount();
    ASSERT_GT(expected, 0);
    std::vector<int> counts(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // Each thread makes its own Kit, hence its own database and locator, and shares just the
        // picture, which it reads. It writes one slot of counts, so no lock is needed, and the
        // slots are compared after join().
        threads.emplace_back([&, t] {
            Kit kit;
            for (int i = 0; i < 5; ++i)
                counts[size_t(t)] = kit.build(image, {10, 10, 790, 590}, 400, 300)->GetFeatureCount();
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(counts[0], expected);
    EXPECT_EQ(counts[1], expected);
}
