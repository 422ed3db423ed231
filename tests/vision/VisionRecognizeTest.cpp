#include "vision/KAdapterHS.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"
#include "vision/PointTemplateSearch.h"
#include "tools/cardsim/CardSimScene.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "MarkFrames.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include <opencv2/imgproc.hpp>

namespace {

using namespace MarkFrames;

// The view of the program in a working folder of its own, camera index 0,
// frames as drawn (no gamma), the OpenCV search at 100 pixels per mm.
struct Recognize : ::testing::Test
{
    // The contour database opens once in a process: one working folder for
    // the suite, current while it runs, removed at the process's end.
    static AdapterWorkFolder *folder;
    static QString saved;
    KVisionView *view = KVisionView::instance();

    static void SetUpTestSuite()
    {
        saved = QDir::currentPath();
        static AdapterWorkFolder once;
        folder = &once;
        QDir::setCurrent(folder->data());
    }
    static void TearDownTestSuite() { QDir::setCurrent(saved); }
    // A contour stored under a name of its own, selected.
    static void selectContour(const QPolygon &polygon)
    {
        static int stored = 0;
        const QString name = QStringLiteral("contour%1").arg(++stored);
        KContourView *contours = KContourView::instance();
        ASSERT_TRUE(contours->saveContour(polygon, name));
        contours->setCurrentName(name);
    }

    void SetUp() override
    {
        cv::theRNG() = cv::RNG(20261219);
        KContourView::instance()->openDatabase();
        view->setGammaValue(1.0);
        view->setCameraIndex(0);
        view->setImgWidth(W);
        view->setImgHeight(H);
        view->setPixelsPerMM(100);
        view->setRangeW(1);
        view->setRangeH(1);
        view->setTolerance(10);
        view->setMaxRadius(2000);
        view->setByHexsight(false);
        view->setRecognizerProbe({});
    }
    void TearDown() override
    {
        view->setRecognizerProbe({});
        view->setTestImage(cv::Mat());
    }


    // The picture becomes the camera's frame, then one recognition.
    void recognize(const cv::Mat &picture, int typeIndex)
    {
        view->setTestImage(picture);
        view->grabFrame(0);
        {
            // A new kind forgets the last result; switched quietly here, so
            // that what a finder keeps of it shows.
            const QSignalBlocker quiet(view);
            view->setTypeIndex(typeIndex);
        }
        view->recognize();
    }
    double offBy(double x, double y) const
    {
        const QPoint c = view->resultCentrePoint();
        return std::max(std::fabs(c.x() - x), std::fabs(c.y() - y));
    }
};

AdapterWorkFolder *Recognize::folder = nullptr;
QString Recognize::saved;

} // namespace

// The kinds without a search, and the frames there are none of.
TEST_F(Recognize, KindsAndFrames)
{
    cv::Mat mark = frame();
    HSDrawing::disc(mark, 300.3, 200.6, 50, kMark);
    mark = roughen(mark, 1);

    // The image centre comes from the size settings, not the picture.
    view->setImgWidth(1280);
    view->setImgHeight(960);
    recognize(mark, 3);
    EXPECT_EQ(view->resultCentrePoint(), QPoint(640, 480));
    EXPECT_EQ(view->resultSize(), 256);
    EXPECT_EQ(view->resultAngle(), 0);
    EXPECT_EQ(view->stageText(), "Stage4");
    EXPECT_EQ(view->stageIndex(), 3);

    // Kind 7 is none: result and stage stay.
    recognize(mark, 7);
    EXPECT_EQ(view->resultSize(), 256);
    EXPECT_EQ(view->resultCentrePoint(), QPoint(640, 480));
    EXPECT_EQ(view->stageText(), "Stage4");

    // The circle is found, then not in an empty frame nor in the frame of a
    // camera index beyond the four slots; both keep the last centre.
    view->setCmRadius(0.5);
    recognize(mark, 0);
    EXPECT_EQ(view->stageText(), "Stage1");
    ASSERT_EQ(view->resultSize(), 100);
    EXPECT_LE(offBy(300.3, 200.6), 1);
    const QPoint found = view->resultCentrePoint();
    view->setCameraIndex(1); // a camera that delivered nothing
    view->recognize();
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_EQ(view->resultCentrePoint(), found);
    EXPECT_TRUE(view->workImageCopy().empty());
    view->setCameraIndex(0);
    for (int index : {7, -1, 4}) {
        recognize(mark, 0);
        ASSERT_EQ(view->resultSize(), 100);
        view->setCameraIndex(index);
        view->recognize();
        EXPECT_EQ(view->resultSize(), 0) << index;
        EXPECT_TRUE(view->workImageCopy().empty()) << index;
        view->setCameraIndex(0);
    }

    // The three-point kind arms the clicks: one signal, no result.
    view->setEnableThreePoinToCircle(false);
    QSignalSpy armed(view, &KVisionView::enableThreePoinToCircleChanged);
    recognize(mark, 5);
    view->recognize();
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_TRUE(view->enableThreePoinToCircle());
    EXPECT_EQ(armed.count(), 1);
    EXPECT_EQ(view->stageText(), "Stage6");
    view->setEnableThreePoinToCircle(false);
}

