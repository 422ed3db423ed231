// The MVS camera over the camera stand-in: the table it builds, the SDK calls
// it makes in their order, its settings, grabs, failures and list changes,
// the empty adapter, frames that do not fit the caller's buffer, and the
// vision view's rebuild while another thread grabs.

#include "CameraStandIn.h"
#include "vision/KAdapterHik.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using CameraStandIn::camera;
using CameraStandIn::configure;
using CameraStandIn::handlesBySerial;

namespace {

// The constant part of the failure line. The camera's number stands before it and the error code
// after it, so lines are matched by containment.
const QString kGrabFailed = QStringLiteral("号相机取图失败！错误代码:");

// The calls that start one camera, in order: size, trigger mode and grab strategy come before the
// device is opened, and grabbing starts last. The first two lines are the size, and tests of a
// reopened camera cut them off with mid(2).
QStringList startLines(const QString &h, int width, int height)
{
    return {QStringLiteral("MV_CC_SetWidth(%1,%2)").arg(h).arg(width),
            QStringLiteral("MV_CC_SetHeight(%1,%2)").arg(h).arg(height),
            QStringLiteral("MV_CC_SetTriggerMode(%1,0)").arg(h),
            QStringLiteral("MV_CC_SetGrabStrategy(%1,1)").arg(h),
            QStringLiteral("MV_CC_OpenDevice(%1,1,0)").arg(h),
            QStringLiteral("MV_CC_StartGrabbing(%1)").arg(h)};
}

// What follows a failed grab: close, open, start. There is no stop before the close, and size,
// trigger mode and strategy are not sent again.
QStringList restartLines(const QString &h)
{
    return {QStringLiteral("MV_CC_CloseDevice(%1)").arg(h), QStringLiteral("MV_CC_OpenDevice(%1,1,0)").arg(h),
            QStringLiteral("MV_CC_StartGrabbing(%1)").arg(h)};
}

// Picks the grab failures out of all captured messages and checks their type on the way, so a
// wrong message type fails the calling test even if the texts agree.
QStringList grabFailureLines(const VarnokTest::MessageCapture &capture)
{
    QStringList lines;
    for (const VarnokTest::LoggedMessage &m : capture.messages()) {
        if (m.text.contains(kGrabFailed)) {
            EXPECT_EQ(m.type, QtInfoMsg) << m.text.toStdString();
            lines << m.text;
        }
    }
    return lines;
}

// Whether every byte of the buffer holds the same value.
bool uniform(const std::vector<uchar> &buffer)
{
    // An empty buffer counts as uniform: all_of does not call the lambda then, so front() is not
    // evaluated.
    return std::all_of(buffer.begin(), buffer.end(), [&](uchar b) { return b == buffer.front(); });
}

} // namespace

// Tests start either from twoCameras, which also fills in the handle names a and b and empties the
// call log, or from a configuration of their own, where a and b stay empty.
class MvsCamera : public CameraStandIn::Fixture
{
protected:
    // Two GigE cameras a(1) and b(2), of counter frames.
    std::unique_ptr<KAdapterHik> twoCameras(int width = 1280, int height = 960)
    {
        configure({camera(QStringLiteral("b"), QStringLiteral("2")), camera(QStringLiteral("a"), QStringLiteral("1"))});
        auto adapter = std::make_unique<KAdapterHik>(width, height);
        // Handles come into being while the adapter is constructed, so they can be looked up only
        // after it.
        const QMap<QString, QString> handles = handlesBySerial();
        a = handles.value(QStringLiteral("1"));
        b = handles.value(QStringLiteral("2"));
        // Leaves out the calls of the construction; tests compare the log from here on.
        engine()->clearCallLog();
        return adapter;
    }

    // Handle names as they appear in the call log, for the cameras with serial 1 and 2.
    QString a;
    QString b;
};

