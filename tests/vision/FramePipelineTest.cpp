// The vision view's camera and frames over the camera stand-in: the frame
// pipeline (flips, turn, gamma) against OpenCV's own calls, the camera's names
// and setters, and frames of a camera built at another size than the view's.

#include "CameraStandIn.h"
#include "vision/KCamera.h"
#include "vision/KVisionView.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using CameraStandIn::camera;
using CameraStandIn::configure;

namespace {

// The size SetUp gives the view and the default size of the served cameras. The two must agree,
// because a frame of another size is not taken over.
const int kWidth = 1280;
const int kHeight = 960;

// An asymmetric picture: a ramp, a white frame on the border, a bright block
// near the top left and a dark disc near the bottom right, so that every
// flip and turn shows.
cv::Mat markPicture(int width, int height, int seed)
{
    cv::Mat picture(height, width, CV_8UC1);
    // The ramp stays within 40 to 189, so the cast to uchar never wraps and the 255 border, the
    // 230 block and the disc of 10 stand out from it. The seed shifts the ramp by 17 grey levels a
    // step, which tells the pictures of two cameras apart.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.at<uchar>(y, x) = uchar(40 + (x + 2 * y + seed * 17) % 150);
    // The bright line on the edge is what makes a tiny turn visible: blending it with the black
    // from outside changes grey values where the smooth ramp might not.
    cv::rectangle(picture, cv::Rect(0, 0, width, height), cv::Scalar(255), 1);
    cv::rectangle(picture, cv::Rect(width / 8, height / 10, width / 5, height / 8), cv::Scalar(230), cv::FILLED);
    cv::circle(picture, cv::Point(width * 3 / 4, height * 2 / 3), height / 8, cv::Scalar(10), cv::FILLED);
    return picture;
}

// Writes the picture as the only file of a frame folder below the work
// folder and returns the folder.
QString servePicture(const QString &name, const cv::Mat &picture)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/frames-") + name;
    // A picture left from an earlier run would otherwise be served as a further frame.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // PNG is lossless, which the byte for byte comparisons of the tests depend on.
    EXPECT_TRUE(cv::imwrite((folder + QStringLiteral("/a.png")).toStdString(), picture));
    return folder;
}

QJsonObject folderCamera(const QString &model, const QString &serial, const QString &folder, int width = kWidth,
                         int height = kHeight)
{
    return CameraStandIn::with(camera(model, serial, 1, QString(), width, height), QStringLiteral("frames"), folder);
}

// Size and type are compared first, since OpenCV throws on a != b for matrices that do not match.
// Two empty matrices of one type count as the same. countNonZero takes single-channel pictures
// only.
bool same(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::countNonZero(a != b) == 0);
}

// The lookup table out = 255 * (in / 255)^gamma, rounded. A gamma above 1 darkens the middle greys
// and keeps 0 and 255.
cv::Mat gammaReference(double gamma)
{
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = cv::saturate_cast<uchar>(std::round(255.0 * std::pow(i / 255.0, gamma)));
    return table;
}

// Turns about the pixel (cols / 2, rows / 2), counter-clockwise for a positive angle. The size is
// kept, so corners are cut off and the uncovered parts are black. The centre, the linear
// interpolation and the border must be those of the view, or the exact comparison fails.
cv::Mat turned(const cv::Mat &picture, double angle)
{
    cv::Mat out;
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(picture.cols / 2, picture.rows / 2), angle, 1.0);
    cv::warpAffine(picture, out, m, picture.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return out;
}

// Made with rotate() and not with two flips, so that the case with both mirrors is checked against
// a separate calculation.
cv::Mat halfTurn(const cv::Mat &picture)
{
    cv::Mat out;
    cv::rotate(picture, out, cv::ROTATE_180);
    return out;
}

// Code 1 swaps left and right, code 0 top and bottom.
cv::Mat flipped(const cv::Mat &picture, int code)
{
    cv::Mat out;
    cv::flip(picture, out, code);
    return out;
}

// Copies row by row, because QImage pads its scan lines to multiples of 4 bytes. The image must
// have one byte per pixel; a null image gives an empty matrix.
cv::Mat asMat(const QImage &image)
{
    cv::Mat out(image.height(), image.width(), CV_8UC1);
    for (int y = 0; y < image.height(); ++y)
        memcpy(out.ptr(y), image.constScanLine(y), size_t(image.width()));
    return out;
}

} // namespace

