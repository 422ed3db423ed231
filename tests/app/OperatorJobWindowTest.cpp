// The operator's job road through the main window on the simulated machine,
// the program's services started as the program starts them: a drawing opened
// from the file menu, split from the split dialog with the program's settings
// (the grid laid from the drawing's corner, not centred), the zero set 100 mm
// inside the cutting range with the jog panel, everything selected and
// started from the machine panel. A rectangle whose right edge lies on a
// block border is cut to its end.

#include "ProgramWindowFixture.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "jobedit/KBlockKeys.h"
#include "machineparams/CGlobalParameter.h"

#include <algorithm>

namespace {

constexpr int kBoundMs = 60000; // cuts on the simulated card of a loaded machine

class OperatorJobWindow : public ProgramWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startServices());
        ASSERT_NO_FATAL_FAILURE(showWindow({1, 2, 3}));
    }
    void TearDown() override
    {
        if (CProcessAction::instance()->cutRunning()) {
            CProcessAction::instance()->stopProcess();
            QTest::qWaitFor([] { return !CProcessAction::instance()->cutRunning(); }, kBoundMs);
        }
        ProgramWindowFixture::TearDown();
    }

    QString boxes() const
    {
        QStringList texts;
        for (const KInteraction::MessageRequest &m : dialogs.messages())
            texts << m.text;
        return texts.join(QLatin1Char('\n'));
    }
    // A platform axis's position on the card, in mm.
    double position(int motor) const { return machine.card->motorPosition(motor) / 1000; }
};

} // namespace

TEST_F(OperatorJobWindow, ARectangleWithAnEdgeOnABlockBorderIsCutToTheEnd)
{
    // One closed 118 x 88 LWPOLYLINE on the DXF layer "0".
    const QString drawing = VarnokTest::writeFile(
        QStringLiteral("drawings/rect118x88.dxf"),
        "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
        "10\n0\n20\n0\n10\n118\n20\n0\n10\n118\n20\n88\n10\n0\n20\n88\n0\nENDSEC\n0\nEOF\n");

    // "文件" → "打开文件...".
    dialogs.answerNextFile(drawing);
    ASSERT_TRUE(click("button_file"));
    QObject *fileMenu = window->object(QStringLiteral("fileMenu"));
    ASSERT_TRUE(fileMenu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->property("opened").toBool(); }, 3000));
    ASSERT_TRUE(click("menu_open"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return KActionDispatch::instance()->currentfileName() == drawing; }, 5000));
    ASSERT_EQ(KDocumentManager::instance()->allEntities().size(), 1);

    // "开始" → "分块": the dialog with the program's settings, "调整总外框使数据居中"
    // off, then its "分块".
    ASSERT_TRUE(click("ribbonTab_0"));
    ASSERT_TRUE(click("button_splitBlockMenu"));
    QQuickItem *centring = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (centring = window->item(QStringLiteral("check_adjustData"))); }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return centring->isVisible(); }, 3000));
    if (centring->property("checked").toBool())
        ASSERT_TRUE(click("check_adjustData"));
    ASSERT_FALSE(centring->property("checked").toBool());
    ASSERT_TRUE(click("splitBlockButton"));
    // Blocks of 40 mm from 2 mm left of the drawing: its right edge lies on a border.
    QList<KEntityHandle> frames;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        if (e->layer() == CGlobalParameter::instance()->blockLayer)
            frames << e;
    ASSERT_EQ(frames.size(), 12) << boxes().toStdString();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const KEntityHandle &f) {
        return f->maxX() == 118 && f->usrExt().value(KBlockKeys::ColIndex).toInt() == 3;
    }));
    ASSERT_TRUE(click("splitBlockClose"));

    // "步长" 100, "X+" and "Y+" from the home position, then "设置零点": the zero at (100, 100).
    machine.card->setMotorPosition(1, 0);
    machine.card->setMotorPosition(2, 0);
    QObject *step = window->object(QStringLiteral("stepList"));
    ASSERT_TRUE(step);
    step->setProperty("currentIndex", 11);
    ASSERT_EQ(step->property("editText").toString(), QStringLiteral("100"));
    ASSERT_TRUE(click("jogPlusX"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return position(1) == 100; }, kBoundMs)) << position(1);
    ASSERT_TRUE(click("jogPlusY"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return position(2) == 100; }, kBoundMs)) << position(2);
    ASSERT_TRUE(click("setZeroButton"));

    // "全选", then "开    始": the job runs through every block.
    ASSERT_TRUE(click("button_selectAll"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !KDocumentManager::instance()->selectedEntities().isEmpty(); }, 3000));
    ASSERT_TRUE(click("startButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return messages().contains(QStringLiteral("切割完成")) || !dialogs.messages().isEmpty(); }, kBoundMs))
        << messages().toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("切割完成"))) << messages().toStdString();
    EXPECT_EQ(boxes(), QString());
    EXPECT_TRUE(CProcessAction::instance()->cutSucceeded());
    EXPECT_EQ(window->object(QStringLiteral("cutCountLabel"))->property("text").toString(),
              QStringLiteral("加工数量:   1"));
    // One piece in each of the 8 blocks the outline passes, every one marked.
    int pieces = 0;
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities()) {
        if (e->layer() != 1)
            continue;
        ++pieces;
        EXPECT_TRUE(e->testFlag(KEntity::CutDone)) << e->minX() << ", " << e->minY();
    }
    EXPECT_EQ(pieces, 8);
}
