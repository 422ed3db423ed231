// The card simulator's camera scene: marks drawn where the mapping of their
// camera puts them, the served picture following the motors that carry each
// camera (in process through the stand-in's frame providers, across processes
// through the camera folder), and the scene file the program reads.

#include "SceneFixture.h"

#include "tests/support/VarnokTest.h"
#include "tools/cardsim/CardSimCameraFolder.h"
#include "tools/cardsim/CardSimScene.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The grey above the background a picture holds: its amount (in pixels of
// full contrast) and its centre of mass.
struct Blob
{
    double area = 0.0;
    double x = 0.0;
    double y = 0.0;
};

Blob blob(const QImage &picture, int background, int grey)
{
    double mass = 0.0, sx = 0.0, sy = 0.0;
    for (int r = 0; r < picture.height(); ++r) {
        const uchar *row = picture.constScanLine(r);
        for (int c = 0; c < picture.width(); ++c) {
            const double v = std::max(0, int(row[c]) - background);
            mass += v;
            sx += v * c;
            sy += v * r;
        }
    }
    Blob b;
    b.area = mass / (grey - background);
    if (mass > 0) {
        b.x = sx / mass;
        b.y = sy / mass;
    }
    return b;
}

// Where a camera shows a machine point: the documented mapping.
QPointF pixelOf(const CardSimSceneCamera &camera, const QPointF &centre, const QPointF &machine)
{
    const double t = camera.turn * kPi / 180.0;
    const double dx = machine.x() - centre.x();
    const double dy = machine.y() - centre.y();
    const double across = std::cos(t) * dx + std::sin(t) * dy;
    const double up = -std::sin(t) * dx + std::cos(t) * dy;
    const double s = camera.pixelsPerMM;
    return {camera.width / 2.0 + (camera.flipX ? -1 : 1) * s * across,
            camera.height / 2.0 - (camera.flipY ? -1 : 1) * s * up};
}

CardSimSceneCamera camera(int width, int height, double pixelsPerMM)
{
    CardSimSceneCamera c;
    c.width = width;
    c.height = height;
    c.pixelsPerMM = pixelsPerMM;
    return c;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// A PNG file read whole: its signature first and its end chunk last.
bool wholePng(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray end("IEND\xae\x42\x60\x82", 8);
    return bytes.startsWith(signature) && bytes.endsWith(end);
}

QImage readPicture(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray bytes = f.readAll();
    return wholePng(bytes) ? QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_Grayscale8) : QImage();
}

} // namespace

