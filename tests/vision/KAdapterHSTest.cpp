/*
 * Tests KAdapterHS from the outside, with pictures drawn in memory whose shapes sit at known
 * fractions of a pixel. Settings go into a KVisionView, the adapter hands them to its HSLocator
 * when applyLocatorSettings or initialize runs, and inspect reads them back. A search takes three
 * steps in order: a model is saved as an .hdb file in the vision folder, loadModel takes it by
 * name, and execute fills a list of 100 numbers. The adapter keeps its loaded model and last
 * figures between calls, so the order of calls within a test matters.
 */
#include "vision/KAdapterHS.h"
#include "vision/KVisionView.h"
#include "vision/hexsight/HSLocator.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "HSTestKit.h"
#include "VarnokTest.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace HSDrawing;

namespace {

constexpr int W = 1280, H = 960;
// The centre lies between pixels so that a whole-pixel answer fails: 640 would be 0.4 off, and the
// searches allow 0.1.
const cv::Point2d kCircle(640.4, 480.6);

// The centre does not move with the width. At radius 60 the disc spans x from 580.4 to 700.4, so
// it also fits the slightly narrower pictures.
QImage circlePicture(int width = W, int radius = 60)
{
    QImage image = blank(width, H);
    disc(image, kCircle.x, kCircle.y, radius, 255);
    return image;
}

// A fresh view and a fresh adapter reading it, in a working folder of their own.
struct AdapterRig
{
    // The order of these members matters. They are constructed from top to bottom and destroyed in
    // reverse, so the folder is there before the view and the adapter, and the view outlives the
    // adapter that holds its address.
    AdapterWorkFolder folder;
    KVisionView view;
    KAdapterHS adapter{&view};
};

// Copies one value out of the locator, which is reachable only inside the inspect callback. T must
// be named by the caller, since a lambda does not let the compiler deduce it.
template <class T>
T fromLocator(const KAdapterHS &adapter, const std::function<T(const HSLocator &)> &get)
{
    // Value-initialised, so the caller gets 0 or an empty string if the callback does not run.
    T value{};
    adapter.inspect([&](const HSLocator &locator) { value = get(locator); });
    return value;
}

// Looks at model 0 alone and gives an empty string when there is none. The const_cast is needed
// because inspect hands over a const locator; the model is merely read.
QString modelName(const KAdapterHS &adapter)
{
    return fromLocator<QString>(adapter, [](const HSLocator &l) {
        return l.GetModelCount() > 0 ? const_cast<HSLocator &>(l).GetModel(0)->GetName() : QString();
    });
}

// The level-0 features of the model in use (0 without one).
int modelFeatures(const KAdapterHS &adapter)
{
    return fromLocator<int>(adapter, [](const HSLocator &l) {
        return l.GetModelCount() > 0 ? const_cast<HSLocator &>(l).GetModel(0)->GetFeatureCount() : 0;
    });
}

} // namespace

