// The vision view's answers to "where is the mark": offsets, pixel positions
// and angles with the exposure attempts, the grid of circles, the sharpness,
// the result text it paints, and the positions it stores for the job's marks.
// Pictures come from test images or from a camera of the stand-in whose
// frames the test serves.

#include "CameraStandIn.h"
#include "HSDrawing.h"
#include "MarkerCommands.h"
#include "VarnokTest.h"
#include "common/KInteraction.h"
#include "documents/KDocumentManager.h"
#include "motion/KMotionManager.h"
#include "vision/KAdapterHS.h"
#include "vision/KVisionView.h"

#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QThread>
#include <QTextItem>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>

namespace {

constexpr int W = 1280, H = 960;
constexpr int kBackground = 40, kMark = 220;

cv::Mat blank(int width = W, int height = H)
{
    return cv::Mat(height, width, CV_8U, cv::Scalar(kBackground));
}

QImage toImage(const cv::Mat &m)
{
    QImage image(m.cols, m.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < m.rows; ++y)
        memcpy(image.scanLine(y), m.ptr(y), size_t(m.cols));
    return image;
}

void clearDocument()
{
    KDocumentManager::instance()->clearEntities();
}

// Records the texts painted, where and in which colour.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QPointF at;
        QString text;
        QColor colour;
    };
    QList<Text> texts() const { return m_engine.texts; }
    QStringList strings() const
    {
        QStringList out;
        for (const Text &t : m_engine.texts)
            out << t.text;
        return out;
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 600;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & QPaintEngine::DirtyPen)
                pen = state.pen();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            texts.append({p, item.text(), pen.color()});
        }
        Type type() const override { return QPaintEngine::User; }
        QPen pen;
        QList<Text> texts;
    };
    mutable Engine m_engine;
};

// The view with the own (OpenCV) search, 200 pixels per mm, frames as drawn,
// and a camera of the stand-in whose pictures the test serves: device 0
// calls serve(n) for its n-th picture since the last setServe.
class Results : public CameraStandIn::Fixture
{
protected:
    void SetUp() override
    {
        CameraStandIn::Fixture::SetUp();
        engine()->setTimeScale(0);
        clearDocument();
        view->setTestImage(cv::Mat());
        view->setGammaValue(1.0);
        for (const char *name : {"mirrorX", "mirrorY"})
            view->setProperty(name, false);
        view->setAngle(0);
        view->setCameraIndex(0);
        view->setCameraTypeIndex(0);
        view->setImgWidth(W);
        view->setImgHeight(H);
        view->setPixelsPerMM(200);
        view->setRangeW(1);
        view->setRangeH(1);
        view->setTolerance(10);
        view->setMaxRadius(2000);
        view->setByHexsight(false);
        view->setCmRadius(0.25);
        view->setOffsetX(0);
        view->setOffsetY(0);
        view->setEnableThreePoinToCircle(false);
        view->setGenCirRadius(0);
        view->setCurrenTaskFinished(false);
        view->setIsAutoMarkLoc(false);
        view->setIsAutoMarkLocFail(false);
        view->setExposureValue(5000);
        view->setTypeIndex(0);
        view->clearLastResult();
        setServe([](quint64) { return blank(); });
        CamSimDevice device;
        device.modelName = QStringLiteral("Results");
        device.serialNumber = QStringLiteral("R1");
        engine()->setConfiguration({device});
        engine()->setFrameProvider(0, [this](quint64) {
            std::lock_guard<std::mutex> lock(serveMutex);
            return toImage(serve(++served));
        });
        view->reconnect();
        ASSERT_EQ(view->cameraName().size(), 1);
    }
    void TearDown() override
    {
        engine()->setFrameProvider(0, {});
        view->setTestImage(cv::Mat());
        view->setCurrenTaskFinished(false);
        view->setIsAutoMarkLoc(false);
        clearDocument();
        CameraStandIn::Fixture::TearDown();
    }
    void setServe(std::function<cv::Mat(quint64)> f)
    {
        std::lock_guard<std::mutex> lock(serveMutex);
        serve = std::move(f);
        served = 0;
    }
    // A frame with discs of the radius (pixels) at the centres (pixels).
    static cv::Mat discs(const QList<QPointF> &centres, double radius = 50)
    {
        cv::Mat m = blank();
        for (const QPointF &c : centres)
            HSDrawing::disc(m, c.x(), c.y(), radius, kMark);
        return m;
    }
    // The picture becomes the frame of every camera index and the working
    // image (one recognition of the image centre, which needs no search).
    void show(const cv::Mat &picture)
    {
        view->setTestImage(picture);
        const int type = view->typeIndex();
        view->setTypeIndex(3);
        view->grabFrame(0);
        view->recognize();
        view->setTypeIndex(type);
    }

