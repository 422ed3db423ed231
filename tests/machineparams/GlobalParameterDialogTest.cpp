/*
 * Shows the global parameter page in a real window and operates it by mouse clicks and text edits.
 * An edit on the page goes to the manager at once and leaves the back-end object as it was; the
 * save button then copies the manager's values to the back-end and writes them to the store. The
 * tests follow a value along that path and read it at each stop. They also cover what a save
 * changes on the way: synchronous locating is dropped under mixed cutting, and prepared job data
 * becomes invalid when the block mode changes.
 */
#include "app/KMessageBox.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/JQFile.h"

#include "ParamTestSupport.h"
#include "VarnokTest.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a store and a loaded, visible page. The view is owned here and goes away with
// the fixture, while global and manager only point to the shared instances and must not be
// deleted. Items are addressed by their QML objectName.
class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParamTest::createStore();
        global = CGlobalParameter::instance();
        manager = CGlobalParaManager::instance();
        // The page takes no clicks while this flag is clear, as the end of the first test shows,
        // and a new back-end object starts with it clear.
        global->setCtrlEnable(true);

        view = std::make_unique<QQuickView>();
        QQmlContext *context = view->rootContext();
        // The context properties have to be in place before setSource(). The page's bindings are
        // evaluated while it is being created, and a name not yet known would be undefined there.
        context->setContextProperty(QStringLiteral("globalParameter"), global);
        context->setContextProperty(QStringLiteral("globalParaManager"), manager);
        context->setContextProperty(QStringLiteral("dataModelManger"), CDataModelManger::instance());
        context->setContextProperty(QStringLiteral("messageBox"), KMessageBox::instance());
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        view->setSource(QUrl(QStringLiteral("qrc:/GlobalParameter.qml")));
        // A failure here is fatal, so the test body does not run on a page that did not load. The
        // QML errors are printed with it, since the status alone does not tell what went wrong.
        ASSERT_EQ(view->status(), QQuickView::Ready) << errors().toStdString();
        view->show();
        // Clicks are sent to the window at scene positions, so it has to be exposed before a test
        // starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QString errors() const
    {
        QString text;
        for (const QQmlError &e : view->errors())
            text += e.toString() + QLatin1Char('\n');
        return text;
    }

    // Repeater rows are visual children only: walk the item tree.
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        // Depth first, and the first match wins, so an objectName used twice finds the earlier
        // item. A null result means the name is nowhere below this item; the start item itself
        // must not be null.
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems())
            if (QQuickItem *found = find(child, name))
                return found;
        return nullptr;
    }

    // A missing name is recorded as a failure but null is still returned, because a fatal
    // assertion cannot be used in a function that returns a value. click() and type() therefore
    // check the pointer again before they use it.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = find(view->rootObject(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Clicks the middle of the item, converted to scene coordinates: an unscaled 40 by 20 item at
    // (100, 50) is hit at (120, 60). The visibility check comes first because a click at a hidden
    // item's place would go to whatever is shown there. The assertions only leave this helper; the
    // calling test goes on.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // An operator's edit of a field: its text changes and textEdited follows
    // (key events would need the window to be the active one, which parallel
    // tests on one X server cannot promise).
    void type(const QString &field, const QString &text)
    {
        QQuickItem *target = item(field);
        ASSERT_NE(target, nullptr);
        // Setting the property from code changes the text without emitting textEdited, which
        // belongs to user edits. Without the explicit call below, the new text would not be passed
        // on as an edit.
        target->setProperty("text", text);
        ASSERT_TRUE(QMetaObject::invokeMethod(target, "textEdited"));
    }

    CGlobalParameter *global = nullptr;
    CGlobalParaManager *manager = nullptr;
    std::unique_ptr<QQuickView> view;
};

} // namespace

TEST_F(DialogFixture, EditsGoToTheManagerOnly)
{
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
    EXPECT_EQ(global->lowpassFreq(), 5);

    // Hidden rows and the block-by-layer box that only mixed cutting offers.
    EXPECT_FALSE(item("check_containMarkLocTime")->isVisible());
    EXPECT_FALSE(item("field_laserLagTimeUs")->isVisible());
    EXPECT_FALSE(item("check_useBlockCutByLayer")->isVisible());
    click(QStringLiteral("check_mixCut"));
    EXPECT_TRUE(manager->mixCut());
    EXPECT_TRUE(item("check_useBlockCutByLayer")->isVisible());

    // Locked while ctrlEnable is clear.
    global->setCtrlEnable(false);
    // The item is found and visible, so the click is really sent; the value stays false because
    // the page is locked.
    click(QStringLiteral("check_beepOnCutFinished"));
    EXPECT_FALSE(manager->beepOnCutFinished());
}

TEST_F(DialogFixture, SaveWithMixedCutDropsSynchronousLocating)
{
    manager->setMixCut(true);
    // Brings mixCut and the block mode to the same values on both sides before the save. The later
    // manager edits, synchronous locating and blow, are then the only differences, and the save
    // has no block mode change that would invalidate the prepared data.
    global->syncFromParaManager();
    manager->setSyncLocatorCut(true);
    manager->setBlow(true);
    CDataModelManger::instance()->setDataReadySucceed(true);

    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    click(QStringLiteral("saveButton"));

    ASSERT_EQ(dialogs.messages().size(), 1); // the warning; the save itself is silent
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("混合加工模式下不支持同步定位切割"));
    // Switched off in the manager too, not just left out of the copy, so the page and the back-end
    // agree afterwards. Blow, changed at the same time, is still saved: the conflict drops one
    // setting and does not stop the save.
    EXPECT_FALSE(manager->syncLocatorCut());
    EXPECT_FALSE(global->syncLocatorCut());
    EXPECT_TRUE(global->blow());
    EXPECT_FALSE(global->isSave());
    EXPECT_EQ(log.count(QStringLiteral("全局参数保存成功")), 0);
    const QJsonObject stored = ParamTest::storedTable("VarnokGlobalParaData").value("globalParameter").toObject();
    EXPECT_TRUE(stored.value("blow").toBool());
    EXPECT_FALSE(stored.value("syncLocatorCut").toBool());
    EXPECT_TRUE(CDataModelManger::instance()->dataReady()); // useBlockCutByLayer unchanged
}

TEST_F(DialogFixture, ChangedBlockModeInvalidatesPreparedData)
{
    CDataModelManger::instance()->setDataReadySucceed(true);
    // The back-end still holds true, its initial value, so this save changes the block mode. That
    // is what turns dataReady() false below.
    manager->setUseBlockCutByLayer(false);
    VarnokTest::ScriptedDialogs dialogs;
    click(QStringLiteral("saveButton"));
    EXPECT_FALSE(CDataModelManger::instance()->dataReady());
    EXPECT_FALSE(global->useBlockCutByLayer());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("保存成功"));
    EXPECT_FALSE(global->isSave());
}
