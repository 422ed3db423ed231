// The marking action's open with its steps on the worker: the progress
// dialog's titles, the cancel of each step (the drawing that was open, its
// undo stack and its marks stay), the zero move that is no undo step, and the
// state the window asks on every view change (selection box, object list,
// block mode) kept true through edits, undo, redo and delete.

#include "process/KMarkAction.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"
#include "settings/KLayerDefaults.h"
#include "settings/KUserSetting.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/jobedit/JobMarksStandIn.h"
#include "tests/support/VarnokTest.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>

namespace {

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

KActionDispatch *dispatch()
{
    return KActionDispatch::instance();
}

QUndoStack *undoStack()
{
    return documents()->currentDocument()->undoStack();
}

QString path(const QString &name)
{
    return VarnokTest::workDir() + QLatin1Char('/') + name;
}

// Two lines on one another (a merge), a line meeting a third end to end (a
// join), a circle, from (5, 7) to (40, 30).
QString writeDrawing()
{
    DxfTest::python(R"(doc = ezdxf.new('R2000')
m = doc.modelspace()
m.add_line((5, 7), (25, 7))
m.add_line((10, 7), (25, 7))
m.add_line((25, 7), (25, 30))
m.add_circle((35, 25), 5)
doc.saveas('open.dxf')
)");
    EXPECT_TRUE(QFile::exists(path("open.dxf")));
    return path("open.dxf");
}

void setUserPara(const std::initializer_list<std::pair<const char *, QVariant>> &values)
{
    for (const auto &value : values)
        ASSERT_TRUE(CUserParaManager::instance()->setProperty(value.first, value.second)) << value.first;
    CUserParaConfig::instance()->setIsSave(false);
    CUserParaConfig::instance()->saveSetup();
}

QStringList undoTexts()
{
    QStringList texts;
    for (int i = 0; i < undoStack()->count(); ++i)
        texts << undoStack()->text(i);
    return texts;
}

QSet<const KEntity *> entitySet()
{
    QSet<const KEntity *> set;
    for (const KEntityHandle &e : documents()->allEntities())
        set.insert(e.data());
    return set;
}

// The progress dialog's titles in order; at the title `cancelAt` the
// operator closes the dialog.
struct TitleWatch
{
    explicit TitleWatch(const QString &cancelAt = QString())
    {
        connection = QObject::connect(dispatch(), &KActionDispatch::progressDialogTitleChanged, [this, cancelAt] {
            titles << dispatch()->progressDialogTitle();
            if (!cancelAt.isEmpty() && titles.last() == cancelAt)
                dispatch()->setIsProcessDialogShow(false);
        });
    }
    ~TitleWatch() { QObject::disconnect(connection); }
    QStringList titles;
    QMetaObject::Connection connection;
};

KEntityHandle addLine(double x1, double y1, double x2, double y2, int layer = 1)
{
    const KEntityHandle e(new KEntityLine(x1, y1, x2, y2));
    e->setLayer(layer);
    e->setOrder(documents()->topLevelCount() + 1);
    documents()->addEntity(e);
    return e;
}

} // namespace