// The recognisers of the view's own search, through the view: the circle of
// the diameter the dialog shows beside a ring of half its size, the turned
// cross, the stored contour model; centres in whole-frame pixels.
TEST_F(Recognize, OwnSearchThroughTheView)
{
    cv::RNG rng(11);
    view->setCmRadius(0.5);
    view->setCrossSize(1.5);
    view->setLineWidth(0.2);
    selectContour(lModel());
    const KVisionView::RecognizerBuilds before = view->recognizerBuilds();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const double x = rng.uniform(200.0, W - 300.0), y = rng.uniform(200.0, H - 300.0);
        cv::Mat circle = frame();
        HSDrawing::disc(circle, x, y, 50, kMark);
        HSDrawing::disc(circle, x + 130, y, 25, kMark);
        HSDrawing::disc(circle, x + 130, y, 20, kBackground);
        recognize(roughen(circle, uint64(k)), 0);
        EXPECT_EQ(view->resultSize(), 100);
        EXPECT_LE(offBy(x, y), 1);
        EXPECT_EQ(view->resultAngle(), 0);

        const double degrees = rng.uniform(-8.0, 8.0);
        cv::Mat crossed = frame();
        cross(crossed, x, y, 150, 20, degrees);
        recognize(roughen(crossed, uint64(k)), 1);
        EXPECT_EQ(view->resultSize(), 150);
        EXPECT_LE(offBy(x, y), 1);
        EXPECT_LE(std::fabs(view->resultAngle() - degrees), 0.75);
        EXPECT_EQ(view->stageText(), "Stage2");

        cv::Mat model = frame();
        HSDrawing::polygon(model, HSDrawing::turned(lShape(x, y), x, y, -7.5), kMark);
        recognize(roughen(model, uint64(k)), 2);
        EXPECT_EQ(view->resultSize(), 121);
        EXPECT_LE(offBy(x, y), 1);
        EXPECT_LE(std::fabs(view->resultAngle() + 7.5), 0.5);
        EXPECT_EQ(view->stageText(), "Stage3");
    }
    const KVisionView::RecognizerBuilds after = view->recognizerBuilds();
    EXPECT_LE(after.circleTemplates - before.circleTemplates, 1);
    EXPECT_LE(after.crossTemplates - before.crossTemplates, 1);
    EXPECT_EQ(after.modelTemplates - before.modelTemplates, 1);
}

