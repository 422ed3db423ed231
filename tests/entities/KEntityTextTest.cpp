/*
 * Builds text entities from plain field structs and checks the laid-out outlines, mostly through
 * their bounding boxes, in a frame where y grows upward. The layout tests cover rows, columns,
 * arcs and paths. The transform tests compare a laid-out copy with the source box mapped by a
 * matrix, the JSON tests pin how far reading goes after a bad point, and the contour tests fix the
 * order in which contours and hatch lines leave flatten(). Tests that use the SHX font write it
 * first, which also points the resolver at its folder, and set the folder again before they end.
 */
#include "entities/text/KEntityText.h"

#include "ShxFontWriter.h"
#include "VarnokTest.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "entities/text/KShxFontResolver.h"
#include "tests/entities/EntityKindsSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

using namespace ShxFontWriter;

using namespace EntityKindsTest;

namespace {
constexpr double kPi = 3.14159265358979323846;

// Box shapes for A, B, C (east, north, west, south strokes), a hyphen, no Z.
void writeShxFont()
{
    const QByteArray box = bytes({1, 0x40, 0x44, 0x48, 0x4C, 0});
    const QByteArray data = shapes('1',
                                   {{65, "A", box},
                                    {66, "B", box},
                                    {67, "C", box},
                                    {45, "H", bytes({2, 0x14, 1, 0x40, 0})}},
                                   "boxes");
    VarnokTest::writeFile(QStringLiteral("font/boxes.shx"), data);
    // The folder is set through a static call, so it outlasts the test that set it. Callers set it
    // again as their last step so that later tests in the same process do not depend on this font.
    KShxFontResolver::setFontFolder(VarnokTest::workDir() + QStringLiteral("/font"));
}

// Fields for a text in the font that writeShxFont() stores. Call that first, because the name is
// looked up in the folder it sets.
KTextFields shx(const QString &text)
{
    KTextFields f;
    f.text = text;
    f.fontName = QStringLiteral("boxes.shx");
    f.fontType = 1;
    f.charHeightScale = 2;
    f.charWidthScale = 2;
    return f;
}

QRectF box(const KEntityHandle &e)
{
    return e->boundingRect();
}

// Direction in degrees of the first stroke of a glyph group.
double firstStrokeAngle(const KEntityHandle &group)
{
    const auto *g = static_cast<const KEntityGroup *>(group.data());
    // The casts are unchecked: the handle must be a group whose first member is a spline with at
    // least two path elements. Element 0 is the start of the stroke and element 1 its end, so an
    // unturned box glyph, which begins with its east stroke, gives 0 degrees.
    const QPainterPath &p = static_cast<const KEntitySpline *>(g->members().first().data())->path();
    const QPointF a = p.elementAt(0);
    const QPointF b = p.elementAt(1);
    return std::atan2(b.y() - a.y(), b.x() - a.x()) * 180 / kPi;
}

} // namespace

TEST(KEntityTextLayout, PlainTextAdvancesAndAnchor)
{
    KTextFields f = trueType(QStringLiteral("AB"));
    f.x = 10;
    f.y = 20;
    auto t = make(f);
    // One group per visible character; the contours of a glyph are members of its group, not
    // outlines of their own.
    ASSERT_EQ(t->outlines().size(), 2);
    for (const KEntityHandle &g : t->outlines()) {
        EXPECT_EQ(g->type(), KEntity::Group);
        EXPECT_TRUE(g->isClosed());
    }
    // With the default alignment the anchor is the lower left corner of the inked box, so no side
    // bearing may remain: the smallest x and y are exactly the given 10 and 20.
    EXPECT_NEAR(t->minX(), 10, 1e-9);
    EXPECT_NEAR(t->minY(), 20, 1e-9);
    const QRectF a = box(t->outlines().at(0));
    const QRectF b = box(t->outlines().at(1));
    // The advance is the inked width of the glyph plus the character spacing of 1, measured from
    // left edge to left edge.
    EXPECT_NEAR(b.left() - a.left(), a.width() + 1, 1e-9);
    EXPECT_TRUE(t->isClosed());
    EXPECT_FALSE(t->isClockwise());

    // A space adds w + charSpace after the advance of A.
    auto spaced = make(trueType(QStringLiteral("A B")));
    ASSERT_EQ(spaced->outlines().size(), 2);
    // Measured from the right edge of A: 1 for the spacing after A, 100 for the space and 1 for
    // the spacing after it, 102 in all. The space itself yields no outline, hence the two groups
    // above.
    EXPECT_NEAR(box(spaced->outlines().at(1)).left() - box(spaced->outlines().at(0)).right(), 100 + 1 + 1, 1e-9);
}

