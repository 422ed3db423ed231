// The hardware dialog offscreen: the IO rows' port choices, the machine-type
// rules, reloading on show and hide, and the save chain.

#include "app/KMessageBox.h"
#include "automation/CapPara.h"
#include "layers/CStatusIO.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/CapParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/Preferences.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Loads the hardware dialog with all the objects its save chain touches. Edits are made through
// config's manager twin, so tests compare manager for the pending value with config for the saved
// one.
class HardwareDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store comes first, because the singletons and the dialog below work on what it
        // holds.
        ParamTest::createStore();
        config = CHardwareConfig::instance();
        manager = CHardwareConfigManager::instance();
        dialog = std::make_unique<ParamTest::DialogView>(
            QStringLiteral("HardwareConfigDialog.qml"),
            std::vector<std::pair<const char *, QObject *>>{
                {"hardwareConfig", config},
                {"hardwareConfigManager", manager},
                {"preferences", Preferences::instance()},
                {"statusIO", CStatusIO::instance()},
                {"globalParameter", CGlobalParameter::instance()},
                {"globalParaManager", CGlobalParaManager::instance()},
                {"capPara", CapPara::instance()},
                {"capParaManager", CapParaManager::instance()},
                {"motorParameter", MotorSettingParameter::instance()}});
        ASSERT_TRUE(dialog->ready()) << dialog->errors().toStdString();
    }

    // The port values a row offers.
    QList<int> offered(const QString &combo) const
    {
        // Reads the row's model, not its displayed text, so the result has the port numbers in the
        // order offered. A missing row gives an empty list, which matches none of the expected
        // port lists.
        QList<int> values;
        QQuickItem *box = dialog->item(combo);
        if (!box)
            return values;
        for (const QVariant &entry : box->property("model").toList())
            values << entry.toMap().value(QStringLiteral("value")).toInt();
        return values;
    }

    // Turns a port into the row that choose() needs. The row depends on what is offered: port 8 is
    // row 9 in the full list, where -1 is row 0, but row 8 once port 5 is taken out. Stays -1 if
    // the call returns nothing.
    int indexOf(const QString &combo, int value) const
    {
        int index = -1;
        QMetaObject::invokeMethod(dialog->item(combo), "indexOfValue", Q_RETURN_ARG(int, index),
                                  Q_ARG(QVariant, value));
        return index;
    }

    CHardwareConfig *config = nullptr;
    CHardwareConfigManager *manager = nullptr;
    std::unique_ptr<ParamTest::DialogView> dialog;
};

// The choices of a row when no other row holds a port: -1 for "无", then 0 to 15, 17 values in all.
QList<int> allPorts()
{
    QList<int> ports{-1};
    for (int p = 0; p < 16; ++p)
        ports << p;
    return ports;
}

} // namespace

