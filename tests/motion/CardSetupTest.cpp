// Records, Open and InitAxes of the card driver.

#include "CardFixture.h"

#include <QSettings>
#include <cstring>

using Requests = QList<QByteArray>;

// Each bad record also carries a scale of 2000. That the card still reports 500 afterwards shows
// that nothing of a refused record is taken over, not even its valid fields.
TEST(CardRecord, SetParaRefusesBadRecordsWhole)
{
    MCC_TEST_BASIC card;
    TTestMccPara good;
    good.fAxisScale[0] = 500.0;
    ASSERT_TRUE(card.SetPara(good));

    struct Case
    {
        const char *name;
        void (*spoil)(TMCCPara &);
    };
    const Case cases[] = {
        {"type 1", [](TMCCPara &p) { p.nType = 1; }},
        {"type 3", [](TMCCPara &p) { p.nType = 3; }},
        {"link 0", [](TMCCPara &p) { p.nLinkParam = 0; }},
        {"link 256", [](TMCCPara &p) { p.nLinkParam = 256; }},
        {"address of 20", [](TMCCPara &p) { std::memset(p.szAddr, '1', sizeof p.szAddr); }},
    };
    for (const Case &c : cases) {
        TTestMccPara bad;
        bad.fAxisScale[0] = 2000.0;
        c.spoil(bad);
        EXPECT_FALSE(card.SetPara(bad)) << c.name;
        EXPECT_EQ(card.GetScaleX(), 500) << c.name;
    }
    TTestMccPara edge; // link 1 and 255 are the range's ends
    edge.nLinkParam = 255;
    EXPECT_TRUE(card.SetPara(edge));
    edge.nLinkParam = 1;
    EXPECT_TRUE(card.SetPara(edge));
}

TEST(CardRecord, CountsPerUnit)
{
    MCC_TEST_BASIC card;
    TTestMccPara p;
    // The fractions tell the two roundings apart: -1000.9 becomes -1000, not -1001, and 1000.4
    // becomes 1001 for Z, while an even 1000.0 for W stays 1000.
    const double scales[8] = {1000.9, -1000.9, 1000.4, 1000.0, 5000.7, 6000.2, 7000.5, 8000.99};
    std::memcpy(p.fAxisScale, scales, sizeof scales);
    ASSERT_TRUE(card.SetPara(p));
    // X, Y, X2, Y2, Z2, W2 truncate towards zero; Z and W round up.
    EXPECT_EQ(card.GetScaleX(), 1000);
    EXPECT_EQ(card.GetScaleY(), -1000);
    EXPECT_EQ(card.GetScaleZ(), 1001);
    EXPECT_EQ(card.GetScaleW(), 1000);
    EXPECT_EQ(card.GetScaleX2(), 5000);
    EXPECT_EQ(card.GetScaleY2(), 6000);
    EXPECT_EQ(card.GetScaleZ2(), 7000);
    EXPECT_EQ(card.GetScaleW2(), 8000);

    // Settings that make no number never turn into undefined conversions.
    p.fAxisScale[0] = std::numeric_limits<double>::quiet_NaN();
    p.fAxisScale[2] = 1e300;
    // The record is still accepted: a scale that is not a number counts as 0, and one too large
    // for an int stops at the largest int.
    ASSERT_TRUE(card.SetPara(p));
    EXPECT_EQ(card.GetScaleX(), 0);
    EXPECT_EQ(card.GetScaleZ(), std::numeric_limits<int>::max());
}