    KVisionView *view = KVisionView::instance();
    std::mutex serveMutex;
    std::function<cv::Mat(quint64)> serve;
    quint64 served = 0;
};

QPointF within(const QPointF &a, const QPointF &b)
{
    return QPointF(std::fabs(a.x() - b.x()), std::fabs(a.y() - b.y()));
}
bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    const QPointF d = within(a, b);
    return d.x() <= tolerance && d.y() <= tolerance;
}

} // namespace

// Millimetres from the image centre (x right, y up) and pixels from the
// bottom left, whatever the picture's size, for a disc the circle finder
// centres on whole pixels.
TEST_F(Results, UnitsOfOffsetAndPixelPosition)
{
    struct Case
    {
        int width, height;
        double ppm;
        QPointF disc;
    };
    const Case cases[] = {
        {1280, 960, 200, {740, 380}},
        {1280, 960, 100, {300, 700}},
        {640, 480, 50, {100, 400}},
        {800, 600, 400, {700, 90}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ppm);
        view->setImgWidth(c.width);
        view->setImgHeight(c.height);
        view->setPixelsPerMM(c.ppm);
        view->setCmRadius(50 / c.ppm);
        cv::Mat m = blank(c.width, c.height);
        HSDrawing::disc(m, c.disc.x(), c.disc.y(), 50, kMark);
        view->setTestImage(m);
        QPointF offset(-99, -99), pix(-99, -99);
        double rAng = -99, pixAng = -99;
        ASSERT_TRUE(view->getResult(offset, rAng));
        const QPoint centre = view->resultCentrePoint();
        EXPECT_LE(std::abs(centre.x() - c.disc.x()), 1);
        EXPECT_LE(std::abs(centre.y() - c.disc.y()), 1);
        EXPECT_EQ(offset, QPointF((centre.x() - c.width * 0.5) / c.ppm, (c.height * 0.5 - centre.y()) / c.ppm));
        EXPECT_EQ(rAng, 0);
        ASSERT_TRUE(view->getResultPixel(pix, pixAng));
        EXPECT_EQ(pix, QPointF(centre.x(), c.height - centre.y()));
        EXPECT_EQ(pixAng, 0);
    }
    // The example of the table: (740, 380) is (0.5, 0.5) mm and (740, 580).
    view->setTestImage(cv::Mat());
    view->setImgWidth(W);
    view->setImgHeight(H);
    view->setPixelsPerMM(200);
    view->setCmRadius(0.25);
    setServe([](quint64) { return discs({{740, 380}}); });
    QPointF offset, pix;
    double rAng = 0;
    ASSERT_TRUE(view->getResult(offset, rAng));
    ASSERT_EQ(view->resultCentrePoint(), QPoint(740, 380));
    EXPECT_EQ(offset, QPointF(0.5, 0.5));
    ASSERT_TRUE(view->getResultPixel(pix, rAng));
    EXPECT_EQ(pix, QPointF(740, 580));

    // The image centre kind answers with angle 0; a turned cross with its turn.
    view->setTypeIndex(3);
    rAng = -1;
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(offset, QPointF(0, 0));
    EXPECT_EQ(rAng, 0);
    view->setTypeIndex(1);
    view->setCrossSize(0.75);
    view->setLineWidth(0.1);
    setServe([](quint64) {
        cv::Mat m = blank();
        for (const auto &bar : {HSDrawing::box(700, 500, 150, 20), HSDrawing::box(700, 500, 20, 150)})
            HSDrawing::polygon(m, HSDrawing::turned(bar, 700, 500, 5), kMark);
        return m;
    });
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_NEAR(rAng, 5, 0.75);
    EXPECT_EQ(rAng, view->getResultAng());
}

