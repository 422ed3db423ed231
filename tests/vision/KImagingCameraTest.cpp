// The Imaging Source camera over the camera stand-in: the listing into the
// process-wide slots, the format and sink chosen per camera, the frames in
// grey from monochrome and colour sinks, a failed snap, the slots reused or
// refused by the next adapter, and what the settings do. Each test runs in a
// process of its own, so the slots start fresh.

#include "CameraStandIn.h"
#include "vision/KImagingCamera.h"

#include <QImage>

#include <cstring>
#include <memory>
#include <vector>

using CameraStandIn::configure;
using CameraStandIn::icCamera;
using CameraStandIn::logCaptures;
using CameraStandIn::with;

namespace {

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

// The grabber that opened each name, from the call log.
QMap<QString, QString> grabbersByName()
{
    return CameraStandIn::handlesBy(QStringLiteral("^Grabber::openDevByUniqueName\\((i\\d+),(.*)\\)$"));
}

QStringList grabberCalls(const QString &grabber, const QString &call)
{
    return logCaptures(QStringLiteral("^Grabber::%1\\(%2,?(.*)\\)$").arg(call, grabber));
}

// A scene of rows of one grey value each.
QImage rows(int width, const QList<int> &values)
{
    QImage image(width, values.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < values.size(); ++y)
        std::memset(image.scanLine(y), values.at(y), size_t(width));
    return image;
}

} // namespace

class ImagingCamera : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0.001); // a 3000 ms time-out waits 3 ms
    }
};

// Four of five devices listed; the format and sink each wants by its
// friendly name; a device without unique name listed empty and opened by its
// friendly name.
TEST_F(ImagingCamera, ListsFourDevicesAndOpensEachInItsFormat)
{
    configure({icCamera(QStringLiteral("DMK 33GX"), QStringLiteral("u0"), 1280, 960),
               icCamera(QStringLiteral("DFK 33GX"), QStringLiteral("u1"), 1280, 960),
               icCamera(QStringLiteral("dmk lower"), QStringLiteral("u2"), 1280, 960),
               icCamera(QStringLiteral("DMK 无名"), QString(), 1280, 960),
               icCamera(QStringLiteral("fifth"), QStringLiteral("u4"), 1280, 960)});
    VarnokTest::MessageCapture capture;
    KImagingCamera adapter(1280, 960);
    EXPECT_EQ(adapter.cameraNames(),
              QStringList({QStringLiteral("u0"), QStringLiteral("u1"), QStringLiteral("u2"), QString()}));
    for (int i : {1, 2, 3})
        EXPECT_TRUE(adapter.openDevice(i, 1280, 960)) << i;
    EXPECT_FALSE(adapter.openDevice(4, 1280, 960));
    EXPECT_TRUE(capture.messages().isEmpty()) << lines(capture.texts());

    struct Case
    {
        QString openedBy;
        QString format;
        QString sinkType;
    };
    const QList<Case> cases = {
        {QStringLiteral("u0"), QStringLiteral("Y800 (1280x960)"), QStringLiteral("Y800")},
        {QStringLiteral("u1"), QStringLiteral("RGB24 (1280x960)"), QStringLiteral("RGB24")},
        {QStringLiteral("u2"), QStringLiteral("RGB24 (1280x960)"), QStringLiteral("RGB24")},
        {QStringLiteral("DMK 无名"), QStringLiteral("Y800 (1280x960)"), QStringLiteral("Y800")},
    };
    const QMap<QString, QString> grabbers = grabbersByName();
    const QStringList sinks = logCaptures(QStringLiteral("^FrameHandlerSink::create\\(k\\d+,(\\w+),1\\)$"));
    ASSERT_EQ(sinks.size(), 4);
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        const QString g = grabbers.value(c.openedBy);
        ASSERT_FALSE(g.isEmpty()) << c.openedBy.toStdString();
        EXPECT_EQ(grabberCalls(g, QStringLiteral("setVideoFormat")), QStringList({c.format})) << i;
        EXPECT_EQ(grabberCalls(g, QStringLiteral("setFPS")), QStringList({QStringLiteral("10")})) << i;
        EXPECT_EQ(grabberCalls(g, QStringLiteral("startLive")), QStringList({QStringLiteral("0")})) << i;
        EXPECT_EQ(sinks.at(i), c.sinkType) << i;
    }
    EXPECT_EQ(logCaptures(QStringLiteral("^FrameHandlerSink::setSnapMode\\(k\\d+,(\\d)\\)$")),
              QStringList({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(grabbers.size(), 4);
}

TEST_F(ImagingCamera, ListingFailuresAreLogged)
{
    struct Case
    {
        const char *label;
        std::function<void()> prepare;
        QString line;
    };
    const QList<Case> cases = {
        {"no library", [] { qunsetenv("VARNOK_CAMSIM"); }, QStringLiteral("初始化ImagingCamera驱动库失败！")},
        {"a configuration that does not read",
         [] { qputenv("VARNOK_CAMSIM", VarnokTest::writeFile(QStringLiteral("bad.json"), "{").toUtf8()); },
         QStringLiteral("初始化ImagingCamera驱动库失败！")},
        {"no device", [] { configure({}); }, QStringLiteral("没有找到相机！")},
        {"devices of another SDK only",
         [] { configure({CameraStandIn::camera(QStringLiteral("m"), QStringLiteral("1"))}); },
         QStringLiteral("没有找到相机！")},
    };
    for (const Case &c : cases) {
        SetUp();
        c.prepare();
        VarnokTest::MessageCapture capture;
        KImagingCamera adapter(1280, 960);
        EXPECT_TRUE(adapter.cameraNames().isEmpty()) << c.label;
        // The construction lists, and its open lists once more (a file that
        // does not read adds the stand-in's own warning).
        QStringList info;
        for (const VarnokTest::LoggedMessage &m : capture.messages()) {
            if (m.type == QtInfoMsg)
                info << m.text;
        }
        EXPECT_EQ(lines(info), lines({c.line, c.line})) << c.label;
        std::vector<uchar> frame(1280 * 960, 0xAB);
        adapter.grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; })) << c.label;
    }
}

