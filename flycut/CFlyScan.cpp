/*
 * Cuts blocks of entities on the fly: the motion card drives a continuous path while the galvo
 * scanner marks the entities queued for it. flyCut splits the block list into units, one per row
 * or column, and takes each through buildUnit, planUnit and runUnit in that order. Planning cuts
 * the unit's path into segments, orders their entities in serpentine strips and derives each
 * segment's speed from an estimate of its marking time. Running sends the path, queues the marks,
 * releases the galvo programme once the axes stand at the start point and waits for both to end.
 * The steps share member state (flyAlongX, layerIndex, blockEntities, the estimated tool position
 * and the sync target), so they depend on this order and on one flight at a time.
 */
#include "flycut/CFlyScan.h"

#include "common/CLocaleFormat.h"
#include "common/KInteraction.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "entities/KEntityPolyline.h"
#include "flycut/FlyCutPara.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KCoilProduction.h"
#include "lasers/CLaserHolder.h"
#include "lasers/HILaser.h"
#include "layers/CUserParaConfig.h"
#include "layers/LayerParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/ScannerMath.h"
#include "motion/TScanMarkPara.h"
#include "process/KCutter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <cmath>
#include <cstring>
#include <map>

namespace {

constexpr double cutPathTolerance = 0.0001;
// This tolerance makes the row comparators intransitive: at 0, 0.8 and 1.6 mm the neighbours count
// as level but the ends do not. They are therefore no strict weak ordering and must not be handed
// to std::sort, whose behaviour would be undefined.
constexpr double rowTolerance = 1.0; // mm within which the other coordinate decides
constexpr double tickSeconds = 10e-6;
// Beyond the blocks a unit's segments hold nothing; a flying distance far
// below the unit's length must not make millions of them.
constexpr double mostEmptySegments = 100000;

// A null pointer means the caller offers no way to stop. Relaxed order is enough because the flag
// is only polled here and announces no other data.
bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

void relativeZero(double &x, double &y)
{
    // Both values are cleared first, so the caller gets 0 rather than an uninitialised number if
    // GetZero writes nothing.
    x = 0;
    y = 0;
    CMotionControlManager::instance()->card()->GetZero(&x, &y);
}

// The 1-based band of an offset, limited to 1 ... count.
double bandIndex(double offset, double width, double count)
{
    // With width 5, an offset of 12 gives trunc(2.4) + 1 = band 3. An offset of -7 gives -1 + 1 =
    // 0 and is lifted to band 1 below, so entities outside the range join the nearest end band and
    // none is lost.
    double index = std::trunc(offset / width) + 1;
    if (index > count)
        index = count;
    // Written as a negation so that a NaN, such as 0 / 0 from a zero width, also ends in band 1. A
    // NaN used as a map key would break the ordering of the map.
    if (!(index >= 1))
        index = 1;
    return index;
}

// The coil settings replace the layer's mark speed and passes.
bool coilValuesInUse()
{
    // The estimate (estimateValues, segmentPasses) and the marking (queueSegments) both ask this
    // function. They must keep doing so, because the planned table speed fits only the mark speed
    // and passes that are really used.
    return CHardwareConfig::instance()->axisCtrlMode() == 2 && CUserParaConfig::instance()->useAutoProcess() &&
           !KCoilProduction::current()->useLayerPara();
}

// One 10 us tick more when the piece is shorter than a tick or its last
// tick is at least half used.
double tickPenalty(double length, double tick)
{
    // At 1000 mm/s a tick is 0.01 mm long. A piece of 0.027 mm is 2.7 ticks and costs one more,
    // 0.023 mm is 2.3 ticks and costs none, and 0.005 mm is below a tick and costs one.
    if (length < tick)
        return 1;
    const double ticks = length / tick;
    return ticks - std::floor(ticks) >= 0.5 ? 1 : 0;
}

// A piece is charged for at least one tick of travel. At 1000 mm/s, 0.027 mm takes 10 + 27 = 37
// us, while 0.005 mm is raised to the 0.01 mm tick and takes 10 + 10 = 20 us.
double pieceTime(double length, double tick, double speed)
{
    return tickPenalty(length, tick) * tickSeconds + std::max(tick, length) / speed;
}

// Length of a polyline piece over the chord with the bulge of its first
// vertex (tan of a quarter of the sweep). Beyond a half circle the sagitta
// construction would give the minor arc; the sweep gives the arc drawn.
double bulgePieceLength(double chord, double bulge)
{
    // A straight piece has sweep 0 and would divide by sin(0), so it leaves here with its chord as
    // the length.
    if (bulge == 0 || chord == 0)
        return chord;
    // The chord over 2 sin(sweep / 2) is the radius, and radius times sweep is the arc length. A
    // bulge of 1 is a half circle: chord 10 gives 10 * pi / 2 = 15.71. The sign of the bulge only
    // tells the side, hence the absolute value.
    const double sweep = 4 * std::atan(std::fabs(bulge));
    return chord * sweep / (2 * std::sin(sweep / 2));
}

// The order holds indices into the list, first the one that comes first. It must name every index
// once, or entities would be dropped or marked twice.
QList<KEntityHandle> inOrder(const QList<KEntityHandle> &list, const std::vector<int> &order)
{
    QList<KEntityHandle> out;
    out.reserve(list.size());
    for (int i : order)
        out << list.at(i);
    return out;
}

} // namespace

// The axis and the first-unit flag set here are placeholders: flyCut sets both before any unit is
// built.
CFlyScan::CFlyScan(QObject *parent) : QThread(parent)
{
    flyAlongX = false;
    firstUnit = false;
    blockEntities.clear();
}

// The object is created on the first call and, being a QObject, belongs to the thread that makes
// that call.
CFlyScan *CFlyScan::instance()
{
    static CFlyScan scan;
    return &scan;
}

// Collects the blocks of one unit and derives its start, end and direction. It appends to
// blockEntities without clearing it, so the caller must empty that list before each unit, as
// flyCut does; planUnit matches its entries to segments by index. With no usable block the unit
// stays as reset.
void CFlyScan::buildUnit(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int unitIndex,
                         int blocksPerUnit, TFlyUnit &unit)
{
    unit.reset();
    QList<KBlockRecordPtr> taken;
    if (unitIndex >= 1 && blocksPerUnit >= 1) {
        // Units count from 1: unit 2 with 3 blocks per unit takes the indices 3 to 5. The product
        // is formed in 64 bits so that large counts cannot overflow, and the end is cut to the
        // list, so a short last unit is allowed.
        const qint64 first = qint64(unitIndex - 1) * blocksPerUnit;
        const qint64 end = std::min<qint64>(first + blocksPerUnit, blocks.size());
        for (qint64 i = first; i < end; ++i)
            if (blocks.at(int(i)))
                taken << blocks.at(int(i));
    }
    for (const KBlockRecordPtr &block : taken) {
        TFlySegment record;
        record.block = block;
        for (const KEntityHandle &entity : block->entities) {
            if (!entity)
                continue;
            unit.entities << entity;
            record.entities << entity;
        }
        // A block without entities is stored as well. Leaving it out would move the later blocks
        // one segment forward.
        blockEntities.push_back(record);
        // A stop leaves the unit without start, end and direction. The caller has to test the flag
        // before it uses the unit.
        if (stopped(stop))
            return;
    }
    if (taken.isEmpty())
        return;

    const KBlockRecord &f = *taken.first(), &l = *taken.last();
    unit.firstBlockWidth = f.width;
    unit.firstBlockHeight = f.height;
    double zx = 0, zy = 0;
    relativeZero(zx, zy);
    const FlyCutPara *fly = FlyCutPara::instance();
    // Along X a unit of equal centres runs backwards (-X), along Y forwards (+Y).
    const bool alongX = flyAlongX;
    // The path runs from the outer edge of the first block to the outer edge of the last one.
    // Centres 10 and 50 with sizes of 20 give start 0 and end 60; the reverse order gives start 60
    // and end 0.
    const double fc = alongX ? f.centreX : f.centreY, lc = alongX ? l.centreX : l.centreY;
    const double fs = alongX ? f.width : f.height, ls = alongX ? l.width : l.height;
    const bool forward = alongX ? lc > fc : lc >= fc;
    const double start = forward ? fc - fs / 2 : fc + fs / 2, end = forward ? lc + ls / 2 : lc - ls / 2;
    // Coded as 0 for +X, 1 for -X, 2 for +Y and 3 for -Y. sendFlyPathBlock picks the run-up and
    // run-out by this number.
    unit.direction = (alongX ? 0 : 2) + (forward ? 0 : 1);
    if (alongX) {
        // Block centres are relative to the work zero; adding the zero gives the coordinates the
        // card is sent. Whoever compares these values with entity coordinates has to add or
        // subtract the same zero.
        unit.startX = start + zx;
        unit.endX = end + zx;
        // The other coordinate comes from the first block alone and holds for the whole unit, so
        // the blocks of a unit are expected to lie in one line.
        unit.startY = unit.endY = f.centreY + zy;
        unit.jumpVel = fly->flyJumpVelX();
    } else {
        unit.startY = start + zy;
        unit.endY = end + zy;
        unit.startX = unit.endX = f.centreX + zx;
        unit.jumpVel = fly->flyJumpVelY();
    }
    unit.galvoFollowTimeUs = fly->galvoFollowTimeUs();
}

