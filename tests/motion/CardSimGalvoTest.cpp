// The simulated card's galvo buffer, driven by raw requests.

#include "CardFixture.h"

#include "tests/support/VarnokTest.h"

using Lines = QList<QByteArray>;

class CardSimGalvo : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
    }
};

TEST_F(CardSimGalvo, PacketsAndLinesWhileOpen)
{
    EXPECT_EQ(reply(QStringLiteral("G04D1")), QByteArray("[ERR]")); // no buffer open
    EXPECT_EQ(reply(QStringLiteral("open gmbuf")), QByteArray("G0"));
    EXPECT_TRUE(sim->galvoBufferOpen());

    const struct
    {
        const char *request, *answer;
    } cases[] = {
        {"$0021|G04D100|M2D50|", "[CNC]"},
        {"$0020|G04D100|M2D50|", "[ERR]"},   // length digits one short
        {"$0022|G04D100|M2D50|", "[ERR]"},
        {"$0021|G04D100|M2D50", "[ERR]"},    // not closed by "|"
        {"$00x1|G04D100|M2D50|", "[ERR]"},
        {"$0007|", "[CNC]"},                 // an empty packet
        {"G01X1.0000Y2.0000", "[CNC]"},      // a single line
        {"M1", "[CNC]"},                     // the laser code is a line
        {"M12", "0"},                        // a variable stays a variable
        {"i30=1", "OK"},
        {"i30", "1.0000"},
        {"RL", "OK"},
        {"CSLT 1,1,0,0,1,0.0000,0.0000", "OK"},
        {"SPWM MODE", "OK"},
        {"SPWM OPEN", "OK"},
        {"SPWM2 CLOSE", "OK"},
        {"G12X12.500000Y12.500000", "OK"},
        {"G13X2.5Y17.5", "OK"},
        {"FLC PA,1", "OK"},
        {"M48=7", "OK"},
        {"M58", "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reply(QString::fromLatin1(c.request)), QByteArray(c.answer)) << c.request;
    EXPECT_EQ(sim->galvoLines(), (Lines{"G04D100", "M2D50", "G01X1.0000Y2.0000", "M1"}));
    EXPECT_EQ(sim->iVariable(30), 1.0);
    EXPECT_EQ(sim->mVariable(48), 7);
    EXPECT_TRUE(sim->programLines().isEmpty());

    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("4,B,0,0,R"));
    EXPECT_EQ(reply(QStringLiteral("open gmbuf")), QByteArray("G4"));
    sim->clearGalvoLines();
    EXPECT_TRUE(sim->galvoLines().isEmpty());
    EXPECT_EQ(sim->galvoWaiting(), 4);

    // Closing drops what waits; lines then go to the program buffer again.
    EXPECT_EQ(reply(QStringLiteral("close gmbuf")), QByteArray("OK"));
    EXPECT_FALSE(sim->galvoBufferOpen());
    EXPECT_EQ(sim->galvoWaiting(), 0);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));
    EXPECT_EQ(reply(QStringLiteral("open buffer")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("G04D1")), QByteArray("[CNC]"));
    EXPECT_EQ(sim->programLines(), Lines{"G04D1"});
    EXPECT_TRUE(sim->galvoLines().isEmpty());
}