// Grey frames come bottom-up and are turned over; colour frames keep their
// rows and give the third byte of each pixel.
TEST_F(ImagingCamera, FramesArriveTopDownInGrey)
{
    struct Case
    {
        const char *label;
        QJsonObject device;
    };
    const QList<Case> cases = {
        {"monochrome", icCamera(QStringLiteral("DMK mono"), QStringLiteral("m"), 4, 2)},
        {"colour", with(icCamera(QStringLiteral("DFK colour"), QStringLiteral("c"), 4, 2), QStringLiteral("colour"), true)},
    };
    configure({cases.at(0).device, cases.at(1).device});
    for (int device : {0, 1})
        engine()->setFrameProvider(device, [](quint64) { return rows(4, {10, 200}); });
    KImagingCamera adapter(4, 2);
    ASSERT_TRUE(adapter.openDevice(1, 4, 2));
    for (int i = 0; i < cases.size(); ++i) {
        std::vector<uchar> frame(8, 0xAB);
        adapter.grabImage(frame.data(), i, 8);
        EXPECT_EQ(frame, std::vector<uchar>({10, 10, 10, 10, 200, 200, 200, 200})) << cases.at(i).label;
    }
}

// A snap that times out or a device that is lost: the error is logged once,
// the grab copies the frame acquired before, and the slot writes nothing
// until the next adapter opens it again.
TEST_F(ImagingCamera, AFailedSnapStopsTheSlotUntilTheNextAdapter)
{
    struct Case
    {
        const char *label;
        CamSimFault fault;
        QString line;
    };
    const QList<Case> cases = {
        {"time-out", CamSimFault::timeout(1),
         QStringLiteral("取图出错：[Timeout elapsed while waiting for the image (3000 ms)]")},
        {"snap error", CamSimFault::snapError(QStringLiteral("Device busy"), 1), QStringLiteral("取图出错：[Device busy]")},
        {"lost", CamSimFault::lost(), QStringLiteral("取图出错：[The video capture device has been lost]")},
    };
    configure({icCamera(QStringLiteral("DMK a"), QStringLiteral("a"), 32, 24)});
    std::atomic<int> scene{0};
    engine()->setFrameProvider(0, [&](quint64) {
        QImage image(32, 24, QImage::Format_Grayscale8);
        image.fill(uint(scene.load()));
        return image;
    });
    for (const Case &c : cases) {
        engine()->clearFaults();
        auto adapter = std::make_unique<KImagingCamera>(32, 24);
        std::vector<uchar> frame(32 * 24, 0);
        scene = 77;
        adapter->grabImage(frame.data(), 0, int(frame.size()));
        ASSERT_EQ(frame.front(), 77) << c.label;

        scene = 99;
        engine()->addFault(0, c.fault);
        VarnokTest::MessageCapture capture;
        std::fill(frame.begin(), frame.end(), 0xAB);
        adapter->grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_EQ(lines(capture.texts()), lines({c.line})) << c.label;
        EXPECT_EQ(capture.messages().value(0).type, QtInfoMsg) << c.label;
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 77; })) << c.label;

        engine()->clearCallLog();
        std::fill(frame.begin(), frame.end(), 0xAB);
        for (int i = 0; i < 3; ++i)
            adapter->grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_TRUE(engine()->callLog().isEmpty()) << c.label;
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; })) << c.label;
        EXPECT_EQ(capture.messages().size(), 1) << c.label;

        // The next adapter starts the slot again, once the device is back.
        engine()->clearFaults();
        adapter.reset();
        adapter = std::make_unique<KImagingCamera>(32, 24);
        adapter->grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_EQ(frame.front(), 99) << c.label;
    }
}

