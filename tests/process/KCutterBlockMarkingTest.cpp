// Marking one layer of a galvo block: the card's pulse set-up, the buffer,
// the jump and repeat rules, the kinds of pieces as scanner calls, tiny
// pieces, mapping into the block, stop handling and bad input. Scanner calls
// are read from a recording scanner; card lines from the simulator's log.

#include "BlockMarkingFixture.h"
#include "MarkLocatingStandIn.h"
#include "ProcessTestSupport.h"
#include "RecordingLaser.h"
#include "VarnokTest.h"
#include "tests/jobedit/FlyingCutStandIn.h"

#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "lasers/CLaserHolder.h"
#include "process/StartPointShift.h"

#include <QPainterPath>
#include <QSignalSpy>
#include <cmath>
#include <thread>

namespace {

using Vertices = QList<KPolylineVertex>;

// A closed square of side 10 with its lower left corner at (x, y).
KEntity *square(double x = 0, double y = 0)
{
    // The fifth vertex repeats the first, which closes the contour: one pass is a jump to (x, y)
    // and four marks, the last of them back to the start.
    return new KEntityPolyline(Vertices{{x, y, 0}, {x + 10, y, 0}, {x + 10, y + 10, 0}, {x, y + 10, 0}, {x, y, 0}});
}

QStringList repeated(const QStringList &part, int times)
{
    // Appends the whole part each time, so a part of 3 entries repeated 3 times gives 9 in a flat
    // list; times of 0 gives an empty list.
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << part;
    return out;
}

QString fmt(const char *tag, std::initializer_list<double> values)
{
    // The text must match what the recorder's motion() writes, as the tests compare the strings.
    // Values within 1e-9 of zero are written as 0, so a rounding rest such as 6e-17 or a negative
    // zero does not spoil a comparison; six digits hide the rest.
    QStringList numbers;
    for (double v : values)
        numbers << QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6);
    return QString::fromLatin1(tag) + QLatin1Char('(') + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

class BlockMarking : public BlockMarkingFixture
{
};

// --- pulse set-up, buffer and layer set-up -----------------------------------------

TEST_F(BlockMarking, PulseSetUpLinesOnTheCard)
{
    // One layer set-up and the exact SPWM lines, in order, that it must send.
    struct Case
    {
        const char *name;
        int laserType;
        bool fps;
        QList<QByteArray> lines;
    };
    // The ramp figures fit percentages of the pulse period: 20000 Hz is 50 µs, so the initial
    // width 10 gives 20.000 and the step 1 gives 2.000. Without the ramp, its values are set to
    // 0,0 and it is closed again after the frequency line. Laser type 5 gets these plain lines
    // even with the ramp switched on.
    const Case cases[] = {
        {"ramp", 0, true, {"SPWM FPS OPEN", "SPWM FPS 20.000,2.000", "SPWM 20000,50.000"}},
        {"plain", 0, false, {"SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 20000,50", "SPWM FPS CLOSE"}},
        {"fibre laser", 5, true, {"SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 20000,50", "SPWM FPS CLOSE"}},
    };
    setLayer(&LayerParameter::spwmFsInitPluseWide, &LayerParameter::setSpwmFsInitPluseWide, 10.0);
    setLayer(&LayerParameter::spwmFsPluseWideStep, &LayerParameter::setSpwmFsPluseWideStep, 1.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LaserSettingParameter::instance()->setLaserType(c.laserType);
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, c.fps);
        // Each case starts with an empty log, as the lines of the case before, and those sent
        // again through reply() below, would otherwise be counted too.
        sim->clearLog();
        // The test adds no piece: the pulse set-up goes out and the layer succeeds even with
        // nothing to mark.
        EXPECT_TRUE(mark());
        EXPECT_EQ(requestsStartingWith("SPWM"), c.lines);
        // The simulated card takes every line.
        for (const QByteArray &line : c.lines)
            EXPECT_EQ(reply(QString::fromLatin1(line)), QByteArray("OK")) << line.constData();
    }
}

