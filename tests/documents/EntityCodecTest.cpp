/*
 * The tests here write entities to JSON objects with entityToJson, read them back with
 * entityFromJson, and pin both the stored numbers and what happens to damaged input. An object
 * carries its type number in "t", its data in "d" and a flags word with the layer in "s". Round
 * trips compare type, parameters, derived geometry and finally the rewritten object, while the
 * other tests feed hand-made objects to the reader alone. Input that yields no entity comes back
 * as a null handle, so a result is checked before it is dereferenced wherever null is allowed.
 * Where a log message is counted, the MessageCapture is created before the read that should
 * produce it.
 */
#include "documents/EntityCodec.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"
#include "entities/KEntityHatch.h"
#include "entities/text/KEntityText.h"
#include "tests/support/VarnokTest.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Goes all the way to CBOR bytes and parses them again, so what comes back has survived the binary
// encoding and not just a conversion between value classes.
QJsonObject viaCbor(const QJsonObject &o)
{
    return QCborValue::fromCbor(QCborValue::fromJsonValue(o).toCbor()).toJsonValue().toObject();
}

// Each call builds new entities, so a test may change layer, flags and user values on them without
// affecting another test. The kinds whose "d" holds whole objects (barcode, hatch, text) are not
// in the list.
QList<KEntityHandle> everyKind()
{
    // One curve and one straight piece, so the spline's element list mixes both kinds.
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(1, 2, 3, 4, 5, 6);
    path.lineTo(7, 0);
    KEntityHandle inner(new KEntityLine(1, 1, 2, 2));
    inner->setLayer(5);
    return {
        KEntityHandle(new KEntityPoint(1, 2)),
        KEntityHandle(new KEntityLine(0, 0, 10, 5)),
        KEntityHandle(new KEntityPolyline({{0, 0, 0.5}, {10, 0, 0}, {10, 10, -0.2}, {0, 0, 0}})),
        KEntityHandle(new KEntitySpline(path)),
        KEntityHandle(new KEntityArc(1, 2, 3, 2.5, 0.5)),
        KEntityHandle(new KEntityCircle(1, 2, 5, 0, true)),
        KEntityHandle(new KEntityEllipse(1, 2, 3, 4, 0.5, 0.1, 5.0)),
        KEntityHandle(new KEntityGroup({inner, KEntityHandle(new KEntityCircle(0, 0, 1, 0, false))})),
        KEntityHandle(new KEntityRectangle(1, 2, 10, 4, 1, 2, true, 0.3)),
        KEntityHandle(new KEntityCustom(7, 8)),
    };
}
} // namespace

TEST(EntityCodec, EveryKindRoundTrips)
{
    // The layer, a flag and a user value are set on top of the geometry because they are stored
    // beside "d" and could be lost independently of it.
    for (const KEntityHandle &e : everyKind()) {
        e->setLayer(3);
        e->setFlag(KEntity::Marker);
        e->setUserValue("oc", 1.5);
        const QJsonObject o = entityToJson(e);
        EXPECT_EQ(o.value("t").toInt(), e->type());
        const KEntityHandle back = entityFromJson(viaCbor(o));
        ASSERT_TRUE(back) << e->type();
        EXPECT_EQ(back->type(), e->type());
        // Compared without a tolerance: the stored doubles must come back bit for bit equal in
        // value, not just close.
        EXPECT_EQ(back->params(), e->params()) << e->type();
        EXPECT_EQ(back->layer(), 3);
        EXPECT_TRUE(back->flags() & KEntity::Marker);
        // Closedness, direction and bounding box are asked of the rebuilt entity, so a kind that
        // restores its numbers but not its behaviour fails here.
        EXPECT_EQ(back->isClosed(), e->isClosed()) << e->type();
        EXPECT_EQ(back->isClockwise(), e->isClockwise()) << e->type();
        EXPECT_EQ(back->boundingRect(), e->boundingRect()) << e->type();
        EXPECT_EQ(back->userValue("oc").toDouble(), 1.5);
        // Writing the copy again must give the identical object, which also covers stored keys
        // that none of the getters above look at.
        EXPECT_EQ(entityToJson(back), o) << QJsonDocument(o).toJson().toStdString();
    }
}

