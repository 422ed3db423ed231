// The buffered galvo-and-axis run (process mode 3) against the simulated card:
// the machine traffic of a layer, the program text of an entity, the laser
// set-up, refusals, failures, stop and pause.

#include "BufferedRunFixture.h"

#include "common/CLocaleFormat.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "machineparams/CameraSettingParameter.h"

#include <QThread>
#include <functional>
#include <thread>

namespace {

// Builds the map the tests store under "li" (lead-in) or "lo" (lead-out). The angle is in radians,
// and laserOff true makes the lead a dark move with its own M2D9S1 marker.
QVariantMap lead(int type, double angle, double length, bool laserOff)
{
    return {{"t", type}, {"a", angle}, {"l", length}, {"n", laserOff}};
}

} // namespace

class BufferedRun : public BufferedRunFixture
{
};

// Checks one full run from three sides: the order of the requests, the program text, and the lines
// the simulated card executed. A change in the run's start or end sequence shows up here first.
TEST_F(BufferedRun, SquareOnLayerOneInMachineOrder)
{
    PlatformSettingParameter::instance()->setCutHeadOffsetX(3);
    PlatformSettingParameter::instance()->setCutHeadOffsetY(-2);
    manager->setRelZeroByCoord(1, 0.5);
    const QPointF zero = manager->getRelZero();
    KEntityHandle square = addSquare(10, 20, 5);
    QList<bool> contour;
    // With a direct connection the lambda runs inside the emit, so it reads the state of that
    // moment. A queued one would need an event loop and could see only the final value.
    QObject::connect(&cutter, &KCutter::isContourCutChanged, &cutter,
                     [&] { contour << cutter.isContourCut(); }, Qt::DirectConnection);
    sim->clearExecutionLog();

    EXPECT_EQ(run(), KCutter::RunCompleted);

    const QList<QByteArray> r = requests();
    // A drawing point is sent with the head offset and the relative zero added, so corner (10, 20)
    // goes out as (13, 18) plus the zero. The same ox and oy are subtracted further down to bring
    // card positions back to the drawing.
    const double ox = 3 + zero.x(), oy = -2 + zero.y();
    const QByteArray jump = QByteArray::fromStdString(formatC("G00X%fY%f", 10 + ox, 20 + oy));
    const QList<QByteArray> order = {"I52=0", "I10", "I10=1000", "SPU", "a", "open buffer", "G08X0Y0",
                                     "#3D2.5000", "SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 20000,50.000",
                                     "SPWM FPS CLOSE", "G06D301.000", jump, "G06D100.000"};
    // Each search starts behind the previous hit, so other requests may lie between but the order
    // must hold. A missing entry gives -1, which is never greater than at and fails even for the
    // first one. Entries are compared whole, so "I10" is the read of the servo period and does not
    // match "I10=1000".
    int at = -1;
    for (const QByteArray &want : order) {
        const int next = r.indexOf(want, at + 1);
        ASSERT_GT(next, at) << want.constData();
        at = next;
    }
    EXPECT_LT(r.indexOf("PR", r.indexOf(jump)), r.indexOf("G06D100.000"));
    const QList<QByteArray> texts = chunks();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith("$M1D7S1|G30")) << texts.first().left(40).constData();
    EXPECT_TRUE(texts.last().endsWith("|M2D9S1|"));
    EXPECT_EQ(markers(texts), (QList<QByteArray>{"M1D7S1", "M2D9S1"}));
    // Here at is the index of G06D100.000, the last entry of the list, so the first program text
    // may only follow the cutting speed.
    EXPECT_GT(r.indexOf(texts.first()), at);
    const int text = r.indexOf(texts.last());
    const int close = r.indexOf("close buffer", text);
    ASSERT_GT(close, r.indexOf("PR", text));
    // The axes are polled in between.
    const int restore = r.indexOf("I10=442.368000", close);
    ASSERT_GT(restore, close);
    // Restoring the period takes three requests in a row, the value, SPU and a, the same SPU and a
    // that follow I10=1000 at the start.
    EXPECT_EQ(r.mid(restore + 1, 2), (QList<QByteArray>{"SPU", "a"}));
    EXPECT_EQ(contour, (QList<bool>{true, false}));
    EXPECT_TRUE(square->testFlag(KEntity::CutDone));
    // The period read before I10=1000 was written has to be remembered and put back, or the card
    // would keep the run's own value afterwards.
    EXPECT_DOUBLE_EQ(cutter.savedServoPeriod(), 442.368);
    EXPECT_EQ(sim->iVariable(10), 442.368);

    // The laser was on exactly along the square, in card counts.
    int lit = 0;
    bool sawOff = false;
    for (const CardSimExecution &e : sim->executionLog()) {
        // Only the G30 lines of buffer 0 count. The G00 jump to the start is not a G30 line, so
        // its dark travel cannot set sawOff.
        if (e.buffer != 0 || !e.line.startsWith("G30"))
            continue;
        if (!e.laserOn) {
            sawOff = true;
            continue;
        }
        ++lit;
        const double x = e.axis1 / 1000 - ox, y = e.axis2 / 1000 - oy;
        const bool onEdge = std::abs(x - 10) < 1e-3 || std::abs(x - 15) < 1e-3 || std::abs(y - 20) < 1e-3
                            || std::abs(y - 25) < 1e-3;
        EXPECT_TRUE(onEdge) << x << "," << y;
        EXPECT_GT(x, 10 - 1e-3);
        EXPECT_LT(x, 15 + 1e-3);
    }
    EXPECT_FALSE(sawOff);
    EXPECT_GT(lit, 150); // 20 mm at 100 mm/s in 1 ms samples
    EXPECT_FALSE(sim->laserOn());
}

