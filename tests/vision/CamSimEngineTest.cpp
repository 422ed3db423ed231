// The camera stand-in itself: its MVS layer as an SDK user calls it, its
// picture sources, configurations that do not read, and the program camsim
// as a user runs it.

#include "CameraStandIn.h"
#include "tools/camsim/mvs/CamSimMvs.h"
#include "vision/KAdapterHik.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QProcess>

#include <cmath>
#include <cstring>
#include <vector>

using CameraStandIn::camera;
using CameraStandIn::configure;
using CameraStandIn::with;

namespace {

// The layer's entry points, as a program loads them.
struct MvsLayer
{
    // The checks are EXPECT because gtest's ASSERT returns from the enclosing function and cannot
    // be used in a constructor.
    MvsLayer() : library(QStringLiteral(CAMSIM_MVS_LIBRARY_PATH))
    {
        EXPECT_TRUE(library.load()) << library.errorString().toStdString();
        resolve("MV_CC_EnumDevices", enumDevices);
        resolve("MV_CC_CreateHandleWithoutLog", createHandle);
        resolve("MV_CC_DestroyHandle", destroyHandle);
        resolve("MV_CC_OpenDevice", openDevice);
        resolve("MV_CC_StartGrabbing", startGrabbing);
        resolve("MV_CC_GetOneFrameTimeout", getOneFrame);
        resolve("MV_CC_SetWidth", setWidth);
        resolve("MV_CC_SetHeight", setHeight);
        resolve("MV_CC_GetWidth", getWidth);
        resolve("MV_CC_GetHeight", getHeight);
    }
    // Fn is deduced from the member passed in, so the untyped address is cast to exactly the
    // signature that CamSimMvs.h declares.
    template<typename Fn>
    void resolve(const char *name, Fn &pointer)
    {
        pointer = reinterpret_cast<Fn>(library.resolve(name));
        EXPECT_TRUE(pointer) << name;
    }
    // A handle of the first camera enumerated.
    void *firstCamera()
    {
        CamSimMvsDeviceList list;
        // Zeroed first, so that an enumeration that fails without filling the list reads as no
        // device and gives nullptr, which the caller has to test.
        std::memset(&list, 0, sizeof list);
        EXPECT_EQ(enumDevices(5, &list), 0);
        if (list.deviceCount == 0)
            return nullptr;
        void *handle = nullptr;
        EXPECT_EQ(createHandle(&handle, list.devices[0]), 0);
        return handle;
    }
    // The getter is a parameter because width and height are read through functions of the same
    // type. The zeroed struct makes a getter that writes nothing read as 0.
    unsigned int current(decltype(&::MV_CC_GetWidth) get, void *handle)
    {
        CamSimMvsIntValue value;
        std::memset(&value, 0, sizeof value);
        EXPECT_EQ(get(handle, &value), 0);
        return value.currentValue;
    }

    QLibrary library;
    // The pointer types are taken from the header's declarations, so a changed signature there
    // reaches the calls in these tests at compile time.
    decltype(&::MV_CC_EnumDevices) enumDevices = nullptr;
    decltype(&::MV_CC_CreateHandleWithoutLog) createHandle = nullptr;
    decltype(&::MV_CC_DestroyHandle) destroyHandle = nullptr;
    decltype(&::MV_CC_OpenDevice) openDevice = nullptr;
    decltype(&::MV_CC_StartGrabbing) startGrabbing = nullptr;
    decltype(&::MV_CC_GetOneFrameTimeout) getOneFrame = nullptr;
    decltype(&::MV_CC_SetWidth) setWidth = nullptr;
    decltype(&::MV_CC_SetHeight) setHeight = nullptr;
    decltype(&::MV_CC_GetWidth) getWidth = nullptr;
    decltype(&::MV_CC_GetHeight) getHeight = nullptr;
};

// Results come as int while the error constants are compared unsigned. The conversion keeps the
// bits, so a code that is negative as an int still equals its constant.
quint32 code(int result)
{
    return quint32(result);
}

QImage filled(int width, int height, int grey)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(uint(grey));
    return image;
}

