// The vision view's display: zoom, pan and fit, what paint draws (checked on
// the pixels of an image the item paints into, and through a window's scene
// graph), test images opened from files, and saving the shown frame.

#include "CameraStandIn.h"
#include "motion/KMotionManager.h"
#include "vision/KVisionView.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>

using CameraStandIn::camera;
using CameraStandIn::configure;

namespace {

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool isGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }

// How many pixels of a region pass the test.
int countIn(const QImage &image, const QRect &region, bool (*test)(QRgb))
{
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool same(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && !a.empty() && cv::countNonZero(a != b) == 0;
}

cv::Mat asMat(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat out(grey.height(), grey.width(), CV_8UC1);
    for (int y = 0; y < grey.height(); ++y)
        memcpy(out.ptr(y), grey.constScanLine(y), size_t(grey.width()));
    return out;
}

// A grey picture with a bright block at the top left and a dark disc.
cv::Mat picture(int width, int height, int level = 90)
{
    cv::Mat p(height, width, CV_8UC1, cv::Scalar(level));
    cv::rectangle(p, cv::Rect(width / 10, height / 10, width / 5, height / 6), cv::Scalar(220), cv::FILLED);
    cv::circle(p, cv::Point(width * 2 / 3, height * 2 / 3), height / 8, cv::Scalar(20), cv::FILLED);
    return p;
}

QString workFile(const QString &name)
{
    return VarnokTest::workDir() + QLatin1Char('/') + name;
}

} // namespace

class VisionDisplay : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0);
        view->setGammaValue(1.0);
        view->setImgWidth(1280);
        view->setImgHeight(960);
        view->setSize(QSizeF(1280, 960));
        view->fitAll();
    }
    // The view painted into a black image of the item's size.
    QImage painted()
    {
        QImage out(int(view->width()), int(view->height()), QImage::Format_ARGB32);
        out.fill(Qt::black);
        QPainter painter(&out);
        view->paint(&painter);
        return out;
    }
    // A camera "a" serving one picture of the view's size.
    void servingCamera(const cv::Mat &served)
    {
        const QString folder = workFile(QStringLiteral("camera"));
        QDir().mkpath(folder);
        ASSERT_TRUE(cv::imwrite((folder + QStringLiteral("/a.png")).toStdString(), served));
        configure({CameraStandIn::with(
            camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), served.cols, served.rows),
            QStringLiteral("frames"), folder)});
        view->setCameraTypeIndex(0);
        view->reconnect();
    }

    KVisionView *view = KVisionView::instance();
};

TEST_F(VisionDisplay, ZoomPanAndFit)
{
    view->setSize(QSizeF(692, 519));
    view->fitAll();
    EXPECT_DOUBLE_EQ(view->viewScale(), 0.540625);
    EXPECT_EQ(view->viewOffset(), QPointF(0, 0));

    // In and out about the same point: the point stays and the view comes back.
    for (QPointF ref : {QPointF(123.5, 77.25), QPointF(0, 0), QPointF(600, -40)}) {
        const double scale = view->viewScale();
        const QPointF offset = view->viewOffset();
        const QPointF seen = view->screenToWorld(ref);
        view->zoomIn(ref);
        EXPECT_NEAR(view->screenToWorld(ref).x(), seen.x(), 1e-9) << "the point under the cursor stays";
        EXPECT_NEAR(view->screenToWorld(ref).y(), seen.y(), 1e-9);
        view->zoomOut(ref);
        EXPECT_NEAR(view->viewScale(), scale, 1e-9);
        EXPECT_NEAR(view->viewOffset().x(), offset.x(), 1e-9);
        EXPECT_NEAR(view->viewOffset().y(), offset.y(), 1e-9);
        view->zoomIn(QPointF(7, 3));
    }
    for (int i = 0; i < 100; ++i)
        view->zoomIn(QPointF(10, 10));
    EXPECT_DOUBLE_EQ(view->viewScale(), 100.0);
    for (int i = 0; i < 200; ++i)
        view->zoomOut(QPointF(10, 10));
    EXPECT_DOUBLE_EQ(view->viewScale(), 0.1);

    view->fitAll();
    view->pan(QPointF(15, -4));
    EXPECT_EQ(view->viewOffset(), QPointF(15, -4));
    view->zoomIn(QPointF(300, 200));
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            const QPointF p(-300 + 150.5 * i, 420 - 133.25 * j);
            const QPointF back = view->screenToWorld(view->worldToScreen(p));
            EXPECT_NEAR(back.x(), p.x(), 1e-9);
            EXPECT_NEAR(back.y(), p.y(), 1e-9);
        }
    }
}