TEST_F(BufferedRun, TextMarkersFollowTheLaserStateOfEachRun)
{
    // No run() takes place here, and run() is what writes I10=1000. The period the run works with
    // is therefore set on the card by hand.
    sim->setIVariable(10, 1000);
    KEntityHandle plain(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
    KEntityHandle offLead = plain->clone();
    offLead->setUserValue("li", lead(1, M_PI / 4, 3, true));
    KEntityHandle onLead = plain->clone();
    onLead->setUserValue("li", lead(1, M_PI / 4, 3, false));
    onLead->setUserValue("lo", lead(1, 0, 2, true));

    struct Case
    {
        KEntityHandle entity;
        QList<QByteArray> markers;
    };
    // Every text closes with M2D9S1. A dark lead-in opens with M2D9S1 and the outline then
    // switches on. A lit lead-in shares one M1D7S1 with the outline, and the dark lead-out brings
    // its own M2D9S1 before the closing one, which explains the two equal markers in the last
    // case.
    const QList<Case> cases = {
        {plain, {"M1D7S1", "M2D9S1"}},
        {offLead, {"M2D9S1", "M1D7S1", "M2D9S1"}},
        {onLead, {"M1D7S1", "M2D9S1", "M2D9S1"}},
    };
    for (const Case &c : cases) {
        // Building the text may put another entity into the handle it is given, as the curve
        // fitting test shows, so a copy is passed and the case keeps its own.
        KEntityHandle h = c.entity;
        const QList<QByteArray> texts = entityTexts(h);
        EXPECT_EQ(markers(texts), c.markers);
        EXPECT_TRUE(texts.first().startsWith("$" + c.markers.first() + "|G30"));
        EXPECT_TRUE(texts.last().endsWith("|M2D9S1|"));
        // The outline is 40 mm long, about 400 samples of 1 ms at 100 mm/s. The next check wants
        // one G30 per buffered point, so no point may get lost or doubled where one chunk ends and
        // the next begins.
        EXPECT_GT(cutter.bufferedPoints(), 300);
        EXPECT_EQ(g30Points(texts).size(), cutter.bufferedPoints());
    }
}

TEST_F(BufferedRun, PointsScaleByTheFirstCountPerUnitOnBothAxes)
{
    sim->setIVariable(10, 1000);
    KEntityHandle line(new KEntityLine(1, 2, 11, 7));
    auto points = [&] {
        KEntityHandle h = line;
        return g30Points(entityTexts(h));
    };
    const QList<QPointF> plain = points();
    QList<double> counts = KDeviceConfig::instance()->countPerUnit();
    // 1000.5 counts against the nominal 1000 is a factor of 1.0005, so the end point (11, 7)
    // becomes (11.0055, 7.0035). If Y took element 2, its factor would be 2 and the end would lie
    // near 14.
    counts[1] = 1000.5;
    counts[2] = 2000.0; // Y uses element 1 as well
    KDeviceConfig::instance()->setCountPerUnit(counts);
    const QList<QPointF> scaled = points();
    ASSERT_EQ(scaled.size(), plain.size());
    ASSERT_GT(plain.size(), 50);
    for (int i = 0; i < plain.size(); ++i) {
        EXPECT_NEAR(scaled[i].x(), plain[i].x() * 1.0005, 2e-6);
        EXPECT_NEAR(scaled[i].y(), plain[i].y() * 1.0005, 2e-6);
    }
    EXPECT_NEAR(plain.last().x(), 11, 1e-6);
    EXPECT_NEAR(plain.last().y(), 7, 1e-6);
}

// Drives buildInterpolatedLines directly, without run(), so the test itself has to open the
// buffer, supply the text with its leading "$" and keep the stop flag.
TEST_F(BufferedRun, ChunksWaitForRoomOnTheCard)
{
    sim->setIVariable(10, 1000);
    sim->setProgramRate(0); // nothing drains
    set(&LayerParameter::lineSpeed, &LayerParameter::setLineSpeed, 10.0);
    card.SendCommand("open buffer");
    sim->clearLog();
    std::atomic<bool> stop{false};
    std::atomic<bool> result{false};
    // 300 mm at 10 mm/s take 30 s, or 30000 samples of 1 ms. That is more than the 20000 lines the
    // card may hold, so the builder must block while nothing drains.
    KEntityHandle line(new KEntityLine(0, 0, 300, 0)); // 30000 points
    QByteArray text("$");
    // The builder blocks until there is room, so it needs a thread of its own while the test
    // watches the requests. The flags shared by the two threads are atomic for that reason.
    std::thread worker([&] {
        KEntityHandle h = line;
        result = cutter.buildInterpolatedLines(h, 1, stop, text);
    });
    // Counts the '|' that ends each command in the chunks sent so far. While the program rate is 0
    // this equals the number of lines waiting on the card.
    auto waiting = [&] {
        int n = 0;
        for (const QByteArray &c : chunks())
            n += c.count('|');
        return n;
    };
    // The chunk that brings the card to 20000 lines goes; the next one waits.
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return waiting() >= KCutter::cardLineRoom; }));
    const int sent = chunks().size();
    QThread::msleep(50);
    EXPECT_EQ(chunks().size(), sent);
    const QList<QByteArray> held = chunks();
    // Without its last chunk the card was still below the limit. Room is thus judged before a
    // chunk goes and not by what the chunk adds: at 19990 lines a whole chunk may still follow,
    // and only the one after it waits.
    EXPECT_LT(waiting() - held.last().count('|'), KCutter::cardLineRoom);

    sim->setProgramRate(2e4);
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_GT(chunks().size(), sent);
    // Every chunk is the first prefix of its text longer than 1400 characters.
    for (const QByteArray &c : chunks()) {
        ASSERT_GT(c.size(), KCutter::chunkLength);
        // The search starts before the closing '|', so lastCommand + 1 is the chunk's length
        // without its last command. That must not exceed 1400: a prefix of exactly 1400 characters
        // is not sent yet, and one more command of 30 makes a chunk of 1430.
        const int lastCommand = c.lastIndexOf('|', c.size() - 2);
        EXPECT_LE(lastCommand + 1, KCutter::chunkLength);
    }
    EXPECT_TRUE(text.endsWith("M2D9S1|"));
    // The builder sends only full chunks and leaves the rest in text for its caller. The rest is
    // at most 1400 characters plus the closing marker, and it must be included when the points are
    // counted.
    EXPECT_LE(text.size(), KCutter::chunkLength + 40);
    EXPECT_EQ(g30Points(chunks() + QList<QByteArray>{text}).size(), cutter.bufferedPoints());

    // Stop while waiting for room.
    sim->setProgramRate(0);
    card.SendCommand("close buffer");
    card.SendCommand("open buffer");
    sim->clearLog();
    // The first build left its tail in text, so the second has to start again from a bare "$". The
    // cleared log likewise makes waiting() count from zero.
    text = "$";
    std::thread stopped([&] {
        KEntityHandle h = line;
        result = cutter.buildInterpolatedLines(h, 1, stop, text);
    });
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return waiting() >= KCutter::cardLineRoom; }));
    stop = true;
    stopped.join();
    // result still held true from the first build, so false can only come from the stopped one. A
    // wait for room that ignored the flag would hang in join() instead.
    EXPECT_FALSE(result);
}