// The rule for the circle (kind 0) and the image centre (kind 3): angle 0
// whatever the finder stored. The locator's circle reports a turn of its own.
TEST_F(Results, CirclesAndTheImageCentreHaveNoAngle)
{
    view->setByHexsight(true);
    setServe([](quint64) { return discs({{700, 420}}); });
    QPointF offset;
    double rAng = -99;
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(rAng, 0) << "stored " << view->getResultAng();
    rAng = -99;
    ASSERT_TRUE(view->getResultPixel(offset, rAng));
    EXPECT_EQ(rAng, 0);
}

// The three-point circle answers getResult once, in place of the search, and
// is then used up; without a radius it is not there; getResultPixel never
// takes it. Nothing found leaves every output alone.
TEST_F(Results, ThreePointCircleAndNothingFound)
{
    setServe([](quint64) { return blank(); });
    view->setTypeIndex(3); // found at once, so the answers differ by source
    view->setEnableThreePoinToCircle(true);
    view->setGenCirRadius(10);
    view->setCirCenter(QPointF(700, -400));
    QSignalSpy used(view, &KVisionView::enableThreePoinToCircleChanged);
    QPointF offset;
    double rAng = 42;
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(offset, QPointF(0.3, 0.4));
    EXPECT_EQ(rAng, 42) << "the circle writes no angle";
    EXPECT_FALSE(view->enableThreePoinToCircle());
    EXPECT_EQ(used.count(), 1);
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(offset, QPointF(0, 0)) << "then the normal result";

    // The QML form keeps the circle's centre as the pixel position.
    view->setEnableThreePoinToCircle(true);
    ASSERT_TRUE(view->getResult(offset));
    EXPECT_EQ(offset, QPointF(0.3, 0.4));
    EXPECT_EQ(view->pixP(), QPointF(700, -400));

    view->setEnableThreePoinToCircle(true);
    view->setGenCirRadius(0);
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(offset, QPointF(0, 0)) << "no radius: the normal result";
    EXPECT_TRUE(view->enableThreePoinToCircle());
    view->setGenCirRadius(10);
    QPointF pix;
    ASSERT_TRUE(view->getResultPixel(pix, rAng));
    EXPECT_EQ(pix, QPointF(640, 480));
    EXPECT_TRUE(view->enableThreePoinToCircle());

    // A circle that is not there: every output stays, the QML form reports it.
    view->setEnableThreePoinToCircle(false);
    view->setGenCirRadius(0);
    view->setTypeIndex(0);
    offset = QPointF(7, 8);
    pix = QPointF(9, 10);
    rAng = 11;
    view->setPixP(QPointF(1, 2));
    EXPECT_FALSE(view->getResult(offset, rAng));
    EXPECT_FALSE(view->getResultPixel(pix, rAng));
    EXPECT_FALSE(view->getResult(offset));
    EXPECT_EQ(offset, QPointF(7, 8));
    EXPECT_EQ(pix, QPointF(9, 10));
    EXPECT_EQ(rAng, 11);
    EXPECT_EQ(view->pixP(), QPointF(1, 2));
    EXPECT_TRUE(view->visionThreadRunning());

    // Found by the QML form: pixP is the centre in image pixels, y down.
    setServe([](quint64) { return discs({{740, 380}}); });
    ASSERT_TRUE(view->getResult(offset));
    EXPECT_FALSE(view->visionThreadRunning());
    const QPoint c = view->resultCentrePoint();
    EXPECT_EQ(view->pixP(), QPointF(c));
}

