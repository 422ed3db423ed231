// The vision view's live-image task over the camera stand-in: its passes in
// grab-only mode, a picture replaced in the camera's folder, its end at the
// shutdown, and whole frames while workers grab and the camera is rebuilt.

#include "CameraStandIn.h"
#include "vision/KCamera.h"
#include "vision/KVisionView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using CameraStandIn::camera;
using CameraStandIn::configure;

namespace {

const int kWidth = 160;
const int kHeight = 120;

// A picture whose last row holds, per column, the sum of the column above it
// modulo 256: a frame put together from two pictures fails the sum.
cv::Mat checkedPicture(int seed)
{
    cv::Mat picture(kHeight, kWidth, CV_8UC1);
    for (int x = 0; x < kWidth; ++x) {
        int sum = 0;
        for (int y = 0; y < kHeight - 1; ++y) {
            const int v = (x * 7 + y * 13 + seed * 29 + (x * y * seed) % 61) % 251;
            picture.at<uchar>(y, x) = uchar(v);
            sum += v;
        }
        picture.at<uchar>(kHeight - 1, x) = uchar(sum % 256);
    }
    return picture;
}

bool whole(const cv::Mat &frame)
{
    if (frame.rows != kHeight || frame.cols != kWidth)
        return false;
    for (int x = 0; x < kWidth; ++x) {
        int sum = 0;
        for (int y = 0; y < kHeight - 1; ++y)
            sum += frame.at<uchar>(y, x);
        if (frame.at<uchar>(kHeight - 1, x) != uchar(sum % 256))
            return false;
    }
    return true;
}

bool same(const cv::Mat &a, const cv::Mat &b)
{
    return a.size() == b.size() && !a.empty() && cv::countNonZero(a != b) == 0;
}

// Replaces the folder's picture in one step, as a camera tool would.
void placePicture(const QString &folder, const QString &name, const cv::Mat &picture)
{
    const QString temporary = folder + QStringLiteral("/../") + name + QStringLiteral(".tmp.png");
    ASSERT_TRUE(cv::imwrite(temporary.toStdString(), picture));
    ASSERT_EQ(::rename(temporary.toLocal8Bit().constData(), (folder + "/" + name).toLocal8Bit().constData()), 0);
}

QString frameFolder(const QString &name)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/live-") + name;
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class LiveImage : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0);
        QFile::remove(QStringLiteral("VarnokVision.json"));
        view->setImgWidth(kWidth);
        view->setImgHeight(kHeight);
        view->setGammaValue(1.0);
    }
    void TearDown() override
    {
        view->stopLive();
        CameraStandIn::Fixture::TearDown();
    }
    bool hasCamera()
    {
        bool has = false;
        view->withCamera([&](KCamera *c) { has = c != nullptr; });
        return has;
    }

    KVisionView *view = KVisionView::instance();
};

TEST_F(LiveImage, GrabOnlyPassesFollowTheCamerasFolder)
{
    const QString folder = frameFolder(QStringLiteral("a"));
    const cv::Mat first = checkedPicture(1);
    const cv::Mat second = checkedPicture(2);
    placePicture(folder, QStringLiteral("a.png"), first);
    configure({CameraStandIn::with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), kWidth, kHeight),
                                   QStringLiteral("frames"), folder)});
    // The settings file keeps this size and the grey table straight.
    view->saveSetup();
    view->setRefreshIndex(0);
    view->init();
    ASSERT_TRUE(view->liveLoopRunning());
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return same(view->cameraFrame(0), first); }));
    for (int sample = 0; sample < 5; ++sample) {
        EXPECT_EQ(view->stageText(), QStringLiteral("Stage7"));
        EXPECT_EQ(view->stageIndex(), 6);
        QThread::msleep(25);
    }
    placePicture(folder, QStringLiteral("a.png"), second);
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return same(view->cameraFrame(0), second); }));
    EXPECT_TRUE(same(cv::Mat(kHeight, kWidth, CV_8UC1, const_cast<uchar *>(view->cameraImage(0).constBits()),
                             size_t(view->cameraImage(0).bytesPerLine())),
                     second));

    // The shutdown save ends the task within its pass; the task deletes the camera.
    QFile::remove(QStringLiteral("VarnokVision.json"));
    QElapsedTimer stopping;
    stopping.start();
    view->stopAndSave();
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_FALSE(view->liveLoopRunning());
    EXPECT_FALSE(hasCamera());
    EXPECT_TRUE(QFile::exists(QStringLiteral("VarnokVision.json")));
}

// Mode 1 grabs and times the grab; any other mode leaves the frames alone.
TEST_F(LiveImage, ModesOfTheTask)
{
    const QString folder = frameFolder(QStringLiteral("m"));
    placePicture(folder, QStringLiteral("a.png"), checkedPicture(3));
    configure({CameraStandIn::with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), kWidth, kHeight),
                                   QStringLiteral("frames"), folder)});
    view->saveSetup();
    view->setRefreshIndex(2);
    view->init();
    QThread::msleep(100);
    EXPECT_TRUE(view->cameraFrame(0).empty());
    view->setRefreshIndex(1);
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return whole(view->cameraFrame(0)); }));
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return view->grabTime() > 0; }));
    EXPECT_NE(view->stageText(), QStringLiteral("Stage7"));
}

// The task and four workers grab on indexes 0 to 3 while the GUI thread
// rebuilds the camera ten times: every frame anybody sees is whole.
TEST_F(LiveImage, FramesStayWholeWhileWorkersGrabAndTheCameraIsRebuilt)
{
    std::vector<QString> folders;
    QJsonArray cameras;
    for (int c = 0; c < 2; ++c) {
        folders.push_back(frameFolder(QString::number(c)));
        for (int p = 0; p < 3; ++p)
            placePicture(folders.back(), QStringLiteral("p%1.png").arg(p), checkedPicture(10 * c + p));
        cameras.append(CameraStandIn::with(
            camera(QStringLiteral("c%1").arg(c), QString::number(c + 1), 1, QString(), kWidth, kHeight),
            QStringLiteral("frames"), folders.back()));
    }
    configure(cameras);
    view->saveSetup();
    view->setRefreshIndex(0);
    view->init();

    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::atomic<int> seen{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int index = 0; index < 4; ++index) {
        workers.emplace_back(QThread::create([&, index] {
            while (!stop.load()) {
                view->grabFrame(index);
                const cv::Mat frame = view->cameraFrame(index);
                const QImage image = view->cameraImage(index);
                if (frame.empty())
                    continue;
                ++seen;
                if (!whole(frame) || image.size() != QSize(kWidth, kHeight))
                    ++broken;
            }
        }));
        workers.back()->start();
    }
    QElapsedTimer running;
    running.start();
    int rebuilt = 0;
    while (running.elapsed() < 2000) {
        if (rebuilt < 10 && running.elapsed() > rebuilt * 150) {
            view->reconnect();
            ++rebuilt;
        }
        QThread::msleep(5);
    }
    stop = true;
    for (auto &worker : workers)
        ASSERT_TRUE(worker->wait(kHangBoundMs));
    EXPECT_EQ(rebuilt, 10);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(seen.load(), 10);
    EXPECT_TRUE(view->cameraFrame(2).empty()) << "two cameras: index 2 has none";
    view->stopAndSave();
    EXPECT_FALSE(hasCamera());
}