// The view is one instance for the whole program, so SetUp puts its size, gamma, mirrors and
// angles back to neutral. A test describes its cameras with configure() and then calls
// reconnect(), which builds the camera object from them.
class VisionCamera : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0);
        view->setImgWidth(kWidth);
        view->setImgHeight(kHeight);
        view->setGammaValue(1.0);
        for (const char *name : {"mirrorX", "mirrorY", "mirrorX2", "mirrorY2", "mirrorX3", "mirrorY3", "mirrorX4",
                                 "mirrorY4"})
            view->setProperty(name, false);
        for (const char *name : {"angle", "angle2", "angle3", "angle4"})
            view->setProperty(name, 0.0);
        view->setCameraTypeIndex(0);
        // An empty test image makes grabs go to the camera again; a set one would be used in its
        // place.
        view->setTestImage(cv::Mat());
    }
    // Two cameras "a" and "b" serving their own pictures, the view's camera rebuilt.
    void twoCameras()
    {
        configure({folderCamera(QStringLiteral("a"), QStringLiteral("1"), servePicture(QStringLiteral("a"), first)),
                   folderCamera(QStringLiteral("b"), QStringLiteral("2"), servePicture(QStringLiteral("b"), second))});
        view->reconnect();
        ASSERT_EQ(view->cameraName(), (QStringList{QStringLiteral("a(1)"), QStringLiteral("b(2)")}));
    }

    KVisionView *view = KVisionView::instance();
    const cv::Mat first = markPicture(kWidth, kHeight, 1);
    const cv::Mat second = markPicture(kWidth, kHeight, 2);
};

// Each row sets one index, grabs and compares both the matrix and the QImage with a picture made
// by direct OpenCV calls. The last row fixes the order of the steps: the flip comes before the
// turn.
TEST_F(VisionCamera, PipelineMatchesOpenCv)
{
    twoCameras();
    const cv::Mat table22 = gammaReference(2.2);
    // 255 * (128 / 255)^2.2 is about 55.98, so 56. This checks the reference itself before the
    // view is measured against it.
    ASSERT_EQ(table22.at<uchar>(128), 56);
    cv::Mat gamma22;
    cv::LUT(first, table22, gamma22);
    const struct
    {
        const char *label;
        int index;
        bool mirrorX, mirrorY;
        double angle, gamma;
        cv::Mat expected;
    } cases[] = {
        {"as served", 0, false, false, 0, 1, first},
        {"mirrorX: left and right", 0, true, false, 0, 1, flipped(first, 1)},
        {"mirrorY: top and bottom", 0, false, true, 0, 1, flipped(first, 0)},
        {"both: a half turn", 0, true, true, 0, 1, halfTurn(first)},
        {"0.0005 degrees: untouched", 0, false, false, 0.0005, 1, first},
        {"0.002 degrees: turned", 0, false, false, 0.002, 1, turned(first, 0.002)},
        {"-30 degrees", 0, false, false, -30, 1, turned(first, -30)},
        {"gamma 2.2", 0, false, false, 0, 2.2, gamma22},
        {"index 1 with its own settings", 1, true, false, 12.5, 1, turned(flipped(second, 1), 12.5)},
    };
    // 0.002 degrees moves a point 640 pixels from the centre by only about 0.02 pixels. If the
    // reference showed no difference, the row for that angle could not tell a turned frame from an
    // untouched one.
    ASSERT_FALSE(same(turned(first, 0.002), first)) << "the border shows the smallest turn";
    for (const auto &c : cases) {
        // The settings of the other index are set oppositely: they must not count.
        const int other = 1 - c.index;
        const char *names[2][3] = {{"mirrorX", "mirrorY", "angle"}, {"mirrorX2", "mirrorY2", "angle2"}};
        view->setProperty(names[c.index][0], c.mirrorX);
        view->setProperty(names[c.index][1], c.mirrorY);
        view->setProperty(names[c.index][2], c.angle);
        view->setProperty(names[other][0], !c.mirrorX);
        view->setProperty(names[other][1], !c.mirrorY);
        view->setProperty(names[other][2], 45.0);
        // Gamma has no setting per index, so it is set anew in each round and the 2.2 of one row
        // does not reach the next.
        view->setGammaValue(c.gamma);
        view->grabFrame(c.index);
        const cv::Mat frame = view->cameraFrame(c.index);
        EXPECT_TRUE(same(frame, c.expected)) << c.label;
        const QImage image = view->cameraImage(c.index);
        EXPECT_EQ(image.format(), QImage::Format_Grayscale8) << c.label;
        EXPECT_TRUE(same(asMat(image), c.expected)) << c.label;
    }
}

