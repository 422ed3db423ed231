/*
 * Checks how a laser's reply becomes a C string, a number or the error text. The parsing and
 * copying tests hand literals straight to LaserReply, so they need no port. The line tests put a
 * scripted responder on a simulated laser, send through TestLaser and read the result from
 * laser.reply, which the next exchange overwrites. There the laser is added to the simulator
 * first, and configure, openPort and connect follow in that order.
 */
#include "BadReplyCases.h"
#include "TestLaser.h"

#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QElapsedTimer>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

TEST(LaserReply, CopyKeepsTheBufferAString)
{
    // Four spare bytes behind the eight that copy is told about, so that a write past the given
    // size lands where the loop below can see it.
    char buffer[8 + 4];
    const struct {
        QByteArray reply;
        int count;
        const char *text;
    } cases[] = {
        {"", 0, "COMMUNI"},                // the error text, cut to the buffer
        {"OK\r\n", 4, "OK\r\n"},
        {"1234567", 7, "1234567"},
        {"123456789", 7, "1234567"},       // size - 1 at most
        {QByteArray("A\0B", 3), 3, "A"},   // copied whole, read as a C string
    };
    for (const auto &c : cases) {
        std::memset(buffer, 0x55, sizeof buffer);
        // The count covers reply bytes only: an empty reply returns 0 although the buffer then
        // holds the error text.
        EXPECT_EQ(LaserReply::copy(c.reply, buffer, 7 + 1), c.count) << c.reply.constData();
        EXPECT_STREQ(buffer, c.text);
        for (int i = 8; i < int(sizeof buffer); ++i)
            EXPECT_EQ(buffer[i], 0x55) << "wrote past the buffer";
    }
    char big[64];
    EXPECT_EQ(LaserReply::copy(QByteArray(), big, sizeof big), 0);
    EXPECT_STREQ(big, "COMMUNICATION ERROR");
    EXPECT_EQ(LaserReply::copy("x", nullptr, 4), 0);
    EXPECT_EQ(LaserReply::copy("x", big, 0), 0);
}

TEST(LaserReply, ValueAfterTheFirstEquals)
{
    // The real and the integer reading can differ for one text: for "F=1e3" the real takes the
    // exponent and gives 1000, the integer stops at the e and gives 1. In "A=B=7" the first equals
    // sign decides, and B is no number, so both give 0.
    const struct {
        const char *text;
        double real;
        long integer;
    } cases[] = {
        {"F=12.5\r\n", 12.5, 12},
        {"PWF=80 F=50000", 80, 80},
        {"A=B=7", 0, 0},
        {"no equals", 0, 0},
        {"F=", 0, 0},
        {"F=-3", -3, -3},
        {"F= 42", 42, 42},
        {"F=nan", 0, 0},
        {"F=inf", 0, 0},
        {"F=1e3", 1000, 1},
        {"F=99999999999999999999", 1e20, LONG_MAX},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(LaserReply::doubleAfterEquals(c.text), c.real) << c.text;
        EXPECT_EQ(LaserReply::longAfterEquals(c.text), c.integer) << c.text;
    }
    // Clamped to the int range; where long has 64 bits, a plain cast of LONG_MAX would give -1.
    EXPECT_EQ(LaserReply::intAfterEquals("F=99999999999999999999"), INT_MAX);
    EXPECT_EQ(LaserReply::intAfterEquals("F=-99999999999999999999"), INT_MIN);
    EXPECT_EQ(LaserReply::doubleAfterEquals(nullptr), 0);

    EXPECT_TRUE(LaserReply::isRefusal("LOCAL MODE\r\n"));
    EXPECT_TRUE(LaserReply::isRefusal("ERROR\r\n"));
    EXPECT_FALSE(LaserReply::isRefusal("OK ERROR\r\n"));
    EXPECT_FALSE(LaserReply::isRefusal(nullptr));
}

