/*
 * Checks which entities collectLayerEntities() hands out for a layer and when it refuses the whole
 * layer. It picks the layer's entities out of sourceEntities, opens groups, and tests them against
 * the layer's process mode and flying work mode. One entity that cannot be cut empties the result,
 * shows one message and sets prepareOk to false. The model and the layer parameters are shared
 * instances, so the fixture saves and restores what the tests change.
 */
#include "BlockTestSupport.h"
#include "VarnokTest.h"

#include "entities/KEntityBarcode.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityImage.h"
#include "entities/KEntityPoint.h"
#include "entities/KHatchParam.h"
#include "entities/text/KEntityText.h"
#include "jobedit/CDataModelManger.h"
#include "layers/LayerParameter.h"

#include <gtest/gtest.h>

namespace {

// Puts the new entity into a handle at once, so that the helpers below can pass a bare new
// expression.
KEntityHandle onLayer(KEntity *entity, int layer)
{
    KEntityHandle e(entity);
    e->setLayer(layer);
    return e;
}

KEntityHandle point(int layer)
{
    return onLayer(new KEntityPoint(1, 1), layer);
}

KEntityHandle barcode(int layer)
{
    return onLayer(new KEntityBarcode(), layer);
}

KEntityHandle hatch(int layer)
{
    return onLayer(new KEntityHatch({BlockTest::square(0, 0, 5)}), layer);
}

KEntityHandle image(int layer)
{
    KEntityImage::Record record;
    record.width = 5;
    record.height = 5;
    return onLayer(new KEntityImage(record), layer);
}

KEntityHandle text(int layer, bool filled)
{
    KTextFields fields;
    fields.text = QStringLiteral("B");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = 10;
    fields.charWidthScale = 10;
    auto *t = new KEntityText(fields);
    // The enabled hatch pass is all that sets filled text apart from unfilled; contour cutting
    // refuses the first and accepts the second.
    if (filled) {
        KHatchParam pass;
        pass.enable = true;
        pass.type = KHatchParam::TwoWay;
        pass.distance = 0.5;
        t->setHatchParam(0, pass);
    }
    return onLayer(t, layer);
}

// Process modes and flying work modes set through the layer parameters, put
// back afterwards.
class CollectLayerEntities : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_processMode = LayerParameter::instance()->processMode();
        m_flyMode = LayerParameter::instance()->flyScanWorkMode();
        model()->prepareOk = true;
    }
    // Runs after a failed ASSERT as well, so the modes are restored however a test ends.
    void TearDown() override
    {
        LayerParameter::instance()->setProcessMode(m_processMode);
        LayerParameter::instance()->setFlyScanWorkMode(m_flyMode);
        model()->sourceEntities.clear();
        model()->prepareOk = true;
    }

    static CDataModelManger *model() { return CDataModelManger::instance(); }

    // Writes both lists in full, with 0 for the other layers, so no mode of an earlier case
    // remains.
    static void setModes(int layer, int processMode, int flyMode)
    {
        QList<int> modes = BlockTest::everyLayer(0);
        modes[layer] = processMode;
        QList<int> fly = BlockTest::everyLayer(0);
        fly[layer] = flyMode;
        LayerParameter::instance()->setProcessMode(modes);
        LayerParameter::instance()->setFlyScanWorkMode(fly);
    }

private:
    QList<int> m_processMode;
    QList<int> m_flyMode;
};

} // namespace

