// The camera settings' passes on the simulated machine: the real scanner
// driver marks the test figures on the simulated card, the card burns what
// the laser marked into the camera scene, and the scene's camera measures
// the pixel scale and the camera offset through the vision view.

#include "SceneFixture.h"
#include "SceneView.h"

#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"
#include "process/KCutter.h"
#include "tests/support/VarnokTest.h"
#include "vision/KVisionView.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>

namespace {

// One laser-on move of the galvo lines: a straight mark, or an arc about a
// centre (end on the start: a whole circle).
struct Stroke
{
    QPointF from, to;
    bool arc = false;
    QPointF centre;
};

double lineValue(const QByteArray &line, char letter)
{
    const int at = line.indexOf(letter, 1);
    if (at < 0)
        return 0.0;
    int end = at + 1;
    while (end < line.size() && (std::isdigit(uchar(line.at(end))) || line.at(end) == '.' || line.at(end) == '-'))
        ++end;
    return line.mid(at + 1, end - at - 1).toDouble();
}

// The laser-on moves of the galvo lines as the card received them.
QList<Stroke> strokesOf(const QList<QByteArray> &lines)
{
    QList<Stroke> strokes;
    QPointF at;
    bool laser = false;
    for (const QByteArray &line : lines) {
        if (line.startsWith("M1D"))
            laser = true;
        else if (line.startsWith("M2D"))
            laser = false;
        const QByteArray code = line.left(3);
        if (code != "G00" && code != "G01" && code != "G02" && code != "G03")
            continue;
        const QPointF to(lineValue(line, 'X'), lineValue(line, 'Y'));
        if (laser) {
            Stroke s{at, to};
            s.arc = code == "G02" || code == "G03";
            if (s.arc)
                s.centre = at + QPointF(lineValue(line, 'I'), lineValue(line, 'J'));
            strokes << s;
        }
        at = to;
    }
    return strokes;
}

bool near(const QPointF &a, const QPointF &b, double d = 1e-4)
{
    return std::fabs(a.x() - b.x()) <= d && std::fabs(a.y() - b.y()) <= d;
}

QString text(const QPointF &p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

} // namespace

class CameraPassScene : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        CamSimEngine::instance()->setTimeScale(0);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        KCutter::instance()->switchPlatform(1);
        hw->setHaveCCDAxis(false);
        hw->setUseDoubleLaser(false);
        LaserSettingParameter::instance()->setLaserType(0);
        galvo->setOwnFile(QStringLiteral("own.txt"));
        galvo->setMaxBlockWidth(60);
        galvo->setMaxBlockHeight(40);

        // The program's scanner driver on the simulated card, in the holder.
        holder = HIScanner::instance();
        saved = *holder;
        driver = std::make_unique<MCC_ORV_SCANSDG>();
        TOrvScanPara para;
        para.pMcc = &card;
        para.bPackLines = true;
        para.nCaliFactor = 1000;
        ASSERT_TRUE(driver->SetScanPara(para));
        ASSERT_TRUE(driver->Init());
        *holder = driver.get();
        sim->setGalvoDrainRate(1e7);

