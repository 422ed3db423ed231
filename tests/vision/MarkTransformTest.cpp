// The vision view's mark transform fitted from the theory marks to their
// measured positions, and the camera image size taken from the MVS camera.

#include "CameraStandIn.h"
#include "vision/KCamera.h"
#include "vision/KVisionView.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTransform>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using CameraStandIn::camera;
using CameraStandIn::configure;

namespace {

// Gives the brace lists of the case table one fixed type, so a row of two points is not left to
// overload choice among the QList constructors.
QList<QPointF> points(std::initializer_list<QPointF> list)
{
    return QList<QPointF>(list);
}

bool isIdentity(const QTransform &t)
{
    return t.isIdentity();
}

} // namespace

// The view is a single shared instance, so a result left by one case would still be there for the
// next one to read.
TEST(MarkTransform, FitsTheTheoryMarksOntoTheMeasuredOnes)
{
    KVisionView *view = KVisionView::instance();
    // QTransform applies the last call first: a point is scaled, then turned, then moved. (0, 0)
    // therefore lands on (12.5, -3).
    const QTransform known = QTransform().translate(12.5, -3).rotate(1.5).scale(1.002, 0.998);
    QList<QPointF> theory5, actual5;
    // The fixed seed repeats the same noise on every run.
    QRandomGenerator random(151);
    for (QPointF p : {QPointF(0, 0), QPointF(200, 10), QPointF(190, 150), QPointF(-5, 160), QPointF(100, 80)}) {
        theory5 << p;
        // bounded(0.01) gives 0 up to 0.01, so the noise stays within 0.005 per axis, half the
        // tolerance the fit is checked with below.
        actual5 << known.map(p) + QPointF(random.bounded(0.01) - 0.005, random.bounded(0.01) - 0.005);
    }
    const struct
    {
        const char *label;
        QList<QPointF> theory, actual;
        // True where the lists allow no fit; expected is then not read.
        bool identity;
        QTransform expected;
    } cases[] = {
        {"a pair: translation", points({{0, 0}, {10, 0}}), points({{5, 5}, {15, 5}}), false,
         QTransform::fromTranslate(5, 5)},
        {"a pair: x onto y", points({{0, 0}, {10, 0}}), points({{0, 0}, {0, 10}}), false, QTransform().rotate(90)},
        {"five noisy pairs", theory5, actual5, false, known},
        {"three on one line", points({{0, 0}, {10, 0}, {20, 0}}), points({{1, 1}, {11, 1}, {21, 1}}), true, {}},
        {"one pair", points({{0, 0}}), points({{3, 3}}), true, {}},
        {"no marks", {}, {}, true, {}},
        {"lists of different lengths", points({{0, 0}, {10, 0}, {0, 10}}), points({{1, 1}, {11, 1}}), true, {}},
        {"two coinciding marks", points({{4, 4}, {4, 4}}), points({{5, 5}, {5, 5}}), true, {}},
    };
    for (const auto &c : cases) {
        // Three marks moved by (1, 0) give a fit that is not the identity. A case expecting the
        // identity thus shows that calTransForm() resets the result instead of keeping the last
        // one.
        view->setTheory(QList<QPointF>{{100, 100}, {200, 100}, {100, 200}});
        view->setActual(QList<QPointF>{{101, 100}, {201, 100}, {101, 200}});
        view->calTransForm();
        ASSERT_FALSE(isIdentity(view->resultTransform())) << "a fit before each case";
        view->setTheory(c.theory);
        view->setActual(c.actual);
        view->calTransForm();
        const QTransform t = view->resultTransform();
        if (c.identity) {
            EXPECT_TRUE(isIdentity(t)) << c.label;
            continue;
        }
        // The probes reach beyond the marks of the pairs. For "x onto y" the point (0, 10) must
        // land on (-10, 0); a mirroring would also fit both marks but send it to (10, 0).
        for (const QPointF &p : {QPointF(0, 0), QPointF(10, 0), QPointF(0, 10), QPointF(150, 120)}) {
            const QPointF got = t.map(p);
            const QPointF want = c.expected.map(p);
            EXPECT_NEAR(got.x(), want.x(), 0.01) << c.label << " at " << p.x() << "," << p.y();
            EXPECT_NEAR(got.y(), want.y(), 0.01) << c.label << " at " << p.x() << "," << p.y();
        }
    }
}