// Names by transport, the table in UTF-16 order (case-sensitive), the calls of
// the construction in their order after all handles were made, and the
// destructor's handles destroyed without a stop or a close.
TEST_F(MvsCamera, ListsTheCamerasInNameOrderAndStartsThemInTableOrder)
{
    // Configured out of name order, with and without a user name, and over several transports. A
    // user name takes the place of the serial in the parentheses: camera 9 appears as m(left),
    // camera 7 as u(7).
    configure({camera(QStringLiteral("b"), QStringLiteral("2")),
               camera(QStringLiteral("a"), QStringLiteral("1")),
               camera(QStringLiteral("m"), QStringLiteral("9"), 1, QStringLiteral("left")),
               camera(QStringLiteral("u"), QStringLiteral("7"), 4),
               camera(QStringLiteral("w"), QStringLiteral("6"), 4, QStringLiteral("right")),
               camera(QStringLiteral("x"), QStringLiteral("8"), 2, QStringLiteral("other")),
               camera(QStringLiteral("Z"), QStringLiteral("3"))});
    auto adapter = std::make_unique<KAdapterHik>(1280, 960);
    // Camera 8, whose transport is 2, gets an empty name but keeps its place in the table; the
    // empty string sorts first. Z comes before a because upper case letters have the smaller
    // codes.
    EXPECT_EQ(adapter->cameraNames(),
              QStringList({QString(), QStringLiteral("Z(3)"), QStringLiteral("a(1)"), QStringLiteral("b(2)"),
                           QStringLiteral("m(left)"), QStringLiteral("u(7)"), QStringLiteral("w(right)")}));

    const QMap<QString, QString> h = handlesBySerial();
    QStringList expected = {QStringLiteral("MV_CC_EnumDevices(5)")};
    // Handles are made in the order the devices were enumerated, before the table is sorted.
    for (const char *serial : {"2", "1", "9", "7", "6", "8", "3"})
        expected << QStringLiteral("MV_CC_CreateHandleWithoutLog(%1,%2)").arg(h.value(QLatin1String(serial)),
                                                                             QLatin1String(serial));
    // From here on the sorted order applies, beginning with the unnamed camera 8.
    for (const char *serial : {"8", "3", "1", "2", "9", "7", "6"})
        expected << startLines(h.value(QLatin1String(serial)), 1280, 960);
    EXPECT_EQ(engine()->callLog(), expected);
    EXPECT_EQ(h.size(), 7);

    engine()->clearCallLog();
    adapter.reset();
    QStringList destroyed;
    // Handles are destroyed in table order as well, not in the order of their creation.
    for (const char *serial : {"8", "3", "1", "2", "9", "7", "6"})
        destroyed << QStringLiteral("MV_CC_DestroyHandle(%1)").arg(h.value(QLatin1String(serial)));
    EXPECT_EQ(engine()->callLog(), destroyed);
}

// Texts of the records are read no further than their fields, whether or not
// a terminator ends them.
TEST_F(MvsCamera, NamesThatFillTheirFieldsAreCutThere)
{
    // 70 letters do not fit the 64 of the field, and the user name of exactly 64 leaves no room
    // for a terminator. Reading up to a terminator would run on into whatever follows the field.
    const QString model(70, QLatin1Char('M'));
    configure({camera(model, QStringLiteral("S"), 1, QString(64, QLatin1Char('U')))});
    KAdapterHik adapter(1280, 960);
    EXPECT_EQ(adapter.cameraNames(), QStringList({QString(64, QLatin1Char('M')) + QLatin1Char('(')
                                                  + QString(64, QLatin1Char('U')) + QLatin1Char(')')}));
}

// The file lists display names, separated by semicolons and compared without regard to case. An
// excluded camera appears neither in the names nor among the handles.
TEST_F(MvsCamera, TheExclusionFileLeavesNamedCamerasAlone)
{
    struct Case
    {
        const char *label;
        bool writeFile;
        QByteArray content;
        QStringList names;
    };
    const QString chinese = QStringLiteral("d(相机)");
    // In sorted order, with the Chinese name last, so that mid(0, 3) further down means all but
    // that one.
    const QStringList all = {QStringLiteral("B(2)"), QStringLiteral("a(1)"), QStringLiteral("c(3)"), chinese};
    // With "A(1)" and a line break the entry is one character longer than the camera's name, so
    // nothing matches and all four cameras stay. The last case needs the file read as UTF-8 and
    // matches D to d at the same time.
    const QList<Case> cases = {
        {"two entries, any case", true, "A(1);b(2)", {QStringLiteral("c(3)"), chinese}},
        {"a line break belongs to its entry", true, "A(1)\n", all},
        {"no file", false, {}, all},
        {"UTF-8 text", true, QStringLiteral("D(相机)").toUtf8(), all.mid(0, 3)},
    };
    for (const Case &c : cases) {
        // The file from the case before would otherwise still count in the case without a file.
        QFile::remove(QStringLiteral("exCam.txt"));
        if (c.writeFile)
            VarnokTest::writeFile(QStringLiteral("exCam.txt"), c.content);
        configure({camera(QStringLiteral("a"), QStringLiteral("1")), camera(QStringLiteral("B"), QStringLiteral("2")),
                   camera(QStringLiteral("c"), QStringLiteral("3")),
                   camera(QStringLiteral("d"), QStringLiteral("4"), 1, QStringLiteral("相机"))});
        engine()->clearCallLog();
        KAdapterHik adapter(1280, 960);
        EXPECT_EQ(adapter.cameraNames(), c.names) << c.label;
        // No handle for an excluded camera.
        EXPECT_EQ(handlesBySerial().size(), c.names.size()) << c.label;
    }
}