// The exposures tried: the set one, then 0.9, 1.1, 0.8 and 1.2 times it, up
// to the first that finds; the set value comes back either way.
TEST_F(Results, ExposureAttempts)
{
    const cv::Mat mark = discs({{600, 500}});
    QSignalSpy exposures(view, &KVisionView::exposureChanged);
    QList<double> seen;
    QObject context;
    QObject::connect(view, &KVisionView::exposureChanged, &context, [&] { seen << view->exposure(); });
    QPointF offset;
    double rAng = 0;

    setServe([mark](quint64) { return mark; });
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(exposures.count(), 0);
    EXPECT_EQ(served, 1u);

    setServe([mark](quint64 n) { return n <= 2 ? blank() : mark; });
    ASSERT_TRUE(view->getResult(offset, rAng));
    EXPECT_EQ(seen, (QList<double>{4500, 5500, 5000}));
    EXPECT_EQ(served, 3u);
    EXPECT_EQ(view->exposure(), 5000);

    seen.clear();
    setServe([](quint64) { return blank(); });
    EXPECT_FALSE(view->getResultPixel(offset, rAng));
    EXPECT_EQ(seen, (QList<double>{4500, 5500, 4000, 6000, 5000}));
    EXPECT_EQ(served, 5u);
    EXPECT_EQ(view->exposure(), 5000);
}

// The QML form waits while another task holds the view, and gives up after
// three seconds with the log line.
TEST_F(Results, TheQmlFormGivesUpWhileATaskHoldsTheView)
{
    setServe([](quint64) { return discs({{600, 500}}); });
    view->setCurrenTaskFinished(true);
    view->setVisionThreadRunning(true);
    QSignalSpy running(view, &KVisionView::visionThreadRunningChanged);
    VarnokTest::MessageCapture log;
    QElapsedTimer t;
    t.start();
    QPointF offset(5, 5);
    EXPECT_FALSE(view->getResult(offset));
    EXPECT_GE(t.elapsed(), 3000);
    EXPECT_LT(t.elapsed(), 3000 + kHangBoundMs);
    EXPECT_TRUE(view->visionThreadRunning());
    EXPECT_EQ(running.count(), 2) << "false at the start, true at the end";
    EXPECT_EQ(offset, QPointF(5, 5));
    EXPECT_EQ(served, 0u);
    EXPECT_TRUE(log.contains(QStringLiteral("等待线程释放视觉识别失败")));

    // Released during the wait: it goes on and finds.
    std::thread release([this] {
        QThread::msleep(200);
        view->setCurrenTaskFinished(false);
    });
    EXPECT_TRUE(view->getResult(offset));
    release.join();
    EXPECT_FALSE(view->visionThreadRunning());
}

// The grid: circles nearest the centre first, missing places at the camera
// centre P, rows from the top, each from the left.
TEST_F(Results, GridOfCircles)
{
    view->setOffsetX(10);
    view->setOffsetY(20);
    KMotionManager *motion = KMotionManager::instance();
    const QPointF P(motion->currentX() + 10, motion->currentY() + 20);
    const auto at = [](double xmm, double ymm) { return QPointF(640 + 200 * xmm, 480 - 200 * ymm); };

    show(discs({at(1, -1), at(-1, 1), at(1, 1), at(-1, -1)}));
    QList<QPointF> grid = view->getGridResult(2);
    const QList<QPointF> expected = {P + QPointF(-1, 1), P + QPointF(1, 1), P + QPointF(-1, -1),
                                     P + QPointF(1, -1)};
    ASSERT_EQ(grid.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(grid.at(i), expected.at(i), 0.002)) << i << ": " << grid.at(i).x() << ", " << grid.at(i).y();

    // Five circles, nine places: four of them are P.
    show(discs({at(0.5, 0), at(1.2, 0), at(-1, 0), at(0, 1.5), at(2, -1.5)}));
    grid = view->getGridResult(3);
    ASSERT_EQ(grid.size(), 9);
    EXPECT_EQ(std::count_if(grid.begin(), grid.end(), [&](const QPointF &p) { return near(p, P, 1e-9); }), 4);
    for (const QPointF &p : {at(0.5, 0), at(1.2, 0), at(-1, 0), at(0, 1.5), at(2, -1.5)})
        EXPECT_TRUE(std::any_of(grid.begin(), grid.end(), [&](const QPointF &g) {
            return near(g, P + QPointF((p.x() - 640) / 200, (480 - p.y()) / 200), 0.002);
        }));
    for (int i = 0; i + 1 < grid.size(); ++i) {
        if (i % 3 != 2)
            EXPECT_LE(grid.at(i).x(), grid.at(i + 1).x()) << i;
        else
            EXPECT_GE(grid.at(i).y(), grid.at(i + 1).y()) << i;
    }
    // The default is a five by five grid.
    EXPECT_EQ(view->getGridResult().size(), 25);

    // One: the recognised mark, or P when there is none.
    setServe([](quint64) { return discs({{740, 380}}); });
    grid = view->getGridResult(1);
    ASSERT_EQ(grid.size(), 1);
    const QPoint c = view->resultCentrePoint();
    EXPECT_TRUE(near(grid.at(0), P + QPointF((c.x() - 640) / 200.0, (480 - c.y()) / 200.0), 1e-9));
    setServe([](quint64) { return blank(); });
    show(blank());
    grid = view->getGridResult(1);
    ASSERT_EQ(grid.size(), 1);
    EXPECT_TRUE(near(grid.at(0), P, 1e-9));

    // No rows, or more than any picture holds: the empty list at once.
    for (int num : {0, -2, INT_MIN, KVisionView::kGridMaxSide + 1, INT_MAX}) {
        const quint64 before = served;
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(view->getGridResult(num).isEmpty()) << num;
        EXPECT_LT(t.elapsed(), kHangBoundMs);
        EXPECT_EQ(served, before) << "no grab for " << num;
    }

    // No working image: the empty list.
    view->setTestImage(cv::Mat());
    view->setCameraIndex(2); // no camera there: its frame is emptied
    view->grabFrame(2);
    view->recognize();
    EXPECT_TRUE(view->getGridResult(2).isEmpty());
    view->setCameraIndex(0);
}