// Cuts the unit's path into segments of the flying distance, gives the k-th segment the entities
// of the k-th collected block, orders them and then sets the speeds. The match goes by number and
// not by position. Needs a unit that buildUnit completed.
void CFlyScan::planUnit(std::atomic<bool> *stop, TFlyUnit &unit)
{
    unit.segments.clear();
    double zx = 0, zy = 0;
    relativeZero(zx, zy);
    const FlyCutPara *fly = FlyCutPara::instance();
    const bool alongX = flyAlongX;
    const double s = alongX ? unit.startX : unit.startY, e = alongX ? unit.endX : unit.endY;
    const double cross = alongX ? unit.startY : unit.startX;
    const bool forward = e > s;
    const double d = fly->flyDist();

    // A path of 60 with distance 20 gives 60 / 20 + 1 = 4 segments, the fourth starting at the end
    // of the path. A distance of 0 or less gives none instead of a division by zero.
    double count = d > 0 ? std::trunc(std::fabs(e - s) / d + 1) : 0;
    // The limit is applied before the conversion to int, which a huge quotient would overflow. It
    // is at least the number of blocks plus one, so it cannot cut off a segment that has a block.
    count = std::min(count, std::max(double(blockEntities.size()) + 1, mostEmptySegments));
    // The negated test turns a NaN from bad coordinates into 0 segments.
    if (!(count >= 1))
        count = 0;
    unit.segments.reserve(std::size_t(count));
    for (int k = 1; k <= int(count); ++k) {
        TFlySegment segment;
        const double from = forward ? s + (k - 1) * d : s - (k - 1) * d;
        const double to = forward ? from + d : from - d;
        if (alongX) {
            segment.startX = from;
            segment.endX = to;
            segment.startY = segment.endY = cross;
        } else {
            segment.startY = from;
            segment.endY = to;
            segment.startX = segment.endX = cross;
        }
        segment.length = d;
        // Segments past the last block keep an empty entity list, which the ordering, the speed
        // planning, the path and the marking all take as the sign to skip them.
        if (std::size_t(k) <= blockEntities.size()) {
            segment.entities = blockEntities[std::size_t(k) - 1].entities;
            segment.block = blockEntities[std::size_t(k) - 1].block;
        }
        unit.segments.push_back(segment);
    }

    // The size across the flight is taken from the first block and used for every segment, as the
    // shared cross coordinate is.
    const double crossSize = alongX ? unit.firstBlockHeight : unit.firstBlockWidth;
    bool parity = true;
    for (TFlySegment &segment : unit.segments) {
        if (segment.entities.isEmpty())
            continue;
        const double strip = fly->mainBowBandLen, row = fly->minorBowBandLen;
        if (alongX && forward)
            orderSegmentXForward(stop, segment, strip, row, zx, zy, crossSize, parity);
        else if (alongX)
            orderSegmentXBackward(stop, segment, strip, row, zx, zy, crossSize, parity);
        else if (forward)
            orderSegmentYForward(stop, segment, strip, row, zx, zy, crossSize, parity);
        else
            orderSegmentYBackward(stop, segment, strip, row, zx, zy, crossSize, parity);
        // Flipped for segments with entities only, since the empty ones have already been skipped.
        // Two successive occupied segments thus start their first strip from opposite sides, even
        // with a gap between them.
        parity = !parity;
    }

    // Must follow the ordering: the estimate adds the jumps between neighbouring entities, so
    // another order means another time and another speed.
    planVelocities(unit);
}

void CFlyScan::planVelocities(TFlyUnit &unit)
{
    const FlyCutPara *fly = FlyCutPara::instance();
    const EstimateValues values = estimateValues();
    const int passes = segmentPasses();
    const double cap = fly->blockMoveOrderXOrYPrior() ? fly->flyProcVelMaxX() : fly->flyProcVelMaxY();
    const double margin = 1 + fly->flySegDrillTimeRest();
    bool seeded = false;
    for (TFlySegment &segment : unit.segments) {
        if (segment.entities.isEmpty())
            continue;
        // In the first unit the estimated tool position starts at the first occupied segment.
        // Later units carry on from where the estimate of the unit before ended, so their first
        // jump is counted from there.
        if (!seeded && firstUnit) {
            double zx = 0, zy = 0;
            relativeZero(zx, zy);
            // Segment coordinates include the work zero and entity paths do not. Without the
            // subtraction the first jump would be longer or shorter by the zero offset.
            lastPosX = segment.startX - zx;
            lastPosY = segment.startY - zy;
        }
        seeded = true;
        const double time = segmentTime(segment.entities, passes, values) * margin;
        // No time (or a margin that leaves none) would mean any speed: the cap.
        double velocity = time > 0 ? segment.length / time : cap;
        // The negated comparison also replaces a NaN by the maximum, so no undefined speed reaches
        // the card.
        if (!(velocity <= cap))
            velocity = cap;
        segment.velocity = velocity;
    }
}

// The four direction variants differ only in the axis and the sense they hand to orderSegment.
// Axis is the one the table flies along, not the one the strips are walked along.
void CFlyScan::orderSegmentXForward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth,
                                    double rowWidth, double zeroX, double zeroY, double crossSize, bool parity)
{
    orderSegment(stop, segment, Axis::X, true, stripWidth, rowWidth, zeroX, zeroY, crossSize, parity);
}

void CFlyScan::orderSegmentXBackward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth,
                                     double rowWidth, double zeroX, double zeroY, double crossSize, bool parity)
{
    orderSegment(stop, segment, Axis::X, false, stripWidth, rowWidth, zeroX, zeroY, crossSize, parity);
}

void CFlyScan::orderSegmentYForward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth,
                                    double rowWidth, double zeroX, double zeroY, double crossSize, bool parity)
{
    orderSegment(stop, segment, Axis::Y, true, stripWidth, rowWidth, zeroX, zeroY, crossSize, parity);
}

void CFlyScan::orderSegmentYBackward(std::atomic<bool> *stop, TFlySegment &segment, double stripWidth,
                                     double rowWidth, double zeroX, double zeroY, double crossSize, bool parity)
{
    orderSegment(stop, segment, Axis::Y, false, stripWidth, rowWidth, zeroX, zeroY, crossSize, parity);
}

// Sorts the entities into strips across the flight direction, nearest to the segment's start
// first, and has each strip ordered in rows. The direction within the strips alternates, so the
// galvo weaves to and fro instead of returning after every strip.
void CFlyScan::orderSegment(std::atomic<bool> *stop, TFlySegment &segment, Axis axis, bool forward,
                            double stripWidth, double rowWidth, double zeroX, double zeroY, double crossSize,
                            bool parity)
{
    const bool alongX = axis == Axis::X;
    // A segment of 20 with strips of 5 gives 5 bands. The extra one takes a centre lying exactly
    // on the far end.
    const double stripCount = std::trunc(segment.length / stripWidth + 1);
    const double start = alongX ? segment.startX : segment.startY, zero = alongX ? zeroX : zeroY;
    // The map iterates by ascending band number, which is the order in which the moving table
    // reaches the strips. The double keys are whole numbers, so equal bands compare equal.
    std::map<double, QList<KEntityHandle>> strips;
    for (const KEntityHandle &entity : segment.entities) {
        const QPointF centre = entity->boundingRect().center();
        const double c = (alongX ? centre.x() : centre.y()) + zero;
        strips[bandIndex(forward ? c - start : start - c, stripWidth, stripCount)] << entity;
        // The segment keeps the order it came with; it is replaced only once the complete new list
        // is ready, so a stop loses no entity.
        if (stopped(stop))
            return;
    }

    const double crossStart = alongX ? segment.startY : segment.startX, crossZero = alongX ? zeroY : zeroX;
    QList<KEntityHandle> ordered;
    ordered.reserve(segment.entities.size());
    int number = 0;
    for (auto &strip : strips) {
        // Counts the occupied strips and not the band numbers: with bands 1 and 4 in use, band 4
        // is the second strip and still runs against band 1.
        const bool odd = number++ % 2 != 0;
        // With parity true the first strip, which is not odd, goes to the else branch and runs
        // from the upper edge down (or right to left); the second runs the other way. With parity
        // false both are swapped.
        if (odd == parity) {
            // The segment's cross coordinate is the centre line of the first block, so half the
            // cross size leads to the edge at which the strip begins: subtracted for the lower one
            // here, added for the upper one below.
            if (alongX)
                orderStripUp(stop, strip.second, rowWidth, crossStart - crossSize / 2, crossZero, crossSize);
            else
                orderStripRight(stop, strip.second, rowWidth, crossStart - crossSize / 2, crossZero, crossSize);
        } else {
            if (alongX)
                orderStripDown(stop, strip.second, rowWidth, crossStart + crossSize / 2, crossZero, crossSize);
            else
                orderStripLeft(stop, strip.second, rowWidth, crossStart + crossSize / 2, crossZero, crossSize);
        }
        ordered << strip.second;
    }
    segment.entities = ordered;
}