// A value in range gives one SDK call per camera, in table order; a value out of range gives none
// and logs nothing.
TEST_F(MvsCamera, SettingsReachEveryCameraOnlyWithinTheirRanges)
{
    struct Case
    {
        const char *label;
        std::function<void(KCamera &)> apply;
        QString call; // "%1" the handle; empty: no call
        bool logsContrast;
    };
    // The limits are inclusive: 0 to 20 for gain and gamma, 0 to 100 for brightness. NaN needs its
    // own case, because comparisons with it are false and a test for "below 0 or above 20" would
    // let it through. The exposure cases fit 50 + 100000 x value: 0.5 gives 50050 and 0 gives 50.
    const QList<Case> cases = {
        {"gain 20", [](KCamera &c) { c.setGain(20); }, QStringLiteral("MV_CC_SetGain(%1,20)"), false},
        {"gain 0", [](KCamera &c) { c.setGain(0); }, QStringLiteral("MV_CC_SetGain(%1,0)"), false},
        {"gain 20.5", [](KCamera &c) { c.setGain(20.5); }, QString(), false},
        {"gain -1", [](KCamera &c) { c.setGain(-1); }, QString(), false},
        {"gain NaN", [](KCamera &c) { c.setGain(std::nan("")); }, QString(), false},
        {"gamma 20", [](KCamera &c) { c.setGamma(20); }, QStringLiteral("MV_CC_SetGamma(%1,20)"), false},
        {"gamma 0.45", [](KCamera &c) { c.setGamma(0.45); }, QStringLiteral("MV_CC_SetGamma(%1,0.45)"), false},
        {"gamma 20.5", [](KCamera &c) { c.setGamma(20.5); }, QString(), false},
        {"gamma -1", [](KCamera &c) { c.setGamma(-1); }, QString(), false},
        {"brightness 100", [](KCamera &c) { c.setBrightness(100); }, QStringLiteral("MV_CC_SetBrightness(%1,100)"), false},
        {"brightness 101", [](KCamera &c) { c.setBrightness(101); }, QString(), false},
        {"brightness -1", [](KCamera &c) { c.setBrightness(-1); }, QString(), false},
        {"exposure 0.5", [](KCamera &c) { c.setExposure(0.5); }, QStringLiteral("MV_CC_SetExposureTime(%1,50050)"), false},
        {"exposure 0", [](KCamera &c) { c.setExposure(0); }, QStringLiteral("MV_CC_SetExposureTime(%1,50)"), false},
        {"contrast 7", [](KCamera &c) { c.setContrast(7); }, QString(), true},
    };
    auto adapter = twoCameras();
    for (const Case &c : cases) {
        engine()->clearCallLog();
        // A new capture per case, so a contrast line cannot carry over into the next one.
        VarnokTest::MessageCapture capture;
        c.apply(*adapter);
        // An empty call stands for an empty log; otherwise the same text is expected for both
        // handles, a first.
        const QStringList expected = c.call.isEmpty() ? QStringList() : QStringList({c.call.arg(a), c.call.arg(b)});
        EXPECT_EQ(engine()->callLog(), expected) << c.label;
        EXPECT_EQ(capture.contains(QStringLiteral("Not Support Set Contrast!")), c.logsContrast) << c.label;
    }
    VarnokTest::MessageCapture capture;
    adapter->setContrast(7);
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(capture.messages().at(0).type, QtInfoMsg);
    EXPECT_EQ(capture.messages().at(0).text, QStringLiteral("Not Support Set Contrast! 7"));
    // The values reach the cameras themselves.
    adapter->setGain(12.5);
    EXPECT_EQ(engine()->feature(0, QStringLiteral("Gain")), 12.5);
    EXPECT_EQ(engine()->feature(1, QStringLiteral("Gain")), 12.5);
}