TEST_F(BlockMarking, GalvoFollowLineCarriesPulseDistanceAndWidth)
{
    setLayer(&LayerParameter::enableGvPso, &LayerParameter::setEnableGvPso, true);
    setLayer(&LayerParameter::galvoFollowSpeed, &LayerParameter::setGalvoFollowSpeed, 45);
    setLayer(&LayerParameter::pointSpacingFactor, &LayerParameter::setPointSpacingFactor, 1.0);
    setLayer(&LayerParameter::pulseWidthFactor, &LayerParameter::setPulseWidthFactor, 1.0);
    ASSERT_TRUE(mark());
    // T carries the follow speed of 45. V25 fits the pulse width at 50 % of the 50 µs period that
    // 20000 Hz gives.
    EXPECT_EQ(requestsStartingWith("G26"),
              QList<QByteArray>{"G26U5.000000V25.000000T45N1A1.000000B1.000000C100.000000"});
    // After the buffer's opening, before the offset of the layer.
    const QStringList order = [this] {
        // Called on the spot, the lambda reduces the recorded scanner calls to their names, so a
        // position in the list is a position in the call order.
        QStringList names;
        for (const auto &c : recorder.calls)
            names << c.name;
        return names;
    }();
    EXPECT_EQ(order.indexOf(QStringLiteral("BeginBuffer")), 0);
    // value(0) yields an empty call when none was recorded, so a missing offset fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(recorder.only({QStringLiteral("SetCorrectionOffset")}).value(0).args, (QVector<double>{0, 0}));
}

TEST_F(BlockMarking, RefusedBufferIsShownAndEndsTheLayer)
{
    // Takes the message box in place of a user, so the test does not wait for a click and can read
    // the title and text afterwards.
    VarnokTest::ScriptedDialogs dialogs;
    recorder.beginOk = false;
    recorder.beginReply = QStringLiteral("buffer busy");
    add(new KEntityLine(0, 0, 1, 1));
    EXPECT_FALSE(mark());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).title, QString());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("buffer busy"));
    // The refused opening is the whole record: no motion follows, and not even the EndBuffer and
    // CloseLaser that end a stopped layer, since no buffer was opened.
    ASSERT_EQ(recorder.calls.size(), 1);
    EXPECT_EQ(recorder.calls.at(0).name, QStringLiteral("BeginBuffer"));
}

TEST_F(BlockMarking, AnalogPowerIsQueuedBeforeTheFirstMotion)
{
    // With 10 V as full scale, the layer's 50 % power becomes 5 V, hence D5.0000 in both lines
    // below.
    hw->setMaxAnalogVolt(10.0);
    add(new KEntityLine(0, 0, 1, 1));
    ASSERT_TRUE(mark());
    QStringList lines;
    // -1 means no jump seen. Should the layer never jump, the last comparison fails, because the
    // index of a found line cannot be below -1.
    int firstMotion = -1;
    for (int i = 0; i < recorder.calls.size(); ++i) {
        const auto &c = recorder.calls.at(i);
        if (c.name == QLatin1String("SendLine"))
            lines << c.text;
        if (firstMotion < 0 && c.name == QLatin1String("JumpTo"))
            firstMotion = i;
    }
    EXPECT_EQ(lines, (QStringList{"M13D5.0000", "M14D5.0000"}));
    // The last queued line is the one compared, so both power lines have to precede the first
    // jump, not just one of them.
    int lastLine = -1;
    for (int i = 0; i < recorder.calls.size(); ++i)
        if (recorder.calls.at(i).name == QLatin1String("SendLine"))
            lastLine = i;
    EXPECT_LT(lastLine, firstMotion);
}

TEST_F(BlockMarking, PowerAndFrequencyRequests)
{
    // The spy has to exist before mark(), since it records only what is emitted after it is
    // connected.
    QSignalSpy spy(&cutter, &KCutter::setPowerFreq);
    ASSERT_TRUE(mark());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0), (QList<QVariant>{50.0, 20000, 0}));

    // With two lasers the request is made once for each, with the same power and frequency; the
    // last argument, 0 or 1, tells them apart.
    hw->setUseDoubleLaser(true);
    spy.clear();
    ASSERT_TRUE(mark());
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(1), (QList<QVariant>{50.0, 20000, 1}));
}

TEST_F(BlockMarking, FibreLaserBurstCountOnTheCuttingThread)
{
    RecordingLaser laser;
    CLaserHolder *lasers = CLaserHolder::instance();
    // The recording laser is a local object, so the pointer saved here has to be put back before
    // the test ends.
    HILaser *savedLaser = lasers->laser1;
    lasers->laser1 = &laser;
    // The fraction is cut off, not rounded: 3.7 must arrive as a burst count of 3.
    setLayer(&LayerParameter::pulse, &LayerParameter::setPulse, 3.7);

    LaserSettingParameter::instance()->setLaserType(0);
    ASSERT_TRUE(mark());
    EXPECT_TRUE(laser.bursts.isEmpty()); // only the MOPA laser counts bursts

    LaserSettingParameter::instance()->setLaserType(5);
    // Both are written by the thread and read after join(), which orders the accesses, so no lock
    // is needed.
    bool marked = false;
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        marked = mark();
    });
    t.join();
    // Restored before the checks below, because a failing ASSERT leaves the test at once and would
    // skip it.
    lasers->laser1 = savedLaser;
    EXPECT_TRUE(marked);
    ASSERT_EQ(laser.bursts.size(), 1);
    EXPECT_EQ(laser.bursts.at(0).count, 3);
    // The laser has to be called directly on the thread that runs mark(), not handed over to the
    // test's main thread.
    EXPECT_EQ(laser.bursts.at(0).thread, worker);
}