// The contour model's templates follow its name and its update flag, which
// the search lowers; a model of one point has no templates and no result.
TEST_F(Recognize, ContourModelTemplates)
{
    KContourView *contours = KContourView::instance();
    cv::Mat picture = frame();
    HSDrawing::polygon(picture, lShape(400.4, 300.7), kMark);
    picture = roughen(picture, 3);

    selectContour(lModel());
    recognize(picture, 2);
    EXPECT_EQ(view->resultSize(), 121);
    EXPECT_LE(offBy(400.4, 300.7), 1);
    const int built = view->recognizerBuilds().modelTemplates;
    view->recognize();
    EXPECT_EQ(view->recognizerBuilds().modelTemplates, built) << "kept";
    contours->setModelUpdated(true);
    view->recognize();
    EXPECT_EQ(view->recognizerBuilds().modelTemplates, built + 1);
    EXPECT_FALSE(contours->modelUpdated());
    EXPECT_EQ(view->resultSize(), 121);

    selectContour(QPolygon({QPoint(5, 5)}));
    view->recognize();
    EXPECT_EQ(view->resultSize(), 0);
    contours->setCurrentName("unknown");
    recognize(picture, 2);
    EXPECT_EQ(view->resultSize(), 0);
}

// Sizes the search refuses give nothing, without building a template.
TEST_F(Recognize, Limits)
{
    cv::Mat picture = frame();
    HSDrawing::disc(picture, 640, 480, 50, kMark);
    cross(picture, 300, 300, 150, 20, 0);
    picture = roughen(picture, 4);
    const KVisionView::RecognizerBuilds before = view->recognizerBuilds();

    struct Case
    {
        const char *name;
        int typeIndex;
        double pixelsPerMM, cmRadius, crossSize, lineWidth;
    };
    const Case cases[] = {
        {"circle of 9 px", 0, 100, 0.09, 1.5, 0.2},
        {"circle of 500 mm at 200 px/mm", 0, 200, 500, 1.5, 0.2},
        {"circle wider than the frame", 0, 100, 5, 1.5, 0.2},
        {"cross lines as wide as the cross", 1, 100, 0.5, 1.5, 1.5},
        {"cross of 500 mm at 200 px/mm", 1, 200, 0.5, 500, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recognize(picture, 3); // a result to keep
        view->setPixelsPerMM(c.pixelsPerMM);
        view->setCmRadius(c.cmRadius);
        view->setCrossSize(c.crossSize);
        view->setLineWidth(c.lineWidth);
        const auto start = std::chrono::steady_clock::now();
        recognize(picture, c.typeIndex);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kHangBoundMs));
        EXPECT_EQ(view->resultSize(), 0);
        EXPECT_EQ(view->resultCentrePoint(), QPoint(640, 480)) << "kept";
    }
    const KVisionView::RecognizerBuilds after = view->recognizerBuilds();
    EXPECT_EQ(after.circleTemplates, before.circleTemplates);
    EXPECT_EQ(after.crossTemplates, before.crossTemplates);

    // Tolerance 0 accepts nothing.
    view->setPixelsPerMM(100);
    view->setCmRadius(0.5);
    view->setTolerance(0);
    recognize(picture, 0);
    EXPECT_EQ(view->resultSize(), 0);
}

// The line of the edge search: the centre of a bar's edge and its angle
// (the x difference first), and of two edges on one row the shorter.
TEST_F(Recognize, HoughLine)
{
    recognize(frame(), 3);
    cv::Mat bar = frame();
    HSDrawing::rect(bar, 440.4, 470.6, 840.4, 530.6, kMark);
    recognize(roughen(bar, 5), 6);
    ASSERT_GT(view->resultSize(), 380);
    EXPECT_LE(view->resultSize(), 402);
    EXPECT_EQ(std::fabs(view->resultAngle()), 90.0f);
    const QPoint c = view->resultCentrePoint();
    EXPECT_LE(std::fabs(c.x() - 640.4), 2);
    EXPECT_TRUE(std::fabs(c.y() - 470.6) <= 2 || std::fabs(c.y() - 530.6) <= 2) << c.y();
    EXPECT_EQ(view->stageText(), "Stage4") << "the line keeps the stage";

    cv::Mat two = frame();
    HSDrawing::rect(two, 200, 400, 350, 460, kMark);
    HSDrawing::rect(two, 500, 400, 800, 460, kMark);
    recognize(two, 6);
    // The blur before the edges takes a few pixels off each end.
    EXPECT_GE(view->resultSize(), 130);
    EXPECT_LE(view->resultSize(), 150);

    // A plate without a line: nothing, the centre kept.
    const QPoint kept = view->resultCentrePoint();
    recognize(roughen(frame(), 7), 6);
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_EQ(view->resultCentrePoint(), kept);
}