TEST(KEntityTextLayout, LineBreaksInBothArrangements)
{
    KTextFields f = trueType(QStringLiteral("A\nB"));
    f.fontLineSpace = 3;
    auto rows = make(f);
    ASSERT_EQ(rows->outlines().size(), 2);
    const QRectF a = box(rows->outlines().at(0));
    const QRectF b = box(rows->outlines().at(1));
    // The break does not bring B back under A. It moves the pen on by 100 + 1, the same amount a
    // space takes in the test above.
    EXPECT_NEAR(b.left() - a.left(), 100 + 1, 1e-9);
    // QRectF::top() is the smallest y, which is the lower edge here. The second row therefore lies
    // lower by the height of A plus the line spacing of 3, and the difference is negative.
    EXPECT_NEAR(b.top() - a.top(), -(a.height() + 3), 1e-6);

    f.fontArrangeWay = 1;
    auto columns = make(f);
    const QRectF a1 = box(columns->outlines().at(0));
    const QRectF b1 = box(columns->outlines().at(1));
    // With columns the break moves sideways: the width of A, the line spacing of 3, and again the
    // 100 + 1 that the break takes in rows. The vertical position starts over, as the next check
    // shows.
    EXPECT_NEAR(b1.left() - a1.left(), a1.width() + 3 + 100 + 1, 1e-9);
    EXPECT_NEAR(b1.top(), a1.top(), 1e-6);

    // Characters of one column run downward.
    f.text = QStringLiteral("AB");
    auto column = make(f);
    EXPECT_NEAR(box(column->outlines().at(1)).top() - box(column->outlines().at(0)).top(),
                -(box(column->outlines().at(0)).height() + 1), 1e-6);
}

TEST(KEntityTextLayout, MissingGlyphsAndShxStrokes)
{
    writeShxFont();
    // fontType 2: every character is a crossed box, w + charSpace apart.
    KTextFields boxes = trueType(QStringLiteral("AB"), 2, 3, 0.5);
    boxes.fontType = 2;
    auto t = make(boxes);
    // Each crossed box is three polylines, so two characters give six. Indices 0 and 3 are the
    // same stroke of the first and second box, which makes them fit for measuring the distance
    // between characters.
    ASSERT_EQ(t->outlines().size(), 6);
    for (const KEntityHandle &e : t->outlines())
        EXPECT_EQ(e->type(), KEntity::Polyline);
    EXPECT_NEAR(box(t->outlines().at(3)).left() - box(t->outlines().at(0)).left(), 6 + 0.5, 1e-9);
    // The third polyline of a box spans the whole cell, 6 wide and 2 high. The step of 6.5 checked
    // above is this width plus the spacing of 0.5.
    EXPECT_NEAR(box(t->outlines().at(2)).width(), 6, 1e-9);
    EXPECT_NEAR(box(t->outlines().at(2)).height(), 2, 1e-9);
    EXPECT_FALSE(t->isClosed());

    // SHX: a hyphen is a real glyph; Z is missing and opens the text.
    auto s = make(shx(QStringLiteral("A-Z")));
    // A and the hyphen give one group each, the missing Z gives the three polylines of a crossed
    // box: five outlines.
    ASSERT_EQ(s->outlines().size(), 2 + 3);
    EXPECT_EQ(s->outlines().at(0)->type(), KEntity::Group);
    EXPECT_EQ(s->outlines().at(1)->type(), KEntity::Group);
    // The hyphen is a single level stroke, so its box has no height. It still has to come out as a
    // glyph and not be taken for a missing one.
    EXPECT_NEAR(box(s->outlines().at(1)).height(), 0, 1e-9);
    EXPECT_FALSE(s->isClosed());
    EXPECT_TRUE(make(shx(QStringLiteral("AB")))->isClosed());

    // A font file that is not there: boxes, never a failure.
    KTextFields gone = shx(QStringLiteral("A"));
    gone.fontName = QStringLiteral("../boxes.shx");
    // Three outlines are one crossed box, the same fallback as for a missing glyph.
    EXPECT_EQ(make(gone)->outlines().size(), 3);
    KShxFontResolver::setFontFolder(QString());
}

