#pragma once

// The flying-scan library's entry class: plans and runs jobs in which the
// galvo scanner processes drills while the platform under it keeps moving.
// It forwards to its implementation object. The library never frees what the
// caller lends it (card, coordinate transform, worker-thread record, progress
// record, drawing target); drills are shared, parameters and texts copied.

#include "flyscan/CDrill.h"
#include "flyscan/EStopWay.h"
#include "flyscan/OFS2Export.h"
#include "flyscan/shared_ptr.h"

#include <vector>

namespace NS_ORV_OFS2 {

class CErrInfoStack;
class FlyScan2D;
class HIScanner;
class ICadDraw;
class ICoordTrans;
class TFlyPara;

class COrvFlyScan2D
{
public:
    // One stretch of an IFOV plan: processing (bJump false) or a jump, its
    // start point and its duration in seconds.
    struct SegmentInfo
    {
        bool bJump;
        double fX;
        double fY;
        double fTime;
    };

    OFS2_EXPORT COrvFlyScan2D();
    OFS2_EXPORT ~COrvFlyScan2D();
    COrvFlyScan2D(const COrvFlyScan2D &) = delete;
    COrvFlyScan2D &operator=(const COrvFlyScan2D &) = delete;

    // Copies the record, pointers included, and configures the scanner.
    OFS2_EXPORT void SetInitPara(const TFlyPara &para);
    OFS2_EXPORT int LoadParasFromFile(const char *path);
    OFS2_EXPORT int SaveParasToFile(const char *path);
    OFS2_EXPORT void AddDrill(const shared_ptr<CDrill> &drill);
    OFS2_EXPORT void ClearDrills();
    // 1 when the file opened, else 0.
    OFS2_EXPORT int AddDrillsFromFile(const char *path);
    OFS2_EXPORT int SaveDrillsToFile(const char *path);
    OFS2_EXPORT void ShowDrills(ICadDraw *draw);
    OFS2_EXPORT int Prepare(CErrInfoStack &errors);
    // x' = a·x + b·y + e, y' = c·x + d·y + f while the user transform is on.
    OFS2_EXPORT void SetCsltPara(double a, double b, double c, double d, double e, double f);
    // A callback takes precedence over the affine transform; null allowed.
    OFS2_EXPORT int SetCsltCallback(ICoordTrans *trans);
    OFS2_EXPORT void EnableUserCoordTrans(bool enable);
    OFS2_EXPORT int Fly(CErrInfoStack &errors);
    OFS2_EXPORT void Pause();
    OFS2_EXPORT void Resume();
    // Any thread: writes the stop fields of the caller's worker-thread record.
    OFS2_EXPORT void Stop(EStopWay way);
    OFS2_EXPORT void ShowPathPlanResult(ICadDraw *draw);
    OFS2_EXPORT HIScanner *GetScanner();
    // The card coordinate-system text of head 1 or 2 and whether the next
    // run sends it.
    OFS2_EXPORT void TransCsol(const char *text, int index, bool send);
    OFS2_EXPORT std::vector<SegmentInfo> getAllSegmentInfo();

    // The implementation, for the library's own tests.
    FlyScan2D *Impl() const { return m_pImpl; }

private:
    FlyScan2D *m_pImpl;
};

} // namespace NS_ORV_OFS2