TEST(CardRecord, CardLinkSettings)
{
    // Stored link settings outlive a test run, so they are cleared first to let the defaults show.
    QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).clear();
    TTestMccPara p;
    p.readCardLink();
    EXPECT_EQ(p.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(p.nPort, 5000);

    TMCCPara::setCardLinkSettings(QStringLiteral("192.168.1.30"), 5100);
    p.readCardLink();
    EXPECT_EQ(p.address(), QStringLiteral("192.168.1.30"));
    EXPECT_EQ(p.nPort, 5100);
    {
        QSettings settings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
        EXPECT_EQ(settings.value(QStringLiteral("card/address")).toString(), QStringLiteral("192.168.1.30"));
    }

    // An address without room for its NUL or a port out of range keeps the default.
    TMCCPara::setCardLinkSettings(QStringLiteral("12345678901234567890"), 70000);
    // A fresh record is used because p still holds the address and port read before, which would
    // hide the defaults.
    TTestMccPara q;
    q.readCardLink();
    EXPECT_EQ(q.address(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(q.nPort, 5000);
    EXPECT_FALSE(q.setAddress(QStringLiteral("12345678901234567890")));
    EXPECT_TRUE(q.setAddress(QStringLiteral("1234567890123456789")));
}

class CardOpen : public CardFixture
{
};

TEST_F(CardOpen, SequencePerMode)
{
    sim->setPVariable(110, 1.5);
    sim->setPVariable(210, -2.25);
    sim->setPVariable(120, 3.0);
    sim->setPVariable(220, 4.5);
    const Requests head = {"close gmbuf", "&1"};
    const Requests pair = {"#5->5000X2", "#6->6000Y2"};
    const Requests enable = {"I502=1", "I602=1"};
    const Requests axes = {"#1->1000X", "#2->2000Y", "#3->3001Z", "#4->4000W"};
    const Requests zeros = {"P110", "P210", "P120", "P220"};
    struct Case
    {
        int mode;
        Requests expected;
    };
    const Case cases[] = {
        {0, head + axes + zeros},         {1, head + axes + zeros},
        {2, head + pair + enable + axes + zeros}, {3, head + axes + zeros},
        {4, head + enable + axes + zeros}, {5, head + axes + zeros},
        {6, head + enable + axes + zeros}, {7, head + pair + enable + axes + zeros},
    };
    for (const Case &c : cases) {
        TTestMccPara p = record(c.mode);
        const double scales[8] = {1000, 2000, 3000.5, 4000, 5000, 6000, 7000, 8000};
        std::memcpy(p.fAxisScale, scales, sizeof scales);
        ASSERT_TRUE(card.SetPara(p));
        ASSERT_TRUE(card.Config()) << c.mode;
        sim->clearLog();
        ASSERT_TRUE(card.Open()) << c.mode;
        EXPECT_EQ(requests(), c.expected) << "mode " << c.mode;
        EXPECT_TRUE(card.isConnected());
        double x = 0, y = 0;
        // These values come from the P queries at the end of Open, so a zero stored on the card
        // survives a reconnect.
        card.GetZero(&x, &y);
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(y, -2.25);
        card.GetZero2(&x, &y);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(y, 4.5);
        card.Close();
        unbindMccLibrary();
    }
}

TEST_F(CardOpen, WaitsOfOpen)
{
    KWait::setTimeScale(1.0);
    QElapsedTimer t;
    // The timer also covers connecting, so only the lower bound of 30 + 50 = 80 ms can be checked.
    t.start();
    ASSERT_TRUE(open());
    EXPECT_GE(t.elapsed(), 80); // 30 ms before "close gmbuf", 50 ms before "&1"
}

TEST_F(CardOpen, NoCardNoConnection)
{
    TTestMccPara p = record();
    p.nPort = 1; // nothing listens there
    ASSERT_TRUE(card.SetPara(p));
    ASSERT_TRUE(card.Config());
    // SetPara and Config succeed without a card; the missing listener shows only here.
    EXPECT_FALSE(card.Open());
    EXPECT_FALSE(card.isConnected());
    EXPECT_TRUE(requests().isEmpty());
}

// The card stays in mode 2, so the pair and the enabling are sent although the record says 0.
// Unlike Open, InitAxes neither closes a buffer nor queries the zeros, but it does define motors 7
// and 8. Afterwards 80 is cut to the new limit of 50, and 50 * 100 = 5000.
TEST_F(CardOpen, InitAxesRedefinesOnAConnectedCard)
{
    ASSERT_TRUE(open(2));
    TTestMccPara p = record(0); // the record's mode is not taken
    const double scales[8] = {100, 200, 300.2, 400, 500, 600, 700, 800};
    std::memcpy(p.fAxisScale, scales, sizeof scales);
    p.nSoftLimit[0] = 50;
    p.bSoftLimit[0] = 1;
    EXPECT_TRUE(card.InitAxes(p));
    EXPECT_EQ(requests(), (Requests{"&1", "#5->500X2", "#6->600Y2", "I502=1", "I602=1", "#1->100X", "#2->200Y",
                                    "#3->301Z", "#4->400W", "#7->700Z2", "#8->800W2"}));
    EXPECT_EQ(card.GetScaleZ(), 301);
    sim->clearLog();
    ASSERT_TRUE(card.MoveAxis(1, 80)); // the new limit in the new counts
    EXPECT_EQ(requests(), (Requests{"#1j=5000"}));

    // Not connected: the scales change, nothing is sent.
    card.Close();
    // Close has just sent "save", which must not count against the empty log expected below.
    sim->clearLog();
    p.fAxisScale[0] = 250;
    EXPECT_TRUE(card.InitAxes(p));
    EXPECT_EQ(card.GetScaleX(), 250);
    EXPECT_TRUE(requests().isEmpty());
}

// Close sends "save" in both rounds, and "close buffer" after it only when a buffer was open.
TEST_F(CardOpen, CloseSavesClosesTheBufferAndDisconnects)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(sim->connectionCount(), 1);
    card.Close();
    EXPECT_EQ(requests(), (Requests{"save"}));
    EXPECT_FALSE(card.isConnected());
    // The driver reports the end of the connection at once, while the simulator may notice it
    // later, hence the wait.
    EXPECT_TRUE(waitDisconnected());

    // The card can be opened again without a new SetPara or Config, since Close keeps the record.
    ASSERT_TRUE(card.Open());
    ASSERT_TRUE(card.OpenBuffer());
    sim->clearLog();
    card.Close();
    EXPECT_EQ(requests(), (Requests{"save", "close buffer"}));
    EXPECT_FALSE(card.IsBufferOpen());
    EXPECT_FALSE(sim->bufferOpen());
}