TEST(KEntityTextLayout, ArcTextTurnsEachCharacter)
{
    writeShxFont();
    KTextFields f = shx(QStringLiteral("ABC"));
    f.isCirPath = true;
    f.arcRadian = 90;
    f.arcTextRadius = 5;
    auto t = make(f);
    ASSERT_EQ(t->outlines().size(), 3);
    // The arc angle is given in degrees despite the field's name and is divided by the number of
    // characters, not by the gaps between them: 90 / 3 = 30 per character. Clockwise turns are
    // negative, so the third character stands at -60.
    const double expected[] = {0, -30, -60};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(firstStrokeAngle(t->outlines().at(i)), expected[i], 1e-9) << i;
    // Clockwise from the top: each character right of and below the one before.
    EXPECT_GT(box(t->outlines().at(1)).center().x(), box(t->outlines().at(0)).center().x());
    EXPECT_LT(box(t->outlines().at(2)).center().y(), box(t->outlines().at(1)).center().y());
    KShxFontResolver::setFontFolder(QString());
}

TEST(KEntityTextLayout, TextOnAPath)
{
    KTextFields f = trueType(QStringLiteral("A"));
    f.isTextPath = true;
    f.alignment = 4; // forced to 0 on a path
    f.polygon = poly({{0, 0}, {100, 0}});
    f.path.firstTxtLength = 10;
    auto forward = make(f);
    ASSERT_EQ(forward->outlines().size(), 1);
    EXPECT_EQ(forward->fields().alignment, 0);
    // The centre of the character, not its left edge, is placed at the given length. The layout
    // adds 0.001 to that length, so 10 becomes 10.001.
    EXPECT_NEAR(box(forward->outlines().at(0)).center().x(), 10.001, 1e-9);
    EXPECT_NEAR(forward->minY(), 0, 1e-9); // upright on the path
    // The flag is worked out by the layout and read back from the entity's own fields: true for a
    // path running to the right, false for the reversed one below.
    EXPECT_TRUE(forward->fields().path.txtUpOrDown);

    f.polygon = poly({{100, 0}, {0, 0}});
    auto reversed = make(f);
    // The length counts from the first point of the polygon, which is now at x 100: 100 - 10.001 =
    // 89.999.
    EXPECT_NEAR(box(reversed->outlines().at(0)).center().x(), 89.999, 1e-9);
    EXPECT_NEAR(reversed->maxY(), 0, 1e-9); // turned by 180 degrees
    EXPECT_FALSE(reversed->fields().path.txtUpOrDown);

    // Longer than its path: 1.25 path lengths is a quarter of the path.
    f.polygon = poly({{0, 0}, {100, 0}});
    // The 0.001 is taken off because the layout adds it again. The sum is 125 on a path of 100,
    // and the whole lap is dropped, which leaves 25.
    f.path.firstTxtLength = 125 - 0.001;
    EXPECT_NEAR(box(make(f)->outlines().at(0)).center().x(), 25, 1e-9);

    // Going up: turned by 90 degrees.
    f.polygon = poly({{0, 0}, {0, 100}});
    f.path.firstTxtLength = 10;
    auto up = make(f);
    EXPECT_NEAR(box(up->outlines().at(0)).center().y(), 10.001, 1e-9);
    // After a quarter turn the top of the character points to negative x. Its base line lies on
    // the path at x 0, so nothing may reach beyond 0 on the right.
    EXPECT_NEAR(up->maxX(), 0, 1e-9);

    // A path without length places the characters on its point, never divides by zero.
    f.polygon = poly({{5, 7}});
    // The length of 10 set above is still in force, yet there is no path to travel along: the
    // character is centred on x 5 and stands on y 7.
    auto point = make(f);
    ASSERT_EQ(point->outlines().size(), 1);
    EXPECT_NEAR(box(point->outlines().at(0)).center().x(), 5, 1e-9);
    EXPECT_NEAR(point->minY(), 7, 1e-9);
    // Two equal points make a segment of length zero, where a division by the length would give
    // NaN or infinity and spread into the box.
    f.polygon = poly({{5, 7}, {5, 7}});
    EXPECT_TRUE(std::isfinite(make(f)->minX()));
    // Without a polygon the text is still laid out, although it is marked as text on a path.
    f.polygon.clear();
    EXPECT_EQ(make(f)->outlines().size(), 1);
}