// An index beyond the cameras found empties its buffers; indexes outside
// 0 to 3 touch nothing.
TEST_F(VisionCamera, IndexesWithoutACameraAreEmptied)
{
    twoCameras();
    // The test image fills index 2 first. Without it the buffers could be empty from the start and
    // the later checks would prove nothing.
    view->setTestImage(first);
    view->grabFrame(2);
    ASSERT_FALSE(view->cameraImage(2).isNull());
    view->setTestImage(cv::Mat());
    view->grabFrame(2);
    EXPECT_TRUE(view->cameraImage(2).isNull());
    EXPECT_TRUE(view->cameraFrame(2).empty());
    // Index 0 gets a real picture before the grabs outside the range, which must leave it as it
    // is.
    view->grabFrame(0);
    for (int index : {-1, 4, 1000})
        view->grabFrame(index);
    EXPECT_TRUE(same(view->cameraFrame(0), first));
    EXPECT_TRUE(view->cameraFrame(4).empty());
}

// The test image stands for every camera, with each index's own settings
// and the gamma of all.
TEST_F(VisionCamera, TheTestImageServesEveryIndex)
{
    // Type 3 leaves the view without a camera, so the frames can come from the test image alone.
    view->setCameraTypeIndex(3);
    view->reconnect();
    view->setTestImage(second);
    view->setMirrorX2(true);
    view->setMirrorY3(true);
    view->setAngle4(90);
    view->setGammaValue(2.2);
    for (int index = 0; index < 4; ++index)
        view->grabFrame(index);
    // The expected frames are flipped or turned first and corrected for gamma last.
    const auto corrected = [](const cv::Mat &frame) {
        cv::Mat out;
        cv::LUT(frame, gammaReference(2.2), out);
        return out;
    };
    EXPECT_TRUE(same(view->cameraFrame(0), corrected(second)));
    EXPECT_TRUE(same(view->cameraFrame(1), corrected(flipped(second, 1))));
    EXPECT_TRUE(same(view->cameraFrame(2), corrected(flipped(second, 0))));
    // The frame stays 1280 by 960 after the quarter turn. The picture is then 960 wide and 1280
    // high, which leaves about 160 black columns on each side and cuts about 160 rows off the top
    // and the bottom.
    EXPECT_TRUE(same(view->cameraFrame(3), corrected(turned(second, 90))));
}

// With a camera type beyond 0 to 2 there is no camera: grabs, setters and
// opening touch nothing, and the names stay.
TEST_F(VisionCamera, WithoutACameraNothingIsCalled)
{
    twoCameras();
    // Fills the buffer while there still is a camera, for the later check that a grab without one
    // keeps the content.
    view->grabFrame(0);
    view->setCameraTypeIndex(3);
    QSignalSpy names(view, &KVisionView::cameraNameChanged);
    view->reconnect();
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(view->cameraName().size(), 2);
    bool none = false;
    // The callback is run even without a camera and is handed a null pointer, so callers of
    // withCamera() have to test for it. As none starts false, the check also proves that the
    // callback ran.
    view->withCamera([&](KCamera *c) { none = c == nullptr; });
    EXPECT_TRUE(none);
    // Cleared after the reconnect, so that the log covers just the calls below.
    engine()->clearCallLog();
    view->grabFrame(0);
    EXPECT_TRUE(same(view->cameraFrame(0), first)) << "the buffers keep their content";
    view->setExposure(0.4);
    view->setGain(3);
    view->setGamma(1.5);
    view->setContrast(4);
    view->setBrightness(5);
    view->connectByIndex(0, true, false);
    view->connectByIndex(0, true, true);
    EXPECT_TRUE(engine()->callLog().isEmpty()) << engine()->callLog().join('\n').toStdString();
}

