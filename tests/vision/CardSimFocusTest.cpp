// The card simulator's camera focus: a camera sharp at one height of the
// motor it names, blurred the more the farther that motor stands from it,
// the table's grain with it (the noise not); the camera folder following the
// focus motor; the scene file's focus keys and their bounds.

#include "SceneFixture.h"

#include "tests/support/VarnokTest.h"
#include "tools/cardsim/CardSimCameraFolder.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The mean squared horizontal gradient: falls as the blur grows (the mean
// absolute one would not: an edge's steps add up to its contrast).
double edgeEnergy(const QImage &image)
{
    const cv::Mat m(image.height(), image.width(), CV_8UC1, const_cast<uchar *>(image.constBits()),
                    size_t(image.bytesPerLine()));
    cv::Mat dx;
    cv::Sobel(m, dx, CV_32F, 1, 0);
    return cv::mean(dx.mul(dx))[0];
}

} // namespace

TEST(CardSimFocus, TheBlurGrowsWithTheDistanceFromTheSharpHeight)
{
    CardSimSceneCamera camera;
    camera.blur = 0.5;
    EXPECT_EQ(camera.blurAt(3.0), 0.5); // no focus motor
    camera.focusMotor = 3;
    camera.sharpHeight = 2.0;
    camera.focusBlur = 4.0;
    EXPECT_DOUBLE_EQ(camera.blurAt(2.0), 0.5);
    EXPECT_DOUBLE_EQ(camera.blurAt(2.75), std::sqrt(0.25 + 9.0));
    EXPECT_DOUBLE_EQ(camera.blurAt(1.25), camera.blurAt(2.75));
    EXPECT_EQ(camera.blurAt(1e5), 100.0);
    EXPECT_EQ(camera.blurAt(std::nan("")), 0.5);
}

class CardSimFocusScene : public SceneFixture
{
};

// The picture follows the focus motor: sharpest at the sharp height, equally
// soft either side of it; a camera without a focus motor ignores Z.
TEST_F(CardSimFocusScene, ThePictureFollowsTheFocusMotor)
{
    CardSimSceneCamera camera;
    camera.width = 200;
    camera.height = 200;
    camera.focusMotor = 3;
    camera.sharpHeight = 1.5;
    camera.focusBlur = 6.0;
    ASSERT_TRUE(setCamera(0, camera));
    ASSERT_TRUE(addMark(CardSimSceneMark::rectangle(0, 0, 0.3, 0.3)));
    const auto energyAt = [this](double z) {
        EXPECT_TRUE(moveTo(3, z));
        return edgeEnergy(sim->renderCamera(0));
    };
    const double sharp = energyAt(1.5);
    EXPECT_NEAR(sim->cameraFocusHeight(0), 1.5, 1e-9);
    const double above = energyAt(2.0);
    const double below = energyAt(1.0);
    const double far = energyAt(3.0);
    EXPECT_GT(sharp, above * 1.5);
    EXPECT_NEAR(above, below, above * 0.02);
    EXPECT_GT(above, far);

    camera.focusMotor = 0;
    ASSERT_TRUE(setCamera(0, camera));
    EXPECT_NEAR(energyAt(3.0), sharp, sharp * 0.02);
    EXPECT_TRUE(std::isnan(sim->cameraFocusHeight(0)));
}

TEST(CardSimFocus, SceneFilesCarryTheFocusKeys)
{
    CardSimScene scene;
    QString error;
    ASSERT_TRUE(scene.load(R"({"cameras": [{"focusMotor": 7, "sharpHeight": -2.5, "focusBlur": 3}]})", &error))
        << error.toStdString();
    const CardSimSceneCamera camera = scene.camera(0);
    EXPECT_EQ(camera.focusMotor, 7);
    EXPECT_EQ(camera.sharpHeight, -2.5);
    EXPECT_EQ(camera.focusBlur, 3.0);
    const struct
    {
        const char *text, *reason;
    } bad[] = {{R"({"cameras": [{"focusMotor": 13}]})", "focusMotor"},
               {R"({"cameras": [{"focusBlur": -1}]})", "focusBlur"},
               {R"({"cameras": [{"sharpHeight": 2e6}]})", "sharpHeight"},
               {R"({"cameras": [{"sharpHeight": "3"}]})", "sharpHeight"}};
    for (const auto &b : bad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(scene.load(b.text, &error));
        EXPECT_TRUE(error.contains(QLatin1String(b.reason))) << error.toStdString();
        EXPECT_EQ(scene.camera(0).focusMotor, 7); // unchanged
    }
}

