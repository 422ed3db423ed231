#pragma once

// The flying cut as a test sets it, plugged in where the program plugs in the
// flying-cut back-ends. Its values start as those of fresh back-ends.

#include "jobedit/KFlyingCut.h"
#include "tests/layers/SeamStandIn.h"

#include <QList>
#include <atomic>
#include <functional>

class FlyingCutStandIn : public KFlyingCut
{
public:
    static FlyingCutStandIn &plugged() { return pluggedStandIn<FlyingCutStandIn, KFlyingCut>(); }

    bool usePlatFly() const override { return platFly; }
    int flyCutType() const override { return cutType; }
    bool readyDataBtnCtrl() const override { return planningIdle; }
    bool dataReady() const override { return prepared; }
    void setDataReadySucceed(bool bRet) override
    {
        prepared = bRet;
        if (!bRet)
            ++notReadyCalls;
    }
    // Takes every entity unless refusal is set, which it then gives as the reason.
    bool checkFlyData(const KEntityHandle &, QString &message) const override
    {
        message = refusal;
        return refusal.isEmpty();
    }
    bool blockMoveOrderXOrYPrior() const override { return xFirst; }
    double flyDist() const override { return distance; }
    void updatePreview() override { ++previewUpdates; }
    void drawPreviewPath(const QList<KEntityHandle> &entities) override
    {
        drawnPaths << entities;
        previewShown = true;
    }
    void resetPreviewPath() override
    {
        ++previewResets;
        previewShown = false;
    }
    // The layer planner a test scripts: it answers in place of the planning
    // (and may write the data model's prepareOk from a thread of its own).
    // Unset, nothing can be planned.
    bool readDataLayer(int n) override
    {
        plannedLayers << n;
        return planLayer ? planLayer(n) : false;
    }
    // Records the one-axis job it was handed and answers as set.
    bool flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rows, int columns) override
    {
        ++flights;
        flownStop = stop;
        flownBlocks = blocks;
        flownRows = rows;
        flownColumns = columns;
        return flyResult;
    }
    qint64 markedPasses() const override { return passes; }

    std::atomic<bool> platFly{false};
    std::atomic<int> cutType{0};
    std::atomic<bool> planningIdle{true};
    std::atomic<bool> prepared{false};
    std::atomic<int> notReadyCalls{0};
    QString refusal;
    std::atomic<bool> xFirst{true};
    std::atomic<double> distance{10.0};
    std::atomic<int> previewUpdates{0};
    QList<QList<KEntityHandle>> drawnPaths;
    bool previewShown = false;
    int previewResets = 0;
    std::function<bool(int)> planLayer;
    QList<int> plannedLayers;
    std::atomic<int> flights{0};
    std::atomic<bool> *flownStop = nullptr;
    QList<KBlockRecordPtr> flownBlocks;
    int flownRows = 0, flownColumns = 0;
    std::atomic<bool> flyResult{false};
    std::atomic<qint64> passes{0};
};