// The four strip variants fix the axis along which the rows follow each other and the edge they
// are counted from. The edge passed in must be the matching one, or the offsets turn negative and
// all entities fall into the first row.
void CFlyScan::orderStripUp(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                            double zero, double crossSize)
{
    orderStrip(stop, strip, Axis::Y, true, rowWidth, edge, zero, crossSize);
}

void CFlyScan::orderStripDown(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                              double zero, double crossSize)
{
    orderStrip(stop, strip, Axis::Y, false, rowWidth, edge, zero, crossSize);
}

void CFlyScan::orderStripRight(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                               double zero, double crossSize)
{
    orderStrip(stop, strip, Axis::X, true, rowWidth, edge, zero, crossSize);
}

void CFlyScan::orderStripLeft(std::atomic<bool> *stop, QList<KEntityHandle> &strip, double rowWidth, double edge,
                              double zero, double crossSize)
{
    orderStrip(stop, strip, Axis::X, false, rowWidth, edge, zero, crossSize);
}

// Divides a strip into rows counted from the given edge and sorts each row along the other axis,
// alternately ascending and descending. Rows that follow each other along Y are sorted by X, and
// the reverse.
void CFlyScan::orderStrip(std::atomic<bool> *stop, QList<KEntityHandle> &strip, Axis rowsAlong,
                          bool fromLowerEdge, double rowWidth, double edge, double zero, double crossSize)
{
    const bool byY = rowsAlong == Axis::Y;
    const double rowCount = std::trunc(crossSize / rowWidth + 1);
    std::map<double, QList<KEntityHandle>> rows;
    for (const KEntityHandle &entity : strip) {
        const QPointF centre = entity->boundingRect().center();
        const double c = (byY ? centre.y() : centre.x()) + zero;
        rows[bandIndex(fromLowerEdge ? c - edge : edge - c, rowWidth, rowCount)] << entity;
        // Returns with the strip as it was; a partly filled set of rows is not written back.
        if (stopped(stop))
            return;
    }

    QList<KEntityHandle> ordered;
    ordered.reserve(strip.size());
    int number = 0;
    for (auto &row : rows) {
        using KeyLess = bool (*)(const QPointF &, const QPointF &);
        using EntityLess = bool (*)(const KEntityHandle &, const KEntityHandle &);
        const bool odd = number++ % 2 != 0;
        // Both branches compare the same rowKey points. One computes them anew in every
        // comparison, the other once per entity, so the second costs far fewer path conversions in
        // long rows.
        if (keysPerComparison) {
            // The comparators come in two overloads of one name. The cast to the function type
            // selects the one taking entities, and the casts to KeyLess below the one taking
            // points.
            const EntityLess ascending = byY ? EntityLess(&CFlyScan::startXAscending)
                                             : EntityLess(&CFlyScan::startYAscending);
            const EntityLess descending = byY ? EntityLess(&CFlyScan::startXDescending)
                                              : EntityLess(&CFlyScan::startYDescending);
            sortRow(row.second, odd ? descending : ascending);
        } else {
            const KeyLess ascending = byY ? KeyLess(&CFlyScan::startXAscending) : KeyLess(&CFlyScan::startYAscending);
            const KeyLess descending = byY ? KeyLess(&CFlyScan::startXDescending)
                                           : KeyLess(&CFlyScan::startYDescending);
            sortRow(row.second, odd ? descending : ascending);
        }
        ordered << row.second;
    }
    strip = ordered;
}

// Converts each entity to its key point once and sorts indices over these keys. The keys and the
// row must stay in the same order until inOrder has applied the result.
void CFlyScan::sortRow(QList<KEntityHandle> &row, bool (*less)(const QPointF &, const QPointF &))
{
    if (row.size() < 2)
        return;
    std::vector<QPointF> keys;
    keys.reserve(std::size_t(row.size()));
    for (const KEntityHandle &entity : row)
        keys.push_back(rowKey(entity));
    const std::vector<int> order = mergeOrder(row.size(), [&](int a, int b) { return less(keys[a], keys[b]); });
    row = inOrder(row, order);
}

void CFlyScan::sortRow(QList<KEntityHandle> &row, bool (*less)(const KEntityHandle &, const KEntityHandle &))
{
    const std::vector<int> order = mergeOrder(row.size(), [&](int a, int b) { return less(row.at(a), row.at(b)); });
    row = inOrder(row, order);
}

QPointF CFlyScan::rowKey(const KEntityHandle &entity)
{
    // The key is the point where the marking starts, which decides the jump to the entity. An
    // entity without a path has no first segment to ask, so the centre of its bounding box serves
    // instead.
    const KCutPath path = entity->toCutPath(cutPathTolerance);
    return path.isEmpty() ? entity->boundingRect().center() : path.segments.front().startPoint();
}

// Starts at most 1 mm apart in X count as level and the smaller Y goes first: (10.6, 2) comes
// before (10.0, 5). Beyond that X decides.
bool CFlyScan::startXAscending(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) <= rowTolerance ? a.y() < b.y() : a.x() < b.x();
}

// Only the main coordinate is reversed; level starts still go by ascending Y, as in the ascending
// variant.
bool CFlyScan::startXDescending(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.x() - b.x()) <= rowTolerance ? a.y() < b.y() : a.x() > b.x();
}

bool CFlyScan::startYAscending(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.y() - b.y()) <= rowTolerance ? a.x() < b.x() : a.y() < b.y();
}

bool CFlyScan::startYDescending(const QPointF &a, const QPointF &b)
{
    return std::fabs(a.y() - b.y()) <= rowTolerance ? a.x() < b.x() : a.y() > b.y();
}

bool CFlyScan::startXAscending(const KEntityHandle &a, const KEntityHandle &b)
{
    return startXAscending(rowKey(a), rowKey(b));
}

bool CFlyScan::startXDescending(const KEntityHandle &a, const KEntityHandle &b)
{
    return startXDescending(rowKey(a), rowKey(b));
}

bool CFlyScan::startYAscending(const KEntityHandle &a, const KEntityHandle &b)
{
    return startYAscending(rowKey(a), rowKey(b));
}

bool CFlyScan::startYDescending(const KEntityHandle &a, const KEntityHandle &b)
{
    return startYDescending(rowKey(a), rowKey(b));
}

// The number of passes to take off for a small entity, not the number to run. At least one pass
// always remains: of 5 passes a setting of 2 leaves 3, while a setting of 5 or more is ignored and
// leaves 5.
int CFlyScan::tinyPassReduction(const KEntityHandle &entity, int passes)
{
    if (CHardwareConfig::instance()->axisCtrlMode() != 2 || FlyCutPara::instance()->useTurnCnt() ||
        !CDataModelManger::isSmallEntity(entity))
        return 0;
    const int fewer = KCoilProduction::current()->smallDrillRepeatCountPlus();
    return fewer > 0 && fewer < passes ? fewer : 0;
}

// One number with two meanings: with useTurnCnt it is how often the whole segment is gone through,
// otherwise how often each entity is repeated in place. segmentTime and queueSegments make the
// same distinction.
int CFlyScan::segmentPasses() const
{
    const bool turns = FlyCutPara::instance()->useTurnCnt();
    if (coilValuesInUse()) {
        const KCoilProduction *coil = KCoilProduction::current();
        return turns ? coil->turnCnt() : coil->repeatCnt();
    }
    const LayerParameter *layers = LayerParameter::instance();
    return turns ? layers->turnCnt().value(layerIndex) : layers->repeatCnt().value(layerIndex);
}

// Reads the settings once per plan, so that all segments of a unit are estimated with the same
// values.
CFlyScan::EstimateValues CFlyScan::estimateValues() const
{
    const LayerParameter *layers = LayerParameter::instance();
    const int k = layerIndex;
    EstimateValues values;
    values.markSpeed = coilValuesInUse() ? KCoilProduction::current()->markSpeed() : layers->markSpeed().value(k);
    values.jumpSpeed = layers->jumpSpeed().value(k);
    const double laserOn = layers->laserOnDelay().value(k);
    // The delays are in microseconds and the sum in seconds. A negative laser-on delay adds its
    // amount, a positive one nothing: mark 100, laser off 50, jump 200 and laser on -30 give 380
    // us, or 0.00038 s.
    values.delaySeconds = (double(layers->markDelay().value(k)) + layers->laserOffDelay().value(k) +
                           layers->jumpDelay().value(k) + (laserOn < 0 ? -laserOn : 0)) /
                          1e6;
    values.polygonDelay = layers->polygonDelay().value(k);
    values.useTurnCnt = FlyCutPara::instance()->useTurnCnt();
    return values;
}

