// Stretching the selection by lengths and the reduce/expand of closed
// contours, with their undo steps and the block lists of a split job.

#include "layers/CUserParaConfig.h"

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/text/KEntityText.h"
#include "geometry/BulgePolyline.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"
#include "machineparams/CGlobalParameter.h"
#include "settings/KLayerDefaults.h"

#include "tests/geometry/OffsetTestSupport.h"

#include "VarnokTest.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace {

KDocumentManager *documents()
{
    return KDocumentManager::instance();
}

QUndoStack *stack()
{
    return documents()->currentDocument()->undoStack();
}

const KModifyEntityCommand *lastCommand()
{
    const int n = stack()->count();
    return n ? static_cast<const KModifyEntityCommand *>(stack()->command(n - 1)) : nullptr;
}

KEntityHandle add(KEntity *raw, int layer = 1, bool selected = true)
{
    const KEntityHandle e(raw);
    e->setLayer(layer);
    e->setFlag(KEntity::Selected, selected);
    documents()->addEntity(e);
    return e;
}

KEntity *polyline(const QList<KPolylineVertex> &vertices)
{
    return new KEntityPolyline(vertices);
}

// The 10 x 10 square at the origin, drawn clockwise.
KEntity *clockwiseSquare()
{
    return polyline({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}});
}

BulgePolyline toBulge(const KEntityHandle &e)
{
    BulgePolyline p;
    p.closed = true;
    const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(*e).vertexList();
    for (int i = 0; i + 1 < v.size(); ++i)
        p.vertices.push_back({v[i].x, v[i].y, v[i].bulge});
    return p;
}

class ContourEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        documents()->clearEntities();
        stack()->clear();
        for (int i = 0; i < layerFrozenFlags.size(); ++i)
            layerFrozenFlags[i] = false;
        CGlobalParameter::instance()->setMixCut(false);
        CGlobalParameter::instance()->setUseBlockCutByLayer(true);
        for (KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            grid.clear();
    }

    CUserParaConfig config;
};

} // namespace

TEST_F(ContourEdit, StretchByLengthsAboutEachCentre)
{
    const KEntityHandle wide = add(new KEntityRectangle(50, 20, 100, 40, 0, 0, false, 0));
    const KEntityHandle vertical = add(new KEntityLine(200, 0, 200, 30));
    const KEntityHandle unselected = add(new KEntityLine(0, 100, 10, 100), 1, false);

    config.stretch(2, 4);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("编辑"));
    const KModifyEntityCommand *step = lastCommand();
    EXPECT_EQ(step->oldList(), (QList<KEntityHandle>{wide, vertical}));
    ASSERT_EQ(step->newList().size(), 2);
    const QRectF box = step->newList().at(0)->boundingRect();
    EXPECT_NEAR(box.width(), 102, 1e-9);
    EXPECT_NEAR(box.height(), 44, 1e-9);
    EXPECT_NEAR(box.center().x(), 50, 1e-9);
    EXPECT_NEAR(box.center().y(), 20, 1e-9);
    const QList<double> line = step->newList().at(1)->params();
    ASSERT_EQ(line.size(), 4);
    EXPECT_EQ(line[0], 200.0) << "a vertical line keeps its zero width";
    EXPECT_EQ(line[2], 200.0);
    EXPECT_NEAR(line[1], -2, 1e-9);
    EXPECT_NEAR(line[3], 32, 1e-9);
    EXPECT_TRUE(documents()->allEntities().contains(unselected));

    stack()->undo();
    const QList<KEntityHandle> restored = documents()->allEntities();
    EXPECT_TRUE(restored.contains(wide));
    EXPECT_TRUE(restored.contains(vertical));
    EXPECT_EQ(restored.size(), 3);
    EXPECT_EQ(wide->boundingRect().width(), 100.0);
}

