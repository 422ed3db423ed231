// The flying path block of a unit as the simulated card receives it, the
// galvo overflow text, and the simulator's answers the flying cut reads.

#include "FlyCardFixture.h"

#include "machineparams/GalvoSettingParameter.h"
#include "tests/jobedit/BlockTestSupport.h"

#include <clocale>

namespace {

// Each case hands a hand-made unit to sendFlyPathBlock or calls galvoOverflowText, then compares
// the command text the simulated card received, so a change in the order or formatting of commands
// shows up here as well as a wrong number.
class FlyPathBlock : public FlyCardFixture
{
protected:
    void SetUp() override
    {
        FlyCardFixture::SetUp();
        FlyCutPara *fly = FlyCutPara::instance();
        // The two idle speeds differ from each other and from the unit's jump velocity of 350, so
        // an expected G06D line shows which setting it was taken from.
        fly->setFlyJumpVelX(300);
        fly->setFlyJumpVelY(250);
        fly->setUseSpotMoveFly(false);
    }
    // Segments of 10 mm from from along the unit's axis; velocity 0 marks an empty one.
    static TFlyUnit unit(int direction, double fromX, double fromY, const QList<double> &velocities)
    {
        TFlyUnit u;
        u.direction = direction;
        u.startX = fromX;
        u.startY = fromY;
        u.jumpVel = 350;
        u.galvoFollowTimeUs = 100;
        // Directions 0 to 3 are +X, -X, +Y and -Y. An empty segment still takes up its 10 mm: from
        // X 100 in direction 0, the third segment covers 120 to 130 whatever the second holds.
        const double dx = direction == 0 ? 10 : direction == 1 ? -10 : 0;
        const double dy = direction == 2 ? 10 : direction == 3 ? -10 : 0;
        for (int k = 0; k < velocities.size(); ++k) {
            TFlySegment s;
            s.startX = fromX + k * dx;
            s.startY = fromY + k * dy;
            s.endX = s.startX + dx;
            s.endY = s.startY + dy;
            s.length = 10;
            s.velocity = velocities[k];
            // Velocity and entities are kept in step: a segment with velocity 0 also has no
            // entities.
            if (velocities[k] > 0)
                s.entities << BlockTest::circle(0, 0, 0.2);
            u.segments.push_back(s);
        }
        return u;
    }
    // What the card received from "gatgat" on.
    QList<QByteArray> block() const
    {
        const QList<QByteArray> all = requests();
        // The list starts at the first "gatgat", so a case that sends a second block clears the
        // log before it. If none was sent, indexOf gives -1 and mid returns the whole list, which
        // then shows in the failed comparison.
        return all.mid(all.indexOf("gatgat"));
    }
};

} // namespace

// The lead is 2 mm against the flying direction. The approach stops at 100 - 2 = 98 and the first
// segment is cut in one move to its end at 110. The empty one from 110 to 120 is crossed at idle
// speed only as far as 120 - 2 = 118, so the last segment also gets its lead before 130.
TEST_F(FlyPathBlock, AUnitFlyingPlusXWithAnEmptyMiddleSegmentReEntersAtItsStart)
{
    scan.sendFlyPathBlock(unit(0, 100.0, 50.0, {80.5, 0, 60.25}));
    EXPECT_EQ(block(), (QList<QByteArray>{"gatgat", "FG S98.0000,50.0000", "FG T100", "G06D350.0000",
                                          "G06D300.0000", "G01X98.0000Y50.0000", "G95", "G06D80.5000",
                                          "G01X110.0000Y50.0000", "G06D300.0000", "G01X118.0000Y50.0000",
                                          "G06D60.2500", "G01X130.0000Y50.0000", "G04D0", "endgat"}));
    EXPECT_EQ(scan.syncTargetX, 98.0);
    EXPECT_EQ(scan.syncTargetY, 50.0);
    EXPECT_EQ(sim->flyStart(), QPointF(98, 50));

    // With the spot move only the approach is a rapid move.
    sim->clearLog();
    FlyCutPara::instance()->setUseSpotMoveFly(true);
    scan.sendFlyPathBlock(unit(0, 100.0, 50.0, {80.5, 0, 60.25}));
    const QList<QByteArray> lines = block();
    EXPECT_EQ(lines.count("G00X98.0000Y50.0000"), 1);
    int rapid = 0, straight = 0;
    for (const QByteArray &l : lines) {
        rapid += l.startsWith("G00") ? 1 : 0;
        straight += l.startsWith("G01") ? 1 : 0;
    }
    EXPECT_EQ(rapid, 1);
    // The three straight moves are the cut to 110, the re-entry to 118 and the cut to 130.
    EXPECT_EQ(straight, 3);
}

