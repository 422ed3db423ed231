// The galvo buffer's delays are microseconds, with physical timing and
// without: a block of delays lasts what its commands add up to.

#include "PelcardFixture.h"

#include "VarnokTest.h"


namespace {

class CardSimGalvoTiming : public PelcardFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // "$nnnn|l1|…|", nnnn its length plus its NUL.
    void packet(const QList<QByteArray> &lines)
    {
        QByteArray body;
        for (const QByteArray &l : lines)
            body += l + '|';
        const QByteArray p = "$" + QByteArray::number(6 + body.size() + 1).rightJustified(4, '0') + '|' + body;
        ASSERT_EQ(ask(p), "[CNC]");
    }
};

TEST_P(CardSimGalvoTiming, ABlockOfDelaysLastsTheirSum)
{
    const bool physical = GetParam();
    sim->setPhysicalTiming(physical);
    // Without physical timing a line also takes 1/rate: a high rate leaves
    // the delays alone to count.
    sim->setGalvoDrainRate(1e7);
    ASSERT_EQ(ask("open gmbuf"), "G0");
    ASSERT_EQ(ask("RE"), "OK"); // the whole block in before it starts
    QList<QByteArray> lines;
    for (int i = 0; i < 1000; ++i) {
        lines << "G04D300";
        if (lines.size() == 100) {
            packet(lines);
            lines.clear();
        }
    }
    sim->clearExecutionLog();
    ASSERT_EQ(ask("R"), "OK");
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return ask("PR").startsWith("0,"); }));

    QList<CardSimExecution> run;
    for (const CardSimExecution &e : sim->executionLog())
        if (e.buffer == 1 && e.line == "G04D300")
            run << e;
    ASSERT_EQ(run.size(), 1000);
    // 999 delays lie between the first line's end and the last one's.
    const double expected = 999 * 300e-6;
    EXPECT_NEAR(run.last().seconds - run.first().seconds, expected, expected * 0.01);
}

INSTANTIATE_TEST_SUITE_P(Modes, CardSimGalvoTiming, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Physical") : std::string("LineRate");
                         });

} // namespace