// The limits from their edges: 95.5 goes to 100, not 105.05; 0.105 to 0.1
// (each scale set through the fit of an image of the right size).
TEST_F(VisionDisplay, ZoomLimitsFromTheirEdgeCases)
{
    const struct
    {
        double scale;
        bool in;
        double expected;
    } cases[] = {{95.5, true, 100.0}, {0.105, false, 0.1}, {50, true, 55}, {0.2, false, 0.2 / 1.1}};
    for (const auto &c : cases) {
        // fitAll gives item width / image width.
        view->setImgWidth(1000);
        view->setImgHeight(1000);
        view->setSize(QSizeF(c.scale * 1000, c.scale * 1000));
        view->fitAll();
        ASSERT_NEAR(view->viewScale(), c.scale, 1e-12);
        if (c.in)
            view->zoomIn(QPointF(5, 5));
        else
            view->zoomOut(QPointF(5, 5));
        EXPECT_NEAR(view->viewScale(), c.expected, 1e-12) << c.scale;
    }
}

TEST_F(VisionDisplay, PaintDrawsCrossWindowOverlayAndRuler)
{
    view->setCameraTypeIndex(3);
    view->reconnect();
    view->setTestImage(cv::Mat(960, 1280, CV_8UC1, cv::Scalar(70)));
    view->grabFrame(0);
    view->setRangeW(0.5);
    view->setRangeH(0.25);
    KMotionManager::instance()->setCurrentX(10);
    KMotionManager::instance()->setCurrentY(20);
    view->setOffsetX(0.5);
    view->setOffsetY(1);
    view->setPixelsPerMM(100);
    view->drawPath({QPolygonF(QVector<QPointF>{QPointF(11, 22), QPointF(11.5, 22)})});
    QImage image = painted();
    EXPECT_EQ(qGray(image.pixel(100, 800)), 70) << "the frame";
    // The red cross through the image centre over its whole width and height.
    for (int y : {0, 100, 470, 700, 959})
        EXPECT_TRUE(isRed(image.pixel(640, y))) << y;
    for (int x : {0, 200, 500, 800, 1279})
        EXPECT_TRUE(isRed(image.pixel(x, 480))) << x;
    // The blue search window, 640 x 240 about the centre.
    for (QPoint p : {QPoint(320, 420), QPoint(960, 420), QPoint(500, 360), QPoint(500, 600)})
        EXPECT_TRUE(isBlue(image.pixel(p))) << p.x() << "," << p.y();
    EXPECT_FALSE(isBlue(image.pixel(500, 361)));
    // The overlay: machine (11, 22) seen at image pixel (690, 380).
    EXPECT_TRUE(isGreen(image.pixel(690, 380)));
    EXPECT_TRUE(isGreen(image.pixel(715, 380)));
    EXPECT_FALSE(isGreen(image.pixel(690, 382)));
    EXPECT_FALSE(isGreen(image.pixel(688, 380)));

    // The ruler: 200 pixels per mm, a short tick every 20 pixels and a long
    // one every 200; with 5 pixels per mm no tick at all.
    view->drawPath({});
    view->setHasRuler(true);
    view->setPixelsPerMM(200);
    image = painted();
    EXPECT_TRUE(isRed(image.pixel(660, 475)));
    EXPECT_FALSE(isRed(image.pixel(660, 465)));
    EXPECT_TRUE(isRed(image.pixel(840, 465)));
    EXPECT_TRUE(isRed(image.pixel(440, 465)));
    EXPECT_TRUE(isRed(image.pixel(645, 500)));
    EXPECT_FALSE(isRed(image.pixel(655, 500)));
    EXPECT_TRUE(isRed(image.pixel(655, 680)));
    view->setPixelsPerMM(5);
    image = painted();
    EXPECT_FALSE(isRed(image.pixel(660, 475)));
    EXPECT_FALSE(isRed(image.pixel(645, 500)));
}