// Each kind of mark alone, seen by cameras turned, mirrored, offset and of
// other scales: its grey's centre of mass lies where the mapping puts the
// mark's own centre of area, and its amount is the mark's area.
TEST(CardSimSceneDrawing, MarksLieWhereTheMappingPutsThem)
{
    struct Shape
    {
        const char *name;
        CardSimSceneMark mark;
        QPointF centroid; // of the mark's area, machine mm
        double area;      // mm²
    };
    // The L corner's centre of area, in its own frame.
    const double L = 1.0, w = 0.2, a = 25 * kPi / 180.0;
    const double cornerArea = 2 * L * w - w * w;
    const double local = (L * w * L / 2 + w * L * w / 2 - w * w * w / 2) / cornerArea;
    const QPointF cornerAt(-1.0, -0.5);
    const QPointF cornerCentroid = cornerAt + QPointF(std::cos(a) * local - std::sin(a) * local,
                                                      std::sin(a) * local + std::cos(a) * local);
    const Shape shapes[] = {
        {"circle", CardSimSceneMark::circle(0.4037, -0.2113, 1.0), {0.4037, -0.2113}, kPi * 0.25},
        {"ring", CardSimSceneMark::ring(-0.77, 0.31, 1.2, 0.6), {-0.77, 0.31}, kPi * (0.36 - 0.09)},
        {"cross", CardSimSceneMark::cross(0.9, 0.6, 1.5, 0.2, 30), {0.9, 0.6}, 2 * 1.5 * 0.2 - 0.04},
        {"corner", CardSimSceneMark::corner(cornerAt.x(), cornerAt.y(), L, w, 25), cornerCentroid, cornerArea},
        {"rectangle", CardSimSceneMark::rectangle(1.5, -1.0, 1.0, 0.4, 20), {1.5, -1.0}, 0.4},
    };
    struct Mount
    {
        const char *name;
        double turn;
        bool flipX, flipY;
        double pixelsPerMM;
        QPointF centre;
    };
    const Mount mounts[] = {
        {"plain", 0, false, false, 200, {0, 0}},
        {"quarter turn", 90, false, false, 200, {0, 0}},
        {"turned 17", 17, false, false, 200, {0.013, -0.007}},
        {"mirrored left-right", 0, true, false, 200, {0, 0}},
        {"mirrored top-bottom", 0, false, true, 200, {0, 0}},
        {"turned and mirrored", 30, true, false, 200, {0, 0}},
        {"another scale", 0, false, false, 137.3, {0.21, 0.17}},
        {"far on the table", -8, false, false, 200, {412.3, -287.6}},
    };
    for (const Mount &m : mounts) {
        CardSimSceneCamera cam = camera(1280, 960, m.pixelsPerMM);
        cam.turn = m.turn;
        cam.flipX = m.flipX;
        cam.flipY = m.flipY;
        for (const Shape &shape : shapes) {
            SCOPED_TRACE(std::string(m.name) + ", " + shape.name);
            CardSimScene scene;
            ASSERT_TRUE(scene.setCamera(0, cam));
            CardSimSceneMark mark = shape.mark;
            mark.x += m.centre.x();
            mark.y += m.centre.y();
            ASSERT_TRUE(scene.addMark(mark));
            const QImage picture = scene.render(0, m.centre, 1);
            ASSERT_EQ(picture.size(), QSize(1280, 960));
            const Blob b = blob(picture, CardSimScene::defaultBackground, mark.grey);
            const QPointF expected = pixelOf(cam, m.centre, shape.centroid + m.centre);
            EXPECT_NEAR(b.x, expected.x(), 0.05);
            EXPECT_NEAR(b.y, expected.y(), 0.05);
            const double pixels = shape.area * m.pixelsPerMM * m.pixelsPerMM;
            EXPECT_NEAR(b.area, pixels, pixels * 0.003);
        }
    }
}

// A straight edge: the mark's grey left of its direction, its line at a
// fraction of a pixel where the mapping puts it.
TEST(CardSimSceneDrawing, AnEdgeFillsTheSideLeftOfItsDirection)
{
    CardSimScene scene;
    ASSERT_TRUE(scene.setCamera(0, camera(200, 100, 100)));
    // Along +X, 0.0013 mm above the centre: grey above the row 50 - 0.13.
    ASSERT_TRUE(scene.addMark(CardSimSceneMark::edge(5.0, 0.0013, 0.0, 200)));
    QImage picture = scene.render(0, QPointF(0, 0), 1);
    EXPECT_EQ(picture.pixelColor(100, 5).value(), 200);
    EXPECT_EQ(picture.pixelColor(100, 95).value(), CardSimScene::defaultBackground);
    for (int c : {0, 57, 199}) {
        double filled = 0;
        for (int r = 0; r < picture.height(); ++r)
            filled += (picture.pixelColor(c, r).value() - 40) / 160.0;
        // Pixel centres at whole rows: rows 0..49 lie above 49.87 less a half.
        EXPECT_NEAR(filled, 50 - 0.13 + 0.5, 0.05) << c;
    }
    // Pointing down (-Y), the grey lies right of the picture's middle column.
    scene.clear();
    ASSERT_TRUE(scene.addMark(CardSimSceneMark::edge(0.0, 0.0, -90.0, 200)));
    picture = scene.render(0, QPointF(0, 0), 1);
    EXPECT_EQ(picture.pixelColor(5, 50).value(), CardSimScene::defaultBackground);
    EXPECT_EQ(picture.pixelColor(195, 50).value(), 200);
}

