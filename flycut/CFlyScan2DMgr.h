#pragma once

// The program's handle on one instance of the flying-scan library: the
// library's facade with its parameter record and error stack, the card object
// it drives and the worker thread on which planning (mode 0) or a flight
// (mode 1) runs. The cutter keeps twelve, one per plan layer.
//
// The members live in one block of the manager's own: a body that does not
// end when the manager is destroyed keeps that block (it is left allocated,
// with a warning) instead of running on freed objects.

#include "flycut/CFly2DMcc.h"
#include "flyscan/CDrill.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"
#include "flyscan/COrvFlyScan2D.h"
#include "flyscan/EStopWay.h"
#include "flyscan/IThreadCallback.h"
#include "flyscan/TFlyPara.h"
#include "flyscan/shared_ptr.h"

#include <QCoreApplication>
#include <atomic>
#include <functional>

namespace NS_ORV_OFS2 {
class ICoordTrans;
}

class CFlyScan2DMgr : public NS_ORV_OFS2::IThreadCallback
{
    Q_DECLARE_TR_FUNCTIONS(CFlyScan2DMgr)

    struct Members;
    Members *m_members;

    // Prepare on the block, which outlives a manager destroyed under its body.
    static int prepare(Members *m);

public:
    // What the facade's Prepare (0) or Fly (1) would do, in their place: the
    // result, with entries pushed onto the errors. For tests.
    using FacadeHook = std::function<int(int call, NS_ORV_OFS2::CErrInfoStack &errors)>;

    CFlyScan2DMgr();
    // Stops a running worker (forced) and waits for it before the library's
    // objects go.
    ~CFlyScan2DMgr() override;
    CFlyScan2DMgr(const CFlyScan2DMgr &) = delete;
    CFlyScan2DMgr &operator=(const CFlyScan2DMgr &) = delete;

    // Configures the card object, connects it when the card answers "ver",
    // and installs the parameters. False, with nothing installed, when the
    // card object refuses its record or cannot connect.
    bool Init(const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
              const NS_ORV_OFS2::TDevicePara &device, NS_ORV_OFS2::TFlyState *status);
    void SetInitPara(const NS_ORV_OFS2::TFlyScanPara &scan, const NS_ORV_OFS2::TLayersPara &layers,
                     const NS_ORV_OFS2::TDevicePara &device);
    // Takes the drill into a shared pointer of the library.
    void AddDrill(NS_ORV_OFS2::CDrill *drill);
    void AddDrill(const NS_ORV_OFS2::shared_ptr<NS_ORV_OFS2::CDrill> &drill);
    void ClearDrills();
    int AddDrillsFromFile(const char *path);
    int SaveDrillsToFile(const char *path);
    int LoadParasFromFile(const char *path);
    int SaveParasToFile(const char *path);
    void EnableUserCoordTrans(bool enable);
    int SetCsltCallback(NS_ORV_OFS2::ICoordTrans *trans);
    void TransCsol(const char *text, int index, int send);
    // Any thread: ends a running flight through the worker's stop fields.
    void Stop(NS_ORV_OFS2::EStopWay way);
    void Pause();
    void Resume();
    // The card's P110 and P210 and the card object's head-1 zero.
    void SetZero(double x, double y);
    // Plans on the calling thread; nonzero on success. A failure is shown
    // (blocking) and logged.
    int Prepare();
    // The worker's body.
    int Run(CFlyThread *thread) override;
    // Starts the worker in mode (0 plan, 1 fly); always 1, a refused start is
    // shown.
    int Start(int mode);
    void SetAffinity(int processor);
    // What the last Run returned; read once the worker's state left 1.
    int lastResult() const;

    void setFacadeHook(FacadeHook hook);

    // The waits of the destructor for a running worker.
    static constexpr int destroyWaitMs = 10000;

    CFlyThread &worker;
    NS_ORV_OFS2::TFlyState &flyStatus;
    NS_ORV_OFS2::CErrInfoStack &errors;
    NS_ORV_OFS2::CFly2DMcc &mcc;
    NS_ORV_OFS2::COrvFlyScan2D &fly;
    NS_ORV_OFS2::TFlyPara &para;
    // True when the last Prepare succeeded; the worker writes it.
    std::atomic<bool> &planned;
    std::atomic<int> &mode;
};