TEST_F(BufferedRun, CurveFittingByCircleTolerance)
{
    sim->setIVariable(10, 1000);
    // A circle drawn as a polyline of 72 chords, with a laser-off lead-in.
    QList<KPolylineVertex> v;
    for (int i = 0; i <= 72; ++i)
        v.append({10 * std::cos(i * M_PI / 36), 10 * std::sin(i * M_PI / 36), 0});
    KEntityHandle polygon(new KEntityPolyline(v));
    polygon->setUserValue("li", lead(1, M_PI / 4, 3, true));
    // Resets the handle to the polygon before each build, since a fit replaces it with a new
    // entity. Afterwards used tells whether a fit took place.
    auto text = [&](double tolUm, KEntityHandle *used) {
        CGlobalParameter::instance()->setCircleTolUm(tolUm);
        *used = polygon;
        return entityTexts(*used);
    };
    KEntityHandle used;
    const QList<QByteArray> none = text(4, &used);
    EXPECT_EQ(used, polygon);
    EXPECT_EQ(text(301, &used), none);
    EXPECT_EQ(used, polygon);
    // The 72 chords span 5 degrees each and leave the circle of radius 10 by 10 * (1 - cos 2.5°),
    // about 0.0095 mm. That is just under this setting of 10 um.
    const QList<QByteArray> fitted = text(10, &used);
    ASSERT_NE(used, polygon);
    EXPECT_EQ(used->type(), KEntity::Spline);
    // The fitted spline must carry the lead settings along, or the dark lead-in and its marker
    // would vanish from the text.
    EXPECT_EQ(used->userValue("li"), polygon->userValue("li"));
    EXPECT_NE(fitted, none);
    EXPECT_EQ(markers(fitted), (QList<QByteArray>{"M2D9S1", "M1D7S1", "M2D9S1"}));
    EXPECT_FALSE(polygon->testFlag(KEntity::CutDone));

    // A ring cut adds the loop P, A, B, P outside the corner at (10, 0).
    CGlobalParameter::instance()->setCircleTolUm(0);
    KEntityHandle corner(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    auto farthestX = [&] {
        KEntityHandle h = corner;
        // With no G30 points at all the result stays at -1e9, which fails both checks below
        // instead of passing unnoticed.
        double most = -1e9;
        for (const QPointF &p : g30Points(entityTexts(h)))
            most = std::max(most, p.x());
        return most;
    };
    EXPECT_NEAR(farthestX(), 10, 1e-6);
    corner->setUserValue("rc", QVariantMap{{"n", false}, {"l", 1}, {"a", 100}});
    // A control point 1 mm out weighs 3t(1-t)² along the cubic, at most 4/9 at t = 1/3, so the
    // ideal reach is x = 10.44. The bound of 10.3 leaves some margin below that.
    EXPECT_GT(farthestX(), 10.3); // the cubic bulges 4/9 of the ring length
}

TEST_F(BufferedRun, NothingCutEndsAsFailed)
{
    // No turn: everything up to the laser set-up, then the buffer closes.
    KEntityHandle square = addSquare(0, 0, 5);
    set(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 0);
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_GT(indexOf("close buffer"), indexOf("SPWM FPS CLOSE"));
    // G06D carries the jump and cutting speeds, so none at all shows that the run did not even
    // start on the entity.
    EXPECT_EQ(countPrefix("G06D"), 0);
    EXPECT_FALSE(square->testFlag(KEntity::CutDone));

    // A path shorter than the interpolator's tolerance sends its closing marker only.
    set(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1);
    CDataModelManger::instance()->contourLayerLists[0].clear();
    KEntityHandle dot = addEntity(new KEntityLine(1, 1, 1.005, 1));
    sim->clearLog();
    EXPECT_EQ(run(), KCutter::RunFailed);
    // One chunk with the "$" and the closing marker, and no M1D7S1: the laser is not switched on
    // for a path without points. A run that cut no entity ends as failed, and the entity stays
    // unmarked.
    EXPECT_EQ(chunks(), QList<QByteArray>{"$M2D9S1|"});
    EXPECT_FALSE(dot->testFlag(KEntity::CutDone));
}

TEST_F(BufferedRun, LaserSetUpLines)
{
    struct Case
    {
        int ctrlMode;
        int laserType;
        bool fps;
        QList<QByteArray> lines; // after the analog power
    };
    // Control mode 1 adds the G26 line and wins over enableSpwmFps, so the last case equals the
    // first. Only mode 0 with fps on sends the ramp values, where 5.0 and 1.0 appear as
    // 10.000,2.000, and then no SPWM FPS CLOSE follows. Laser type 2 puts an extra SPWM line in
    // front.
    const QList<Case> cases = {
        {1, 0, false, {"G26X0Y0Z0U5.000V25.000W975.000A1.000B0.990C100.000", "SPWM FPS OPEN", "SPWM FPS 0,0",
                       "SPWM 20000,50.000", "SPWM FPS CLOSE"}},
        {0, 2, false, {"SPWM 20000,50.000", "SPWM FPS OPEN", "SPWM FPS 0,0", "SPWM 20000,50.000", "SPWM FPS CLOSE"}},
        {0, 0, true, {"SPWM FPS OPEN", "SPWM FPS 10.000,2.000", "SPWM 20000,50.000"}},
        {1, 0, true, {"G26X0Y0Z0U5.000V25.000W975.000A1.000B0.990C100.000", "SPWM FPS OPEN", "SPWM FPS 0,0",
                      "SPWM 20000,50.000", "SPWM FPS CLOSE"}},
    };
    set(&LayerParameter::spwmFsInitPluseWide, &LayerParameter::setSpwmFsInitPluseWide, 5.0);
    set(&LayerParameter::spwmFsPluseWideStep, &LayerParameter::setSpwmFsPluseWideStep, 1.0);
    int layer = 1;
    for (const Case &c : cases) {
        // Gives 2, 1, 2, 1 for the four cases. Without the change of layer the analog power and
        // G26 lines would be left out.
        layer = 3 - layer; // a layer change sends the set-up
        set(&LayerParameter::spwmFsInitPluseWide, &LayerParameter::setSpwmFsInitPluseWide, 5.0, layer);
        set(&LayerParameter::spwmFsPluseWideStep, &LayerParameter::setSpwmFsPluseWideStep, 1.0, layer);
        set(&LayerParameter::laserCtrlMode, &LayerParameter::setLaserCtrlMode, c.ctrlMode, layer);
        set(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, c.fps, layer);
        LaserSettingParameter::instance()->setLaserType(c.laserType);
        sim->clearLog();
        cutter.setBufferedLaserPara(layer);
        EXPECT_EQ(requests(), (QList<QByteArray>{"#3D2.5000", "#4D2.5000"} + c.lines)) << c.ctrlMode << c.laserType;
    }
    // The same layer again: the ramp lines only.
    sim->clearLog();
    cutter.setBufferedLaserPara(layer);
    // mid(1) drops the G26 line, and the exact comparison also rules out the two analog power
    // lines. All of these go out only when the layer differs from the one set up last.
    EXPECT_EQ(requests(), cases.last().lines.mid(1));
}

TEST_F(BufferedRun, UnusableLayerValuesAreRefusedBeforeAnyCommand)
{
    struct Case
    {
        std::function<void()> apply;
        QString warning;
    };
    // One bad value per case, with the message it must raise. NaN has its own case because every
    // ordering comparison with it is false, so a plain test for "<= 0" would let it through.
    const QList<Case> cases = {
        {[] {
             QList<double> c = KDeviceConfig::instance()->countPerUnit();
             c[1] = 0.5;
             KDeviceConfig::instance()->setCountPerUnit(c);
         },
         QStringLiteral("电机脉冲当量设置无效，不能加工")},
        {[] {
             set(&LayerParameter::laserCtrlMode, &LayerParameter::setLaserCtrlMode, 1);
             set(&LayerParameter::lowFreq, &LayerParameter::setLowFreq, 0.0);
         },
         QStringLiteral("图层1频率参数无效，不能加工")},
        {[] { set(&LayerParameter::freq, &LayerParameter::setFreq, 0); }, QStringLiteral("图层1频率参数无效，不能加工")},
        {[] { set(&LayerParameter::lineSpeed, &LayerParameter::setLineSpeed, 0.0); },
         QStringLiteral("图层1速度参数无效，不能加工")},
        {[] { set(&LayerParameter::lineAccelerate, &LayerParameter::setLineAccelerate, std::nan("")); },
         QStringLiteral("图层1速度参数无效，不能加工")},
    };
    KEntityHandle square = addSquare(0, 0, 5);
    for (const Case &c : cases) {
        // Settings are global, so they go back to good values first. Otherwise the bad value of an
        // earlier case could raise its own warning in a later one.
        resetSettings();
        sim->clearLog();
        c.apply();
        VarnokTest::ScriptedDialogs boxes;
        EXPECT_EQ(run(), KCutter::RunFailed) << c.warning.toStdString();
        ASSERT_EQ(boxes.messages().size(), 1) << c.warning.toStdString();
        EXPECT_EQ(boxes.messages().first().text, c.warning);
        EXPECT_EQ(count("I52=0"), 0);
        // The prefix covers both the read and the write of I10. A refused layer must end before
        // either, so there is nothing to restore.
        EXPECT_EQ(countPrefix("I10"), 0) << "the card's servo period is left alone";
        EXPECT_FALSE(square->testFlag(KEntity::CutDone));
    }
}

TEST_F(BufferedRun, ServoPeriodNotTaken)
{
    sim->setServoUpdateFails(true);
    addSquare(0, 0, 5);
    EXPECT_EQ(run(), KCutter::RunFailed);
    sim->setServoUpdateFails(false);
    const QString text = QStringLiteral("更新伺服周期失败,即将退出加工");
    EXPECT_GE(log.count(text), 1);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().first().text, text);
    EXPECT_EQ(count("open buffer"), 0);
    // The failure comes before the buffer is opened, so no close may be sent either. The old
    // period is still put back, because I10=1000 has already gone out.
    EXPECT_EQ(count("close buffer"), 0);
    const QList<QByteArray> r = requests();
    const int restore = r.indexOf("I10=442.368000");
    ASSERT_GT(restore, r.indexOf("SPU"));
    for (int i = r.indexOf("SPU") + 1; i < restore; ++i)
        EXPECT_TRUE(r[i].startsWith('M')) << "only the axes' in-position polls: " << r[i].constData();
    EXPECT_EQ(r.mid(restore + 1, 2), (QList<QByteArray>{"SPU", "a"}));
}

