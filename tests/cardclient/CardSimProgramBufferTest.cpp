// The simulated card's program buffers: defined, loaded from the last
// download, run by the card itself.

#include "PelcardFixture.h"

#include "VarnokTest.h"

#include <QByteArray>
#include <QList>
#include <cstring>

using Lines = QList<QByteArray>;

namespace {

class CardSimProgramBuffer : public PelcardFixture
{
protected:
    QByteArray ask(const char *request)
    {
        char reply[256];
        std::memset(reply, 0, sizeof reply);
        if (mcc_get_response(1, request, reply, sizeof reply) != 0)
            return "<failed>";
        return QByteArray(reply);
    }

    bool download(const QByteArray &text)
    {
        return mcc_data_download(1, text.constData(), text.size(), nullptr, nullptr) == 0;
    }

    Lines executed(int buffer) const
    {
        Lines out;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == buffer)
                out.append(e.line);
        return out;
    }
};

const QByteArray threeLines = "open prog 3721\r\nG06D100.000\r\nG00X1.000Y2.000\r\nM16D0\r\nclose";

} // namespace

TEST_F(CardSimProgramBuffer, DefineAndLoadFromTheLastDownload)
{
    EXPECT_EQ(sim->plbDefinedSize(3), 0);
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] not defined");

    struct Case
    {
        const char *request;
        QByteArray reply;
        qint64 size; // after it
    };
    const Case defines[] = {
        {"plb def 3,0", "[ERR] size", 0},  {"plb def 3,-4", "[ERR] size", 0}, {"plb def 3,abc", "[ERR] size", 0},
        {"plb def 3", "[ERR] size", 0},    {"plb def 17,5", "[ERR] buffer", 0}, {"plb def 3,2", "OK", 2},
    };
    for (const Case &c : defines) {
        EXPECT_EQ(ask(c.request), c.reply) << c.request;
        EXPECT_EQ(sim->plbDefinedSize(3), c.size) << c.request;
    }
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] no download");

    // Three lines do not fit a buffer of two; the buffer stays empty.
    ASSERT_TRUE(download(threeLines));
    EXPECT_EQ(ask("plb load 3,3721"), "[ERR] too long");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());

    ASSERT_EQ(ask("plb def 3,3"), "OK");
    EXPECT_EQ(ask("plb load 3,3721"), "OK");
    EXPECT_EQ(sim->plbProgramLines(3), (Lines{"G06D100.000", "G00X1.000Y2.000", "M16D0"}));
    EXPECT_EQ(sim->plbProgramId(3), "3721");

    // Downloads that are not that program leave the loaded one in place.
    const struct
    {
        QByteArray text;
        const char *load;
        QByteArray reply;
    } refused[] = {
        {"open prog 3722\r\nG00X0Y0\r\nclose", "plb load 3,3721", "[ERR] not program 3721"},
        {"T:D2,1,whatever", "plb load 3,3721", "[ERR] not program 3721"},
        {"open prog 3721\r\nG00X0Y0\r\n", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0\r\nclose\r\n", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0close", "plb load 3,3721", "[ERR] no close"},
        {"open prog 3721\r\nG00X0Y0\r\nG00X1Y0\r\nG00X2Y0\r\nG00X3Y0\r\nclose", "plb load 3,3721",
         "[ERR] too long"},
    };
    for (const auto &c : refused) {
        ASSERT_TRUE(download(c.text)) << c.text.constData();
        EXPECT_EQ(ask(c.load), c.reply) << c.text.constData();
        EXPECT_EQ(sim->plbProgramLines(3), (Lines{"G06D100.000", "G00X1.000Y2.000", "M16D0"})) << c.text.constData();
    }

    // A program with no lines between its head and "close" loads empty;
    // defining the buffer anew empties it.
    ASSERT_TRUE(download("open prog 9\r\nclose"));
    EXPECT_EQ(ask("plb load 3,9"), "OK");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());
    ASSERT_TRUE(download(threeLines));
    EXPECT_EQ(ask("plb load 3,3721"), "OK");
    EXPECT_EQ(ask("plb def 3,5"), "OK");
    EXPECT_TRUE(sim->plbProgramLines(3).isEmpty());
    EXPECT_EQ(sim->plbDefinedSize(3), 5);
}