// Blur keeps a mark where it is and spreads its rim; noise follows its seed
// and the picture's number.
TEST(CardSimSceneDrawing, BlurAndSeededNoise)
{
    CardSimScene scene;
    CardSimSceneCamera cam = camera(320, 240, 100);
    cam.blur = 3.0;
    ASSERT_TRUE(scene.setCamera(0, cam));
    ASSERT_TRUE(scene.addMark(CardSimSceneMark::circle(0.3, 0.2, 1.0, 240)));
    const QImage blurred = scene.render(0, QPointF(0, 0), 1);
    const Blob b = blob(blurred, CardSimScene::defaultBackground, 240);
    EXPECT_NEAR(b.x, 190.0, 0.05);
    EXPECT_NEAR(b.y, 100.0, 0.05);
    // The rim no longer jumps: half way across it the grey is near the middle.
    EXPECT_NEAR(blurred.pixelColor(240, 100).value(), 140, 10);

    cam.blur = 0.0;
    cam.noise = 8.0;
    cam.seed = 7;
    ASSERT_TRUE(scene.setCamera(0, cam));
    const QImage first = scene.render(0, QPointF(0, 0), 1);
    EXPECT_EQ(scene.render(0, QPointF(0, 0), 1), first);
    EXPECT_NE(scene.render(0, QPointF(0, 0), 2), first);
    cam.seed = 8;
    ASSERT_TRUE(scene.setCamera(0, cam));
    EXPECT_NE(scene.render(0, QPointF(0, 0), 1), first);
    // Its spread on the plain background.
    double sum = 0, squares = 0;
    int n = 0;
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 320; ++c) {
            const double v = first.pixelColor(c, r).value() - 40.0;
            sum += v;
            squares += v * v;
            ++n;
        }
    }
    EXPECT_NEAR(sum / n, 0.0, 0.3);
    EXPECT_NEAR(std::sqrt(squares / n), 8.0, 0.4);
}

// The table's grain: grey offsets of the set spread around the background,
// the same at every look, fixed on the table (a stage move shifts them by
// pixelsPerMM pixels per mm, and a turned or mirrored camera sees each cell
// where it shows that machine point); clear() smooths the table again.
TEST(CardSimSceneDrawing, TheGrainLiesOnTheTable)
{
    CardSimScene scene;
    scene.setBackground(100);
    CardSimSceneGrain grain;
    grain.sigma = 10.0;
    grain.size = 0.0317; // no whole number of pixels: no pixel centre on a cell border
    ASSERT_TRUE(scene.setGrain(grain));
    EXPECT_FALSE(scene.setGrain(CardSimSceneGrain{70.0, 0.03}));
    EXPECT_FALSE(scene.setGrain(CardSimSceneGrain{5.0, 0.0}));
    EXPECT_FALSE(scene.setGrain(CardSimSceneGrain{std::nan(""), 0.03}));
    EXPECT_EQ(scene.grain().sigma, 10.0);
    ASSERT_TRUE(scene.setCamera(0, camera(200, 200, 200)));
    const QImage a = scene.render(0, QPointF(0, 0), 1);
    EXPECT_EQ(scene.render(0, QPointF(0, 0), 2), a) << "the grain is no noise";
    double sum = 0, squares = 0;
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c) {
            const double v = a.pixelColor(c, r).value() - 100.0;
            sum += v;
            squares += v * v;
        }
    EXPECT_NEAR(sum / 40000, 0.0, 1.0);
    EXPECT_NEAR(std::sqrt(squares / 40000), 10.0, 1.0);

    // The stage 0.5 mm right and 0.25 mm up: the grain 100 pixels left and 50 down.
    const QImage b = scene.render(0, QPointF(0.5, 0.25), 1);
    int differing = 0;
    for (int v = 50; v < 200; ++v)
        for (int u = 0; u < 100; ++u)
            differing += b.pixelColor(u, v).value() != a.pixelColor(u + 100, v - 50).value();
    EXPECT_EQ(differing, 0);

    // Cells of 0.25 mm, one corner at the camera centre: every camera sees
    // the cell of a machine point where it shows that point.
    grain.size = 0.25;
    ASSERT_TRUE(scene.setGrain(grain));
    const QPointF points[] = {{0.1, 0.1}, {-0.1, 0.1}, {0.1, -0.1}, {-0.12, -0.08}, {0.3, 0.05}, {-0.05, 0.35}};
    const CardSimSceneCamera plain = camera(200, 200, 200);
    const QImage straight = scene.render(0, QPointF(0, 0), 1);
    QSet<int> greys;
    for (const QPointF &p : points)
        greys.insert(straight.pixelColor(pixelOf(plain, QPointF(0, 0), p).toPoint()).value());
    EXPECT_GE(greys.size(), 4) << "the points lie on cells of their own";
    for (const auto &[turn, flip] : {std::pair{30.0, false}, std::pair{-75.0, true}}) {
        CardSimSceneCamera mounted = plain;
        mounted.turn = turn;
        mounted.flipX = flip;
        mounted.flipY = flip;
        ASSERT_TRUE(scene.setCamera(0, mounted));
        const QImage seen = scene.render(0, QPointF(0, 0), 1);
        for (const QPointF &p : points) {
            SCOPED_TRACE(QStringLiteral("turn %1 at (%2, %3)").arg(turn).arg(p.x()).arg(p.y()).toStdString());
            EXPECT_EQ(seen.pixelColor(pixelOf(mounted, QPointF(0, 0), p).toPoint()).value(),
                      straight.pixelColor(pixelOf(plain, QPointF(0, 0), p).toPoint()).value());
        }
    }

    scene.clear();
    EXPECT_EQ(scene.grain().sigma, 0.0);
    const QImage smooth = scene.render(0, QPointF(0, 0), 1);
    EXPECT_EQ(smooth.pixelColor(10, 10).value(), CardSimScene::defaultBackground);
    EXPECT_EQ(smooth.pixelColor(150, 170).value(), CardSimScene::defaultBackground);
}