// exitCode stays -1 when the program did not start, was killed for taking too long or crashed,
// which keeps these apart from the 0 and 1 the tests expect.
struct ProgramResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end and collects both output streams. An empty config means the child
// sees no VARNOK_CAMSIM at all, not one set to nothing.
ProgramResult camsim(const QStringList &arguments, const QString &config = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the variable that this test process may have set for its
    // own engine, and the run without a configuration would find one.
    env.remove(QStringLiteral("VARNOK_CAMSIM"));
    if (!config.isEmpty())
        env.insert(QStringLiteral("VARNOK_CAMSIM"), config);
    // Qt's offscreen platform lets the program run on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CAMSIM_PROGRAM_PATH), arguments);
    ProgramResult r;
    // On a timeout the process is killed and waited for once more, so the QProcess is not
    // destroyed while its child still runs. The result returned then has empty texts.
    if (!process.waitForFinished(int(kHangBoundMs))) {
        process.kill();
        process.waitForFinished();
        return r;
    }
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

} // namespace

class CamSim : public CameraStandIn::Fixture
{
};

// Sizes up to the configured ones are taken and delivered, a larger one is
// refused and changes nothing; a grab writes no more than its buffer holds.
TEST_F(CamSim, TheMvsLayerKeepsSizesWithinTheCameraAndFramesWithinTheBuffer)
{
    configure({camera(QStringLiteral("a"), QStringLiteral("1"))});
    MvsLayer mvs;
    void *h = mvs.firstCamera();
    ASSERT_TRUE(h);
    // 2000 is above the configured 1280 and 0 is no size. The two reads that follow show that the
    // refusals left 1280 x 960 in place.
    EXPECT_EQ(code(mvs.setWidth(h, 2000)), CAMSIM_MVS_E_RANGE);
    EXPECT_EQ(code(mvs.setHeight(h, 0)), CAMSIM_MVS_E_RANGE);
    EXPECT_EQ(mvs.current(mvs.getWidth, h), 1280u);
    EXPECT_EQ(mvs.current(mvs.getHeight, h), 960u);
    EXPECT_EQ(mvs.setWidth(h, 640), 0);
    EXPECT_EQ(mvs.setHeight(h, 480), 0);
    EXPECT_EQ(mvs.current(mvs.getWidth, h), 640u);
    EXPECT_EQ(mvs.current(mvs.getHeight, h), 480u);

    CamSimMvsFrameInfo info;
    // The buffer has room for 1280 x 960 = 1228800 bytes while the frame will have 640 x 480 =
    // 307200. The mark 0xAB in the remainder shows any write past the frame.
    std::vector<uchar> buffer(1280 * 960, 0xAB);
    // The handle exists but is not open yet. The order needed is open, start grabbing, grab;
    // opening the same handle twice is a state error too.
    EXPECT_EQ(code(mvs.getOneFrame(h, buffer.data(), uint(buffer.size()), &info, 3000)), CAMSIM_MVS_E_STATE);
    ASSERT_EQ(mvs.openDevice(h, 1, 0), 0);
    EXPECT_EQ(code(mvs.openDevice(h, 1, 0)), CAMSIM_MVS_E_STATE);
    ASSERT_EQ(mvs.startGrabbing(h), 0);
    // 307199 bytes are one too few for the frame. The call must refuse it whole rather than
    // deliver a part, which is why the next check looks for 0xAB in the entire buffer.
    EXPECT_EQ(code(mvs.getOneFrame(h, buffer.data(), 640 * 480 - 1, &info, 3000)), CAMSIM_MVS_E_BUFFER);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uchar v) { return v == 0xAB; }));
    ASSERT_EQ(mvs.getOneFrame(h, buffer.data(), uint(buffer.size()), &info, 3000), 0);
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 480u);
    EXPECT_EQ(info.frameLength, 640u * 480u);
    // The counter's frames carry the low byte of the frame number in their pixels. Index 307199 is
    // the last byte of the frame and must hold it; index 307200 is the first byte beyond and must
    // still be 0xAB.
    EXPECT_EQ(buffer[640 * 480 - 1], uchar(info.frameNumber));
    EXPECT_EQ(buffer[640 * 480], 0xAB);

    // Exclusive: a second handle of the same camera cannot open it while
    // the first holds it; destroying the first releases it.
    CamSimMvsDeviceList list;
    std::memset(&list, 0, sizeof list);
    mvs.enumDevices(5, &list);
    void *second = nullptr;
    ASSERT_EQ(mvs.createHandle(&second, list.devices[0]), 0);
    EXPECT_EQ(code(mvs.openDevice(second, 1, 0)), CAMSIM_MVS_E_BUSY);
    // Destroyed while still open and grabbing, without a stop or close before. The old value must
    // then be answered with the handle error, and the second handle can open the camera.
    EXPECT_EQ(mvs.destroyHandle(h), 0);
    EXPECT_EQ(code(mvs.getOneFrame(h, buffer.data(), uint(buffer.size()), &info, 3000)), CAMSIM_MVS_E_HANDLE);
    EXPECT_EQ(mvs.openDevice(second, 1, 0), 0);
    EXPECT_EQ(mvs.destroyHandle(second), 0);
    EXPECT_EQ(code(mvs.openDevice(reinterpret_cast<void *>(quintptr(123456)), 1, 0)), CAMSIM_MVS_E_HANDLE);
}

