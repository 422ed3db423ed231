// The camera scene's burned marks: strokes of the laser drawn dark where the
// stage and the galvo put them, through the galvo's factor and distortion,
// and kept apart from the scene's own marks.

#include "tools/cardsim/CardSimScene.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kPlate = 200;

// A light plate seen by one camera of 100 pixels per mm, 400 x 300, whose
// centre looks at the machine point (10, 5).
struct Plate
{
    Plate()
    {
        scene.setBackground(kPlate);
        CardSimSceneCamera c;
        c.width = 400;
        c.height = 300;
        c.pixelsPerMM = 100;
        EXPECT_TRUE(scene.setCamera(0, c));
    }
    QImage picture() const { return scene.render(0, centre, 1); }
    // The grey at a machine point.
    int greyAt(const QImage &image, double x, double y) const
    {
        const int col = int(std::lround(200 + 100 * (x - centre.x())));
        const int row = int(std::lround(150 - 100 * (y - centre.y())));
        return image.pixelColor(col, row).red();
    }
    // Dark pixels of a picture column.
    static int darkInColumn(const QImage &image, int col)
    {
        int n = 0;
        for (int r = 0; r < image.height(); ++r)
            n += image.pixelColor(col, r).red() < kPlate / 2 ? 1 : 0;
        return n;
    }

    CardSimScene scene;
    QPointF centre{10, 5};
};

bool near(const QPointF &a, const QPointF &b, double d = 1e-9)
{
    return std::fabs(a.x() - b.x()) <= d && std::fabs(a.y() - b.y()) <= d;
}

} // namespace

TEST(CardSimSceneBurn, AStraightMoveBurnsAStrokeOfItsWidthAtTheStagePlusTheGalvo)
{
    Plate plate;
    plate.scene.setBurnWidth(0.1);
    plate.scene.setBurnGrey(10);
    // The stage at (9, 4.5), the galvo from (0, 1) to (2, 1): machine y 5.5.
    ASSERT_TRUE(plate.scene.burnLine({9, 4.5}, {0, 1}, {2, 1}));
    const QImage image = plate.picture();
    EXPECT_LT(plate.greyAt(image, 10, 5.5), 20);
    EXPECT_LT(plate.greyAt(image, 9.05, 5.5), 20);
    EXPECT_EQ(plate.greyAt(image, 10, 5.6), kPlate) << "0.1 mm away: beyond the half width";
    EXPECT_EQ(plate.greyAt(image, 10, 5), kPlate);
    EXPECT_EQ(plate.greyAt(image, 8.8, 5.5), kPlate) << "before the move's start";
    // 10 pixels wide, across the whole move.
    EXPECT_NEAR(Plate::darkInColumn(image, 200), 10, 1);
    EXPECT_NEAR(Plate::darkInColumn(image, 250), 10, 1);

    // The scene's own marks stay under the strokes; clear() keeps the strokes.
    ASSERT_TRUE(plate.scene.addMark(CardSimSceneMark::circle(10, 5.5, 0.5, 240)));
    EXPECT_LT(plate.greyAt(plate.picture(), 10, 5.5), 20);
    EXPECT_EQ(plate.greyAt(plate.picture(), 10, 5.3), 240);
    plate.scene.clear();
    plate.scene.setBackground(kPlate);
    EXPECT_EQ(plate.scene.burnedMarks().size(), 1);
    plate.scene.clearBurnedMarks();
    EXPECT_TRUE(plate.scene.burnedMarks().isEmpty());
    EXPECT_EQ(plate.greyAt(plate.picture(), 10, 5.5), kPlate);
}

TEST(CardSimSceneBurn, ArcsFollowTheirWayAndDirection)
{
    Plate plate;
    // A whole circle of radius 1 about the galvo centre, the stage at the camera's.
    ASSERT_TRUE(plate.scene.burnArc({10, 5}, {-1, 0}, {0, 0}, -360));
    QImage image = plate.picture();
    for (double a = 0; a < 360; a += 15) {
        const double t = a * 3.14159265358979323846 / 180;
        EXPECT_LT(plate.greyAt(image, 10 + std::cos(t), 5 + std::sin(t)), 50) << a;
    }
    EXPECT_EQ(plate.greyAt(image, 10, 5), kPlate);
    EXPECT_EQ(plate.greyAt(image, 10.5, 5), kPlate);

    // Counter-clockwise by 180 from the right: the upper half only.
    plate.scene.clearBurnedMarks();
    ASSERT_TRUE(plate.scene.burnArc({10, 5}, {1, 0}, {0, 0}, 180));
    image = plate.picture();
    EXPECT_LT(plate.greyAt(image, 10, 6), 50);
    EXPECT_EQ(plate.greyAt(image, 10, 4), kPlate);
    const QVector<CardSimSceneStroke> burned = plate.scene.burnedMarks();
    ASSERT_EQ(burned.size(), 1);
    EXPECT_TRUE(near(burned.at(0).points.first(), {11, 5}));
    EXPECT_TRUE(near(burned.at(0).points.last(), {9, 5}, 1e-9));
    for (const QPointF &p : burned.at(0).points) {
        EXPECT_GE(p.y(), 5 - 1e-9);
        EXPECT_NEAR(std::hypot(p.x() - 10, p.y() - 5), 1.0, 1e-9);
    }
}