namespace {

// The sharpness as the saturating 8-bit rule defines it, on plain loops.
double saturatedSharpness(const cv::Mat &window)
{
    const auto sat = [](int v) { return std::min(255, std::max(0, v)); };
    double sum = 0;
    for (int r = 0; r + 1 < window.rows; ++r)
        for (int c = 0; c + 1 < window.cols; ++c) {
            const int i = window.at<uchar>(r, c);
            const int a = sat(window.at<uchar>(r + 1, c) - i);
            const int b = sat(window.at<uchar>(r, c + 1) - i);
            sum += sat(sat(a * a) + sat(b * b));
        }
    return sum / double((window.rows - 1) * (window.cols - 1));
}

cv::Mat checkerboard(int low, int high, int square)
{
    cv::Mat m(H, W, CV_8U);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            m.at<uchar>(y, x) = uchar(((x / square + y / square) % 2) ? high : low);
    return m;
}

} // namespace

TEST_F(Results, Sharpness)
{
    show(cv::Mat(H, W, CV_8U, cv::Scalar(128)));
    EXPECT_EQ(view->getSharpness(), 0);

    // Eight grey levels of contrast: sharper pictures score higher.
    const cv::Mat board = checkerboard(120, 128, 16);
    double last = HUGE_VAL;
    for (double sigma : {0.0, 1.0, 2.0, 4.0}) {
        cv::Mat blurred = board.clone();
        if (sigma > 0)
            cv::GaussianBlur(board, blurred, cv::Size(0, 0), sigma);
        show(blurred);
        const double s = view->getSharpness();
        EXPECT_LT(s, last) << sigma;
        EXPECT_GT(s, 0) << sigma;
        last = s;
    }

    // A black-to-white step saturates; the rule counts only rising steps.
    cv::Mat step(H, W, CV_8U, cv::Scalar(0));
    step(cv::Rect(W / 2, 0, W / 2, H)).setTo(255);
    step(cv::Rect(0, H / 2, W, H / 4)).setTo(255);
    show(step);
    EXPECT_DOUBLE_EQ(view->getSharpness(), saturatedSharpness(step));

    // Only the search window counts: a sharp pattern around a blank middle.
    view->setRangeW(0.5);
    view->setRangeH(0.4);
    cv::Mat framed = checkerboard(0, 255, 8);
    const cv::Rect middle(int((1 - 0.5) * W * 0.5), int((1 - 0.4) * H * 0.5), int(W * 0.5), int(H * 0.4));
    framed(middle).setTo(77);
    show(framed);
    EXPECT_EQ(view->getSharpness(), 0);
    view->setRangeW(1);
    view->setRangeH(1);

    // No working image: 0.
    view->setTestImage(cv::Mat());
    view->setCameraIndex(2); // no camera there: its frame is emptied
    view->grabFrame(2);
    view->recognize();
    EXPECT_EQ(view->getSharpness(), 0);
    view->setCameraIndex(0);
}