// --- jumps, repeats and kinds ------------------------------------------------------

TEST_F(BlockMarking, ClosedSinglePieceJumpsOnceOpenPieceEveryPass)
{
    // A closed contour ends where it began, so later passes run on without a jump: one jump and 3
    // times 4 marks. The open piece further down ends at (5,5) and must jump back to (0,0) for
    // each pass.
    add(square());
    ASSERT_TRUE(mark(3));
    const QStringList contour{"M(10,0)", "M(10,10)", "M(0,10)", "M(0,0)"};
    EXPECT_EQ(recorder.motion(), QStringList{"J(0,0)"} + repeated(contour, 3));

    // Both lists are emptied: the recorder would otherwise still hold the first run's calls, and
    // the square would be marked again.
    recorder.calls.clear();
    block.entities.clear();
    add(new KEntityPolyline(Vertices{{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}));
    ASSERT_TRUE(mark(3));
    EXPECT_EQ(recorder.motion(), repeated({"J(0,0)", "M(5,0)", "M(5,5)"}, 3));
}

TEST_F(BlockMarking, GroupMembersJumpBeforeEveryPass)
{
    // The same closed squares that would jump once as single pieces. Inside a group each pass of a
    // member begins with its own jump, and one member finishes its passes before the next starts.
    KEntityHandle a(square(0, 0)), b(square(20, 0));
    a->setLayer(kLayer);
    b->setLayer(kLayer);
    add(new KEntityGroup({a, b}));
    ASSERT_TRUE(mark(2));
    const QStringList motion = recorder.motion();
    EXPECT_EQ(recorder.count(QStringLiteral("JumpTo")), 4);
    EXPECT_EQ(motion.filter(QLatin1String("J(")), (QStringList{"J(0,0)", "J(0,0)", "J(20,0)", "J(20,0)"}));
    // 4 jumps, and 4 marks for each of 2 members in each of 2 passes: 20 entries.
    EXPECT_EQ(motion.size(), 4 + 4 * 4);
}

TEST_F(BlockMarking, CirclesTurnOnceTheirSignFollowingTheClockwiseBit)
{
    // The start angle 0 puts the start one radius to the right of the centre, (5 + 2, 5) = (7,5).
    // W holds the centre and the signed turn, +360 with the clockwise bit set and -360 without. A
    // circle is closed, so its second pass needs no jump.
    add(new KEntityCircle(5, 5, 2, 0, true));
    add(new KEntityCircle(-5, 5, 2, 0, false));
    ASSERT_TRUE(mark(2));
    EXPECT_EQ(recorder.motion(), (QStringList{"J(7,5)", "W(5,5,360)", "W(5,5,360)", "J(-3,5)", "W(-5,5,-360)",
                                              "W(-5,5,-360)"}));
}

TEST_F(BlockMarking, EllipseMarksItsPolygonAtFiveHundredths)
{
    add(new KEntityEllipse(0, 0, 10, 0, 0.5, 0, 2 * M_PI));
    ASSERT_TRUE(mark());
    // The expectation uses the same conversion with the same 0.05, as another step would give
    // other points. The marks begin with the polygon's first point again, so the motion has one
    // entry more than the polygon has points.
    const QPolygonF polygon = ellipseToPolygon(0, 0, 10, 0, 0.5, 0, 2 * M_PI, 0.05);
    QStringList expected{fmt("J", {polygon.first().x(), polygon.first().y()})};
    for (const QPointF &p : polygon)
        expected << fmt("M", {p.x(), p.y()});
    EXPECT_GT(polygon.size(), 20);
    EXPECT_EQ(recorder.motion(), expected);
}

TEST_F(BlockMarking, PolylineArcsAndTheChordFallback)
{
    // A half turn counter-clockwise from (10, 0) to (-10, 0) about the origin, then a straight line.
    add(new KEntityPolyline(Vertices{{10, 0, 1}, {-10, 0, 0}, {-10, -5, 0}}));
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half turn: tan(180° / 4) =
    // 1. The A entry lists the end point, the start point, the centre and the clockwise flag, here
    // 0.
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(10,0)", "A(-10,0,10,0,0,0,0)", "M(-10,-5)"}));

    recorder.calls.clear();
    // A refused arc is still recorded, so A is followed by its replacement K: centre, radius,
    // start and end angle in radians, and the step. Marking then goes on from the arc's end as
    // usual.
    recorder.refuseArcs = true;
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(),
              (QStringList{"J(10,0)", "A(-10,0,10,0,0,0,0)", fmt("K", {0, 0, 10, 0, M_PI, 0.02}), "M(-10,-5)"}));

    // A clockwise bulge: the end angle is below the start angle.
    recorder.calls.clear();
    recorder.refuseArcs = false;
    block.entities.clear();
    add(new KEntityPolyline(Vertices{{10, 0, -1}, {-10, 0, 0}}));
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(10,0)", "A(-10,0,10,0,0,0,1)"}));
}