TEST(KEntityTextLayout, RotationAboutTheCentredAnchor)
{
    KTextFields f = trueType(QStringLiteral("AB"));
    // Alignment 4 puts the anchor in the middle of the text's box in both directions, so (50, 60)
    // is the box centre and also the point the text turns about.
    f.alignment = 4;
    f.x = 50;
    f.y = 60;
    auto flat = make(f);
    EXPECT_NEAR(flat->boundingRect().center().x(), 50, 1e-9);
    EXPECT_NEAR(flat->boundingRect().center().y(), 60, 1e-9);
    f.rotateAngle = kPi / 2;
    auto turned = make(f);
    EXPECT_NEAR(turned->boundingRect().center().x(), 50, 1e-6);
    EXPECT_NEAR(turned->boundingRect().center().y(), 60, 1e-6);
    // A quarter turn swaps width and height while the centre stays. The angle field is in radians,
    // unlike the argument of rotated(), which takes degrees.
    EXPECT_NEAR(turned->boundingRect().width(), flat->boundingRect().height(), 1e-6);
    EXPECT_NEAR(turned->boundingRect().height(), flat->boundingRect().width(), 1e-6);
}

TEST(KEntityTextLayout, ChineseGlyphsHaveHoles)
{
    KTextFields f;
    f.text = QStringLiteral("回中");
    f.fontName = QStringLiteral("WenQuanYi Micro Hei");
    f.charHeightScale = 5;
    f.charWidthScale = 5;
    auto t = make(f);
    ASSERT_EQ(t->outlines().size(), 2);
    EXPECT_TRUE(t->isClosed());
    const auto *hui = static_cast<const KEntityGroup *>(t->outlines().at(0).data());
    ASSERT_GE(hui->members().size(), 4); // two rings of two contours
    int inside = 0;
    const QRectF outer = hui->boundingRect();
    for (const KEntityHandle &m : hui->members()) {
        EXPECT_TRUE(m->isClosed());
        // QRectF::contains() accepts a box equal to the outer one, so the width test is needed to
        // keep the outermost contour itself from being counted as lying inside.
        if (outer.contains(m->boundingRect()) && m->boundingRect().width() < outer.width() * 0.9)
            ++inside;
    }
    EXPECT_GE(inside, 2);
}

