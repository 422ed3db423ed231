#pragma once

#include "process/KFly2DManagers.h"

#include <QMutex>
#include <array>
#include <memory>

class CFlyScan2DMgr;

// The cutter's two-axis managers as the flying cut keeps them: twelve
// CFlyScan2DMgr, built at start-up and deleted at shutdown; the settings are
// Fly2DCutPara's saved values.
class KFly2DManagersImp : public KFly2DManagers
{
public:
    KFly2DManagersImp();
    ~KFly2DManagersImp() override;
    // Plugs it in as the cutter's managers. Idempotent.
    static void connectSeams();

    Settings settings() const override;
    void create(const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
                const NS_ORV_OFS2::TDevicePara &device) override;
    void destroy() override;
    int count() const override;
    void clearDrills(int p) override;
    void addDrill(int p, NS_ORV_OFS2::CDrill *drill) override;
    void setZero(int p, double x, double y) override;
    void enableUserCoordTrans(int p, bool enable) override;
    void setCsltCallback(int p, NS_ORV_OFS2::ICoordTrans *trans) override;
    void transCsol(int p, const char *text, int index, int send) override;
    int start(int p, int mode) override;
    void stop(int p, int way) override;
    bool planned(int p) const override;
    int state(int p) const override;
    int lastResult(int p) const override;

    // Plan p's manager, null when there is none.
    CFlyScan2DMgr *manager(int p) const;

private:
    mutable QMutex m_mutex;
    std::array<std::unique_ptr<CFlyScan2DMgr>, planCount> m_managers;
};