TEST(EntityCodec, DocumentedForms)
{
    const QJsonObject line = entityToJson(KEntityHandle(new KEntityLine(0, 0, 10, 5)));
    EXPECT_EQ(line.value("d").toArray(), (QJsonArray{0, 0, 10, 5}));
    const QJsonObject circle = entityToJson(KEntityHandle(new KEntityCircle(1, 2, 5, 0, true)));
    // The fifth number is a signed sweep: this clockwise circle stores -2π, and the same circle
    // with +2π is read below as counter-clockwise. The sign is what carries the direction.
    EXPECT_NEAR(circle.value("d").toArray().at(4).toDouble(), -2 * M_PI, 1e-15);
    QJsonObject ccw{{"t", 5}, {"d", QJsonArray{1, 2, 5, 0, 2 * M_PI}}, {"s", 1}};
    EXPECT_FALSE(entityFromJson(ccw)->isClockwise());
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(1, 2, 3, 4, 5, 6);
    // Each path element takes three numbers, its kind and then x and y. The move-to is one element
    // and QPainterPath keeps a cubic as three, so (1 + 3) * 3 = 12.
    EXPECT_EQ(entityToJson(KEntityHandle(new KEntitySpline(p))).value("d").toArray().size(), 12);
    // Rectangle: start corner truncated, clockwise only for exactly 1.
    const KEntityHandle r = entityFromJson({{"t", 12}, {"d", QJsonArray{0, 0, 10, 4, 0, 2.7, 0.999, 0}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(static_cast<const KEntityRectangle &>(*r).startCorner(), 2);
    EXPECT_FALSE(r->isClockwise());
    // No "s": layer 0.
    EXPECT_EQ(entityFromJson({{"t", 1}, {"d", QJsonArray{0, 0, 1, 1}}})->layer(), 0);
}

TEST(EntityCodec, GroupsKeepMembersInOrderAndDropTheUndecodable)
{
    QJsonArray members;
    members.append(QJsonObject{{"t", 1}, {"d", QJsonArray{0, 0, 1, 1}}, {"s", 4}});
    // Type 13 is unknown to the reader. It sits between two good members so that the test sees the
    // reader go on after it.
    members.append(QJsonObject{{"t", 13}, {"d", QJsonArray{1}}});
    members.append(QJsonObject{{"t", 0}, {"d", QJsonArray{5, 5}}, {"s", 2}});
    VarnokTest::MessageCapture log;
    // The flags word packs the layer in its low bits and the module from bit 17 up, so this value
    // means layer 6 and module 9. Only the layer is expected back on a group.
    const KEntityHandle g = entityFromJson({{"t", 7}, {"d", members}, {"s", 6 | (9 << 17)}});
    ASSERT_TRUE(g);
    const auto &m = static_cast<const KEntityGroup &>(*g).members();
    // Three members go in and two come out: the line stays first and the point moves up to index
    // 1. One bad member does not cost the whole group.
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0]->type(), KEntity::Line);
    EXPECT_EQ(m[0]->layer(), 4);
    EXPECT_EQ(m[1]->layer(), 2);
    EXPECT_EQ(g->layer(), 6);
    EXPECT_EQ(g->module(), 0) << "a group does not restore the module bits";
    EXPECT_EQ(log.count("no entity type 13"), 1);
    const auto info = log.messages();
    EXPECT_TRUE(std::any_of(info.begin(), info.end(),
                            [](const VarnokTest::LoggedMessage &l) { return l.type == QtInfoMsg; }));
}

TEST(EntityCodec, NothingToBuildGivesANullHandle)
{
    VarnokTest::MessageCapture log;
    EXPECT_FALSE(entityFromJson({{"t", 13}, {"d", QJsonArray{1, 2}}}));
    EXPECT_EQ(log.count("no entity type 13"), 1);
    EXPECT_FALSE(entityFromJson({{"t", 1}, {"d", QJsonArray{}}}));
    EXPECT_FALSE(entityFromJson({{"t", 1}}));
    // A group whose only member cannot be decoded has nothing left to hold, so the group itself
    // becomes null as well.
    EXPECT_FALSE(entityFromJson({{"t", 7}, {"d", QJsonArray{QJsonObject{{"t", 99}, {"d", QJsonArray{1}}}}}}));
    // The kind 7 is not a path element, so its triple adds nothing and the path stays empty.
    EXPECT_FALSE(entityFromJson({{"t", 3}, {"d", QJsonArray{7, 1, 1}}})) << "a spline path needs an element";
    // The writer accepts a null handle and returns an object without a type.
    EXPECT_FALSE(entityToJson(KEntityHandle()).contains("t"));
}

TEST(EntityCodec, ShortAndMalformedDataNeverCrash)
{
    // Missing numbers read as 0.
    const KEntityHandle l = entityFromJson({{"t", 1}, {"d", QJsonArray{1, 2}}});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->params(), (QList<double>{1, 2, 0, 0}));
    // Polyline vertices are triples. The four numbers fill the first vertex and start a second,
    // whose two missing values become 0, hence six parameters.
    const KEntityHandle pl = entityFromJson({{"t", 2}, {"d", QJsonArray{1, 2, 0, 3}}});
    EXPECT_EQ(pl->params(), (QList<double>{1, 2, 0, 3, 0, 0}));
    // Kind 2 opens a curve, but the two elements that should follow it are absent. The reader
    // still has to return an entity.
    const KEntityHandle sp = entityFromJson({{"t", 3}, {"d", QJsonArray{0, 0, 0, 2, 1, 1}}});
    ASSERT_TRUE(sp);
    // Mixes wrong types with numbers near the limit of a double: the difference between 1e308 and
    // -1e308 already overflows to infinity in any size computation.
    const QJsonArray junk{"x", QJsonArray{}, QJsonObject{}, 1e308, -1e308, true};
    for (int t : {0, 1, 2, 3, 4, 5, 6, 7, 12, 100}) {
        const KEntityHandle e = entityFromJson({{"t", t}, {"d", junk}, {"s", "bad"}, {"mmj", 3}, {"sp", "x"}});
        // Either outcome is accepted, null or an entity. What is built must then survive being
        // turned into points, into a cut path and back into JSON; reaching the end is the whole
        // check.
        if (e) {
            e->toPoints(0.01);
            e->toCutPath(0.01);
            entityToJson(e);
        }
    }
    // Deep nesting from a hostile file stops instead of exhausting the stack.
    QJsonObject deep{{"t", 1}, {"d", QJsonArray{0, 0, 1, 1}}};
    // The innermost object is a valid line, so only the depth of 400 groups can make the read
    // fail. The null then travels outwards, since each group loses its single member.
    for (int i = 0; i < 400; ++i)
        deep = QJsonObject{{"t", 7}, {"d", QJsonArray{deep}}};
    EXPECT_FALSE(entityFromJson(deep));
}

