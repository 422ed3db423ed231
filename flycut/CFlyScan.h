#pragma once

#include "flycut/TFlyUnit.h"
#include "jobedit/KBlockRecord.h"

#include <QPointF>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

// The engine of one-axis flying: the platform flies at a planned velocity
// along one axis while the galvo processes what passes under it. The job's
// blocks are flown one unit at a time (a row of blocks along X, a column
// along Y); planning cuts each unit into segments of the flying distance,
// orders every segment's entities in a two-level zigzag (strips across the
// flying axis, rows along it) and gives each segment the velocity at which
// the galvo finishes it in time.
//
// The thread base is never started (run is empty): the cutter calls the
// engine on its own process thread. The stop flag may be null (never
// stopped); other threads set it, it is read here without a lock.
class CFlyScan : public QThread
{
    Q_OBJECT

public:
    explicit CFlyScan(QObject *parent = nullptr);
    static CFlyScan *instance();

    // Units fly along X (true) or along Y.
    bool flyAlongX = false;
    // Machine coordinates at which the platform must stand before the galvo
    // programme of the current unit may run.
    double syncTargetX = 0;
    double syncTargetY = 0;
    // The unit being planned is the job's first: the estimate starts at its
    // first segment with entities.
    bool firstUnit = false;
    // One record per block of the current unit, only entities filled.
    std::vector<TFlySegment> blockEntities;
    // Where the estimate left the tool (job coordinates); carries over from
    // unit to unit.
    double lastPosX = 0;
    double lastPosY = 0;
    // Laser power and frequency must be sent before the next unit.
    bool powerDirty = false;
    int powerLayer = 0;
    // The layer whose per-layer values the job uses.
    int layerIndex = 0;
    // Rows compare their entities' keys computed once per row; set, every
    // comparison computes both keys from the cut paths again. The order is
    // the same (the benchmark measures what computing once saves).
    bool keysPerComparison = false;

    // Gathers the blocks at (unitIndex - 1) * blocksPerUnit ...
    // unitIndex * blocksPerUnit - 1 of the list (those that exist) into unit
    // and blockEntities and fixes the flying line. A stop after a block
    // leaves the unit's geometry 0.
    void buildUnit(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int unitIndex,
                   int blocksPerUnit, TFlyUnit &unit);
    // Cuts the flying line into segments of the flying distance, gives
    // segment k block k's entities, orders them and sets the velocities.
    void planUnit(std::atomic<bool> *stop, TFlyUnit &unit);
    // The velocity of every segment from the estimate, capped (the last step
    // of planUnit: the estimate follows the processing order).
    void planVelocities(TFlyUnit &unit);