TEST_F(ContourEdit, StretchThatWouldVanishKeepsTheSize)
{
    const KEntityHandle e = add(new KEntityRectangle(50, 20, 100, 40, 0, 0, false, 0));
    struct Row
    {
        double lengthX;
        double lengthY;
        double width;
        double height;
    };
    const Row rows[] = {{-100, 0, 100, 40}, {-150, -40.5, 100, 40}, {-99.999, 0, 0.001, 40}, {0, -20, 100, 20}};
    for (const Row &row : rows) {
        SetUp();
        documents()->addEntity(e);
        config.stretch(row.lengthX, row.lengthY);
        ASSERT_EQ(stack()->count(), 1);
        const QRectF box = lastCommand()->newList().at(0)->boundingRect();
        EXPECT_NEAR(box.width(), row.width, 1e-9) << row.lengthX;
        EXPECT_NEAR(box.height(), row.height, 1e-9) << row.lengthY;
        EXPECT_NEAR(box.center().x(), 50, 1e-9);
    }

    // Nothing selected, or lengths that are no numbers: no step.
    SetUp();
    add(new KEntityLine(0, 0, 10, 0), 1, false);
    config.stretch(2, 2);
    EXPECT_EQ(stack()->count(), 0);
    add(new KEntityLine(0, 0, 10, 10));
    config.stretch(std::nan(""), 2);
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(ContourEdit, ReduceAndExpandASquareDrawnClockwise)
{
    const KEntityHandle square = add(clockwiseSquare(), 5);
    config.reduceExpandOffset(1, true);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(stack()->text(0).isEmpty());
    const KModifyEntityCommand *step = lastCommand();
    EXPECT_EQ(step->oldList(), QList<KEntityHandle>{square});
    ASSERT_EQ(step->newList().size(), 1);
    const KEntityHandle inner = step->newList().first();
    EXPECT_EQ(inner->type(), int(KEntity::Polyline));
    EXPECT_TRUE(inner->isClosed());
    EXPECT_EQ(inner->layer(), 5);
    EXPECT_FALSE(inner->isSelected());
    const QRectF box = inner->boundingRect();
    EXPECT_NEAR(box.left(), 1, 1e-9);
    EXPECT_NEAR(box.top(), 1, 1e-9);
    EXPECT_NEAR(box.width(), 8, 1e-9);
    EXPECT_NEAR(box.height(), 8, 1e-9);
    EXPECT_NEAR(std::abs(polylineArea(toBulge(inner))), 64, 1e-9);
    EXPECT_FALSE(documents()->allEntities().contains(square));
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), QList<KEntityHandle>{square});

    config.reduceExpandOffset(1, false);
    const KEntityHandle outer = lastCommand()->newList().value(0);
    ASSERT_TRUE(outer);
    const double area = std::abs(polylineArea(toBulge(outer)));
    EXPECT_NEAR(area, 100 + 40 + OffsetTest::pi, 1e-6);
    const BulgePolyline counterClockwise =
        OffsetTest::poly(true, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    EXPECT_NEAR(area, OffsetTest::clipperOffsetArea({counterClockwise}, -1), 1e-3);
    const QRectF outerBox = outer->boundingRect();
    EXPECT_NEAR(outerBox.left(), -1, 1e-9);
    EXPECT_NEAR(outerBox.width(), 12, 1e-9);
    stack()->undo();

    // Reduced past its middle the square is gone, with nothing in its place.
    config.reduceExpandOffset(6, true);
    EXPECT_EQ(lastCommand()->oldList(), QList<KEntityHandle>{square});
    EXPECT_TRUE(lastCommand()->newList().isEmpty());
    EXPECT_TRUE(documents()->allEntities().isEmpty());
    stack()->undo();
    EXPECT_EQ(documents()->allEntities(), QList<KEntityHandle>{square});
}

TEST_F(ContourEdit, CircleBecomesTwoArcsAndOtherKindsStayInTheStep)
{
    const KEntityHandle circle = add(new KEntityCircle(20, 30, 5, 0, true), 3);
    const KEntityHandle open = add(polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    const KEntityHandle line = add(new KEntityLine(0, 0, 5, 5));
    KTextFields fields;
    fields.text = QStringLiteral("AB");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = 10;
    fields.charWidthScale = 10;
    const KEntityHandle text = add(new KEntityText(fields));

    config.reduceExpandOffset(1, true);
    ASSERT_EQ(stack()->count(), 1);
    const QList<KEntityHandle> result = lastCommand()->newList();
    ASSERT_EQ(result.size(), 4);
    const KEntityHandle ring = result.first();
    EXPECT_EQ(ring->layer(), 3);
    EXPECT_TRUE(ring->isClosed());
    const QList<KPolylineVertex> &v = static_cast<const KEntityPolyline &>(*ring).vertexList();
    ASSERT_EQ(v.size(), 3) << "two arcs and the closing vertex";
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::hypot(v[i].x - 20, v[i].y - 30), 4, 1e-9);
        EXPECT_NEAR(std::abs(v[i].bulge), 1, 1e-9);
    }
    EXPECT_NEAR(std::abs(polylineArea(toBulge(ring))), 16 * OffsetTest::pi, 1e-9);
    EXPECT_EQ(result.mid(1), (QList<KEntityHandle>{open, line, text})) << "the same handles, unchanged";
    EXPECT_EQ(open->params(), KEntityHandle(polyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}))->params());

    stack()->undo();
    EXPECT_TRUE(documents()->allEntities().contains(circle));
    EXPECT_EQ(documents()->allEntities().size(), 4);

    // Nothing selected: one step all the same, with two empty lists.
    for (const KEntityHandle &e : documents()->allEntities())
        e->setFlag(KEntity::Selected, false);
    config.reduceExpandOffset(1, false);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_TRUE(lastCommand()->oldList().isEmpty());
    EXPECT_TRUE(lastCommand()->newList().isEmpty());
    EXPECT_EQ(documents()->allEntities().size(), 4);
}

