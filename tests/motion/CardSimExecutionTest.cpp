// The simulated card runs the lines of its program and galvo buffers.

#include "CardFixture.h"

#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>

using Lines = QList<QByteArray>;

namespace {

// "$nnnn|l1|l2|…|" with nnnn the packet's length plus its NUL.
QString galvoPacket(const Lines &lines)
{
    QByteArray body;
    for (const QByteArray &l : lines)
        body += l + '|';
    const int length = 6 + body.size() + 1;
    return QString::asprintf("$%04d|", length) + QString::fromLatin1(body);
}

} // namespace

class CardSimPrograms : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
    }

    // Polls "PR" until it reads `until`; the counts seen on the way.
    QList<int> pollUntil(const QByteArray &until)
    {
        QList<int> counts;
        QElapsedTimer t;
        t.start();
        for (;;) {
            const QByteArray r = reply(QStringLiteral("PR"));
            counts.append(r.split(',').value(0).toInt());
            if (r == until || t.elapsed() > kHangBoundMs)
                return counts;
            QThread::msleep(2);
        }
    }

    Lines executedLines(int buffer) const
    {
        Lines out;
        for (const CardSimExecution &e : sim->executionLog()) {
            if (e.buffer == buffer)
                out.append(e.line);
        }
        return out;
    }
};

TEST_F(CardSimPrograms, ProgramMovesAxesAndSwitchesTheLaser)
{
    sim->setTimeScale(1.0);
    EXPECT_EQ(reply(QStringLiteral("#1->1000X")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("#2->-500Y")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("open buffer")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("G00X10Y5")), QByteArray("[CNC]"));
    EXPECT_EQ(reply(QStringLiteral("$M1D10S1|G30X10.5Y5|G30X11Y5|M2D20S1|")), QByteArray("[CNC]"));
    // At rate 0 nothing runs; each "|"-ended command counts as a line.
    QThread::msleep(30);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("5,B,0,0,R"));
    EXPECT_EQ(sim->motorPosition(1), 0.0);
    EXPECT_TRUE(sim->executionLog().isEmpty());

    sim->setProgramRate(100);
    const QList<int> counts = pollUntil("0,I,0,0,R");
    ASSERT_EQ(counts.last(), 0);
    for (int i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i], counts[i - 1]);
    EXPECT_EQ(sim->motorPosition(1), 11000.0);
    EXPECT_EQ(sim->motorPosition(2), -2500.0);
    EXPECT_FALSE(sim->isMotorMoving(1));
    EXPECT_EQ(reply(QStringLiteral("M105")), QByteArray("1"));

    const QList<CardSimExecution> log = sim->executionLog();
    ASSERT_EQ(log.size(), 5);
    const struct
    {
        const char *line;
        double axis1, axis2;
        bool laser;
    } expected[] = {
        {"G00X10Y5", 10000, -2500, false}, {"M1D10S1", 10000, -2500, true}, {"G30X10.5Y5", 10500, -2500, true},
        {"G30X11Y5", 11000, -2500, true},  {"M2D20S1", 11000, -2500, false},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].buffer, 0);
        EXPECT_EQ(log[i].line, QByteArray(expected[i].line));
        EXPECT_EQ(log[i].axis1, expected[i].axis1) << i;
        EXPECT_EQ(log[i].axis2, expected[i].axis2) << i;
        EXPECT_EQ(log[i].laserOn, expected[i].laser) << i;
        if (i > 0) // one line every 10 ms of simulated time
            EXPECT_NEAR(log[i].seconds - log[i - 1].seconds, 0.01, 1e-6);
    }
    EXPECT_EQ(sim->programLines(), (Lines{"G00X10Y5", "$M1D10S1|G30X10.5Y5|G30X11Y5|M2D20S1|"}));
}