    // Segment orderers: strips of stripWidth across the flying axis counted
    // from the segment start, each strip's rows of rowWidth counted from the
    // near or far edge of the cross size by the strip's parity.
    void orderSegmentXForward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth, double rowWidth,
                              double zeroX, double zeroY, double crossSize, bool parity);
    void orderSegmentXBackward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth, double rowWidth,
                               double zeroX, double zeroY, double crossSize, bool parity);
    void orderSegmentYForward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth, double rowWidth,
                              double zeroX, double zeroY, double crossSize, bool parity);
    void orderSegmentYBackward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth, double rowWidth,
                               double zeroX, double zeroY, double crossSize, bool parity);
    // Strip orderers: rows counted from the edge (machine coordinate on the
    // cross axis), even rows ascending, odd rows descending.
    void orderStripUp(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                      double zero, double crossSize);
    void orderStripDown(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                        double zero, double crossSize);
    void orderStripRight(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                         double zero, double crossSize);
    void orderStripLeft(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                        double zero, double crossSize);

    // The sorting key: the start of the first element of the entity's cut
    // path (the centre of its box when the path is empty).
    static QPointF rowKey(const KEntityHandle &entity);
    // Row comparators, true when a goes first. Within 1 mm on the main
    // coordinate the other decides, which makes them intransitive.
    static bool startXAscending(const QPointF &a, const QPointF &b);
    static bool startXDescending(const QPointF &a, const QPointF &b);
    static bool startYAscending(const QPointF &a, const QPointF &b);
    static bool startYDescending(const QPointF &a, const QPointF &b);
    // The same on entities: both keys are computed for the call.
    static bool startXAscending(const KEntityHandle &a, const KEntityHandle &b);
    static bool startXDescending(const KEntityHandle &a, const KEntityHandle &b);
    static bool startYAscending(const KEntityHandle &a, const KEntityHandle &b);
    static bool startYDescending(const KEntityHandle &a, const KEntityHandle &b);

    // The order of 0 ... count - 1 by a merge sort: whatever less answers
    // (intransitive or inconsistent), every index comes back once.
    template <class Less>
    static std::vector<int> mergeOrder(int count, Less less);

    // Seconds to process the list passes times (turns or repeats as the
    // flying settings say). Advances lastPosX/lastPosY.
    double estimateSegmentTime(const QList<KEntityHandle> &entities, int passes);
    // Seconds of one pass over one entity: travel at the jump speed, the
    // delays and the cutting. Advances lastPosX/lastPosY.
    double estimateEntityTime(const KEntityHandle &entity, bool firstPass);
    // Seconds to cut the entity's path at markSpeed (mm/s) with polygonDelay
    // (us) at every polyline vertex, in ticks of 10 us; 0 for a speed that is
    // not above 0 and for kinds other than line, polyline, arc, circle and
    // ellipse.
    static double estimateCutTime(const KEntityHandle &entity, double markSpeed, int polygonDelay);

    // The passes that a tiny entity is marked fewer in repeat mode on a coil
    // machine (axisCtrlMode 2): the coil setting when it lies between 0 and
    // passes, else 0. The card programme and the estimate both use it.
    static int tinyPassReduction(const KEntityHandle &entity, int passes);
    // Passes of a segment: turns or repeats of the layer, or of the coil
    // settings in coil mode without the layers' values.
    int segmentPasses() const;

    // How the wait for the flying start ended: the platform stands there, the
    // stop flag was set (nothing may be released to the card then), or an
    // alarm was shown after the buffers were closed.
    enum class FlyStart { InPlace, Stopped, Failed };
    static constexpr int flyStartTimeoutMs = 10000;
    static constexpr int flyStartPollMs = 20;
    static constexpr int limitConfirmMs = 1000;
    static constexpr int limitSettleMs = 300;
    // Waits until the platform stands within the in-place tolerance of the
    // target (machine coordinates), watching the X and Y motors' limits.
    FlyStart waitForFlyStart(std::atomic<bool> *stop, double targetX, double targetY);
    // Sends the unit's platform path: the approach to the flying start (set
    // back by the lead), each segment with entities at its velocity, the
    // re-entries after empty segments and the trail. Sets syncTargetX/Y at
    // the first segment with entities.
    void sendFlyPathBlock(const TFlyUnit &unit);
    // Appends the field directions of the card's galvo overflow bits and, on
    // firmware after 230818, the buffer starvation count.
    void galvoOverflowText(QString &text, int bits);

    // Unit result codes of runUnit, shown by flyCut.
    enum UnitCode {
        UnitDone = 0,
        UnitProgramBuffer = 1,
        UnitGalvoBuffer = 2,
        UnitNotAtStart = 3,
        UnitSendFailed = 4,
        UnitStopped = 5,
        UnitOverflow = 6,
        UnitTransform = 7,
        UnitStoppedBeforeSegment = 8,
    };
    static constexpr int unitLineLimit = 8000; // lines queued before the platform is confirmed
    static constexpr int completionPollMs = 50;
    static constexpr int stopSettleMs = 300;
    // One planned unit on the card: the path block, the laser set-up, the
    // galvo programme of its segments, the release once the platform stands
    // at the flying start, and the wait until both programmes have run.
    int runUnit(std::atomic<bool> *stop, TFlyUnit &unit);
    // The one-axis flying job: the grid's units one after the other (rows
    // along X, columns along Y). True when every unit ran; false on a stop,
    // a failing unit (its message shown and logged) or settings that cannot
    // be flown (refused before anything is sent).
    bool flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rowCount, int columnCount);
    // Entity passes the last flyCut handed to the scanner.
    qint64 markedPasses() const { return m_markedPasses; }
    // The commanded and actual positions of motors 1 and 2, counts and mm,
    // into buffer (at most size bytes with the NUL).
    void axisPositionText(char *buffer, int size);
    // The message of a unit result code (the code-1 text for unknown codes).
    static QString unitCodeText(int unitNumber, int code, const QString &positionText);

