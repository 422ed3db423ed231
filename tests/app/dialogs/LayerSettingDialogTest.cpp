// The "工艺参数" dialog offscreen: its tabs, the layer fields, the pulse width
// after a power edit and the save button.

#include "layers/LayerParameter.h"

#include "app/KMessageBox.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "machineparams/CFly2DCutParaManager.h"
#include "machineparams/CFlyCutParaManager.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLayerParaManager.h"
#include "machineparams/LaserSettingParameter.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>

namespace {

class LayerDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        layers = LayerParameter::instance();
        manager = CLayerParaManager::instance();
        layers->setCtrlEnable(true);
        CGlobalParameter::instance()->setCtrlEnable(true);
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("LayerSettingDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"layerParameter", layers},
                {"layerParaManager", manager},
                {"laserParameter", LaserSettingParameter::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"globalParaManager", CGlobalParaManager::instance()},
                {"dataModelManger", CDataModelManger::instance()},
                {"messageBox", KMessageBox::instance()},
                {"hardwareConfig", CHardwareConfig::instance()},
                {"flyCutPara", FlyCutPara::instance()},
                {"fly2DCutPara", Fly2DCutPara::instance()}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    }

    QQuickItem *item(const QString &name) const { return dialog->item(name); }

    LayerParameter *layers = nullptr;
    CLayerParaManager *manager = nullptr;
    std::unique_ptr<ParamTest::DialogView> dialog;
};

} // namespace

TEST_F(LayerDialog, TabsShowTheLayerAndEditTheManager)
{
    QQuickItem *tabs = item("layerTabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->property("count").toInt(), 13);
    EXPECT_NE(item("globalParameterDialog"), nullptr) << "tab 0 hosts the global page";

    QSignalSpy refreshed(layers, &LayerParameter::markSpeedChanged);
    tabs->setProperty("currentIndex", 3);
    EXPECT_EQ(layers->currentIndex(), 3);
    EXPECT_EQ(refreshed.count(), 1) << "updatePara after the tab change";

    QList<int> freq = layers->freq();
    freq[3] = 20000;
    layers->setFreq(freq);
    EXPECT_EQ(item("field_3_freq")->property("text").toString(), QStringLiteral("20")) << "shown in kHz";

    // An edit goes to the manager and sets its pulse width (20 kHz, 60 %: 30 µs).
    manager->setFreq(freq);
    dialog->type("field_3_power", "60");
    EXPECT_EQ(manager->power().at(3), 60);
    EXPECT_EQ(layers->power().at(3), 50);
    EXPECT_EQ(manager->pulse().at(3), 30.0);
    dialog->type("field_3_freq", "25");
    EXPECT_EQ(manager->freq().at(3), 25000);
    EXPECT_EQ(manager->pulse().at(3), 24.0);

    // Laser type 5 sets its pulse width itself.
    LaserSettingParameter::instance()->setLaserType(5);
    dialog->type("field_3_power", "40");
    EXPECT_EQ(manager->power().at(3), 40);
    EXPECT_EQ(manager->pulse().at(3), 24.0);
}

TEST_F(LayerDialog, SaveButtonSavesWithTheMessage)
{
    item("layerTabs")->setProperty("currentIndex", 2);
    dialog->type("field_2_markSpeed", "900");
    QStringList order;
    QObject::connect(layers, &LayerParameter::isSaveChanged, [&] { order << (layers->isSave() ? "set" : "cleared"); });
    VarnokTest::ScriptedDialogs dialogs;
    dialog->click("layerSaveButton");
    EXPECT_EQ(order, (QStringList{"set", "cleared"}));
    EXPECT_EQ(layers->markSpeed().at(2), 900);
    EXPECT_TRUE(QFile::exists("layerParameter/layerParameter.json"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("保存成功"));
}

TEST_F(LayerDialog, ControlsFollowCtrlEnable)
{
    EXPECT_TRUE(dialog->root()->isEnabled());
    layers->setCtrlEnable(false);
    EXPECT_FALSE(dialog->root()->isEnabled());
}

// The per-layer order list of the one-axis flying direction only, and the
// flying group stored silently with the layers in mixed cutting.
TEST_F(LayerDialog, FlyingOrderListAndMixedCutSave)
{
    auto shown = [&](const char *key) {
        QQuickItem *choice = item(QStringLiteral("choice_1_") + QLatin1String(key));
        return choice && choice->parentItem()->isVisible();
    };
    item("layerTabs")->setProperty("currentIndex", 1);
    VarnokTest::ScriptedDialogs dialogs;
    for (bool xFirst : {false, true}) {
        CFlyCutParaManager::instance()->setBlockMoveOrderXOrYPrior(xFirst);
        Fly2DCutPara::instance()->setIsSave(false);
        Fly2DCutPara::instance()->save();
        EXPECT_EQ(shown("flyScanOrderX"), xFirst);
        EXPECT_EQ(shown("flyScanOrderY"), !xFirst);
    }

    CGlobalParameter::instance()->setMixCut(true);
    CFly2DCutParaManager::instance()->setFillLength(3.25);
    Fly2DCutPara::instance()->setIsSave(true);
    const int boxes = dialogs.messages().size();
    dialog->click("layerSaveButton");
    CGlobalParameter::instance()->setMixCut(false);
    ASSERT_EQ(dialogs.messages().size(), boxes + 1) << "the layers' box only";
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("保存成功"));
    EXPECT_EQ(Fly2DCutPara::instance()->fillLength(), 3.25);
    EXPECT_FALSE(Fly2DCutPara::instance()->isSave());
    EXPECT_EQ(ParamTest::storedTable(QStringLiteral("VarnokFlyCutParaData"))
                  .value(QStringLiteral("fly2DCutParameter")).toObject().value(QStringLiteral("fillLength")).toDouble(),
              3.25);
}
