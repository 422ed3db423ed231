// The Galaxy camera over the camera stand-in: the settings it sends to every
// open camera, the open steps per device and their failures, the destructor's
// order, whole frames from the acquisition thread, and pictures of another
// size than the adapter's, which are dropped.

#include "CameraStandIn.h"
#include "vision/CDahengGalaxy.h"

#include <QImage>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <vector>

using CameraStandIn::configure;
using CameraStandIn::galaxyCamera;
using CameraStandIn::logCaptures;
using CameraStandIn::logLines;
using CameraStandIn::with;

namespace {

// The handles the adapter opened, in order.
QStringList openedHandles()
{
    return logCaptures(QStringLiteral("^IGXFactory::OpenDeviceBySN\\((g\\d+),"));
}

// Lists compared as text, so a failure shows them.
std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

bool uniform(const std::vector<uchar> &buffer)
{
    return std::all_of(buffer.begin(), buffer.end(), [&](uchar b) { return b == buffer.front(); });
}

// The lines of one handle (its stream's too), without the prefix of the class.
QStringList callsOf(const QString &handle)
{
    QStringList calls;
    const QRegularExpression re(QStringLiteral("^\\w+::(\\w+)\\(%1(\\.s0)?(,|\\))").arg(handle));
    for (const QString &line : CamSimEngine::instance()->callLog()) {
        if (re.match(line).hasMatch())
            calls << line;
    }
    return calls;
}

} // namespace

class GalaxyCamera : public CameraStandIn::Fixture
{
};

TEST_F(GalaxyCamera, SettingsAreComputedOnceAndSentToEveryOpenCamera)
{
    struct Case
    {
        const char *label;
        std::function<void(KCamera &)> apply;
        QString call; // "%1" the handle
    };
    const QList<Case> cases = {
        {"brightness 50", [](KCamera &c) { c.setBrightness(50); }, QStringLiteral("IImageProcessConfig::SetBrightness(%1,0)")},
        {"brightness 0", [](KCamera &c) { c.setBrightness(0); }, QStringLiteral("IImageProcessConfig::SetBrightness(%1,-150)")},
        {"brightness 100", [](KCamera &c) { c.setBrightness(100); }, QStringLiteral("IImageProcessConfig::SetBrightness(%1,150)")},
        {"brightness -3", [](KCamera &c) { c.setBrightness(-3); }, QStringLiteral("IImageProcessConfig::SetBrightness(%1,-150)")},
        {"contrast 10", [](KCamera &c) { c.setContrast(10); }, QStringLiteral("IImageProcessConfig::SetContrast(%1,-35)")},
        {"contrast 0", [](KCamera &c) { c.setContrast(0); }, QStringLiteral("IImageProcessConfig::SetContrast(%1,-50)")},
        {"contrast 100", [](KCamera &c) { c.setContrast(100); }, QStringLiteral("IImageProcessConfig::SetContrast(%1,100)")},
        {"contrast 1", [](KCamera &c) { c.setContrast(1); }, QStringLiteral("IImageProcessConfig::SetContrast(%1,-48)")},
        {"exposure 0", [](KCamera &c) { c.setExposure(0); }, QStringLiteral("IFloatFeature::SetValue(%1,ExposureTime,288)")},
        {"exposure 1", [](KCamera &c) { c.setExposure(1); }, QStringLiteral("IFloatFeature::SetValue(%1,ExposureTime,500000)")},
        {"exposure 3", [](KCamera &c) { c.setExposure(3); }, QStringLiteral("IFloatFeature::SetValue(%1,ExposureTime,1000000)")},
        {"gain -5", [](KCamera &c) { c.setGain(-5); }, QStringLiteral("IFloatFeature::SetValue(%1,Gain,0)")},
        {"gain 100", [](KCamera &c) { c.setGain(100); }, QStringLiteral("IFloatFeature::SetValue(%1,Gain,63)")},
        {"gamma 0.5", [](KCamera &c) { c.setGamma(0.5); }, QStringLiteral("IImageProcessConfig::SetGamma(%1,0.1)")},
        {"gamma 22", [](KCamera &c) { c.setGamma(22); }, QStringLiteral("IImageProcessConfig::SetGamma(%1,2.2)")},
    };
    configure({galaxyCamera(QStringLiteral("A"), QStringLiteral("S1")), galaxyCamera(QStringLiteral("B"), QStringLiteral("S2"))});
    CDahengGalaxy adapter(320, 240);
    const QStringList handles = openedHandles();
    ASSERT_EQ(handles.size(), 2);
    for (const Case &c : cases) {
        engine()->clearCallLog();
        VarnokTest::MessageCapture capture;
        c.apply(adapter);
        EXPECT_EQ(engine()->callLog(), QStringList({c.call.arg(handles.at(0)), c.call.arg(handles.at(1))})) << c.label;
        EXPECT_TRUE(capture.messages().isEmpty()) << c.label;
    }
    EXPECT_EQ(engine()->feature(0, QStringLiteral("Gain")), 63);
    EXPECT_EQ(engine()->feature(1, QStringLiteral("ExposureTime")), 1000000);

    // A setting that fails on one camera is logged with the SDK's text and
    // changes nothing there; the other camera takes it.
    engine()->addFault(1, CamSimFault::throwOn(QStringLiteral("Gain"), 1));
    VarnokTest::MessageCapture capture;
    adapter.setGain(50);
    EXPECT_EQ(capture.texts(), QStringList({QStringLiteral("CDahengGalaxy::setGain: feature Gain failed")}));
    EXPECT_EQ(capture.messages().at(0).type, QtInfoMsg);
    EXPECT_EQ(engine()->feature(0, QStringLiteral("Gain")), 31.5);
    EXPECT_EQ(engine()->feature(1, QStringLiteral("Gain")), 63);
}

