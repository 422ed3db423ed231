// "参数作图" in the main window with the real services: the ribbon entry and
// the canvas menu's open the chooser, a pick opens that shape's dialog and
// its numbers draw the shape; "循环切割" opens the test cut; the canvas menu's
// "显示范围" is disabled with its reason, as on the ribbon.

#include "MainWindowSupport.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityLine.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CGlobalParameter.h"
#include "process/CProcessAction.h"

#include <QSignalSpy>

using MainWindowTest::Window;

namespace {

// Each test gets a fresh main window, but the document manager, the process action and the login
// are shared objects reached through instance(), so SetUp puts them into a known state before the
// window is built and TearDown empties the document again. The tests work by object name: show a
// ribbon tab, click a button, then read the effect from a dialog or from the document manager. The
// chooser is looked up once per window, and the shape dialogs are searched for below it.
class DrawByNumbers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cut test switches this flag off, and a failing ASSERT there would leave before
        // switching it on again, so every test sets it anew.
        CProcessAction::instance()->setEnableProcessBtnCtrl(true);
        CProcessAction::instance()->setEmergencyStopCtrl(true);
        AdminLogin::instance()->setUser({true, false, false});
        AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
        documents->clearEntities();
        // Cleared after the entities, so that no step from the clearing or from an earlier test
        // can be undone into this one.
        documents->currentDocument()->undoStack()->clear();
        w = std::make_unique<Window>(false);
        ASSERT_TRUE(w->window);
        chooser = qobject_cast<QQuickWindow *>(w->dialog(QStringLiteral("DrawDataDialog.qml")));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use w and
        // chooser without checking them again.
        ASSERT_TRUE(chooser);
    }
    void TearDown() override
    {
        // chooser is a plain pointer to a dialog looked up in this window and must not be used
        // after this line.
        w.reset();
        documents->clearEntities();
    }

    void showTab(int tab)
    {
        w->object(QStringLiteral("mainTop"))->setProperty("currentTab", tab);
        QCoreApplication::processEvents();
    }
    // The dialog of a shape the chooser opened, or null before its first pick.
    QQuickWindow *shapeDialog(const char *name)
    {
        QSet<QObject *> seen;
        // Each shape has its own loader, drawDataLoader_line for "line". A loader that has made
        // nothing yet has a null item, which the cast passes on, so a missing loader and an unused
        // one both give nullptr.
        QObject *loader = MainWindowTest::findObject(chooser, QStringLiteral("drawDataLoader_") + name, seen);
        return loader ? qobject_cast<QQuickWindow *>(loader->property("item").value<QObject *>()) : nullptr;
    }
    QQuickItem *in(QQuickWindow *window, const char *name)
    {
        QSet<QObject *> seen;
        return qobject_cast<QQuickItem *>(MainWindowTest::findObject(window, QLatin1String(name), seen));
    }
    bool clickIn(QQuickWindow *window, const char *name)
    {
        QQuickItem *target = in(window, name);
        // True means that the click was sent, not that it had an effect: a disabled target is
        // clicked all the same.
        if (!target || !target->isVisible() || !QTest::qWaitForWindowExposed(window))
            return false;
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        QCoreApplication::processEvents();
        return true;
    }
    // A right click in the middle of the canvas opens its menu.
    QObject *canvasMenu()
    {
        QQuickItem *view = w->item(QStringLiteral("mainView"));
        const QPoint centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
        QTest::mouseClick(w->window, Qt::RightButton, Qt::NoModifier, centre);
        QObject *menu = w->object(QStringLiteral("contextMenu"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. A null menu ends the condition before the wait, and the
        // caller checks the result.
        EXPECT_TRUE(menu && QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }, kHangBoundMs));
        return menu;
    }

    KDocumentManager *documents = KDocumentManager::instance();
    std::unique_ptr<Window> w;
    QQuickWindow *chooser = nullptr;
};

} // namespace