// The start sent with FG S comes from the unit, 90 + 2 = 92, although its first segment is empty.
// The approach goes to the first segment with entities, 80 + 2 = 82, and that is the value kept in
// syncTargetY. The empty segment at the end adds no move.
TEST_F(FlyPathBlock, FlyingAlongYTheApproachTakesTheXIdleSpeedAndReEntriesTheYOne)
{
    // -Y (direction 3): the lead adds 2 mm in Y; the one segment ends without trail.
    scan.sendFlyPathBlock(unit(3, 40.0, 90.0, {0, 70, 0, 45, 0}));
    EXPECT_EQ(block(), (QList<QByteArray>{"gatgat", "FG S40.0000,92.0000", "FG T100", "G06D350.0000",
                                          "G06D300.0000", "G01X40.0000Y82.0000", "G95", "G06D70.0000",
                                          "G01X40.0000Y70.0000", "G06D250.0000", "G01X40.0000Y62.0000",
                                          "G06D45.0000", "G01X40.0000Y50.0000", "G04D0", "endgat"}));
    EXPECT_EQ(scan.syncTargetY, 82.0);
}

// With no segment to enter, neither a speed nor a G95 is sent, and the sync target keeps the
// values set beforehand. FG S still carries the unit's start with its lead, 60 + 2 = 62 for -X.
TEST_F(FlyPathBlock, AUnitWithoutEntitiesSendsTheFrameAndKeepsThePreviousFlyingStart)
{
    scan.syncTargetX = 1;
    scan.syncTargetY = 2;
    scan.sendFlyPathBlock(unit(1, 60.0, 30.0, {0, 0}));
    EXPECT_EQ(block(), (QList<QByteArray>{"gatgat", "FG S62.0000,30.0000", "FG T100", "G04D0", "endgat"}));
    EXPECT_EQ(scan.syncTargetX, 1);
    EXPECT_EQ(scan.syncTargetY, 2);
}

TEST_F(FlyPathBlock, EveryNumberHasADecimalPointUnderAGermanLocale)
{
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps makes it)";
    scan.sendFlyPathBlock(unit(0, 100.5, 50.25, {80.5}));
    // The locale belongs to the whole process, so it is put back before the checks and does not
    // reach later cases.
    std::setlocale(LC_NUMERIC, "C");
    const QList<QByteArray> lines = block();
    EXPECT_TRUE(lines.contains("FG S98.5000,50.2500"));
    EXPECT_TRUE(lines.contains("G06D80.5000"));
    EXPECT_TRUE(lines.contains("G01X110.5000Y50.2500"));
}

// A bit names a direction of the galvo, and the text names where the matrix sends it. For {0, 1,
// -1, 0}, bit 0 is -X: (-1, 0) becomes (0, 1), hence the +Y text. Only the identity gives texts
// without a comma; in the other rows bits 0 to 2 end with one and bit 3 does not. The 0.5 matrix
// is no axis swap or mirror and gets the texts of {1, 0, 0, -1}, while an error of 5e-7 still
// counts as the identity.
TEST_F(FlyPathBlock, OverflowTextsFollowTheGalvoMatrix)
{
    struct Row
    {
        double m[4];
        QStringList texts;
    };
    const QString xn = QStringLiteral("振镜X负方向溢出"), xp = QStringLiteral("振镜X正方向溢出"),
                  yn = QStringLiteral("振镜Y负方向溢出"), yp = QStringLiteral("振镜Y正方向溢出");
    const QString c = QStringLiteral(",");
    const Row rows[] = {
        {{1, 0, 0, 1}, {xn, xp, yn, yp}},
        {{0, 1, -1, 0}, {yp + c, yn + c, xn + c, xp}},
        {{-1, 0, 0, -1}, {xp + c, xn + c, yp + c, yn}},
        {{0, -1, 1, 0}, {yn + c, yp + c, xp + c, xn}},
        {{0, 1, 1, 0}, {yn + c, yp + c, xn + c, xp}},
        {{-1, 0, 0, 1}, {xp + c, xn + c, yn + c, yp}},
        {{0, -1, -1, 0}, {yp + c, yn + c, xp + c, xn}},
        {{1, 0, 0, -1}, {xn + c, xp + c, yp + c, yn}},
        {{0.5, 0.5, 0.5, 0.5}, {xn + c, xp + c, yp + c, yn}},
        {{1 + 5e-7, -5e-7, 0, 1}, {xn, xp, yn, yp}},
    };
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    sim->addFault(CardSimFault::answer("ver", "MCC:230818", -1));
    for (const Row &r : rows) {
        galvo->setLinearTransM11(r.m[0]);
        galvo->setLinearTransM12(r.m[1]);
        galvo->setLinearTransM21(r.m[2]);
        galvo->setLinearTransM22(r.m[3]);
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(testing::Message() << r.m[0] << " " << r.m[1] << " " << r.m[2] << " " << r.m[3]
                                            << " bit " << b);
            // The leading "<" shows that the text is appended to what the caller already has.
            QString text = QStringLiteral("<");
            scan.galvoOverflowText(text, 1 << b);
            EXPECT_EQ(text, QStringLiteral("<") + r.texts[b]);
        }
    }
    // Back to the identity, on which the combined texts below depend: they are joined in bit order
    // with no separator.
    galvo->setLinearTransM11(1);
    galvo->setLinearTransM12(0);
    galvo->setLinearTransM21(0);
    galvo->setLinearTransM22(1);
    QString text;
    scan.galvoOverflowText(text, 0b0101);
    EXPECT_EQ(text, xn + yn);
    text.clear();
    scan.galvoOverflowText(text, 0b1111);
    EXPECT_EQ(text, xn + xp + yn + yp);
    EXPECT_EQ(count("I8085"), 0) << "firmware of 230818 has no starvation counter";
}

