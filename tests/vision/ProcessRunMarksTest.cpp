// Process control's run over the program's mark locator: marks that do not
// fit the locating mode stop the run before anything is switched.

#include "tests/process/ProcessRunFixture.h"

#include "vision/CMarkLocatorAction.h"

using ProcessRun = ProcessRunFixture;

TEST_F(ProcessRun, UnfitMarksRefuseBeforeAnythingIsSwitched)
{
    MarkModule module;
    module.moduleNo = 1;
    module.markCount = 1;
    CMarkLocatorAction::instance()->modules = {module};
    addBlock(100, 50, 0);
    sim->clearLog();
    EXPECT_FALSE(process->runProcess());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("非单点定位模式下模块1Mark点个数为1，不能加工")});
    EXPECT_TRUE(outputWrites().isEmpty());
    EXPECT_FALSE(process->repeatWorker->isRunning());
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
}
