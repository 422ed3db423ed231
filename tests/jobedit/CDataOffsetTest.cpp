// Moving, copying and turning the selection by typed values, and the block
// check that keeps a split job's holes inside their frames.

#include "SplitFixture.h"

#include "editor/KModifyEntityCommand.h"
#include "jobedit/CDataOffset.h"

#include <QSignalSpy>

namespace {

// The helpers leave a known selection and an empty undo stack, so a test can read the outcome of a
// call from the stack's count: 0 when it was refused, 1 when it was carried out as a single step.
class DataOffset : public SplitFixture
{
protected:
    void SetUp() override
    {
        SplitFixture::SetUp();
        // During "select" a reset would also clear the selection that the next calls work on.
        dispatch()->setCurrentOperation(QStringLiteral("drawPolyline")); // reset only signals then
    }
    void TearDown() override
    {
        // Dispatcher and parameters are singletons that outlast the test, so the operation returns
        // to "select" and the by-layer switch, which one test turns off, is set again.
        dispatch()->setCurrentOperation(QStringLiteral("select"));
        CGlobalParameter::instance()->setUseBlockCutByLayer(true);
        SplitFixture::TearDown();
    }

    static KActionDispatch *dispatch() { return KActionDispatch::instance(); }

    static KEntityHandle selected(const KEntityHandle &e)
    {
        e->setFlag(KEntity::Selected, true);
        return e;
    }

    // One pass selects the target and deselects the rest. Handles are compared, so the target has
    // to be the document's own entity, not a moved copy.
    static void selectOnly(const KEntityHandle &target)
    {
        for (const KEntityHandle &e : documents()->allEntities())
            e->setFlag(KEntity::Selected, e == target);
    }

    // Has to be read again after a move: the move puts a new entity in the document, while a
    // handle taken earlier keeps the old position.
    static QList<KEntityHandle> selection() { return documents()->selectedEntities(); }

    // The frame of the block the cut entity names in the given slot.
    static KEntityHandle frameOf(const KEntityHandle &e, int slot = 0)
    {
        // The key is used as index into the block list, so the entity must name an existing block.
        // Slot 0 holds the whole-job split, slot 2 the split of layer 3.
        return CDataModelManger::instance()->blockGrids[std::size_t(slot)]
            .blocks.at(key(e, KBlockKeys::EntInblockPosIndex))
            ->frame;
    }

    // Replaces a cut entity by a copy (keys included) moved so that its box
    // lies `gap` inside its frame's right and top edges; the copy is the selection.
    static KEntityHandle placeInside(const KEntityHandle &hole, double gap, int slot = 0)
    {
        const KEntityHandle frame = frameOf(hole, slot);
        // Shifts the box by the distance from its edge to the wanted one. With the frame's edge at
        // 40, a gap of 1 and the hole's edge at 25, the shift is 40 - 1 - 25 = 14 and the edge
        // ends at 39.
        const KEntityHandle placed =
            hole->translated(frame->maxX() - gap - hole->maxX(), frame->maxY() - gap - hole->maxY());
        documents()->eraseEntity(hole);
        documents()->addEntity(placed);
        selectOnly(placed);
        stack()->clear();
        return placed;
    }

    // A whole-job split of the six circles; the first hole of the document.
    KEntityHandle splitSix()
    {
        addSixCircles();
        EXPECT_TRUE(splitter()->splitBlock());
        EXPECT_TRUE(CDataModelManger::instance()->splitBlockModel());
        stack()->clear();
        return onLayer(1).value(0);
    }

    QStringList infoTexts() const
    {
        QStringList out;
        for (const VarnokTest::LoggedMessage &m : log->messages())
            if (m.type == QtInfoMsg)
                out << m.text;
        return out;
    }
};

} // namespace

