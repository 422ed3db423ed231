#pragma once

// The implementation behind COrvFlyScan2D: the parameter copy, the drills,
// the planned data of every work mode, the library's own scanner and the user
// coordinate transform, and the routines that turn drills and drill programs
// into scanner lines or into the time those lines take.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillProgram.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/COrvFlyScan2D.h"
#include "flyscan/IfovPathPlanner.h"
#include "flyscan/MCC_ORV_SCANSDG.h"
#include "flyscan/TArcInfo.h"
#include "flyscan/TDotMark.h"
#include "flyscan/TFlyPara.h"
#include "flyscan/TIfov3Plan.h"
#include "flyscan/TPathFillPlan.h"
#include "flyscan/TPlanPoint.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace NS_ORV_OFS2 {

class CErrInfoStack;
class HIMCC;
class ICadDraw;
class ICoordTrans;

class FlyScan2D
{
public:
    FlyScan2D();
    ~FlyScan2D();
    FlyScan2D(const FlyScan2D &) = delete;
    FlyScan2D &operator=(const FlyScan2D &) = delete;

    // Facade operations.
    void SetInitPara(const TFlyPara &para);
    // The scanner takes a record built from the device parameters; false when
    // it refuses them.
    bool ConfigScanner();
    int Prepare(CErrInfoStack &errors);
    int Fly(CErrInfoStack &errors);
    void Stop(EStopWay way);
    void TransCsol(const char *text, int index, bool send);
    void ShowDrills(ICadDraw *draw);
    void ShowPathPlanResult(ICadDraw *draw);
    std::vector<COrvFlyScan2D::SegmentInfo> getAllSegmentInfo();
    // The card's servo period "I10" in microseconds; 100 when it cannot be
    // had or is not a usable period.
    int QueryServoPeriod();
    // IFOV planning of work modes 0 and 3 to 10 into the planned-point list
    // (IfovPlanFrame); in modes 9 and 10 also the card program.
    int PrepareIFOVFly(CDrillStore &store, CErrInfoStack &errors);
    // The run loop of work modes 0 and 3 to 10 (IfovRunLoop): 1 when the
    // job ran to its end.
    int FlyByIFOVSP(CErrInfoStack &errors);
    // Length of the split plan's platform curve over 10000 equal parameter
    // steps; 0 without a curve.
    double PlatformPathLength() const;

    // Planners, after the store ordered its drills.
    // Each drill's processing time along the order, the first drill 0, the
    // jump to the second measured from (0, 0); the number of ordered drills.
    int32_t EstimateDrillTimes(CDrillStore &store);
    // Work mode 2: one path and one fill list per ordered drill, fill points
    // every fFillDist along each path; the store's split positions become
    // every fill point. 1, or 0 at the first path that fails.
    int PreparePathFillFly(CDrillStore &store, CErrInfoStack &errors);
    int PreparePathFillFlyForOnePath(const shared_ptr<CDrill> &path, std::vector<TFillPoint> &fills,
                                     CErrInfoStack &errors);
    // Work mode 11: the ordered drills profiled into field moves and marks.
    int PrepareIFOV3Fly(CDrillStore &store, CErrInfoStack &errors);

    // Run loop of work mode 11 (IFOV3Runner): every path of the IFOV3 plan,
    // and one run of one path over its profile items.
    int FlyByIFOV3(CErrInfoStack &errors);
    int FlyByIFOV3ForOnePath(const shared_ptr<CDrill> &path, const std::vector<TIfov3Item> &items,
                             CErrInfoStack &errors);

    // The layer entry of a drill; entry 0 for an index outside the table.
    const TLayerPara &LayerOf(const CDrill &drill) const;

    // Emission. With an estimate accumulator nothing is sent and the time in
    // seconds is added to it; without one the lines go to the scanner and the
    // routine returns false at the first refused line. A layer whose jump or
    // mark speed is not a finite number above 0 is refused: false, nothing
    // sent, nothing added.
    void TransformPoint(double x, double y, double *outX, double *outY) const;
    bool JumpToPoint(double x, double y, const TLayerPara &layer, double *estimate, bool update);
    bool MarkToVertex(double x, double y, const TArcInfo &arc, const TLayerPara &layer, double *estimate, bool update);
    bool LaserOnForLayer(const TLayerPara &layer, double *estimate);
    bool LaserOffForLayer(const TLayerPara &layer, double *estimate);
    bool FlyPolylineDrill(const CDrill &drill, const TLayerPara &layer, double *estimate);
    bool FlyProgramDrill(CDrill &drill, const TLayerPara &layer, double *estimate);
    // Program coordinates are relative to the origin and turned by angle
    // (radians). All commands run even after a refused line; false then.
    bool RunDrillProgram(const CDrillProgram &program, double originX, double originY, const TLayerPara &layer,
                         double angle, double *estimate);
    // Seconds per program execution in the path-fill mode; 0 for a layer
    // the emission refuses.
    double EstimateProgramCycle(const CDrillProgram &program, const TLayerPara &layer, const TFlyScanPara &scan);
    void TransformPlanPoints();