// Changing the kind forgets the last result, and with it the three-point
// circle's state.
TEST_F(Results, ANewKindForgetsTheResult)
{
    show(discs({{600, 500}}));
    view->recognize();
    ASSERT_GT(view->resultSize(), 0);
    view->setTypeIndex(1);
    EXPECT_EQ(view->resultSize(), 0);
    EXPECT_EQ(view->resultAngle(), 0);
    EXPECT_EQ(view->resultCentrePoint(), QPoint(0, 0));

    view->setEnableThreePoinToCircle(true);
    view->setGenCirRadius(12);
    view->setCirCenter(QPointF(5, -5));
    view->setTypeIndex(0);
    EXPECT_FALSE(view->enableThreePoinToCircle());
    EXPECT_EQ(view->genCirRadius(), 0);
    EXPECT_EQ(view->cirCenter(), QPointF(0, 0));
}

// The result text beside a found mark: three red lines at the anchor, only
// in the display mode that shows them.
TEST_F(Results, ResultTextBesideTheMark)
{
    view->fitAll();
    view->setRefreshIndex(1);
    view->setShowVisionInfo(true);
    show(discs({{740, 380}}));
    view->recognize();
    ASSERT_GT(view->resultSize(), 0);
    const QPoint c = view->resultCentrePoint();
    const double s = view->viewScale();
    const QPointF anchor =
        QPointF(s * c.x() + view->viewOffset().x() + 80, view->viewOffset().y() + s * c.y() + 20).toPoint();
    const auto fixed = [](double v) { return QString::number(v, 'f', 2); };
    const KAdapterHS *locator = KAdapterHS::instance();
    const QStringList lines = {
        fixed(locator->matchQuality() * 100.0) + "% |" + fixed((c.x() - 640) / 200.0) + "," +
            fixed((480 - c.y()) / 200.0),
        fixed(view->resultAngle()) + "°,Size:" + fixed(view->resultSize() / 200.0) +
            "mm,Scale:" + fixed(view->resultScale()),
        "PT:" + fixed(view->grabTime()) + "ms,RT:" + fixed(locator->executionTime()) + "ms",
    };

    TextRecorder shown;
    {
        QPainter painter(&shown);
        view->paint(&painter);
    }
    int found = 0;
    for (const TextRecorder::Text &t : shown.texts()) {
        const int line = lines.indexOf(t.text);
        if (line < 0)
            continue;
        ++found;
        EXPECT_EQ(t.at, anchor + QPointF(0, 20 * (line - 1))) << t.text.toStdString();
        EXPECT_EQ(t.colour, QColor(Qt::red));
    }
    EXPECT_EQ(found, 3) << shown.strings().join(" / ").toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(fixed(locator->matchQuality() * 100.0))) ;
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral("°,Size:0.50mm"))) << lines.at(1).toStdString();

    // Not without the setting, for the image centre, in grab-only mode or in
    // three-point mode.
    const std::function<void()> hide[] = {
        [this] { view->setShowVisionInfo(false); },
        [this] {
            view->setTypeIndex(3);
            view->recognize();
        },
        [this] { view->setRefreshIndex(0); },
        [this] { view->setEnableThreePoinToCircle(true); },
    };
    for (size_t k = 0; k < std::size(hide); ++k) {
        view->setShowVisionInfo(true);
        view->setRefreshIndex(1);
        view->setEnableThreePoinToCircle(false);
        view->setTypeIndex(0);
        view->recognize();
        hide[k]();
        TextRecorder hidden;
        {
            QPainter painter(&hidden);
            view->paint(&painter);
        }
        for (const QString &text : hidden.strings())
            EXPECT_FALSE(text.startsWith(QStringLiteral("PT:"))) << k;
    }
    view->setRefreshIndex(1);
    view->setEnableThreePoinToCircle(false);
}