// The grabbed bytes are the served picture in grey, rows packed at the
// frame's width (62: not a multiple of four, as a picture's lines are).
TEST_F(MvsCamera, GrabsTheServedPictureInGrey)
{
    const int width = 62;
    const int height = 40;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The grey value changes by 3 from column to column and by 5 from row to row, wrapping
            // at 256, so rows shifted by padding bytes would not match.
            const int v = (x * 3 + y * 5) % 256;
            picture.setPixel(x, y, qRgb(v, v, v));
        }
    }
    QImage colour(width, height, QImage::Format_RGB32);
    // Unequal channels make the grey conversion visible; with equal ones, copying a single channel
    // would pass.
    colour.fill(qRgb(200, 30, 90));
    const QString folder = VarnokTest::workDir() + QStringLiteral("/frames");
    QDir().mkpath(folder);
    // PNG and BMP keep the pixels exactly, so the grabbed bytes can be compared without a
    // tolerance.
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/a.png")));
    ASSERT_TRUE(colour.save(folder + QStringLiteral("/b.bmp")));
    configure({CameraStandIn::with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), width, height),
                                   QStringLiteral("frames"), folder)});
    KAdapterHik adapter(width, height);
    ASSERT_EQ(adapter.cameraNames().size(), 1);

    // The expected grey is taken from Qt's own conversion of the saved file, so the test does not
    // fix a formula of its own.
    const QImage expectedSecond = QImage(folder + QStringLiteral("/b.bmp")).convertToFormat(QImage::Format_Grayscale8);
    for (int round = 0; round < 2; ++round) { // played in name order and looped
        // The fill value shows whether a grab wrote anything: the last check of the round requires
        // that 0xAB is gone.
        std::vector<uchar> frame(size_t(width * height), 0xAB);
        adapter.grabImage(frame.data(), 0, width * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(frame[size_t(y * width + x)], (x * 3 + y * 5) % 256) << x << "," << y << " round " << round;
        }
        adapter.grabImage(frame.data(), 0, width * height);
        EXPECT_TRUE(uniform(frame));
        EXPECT_EQ(frame.front(), expectedSecond.constScanLine(0)[0]);
        EXPECT_NE(frame.front(), 0xAB);
    }
}

// Frames of the counter are whole: every byte of a grab holds one frame
// number, and the numbers grow, also on a camera with a frame clock.
TEST_F(MvsCamera, SuccessiveGrabsReadWholeNewerFrames)
{
    // The first camera has no frame rate set, the second delivers by a clock of 200 frames per
    // second.
    configure({camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 320, 240),
               CameraStandIn::with(camera(QStringLiteral("b"), QStringLiteral("2"), 1, QString(), 320, 240),
                                   QStringLiteral("frameRate"), 200)});
    KAdapterHik adapter(320, 240);
    ASSERT_EQ(adapter.cameraNames().size(), 2);
    for (int index : {0, 1}) {
        // Starts below any byte value, so the first frame passes whatever its number.
        int previous = -1;
        for (int i = 0; i < 20; ++i) {
            std::vector<uchar> frame(320 * 240, 0);
            adapter.grabImage(frame.data(), index, 320 * 240);
            ASSERT_TRUE(uniform(frame)) << index << " grab " << i;
            // The numbers are compared as bytes, which holds while the counter stays below 256.
            // Many more grabs would need a comparison that allows for the wrap.
            EXPECT_GT(int(frame.front()), previous) << index << " grab " << i;
            previous = frame.front();
        }
    }
}

// The cases list grabs as failing or succeeding and the lines they should leave. The line appears
// for the first failure of a run, but the restart follows each failed grab, logged or not.
TEST_F(MvsCamera, AFailedGrabIsLoggedOnceUntilAFrameComesAndRestartsTheCamera)
{
    struct Case
    {
        const char *label;
        int index;
        QList<bool> grabs; // true: the grab fails
        QStringList lines;
    };
    // The line counts cameras from 1, so index 0 reads "1". The inner quotes come from Qt's debug
    // stream, which puts them round a QString.
    const QString first = QStringLiteral("1 \"号相机取图失败！错误代码:\" \"0X80000007\"");
    const QList<Case> cases = {
        {"two failures in a row", 0, {true, true}, {first}},
        {"a success in between", 0, {true, false, true}, {first, first}},
        {"camera index 1", 1, {true}, {QStringLiteral("2 \"号相机取图失败！错误代码:\" \"0X80000007\"")}},
    };
    auto adapter = twoCameras(320, 240);
    std::vector<uchar> frame(320 * 240);
    for (const Case &c : cases) {
        adapter->grabImage(frame.data(), c.index, int(frame.size())); // a success: the report is armed
        const int device = c.index == 0 ? 1 : 0; // a(1) is the configuration's second device
        VarnokTest::MessageCapture capture;
        engine()->clearCallLog();
        QStringList expectedCalls;
        const QString h = c.index == 0 ? a : b;
        for (bool fails : c.grabs) {
            // The fault is added right before the grab it should hit, so a success in the same
            // case is not affected.
            if (fails)
                engine()->addFault(device, CamSimFault::failGrab(0x80000007u, 1));
            adapter->grabImage(frame.data(), c.index, int(frame.size()));
            // 76800 is 320 x 240, the buffer size in bytes, and 3000 the timeout in milliseconds.
            // A failed grab is not tried again within the same call: the restart lines follow at
            // once.
            expectedCalls << QStringLiteral("MV_CC_GetOneFrameTimeout(%1,76800,3000)").arg(h);
            if (fails)
                expectedCalls << restartLines(h);
        }
        EXPECT_EQ(grabFailureLines(capture), c.lines) << c.label;
        EXPECT_EQ(engine()->callLog(), expectedCalls) << c.label;
        // The restarted camera delivers again.
        std::fill(frame.begin(), frame.end(), 0);
        engine()->clearCallLog();
        adapter->grabImage(frame.data(), c.index, int(frame.size()));
        // A single call means the grab succeeded; a failure would have added the three restart
        // calls.
        EXPECT_EQ(engine()->callLog().size(), 1) << c.label;
        EXPECT_NE(frame.front(), 0) << c.label;
    }
}