// Labels: the mode label always; "NG" without a result unless the
// three-point circle is on.
TEST_F(VisionDisplay, ModeAndResultLabels)
{
    view->setRefreshIndex(0);
    const QRect modeArea(8, 2, 80, 22);
    const QRect resultArea(98, 2, 40, 22);
    QImage image = painted();
    EXPECT_GT(countIn(image, modeArea, isRed), 10);
    EXPECT_GT(countIn(image, resultArea, isRed), 10) << "NG";
    view->setEnableThreePoinToCircle(true);
    image = painted();
    EXPECT_GT(countIn(image, modeArea, isRed), 10);
    EXPECT_EQ(countIn(image, resultArea, isRed) + countIn(image, resultArea, isGreen), 0);
    view->setEnableThreePoinToCircle(false);
    view->setGenCirRadius(3);
    image = painted();
    EXPECT_GT(countIn(image, resultArea, isGreen), 10) << "OK";
    view->drawBackAll();
    EXPECT_EQ(view->genCirRadius(), 0.0);
    // A camera index outside 0 to 3 paints no frame.
    view->setCameraIndex(7);
    EXPECT_GT(countIn(painted(), modeArea, isRed), 10);
    view->setCameraIndex(0);
}

TEST_F(VisionDisplay, DrawBackAllSignalsOnlyChanges)
{
    view->setCirCenter(QPointF(3, -4));
    view->setListenState(3);
    view->setGenCirRadius(12);
    view->setAdjustRadius(14);
    QSignalSpy centre(view, &KVisionView::cirCenterChanged);
    QSignalSpy listen(view, &KVisionView::listenStateChanged);
    QSignalSpy radius(view, &KVisionView::genCirRadiusChanged);
    QSignalSpy adjust(view, &KVisionView::adjustRadiusChanged);
    view->drawBackAll();
    view->drawBackAll();
    EXPECT_EQ(view->cirCenter(), QPointF(0, 0));
    EXPECT_EQ(view->listenState(), 1);
    EXPECT_EQ(view->adjustRadius(), 0.0);
    EXPECT_EQ(centre.count() + listen.count() + radius.count() + adjust.count(), 4);
}

// A BMP (through QImage) and a PNG (through OpenCV) of one picture load as
// the same grey picture, set the image size and fit the view; cancelling
// the dialog returns to the camera; the shown frame can be saved.
TEST_F(VisionDisplay, TestImagesAndSavedFrames)
{
    const cv::Mat served = picture(640, 480, 150);
    view->setImgWidth(640);
    view->setImgHeight(480);
    servingCamera(served);
    const cv::Mat drawn = picture(800, 600);
    ASSERT_TRUE(cv::imwrite(workFile(QStringLiteral("test.png")).toStdString(), drawn));
    ASSERT_TRUE(cv::imwrite(workFile(QStringLiteral("test.BMP")).toStdString(), drawn));
    view->setSize(QSizeF(692, 519));
    VarnokTest::ScriptedDialogs dialogs;
    for (const char *name : {"test.png", "test.BMP"}) {
        view->setImgWidth(640);
        view->setImgHeight(480);
        QSignalSpy width(view, &KVisionView::imgWidthChanged);
        QSignalSpy height(view, &KVisionView::imgHeightChanged);
        dialogs.answerNextFile(workFile(QLatin1String(name)));
        view->openTestFile();
        EXPECT_EQ(view->imgWidth(), 800) << name;
        EXPECT_EQ(view->imgHeight(), 600) << name;
        EXPECT_EQ(width.count(), 1) << name;
        EXPECT_EQ(height.count(), 1) << name;
        EXPECT_DOUBLE_EQ(view->viewScale(), 0.865) << name;
        view->grabFrame(0);
        EXPECT_TRUE(same(view->cameraFrame(0), drawn)) << name;
    }
    const KInteraction::FileRequest asked = dialogs.fileRequests().at(0);
    EXPECT_EQ(asked.caption, QStringLiteral("打开文件"));
    EXPECT_TRUE(asked.directory.isEmpty());
    EXPECT_EQ(asked.filter, QStringLiteral("All files (*.jpg *.png *.bmp *.webp);;"));

    // The shown frame saved, pixel by pixel.
    dialogs.answerNextFile(workFile(QStringLiteral("shot.png")));
    view->saveImage();
    EXPECT_EQ(dialogs.fileRequests().last().caption, QStringLiteral("保存图片"));
    EXPECT_EQ(dialogs.fileRequests().last().filter, QStringLiteral("All files (*.bmp *.jpg *.png *.webp);;"));
    EXPECT_TRUE(same(asMat(QImage(workFile(QStringLiteral("shot.png")))), drawn));

    // Cancelled: the camera is the source again.
    view->setImgWidth(640);
    view->setImgHeight(480);
    dialogs.answerNextFile(QString());
    view->openTestFile();
    view->grabFrame(0);
    EXPECT_TRUE(same(view->cameraFrame(0), served));

    // No frame shown: nothing written.
    view->setCameraIndex(3);
    dialogs.answerNextFile(workFile(QStringLiteral("empty.png")));
    view->saveImage();
    EXPECT_FALSE(QFile::exists(workFile(QStringLiteral("empty.png"))));
    view->setCameraIndex(0);
}