// Like the planning, this moves the estimated tool position on to the end of the given entities,
// so the result depends on the estimate made before it.
double CFlyScan::estimateSegmentTime(const QList<KEntityHandle> &entities, int passes)
{
    return segmentTime(entities, passes, estimateValues());
}

double CFlyScan::estimateEntityTime(const KEntityHandle &entity, bool firstPass)
{
    return entityTime(entity, firstPass, estimateValues());
}

double CFlyScan::segmentTime(const QList<KEntityHandle> &entities, int passes, const EstimateValues &values)
{
    // From the second pass on every pass starts where the one before it
    // ended, so one of them stands for all the others; each entity's path is
    // looked at once.
    double total = 0;
    // With turns the whole list is run again and again. The first run begins at the tool position
    // left by the previous segment, the later ones at the end of the list. With 3 passes, 0.10 s
    // for the first and 0.12 s for a later one, the total is 0.10 + 2 * 0.12 = 0.34 s.
    if (values.useTurnCnt) {
        if (passes <= 0)
            return 0;
        std::vector<EstimatePiece> pieces;
        pieces.reserve(std::size_t(entities.size()));
        for (const KEntityHandle &entity : entities) {
            if (entity)
                pieces.push_back(estimatePiece(entity, values));
        }
        for (const EstimatePiece &piece : pieces)
            total += passTime(piece, true, values);
        if (passes > 1) {
            double again = 0;
            for (const EstimatePiece &piece : pieces)
                again += passTime(piece, true, values);
            total += (passes - 1) * again;
        }
        return total;
    }
    for (const KEntityHandle &entity : entities) {
        // The tiny-entity reduction is applied exactly as queueSegments applies it. A null entity
        // gets no passes, and 64 bits keep the subtraction from overflowing.
        const qint64 own = entity ? qint64(passes) - tinyPassReduction(entity, passes) : 0;
        if (own <= 0)
            continue;
        const EstimatePiece piece = estimatePiece(entity, values);
        total += passTime(piece, true, values);
        // A repetition starts at the piece's own end: a closed entity then costs no further
        // delays, an open one has to jump back to its start and pays them again. One passTime call
        // is multiplied because all repetitions are alike.
        if (own > 1)
            total += double(own - 1) * passTime(piece, false, values);
    }
    return total;
}

double CFlyScan::entityTime(const KEntityHandle &entity, bool firstPass, const EstimateValues &values)
{
    return entity ? passTime(estimatePiece(entity, values), firstPass, values) : 0;
}

// Gathers what does not change between passes, so that the costly path conversion is done once per
// entity however many passes follow.
CFlyScan::EstimatePiece CFlyScan::estimatePiece(const KEntityHandle &entity, const EstimateValues &values)
{
    EstimatePiece piece;
    const KCutPath path = entity->toCutPath(cutPathTolerance);
    piece.hasPath = !path.isEmpty();
    if (piece.hasPath) {
        piece.start = path.segments.front().startPoint();
        piece.end = path.segments.front().endPoint();
    }
    piece.closed = entity->isClosed();
    piece.cutSeconds = estimateCutTime(entity, values.markSpeed, values.polygonDelay);
    return piece;
}

// The time of one pass from the current estimated tool position, which it then moves to the
// piece's end. The calls must therefore come in marking order; swapping two of them changes both
// jump lengths.
double CFlyScan::passTime(const EstimatePiece &piece, bool firstPass, const EstimateValues &values)
{
    const QPointF last(lastPosX, lastPosY);
    // A path without elements starts and ends where the tool is.
    const QPointF start = piece.hasPath ? piece.start : last, end = piece.hasPath ? piece.end : last;
    double time = 0;
    // Without a jump speed the distance is not counted, which avoids a division by zero.
    // flyableSettings refuses such a layer before a flight.
    if (values.jumpSpeed > 0)
        time += std::hypot(start.x() - last.x(), start.y() - last.y()) / values.jumpSpeed;
    // A closed entity repeated in place does not jump or switch the laser again.
    if (!piece.closed || values.useTurnCnt || firstPass)
        time += values.delaySeconds;
    // Set after the jump has been measured, since the distance above needs the old position.
    lastPosX = end.x();
    lastPosY = end.y();
    return time + piece.cutSeconds;
}

double CFlyScan::estimateCutTime(const KEntityHandle &entity, double markSpeed, int polygonDelay)
{
    // A zero, negative or NaN speed gives time 0 instead of an infinite or negative one;
    // planVelocities then falls back to the maximum if no other time remains.
    if (!entity || !(markSpeed > 0))
        return 0;
    const double v = markSpeed, tick = v * tickSeconds;
    // Parameters are read with value(), which gives 0 for a missing index, so a short list yields
    // a degenerate length and not an access out of range.
    const QList<double> p = entity->params();
    switch (entity->type()) {
    case KEntity::Line:
        return pieceTime(std::hypot(p.value(2) - p.value(0), p.value(3) - p.value(1)), tick, v);
    case KEntity::Polyline: {
        const auto *polyline = dynamic_cast<const KEntityPolyline *>(entity.data());
        if (!polyline)
            return 0;
        const QList<KPolylineVertex> &vertices = polyline->vertexList();
        double time = 0;
        for (int i = 0; i + 1 < vertices.size(); ++i) {
            const KPolylineVertex &a = vertices.at(i), &b = vertices.at(i + 1);
            const double length = bulgePieceLength(std::hypot(b.x - a.x, b.y - a.y), a.bulge);
            // Summed per edge in microseconds: a straight edge of 0.027 mm at 1000 mm/s with a
            // polygon delay of 50 takes 10 + 50 + 27 = 87 us. An edge belongs to the bulge of its
            // first vertex, so the last vertex's bulge is not used.
            time += (tickPenalty(length, tick) * 10 + polygonDelay) * 1e-6 + std::max(tick, length) / v;
        }
        return time;
    }
    case KEntity::Arc:
        // Angle difference times radius, so the angles have to be in radians. The absolute value
        // makes the sense of rotation irrelevant.
        return pieceTime(std::fabs((p.value(4) - p.value(3)) * p.value(2)), tick, v);
    case KEntity::Circle:
        return pieceTime(2 * M_PI * p.value(2), tick, v);
    case KEntity::Ellipse: {
        // The first half axis is the length of a vector and the second follows by the ratio. The
        // perimeter is approximated as 4 |a - b| + 2 pi min(a, b): half axes 2 and 1 give 10.28
        // where the true value is about 9.69. For a circle the formula is exact.
        const double a = std::hypot(p.value(2), p.value(3)), b = a * p.value(4);
        return (4 * std::fabs(a - b) + 2 * M_PI * std::min(a, b)) / v;
    }
    default:
        // Types not listed contribute no cutting time; in the estimate they count with their jumps
        // and delays only.
        return 0;
    }
}

namespace {

QString fromC(const std::string &text)
{
    return QString::fromUtf8(text.c_str());
}

// A card line as a 256-byte buffer holds it.
QString cardLine(const std::string &text)
{
    return QString::fromLatin1(text.substr(0, 255).c_str());
}

// The card's reply to a query, at most size - 1 bytes.
QByteArray cardReply(const QString &query, int size)
{
    // The buffer starts zeroed and GetResponse's result is not looked at, so a query that writes
    // nothing comes back as an empty reply. The last byte is forced to 0 for a reply that fills
    // the buffer.
    QByteArray reply(size, '\0');
    CMotionControlManager::instance()->card()->GetResponse(reply.data(), size, query);
    reply[size - 1] = '\0';
    // Built from the C string so that the length ends at the first NUL; returning the buffer
    // itself would append its zero bytes to every text made from it.
    return QByteArray(reply.constData());
}

int cardNumber(const QString &query)
{
    return ScannerMath::leadingInt(cardReply(query, 256).constData());
}

int statusWord(int motor)
{
    return cardNumber(fromC(formatC("#%dMS", motor)));
}

// The card's programme buffer closed and the galvo buffer ended: nothing of
// the unit runs on while the operator reads the alarm.
void closeBuffers()
{
    CMotionControlManager::instance()->card()->CloseBuffer();
    // There may be no scanner object at all, so the pointer behind the instance is tested before
    // use.
    if (HIScanner *scanner = *HIScanner::instance())
        scanner->EndBuffer();
}

// A box with a heading of its own: the cutter's thread waits while it shows.
void titledBox(const QString &title, const QString &text)
{
    KInteraction::askWithButtons(QMessageBox::Information, title, text,
                                 {{QMessageBox::Ok, QCoreApplication::translate("CFlyScan", "确定")}});
}

QString bit(int word, int n)
{
    return QString::number((word >> n) & 1);
}

QString fixed(double value, int decimals)
{
    return fromC(formatC("%.*f", decimals, value));
}

} // namespace