        // A light plate: what the laser burns shows dark on it.
        sim->scene()->setBackground(200);
        sim->scene()->clearBurnedMarks();
        sim->clearGalvoLines();
        pass.connectCameraTestSignals();
        pass.setRepeatCnt(1);
        pass.setImageWidth(1280);
        pass.setImageHeight(960);
    }
    void TearDown() override
    {
        pass.stopAndJoin();
        view->stopLive();
        *holder = saved;
        driver.reset();
        sim->scene()->clearBurnedMarks();
        qunsetenv("VARNOK_MVS_LIBRARY");
        KWait::setTimeScale(0.0);
        SceneFixture::TearDown();
    }

    // Runs this thread's events until the pass has ended (bounded).
    bool waitForPass()
    {
        return waitFor([this] { return pass.isFinished() || !pass.isRunning(); })
               && waitFor([this] { return !pass.isRunning(); });
    }
    bool runPass(void (CameraSettingParameter::*start)())
    {
        (pass.*start)();
        const bool ended = waitForPass();
        QCoreApplication::processEvents();
        return ended;
    }
    // Scene camera 0 at the scale, mounted at the offset from the galvo centre.
    void mountCamera(double pixelsPerMM, double offsetX = 0.0, double offsetY = 0.0)
    {
        CardSimSceneCamera camera;
        camera.pixelsPerMM = pixelsPerMM;
        camera.offsetX = offsetX;
        camera.offsetY = offsetY;
        ASSERT_TRUE(setCamera(0, camera));
        view->reconnect();
        view->setPixelsPerMM(pixelsPerMM);
    }
    // A burned disc: a filled circle of the diameter, which the vision
    // view's circle search looks for.
    void discFigure(double diameter)
    {
        pass.setTestShape(1);
        pass.setDepictSize(diameter);
        pass.setUseFill(true);
        pass.setDistance(0.04);
        sim->scene()->setBurnWidth(0.06);
        view->setCmRadius(diameter / 2.0 + 0.03);
    }

    CHardwareConfig *hw = CHardwareConfig::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    KVisionView *view = KVisionView::instance();
    HIScanner **holder = nullptr;
    HIScanner *saved = nullptr;
    std::unique_ptr<MCC_ORV_SCANSDG> driver;
    CameraSettingParameter pass;
    VarnokTest::ScriptedDialogs dialogs;
};

// The figures reach the card as galvo lines and burn where the stage stood.
TEST_F(CameraPassScene, TheFiguresGalvoLinesBurnAtTheStage)
{
    struct Row
    {
        const char *name;
        int shape;
        double size, distance;
        QList<Stroke> strokes;
    };
    QList<Stroke> square = {{{-5, 5}, {5, 5}}, {{5, 5}, {5, -5}}, {{5, -5}, {-5, -5}}, {{-5, -5}, {-5, 5}}};
    QList<Stroke> filled = square;
    for (int i = 0; i < 9; ++i) {
        const double y = 4.0 - i;
        filled << (i % 2 == 0 ? Stroke{{-5, y}, {5, y}} : Stroke{{5, y}, {-5, y}});
    }
    QList<Stroke> rings;
    for (double r : {0.1, 0.2, 0.3, 0.4, 0.5}) {
        Stroke s{{-r, 0}, {-r, 0}};
        s.arc = true;
        rings << s;
    }
    const Row rows[] = {
        {"square filled", 0, 10, 1, filled},
        {"circle filled", 1, 1, 0.1, rings},
        {"square, spacing 0", 0, 10, 0, square},
        {"square, spacing -1", 0, 10, -1, square},
    };
    ASSERT_TRUE(standAt(20, 10));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sim->clearGalvoLines();
        sim->scene()->clearBurnedMarks();
        pass.setTestShape(row.shape);
        pass.setDepictSize(row.size);
        pass.setUseFill(true);
        pass.setDistance(row.distance);
        VarnokTest::MessageCapture log;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(runPass(&CameraSettingParameter::startTest));
        EXPECT_LT(clock.elapsed(), kHangBoundMs);
        EXPECT_EQ(log.contains(QStringLiteral("填充间距无效，跳过填充")), row.distance <= 0);

        const QList<Stroke> strokes = strokesOf(sim->galvoLines());
        ASSERT_EQ(strokes.size(), row.strokes.size());
        for (int i = 0; i < strokes.size(); ++i) {
            EXPECT_TRUE(near(strokes.at(i).from, row.strokes.at(i).from)) << i << " " << text(strokes.at(i).from).toStdString();
            EXPECT_TRUE(near(strokes.at(i).to, row.strokes.at(i).to)) << i << " " << text(strokes.at(i).to).toStdString();
            EXPECT_EQ(strokes.at(i).arc, row.strokes.at(i).arc) << i;
            if (strokes.at(i).arc)
                EXPECT_TRUE(near(strokes.at(i).centre, QPointF(0, 0))) << i;
        }
        // Every mark burned once, at the stage plus the galvo position.
        const QVector<CardSimSceneStroke> burned = sim->scene()->burnedMarks();
        ASSERT_EQ(burned.size(), row.strokes.size());
        for (int i = 0; i < burned.size(); ++i) {
            const Stroke &s = row.strokes.at(i);
            EXPECT_TRUE(near(burned.at(i).points.first(), QPointF(20, 10) + s.from, 1e-3)) << i;
            EXPECT_TRUE(near(burned.at(i).points.last(), QPointF(20, 10) + s.to, 1e-3)) << i;
            // An arc's points keep their distance from its centre.
            for (const QPointF &p : burned.at(i).points) {
                if (s.arc)
                    EXPECT_NEAR(std::hypot(p.x() - 20, p.y() - 10), std::hypot(s.from.x(), s.from.y()), 1e-3);
            }
        }
    }
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("Mark Finish"));
}