// A camera that delivers nothing in time (the frame clock is slow) is a
// failed grab too: reported, restarted.
TEST_F(MvsCamera, AGrabThatTimesOutIsAFailure)
{
    configure({CameraStandIn::with(camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 32, 24),
                                   QStringLiteral("frameRate"), 0.0001),
               camera(QStringLiteral("b"), QStringLiteral("2"), 1, QString(), 32, 24)});
    // 0.0001 frames per second is one frame in 10000 s, which the scale turns into 10 s. The wait
    // is over after 3 ms, so the timeout is certain and the test still quick.
    engine()->setTimeScale(0.001); // 3000 ms wait 3 ms, a frame of a(1) comes every 10 s
    KAdapterHik adapter(32, 24);
    std::vector<uchar> frame(32 * 24, 0xAB);
    adapter.grabImage(frame.data(), 1, 32 * 24); // b(2) delivers: the report is armed
    VarnokTest::MessageCapture capture;
    adapter.grabImage(frame.data(), 0, 32 * 24);
    EXPECT_EQ(grabFailureLines(capture), QStringList({QStringLiteral("1 \"号相机取图失败！错误代码:\" \"0X80000007\"")}));
    // Earlier calls stay in the log here, so its last three entries are compared.
    EXPECT_EQ(engine()->callLog().mid(engine()->callLog().size() - 3), restartLines(handlesBySerial().value("1")));
}

TEST_F(MvsCamera, AnIndexOutsideTheTableDoesNothing)
{
    auto adapter = twoCameras(32, 24);
    // One below the table, one just past its two entries, and one further out.
    for (int index : {-1, 2, 4}) {
        std::vector<uchar> frame(32 * 24, 0xAB);
        adapter->grabImage(frame.data(), index, 32 * 24);
        adapter->setImageSize(16, 16, index);
        // No real size is negative, so -7 still being there proves that the outputs were not
        // touched.
        double width = -7;
        double height = -7;
        adapter->getImageSize(width, height, index);
        adapter->openCamera(index, false);
        adapter->closeCamera(index, false);
        EXPECT_EQ(width, -7) << index;
        EXPECT_EQ(height, -7) << index;
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; })) << index;
        EXPECT_TRUE(engine()->callLog().isEmpty()) << index;
        EXPECT_EQ(adapter->cameraNames().size(), 2) << index;
    }
}

TEST_F(MvsCamera, OpeningAndClosingChangeTheList)
{
    auto adapter = twoCameras();
    // Unlike the destructor, closing one camera stops its grabbing first and then closes the
    // device. The handle is kept, so the same index can be opened again.
    adapter->closeCamera(1, false);
    EXPECT_EQ(adapter->cameraNames(), QStringList({QStringLiteral("a(1)")}));
    EXPECT_EQ(engine()->callLog(),
              QStringList({QStringLiteral("MV_CC_StopGrabbing(%1)").arg(b), QStringLiteral("MV_CC_CloseDevice(%1)").arg(b)}));
    engine()->clearCallLog();
    adapter->openCamera(1, false);
    EXPECT_EQ(adapter->cameraNames(), QStringList({QStringLiteral("a(1)"), QStringLiteral("b(2)")}));
    // Reopening repeats the start without the size. The zeros passed for width and height belong
    // to the two lines that mid(2) drops, so they are not compared.
    EXPECT_EQ(engine()->callLog(), startLines(b, 0, 0).mid(2));
    // The camera opened again delivers.
    std::vector<uchar> frame(1280 * 960, 0);
    engine()->clearCallLog();
    VarnokTest::MessageCapture capture;
    adapter->grabImage(frame.data(), 1, int(frame.size()));
    // One call: the grab worked at the first attempt and no restart followed.
    EXPECT_EQ(engine()->callLog().size(), 1);
    EXPECT_TRUE(grabFailureLines(capture).isEmpty());

    // Closing the names of a list that is shorter than the table.
    adapter->closeCamera(0, true);
    EXPECT_TRUE(adapter->cameraNames().isEmpty());
    // The list of names is already empty while the table still has two cameras, so index 1 is
    // valid for the table but past the end of the names.
    adapter->closeCamera(1, false);
    EXPECT_TRUE(adapter->cameraNames().isEmpty());
}