// Polls the position until both axes are within tolerance of the target, which is given in card
// coordinates. Failed means that the buffers are closed and the operator has been told, so callers
// must not report or close again. Stopped leaves the galvo buffer open for the caller to end.
CFlyScan::FlyStart CFlyScan::waitForFlyStart(std::atomic<bool> *stop, double targetX, double targetY)
{
    CMotionControlManager *manager = CMotionControlManager::instance();
    const bool platformOne = KCutter::instance()->getCurPlatNo() == 1;
    // X is motor 1 on both platforms; Y is motor 2 on platform 1 and motor 4 otherwise. Status,
    // speed and position queries below all use this number.
    const int yMotor = platformOne ? 2 : 4;
    const QString y1 = platformOne ? QStringLiteral("Y1") : QStringLiteral("Y2");
    const QString yLabel = platformOne ? QStringLiteral("Y") : QStringLiteral("Y2");
    // Bits 0 and 1 of the status word are the positive and negative limits. If one is set on
    // entry, the axes get a moment to move off it before the loop treats it as an alarm. The clock
    // starts afterwards, so this pause does not use up the timeout.
    if ((statusWord(1) | statusWord(yMotor)) & 3)
        KWait::sleep(limitSettleMs);

    const double tol = CUserParaConfig::instance()->inPlaceTol();
    QElapsedTimer clock;
    clock.start();
    const int timeout = KWait::scaled(flyStartTimeoutMs);
    double zx = 0, zy = 0;
    manager->getRelZero(zx, zy);
    // getPosition is compared with the target relative to the work zero, so the zero is taken off
    // once here. The tolerance check includes the boundary and needs both axes.
    const double tx = targetX - zx, ty = targetY - zy;
    auto inPlace = [&](double x, double y) { return std::fabs(tx - x) <= tol && std::fabs(ty - y) <= tol; };
    auto communicationAlarm = [] {
        closeBuffers();
        TMessageBox::information(QString(), tr("同步移到块位置查询通讯错误"));
        return FlyStart::Failed;
    };

    double x = 0, y = 0;
    for (;;) {
        if (stopped(stop))
            return FlyStart::Stopped;
        // A failed read is tried again until the timeout, and then reported as a communication
        // error rather than as an axis that did not arrive.
        if (!manager->getPosition(&x, &y)) {
            if (clock.elapsed() > timeout)
                return communicationAlarm();
            continue;
        }
        if (inPlace(x, y))
            return FlyStart::InPlace;
        int xWord = statusWord(1), yWord = statusWord(yMotor);
        if ((xWord | yWord) & 3) {
            // A limit counts only if it still shows in a second reading after the confirmation
            // time. If both words are clear by then, the text is discarded and the polling goes
            // on.
            KWait::sleep(limitConfirmMs);
            xWord = statusWord(1);
            yWord = statusWord(yMotor);
            QString text = tr("移动定位点时，");
            if (xWord & 1)
                text += tr("X轴碰到正极限,");
            if (xWord & 2)
                text += tr("X轴碰到负极限,");
            if (yWord & 1)
                text += tr("%1轴碰到正极限,").arg(y1);
            if (yWord & 2)
                text += tr("%1轴碰到负极限").arg(y1);
            if ((xWord | yWord) & 3) {
                closeBuffers();
                titledBox(tr("轴极限报警"), text);
                return FlyStart::Failed;
            }
        }
        if (clock.elapsed() > timeout)
            break;
        KWait::sleep(flyStartPollMs);
    }

    // One last reading after the timeout, since the axes may have arrived during the final sleep.
    // Only a deviation that is still there now leads to the alarm.
    if (!manager->getPosition(&x, &y))
        return communicationAlarm();
    if (inPlace(x, y)) {
        qWarning().noquote() << tr("同步移到定位点超时之后再次查询恢复正常");
        return FlyStart::InPlace;
    }

    double zx2 = 0, zy2 = 0;
    manager->getRelZero(zx2, zy2);
    // The relative values are turned back into absolute ones for the message. The zero is read
    // again, so the figures match the zero in force when the alarm is raised.
    const double targetAbsX = zx2 + tx, targetAbsY = zy2 + ty, actualX = zx2 + x, actualY = zy2 + y;
    const double eX = std::fabs(tx - x), eY = std::fabs(ty - y), limit = std::fabs(tol);
    const QString xReply = QString::fromLatin1(cardReply(QStringLiteral("#1V"), 256));
    const QString yReply = QString::fromLatin1(cardReply(fromC(formatC("#%dV", yMotor)), 256));
    const int xWord = statusWord(1), yWord = statusWord(yMotor);
    cardReply(QStringLiteral("I100"), 256);
    cardReply(fromC(formatC("I%d00", yMotor)), 256);
    const int xSpeed = cardNumber(QStringLiteral("I124"));
    const int ySpeed = cardNumber(fromC(formatC("I%d24", yMotor)));

    const QString br = QStringLiteral("\n\r\n\r");
    const QString timeLine = tr("同步到位时间：%1 ms").arg(flyStartTimeoutMs) + br;
    const QString tolLine = tr("允许公差：%1 mm").arg(fixed(tol, 4)) + br;
    // The text for a single late axis. The deviation is signed, actual minus target, so 99.95 for
    // a target of 100 shows as -0.050; the choice between the texts below uses the absolute
    // values.
    auto oneAxis = [&](const QString &label, int word, const QString &reply, double target, double actual,
                       double deviation, int speed) {
        return tr("电机状态：正极限:[%1] 负极限:[%2] 到位:[%3] 使能:[%4]")
                   .arg(bit(word, 0), bit(word, 1), bit(word, 4), bit(word, 5)) + br +
               label + tr("轴") + reply + br +
               tr("目标位置：%1 mm,实际位置：%2 mm").arg(fixed(target, 3), fixed(actual, 3)) + br +
               tr("实际位置与目标位置偏差：%1 mm").arg(fixed(deviation, 3)) + br + tolLine + timeLine +
               tr("轴速度：%1").arg(speed) + br;
    };
    auto statusLine = [&](const QString &label, int word) {
        return label + tr("轴电机状态：正极限:[%1]  负极限:[%2]  到位:[%3]  使能:[%4]")
                           .arg(bit(word, 0), bit(word, 1), bit(word, 4), bit(word, 5)) + br;
    };
    QString text, heading;
    if (eX > limit && eY <= limit) {
        heading = tr("X轴未能及时到达定位点报警提示");
        text = oneAxis(QStringLiteral("X"), xWord, xReply, targetAbsX, actualX, actualX - targetAbsX, xSpeed);
    } else if (eX <= limit && eY > limit) {
        heading = tr("%1轴未能及时到达定位点报警提示").arg(yLabel);
        text = oneAxis(yLabel, yWord, yReply, targetAbsY, actualY, actualY - targetAbsY, ySpeed);
    } else if (eX > limit && eY > limit) {
        heading = tr("X、%1轴未能及时到达定位点报警提示").arg(yLabel);
        text = statusLine(QStringLiteral("X"), xWord) + statusLine(yLabel, yWord) + QStringLiteral("X") + tr("轴") +
               xReply + br + yLabel + tr("轴") + yReply + br +
               QStringLiteral("X") + tr("轴目标位置：%1 mm,实际位置：%2 mm").arg(fixed(targetAbsX, 3), fixed(actualX, 3)) +
               br + yLabel + tr("轴目标位置：%1 mm,实际位置：%2 mm").arg(fixed(targetAbsY, 3), fixed(actualY, 3)) +
               br + QStringLiteral("X") + tr("轴实际位置与目标位置偏差：%1 mm").arg(fixed(actualX - targetAbsX, 3)) +
               br + yLabel + tr("轴实际位置与目标位置偏差：%1 mm").arg(fixed(actualY - targetAbsY, 3)) + br +
               tolLine + timeLine + QStringLiteral("X") + tr("轴速度：%1").arg(xSpeed) + br + yLabel +
               tr("轴速度：%1 ").arg(ySpeed) + br;
    }
    // The buffers are closed before the box opens, because the box holds this thread until the
    // operator answers.
    closeBuffers();
    titledBox(heading + QLatin1Char(' ') + tr("请检查驱动器是否有报警和刚性是否满足要求"), text);
    qWarning().noquote() << text;
    return FlyStart::Failed;
}

