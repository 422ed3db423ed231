/*
 * Pins down the behaviour shared by entities: the flag word with the layer in its low bits, which
 * attributes a transform carries over, how reversing moves positions along the path, the global
 * layer tables and the edit counter. Lines and a closed square polyline stand for entities in
 * general. Transforms return a new entity and leave the source alone. The layer tables and the
 * edit counter are state outside the entities, so tests put table entries back and compare the
 * counter with a value read just before.
 */
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "settings/KLayerDefaults.h"

#include <QAssociativeIterable>
#include <cmath>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {
KEntityHandle square()
{
    // The first point is repeated to close the path. The perimeter is 40, so each corner lies at a
    // multiple of 0.25 of the length.
    return KEntityHandle(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
}

ManualMicroJointMap joints(std::initializer_list<double> positions)
{
    ManualMicroJointMap m;
    for (double p : positions) {
        ManualMicroJoint j;
        // The length is tied to the key (0.2 gives 2, 0.7 gives 7), so a joint can be recognised
        // after its key has changed.
        j.mjLen = p * 10;
        m.insert(p, j);
    }
    return m;
}
} // namespace

TEST(KEntityBase, NewEntityDefaults)
{
    KEntityLine line(0, 0, 1, 1);
    EXPECT_EQ(line.layer(), 1);
    EXPECT_TRUE(line.testFlag(KEntity::CutPathDirty));
    EXPECT_TRUE(line.testFlag(KEntity::ColorByLayer));
    EXPECT_FALSE(line.isSelected());
    // Compares the whole flag word, so an extra bit would show: the 1 is the default layer in the
    // low bits. Clockwise is masked out and not judged here.
    EXPECT_EQ(line.flags() & ~quint32(KEntity::Clockwise), quint32(1 | KEntity::CutPathDirty | KEntity::ColorByLayer));
    EXPECT_EQ(line.order(), 0);
    EXPECT_TRUE(line.userData().isEmpty());
    EXPECT_TRUE(line.usrExt().isEmpty());
}

TEST(KEntityBase, SetLayerKeepsLowSixBitsOnly)
{
    KEntityLine line(0, 0, 1, 1);
    line.setFlag(KEntity::Marker | KEntity::Selected);
    // 70 is 64 + 6, so 6 is kept. The 64 must be dropped, as bits above the low six belong to the
    // flags set one line earlier.
    line.setLayer(70);
    EXPECT_EQ(line.layer(), 6);
    EXPECT_TRUE(line.testFlag(KEntity::Marker | KEntity::Selected));
}

TEST(KEntityBase, TransformCopiesExactlyTheListedAttributes)
{
    KEntityHandle src = square();
    // A mix of flags that a transform keeps and two that it drops, CutDone and ManualOrderPending.
    src->setFlag(KEntity::Selected | KEntity::Negative | KEntity::Marker | KEntity::CutDone |
                 KEntity::ManualOrderPending | KEntity::Reserved15);
    // Cleared on the source, so finding it on the copy proves that the transform raised it.
    src->setFlag(KEntity::CutPathDirty, false);
    src->setLayer(5);
    src->setModule(200);
    src->setOrder(42);
    for (const QString &key : KEntity::persistedKeys())
        src->setUserValue(key, QVariantMap{{QStringLiteral("k"), key}});
    // The same key goes into both stores with different values: as a user value it is left behind,
    // while the one in usrExt() travels.
    src->setUserValue(QStringLiteral("EntType"), QStringLiteral("BlockEnt"));
    src->setUsrExt({{QStringLiteral("EntType"), QStringLiteral("CutEnt")}});

    const KEntityHandle moved = src->translated(3, 4);
    EXPECT_EQ(moved->layer(), 5);
    EXPECT_EQ(moved->module(), 200);
    EXPECT_EQ(moved->order(), 42);
    EXPECT_TRUE(moved->testFlag(KEntity::Selected | KEntity::Negative | KEntity::Marker | KEntity::Reserved15 |
                                KEntity::ColorByLayer | KEntity::CutPathDirty));
    EXPECT_FALSE(moved->flags() & KEntity::CutDone);
    EXPECT_FALSE(moved->flags() & KEntity::ManualOrderPending);
    EXPECT_FALSE(moved->hasUserValue(QStringLiteral("EntType")));
    EXPECT_EQ(moved->usrExt().value(QStringLiteral("EntType")).toString(), QStringLiteral("CutEnt"));
    for (const QString &key : KEntity::persistedKeys())
        EXPECT_TRUE(moved->hasUserValue(key)) << key.toStdString();
    EXPECT_TRUE(src->testFlag(KEntity::CutDone)) << "the source is not changed";
}

TEST(KEntityBase, ReverseMirrorsJointAndStartPositionsButNotCorners)
{
    KEntityHandle src = square();
    src->setUserValue(QStringLiteral("mmj"), QVariant::fromValue(joints({0.2, 0.7})));
    // With t equal to 2 the start position r is mirrored to 1 - r, here 0.75; the next test shows
    // that t equal to 1 leaves r alone.
    src->setUserValue(QStringLiteral("sp"), QVariantMap{{QStringLiteral("r"), 0.25}, {QStringLiteral("t"), 2}});
    src->setUserValue(QStringLiteral("co"), QVariant::fromValue(KCornerMap{{0.25, 0.25}}));

    const KEntityHandle rev = src->reversed();
    const auto mmj = rev->userValue(QStringLiteral("mmj")).value<ManualMicroJointMap>();
    ASSERT_EQ(mmj.size(), 2);
    // Each key p becomes 1 - p, which also swaps the order: 0.7 becomes 0.3 and comes first, still
    // with its length 7.
    EXPECT_NEAR(mmj.firstKey(), 0.3, 1e-12);
    EXPECT_NEAR(mmj.lastKey(), 0.8, 1e-12);
    EXPECT_NEAR(mmj.first().mjLen, 7, 1e-12) << "only the key moves";
    EXPECT_NEAR(rev->userValue(QStringLiteral("sp")).toMap().value(QStringLiteral("r")).toDouble(), 0.75, 1e-12);
    EXPECT_EQ(rev->userValue(QStringLiteral("co")).value<KCornerMap>(), (KCornerMap{{0.25, 0.25}}));
}

