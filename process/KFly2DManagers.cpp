/*
 * Provides the one shared set of do-nothing managers that answers while no flying cut is plugged
 * in: commands are ignored, and queries describe a start that failed.
 */
#include "process/KFly2DManagers.h"

namespace {

class NoFly2DManagers : public KFly2DManagers
{
public:
    Settings settings() const override { return Settings(); }
    void create(const NS_ORV_OFS2::TFlyScanPara &, const NS_ORV_OFS2::TLayersPara &,
                const NS_ORV_OFS2::TDevicePara &) override
    {
    }
    void destroy() override {}
    int count() const override { return 0; }
    void clearDrills(int) override {}
    // The call takes ownership even here, so the drill is deleted at once instead of leaking.
    void addDrill(int, NS_ORV_OFS2::CDrill *drill) override { delete drill; }
    void setZero(int, double, double) override {}
    void enableUserCoordTrans(int, bool) override {}
    void setCsltCallback(int, NS_ORV_OFS2::ICoordTrans *) override {}
    void transCsol(int, const char *, int, int) override {}
    int start(int, int) override { return 0; }
    void stop(int, int) override {}
    bool planned(int) const override { return false; }
    // 2 is start failed, matching the 0 from start; 1 would read as still running.
    int state(int) const override { return 2; }
    int lastResult(int) const override { return 0; }
};

} // namespace

KFly2DManagers::~KFly2DManagers() = default;

KFly2DManagers &KFly2DManagers::safeAnswer()
{
    static NoFly2DManagers none;
    return none;
}
