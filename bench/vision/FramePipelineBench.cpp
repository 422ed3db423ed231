// The vision view's frame pipeline (both flips, a 1 degree turn, gamma 2.2)
// through grabFrame from a test image, beside the same three OpenCV calls
// alone on the same frames. grabFrame adds the copy of the source, the
// gamma table built per frame and the publication (a QImage and the frame).
#include "vision/KVisionView.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

cv::Mat picture(int width, int height)
{
    cv::Mat frame(height, width, CV_8UC1);
    cv::randu(frame, cv::Scalar(0), cv::Scalar(256));
    cv::circle(frame, cv::Point(width / 3, height / 3), height / 6, cv::Scalar(255), cv::FILLED);
    return frame;
}

void grabFrame(benchmark::State &state)
{
    KVisionView *view = KVisionView::instance();
    view->setTestImage(picture(int(state.range(0)), int(state.range(1))));
    view->setMirrorX(true);
    view->setMirrorY(true);
    view->setAngle(1.0);
    view->setGammaValue(2.2);
    for (auto _ : state)
        view->grabFrame(0);
    benchmark::DoNotOptimize(view->cameraImage(0));
}

void openCvAlone(benchmark::State &state)
{
    const cv::Mat source = picture(int(state.range(0)), int(state.range(1)));
    cv::Mat table(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i)
        table.at<uchar>(i) = cv::saturate_cast<uchar>(255.0 * std::pow(i / 255.0, 2.2));
    for (auto _ : state) {
        cv::Mat flipped, turned;
        cv::flip(source, flipped, -1);
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(source.cols / 2, source.rows / 2), 1.0, 1.0);
        cv::warpAffine(flipped, turned, m, flipped.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
        cv::LUT(turned, table, turned);
        benchmark::DoNotOptimize(turned.data);
    }
}

} // namespace

BENCHMARK(grabFrame)->Args({1280, 960})->Args({2448, 2048})->Unit(benchmark::kMillisecond);
BENCHMARK(openCvAlone)->Args({1280, 960})->Args({2448, 2048})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--one-thread")
        cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
