/*
 * Checks when process control treats a block as outside the machine's range and how it counts the
 * document's entities for a run. The range tests pass rectangles straight to blockOutOfRange,
 * while the counting tests fill the shared document and call countHoles, which reports a count and
 * a range result together. Both depend on settings held in program-wide instances, so card mode,
 * mixed-cut flag, offsets and layer lists must be set before each call.
 */
#include "ProcessRangeFixture.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using BlockOutOfRange = ProcessRangeFixture;

TEST_F(BlockOutOfRange, PlainRangeTouchingALimitIsOut)
{
    struct Case
    {
        QRectF rect;
        bool out;
    };
    // The limits are -100 to 500 in x and -50 to 350 in y, and a block must stay strictly inside
    // them. NaN compares false with everything, so a check that only looks for values beyond a
    // limit would let that row pass.
    const Case cases[] = {
        {box(-99.999, -49.999, 499.999, 349.999), false},
        {box(-100, 0, 10, 10), true},     // touches the left limit
        {box(0, 0, 500, 10), true},       // touches the right limit
        {box(0, -50, 10, 10), true},      // touches the bottom limit
        {box(0, 0, 10, 350), true},       // touches the top limit
        {box(10, 10, 0, 0), false},       // corners in either order
        {box(0, 0, 10, std::nan("")), true},
        {box(0, 0, INFINITY, 10), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CProcessAction::blockOutOfRange(c.rect, false), c.out) << c.rect.left() << " " << c.rect.top();
    // The cut-head offsets do not apply outside a mixed run.
    PlatformSettingParameter::instance()->setCutHeadOffsetY(-5);
    // With the offset of -5 a mixed run would put the bottom limit at -45 and refuse y = -49; here
    // the plain -50 still applies.
    EXPECT_FALSE(CProcessAction::blockOutOfRange(box(0, -49, 10, 10), true));
}

TEST_F(BlockOutOfRange, CutHeadOffsetsOfAMixedRun)
{
    openCardKeepingZero(3);
    CGlobalParameter::instance()->setMixCut(true);
    PlatformSettingParameter *p = PlatformSettingParameter::instance();
    struct Case
    {
        double offsetX, offsetY, exDist;
        int zeroIndex;
        QRectF rect;
        bool cutHead, out;
    };
    // Each offset narrows the side it points to: -50 + 5 = -45 at the bottom, 350 - 5 = 345 at the
    // top. In x the extra distance of 2 adds to or eases that, depending on the zero index: -100 +
    // 3 - 2 = -99 for index 2, -100 + 3 + 2 = -95 for index 0, and 500 - 3 - 2 = 495 for index 3.
    const Case cases[] = {
        {0, -5, 0, 0, box(0, -45, 10, 10), true, true},   // bottom limit -45
        {0, -5, 0, 0, box(0, -45, 10, 10), false, false}, // the galvo keeps -50
        {0, -5, 0, 0, box(0, -44.9, 10, 10), true, false},
        {0, 5, 0, 0, box(0, 0, 10, 345), true, true},     // top limit 345
        {0, 5, 0, 0, box(0, 0, 10, 344.9), true, false},
        {-3, 0, 2, 2, box(-99, 0, 10, 10), true, true},   // left limit -99
        {-3, 0, 2, 2, box(-98.9, 0, 10, 10), true, false},
        {-3, 0, 2, 0, box(-95, 0, 10, 10), true, true},   // left limit -95
        {-3, 0, 2, 0, box(-94.9, 0, 10, 10), true, false},
        {3, 0, 2, 3, box(0, 0, 495, 10), true, true},     // right limit 495
        {3, 0, 2, 3, box(0, 0, 494.9, 10), true, false},
    };
    for (const Case &c : cases) {
        p->setCutHeadOffsetX(c.offsetX);
        p->setCutHeadOffsetY(c.offsetY);
        p->setCutHeadExDistX(c.exDist);
        p->setPlatfromZeroIndex(c.zeroIndex);
        EXPECT_EQ(CProcessAction::blockOutOfRange(c.rect, c.cutHead), c.out)
            << c.offsetX << " " << c.offsetY << " " << c.zeroIndex << " " << c.rect.left();
    }
}

TEST_F(BlockOutOfRange, SecondPlatformUsesItsOwnRange)
{
    openCard(3);
    KCutter::instance()->switchPlatform(2);
    manager->setRelZeroByCoord(1000, 0);
    const QPointF zero = manager->getRelZero();
    EXPECT_FALSE(CProcessAction::blockOutOfRange(box(1, 1, 10, 10), false)) << zero.x();
    // Only the left edge differs from the accepted block above, so the left limit lies at or just
    // above the relative zero.
    EXPECT_TRUE(CProcessAction::blockOutOfRange(box(0, 1, 10, 10), false));
    EXPECT_TRUE(CProcessAction::blockOutOfRange(box(1, 1, 600, 10), false));
    // The cutter instance is shared, so platform 1 is put back for later tests; the EXPECT checks
    // above don't end the test when they fail, so this is still reached.
    KCutter::instance()->switchPlatform(1);
}

KEntityHandle addCircle(double x, double y, int layer)
{
    KEntityHandle e(new KEntityCircle(x, y, 1, 0, false));
    e->setLayer(layer);
    KDocumentManager::instance()->addEntity(e);
    return e;
}

class CountHoles : public BlockOutOfRange
{
protected:
    void SetUp() override
    {
        BlockOutOfRange::SetUp();
        KDocumentManager::instance()->clearEntities();
        // Both lists are indexed by layer: layer 3 is excluded from cutting, and layer 2 gets mode
        // 3, which makes it the cut head's layer in a mixed run.
        LayerParameter::instance()->setNoCutTheLayerDirll({false, false, false, true});
        LayerParameter::instance()->setProcessMode({0, 0, 3, 0});
    }
    void TearDown() override
    {
        KDocumentManager::instance()->clearEntities();
        LayerParameter::instance()->setNoCutTheLayerDirll({});
        LayerParameter::instance()->setProcessMode({});
        BlockOutOfRange::TearDown();
    }
};

TEST_F(CountHoles, GroupsOnceSkippedLayersAndTheFirstHit)
{
    addCircle(0, 0, 1);
    KEntityHandle group(new KEntityGroup({KEntityHandle(new KEntityCircle(5, 5, 1, 0, false)),
                                          KEntityHandle(new KEntityCircle(9, 5, 1, 0, false))}));
    group->setLayer(1);
    KDocumentManager::instance()->addEntity(group);
    addCircle(2000, 0, 3); // out of range, on a layer not cut
    // Starting values that differ from the expected ones show that the call sets both outputs.
    int count = -1;
    bool out = true;
    CProcessAction::countHoles(count, out, false);
    // One circle plus the group taken as one; the circle on layer 3 affects neither the count nor
    // the range result.
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(out);

    // The centre is still inside 500; it is the circle's extent that crosses the limit.
    addCircle(499.5, 0, 2); // touches the right limit
    addCircle(10, 10, 2);
    CProcessAction::countHoles(count, out, false);
    // Counting goes on after the entity that is out of range: 2 + 2 = 4.
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(out);
}

TEST_F(CountHoles, MixedRunSplitsGalvoAndCutHeadLayers)
{
    openCardKeepingZero(3);
    CGlobalParameter::instance()->setMixCut(true);
    addCircle(0, 0, 1);
    addCircle(20, 0, 1);
    addCircle(499.5, 0, 2); // contour layer, at the right limit
    int count = 0;
    bool out = false;
    CProcessAction::countHoles(count, out, false);
    // The galvo pass sees just the two circles on layer 1, so the contour at the limit must not
    // mark it as out of range.
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(out);
    CProcessAction::countHoles(count, out, true);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(out);

    // Outside machine mode 3 every layer counts for either.
    openCard(0);
    CProcessAction::countHoles(count, out, false);
    EXPECT_EQ(count, 3);
}

} // namespace
