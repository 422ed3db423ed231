/*
 * Drives the global parameter dialog by item name on the real singletons and checks where an edit
 * ends up. Clicks and typed text change CGlobalParaManager; the save button then carries the
 * values to CGlobalParameter and into the stored table. Two side effects of a save are covered:
 * mixed cutting switches synchronous locating off with a warning, and a changed block mode marks
 * the prepared data as not ready. The fixture creates the store before it takes the singletons and
 * loads the dialog, so each test starts from that store.
 */
#include "app/KMessageBox.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/VarnokFile.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        global = CGlobalParameter::instance();
        manager = CGlobalParaManager::instance();
        // Without this flag the dialog ignores clicks, as the end of the first test shows, so it
        // is set before the dialog loads.
        global->setCtrlEnable(true);
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("GlobalParameter.qml"),
            std::vector<std::pair<const char *, QObject *>>{{"globalParameter", global},
                                                           {"globalParaManager", manager},
                                                           {"dataModelManger", CDataModelManger::instance()},
                                                           {"messageBox", KMessageBox::instance()},
                                                           {"hardwareConfig", CHardwareConfig::instance()}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    }

    QQuickItem *item(const QString &name) const { return dialog->item(name); }
    void click(const QString &name) { dialog->click(name); }
    void type(const QString &field, const QString &text) { dialog->type(field, text); }

    // The singletons are only borrowed here; the fixture owns nothing but the dialog.
    CGlobalParameter *global = nullptr;
    CGlobalParaManager *manager = nullptr;
    std::unique_ptr<ParamTest::DialogView> dialog;
};

} // namespace

TEST_F(DialogFixture, EditsGoToTheManagerOnly)
{
    // The field shows the back-end's 5, which must still be there after 12 has been typed below.
    EXPECT_EQ(item("field_lowpassFreq")->property("text").toString(), QStringLiteral("5"));
    click(QStringLiteral("check_blow"));
    EXPECT_TRUE(manager->blow());
    EXPECT_FALSE(global->blow());

    type(QStringLiteral("field_lowpassFreq"), QStringLiteral("12"));
    EXPECT_EQ(manager->lowpassFreq(), 12);
    type(QStringLiteral("field_maxOffsetX"), QStringLiteral("3.5"));
    EXPECT_EQ(manager->maxOffsetX(), 3.5);
    type(QStringLiteral("field_maxOffsetX"), QStringLiteral("x"));
    EXPECT_EQ(manager->maxOffsetX(), 3.5); // not a number: not passed on
    // The manager holds 12 by now; the back-end keeps 5 because nothing was saved.
    EXPECT_EQ(global->lowpassFreq(), 5);

    // Hidden rows and the block-by-layer box that only mixed cutting offers.
    EXPECT_FALSE(item("check_containMarkLocTime")->isVisible());
    EXPECT_FALSE(item("field_laserLagTimeUs")->isVisible());
    // Hidden at first and visible after the click on mixed cutting below, so the box follows that
    // choice without a reload.
    EXPECT_FALSE(item("check_useBlockCutByLayer")->isVisible());
    click(QStringLiteral("check_mixCut"));
    EXPECT_TRUE(manager->mixCut());
    EXPECT_TRUE(item("check_useBlockCutByLayer")->isVisible());

    // Mixed cutting is offered to the first two machine types only (axisCtrlMode 0 and 1).
    CHardwareConfig::instance()->setAxisCtrlMode(2);
    // Type 2 hides the box though mixed cutting is still switched on; going back to type 1 shows
    // it again.
    EXPECT_FALSE(item("check_mixCut")->isVisible());
    CHardwareConfig::instance()->setAxisCtrlMode(1);
    EXPECT_TRUE(item("check_mixCut")->isVisible());

    // Locked while ctrlEnable is clear.
    global->setCtrlEnable(false);
    click(QStringLiteral("check_beepOnCutFinished"));
    // The click had no effect: the manager still has the value from before.
    EXPECT_FALSE(manager->beepOnCutFinished());
}

TEST_F(DialogFixture, SaveWithMixedCutDropsSynchronousLocating)
{
    manager->setMixCut(true);
    // Puts mixed cutting into the back-end before the other two edits, so that synchronous
    // locating and blowing are what the save finds pending.
    global->syncFromParaManager();
    manager->setSyncLocatorCut(true);
    manager->setBlow(true);
    // Set by hand so that the last check can tell whether the save cleared it.
    CDataModelManger::instance()->setDataReadySucceed(true);

    // Created right before the click, so the recorded boxes and log lines belong to the save
    // alone.
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    click(QStringLiteral("saveButton"));

    ASSERT_EQ(dialogs.messages().size(), 1); // the warning; the save itself is silent
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("混合加工模式下不支持同步定位切割"));
    // The conflict is settled in the manager as well as in the back-end, so the dialog doesn't
    // offer the refused value again.
    EXPECT_FALSE(manager->syncLocatorCut());
    EXPECT_FALSE(global->syncLocatorCut());
    // The warning doesn't abort the save: the unrelated edit gets through.
    EXPECT_TRUE(global->blow());
    EXPECT_FALSE(global->isSave());
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 0);
    // Reads the table back from the store, which shows that the corrected value was written and
    // not the one the operator had set.
    const QJsonObject stored = ParamTest::storedTable("VarnokGlobalParaData").value("globalParameter").toObject();
    EXPECT_TRUE(stored.value("blow").toBool());
    EXPECT_FALSE(stored.value("syncLocatorCut").toBool());
    EXPECT_TRUE(CDataModelManger::instance()->dataReady()); // useBlockCutByLayer unchanged
}

TEST_F(DialogFixture, ChangedBlockModeInvalidatesPreparedData)
{
    // Counterpart of the test above: there the block mode stayed as it was and the data stayed
    // ready, here the pending change must clear the flag.
    CDataModelManger::instance()->setDataReadySucceed(true);
    manager->setUseBlockCutByLayer(false);
    VarnokTest::ScriptedDialogs dialogs;
    click(QStringLiteral("saveButton"));
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
    EXPECT_FALSE(global->useBlockCutByLayer());
    // Without the mixed cutting conflict the save does report, with a single success box.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_FALSE(global->isSave());
}