TEST(EntityCodec, TypeAndKindNumbersReadAsTheJsonReaderReadsThem)
{
    // "t" absent, not whole or not a number: 0, a point.
    for (const QJsonValue &t : {QJsonValue(), QJsonValue(1.5), QJsonValue("1")}) {
        QJsonObject o{{"d", QJsonArray{3, 4}}};
        if (!t.isUndefined())
            o.insert("t", t);
        const KEntityHandle e = entityFromJson(o);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->type(), int(KEntity::Point));
    }
    // A spline element kind that is not whole reads as 0: a move-to.
    const KEntityHandle sp = entityFromJson({{"t", 3}, {"d", QJsonArray{0, 0, 0, 1, 1, 1, 1.5, 5, 5}}});
    ASSERT_TRUE(sp);
    // The third triple was stored as 1.5, 5, 5 and comes back as 0, 5, 5: the bad kind is replaced
    // while its coordinates are kept.
    EXPECT_EQ(sp->params(), (QList<double>{0, 0, 0, 1, 1, 1, 0, 5, 5}));
}

// The one group that does not survive a round trip: it is written with its type, but a group
// without members reads as null.
TEST(EntityCodec, EmptyGroupWritesNoMembersAndReadsAsNothing)
{
    const QJsonObject o = entityToJson(KEntityHandle(new KEntityGroup({})));
    EXPECT_EQ(o.value("t").toInt(), int(KEntity::Group));
    EXPECT_EQ(o.value("d").toArray(), QJsonArray());
    EXPECT_FALSE(entityFromJson(viaCbor(o)));
}

