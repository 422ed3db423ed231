// The job-file codec on the entity kinds that write arrays of their own
// (barcode, hatch, text): what they write, what comes back, hostile objects.

#include "documents/EntityCodec.h"
#include "entities/EntityFlatten.h"
#include "tests/entities/EntityKindsSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace EntityKindsTest;

// Checks the written form key by key, then reads it back and compares parameters, layer, contour
// switches and the rebuilt outline.
TEST(KEntityBarcode, JsonFormAndCodec)
{
    KBarcodeParams p = qr(QStringLiteral("codec text"));
    p.format = 128;
    p.charset = QStringLiteral("UTF-8");
    p.cx = 3;
    p.cy = -4;
    p.width = 12;
    p.height = 8;
    p.version = 0;
    p.cellGeomNumber = 2;
    p.eccLevel = 4;
    KEntityHandle h(new KEntityBarcode(p));
    // rotated() returns another entity, so the layer and the raw pointer b are taken from the new
    // handle. The turn also gives the transform something other than identity to carry.
    h = h->rotated(QPointF(0, 0), 30);
    h->setLayer(5);
    auto *b = static_cast<KEntityBarcode *>(h.data());
    // Only one of the two contour switches is turned off, so the checks on the copy would notice
    // if they were swapped or read from one key.
    b->hatchContourFirst = false;

    const QJsonObject json = entityToJson(h);
    EXPECT_EQ(json.value(QStringLiteral("t")).toInt(), 10);
    const QJsonArray d = json.value(QStringLiteral("d")).toArray();
    // The first element holds the barcode's own properties, the second its hatch settings.
    ASSERT_EQ(d.size(), 2);
    const QJsonObject props = d.at(0).toObject();
    // Tests only that the keys exist. Their values are covered by the comparison of the copy
    // further down.
    for (const char *key : {"text", "format", "charset", "cx", "cy", "width", "height", "eccLevel", "margin", "inverted",
                            "version", "mask", "cellMode", "cellGeomSize", "cellGeomNumber", "deleteCenter",
                            "deleteCenterX", "deleteCenterY", "transform"})
        EXPECT_TRUE(props.contains(QLatin1String(key))) << key;
    // The nine entries of a 3x3 QTransform, stored in full.
    EXPECT_EQ(props.value(QStringLiteral("transform")).toObject().size(), 9);
    EXPECT_FALSE(d.at(1).toObject().value(QStringLiteral("hatchContourFirst")).toBool());

    const KEntityHandle back = entityFromJson(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->type(), KEntity::Barcode);
    const KEntityBarcode &r = barcode(back);
    EXPECT_EQ(r.barcodeParams().text, p.text);
    EXPECT_EQ(r.barcodeParams().format, 128);
    EXPECT_EQ(r.barcodeParams().transform, b->barcodeParams().transform);
    EXPECT_EQ(back->layer(), 5);
    // The outlines made from the stored parameters must take on the layer too, not just the
    // barcode that owns them.
    EXPECT_EQ(r.outlines().first()->layer(), 5);
    EXPECT_TRUE(r.hatchEnableContour);
    EXPECT_FALSE(r.hatchContourFirst);
    // The points are generated again from the parameters and the transform, so they are compared
    // with a tolerance.
    expectNear(vertexPoints(r), vertexPoints(*b));
    r.flatten(); // the stale-lines bit is part of the flags word
    EXPECT_EQ(entityToJson(back), json);
}

TEST(KEntityBarcode, JsonMissingKeysReadAsZero)
{
    QJsonObject props{{QStringLiteral("text"), QStringLiteral("plain")},
                      {QStringLiteral("format"), 8192},
                      {QStringLiteral("width"), 10},
                      {QStringLiteral("height"), 10},
                      {QStringLiteral("cellGeomNumber"), 1}};
    // "d" has only its first element here. The absent hatch object is no reason to refuse the
    // entity; both contour switches simply read as false.
    const KEntityHandle h = entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props}}});
    ASSERT_TRUE(h);
    const KEntityBarcode &b = barcode(h);
    EXPECT_EQ(b.barcodeParams().eccLevel, 0);
    EXPECT_EQ(b.barcodeParams().mask, 0); // not -1: a forced mask
    EXPECT_EQ(b.barcodeParams().charset, QString());
    // An absent transform is the exception to reading as zero: it becomes identity, as a matrix of
    // zeros would collapse the code to a point.
    EXPECT_TRUE(b.barcodeParams().transform.isIdentity());
    EXPECT_FALSE(b.hatchEnableContour);
    EXPECT_FALSE(b.hatchContourFirst);
    EXPECT_FALSE(b.isEncodingFailed());
    // The symbol built from this sparse object is still complete enough to be decoded to its text.
    EXPECT_EQ(decode(b), QStringLiteral("plain"));

    // Without text nothing can be encoded, yet an entity is returned. It reports the failure and
    // shows a placeholder outline.
    props.remove(QStringLiteral("text"));
    const KEntityHandle noText = entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props}}});
    EXPECT_EQ(barcode(noText).outlines().size(), 3); // the crossed box
    EXPECT_TRUE(barcode(noText).isEncodingFailed());
}

