// TEXT and MTEXT records: the text items the receiver builds (seen through
// the render hook) and the groups of outline splines it places.

#include "DxfTestSupport.h"

#include "documents/DrawingText.h"
#include "documents/EntityCodec.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntitySpline.h"
#include "entities/dxftext/KPainterPath.h"
#include "entities/dxftext/KTextBaseData.h"

#include <QTextCodec>

using namespace DxfTest;

namespace {

// Every text item rendered while alive.
class RenderedItems
{
public:
    RenderedItems()
    {
        KTextBaseData::setRenderHook([this](const KTextBaseData &item) { items.append(item); });
    }
    ~RenderedItems() { KTextBaseData::setRenderHook(nullptr); }
    QList<KTextBaseData> items;
};

QByteArray styleTable(const QByteArray &styles)
{
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n" + styles + "0\nENDTAB\n0\nENDSEC\n";
}

QByteArray style(const QByteArray &name, const QByteArray &font)
{
    return "0\nSTYLE\n2\n" + name + "\n70\n0\n40\n0\n41\n1\n50\n0\n71\n0\n42\n1\n3\n" + font + "\n4\n\n";
}

QByteArray text(const QByteArray &value, int h, int v, const QByteArray &styleName = QByteArray(),
                const QByteArray &extra = QByteArray(), double x = 10)
{
    QByteArray r = "0\nTEXT\n8\n0\n" + extra + "10\n" + QByteArray::number(x) + "\n20\n20\n40\n2.5\n1\n" + value
        + "\n11\n30\n21\n40\n";
    if (!styleName.isEmpty())
        r += "7\n" + styleName + "\n";
    return r + "72\n" + QByteArray::number(h) + "\n73\n" + QByteArray::number(v) + "\n";
}

QByteArray mtext(const QByteArray &value, int attachment, const QByteArray &styleName = QByteArray(),
                 const QByteArray &extra = QByteArray())
{
    QByteArray r = "0\nMTEXT\n8\n0\n" + extra + "10\n5\n20\n6\n40\n2\n41\n50\n71\n" + QByteArray::number(attachment)
        + "\n1\n" + value + "\n";
    if (!styleName.isEmpty())
        r += "7\n" + styleName + "\n";
    return r;
}

} // namespace

TEST(DxfText, TextAlignmentCodes)
{
    RenderedItems rendered;
    QByteArray records;
    const int groups72[] = {1, 2, 3, 4, 5, 0};
    for (int h : groups72)
        records += text("H", h, 0);
    const int groups73[] = {1, 2, 3, 0};
    for (int v : groups73)
        records += text("V", 0, v);
    readContent(entitiesSection(records));
    ASSERT_EQ(rendered.items.size(), 10);
    // Aligned (3) and fitted (5) keep their codes: they run between their two points.
    const int horizontal[] = {1, 2, 3, 1, 5, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rendered.items[i].horizontalAlignment(), horizontal[i]) << i;
        EXPECT_EQ(rendered.items[i].verticalAlignment(), 2) << i;
        EXPECT_TRUE(rendered.items[i].flags() & KTextBaseData::SingleLine);
    }
    const int vertical[] = {3, 1, 0, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rendered.items[6 + i].verticalAlignment(), vertical[i]) << i;
    // Aligned texts anchor at group 11; the left-baseline one (undefined
    // style, so font "txt") at its insertion point.
    EXPECT_EQ(rendered.items[0].alignmentPoint(), QPointF(30, 40));
    EXPECT_EQ(rendered.items[0].insertionPoint(), QPointF(10, 20));
    EXPECT_EQ(rendered.items[5].fontName(), QStringLiteral("txt"));
    EXPECT_EQ(rendered.items[5].alignmentPoint(), QPointF(10, 20));
    EXPECT_EQ(rendered.items[5].drawingDirection(), 1);
    EXPECT_EQ(rendered.items[5].lineSpacingStyle(), 2);
}

TEST(DxfText, MTextAttachmentDirectionAndSpacing)
{
    RenderedItems rendered;
    QByteArray records;
    for (int p = 1; p <= 9; ++p)
        records += mtext("M", p);
    records += mtext("D", 1, QByteArray(), "72\n3\n73\n1\n44\n1.5\n");
    records += mtext("E", 1, QByteArray(), "72\n2\n73\n2\n");
    readContent(entitiesSection(records));
    ASSERT_EQ(rendered.items.size(), 11);
    const int pairs[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {3, 0}, {3, 1}, {3, 2}};
    for (int p = 0; p < 9; ++p) {
        EXPECT_EQ(rendered.items[p].verticalAlignment(), pairs[p][0]) << p + 1;
        EXPECT_EQ(rendered.items[p].horizontalAlignment(), pairs[p][1]) << p + 1;
        EXPECT_FALSE(rendered.items[p].flags() & KTextBaseData::SingleLine);
        EXPECT_EQ(rendered.items[p].alignmentPoint(), QPointF(5, 6));
        EXPECT_EQ(rendered.items[p].insertionPoint(), QPointF(0, 0));
        EXPECT_EQ(rendered.items[p].referenceWidth(), 50);
    }
    EXPECT_EQ(rendered.items[9].drawingDirection(), 3);
    EXPECT_EQ(rendered.items[9].lineSpacingStyle(), 1);
    EXPECT_EQ(rendered.items[9].lineSpacingFactor(), 1.5);
    EXPECT_EQ(rendered.items[10].drawingDirection(), 5);
    EXPECT_EQ(rendered.items[10].lineSpacingStyle(), 2);
}