// Three clicks in view coordinates make the circle through them; collinear
// ones make none; a missing point keeps the clicks.
TEST_F(Recognize, ThreePointCircle)
{
    recognize(frame(), 5);
    struct Case
    {
        const char *name;
        QPointF p1, p2, p3;
        QPointF centre;
        double radius;
        int listenAfter;
    };
    const Case cases[] = {
        {"circle", {0, -10}, {10, 0}, {0, 10}, {0, 0}, 10, 0},
        {"off the origin", {110, -200}, {130, -220}, {110, -240}, {110, -220}, 20, 0},
        {"collinear", {1, 1}, {2, 2}, {3, 3}, {7, 7}, 0, 0},
        {"first point unset", {0, 0}, {2, 5}, {3, 9}, {7, 7}, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->setCirCenter(QPointF(7, 7));
        view->setListenState(3);
        view->detectStatus(1, c.p1);
        view->detectStatus(2, c.p2);
        view->detectStatus(3, c.p3);
        EXPECT_NEAR(view->cirCenter().x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(view->cirCenter().y(), c.centre.y(), 1e-9);
        EXPECT_NEAR(view->genCirRadius(), c.radius, 1e-5);
        if (c.radius > 0) {
            EXPECT_EQ(view->adjustRadius(), view->genCirRadius());
        }
        EXPECT_EQ(view->listenState(), c.listenAfter);
        // Cleared points: a lone third click after the circle is no circle.
        view->detectStatus(3, QPointF(1, 2));
        if (c.listenAfter == 0) {
            EXPECT_EQ(view->genCirRadius(), 0);
        }
    }
    // Without a camera image clicks do nothing.
    view->setGenCirRadius(5);
    view->setCameraIndex(1);
    view->detectStatus(1, QPointF(1, 1));
    EXPECT_EQ(view->genCirRadius(), 5);
}

// An OpenCV error inside a recogniser is logged at information level and
// leaves no lock held.
TEST_F(Recognize, OpenCvErrorIsLoggedAndReleasesTheLocks)
{
    cv::Mat mark = frame();
    HSDrawing::disc(mark, 300, 200, 50, kMark);
    view->setCmRadius(0.5);
    VarnokTest::MessageCapture messages;
    view->setRecognizerProbe([] { CV_Error(cv::Error::StsBadArg, "forced failure"); });
    for (int type : {0, 1, 2, 4, 6})
        recognize(mark, type);
    EXPECT_EQ(messages.count("forced failure"), 5);
    for (const VarnokTest::LoggedMessage &m : messages.messages()) {
        if (m.text.contains("forced failure")) {
            EXPECT_EQ(m.type, QtInfoMsg);
        }
    }
    view->setRecognizerProbe({});
    auto next = std::async(std::launch::async, [this] {
        view->setTypeIndex(0);
        view->recognize();
        return view->workImageCopy().empty();
    });
    ASSERT_EQ(next.wait_for(std::chrono::milliseconds(kHangBoundMs)), std::future_status::ready);
    EXPECT_FALSE(next.get());
    EXPECT_EQ(view->resultSize(), 100);
}

// The live loop recognising in mode 1 while three workers recognise and the
// frame changes between two pictures: every result is one of the two marks.
TEST_F(Recognize, LiveLoopAndWorkers)
{
    cv::Mat a = frame(), b = frame();
    HSDrawing::disc(a, 300, 300, 50, kMark);
    HSDrawing::disc(b, 900, 600, 50, kMark);
    view->setCmRadius(0.5);
    view->setTypeIndex(0);
    view->setTestImage(a);
    view->grabFrame(0);
    view->setRefreshIndex(1);
    QThread *live = QThread::create([this] { view->liveLoop(); });
    live->start();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, found{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            while (!stop.load()) {
                if (w == 0)
                    view->setTestImage(found.load() % 2 ? a : b);
                view->recognize();
                const QPoint c = view->resultCentrePoint();
                const int size = view->resultSize();
                if (size == 0)
                    continue;
                ++found;
                const bool onA = std::abs(c.x() - 300) <= 1 && std::abs(c.y() - 300) <= 1;
                const bool onB = std::abs(c.x() - 900) <= 1 && std::abs(c.y() - 600) <= 1;
                if (size != 100 || !(onA || onB))
                    ++wrong;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (std::thread &t : workers)
        t.join();
    view->stopLive();
    ASSERT_TRUE(live->wait(kHangBoundMs));
    delete live;
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(view->recognizeTime(), 0);
}

// The locator's recognisers: the circle, the cross drawn from the settings
// and the L corner found within a pixel; each model is built once per size
// or direction; the sizes it refuses give nothing.
TEST_F(Recognize, LocatorRecognisers)
{
    view->setByHexsight(true);
    view->setCmRadius(0.6); // 60 px
    view->setCrossSize(1.5);
    view->setCrossRowWidth(0.2);
    view->setCrossColWidth(0.2);
    cv::Mat picture = frame();
    HSDrawing::disc(picture, 400.3, 300.6, 60, kMark);
    cross(picture, 900.6, 600.2, 150, 20, 3);
    picture = roughen(picture, 8);
    // Other sizes first: the two passes below start on a changed key.
    view->setCmRadius(0.55);
    view->setCrossColWidth(0.25);
    recognize(picture, 0);
    recognize(picture, 1);
    view->setCmRadius(0.6);
    view->setCrossColWidth(0.2);
    const KVisionView::RecognizerBuilds before = view->recognizerBuilds();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        recognize(picture, 0);
        EXPECT_LE(offBy(400.3, 300.6), 1);
        EXPECT_NEAR(view->resultSize(), 120, 3);
        EXPECT_NEAR(view->resultScale(), 1, 0.03);
        recognize(picture, 1);
        EXPECT_LE(offBy(900.6, 600.2), 1);
        EXPECT_NEAR(view->resultAngle(), 3, 0.5);
        EXPECT_NEAR(view->resultSize(), 150, 4);
    }
    EXPECT_EQ(view->recognizerBuilds().circleModel - before.circleModel, 1);
    EXPECT_EQ(view->recognizerBuilds().crossModel - before.crossModel, 1);

    cv::Mat plate = frame();
    HSDrawing::rect(plate, 240.3, 80.7, 1040.3, 880.7, kMark);
    plate = roughen(plate, 9);
    const struct
    {
        int direction;
        double x, y;
    } corners[] = {{0, 240.3, 80.7}, {2, 1040.3, 880.7}, {2, 1040.3, 880.7}, {7, 1040.3, 80.7}};
    int builds = view->recognizerBuilds().lShapeModel;
    int last = -1;
    for (const auto &c : corners) {
        SCOPED_TRACE(c.direction);
        view->setDirectionL(c.direction);
        recognize(plate, 4);
        EXPECT_LE(offBy(c.x, c.y), 1);
        EXPECT_EQ(view->stageText(), "Stage5");
        builds += c.direction != last;
        last = c.direction;
        EXPECT_EQ(view->recognizerBuilds().lShapeModel, builds);
        EXPECT_TRUE(QFile::exists(folder->vision() + QStringLiteral("/standardShapeL%1.hdb").arg(c.direction == 7 ? 270 : c.direction * 90)));
    }

    // Refused: a circle beyond the largest radius (no model built), a cross
    // whose row is as wide as the cross. Nothing found: a plate without the
    // mark writes the empty result's zero centre.
    view->setMaxRadius(59);
    recognize(picture, 0);
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_EQ(view->recognizerBuilds().circleModel - before.circleModel, 1);
    view->setMaxRadius(2000);
    view->setCrossRowWidth(1.5);
    recognize(picture, 1);
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_NE(view->resultCentrePoint(), QPoint(0, 0)) << "a refusal keeps the centre";
    view->setCrossRowWidth(0.2);
    recognize(roughen(frame(), 10), 1);
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_EQ(view->resultCentrePoint(), QPoint(0, 0));
}

// The locator's contour model: the model file of the selected contour's
// name, the size from the contour's extent, read again while the contour is
// marked updated and whenever another contour is selected (a preview that
// was not painted leaves no other model's extent).
TEST_F(Recognize, LocatorContourModel)
{
    view->setByHexsight(true);
    QImage model = HSDrawing::blank(400, 300);
    HSDrawing::part(model, 200, 150, 0, 1);
    KContourView *contours = KContourView::instance();
    static int runs = 0;
    const QString small = QStringLiteral("part%1").arg(++runs), large = small + QStringLiteral("large");
    const struct
    {
        QString name;
        QPolygon outline;
    } stored[] = {{small, QPolygon({QPoint(80, 80), QPoint(320, 220), QPoint(200, 150)})},
                  {large, QPolygon({QPoint(50, 80), QPoint(350, 220), QPoint(200, 150)})}};
    for (const auto &s : stored) {
        KAdapterHS::instance()->buildModelFromImage(model, s.name, 200, 150, QRectF(0, 0, 400, 300));
        ASSERT_TRUE(contours->saveContour(s.outline, s.name));
    }
    cv::Mat picture(H, W, CV_8U, cv::Scalar(0));
    HSDrawing::part(picture, 700.4, 500.7, 4, 1);
    picture = roughen(picture, 12);

    contours->setCurrentName(small);
    contours->setModelUpdated(true);
    recognize(picture, 2);
    EXPECT_LE(offBy(700.4, 500.7), 1);
    EXPECT_NEAR(view->resultAngle(), 4, 0.5);
    EXPECT_NEAR(view->resultSize(), 241, 5);
    EXPECT_TRUE(contours->modelUpdated()) << "left set";
    EXPECT_FALSE(view->hasRefPInResult());

    contours->setCurrentName(large);
    contours->setModelUpdated(false);
    view->recognize();
    EXPECT_LE(offBy(700.4, 500.7), 1);
    EXPECT_NEAR(view->resultSize(), 301, 6) << "the other model's extent";
    contours->setCurrentName(small);
    contours->setModelUpdated(false);
    view->recognize();
    EXPECT_NEAR(view->resultSize(), 241, 5);
}

// The simulated machine's pictures of its 1 mm circles as the program sees
// them after homing (the focus 4.37 mm off, gamma 2.2): the circle centred in
// the camera is found, also where the fit lets the circle's turn, which its
// edges leave open, wander with the noise out of the turn's range (the ring
// of 1.2 mm beside it, at the scale range's end, would be taken instead).
TEST_F(Recognize, TheSimulatedMachinesCentredCirclesAreFound)
{
    CardSimScene scene;
    QString error;
    ASSERT_TRUE(scene.loadFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json"), &error))
        << error.toStdString();
    view->setGammaValue(2.2);
    view->setPixelsPerMM(200);
    view->setByHexsight(true);
    view->setCmRadius(0.5);
    const struct
    {
        QPointF at;
        quint64 frame;
        const char *what;
    } cases[] = {
        {{0, 0}, 1, "a ring of 1.2 mm beside it"},
        {{305, 205}, 1, "a ring and a turned cross beside it"},
        {{300, 200}, 11, "the turn wanders off"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage picture = scene.render(0, c.at, 0.0, c.frame);
        ASSERT_EQ(picture.format(), QImage::Format_Grayscale8);
        const cv::Mat frame(picture.height(), picture.width(), CV_8UC1, const_cast<uchar *>(picture.constBits()),
                            size_t(picture.bytesPerLine()));
        recognize(frame.clone(), 0);
        ASSERT_GT(view->resultSize(), 0);
        EXPECT_LE(offBy(640, 480), 2);
    }
}