TEST_F(CardSimPrograms, PauseHoldsBothBuffersUntilResume)
{
    sim->setTimeScale(1.0);
    sim->setProgramRate(1000);
    reply(QStringLiteral("open buffer"));
    // The dwell keeps the count at 3 long enough for "RE" to arrive in it.
    for (const char *line : {"G01X1", "G04D300", "G01X2", "G01X3", "G01X4"})
        ASSERT_EQ(reply(QString::fromLatin1(line)), QByteArray("[CNC]"));
    QElapsedTimer t;
    t.start();
    while (sim->programWaiting() > 3 && t.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    EXPECT_EQ(reply(QStringLiteral("RE")), QByteArray("OK"));
    EXPECT_TRUE(sim->executionPaused());
    QThread::msleep(500); // longer than the dwell
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("3,B,0,0,R"));
    EXPECT_EQ(executedLines(0), (Lines{"G01X1", "G04D300"}));

    EXPECT_EQ(reply(QStringLiteral("R")), QByteArray("OK"));
    EXPECT_EQ(pollUntil("0,I,0,0,R").last(), 0);
    const QList<CardSimExecution> log = sim->executionLog();
    ASSERT_EQ(log.size(), 5);
    // The paused time did not count as dwell: the rest of it came after "R".
    EXPECT_GE(log[2].seconds - log[1].seconds, 0.3 + 0.5 - 0.05);

    // "a" and "close buffer" drop what has not run.
    sim->setProgramRate(0);
    reply(QStringLiteral("G01X9"));
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("1,B,0,0,R"));
    EXPECT_EQ(reply(QStringLiteral("a")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));
    reply(QStringLiteral("G01X9"));
    EXPECT_EQ(reply(QStringLiteral("close buffer")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));
    sim->setProgramRate(1000);
    QThread::msleep(20);
    EXPECT_EQ(sim->motorPosition(1), 4000.0);
}

TEST_F(CardSimPrograms, GalvoPacketRunsAfterR)
{
    sim->setTimeScale(1.0);
    sim->setGalvoDrainRate(1000);
    EXPECT_EQ(reply(QStringLiteral("open gmbuf")), QByteArray("G0"));
    const Lines lines{"G00X1.0000Y2.0000", "M1D10",  "G01X3.0000Y2.0000", "G01X3.0000Y4.0000",
                      "G01X1.0000Y2.0000", "M2D20", "M13D5.0000",        "M14D2.5000"};
    ASSERT_EQ(reply(galvoPacket(lines)), QByteArray("[CNC]"));
    QThread::msleep(20);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("8,B,0,0,R")); // nothing runs before "R"
    EXPECT_EQ(reply(QStringLiteral("R")), QByteArray("OK"));
    EXPECT_EQ(pollUntil("0,I,0,0,R").last(), 0);

    const QList<CardSimExecution> log = sim->executionLog();
    ASSERT_EQ(log.size(), lines.size());
    const QList<QPointF> positions{{1, 2}, {1, 2}, {3, 2}, {3, 4}, {1, 2}};
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(log[i].buffer, 1);
        EXPECT_EQ(log[i].line, lines[i]);
        if (i < positions.size())
            EXPECT_EQ(log[i].galvo, positions[i]) << i;
        const bool mark = lines[i].startsWith("G01");
        if (lines[i].startsWith('G'))
            EXPECT_EQ(log[i].laserOn, mark) << i;
    }
    EXPECT_EQ(sim->analogOutput(1), 5.0);
    EXPECT_EQ(sim->analogOutput(2), 2.5);
    EXPECT_FALSE(sim->laserOn());
    EXPECT_EQ(sim->galvoPosition(), QPointF(1, 2));
    EXPECT_EQ(sim->motorPosition(1), 0.0); // the galvo never moves the axes

    // "close gmbuf" drops what waits; nothing of it runs afterwards.
    sim->setGalvoDrainRate(0);
    reply(QStringLiteral("open gmbuf"));
    reply(galvoPacket({"G00X7Y7"}));
    EXPECT_EQ(reply(QStringLiteral("close gmbuf")), QByteArray("OK"));
    sim->setGalvoDrainRate(1000);
    QThread::msleep(20);
    EXPECT_EQ(sim->galvoPosition(), QPointF(1, 2));
    EXPECT_EQ(sim->executionLog().size(), lines.size());
}

