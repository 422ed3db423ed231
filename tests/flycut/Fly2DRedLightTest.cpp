// The red-light simulation of the selected entities on the card simulator:
// the order of the commands and program lines, the pacing by the card's
// buffer, the stop request and a card that refuses the buffer.

#include "RedLightRequests.h"
#include "VarnokTest.h"
#include "tests/process/CutterFixture.h"

#include "common/KWait.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "flycut/Fly2DCutPara.h"
#include "machineparams/MotorSettingParameter.h"
#include "process/EntityGCode.h"

#include <QTimer>

namespace {

class Fly2DRedLight : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        KWait::setTimeScale(0.05);
        KDocumentManager *docs = KDocumentManager::instance();
        docs->currentDocument()->clearEntities();
        line = KEntityHandle(new KEntityLine(1, 2, 11, 2));
        circle = KEntityHandle(new KEntityCircle(20, 20, 5, 0, false));
        docs->addEntity(line);
        docs->addEntity(circle);
        KActionDispatch::instance()->selectAll();
        MotorSettingParameter::instance()->setMotorSpeedX(QStringLiteral("150"));
        manager->setRelZeroByCoord(0, 0);
        sim->clearLog();
    }
    void TearDown() override
    {
        KDocumentManager::instance()->currentDocument()->clearEntities();
        CutterFixture::TearDown();
    }

    // The commands and program lines from "FLC RL,1" on, without the card
    // object's own buffer-count polls.
    QList<QByteArray> sent() const { return redLightRequests(requests()); }
    static std::string text(const QList<QByteArray> &lines)
    {
        QByteArrayList all(lines);
        return all.join('|').toStdString();
    }
    static QList<QByteArray> bytes(const QStringList &lines)
    {
        QList<QByteArray> out;
        for (const QString &l : lines)
            out << l.toLatin1();
        return out;
    }
    static QList<QByteArray> framed(const KEntityHandle &e, const char *start)
    {
        return QList<QByteArray>{"G06D150", start, "M1"} + bytes(entityListToGCode(e)) +
               QList<QByteArray>{"M2", "G06D150"};
    }
    static QList<QByteArray> setup()
    {
        return {"FLC RL,1", "close buffer", "&1", "open buffer", "R", "gatgat", "M2", "G07X1000", "G06D150",
                "G12X0.500Y0.500"};
    }

    KEntityHandle line, circle;
};

} // namespace

TEST_F(Fly2DRedLight, TracesEachSelectedEntityBetweenTheFixedLines)
{
    sim->setProgramRate(2000);
    const int before = KDocumentManager::instance()->currentDocument()->allEntities().size();
    Fly2DCutPara::instance()->testRed();
    QList<QByteArray> expected = setup();
    expected += framed(line, "G01X1.0000Y2.0000");
    expected += framed(circle, "G01X25.0000Y20.0000"); // the arc's start on its circle
    expected += QList<QByteArray>{"endgat", "close buffer", "FLC RL,0", "a"};
    EXPECT_EQ(text(sent()), text(expected));
    // The moved copies were only a passing edit.
    const QList<KEntityHandle> after = KDocumentManager::instance()->currentDocument()->allEntities();
    EXPECT_EQ(after.size(), before);
    EXPECT_TRUE(after.contains(line));
    EXPECT_TRUE(after.contains(circle));
}

TEST_F(Fly2DRedLight, SlowExecutionIsPacedByTheBuffer)
{
    sim->setProgramRate(5);
    qint64 most = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { most = qMax(most, sim->programWaiting()); });
    probe.start(1);
    Fly2DCutPara::instance()->testRed();
    probe.stop();
    EXPECT_LE(most, 13);
    EXPECT_GE(most, 8) << "the card was kept busy";
    EXPECT_EQ(sent().mid(sent().size() - 4), (QList<QByteArray>{"endgat", "close buffer", "FLC RL,0", "a"}));
}

TEST_F(Fly2DRedLight, AStopAfterTheFirstEntitySkipsTheRest)
{
    // A zigzag first, long enough to wait for the slow card's buffer: the
    // operator stops once the card has its first lines.
    QList<KPolylineVertex> zigzag;
    for (int i = 0; i < 20; ++i)
        zigzag << KPolylineVertex{double(i), double(i % 2), 0};
    KEntityHandle first(new KEntityPolyline(zigzag));
    KDocumentManager *docs = KDocumentManager::instance();
    docs->currentDocument()->clearEntities();
    docs->addEntity(first);
    docs->addEntity(circle);
    KActionDispatch::instance()->selectAll();
    sim->setProgramRate(5);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [this] {
        if (sim->programLines().size() >= 14)
            Fly2DCutPara::instance()->testRedStop();
    });
    probe.start(1);
    Fly2DCutPara::instance()->testRed();
    probe.stop();
    QList<QByteArray> expected = setup();
    expected += framed(first, "G01X0.0000Y0.0000");
    expected += QList<QByteArray>{"endgat", "close buffer", "FLC RL,0", "a"};
    EXPECT_EQ(text(sent()), text(expected));
}

TEST_F(Fly2DRedLight, ARefusedBufferSwitchesThePilotLaserOff)
{
    CardSimFault f;
    f.kind = CardSimFault::Drop;
    f.match = "open buffer";
    sim->addFault(f);
    QTimer::singleShot(10000, [] { Fly2DCutPara::instance()->testRedStop(); }); // no hang if it went on
    Fly2DCutPara::instance()->testRed();
    EXPECT_EQ(text(sent()), "FLC RL,1|close buffer|&1|open buffer|FLC RL,0");
}