namespace {

// A split job in the document: six block frames of group 1 and six of group
// 4 (three columns, two rows of 20 mm), read back into the block model.
void splitJob()
{
    for (int group : {1, 4}) {
        for (int i = 0; i < 6; ++i) {
            KBlockRecord block(20, 20, 10 + 20 * (i % 3), 10 + 20 * (i / 3), i / 3 + 1, i % 3 + 1);
            block.frame = KEntityHandle(new KEntityRectangle(block.centreX, block.centreY, 20, 20, 0, 0, false, 0));
            KBlockKeys::writeFrameKeys(block, i, group);
            documents()->addEntity(block.frame);
        }
    }
    CDataModelManger::instance()->decodeBlockList(false);
}

// A cut entity of block `position` with the technology data that offsets drop.
KEntityHandle cutSquare(int position, int group, int layer)
{
    const KEntityHandle e = add(polyline({{42, 2, 0}, {48, 2, 0}, {48, 8, 0}, {42, 8, 0}, {42, 2, 0}}), layer);
    KBlockKeys::writeCutKeys(e, position, group);
    QVariantMap keys = e->usrExt();
    keys.insert(QStringLiteral("note"), QStringLiteral("kept"));
    e->setUsrExt(keys);
    e->setUserValue(QStringLiteral("li"), QVariantMap{{QStringLiteral("len"), 2}});
    e->setUserValue(QStringLiteral("lo"), QVariantMap{{QStringLiteral("len"), 1}});
    e->setUserValue(QStringLiteral("mmj"), QVariantList{0.5});
    return e;
}

QList<KEntityHandle> &blockEntities(int group, int position)
{
    return CDataModelManger::instance()->blockGrids[std::size_t(group - 1)].blocks[position]->entities;
}

} // namespace

TEST_F(ContourEdit, CutEntityContourJoinsItsBlock)
{
    splitJob();
    ASSERT_EQ(CDataModelManger::instance()->blockGrids[0].blocks.size(), 6);
    const KEntityHandle cut = cutSquare(3, 1, 2);
    CDataModelManger::instance()->decodeBlockList(false);
    ASSERT_EQ(blockEntities(1, 3), QList<KEntityHandle>{cut});

    config.reduceExpandOffset(1, true);
    const QList<KEntityHandle> result = lastCommand()->newList();
    ASSERT_EQ(result.size(), 1);
    const KEntityHandle contour = result.first();
    EXPECT_EQ(contour->usrExt(), cut->usrExt());
    EXPECT_EQ(contour->usrExt().value(QStringLiteral("note")).toString(), QStringLiteral("kept"));
    for (const char *key : {"li", "lo", "mmj"})
        EXPECT_FALSE(contour->hasUserValue(QLatin1String(key))) << key;
    EXPECT_EQ(blockEntities(1, 3), (QList<KEntityHandle>{cut, contour})) << "appended, nothing removed";
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_TRUE(blockEntities(1, i).isEmpty()) << i;
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(blockEntities(4, i).isEmpty()) << i;

    // Undo leaves the block list as it is until the lists are rebuilt.
    stack()->undo();
    EXPECT_TRUE(blockEntities(1, 3).contains(contour));
    CDataModelManger::instance()->decodeBlockList(false);
    EXPECT_EQ(blockEntities(1, 3), QList<KEntityHandle>{cut});
}

TEST_F(ContourEdit, BlockGroupFollowsTheLayerInMixedCutting)
{
    splitJob();
    struct Row
    {
        bool mixCut;
        bool byLayer;
        int position;
        int layer;
        int group; // 0: appended nowhere
    };
    const Row rows[] = {
        {true, true, 3, 4, 4},  {true, false, 3, 4, 1}, {false, true, 3, 4, 1},
        {true, true, 3, 2, 0},  // group 2 has no blocks
        {false, false, 9, 4, 0}, {false, false, -1, 4, 0},
        {true, true, 2, 13, 0}, // no group 13
    };
    for (const Row &row : rows) {
        const QList<KEntityHandle> frames = documents()->allEntities();
        CGlobalParameter::instance()->setMixCut(row.mixCut);
        CGlobalParameter::instance()->setUseBlockCutByLayer(row.byLayer);
        CDataModelManger::instance()->decodeBlockList(false);
        const KEntityHandle cut = cutSquare(row.position, 1, row.layer);
        layerFrozenFlags[row.layer] = false;
        QList<KEntityHandle> before;
        for (const KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            before << grid.allEntities();

        config.reduceExpandOffset(1, false);
        const QList<KEntityHandle> result = lastCommand()->newList();
        ASSERT_EQ(result.size(), 1) << row.layer;
        EXPECT_EQ(result.first()->usrExt(), cut->usrExt());
        EXPECT_EQ(result.first()->layer(), row.layer);
        QList<KEntityHandle> after;
        for (const KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            after << grid.allEntities();
        if (row.group == 0) {
            EXPECT_EQ(after, before) << row.position << " on layer " << row.layer;
        } else {
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(blockEntities(row.group, row.position).last(), result.first())
                << row.position << " on layer " << row.layer;
        }
        stack()->undo();
        documents()->eraseEntity(cut);
        EXPECT_EQ(documents()->allEntities().size(), frames.size());
    }
}