TEST_F(DrawByNumbers, ALineTypedInItsDialogIsDrawnOnTheCanvas)
{
    showTab(1);
    ASSERT_TRUE(w->click(QStringLiteral("button_drawData")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return chooser->isVisible(); }, kHangBoundMs));
    EXPECT_EQ(chooser->title(), QStringLiteral("参数作图"));
    for (const char *shape : {"line", "arc", "circle", "ellipse", "rect", "polygon"})
        EXPECT_TRUE(in(chooser, (QByteArray("drawData_") + shape).constData())) << shape;

    ASSERT_TRUE(clickIn(chooser, "drawData_line"));
    QQuickWindow *line = shapeDialog("line");
    ASSERT_TRUE(line);
    ASSERT_TRUE(QTest::qWaitFor([line] { return line->isVisible(); }, kHangBoundMs));
    EXPECT_FALSE(chooser->isVisible());
    // The texts are set directly, without key strokes, so the dialog has to read its fields when
    // "drawOk" is clicked. The values cover a fraction, a negative and a whole number.
    for (const auto &[field, value] : {std::pair<const char *, const char *>{"lineStartX", "12.5"},
                                       {"lineStartY", "-3"}, {"lineEndX", "40"}, {"lineEndY", "7.25"}})
        in(line, field)->setProperty("text", QLatin1String(value));
    // The index is expected to arrive unchanged as the layer number: 4 here, layer() 4 below.
    in(line, "drawLayer")->setProperty("currentIndex", 4);
    ASSERT_TRUE(clickIn(line, "drawOk"));
    EXPECT_FALSE(line->isVisible());

    const QList<KEntityHandle> drawn = documents->allEntities();
    // Has to stop the test on an empty list, since first() below needs an element.
    ASSERT_EQ(drawn.size(), 1);
    const auto *entity = dynamic_cast<const KEntityLine *>(drawn.first().data());
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->p1(), QPointF(12.5, -3));
    EXPECT_EQ(entity->p2(), QPointF(40, 7.25));
    EXPECT_EQ(entity->layer(), 4);
    // One undo step takes it away again.
    KActionDispatch::instance()->undo();
    EXPECT_TRUE(documents->allEntities().isEmpty());

    // The chooser's next pick reuses the dialog, with the numbers remembered.
    showTab(1);
    ASSERT_TRUE(w->click(QStringLiteral("button_drawData")));
    ASSERT_TRUE(clickIn(chooser, "drawData_line"));
    // The same pointer as before shows that the loader kept its dialog instead of making a new
    // one, which is why the numbers are still there.
    EXPECT_EQ(shapeDialog("line"), line);
    EXPECT_EQ(in(line, "lineEndY")->property("text").toString(), QStringLiteral("7.25"));
    line->close();
    // QML reports a script failure as a warning such as TypeError or ReferenceError. Both contain
    // "Error", so only warnings of that kind fail the test.
    for (const QString &warning : w->warnings)
        EXPECT_FALSE(warning.contains("Error")) << warning.toStdString();
}

TEST_F(DrawByNumbers, BlockModeRefusesTheShapesAsTheDrawingButtonsDo)
{
    // One entity on the block layer is enough to put the document into block mode. It gets its
    // layer before it is added, so the manager receives it as a block frame.
    KEntityHandle frame(new KEntityLine(0, 0, 10, 0));
    frame->setLayer(CGlobalParameter::instance()->blockLayer);
    documents->addEntity(frame);
    // Has to exist before the pick, so that the refusal's message is recorded in it.
    VarnokTest::ScriptedDialogs dialogs;
    w->call("openDialog", QStringLiteral("DrawDataDialog.qml"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return chooser->isVisible(); }, kHangBoundMs));
    ASSERT_TRUE(clickIn(chooser, "drawData_circle"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("块模式下不可编辑！"));
    // The window is new, so a null here shows that the refusal came before the circle's dialog was
    // ever loaded.
    EXPECT_EQ(shapeDialog("circle"), nullptr);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(documents->allEntities().size(), 1);
}

TEST_F(DrawByNumbers, CanvasMenuOpensTheChooserAndSaysShowRangeIsStillToCome)
{
    documents->addEntity(KEntityHandle(new KEntityLine(0, 0, 10, 10)));
    KActionDispatch::instance()->selectAll();
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
    ASSERT_TRUE(canvasMenu());
    QQuickItem *showRange = w->item(QStringLiteral("showRange"));
    ASSERT_TRUE(showRange);
    EXPECT_TRUE(showRange->isVisible());
    EXPECT_FALSE(showRange->isEnabled());
    // The reason is a property of the entry's parent, not of the disabled entry itself.
    EXPECT_EQ(showRange->parentItem()->property("reason").toString(), QStringLiteral("此功能尚未提供"));
    // A disabled Quick item gets no mouse events, so the hover is watched on a separate object.
    QObject *hover = w->object(QStringLiteral("showRange_hover"));
    ASSERT_TRUE(hover);
    const QPoint middle = showRange->mapToScene(QPointF(showRange->width() / 2, showRange->height() / 2)).toPoint();
    // The event goes to the window the entry is in, because mapToScene gave its coordinates for
    // that window.
    QTest::mouseMove(showRange->window(), middle);
    EXPECT_TRUE(QTest::qWaitFor([hover] { return hover->property("containsMouse").toBool(); }, kHangBoundMs));
    // A click on it opens nothing.
    QTest::mouseClick(showRange->window(), Qt::LeftButton, Qt::NoModifier, middle);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->dialog(QStringLiteral("ShowRangeDialog.qml")), nullptr);

    // Opened afresh, so the second entry does not depend on what the click above did to the menu.
    QObject *menu = canvasMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(w->click(QStringLiteral("drawData")));
    EXPECT_TRUE(QTest::qWaitFor([this] { return chooser->isVisible(); }, kHangBoundMs));
}

TEST_F(DrawByNumbers, CutTestEntryOpensTheTestCutAlways)
{
    // Switched off before the entry is looked at: the ribbon entry must stay usable while only the
    // start button inside the dialog is locked.
    CProcessAction::instance()->setEnableProcessBtnCtrl(false);
    showTab(5);
    QQuickItem *entry = w->item(QStringLiteral("button_cutTest"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isEnabled());
    auto *dialog = qobject_cast<QQuickWindow *>(w->dialog(QStringLiteral("CutTestDialog.qml")));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(w->click(QStringLiteral("button_cutTest")));
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, kHangBoundMs));
    EXPECT_EQ(dialog->title(), QStringLiteral("循环切割"));
    // A job running: no test cut starts beside it.
    EXPECT_FALSE(in(dialog, "startCutButton")->isEnabled());
    // The open dialog has to follow the flag without being shown again.
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    EXPECT_TRUE(in(dialog, "startCutButton")->isEnabled());
}