protected:
    void run() override {}

private:
    // The settings of one estimate, read once.
    struct EstimateValues
    {
        double markSpeed = 0;
        double jumpSpeed = 0;
        double delaySeconds = 0; // per pass, unless a closed entity is repeated in place
        int polygonDelay = 0;
        bool useTurnCnt = false;
    };
    EstimateValues estimateValues() const;
    // What a pass over one entity needs of it: the first element's ends, the
    // closed flag and the cutting time.
    struct EstimatePiece
    {
        bool hasPath = false;
        QPointF start, end;
        bool closed = false;
        double cutSeconds = 0;
    };
    static EstimatePiece estimatePiece(const KEntityHandle &entity, const EstimateValues &values);
    // One pass from the tool's position; advances it.
    double passTime(const EstimatePiece &piece, bool firstPass, const EstimateValues &values);
    double entityTime(const KEntityHandle &entity, bool firstPass, const EstimateValues &values);
    double segmentTime(const QList<KEntityHandle> &entities, int passes, const EstimateValues &values);

    enum class Axis { X, Y };
    void orderSegment(std::atomic<bool> *stop, TFlySegment &segment, Axis axis, bool forward, double stripWidth,
                      double rowWidth, double zeroX, double zeroY, double crossSize, bool parity);
    void orderStrip(std::atomic<bool> *stop, QList<KEntityHandle> &strip, Axis rowsAlong, bool fromLowerEdge,
                    double rowWidth, double edge, double zero, double crossSize);
    static void sortRow(QList<KEntityHandle> &row, bool (*less)(const QPointF &, const QPointF &));
    static void sortRow(QList<KEntityHandle> &row, bool (*less)(const KEntityHandle &, const KEntityHandle &));

    // The laser source's power and frequency, and the card's PWM, for a unit.
    void setUpLaser(int power, int freq, double pulse);
    // The segments' galvo lines and marks; UnitDone or the code to return.
    // syncDone is set when the release happened at the line limit.
    int queueSegments(std::atomic<bool> *stop, TFlyUnit &unit, bool &syncDone);
    // The flying start confirmed and the galvo programme released with the
    // marker; UnitDone or the code to return (the galvo buffer ended on a stop).
    int releaseAtFlyStart(std::atomic<bool> *stop, const char *marker);
    // Waits until the galvo programme and the platform path have run.
    int waitUnitDone(std::atomic<bool> *stop);
    // The speeds and the margin of the job can be flown; false after telling.
    bool flyableSettings();

    std::atomic<qint64> m_markedPasses{0};
};

template <class Less>
std::vector<int> CFlyScan::mergeOrder(int count, Less less)
{
    std::vector<int> order(count > 0 ? count : 0), scratch(order.size());
    for (int i = 0; i < count; ++i)
        order[i] = i;
    // Bottom-up: each merge takes from two runs until both are used up, so
    // the answers of less only choose between them.
    for (int width = 1; width < count; width *= 2) {
        for (int lo = 0; lo < count; lo += 2 * width) {
            const int mid = std::min(lo + width, count), hi = std::min(lo + 2 * width, count);
            int a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                scratch[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
            while (a < mid)
                scratch[out++] = order[a++];
            while (b < hi)
                scratch[out++] = order[b++];
        }
        order.swap(scratch);
    }
    return order;
}