TEST(KEntityBarcodeHatch, HatchParamsJsonRoundTrip)
{
    // Made in the program: eight default passes are written.
    KEntityHandle h(new KEntityBarcode);
    const QJsonArray defaults = entityToJson(h)
                                    .value(QStringLiteral("d")).toArray().at(1).toObject()
                                    .value(QStringLiteral("hatchSetParams")).toArray();
    ASSERT_EQ(defaults.size(), 8);
    for (const QJsonValue &v : defaults)
        EXPECT_EQ(v.toObject(), KHatchParam().toJson());

    // Several fields are moved away from what the pass starts with, so a key that is not written
    // or not read shows up in the comparison of the two toJson() results.
    KHatchParam p = oneWayPass(0.7);
    p.type = KHatchParam::Bow;
    p.insetCount = 2;
    p.averageSpace = true;
    p.spiralLoopCount = 4;
    p.hatchDir = 1;
    p.concShiftStartPos = true;
    p.startPosShiftAngle = 0.25;
    // Slot 5 has untouched slots on both sides, so the pass must come back at its own index and
    // not merely somewhere in the list.
    ASSERT_TRUE(barcode(h).setHatchParam(5, p));
    const QJsonObject json = entityToJson(h);
    const KEntityHandle back = entityFromJson(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(barcode(back).hatchParams().size(), 8);
    EXPECT_EQ(barcode(back).hatchParams().at(5).toJson(), p.toJson());
    EXPECT_EQ(entityToJson(back), json);
    // Equal JSON alone would not show that the pass still works, so the copy is also made to
    // produce its hatch lines.
    EXPECT_FALSE(barcode(back).flatten().isEmpty());
    EXPECT_FALSE(barcode(back).hatchLines().isEmpty());

    // Short lists keep the defaults after them; elements past the eighth are ignored.
    QJsonObject hatch{{QStringLiteral("hatchEnableContour"), true}};
    // A single set without a distance, so both kinds of gap occur at once: a key missing inside a
    // set, and seven sets missing from the list.
    QJsonArray sets{QJsonObject{{QStringLiteral("enable"), true}, {QStringLiteral("type"), 1}}};
    QJsonArray many;
    for (int i = 0; i < 10; ++i)
        many.append(oneWayPass(i).toJson());
    const QJsonObject props = json.value(QStringLiteral("d")).toArray().at(0).toObject();
    hatch.insert(QStringLiteral("hatchSetParams"), sets);
    const KEntityHandle shortList =
        entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props, hatch}}});
    ASSERT_TRUE(shortList);
    const QList<KHatchParam> s = barcode(shortList).hatchParams();
    ASSERT_EQ(s.size(), 8);
    EXPECT_TRUE(s.at(0).enable);
    EXPECT_EQ(s.at(0).type, 1);
    EXPECT_EQ(s.at(0).distance, 0.0); // a missing distance reads as 0
    // Slot 1 had no stored element and keeps a new set's values, while slot 0 was stored and has
    // its missing distance read as 0.
    EXPECT_EQ(s.at(1).toJson(), KHatchParam().toJson());
    EXPECT_EQ(barcode(shortList).flatten(), barcode(shortList).outlines()); // distance 0 makes no lines

    // Inserting under an existing key replaces the short list, so this object now carries ten
    // sets.
    hatch.insert(QStringLiteral("hatchSetParams"), many);
    const KEntityHandle longList =
        entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props, hatch}}});
    ASSERT_TRUE(longList);
    ASSERT_EQ(barcode(longList).hatchParams().size(), 8);
    // The eighth set is the one written for i = 7; those for 8 and 9 are dropped.
    EXPECT_EQ(barcode(longList).hatchParams().at(7).toJson(), oneWayPass(7).toJson());
}