TEST(DxfText, StylesAndFonts)
{
    RenderedItems rendered;
    const QByteArray tables = styleTable(style("DJ", "DejaVuSans.TTF") + style("EMPTY", "")
                                         + style("SHAPES", "romans.shx"));
    const QByteArray records = mtext("A", 1) + mtext("B", 1, "EMPTY") + text("Hi", 0, 0, "DJ")
        + text("C", 0, 0, "SHAPES", QByteArray(), -50) + mtext("D", 1, "\\U+004D\\U+0049\\U+0053\\U+0053");
    const Reading r = readContent(tables + entitiesSection(records));
    ASSERT_EQ(rendered.items.size(), 5);
    EXPECT_EQ(rendered.items[0].fontName(), QStringLiteral("txt"));    // "Standard" not defined
    EXPECT_EQ(rendered.items[1].fontName(), QStringLiteral("SimSun")); // empty font file
    EXPECT_EQ(rendered.items[2].fontName(), QStringLiteral("DejaVuSans"));
    EXPECT_EQ(rendered.items[3].fontName(), QStringLiteral("romans"));
    EXPECT_EQ(rendered.items[4].fontName(), QStringLiteral("txt"));    // "MISS": escapes decoded

    // The DejaVu text: one group of closed splines standing on its baseline.
    KEntityHandle hi;
    for (const KEntityHandle &e : r.entities)
        if (e->type() == KEntity::Group && std::fabs(e->minX() - 10) < 1 && std::fabs(e->minY() - 20) < 1)
            hi = e;
    ASSERT_TRUE(hi);
    const QList<KEntityHandle> members = hi.staticCast<KEntityGroup>()->members();
    ASSERT_GE(members.size(), 2);
    for (const KEntityHandle &m : members) {
        EXPECT_EQ(m->type(), KEntity::Spline);
        EXPECT_TRUE(m->isClosed());
    }
    EXPECT_LT(hi->maxX(), 10 + 2 * 2.5);
    EXPECT_LT(hi->maxY(), 20 + 1.2 * 2.5);
}

TEST(DxfText, TextsDecodedJoinedAndNotCarriedOver)
{
    RenderedItems rendered;
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("中文"));
    // The chunk is cut inside a two-byte character: the decoder carries it over.
    const QByteArray split = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("一二三"));
    const QByteArray records = text(gbk, 0, 0)
        + "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n71\n1\n3\nx^ y" + split.left(3) + "\n1\n" + split.mid(3) + "\n"
        + mtext("{}", 1)                       // renders to nothing
        + mtext("Z", 1)
        + text("P", 0, 0, QByteArray(), "67\n1\n") + mtext("Q", 1, QByteArray(), "67\n1\n");
    const Reading r = readContent(entitiesSection(records), "GBK");
    ASSERT_GE(rendered.items.size(), 3);
    EXPECT_EQ(rendered.items[0].text(), QStringLiteral("中文"));
    EXPECT_EQ(rendered.items[1].text(), QStringLiteral("x^y一二三"));
    EXPECT_EQ(rendered.items.last().text(), QStringLiteral("Z"));
    for (const KTextBaseData &item : rendered.items) {
        EXPECT_NE(item.text(), QStringLiteral("P"));
        EXPECT_NE(item.text(), QStringLiteral("Q"));
    }
    // One group per text that has an outline.
    for (const KEntityHandle &e : r.entities)
        EXPECT_EQ(e->type(), KEntity::Group);
    EXPECT_EQ(r.entities.size(), 3);
}