TEST_F(CardSimGalvo, DrainHoldAndCount)
{
    sim->setTimeScale(0.1); // 1000 lines per simulated second: 10000 per real second
    sim->setGalvoDrainRate(1000);
    reply(QStringLiteral("open gmbuf"));
    sim->setGalvoWaiting(5000);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("5000,B,0,0,R"));
    QThread::msleep(30);
    EXPECT_EQ(sim->galvoWaiting(), 5000); // nothing drains before "R"

    EXPECT_EQ(reply(QStringLiteral("BSM")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("R")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("5000,S,0,0,R"));
    QThread::msleep(30);
    EXPECT_EQ(sim->galvoWaiting(), 5000); // held
    EXPECT_TRUE(sim->galvoHeld());

    // Timed from before "BSG" is sent: draining starts when the card takes it,
    // which a loaded machine may put well before its answer reaches us.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(reply(QStringLiteral("BSG")), QByteArray("OK"));
    QThread::msleep(40);
    const qint64 left = sim->galvoWaiting();
    const qint64 elapsed = t.elapsed();
    EXPECT_LE(left, 5000 - 40 * 10 + 10);
    EXPECT_GE(left, 5000 - (elapsed + 5) * 10);
    ASSERT_TRUE([&] {
        while (sim->galvoWaiting() > 0 && t.elapsed() < kHangBoundMs)
            QThread::msleep(5);
        return sim->galvoWaiting() == 0;
    }());
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));

    // Rate 0 never drains.
    sim->setGalvoDrainRate(0);
    sim->setGalvoWaiting(10);
    QThread::msleep(20);
    EXPECT_EQ(sim->galvoWaiting(), 10);
}

TEST_F(CardSimGalvo, TwoHeadStreams)
{
    EXPECT_EQ(reply(QStringLiteral("@G2<$0019|G04D100|")), QByteArray("[ERR]")); // head 2 not open
    EXPECT_EQ(reply(QStringLiteral("open gmbuf2")), QByteArray("G0"));
    EXPECT_TRUE(sim->galvo2BufferOpen());
    EXPECT_FALSE(sim->galvoBufferOpen());
    EXPECT_EQ(reply(QStringLiteral("open gmbuf")), QByteArray("G0"));

    const struct
    {
        const char *request, *answer;
    } cases[] = {
        {"@G2<$0019|G04D100|", "[CNC]"},      // the digits count the prefix
        {"@G2<$0015|G04D100|", "[ERR]"},      // counted without it
        {"@G1<$0011|", "[CNC]"},              // an empty packet
        {"@G1<$0025|M2D50|G01X1Y2|", "[CNC]"},
        {"@G1<G04D7", "[CNC]"},               // a single line
        {"@G1<", "[ERR]"},
        {"@G1<RL", "OK"},
        {"@G2<PR", "1,B,0"},
        {"@G1<PR", "3,B,0"},
        {"PR", "3,B,0,0,R"},                  // the plain poll sees head 1
    };
    for (const auto &c : cases)
        EXPECT_EQ(reply(QString::fromLatin1(c.request)), QByteArray(c.answer)) << c.request;
    EXPECT_EQ(sim->galvoLines(), (Lines{"M2D50", "G01X1Y2", "G04D7"}));
    EXPECT_EQ(sim->galvo2Lines(), Lines{"G04D100"});

    // Each head runs from its own "R"; the third field counts the lines run.
    sim->setGalvoDrainRate(1e7);
    EXPECT_EQ(reply(QStringLiteral("@G2<R")), QByteArray("OK"));
    QThread::msleep(5);
    EXPECT_EQ(reply(QStringLiteral("@G2<PR")), QByteArray("0,I,1"));
    EXPECT_EQ(reply(QStringLiteral("@G1<PR")), QByteArray("3,B,0"));
    EXPECT_EQ(reply(QStringLiteral("@G1<R")), QByteArray("OK"));
    QThread::msleep(5);
    EXPECT_EQ(reply(QStringLiteral("@G1<PR")), QByteArray("0,I,3"));
    sim->setGalvoDrainRate(0);
    sim->setGalvo2Waiting(180000);
    EXPECT_EQ(reply(QStringLiteral("@G2<PR")), QByteArray("180000,B,1"));

    EXPECT_EQ(reply(QStringLiteral("close gmbuf2")), QByteArray("OK"));
    EXPECT_FALSE(sim->galvo2BufferOpen());
    EXPECT_EQ(sim->galvo2Waiting(), 0);
    EXPECT_TRUE(sim->galvoBufferOpen());
    sim->clearGalvo2Lines();
    EXPECT_TRUE(sim->galvo2Lines().isEmpty());
    EXPECT_TRUE(sim->correctionTable(1).isEmpty());
}