TEST_F(MvsCamera, OpeningAllRightAfterConstructionListsEveryCameraTwice)
{
    auto adapter = twoCameras();
    // With true as second argument the index does not narrow the call: both cameras are opened, in
    // table order.
    adapter->openCamera(0, true);
    // Construction has listed both names already, and opening appends them once more, so two
    // cameras give four entries.
    EXPECT_EQ(adapter->cameraNames(), QStringList({QStringLiteral("a(1)"), QStringLiteral("b(2)"),
                                                   QStringLiteral("a(1)"), QStringLiteral("b(2)")}));
    EXPECT_EQ(engine()->callLog(), startLines(a, 0, 0).mid(2) + startLines(b, 0, 0).mid(2));
}

TEST_F(MvsCamera, ImageSizeFollowsTheCamera)
{
    auto adapter = twoCameras();
    double width = -7;
    double height = -7;
    // Index 2 is one past the table and leaves the outputs alone; the valid index after it
    // overwrites the same variables.
    adapter->getImageSize(width, height, 2);
    EXPECT_EQ(width, -7);
    EXPECT_EQ(height, -7);
    adapter->getImageSize(width, height, 0);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);

    engine()->clearCallLog();
    // Fractions are cut off, not rounded: 640.7 becomes 640 and 480.9 becomes 480. The size is
    // sent while the camera is grabbing, without a stop or a restart.
    adapter->setImageSize(640.7, 480.9, 0);
    EXPECT_EQ(engine()->callLog(),
              QStringList({QStringLiteral("MV_CC_SetWidth(%1,640)").arg(a), QStringLiteral("MV_CC_SetHeight(%1,480)").arg(a)}));
    adapter->getImageSize(width, height, 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    engine()->clearCallLog();
    std::vector<uchar> frame(640 * 480, 0);
    adapter->grabImage(frame.data(), 0, 640 * 480);
    // 307200 is 640 x 480: the next grab already uses the new size.
    EXPECT_EQ(engine()->callLog(), QStringList({QStringLiteral("MV_CC_GetOneFrameTimeout(%1,307200,3000)").arg(a)}));
    // The last byte is checked, as it shows that the frame filled the buffer to its end.
    EXPECT_NE(frame.back(), 0);

    // A size the camera refuses: the camera keeps its size, the next grab
    // announces the size asked for all the same (and does not fit a buffer
    // of the camera's size).
    adapter->setImageSize(2000, 960, 1);
    // The size is read back from the camera, so after the refusal it is still 1280 x 960 and not
    // the 2000 asked for.
    adapter->getImageSize(width, height, 1);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 960);
}

// An adapter with no SDK or no camera lists nothing, and every operation
// does nothing: no SDK call, no output, no log line.
TEST_F(MvsCamera, EmptyAdaptersDoNothing)
{
    struct Case
    {
        const char *label;
        std::function<void()> prepare;
        QStringList construction; // the calls of the construction
        QStringList lines;        // logged by it
    };
    const QString missing = VarnokTest::rootDir() + QStringLiteral("/no-such-layer.so");
    // Four ways to end up without cameras. The first three make no SDK call at all: a layer with
    // one missing function is refused as a whole, just like a library that does not load. In the
    // last one the layer works but finds no device, so enumeration is the sole call and nothing is
    // logged.
    const QList<Case> cases = {
        {"a library that does not load",
         [&] { qputenv("VARNOK_MVS_LIBRARY", missing.toUtf8()); },
         {},
         {QStringLiteral("加载MVCameraControl.dll失败")}},
        {"noUseCamera", [] { KVisionView::instance()->setNoUseCamera(true); }, {}, {}},
        {"a layer lacking MV_CC_StartGrabbing",
         [] { qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LACKING_LIBRARY_PATH); },
         {},
         {QStringLiteral("MVCameraControl.dll缺少MV_CC_StartGrabbing")}},
        {"no VARNOK_CAMSIM", [] { qunsetenv("VARNOK_CAMSIM"); }, {QStringLiteral("MV_CC_EnumDevices(5)")}, {}},
    };
    for (const Case &c : cases) {
        // Called by hand for each case, in addition to the run before the test, so that every
        // prepare step starts from the fixture's own setup.
        SetUp();
        configure({camera(QStringLiteral("a"), QStringLiteral("1"))});
        // Has to come after the setup and before the adapter, whose constructor picks the library
        // and looks for cameras.
        c.prepare();
        VarnokTest::MessageCapture capture;
        engine()->clearCallLog();
        KAdapterHik *adapter = new KAdapterHik(1280, 960);
        EXPECT_TRUE(adapter->cameraNames().isEmpty()) << c.label;
        EXPECT_EQ(engine()->callLog(), c.construction) << c.label;
        EXPECT_EQ(capture.texts(), c.lines) << c.label;

        engine()->clearCallLog();
        capture.clear();
        // As large as a full 1280 x 960 frame, so a size mismatch cannot be the reason that
        // nothing is written.
        std::vector<uchar> frame(1280 * 960, 0xAB);
        double width = -7;
        double height = -7;
        for (int index : {0, 1}) {
            adapter->grabImage(frame.data(), index, int(frame.size()));
            adapter->getImageSize(width, height, index);
            adapter->setImageSize(640, 480, index);
            adapter->openCamera(index, false);
            adapter->closeCamera(index, false);
        }
        adapter->openCamera(0, true);
        adapter->closeCamera(0, true);
        adapter->setGain(1);
        adapter->setGamma(1);
        adapter->setExposure(0.5);
        adapter->setBrightness(1);
        adapter->setContrast(1);
        // Deleted before the checks, so that they also cover the calls and messages of the
        // destructor.
        delete adapter;
        EXPECT_TRUE(engine()->callLog().isEmpty()) << c.label;
        EXPECT_TRUE(capture.messages().isEmpty()) << c.label << capture.texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(width, -7) << c.label;
        EXPECT_EQ(height, -7) << c.label;
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uchar v) { return v == 0xAB; })) << c.label;
        // The view is a shared instance that outlives the case; left on, the flag would keep later
        // adapters empty.
        KVisionView::instance()->setNoUseCamera(false);
    }
}