// The pass frame on the card: the correction switch, the galvo limits, the
// finish on the GUI thread; a refused buffer shows the card's reply.
TEST_F(CameraPassScene, PassFrameOnTheCardAndARefusedBuffer)
{
    pass.setTestShape(2);
    pass.setDepictSize(4);
    // Half the larger block, in the galvo's bits.
    const QByteArray limit = "I914=" + QByteArray::number(int(std::trunc(30 * galvo->calibFactor())));
    Qt::HANDLE finishedOn = nullptr;
    QObject::connect(&pass, &CameraSettingParameter::finishTest, &pass,
                     [&finishedOn] { finishedOn = QThread::currentThreadId(); });
    for (const QString &own : {QStringLiteral("/opt/cor/StdCor.txt"), QStringLiteral("own.txt")}) {
        SCOPED_TRACE(own.toStdString());
        galvo->setOwnFile(own);
        sim->clearLog();
        ASSERT_TRUE(runPass(&CameraSettingParameter::startTest));
        const QList<QByteArray> log = requests();
        const QByteArray v = own.contains(QStringLiteral("StdCor")) ? "-1" : "0";
        const int first = log.indexOf("I905=" + v);
        ASSERT_GE(first, 0);
        // The next setting (the status poll's reads come in between at any time).
        const auto next = std::find_if(log.begin() + first + 1, log.end(),
                                       [](const QByteArray &r) { return r.contains('='); });
        EXPECT_EQ(next == log.end() ? QByteArray() : *next, "I1005=" + v);
        // Limits 0 before the buffer opens, half the larger block after the finish.
        const int zero = log.indexOf("I914=0", first);
        const int open = log.indexOf("open gmbuf", first);
        const int last = log.lastIndexOf("I905=0");
        ASSERT_GE(zero, 0);
        EXPECT_LT(zero, open);
        EXPECT_GT(log.indexOf(limit, last), last) << log.mid(last).join(' ').constData();
        EXPECT_TRUE(pass.startEnable());
    }
    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread()->currentThreadId());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("Mark Finish"));

    QSignalSpy finished(&pass, &CameraSettingParameter::finishTest);
    CardSimFault refuse;
    refuse.kind = CardSimFault::Reply;
    refuse.match = "open gmbuf";
    refuse.reply = "ERR gmbuf busy";
    sim->addFault(refuse);
    sim->clearGalvoLines();
    sim->clearLog();
    ASSERT_TRUE(runPass(&CameraSettingParameter::startTest));
    EXPECT_TRUE(strokesOf(sim->galvoLines()).isEmpty());
    const QList<QByteArray> log = requests();
    EXPECT_GT(log.indexOf(limit, log.indexOf("open gmbuf")), 0) << log.join(' ').constData();
    EXPECT_TRUE(pass.startEnable());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(dialogs.messages().last().text.contains(QStringLiteral("ERR gmbuf busy")))
        << dialogs.messages().last().text.toStdString();
}

// A camera of 150 pixels per mm sees the burned disc at the test position
// plus and minus testLeng.
TEST_F(CameraPassScene, PixelScaleCalibrationMeasuresTheSceneCamera)
{
    mountCamera(150);
    discFigure(0.5);
    pass.setTestLeng(2);
    pass.setOBSC_X(0);
    pass.setOBSC_Y(0);
    pass.setKcr(200);
    ASSERT_TRUE(standAt(30, 20));
    ASSERT_TRUE(runPass(&CameraSettingParameter::kcrCali));
    EXPECT_NEAR(pass.kcr(), 150.0, 0.5);
    EXPECT_FALSE(sim->scene()->burnedMarks().isEmpty());

    // Along Y on platform 2 the scale goes into kcr2.
    sim->scene()->clearBurnedMarks();
    pass.setUseCol(true);
    pass.setCurPlatNo(2);
    pass.setKcr2(200);
    ASSERT_TRUE(runPass(&CameraSettingParameter::kcrCali));
    EXPECT_NEAR(pass.kcr2(), 150.0, 0.5);
    EXPECT_NEAR(pass.kcr(), 150.0, 0.5);
}