TEST(KEntityTextTransforms, MirrorsTurnsAndSizes)
{
    struct Case
    {
        const char *name;
        double angle;
        double sx, sy;
        bool backward, upsideDown;
        double newAngle;
    };
    // A reflected text is stored as an angle plus one flag, never as a negative size. Mirroring x
    // turns the direction a into pi - a and the text upside down: pi / 6 becomes 5 pi / 6. At
    // angle 0 the same mirror is kept as backward with the angle unchanged. Two negative factors
    // together are a half turn, so they set no flag and add pi.
    const Case cases[] = {
        {"horizontal mirror x", 0, -1, 1, true, false, 0},
        {"horizontal mirror y", 0, 1, -1, false, true, 0},
        {"vertical mirror x", kPi / 2, -1, 1, false, true, kPi / 2},
        {"oblique mirror x", kPi / 6, -1, 1, false, true, kPi * 5 / 6},
        {"both negative is a half turn", 0, -1, -1, false, false, kPi},
        {"oblique half turn", kPi / 6, -2, -2, false, false, kPi / 6 + kPi},
    };
    for (const Case &c : cases) {
        KTextFields f = trueType(QStringLiteral("AB"));
        f.rotateAngle = c.angle;
        auto t = make(f);
        // The centre (3, 4) is not the text's anchor, so the copy must move its anchor as well as
        // change its flags for the box check below to hold.
        const KEntityHandle s = t->scaled(QPointF(3, 4), c.sx, c.sy);
        const KTextFields &r = asText(s).fields();
        EXPECT_EQ(r.backward, c.backward) << c.name;
        EXPECT_EQ(r.upsideDown, c.upsideDown) << c.name;
        EXPECT_NEAR(r.rotateAngle, c.newAngle, 1e-9) << c.name;
        // The laid-out copy is the source's outline mapped by the scale.
        const QRectF src = t->boundingRect();
        // QTransform applies the last call first: move the centre to the origin, scale, move back.
        // Scaling along the axes maps a bounding box exactly onto the new bounding box, even for
        // the oblique texts, and mapRect() returns a normalised box for negative factors.
        const QRectF mapped = QTransform::fromTranslate(3, 4)
                                  .scale(c.sx, c.sy)
                                  .translate(-3, -4)
                                  .mapRect(src);
        expectRectNear(s->boundingRect(), mapped, 1e-6);
    }

    KTextFields f = trueType(QStringLiteral("AB"), 2, 3, 0.5);
    f.fontLineSpace = 1;
    // Without a turn each factor acts on its own direction. Horizontal by 2: width scale 3 to 6,
    // spacing 0.5 to 1. Vertical by 3: height scale 2 to 6, line spacing 1 to 3.
    const KTextFields r = asText(make(f)->scaled(QPointF(), 2, 3)).fields();
    EXPECT_DOUBLE_EQ(r.charWidthScale, 6);
    EXPECT_DOUBLE_EQ(r.charSpace, 1);
    EXPECT_DOUBLE_EQ(r.charHeightScale, 6);
    EXPECT_DOUBLE_EQ(r.fontLineSpace, 3);
}

