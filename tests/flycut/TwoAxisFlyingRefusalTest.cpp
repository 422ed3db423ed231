// Two-axis flying's check of what it can cut, as process control's run
// preparation meets it through the flying cut of the program.

#include "tests/process/RunPreparationFixture.h"

#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPoint.h"
#include "flycut/Fly2DCutPara.h"

namespace {

using BlockTest::circle;
using BlockTest::square;

TEST_F(RunPreparation, TwoAxisFlyingRefusesWhatItCannotCut)
{
    // One hatch handle serves three cases: taken in work mode 0, refused in mode 1, and refused
    // inside a group in mode 4. The circle taken in mode 2 shows that a filling mode alone refuses
    // nothing.
    KEntityHandle hatch(new KEntityHatch({square(0, 0, 10)}));
    struct Case
    {
        KEntityHandle entity;
        bool inGroup;
        int workMode;
        QString refusal; // empty: taken
    };
    const Case cases[] = {
        {KEntityHandle(new KEntityPoint(1, 1)), false, 0, "二维飞行不支持切割点类型数据！"},
        {failedBarcode(1), false, 0, "二维飞行不支持切割条码类型数据！"},
        {failedBarcode(1), true, 0, "二维飞行不支持切割条码类型数据！"},
        {hatch, false, 0, QString()},
        {hatch, false, 1, "二维飞行使用填充飞行模式下不支持传入已填充类型数据！"},
        {hatch, true, 4, "二维飞行使用填充飞行模式下不支持传入已填充类型数据！"},
        {circle(0, 0, 1), false, 2, QString()},
    };
    for (const Case &c : cases) {
        KDocumentManager::instance()->clearEntities();
        // With a valid hole already listed, an empty list after a refusal means it was cleared,
        // not merely that the refused entity was left out.
        const KEntityHandle before = hole(50, 0, 1); // listed ahead of the refused one
        KEntityHandle entity = c.entity;
        // The entity goes second, behind a circle that can be cut, so the check has to look at
        // every member of the group and not just the first.
        if (c.inGroup)
            entity = KEntityHandle(new KEntityGroup({circle(60, 0, 1), entity}));
        // Set after any grouping, so the outer entity carries layer 1, whose list is index 0.
        entity->setLayer(1);
        add(entity);
        Fly2DCutPara::instance()->setFlyScanWorkMode(c.workMode);
        VarnokTest::ScriptedDialogs dialogs;
        int count = 0;
        const bool ok = CProcessAction::prepareFly2DBlockLists(count);
        SCOPED_TRACE(c.refusal.toStdString() + " mode " + std::to_string(c.workMode));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(ok);
            // Two entries are the hole and the case's own entity.
            EXPECT_EQ(count, 2);
            EXPECT_TRUE(dialogs.messages().isEmpty());
            EXPECT_EQ(model->fly2DLayerLists[0].size(), 2);
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.messages().at(0).text, c.refusal);
            EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
            EXPECT_TRUE(model->fly2DLayerLists[0].isEmpty()); // the layer's list is emptied
        }
    }
}

} // namespace