TEST_F(BlockMarking, ArcEntityWithItsFallback)
{
    // A quarter turn of radius 5 from (5,0) to (0,5). The arc entity has to take the same route as
    // a polyline's arc: first ArcTo, then chords once that is refused.
    add(new KEntityArc(0, 0, 5, 0, M_PI / 2));
    recorder.refuseArcs = true;
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(),
              (QStringList{"J(5,0)", "A(0,5,5,0,0,0,0)", fmt("K", {0, 0, 5, 0, M_PI / 2, 0.02})}));
}

TEST_F(BlockMarking, SplinesAndRectanglesAreStraightMarksWithoutFallback)
{
    QPainterPath curve(QPointF(0, 0));
    curve.cubicTo(QPointF(5, 10), QPointF(10, -10), QPointF(15, 0));
    const KEntityHandle spline = add(new KEntitySpline(curve));
    const KEntityHandle rectangle = add(new KEntityRectangle(30, 0, 10, 6, 2, 0, false, 0));
    // Refusing arcs makes any attempt visible: an arc tried for a rounded corner would be recorded
    // and then followed by chords. Both counts have to stay at 0.
    recorder.refuseArcs = true;
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.count(QStringLiteral("ArcTo")) + recorder.count(QStringLiteral("ArcToChords")), 0);
    QStringList expected;
    for (const KEntityHandle &e : {spline, rectangle}) {
        // The 0.001 has to equal the sampling step used in marking, as the points are compared one
        // by one. The first point is the jump target, so the marks start at index 1.
        const std::vector<QPointF> points = e->toPoints(0.001);
        expected << fmt("J", {points.front().x(), points.front().y()});
        for (size_t i = 1; i < points.size(); ++i)
            expected << fmt("M", {points[i].x(), points[i].y()});
    }
    EXPECT_GT(expected.size(), 20); // the rounded corners are sampled
    EXPECT_EQ(recorder.motion(), expected);
}

TEST_F(BlockMarking, PointsAreRapidDotsAndOtherLayersAreSkipped)
{
    // A dot is a jump and a rapid dot at the same place. Unlike a closed contour, a point jumps
    // again for every pass.
    add(new KEntityPoint(1, 2));
    // The second argument puts the line on another layer; not even a jump may come from it.
    add(new KEntityLine(0, 0, 5, 5), kLayer + 1);
    ASSERT_TRUE(mark(2));
    EXPECT_EQ(recorder.motion(), (QStringList{"J(1,2)", "R(1,2)", "J(1,2)", "R(1,2)"}));
}

TEST_F(BlockMarking, TurnsRepeatTheWholeListInOrder)
{
    add(new KEntityLine(0, 0, 1, 0));
    add(new KEntityLine(0, 1, 1, 1));
    // The second argument counts turns of the whole list, giving A B A B. The repeats in the first
    // argument stay with one piece, giving A A B B.
    ASSERT_TRUE(mark(1, 2));
    EXPECT_EQ(recorder.motion(), repeated({"J(0,0)", "M(1,0)", "J(0,1)", "M(1,1)"}, 2));
}

TEST_F(BlockMarking, EveryKindStartsWhereItsCutPathStarts)
{
    QPainterPath curve(QPointF(1, 2));
    curve.cubicTo(QPointF(5, 10), QPointF(10, -10), QPointF(15, 0));
    const QList<KEntity *> kinds = {
        new KEntityPoint(1, 2),
        new KEntityLine(3, 4, 5, 6),
        new KEntityPolyline(Vertices{{1, 1, 0.7}, {4, 2, 0}, {4, 6, -0.3}, {1, 1, 0}}),
        new KEntityArc(2, 3, 4, 2.5, 0.5),
        new KEntityCircle(2, 3, 4, 1.1, true),
        new KEntityCircle(2, 3, 4, -1.1, false),
        new KEntityEllipse(2, 3, 4, 3, 0.5, 0.3, 5),
        new KEntitySpline(curve),
        new KEntityRectangle(30, 0, 10, 6, 2, 2, true, 30),
    };
    for (KEntity *kind : kinds) {
        // add() appends to the block, but the list is then replaced by this piece alone, so the
        // one jump recorded must be its own.
        const KEntityHandle e = add(kind);
        SCOPED_TRACE(e->type());
        recorder.calls.clear();
        block.entities = {e};
        ASSERT_TRUE(mark());
        // The cut path gives the expected start independently of how each kind is turned into
        // scanner calls. A kind whose first jump differs from it would be marked from another
        // point than it is cut from.
        const QPointF start = e->toCutPath(1e-4).segments.front().startPoint();
        const QList<CallRecordingScanner::Call> jumps = recorder.only({QStringLiteral("JumpTo")});
        ASSERT_EQ(jumps.size(), 1);
        // Compared on the raw arguments rather than the motion text, whose six digits would hide
        // small differences.
        EXPECT_NEAR(jumps.at(0).args.value(0), start.x(), 1e-12);
        EXPECT_NEAR(jumps.at(0).args.value(1), start.y(), 1e-12);
        EXPECT_GT(recorder.motion().size(), 1);
    }
}

