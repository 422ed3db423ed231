// The standard contour models, their names and store, the search of the
// generated models, the locator settings' apply, and the camera's contours as
// polygons of the drawing.

#include "documents/KDocumentManager.h"
#include "entities/KEntityLine.h"
#include "common/KInteraction.h"
#include "vision/ContourModels.h"
#include "vision/KAdapterHS.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "MarkFrames.h"
#include "PropertyKeeper.h"
#include "VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

using namespace MarkFrames;

// The outline's points (all but the last) counted by the ring of the given
// radii they lie on, within a pixel; -1 when a point lies on none.
std::map<int, int> ringCounts(const QPolygon &polygon, QPoint centre, const std::vector<int> &radii)
{
    std::map<int, int> counts;
    // Stops one short of the end because the last point is the model's centre and would count as
    // lying on no ring.
    for (int i = 0; i + 1 < polygon.size(); ++i) {
        const double d = std::hypot(polygon[i].x() - centre.x(), polygon[i].y() - centre.y());
        int ring = -1;
        // With radii 25 and 50 about the centre (51, 51), the point (76, 51) has d = 25 and counts
        // for ring 25. The radii must lie more than 2 pixels apart, since the later match replaces
        // the earlier.
        for (int r : radii)
            if (std::fabs(d - r) <= 1.0)
                ring = r;
        ++counts[ring];
    }
    return counts;
}

// True when the points run from top to bottom and from left to right within a row. The comparison
// is strict, so a pixel listed twice fails as well. The last point is left out: it is the centre
// and breaks the order.
bool rowMajor(const QPolygon &polygon)
{
    for (int i = 1; i + 1 < polygon.size(); ++i) {
        const QPoint a = polygon[i - 1], b = polygon[i];
        if (!(a.y() < b.y() || (a.y() == b.y() && a.x() < b.x())))
            return false;
    }
    return true;
}

// The view's sizes for genNormal, kept and put back.
struct ModelSizes : ::testing::Test
{
    KVisionView *view = KVisionView::instance();
    PropertyKeeper keeper;
    void SetUp() override
    {
        // The view is shared by the whole process. A property that a derived fixture or test sets
        // has to be named here, or its value would carry over into the tests that follow.
        keeper.keep(view, {"typeIndex", "pixelsPerMM", "diameter", "innerDiameter", "crossSize", "lineWidth",
                           "byHexsight", "tolerance", "rangeW", "rangeH", "cameraIndex", "gamma", "imgWidth",
                           "imgHeight", "subSampleLevel", "maxAngleDeviation", "hsMinscaleRatio",
                           "hsMaxscaleRatio", "enableScaleFactor", "userScaleFactor", "enableFixAngle",
                           "userAngle", "hsMinAngle", "hsMaxAngle"});
    }
    // genNormal() chooses the shape by the type index, so it is set together with the sizes: 0
    // makes a circle. Lengths are in millimetres; 100 pixels per mm and a diameter of 1 make a
    // circle 100 pixels across.
    void circleSizes(double pixelsPerMM, double diameter, double inner)
    {
        view->setTypeIndex(0);
        view->setPixelsPerMM(pixelsPerMM);
        view->setDiameter(diameter);
        view->setInnerDiameter(inner);
    }
    // Type index 1 makes a cross. Its size and bar width are scaled like the circle's diameters.
    void crossSizes(double pixelsPerMM, double size, double width)
    {
        view->setTypeIndex(1);
        view->setPixelsPerMM(pixelsPerMM);
        view->setCrossSize(size);
        view->setLineWidth(width);
    }
};

} // namespace