TEST(KEntityTextTransforms, RotateTranslateShearAndAttributes)
{
    KTextFields f = trueType(QStringLiteral("AB"));
    f.backward = true;
    f.x = 5;
    auto t = make(f);
    t->setLayer(7);
    t->setUserValue(QStringLiteral("co"), 1.5);
    t->hatchEnableContour = false;

    // A mirrored text stays mirrored when turned; the geometry turns with it.
    const KEntityHandle r = t->rotated(QPointF(1, 2), 90);
    const KTextFields &rf = asText(r).fields();
    EXPECT_TRUE(rf.backward);
    // rotated() is given 90 degrees and the field holds radians. The anchor starts at (5, 0) and
    // travels around the centre (1, 2) with the text.
    EXPECT_NEAR(rf.rotateAngle, kPi / 2, 1e-12);
    EXPECT_NEAR(rf.x, 1 + 2, 1e-12);
    EXPECT_NEAR(rf.y, 2 + 4, 1e-12); // (4, -2) from the centre turns to (2, 4)
    // Mapping the old box gives the exact new box only because the turn is a right angle; at an
    // oblique angle the mapped box would be larger than the text.
    QTransform rot;
    rot.translate(1, 2).rotate(90).translate(-1, -2);
    expectRectNear(r->boundingRect(), rot.mapRect(t->boundingRect()), 1e-6);
    EXPECT_EQ(r->layer(), 7);
    for (const KEntityHandle &leaf : flattenEntity(r))
        EXPECT_EQ(leaf->layer(), 7);
    EXPECT_EQ(r->userValue(QStringLiteral("co")).toDouble(), 1.5);
    EXPECT_FALSE(asText(r).hatchEnableContour);

    const KEntityHandle moved = t->translated(2, 3);
    expectRectNear(moved->boundingRect(), t->boundingRect().translated(2, 3));

    VarnokTest::MessageCapture log;
    // Shear has no counterpart in the text fields. The call warns and returns an unsheared copy, a
    // new entity and not the source, so a caller can go on using the result.
    const KEntityHandle sheared = t->sheared(QPointF(), 0.5, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be sheared")));
    expectRectNear(sheared->boundingRect(), t->boundingRect());
    EXPECT_NE(sheared.data(), t.data());
}

TEST(KEntityTextTransforms, PathAndArcTexts)
{
    KTextFields p = trueType(QStringLiteral("AB"), 2, 2, 0);
    p.isTextPath = true;
    p.polygon = poly({{0, 0}, {100, 0}});
    auto path = make(p);

    const KTextFields moved = asText(path->translated(1, 2)).fields();
    // A text on a path is moved by moving its polygon, from which the characters are placed anew.
    EXPECT_EQ(moved.polygon, poly({{1, 2}, {101, 2}}));

    // Turning the path turns the characters along it; the angle stays.
    const KEntityHandle turned = path->rotated(QPointF(), 90);
    const KTextFields &tf = asText(turned).fields();
    EXPECT_NEAR(tf.polygon.at(1).x(), 0, 1e-12);
    EXPECT_NEAR(tf.polygon.at(1).y(), 100, 1e-12);
    // Adding the turn here as well would turn each character twice, once by the path and once by
    // the angle.
    EXPECT_EQ(tf.rotateAngle, 0);
    QTransform rot;
    rot.rotate(90);
    expectRectNear(turned->boundingRect(), rot.mapRect(path->boundingRect()), 1e-6);

    const KTextFields mirrored = asText(path->scaled(QPointF(), -1, 1)).fields();
    // Only the polygon is mirrored. The characters follow the new path and stay readable, so
    // neither mirror flag may be set; that differs from the plain texts tested above.
    EXPECT_EQ(mirrored.polygon, poly({{0, 0}, {-100, 0}}));
    EXPECT_FALSE(mirrored.backward);
    EXPECT_FALSE(mirrored.upsideDown);

    KTextFields a = trueType(QStringLiteral("AB"), 2, 2, 0);
    a.isCirPath = true;
    a.arcRadian = 60;
    a.arcTextRadius = 5;
    auto arc = make(a);
    // The radius follows a scale only when both factors have the same size. Factors 2 and 2 as
    // well as -2 and 2 give 5 * 2 = 10, since the sign does not count; 2 and 3 would need an
    // ellipse, and the radius stays 5.
    EXPECT_DOUBLE_EQ(asText(arc->scaled(QPointF(), 2, 2)).fields().arcTextRadius, 10);
    EXPECT_DOUBLE_EQ(asText(arc->scaled(QPointF(), -2, 2)).fields().arcTextRadius, 10);
    EXPECT_DOUBLE_EQ(asText(arc->scaled(QPointF(), 2, 3)).fields().arcTextRadius, 5);
}

TEST(KEntityTextJson, TextParamsAndJobObjects)
{
    auto t = make(trueType(QStringLiteral("AB")));
    const QJsonObject o = t->toJson();
    for (const char *key : {"text", "fontName", "alignment", "x", "y", "charHeightScale", "charWidthScale",
                            "charSpace", "fontType", "fontArrangeWay", "arcTextRadius", "arcRadian", "arcStartRadian",
                            "fontLineSpace", "isTextPath", "isCirPath", "baseLineOffset", "baselineType",
                            "firstTxtLength", "isReverse", "txtDirection", "txtUpOrDown", "rotateAngle", "backward",
                            "upsideDown", "polygon"})
        EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
    // The loop proves that the 26 names are present, the size that there is no further key. A new
    // field has to be added to the list and to this number.
    EXPECT_EQ(o.size(), 26);

    // A bad polygon element ends setTextParams: later keys stay unapplied.
    VarnokTest::MessageCapture log;
    const QJsonObject bad = QJsonDocument::fromJson(
                                R"({"text":"X","polygon":[[0,0],[1]],"upsideDown":true})")
                                .object();
    // The text is applied and the first point is kept, then the element with one number stops the
    // call before it reaches upsideDown.
    t->setTextParams(bad);
    EXPECT_EQ(t->fields().text, QStringLiteral("X"));
    EXPECT_EQ(t->fields().polygon, poly({{0, 0}}));
    EXPECT_FALSE(t->fields().upsideDown);
    EXPECT_EQ(log.count(QStringLiteral("Invalid point format in JSON array.")), 1);
    // Fields and outlines now disagree: the text is X, the outlines still show the two glyphs of
    // AB. The clone below is laid out from the fields and so has one outline.
    EXPECT_EQ(t->outlines().size(), 2); // not laid out anew
    EXPECT_EQ(asText(t->clone()).outlines().size(), 1);

    // Job objects: "charHeight" wins; absent keys take the job defaults.
    KTextFields j = KEntityText::fieldsFromJobObject(
        QJsonDocument::fromJson(R"({"charHeight":4,"charHeightScale":7})").object());
    // The order of the keys does not decide. With both present charHeight gives 4; charHeightScale
    // counts only when charHeight is absent, as the next check shows.
    EXPECT_EQ(j.charHeightScale, 4);
    EXPECT_EQ(KEntityText::fieldsFromJobObject(QJsonDocument::fromJson(R"({"charHeightScale":3})").object())
                  .charHeightScale,
              3);
    j = KEntityText::fieldsFromJobObject(QJsonObject());
    EXPECT_EQ(j.charHeightScale, 1);
    EXPECT_EQ(j.arcTextRadius, 5);
    EXPECT_EQ(j.fontLineSpace, 2);
    EXPECT_TRUE(j.path.txtUpOrDown);
    EXPECT_EQ(j.path.baselineType, 1);
    EXPECT_EQ(j.charWidthScale, 0);
    // The codec keeps the points before a bad one and reads the rest of the object.
    log.clear();
    j = KEntityText::fieldsFromJobObject(
        QJsonDocument::fromJson(R"({"polygon":[[0,0],[1],[2,2]],"upsideDown":true})").object());
    // The good point (2, 2) after the bad one is dropped too, so the kept points are an unbroken
    // start of the list. Unlike setTextParams(), this reader then goes on to upsideDown. The
    // single message shows that reading stopped at the first bad element.
    EXPECT_EQ(j.polygon, poly({{0, 0}}));
    EXPECT_TRUE(j.upsideDown);
    EXPECT_EQ(log.count(QStringLiteral("Invalid point format in JSON array.")), 1);
}

TEST(KEntityTextJson, EmptyTextAndFlatten)
{
    auto empty = make(trueType(QString()));
    EXPECT_TRUE(empty->outlines().isEmpty());
    EXPECT_TRUE(empty->flatten().isEmpty());
    EXPECT_TRUE(flattenEntity(empty).isEmpty());

    auto t = make(trueType(QStringLiteral("AB")));
    // The expected number is taken from the groups and not written down, since the contours per
    // glyph depend on the font.
    int splines = 0;
    for (const KEntityHandle &g : t->outlines())
        splines += static_cast<const KEntityGroup *>(g.data())->members().size();
    const QList<KEntityHandle> leaves = t->flatten();
    EXPECT_EQ(leaves.size(), splines);
    for (const KEntityHandle &e : leaves)
        EXPECT_EQ(e->type(), KEntity::Spline);
    EXPECT_TRUE(t->toPoints(0.01).empty());
    EXPECT_TRUE(t->params().isEmpty());
    // The query point lies well to the left, so the answer may fall exactly on the edge of the
    // box. The margin of 1e-9 absorbs rounding there.
    const QPointF near = t->nearestPoint(QPointF(-100, 0));
    EXPECT_TRUE(t->boundingRect().adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(near));
}

namespace {
// Compares edge by edge with a margin, so boxes without width or height and boxes that share an
// edge count as inside.
bool boxInside(const QRectF &outer, const QRectF &inner)
{
    // Not QRectF::contains: a level hatch line has an empty box.
    const double e = 1e-6;
    return inner.left() >= outer.left() - e && inner.right() <= outer.right() + e && inner.top() >= outer.top() - e
           && inner.bottom() <= outer.bottom() + e;
}

} // namespace

TEST(KEntityTextContours, HolesBeforeTheirOuterContour)
{
    struct Case
    {
        const char *font;
        const char *text;
        int contours; // of the one glyph
    };
    // The counts include the outer contour: B has two holes, 回 has two rings with two contours
    // each.
    for (const Case &c : {Case{"DejaVu Sans", "B", 3}, Case{"WenQuanYi Micro Hei", "回", 4}}) {
        SCOPED_TRACE(c.text);
        KTextFields f = trueType(QString::fromUtf8(c.text));
        f.fontName = QString::fromLatin1(c.font);
        const QList<KEntityHandle> list = make(f)->flatten();
        ASSERT_EQ(list.size(), c.contours);
        // The outer contour must come last, so that the holes are handled while the piece around
        // them is still in place. The loop stops before this last entry.
        const QRectF outer = list.last()->boundingRect();
        for (int i = 0; i + 1 < list.size(); ++i) {
            EXPECT_TRUE(boxInside(outer, list.at(i)->boundingRect())) << i;
            // Being inside is also true of an equal box, so the width check makes sure that no
            // second copy of the outer contour is in the list.
            EXPECT_LT(list.at(i)->boundingRect().width(), outer.width() * 0.95) << i;
        }
    }

    // Two glyphs: each glyph's set is complete before the next one starts.
    const QList<KEntityHandle> two = make(trueType(QStringLiteral("BB")))->flatten();
    // Three contours per B, with the outer ones at indices 2 and 5. Sorting all holes before all
    // outer contours would put the second glyph's holes among the first three and break the checks
    // below.
    ASSERT_EQ(two.size(), 6);
    const QRectF first = two.at(2)->boundingRect();
    const QRectF second = two.at(5)->boundingRect();
    EXPECT_LT(first.right(), second.left());
    for (int i : {0, 1})
        EXPECT_TRUE(boxInside(first, two.at(i)->boundingRect()));
    for (int i : {3, 4})
        EXPECT_TRUE(boxInside(second, two.at(i)->boundingRect()));
}

TEST(KEntityTextContours, HatchPassesAndOrder)
{
    auto t = make(trueType(QStringLiteral("B")));
    // There are eight passes, indices 0 to 7. The refused calls with 8 and -1 must leave them all
    // as they were.
    ASSERT_EQ(t->hatchParams().size(), 8);
    EXPECT_TRUE(t->hatchLines().isEmpty()); // no pass enabled
    EXPECT_FALSE(t->setHatchParam(8, twoWayPass(0.5)));
    EXPECT_FALSE(t->setHatchParam(-1, twoWayPass(0.5)));
    EXPECT_TRUE(t->hatchLines().isEmpty());

    ASSERT_TRUE(t->setHatchParam(1, twoWayPass(0.5)));
    const QList<KEntityHandle> lines = t->hatchLines();
    // One entry per enabled pass, holding all its strokes; the strokes have to be flattened out of
    // it before they can be counted.
    ASSERT_EQ(lines.size(), 1);
    const QList<KEntityHandle> strokes = flattenEntities(lines);
    ASSERT_GT(strokes.size(), 5);
    const QRectF glyph = t->boundingRect();
    for (const KEntityHandle &s : strokes)
        EXPECT_TRUE(boxInside(glyph.adjusted(-0.01, -0.01, 0.01, 0.01), s->boundingRect()));

    QList<KEntityHandle> out = t->flatten();
    // Three contours of the B plus the one hatch entry. Contours come first by default, so the
    // hatch is last; hatchContourFirst = false turns the order round, and without contours the
    // hatch alone remains.
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out.last(), lines.first());
    t->hatchContourFirst = false;
    out = t->flatten();
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out.first(), lines.first());
    t->hatchEnableContour = false;
    EXPECT_EQ(t->flatten(), lines);

    // A copy carries the passes and has its own lines.
    const KEntityHandle moved = t->translated(5, 0);
    const KEntityText &m = asText(moved);
    // Lines that were merely shared with the source would still lie at the old place; a shift by 5
    // shows that the copy's lines moved with it.
    ASSERT_EQ(m.hatchLines().size(), 1);
    EXPECT_NEAR(m.hatchLines().first()->boundingRect().left(), lines.first()->boundingRect().left() + 5, 1e-3);

    // Turning the pass off drops the lines, even after the cut path was built.
    t->cutPath();
    // A disabled pass keeps its other settings, so only the enable flag may decide that there are
    // no lines.
    KHatchParam off = twoWayPass(0.5);
    off.enable = false;
    ASSERT_TRUE(t->setHatchParam(1, off));
    EXPECT_TRUE(t->hatchLines().isEmpty());
    t->cutPath();
    // The same in the other direction: the cut path has just been built without hatch lines, and
    // enabling the pass must bring them back.
    ASSERT_TRUE(t->setHatchParam(1, twoWayPass(0.5)));
    EXPECT_EQ(t->hatchLines().size(), 1);
}

