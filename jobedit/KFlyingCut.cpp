/*
 * Provides the inert flying cut that callers get while no back-end is plugged in. Its setters drop
 * what they are given, so the one shared object has no state and dataReady stays false even after
 * setDataReadySucceed(true).
 */
#include "jobedit/KFlyingCut.h"

namespace {

class NoFlyingCut : public KFlyingCut
{
public:
    bool usePlatFly() const override { return false; }
    int flyCutType() const override { return 0; }
    // True means that no planning is running, not that data exist; dataReady answers that.
    bool readyDataBtnCtrl() const override { return true; }
    bool dataReady() const override { return false; }
    void setDataReadySucceed(bool) override {}
    bool checkFlyData(const KEntityHandle &, QString &) const override { return false; }
    bool blockMoveOrderXOrYPrior() const override { return true; }
    double flyDist() const override { return 10.0; }
    void updatePreview() override {}
    void drawPreviewPath(const QList<KEntityHandle> &) override {}
    void resetPreviewPath() override {}
    bool readDataLayer(int) override { return false; }
    bool flyCut(std::atomic<bool> *, const QList<KBlockRecordPtr> &, int, int) override { return false; }
    qint64 markedPasses() const override { return 0; }
};

} // namespace

KFlyingCut::~KFlyingCut() = default;

KFlyingCut &KFlyingCut::safeAnswer()
{
    static NoFlyingCut none;
    return none;
}