// The MVS adapter sees the size the camera keeps: a refused width leaves
// 1280 x 960, a taken one the frames of the new size.
TEST_F(CamSim, AdapterSizesFollowWhatTheCameraTook)
{
    configure({camera(QStringLiteral("a"), QStringLiteral("1"))});
    KAdapterHik adapter(1280, 960);
    ASSERT_EQ(adapter.cameraNames().size(), 1);
    // The width is refused and the height equals the current one, so reading the size back must
    // give 1280 x 960 and not what was asked for.
    adapter.setImageSize(2000, 960, 0);
    double width = 0;
    double height = 0;
    adapter.getImageSize(width, height, 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
    adapter.setImageSize(640, 480, 0);
    adapter.getImageSize(width, height, 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // Starts as zeros, so a last byte other than 0 shows that the frame reached the full 640 x 480
    // = 307200 bytes.
    std::vector<uchar> frame(640 * 480, 0);
    adapter.grabImage(frame.data(), 0, 640 * 480);
    EXPECT_NE(frame.back(), 0);
}

// A picture rewritten in place is served from the next frame on; a file that
// does not read as a picture leaves the last one read from it.
TEST_F(CamSim, APictureRewrittenInPlaceIsServedAgain)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/scene");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/frame.png");
    ASSERT_TRUE(filled(64, 48, 10).save(file));
    configure({with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 64, 48), QStringLiteral("frames"),
                    QStringLiteral("../scene"))});
    KAdapterHik adapter(64, 48);
    ASSERT_EQ(adapter.cameraNames().size(), 1);
    std::vector<uchar> frame(64 * 48, 0);
    adapter.grabImage(frame.data(), 0, 64 * 48);
    EXPECT_EQ(frame.front(), 10);

    // Each rewrite sets the modification time ahead, by 5 and then 10 seconds, so every version
    // has a time of its own even when the writes follow each other at once. The flush comes first,
    // because a buffered write reaching the file later would move the time again.
    auto rewrite = [&](const QByteArray &bytes, int secondsLater) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, not a new one
        f.write(bytes);
        ASSERT_TRUE(f.flush());
        f.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater), QFileDevice::FileModificationTime);
    };
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        filled(32, 24, 200).save(&out, "PNG"); // and another size: scaled to the camera's
    }
    rewrite(png, 5);
    adapter.grabImage(frame.data(), 0, 64 * 48);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 200; }));

    // The time differs from the last one, so the change can be noticed, but half a PNG does not
    // decode and the grey 200 of the previous picture has to stay.
    rewrite(png.left(png.size() / 2), 10); // cut, as by a writer not done yet
    adapter.grabImage(frame.data(), 0, 64 * 48);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 200; }));
}

