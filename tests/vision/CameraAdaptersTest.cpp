// What the Galaxy and the Imaging Source cameras share with every camera:
// buffers of another size are never written, the view's rebuild while
// another thread grabs, and the stand-in's documented example giving both
// their cameras when they are built by camera type as the vision view does.

#include "CameraStandIn.h"
#include "vision/CDahengGalaxy.h"
#include "vision/KAdapterHik.h"
#include "vision/KImagingCamera.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

using CameraStandIn::configure;
using CameraStandIn::galaxyCamera;
using CameraStandIn::icCamera;

namespace {

// The camera of a camera type, as the vision view builds it.
std::unique_ptr<KCamera> cameraOfType(int type, int width, int height)
{
    switch (type) {
    case 0: return std::make_unique<KAdapterHik>(width, height);
    case 1: return std::make_unique<KImagingCamera>(width, height);
    case 2: return std::make_unique<CDahengGalaxy>(width, height);
    default: return nullptr;
    }
}

struct Kind
{
    const char *label;
    int type;
    QJsonObject device; // 32 x 24
};

QList<Kind> kinds()
{
    return {{"Galaxy", 2, CameraStandIn::with(galaxyCamera(QStringLiteral("G"), QStringLiteral("S0"), 32, 24),
                                              QStringLiteral("frameRate"), 1000)},
            {"Imaging Source", 1, icCamera(QStringLiteral("DMK"), QStringLiteral("u"), 32, 24)}};
}

bool all(const uchar *begin, const uchar *end, uchar value)
{
    return std::all_of(begin, end, [value](uchar v) { return v == value; });
}

// The indented block that follows a heading of a Markdown file.
QByteArray blockAfter(const QString &file, const QString &heading)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> fileLines = f.readAll().split('\n');
    int i = int(fileLines.indexOf(heading.toUtf8()));
    if (i < 0)
        return {};
    QByteArray block;
    for (++i; i < fileLines.size(); ++i) {
        const QByteArray &line = fileLines.at(i);
        if (line.startsWith("    "))
            block += line.mid(4) + '\n';
        else if (!line.trimmed().isEmpty() && !block.isEmpty())
            break;
    }
    return block;
}

} // namespace

class CameraAdapters : public CameraStandIn::Fixture
{
};

// A buffer of another size than the frame is never written; the size line
// comes once for the run of such grabs.
TEST_F(CameraAdapters, ABufferOfAnotherSizeIsNeverWritten)
{
    for (const Kind &kind : kinds()) {
        SetUp();
        configure({kind.device});
        std::unique_ptr<KCamera> camera = cameraOfType(kind.type, 32, 24);
        ASSERT_EQ(camera->cameraNames().size(), 1) << kind.label;
        const size_t guard = 256;
        for (int bytes : {32 * 23, 32 * 24 + 1, 0}) {
            std::vector<uchar> memory(size_t(bytes) + 2 * guard, 0x5A);
            VarnokTest::MessageCapture capture;
            for (int i = 0; i < 3; ++i)
                camera->grabImage(memory.data() + guard, 0, bytes);
            EXPECT_TRUE(all(memory.data(), memory.data() + memory.size(), 0x5A)) << kind.label << " " << bytes;
            EXPECT_EQ(capture.texts(), QStringList({QStringLiteral("相机图像尺寸不符：32x24，缓冲区%1字节").arg(bytes)}))
                << kind.label << " " << bytes;
        }
        // The right size is written, and the line comes again after it.
        std::vector<uchar> frame(32 * 24, 0);
        EXPECT_TRUE(VarnokTest::waitUntil([&] {
            camera->grabImage(frame.data(), 0, int(frame.size()));
            return frame.front() != 0;
        })) << kind.label;
        VarnokTest::MessageCapture capture;
        camera->grabImage(frame.data(), 0, 7);
        EXPECT_EQ(capture.messages().size(), 1) << kind.label;
    }
}