TEST_F(HardwareDialog, PortChoicesFollowTheMap)
{
    // One row per named function.
    EXPECT_NE(ParamTest::DialogView::find(dialog->root(), "inPort_30"), nullptr);
    // Row 30 is the last input and row 20 the last output; a further function name would add a row
    // and make this fail.
    EXPECT_EQ(ParamTest::DialogView::find(dialog->root(), "inPort_31"), nullptr);
    EXPECT_NE(ParamTest::DialogView::find(dialog->root(), "outPort_20"), nullptr);
    EXPECT_EQ(ParamTest::DialogView::find(dialog->root(), "outPort_21"), nullptr);
    EXPECT_EQ(offered("inPort_1"), allPorts());

    // Port 5 for "开始": gone from "停止" after the change signal, kept by "开始".
    dialog->choose("inPort_0", indexOf("inPort_0", 5));
    EXPECT_EQ(manager->gpioInput().at(0), 5);
    EXPECT_EQ(config->gpioInput().at(0), -1); // only a save takes it over
    // The expected list keeps its order and just lacks the 5, so the comparison also checks the
    // sorting.
    QList<int> withoutFive = allPorts();
    withoutFive.removeAll(5);
    EXPECT_EQ(offered("inPort_1"), withoutFive);
    // A row must still offer the port it holds itself, or its own choice would vanish from the
    // box.
    EXPECT_EQ(offered("inPort_0"), allPorts());
    EXPECT_EQ(dialog->item("inPort_0")->property("currentValue").toInt(), 5);
    EXPECT_EQ(offered("outPort_0"), allPorts()); // outputs are their own list

    // A level choice, and a stored number outside the card's ports.
    dialog->choose("inLevel_3", 1);
    // The level box stores a value, not its row: row 1 stands for level 0.
    EXPECT_EQ(manager->gpioInputlevel().at(3), 0);
    // This is a copy; the manager and the rows change only when the whole list is handed back
    // below.
    QList<int> ports = manager->gpioInput();
    ports[2] = 40;
    ports[6] = -7;
    manager->setGpioInput(ports);
    EXPECT_EQ(offered("inPort_2"), withoutFive + QList<int>{40}); // "开始" still holds 5
    // A number outside 0 to 15 is appended to the row that holds it, so the stored value stays
    // visible. Row 1, checked below, gets neither 40 nor -7.
    EXPECT_EQ(offered("inPort_6"), withoutFive + QList<int>{-7});
    EXPECT_EQ(dialog->item("inPort_2")->property("currentValue").toInt(), 40);
    EXPECT_EQ(offered("inPort_1"), withoutFive);

    // Choosing "无" frees the port again.
    dialog->choose("inPort_0", 0);
    EXPECT_EQ(manager->gpioInput().at(0), -1);
    EXPECT_EQ(offered("inPort_1"), allPorts());
}

TEST_F(HardwareDialog, MachineTypeRules)
{
    CGlobalParaManager *global = CGlobalParaManager::instance();
    CapParaManager *cap = CapParaManager::instance();
    // One line per machine type with the values expected after choosing it. Only types 0 and 5
    // keep the double head setting and the work mode; only types 1 and 2 take the CCD axis from
    // the back-end.
    const struct {
        int type;
        bool mixCut;
        bool ccdAxisFromBackEnd; // else forced false
        bool headsReset;         // useDoubleHeadCut false and workMode 0
    } rows[] = {
        {3, true, false, true}, {1, false, true, true}, {0, false, false, false},
        {5, true, false, false}, {2, false, true, true}, {4, false, false, true},
    };
    // The back-end says true while the loop sets the manager to false, so a true in the manager
    // can only have come from here.
    config->setHaveCCDAxis(true);
    for (const auto &row : rows) {
        // Each value is preset to the opposite of what a rule would write, so a rule that doesn't
        // act is noticed. For type 3, mixCut starts false and must become true.
        global->setMixCut(!row.mixCut);
        // Work mode 2 must fall to 0 where the heads are reset and stay 2 for types 0 and 5.
        cap->setWorkMode(2);
        manager->setUseDoubleHeadCut(true);
        manager->setHaveCCDAxis(false);
        dialog->choose("combo_axisCtrlMode", row.type);
        // choose() takes a row, so this also proves that the rows of the box are in the order of
        // the type numbers.
        EXPECT_EQ(manager->axisCtrlMode(), row.type);
        EXPECT_EQ(global->mixCut(), row.mixCut) << row.type;
        EXPECT_EQ(manager->haveCCDAxis(), row.ccdAxisFromBackEnd) << row.type;
        EXPECT_EQ(manager->useDoubleHeadCut(), !row.headsReset) << row.type;
        EXPECT_EQ(cap->workMode(), row.headsReset ? 0 : 2) << row.type;
        EXPECT_EQ(dialog->item("check_haveCCDAxis")->isVisible(), row.type == 1 || row.type == 2) << row.type;
        // The double head box is shown for the same two types that keep the setting; where it is
        // hidden, the value was reset above.
        EXPECT_EQ(dialog->item("check_useDoubleHeadCut")->isVisible(), row.type == 0 || row.type == 5);
        EXPECT_EQ(dialog->item("check_haveAxisW")->isVisible(), row.type == 0 || row.type == 3 || row.type == 5);
        EXPECT_EQ(dialog->item("check_rightInLeftOut")->isVisible(), row.type != 1 && row.type != 4);
    }
    EXPECT_FALSE(dialog->item("field_timeOutChangeOperater")->isVisible());
}

