#pragma once

// The cutter's twelve two-axis flying managers, one per plan (plan p belongs
// to layer p + 1), and the saved two-axis flying settings the cutter hands to
// them. The flying cut plugs itself in at start-up. While nothing is plugged
// in there are no managers: nothing is planned or flown, a start fails and
// the settings are a fresh back-end's.

#include "common/KSeam.h"
#include "flyscan/CDrill.h"
#include "flyscan/ICoordTrans.h"
#include "flyscan/TDevicePara.h"
#include "flyscan/TFlyScanPara.h"
#include "flyscan/TLayersPara.h"

class KFly2DManagers : public KSeam<KFly2DManagers>
{
public:
    static constexpr int planCount = 12;

    // The saved two-axis flying settings.
    struct Settings
    {
        double blockSize = 0;
        double scannerSize = 0;
        int galvoFollowTimeUs = 0;
        bool writeDebugData = false;
        int workMode = 0;
        double fillDist = 0;
        double fillLength = 0;
        double procDesVel = 0;
        double jumpDesVel = 0;
        double maxInterpAcc = 0;
        int pathType = 0;
    };

    virtual ~KFly2DManagers();

    virtual Settings settings() const = 0;
    // Builds the twelve managers with the records; any earlier ones go first.
    virtual void create(const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
                        const NS_ORV_OFS2::TDevicePara &device) = 0;
    // Destroys them, each after its worker has ended.
    virtual void destroy() = 0;
    virtual int count() const = 0;

    // Plan p's manager; nothing happens for a plan without one.
    virtual void clearDrills(int p) = 0;
    virtual void addDrill(int p, NS_ORV_OFS2::CDrill *drill) = 0; // takes it
    virtual void setZero(int p, double x, double y) = 0;
    virtual void enableUserCoordTrans(int p, bool enable) = 0;
    virtual void setCsltCallback(int p, NS_ORV_OFS2::ICoordTrans *trans) = 0;
    virtual void transCsol(int p, const char *text, int index, int send) = 0;
    virtual int start(int p, int mode) = 0;
    virtual void stop(int p, int way) = 0;
    // The last planning succeeded.
    virtual bool planned(int p) const = 0;
    // The worker's state: 0 never started, 1 running, 2 start failed, 3 finished,
    // 4 terminated, 5 termination failed.
    virtual int state(int p) const = 0;
    // What the last flight or planning returned (nonzero: success).
    virtual int lastResult(int p) const = 0;

    // What serves while nothing is plugged in (see above).
    static KFly2DManagers &safeAnswer();
};