namespace {

// The splines of the item's outline cut from its drawn paths, with the glyphs forgotten.
QList<KEntityHandle> drawnSplines(KTextBaseData &item)
{
    QList<KEntityHandle> splines;
    for (const KPainterPath &path : item.toPainterPaths(false, -1)) {
        KPainterPath plain;
        plain.setPath(path.path());
        splines += painterPathToSplines(plain);
    }
    return splines;
}

void expectSameSplines(const QList<KEntityHandle> &a, const QList<KEntityHandle> &b, const QString &what)
{
    ASSERT_EQ(a.size(), b.size()) << what.toStdString();
    for (int i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(what.toStdString() + " spline " + std::to_string(i));
        ASSERT_EQ(a[i]->type(), KEntity::Spline);
        const QList<double> pa = a[i]->params(), pb = b[i]->params();
        ASSERT_EQ(pa.size(), pb.size());
        for (int k = 0; k < pa.size(); ++k)
            ASSERT_NEAR(pa[k], pb[k], k % 3 == 0 ? 0.0 : 1e-9) << k;
        // A curve's extreme is found by a root that moves by some 1e-9 with
        // the rounding of its control points far from the origin.
        EXPECT_NEAR(a[i]->minX(), b[i]->minX(), 1e-7);
        EXPECT_NEAR(a[i]->minY(), b[i]->minY(), 1e-7);
        EXPECT_NEAR(a[i]->maxX(), b[i]->maxX(), 1e-7);
        EXPECT_NEAR(a[i]->maxY(), b[i]->maxY(), 1e-7);
        EXPECT_EQ(a[i]->isClosed(), b[i]->isClosed());
        EXPECT_EQ(a[i]->isClockwise(), b[i]->isClockwise());
    }
}

} // namespace

TEST(DxfText, SplinesOfSharedGlyphsAreTheDrawnOutline)
{
    // Texts of one glyph set at many places, heights, turns and fits, and
    // MTEXT with wrapped lines and stacked parts: the splines that share the
    // cached glyphs are those cut from the drawn outline. Every text is made
    // twice, the second time from the cached run.
    DrawingTextStyles styles;
    styles.insert(QStringLiteral("Serif"), {QStringLiteral("DejaVu Serif.ttf"), true, false});
    QList<KTextBaseData> items;
    int n = 0;
    for (const char *value : {"T0", "T999", "AVATAR g%%d", "中文 abc", "x"}) {
        for (double angle : {0.0, 0.7, -2.5}) {
            DrawingTextRecord r;
            r.x = 1234.5678 + 17 * n;
            r.y = -876.54321 + 3 * n;
            r.alignX = r.x + 40;
            r.alignY = r.y + 5;
            r.height = n % 2 ? 2.5 : 0.37;
            r.angle = angle;
            r.hJustification = n % 6;
            r.vJustification = n % 4;
            r.text = QString::fromUtf8(value);
            r.style = n % 3 ? QString() : QStringLiteral("Serif");
            items << singleLineTextItem(r, styles);
            ++n;
        }
    }
    DrawingMTextRecord m;
    m.x = 500.25;
    m.y = 700.125;
    m.height = 3;
    m.width = 20;
    m.angle = 0.3;
    m.attachmentPoint = 5;
    m.text = QStringLiteral("{\\fDejaVu Sans|b1;bold} words wrap here\\Pnext \\S1/2; line");
    items << multiLineTextItem(m, styles);
    int shared = 0;
    for (int round = 0; round < 2; ++round) {
        for (KTextBaseData item : items) {
            const KEntityHandle group = textOutlineGroup(item);
            ASSERT_TRUE(group) << item.text().toStdString();
            const QList<KEntityHandle> splines = static_cast<const KEntityGroup &>(*group).members();
            for (const KEntityHandle &s : splines)
                shared += static_cast<const KEntitySpline &>(*s).isPlacedByOffset();
            expectSameSplines(splines, drawnSplines(item), item.text());
            // Moved, turned, reversed, copied and written to a job file, a
            // shared spline is the one of the drawn outline.
            const KEntityHandle a = splines.first(), b = drawnSplines(item).first();
            expectSameSplines({a->clone(), a->translated(3.5, -2), a->rotated(QPointF(1, 2), 33), a->reversed(),
                               a->scaled(QPointF(0, 0), 2, -1), entityFromJson(entityToJson(a))},
                              {b->clone(), b->translated(3.5, -2), b->rotated(QPointF(1, 2), 33), b->reversed(),
                               b->scaled(QPointF(0, 0), 2, -1), entityFromJson(entityToJson(b))},
                              item.text() + QStringLiteral(" edited"));
            const std::vector<QPointF> pa = a->toPoints(0.01), pb = b->toPoints(0.01);
            ASSERT_EQ(pa.size(), pb.size());
            for (size_t k = 0; k < pa.size(); ++k)
                EXPECT_NEAR(QLineF(pa[k], pb[k]).length(), 0, 1e-9);
            const QPointF probe(a->maxX() + 1, a->minY() - 1);
            EXPECT_NEAR(QLineF(a->nearestPoint(probe), b->nearestPoint(probe)).length(), 0, 1e-9);
        }
    }
    // Glyphs placed by an offset: the plain single-font runs share.
    EXPECT_GT(shared, 100);
}