// The focus blurs what lies on the table, the grain too, but not the
// sensor's noise: only the grain tells a sharp picture of a bare table.
TEST(CardSimFocus, TheFocusBlursTheGrainButNotTheNoise)
{
    struct Case
    {
        const char *name;
        double grain, noise;
        double lowRatio, highRatio; // sharp over defocused energy
    } cases[] = {{"grain", 10.0, 0.0, 4.0, 1e9}, {"noise", 0.0, 10.0, 0.9, 1.1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CardSimScene scene;
        scene.setBackground(100);
        ASSERT_TRUE(scene.setGrain(CardSimSceneGrain{c.grain, 0.02}));
        CardSimSceneCamera camera;
        camera.width = 200;
        camera.height = 200;
        camera.noise = c.noise;
        camera.focusMotor = 3;
        camera.sharpHeight = 2.0;
        camera.focusBlur = 4.0;
        ASSERT_TRUE(scene.setCamera(0, camera));
        const double sharp = edgeEnergy(scene.render(0, QPointF(0, 0), 2.0, 1));
        const double soft = edgeEnergy(scene.render(0, QPointF(0, 0), 3.0, 1));
        ASSERT_GT(soft, 0.0);
        EXPECT_GT(sharp / soft, c.lowRatio);
        EXPECT_LT(sharp / soft, c.highRatio);
    }
}

// Across processes: the camera folder draws a camera anew when its focus
// motor moves, as when its carrying motors do.
TEST_F(CardSimFocusScene, TheCameraFolderFollowsTheFocusMotor)
{
    CardSimSceneCamera camera;
    camera.width = 200;
    camera.height = 200;
    camera.focusMotor = 3;
    camera.sharpHeight = 0.0; // where motor 3 stands
    camera.focusBlur = 4.0;
    ASSERT_TRUE(setCamera(0, camera));
    ASSERT_TRUE(sim->scene()->setGrain(CardSimSceneGrain{10.0, 0.02}));
    const QString folder = VarnokTest::workDir() + QStringLiteral("/focus-folder");
    QString error;
    ASSERT_TRUE(sim->setCameraFolder(folder, &error)) << error.toStdString();
    const QString path = CardSimCameraFolder::picturePath(folder, 0);
    // Written under another name and renamed into place: never read half.
    const auto energy = [&] {
        return edgeEnergy(QImage(path).convertToFormat(QImage::Format_Grayscale8));
    };
    const double sharp = energy();
    ASSERT_GT(sharp, 0.0);
    const quint64 before = sim->cameraPicturesWritten(0);

    ASSERT_TRUE(moveTo(3, 1.0));
    EXPECT_TRUE(waitFor([&] { return energy() < sharp / 4; })) << energy() << " " << sharp;
    EXPECT_GT(sim->cameraPicturesWritten(0), before);
    ASSERT_TRUE(moveTo(3, 0.0));
    EXPECT_TRUE(waitFor([&] { return std::fabs(energy() - sharp) < sharp * 0.01; })) << energy() << " " << sharp;
    ASSERT_TRUE(sim->setCameraFolder(QString(), &error));
}

// Across processes the pictures take their time to draw and write: a motor
// that carries a camera of the folder (the focus motor as the carrying
// ones) reads in position only once the folder's picture shows it there, so
// a program that waits for the flag then gets the picture of where it stands.
TEST_F(CardSimFocusScene, ACameraMotorIsInPositionOnceTheFolderShowsIt)
{
    CardSimSceneCamera camera;
    camera.width = 1280; // slow enough to draw and write that the flag would come first
    camera.height = 960;
    camera.focusMotor = 3;
    camera.focusBlur = 4.0;
    ASSERT_TRUE(setCamera(0, camera));
    ASSERT_TRUE(sim->scene()->setGrain(CardSimSceneGrain{10.0, 0.02}));
    ASSERT_TRUE(addMark(CardSimSceneMark::circle(0.5, 0.2, 1.0)));
    const QString folder = VarnokTest::workDir() + QStringLiteral("/settle-folder");
    QString error;
    ASSERT_TRUE(sim->setCameraFolder(folder, &error)) << error.toStdString();
    const QString path = CardSimCameraFolder::picturePath(folder, 0);
    const struct
    {
        int motor;
        double mm;
    } moves[] = {{3, 1.0}, {3, 0.0}, {1, 0.5}, {2, -0.3}, {3, 0.25}, {1, 0.0}};
    for (const auto &m : moves) {
        SCOPED_TRACE(QStringLiteral("motor %1 to %2").arg(m.motor).arg(m.mm).toStdString());
        QString reply;
        card.GetResponseText(QStringLiteral("#%1j=%2").arg(m.motor).arg(std::llround(m.mm * 1000)), reply);
        const QString flag = QStringLiteral("M%1").arg(m.motor * 100 + 5);
        EXPECT_TRUE(waitFor([&] {
            card.GetResponseText(flag, reply);
            return reply.trimmed() == QLatin1String("1");
        }));
        EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_Grayscale8), sim->renderCamera(0));
    }
    ASSERT_TRUE(sim->setCameraFolder(QString(), &error));
}