TEST(EntityCodec, HatchTakesTheFirstEightParameterSets)
{
    QJsonArray sets;
    // penNo counts up with the index, so the sets that were kept can be told from those dropped.
    for (int i = 0; i < 10; ++i)
        sets.append(QJsonObject{{"enable", true}, {"penNo", i}, {"type", 1}, {"distance", 0.5}, {"angle", 0.1 * i}});
    sets[1] = QJsonObject{{"penNo", 2.5}, {"type", 3.0}, {"insetCount", 1e12}, {"averageSpace", true}};
    const QJsonObject square{{"t", 2}, {"d", QJsonArray{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0}}, {"s", 2}};
    const KEntityHandle h = entityFromJson(
        {{"t", 11}, {"d", QJsonArray{QJsonObject{{"bounds", QJsonArray{square}}, {"setParams", sets}}}}});
    ASSERT_TRUE(h);
    const QList<KHatchParam> params = static_cast<const KEntityHatch &>(*h).hatchParams();
    ASSERT_EQ(params.size(), 8);
    // Samples the first set, the one just after the replaced set and the last one kept, which
    // shows that the odd set at index 1 shifts nothing.
    for (int i : {0, 2, 7}) {
        EXPECT_EQ(params[i].penNo, i);
        EXPECT_TRUE(params[i].enable);
        EXPECT_DOUBLE_EQ(params[i].angle, 0.1 * i);
    }
    // Integer members that are not whole or do not fit read as 0; keys without a member keep a new set's values.
    const KHatchParam fresh;
    // 2.5 is not whole and gives 0, 3.0 is whole and gives 3, and 1e12 exceeds a 32-bit int and
    // gives 0.
    EXPECT_EQ(params[1].penNo, 0);
    EXPECT_EQ(params[1].type, 3);
    EXPECT_EQ(params[1].insetCount, 0);
    EXPECT_TRUE(params[1].averageSpace);
    EXPECT_FALSE(params[1].enable);
    // A missing distance reads as 0 and does not fall back to a new set's value, unlike the two
    // fields compared with fresh below.
    EXPECT_EQ(params[1].distance, 0);
    EXPECT_EQ(params[1].combineBoundaries, fresh.combineBoundaries);
    EXPECT_EQ(params[1].boundaryOffset, fresh.boundaryOffset);
    // Other than exactly one element: nothing.
    EXPECT_FALSE(entityFromJson({{"t", 11}, {"d", QJsonArray{QJsonObject{}, QJsonObject{}}}}));
}

// Layers 0 to 19 come back as stored, anything above on layer 1; members and
// boundaries keep the layers of their own "s".
TEST(EntityCodec, StoredLayers)
{
    const QJsonObject line{{"t", 1}, {"d", QJsonArray{0, 0, 1, 1}}, {"s", 5}};
    // Layers 5 and 18 differ from both layers expected on the parent, 19 and 1, so a parent's
    // layer passed down to its children would show up.
    const QJsonObject square{{"t", 2}, {"d", QJsonArray{0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0}}, {"s", 18}};
    for (const int s : {19, 20}) {
        SCOPED_TRACE(s);
        // 19 is the last layer kept as stored; 20 is the first that falls back to 1.
        const int expected = s == 19 ? 19 : 1;
        QJsonObject l = line;
        l.insert("s", s);
        EXPECT_EQ(entityFromJson(l)->layer(), expected);

        const KEntityHandle g = entityFromJson({{"t", 7}, {"d", QJsonArray{line}}, {"s", s}});
        ASSERT_TRUE(g);
        EXPECT_EQ(g->layer(), expected);
        EXPECT_EQ(static_cast<const KEntityGroup &>(*g).members().at(0)->layer(), 5);

        const KEntityHandle h = entityFromJson(
            {{"t", 11}, {"d", QJsonArray{QJsonObject{{"bounds", QJsonArray{square}}}}}, {"s", s}});
        ASSERT_TRUE(h);
        EXPECT_EQ(h->layer(), expected);
        EXPECT_EQ(static_cast<const KEntityHatch &>(*h).boundaries().at(0)->layer(), 18);
    }
}

TEST(EntityCodec, TextPolygonStopsAtTheFirstPointThatIsNotTwoNumbers)
{
    VarnokTest::MessageCapture log;
    const KEntityHandle t = entityFromJson(
        {{"t", 9},
         {"d", QJsonArray{QJsonObject{{"text", "A"}, {"polygon", QJsonArray{QJsonArray{0, 0}, QJsonArray{"a", 1},
                                                                              QJsonArray{2, 2}}}},
                          QJsonObject{}}}});
    ASSERT_TRUE(t);
    // The second point has a string for x, so reading ends there with one message. The valid third
    // point (2, 2) is not picked up, and the text entity is still built from what was read.
    EXPECT_EQ(static_cast<const KEntityText &>(*t).fields().polygon, QPolygonF({QPointF(0, 0)}));
    EXPECT_EQ(log.count("Invalid point format in JSON array."), 1);
}