// "@M1<PR" counts only the motion programme; an overflow code set for the
// card shows once, in the first "PR" with the galvo buffer idle.
TEST_F(CardSimPrograms, ProgrammeQueryAndReportedOverflow)
{
    reply(QStringLiteral("open buffer"));
    reply(QStringLiteral("$G01X1|G01X2|"));
    reply(QStringLiteral("open gmbuf"));
    reply(galvoPacket({"G01X1Y1"}));
    EXPECT_EQ(reply(QStringLiteral("@M1<PR")), QByteArray("2"));
    sim->setGalvoOverflow(5);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("3,B,0,0,R")) << "not while busy";
    sim->setGalvoDrainRate(1e6);
    sim->setProgramRate(1e6);
    reply(QStringLiteral("R"));
    EXPECT_EQ(pollUntil("0,I,0,5,R").last(), 0);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R")) << "once";
    EXPECT_EQ(reply(QStringLiteral("@M1<PR")), QByteArray("0"));
}

TEST_F(CardSimPrograms, PrCountsBothBuffers)
{
    reply(QStringLiteral("open buffer"));
    reply(QStringLiteral("$G01X1|G01X2|"));
    reply(QStringLiteral("open gmbuf"));
    reply(galvoPacket({"G01X1Y1", "G01X2Y2", "G01X3Y3"}));
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("5,B,0,0,R"));
    sim->setGalvoDrainRate(1e6);
    reply(QStringLiteral("R"));
    QElapsedTimer t;
    t.start();
    while (sim->galvoWaiting() > 0 && t.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("2,B,0,0,R")); // the program has not run
    sim->setProgramRate(1e6);
    EXPECT_EQ(pollUntil("0,I,0,0,R").last(), 0);
    EXPECT_EQ(executedLines(0), (Lines{"G01X1", "G01X2"}));
    sim->clearExecutionLog();
    EXPECT_TRUE(sim->executionLog().isEmpty());
}

// "M1" to "M4" read as M variables outside a buffer; inside an open buffer
// they are the laser lines the program sends ("M1" … "M2" around a red-light
// path), taken with "[CNC]" and run in order, with either timing.
TEST_F(CardSimPrograms, LaserCodesInsideAnOpenBufferAreLines)
{
    for (const bool physical : {false, true}) {
        SCOPED_TRACE(physical ? "physical" : "line rate");
        sim->setPhysicalTiming(physical);
        sim->setProgramRate(1000);
        sim->clearExecutionLog();
        sim->clearProgram();
        EXPECT_EQ(reply(QStringLiteral("M1=7")), QByteArray("OK"));
        EXPECT_EQ(reply(QStringLiteral("M1")), QByteArray("7"));

        ASSERT_TRUE(card.OpenBuffer());
        for (const char *line : {"M1", "G04D20", "M2", "M3", "M4"})
            EXPECT_TRUE(card.SendLine(QString::fromLatin1(line))) << line;
        // Longer names and writes stay variables.
        EXPECT_EQ(reply(QStringLiteral("M12")), QByteArray("0"));
        EXPECT_EQ(reply(QStringLiteral("M1=3")), QByteArray("OK"));
        EXPECT_EQ(pollUntil("0,I,0,0,R").last(), 0);
        card.CloseBuffer();

        EXPECT_EQ(sim->programLines(), (Lines{"M1", "G04D20", "M2", "M3", "M4"}));
        QList<bool> laser;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == 0)
                laser.append(e.laserOn);
        EXPECT_EQ(executedLines(0), (Lines{"M1", "G04D20", "M2", "M3", "M4"}));
        EXPECT_EQ(laser, (QList<bool>{true, true, false, true, false}));
        EXPECT_EQ(reply(QStringLiteral("M1")), QByteArray("3"));
    }

    // The galvo buffer takes them as galvo lines, as a scanner sending line by
    // line does.
    sim->setPhysicalTiming(false);
    EXPECT_EQ(reply(QStringLiteral("open gmbuf")), QByteArray("G0"));
    EXPECT_TRUE(card.SendLine(QStringLiteral("M1")));
    EXPECT_TRUE(card.SendLine(QStringLiteral("M2")));
    EXPECT_EQ(sim->galvoLines(), (Lines{"M1", "M2"}));
    EXPECT_EQ(reply(QStringLiteral("close gmbuf")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("M2")), QByteArray("0"));
}