// --- tiny pieces, skipped layers, heads ---------------------------------------------

TEST_F(BlockMarking, TinyPiecesLoseTheExtraRepeats)
{
    add(new KEntityCircle(0, 0, 0.2, 0, false)); // 0.4 mm across
    add(new KEntityCircle(10, 0, 0.3, 0, false)); // 0.6 mm across
    // The number of repeats a tiny piece loses. The 0.4 mm circle counts as tiny and the 0.6 mm
    // one does not.
    coil.fewerForTiny = 2;
    // Tells the circles apart by the centre x that each turn carries. The exact comparison works
    // because 0 and 10 pass through unchanged with the block centred on 0.
    auto turnsAbout = [this](double cx) {
        int n = 0;
        for (const auto &c : recorder.only({QStringLiteral("ArcToAngle")}))
            n += c.args.value(0) == cx ? 1 : 0;
        return n;
    };
    struct Case
    {
        int repeats, tiny, large;
    };
    // The reduction applies only while at least one pass is left: 5 - 2 = 3 and 3 - 2 = 1, but 2 -
    // 2 would be 0, so the piece keeps both of its passes.
    for (const Case &c : {Case{5, 3, 5}, Case{2, 2, 2}, Case{3, 1, 3}}) {
        recorder.calls.clear();
        ASSERT_TRUE(mark(c.repeats));
        EXPECT_EQ(turnsAbout(0), c.tiny) << c.repeats;
        EXPECT_EQ(turnsAbout(10), c.large) << c.repeats;
    }
}

TEST_F(BlockMarking, LayerMarkedAsNotCutOpensAndFinishesOnly)
{
    setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, true);
    add(new KEntityLine(0, 0, 1, 1));
    // Skipping the pieces is not a failure: the buffer is opened and finished in the normal way
    // and the layer counts as done.
    ASSERT_TRUE(mark(3));
    EXPECT_EQ(recorder.count(QStringLiteral("BeginBuffer")), 1);
    EXPECT_EQ(recorder.count(QStringLiteral("FinishList")), 1);
    EXPECT_TRUE(recorder.motion().isEmpty());
}

TEST_F(BlockMarking, DoubleHeadCutMarksOnlyTheModulesPieces)
{
    const KEntityHandle first = add(new KEntityLine(0, 0, 1, 0));
    const KEntityHandle second = add(new KEntityLine(0, 1, 1, 1));
    // The first line keeps its default module. With double-head cutting on, this one belongs to
    // the other module and is left out; with it off, the module number plays no part and both
    // lines are marked.
    second->setModule(1);
    hw->setUseDoubleHeadCut(true);
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(0,0)", "M(1,0)"}));
    hw->setUseDoubleHeadCut(false);
    recorder.calls.clear();
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.count(QStringLiteral("JumpTo")), 2);
}

// --- mapping and start shift ------------------------------------------------------

TEST_F(BlockMarking, PointsAreRelativeToTheBlockCentre)
{
    block.centreX = 100;
    block.centreY = 50;
    // Subtracting the centre (100,50) turns (90,40) into (-10,-10) and (110,60) into (10,10).
    add(new KEntityLine(90, 40, 110, 60));
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(-10,-10)", "M(10,10)"}));
}