// The camera mounted 12.5 mm right of and 3.25 mm below the galvo centre,
// the settings' offsets at 0: the automatic offset finds the burned circle.
TEST_F(CameraPassScene, AutomaticOffsetFindsTheMountedCamera)
{
    mountCamera(40, 12.5, -3.25);
    discFigure(1.0);
    pass.setOBSC_X(0);
    pass.setOBSC_Y(0);
    pass.setRecognizeDelay(0);
    pass.setMaxRecognizeDelay(2000);
    ASSERT_TRUE(standAt(40, 25));
    ASSERT_TRUE(runPass(&CameraSettingParameter::autoGetObsc));
    EXPECT_EQ(pass.testShape(), 1);
    EXPECT_NEAR(pass.OBSC_X(), 12.5, 0.01);
    EXPECT_NEAR(pass.OBSC_Y(), -3.25, 0.01);

    // Over the figure with those offsets the camera sees it in its centre,
    // and readIR measures them again.
    pass.moveToCCD();
    ASSERT_TRUE(waitStill(1) && waitStill(2));
    EXPECT_NEAR(sim->cameraCentre(0).x(), 40.0, 1e-6);
    EXPECT_NEAR(sim->cameraCentre(0).y(), 25.0, 1e-6);
    pass.setOBSC_X(0);
    pass.setOBSC_Y(0);
    ASSERT_TRUE(standAt(40, 25));
    pass.readIR();
    EXPECT_NEAR(pass.OBSC_X(), 12.5, 0.01);
    EXPECT_NEAR(pass.OBSC_Y(), -3.25, 0.01);

    // Nothing to see: "识别失败！" after maxRecognizeDelay, the offsets kept.
    sim->scene()->clearBurnedMarks();
    KWait::setTimeScale(1.0);
    pass.setMaxRecognizeDelay(300);
    VarnokTest::MessageCapture log;
    QElapsedTimer clock;
    clock.start();
    pass.readIR();
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(log.contains(QStringLiteral("识别失败！")));
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("识别失败！"));
    EXPECT_NEAR(pass.OBSC_X(), 12.5, 0.01);
    EXPECT_NEAR(pass.OBSC_Y(), -3.25, 0.01);
}

// The card burns an arc along its way: G03 counter-clockwise, G02 clockwise.
TEST_F(CameraPassScene, ArcsOfTheExecutionBurnAlongTheirWay)
{
    ASSERT_TRUE(standAt(5, 5));
    for (const char *line : {"open gmbuf", "G01X1.0000Y0.0000", "M1D0", "G03X0.0000Y1.0000I-1.0000J0.0000",
                             "G02X0.0000Y-1.0000I0.0000J-1.0000", "M2D0", "R"})
        reply(QString::fromLatin1(line));
    ASSERT_TRUE(waitFor([this] { return sim->scene()->burnedMarks().size() == 2; }));
    const QVector<CardSimSceneStroke> burned = sim->scene()->burnedMarks();
    EXPECT_TRUE(near(burned.at(0).points.first(), {6, 5}, 1e-9));
    EXPECT_TRUE(near(burned.at(0).points.last(), {5, 6}, 1e-9));
    EXPECT_TRUE(near(burned.at(1).points.last(), {5, 4}, 1e-9));
    for (const QPointF &p : burned.at(0).points)
        EXPECT_TRUE(p.x() >= 5 - 1e-9 && p.y() >= 5 - 1e-9) << text(p).toStdString();
    for (const QPointF &p : burned.at(1).points)
        EXPECT_GE(p.x(), 5 - 1e-9) << text(p).toStdString();
    reply(QStringLiteral("close gmbuf"));
}