TEST(ContourModels, CircleIsTheRingsPixelsInRowOrderWithTheCentreLast)
{
    // 100 pixels per mm times 1 mm and 0.5 mm give diameters of 100 and 50, so the rings have
    // radii 50 and 25. The picture is 2 pixels wider than the outer circle, which puts the centre
    // at 102 / 2 = 51 and the last coordinate at 101.
    const QPolygon ring = ContourModels::circle(100, 1, 0.5);
    ASSERT_GT(ring.size(), 300);
    EXPECT_EQ(ring.last(), QPoint(51, 51));
    EXPECT_TRUE(rowMajor(ring));
    // Both circles whole: an eight-connected ring has about 5.66 r pixels.
    const std::map<int, int> rings = ringCounts(ring, QPoint(51, 51), {25, 50});
    EXPECT_EQ(rings.count(-1), 0u);
    EXPECT_NEAR(rings.at(50), 5.66 * 50, 20);
    EXPECT_NEAR(rings.at(25), 5.66 * 25, 12);
    for (const QPoint &p : ring)
        EXPECT_TRUE(p.x() >= 0 && p.x() <= 101 && p.y() >= 0 && p.y() <= 101);

    struct Case
    {
        const char *what;
        double pixelsPerMM, diameter, inner;
        std::vector<int> radii; // empty: nothing generated
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An inner diameter that is zero, negative or not smaller than the outer is dropped and the
    // outer ring is still made. The outer circle needs at least ten whole pixels: 10 * 1 passes,
    // while 10 * 0.99 = 9.9 does not.
    const Case cases[] = {
        {"no inner circle", 100, 1, 0, {50}},
        {"inner as large as the outer", 100, 1, 1, {50}},
        {"negative inner", 100, 1, -0.5, {50}},
        {"smallest", 10, 1, 0, {5}},
        {"below ten pixels", 10, 0.99, 0, {}},
        {"no scale", 0, 1, 0, {}},
        {"not a number", nan, 1, 0, {}},
        {"too large to draw", 1e6, 1e6, 0, {}},
    };
    for (const Case &c : cases) {
        const QPolygon p = ContourModels::circle(c.pixelsPerMM, c.diameter, c.inner);
        // An empty polygon has no last point, so these cases must end before last() is called.
        if (c.radii.empty()) {
            EXPECT_TRUE(p.isEmpty()) << c.what;
            continue;
        }
        // The size is cut to whole pixels before the border of 2 is added: 100 gives the centre
        // 51, and 10 gives 12 * 0.5 = 6.
        const int b = int(c.pixelsPerMM * c.diameter);
        const QPoint centre(int(std::rint((b + 2) * 0.5)), int(std::rint((b + 2) * 0.5)));
        ASSERT_FALSE(p.isEmpty()) << c.what;
        EXPECT_EQ(p.last(), centre) << c.what;
        const std::map<int, int> rings = ringCounts(p, centre, c.radii);
        EXPECT_EQ(rings.count(-1), 0u) << c.what;
        // One entry per expected radius: a ring drawn for a dropped inner diameter would show up
        // here or as -1 above.
        EXPECT_EQ(rings.size(), c.radii.size()) << c.what;
    }
}

TEST(ContourModels, CrossIsItsOutlineInsideTheBorderWithTheCentreLast)
{
    // 100 pixels with bars of 10: the four arms' long sides, their ends at
    // the picture's border left out.
    const QPolygon cross = ContourModels::cross(100, 1, 0.1);
    ASSERT_GT(cross.size(), 100);
    EXPECT_EQ(cross.last(), QPoint(50, 50));
    for (int i = 0; i + 1 < cross.size(); ++i) {
        const QPoint p = cross[i];
        EXPECT_TRUE(p.x() > 1 && p.x() < 98 && p.y() > 1 && p.y() < 98) << p.x() << "," << p.y();
        // The smaller of the two distances is the one across the arm on which the point lies. A
        // bar of 10 has its sides 5 from the axis, so (55, 20) gives min(5, 30) = 5; one pixel
        // either way is allowed.
        const int across = std::min(std::abs(p.x() - 50), std::abs(p.y() - 50));
        EXPECT_TRUE(across >= 4 && across <= 6) << p.x() << "," << p.y();
    }

    struct Case
    {
        const char *what;
        double pixelsPerMM, size, width;
        bool generated;
    };
    // The limits are in pixels: 10 * 0.1 is a bar of one pixel and refused, 10 * 0.2 is two and
    // accepted, and 10 * 0.9 makes a cross of nine, which is too small. The bar must also be
    // narrower than the cross.
    const Case cases[] = {
        {"ten pixels, bars of one", 10, 1, 0.1, false},
        {"ten pixels, bars of two", 10, 1, 0.2, true},
        {"below ten pixels", 10, 0.9, 0.2, false},
        {"bars as wide as the cross", 100, 1, 1, false},
        {"bars wider than the cross", 100, 1, 2, false},
        {"too large to draw", 1e9, 1, 0.1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(!ContourModels::cross(c.pixelsPerMM, c.size, c.width).isEmpty(), c.generated) << c.what;
}

// The counters start at 1 in each process: each case runs in a child of
// this test program with a working folder of its own.
TEST(GenNormal, NamesCountFromOneInEachProcess)
{
    for (const char *scenario : {"TwoCirclesAndCrosses", "RefusedWriteAdvancesTheCounter",
                                 "StoredNameIsKeptAndTheNextIsUsed"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the fixture's SetUp() through; without this variable the child would skip the test
        // as an ordinary run does.
        env.insert(QStringLiteral("VARNOK_GENNORMAL_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The full name as the filter runs a single test in the child, so its counters have not
        // been moved by another.
        const QString test = QStringLiteral("GenNormalChild.") + QLatin1String(scenario);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
        const bool finished = child.waitForFinished(120000);
        // A child that hangs is ended and waited for here, so that its output can still be read
        // and shown by the assertion below.
        if (!finished) {
            child.kill();
            child.waitForFinished(10000);
        }
        const QString out = QString::fromUtf8(child.readAll());
        ASSERT_TRUE(finished) << scenario << "\n" << out.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The exit code alone is not enough: a filter that matches nothing and a skipped test both
        // end with 0. The OK line with the test's name proves that the test ran and passed.
        EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] ") + test)) << out.toStdString();
    }
}

namespace {

// Runs only as the child of GenNormal.NamesCountFromOneInEachProcess.
struct GenNormalChild : ModelSizes
{
    // Built with the fixture, before SetUp() runs, so the folder is there when openDatabase()
    // creates the store in it.
    AdapterWorkFolder folder;
    KContourView *contours = KContourView::instance();
    void SetUp() override
    {
        // In an ordinary run of the program these tests are listed as skipped. GTEST_SKIP leaves
        // SetUp() at once, so the database is not opened in that process.
        if (qEnvironmentVariableIsEmpty("VARNOK_GENNORMAL_CHILD"))
            GTEST_SKIP() << "runs in a child process of its own";
        ModelSizes::SetUp();
        contours->openDatabase();
    }
};

} // namespace

TEST_F(GenNormalChild, TwoCirclesAndCrosses)
{
    circleSizes(100, 1, 0.5);
    // Two calls with the same sizes make two entries: the number comes from the counter, not from
    // comparing shapes. The newest entry becomes the current one.
    view->genNormal();
    view->genNormal();
    EXPECT_EQ(contours->contourNames(), QStringList({"circle1", "circle2"}));
    EXPECT_EQ(contours->currentName(), "circle2");
    EXPECT_EQ(contours->readContour("circle1"), ContourModels::circle(100, 1, 0.5));

    // A cross too small or of too thin bars uses no number.
    crossSizes(10, 1, 0.1);
    view->genNormal();
    // The call before this had a cross of ten pixels with bars of one; here the bars are thick
    // enough but the cross has nine pixels.
    crossSizes(10, 0.9, 0.5);
    view->genNormal();
    // genNormal() makes nothing for these indexes, which stand for neither circle nor cross, and
    // uses up no number.
    for (int other : {2, 3, 4, 5, 6, -1, 7}) {
        view->setTypeIndex(other);
        view->genNormal();
    }
    EXPECT_EQ(contours->contourNames().size(), 2);
    crossSizes(100, 1, 0.1);
    view->genNormal();
    // Crosses have a counter of their own: two circles exist and several calls gave nothing, yet
    // this is number 1. The circles go on with 3 afterwards.
    EXPECT_EQ(contours->contourNames().last(), "cross1");
    EXPECT_EQ(contours->readContour("cross1"), ContourModels::cross(100, 1, 0.1));
    circleSizes(100, 0.5, 0);
    view->genNormal();
    EXPECT_EQ(contours->contourNames().last(), "circle3");
}

TEST_F(GenNormalChild, RefusedWriteAdvancesTheCounter)
{
    VarnokTest::ScriptedDialogs dialogs;
    {
        // A second connection to the same database file. A trigger is stored in the file itself,
        // so it also stops the inserts that the view makes through its own connection, while
        // reading goes on working.
        QSqlDatabase peer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("genNormalPeer"));
        peer.setDatabaseName(folder.data() + QStringLiteral("/VarnokVision.db"));
        ASSERT_TRUE(peer.open()) << peer.lastError().text().toStdString();
        QSqlQuery query(peer);
        ASSERT_TRUE(query.exec(QStringLiteral("create trigger refuse before insert on contour "
                                              "begin select raise(abort, 'refused by test'); end")));
    }
    circleSizes(100, 1, 0);
    // The write fails, so neither the name nor the points are stored, but number 1 is spent: the
    // next call below stores circle2.
    view->genNormal();
    EXPECT_TRUE(contours->contourNames().isEmpty());
    EXPECT_TRUE(contours->readContour("circle1").isEmpty());
    {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("genNormalPeer")));
        ASSERT_TRUE(query.exec(QStringLiteral("drop trigger refuse")));
    }
    // The connection is closed and removed after the blocks above have ended. Qt wants no query or
    // QSqlDatabase object of a connection alive when removeDatabase() is called.
    QSqlDatabase::database(QStringLiteral("genNormalPeer")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("genNormalPeer"));
    view->genNormal();
    EXPECT_EQ(contours->contourNames(), QStringList({"circle2"}));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "dropped silently";
}

TEST_F(GenNormalChild, StoredNameIsKeptAndTheNextIsUsed)
{
    VarnokTest::ScriptedDialogs dialogs;
    const QPolygon earlier({QPoint(1, 2), QPoint(3, 4), QPoint(2, 3)});
    // Takes the name circle1 before the counter has given it out.
    ASSERT_TRUE(contours->saveContour(earlier, "circle1"));
    circleSizes(100, 1, 0);
    // This call meets the taken name: it stores nothing, leaves the earlier points as they are and
    // moves the counter on. The second call then stores circle2.
    view->genNormal();
    EXPECT_EQ(contours->readContour("circle1"), earlier);
    view->genNormal();
    EXPECT_EQ(contours->contourNames(), QStringList({"circle1", "circle2"}));
    EXPECT_EQ(contours->readContour("circle2"), ContourModels::circle(100, 1, 0));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

namespace {

// Generated models stored in the view's contour database and searched by the
// view's own point-template search.
struct GeneratedModels : ModelSizes
{
    // The contour database opens once in a process.
    static AdapterWorkFolder *folder;
    static QString saved;
    static void SetUpTestSuite()
    {
        // Noted before the work folder is made, so TearDownTestSuite() can return to the folder
        // the program was in.
        saved = QDir::currentPath();
        // A local static is made once and lives until the process ends, not just until the suite
        // does. The contour database opened in it therefore keeps its folder.
        static AdapterWorkFolder once;
        folder = &once;
        QDir::setCurrent(folder->data());
    }
    static void TearDownTestSuite() { QDir::setCurrent(saved); }

    void SetUp() override
    {
        // Must come first: it notes the view's values, and the setters below change them.
        ModelSizes::SetUp();
        KContourView::instance()->openDatabase();
        view->setGammaValue(1.0);
        view->setCameraIndex(0);
        view->setImgWidth(W);
        view->setImgHeight(H);
        view->setRangeW(1);
        view->setRangeH(1);
        view->setTolerance(10);
        view->setByHexsight(false);
    }
    // An empty picture takes the test image out of the shared view again.
    void TearDown() override { view->setTestImage(cv::Mat()); }

    // Generates the model of the view's sizes, which the store selects.
    QString generate()
    {
        KContourView *contours = KContourView::instance();
        // The new entry is appended, so its index equals the count from before. value() returns an
        // empty string when nothing was added, so a failure shows up as a mismatch and not as a
        // read past the end.
        const int before = contours->contourNames().size();
        view->genNormal();
        EXPECT_EQ(contours->contourNames().size(), before + 1);
        EXPECT_EQ(contours->currentName(), contours->contourNames().value(before));
        return contours->currentName();
    }
    void recognizeModel(const cv::Mat &picture)
    {
        // grabFrame() takes the picture that was set just before, and recognize() works on the
        // grabbed frame, so the order matters.
        view->setTestImage(picture);
        view->grabFrame(0);
        // Index 2 selects the search with the stored point template. It can be set only after
        // generate(), because genNormal() reads the same index to choose circle or cross.
        view->setTypeIndex(2);
        view->recognize();
    }
};

AdapterWorkFolder *GeneratedModels::folder = nullptr;
QString GeneratedModels::saved;

} // namespace

TEST_F(GeneratedModels, CrossAndRingAreFound)
{
    // The picture holds a cross of the model's pixel size, 100 with bars of 10, at a place between
    // pixels and turned by 4 degrees. The search has to find the centre within one pixel.
    crossSizes(100, 1, 0.1);
    EXPECT_TRUE(generate().startsWith("cross"));
    cv::Mat picture = frame();
    cross(picture, 600.4, 420.6, 100, 10, 4);
    recognizeModel(roughen(picture, 5));
    // Stops the test when nothing was found, since the centre and angle below belong to a result.
    ASSERT_GT(view->resultSize(), 0);
    EXPECT_NEAR(view->resultCentrePoint().x(), 600.4, 1);
    EXPECT_NEAR(view->resultCentrePoint().y(), 420.6, 1);
    // The image's y runs down: a cross turned by 4 degrees on the picture.
    EXPECT_NEAR(std::fabs(view->resultAngle()), 4, 0.5);

    circleSizes(100, 1, 0.5);
    EXPECT_TRUE(generate().startsWith("circle"));
    // Starts from a fresh frame so that the cross is gone. The model just generated is now the
    // current one and is the one searched for.
    picture = frame();
    // A filled disc of radius 50 with a disc of radius 25 in the background's grey on top leaves a
    // ring, whose two edges match the model's two circles.
    cv::circle(picture, cv::Point(700, 380), 50, cv::Scalar(kMark), cv::FILLED, cv::LINE_AA);
    cv::circle(picture, cv::Point(700, 380), 25, cv::Scalar(kBackground), cv::FILLED, cv::LINE_AA);
    recognizeModel(roughen(picture, 6));
    ASSERT_GT(view->resultSize(), 0);
    EXPECT_NEAR(view->resultCentrePoint().x(), 700, 1);
    EXPECT_NEAR(view->resultCentrePoint().y(), 380, 1);
}

TEST_F(ModelSizes, ApplyHsParasTellsTheOutcome)
{
    struct Case
    {
        const char *what;
        std::function<void(KVisionView *)> set;
        bool applied;
    };
    // Valid settings to start from. A case applies them first and then changes what it is about,
    // so nothing is left over from the case before.
    auto locator = [](KVisionView *v) {
        v->setTypeIndex(0);
        v->setEnableScaleFactor(false);
        v->setHsMinscaleRatio(0.8);
        v->setHsMaxscaleRatio(1.2);
        v->setEnableFixAngle(false);
        v->setHsMinAngle(-10);
        v->setHsMaxAngle(10);
    };
    const Case cases[] = {
        {"valid locator settings", locator, true},
        {"scale range turned round",
         [&](KVisionView *v) {
             locator(v);
             v->setHsMinscaleRatio(1.5);
             v->setHsMaxscaleRatio(1.2);
         },
         false},
        {"fixed angle out of range",
         [&](KVisionView *v) {
             locator(v);
             v->setEnableFixAngle(true);
             v->setUserAngle(200);
         },
         false},
        {"line finder subsampling out of range",
         [&](KVisionView *v) {
             locator(v);
             v->setTypeIndex(6);
             v->setSubSampleLevel(9);
             v->setMaxAngleDeviation(5);
         },
         false},
        {"line finder settings valid, locator ones not",
         [&](KVisionView *v) {
             // The scale range is turned round as in the second case, yet the outcome is success:
             // with index 6 the line finder's settings are checked and the locator's are not.
             locator(v);
             v->setHsMinscaleRatio(1.5);
             v->setTypeIndex(6);
             v->setSubSampleLevel(1);
             v->setMaxAngleDeviation(5);
         },
         true},
    };
    for (const Case &c : cases) {
        // Made anew for each case, so the list of messages starts empty and the count of 1 belongs
        // to this case.
        VarnokTest::ScriptedDialogs dialogs;
        c.set(view);
        view->applyHsParas();
        const QList<KInteraction::MessageRequest> boxes = dialogs.messages();
        ASSERT_EQ(boxes.size(), 1) << c.what;
        EXPECT_EQ(boxes[0].icon, c.applied ? QMessageBox::Information : QMessageBox::Warning) << c.what;
        EXPECT_EQ(boxes[0].text, c.applied ? "应用成功!" : "参数不合法!") << c.what;
        EXPECT_TRUE(boxes[0].title.isEmpty()) << c.what;
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok) << c.what;
    }
    // The keeper puts back the view's properties but not what was handed to the adapter, so valid
    // locator settings are applied once more at the end.
    locator(view);
    KAdapterHS::instance()->applyLocatorSettings();
}

namespace {

struct DrawingContours : ModelSizes
{
    void SetUp() override
    {
        ModelSizes::SetUp();
        // The contours are placed beside the drawing, so entities left by another test would shift
        // them. The document is emptied again in TearDown().
        KDocumentManager::instance()->clearEntities();
        view->setCameraIndex(0);
        view->setGammaValue(1.0);
        view->setImgWidth(W);
        view->setImgHeight(H);
        view->setPixelsPerMM(100);
    }
    void TearDown() override
    {
        view->setTestImage(cv::Mat());
        KDocumentManager::instance()->clearEntities();
    }
    // The picture becomes the working image, as the live task's
    // recognition after each grab makes it (the image centre: no search).
    void show(const cv::Mat &picture)
    {
        view->setTestImage(picture);
        view->grabFrame(0);
        view->setTypeIndex(3);
        view->recognize();
    }
};

} // namespace

TEST_F(DrawingContours, ContoursLieBesideTheDrawingInMillimetres)
{
    // The line gives the drawing a known extent: its right end is at x = 50 and its upper end at y
    // = 30.
    KDocumentManager::instance()->addEntity(KEntityHandle(new KEntityLine(0, 0, 50, 30)));
    cv::Mat picture(H, W, CV_8U, cv::Scalar(0));
    cv::rectangle(picture, cv::Rect(100, 50, 200, 100), cv::Scalar(255), cv::FILLED);
    show(picture);
    const QList<QPolygonF> polygons = view->genContours();
    ASSERT_EQ(polygons.size(), 1);
    // The rectangle's left edge at pixel 100 is 1 mm at 100 pixels per mm, and 50 + a gap of 1 + 1
    // = 52; 200 pixels more give 54. The image's y runs down and the drawing's up, so the edge at
    // row 150 becomes the lower value 39.1 and the one at row 50 becomes 40.1.
    const QRectF box = polygons[0].boundingRect();
    EXPECT_NEAR(box.left(), 52, 0.05);
    EXPECT_NEAR(box.right(), 54, 0.05);
    EXPECT_NEAR(box.top(), 39.1, 0.05);
    EXPECT_NEAR(box.bottom(), 40.1, 0.05);
    // The outline is some 600 pixels long, so a chain kept point by point would be far above this
    // limit.
    EXPECT_LE(polygons[0].size(), 16) << "the chain approximated";

    // Specks smaller than the blur leave no contour of two points.
    picture.setTo(0);
    // Single bright pixels in 20 different rows and columns, up to row 803 and column 979; at()
    // takes the row first. The square drawn next gives one contour that has to be kept, so the
    // loop below has something to check.
    for (int i = 0; i < 20; ++i)
        picture.at<uchar>(100 + 37 * i, 200 + 41 * i) = 255;
    cv::rectangle(picture, cv::Rect(600, 600, 80, 80), cv::Scalar(255), cv::FILLED);
    show(picture);
    const QList<QPolygonF> kept = view->genContours();
    for (const QPolygonF &p : kept)
        EXPECT_GE(p.size(), 2);
    ASSERT_FALSE(kept.isEmpty());

    // A camera index outside the frame store leaves the working image empty.
    view->setCameraIndex(5);
    view->recognize();
    EXPECT_TRUE(view->genContours().isEmpty()) << "no working image";
    view->setCameraIndex(0);
    // Fills the working image again, so that the empty result below comes from the scale of 0 and
    // not from a missing picture.
    show(picture);
    view->setPixelsPerMM(0);
    EXPECT_TRUE(view->genContours().isEmpty()) << "no scale";
}

TEST(ContourModels, DrawingPolygonsOfGreyAndColourPictures)
{
    // Black with one bright square, so exactly one contour is expected. The conversion to colour
    // further down copies the grey value into the three channels and must lead to the same
    // polygon.
    cv::Mat picture(60, 60, CV_8U, cv::Scalar(0));
    cv::rectangle(picture, cv::Rect(20, 20, 20, 20), cv::Scalar(255), cv::FILLED);
    const QList<QPolygonF> grey = ContourModels::drawingPolygons(picture, 10, QRectF());
    ASSERT_EQ(grey.size(), 1);
    cv::Mat colour;
    cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
    // QRectF() ends at (0, 0), and so does a rectangle that starts at (-10, -10) and is 10 wide
    // and high. The placement depends on where the bounds end, so the polygons can be compared
    // exactly.
    const QList<QPolygonF> fromColour = ContourModels::drawingPolygons(colour, 10, QRectF(-10, -10, 10, 10));
    ASSERT_EQ(fromColour.size(), 1);
    EXPECT_EQ(fromColour[0], grey[0]) << "the drawing's bounds end at the origin in both";
    EXPECT_TRUE(ContourModels::drawingPolygons(cv::Mat(), 10, QRectF()).isEmpty());
    EXPECT_TRUE(ContourModels::drawingPolygons(picture, std::numeric_limits<double>::infinity(), QRectF()).isEmpty());
}

// A faint 7 x 7 speck whose blurred peak alone passes the threshold is a
// contour of one point, which is no polygon.
TEST(ContourModels, DrawingPolygonsDropContoursOfOnePoint)
{
    cv::Mat picture(200, 200, CV_8U, cv::Scalar(0));
    cv::rectangle(picture, cv::Rect(20, 20, 100, 100), cv::Scalar(200), cv::FILLED);
    int onePoint = -1;
    // Searches for a level that works instead of relying on a given one. Under a 7 x 7 blur only
    // the speck's centre sees all 49 pixels and keeps the full level; its direct neighbours see 42
    // and get 6/7 of it. At level 98 that is 98 against 84, so a threshold between the two leaves
    // one pixel.
    for (int level = 60; level < 200 && onePoint < 0; level += 2) {
        // Each level is drawn on a fresh copy, so a speck from an earlier round does not add to
        // this one.
        cv::Mat withSpeck = picture.clone();
        cv::rectangle(withSpeck, cv::Rect(150, 150, 7, 7), cv::Scalar(level), cv::FILLED);
        // The picture as the export sees it, to know the speck's contour.
        cv::Mat seen;
        cv::blur(withSpeck, seen, cv::Size(7, 7));
        // Otsu's method works the threshold out of the picture's own grey values and ignores the 0
        // passed here. The speck is part of those values, so the threshold has to be found anew
        // for each level.
        cv::threshold(seen, seen, 0, 255, cv::THRESH_OTSU);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(seen, contours, cv::RETR_LIST, cv::CHAIN_APPROX_TC89_KCOS);
        // Two contours, the large square and the speck, with a single point in the smaller one.
        // The first such level is kept and ends the loop.
        if (contours.size() == 2 && std::min(contours[0].size(), contours[1].size()) == 1)
            onePoint = level;
    }
    ASSERT_GE(onePoint, 0) << "no speck level leaves a single pixel";
    cv::rectangle(picture, cv::Rect(150, 150, 7, 7), cv::Scalar(onePoint), cv::FILLED);
    const QList<QPolygonF> polygons = ContourModels::drawingPolygons(picture, 10, QRectF());
    // Of the two contours one polygon is left, and its more than two points show that it is the
    // large square's.
    ASSERT_EQ(polygons.size(), 1);
    EXPECT_GT(polygons[0].size(), 2);
}