TEST(KEntityBase, ReverseKeepsLaterJointOnEqualKeysAndOtherStartPositions)
{
    KEntityHandle src = square();
    // Two keys one ulp apart near 0.1 both mirror onto 0.9.
    const double a = 0.1, b = std::nextafter(0.1, 1.0);
    // Doubles just below 1 are spaced eight times wider than those near 0.1, so the subtraction
    // rounds both keys to one value. The test depends on this, hence the assertion.
    ASSERT_EQ(1.0 - a, 1.0 - b);
    ManualMicroJointMap m;
    ManualMicroJoint first, second;
    first.mjLen = 1;
    second.mjLen = 2;
    m.insert(a, first);
    m.insert(b, second);
    src->setUserValue(QStringLiteral("mmj"), QVariant::fromValue(m));
    src->setUserValue(QStringLiteral("sp"), QVariantMap{{QStringLiteral("r"), 0.25}, {QStringLiteral("t"), 1}});
    const KEntityHandle rev = src->reversed();
    const auto mirrored = rev->userValue(QStringLiteral("mmj")).value<ManualMicroJointMap>();
    // The two joints meet on one key and the one from the larger source key survives, with length
    // 2.
    ASSERT_EQ(mirrored.size(), 1);
    EXPECT_EQ(mirrored.first().mjLen, 2);
    EXPECT_NEAR(rev->userValue(QStringLiteral("sp")).toMap().value(QStringLiteral("r")).toDouble(), 0.25, 1e-12);
}

TEST(KEntityBase, SelectableAndVisibleFollowTheLayerTables)
{
    KEntityLine line(0, 0, 1, 1);
    line.setFlag(KEntity::Selected);
    line.setLayer(3);
    EXPECT_TRUE(isEntitySelectable(line));
    // The tables are global, so each entry is put back before the test ends. EXPECT does not stop
    // the test, so the restoring lines run even after a failed check.
    layerFrozenFlags[3] = true;
    EXPECT_FALSE(isEntitySelectable(line));
    layerFrozenFlags[3] = false;
    layerVisibleFlags[3] = false;
    EXPECT_FALSE(isEntityLayerVisible(line));
    layerVisibleFlags[3] = true;
    // Layers past the 20-entry tables read visible and not frozen.
    line.setLayer(63);
    // 63 is the highest layer six bits can hold, so the table lookup has to cope with indexes from
    // 20 to 63.
    EXPECT_TRUE(isEntitySelectable(line));
    EXPECT_TRUE(isEntityLayerVisible(line));
}

TEST(KEntityBase, HeldEditNotesArriveAsOneAtTheRelease)
{
    KEntityLine line(0, 0, 1, 1);
    // Read after the line is built, so its construction cannot enter the difference.
    quint64 before = KEntity::editCount();
    // Holding applies to the calling thread, so hold, edits and release all happen inside this
    // one.
    std::thread builder([] {
        KEntity::holdEditNotes(true);
        for (int i = 0; i < 100; ++i)
            KEntityLine(0, 0, i, i).setLayer(i % 8);
        KEntity::holdEditNotes(false);
    });
    // Waits until the release has happened; reading the counter earlier would race with the
    // thread.
    builder.join();
    EXPECT_EQ(KEntity::editCount(), before + 1) << "the held thread's notes, as one";

    // This thread never held its notes: each edit counts.
    before = KEntity::editCount();
    line.setLayer(3);
    line.setLayer(4);
    EXPECT_EQ(KEntity::editCount(), before + 2);

    // Nothing noted while held: nothing at the release either.
    before = KEntity::editCount();
    KEntity::holdEditNotes(true);
    KEntity::holdEditNotes(false);
    EXPECT_EQ(KEntity::editCount(), before);
}

TEST(KEntityBase, MetaTypesAreRegistered)
{
    // QMetaType::type() returns 0 for a name that is not registered.
    EXPECT_NE(QMetaType::type("KEntityHandle"), 0);
    EXPECT_NE(QMetaType::type("QList<KEntityHandle>"), 0);
    EXPECT_NE(QMetaType::type("ManualMicroJointMap"), 0);
    EXPECT_NE(QMetaType::type("QMap<double,double>"), 0);
    const QVariant v = QVariant::fromValue(KCornerMap{{0.5, 0.5}, {0.25, 0.25}});
    // Asserted first, because without a registered conversion the iterable below would not show
    // the map's entries.
    ASSERT_TRUE(v.canConvert(qMetaTypeId<QtMetaTypePrivate::QAssociativeIterableImpl>()));
    const QAssociativeIterable it = v.value<QAssociativeIterable>();
    EXPECT_EQ(it.size(), 2);
    double keys = 0;
    for (auto i = it.begin(); i != it.end(); ++i)
        keys += i.key().toDouble();
    EXPECT_NEAR(keys, 0.75, 1e-12);
    const QVariant h = QVariant::fromValue(KEntityHandle(new KEntityLine(0, 0, 1, 0)));
    // The variant holds the handle itself, so the entity comes back with its concrete type.
    EXPECT_EQ(h.value<KEntityHandle>()->type(), KEntity::Line);
}