TEST_F(BufferedRun, ServoPeriodChangedBetweenEntitiesEndsTheRun)
{
    sim->setProgramRate(2); // 2000 lines a real second // the first square's text takes a while to run
    KEntityHandle first = addSquare(0, 0, 50);
    KEntityHandle second = addSquare(100, 0, 5);
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    // The first chunk proves that the first square got past its own check of I10. The square is
    // 200 mm around, about 2000 lines or one second at this rate, which leaves time to change the
    // value before the second square.
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return !chunks().isEmpty(); }));
    sim->setIVariable(10, 500);
    ASSERT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), KCutter::RunFailed);
    const QString text = QStringLiteral("检查发现I10不符合要求,不能加工,请修改I10为1000并保存才生效");
    EXPECT_EQ(log.count(text), 1);
    // The period is checked between entities, so the first square is finished and marked. The
    // second has had its jump but none of its text when the check ends the run.
    EXPECT_TRUE(first->testFlag(KEntity::CutDone));
    EXPECT_FALSE(second->testFlag(KEntity::CutDone));
    const int secondJump = indexOfPrefix("G00X100.000000");
    ASSERT_GT(secondJump, 0);
    EXPECT_LT(requests().indexOf(chunks().last()), secondJump) << "nothing of the second square";
    EXPECT_GT(indexOf("close buffer"), secondJump);
}

