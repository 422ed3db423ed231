// The user settings dialog and the cut order box offscreen: showing reloads
// the stored group, edits reach only userParaManager, "保存" has the back-end
// take them over and store them.

#include "layers/CUserParaConfig.h"

#include "app/KMessageBox.h"
#include "machineparams/CUserParaManager.h"
#include "machineparams/VarnokFile.h"
#include "machineparams/Preferences.h"

#include "VarnokTest.h"
#include "tests/layers/PropertySnapshot.h"
#include "tests/machineparams/DialogTestSupport.h"
#include "tests/machineparams/ParamTestSupport.h"

#include <QMetaProperty>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Texts shown anywhere in the item tree.
void collectTexts(QQuickItem *item, QStringList &texts)
{
    // An item without a text property gives an invalid QVariant and is passed over, while an
    // existing but empty text is still collected.
    const QVariant text = item->property("text");
    if (text.isValid())
        texts << text.toString();
    // Walks the visual children, hidden ones included, so a label is found whether or not it is on
    // show.
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

// One list of names and borrowed singletons serves both pages tested here.
std::vector<std::pair<const char *, QObject *>> context()
{
    return {{"userParaConfig", CUserParaConfig::instance()},
            {"userParaManager", CUserParaManager::instance()},
            {"preferences", Preferences::instance()},
            {"messageBox", KMessageBox::instance()}};
}

} // namespace

// Follows a value through its three places: the manager being edited, the config in use and the
// stored table. Only the save button carries it past the manager.
TEST(UserSettingDialog, ShowingReloadsEditsGoToTheManagerAndSaveStores)
{
    ParamTest::createStore();
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
    config->saveSetup();
    // Set after saveSetup and before the page is made, so 0.5 exists only in the manager and
    // showing the page has to replace it with the stored 0.02.
    manager->setDataJoinOffset(0.5); // an edit never saved

    ParamTest::DialogView dialog(QStringLiteral("UserSettingDialog.qml"), context());
    ASSERT_TRUE(dialog.ready()) << dialog.errors().toStdString();
    EXPECT_EQ(manager->dataJoinOffset(), 0.02) << "showing reloads the stored group";

    QStringList texts;
    collectTexts(dialog.root(), texts);
    for (const char *label : {"开机完成提示回零", "自动分块模式", "加工前检查回零是否完成", "数据去除重线", "数据合并",
                              "数据检查", "优化顶点数", "自动样条转多段", "忽略图层差异", "优化顶点公差:",
                              "样条转换精度:", "数据合并公差:", "平台到位公差:", "是否启用层关联", "启用自动化",
                              "保存"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(label))) << label;
    QQuickItem *zero = dialog.item("combo_dataZero");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->property("count").toInt(), 6);
    EXPECT_EQ(zero->property("currentIndex").toInt(), 3);
    EXPECT_EQ(dialog.item("field_dataJoinOffset")->property("text").toString(), QStringLiteral("0.02"));

    // Both objects are recorded before the typing. Comparing all their properties afterwards shows
    // that the edit changed the one intended value and nothing else.
    const QVariantMap managerBefore = PropertySnapshot::take(*manager);
    const QVariantMap configBefore = PropertySnapshot::take(*config);
    dialog.type("field_dataJoinOffset", "0.035");
    EXPECT_EQ(PropertySnapshot::changed(managerBefore, PropertySnapshot::take(*manager)),
              QStringList{"dataJoinOffset"});
    EXPECT_EQ(manager->dataJoinOffset(), 0.035);
    EXPECT_EQ(PropertySnapshot::take(*config), configBefore) << "the back-end waits for the save";

    // A click toggles the box: the erase option starts on and goes off, while the layer relation
    // is kept as a number and becomes 1.
    dialog.click("check_eraseRepeatLine");
    dialog.click("check_layerRelation");
    dialog.choose("combo_dataZero", 5);
    EXPECT_FALSE(manager->eraseRepeatLine());
    EXPECT_EQ(manager->layerRelation(), 1);
    EXPECT_EQ(manager->dataZero(), 5);
    // The config still has the old value, so clicks wait for the save just as typing does.
    EXPECT_TRUE(config->eraseRepeatLine());

    VarnokTest::ScriptedDialogs boxes;
    dialog.click("button_save");
    EXPECT_EQ(config->dataJoinOffset(), 0.035);
    EXPECT_FALSE(config->eraseRepeatLine());
    EXPECT_EQ(config->layerRelation(), 1);
    EXPECT_EQ(config->dataZero(), 5);
    EXPECT_FALSE(config->isSave()) << "set for the save and cleared by the store";
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().at(0).text, QStringLiteral("保存成功"));
    // Read back from the store, since the config's own values would look right even if nothing had
    // been written.
    const QJsonObject stored =
        ParamTest::storedTable(VarnokFile::tableName(2)).value(QStringLiteral("userParaConfig")).toObject();
    EXPECT_EQ(stored.value("dataJoinOffset").toDouble(), 0.035);
    EXPECT_EQ(stored.value("dataZero").toInt(), 5);
}

// Uses the box on its own and moves values with syncFromParaManager, without a save button.
TEST(CutOrderComboBox, ShowsTheSavedOrderAndEditsTheManager)
{
    CUserParaConfig *config = CUserParaConfig::instance();
    CUserParaManager *manager = CUserParaManager::instance();
    // Gives both objects a known order, so that the box does not start from what an earlier test
    // left.
    manager->setCutOrder(2);
    config->syncFromParaManager();

    ParamTest::DialogView view(QStringLiteral("CutOrderComboBox.qml"), context());
    ASSERT_TRUE(view.ready()) << view.errors().toStdString();
    QQuickItem *box = view.root();
    ASSERT_EQ(box->property("count").toInt(), 9);
    const QStringList labels = {"左下到右", "左下到上", "左上到下", "左上到右", "右下到左",
                                "右下到上", "右上到下", "右上到左", "默认"};
    // The position in the list is the order's value, so the sequence of the labels matters: 2 is
    // "左上到下" and 8 is "默认".
    for (int i = 0; i < labels.size(); ++i) {
        QString text;
        // Called by name because the test holds the box only as a QQuickItem; the call returns
        // false if no such method can be invoked.
        ASSERT_TRUE(QMetaObject::invokeMethod(box, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i)));
        EXPECT_EQ(text, labels.at(i));
    }
    EXPECT_EQ(box->property("currentIndex").toInt(), 2);

    view.choose("combo_cutOrder", 8);
    EXPECT_EQ(manager->cutOrder(), 8);
    // The choice has reached the manager only; the config keeps 2 until the next sync.
    EXPECT_EQ(config->cutOrder(), 2);

    // A reload drops the choice; a save shows it.
    manager->setCutOrder(2);
    config->syncFromParaManager();
    // The box follows the config after the user's choice too: it goes from 8 back to 2, and then
    // to 6 below.
    EXPECT_EQ(box->property("currentIndex").toInt(), 2);
    manager->setCutOrder(6);
    config->syncFromParaManager();
    EXPECT_EQ(box->property("currentIndex").toInt(), 6);
}