// The count is added after the overflow text, and I8086 goes to the log only. I8085 is asked even
// when no overflow bit is set.
TEST_F(FlyPathBlock, NewerFirmwareAddsTheStarvationCount)
{
    sim->setIVariable(8085, 3);
    sim->setIVariable(8086, 17);
    sim->addFault(CardSimFault::answer("ver", "MCC:230819 FPGA:1.00", -1));
    QString text;
    scan.galvoOverflowText(text, 1);
    EXPECT_EQ(text, QStringLiteral("振镜X负方向溢出振镜缓冲区出现数据饥饿状态I8085=3"));
    EXPECT_TRUE(log->contains(QStringLiteral("I8086=17")));

    // No starvation: nothing added, I8086 not asked.
    sim->setIVariable(8085, 0);
    sim->clearLog();
    text.clear();
    scan.galvoOverflowText(text, 0);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(count("I8085"), 1);
    EXPECT_EQ(count("I8086"), 0);

    // A version without "MCC:" asks nothing further.
    sim->clearFaults();
    // The number alone is not enough: it equals the one accepted above, but without the "MCC:"
    // prefix it is not taken as a firmware version.
    sim->addFault(CardSimFault::answer("ver", "PMAC 1.0 230819", -1));
    sim->clearLog();
    scan.galvoOverflowText(text, 0);
    EXPECT_EQ(count("I8085"), 0);
}

// queryMotorVelocity is true while the two velocities agree and false once they differ, here 1500
// against 1400.
TEST_F(FlyPathBlock, TheSimulatorAnswersVelocityWithPositionsAndKeepsTheFlyingStart)
{
    sim->setMotorPosition(1, 12345);
    sim->setMotorVelocity(1, 1500, 1500);
    EXPECT_EQ(reply(QStringLiteral("#1V")), QByteArray("V:1500,USR:1500,VIR:12345,REL:12345"));
    EXPECT_TRUE(cutter.queryMotorVelocity(1));
    sim->setMotorVelocity(1, 1500, 1400);
    EXPECT_FALSE(cutter.queryMotorVelocity(1));

    EXPECT_EQ(reply(QStringLiteral("FG S1.5,-2.25")), QByteArray("OK"));
    EXPECT_EQ(sim->flyStart(), QPointF(1.5, -2.25));
    // A start that does not parse is refused and leaves the previous one in place. FG Z sets a
    // separate point, so it does not move the flying start either.
    EXPECT_EQ(reply(QStringLiteral("FG Sx,1")), QByteArray("[ERR]"));
    EXPECT_EQ(sim->flyStart(), QPointF(1.5, -2.25));
    EXPECT_EQ(reply(QStringLiteral("FG Z3,4")), QByteArray("OK"));
    EXPECT_EQ(sim->followZero(), QPointF(3, 4));
    EXPECT_EQ(sim->flyStart(), QPointF(1.5, -2.25));
}