// Scene files that do not read are refused with the reason and leave the
// scene as it was; a full one reads back.
TEST(CardSimSceneFile, BadScenesAreRefusedWithTheReason)
{
    const struct
    {
        QByteArray text;
        const char *reason;
    } cases[] = {
        {"not json", "not JSON"},
        {"[]", "not a JSON object"},
        {R"({"marks": [{"type": "circle", "diamter": 1}]})", "marks[0]: unknown key \"diamter\""},
        {R"({"marks": [{"type": "star"}]})", "marks[0].type"},
        {R"({"marks": [{"diameter": 1}]})", "marks[0].type"},
        {R"({"marks": [{"type": "circle", "x": "1"}]})", "marks[0].x: not a number"},
        {R"({"marks": [{"type": "circle", "x": 1e300}]})", "x and y within"},
        {R"({"marks": [{"type": "circle", "grey": 256}]})", "marks[0].grey"},
        {R"({"marks": [{"type": "circle", "diameter": 0}]})", "diameter above 0"},
        {R"({"marks": [{"type": "ring", "diameter": 1, "innerDiameter": 1}]})", "innerDiameter"},
        {R"({"marks": [{"type": "cross", "width": -1}]})", "length and width"},
        {R"({"marks": [{"type": "edge", "diameter": 1}]})", "unknown key \"diameter\""},
        {R"({"marks": {}})", "scene.marks: not a list"},
        {R"({"cameras": [{"xMotor": 3}]})", "xMotor 1, or 8"},
        {R"({"cameras": [{"yMotor": 1}]})", "yMotor 2, or 4"},
        {R"({"cameras": [{"width": 0}]})", "cameras[0].width"},
        {R"({"cameras": [{"height": 20000}]})", "cameras[0].height"},
        {R"({"cameras": [{"pixelsPerMM": 0}]})", "pixelsPerMM"},
        {R"({"cameras": [{"flip": "z"}]})", "cameras[0].flip"},
        {R"({"cameras": [{"blur": -1}]})", "blur"},
        {R"({"cameras": [{}, {}, {}, {}, {}]})", "more than 4 cameras"},
        {R"({"cameras": [7]})", "cameras[0]: not an object"},
        {R"({"background": 300})", "scene.background"},
        {R"({"lights": 1})", "scene: unknown key \"lights\""},
        {R"({"stageError": []})", "scene.stageError: not an object"},
        {R"({"stageError": {"xPerx": 0.1}})", "stageError: unknown key \"xPerx\""},
        {R"({"stageError": {"y0": 2000}})", "x0 and y0 within 1000 mm"},
        {R"({"stageError": {"yPerY": 1.5}})", "within 1 mm per mm"},
        {R"({"grain": 4})", "scene.grain: not an object"},
        {R"({"grain": {"sigam": 4}})", "grain: unknown key \"sigam\""},
        {R"({"grain": {"sigma": 65}})", "sigma from 0 to 64"},
        {R"({"grain": {"sigma": -1}})", "sigma from 0 to 64"},
        {R"({"grain": {"size": 0}})", "size from 1e-4"},
        {R"({"grain": {"size": "0.03"}})", "grain.size: not a number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CardSimScene scene;
        ASSERT_TRUE(scene.addMark(CardSimSceneMark::circle(1, 2, 3)));
        QString error;
        EXPECT_FALSE(scene.load(c.text, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(scene.marks().size(), 1);
        EXPECT_FALSE(scene.hasCamera(0));
    }

    CardSimScene scene;
    QString error;
    ASSERT_TRUE(scene.load(R"({"background": 12,
        "cameras": [{"width": 640, "height": 480, "pixelsPerMM": 50, "offsetX": 2, "offsetY": -3, "xMotor": 8,
                     "yMotor": 4, "turn": 1.5, "flip": "xy", "blur": 1, "noise": 2, "seed": 9}, null,
                    {"width": 320}],
        "marks": [{"type": "ring", "x": 1, "y": 2, "diameter": 2, "innerDiameter": 1, "grey": 99},
                  {"type": "corner", "x": -1, "y": 0, "length": 3, "width": 0.5, "angle": 45},
                  {"type": "edge", "x": 0, "y": 5, "angle": 90}],
        "stageError": {"x0": 0.5, "yPerX": 0.001}, "grain": {"sigma": 6, "size": 0.02}})",
                           &error))
        << error.toStdString();
    EXPECT_EQ(scene.background(), 12);
    ASSERT_EQ(scene.marks().size(), 3);
    EXPECT_EQ(scene.marks().at(0).kind, CardSimSceneMark::Ring);
    EXPECT_EQ(scene.marks().at(0).innerDiameter, 1.0);
    EXPECT_EQ(scene.marks().at(0).grey, 99);
    EXPECT_EQ(scene.marks().at(1).kind, CardSimSceneMark::Corner);
    EXPECT_EQ(scene.marks().at(1).angle, 45.0);
    EXPECT_EQ(scene.marks().at(2).kind, CardSimSceneMark::Edge);
    EXPECT_TRUE(scene.hasCamera(0));
    EXPECT_FALSE(scene.hasCamera(1));
    EXPECT_TRUE(scene.hasCamera(2));
    const CardSimSceneCamera c = scene.camera(0);
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.xMotor, 8);
    EXPECT_EQ(c.yMotor, 4);
    EXPECT_EQ(c.offsetY, -3.0);
    EXPECT_TRUE(c.flipX && c.flipY);
    EXPECT_EQ(c.seed, 9u);
    EXPECT_EQ(scene.camera(2).width, 320);
    EXPECT_EQ(scene.camera(2).pixelsPerMM, 200.0);
    EXPECT_EQ(scene.stageError(QPointF(10, 0)), QPointF(0.5, 0.01));
    EXPECT_EQ(scene.grain().sigma, 6.0);
    EXPECT_EQ(scene.grain().size, 0.02);
    // A scene without them has no stage error and a smooth table.
    ASSERT_TRUE(scene.load("{}", &error));
    EXPECT_EQ(scene.stageError(QPointF(10, 0)), QPointF());
    EXPECT_EQ(scene.grain().sigma, 0.0);
}