// Covers a complete hatch sent through JSON text, then a sparse one written by hand to show what
// each missing key turns into.
TEST(KEntityHatch, JobFileRoundTripAndDefaults)
{
    KEntityHandle h(new KEntityHatch({square(0, 0, 10, 10)}));
    // A raw pointer into h, valid as long as the handle keeps the hatch alive. It gives access to
    // the members that KEntity itself does not offer.
    auto *hatch = static_cast<KEntityHatch *>(h.data());
    KHatchParam p = lines(KHatchParam::Bow, 0.5);
    p.angle = 0.25;
    p.insetCount = 4;
    p.spiralLoopCount = 2;
    p.hatchDir = 3;
    p.averageSpace = true;
    hatch->setHatchParam(1, p);
    hatch->contourFirst = false;
    h->setLayer(4);

    const QJsonObject o = entityToJson(h);
    EXPECT_EQ(o.value("t").toInt(), 11);
    // The object is printed and parsed again, so the numbers have to survive their decimal form as
    // they would in a file.
    KEntityHandle back = entityFromJson(QJsonDocument::fromJson(QJsonDocument(o).toJson()).object());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->type(), KEntity::Hatch);
    auto *b = static_cast<KEntityHatch *>(back.data());
    EXPECT_EQ(b->boundaries().size(), 1);
    // Not touched above, so this is the value a newly built hatch has, whereas a missing key gives
    // false, as the sparse object below shows.
    EXPECT_TRUE(b->enableContour);
    EXPECT_FALSE(b->contourFirst);
    EXPECT_EQ(back->layer(), 4);
    const KHatchParam q = b->hatchParams()[1];
    EXPECT_TRUE(q.enable);
    EXPECT_EQ(q.type, KHatchParam::Bow);
    EXPECT_DOUBLE_EQ(q.distance, 0.5);
    EXPECT_DOUBLE_EQ(q.angle, 0.25);
    EXPECT_EQ(q.insetCount, 4);
    EXPECT_EQ(q.spiralLoopCount, 2);
    EXPECT_EQ(q.hatchDir, 3);
    EXPECT_TRUE(q.averageSpace);
    // penNo is not assigned in this test; the 3 comes with the set that lines() returned.
    EXPECT_EQ(q.penNo, 3);

    // Missing keys: switches false, "distance" 0 (no lines), optional fields default.
    QJsonObject sparse = QJsonDocument::fromJson(R"({"t":11,"s":2,"d":[{
        "bounds":[{"t":2,"d":[0,0,0, 10,0,0, 10,10,0, 0,10,0, 0,0,0]}],
        "setParams":[{"enable":true,"type":0}]}]})").object();
    KEntityHandle s = entityFromJson(sparse);
    ASSERT_TRUE(s);
    auto *sh = static_cast<KEntityHatch *>(s.data());
    EXPECT_FALSE(sh->enableContour);
    EXPECT_FALSE(sh->contourFirst);
    EXPECT_DOUBLE_EQ(sh->hatchParams()[0].distance, 0);
    EXPECT_EQ(sh->hatchParams()[0].insetCount, 0);
    // Set 1 is absent from the list and keeps the built-in 0.1, whereas set 0 is present without
    // the key and reads as 0.
    EXPECT_DOUBLE_EQ(sh->hatchParams()[1].distance, 0.1);
    // The contour switch is off and a distance of 0 makes no lines, yet flattening still yields
    // one entity and not an empty list.
    EXPECT_EQ(sh->flatten().size(), 1);
}

TEST(KEntityHatch, MalformedJobObjectsNeverCrash)
{
    // In turn: no element, two elements, an element that is no object, members of the wrong type,
    // hatches nested as boundaries with numbers too large for an int, and a boundary of size 1e308
    // hatched at 1e-300. Dividing those last two overflows a double, so a line count cannot be
    // taken from the quotient.
    const char *texts[] = {
        R"({"t":11,"d":[]})",
        R"({"t":11,"d":[{},{}]})",
        R"({"t":11,"d":[5]})",
        R"({"t":11,"d":[{"bounds":"x","setParams":{"a":1}}]})",
        R"({"t":11,"d":[{"bounds":[{"t":11,"d":[{"bounds":[{"t":11,"d":[{}]}]}]}],
            "setParams":[{"enable":true,"distance":1e308,"angle":1e308,"type":1e20,"insetCount":-1e30}]}]})",
        R"({"t":11,"d":[{"bounds":[{"t":2,"d":[0,0,0,1e308,0,0,1e308,1e308,0,0,1e308,0]}],
            "setParams":[{"enable":true,"type":2,"distance":1},{"enable":true,"type":0,"distance":1e-300}]}]})",
    };
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        KEntityHandle e = entityFromJson(QJsonDocument::fromJson(t).object());
        // Null is a valid answer to these texts. Whatever is built must get through bounds,
        // flattening and writing without a crash or an endless loop; the results are not looked
        // at.
        if (e) {
            e->boundingRect();
            flattenEntity(e);
            entityToJson(e);
        }
    }
    // "d" must hold exactly one element, so the texts with none and with two are refused outright.
    EXPECT_FALSE(entityFromJson(QJsonDocument::fromJson(texts[0]).object()));
    EXPECT_FALSE(entityFromJson(QJsonDocument::fromJson(texts[1]).object()));
}