// The settings of the image processing reach the frames: a grey 100 scene
// with brightness 30 (setBrightness 60) arrives as 130.
TEST_F(GalaxyCamera, TheImageProcessingShapesTheFrames)
{
    configure({galaxyCamera(QStringLiteral("A"), QStringLiteral("S1"), 64, 48)});
    engine()->setFrameProvider(0, [](quint64) {
        QImage image(64, 48, QImage::Format_Grayscale8);
        image.fill(100u);
        return image;
    });
    CDahengGalaxy adapter(64, 48);
    std::vector<uchar> frame(64 * 48);
    auto reads = [&](uchar value) {
        return VarnokTest::waitUntil([&] {
            adapter.grabImage(frame.data(), 0, int(frame.size()));
            return uniform(frame) && frame.front() == value;
        });
    };
    EXPECT_TRUE(reads(100));
    adapter.setBrightness(60);
    EXPECT_TRUE(reads(130));
    adapter.setContrast(100); // 100: (v - 128) * 2 + 128, then + 30
    EXPECT_TRUE(reads(102));
}

TEST_F(GalaxyCamera, FiveDevicesGiveFourNamesAndFourOpenSlots)
{
    QJsonArray devices;
    for (int i = 0; i < 5; ++i)
        devices.append(galaxyCamera(QStringLiteral("相机%1").arg(i), QStringLiteral("S%1").arg(i), 32, 24));
    configure(devices);
    CDahengGalaxy adapter(32, 24);
    EXPECT_EQ(adapter.cameraNames(), QStringList({QStringLiteral("相机0"), QStringLiteral("相机1"),
                                                  QStringLiteral("相机2"), QStringLiteral("相机3")}));
    EXPECT_EQ(logCaptures(QStringLiteral("^IGXFactory::OpenDeviceBySN\\(g\\d+,(\\w+),4\\)$")),
              QStringList({QStringLiteral("S0"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    EXPECT_EQ(logCaptures(QStringLiteral("^ICommandFeature::Execute\\((g\\d+),AcquisitionStart\\)$")), openedHandles());
    for (int i = 0; i < 4; ++i) {
        std::vector<uchar> frame(32 * 24, 0);
        EXPECT_TRUE(VarnokTest::waitUntil([&] {
            adapter.grabImage(frame.data(), i, int(frame.size()));
            return frame.front() != 0;
        })) << i;
    }
}

// The steps of an open, device by device: a GigE camera in full; a camera
// without stream listed, closed, its grabs the black buffer without any SDK
// call; a USB3 camera gets no packet size, nor a GigE camera that does not
// implement it; a stream without buffer handling opens all the same.
TEST_F(GalaxyCamera, OpensEachDeviceByItsSteps)
{
    configure({with(galaxyCamera(QStringLiteral("gige"), QStringLiteral("S0")), QStringLiteral("packetSize"), 9000),
               with(galaxyCamera(QStringLiteral("nostream"), QStringLiteral("S1")), QStringLiteral("stream"), false),
               with(with(galaxyCamera(QStringLiteral("usb3"), QStringLiteral("S2")), QStringLiteral("deviceClass"), 3),
                    QStringLiteral("unimplemented"), QJsonArray({QStringLiteral("StreamBufferHandlingMode")})),
               with(galaxyCamera(QStringLiteral("nopacket"), QStringLiteral("S3")), QStringLiteral("unimplemented"),
                    QJsonArray({QStringLiteral("GevSCPSPacketSize")}))});
    VarnokTest::MessageCapture capture;
    auto adapter = std::make_unique<CDahengGalaxy>(320, 240);
    EXPECT_EQ(adapter->cameraNames(), QStringList({QStringLiteral("gige"), QStringLiteral("nostream"),
                                                   QStringLiteral("usb3"), QStringLiteral("nopacket")}));
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.texts().join(QLatin1Char('\n')).toStdString();
    const QStringList h = openedHandles();
    ASSERT_EQ(h.size(), 4);
    const QString s = h.at(0) + QStringLiteral(".s0");
    EXPECT_EQ(lines(callsOf(h.at(0))),
              lines({QStringLiteral("IGXFactory::OpenDeviceBySN(%1,S0,4)").arg(h.at(0)),
                           QStringLiteral("IGXDevice::GetRemoteFeatureControl(%1)").arg(h.at(0)),
                           QStringLiteral("IGXDevice::CreateImageProcessConfig(%1)").arg(h.at(0)),
                           QStringLiteral("IImageProcessConfig::SetShift(%1,0)").arg(h.at(0)),
                           QStringLiteral("IEnumFeature::SetValue(%1,AcquisitionMode,Continuous)").arg(h.at(0)),
                           QStringLiteral("IEnumFeature::SetValue(%1,TriggerMode,Off)").arg(h.at(0)),
                           QStringLiteral("IGXDevice::GetStreamCount(%1)").arg(h.at(0)),
                           QStringLiteral("IGXDevice::OpenStream(%1,0)").arg(h.at(0)),
                           QStringLiteral("IGXStream::GetFeatureControl(%1)").arg(s),
                           QStringLiteral("IGXFeatureControl::IsImplemented(%1,GevSCPSPacketSize)").arg(h.at(0)),
                           QStringLiteral("IGXStream::GetOptimalPacketSize(%1)").arg(s),
                           QStringLiteral("IIntFeature::SetValue(%1,GevSCPSPacketSize,9000)").arg(h.at(0)),
                           QStringLiteral("IEnumFeature::SetValue(%1,StreamBufferHandlingMode,OldestFirst)").arg(s),
                           QStringLiteral("IGXStream::RegisterCaptureCallback(%1)").arg(s),
                           QStringLiteral("IGXStream::StartGrab(%1)").arg(s),
                           QStringLiteral("ICommandFeature::Execute(%1,AcquisitionStart)").arg(h.at(0))}));
    EXPECT_EQ(engine()->feature(0, QStringLiteral("GevSCPSPacketSize")), 9000);

    const QStringList noStream = callsOf(h.at(1));
    EXPECT_EQ(noStream.last(), QStringLiteral("IGXDevice::GetStreamCount(%1)").arg(h.at(1)));
    const QStringList usb3 = callsOf(h.at(2));
    EXPECT_FALSE(usb3.join(QLatin1Char('\n')).contains(QLatin1String("GevSCPSPacketSize")));
    EXPECT_FALSE(usb3.join(QLatin1Char('\n')).contains(QLatin1String("StreamBufferHandlingMode")));
    EXPECT_EQ(usb3.last(), QStringLiteral("ICommandFeature::Execute(%1,AcquisitionStart)").arg(h.at(2)));
    const QStringList noPacket = callsOf(h.at(3));
    EXPECT_TRUE(noPacket.contains(QStringLiteral("IGXFeatureControl::IsImplemented(%1,GevSCPSPacketSize)").arg(h.at(3))));
    EXPECT_FALSE(noPacket.contains(QStringLiteral("IGXStream::GetOptimalPacketSize(%1.s0)").arg(h.at(3))));
    EXPECT_EQ(noPacket.last(), QStringLiteral("ICommandFeature::Execute(%1,AcquisitionStart)").arg(h.at(3)));

    // The camera without stream: black, and nothing asked of the SDK.
    engine()->clearCallLog();
    std::vector<uchar> frame(320 * 240, 0xAB);
    adapter->grabImage(frame.data(), 1, int(frame.size()));
    EXPECT_TRUE(engine()->callLog().isEmpty());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0; }));
    // Settings skip it.
    adapter->setGain(10);
    EXPECT_EQ(logCaptures(QStringLiteral("^IFloatFeature::SetValue\\((g\\d+),Gain")),
              QStringList({h.at(0), h.at(2), h.at(3)}));

    // The destructor, slot by slot in order, then the factory.
    engine()->clearCallLog();
    adapter.reset();
    QStringList expected;
    for (int i : {0, 2, 3}) {
        expected << QStringLiteral("ICommandFeature::Execute(%1,AcquisitionStop)").arg(h.at(i))
                 << QStringLiteral("IGXStream::StopGrab(%1.s0)").arg(h.at(i))
                 << QStringLiteral("IGXStream::UnregisterCaptureCallback(%1.s0)").arg(h.at(i))
                 << QStringLiteral("IGXStream::Close(%1.s0)").arg(h.at(i))
                 << QStringLiteral("IGXDevice::Close(%1)").arg(h.at(i));
    }
    expected << QStringLiteral("IGXFactory::Uninit()");
    EXPECT_EQ(lines(engine()->callLog()), lines(expected));
    // Every device is free again: a new adapter opens all four.
    engine()->clearCallLog();
    CDahengGalaxy again(320, 240);
    EXPECT_EQ(openedHandles().size(), 4);
}

// An SDK error in an open leaves that slot closed with one log line, and
// the open of the others goes on; a device lost from the start is not listed.
TEST_F(GalaxyCamera, AFailingOpenStepLeavesOnlyItsSlotClosed)
{
    struct Case
    {
        const char *label;
        CamSimFault fault;
        QString line;
    };
    const QList<Case> cases = {
        {"trigger mode", CamSimFault::throwOn(QStringLiteral("TriggerMode"), 1),
         QStringLiteral("CDahengGalaxy::openDevice: feature TriggerMode failed")},
        {"acquisition start", CamSimFault::throwOn(QStringLiteral("AcquisitionStart"), 1),
         QStringLiteral("CDahengGalaxy::openDevice: feature AcquisitionStart failed")},
        {"stream", CamSimFault::noStream(1), QStringLiteral("CDahengGalaxy::openDevice: stream 0 of device %1 did not open")},
    };
    for (const Case &c : cases) {
        SetUp();
        configure({galaxyCamera(QStringLiteral("A"), QStringLiteral("S0"), 32, 24),
                   galaxyCamera(QStringLiteral("B"), QStringLiteral("S1"), 32, 24),
                   galaxyCamera(QStringLiteral("C"), QStringLiteral("S2"), 32, 24)});
        engine()->addFault(1, c.fault);
        VarnokTest::MessageCapture capture;
        auto adapter = std::make_unique<CDahengGalaxy>(32, 24);
        const QStringList h = openedHandles();
        ASSERT_EQ(h.size(), 3) << c.label;
        EXPECT_EQ(adapter->cameraNames().size(), 3) << c.label;
        EXPECT_EQ(capture.texts(), QStringList({QString(c.line).replace(QStringLiteral("%1"), h.at(1))})) << c.label;
        EXPECT_EQ(logCaptures(QStringLiteral("^ICommandFeature::Execute\\((g\\d+),AcquisitionStart\\)$")).count(h.at(1)),
                  c.fault.feature == QLatin1String("AcquisitionStart") ? 1 : 0)
            << c.label;
        // The failed slot let its device go; the others deliver.
        EXPECT_TRUE(callsOf(h.at(1)).contains(QStringLiteral("IGXDevice::Close(%1)").arg(h.at(1)))) << c.label;
        std::vector<uchar> frame(32 * 24, 0xAB);
        adapter->grabImage(frame.data(), 1, int(frame.size()));
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0; })) << c.label;
        for (int i : {0, 2}) {
            EXPECT_TRUE(VarnokTest::waitUntil([&] {
                adapter->grabImage(frame.data(), i, int(frame.size()));
                return frame.front() != 0;
            })) << c.label << " " << i;
        }
        engine()->clearCallLog();
        adapter.reset();
        EXPECT_FALSE(engine()->callLog().join(QLatin1Char('\n')).contains(h.at(1))) << c.label;
    }
}