// A scene drawn by the caller, in place of the configured frames.
TEST_F(CamSim, AFrameProviderDrawsTheScene)
{
    configure({camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 40, 30)});
    // Frame 1 is drawn in grey 10 and frame 2 in grey 20, so the second grab below must give 20.
    // The picture is 80 x 60 in colour and has to be scaled to 40 x 30 and turned grey; a uniform
    // grey comes through both unchanged.
    engine()->setFrameProvider(0, [](quint64 number) {
        QImage image(80, 60, QImage::Format_RGB32);
        image.fill(qRgb(int(number * 10), int(number * 10), int(number * 10)));
        return image;
    });
    KAdapterHik adapter(40, 30);
    std::vector<uchar> frame(40 * 30, 0);
    adapter.grabImage(frame.data(), 0, 40 * 30);
    adapter.grabImage(frame.data(), 0, 40 * 30);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 20; }));
}

// Configurations that do not read give no device and say why; none crashes.
TEST_F(CamSim, ABrokenConfigurationGivesNoDevice)
{
    // why is a piece of text that the engine's error must contain, so a case fails when the
    // configuration is refused for another reason.
    struct Case
    {
        const char *label;
        QByteArray content;
        const char *why;
    };
    // Left without its closing brace so that a case can append one more key. Where that key is
    // already there, as with "width", the later value must count: 64 is followed by 0, and the
    // error has to name "width".
    const QByteArray good = R"({"sdk":"mvs","serialNumber":"1","width":64,"height":48,"frames":"counter")";
    // The last case is 2 << 20 = 2097152 blanks, which must be refused for its size and not as bad
    // JSON.
    const QList<Case> cases = {
        {"not JSON", "{\"devices\": [", "unterminated"},
        {"no list", "{\"devices\": 3}", "\"devices\""},
        {"a device that is no object", "{\"devices\": [1]}", "device 0"},
        {"an unknown SDK", "{\"devices\": [{\"sdk\":\"usb\",\"frames\":\"counter\"}]}", "\"sdk\""},
        {"width 0", "{\"devices\": [" + good + ",\"width\":0}]}", "\"width\""},
        {"a huge height", "{\"devices\": [" + good + ",\"height\":1e9}]}", "\"height\""},
        {"a fractional width", "{\"devices\": [" + good + ",\"width\":10.5}]}", "\"width\""},
        {"a negative frame rate", "{\"devices\": [" + good + ",\"frameRate\":-1}]}", "\"frameRate\""},
        {"no frames", "{\"devices\": [{\"sdk\":\"mvs\"}]}", "\"frames\""},
        {"a name that is no text", "{\"devices\": [" + good + ",\"modelName\":5}]}", "name"},
        {"a friendly name that is no text", "{\"devices\": [" + good + ",\"friendlyName\":[]}]}", "name"},
        {"a stream that is no flag", "{\"devices\": [" + good + ",\"stream\":\"yes\"}]}", "\"stream\""},
        {"a negative packet size", "{\"devices\": [" + good + ",\"packetSize\":-1}]}", "\"packetSize\""},
        {"a feature that is no text", "{\"devices\": [" + good + ",\"unimplemented\":[1]}]}", "\"unimplemented\""},
        {"formats that are no list", "{\"devices\": [" + good + ",\"videoFormats\":\"Y800\"}]}", "\"videoFormats\""},
        {"too large", QByteArray(2 << 20, ' '), "larger"},
    };
    // Kept outside the loop because the file of the last case is made good afterwards.
    QString path;
    int number = 0;
    for (const Case &c : cases) {
        // A file of its own for each case, so that no result depends on the engine noticing a
        // rewrite.
        path = VarnokTest::writeFile(QStringLiteral("cameras/%1.json").arg(number++), c.content);
        qputenv("VARNOK_CAMSIM", path.toUtf8());
        EXPECT_TRUE(engine()->devices().isEmpty()) << c.label;
        EXPECT_TRUE(engine()->configurationError().contains(QLatin1String(c.why)))
            << c.label << ": " << engine()->configurationError().toStdString();
        KAdapterHik adapter(64, 48);
        EXPECT_TRUE(adapter.cameraNames().isEmpty()) << c.label;
    }
    // The same file made good is read again.
    VarnokTest::writeFile(path.mid(VarnokTest::workDir().size() + 1), "{\"devices\": [" + good + "}]}");
    // The time is set 30 seconds ahead so that the rewritten file differs from the one just
    // refused even if both were written within the same tick of the file system's clock.
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadWrite));
    made.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    made.close();
    EXPECT_EQ(engine()->devices().size(), 1);
    EXPECT_TRUE(engine()->configurationError().isEmpty());
}

