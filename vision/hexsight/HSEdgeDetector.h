#pragma once

#include <opencv2/core.hpp>

#include <vector>

// The edges of a picture area: gradients of the blurred picture, a contrast
// threshold from Otsu's split of the gradient magnitudes, thin edges
// (non-maximum suppression and hysteresis) moved to sub-pixel positions, and
// 8-connected chains of them walked in order.
class HSEdgeDetector
{
public:
    struct Edgel
    {
        float x, y;   // picture pixels
        float dx, dy; // unit gradient direction, dark to bright
        float strength;
    };
    struct Chain
    {
        std::vector<Edgel> edgels;
        bool closed = false;
        double perimeter = 0;
    };

    static constexpr int kMinimumChain = 8;

    // The threshold of a contrast threshold mode (0 low, 1 normal, 2 high, 3
    // fixed) for an area's gradient magnitudes.
    static double threshold(const cv::Mat &magnitude, int contrastMode);

    // Gradients (Sobel 3 x 3 of a Gaussian blur of sigma 1) of grey, CV_32F.
    static void gradients(const cv::Mat &grey, cv::Mat &gx, cv::Mat &gy);

    // Chains of the area of an 8-bit picture, in raster order of their first
    // edgel; *usedThreshold receives the threshold.
    static std::vector<Chain> detect(const cv::Mat &grey, const cv::Rect &area, int contrastMode,
                                     double *usedThreshold = nullptr);
};
