// The edit-data dialog and its six pages against the real dispatcher: the
// fields and choices become the transform calls, block mode refuses, and
// every applied edit refreshes the marking list and returns to selecting.

#include "app/KMessageBox.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/CutPreView.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "tests/support/VarnokTest.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the marking back-end: counts the list refreshes.
class MarkActionProbe : public QObject
{
    Q_OBJECT
public:
    // Set back to zero by expectAppliedOnce(), so it holds the refreshes since the last checked
    // edit.
    int updates = 0;
public slots:
    // Has to be a slot, because QML reaches it by name through the "markAction" context property.
    void updateList() { ++updates; }
};

KDocumentManager *manager()
{
    return KDocumentManager::instance();
}

QUndoStack *stack()
{
    return manager()->currentDocument()->undoStack();
}

// Adds a selected line directly to the document, without an undo step. The returned handle keeps
// the original geometry after an edit, because edits put new entities in place; tests therefore
// compute expected results from it.
KEntityHandle addLine(double x1, double y1, double x2, double y2, int layer = 1)
{
    const KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    e->setFlag(KEntity::Selected);
    manager()->addEntity(e);
    return e;
}

// Gives an empty list unless exactly one entity is selected, which then fails the size check in
// expectParams().
QList<double> selectedParams()
{
    const QList<KEntityHandle> selected = manager()->selectedEntities();
    return selected.size() == 1 ? selected.at(0)->params() : QList<double>();
}

void expectParams(const QList<double> &actual, const QList<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual.at(i), expected.at(i), 1e-6) << i;
}

