#pragma once

// Mark locating as a test sets it, plugged in (with the job's marks) where
// the program plugs in the mark locator: the modules' transform contexts, a
// located flag and the answer of the mark check, a locating run that ends at
// once with the success the test set, and a record of what the cutter and
// process control asked of it. Points pass unchanged, as the seam's own
// mappings leave them.

#include "geometry/MarkTransformContext.h"
#include "process/KMarkLocating.h"
#include "tests/jobedit/JobMarksStandIn.h"

#include <array>
#include <atomic>
#include <vector>

class MarkLocatingStandIn : public JobMarksStandIn, public KMarkLocating
{
public:
    // The four contexts of one module, as the locator keeps them.
    using Contexts = std::array<MarkTransformContext, 4>;

    static MarkLocatingStandIn &plugged() { return pluggedStandIn<MarkLocatingStandIn, KJobMarks, KMarkLocating>(); }

    // The job's modules: their number and their contexts.
    void setModules(const std::vector<Contexts> &contexts)
    {
        moduleContexts = contexts;
        modules = int(contexts.size());
    }

    bool isLocated(bool) const override { return located; }
    bool markDataCheck() override
    {
        ++markChecks;
        return marksFit;
    }
    void clearLocatedResults() override
    {
        ++clears;
        located = false;
    }
    void simulationTranPara(int nUseTye) override { scaleTransforms << nUseTye; }
    void setPause(bool bPause) override { paused = bPause; }
    void requestStop() override { stopRequested = true; }
    const MarkTransformContext *moduleTransform(int moduleIndex, int context) const override
    {
        if (context < 0 || context >= int(jobContexts.size()))
            return nullptr;
        if (moduleContexts.empty())
            return &jobContexts[std::size_t(context)];
        if (moduleIndex < 0 || moduleIndex >= int(moduleContexts.size()))
            return nullptr;
        return &moduleContexts[std::size_t(moduleIndex)][std::size_t(context)];
    }
    QPointF moduleExpansionRatios(int, int) const override { return {}; }
    void markRepeatRequest() override
    {
        repeatResult = true;
        repeatRequest = true;
    }
    bool repeatRequested() const override { return repeatRequest; }
    bool repeatSucceeded() const override { return repeatResult; }
    void startRecognition(bool) override
    {
        ++recognitions;
        located = recognitionLocates.load();
        repeatResult = recognitionLocates.load();
        repeatRequest = false;
    }

    std::atomic<bool> located{false};
    std::atomic<bool> marksFit{true};
    std::atomic<int> markChecks{0};
    std::atomic<int> clears{0};
    QList<int> scaleTransforms;
    std::atomic<bool> paused{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<int> recognitions{0};
    std::atomic<bool> recognitionLocates{true};
    std::atomic<bool> repeatRequest{false};
    std::atomic<bool> repeatResult{false};
    std::vector<Contexts> moduleContexts;
    Contexts jobContexts;
};