TEST_F(DataOffset, TypedMovesOutsideBlockModeAndTheResetTheyAskFor)
{
    CDataOffset offset;
    offset.setOffsetX(3);
    offset.setOffsetY(4);
    QSignalSpy resets(dispatch(), &KActionDispatch::notifyReset);
    const KEntityHandle circle = selected(BlockTest::circle(0, 0, 1));
    documents()->addEntity(circle);

    struct Row
    {
        int type;
        QPointF move;
    };
    // Types 0 to 3 move right, left, up and down, each by one property alone, and 4 uses both. The
    // values 7 and -1 name no direction and move by (0, 0).
    const Row rows[] = {{0, {3, 0}}, {1, {-3, 0}}, {2, {0, 4}}, {3, {0, -4}}, {4, {3, 4}}, {7, {0, 0}}, {-1, {0, 0}}};
    for (const bool update : {false, true}) {
        offset.setUpdate(update);
        for (const Row &row : rows) {
            const QPointF before = selection().value(0)->boundingRect().center();
            const int steps = stack()->count();
            resets.clear();
            offset.dataOffset(row.type);
            ASSERT_EQ(stack()->count(), steps + 1) << row.type; // (0, 0) is still a step
            const QPointF after = selection().value(0)->boundingRect().center();
            EXPECT_NEAR(after.x() - before.x(), row.move.x(), 1e-9) << row.type;
            EXPECT_NEAR(after.y() - before.y(), row.move.y(), 1e-9) << row.type;
            EXPECT_EQ(resets.count(), update ? 1 : 0) << row.type;
        }
    }

    // Two arguments move by themselves, not by the properties, and never reset.
    resets.clear();
    const QPointF before = selection().value(0)->boundingRect().center();
    // Each pass over the rows adds up to (3, 4), so the circle is at (6, 8) by now and goes to
    // (4.5, 10.5). Update is still on from the second pass, yet this form asks for no reset.
    offset.dataOffset(-1.5, 2.5);
    EXPECT_EQ(selection().value(0)->boundingRect().center() - before, QPointF(-1.5, 2.5));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(DataOffset, PropertiesSignalOnlyRealChanges)
{
    CDataOffset offset;
    QSignalSpy x(&offset, &CDataOffset::offsetXChanged);
    QSignalSpy layer(&offset, &CDataOffset::newLayerTypeChanged);
    QSignalSpy angle(&offset, &CDataOffset::rotationValueChanged);
    // A new object already holds 0, so this call does not signal; of the two calls with 2 only the
    // first does.
    offset.setOffsetX(0);
    offset.setOffsetX(2);
    offset.setOffsetX(2);
    offset.setNewLayerType(13);
    offset.setNewLayerType(13);
    offset.setRotationValue(90);
    EXPECT_EQ(x.count(), 1);
    EXPECT_EQ(layer.count(), 1);
    EXPECT_EQ(angle.count(), 1);
    EXPECT_EQ(offset.property("offsetX").toDouble(), 2.0);
    EXPECT_TRUE(offset.setProperty("update", true));
    EXPECT_TRUE(offset.update());
    EXPECT_EQ(CDataOffset::instance(), CDataOffset::instance());
}

// A hole one millimetre inside its frame's right and top edges, margins 0:
// touching the frame is allowed, a thousandth beyond it is not.
TEST_F(DataOffset, HolesStayInsideTheirFramesGrownByTheMargins)
{
    CDataOffset offset;
    const KEntityHandle hole = placeInside(splitSix(), 1);
    ASSERT_TRUE(KBlockKeys::isCutEntity(*hole));

    struct Row
    {
        double margin;
        QPointF move;
        const char *message; // null: the move is carried out
    };
    const char *xText = "X方向有数据偏移超出块的范围，请重新设置平移量";
    const char *yText = "Y方向有数据偏移超出块的范围，请重新设置平移量";
    // To the right and upwards the limit is the gap of 1 plus the margin, so a margin of 2.5
    // allows 3.5 and refuses 3.501. The move by (2, 2) breaks both limits but reports only X,
    // which is therefore decided first. The negative rows carry the hole past the left and bottom
    // edges.
    const Row rows[] = {
        {0, {1, 0}, nullptr},      {0, {1.001, 0}, xText},   {0, {0, 1}, nullptr},
        {0, {0, 1.001}, yText},    {0, {2, 2}, xText},       {2.5, {3.5, 0}, nullptr},
        {2.5, {3.501, 0}, xText},  {0, {-36.001, 0}, xText}, {0, {0, -36.001}, yText},
    };
    for (const Row &row : rows) {
        setUser("leftAndRightOffset", row.margin);
        const KEntityHandle before = selection().value(0);
        newDialogs();
        log->clear();
        offset.dataOffset(row.move.x(), row.move.y());
        const QString what = QStringLiteral("margin %1, move (%2, %3)").arg(row.margin).arg(row.move.x()).arg(row.move.y());
        // A refused move leaves the very same entity selected and reports both in a box that does
        // not block and in the log.
        if (row.message) {
            EXPECT_EQ(stack()->count(), 0) << what.toStdString();
            EXPECT_EQ(selection().value(0), before) << what.toStdString();
            EXPECT_EQ(boxTexts(), QStringList{QString::fromUtf8(row.message)}) << what.toStdString();
            EXPECT_FALSE(dialogs->messages().value(0).modal) << what.toStdString();
            EXPECT_TRUE(infoTexts().contains(QString::fromUtf8(row.message))) << what.toStdString();
        } else {
            EXPECT_EQ(stack()->count(), 1) << what.toStdString();
            EXPECT_EQ(selection().value(0)->boundingRect().center(), before->boundingRect().center() + row.move)
                << what.toStdString();
            EXPECT_TRUE(boxTexts().isEmpty()) << what.toStdString();
            // Undo puts the hole back at its gap of 1 for the next row. The clear is needed too,
            // since QUndoStack::count() still includes an undone command.
            stack()->undo();
            stack()->clear();
        }
    }

    // The typed moves check silently: a failing hole moves nothing and shows nothing.
    setUser("leftAndRightOffset", 0);
    newDialogs();
    // With update on, the missing reset shows that a reset follows only a move that was carried
    // out.
    offset.setOffsetX(1.001);
    offset.setUpdate(true);
    QSignalSpy resets(dispatch(), &KActionDispatch::notifyReset);
    offset.dataOffset(0);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    EXPECT_EQ(resets.count(), 0);
    offset.setOffsetX(1);
    offset.dataOffset(0);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_EQ(resets.count(), 1);
}

// Only the holes are tested: a mark, a hole whose keys name no block, and an
// entity without keys move wherever they go.
TEST_F(DataOffset, MarksAndHolesWithoutABlockAreNotTested)
{
    CDataOffset offset;
    const KEntityHandle hole = splitSix();
    const KEntityHandle mark = BlockTest::circle(500, 500, 1, 0);
    const KEntityHandle loose = BlockTest::circle(20, 20, 1, 2);
    documents()->addEntity(mark);
    documents()->addEntity(loose);

    for (const KEntityHandle &e : {mark, loose}) {
        selectOnly(e);
        stack()->clear();
        // Far more than a frame of this job allows a hole, so the step on the stack shows that the
        // entity was not tested.
        offset.dataOffset(300.0, 0.0);
        EXPECT_EQ(stack()->count(), 1);
        EXPECT_TRUE(dialogs->messages().isEmpty());
    }

    // A hole of block 9 in a six-block list.
    ASSERT_EQ(groupOne().blocks.size(), 6);
    // Six blocks have the indices 0 to 5, so 9 lies past the end. The range has to be tested
    // before the block is read; the hole then counts as one without a frame.
    KBlockKeys::renumber(hole, KBlockKeys::EntInblockPosIndex, 9);
    selectOnly(hole);
    stack()->clear();
    offset.dataOffset(300.0, 0.0);
    EXPECT_EQ(stack()->count(), 1);
    EXPECT_TRUE(dialogs->messages().isEmpty());

}

// Mixed cutting by layer: a layer-3 hole is measured against the frame of
// group 3, and holes of layers without a group are let through.
TEST_F(DataOffset, MixedCutByLayerUsesTheGroupOfTheHolesLayer)
{
    CDataOffset offset;
    CDataModelManger *manager = CDataModelManger::instance();
    const KEntityHandle a = BlockTest::circle(20, 20, 2, 3), b = BlockTest::circle(60, 20, 2, 3);
    documents()->addEntity(a);
    documents()->addEntity(b);
    manager->sourceEntities = {a, b};
    // The grid of layer 3 goes to slot 2 and group 1 stays empty, so the two ways of finding the
    // frame give different results below.
    splitter()->splitBlockLayer(3, true);
    ASSERT_FALSE(manager->blockGrids[2].isEmpty());
    ASSERT_TRUE(groupOne().isEmpty());
    const KEntityHandle hole = onLayer(3).value(0);
    ASSERT_TRUE(KBlockKeys::isCutEntity(*hole));
    placeInside(hole, 1, 2);

    CGlobalParameter::instance()->setMixCut(true);
    CGlobalParameter::instance()->setUseBlockCutByLayer(true);
    offset.dataOffset(1.001, 0.0);
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("X方向有数据偏移超出块的范围，请重新设置平移量")});
    offset.dataOffset(1.0, 0.0);
    EXPECT_EQ(stack()->count(), 1);

    // Without the switch group 1 is used, which this job does not have.
    stack()->undo();
    stack()->clear();
    CGlobalParameter::instance()->setUseBlockCutByLayer(false);
    // The hole's right edge ends 49 beyond its frame, yet with group 1 empty there is no frame to
    // compare with and the move is carried out.
    offset.dataOffset(50.0, 0.0);
    EXPECT_EQ(stack()->count(), 1);
}