class CameraImageSize : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0);
        // A gamma of 1 leaves grey levels as they are, which the exact comparison of a frame with
        // the served picture needs.
        view->setGammaValue(1.0);
        // The view outlives a test, and one test here leaves another camera type selected.
        view->setCameraTypeIndex(0);
    }
    void TearDown() override
    {
        // Also ends the live image of a test that stopped early at a failed ASSERT, before the
        // base fixture is torn down.
        view->stopLive();
        CameraStandIn::Fixture::TearDown();
    }
    // Writes one picture and describes a camera that serves its folder. The folder is named after
    // the camera, so two cameras of one configuration need different names or the second picture
    // replaces the first. served may be null; otherwise it shares the picture's pixels.
    QJsonObject servingCamera(const QString &name, const QString &serial, int width, int height, cv::Mat *served)
    {
        const QString folder = VarnokTest::workDir() + QStringLiteral("/size-") + name;
        QDir().mkpath(folder);
        cv::Mat picture(height, width, CV_8UC1, cv::Scalar(60));
        // The rectangle lies off centre, so a mirrored or shifted frame differs. At 2448 x 2048 it
        // starts at (306, 256) and measures 612 x 409.
        cv::rectangle(picture, cv::Rect(width / 8, height / 8, width / 4, height / 5), cv::Scalar(200), cv::FILLED);
        // PNG is lossless, so the pixels read back are the ones drawn. ASSERT_TRUE cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(cv::imwrite((folder + QStringLiteral("/a.png")).toStdString(), picture));
        if (served)
            *served = picture;
        return CameraStandIn::with(camera(name, serial, 1, QString(), width, height), QStringLiteral("frames"),
                                   folder);
    }

    KVisionView *view = KVisionView::instance();
};

// A camera built at a size it cannot deliver: its own size becomes the
// view's and is handed back, and the frames are the served pictures.
TEST_F(CameraImageSize, TheCamerasSizeBecomesTheViews)
{
    cv::Mat served;
    configure({servingCamera(QStringLiteral("a"), QStringLiteral("1"), 2448, 2048, &served)});
    view->setImgWidth(4000);
    view->setImgHeight(3000);
    view->reconnect();
    const QString h = CameraStandIn::handlesBySerial().value(QStringLiteral("1"));
    // Drops the calls made while connecting, so the sizes found below come from
    // autoSetResolution().
    engine()->clearCallLog();
    VarnokTest::MessageCapture log;
    // Created after the width was set to 4000, so that change is not counted.
    QSignalSpy width(view, &KVisionView::imgWidthChanged);
    view->autoSetResolution(0);
    EXPECT_TRUE(log.texts().contains(QStringLiteral("Set Successfully!"))) << log.texts().join('\n').toStdString();
    EXPECT_EQ(view->imgWidth(), 2448);
    EXPECT_EQ(view->imgHeight(), 2048);
    EXPECT_EQ(width.count(), 1);
    // The handle in the prefix keeps to this camera; the comparison also fixes the order, width
    // before height.
    const QStringList sizes = CameraStandIn::logLines({"MV_CC_SetWidth(" + h, "MV_CC_SetHeight(" + h});
    EXPECT_EQ(sizes, (QStringList{QStringLiteral("MV_CC_SetWidth(%1,2448)").arg(h),
                                  QStringLiteral("MV_CC_SetHeight(%1,2048)").arg(h)}));
    view->grabFrame(0);
    const cv::Mat frame = view->cameraFrame(0);
    // Matrices of different sizes cannot be compared, so a wrong width has to end the test here.
    ASSERT_EQ(frame.cols, 2448);
    // The comparison yields a mask that is non-zero where pixels differ; a count of 0 means equal
    // pictures.
    EXPECT_EQ(cv::countNonZero(frame != served), 0);
}