// An entity with nothing to cut (a polyline of one vertex) is passed over:
// no jump goes to a made-up start, and the cutter thread neither builds the
// entity's cached path nor writes anything of it.
TEST_F(BufferedRun, AnEntityWithNothingToCutIsPassedOverUntouched)
{
    KEntityHandle lone = addEntity(new KEntityPolyline({{3, 4, 0}}));
    ASSERT_TRUE(lone->testFlag(KEntity::CutPathDirty)); // as the canvas has not painted it yet
    const quint32 flags = lone->flags();
    const QVariantMap data = lone->userData();
    KEntityHandle square = addSquare(10, 20, 5);
    EXPECT_EQ(run(), KCutter::RunCompleted);
    EXPECT_EQ(countPrefix("G00"), 1) << "one jump, to the square";
    // Together with the count of one, equal indices mean that the only jump goes to the square's
    // corner.
    EXPECT_EQ(indexOfPrefix("G00X10.000000Y20.000000"), indexOfPrefix("G00"));
    EXPECT_EQ(lone->flags(), flags) << "its cached path was built on the cutter thread";
    EXPECT_EQ(lone->userData(), data);
    EXPECT_TRUE(lone->cachedCutPath().isEmpty());
    EXPECT_TRUE(square->testFlag(KEntity::CutDone));
}