// Sends the unit's motion path between gatgat and endgat and stores the point at which the galvo
// programme has to be released. It must run before releaseAtFlyStart uses that point. Empty
// segments are left out of the path.
void CFlyScan::sendFlyPathBlock(const TFlyUnit &unit)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    const FlyCutPara *fly = FlyCutPara::instance();
    card->SendCommand(QStringLiteral("gatgat"));
    double leadX = 0, trailX = 0, leadY = 0, trailY = 0;
    // The lead lies against the flight direction and the trail continues it, so the table
    // accelerates before the first mark and brakes after the last. Flying +X from 100 to 160 with
    // distances 15 and 10, the path runs from 85 to 170; flying -X both signs turn.
    switch (unit.direction) {
    case 0:
        leadX = -fly->flyAccVelAreaDistX;
        trailX = fly->flyDecVelAreaDistX;
        break;
    case 1:
        leadX = fly->flyAccVelAreaDistX;
        trailX = -fly->flyDecVelAreaDistX;
        break;
    case 2:
        leadY = -fly->flyAccVelAreaDistY;
        trailY = fly->flyDecVelAreaDistY;
        break;
    case 3:
        leadY = fly->flyAccVelAreaDistY;
        trailY = -fly->flyDecVelAreaDistY;
        break;
    default:
        break;
    }
    // The index of the last segment with entities gets the trailing distance. The start value is
    // one past the end and matches no index, so a unit without entities gets none.
    std::size_t last = unit.segments.size();
    for (std::size_t k = 0; k < unit.segments.size(); ++k)
        if (!unit.segments[k].entities.isEmpty())
            last = k;

    card->SendCommand(cardLine(formatC("FG S%.4f,%.4f", unit.startX + leadX, unit.startY + leadY)));
    card->SendCommand(cardLine(formatC("FG T%d", unit.galvoFollowTimeUs)));
    auto speed = [&](double v) { card->SendLine(cardLine(formatC("G06D%.4f", v))); };
    auto move = [&](const char *code, double x, double y) {
        card->SendLine(cardLine(formatC("%sX%.4fY%.4f", code, x, y)));
    };
    bool first = true;
    for (std::size_t k = 0; k < unit.segments.size(); ++k) {
        const TFlySegment &s = unit.segments[k];
        if (s.entities.isEmpty())
            continue;
        const double fromX = s.startX + leadX, fromY = s.startY + leadY;
        if (first) {
            first = false;
            speed(unit.jumpVel);
            // releaseAtFlyStart waits for exactly this point, including the run-up. If the first
            // move is changed, the target must change with it.
            syncTargetX = fromX;
            syncTargetY = fromY;
            speed(fly->flyJumpVelX());
            move(fly->useSpotMoveFly() ? "G00" : "G01", fromX, fromY);
            card->SendLine(QStringLiteral("G95"));
        } else if (unit.segments[k - 1].entities.isEmpty()) {
            // After a gap the table jumps to a point one lead before the segment, so it has its
            // run-up again. Between two occupied segments no move is needed, since one ends where
            // the next begins. The index k - 1 is valid because the first occupied segment took
            // the branch above.
            speed(unit.direction == 2 || unit.direction == 3 ? fly->flyJumpVelY() : fly->flyJumpVelX());
            move("G01", fromX, fromY);
        }
        speed(s.velocity);
        // Only the last occupied segment is lengthened by the trail; the others must end exactly
        // at their border or the following segment would start late.
        move("G01", s.endX + (k == last ? trailX : 0), s.endY + (k == last ? trailY : 0));
    }
    card->SendLine(QStringLiteral("G04D0"));
    card->SendCommand(QStringLiteral("endgat"));
}

// Appends one message per set overflow bit, turned into the direction the operator sees in the
// field. With the unit matrix, bits 0 and 2 (value 5) report X negative and Y negative; with the
// matrix 0, 1, -1, 0 bit 0 alone reports Y positive.
void CFlyScan::galvoOverflowText(QString &text, int bits)
{
    // Field direction of each card-axis limit (bits 0 X-, 1 X+, 2 Y-, 3 Y+)
    // for each galvo axis matrix; the last row serves any other matrix.
    struct Orientation
    {
        double m[4];
        const char *texts[4];
    };
    static const Orientation table[] = {
        {{1, 0, 0, 1}, {QT_TR_NOOP("振镜X负方向溢出"), QT_TR_NOOP("振镜X正方向溢出"), QT_TR_NOOP("振镜Y负方向溢出"),
                        QT_TR_NOOP("振镜Y正方向溢出")}},
        {{0, 1, -1, 0}, {QT_TR_NOOP("振镜Y正方向溢出,"), QT_TR_NOOP("振镜Y负方向溢出,"), QT_TR_NOOP("振镜X负方向溢出,"),
                         QT_TR_NOOP("振镜X正方向溢出")}},
        {{-1, 0, 0, -1}, {QT_TR_NOOP("振镜X正方向溢出,"), QT_TR_NOOP("振镜X负方向溢出,"), QT_TR_NOOP("振镜Y正方向溢出,"),
                          QT_TR_NOOP("振镜Y负方向溢出")}},
        {{0, -1, 1, 0}, {QT_TR_NOOP("振镜Y负方向溢出,"), QT_TR_NOOP("振镜Y正方向溢出,"), QT_TR_NOOP("振镜X正方向溢出,"),
                         QT_TR_NOOP("振镜X负方向溢出")}},
        {{0, 1, 1, 0}, {QT_TR_NOOP("振镜Y负方向溢出,"), QT_TR_NOOP("振镜Y正方向溢出,"), QT_TR_NOOP("振镜X负方向溢出,"),
                        QT_TR_NOOP("振镜X正方向溢出")}},
        {{-1, 0, 0, 1}, {QT_TR_NOOP("振镜X正方向溢出,"), QT_TR_NOOP("振镜X负方向溢出,"), QT_TR_NOOP("振镜Y负方向溢出,"),
                         QT_TR_NOOP("振镜Y正方向溢出")}},
        {{0, -1, -1, 0}, {QT_TR_NOOP("振镜Y正方向溢出,"), QT_TR_NOOP("振镜Y负方向溢出,"), QT_TR_NOOP("振镜X正方向溢出,"),
                          QT_TR_NOOP("振镜X负方向溢出")}},
        {{1, 0, 0, -1}, {QT_TR_NOOP("振镜X负方向溢出,"), QT_TR_NOOP("振镜X正方向溢出,"), QT_TR_NOOP("振镜Y正方向溢出,"),
                         QT_TR_NOOP("振镜Y负方向溢出")}},
    };
    const GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    const double m[4] = {galvo->linearTransM11(), galvo->linearTransM12(), galvo->linearTransM21(),
                         galvo->linearTransM22()};
    const std::size_t rows = sizeof table / sizeof table[0];
    std::size_t row = rows - 1;
    // The search leaves out the last row because that row is the default. The elements are
    // compared with a small tolerance, as they are stored as floating-point settings.
    for (std::size_t r = 0; r + 1 < rows; ++r) {
        if (std::fabs(m[0] - table[r].m[0]) <= 1e-6 && std::fabs(m[1] - table[r].m[1]) <= 1e-6 &&
            std::fabs(m[2] - table[r].m[2]) <= 1e-6 && std::fabs(m[3] - table[r].m[3]) <= 1e-6) {
            row = r;
            break;
        }
    }
    for (int b = 0; b < 4; ++b)
        if (bits & (1 << b))
            text += tr(table[row].texts[b]);

    const QByteArray version = cardReply(QStringLiteral("ver"), 1024);
    const int at = version.indexOf("MCC:");
    // The number after the MCC: token decides whether the starvation counter is asked for. Without
    // the token it is 0 and the text ends with the directions.
    const int date = at < 0 ? 0 : ScannerMath::leadingInt(version.mid(at + 4, 8).constData());
    if (date <= 230818)
        return;
    const int starved = ScannerMath::leadingInt(cardReply(QStringLiteral("I8085"), 1024).constData());
    if (starved <= 0)
        return;
    text += tr("振镜缓冲区出现数据饥饿状态I8085=%1").arg(starved);
    // This second value goes to the log only; the operator's text holds the counter itself.
    qInfo().noquote() << QStringLiteral("I8086=") + QString::fromLatin1(cardReply(QStringLiteral("I8086"), 1024));
}

namespace {

constexpr int mopaFiberLaser = 5;
constexpr int positionTextSize = 512;

// May return null. flyCut tests it once at the start, and the unit functions below rely on that
// test.
HIScanner *scannerInUse()
{
    return *HIScanner::instance();
}

} // namespace

// The position text is used for the start-position failure only. The default covers the code for
// the motion buffer and any code not listed.
QString CFlyScan::unitCodeText(int unitNumber, int code, const QString &positionText)
{
    QString cause;
    switch (code) {
    case UnitGalvoBuffer:
        cause = tr("打开振镜缓冲区失败！");
        break;
    case UnitNotAtStart:
        cause = tr("未到达飞行开始位置！") + positionText;
        break;
    case UnitSendFailed:
        cause = tr("当前飞行切割失败！");
        break;
    case UnitOverflow:
        cause = tr("振镜飞行溢出！");
        break;
    case UnitTransform:
        cause = tr("坐标变换失败！");
        break;
    case UnitStoppedBeforeSegment:
        cause = tr("未知错误！");
        break;
    default:
        cause = tr("打开电机缓冲区失败！");
        break;
    }
    return tr("飞行单元%1出错！错误代码：[%2],").arg(unitNumber).arg(code) + cause;
}