TEST_F(DataOffset, CopiesAreAddedInFrontAsOneStepOnTheNewLayer)
{
    CDataOffset offset;
    const KEntityHandle a = selected(BlockTest::circle(0, 0, 1, 2)), b = selected(BlockTest::circle(5, 0, 1, 2));
    const KEntityHandle other = BlockTest::circle(50, 50, 1, 1);
    for (const KEntityHandle &e : {other, a, b})
        documents()->addEntity(e);
    const QList<KEntityHandle> before = documents()->allEntities();
    offset.setOffsetX(10);
    QSignalSpy resets(dispatch(), &KActionDispatch::notifyReset);

    offset.dataOffsetCopy();
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->undoText(), QStringLiteral("编辑"));
    const QList<KEntityHandle> all = documents()->allEntities();
    ASSERT_EQ(all.size(), 5);
    // The copies take positions 0 and 1 in the order of their originals; the old entities follow
    // as the same handles in unchanged order.
    EXPECT_EQ(all.mid(2), before);
    for (int i : {0, 1}) {
        EXPECT_EQ(all[i]->boundingRect().center() - (i == 0 ? a : b)->boundingRect().center(), QPointF(10, 0));
        EXPECT_EQ(all[i]->layer(), 2);
    }
    EXPECT_TRUE(a->isSelected() && b->isSelected());
    EXPECT_EQ(a->layer(), 2);
    EXPECT_EQ(resets.count(), 0);

    // One undo takes both copies away. Again on the frames' layer, with a reset.
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), before);
    // With this switch off the copies kept layer 2; with it on they take the layer type set next,
    // while the originals stay where they were.
    offset.setUseNewLayerType(true);
    offset.setNewLayerType(13);
    offset.setUpdate(true);
    offset.dataOffsetCopy();
    // Still 1 and not 2, because pushing a command drops the undone one from the stack.
    ASSERT_EQ(stack()->count(), 1);
    const QList<KEntityHandle> second = documents()->allEntities();
    ASSERT_EQ(second.size(), 5);
    EXPECT_EQ(second[0]->layer(), 13);
    EXPECT_EQ(second[1]->layer(), 13);
    EXPECT_EQ(a->layer(), 2);
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(DataOffset, ACopyThatLeavesItsBlockChangesNothing)
{
    CDataOffset offset;
    placeInside(splitSix(), 1);
    const QList<KEntityHandle> before = documents()->allEntities();
    // The original would stay inside its frame; it is the place of the copy, a thousandth past the
    // edge, that stops the call.
    offset.setOffsetX(1.001);
    offset.dataOffsetCopy();
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(documents()->allEntities(), before);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    offset.setOffsetX(1);
    offset.dataOffsetCopy();
    EXPECT_EQ(documents()->allEntities().size(), before.size() + 1);
}