TEST_F(BufferedRun, FailedCompensationIsNeverCut)
{
    KEntityHandle circle = addEntity(new KEntityCircle(0, 0, 1, 0, false));
    // An offset of 2 to the inside of a circle of radius 1 leaves no outline to cut.
    circle->setUserValue("cs", QVariantMap{{"t", 0}, {"v", -2}});
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_EQ(countPrefix("$"), 0);
    // The jump and the cutting speed are already out when the compensation fails, so the run still
    // has an open buffer to close.
    EXPECT_GT(indexOf("close buffer"), indexOf("G06D100.000"));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().first().text.startsWith(QStringLiteral("补偿失败")));
    EXPECT_FALSE(circle->testFlag(KEntity::CutDone));
}

TEST_F(BufferedRun, StopWhileTheJumpRuns)
{
    sim->setProgramRate(0); // the jump never ends
    KEntityHandle first = addSquare(0, 0, 5);
    KEntityHandle second = addSquare(10, 0, 5);
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return indexOfPrefix("G00") >= 0; }));
    cutter.stop();
    ASSERT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), KCutter::RunStopped);
    // A stop leaves by the same clean-up as a finished run: the buffer is closed exactly once, the
    // contour state is cleared and the saved servo period is restored.
    EXPECT_EQ(count("close buffer"), 1);
    EXPECT_EQ(countPrefix("$"), 0);
    EXPECT_FALSE(first->testFlag(KEntity::CutDone));
    EXPECT_FALSE(second->testFlag(KEntity::CutDone));
    EXPECT_FALSE(cutter.isContourCut());
    EXPECT_EQ(sim->iVariable(10), 442.368);
}