TEST(CardSimSceneBurn, TheGalvoFactorAndDistortionPlaceTheStroke)
{
    Plate plate;
    // Galvo units of 2 mm, then a field that bends: y grows with x².
    plate.scene.setGalvoFactor(2.0);
    plate.scene.setGalvoDistortion([](const QPointF &p) { return QPointF(p.x(), p.y() + 0.1 * p.x() * p.x()); });
    ASSERT_TRUE(plate.scene.burnLine({10, 5}, {-0.5, 0}, {0.5, 0}));
    const QVector<CardSimSceneStroke> burned = plate.scene.burnedMarks();
    ASSERT_EQ(burned.size(), 1);
    const QVector<QPointF> points = burned.at(0).points;
    ASSERT_GT(points.size(), 10) << "a bent move is followed in pieces";
    EXPECT_TRUE(near(points.first(), {9, 5.1}));
    EXPECT_TRUE(near(points.last(), {11, 5.1}));
    for (const QPointF &p : points)
        EXPECT_NEAR(p.y(), 5 + 0.1 * (p.x() - 10) * (p.x() - 10), 1e-9);
    const QImage image = plate.picture();
    EXPECT_LT(plate.greyAt(image, 10, 5), 50);
    EXPECT_LT(plate.greyAt(image, 10.8, 5.064), 50);
    EXPECT_EQ(plate.greyAt(image, 10.8, 5), kPlate);

    // Without the distortion a straight move is one piece.
    plate.scene.setGalvoDistortion({});
    plate.scene.clearBurnedMarks();
    ASSERT_TRUE(plate.scene.burnLine({10, 5}, {-0.5, 0}, {0.5, 0}));
    EXPECT_EQ(plate.scene.burnedMarks().at(0).points, QVector<QPointF>({{9, 5}, {11, 5}}));

    // A stage error moves the burn with the stage, as it moves what the cameras see.
    CardSimStageError error;
    error.x0 = 0.25;
    error.yPerX = 0.01;
    ASSERT_TRUE(plate.scene.setStageError(error));
    plate.scene.clearBurnedMarks();
    ASSERT_TRUE(plate.scene.burnLine({10, 5}, {-0.5, 0}, {0.5, 0}));
    const QVector<QPointF> moved = plate.scene.burnedMarks().at(0).points;
    ASSERT_EQ(moved.size(), 2);
    EXPECT_TRUE(near(moved.first(), {9.25, 5.1}));
    EXPECT_TRUE(near(moved.last(), {11.25, 5.1}));
}

TEST(CardSimSceneBurn, BadMovesAndSettingsChangeNothing)
{
    Plate plate;
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    EXPECT_FALSE(plate.scene.burnLine({nan, 0}, {0, 0}, {1, 0}));
    EXPECT_FALSE(plate.scene.burnLine({0, 0}, {0, inf}, {1, 0}));
    EXPECT_FALSE(plate.scene.burnArc({0, 0}, {1, 0}, {0, 0}, nan));
    plate.scene.setGalvoDistortion([](const QPointF &) { return QPointF(HUGE_VAL, 0); });
    EXPECT_FALSE(plate.scene.burnLine({0, 0}, {0, 0}, {1, 0}));
    plate.scene.setGalvoDistortion({});
    EXPECT_TRUE(plate.scene.burnedMarks().isEmpty());

    for (double bad : {0.0, -1.0, nan, inf}) {
        plate.scene.setGalvoFactor(bad);
        plate.scene.setBurnWidth(bad);
    }
    EXPECT_EQ(plate.scene.galvoFactor(), 1.0);
    EXPECT_EQ(plate.scene.burnWidth(), 0.05);

    // A sweep beyond a whole turn is one turn.
    ASSERT_TRUE(plate.scene.burnArc({10, 5}, {1, 0}, {0, 0}, 7200));
    const QVector<QPointF> turn = plate.scene.burnedMarks().at(0).points;
    EXPECT_TRUE(near(turn.last(), turn.first(), 1e-9));

    // The count is bounded.
    plate.scene.clearBurnedMarks();
    for (int i = 0; i < CardSimScene::maxBurnedStrokes; ++i)
        ASSERT_TRUE(plate.scene.burnLine({0, 0}, {0, 0}, {0.001, 0}));
    EXPECT_FALSE(plate.scene.burnLine({0, 0}, {0, 0}, {0.001, 0}));
    EXPECT_EQ(plate.scene.burnedMarks().size(), CardSimScene::maxBurnedStrokes);
}