TEST(LaserReply, GermanNumericLocaleDoesNotChangeReplies)
{
    // Copied into a string because the next setlocale call may overwrite the text it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps generates it)";
    EXPECT_EQ(std::atof("12.5"), 12.0) << "the locale is in force";
    EXPECT_DOUBLE_EQ(LaserReply::doubleAfterEquals("F=12.5"), 12.5);
    EXPECT_EQ(formatC("PWF=%.1f\r\n", 12.5), "PWF=12.5\r\n");
    // The locale belongs to the whole process, so it is put back for later tests; the checks above
    // are EXPECTs, which do not return early and skip this.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// Each bad reply through the real line: the exchange returns within its wait,
// copies at most size - 1 bytes, reads no value from broken bytes, and
// leaves nothing behind for the next command.
TEST(LaserReply, BadRepliesOnTheLine)
{
    const int waitMs = 60;
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setReply("F?\r\n", "F=12345\r\n");
    responder->setReply("NEXT\r\n", "N=7\r\n");
    ASSERT_TRUE(sim.addLaser(6, std::move(responder)));
    TestLaser laser;
    ASSERT_TRUE(laser.configure(TestLaserPara(), 6, QStringLiteral("9600,N,8,1")) && laser.openPort()
                && laser.connect());

    for (const BadReplyCase &c : badReplyCases(waitMs)) {
        SCOPED_TRACE(c.name);
        sim->clearRecords(6);
        sim->clearFaults(6);
        LaserSimFault fault = c.fault;
        // Ties the fault to the F? request, so NEXT below gets its scripted answer.
        fault.match = "F?";
        sim->addFault(6, fault);

        // With the buffer prefilled, the zero checked in its last byte must come from this
        // exchange and not from an earlier one.
        std::memset(laser.reply, 0x55, sizeof laser.reply);
        QElapsedTimer clock;
        clock.start();
        const int n = laser.exchange("F?\r\n", waitMs);
        EXPECT_LT(clock.elapsed(), waitMs + 2000) << "returns within its wait";
        EXPECT_LE(n, int(sizeof laser.reply) - 1);
        EXPECT_EQ(laser.reply[sizeof laser.reply - 1], 0);
        if (!c.anyByte) {
            EXPECT_EQ(n, 0);
            EXPECT_STREQ(laser.reply, "COMMUNICATION ERROR");
        } else {
            EXPECT_GT(n, 0);
        }
        if (c.fillsBuffer) {
            EXPECT_EQ(n, int(sizeof laser.reply) - 1);
        }
        // 12345 is what the intact scripted reply would give.
        const double value = LaserReply::doubleAfterEquals(laser.reply);
        EXPECT_NE(value, 12345.0) << "a value from a broken reply";
        EXPECT_TRUE(std::isfinite(value));

        // Whatever was still coming has arrived before the next command goes out.
        ASSERT_TRUE(sim->waitForExchanges(6, 1, 2000));
        // "N=7\r\n" is 5 bytes; a leftover from the broken reply would change the count or the
        // text.
        EXPECT_EQ(laser.exchange("NEXT\r\n", waitMs), 5);
        EXPECT_STREQ(laser.reply, "N=7\r\n");
        EXPECT_EQ(LaserReply::intAfterEquals(laser.reply), 7);
    }
}

TEST(LaserReply, FloodFillsTheBufferToItsSizeLessOne)
{
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setReply("S\r\n", "S=1\r\n");
    ASSERT_TRUE(sim.addLaser(7, std::move(responder)));
    LaserSimFault flood;
    flood.kind = LaserSimFault::Flood;
    flood.size = 16384;
    // The flood must outlast the first request, as the raw write further down relies on it too.
    flood.times = -1;
    sim->addFault(7, flood);
    TestLaser laser;
    ASSERT_TRUE(laser.configure(TestLaserPara(), 7, QStringLiteral("9600,N,8,1")) && laser.openPort()
                && laser.connect());
    EXPECT_EQ(laser.exchange("S\r\n"), int(sizeof laser.reply) - 1);
    // A full-length strlen also shows that no zero byte sits inside the copied part.
    EXPECT_EQ(std::strlen(laser.reply), sizeof laser.reply - 1);
    EXPECT_EQ(QByteArray(laser.reply, 10), QByteArray("S=1\r\nS=1\r\n"));

    // The transport itself takes everything buffered, the pty's fill and more
    // as the simulator refills it, up to its bound.
    QByteArray raw;
    // Written on the port itself, past exchange, so the read is not cut to the size of
    // laser.reply.
    laser.rs232.write("S\r\n");
    const int n = laser.rs232.readFor(raw, 100);
    EXPECT_GT(n, int(sizeof laser.reply));
    EXPECT_LE(n, HIRS232::MaxReadBytes);
    EXPECT_EQ(raw.size(), n);
}