TEST(KMarkActionOpenSteps, EachStepShowsItsTitleAndTheZeroMoveIsNoUndoStep)
{
    const QString drawing = writeDrawing();
    setUserPara({{"layerRelation", 0}, {"eraseRepeatLine", true}, {"joinDrill", true}, {"dataJoinOffset", 0.01},
                 {"dataZero", 3}});
    KUserSetting::instance()->setCurrentRelativeZero(QPointF(100, 200));
    JobMarksStandIn &marks = JobMarksStandIn::plugged();
    TitleWatch watch;
    ASSERT_TRUE(KMarkAction::instance()->openFile(drawing));

    EXPECT_EQ(watch.titles, (QStringList{KMarkAction::tr("读取"), KMarkAction::tr("设置零点"), KMarkAction::tr("整理")}));
    EXPECT_FALSE(dispatch()->isProcessDialogShow());
    // The lower left corner is on the relative zero; the marks moved with it.
    const QRectF box = entitiesBoundingRect(documents()->allEntities());
    EXPECT_NEAR(box.left(), 100, 1e-9);
    EXPECT_NEAR(box.top(), 200, 1e-9);
    EXPECT_EQ(marks.moves, (QList<QPointF>{QPointF(95, 193)}));
    // The clean-ups' steps stay; the move is not among them.
    EXPECT_EQ(undoTexts(), (QStringList{QStringLiteral("dropOverlap"), QStringLiteral("mergePolyline")}));
    ASSERT_EQ(documents()->topLevelCount(), 2) << "one polyline and the circle";
    for (const KEntityHandle &e : documents()->allEntities())
        EXPECT_FALSE(e->isSelected());

    // Both steps come back as the GUI thread would have made them: undone,
    // the moved drawing as read (the repeated line included), redone, the
    // cleaned one.
    dispatch()->undo();
    dispatch()->undo();
    const auto expectBox = [&box] {
        const QRectF now = entitiesBoundingRect(documents()->allEntities());
        for (const QPointF &corner : {now.topLeft() - box.topLeft(), now.bottomRight() - box.bottomRight()})
            EXPECT_LT(corner.manhattanLength(), 1e-9);
    };
    EXPECT_EQ(documents()->topLevelCount(), 4);
    expectBox();
    int lines = 0;
    for (const KEntityHandle &e : documents()->allEntities())
        lines += e->type() == KEntity::Line ? 1 : 0;
    EXPECT_EQ(lines, 3);
    dispatch()->redo();
    dispatch()->redo();
    EXPECT_EQ(documents()->topLevelCount(), 2);
    expectBox();
}

// Wherever the operator closes the dialog, the open fails and the drawing
// that was open stays with its undo stack as it was (one step undone), its
// name and its marks.
class CancelledOpen : public ::testing::TestWithParam<const char *>
{
};