// The run command's scene: camera 0 as the vision view expects it, marks
// where the camera looks after homing.
TEST(CardSimSceneFile, TheRunCommandsSceneReads)
{
    CardSimScene scene;
    QString error;
    ASSERT_TRUE(scene.loadFile(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/simprofile/scene/CameraScene.json"), &error))
        << error.toStdString();
    ASSERT_TRUE(scene.hasCamera(0));
    EXPECT_EQ(scene.camera(0).width, 1280);
    EXPECT_EQ(scene.camera(0).height, 960);
    EXPECT_EQ(scene.camera(0).pixelsPerMM, 200.0);
    const QImage homed = scene.render(0, QPointF(0, 0), 1);
    EXPECT_GT(qGray(homed.pixel(640, 480)), 200); // the circle at (0, 0)
}

class CameraScene : public SceneFixture
{
protected:
    // Camera 0 2 mm right of and 3 mm above the stage reference, a circle
    // at (102.4, 52.9), the stage at (100, 50).
    bool offsetCameraAtACircle()
    {
        CardSimSceneCamera offset;
        offset.offsetX = 2.0;
        offset.offsetY = 3.0;
        return setCamera(0, offset) && addMark(CardSimSceneMark::circle(102.4, 52.9, 0.5)) && standAt(100.0, 50.0);
    }
};

// A 1 mm move of motor 1, sent by the card client, moves the served mark by
// pixelsPerMM pixels to the left; KMotionManager's copy of the platform
// follows through the status poll.
TEST_F(CameraScene, AMoveOfMotorOneShiftsTheMarkLeftByPixelsPerMM)
{
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(0.0, 0.0, 1.0)));
    Blob b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 640.0, 0.02);
    EXPECT_NEAR(b.y, 480.0, 0.02);

    ASSERT_TRUE(moveTo(1, 1.0));
    EXPECT_EQ(axisMM(1), 1.0);
    b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 640.0 - 200.0, 0.02);
    EXPECT_NEAR(b.y, 480.0, 0.02);
    // And motor 2 up by 0.5 mm: the mark goes 100 pixels down.
    ASSERT_TRUE(moveTo(2, 0.5));
    b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 440.0, 0.02);
    EXPECT_NEAR(b.y, 580.0, 0.02);
}

