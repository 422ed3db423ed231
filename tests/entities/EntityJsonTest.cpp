/*
 * Checks that an entity's additional data survives being written by extToJson and read by
 * fromJson: the flags word under "s" and the user values under their own short keys. Most tests
 * fill one entity, write it, pass the object through CBOR with viaCbor and read it into a fresh
 * line, so nothing can be left over from the first entity. Other tests hand fromJson a handmade
 * object to fix how malformed, out-of-range and missing values read.
 */
#include "entities/KEntityLine.h"

#include <QCborValue>
#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {
KEntityHandle line()
{
    return KEntityHandle(new KEntityLine(0, 0, 10, 5));
}

// Through the job file's binary form as well.
QJsonObject viaCbor(const QJsonObject &o)
{
    // Encodes to real bytes and decodes them again, so a value that changes its type in the binary
    // form is noticed here.
    return QCborValue::fromCbor(QCborValue(QCborValue::fromJsonValue(o)).toCbor()).toJsonValue().toObject();
}
} // namespace

TEST(EntityJson, FlagsWordIsStoredWholeButOnlyPersistedBitsComeBack)
{
    KEntityHandle e = line();
    e->setLayer(3);
    e->setFlag(KEntity::Selected | KEntity::CutDone | KEntity::Marker);
    QJsonObject o;
    e->extToJson(o);
    const int s = o.value("s").toInt();
    // The low six bits of the word hold the layer, and the flags sit above them.
    EXPECT_EQ(s & 0x3f, 3);
    EXPECT_TRUE(s & KEntity::Selected);
    EXPECT_TRUE(s & KEntity::CutDone);

    KEntityHandle back = line();
    back->fromJson(viaCbor(o));
    EXPECT_EQ(back->layer(), 3);
    // Selection and cutting state are written but dropped on reading, so a loaded entity starts
    // unselected and uncut, while the marker and the layer come back.
    EXPECT_FALSE(back->isSelected());
    EXPECT_FALSE(back->flags() & KEntity::CutDone);
    EXPECT_TRUE(back->flags() & KEntity::Marker);
}

TEST(EntityJson, LayerAndHighBitCases)
{
    // Six bits can hold up to 63, but a stored layer is checked when read: 17 and 19 are kept,
    // while 20 and 63 become layer 1.
    const struct { qint64 s; int layer; } table[] = {{17, 17}, {19, 19}, {20, 1}, {16, 16}, {0, 0}, {63, 1}};
    for (const auto &row : table) {
        KEntityHandle e = line();
        e->fromJson(QJsonObject{{"s", row.s}});
        EXPECT_EQ(e->layer(), row.layer) << row.s;
    }
    // Bit 31 set: written negative, read back with module, negative, marker and layer.
    KEntityHandle e = line();
    // The module number starts at bit 17, and 77 needs seven bits there. Bit 31 makes the word
    // negative as a signed 32-bit number, so the reader must not lose the other fields to the
    // sign. The bit itself is not restored.
    e->setFlags(0x80000000u | KEntity::Negative | KEntity::Marker | (77u << 17) | 4u);
    QJsonObject o;
    e->extToJson(o);
    EXPECT_LT(o.value("s").toDouble(), 0);
    KEntityHandle back = line();
    back->fromJson(viaCbor(o));
    EXPECT_EQ(back->layer(), 4);
    EXPECT_EQ(back->module(), 77);
    EXPECT_TRUE(back->testFlag(KEntity::Negative | KEntity::Marker));
    EXPECT_FALSE(back->flags() & 0x80000000u);
    // A missing or fractional "s" reads as 0.
    KEntityHandle none = line();
    none->fromJson(QJsonObject{{"s", 3.5}});
    EXPECT_EQ(none->layer(), 0);
}