// The slots outlast the adapter: the next one of the same size takes the
// live slot as it is; one of a size the device has no format for logs the
// missing match and writes nothing, whether its frame is smaller or larger
// than the slot's.
TEST_F(ImagingCamera, TheNextAdapterReusesOrRefusesTheLiveSlot)
{
    configure({with(icCamera(QStringLiteral("DFK a"), QStringLiteral("a"), 1280, 960), QStringLiteral("videoFormats"),
                    QJsonArray({QStringLiteral("RGB24 (1280x960)"), QStringLiteral("RGB24 (320x240)")}))});
    {
        KImagingCamera first(1280, 960);
        ASSERT_EQ(first.cameraNames().size(), 1);
    }
    engine()->clearCallLog();
    {
        KImagingCamera same(1280, 960);
        const QStringList log = engine()->callLog();
        EXPECT_FALSE(lines(log).find("setVideoFormat") != std::string::npos) << lines(log);
        EXPECT_FALSE(lines(log).find("startLive") != std::string::npos) << lines(log);
        std::vector<uchar> frame(1280 * 960, 0);
        same.grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_NE(frame.front(), 0);
    }
    // Smaller, then larger than the live slot (which has gone to 320 x 240).
    struct Case
    {
        int width;
        int height;
        QString line;
    };
    const QList<Case> cases = {
        {640, 480, QStringLiteral("[ICLIB_OPEN]相机[a]没有匹配[RGB24 (640x480)]的视频格式！")},
        {320, 240, QString()},
        {1280, 480, QStringLiteral("[ICLIB_OPEN]相机[a]没有匹配[RGB24 (1280x480)]的视频格式！")},
    };
    for (const Case &c : cases) {
        VarnokTest::MessageCapture capture;
        KImagingCamera adapter(c.width, c.height);
        EXPECT_EQ(lines(capture.texts()), lines(c.line.isEmpty() ? QStringList() : QStringList({c.line}))) << c.width;
        const size_t guard = 4096;
        const size_t bytes = size_t(c.width) * size_t(c.height);
        std::vector<uchar> memory(bytes + 2 * guard, 0x5A);
        adapter.grabImage(memory.data() + guard, 0, int(bytes));
        const bool written = memory.at(guard) != 0x5A;
        EXPECT_EQ(written, c.line.isEmpty()) << c.width;
        EXPECT_TRUE(std::all_of(memory.end() - long(guard), memory.end(), [](uchar v) { return v == 0x5A; })) << c.width;
    }
}