// The view's rule: every call under one mutex. One thread grabs in a loop
// while another deletes the camera and builds a new one, a hundred times.
TEST_F(CameraAdapters, RebuildingWhileAnotherThreadGrabs)
{
    for (const Kind &kind : kinds()) {
        SetUp();
        configure({kind.device, CameraStandIn::with(kind.device, kind.type == 2 ? QStringLiteral("serialNumber")
                                                                                : QStringLiteral("uniqueName"),
                                                    QStringLiteral("second"))});
        QMutex cameraMutex;
        VarnokTest::MessageCapture capture;
        std::unique_ptr<KCamera> camera = cameraOfType(kind.type, 32, 24);
        std::atomic<bool> stop{false};
        std::atomic<int> grabs{0};
        std::atomic<int> torn{0};
        QThread *grabber = QThread::create([&] {
            std::vector<uchar> frame(32 * 24);
            int index = 0;
            while (!stop.load()) {
                QMutexLocker lock(&cameraMutex);
                if (!camera || camera->cameraNames().isEmpty())
                    continue;
                camera->grabImage(frame.data(), index, int(frame.size()));
                if (!all(frame.data(), frame.data() + frame.size(), frame.front()))
                    ++torn;
                index = 1 - index;
                ++grabs;
            }
        });
        grabber->start();
        for (int i = 0; i < 100; ++i) {
            const int before = grabs.load();
            ASSERT_TRUE(VarnokTest::waitUntil([&] { return grabs.load() > before; })) << kind.label << " " << i;
            QMutexLocker lock(&cameraMutex);
            camera.reset();
            camera = cameraOfType(kind.type, 32, 24);
        }
        const int before = grabs.load();
        EXPECT_TRUE(VarnokTest::waitUntil([&] { return grabs.load() > before; })) << kind.label;
        stop = true;
        grabber->wait();
        delete grabber;
        {
            QMutexLocker lock(&cameraMutex);
            EXPECT_EQ(camera->cameraNames().size(), 2) << kind.label;
            camera.reset();
        }
        EXPECT_EQ(torn.load(), 0) << kind.label;
        EXPECT_TRUE(capture.messages().isEmpty()) << kind.label << capture.texts().join(QLatin1Char('\n')).toStdString();
    }
}

// The example of tools/camsim.md, as the file VARNOK_CAMSIM names: camera
// type 2 finds its Galaxy camera, type 1 its Imaging Source camera, and
// both deliver the counter's frames.
TEST_F(CameraAdapters, TheDocumentedExampleGivesBothTheirCameras)
{
    const QByteArray example =
        blockAfter(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/camsim.md"), QStringLiteral("### Galaxy and Imaging Source example"));
    ASSERT_FALSE(example.isEmpty());
    const QString path = VarnokTest::writeFile(QStringLiteral("example/camsim.json"), example);
    qputenv("VARNOK_CAMSIM", path.toUtf8());
    ASSERT_EQ(engine()->configurationError(), QString());

    struct Case
    {
        int type;
        QStringList names;
    };
    const QList<Case> cases = {
        {2, {QStringLiteral("CamSim-Galaxy-640")}},
        {1, {QStringLiteral("CS-IC-0001")}},
        {0, {}}, // the example has no MVS camera
    };
    for (const Case &c : cases) {
        std::unique_ptr<KCamera> camera = cameraOfType(c.type, 640, 480);
        EXPECT_EQ(camera->cameraNames(), c.names) << c.type;
        if (c.names.isEmpty())
            continue;
        std::vector<uchar> frame(640 * 480, 0);
        EXPECT_TRUE(VarnokTest::waitUntil([&] {
            camera->grabImage(frame.data(), 0, int(frame.size()));
            return frame.front() != 0;
        })) << c.type;
    }
    EXPECT_EQ(cameraOfType(3, 640, 480), nullptr);
}