    // Work mode 1: the split plan's platform path into the motor buffer, the
    // windows' drills into the galvo buffer, both run in step. 1 or 0.
    int FlyBySplit(CErrInfoStack &errors);

    // Shared steps of the run loops.
    // Both stop fields of the worker thread set (a forced stop); false
    // without a thread.
    bool ForcedStop() const;
    // The card's follow set-up: its work zero, read into zx and zy, sent as
    // "FG Z", and the galvo follow time as "FG T"; false with an entry at
    // place when either did not reach the card.
    bool SendFollowSetup(HIMCC *card, double &zx, double &zy, CErrInfoStack &errors, const char *place) const;
    // Polls the galvo buffer every kWaitPollMs until it is idle, keeping the
    // overflow flag of the last readable reply: 1 when idle; 0 with an entry
    // at place when a galvo packet of the run was lost (the buffer would wait
    // for it for ever), on a forced stop, after kMaxUnreadableReplies
    // unreadable replies in a row, or once polls without an answer have
    // lasted kLostStateMs.
    int WaitGalvoBuffer(CErrInfoStack &errors, const char *place, int32_t &overflow);
    // A galvo packet of this run that did not reach the card: an entry at
    // place naming it, and true.
    bool PushStreamFault(CErrInfoStack &errors, const char *place);
    // One line into the card's program buffer; false with an entry at place
    // naming it when the card did not take it.
    bool MotorLine(CErrInfoStack &errors, const char *place, const std::string &line);
    // Card commands in order; false with an entry at place naming the first
    // that did not reach the card.
    bool CardCommands(CErrInfoStack &errors, const char *place, std::initializer_list<std::string> commands);
    // A non-zero overflow flag: entry at place and true.
    bool PushOverflow(CErrInfoStack &errors, const char *place, int32_t overflow);
    static void SleepMs(int ms);
    // The fiber laser's analogue level "M6D": the ceiling of power x 2.55;
    // 0 for a power that gives no integer.
    static int AnalogPowerLevel(double power);
    static constexpr int kWaitPollMs = 50;
    static constexpr int kMaxUnreadableReplies = 100;
    static constexpr int kLostStateMs = 1000;

    // Run loop of work mode 2: the platform follows each planned path, firing
    // a position trigger every fFillDist, while the galvo runs the path
    // drill's program at every fill point. The motor buffer stays open for
    // the whole run; each path has its own galvo buffer.
    int FlyByPathFill(CErrInfoStack &errors);
    int FlyByPathFillForOnePath(const shared_ptr<CDrill> &path, const std::vector<TFillPoint> &fills,
                                CErrInfoStack &errors);

    // Card coordinate-system texts of head 1 and 2, and whether the next run
    // sends them.
    std::string strCsol1;
    std::string strCsol2;
    bool bSendCsol = false;
    TFlyPara para;
    CDrillStore drillStore;
    std::vector<TPlanPoint> vecPlanPoints;
    // The dots of the dot work mode, beside the planned points.
    std::vector<TDotMark> vecDotMarks;
    // Where the platform stands while the downloaded program of work modes 9
    // and 10 runs (work coordinates); set by a successful download.
    bool bProgramPlatform = false;
    double fProgramPlatX = 0.0;
    double fProgramPlatY = 0.0;
    std::unique_ptr<MCC_ORV_SCANSDG> pScanner;
    // Borrowed from the parameter record.
    HIMCC *pMCC = nullptr;
    // End of the last emitted or estimated move.
    double fLastX = 0.0;
    double fLastY = 0.0;
    // x' = fCsltA·x + fCsltB·y + fCsltE, y' = fCsltC·x + fCsltD·y + fCsltF.
    double fCsltA = 1.0;
    double fCsltB = 0.0;
    double fCsltC = 0.0;
    double fCsltD = 1.0;
    double fCsltE = 0.0;
    double fCsltF = 0.0;
    ICoordTrans *pCoordTrans = nullptr;
    bool bUserCoordTrans = false;
    TPathFillPlan pathFillPlan;
    TIfov3Plan ifov3Plan;
    // The path planner of work modes 3 to 10: the record and the drills as
    // polylines in (the planner may take their memory), alternating sample
    // groups out; none plans no groups.
    std::function<PlanGroups(TIfovPlanPara &para, std::vector<ScanPath> &polylines)> planIfovPaths;

private:
    // The parameter and drill dumps beside the program.
    void writeDebugData();
    bool sendLine(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

} // namespace NS_ORV_OFS2