TEST_F(CollectLayerEntities, RefusesWhatTheLayersProcessModeCannotCut)
{
    struct Case
    {
        const char *what;
        int processMode;
        int flyMode;
        KEntityHandle entity;
        const char *message; // null: passes
    };
    // The process modes are 0 for block cut, 1 for 1D flying, 2 for 2D flying and 3 for contour.
    // The flying work mode makes a difference only to the hatch in 2D flying: 0 passes and 1 is
    // refused.
    const Case cases[] = {
        {"image, block cut", 0, 0, image(3), "不支持切割位图类型数据！"},
        {"image, contour", 3, 0, image(3), "不支持切割位图类型数据！"},
        {"point, 2D flying", 2, 0, point(3), "二维飞行不支持切割点类型数据！"},
        {"barcode, 2D flying", 2, 0, barcode(3), "二维飞行不支持切割条码类型数据！"},
        {"hatch, 2D flying mode 0", 2, 0, hatch(3), nullptr},
        {"hatch, 2D flying mode 1", 2, 1, hatch(3), "二维飞行使用填充飞行模式下不支持传入已填充类型数据！"},
        {"filled text, contour", 3, 0, text(3, true), "切割头不支持切割已填充的文字类型数据！"},
        {"unfilled text, contour", 3, 0, text(3, false), nullptr},
        {"barcode, contour", 3, 0, barcode(3), "切割头不支持切割条码类型数据！"},
        {"hatch, contour", 3, 0, hatch(3), "切割头不支持切割填充类型数据！"},
        {"point, contour", 3, 0, point(3), "切割头不支持切割点类型数据！"},
        {"point, block cut", 0, 0, point(3), nullptr},
        {"point, 1D flying", 1, 0, point(3), nullptr},
        {"circle, contour", 3, 0, BlockTest::circle(0, 0, 1, 3), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setModes(3, c.processMode, c.flyMode);
        // A refused case leaves this false, and collecting does not set it back, so it is reset
        // before each case.
        model()->prepareOk = true;
        const KEntityHandle plain = BlockTest::circle(9, 9, 1, 3);
        // The plain circle stands ahead of the tested entity to show that a refusal also drops
        // what was already accepted. The circle on layer 4 must not turn up in any result.
        model()->sourceEntities = {plain, c.entity, BlockTest::circle(0, 0, 1, 4)};
        VarnokTest::ScriptedDialogs dialogs;
        const QList<KEntityHandle> out = model()->collectLayerEntities(3);

        QString message;
        EXPECT_EQ(CDataModelManger::checkEntitySupport(*c.entity, 3, message), c.message == nullptr);
        // The same entity is asked about for layer 4 while it lies on layer 3; the rules apply
        // only to entities of the layer in question.
        EXPECT_TRUE(CDataModelManger::checkEntitySupport(*c.entity, 4, message)) << "another layer always passes";
        if (c.message) {
            EXPECT_TRUE(out.isEmpty());
            EXPECT_FALSE(model()->prepareOk);
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_EQ(dialogs.messages().at(0).text, QString::fromUtf8(c.message));
            EXPECT_TRUE(dialogs.messages().at(0).title.isEmpty());
        } else {
            EXPECT_EQ(out, (QList<KEntityHandle>{plain, c.entity}));
            EXPECT_TRUE(model()->prepareOk);
            EXPECT_TRUE(dialogs.messages().isEmpty());
        }
    }
}

TEST_F(CollectLayerEntities, GroupsGiveTheirMembersOfTheLayer)
{
    setModes(3, 3, 0);
    const KEntityHandle a = BlockTest::circle(0, 0, 1, 3);
    const KEntityHandle b = BlockTest::circle(5, 0, 1, 2);
    const KEntityHandle c = BlockTest::line(0, 0, 1, 1, 3);
    KEntityHandle group(new KEntityGroup({a, b, c}));
    group->setLayer(2); // the group's own layer does not matter
    model()->sourceEntities = {group};
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_EQ(model()->collectLayerEntities(3), (QList<KEntityHandle>{a, c}));
    // The group itself lies on layer 2, but only its member on that layer is returned, not the
    // group or its other members.
    EXPECT_EQ(model()->collectLayerEntities(2), QList<KEntityHandle>{b});

    // A refused member empties the result like a refused plain entity.
    KEntityHandle refused(new KEntityGroup({a, point(3)}));
    // The line c and the circle a would both pass; the point inside the group is enough to lose
    // them.
    model()->sourceEntities = {c, refused};
    EXPECT_TRUE(model()->collectLayerEntities(3).isEmpty());
    EXPECT_FALSE(model()->prepareOk);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("切割头不支持切割点类型数据！"));

    // An empty layer leaves the running result as it was.
    for (bool before : {false, true}) {
        model()->prepareOk = before;
        EXPECT_TRUE(model()->collectLayerEntities(7).isEmpty());
        EXPECT_EQ(model()->prepareOk, before);
    }
}

// Layers from 13 on are beyond the per-layer lists: they read as block cut,
// where only the image row applies.
TEST_F(CollectLayerEntities, LayersBeyondTheListsReadAsBlockCut)
{
    // Contour mode on all listed layers would refuse the point, the hatch and the barcode, so
    // their passing shows that layers 13 and 14 do not take their mode from the list.
    LayerParameter::instance()->setProcessMode(BlockTest::everyLayer(3));
    model()->sourceEntities = {point(13), hatch(13), barcode(14), BlockTest::square(0, 0, 5, 13)};
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_EQ(model()->collectLayerEntities(13).size(), 3);
    EXPECT_EQ(model()->collectLayerEntities(14).size(), 1);
    EXPECT_TRUE(model()->prepareOk);
    // Images are refused in block cut too, which shows that the check still runs for these layers.
    model()->sourceEntities = {image(13)};
    EXPECT_TRUE(model()->collectLayerEntities(13).isEmpty());
    EXPECT_FALSE(model()->prepareOk);
}