TEST(KEntityTextJson, CodecRoundTrip)
{
    // The line break in the text also checks that a control character survives the escaping in
    // JSON text.
    KTextFields f = trueType(QStringLiteral("Hi\nyou"), 2, 1.5, 0.25);
    f.x = 3;
    f.y = -4;
    f.alignment = 5;
    f.rotateAngle = 0.3;
    f.upsideDown = true;
    f.polygon = poly({{1, 2}, {3, 4}});
    f.path.baselineType = 3;
    auto t = make(f);
    t->setLayer(9);
    t->hatchContourFirst = false;
    const QJsonObject job = entityToJson(t);
    EXPECT_EQ(job.value(QStringLiteral("t")).toInt(), 9);
    const QJsonArray d = job.value(QStringLiteral("d")).toArray();
    // As for the barcode, the text's own fields come first and its hatch settings second.
    ASSERT_EQ(d.size(), 2);
    EXPECT_TRUE(d.at(1).toObject().contains(QStringLiteral("hatchSetParams")));

    // Through text, as a file would carry it.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(job).toJson()).object();
    const KEntityHandle back = entityFromJson(reread);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->type(), KEntity::Text);
    const KEntityText &b = asText(back);
    // Compares all the fields the text writes in one go, so the separate checks below only cover
    // what is stored outside them.
    EXPECT_EQ(b.toJson(), t->toJson());
    EXPECT_TRUE(b.hatchEnableContour);
    EXPECT_FALSE(b.hatchContourFirst);
    EXPECT_EQ(back->layer(), 9);
    // The layer belongs to the text, but the flattened outlines are what gets used later, so each
    // leaf has to carry it.
    for (const KEntityHandle &leaf : flattenEntity(back))
        EXPECT_EQ(leaf->layer(), 9);
    expectRectNear(back->boundingRect(), t->boundingRect(), 1e-9);
    EXPECT_EQ(entityToJson(back), job);
}

TEST(KEntityTextContours, HatchPassesRoundTripThroughTheJobFile)
{
    // The character is a box inside a box, so its outline has contours within contours for the
    // hatch to deal with.
    auto t = make(trueType(QStringLiteral("回"), 5, 5));
    const QJsonObject fresh = entityToJson(t);
    EXPECT_EQ(fresh.value(QStringLiteral("d")).toArray().at(1).toObject().value(QStringLiteral("hatchSetParams"))
                  .toArray()
                  .size(),
              8);

    t->setHatchParam(2, twoWayPass(0.3, 0.5));
    // Slots 2 and 7 leave gaps between the changed passes and include the last slot, so a list
    // that was closed up or cut short would fail.
    t->setHatchParam(7, twoWayPass(0.7, 1.2));
    const QJsonObject job = QJsonDocument::fromJson(QJsonDocument(entityToJson(t)).toJson()).object();
    const KEntityHandle back = entityFromJson(job);
    ASSERT_TRUE(back);
    const KEntityText &b = asText(back);
    // The untouched slots are compared as well, which shows that no pass spills over into its
    // neighbours.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.hatchParams().at(i).toJson(), t->hatchParams().at(i).toJson()) << i;
    EXPECT_TRUE(b.hatchParams().at(2).enable);
    EXPECT_DOUBLE_EQ(b.hatchParams().at(7).distance, 0.7);
    EXPECT_EQ(entityToJson(back), entityToJson(t));
    // The lines come as a single top-level entity, so their number is only known after flattening.
    // The copy must produce as many as the original.
    ASSERT_EQ(b.hatchLines().size(), 1);
    EXPECT_EQ(flattenEntities(b.hatchLines()).size(), flattenEntities(t->hatchLines()).size());
}