// Each camera follows the motors that carry it and no other: a camera axis
// (motor 8) and platform 2's Y (motor 4).
TEST_F(CameraScene, EachCameraFollowsItsCarryingMotors)
{
    CardSimSceneCamera onAxis = camera(640, 480, 100);
    onAxis.xMotor = 8;
    CardSimSceneCamera onPlatform2 = camera(640, 480, 100);
    onPlatform2.yMotor = 4;
    ASSERT_TRUE(setCamera(1, onAxis));
    ASSERT_TRUE(setCamera(2, onPlatform2));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(0.0, 0.0, 1.0)));
    const struct
    {
        int motor;
        double mm;
        QPointF camera[3]; // the mark in cameras 0, 1, 2 afterwards
    } steps[] = {
        {1, 1.0, {{440, 480}, {320, 240}, {220, 240}}},
        {8, 0.5, {{440, 480}, {270, 240}, {220, 240}}},
        {2, -0.5, {{440, 380}, {270, 190}, {220, 240}}},
        {4, 1.0, {{440, 380}, {270, 190}, {220, 340}}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.motor);
        ASSERT_TRUE(moveTo(step.motor, step.mm));
        for (int i = 0; i < 3; ++i) {
            const Blob b = blob(served(i), 40, 230);
            EXPECT_NEAR(b.x, step.camera[i].x(), 0.02) << "camera " << i;
            EXPECT_NEAR(b.y, step.camera[i].y(), 0.02) << "camera " << i;
        }
    }
}

// The camera's true offset: 2 mm right of and 3 mm above the stage
// reference, the stage at (100, 50), a circle at (102.4, 52.9) lies 0.4 mm
// right of and 0.1 mm below the picture's centre.
TEST_F(CameraScene, TheCameraLooksAtTheStagePlusItsOffset)
{
    ASSERT_TRUE(offsetCameraAtACircle());
    EXPECT_EQ(axisMM(1), 100.0);
    EXPECT_EQ(axisMM(2), 50.0);
    EXPECT_EQ(sim->cameraCentre(0), QPointF(102.0, 53.0));
    const Blob b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 720.0, 0.02);
    EXPECT_NEAR(b.y, 500.0, 0.02);
    // The scene changes at once; clearing it leaves the background.
    sim->clearScene();
    EXPECT_EQ(blob(served(0), 40, 230).area, 0.0);
}