TEST_F(HardwareDialog, ShowingAndHidingReload)
{
    // Written straight to the store, past both objects, so the values can only show up through a
    // reload. Port 4 is given twice on purpose.
    ASSERT_TRUE(VarnokFile::instance()->writeJson(
        QStringLiteral("{\"hardwareConfig\": {\"gpioInput\": [4, 4], \"titel\": \"Cell 2\"}}"), 0));
    dialog->root()->setVisible(false);
    // The reload keeps the first 4 and sets the repeated one to -1, so one port never serves two
    // inputs here.
    EXPECT_EQ(manager->gpioInput().mid(0, 2), (QList<int>{4, -1}));
    EXPECT_EQ(config->titel(), QStringLiteral("Cell 2"));

    dialog->root()->setVisible(true);
    dialog->type("field_titel", QStringLiteral("edited"));
    EXPECT_EQ(manager->titel(), QStringLiteral("edited"));
    // Hiding reloads as well: the manager goes from "edited" back to the stored title.
    dialog->root()->setVisible(false); // unsaved edits dropped
    EXPECT_EQ(manager->titel(), QStringLiteral("Cell 2"));
}

// The save button: hardware save, status names, global and coil saves without
// their boxes, in this order, then the card check.
TEST_F(HardwareDialog, SaveChain)
{
    QStringList order;
    // Repeated signals of one stage count once, but a stage that comes back later is noted again:
    // global, global, coil gives two entries, global, coil, global gives three.
    const auto note = [&order](const QString &step) {
        if (order.isEmpty() || order.last() != step)
            order << step;
    };
    // One signal stands for each stage of the chain. The stages share a single list, so it shows
    // their order and not merely that they ran.
    QObject::connect(config, &CHardwareConfig::galvoTypeChanged, [&] { note("hardware"); });
    QObject::connect(CStatusIO::instance(), &CStatusIO::outputIONameChanged, [&] { note("statusIO"); });
    QObject::connect(CGlobalParameter::instance(), &CGlobalParameter::offsetAngleChanged, [&] { note("global"); });
    QObject::connect(CapPara::instance(), &CapPara::processCountResidueChanged, [&] { note("coil"); });

    // Two ports and 34 unused entries make 36 outputs. Output 1 gets port 8, which the check of
    // the names below relies on.
    manager->setGpioOutput(QList<int>{3, 8} + SettingAccess::filled<int>(34, -1));
    CGlobalParameter::instance()->setIsSave(true);
    CapPara::instance()->setIsSave(true);
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    dialog->click("saveButton");

    EXPECT_EQ(order, (QStringList{"hardware", "statusIO", "global", "coil"}));
    // The hardware save's box, then the card check's: no card here, so the
    // motor settings are not written to it.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_EQ(dialogs.messages().at(1).text, QStringLiteral("MCC连接已断开!电机初始化参数写入失败！"));
    EXPECT_EQ(log.count(QStringLiteral("硬件配置参数保存成功")), 1);
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 0);
    // The names are listed by port and not by function: output 1 was put on port 8, so its name is
    // found at index 8.
    EXPECT_EQ(CStatusIO::instance()->outputIOName().at(8), QStringLiteral("黄灯"));
    EXPECT_EQ(config->gpioOutput().at(1), 8);
    // All three tables must have content, so each save reached the store and not just the objects
    // in memory.
    for (const char *table : {"VarnokHardwareParaData", "VarnokGlobalParaData", "VarnokloadCapParaData"})
        EXPECT_FALSE(ParamTest::storedTable(QLatin1String(table)).isEmpty()) << table;
}