TEST_F(VisionCamera, NamesAndSettersReachTheCamera)
{
    QSignalSpy names(view, &KVisionView::cameraNameChanged);
    twoCameras();
    EXPECT_EQ(names.count(), 1);
    view->reconnect();
    EXPECT_EQ(names.count(), 1) << "the same names again";
    QSignalSpy exists(view, &KVisionView::exitCameraChanged);
    // exitCamera is refreshed by this call; the test asks again after the cameras are taken away.
    view->getEixtCamera();
    EXPECT_TRUE(view->exitCamera());
    EXPECT_EQ(exists.count(), 1);

    const QMap<QString, QString> handles = CameraStandIn::handlesBySerial();
    const QString h = handles.value(QStringLiteral("1"));
    engine()->clearCallLog();
    QSignalSpy exposure(view, &KVisionView::exposureChanged);
    view->setExposure(0.4);
    // The exposure is converted on its way: 0.4 arrives at the driver as 40050. Gain, gamma and
    // brightness below arrive as given.
    EXPECT_TRUE(engine()->callLog().contains(QStringLiteral("MV_CC_SetExposureTime(%1,40050)").arg(h)))
        << engine()->callLog().join('\n').toStdString();
    // The setters go to the camera and not into the view's own properties: exposure keeps its 5000
    // and sends no signal, and the same holds for the values of gain, gamma and brightness below.
    EXPECT_EQ(view->exposure(), 5000.0);
    EXPECT_EQ(exposure.count(), 0);
    engine()->clearCallLog();
    view->setGain(12);
    view->setGamma(0.45);
    view->setBrightness(90);
    EXPECT_EQ(CameraStandIn::logLines({"MV_CC_SetGain(" + h, "MV_CC_SetGamma(" + h, "MV_CC_SetBrightness(" + h}),
              (QStringList{QStringLiteral("MV_CC_SetGain(%1,12)").arg(h), QStringLiteral("MV_CC_SetGamma(%1,0.45)").arg(h),
                           QStringLiteral("MV_CC_SetBrightness(%1,90)").arg(h)}));
    EXPECT_EQ(view->gain(), 1.0);
    EXPECT_EQ(view->gamma(), 1.0);
    EXPECT_EQ(view->brightness(), 10);

    // A camera object that finds none.
    configure({});
    // Two names give way to an empty list, which is a change and so the second signal.
    view->reconnect();
    EXPECT_TRUE(view->cameraName().isEmpty());
    EXPECT_EQ(names.count(), 2);
    view->getEixtCamera();
    EXPECT_FALSE(view->exitCamera());
    view->grabFrame(0);
    EXPECT_TRUE(view->cameraImage(0).isNull());
}

// The camera keeps the size it was built with: while the view's size differs
// the frames stay black at the view's size and the camera says so once;
// after a reconnect they are the served pictures at the new size.
TEST_F(VisionCamera, AFrameOfAnotherSizeStaysBlackUntilReconnect)
{
    const cv::Mat picture = markPicture(1280, 960, 3);
    configure({folderCamera(QStringLiteral("a"), QStringLiteral("1"), servePicture(QStringLiteral("big"), picture),
                            1280, 960)});
    view->setImgWidth(1280);
    view->setImgHeight(960);
    view->reconnect();
    view->grabFrame(0);
    ASSERT_TRUE(same(view->cameraFrame(0), picture));

    view->setImgWidth(640);
    view->setImgHeight(480);
    // Four grabs follow under one capture, so a message repeated with each frame would show in the
    // count.
    VarnokTest::MessageCapture log;
    for (int i = 0; i < 4; ++i) {
        view->grabFrame(0);
        const cv::Mat frame = view->cameraFrame(0);
        ASSERT_EQ(frame.cols, 640);
        ASSERT_EQ(frame.rows, 480);
        EXPECT_EQ(cv::countNonZero(frame), 0) << i;
        EXPECT_EQ(view->cameraImage(0).size(), QSize(640, 480));
    }
    // The camera still delivers 1280 x 960 = 1228800 bytes, while the buffer holds 640 x 480 =
    // 307200, the number in the message.
    EXPECT_EQ(log.count(QStringLiteral("相机图像尺寸不符：1280x960，缓冲区307200字节")), 1) << log.texts().join('\n').toStdString();

    view->reconnect();
    view->grabFrame(0);
    // The expected picture is taken from the camera engine at the new size and brought to 8-bit
    // grey, the format asMat() reads.
    const QImage served = engine()->frameImage(0, 1, 640, 480).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(served.size(), QSize(640, 480));
    EXPECT_TRUE(same(view->cameraFrame(0), asMat(served)));
    // Rules out that two black pictures were found equal above.
    EXPECT_GT(cv::countNonZero(view->cameraFrame(0)), 0);
}
