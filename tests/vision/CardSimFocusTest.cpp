// The card simulator's camera focus: a camera sharp at one height of the
// motor it names, blurred the more the farther that motor stands from it; the
// scene file's focus keys and their bounds.

#include "SceneFixture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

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
