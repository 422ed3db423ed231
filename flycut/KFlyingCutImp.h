#pragma once

#include "jobedit/KFlyingCut.h"

// The flying cut as job editing and the run use it: each value is read from
// the flying-cut back-ends (Fly2DCutPara, FlyCutPara) when it is asked for,
// the preview is the flying-path preview (Fly2DPreview) and the one-axis job
// is the program's one-axis flying engine's (CFlyScan).
class KFlyingCutImp : public KFlyingCut
{
public:
    // Plugs it in as the flying cut of the layers below. Idempotent.
    static void connectSeams();

    bool usePlatFly() const override;
    int flyCutType() const override;
    bool readyDataBtnCtrl() const override;
    bool dataReady() const override;
    void setDataReadySucceed(bool bRet) override;
    bool checkFlyData(const KEntityHandle &entity, QString &message) const override;
    bool blockMoveOrderXOrYPrior() const override;
    double flyDist() const override;
    void updatePreview() override;
    void drawPreviewPath(const QList<KEntityHandle> &entities) override;
    void resetPreviewPath() override;
    bool readDataLayer(int n) override;
    bool flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rows, int columns) override;
    qint64 markedPasses() const override;
};
