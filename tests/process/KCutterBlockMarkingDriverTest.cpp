// Block marking end to end: the scanner driver in use, on the card driver,
// against the simulated card's galvo buffer.

#include "BlockMarkingFixture.h"
#include "VarnokTest.h"

#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScannerPara.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>

class BlockMarkingDriver : public BlockMarkingFixture
{
protected:
    void SetUp() override
    {
        BlockMarkingFixture::SetUp();
        hw->setMaxAnalogVolt(10.0);
        sim->setIVariable(30, 1); // the laser output is active high
        sim->setGalvoDrainRate(1e7);
        driver = makeDriver();
        useScanner(driver.get());
        sim->clearLog();
        sim->clearGalvoLines();
    }
    void TearDown() override
    {
        useScanner(saved);
        driver.reset(); // its sender uses the card
        reference.reset();
        BlockMarkingFixture::TearDown();
    }
    std::unique_ptr<MCC_ORV_SCANSDG> driver;
    std::unique_ptr<MCC_ORV_SCANSDG> reference;
};

TEST_F(BlockMarkingDriver, GalvoLinesAreThoseOfTheDriverCalledDirectly)
{
    block.centreX = 100;
    block.centreY = 50;
    add(new KEntityLine(90, 40, 110, 60));
    add(new KEntityPolyline({{95, 50, 1}, {105, 50, 0}, {105, 45, 0}}));
    add(new KEntityCircle(100, 50, 3, 0, true));
    ASSERT_TRUE(mark(2));
    const QList<QByteArray> marked = sim->galvoLines();
    EXPECT_FALSE(sim->galvoBufferOpen()); // worked off and closed by the driver

    // The same motion, mapped by hand, straight into a fresh driver.
    sim->clearGalvoLines();
    reference = makeDriver();
    QString reply;
    ASSERT_TRUE(reference->BeginBuffer(reply, true));
    reference->SendLine("M13D5.0000");
    reference->SendLine("M14D5.0000");
    reference->SetCorrectionOffset(0, 0);
    for (int pass = 0; pass < 2; ++pass) {
        reference->JumpTo(-10, -10);
        reference->MarkTo(10, 10);
    }
    for (int pass = 0; pass < 2; ++pass) {
        reference->JumpTo(-5, 0);
        const double end[2] = {5, 0}, start[2] = {-5, 0}, centre[2] = {0, 0};
        reference->ArcTo(end, start, centre, false);
        reference->MarkTo(5, -5);
    }
    reference->JumpTo(3, 0);
    reference->ArcToAngle(0, 0, 360);
    reference->ArcToAngle(0, 0, 360);
    reference->FinishList();
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return !reference->QueryBuffer(nullptr, nullptr, nullptr); }));

    EXPECT_GT(marked.size(), 20);
    EXPECT_EQ(marked, sim->galvoLines());
    EXPECT_TRUE(marked.contains("M13D5.0000"));
}

TEST_F(BlockMarkingDriver, BufferRefusedByTheCard)
{
    VarnokTest::ScriptedDialogs dialogs;
    sim->addFault(CardSimFault::answer("open gmbuf", "E7 buffer locked"));
    add(new KEntityLine(0, 0, 1, 1));
    EXPECT_FALSE(mark());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).title, QString());
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("E7 buffer locked"));
    // Nothing after the refused opening.
    const QList<QByteArray> sent = requests();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), QByteArray("open gmbuf"));
    EXPECT_TRUE(sim->galvoLines().isEmpty());
}

TEST_F(BlockMarkingDriver, StopWhileTheCardDrainsSlowly)
{
    KWait::setTimeScale(1.0); // real polls of 20 ms
    sim->setGalvoDrainRate(1); // a line a second: the wait would take minutes
    add(new KEntityPolyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    bool marked = true;
    std::thread worker([&] { marked = mark(20); });
    ASSERT_TRUE(VarnokTest::waitUntil([&] { return sim->galvoWaiting() > 50; })); // streamed, now waiting
    QElapsedTimer t;
    t.start();
    stop = true;
    worker.join();
    EXPECT_LT(t.elapsed(), kHangBoundMs);
    EXPECT_FALSE(marked);
    // The buffer ended and the laser output off.
    EXPECT_FALSE(sim->galvoBufferOpen());
    const QList<QByteArray> sent = requests();
    const int closed = sent.lastIndexOf("close gmbuf");
    ASSERT_GE(closed, 0);
    EXPECT_GT(sent.lastIndexOf("SPWM CLOSE"), closed);
}

namespace {

KEntityHandle onLayer(KEntity *entity, int layer = 3)
{
    KEntityHandle h(entity);
    h->setLayer(layer);
    return h;
}

} // namespace

// The driver at 1000 counts per mm reaches ±32.767 mm about the block centre.
// A piece beyond it fails the layer before anything of the layer reaches the
// card, naming the entity; pieces up to the edge still mark.
TEST_F(BlockMarkingDriver, MarksBeyondTheFieldFailBeforeTheLaserFires)
{
    const struct
    {
        const char *name;
        QList<KEntity *> entities; // the last one leaves the field
        const char *where; // the first point beyond the field; null: somewhere on the curve
    } beyond[] = {
        {"a line", {new KEntityLine(0, 0, 40, 0)}, "(40.000, 0.000)"},
        {"a circle whose far side leaves", {new KEntityLine(0, 0, 1, 0), new KEntityCircle(30, 0, 5, 0, false)},
         "(35.000, 0.000)"},
        {"a point", {new KEntityPoint(0, -40)}, "(0.000, -40.000)"},
        {"an arc that bulges out", {new KEntityPolyline({{30, -5, 1}, {30, 5, 0}})}, nullptr},
        {"a group with one member out", {new KEntityGroup({onLayer(new KEntityLine(0, 0, 1, 1)), onLayer(new KEntityLine(0, 0, 0, 33))})},
         "(0.000, 33.000)"},
    };
    for (const auto &c : beyond) {
        SCOPED_TRACE(c.name);
        VarnokTest::ScriptedDialogs dialogs;
        block.entities.clear();
        sim->clearLog();
        sim->clearGalvoLines();
        for (KEntity *e : c.entities)
            add(e)->setOrder(7);
        EXPECT_FALSE(mark());
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString text = dialogs.messages().at(0).text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("图层3第7个图形超出振镜范围("))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(")，不能加工"))) << text.toStdString();
        if (c.where)
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.where))) << text.toStdString();
        EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').toStdString();
        EXPECT_TRUE(sim->galvoLines().isEmpty());
    }

    // Up to the edge of the field.
    VarnokTest::ScriptedDialogs dialogs;
    block.entities.clear();
    add(new KEntityLine(0, 0, 32.767, 0));
    add(new KEntityCircle(-27.767, 0, 5, 0, false));
    add(new KEntityPoint(0, -32.767));
    EXPECT_TRUE(mark());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().value(0).text.toStdString();
    EXPECT_GT(sim->galvoLines().size(), 5);
}