TEST_F(DataOffset, RotationTurnsAboutTheSelectionBoxCentreEvenInBlockMode)
{
    CDataOffset offset;
    splitSix();
    // Two small circles whose box is centred on (10, 0).
    const KEntityHandle left = BlockTest::circle(5, 0, 1, 0), right = BlockTest::circle(15, 0, 1, 0);
    documents()->addEntity(left);
    documents()->addEntity(right);
    selectOnly(left);
    right->setFlag(KEntity::Selected, true);
    stack()->clear();
    // The box reaches from x = 4 to 16, so its centre is (10, 0). Seen from there (5, 0) is (-5,
    // 0), which turns to (0, -5) and lands at (10, -5); likewise (15, 0) lands at (10, 5).
    offset.setRotationValue(90);
    offset.rotate();
    ASSERT_EQ(stack()->count(), 1);
    QList<QPointF> centres;
    for (const KEntityHandle &e : selection())
        centres << e->boundingRect().center();
    ASSERT_EQ(centres.size(), 2);
    // Sorted by y, so the check does not depend on the order in which the selection lists the
    // turned circles.
    std::sort(centres.begin(), centres.end(), [](const QPointF &p, const QPointF &q) { return p.y() < q.y(); });
    EXPECT_NEAR(centres[0].x(), 10, 1e-9);
    EXPECT_NEAR(centres[0].y(), -5, 1e-9);
    EXPECT_NEAR(centres[1].x(), 10, 1e-9);
    EXPECT_NEAR(centres[1].y(), 5, 1e-9);
}