// resetActual: both lists become the document's mark centres; the shorter
// list is written first; no marks forget the fitted transform.
TEST_F(Results, ResetActualFollowsTheDocument)
{
    KDocumentManager *documents = KDocumentManager::instance();
    documents->addEntity(MarkerCommands::markerAt(10, 20, 1));
    documents->addEntity(MarkerCommands::markerAt(30, 20, 2));
    documents->addEntity(MarkerCommands::markerAt(10, 50, 3));
    view->setTheory({});
    view->setActual({});
    QStringList order;
    auto spy = [&](const char *name) { return [&order, name] { order << QString::fromLatin1(name); }; };
    QObject context;
    QObject::connect(view, &KVisionView::theoryChanged, &context, spy("theory"));
    QObject::connect(view, &KVisionView::actualChanged, &context, spy("actual"));
    view->resetActual();
    const QList<QPointF> centres = view->markerCentres();
    ASSERT_EQ(centres.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(near(centres.at(i), QList<QPointF>{{10, 20}, {30, 20}, {10, 50}}.at(i), 1e-6)) << i;
    EXPECT_EQ(view->theory(), centres);
    EXPECT_EQ(view->actual(), centres);
    EXPECT_EQ(order, (QStringList{"theory", "actual"}));

    view->setActual({{11, 21}, {31, 21}, {11, 51}});
    view->calTransForm();
    ASSERT_FALSE(view->resultTransform().isIdentity());
    order.clear();
    documents->clearEntities();
    documents->addEntity(MarkerCommands::markerAt(10, 20, 1));
    documents->addEntity(MarkerCommands::markerAt(30, 20, 2));
    view->resetActual();
    EXPECT_EQ(order, (QStringList{"actual", "theory"})) << "shorter: actual first";
    EXPECT_EQ(view->theory().size(), 2);
    EXPECT_FALSE(view->resultTransform().isIdentity());

    clearDocument();
    view->resetActual();
    EXPECT_TRUE(view->theory().isEmpty());
    EXPECT_TRUE(view->actual().isEmpty());
    EXPECT_TRUE(view->resultTransform().isIdentity());
}

// identifyAt without a mark in view: the automatic task is ended and told,
// otherwise the operator sees the box, from a worker too. Outside the list
// nothing happens.
TEST_F(Results, AFailedIdentificationIsReported)
{
    setServe([](quint64) { return blank(); });
    std::atomic<int> boxes{0};
    std::atomic<bool> emptyTitle{true};
    const KInteraction::MessageHandler previous =
        KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
            if (r.text == QStringLiteral("识别失败")) {
                ++boxes;
                emptyTitle = emptyTitle && r.title.isEmpty() && r.buttons == QMessageBox::Ok;
            }
            return QMessageBox::Ok;
        });
    view->setActual({{1, 1}, {2, 2}});

    for (int outside : {2, 5, -1}) {
        const quint64 before = served;
        view->identifyAt(outside);
        EXPECT_EQ(served, before) << outside;
    }

    VarnokTest::MessageCapture log;
    view->setIsAutoMarkLoc(true);
    QSignalSpy failed(view, &KVisionView::isAutoMarkLocFailChanged);
    view->identifyAt(1);
    EXPECT_FALSE(view->isAutoMarkLoc());
    EXPECT_TRUE(view->isAutoMarkLocFail());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("识别失败")));
    EXPECT_EQ(boxes.load(), 0);

    view->identifyAt(0);
    EXPECT_EQ(boxes.load(), 1);
    std::thread worker([this] { view->identifyAt(1); });
    worker.join();
    EXPECT_EQ(boxes.load(), 2);
    EXPECT_TRUE(emptyTitle.load());
    EXPECT_EQ(view->actual(), (QList<QPointF>{{1, 1}, {2, 2}}));
    KInteraction::setMessageHandler(previous);
}