// Frames come at 1000 a second while the grabs read: every grab holds one
// frame number in every byte.
TEST_F(GalaxyCamera, GrabsNeverMixTwoFrames)
{
    configure({with(galaxyCamera(QStringLiteral("A"), QStringLiteral("S0"), 320, 240), QStringLiteral("frameRate"), 1000)});
    CDahengGalaxy adapter(320, 240);
    std::vector<uchar> frame(320 * 240, 0);
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        adapter.grabImage(frame.data(), 0, int(frame.size()));
        return frame.front() != 0;
    }));
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        adapter.grabImage(frame.data(), 0, int(frame.size()));
        ASSERT_TRUE(uniform(frame)) << "grab " << i;
        seen.insert(frame.front());
    }
    EXPECT_GT(seen.size(), 1u);
}

// A camera set to another resolution than the adapter's: its pictures are
// dropped, the buffer stays black, nothing is read past a picture.
TEST_F(GalaxyCamera, PicturesOfAnotherSizeAreDropped)
{
    configure({galaxyCamera(QStringLiteral("small"), QStringLiteral("S0"), 640, 480)});
    std::atomic<int> served{0};
    engine()->setFrameProvider(0, [&](quint64) {
        ++served;
        QImage image(640, 480, QImage::Format_Grayscale8);
        image.fill(200u);
        return image;
    });
    CDahengGalaxy adapter(1280, 960);
    ASSERT_EQ(adapter.cameraNames().size(), 1);
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return served.load() >= 5; }));
    std::vector<uchar> frame(1280 * 960, 0xAB);
    adapter.grabImage(frame.data(), 0, int(frame.size()));
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0; }));
}