// A folder of files that are no pictures, or of none, serves black frames.
TEST_F(CamSim, AFolderWithoutPicturesServesBlack)
{
    VarnokTest::writeFile(QStringLiteral("junk/a.png"), "not a picture");
    VarnokTest::writeFile(QStringLiteral("junk/b.txt"), "ignored");
    for (const char *folder : {"junk", "nothing-here"}) {
        configure({with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 16, 8), QStringLiteral("frames"),
                        VarnokTest::workDir() + QLatin1Char('/') + QLatin1String(folder))});
        KAdapterHik adapter(16, 8);
        // Filled with 0xAB so that the zeros checked below must come from a delivered frame and
        // not from the buffer's start value.
        std::vector<uchar> frame(16 * 8, 0xAB);
        adapter.grabImage(frame.data(), 0, 16 * 8);
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0; })) << folder;
    }
}

// As a user runs it: the sample configuration, and a frame grabbed from it
// that shows the drawn disc and cross.
TEST_F(CamSim, TheProgramWritesTheSampleAndGrabsItsMarks)
{
    const QString folder = VarnokTest::workDir() + QStringLiteral("/sample");
    const ProgramResult written = camsim({QStringLiteral("--write-sample"), folder});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QString config = folder + QStringLiteral("/camsim.json");
    QList<CamSimDevice> devices;
    QString error;
    // Reads the sample straight from its path, independent of VARNOK_CAMSIM, so a bad sample fails
    // here before the program is asked to grab from it.
    ASSERT_TRUE(CamSimEngine::readConfiguration(config, &devices, &error)) << error.toStdString();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.at(0).sdk, QStringLiteral("mvs"));
    EXPECT_EQ(devices.at(0).transport, 1);
    EXPECT_EQ(devices.at(0).width, 1280);
    EXPECT_EQ(devices.at(0).height, 960);

    const QString png = VarnokTest::workDir() + QStringLiteral("/frame.png");
    const ProgramResult grabbed = camsim({QStringLiteral("--grab"), QStringLiteral("0"), png}, config);
    ASSERT_EQ(grabbed.exitCode, 0) << grabbed.err.toStdString();
    const QImage frame = QImage(png).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(frame.size(), QSize(1280, 960));
    auto bright = [&](int x, int y) { return frame.pixelColor(x, y).value() > 128; };
    // The disc: radius 200 around (380, 480); the cross: bars of 300 x 40 at (900, 480).
    EXPECT_TRUE(bright(380, 480) && bright(380 + 190, 480) && bright(380, 480 - 190));
    // 210 to the right is just outside the radius of 200. The point 150 right and 150 down lies
    // about 212 from the centre, so it is dark in a disc but would be bright in a square.
    EXPECT_FALSE(bright(380 + 210, 480) || bright(380 + 150, 480 + 150));
    EXPECT_TRUE(bright(900, 480) && bright(900 + 140, 480) && bright(900, 480 + 140));
    // The arms reach 150 from the centre and are 20 wide to either side. The three points lie
    // beside an arm, 10 beyond its end, and in the corner between two arms.
    EXPECT_FALSE(bright(900 + 140, 480 + 40) || bright(900 + 160, 480) || bright(900 + 60, 480 - 60));
    int disc = 0;
    int cross = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            // Column 640 parts the marks: the disc spans 180 to 580 and the cross 750 to 1050, so
            // each bright pixel is counted for the right one.
            if (bright(x, y))
                ++(x < 640 ? disc : cross);
        }
    }
    // About 125664 pixels, give or take 2 percent, roughly 2513, for the stepped edge of the
    // circle.
    EXPECT_NEAR(disc, M_PI * 200 * 200, 0.02 * M_PI * 200 * 200);
    // Two bars of 12000 pixels share a centre of 1600 that must count once: 24000 - 1600 = 22400,
    // with 448 allowed either way.
    EXPECT_NEAR(cross, 2 * 300 * 40 - 40 * 40, 0.02 * (2 * 300 * 40 - 40 * 40));

    // What it cannot do, it says.
    const ProgramResult noDevice = camsim({QStringLiteral("--grab"), QStringLiteral("3"), png}, config);
    // The sample has one device, so index 3 does not exist, and the message has to tell how many
    // there are.
    EXPECT_EQ(noDevice.exitCode, 1);
    EXPECT_TRUE(noDevice.err.contains(QStringLiteral("1 device(s)"))) << noDevice.err.toStdString();
    const ProgramResult noConfig = camsim({QStringLiteral("--grab"), QStringLiteral("0"), png});
    EXPECT_EQ(noConfig.exitCode, 1);
    EXPECT_TRUE(noConfig.err.contains(QStringLiteral("VARNOK_CAMSIM"))) << noConfig.err.toStdString();
    EXPECT_EQ(camsim({}).exitCode, 1);
}