// The flag is reached both through the property system and through its setter, and the signal
// counts show that both lead to the same value.
TEST_F(MvsCamera, NoUseCameraIsAViewPropertyThatSignalsOnlyItsChanges)
{
    KVisionView *view = KVisionView::instance();
    EXPECT_FALSE(view->property("noUseCamera").toBool());
    QSignalSpy changed(view, &KVisionView::noUseCameraChanged);
    view->setNoUseCamera(false);
    EXPECT_EQ(changed.count(), 0);
    // setProperty returns true only for a property the class declares; for an undeclared name it
    // would store a dynamic one and return false.
    EXPECT_TRUE(view->setProperty("noUseCamera", true));
    // The value is already true, so the count stays at 1.
    view->setNoUseCamera(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(view->noUseCamera());
    // Gives the second signal and also puts the shared view back to its starting value.
    view->setNoUseCamera(false);
    EXPECT_EQ(changed.count(), 2);
}

// A buffer of another size than the frame is never written; the size line
// comes once for a run of such grabs, and once the sizes agree the grabs
// fill the buffer again.
TEST_F(MvsCamera, AFrameThatDoesNotFitTheBufferIsNotWritten)
{
    auto adapter = twoCameras();
    // Bytes kept on either side of the buffer. Together with the fill value they reveal a write in
    // front of it or past its end.
    const size_t guard = 4096;
    // One buffer is too small, the other a single row too large (1230080 instead of 1228800
    // bytes). Both are refused, so the size must match exactly and not merely suffice.
    for (int bytes : {640 * 480, 1280 * 961}) {
        std::vector<uchar> memory(size_t(bytes) + 2 * guard, 0x5A);
        VarnokTest::MessageCapture capture;
        engine()->clearCallLog();
        for (int i = 0; i < 5; ++i)
            adapter->grabImage(memory.data() + guard, 0, bytes);
        EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](uchar v) { return v == 0x5A; })) << bytes;
        // The size is compared before the SDK is asked for a frame, hence no call in the log.
        EXPECT_TRUE(engine()->callLog().isEmpty()) << bytes;
        // Five grabs, one line. The second buffer size gets a line of its own although no grab
        // fitted in between.
        ASSERT_EQ(capture.messages().size(), 1) << bytes;
        EXPECT_EQ(capture.messages().at(0).type, QtInfoMsg);
        EXPECT_EQ(capture.messages().at(0).text,
                  QStringLiteral("相机图像尺寸不符：1280x960，缓冲区%1字节").arg(bytes));
    }

    std::vector<uchar> memory(640 * 480 + 2 * guard, 0x5A);
    // Now the frame is made to fit the buffer instead of the other way round.
    adapter->setImageSize(640, 480, 0);
    VarnokTest::MessageCapture capture;
    for (int i = 0; i < 3; ++i) {
        adapter->grabImage(memory.data() + guard, 0, 640 * 480);
        // The part between the guards, which is what the adapter was given.
        const std::vector<uchar> frame(memory.begin() + long(guard), memory.end() - long(guard));
        EXPECT_TRUE(uniform(frame)) << i;
        EXPECT_NE(frame.front(), 0x5A) << i;
    }
    EXPECT_TRUE(capture.messages().isEmpty());
    EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + long(guard), [](uchar v) { return v == 0x5A; }));
    EXPECT_TRUE(std::all_of(memory.end() - long(guard), memory.end(), [](uchar v) { return v == 0x5A; }));
    // A mismatch after a fit is reported again.
    adapter->grabImage(memory.data() + guard, 0, 1280 * 960 / 2);
    // The three fitting grabs logged nothing, so this single line belongs to the mismatch, 614400
    // bytes against a frame of 307200.
    EXPECT_EQ(capture.messages().size(), 1);
}