TEST_F(ImagingCamera, OpenFailuresAreLoggedAndLeaveTheSlotDark)
{
    struct Case
    {
        const char *label;
        QJsonObject device;
        std::function<void()> prepare;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"a format the device cannot deliver",
         with(icCamera(QStringLiteral("DMK"), QStringLiteral("d"), 640, 480), QStringLiteral("videoFormats"),
              QJsonArray({QStringLiteral("Y800 (1280x960)")})),
         [] {},
         {QStringLiteral("[ICLIB_OPEN]设置相机[d]的视频格式为[Y800 (1280x960)]失败！"),
          QStringLiteral("[ICLIB_OPEN]相机[d]没有匹配[Y800 (1280x960)]的视频格式！")}},
        {"a device open elsewhere", icCamera(QStringLiteral("DMK"), QStringLiteral("d"), 1280, 960),
         [] {
             static DShowLib::Grabber other;
             ASSERT_TRUE(other.openDevByUniqueName("d"));
         },
         {QStringLiteral("打开相机[d]失败！")}},
    };
    for (const Case &c : cases) {
        SetUp();
        configure({c.device});
        c.prepare();
        VarnokTest::MessageCapture capture;
        KImagingCamera adapter(1280, 960);
        EXPECT_EQ(lines(capture.texts()), lines(c.lines)) << c.label;
        std::vector<uchar> frame(1280 * 960, 0xAB);
        adapter.grabImage(frame.data(), 0, int(frame.size()));
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; })) << c.label;
    }
}

TEST_F(ImagingCamera, SettingsOnlyLogAndIndexesOutsideTheSlotsDoNothing)
{
    configure({icCamera(QStringLiteral("DMK a"), QStringLiteral("a"), 32, 24),
               icCamera(QStringLiteral("DMK b"), QStringLiteral("b"), 32, 24)});
    KImagingCamera adapter(32, 24);
    engine()->clearCallLog();
    VarnokTest::MessageCapture capture;
    adapter.setExposure(0.5);
    adapter.setGain(3);
    adapter.setGamma(1.5);
    adapter.setContrast(-2);
    adapter.setBrightness(40);
    EXPECT_EQ(lines(capture.texts()),
              lines({QStringLiteral("KImagingCamera::setExposure 0.5"), QStringLiteral("KImagingCamera::setGain 3"),
                     QStringLiteral("KImagingCamera::setGamma 1.5"), QStringLiteral("KImagingCamera::setContrast -2"),
                     QStringLiteral("KImagingCamera::setBrightness 40")}));
    EXPECT_TRUE(engine()->callLog().isEmpty());

    capture.clear();
    std::vector<uchar> frame(32 * 24, 0xAB);
    for (int index : {-1, 4, 1}) { // camera 1 is listed but was never opened
        adapter.grabImage(frame.data(), index, int(frame.size()));
        double width = -7;
        double height = -7;
        adapter.getImageSize(width, height, index);
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
    }
    EXPECT_FALSE(adapter.openDevice(4, 32, 24));
    EXPECT_FALSE(adapter.openDevice(-1, 32, 24));
    EXPECT_TRUE(engine()->callLog().isEmpty());
    EXPECT_TRUE(capture.messages().isEmpty());
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; }));

    // A listed count of two: index 2 is out of range.
    EXPECT_FALSE(adapter.openDevice(2, 32, 24));
    EXPECT_EQ(lines(capture.texts()), lines({QStringLiteral("[ICLIB_OPEN]相机索引[2]超出范围[0-1]！")}));
}

// Names longer than their fields are cut there, on a character boundary.
TEST_F(ImagingCamera, LongNamesAreCutToTheirFields)
{
    const QString name = QStringLiteral("DMK ") + QString(200, QChar(0x76F8)); // 3 bytes each in UTF-8
    configure({icCamera(name, QString(), 32, 24)});
    KImagingCamera adapter(32, 24);
    EXPECT_EQ(adapter.cameraNames(), QStringList({QString()}));
    // Opened by the friendly name as its field holds it: 4 + 83 characters.
    EXPECT_EQ(logCaptures(QStringLiteral("^Grabber::openDevByUniqueName\\(i\\d+,(.*)\\)$")),
              QStringList({name.left(4 + 83)}));
}