// The stage error, a function of the position the motors report: the camera
// 2 mm right of and 3 mm above the reference, the stage reporting (100, 50)
// with the error (0.001 x, 0.02) stands at (100.1, 50.02), so the circle at
// (102.4, 52.9) lies 0.3 mm right of and 0.12 mm below the picture's centre.
// Any map may be set in process; a map's result that is no number is no
// error.
TEST_F(CameraScene, TheCameraLooksFromWhereTheStageErrorPutsTheStage)
{
    ASSERT_TRUE(offsetCameraAtACircle());
    CardSimStageError error;
    error.xPerX = 0.001;
    error.y0 = 0.02;
    ASSERT_TRUE(sim->scene()->setStageError(error));
    Blob b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 700.0, 0.02);
    EXPECT_NEAR(b.y, 504.0, 0.02);

    QString why;
    error.x0 = 1e9;
    EXPECT_FALSE(sim->scene()->setStageError(error, &why));
    EXPECT_EQ(why, QStringLiteral("x0 and y0 within 1000 mm"));
    EXPECT_EQ(sim->scene()->stageError(QPointF(100, 50)), QPointF(0.1, 0.02)) << "the refused one changed nothing";

    sim->scene()->setStageError([](const QPointF &p) { return QPointF(0.0, p.x() > 50 ? -0.1 : 0.0); });
    b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 720.0, 0.02);
    EXPECT_NEAR(b.y, 480.0, 0.02);
    sim->scene()->setStageError([](const QPointF &) { return QPointF(std::nan(""), 0.0); });
    b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 720.0, 0.02);
    EXPECT_NEAR(b.y, 500.0, 0.02);
    sim->scene()->setStageError(CardSimScene::StageErrorMap());
    EXPECT_EQ(sim->scene()->stageError(QPointF(100, 50)), QPointF());
}

// Across processes: the folder's configuration lists the scene's cameras,
// its pictures follow the motors, and a reader that loads camera 0's picture
// a thousand times while the motors move never gets a partial file.
TEST_F(CameraScene, TheCameraFolderFollowsTheMotorsAndIsNeverSeenHalfWritten)
{
    ASSERT_TRUE(setCamera(0, camera(320, 240, 50)));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(0.0, 0.0, 1.0)));
    const QString folder = VarnokTest::workDir() + QStringLiteral("/camera-folder");
    QElapsedTimer clock;
    clock.start();
    QString error;
    ASSERT_TRUE(sim->setCameraFolder(folder, &error)) << error.toStdString();
    EXPECT_EQ(sim->cameraFolder(), folder);
    const QString picture = CardSimCameraFolder::picturePath(folder, 0);
    EXPECT_EQ(picture, folder + QStringLiteral("/camera0/frame.png"));

    // The stand-in reads the pictures through the folder's configuration.
    QList<CamSimDevice> devices;
    ASSERT_TRUE(CamSimEngine::readConfiguration(CardSimCameraFolder::configurationPath(folder), &devices, &error))
        << error.toStdString();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.at(0).width, 320);
    EXPECT_EQ(devices.at(0).height, 240);
    CamSimEngine *cameras = CamSimEngine::instance();
    cameras->setFrameProvider(0, {});
    ASSERT_TRUE(cameras->setConfiguration(CardSimCameraFolder::configurationPath(folder), &error));
    Blob b = blob(served(0), 40, 230);
    EXPECT_NEAR(b.x, 160.0, 0.02);
    EXPECT_NEAR(b.y, 120.0, 0.02);

    // Motor 1 goes to and fro at 2 mm/s while a reader loads the picture.
    sim->setIVariable(124, 2.0);
    std::atomic<bool> reading{true};
    std::atomic<int> partial{0};
    QSet<int> positions; // the mark's column in the pictures read, in tenths of a pixel
    std::thread reader([&] {
        for (int i = 0; i < 1000; ++i) {
            const QImage p = readPicture(picture);
            if (p.size() != QSize(320, 240)) {
                ++partial;
                continue;
            }
            positions.insert(int(std::lround(blob(p, 40, 230).x * 10)));
        }
        reading = false;
    });
    QString reply;
    for (int leg = 0; reading; ++leg) {
        card.GetResponseText(QStringLiteral("#1j=%1").arg(leg % 2 ? 0 : 1000), reply);
        while (reading && sim->isMotorMoving(1))
            QThread::msleep(5);
    }
    reader.join();
    card.GetResponseText(QStringLiteral("#1j/"), reply);
    EXPECT_EQ(partial, 0);
    EXPECT_GE(positions.size(), 3); // the reader saw the mark move
    // Never more often than every 20 ms (and the first picture at once).
    const quint64 written = sim->cameraPicturesWritten(0);
    EXPECT_GE(written, 3u);
    EXPECT_LE(qint64(written), clock.elapsed() / CardSimCameraFolder::intervalMs + 2);

    // At rest, the served picture shows where motor 1 stands.
    ASSERT_TRUE(waitStill(1));
    const double expected = 160.0 - 50.0 * sim->motorPosition(1) / 1000.0;
    EXPECT_TRUE(waitFor([&] { return std::fabs(blob(served(0), 40, 230).x - expected) < 0.02; }))
        << blob(served(0), 40, 230).x << " " << expected;
}