// The side steps up at 2,000,000 and 8,000,000 pixels, and the limit itself belongs to the larger
// side: 1999999 x 1 gives 1000, 2000 x 1000 gives 2000, 4000 x 2000 gives 4000. The usual 1280 x
// 960 is 1,228,800 pixels and stays at 1000.
TEST(KAdapterHSTest, ShapeSideFollowsTheCameraPixelCount)
{
    struct Case
    {
        int width, height, side;
    };
    const Case cases[] = {
        {1999999, 1, 1000}, {2000, 1000, 2000}, {7999999, 1, 2000}, {4000, 2000, 4000},
        {100000, 100000, 4000}, // past an int product
        {1280, 960, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        KVisionView view;
        view.setImgWidth(c.width);
        view.setImgHeight(c.height);
        KAdapterHS adapter(&view);
        EXPECT_EQ(adapter.shapeWidth(), c.side);
        EXPECT_EQ(adapter.shapeHeight(), c.side);
    }
}

// Each case changes a few view settings, applies them and compares the return value, then looks at
// the locator. Refused cases also pin down how far the settings got, because a refusal does not
// undo the calls made before it.
TEST(KAdapterHSTest, LocatorSettingsAreCheckedAndApplied)
{
    struct Case
    {
        const char *name;
        std::function<void(KVisionView &)> set;
        bool accepted;
        std::function<void(const HSLocator &)> check;
    };
    const Case cases[] = {
        {"levels and polarity",
         [](KVisionView &v) {
             v.setLocatorLevel(3);
             v.setRecognizeLevel(7);
             v.setPolarityIndex(3);
         },
         true,
         [](const HSLocator &l) {
             EXPECT_EQ(l.GetPositioningLevel(), 3);
             EXPECT_EQ(l.GetRecognitionLevel(), 7);
             EXPECT_EQ(l.GetContrastPolarity(), 3);
         }},
        {"polarity 5 keeps the one in effect", [](KVisionView &v) { v.setPolarityIndex(5); }, true,
         [](const HSLocator &l) { EXPECT_EQ(l.GetContrastPolarity(), 2); }},
        {"nominal scale 10", [](KVisionView &v) { v.setEnableScaleFactor(true); v.setUserScaleFactor(10); }, true,
         [](const HSLocator &l) {
             EXPECT_TRUE(l.GetNominalScaleFactorEnabled());
             EXPECT_FLOAT_EQ(float(l.GetNominalScaleFactor()), 10.0f);
         }},
        {"nominal scale 10.0001",
         [](KVisionView &v) {
             // 10.0001 is just past the inclusive limit of 10. The minimum angle of -50 is valid
             // by itself and serves as a probe: if it arrived, the work would have gone on after
             // the refusal.
             v.setEnableScaleFactor(true);
             v.setUserScaleFactor(10.0001);
             v.setHsMinAngle(-50);
         },
         false,
         [](const HSLocator &l) {
             EXPECT_TRUE(l.GetNominalScaleFactorEnabled()) << "calls before the check stay";
             EXPECT_EQ(l.GetNominalScaleFactor(), 1.0);
             EXPECT_EQ(l.GetMinimumRotation(), -10.0) << "the rotation step is skipped";
         }},
        {"scale range 0.1 to 10, rotation -180 to 180",
         [](KVisionView &v) {
             // All four values sit exactly on their limits, which are inclusive.
             v.setHsMinscaleRatio(0.1);
             v.setHsMaxscaleRatio(10);
             v.setHsMinAngle(-180);
             v.setHsMaxAngle(180);
         },
         true,
         [](const HSLocator &l) {
             EXPECT_FALSE(l.GetNominalScaleFactorEnabled());
             EXPECT_FLOAT_EQ(float(l.GetMinimumScaleFactor()), 0.1f);
             EXPECT_FLOAT_EQ(float(l.GetMaximumScaleFactor()), 10.0f);
             EXPECT_EQ(l.GetMinimumRotation(), -180.0);
             EXPECT_EQ(l.GetMaximumRotation(), 180.0);
         }},
        {"scale range 1.3 to 1.2",
         [](KVisionView &v) {
             // 1.3 is within 0.1 to 10 but above the maximum of 1.2 still in effect, so the pair
             // is refused for its order. The angles are valid probes again and must not arrive.
             v.setHsMinscaleRatio(1.3);
             v.setHsMinAngle(-50);
             v.setHsMaxAngle(50);
         },
         false,
         [](const HSLocator &l) {
             // The refused minimum is not written either: the 0.8 from the first apply remains.
             EXPECT_FLOAT_EQ(float(l.GetMinimumScaleFactor()), 0.8f);
             EXPECT_EQ(l.GetMinimumRotation(), -10.0);
             EXPECT_EQ(l.GetMaximumRotation(), 10.0);
         }},
        {"scale range 0.05 to 1.2", [](KVisionView &v) { v.setHsMinscaleRatio(0.05); }, false, nullptr},
        {"rotation range 20 to 10", [](KVisionView &v) { v.setHsMinAngle(20); }, false,
         [](const HSLocator &l) { EXPECT_EQ(l.GetMinimumRotation(), -10.0); }},
        {"rotation range to 180.5", [](KVisionView &v) { v.setHsMaxAngle(180.5); }, false, nullptr},
        {"nominal rotation 180", [](KVisionView &v) { v.setEnableFixAngle(true); v.setUserAngle(180); }, true,
         [](const HSLocator &l) {
             EXPECT_TRUE(l.GetNominalRotationEnabled());
             EXPECT_EQ(l.GetNominalRotation(), 180.0);
         }},
        {"nominal rotation 180.5", [](KVisionView &v) { v.setEnableFixAngle(true); v.setUserAngle(180.5); }, false,
         [](const HSLocator &l) {
             // Enabling comes before the range check here too, so the flag is on while the angle
             // keeps its former 0.
             EXPECT_TRUE(l.GetNominalRotationEnabled());
             EXPECT_EQ(l.GetNominalRotation(), 0.0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KVisionView view;
        KAdapterHS adapter(&view);
        // A polarity of its own first, to see that a bad index keeps it.
        view.setPolarityIndex(2);
        // This accepted call also gives the locator the view's starting values, such as rotation
        // -10 to 10 and minimum scale 0.8, which the refused cases compare against.
        ASSERT_TRUE(adapter.applyLocatorSettings());
        c.set(view);
        EXPECT_EQ(adapter.applyLocatorSettings(), c.accepted);
        // Cases without a check hold an empty std::function, and calling that would throw.
        if (c.check)
            adapter.inspect(c.check);
    }
}

// The dialogs object has to exist before initialize runs, so that it takes the message box. The
// block ends the first one before the second is made.
TEST(KAdapterHSTest, InitializeWarnsOnRefusedSettings)
{
    {
        KVisionView view;
        KAdapterHS adapter(&view);
        // Above the default maximum of 1.2, hence a range the locator settings refuse.
        view.setHsMinscaleRatio(1.3);
        VarnokTest::ScriptedDialogs dialogs;
        adapter.initialize();
        ASSERT_EQ(dialogs.messages().size(), 1);
        const KInteraction::MessageRequest box = dialogs.messages().first();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(box.text, QStringLiteral("视觉参数不合法!"));
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // No search has run yet, so the quality is still zero.
        EXPECT_EQ(adapter.matchQuality(), 0.0f);
    }
    KVisionView view;
    KAdapterHS adapter(&view);
    VarnokTest::ScriptedDialogs dialogs;
    adapter.initialize();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(KAdapterHSTest, CircleModelIsBuiltSavedLoadedAndFound)
{
    AdapterRig rig;
    rig.adapter.buildCircleModel("Circle", 60);
    EXPECT_EQ(rig.adapter.modelFolder(), rig.folder.vision());
    EXPECT_TRUE(QFile::exists(rig.folder.vision() + "/Circle.hdb"));
    // The preview goes to the data folder, not to the vision folder. Loading it as a QImage proves
    // more than its existence, since an unreadable file gives a null image.
    EXPECT_FALSE(QImage(rig.folder.data() + "/currentModel.png").isNull());

    rig.adapter.loadModel("Circle");
    QVector<double> results;
    rig.adapter.execute(circlePicture(), 90, 1, 1, results);
    // Entries 0 and 1 are the position, 2 the turn in degrees, 3 the scale and 4 the number of
    // reference points, whose x and y pairs follow from entry 5.
    ASSERT_EQ(results.size(), 100);
    EXPECT_NEAR(results[0], kCircle.x, 0.1);
    EXPECT_NEAR(results[1], kCircle.y, 0.1);
    EXPECT_NEAR(results[3], 1.0, 0.005);
    EXPECT_EQ(results[4], 0.0);
    EXPECT_GT(rig.adapter.matchQuality(), 0.9f);
    EXPECT_GT(rig.adapter.executionTime(), 0.0f);

    // Radius 0: a log line, no model, no file.
    VarnokTest::MessageCapture log;
    rig.adapter.buildCircleModel("Circle0", 0);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtInfoMsg);
    EXPECT_EQ(log.messages().first().text, QStringLiteral("模型尺寸不能为0!"));
    EXPECT_FALSE(QFile::exists(rig.folder.vision() + "/Circle0.hdb"));
    // The model loaded before is still in use after the refused build. Its name inside the
    // database is "model", whatever the file is called.
    EXPECT_EQ(modelName(rig.adapter), QStringLiteral("model"));
}

// The same disc in several memory layouts. A reader that took the rows as packed, or a pixel as
// one byte, would shift or shear the disc and miss the position.
TEST(KAdapterHSTest, PicturesOfOtherWidthsAndFormatsAreReadRight)
{
    AdapterRig rig;
    rig.adapter.buildCircleModel("Circle", 60);
    rig.adapter.loadModel("Circle");
    struct Case
    {
        const char *name;
        QImage picture;
        double tolerance;
    };
    const QImage grey = circlePicture();
    // QImage aligns rows to four bytes, so a row of 1278 grey pixels takes 1280 bytes. Mono holds
    // one bit per pixel and loses the grey edge of the disc, hence its wider tolerance of 0.3.
    const Case cases[] = {
        {"1280 px", grey, 0.1},
        {"1278 px, rows padded", circlePicture(1278), 0.1},
        {"RGB32", grey.convertToFormat(QImage::Format_RGB32), 0.1},
        {"Mono", grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), 0.3},
        {"Indexed8, grey ramp", grey.convertToFormat(QImage::Format_Indexed8), 0.1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case: a failed search leaves old entries alone, and the position of
        // the case before would then pass.
        QVector<double> results;
        rig.adapter.execute(c.picture, 90, 1, 1, results);
        EXPECT_NEAR(results[0], kCircle.x, c.tolerance);
        EXPECT_NEAR(results[1], kCircle.y, c.tolerance);
    }
}

// Directions 0 to 3 go round the rectangle from the upper left corner over lower left and lower
// right to upper right. The corners are 800 pixels apart, so a model that matched the wrong one
// fails clearly.
TEST(KAdapterHSTest, LShapesFindTheirCornerOfARectangle)
{
    AdapterRig rig;
    const double x1 = 240.3, y1 = 80.7, x2 = 1040.3, y2 = 880.7;
    QImage picture = blank(W, H);
    rect(picture, x1, y1, x2, y2, 255);
    struct Case
    {
        const char *file;
        int direction;
        double x, y;
    };
    const Case cases[] = {
        {"standardShapeL0", 0, x1, y1},
        {"standardShapeL90", 1, x1, y2},
        {"standardShapeL180", 2, x2, y2},
        {"standardShapeL270", 3, x2, y1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        rig.adapter.buildLShapeModel(c.file, c.direction);
        ASSERT_TRUE(QFile::exists(rig.folder.vision() + "/" + c.file + ".hdb"));
        rig.adapter.loadModel(c.file);
        QVector<double> results;
        rig.adapter.execute(picture, 90, 1, 1, results);
        EXPECT_NEAR(results[0], c.x, 0.5);
        EXPECT_NEAR(results[1], c.y, 0.5);
    }
}

TEST(KAdapterHSTest, CrossModelFromTheDrawnPictureFindsATurnedCross)
{
    AdapterRig rig;
    // As the vision view draws it: a black square 1.2 x the cross, two
    // white bars, the origin at its centre, the whole picture as region.
    const int side = 192;
    QImage model = blank(side, side);
    // With pixel centres at whole numbers, the pixels 0 to 191 have their middle at 95.5, not 96.
    const double c = (side - 1) / 2.0;
    cross(model, c, c, 0);
    rig.adapter.buildModelFromImage(model, "Cross", c, c, QRectF(0, 0, side, side));
    ASSERT_TRUE(QFile::exists(rig.folder.vision() + "/Cross.hdb"));
    rig.adapter.loadModel("Cross");

    QImage picture = blank(W, H);
    cross(picture, 600.3, 420.7, 5);
    QVector<double> results;
    rig.adapter.execute(picture, 90, 1, 1, results);
    EXPECT_NEAR(results[0], 600.3, 0.3);
    EXPECT_NEAR(results[1], 420.7, 0.3);
    // The turn comes back in degrees and with the sign used for drawing. 5 lies within the default
    // range of -10 to 10.
    EXPECT_NEAR(results[2], 5, 0.2);
}

TEST(KAdapterHSTest, ResultListEntries)
{
    AdapterRig rig;
    // A circle model with 60 reference points, saved as the model builder would.
    {
        HSTestKit kit;
        HSModel *model = kit.model(circlePicture(), 560, 400, 720, 560, kCircle.x, kCircle.y);
        for (int i = 0; i < 60; ++i)
            model->AddReferencePoint(i % 8, i / 8);
        kit.locator.SetMinimumRequiredFeatures(50);
        // Nothing has been built through the adapter here, so the folder may not exist yet.
        QDir().mkpath(rig.folder.vision());
        // The path carries no extension; saving adds .hdb, and loadModel likewise takes the bare
        // name.
        ASSERT_TRUE(kit.locator.SaveModelDatabase(rig.folder.vision() + "/points60", true));
    }
    rig.adapter.loadModel("points60");
    QVector<double> results;
    rig.adapter.execute(circlePicture(), 90, 1, 1, results);
    ASSERT_EQ(results.size(), 100);
    // The count is the model's full 60, although the list has room for fewer points.
    EXPECT_EQ(results[4], 60.0);
    // The points follow the found pose (a circle's turn is whatever the search settled on).
    const double a = results[2] * M_PI / 180, s = results[3];
    // 95 entries follow the first five, which makes 47 whole pairs; the last one fills entries 97
    // and 98, and entry 99 is left over.
    for (int i = 0; i < 47; ++i) {
        const double dx = i % 8, dy = i / 8;
        // Image y points down, so a positive angle turns counterclockwise on screen: at 90 degrees
        // the offset (1, 0) becomes (0, -1). For i = 10 the offset is (2, 1), and without turn or
        // scaling entries 25 and 26 are x + 2 and y + 1.
        EXPECT_NEAR(results[5 + 2 * i], results[0] + s * (dx * std::cos(a) + dy * std::sin(a)), 0.01) << i;
        EXPECT_NEAR(results[6 + 2 * i], results[1] + s * (-dx * std::sin(a) + dy * std::cos(a)), 0.01) << i;
    }
    EXPECT_EQ(results[99], 0.0);

    // An old list: cut to 100, entries not found keep their value.
    rig.adapter.buildCircleModel("Circle", 60);
    rig.adapter.loadModel("Circle");
    QVector<double> old(120, 7.0);
    rig.adapter.execute(blank(W, H), 90, 1, 1, old);
    // The search fails on the empty picture, yet the list is still cut from 120 to 100.
    EXPECT_EQ(old, QVector<double>(100, 7.0));
    old = QVector<double>(120, 7.0);
    rig.adapter.execute(circlePicture(), 90, 1, 1, old);
    ASSERT_EQ(old.size(), 100);
    EXPECT_NEAR(old[0], kCircle.x, 0.1);
    EXPECT_EQ(old[4], 0.0);
    // This model has no reference points: entry 4 is written as 0 and the old values from entry 5
    // on stay. A reader must go by the count, not by the contents.
    EXPECT_EQ(old[5], 7.0);
    EXPECT_EQ(old[99], 7.0);

    // A null picture: no search, no log, the last figures stay.
    const float time = rig.adapter.executionTime(), quality = rig.adapter.matchQuality();
    VarnokTest::MessageCapture log;
    QVector<double> fresh;
    rig.adapter.execute(QImage(), 90, 1, 1, fresh);
    EXPECT_EQ(fresh, QVector<double>(100, 0.0));
    EXPECT_EQ(rig.adapter.executionTime(), time);
    EXPECT_EQ(rig.adapter.matchQuality(), quality);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST(KAdapterHSTest, LoadModelTakesOnlyModelNames)
{
    AdapterRig rig;
    rig.adapter.buildCircleModel("Circle", 60);
    rig.adapter.loadModel("Circle");
    // Another model beside the data folder, where "../x" would reach it.
    {
        HSTestKit kit;
        QImage picture = blank(400, 400);
        rect(picture, 100, 100, 300, 300, 255);
        kit.locator.SetMinimumRequiredFeatures(50);
        kit.model(picture, 50, 50, 350, 350, 100, 100);
        ASSERT_TRUE(kit.locator.SaveModelDatabase(rig.folder.root + "/x", true));
        // The copy shows that the file itself can be loaded, so the refusals below are due to the
        // names.
        ASSERT_TRUE(QFile::copy(rig.folder.root + "/x.hdb", rig.folder.vision() + "/x.hdb"));
    }
    // The feature count serves as the model's fingerprint, as the rectangle yields a different
    // number from the circle.
    const int circleFeatures = modelFeatures(rig.adapter);
    // Simply appended to the vision folder, "/x" would lead to the copy that does exist there, so
    // it has to be refused as a name.
    for (const QString name : {QString(), QStringLiteral("../x"), QStringLiteral("/x")}) {
        SCOPED_TRACE(name.toStdString());
        rig.adapter.loadModel(name);
        EXPECT_EQ(modelFeatures(rig.adapter), circleFeatures);
    }
    rig.adapter.loadModel("x");
    EXPECT_NE(modelFeatures(rig.adapter), circleFeatures)
        << "the same file in the vision folder loads";

    // Builds save nothing under such a name.
    rig.adapter.buildCircleModel("../Circle", 60);
    rig.adapter.buildLShapeModel("../L", 0);
    EXPECT_FALSE(QFile::exists(rig.folder.root + "/Circle.hdb"));
    EXPECT_FALSE(QFile::exists(rig.folder.root + "/L.hdb"));
}

// The first failure logs and later ones stay silent until a search succeeds. Four runs, fail,
// fail, find, fail, therefore give two lines.
TEST(KAdapterHSTest, SearchFailureIsLoggedOncePerRun)
{
    AdapterRig rig;
    rig.adapter.buildCircleModel("Circle", 60);
    rig.adapter.loadModel("Circle");
    VarnokTest::MessageCapture log;
    QVector<double> results;
    rig.adapter.execute(blank(W, H), 90, 1, 1, results);
    rig.adapter.execute(blank(W, H), 90, 1, 1, results);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().first().type, QtDebugMsg);
    EXPECT_EQ(log.messages().first().text, QStringLiteral("识别失败!"));
    rig.adapter.execute(circlePicture(), 90, 1, 1, results);
    rig.adapter.execute(blank(W, H), 90, 1, 1, results);
    EXPECT_EQ(log.count(QStringLiteral("识别失败!")), 2);
    // The successful search in between adds no line of its own.
    EXPECT_EQ(log.messages().size(), 2);
}