TEST_F(BlockMarking, ShiftedStartForEachTurnOfAClosedPiece)
{
    const KEntityHandle contour = add(square());
    CGlobalParameter::instance()->setUseModifyStartPt(true);
    // One pass in each of three turns: every turn jumps anew, also for a closed piece, which is
    // what lets the start move from turn to turn.
    ASSERT_TRUE(mark(1, 3));
    QStringList expected;
    for (int pass = 0; pass < 3; ++pass) {
        KEntityHandle w = contour;
        // The turn number, counted from 0, sets the shift. Turn 0 leaves the start at (0,0).
        shiftStartPoint(w, pass);
        const std::vector<QPointF> points = w->toPoints(0.001);
        expected << fmt("J", {points.front().x(), points.front().y()});
        for (size_t i = 1; i < points.size(); ++i)
            expected << fmt("M", {points[i].x(), points[i].y()});
    }
    // Guards the expectation itself: had the shift moved nothing, the comparison at the end would
    // pass without showing anything.
    const QStringList jumps = expected.filter(QLatin1String("J("));
    ASSERT_EQ(jumps.size(), 3);
    EXPECT_EQ(jumps.at(0), QStringLiteral("J(0,0)"));
    EXPECT_NE(jumps.at(1), jumps.at(0)); // Cutter II's shift moves it
    EXPECT_NE(jumps.at(2), jumps.at(1));
    EXPECT_EQ(recorder.motion(), expected);

    // Open pieces, and the other process modes, keep their start.
    recorder.calls.clear();
    // The square is still closed and the shift still switched on; the process mode alone brings
    // every turn back to (0,0).
    cutter.setProcessMode(3);
    ASSERT_TRUE(mark(1, 3));
    EXPECT_EQ(recorder.motion().filter(QLatin1String("J(")), repeated({"J(0,0)"}, 3));
}

// --- stop ----------------------------------------------------------------------------

TEST_F(BlockMarking, StopDuringTheBufferWait)
{
    KWait::setTimeScale(1.0); // real 20 ms polls
    // So many busy answers that the buffer never empties within the test: the stop flag alone can
    // end the wait.
    recorder.busyPolls = 1000000;
    int polls = 0, pollsAtStop = -1;
    recorder.onCall = [&](const QString &name) {
        if (name != QLatin1String("QueryBuffer"))
            return;
        // Sets the stop from inside the third query. The count must then stay at 3, which means
        // the flag is looked at after a query and before the next wait.
        if (++polls == 3) {
            stop = true;
            pollsAtStop = polls;
        }
    };
    add(new KEntityLine(0, 0, 1, 1));
    EXPECT_FALSE(mark());
    EXPECT_EQ(polls, pollsAtStop); // seen at the poll that came with it, no 20 ms more
    QStringList tail;
    for (int i = recorder.calls.size() - 2; i < recorder.calls.size(); ++i)
        tail << recorder.calls.at(i).name;
    EXPECT_EQ(tail, (QStringList{"EndBuffer", "CloseLaser"}));
}

