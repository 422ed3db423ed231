#pragma once

#include "vision/hexsight/HSModel.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <memory>
#include <vector>

// The locator's search of one model in one picture: a coarse search over
// the coarsest level of a 2 x 2 pyramid on direction response maps, the
// candidates refined level by level, then a least-squares fit of the
// similarity transform to the edges of the picture.
class HSSearch
{
public:
    using Clock = std::chrono::steady_clock;

    struct Settings
    {
        bool entireImage = true;
        double toolX = 0, toolY = 0, toolWidth = 0, toolHeight = 0, toolRotation = 0;
        double minimumRotation = 0, maximumRotation = 0; // of the instance, degrees
        double minimumScale = 1, maximumScale = 1;
        bool fixedRotation = false, fixedScale = false;
        int polarity = 0;              // 0 normal, 1 reverse, 2 either per instance, 3 either per feature
        double minimumQuality = 0.5;   // 0..1
        double tolerance = 1.5;        // px
        int positioningLevel = 5;      // fit iterations: level + 2
        int recognitionLevel = 5;      // candidates: 4 x (level + 1)
        bool timeoutEnabled = false;
        double timeoutMs = 0;
        Clock::time_point start;
    };
    struct Result
    {
        double x, y;     // where the model origin lands
        double rotation; // of the picture against the model, degrees
        double scale;
        double quality;  // share of level-0 features on an edge
        double score;    // coarse score
    };

    explicit HSSearch(const cv::Mat &picture);
    ~HSSearch();

    std::vector<Result> find(const HSModel::Data &model, const Settings &settings);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
