// The hatch dialog against the real marking back-end: its fields become the
// hatch properties and "确定" reaches the slot the selection page asks for.

#include "process/KMarkAction.h"

#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityHatch.h"
#include "entities/text/KEntityText.h"
#include "layers/CUserParaConfig.h"
#include "tests/editor/EditorCommandFixture.h"
#include "tests/machineparams/DialogTestSupport.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using EditorFixture::add;
using EditorFixture::lastCommand;
using ParamTest::DialogView;

// Loads the dialog once per test and leaves it closed, so a test can prepare the selection and the
// select model before show(). The spy listens from construction on and therefore also catches
// messages sent before the first click.
class HatchDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CUserParaConfig::instance()->setVisiblePropertyList(true);
        // Qt requires the backend to be chosen before the first window exists; software rendering
        // needs no graphics hardware.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // Both names must be in the context before create(), as the bindings of the dialog look
        // them up while it is built.
        engine.rootContext()->setContextProperty(QStringLiteral("markAction"), mark);
        engine.rootContext()->setContextProperty(QStringLiteral("userParaConfig"), CUserParaConfig::instance());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/DrawHatchDialog.qml")));
        // create() returns null when the QML fails to load; the window is then null and the
        // assertion prints the component's errors.
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
    }

    // Waits until the window is exposed, because a click sent earlier could miss its button. It
    // can be called again after a button has closed the dialog.
    void show()
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "openWindow"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QQuickItem *item(const QString &name) { return DialogView::expectItem(window->contentItem(), name); }
    void click(const QString &button) { DialogView::clickItem(window.get(), item(button), button); }

    KMarkAction *mark = KMarkAction::instance();
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QSignalSpy drawInfo{KDrawingView::instance(), &KDrawingView::notifyDrawInfo};
};

} // namespace

TEST_F(HatchDialog, OkOnATextStoresTheTypedSetsInIt)
{
    KTextFields f;
    f.text = QStringLiteral("AB");
    add(new KEntityText(f));
    // The select model decides what OK does: 10 changes the hatch sets inside the text, while 6 in
    // the next test creates a hatch entity.
    mark->setSelectModel(10);
    show();
    EXPECT_EQ(window->title(), QStringLiteral("填充"));
    // The suffix 1 in the item names matches index 1 of the property lists, the second set when
    // counting from 0.
    item("hatchEnable1")->setProperty("checked", true);
    item("hatchLineAngle1")->setProperty("text", QStringLiteral("45"));
    item("cyLineCount1")->setProperty("text", QStringLiteral("3"));
    click(QStringLiteral("hatchOk"));

    EXPECT_TRUE(mark->hatchEnable().at(1));
    EXPECT_EQ(mark->hatchLineAngle().at(1), 45.0);
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("编辑")) << "settingTextHatch";
    ASSERT_EQ(cmd->newList().size(), 1);
    // The hatch is stored in the text itself, so the command holds one text and no separate hatch
    // entity.
    const auto &text = static_cast<const KEntityText &>(*cmd->newList().first());
    EXPECT_TRUE(text.hatchParams().at(1).enable);
    EXPECT_EQ(text.hatchParams().at(1).insetCount, 3);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HatchDialog, OkOnACircleHatchesItAndEraseTakesTheHatchAway)
{
    add(new KEntityCircle(0, 0, 5, 0, false), true, 2);
    KDrawingView::instance()->setSelectedCount(1);
    mark->setSelectModel(6);
    show();
    click(QStringLiteral("hatchOk"));
    const KModifyEntityCommand *cmd = lastCommand();
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->newList().size(), 1);
    EXPECT_EQ(cmd->newList().first()->type(), int(KEntity::Hatch)) << "drawHatch";

    // Opened again for the second step, which works on the hatch just made.
    show();
    click(QStringLiteral("hatchErase"));
    ASSERT_FALSE(drawInfo.isEmpty());
    EXPECT_EQ(drawInfo.last().at(0).toString(), QStringLiteral("删除填充完成"));
    ASSERT_TRUE(lastCommand());
    // Erasing is a command too: its new list starts with the circle, so the outline comes back as
    // an entity of its own.
    EXPECT_EQ(lastCommand()->newList().value(0)->type(), int(KEntity::Circle));
}