TEST_F(BlockMarking, StopWhileStreamingEndsAfterThePiece)
{
    add(new KEntityPolyline(Vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    add(new KEntityLine(5, 5, 6, 6));
    // The flag is set at the very first mark. The polyline still gets its second mark, as the stop
    // takes effect between passes, but neither its remaining two passes nor the next line is
    // begun.
    recorder.onCall = [&](const QString &name) {
        if (name == QLatin1String("MarkTo"))
            stop = true;
    };
    EXPECT_FALSE(mark(3));
    EXPECT_EQ(recorder.motion(), (QStringList{"J(0,0)", "M(1,0)", "M(1,1)"}));
    EXPECT_EQ(recorder.count(QStringLiteral("EndBuffer")), 1);
    EXPECT_EQ(recorder.count(QStringLiteral("CloseLaser")), 1);
    // A stopped layer ends its buffer and closes the laser instead of finishing the list, so the
    // two endings exclude each other.
    EXPECT_EQ(recorder.count(QStringLiteral("FinishList")), 0);
}

// A move the scanner refuses (beyond its field) ends the layer there, names
// the entity and is never success; every kind of move counts.
TEST_F(BlockMarking, AMoveTheScannerRefusesEndsTheLayer)
{
    // Moves past this limit are refused but still recorded, so each motion below ends with the
    // refused move. The circle fails at its start, (4 + 1, 6), because of y = 6, before any turn
    // is made.
    recorder.refuseBeyond = 5;
    const struct
    {
        const char *name;
        KEntity *entity;
        QStringList motion;
        const char *where;
    } cases[] = {
        {"mark", new KEntityPolyline(Vertices{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), {"J(0,0)", "M(10,0)"},
         "(10.000, 0.000)"},
        {"jump", new KEntityLine(8, 0, 1, 0), {"J(8,0)"}, "(8.000, 0.000)"},
        {"dot", new KEntityPoint(0, 7), {"J(0,7)"}, "(0.000, 7.000)"},
        {"circle", new KEntityCircle(4, 6, 1, 0, false), {"J(5,6)"}, "(5.000, 6.000)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VarnokTest::ScriptedDialogs dialogs;
        block.entities.clear();
        recorder.calls.clear();
        // The order numbers let the box name the refused entity. The lines before and after it are
        // within reach: the first shows that earlier work is kept, the third that nothing follows
        // the refusal.
        add(new KEntityLine(0, 0, 1, 1))->setOrder(1);
        add(c.entity)->setOrder(2);
        add(new KEntityLine(0, 0, 2, 2))->setOrder(3);
        EXPECT_FALSE(mark(2));
        // The first line gets both its passes; the refused entity breaks off in its first one.
        EXPECT_EQ(recorder.motion(), (QStringList{"J(0,0)", "M(1,1)", "J(0,0)", "M(1,1)"} + c.motion));
        EXPECT_EQ(recorder.count(QStringLiteral("EndBuffer")), 1);
        EXPECT_EQ(recorder.count(QStringLiteral("CloseLaser")), 1);
        EXPECT_EQ(recorder.count(QStringLiteral("FinishList")), 0);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages().at(0).text,
                  QStringLiteral("图层3第2个图形超出振镜范围") + QString::fromLatin1(c.where) + QStringLiteral("，不能加工"));
    }
}

// --- bad input ---------------------------------------------------------------------

TEST_F(BlockMarking, PiecesWithoutACutPathAreSkipped)
{
    // Three pieces between two good lines have nothing to cut: a single vertex, no vertex, and a
    // path that never leaves its start. They are passed over without a jump and without failing
    // the layer.
    add(new KEntityLine(0, 0, 1, 0));
    add(new KEntityPolyline(Vertices{{3, 3, 0.5}}));
    add(new KEntityPolyline(Vertices{}));
    add(new KEntitySpline(QPainterPath(QPointF(4, 4))));
    add(new KEntityLine(0, 1, 1, 1));
    ASSERT_TRUE(mark(2));
    EXPECT_EQ(recorder.motion(), repeated({"J(0,0)", "M(1,0)"}, 2) + repeated({"J(0,1)", "M(1,1)"}, 2));
}

TEST_F(BlockMarking, LayerWithoutFrequencyIsRefusedBeforeAnyLine)
{
    // A pulse period cannot be derived from a frequency of 0. The ramp and the follow line need
    // one, so either of them makes the layer invalid; with both off the layer is accepted.
    setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 0);
    add(new KEntityLine(0, 0, 1, 1));
    struct Case
    {
        const char *name;
        bool fps;
        bool follow;
        bool refused;
    };
    for (const Case &c : {Case{"ramp", true, false, true}, Case{"follow", false, true, true},
                          Case{"neither", false, false, false}}) {
        SCOPED_TRACE(c.name);
        VarnokTest::ScriptedDialogs dialogs;
        setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, c.fps);
        setLayer(&LayerParameter::enableGvPso, &LayerParameter::setEnableGvPso, c.follow);
        sim->clearLog();
        recorder.calls.clear();
        EXPECT_EQ(mark(), !c.refused);
        if (c.refused) {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("图层3频率参数无效，不能加工"));
            EXPECT_TRUE(requestsStartingWith("SPWM").isEmpty());
            EXPECT_TRUE(requestsStartingWith("G26").isEmpty());
            // The refusal comes before the buffer is opened, so there is nothing to end or close
            // on the scanner either.
            EXPECT_TRUE(recorder.calls.isEmpty());
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty());
            // The same four plain lines as in the pulse set-up test without the ramp.
            EXPECT_EQ(requestsStartingWith("SPWM").size(), 4);
        }
        // Checked for all three cases, as a division by the zero frequency would print inf or nan
        // into a card line.
        for (const QByteArray &r : requests())
            EXPECT_FALSE(r.contains("inf") || r.contains("nan")) << r.constData();
    }
}

TEST_F(BlockMarking, ArcStepNotAboveZeroFallsBackToTheDefaultOnce)
{
    recorder.refuseArcs = true;
    add(new KEntityPolyline(Vertices{{10, 0, 1}, {-10, 0, 0}}));
    // The order matters: the first bad value is the one reported, and the second must stay silent.
    for (double step : {0.0, -5.0}) {
        SCOPED_TRACE(step);
        Preferences::instance()->setArcStep(step);
        // A new capture for each value, so the count covers that value's run alone. Two passes
        // fall back to chords twice, yet the first run logs one message.
        VarnokTest::MessageCapture log;
        recorder.calls.clear();
        ASSERT_TRUE(mark(2));
        ASSERT_EQ(recorder.count(QStringLiteral("ArcToChords")), 2);
        for (const auto &c : recorder.only({QStringLiteral("ArcToChords")}))
            EXPECT_DOUBLE_EQ(c.args.value(5), 0.02);
        // Once per run: the second value is not reported again.
        EXPECT_EQ(log.count(QStringLiteral("圆弧步距")), step == 0.0 ? 1 : 0);
    }
    // The preference is in thousandths of the step passed to the scanner: 50 becomes 0.05. A valid
    // value has to take effect again after the bad ones.
    Preferences::instance()->setArcStep(50);
    recorder.calls.clear();
    ASSERT_TRUE(mark());
    EXPECT_DOUBLE_EQ(recorder.only({QStringLiteral("ArcToChords")}).value(0).args.value(5), 0.05);
}