void CFlyScan::axisPositionText(char *buffer, int size)
{
    // A size of 0 must leave here: size - 1 converted to an unsigned type would become huge and
    // the copy below would run past the buffer.
    if (!buffer || size <= 0)
        return;
    const MotorSettingParameter *motors = MotorSettingParameter::instance();
    const double precision[2] = {std::trunc(motors->measurePrecisionX()), std::trunc(motors->measurePrecisionY())};
    int commanded[2] = {0, 0}, actual[2] = {0, 0};
    double commandedMm[2] = {0, 0}, actualMm[2] = {0, 0};
    // Reads the number behind a token of the reply and gives 0 when the token is missing, so an
    // unanswered query shows as zeros in the text.
    auto after = [](const QByteArray &reply, const char *token) {
        const int at = reply.indexOf(token);
        return at < 0 ? 0 : ScannerMath::leadingInt(reply.constData() + at + std::strlen(token));
    };
    for (int n = 0; n < 2; ++n) {
        const QByteArray reply = cardReply(fromC(formatC("#%dV", n + 1)), 256);
        commanded[n] = after(reply, "VIR:");
        actual[n] = after(reply, "REL:");
        // A precision below 1 would divide by zero: the counts stand as they are.
        commandedMm[n] = precision[n] != 0 ? commanded[n] / precision[n] : commanded[n];
        // With a precision of 1000 counts per mm, 123456 counts show as 123.456. A setting of 0.5
        // was truncated to 0 above and leaves the counts unscaled.
        actualMm[n] = precision[n] != 0 ? actual[n] / precision[n] : actual[n];
    }
    const std::string text =
        formatC("VIR_POS:(%d,%d)<->(%.3f,%.3f) REL_POS:(%d,%d)<->(%.3f,%.3f)", commanded[0], commanded[1],
                commandedMm[0], commandedMm[1], actual[0], actual[1], actualMm[0], actualMm[1]);
    // A text that does not fit is cut to size - 1 characters, which leaves room for the closing
    // NUL in every case.
    const std::size_t n = std::min(text.size(), std::size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

void CFlyScan::setUpLaser(int power, int freq, double pulse)
{
    KCutter *cutter = KCutter::instance();
    // The laser sources are set only for the first unit of a flight, for which flyCut raises the
    // flag, or when the layer changes. The card's pulse settings below are sent for every unit.
    if (powerDirty || layerIndex != powerLayer) {
        powerDirty = false;
        powerLayer = layerIndex;
        // The sources change on the GUI thread; this thread does not wait.
        emit cutter->setPowerFreq(power, freq, 0);
        if (CHardwareConfig::instance()->useDoubleLaser())
            emit cutter->setPowerFreq(power, freq, 1);
        cutter->setAnalogPower(power);
        if (LaserSettingParameter::instance()->laserType() == mopaFiberLaser) {
            // The layer's pulse value is used as a whole burst number here, so 3.7 becomes 3. It
            // is captured by value because the lambda is handed to another object.
            const int burst = int(std::trunc(pulse));
            CLaserHolder::instance()->withLasers([burst](HILaser *laser, HILaser *) {
                if (laser)
                    laser->setBurstNumber(burst);
            });
        }
    }
    HIMCCBase *card = CMotionControlManager::instance()->card();
    const LayerParameter *layers = LayerParameter::instance();
    const int k = layerIndex;
    card->SendCommand(QStringLiteral("SPWM FPS OPEN"));
    // Laser type 0 with the layer's switch on gets its two pulse values and stays open. In every
    // other case the values are zeroed before the power is set and the function is closed again,
    // so nothing from an earlier layer stays in force.
    if (LaserSettingParameter::instance()->laserType() == 0 && layers->enableSpwmFps().value(k)) {
        card->SendCommand(fromC(formatC("SPWM FPS %.3f,%.3f", layers->spwmFsInitPluseWide().value(k),
                                        layers->spwmFsPluseWideStep().value(k))));
        card->SendCommand(fromC(formatC("SPWM %d,%d", freq, power)));
    } else {
        card->SendCommand(QStringLiteral("SPWM FPS 0,0"));
        card->SendCommand(fromC(formatC("SPWM %d,%d", freq, power)));
        card->SendCommand(QStringLiteral("SPWM FPS CLOSE"));
    }
}

// Waits for the axes at the sync target and then starts the queued galvo programme by the marker.
// On any result but UnitDone the galvo buffer has been ended, so the caller just passes the code
// on.
int CFlyScan::releaseAtFlyStart(std::atomic<bool> *stop, const char *marker)
{
    switch (waitForFlyStart(stop, syncTargetX, syncTargetY)) {
    case FlyStart::Failed:
        return UnitNotAtStart; // the wait has ended the buffers and told the operator
    case FlyStart::Stopped:
        // Nothing is released after a stop: the galvo programme never runs.
        scannerInUse()->EndBuffer();
        return UnitStopped;
    case FlyStart::InPlace:
        break;
    }
    scannerInUse()->NewFile(QString::fromLatin1(marker));
    return UnitDone;
}

// Queues the marks of all occupied segments into the open galvo buffer. syncDone tells the caller
// whether a long unit was already released on the way. Each failure code returned from here has
// ended the buffer, except UnitStoppedBeforeSegment, for which runUnit does it.
int CFlyScan::queueSegments(std::atomic<bool> *stop, TFlyUnit &unit, bool &syncDone)
{
    HIScanner *scanner = scannerInUse();
    const LayerParameter *layers = LayerParameter::instance();
    const int k = layerIndex;
    const bool coil = coilValuesInUse();
    TScanMarkPara para;
    para.fMarkSpeed = coil ? KCoilProduction::current()->markSpeed() : layers->markSpeed().value(k);
    para.fJumpSpeed = layers->jumpSpeed().value(k);
    para.nJumpDelay = layers->jumpDelay().value(k);
    para.nLaserOnDelay = layers->laserOnDelay().value(k);
    para.nLaserOffDelay = layers->laserOffDelay().value(k);
    para.nMarkDelay = layers->markDelay().value(k);
    para.nPolygonDelay = layers->polygonDelay().value(k);
    para.bCornerDelay = false;
    para.nCornerLimit = 0;
    const int passes = segmentPasses();
    const bool turns = FlyCutPara::instance()->useTurnCnt();
    const int usedSpeed = int(std::trunc(para.fMarkSpeed));
    // Records what is really run, as repeats, turns and whole mark speed. One of the two counts is
    // always 1, depending on which way the passes are used.
    KCoilProduction::current()->setUsedRunValues(turns ? 1 : passes, turns ? passes : 1, usedSpeed);

    std::atomic<bool> never{false};
    // markBlockEntities takes the flag by reference, so a caller without one gets a local flag
    // that stays false.
    std::atomic<bool> &stopRef = stop ? *stop : never;
    for (const TFlySegment &segment : unit.segments) {
        if (stopped(stop))
            return UnitStoppedBeforeSegment;
        if (segment.entities.isEmpty())
            continue;
        // The segment's start along the flying axis, work zero included, goes in front of its
        // marks. The line is cut to 127 characters.
        const std::string g80 = flyAlongX ? formatC("G80X%.4f", segment.startX) : formatC("G80Y%.4f", segment.startY);
        scanner->SendLine(g80.substr(0, 127).c_str());
        // Keeps the setting on for the jump into the segment. It is switched off after the
        // segment's first mark, so the jumps between its entities run without it.
        para.bKeepLaserAtJump = true;
        scanner->SetMarkPara(para);
        // With 3 passes, turns run the whole list three times with one mark per entity; repeats
        // run the list once with three marks in place. One of the two factors is always 1, so the
        // product is the pass count.
        const int outer = turns ? passes : 1, inner = turns ? 1 : passes;
        // Without this test a pass count below 1 would simply run no loop; leaving here also
        // avoids the block lookup, and the laser is still switched off for the segment.
        if (turns && passes < 1) {
            scanner->LaserOff();
            continue;
        }
        static const KBlockRecord noBlock;
        const KBlockRecord &block = segment.block ? *segment.block : noBlock;
        bool firstMark = true;
        for (int p = 0; p < outer; ++p) {
            for (const KEntityHandle &entity : segment.entities) {
                // A long unit is released while the rest is still being queued, so that it need
                // not fit into the buffer as a whole. syncDone is set before the wait, and the
                // check is made before each entity until then.
                if (!syncDone && scanner->GetLineCount() > unitLineLimit) {
                    syncDone = true;
                    const int code = releaseAtFlyStart(stop, "BufferStart:8000");
                    if (code != UnitDone)
                        return code;
                }
                // Never below 1 when there is at least one pass. With turns the reduction is 0, so
                // an entity is marked in every turn.
                const int own = inner - tinyPassReduction(entity, inner);
                for (int j = 0; j < own; ++j) {
                    // A closed entity ends where it began, so its repetitions go on without a
                    // jump, while an open one has to go back to its start. passTime counts the
                    // time by the same rule.
                    const bool jumpFirst = !entity->isClosed() || j == 0;
                    if (!KCutter::instance()->markBlockEntities(block, entity, stopRef, jumpFirst, 0)) {
                        scanner->EndBuffer();
                        return UnitSendFailed;
                    }
                    ++m_markedPasses;
                    if (firstMark) {
                        firstMark = false;
                        para.bKeepLaserAtJump = false;
                        scanner->SetMarkPara(para);
                    }
                }
                if (stopped(stop)) {
                    scanner->EndBuffer();
                    return UnitStopped;
                }
            }
        }
        scanner->LaserOff();
    }
    return UnitDone;
}

// Waits for the galvo buffer first and for the card's path second, and ends the galvo buffer on
// every way out. There is no time limit: only completion or the stop flag ends the loops. An
// overflow is reported after both have finished.
int CFlyScan::waitUnitDone(std::atomic<bool> *stop)
{
    HIScanner *scanner = scannerInUse();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    int level = 0, overflow = 0;
    for (;;) {
        KWait::sleep(completionPollMs);
        if (!scanner->QueryBuffer(&level, &overflow, nullptr))
            break;
        if (stopped(stop)) {
            scanner->EndBuffer();
            return UnitStopped;
        }
    }
    for (;;) {
        KWait::sleep(completionPollMs);
        char reply[128];
        // Cleared before every query, so that no digits of an earlier answer can be read as the
        // current one.
        std::memset(reply, 0, sizeof reply);
        // A query that got no answer says nothing about the path: ask again.
        if (card->GetResponse(reply, sizeof reply, QStringLiteral("@M1<PR")) && ScannerMath::leadingInt(reply) == 0)
            break;
        if (stopped(stop)) {
            // In this phase the path is still running, so a stop closes the card's programme
            // buffer as well as the galvo buffer.
            card->CloseBuffer();
            scanner->EndBuffer();
            return UnitStopped;
        }
    }
    if (overflow != 0) {
        QString text;
        galvoOverflowText(text, overflow);
        qInfo().noquote() << text;
        TMessageBox::warning(tr("警告"), text);
        scanner->EndBuffer();
        return UnitOverflow;
    }
    scanner->EndBuffer();
    return UnitDone;
}

// Runs one planned unit. The path goes out first because it fixes the sync target; then come the
// laser settings, the marks, the release and the wait. The code returned is UnitDone or the reason
// for the failure, and flyCut turns the latter into the message.
int CFlyScan::runUnit(std::atomic<bool> *stop, TFlyUnit &unit)
{
    HIScanner *scanner = scannerInUse();
    if (!FlyCutPara::instance()->bUsePluseFlyFunction())
        sendFlyPathBlock(unit);
    const LayerParameter *layers = LayerParameter::instance();
    const int k = layerIndex;
    const int power = layers->power().value(k), freq = layers->freq().value(k);
    setUpLaser(power, freq, layers->pulse().value(k));

    QString reply;
    if (!scanner->BeginBuffer(reply, true)) {
        TMessageBox::warning(QString(), reply);
        return UnitGalvoBuffer;
    }
    KCutter::instance()->setBufferedAnalogPower(power, true, 1, 0);
    CMotionControlManager::instance()->card()->SendCommand(QStringLiteral("RE"));

    bool syncDone = false;
    const int code = queueSegments(stop, unit, syncDone);
    // The one code that queueSegments returns with the buffer still open; the other failures below
    // have closed it already.
    if (code == UnitStoppedBeforeSegment) {
        scanner->EndBuffer();
        return code;
    }
    if (code != UnitDone)
        return code;
    scanner->FinishList();
    // A unit short enough never reached the line limit, so it is released here, after its list is
    // complete. A longer one is already running and must not be released a second time.
    if (!syncDone) {
        const int released = releaseAtFlyStart(stop, "BufferStart:1");
        if (released != UnitDone)
            return released;
    }
    return waitUnitDone(stop);
}

// Refuses values that would spoil the speed planning before anything is sent. It asks the cutter
// for the layer itself, because flyCut sets layerIndex only after this check.
bool CFlyScan::flyableSettings()
{
    const int k = KCutter::instance()->flyLayer();
    const LayerParameter *layers = LayerParameter::instance();
    const double mark = coilValuesInUse() ? KCoilProduction::current()->markSpeed() : layers->markSpeed().value(k);
    const double jump = layers->jumpSpeed().value(k);
    // The negated form refuses NaN and infinity along with 0 and negative speeds, all of which
    // would give a useless time estimate.
    if (!(std::isfinite(mark) && mark > 0 && std::isfinite(jump) && jump > 0)) {
        TMessageBox::warning(QString(), tr("图层%1速度参数无效，不能加工").arg(k));
        return false;
    }
    // A margin of -1 or less makes the planned time 0 or negative.
    if (!(FlyCutPara::instance()->flySegDrillTimeRest() > -1)) {
        TMessageBox::warning(QString(), tr("飞行段钻孔时间余量系数无效，不能加工"));
        return false;
    }
    return true;
}

// Flies all units and returns true only if every one ran to its end without a stop. The blocks
// must be listed unit after unit in flying order, since buildUnit takes consecutive slices. After
// a failure the remaining units are not tried.
bool CFlyScan::flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rowCount, int columnCount)
{
    // Reset ahead of the checks, so a refused job does not show the count of the one before.
    m_markedPasses = 0;
    HIScanner *scanner = scannerInUse();
    if (!scanner || !flyableSettings())
        return false;
    const FlyCutPara *fly = FlyCutPara::instance();
    flyAlongX = fly->blockMoveOrderXOrYPrior();
    // Flying along X makes every row a unit: 3 rows and 4 columns give 3 units of 4 blocks. Along
    // Y the same grid gives 4 units of 3 blocks.
    const int units = flyAlongX ? rowCount : columnCount;
    const int perUnit = flyAlongX ? columnCount : rowCount;
    layerIndex = 1;

    HIMCCBase *card = CMotionControlManager::instance()->card();
    double x0 = 0, y0 = 0;
    card->GetZero(&x0, &y0);
    card->SendCommand(fromC(formatC("FG Z%.4f,%.4f", x0, y0)));
    // Switched for the flight only. Each return below this line has to set it back, as the failed
    // OpenBuffer and the common end do.
    scanner->SetStreamMode(true, true);
    auto tell = [](const QString &text) {
        TMessageBox::information(QString(), text);
        qInfo().noquote() << text;
    };
    if (!card->OpenBuffer()) {
        // Nothing ran: the job is not done, and the scanner streams clamped again.
        tell(unitCodeText(1, UnitProgramBuffer, QString()));
        scanner->SetStreamMode(false, true);
        return false;
    }
    card->SendCommand(QStringLiteral("R"));
    // Forces setUpLaser to set the sources in the first unit even if the layer is the same as in
    // the previous flight.
    powerDirty = true;
    powerLayer = 1;
    layerIndex = KCutter::instance()->flyLayer();

    bool result = true;
    TFlyUnit unit;
    for (int i = 1; i <= units; ++i) {
        firstUnit = i == 1;
        // buildUnit only appends, so without this the segments would be given the blocks of the
        // previous unit.
        blockEntities.clear();
        buildUnit(stop, blocks, i, perUnit, unit);
        // Tested before the unit is looked at, because a stop may have left it half built; the
        // same holds for the plan below.
        if (stopped(stop)) {
            KWait::sleep(stopSettleMs);
            result = false;
            break;
        }
        if (unit.entities.isEmpty())
            continue;
        planUnit(stop, unit);
        if (stopped(stop)) {
            KWait::sleep(stopSettleMs);
            result = false;
            break;
        }
        const int code = runUnit(stop, unit);
        if (code == UnitDone) {
            // A stop raised while the last marks ran still makes the job incomplete, even if it
            // was the final unit.
            if (stopped(stop)) {
                KWait::sleep(stopSettleMs);
                result = false;
                break;
            }
            // A pause takes effect between units: a running one is finished first, since the table
            // and the galvo are coupled within it.
            KCutter::instance()->waitWhilePaused();
            continue;
        }
        KWait::sleep(stopSettleMs);
        // A stopped job ends without a message, whatever code came back; a mark cut short by the
        // stop may well arrive as a send failure.
        if (!stopped(stop) && code != UnitStopped) {
            char position[positionTextSize];
            position[0] = 0;
            // The axis positions are queried for this code only; for the others the text stays
            // empty.
            if (code == UnitNotAtStart)
                axisPositionText(position, positionTextSize);
            tell(unitCodeText(i, code, QString::fromLatin1(position)));
        }
        result = false;
        break;
    }
    // Reached by normal end, stop and failure alike, so the scanner's stream mode and the card's
    // buffer are restored in one place.
    scanner->SetStreamMode(false, true);
    card->CloseBuffer();
    unit.reset();
    return result;
}