TEST_F(BufferedRun, PauseHoldsTheCardAndTheNextEntity)
{
    sim->setProgramRate(2); // 2000 lines a real second
    addSquare(0, 0, 50);
    KEntityHandle second = addSquare(100, 0, 5);
    cutter.startCut();
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return !chunks().isEmpty(); }));
    cutter.setPause(true);
    EXPECT_TRUE(sim->executionPaused());
    // Taken once the card reports the pause. At 2000 lines a second the 100 ms sleep would add
    // about 200 lines if the card kept running.
    const int ran = sim->executionLog().size();
    QThread::msleep(100);
    EXPECT_EQ(sim->executionLog().size(), ran) << "the card holds";
    EXPECT_EQ(indexOfPrefix("G00X100.000000"), -1);
    cutter.setPause(false);
    ASSERT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    // The first R after RE marks the resume. The jump to the second square must come later, so the
    // cutter thread has to wait as well as the card.
    const int resumed = indexOf("R", indexOf("RE"));
    EXPECT_GT(resumed, 0);
    EXPECT_GT(indexOfPrefix("G00X100.000000"), resumed);
    EXPECT_TRUE(second->testFlag(KEntity::CutDone));
}

TEST_F(BufferedRun, FocusGoesToTheCutHeadHeightOrTheLayerFails)
{
    hw->setHaveAxisZ(true);
    CGlobalParameter::instance()->setNoUseAxisZ(false);
    CameraSettingParameter::instance()->setCutHeadHeight(12);
    set(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 1.5);
    KEntityHandle square = addSquare(0, 0, 5);
    EXPECT_EQ(run(), KCutter::RunCompleted);
    // The target is the cut head height plus the layer's head height: 12 + 1.5 = 13.5 mm, or 13500
    // counts. The move has to precede I52=0, the first command of the layer.
    EXPECT_NEAR(sim->motorPosition(3), 13.5 * 1000, 1e-6);
    EXPECT_LT(indexOfPrefix("#3j="), indexOf("I52=0"));

    // An axis that never arrives: the layer sends nothing and the run fails.
    square->setFlag(KEntity::CutDone, false);
    // The new height moves the target from 13.5 to 21.5 mm. With the old one the axis would
    // already be in place and holding the motor would change nothing.
    CameraSettingParameter::instance()->setCutHeadHeight(20);
    holdMotor(3);
    sim->clearLog();
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_EQ(count("I52=0"), 0);
    EXPECT_EQ(countPrefix("I10"), 0);
    EXPECT_FALSE(square->testFlag(KEntity::CutDone));
}