TEST(EntityJson, ManualMicroJoints)
{
    // Joints are keyed by position, so two at 0.5 leave one entry, and the text position and the
    // bare number share position 0. Of the four items two remain.
    QJsonArray arr;
    arr.append(QJsonObject{{"pos", 0.5}, {"mjLen", 1.0}, {"hasAvoid", 2}, {"leadType", 7}});
    arr.append(QJsonObject{{"pos", 0.5}, {"mjLen", 2.0}, {"hasAvoid", 2}, {"leadType", 6}, {"leadLen", 3.0},
                           {"leadAng", 45.0}});
    arr.append(QJsonObject{{"pos", "x"}});
    arr.append(17);
    KEntityHandle e = line();
    e->fromJson(QJsonObject{{"s", 1}, {"mmj", arr}});
    const auto m = e->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(m.size(), 2); // position 0.5 twice (the later wins), and the malformed ones at 0
    const ManualMicroJoint j = m.value(0.5);
    EXPECT_EQ(j.mjLen, 2.0);
    // Out-of-range values are reduced on reading: hasAvoid 2 comes back as 1, and leadType 6 as 2,
    // its low two bits.
    EXPECT_EQ(j.hasAvoid, 1u);
    EXPECT_EQ(j.leadType, 2u);
    EXPECT_EQ(j.leadLen, 3.0);
    EXPECT_EQ(j.leadAng, 45.0);

    QJsonObject o;
    e->extToJson(o);
    const QJsonArray written = o.value("mmj").toArray();
    ASSERT_EQ(written.size(), 2);
    // Joints are written in order of position, so the malformed one at 0 comes before the one at
    // 0.5.
    EXPECT_EQ(written.at(0).toObject().value("pos").toDouble(), 0.0);
    EXPECT_EQ(written.at(1).toObject().value("hasAvoid").toInt(), 1);
    EXPECT_FALSE(written.at(1).toObject().contains("leadFailed"));
}

TEST(EntityJson, CornersOvercutStartPositionAndOtherMaps)
{
    KEntityHandle e = line();
    // Only the position of a corner is stored. The value 7.0 is not written, and on reading the
    // position 0.25 serves as both key and value.
    e->setUserValue("co", QVariant::fromValue(KCornerMap{{0.25, 7.0}}));
    e->setUserValue("oc", 2.5);
    e->setUserValue("sp", QVariantMap{{"r", 0.5}, {"t", 2}});
    // Nested maps and lists inside a user value have to survive both conversions as well.
    e->setUserValue("li", QVariantMap{{"t", 1}, {"n", true}, {"sub", QVariantMap{{"a", QVariantList{1, 2}}}}});
    QJsonObject o;
    e->extToJson(o);
    EXPECT_EQ(o.value("co").toArray().at(0).toObject(), (QJsonObject{{"pos", 0.25}}));
    EXPECT_EQ(o.value("sp").toObject(), (QJsonObject{{"r", 0.5}, {"t", 2}}));

    KEntityHandle back = line();
    back->fromJson(viaCbor(o));
    EXPECT_EQ(back->userValue("co").value<KCornerMap>(), (KCornerMap{{0.25, 0.25}}));
    EXPECT_EQ(back->userValue("oc").toDouble(), 2.5);
    EXPECT_EQ(back->userValue("sp").toMap().value("r").toDouble(), 0.5);
    EXPECT_EQ(back->userValue("sp").toMap().value("t").toInt(), 2);
    const QVariantMap li = back->userValue("li").toMap();
    EXPECT_TRUE(li.value("n").toBool());
    EXPECT_EQ(li.value("sub").toMap().value("a").toList().size(), 2);
}

TEST(EntityJson, InvalidLeadListSurvivesAndWrongTypesReadEmpty)
{
    KEntityHandle e = line();
    e->setUserValue("invLead", QVariantList{-1, 0, 2});
    QJsonObject o;
    e->extToJson(o);
    EXPECT_EQ(o.value("invLead").toArray(), (QJsonArray{-1, 0, 2}));
    KEntityHandle back = line();
    back->fromJson(viaCbor(o));
    const QVariantList inv = back->userValue("invLead").toList();
    ASSERT_EQ(inv.size(), 3);
    EXPECT_EQ(inv.at(0).toInt(), -1);
    EXPECT_EQ(inv.at(2).toInt(), 2);

    KEntityHandle odd = line();
    // A value of the wrong type does not make the read fail: a number in place of a map or a list
    // of corners reads as empty, and text in place of a number reads as 0.
    odd->fromJson(QJsonObject{{"s", 1}, {"li", 5}, {"oc", "x"}, {"co", 3}});
    EXPECT_TRUE(odd->userValue("li").toMap().isEmpty());
    EXPECT_EQ(odd->userValue("oc").toDouble(), 0.0);
    EXPECT_TRUE(odd->userValue("co").value<KCornerMap>().isEmpty());
    EXPECT_FALSE(odd->hasUserValue("lo")) << "absent keys stay absent";
}