// A camera lost while acquiring stops delivering: grabs keep its last frame,
// the other camera goes on, and the destructor logs what the lost one
// refused and still stops its callback before the buffer goes.
TEST_F(GalaxyCamera, ALostCameraKeepsItsLastFrame)
{
    configure({galaxyCamera(QStringLiteral("A"), QStringLiteral("S0"), 32, 24),
               galaxyCamera(QStringLiteral("B"), QStringLiteral("S1"), 32, 24)});
    auto adapter = std::make_unique<CDahengGalaxy>(32, 24);
    std::vector<uchar> frame(32 * 24, 0);
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        adapter->grabImage(frame.data(), 0, int(frame.size()));
        return frame.front() != 0;
    }));
    engine()->addFault(0, CamSimFault::lost());
    // Let a frame that was under way land, then the buffer stays.
    std::vector<uchar> last(frame.size());
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        adapter->grabImage(last.data(), 0, int(last.size()));
        QThread::msleep(50);
        adapter->grabImage(frame.data(), 0, int(frame.size()));
        return frame == last;
    }));
    QThread::msleep(100);
    adapter->grabImage(frame.data(), 0, int(frame.size()));
    EXPECT_EQ(frame, last);
    std::vector<uchar> other(frame.size(), 0);
    adapter->grabImage(other.data(), 1, int(other.size()));
    const uchar before = other.front();
    EXPECT_TRUE(VarnokTest::waitUntil([&] {
        adapter->grabImage(other.data(), 1, int(other.size()));
        return other.front() != before;
    }));

    VarnokTest::MessageCapture capture;
    adapter.reset();
    EXPECT_FALSE(capture.messages().isEmpty());
    for (const QString &line : capture.texts())
        EXPECT_TRUE(line.startsWith(QLatin1String("CDahengGalaxy::~CDahengGalaxy: "))) << line.toStdString();
}
