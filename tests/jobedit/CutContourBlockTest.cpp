// The contours that the user configuration's reduce/expand makes of cut
// entities, in the block lists of a split job: the block model takes them
// through the seam it plugs into the configuration.

#include "tests/layers/ContourEditFixture.h"

#include "entities/KEntityRectangle.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockKeys.h"

using ContourEditing::add;
using ContourEditing::documents;
using ContourEditing::lastCommand;
using ContourEditing::polyline;
using ContourEditing::stack;

namespace {

// The contour edit over a split job's block lists.
class ContourEdit : public ContourEditing::ContourEdit
{
protected:
    void SetUp() override
    {
        ContourEditing::ContourEdit::SetUp();
        for (KBlockGrid &grid : CDataModelManger::instance()->blockGrids)
            grid.clear();
    }
};

} // namespace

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