// The view's rule: every call under one mutex. One thread grabs in a loop
// while another deletes the adapter and builds a new one, a hundred times;
// each grab reaches a handle of the adapter that lives at that moment.
TEST_F(MvsCamera, RebuildingWhileAnotherThreadGrabs)
{
    configure({camera(QStringLiteral("b"), QStringLiteral("2"), 1, QString(), 320, 240),
               camera(QStringLiteral("a"), QStringLiteral("1"), 1, QString(), 320, 240)});
    QMutex cameraMutex;
    VarnokTest::MessageCapture capture;
    KAdapterHik *adapter = new KAdapterHik(320, 240);
    // The counters are atomic because the main thread reads them without the mutex; the adapter
    // pointer is plain and relies on the mutex while both threads run.
    std::atomic<bool> stop{false};
    std::atomic<int> grabs{0};
    std::atomic<int> torn{0};
    QThread *grabber = QThread::create([&] {
        std::vector<uchar> frame(320 * 240);
        int index = 0;
        while (!stop.load()) {
            {
                QMutexLocker lock(&cameraMutex);
                // Tested under the lock, so the adapter that passes cannot be deleted before its
                // grab is done.
                if (adapter && !adapter->cameraNames().isEmpty()) {
                    adapter->grabImage(frame.data(), index, int(frame.size()));
                    if (!uniform(frame))
                        ++torn;
                    // Switches between index 0 and 1, so both cameras are grabbed from across the
                    // rebuilds.
                    index = 1 - index;
                    ++grabs;
                }
            }
            // The mutex is not fair: without a pause the rebuilding thread can
            // wait for seconds while grabs fill the stand-in's call log.
            QThread::usleep(100);
        }
    });
    grabber->start();
    for (int i = 0; i < 100; ++i) {
        const int before = grabs.load();
        // Waits for at least one more grab before each rebuild, so the two threads really
        // alternate. The wait must be outside the lock, or the grabbing thread could not go on.
        ASSERT_TRUE(VarnokTest::waitUntil([&] { return grabs.load() > before; })) << i;
        QMutexLocker lock(&cameraMutex);
        // The old adapter goes before the new one is made, so the handles of two adapters do not
        // overlap. The lock is held until the end of the loop body.
        delete adapter;
        adapter = nullptr;
        adapter = new KAdapterHik(320, 240);
    }
    // One last grab, to show that the final adapter works too.
    const int before = grabs.load();
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return grabs.load() > before; }));
    stop = true;
    // The thread must have ended before the adapter is deleted below, as that happens without the
    // mutex.
    grabber->wait();
    delete grabber;
    delete adapter;
    EXPECT_EQ(torn.load(), 0);
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.texts().join(QLatin1Char('\n')).toStdString();

    // Each grab names a handle the adapter of its time created and had not
    // destroyed.
    QSet<QString> live;
    int grabLines = 0;
    // Captures the function name and the handle in first place, such as h12. Calls without a
    // handle, like MV_CC_EnumDevices(5), do not match and are skipped.
    const QRegularExpression call(QStringLiteral("^(MV_CC_\\w+)\\((h\\d+)"));
    for (const QString &l : engine()->callLog()) {
        const QRegularExpressionMatch m = call.match(l);
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == QLatin1String("MV_CC_CreateHandleWithoutLog"))
            live.insert(m.captured(2));
        else if (m.captured(1) == QLatin1String("MV_CC_DestroyHandle"))
            EXPECT_TRUE(live.remove(m.captured(2))) << l.toStdString();
        else if (m.captured(1) == QLatin1String("MV_CC_GetOneFrameTimeout")) {
            // Replays the log in order: creation adds a handle, destruction must find and remove
            // it, and a grab must name one that is present at that point.
            ++grabLines;
            EXPECT_TRUE(live.contains(m.captured(2))) << l.toStdString();
        }
    }
    // Every handle created was destroyed again, including those of the last adapter.
    EXPECT_TRUE(live.isEmpty());
    // 100 rebuilds, each after at least one new grab, and one more grab at the end make 101. The
    // enumerations come to the same number: the first adapter and its 100 successors.
    EXPECT_GE(grabLines, 101);
    EXPECT_EQ(engine()->callLog().count(QStringLiteral("MV_CC_EnumDevices(5)")), 101);
}