TEST_F(BlockMarking, NoScannerMarksNothing)
{
    // Without a scanner the layer reports failure, unlike a layer with no pieces, which succeeds.
    useScanner(nullptr);
    add(new KEntityLine(0, 0, 1, 1));
    EXPECT_FALSE(mark());
}

// --- coil work mode 2: one pass per located module ---------------------------------

class BlockMarkingModules : public BlockMarkingFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the mode, the axis setting and the block assigned
        // here replace what it prepared. Pieces are added after this, since the new block record
        // drops any earlier ones.
        BlockMarkingFixture::SetUp();
        coil.mode = 2;
        hw->setAxisCtrlMode(0);
        FlyingCutStandIn::plugged().platFly = false;
        block = KBlockRecord(40, 40, 0, 0, 1, 1);
        // The diagonal from (-20,-20) to (20,20) spans the 40 by 40 block about its centre.
        block.frame = KEntityHandle(new KEntityLine(-20, -20, 20, 20));
    }
    // The contexts of a module located where its marks were drawn, for both
    // heads; with collinear marks its transforms map nothing.
    static MarkLocatingStandIn::Contexts module(bool collinear = false)
    {
        // Four points on one line say nothing about the direction across it, so no transform can
        // be solved from them; the square fixes both directions.
        static const QPointF square[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        static const QPointF line[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
        const QPointF *marks = collinear ? line : square;
        MarkLocatingStandIn::Contexts m;
        // Passing the same points as drawn and as located makes the transform leave every point
        // where it is, so the tests can expect unmapped coordinates. Slots 0 and 2 are the two
        // heads.
        for (int t : {0, 2})
            m[std::size_t(t)].solve(4, marks, marks, 0.1, 2000);
        return m;
    }
    // Counts since the log was last cleared, so the number keeps growing across modules and across
    // several mark() calls in one test.
    int csolLines() const { return requestsStartingWith("CSOL").size(); }

    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
};

TEST_F(BlockMarkingModules, EachModulesPiecesAfterItsCoordinateSystems)
{
    locator.setModules({module(), module()});
    locator.located = true;
    hw->setUseDoubleHeadCut(true);
    // Added in reverse on purpose: module 1's piece comes first in the list, yet module 0's has to
    // be marked first.
    add(new KEntityLine(0, 0, 1, 0))->setModule(1);
    add(new KEntityLine(0, 1, 1, 1));
    QList<int> csolAtJump;
    // Card lines and scanner calls are kept in separate records. Counting the CSOL lines at the
    // moment of each jump ties the two together.
    recorder.onCall = [&](const QString &name) {
        if (name == QLatin1String("JumpTo"))
            csolAtJump << csolLines();
    };
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(0,1)", "M(1,1)", "J(0,0)", "M(1,0)"}));
    EXPECT_EQ(csolAtJump, (QList<int>{2, 4})); // both heads' lines before each module's pieces
}

TEST_F(BlockMarkingModules, ModuleThatMapsNothingEndsTheLayerUncut)
{
    // The second module fails only when its turn comes, after module 0's piece has been streamed.
    // The layer therefore has motion on record and still returns false.
    locator.setModules({module(), module(true)});
    locator.located = true;
    add(new KEntityLine(0, 0, 1, 0));
    EXPECT_FALSE(mark());
    // Module 0 was marked; nothing of module 1, and the buffer never finished.
    EXPECT_EQ(recorder.motion(), (QStringList{"J(0,0)", "M(1,0)"}));
    EXPECT_EQ(recorder.count(QStringLiteral("FinishList")), 0);
    QStringList tail;
    for (int i = recorder.calls.size() - 2; i < recorder.calls.size(); ++i)
        tail << recorder.calls.at(i).name;
    EXPECT_EQ(tail, (QStringList{"EndBuffer", "CloseLaser"}));

    recorder.calls.clear();
    // Now the first module already maps nothing, so no piece is streamed and no further coordinate
    // line is sent.
    locator.setModules({module(true)});
    EXPECT_FALSE(mark());
    EXPECT_TRUE(recorder.motion().isEmpty());
    EXPECT_EQ(csolLines(), 2); // module 0's two lines of the first run only
}

TEST_F(BlockMarkingModules, WithoutMarksOneIdentityPass)
{
    // No modules are set and nothing is marked as located. The piece is still marked once,
    // unmoved, and both heads' coordinate lines are still sent.
    add(new KEntityLine(0, 0, 1, 0));
    ASSERT_TRUE(mark());
    EXPECT_EQ(recorder.motion(), (QStringList{"J(0,0)", "M(1,0)"}));
    EXPECT_EQ(csolLines(), 2);
}