// A file that does not read as a picture keeps the image size and the view
// usable, and the camera becomes the source again.
TEST_F(VisionDisplay, AnUnreadablePictureKeepsTheImageSize)
{
    const cv::Mat served = picture(800, 600, 140);
    view->setImgWidth(800);
    view->setImgHeight(600);
    servingCamera(served);
    const cv::Mat drawn = picture(800, 600);
    ASSERT_TRUE(cv::imwrite(workFile(QStringLiteral("good.png")).toStdString(), drawn));
    VarnokTest::writeFile(QStringLiteral("bad.png"), "this is a text file, not a picture\n");
    VarnokTest::writeFile(QStringLiteral("bad.bmp"), QByteArray("BM") + QByteArray(40, '\x7f'));
    view->setSize(QSizeF(692, 519));
    VarnokTest::ScriptedDialogs dialogs;
    for (const char *bad : {"bad.png", "bad.bmp"}) {
        dialogs.answerNextFile(workFile(QStringLiteral("good.png")));
        view->openTestFile();
        view->grabFrame(0);
        ASSERT_TRUE(same(view->cameraFrame(0), drawn));
        const double scale = view->viewScale();
        dialogs.answerNextFile(workFile(QLatin1String(bad)));
        view->openTestFile();
        EXPECT_EQ(view->imgWidth(), 800) << bad;
        EXPECT_EQ(view->imgHeight(), 600) << bad;
        EXPECT_EQ(view->viewScale(), scale) << bad;
        view->grabFrame(0);
        EXPECT_TRUE(same(view->cameraFrame(0), served)) << bad << ": the camera again";
        view->zoomIn(QPointF(10, 10));
        view->fitAll();
        EXPECT_DOUBLE_EQ(view->viewScale(), 0.865);
        EXPECT_FALSE(painted().isNull());
    }
    ASSERT_TRUE(view->saveSetup());
    QFile file(QStringLiteral("VarnokVision.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.value("imgWidth").toInt(), 800);
    EXPECT_EQ(stored.value("imgHeight").toInt(), 600);

    // A zero image size (an older settings file) keeps the fit and zoom harmless.
    view->setImgWidth(0);
    view->fitAll();
    EXPECT_DOUBLE_EQ(view->viewScale(), 0.865);
    EXPECT_FALSE(painted().isNull());
}

// The scene graph's road paints what the image road does.
TEST_F(VisionDisplay, AWindowShowsTheFrameCrossAndOverlay)
{
    view->setCameraTypeIndex(3);
    view->reconnect();
    view->setTestImage(cv::Mat(480, 640, CV_8UC1, cv::Scalar(70)));
    view->setImgWidth(640);
    view->setImgHeight(480);
    view->grabFrame(0);
    view->setSize(QSizeF(640, 480));
    view->fitAll();
    KMotionManager::instance()->setCurrentX(0);
    KMotionManager::instance()->setCurrentY(0);
    view->setOffsetX(0);
    view->setOffsetY(0);
    view->setPixelsPerMM(100);
    view->drawPath({QPolygonF(QVector<QPointF>{QPointF(0.5, 0.5), QPointF(1.0, 0.5)})});
    const QImage reference = painted();

    QQuickWindow window;
    window.resize(640, 480);
    view->setParentItem(window.contentItem());
    view->setPosition(QPointF(0, 0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->update();
    QImage grabbed = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    view->setParentItem(nullptr);
    ASSERT_EQ(grabbed.size(), QSize(640, 480));
    const QPoint probes[] = {QPoint(100, 400), QPoint(320, 100), QPoint(100, 240), QPoint(370, 190),
                             QPoint(395, 190)};
    for (const QPoint &p : probes)
        EXPECT_EQ(grabbed.pixel(p), reference.pixel(p)) << p.x() << "," << p.y();
    EXPECT_EQ(qGray(grabbed.pixel(100, 400)), 70);
    EXPECT_TRUE(isRed(grabbed.pixel(320, 100)));
    EXPECT_TRUE(isGreen(grabbed.pixel(370, 190)));
}