TEST_F(CameraImageSize, TheCameraOfAGivenSizeIsChosen)
{
    configure({servingCamera(QStringLiteral("a"), QStringLiteral("1"), 1280, 960, nullptr),
               servingCamera(QStringLiteral("b"), QStringLiteral("2"), 2448, 2048, nullptr)});
    // The view already has the second camera's size while the first is selected, so the index
    // shows whether the choice was made by the cameras' sizes.
    view->setImgWidth(2448);
    view->setImgHeight(2048);
    view->setCameraIndex(0);
    view->reconnect();
    ASSERT_EQ(view->cameraName().size(), 2);
    VarnokTest::MessageCapture log;
    view->autoSetResolution(2448, 2048);
    EXPECT_EQ(view->cameraIndex(), 1);
    EXPECT_EQ(view->imgWidth(), 2448);
    // Going back from index 1 to 0 shows that the search also reaches cameras before the current
    // one.
    view->autoSetResolution(1280, 960);
    EXPECT_EQ(view->cameraIndex(), 0);
    EXPECT_EQ(view->imgWidth(), 1280);
    EXPECT_EQ(view->imgHeight(), 960);
    // No camera of that size: nothing changes.
    view->autoSetResolution(640, 480);
    EXPECT_EQ(view->cameraIndex(), 0);
    EXPECT_EQ(view->imgWidth(), 1280);
    // Unlike the call with a camera index, choosing by size logs nothing even when it succeeds.
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();
}

// Another camera SDK, or no camera: nothing changes, nothing is logged.
TEST_F(CameraImageSize, OnlyTheMvsCameraIsAsked)
{
    // Both cameras have the size asked for below, so an unchanged view is not due to a missing
    // match.
    configure({servingCamera(QStringLiteral("a"), QStringLiteral("1"), 2448, 2048, nullptr),
               CameraStandIn::icCamera(QStringLiteral("ic"), QStringLiteral("u1"), 2448, 2048)});
    for (int type : {1, 3}) {
        view->setImgWidth(640);
        view->setImgHeight(480);
        view->setCameraTypeIndex(type);
        view->reconnect();
        // Starts after reconnect(), whose own messages do not count.
        VarnokTest::MessageCapture log;
        view->autoSetResolution(0);
        view->autoSetResolution(2448, 2048);
        EXPECT_EQ(view->imgWidth(), 640) << type;
        EXPECT_EQ(view->imgHeight(), 480) << type;
        EXPECT_EQ(view->cameraIndex(), 0) << type;
        EXPECT_TRUE(log.texts().isEmpty()) << type << log.texts().join('\n').toStdString();
    }
}

// The size taken a hundred times while the live task grabs from the same
// camera: every call on the camera under its lock.
TEST_F(CameraImageSize, TakenWhileTheLiveImageGrabs)
{
    configure({servingCamera(QStringLiteral("a"), QStringLiteral("1"), 320, 240, nullptr)});
    view->setImgWidth(320);
    view->setImgHeight(240);
    QFile::remove(QStringLiteral("VarnokVision.json"));
    view->saveSetup();
    view->setRefreshIndex(0);
    view->init();
    // The first frame proves that the live task is grabbing before the sizes are taken.
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return !view->cameraFrame(0).empty(); }));
    for (int i = 0; i < 100; ++i)
        view->autoSetResolution(0);
    EXPECT_EQ(view->imgWidth(), 320);
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return view->cameraFrame(0).cols == 320; }));
    view->stopAndSave();
    // Checked without waiting: the loop must have ended by the time stopAndSave() returns.
    EXPECT_FALSE(view->liveLoopRunning());
}