// Loads the dialog once per test with one selected line, whose 20 x 8 box is what the pages work
// on. A test opens a page by index, fills its fields, applies it and compares the selected entity
// with the same transform computed directly. The window is declared last and so destroyed first,
// before the engine and the probe its QML refers to.
class EditDataDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The selection box: 20 x 8 from (0, 0).
        line = addLine(0, 0, 20, 8);
        // The context properties are set before the component is created, so that its bindings
        // find these names on first evaluation.
        engine.rootContext()->setContextProperty("actionDispatch", KActionDispatch::instance());
        engine.rootContext()->setContextProperty("dataModelManger", CDataModelManger::instance());
        engine.rootContext()->setContextProperty("messageBox", KMessageBox::instance());
        engine.rootContext()->setContextProperty("markAction", &markAction);
        QQmlComponent component(&engine, QUrl("qrc:/EditDataDialog.qml"));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
    }

    // Selects the page before opening the window. The scale page shows the selection's size on
    // opening, so the selection must be ready before this call.
    void open(int page)
    {
        window->setProperty("aliasIndex", page);
        QMetaObject::invokeMethod(window.get(), "openWindow");
    }

    QQuickItem *item(const QString &name)
    {
        QQuickItem *found = ParamTest::DialogView::find(window->contentItem(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void type(const QString &field, const QString &text) { item(field)->setProperty("text", text); }
    void check(const QString &button) { item(button)->setProperty("checked", true); }

    // Applies the page the way "确定" does; the operation starts elsewhere so
    // that the reset after the edit shows.
    void apply(const QString &button)
    {
        KActionDispatch::instance()->setCurrentOperation("drawLine");
        QQuickItem *ok = item(button);
        // A button on a page that is not showing fails here, so a wrong page index cannot pass
        // unnoticed.
        ASSERT_TRUE(ok && ok->isVisible()) << button.toStdString();
        // Invokes the button's signal directly, which runs its handler without a mouse event.
        ASSERT_TRUE(QMetaObject::invokeMethod(ok, "clicked"));
    }

    // Checks for one list refresh and the return to selecting, then clears the counter so that the
    // next edit in the same test is counted from zero.
    void expectAppliedOnce()
    {
        EXPECT_EQ(markAction.updates, 1);
        EXPECT_EQ(KActionDispatch::instance()->currentOperation(), QStringLiteral("select"));
        markAction.updates = 0;
    }

    KEntityHandle line;
    MarkActionProbe markAction;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace

TEST_F(EditDataDialog, AliasIndexShowsOnePage)
{
    const QStringList pages{"editArrayPage", "editTranslatePage", "editScalePage",
                            "editRotationPage", "editMirrorPage", "editShearPage"};
    const QStringList titles{"阵列", "平移", "缩放", "旋转", "镜像", "倾斜"};
    for (int i = 0; i < pages.size(); ++i) {
        open(i);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(item("editDataTitle")->property("text").toString(), titles.at(i));
        // Checks every page for each index, so a page left visible from the previous pass is
        // caught too.
        for (int j = 0; j < pages.size(); ++j)
            EXPECT_EQ(item(pages.at(j))->isVisible(), i == j) << i << " " << j;
    }
    QMetaObject::invokeMethod(window.get(), "closeWindow");
    EXPECT_FALSE(window->isVisible());
}

TEST_F(EditDataDialog, RotatePage)
{
    open(3);
    type("rotateAngle", "30");
    apply("rotateOk");
    // The page turns clockwise by default while rotated() counts counterclockwise as positive,
    // hence -30. The default reference is the centre of the box, (10, 4).
    expectParams(selectedParams(), line->rotated(QPointF(10, 4), -30)->params());
    EXPECT_EQ(stack()->text(0), QStringLiteral("旋转"));
    expectAppliedOnce();

    // Brings back the unrotated line. The angle field still holds 30, so only the reference point
    // and the direction change.
    KActionDispatch::instance()->undo();
    check("rotateRef6"); // "左下"
    check("rotateCounterClockwise");
    apply("rotateOk");
    expectParams(selectedParams(), line->rotated(QPointF(0, 0), 30)->params());
    expectAppliedOnce();
}

TEST_F(EditDataDialog, ScalePage)
{
    open(2);
    EXPECT_EQ(item("scaleX")->property("text").toString().toDouble(), 20.0) << "fields start at the selection's size";
    EXPECT_EQ(item("scaleY")->property("text").toString().toDouble(), 8.0);
    type("scaleX", "40");
    apply("scaleOk");
    // The fields are target sizes: 40 over a width of 20 gives 2, and the untouched 8 over 8 gives
    // 1.
    expectParams(selectedParams(), line->scaled(QPointF(10, 4), 2, 1)->params());
    expectAppliedOnce();

    KActionDispatch::instance()->undo();
    check("scaleUniform");
    apply("scaleOk");
    expectParams(selectedParams(), line->scaled(QPointF(10, 4), 2, 2)->params());
    expectAppliedOnce();

    KActionDispatch::instance()->undo();
    // Uniform scaling has to be off again, as the next edit uses a different factor for each axis.
    item("scaleUniform")->setProperty("checked", false);
    check("scaleFactor");
    // With "scaleFactor" checked the fields are factors, no longer sizes.
    type("scaleX", "3");
    type("scaleY", "0.5");
    apply("scaleOk");
    expectParams(selectedParams(), line->scaled(QPointF(10, 4), 3, 0.5)->params());
    expectAppliedOnce();
}

TEST_F(EditDataDialog, ScalePageOnASelectionWithoutWidth)
{
    // Leaves the upright line as the only selection, with a box of width 0.
    line->setFlag(KEntity::Selected, false);
    const KEntityHandle upright = addLine(5, 0, 5, 8);
    open(2);
    type("scaleY", "16");
    apply("scaleOk");
    // The height gives 16 / 8 = 2, while a width of 0 gives no ratio. All points lie on x = 5, so
    // the x factor leaves no trace; the line must end up from (5, -4) to (5, 12).
    expectParams(selectedParams(), upright->scaled(QPointF(5, 4), 2, 2)->params());
    expectAppliedOnce();
}

TEST_F(EditDataDialog, MirrorShearAndTranslatePages)
{
    open(4);
    check("mirrorVertical");
    apply("mirrorOk");
    // Mirrored about the centre height 4, y becomes 8 - y: the ends (0, 0) and (20, 8) become (0,
    // 8) and (20, 0).
    expectParams(selectedParams(), {0, 8, 20, 0});
    expectAppliedOnce();
    KActionDispatch::instance()->undo();

    open(5);
    type("shearX", "0.5");
    check("shearRef7"); // "下"
    apply("shearOk");
    // About the bottom centre, x grows by 0.5 times the height: (20, 8) moves to (24, 8) and (0,
    // 0) stays.
    expectParams(selectedParams(), line->sheared(QPointF(10, 0), 0.5, 0)->params());
    expectAppliedOnce();
    KActionDispatch::instance()->undo();

    // The index is used and not the count, because pushing a step drops the undone ones and the
    // count could stay the same.
    const int steps = stack()->index();
    open(1);
    type("translateX", "5");
    type("translateY", "-3");
    apply("translateOk");
    expectParams(selectedParams(), {5, -3, 25, 5});
    EXPECT_EQ(stack()->index(), steps + 1);
    EXPECT_EQ(stack()->text(steps), QStringLiteral("平移"));
    expectAppliedOnce();
}

// An open cut preview follows the translate and shear pages' edits; with
// none open they build nothing.
TEST_F(EditDataDialog, TranslateAndShearRebuildAnOpenCutPreview)
{
    CutPreView *preview = CutPreView::instance();
    engine.rootContext()->setContextProperty("cutPreView", preview);
    QList<QList<QPolygonF>> handed;
    QObject::connect(preview, &CutPreView::previewPaths, preview,
                     [&handed](const QList<QPolygonF> &paths) { handed << paths; });
    open(1);
    type("translateX", "5");
    apply("translateOk");
    // The line now runs from (5, 0) to (25, 8), but no preview was showing, so no paths were
    // handed out.
    EXPECT_TRUE(handed.isEmpty());

    preview->setShowPreView(true);
    apply("translateOk");
    ASSERT_EQ(handed.size(), 1);
    ASSERT_EQ(handed.at(0).size(), 1);
    // The second translation adds another 5, giving 10 to 30.
    EXPECT_EQ(handed.at(0).at(0), QPolygonF(QVector<QPointF>{{10, 0}, {30, 8}}));
    open(5);
    type("shearX", "1");
    check("shearRef7"); // "下": about (20, 0)
    apply("shearOk");
    ASSERT_EQ(handed.size(), 2);
    ASSERT_EQ(handed.at(1).size(), 1);
    EXPECT_EQ(handed.at(1).at(0).size(), 2);
    // The shear of 1 about the bottom adds the height 8 to the x of the upper end: 30 + 8 = 38.
    EXPECT_EQ(handed.at(1).at(0).last(), QPointF(38, 8));
    preview->deletePreView();
}

TEST_F(EditDataDialog, ArrayPage)
{
    open(0);
    // Applied with the fields as they open: two rows and two columns, spaced by the selection's
    // own 20 x 8.
    apply("arrayOk");
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 4);
    QList<QPointF> corners;
    for (const KEntityHandle &e : all)
        corners << QPointF(e->minX(), e->minY());
    // Looks for each corner anywhere in the list, so the order in which copies are added does not
    // matter.
    for (const QPointF &expected : {QPointF(0, 0), QPointF(20, 0), QPointF(0, 8), QPointF(20, 8)}) {
        bool found = false;
        for (const QPointF &c : corners)
            found = found || (std::abs(c.x() - expected.x()) < 1e-9 && std::abs(c.y() - expected.y()) < 1e-9);
        EXPECT_TRUE(found) << expected.x() << " " << expected.y();
    }
    expectAppliedOnce();

    VarnokTest::MessageCapture capture;
    type("arrayRows", "zwei");
    apply("arrayOk");
    EXPECT_EQ(capture.count(QStringLiteral("阵列参数有误")), 1);
    // Still only the first array's step: a row count that is no number is logged and changes
    // nothing.
    EXPECT_EQ(stack()->count(), 1);
}

TEST_F(EditDataDialog, BlockModeRefusesEveryPage)
{
    // An entity on layer 13 puts the job into block mode.
    addLine(100, 100, 110, 100, 13);
    VarnokTest::ScriptedDialogs dialogs;
    const QList<QPair<int, QString>> pages{{0, "arrayOk"},  {1, "translateOk"}, {2, "scaleOk"},
                                           {3, "rotateOk"}, {4, "mirrorOk"},    {5, "shearOk"}};
    const QStringList warnings{"块模式下不支持阵列编辑！", "块模式下不支持平移编辑！", "块模式下不支持缩放编辑！",
                               "块模式下不支持旋转编辑！", "块模式下不支持镜像编辑！", "块模式下不支持倾斜编辑！"};
    for (int i = 0; i < pages.size(); ++i) {
        open(pages.at(i).first);
        type("rotateAngle", "45");
        apply(pages.at(i).second);
        const QList<KInteraction::MessageRequest> shown = dialogs.messages();
        // The messages add up over the loop, so exactly one new refusal is expected per page.
        ASSERT_EQ(shown.size(), i + 1);
        EXPECT_EQ(shown.last().text, warnings.at(i));
    }
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(markAction.updates, 0);
}

#include "EditDataDialogTest.moc"