// The program: cardsim --camera-dir DIR --scene FILE writes the folder before
// it listens, and a motor moved by a client over TCP moves the picture.
TEST(CardSimCameraProgram, WritesTheScenePicturesAndFollowsAClient)
{
    const QString scene = VarnokTest::writeFile(
        QStringLiteral("program-scene/scene.json"),
        json(QJsonObject{
            {QStringLiteral("cameras"),
             QJsonArray{QJsonObject{{QStringLiteral("width"), 320}, {QStringLiteral("height"), 240},
                                    {QStringLiteral("pixelsPerMM"), 100}}}},
            {QStringLiteral("marks"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("cross")},
                                                             {QStringLiteral("x"), 0.5},
                                                             {QStringLiteral("y"), 0.25},
                                                             {QStringLiteral("length"), 1.0},
                                                             {QStringLiteral("width"), 0.2}}}}}));
    const QString folder = VarnokTest::workDir() + QStringLiteral("/program-cameras");
    QProcess program;
    program.start(QStringLiteral(CARDSIM_PROGRAM_PATH),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--scene"), scene,
                   QStringLiteral("--camera-dir"), folder});
    ASSERT_TRUE(program.waitForStarted(kHangBoundMs));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("camera pictures in") && t.elapsed() < kHangBoundMs && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        out += program.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("cardsim camera pictures in " + folder.toUtf8() + "\n")) << out.toStdString();
    const int at = out.indexOf("127.0.0.1:");
    const quint16 port = quint16(out.mid(at + 10, out.indexOf('\n', at) - at - 10).toUInt());
    ASSERT_NE(port, 0);

    QList<CamSimDevice> devices;
    QString error;
    ASSERT_TRUE(CamSimEngine::readConfiguration(folder + QStringLiteral("/camsim.json"), &devices, &error));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.at(0).folder, folder + QStringLiteral("/camera0"));
    const QString picture = folder + QStringLiteral("/camera0/frame.png");
    Blob b = blob(readPicture(picture), 40, 230);
    EXPECT_NEAR(b.x, 210.0, 0.02);
    EXPECT_NEAR(b.y, 95.0, 0.02);

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client.waitForConnected(kHangBoundMs));
    client.write(QByteArray("#1j=1000", 9)); // with its NUL
    QByteArray reply;
    while (!reply.endsWith('\0') && client.waitForReadyRead(kHangBoundMs))
        reply += client.readAll();
    EXPECT_EQ(reply, QByteArray("OK", 3));
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return std::fabs(blob(readPicture(picture), 40, 230).x - 110.0) < 0.02; }))
        << blob(readPicture(picture), 40, 230).x;
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(kHangBoundMs));
}

// A scene that does not read, or a folder that cannot be made, ends the
// program with 1 and the reason.
TEST(CardSimCameraProgram, ABadSceneOrFolderEndsItWithTheReason)
{
    const QString bad = VarnokTest::writeFile(QStringLiteral("program-scene/bad.json"),
                                              R"({"cameras": [{"xMotor": 5}]})");
    const QString file = VarnokTest::writeFile(QStringLiteral("program-scene/plain-file"), "x");
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{QStringLiteral("--scene"), bad},
         QStringLiteral("cardsim: scene %1: cameras[0]: xMotor 1, or 8 for a camera axis").arg(bad)},
        {{QStringLiteral("--scene"), bad + QStringLiteral(".missing")}, QStringLiteral("cardsim: scene ")},
        {{QStringLiteral("--camera-dir"), file + QStringLiteral("/under")},
         QStringLiteral("cardsim: camera folder: cannot create %1/under").arg(file)},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.start(QStringLiteral(CARDSIM_PROGRAM_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")}
                                                                 + c.arguments);
        ASSERT_TRUE(program.waitForFinished(kHangBoundMs));
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains(c.message)) << c.message.toStdString();
    }
}