// The entries of the Galaxy and Imaging Source devices are written and read
// back as they were.
TEST_F(CamSim, GalaxyAndImagingSourceEntriesSurviveAWriteAndARead)
{
    CamSimDevice galaxy;
    galaxy.sdk = QStringLiteral("galaxy");
    // Text outside ASCII, which comes back equal only if writing and reading agree on the
    // encoding.
    galaxy.displayName = QStringLiteral("相机 G");
    galaxy.serialNumber = QStringLiteral("G1");
    galaxy.deviceClass = 3;
    galaxy.stream = false;
    galaxy.packetSize = 1500;
    galaxy.unimplemented = QStringList({QStringLiteral("GevSCPSPacketSize")});
    // Gives the entry its picture source; a device without one is refused on reading, as the case
    // "no frames" above shows.
    galaxy.counter = true;
    // uniqueName is left unset here and must come back empty, not filled in from friendlyName.
    CamSimDevice ic;
    ic.sdk = QStringLiteral("ic");
    ic.friendlyName = QStringLiteral("DMK 1");
    ic.videoFormats = QStringList({QStringLiteral("Y800 (64x48)")});
    ic.colour = true;
    ic.counter = true;
    const QString path = VarnokTest::workDir() + QStringLiteral("/written.json");
    QString error;
    ASSERT_TRUE(CamSimEngine::writeConfiguration(path, {galaxy, ic}, &error)) << error.toStdString();
    QList<CamSimDevice> read;
    ASSERT_TRUE(CamSimEngine::readConfiguration(path, &read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).displayName, galaxy.displayName);
    EXPECT_EQ(read.at(0).deviceClass, 3);
    EXPECT_FALSE(read.at(0).stream);
    EXPECT_EQ(read.at(0).packetSize, 1500);
    EXPECT_EQ(read.at(0).unimplemented, galaxy.unimplemented);
    EXPECT_EQ(read.at(1).friendlyName, ic.friendlyName);
    EXPECT_TRUE(read.at(1).uniqueName.isEmpty());
    EXPECT_EQ(read.at(1).videoFormats, ic.videoFormats);
    EXPECT_TRUE(read.at(1).colour);
}