TEST_P(CancelledOpen, LeavesTheEarlierDrawingAndItsUndoStack)
{
    const QString drawing = writeDrawing();
    setUserPara({{"layerRelation", 0}, {"eraseRepeatLine", true}, {"joinDrill", true}, {"dataJoinOffset", 0.01}});
    JobMarksStandIn &marks = JobMarksStandIn::plugged();
    marks.modules = 2;
    const KEntityHandle a = addLine(0, 0, 10, 0);
    const KEntityHandle b = addLine(0, 5, 10, 5);
    dispatch()->setCurrentfileName(path("before.vkc"));
    dispatch()->push(new KModifyEntityCommand({a}, {a->translated(1, 1)}, QStringLiteral("编辑")));
    dispatch()->push(new KModifyEntityCommand({b}, {b->translated(2, 2)}, QStringLiteral("编辑")));
    dispatch()->undo();
    const QSet<const KEntity *> before = entitySet();
    ASSERT_EQ(undoStack()->count(), 2);
    ASSERT_EQ(undoStack()->index(), 1);

    const QString cancelAt = KMarkAction::tr(GetParam());
    {
        TitleWatch watch(cancelAt);
        EXPECT_FALSE(KMarkAction::instance()->openFile(drawing));
        EXPECT_TRUE(watch.titles.contains(cancelAt)) << watch.titles.join(',').toStdString();
    }
    EXPECT_FALSE(dispatch()->isProcessDialogShow());
    EXPECT_EQ(entitySet(), before);
    EXPECT_EQ(undoStack()->count(), 2);
    EXPECT_EQ(undoStack()->index(), 1);
    EXPECT_EQ(dispatch()->currentfileName(), path("before.vkc"));
    EXPECT_EQ(marks.resets.load(), 0);
    EXPECT_EQ(marks.modules.load(), 2);

    // The kept stack still works on the kept drawing.
    dispatch()->redo();
    dispatch()->undo();
    dispatch()->undo();
    EXPECT_TRUE(entitySet().contains(a.data()));
    EXPECT_TRUE(entitySet().contains(b.data()));
    // And the next open is not refused.
    EXPECT_TRUE(KMarkAction::instance()->openFile(drawing));
    EXPECT_EQ(documents()->topLevelCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Steps, CancelledOpen, ::testing::Values("读取", "设置零点", "整理"));

// What the window asks on every view change is kept between walks; after
// each change it must be what a fresh walk of the document gives.
TEST(KMarkActionOpenSteps, BoxListAndBlockModeFollowEditsUndoRedoAndDelete)
{
    KMarkAction *mark = KMarkAction::instance();
    CDataModelManger *model = CDataModelManger::instance();
    QList<KEntityHandle> lines;
    for (int i = 0; i < 6; ++i)
        lines << addLine(i * 10, 0, i * 10 + 5, 3 + i, 1 + i % 3);
    const KEntityHandle circle(new KEntityCircle(100, 100, 4, 0, false));
    circle->setLayer(2);
    circle->setOrder(7);
    documents()->addEntity(circle);

    const auto expectFresh = [&](const char *after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(dispatch()->getSelectedBox(), entitiesBoundingRect(documents()->selectedEntities()));
        mark->getSortedProperty();
        QList<int> layers;
        QStringList types;
        QList<bool> selects;
        for (const KEntityHandle &e : documents()->sortedEntities()) {
            if (e->layer() == 13)
                continue;
            const bool selectable = isEntitySelectable(*e);
            if (selectable)
                layers << e->layer();
            const QMap<int, QString> labels{{KEntity::Line, KMarkAction::tr("直线")},
                                            {KEntity::Polyline, KMarkAction::tr("多段线")},
                                            {KEntity::Circle, KMarkAction::tr("圆")}};
            types << labels.value(e->type(), KMarkAction::tr("未知"));
            selects << selectable;
        }
        EXPECT_EQ(mark->orderLayerIndex(), layers);
        EXPECT_EQ(mark->orderType(), types);
        EXPECT_EQ(mark->orderSelect(), selects);
        EXPECT_EQ(mark->sortedSelected(), documents()->selectedCount());
        EXPECT_EQ(mark->modelEntities(), types.size());
        bool onFrameLayer = false;
        for (const KEntityHandle &e : documents()->allEntities())
            onFrameLayer = onFrameLayer || e->layer() == 13;
        EXPECT_EQ(model->splitBlockModel(), onFrameLayer);
    };

    expectFresh("nothing selected");
    lines[1]->setFlag(KEntity::Selected);
    lines[4]->setFlag(KEntity::Selected);
    expectFresh("two selected");
    EXPECT_EQ(mark->selectModel(), 0);
    dispatch()->tanslateSelected(50, -20);
    expectFresh("moved");
    dispatch()->undo();
    expectFresh("move undone");
    dispatch()->redo();
    expectFresh("move redone");
    dispatch()->setLayerIndex(13);
    expectFresh("moved to the frame layer");
    dispatch()->undo();
    expectFresh("layer change undone");
    // Frozen straight into the table, as decoding a job's frames does.
    layerFrozenFlags[2] = true;
    expectFresh("layer 2 frozen");
    layerFrozenFlags[2] = false;
    dispatch()->selectAll();
    expectFresh("all selected");
    mark->orderMoveTop(5);
    expectFresh("order moved");
    dispatch()->eraseSelected();
    expectFresh("all deleted");
    EXPECT_EQ(dispatch()->getSelectedBox(), QRectF(0, 0, 0, 0));
    dispatch()->undo();
    expectFresh("delete undone");
    circle->setFlag(KEntity::Selected, false);
    for (const KEntityHandle &e : documents()->allEntities())
        e->setFlag(KEntity::Selected, e.data() == circle.data());
    expectFresh("only the circle");
    EXPECT_EQ(mark->selectModel(), 6);
    dispatch()->reset();
    expectFresh("reset");
}
