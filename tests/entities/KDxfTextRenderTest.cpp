// DXF text block outlines and line layout, and the item's render cache.
#include "VarnokTest.h"
#include "entities/dxftext/KDxfTextRender.h"
#include "entities/dxftext/KTextBaseData.h"
#include "entities/dxftext/KTextUtils.h"

#include <QAtomicInt>
#include <QFontInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Renders DXF text items to outline paths and checks where the ink falls, how lines break and when
// a result is reused. Small builders make multi-line and single-line items, the output is cut into
// lines at the line-end items, and expected positions come from the font's own metrics times the
// text height, so no glyph sizes are written down. Coordinates run y-up, which makes a QRectF's
// top() the lowest ink and bottom() the highest. The later tests compare renders with each other:
// cached with fresh, threaded with serial, glyph cache with drawn layout.
const QString kFont = QStringLiteral("DejaVu Sans");

// Builds a multi-line item; the last constructor argument, false, is what sets it apart from the
// single-line items of text(). Width 0 means no wrapping. As used below, valign 0 is top, 2
// baseline and 3 bottom, and halign 0, 1 and 2 are left, centre and right. Rotation is in radians.
KTextBaseData mtext(const QString &text, double height = 10, int valign = 0, int halign = 0, double width = 0,
                    double rotation = 0, const QPointF &anchor = QPointF())
{
    return KTextBaseData(QPointF(), anchor, height, width, valign, halign, 1, 1, 1.0, text, kFont, false, false,
                         rotation, false);
}

// Builds a single-line item at the origin, with neither wrap width nor rotation. Its empty-text,
// alignment and markup rules differ from mtext(): toggles are written %%u here, not \L.
KTextBaseData text(const QString &t, double height, int valign, int halign)
{
    return KTextBaseData(QPointF(), QPointF(), height, 0, valign, halign, 1, 2, 1.0, t, kFont, false, false, 0,
                         true);
}

// One line of output as lines() cuts it: the outline items in drawing order and the item that
// closed them. An empty or all-space line has no items, so its ink() is a null rectangle and says
// nothing about where the line lies.
struct Line
{
    QList<KPainterPath> items; // outline items
    KPainterPath end;          // the line-end item
    QRectF ink() const
    {
        QRectF r;
        // The flag is false for the first item alone, when r holds no box yet; otherwise the
        // default rectangle at the origin could be taken for ink.
        for (int i = 0; i < items.size(); ++i)
            r = unitedRect(r, i > 0, items[i].boundingRect());
        return r;
    }
};

// Cuts the output into lines, checking that each line ends with exactly one
// line-end item carrying minus the outline items' line height.
QList<Line> lines(const QList<KPainterPath> &paths)
{
    QList<Line> out;
    Line cur;
    for (const KPainterPath &p : paths) {
        // A line with no ink has height 0, so its line end carries -0.0, which is not below zero.
        // Only signbit tells it from +0.0, and an item with +0.0 goes to the else branch and fails
        // there.
        if (p.lineHeight() < 0 || (p.lineHeight() == 0 && std::signbit(p.lineHeight()) && p.isEmpty())) {
            EXPECT_TRUE(p.isEmpty());
            // The line end carries the height negated: outline items of height 10 must be closed
            // by -10.
            for (const KPainterPath &item : cur.items)
                EXPECT_DOUBLE_EQ(item.lineHeight(), -p.lineHeight());
            cur.end = p;
            out.append(cur);
            cur = Line();
        } else {
            EXPECT_GT(p.lineHeight(), 0);
            cur.items.append(p);
        }
    }
    // Items still waiting here would otherwise vanish from the result unnoticed, since a line is
    // stored only when its end item arrives.
    EXPECT_TRUE(cur.items.isEmpty()) << "outline items after the last line end";
    return out;
}

// Sizes where a capital is 1 high, so a test multiplies by the text height to get drawing units.
// Descent is negative, hence ascent - descent for the full height of a line.
struct Metrics
{
    double advance, ascent, descent;
};

// Cap-unit metrics of one run in the test font.
Metrics metrics(const QString &run, bool bold = false)
{
    // Measures through the renderer's own block call instead of QFontMetrics, so the expected
    // values share its scaling. The style stack is cleared and given one base style, because the
    // run takes its font from there.
    KTextBaseData item = mtext(QString());
    KDxfTextRender r(item, false);
    r.style().clear();
    r.style().pushBase(QTextCharFormat(), 1.0, kFont, bold, false);
    Metrics m{};
    double a2 = 0, tallest = 0;
    r.getPainterPathsForBlock(run, {}, m.advance, a2, m.ascent, m.descent, tallest);
    return m;
}

} // namespace

// Calls the block step directly, before any scaling or alignment. The base height is 3, yet the
// "A" must come out from 0 to 1: the height is reported through tallest and does not scale the
// outline.
TEST(KDxfTextBlock, RunOutlinesInCapUnits)
{
    KTextBaseData item = mtext(QString());
    KDxfTextRender r(item, false);
    r.style().clear();
    r.style().pushBase(QTextCharFormat(), 3.0, kFont, false, false);
    // The range carries no properties, so the 3.0 expected in tallest can come only from the base
    // style. Tallest starts at 1 to show that the larger height replaces it.
    QTextLayout::FormatRange range{0, 1, QTextCharFormat()};

    double a = 0, a2 = 0, asc = 0, desc = 0, tallest = 1;
    QList<KPainterPath> items = r.getPainterPathsForBlock(QStringLiteral("A"), {range}, a, a2, asc, desc, tallest);
    ASSERT_EQ(items.size(), 1);
    const QRectF box = items.first().boundingRect();
    EXPECT_NEAR(box.top(), 0, 0.02);
    EXPECT_NEAR(box.bottom(), 1, 0.02);
    EXPECT_NEAR(box.left(), 0, 0.05);
    EXPECT_GT(a, box.right() * 0.9);
    EXPECT_EQ(a, a2);
    // The run is just "A", which reaches 1 and has no descender, so ascent above 1 and descent
    // below 0 are not the run's own ink. This is why an empty run still has an ascent further
    // down.
    EXPECT_GT(asc, 1);
    EXPECT_LT(desc, -0.1); // "g" reaches below the baseline
    EXPECT_EQ(tallest, 3.0);

    // An empty run returns one empty item and no advance, while a run of spaces returns no item
    // but does move the pen. Both calls pass no format ranges and leave tallest as the caller set
    // it: 7 stays 7, and 0 stays 0.
    tallest = 7;
    items = r.getPainterPathsForBlock(QString(), {}, a, a2, asc, desc, tallest);
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items.first().isEmpty());
    EXPECT_EQ(a, 0);
    EXPECT_GT(asc, 1);
    EXPECT_EQ(tallest, 7);

    tallest = 0;
    items = r.getPainterPathsForBlock(QStringLiteral("   "), {}, a, a2, asc, desc, tallest);
    EXPECT_TRUE(items.isEmpty());
    EXPECT_GT(a, 0);
    EXPECT_EQ(tallest, 0);

    // Bold selects weight 75, italic the italic style; underline adds its own items.
    r.style().setBold(true);
    // QFontInfo reports the font that was really matched, so this also needs an italic face to be
    // available, not just an italic request.
    r.style().setItalic(true);
    EXPECT_EQ(r.runFont().weight(), 75);
    EXPECT_EQ(QFontInfo(r.runFont()).style(), QFont::StyleItalic);
    r.style().setBold(false);
    EXPECT_EQ(r.runFont().weight(), 50);
    r.style().setItalic(false);
    const int plain = r.getPainterPathsForBlock(QStringLiteral("ab"), {}, a, a2, asc, desc, tallest).size();
    r.style().setUnderline(true);
    const QList<KPainterPath> under = r.getPainterPathsForBlock(QStringLiteral("ab"), {}, a, a2, asc, desc, tallest);
    EXPECT_GT(under.size(), plain);
    QRectF all;
    for (int i = 0; i < under.size(); ++i)
        all = unitedRect(all, i > 0, under[i].boundingRect());
    EXPECT_LT(all.top(), -0.01); // the underline lies below the baseline
}

// Checks the distance between lines against the metrics. At height 10 the first "A" spans -10 to
// 0, and the cap top of the second should lie at ink top -10 - step for its foot, with step = 10 x
// (ascent - descent).
TEST(KDxfTextLayout, BaselinesOfStackedLines)
{
    const Metrics m = metrics(QStringLiteral("A"));
    KTextBaseData item = mtext(QStringLiteral("A\\PA"));
    const QList<Line> ls = lines(item.toPainterPaths(false, -1));
    ASSERT_EQ(ls.size(), 2);
    // Top alignment: the first line's cap top on the anchor, its baseline 10 below.
    EXPECT_NEAR(ls[0].ink().bottom(), 0, 0.2);
    EXPECT_NEAR(ls[0].ink().top(), -10, 0.2);
    // The next baseline lies (|descent| + ascent) x line spacing below.
    const double step = (-m.descent * 10 + m.ascent * 10) * 1.0;
    EXPECT_NEAR(ls[1].ink().top(), -10 - step, 0.2);
    EXPECT_NEAR(ls[0].ink().left(), 0, 0.05);

    KTextBaseData ab = mtext(QStringLiteral("ab\\Pcd"));
    const QList<Line> abLines = lines(ab.toPainterPaths(false, -1));
    ASSERT_EQ(abLines.size(), 2);
    // The "b" rises above capital height, yet its top is on the anchor to 1e-9: for this text the
    // ink itself is aligned, at the top and at the left.
    EXPECT_NEAR(abLines[0].ink().bottom(), 0, 1e-9);
    EXPECT_NEAR(abLines[0].ink().left(), 0, 1e-9);
    EXPECT_LT(abLines[1].ink().bottom(), abLines[0].ink().top());

    // Spacing factor 2 doubles the distance.
    KTextBaseData wide(QPointF(), QPointF(), 10, 0, 0, 0, 1, 1, 2.0, QStringLiteral("A\\PA"), kFont, false, false, 0,
                       false);
    const QList<Line> wl = lines(wide.toPainterPaths(false, -1));
    ASSERT_EQ(wl.size(), 2);
    EXPECT_NEAR(wl[1].ink().top(), -10 - 2 * step, 0.2);
}

TEST(KDxfTextLayout, WordWrapAndEmptyLines)
{
    const Metrics aaa = metrics(QStringLiteral("aaa"));
    const Metrics space = metrics(QStringLiteral(" "));
    // Wide enough for one word but not for two: 0.8 x (2 words + space) is at least 1.6 words. The
    // assertion below keeps a margin over a single "aaa", so the break can fall only at the space.
    const double width = 10 * (2 * aaa.advance + space.advance) * 0.8;
    ASSERT_GT(width, 10 * aaa.advance * 1.2);
    KTextBaseData item = mtext(QStringLiteral("aaa bbb"), 10, 0, 0, width);
    const QList<Line> ls = lines(item.toPainterPaths(false, -1));
    ASSERT_EQ(ls.size(), 2);
    EXPECT_EQ(ls[0].items.size(), 1);
    // The space at the break must not open the second line; if it did, the ink would start about
    // one space advance to the right.
    EXPECT_NEAR(ls[1].ink().left(), 0, 1e-9);
    EXPECT_LT(ls[0].ink().right(), 10 * aaa.advance + 0.01);
    EXPECT_LT(ls[1].ink().top(), ls[0].ink().top());

    // Without wrapping everything stays on one line.
    KTextBaseData one = mtext(QStringLiteral("aaa bbb"), 10, 0, 0, 0);
    EXPECT_EQ(lines(one.toPainterPaths(false, -1)).size(), 1);

    // A word wider than the width, with no space before it, overflows its line.
    KTextBaseData longWord = mtext(QStringLiteral("aaaaaaaaaa"), 10, 0, 0, 5);
    EXPECT_EQ(lines(longWord.toPainterPaths(false, -1)).size(), 1);

    // a\P\Pb: three lines, the middle one as high as a line of "A" and empty.
    const Metrics a = metrics(QStringLiteral("A"));
    KTextBaseData gaps = mtext(QStringLiteral("A\\P\\PA"));
    const QList<Line> gl = lines(gaps.toPainterPaths(false, -1));
    ASSERT_EQ(gl.size(), 3);
    EXPECT_TRUE(gl[1].items.isEmpty());
    EXPECT_EQ(gl[1].end.lineHeight(), 0.0);
    // The comparison above holds for both zeros, so the sign needs a check of its own.
    EXPECT_TRUE(std::signbit(gl[1].end.lineHeight()));
    const double step = 10 * (a.ascent - a.descent);
    EXPECT_NEAR(gl[2].ink().top(), gl[0].ink().top() - 2 * step, 0.2);

    // An all-space line ends with -0 as well.
    KTextBaseData spaces = mtext(QStringLiteral("   "));
    const QList<Line> sl = lines(spaces.toPainterPaths(false, -1));
    ASSERT_EQ(sl.size(), 1);
    EXPECT_TRUE(sl[0].items.isEmpty());
    EXPECT_TRUE(std::signbit(sl[0].end.lineHeight()));

    // Empty MTEXT: exactly one line-end item; empty TEXT: nothing.
    KTextBaseData empty = mtext(QString(""));
    // Counted on the raw output, because empty MTEXT still makes one line while empty TEXT makes
    // none.
    EXPECT_EQ(empty.toPainterPaths(false, -1).size(), 1);
    KTextBaseData emptyText = text(QString(""), 10, 0, 0);
    EXPECT_TRUE(emptyText.toPainterPaths(false, -1).isEmpty());
}

// Bottom alignment has two cases. A last line without ink is placed by its baseline, which puts
// the "A" one full step, 10 x (ascent - descent), above the anchor; a last line with ink is placed
// by its lowest point, here the foot of the "g".
TEST(KDxfTextLayout, TrailingBreakWithBottomAlignment)
{
    const Metrics a = metrics(QStringLiteral("A"));
    KTextBaseData item = mtext(QStringLiteral("A\\P"), 10, 3);
    const QList<Line> ls = lines(item.toPainterPaths(false, -1));
    ASSERT_EQ(ls.size(), 2);
    EXPECT_TRUE(ls[1].items.isEmpty());
    // The empty last line's baseline is on the anchor.
    EXPECT_NEAR(ls[0].ink().top(), 10 * (a.ascent - a.descent), 0.2);

    KTextBaseData plain = mtext(QStringLiteral("Ag"), 10, 3);
    const QList<Line> pl = lines(plain.toPainterPaths(false, -1));
    ASSERT_EQ(pl.size(), 1);
    EXPECT_NEAR(pl[0].ink().top(), 0, 1e-9); // the lowest ink on the anchor
}

TEST(KDxfTextLayout, HorizontalAlignment)
{
    // The two lines differ in width, so both can meet the anchor only if each line is aligned on
    // its own and not the block as a whole.
    KTextBaseData right = mtext(QStringLiteral("ab\\Pabcd"), 10, 0, 2, 0, 0, QPointF(100, 50));
    for (const Line &l : lines(right.toPainterPaths(false, -1)))
        EXPECT_NEAR(l.ink().right(), 100, 1e-9);
    KTextBaseData centre = mtext(QStringLiteral("ab\\Pabcd"), 10, 0, 1, 0, 0, QPointF(100, 50));
    for (const Line &l : lines(centre.toPainterPaths(false, -1)))
        EXPECT_NEAR((l.ink().left() + l.ink().right()) / 2, 100, 1e-9);

    // Lines that start or end with a space are aligned by the pen, not the ink.
    const Metrics space = metrics(QStringLiteral(" "));
    const Metrics ab = metrics(QStringLiteral("ab"));
    KTextBaseData lead = mtext(QStringLiteral(" ab"), 10, 0, 0);
    const QList<Line> ll = lines(lead.toPainterPaths(false, -1));
    ASSERT_EQ(ll.size(), 1);
    EXPECT_GT(ll[0].ink().left(), 10 * space.advance * 0.9);
    // Right-aligned at 0, the pen ends on the anchor after the trailing space, so the ink stops
    // about one space advance short of it. The tolerance of 1.0 on the left edge leaves room for
    // the side bearing of the "a".
    KTextBaseData trail = mtext(QStringLiteral("ab "), 10, 0, 2);
    const QList<Line> tl = lines(trail.toPainterPaths(false, -1));
    ASSERT_EQ(tl.size(), 1);
    EXPECT_LT(tl[0].ink().right(), -10 * space.advance * 0.9);
    EXPECT_NEAR(tl[0].ink().left() - (-10 * (ab.advance + space.advance)), 0, 1.0);
}

TEST(KDxfTextLayout, StackedPartsAndRotation)
{
    // At height 10 each part of the stack is 4 high: the lower one fills 0 to 4 and the upper one
    // 6 to 10, leaving a gap of 2. The upper part is the first item.
    KTextBaseData item = mtext(QStringLiteral("\\S1^2;"), 10, 2);
    const QList<Line> ls = lines(item.toPainterPaths(false, -1));
    ASSERT_EQ(ls.size(), 1);
    ASSERT_EQ(ls[0].items.size(), 2);
    const QRectF upper = ls[0].items[0].boundingRect();
    const QRectF lower = ls[0].items[1].boundingRect();
    // Baseline alignment without an empty last line: the block's lowest point on the anchor.
    EXPECT_NEAR(lower.top(), 0, 0.1);
    EXPECT_NEAR(lower.bottom(), 4, 0.15);
    EXPECT_NEAR(upper.top(), 6, 0.15);
    EXPECT_NEAR(upper.bottom(), 10, 0.15);
    EXPECT_NEAR(upper.left(), lower.left(), 0.6);

    // The pen advances by 0.4 x h x the larger advance.
    const Metrics one = metrics(QStringLiteral("1"));
    KTextBaseData after = mtext(QStringLiteral("\\S1^2;x"), 10, 2);
    const QList<Line> al = lines(after.toPainterPaths(false, -1));
    ASSERT_EQ(al[0].items.size(), 3);
    EXPECT_NEAR(al[0].items[2].boundingRect().left(), 0.4 * 10 * one.advance, 1.0);

    // Rotation by pi/2 turns the block counter-clockwise about the anchor.
    KTextBaseData flat = mtext(QStringLiteral("AB"), 10, 3, 0, 0, 0, QPointF(5, 5));
    KTextBaseData turned = mtext(QStringLiteral("AB"), 10, 3, 0, 0, M_PI / 2, QPointF(5, 5));
    const QRectF f = lines(flat.toPainterPaths(false, -1))[0].ink();
    const QRectF t = lines(turned.toPainterPaths(false, -1))[0].ink();
    // A quarter turn takes an offset (x, y) from the anchor to (-y, x). With the anchor at (5, 5),
    // the point (8, 15) has offset (3, 10) and lands on (-5, 8). The highest ink therefore becomes
    // the left edge, and the left edge becomes the lowest.
    EXPECT_NEAR(t.left(), 5 - (f.bottom() - 5), 1e-6);
    EXPECT_NEAR(t.right(), 5 - (f.top() - 5), 1e-6);
    EXPECT_NEAR(t.top(), 5 + (f.left() - 5), 1e-6);
    EXPECT_NEAR(t.bottom(), 5 + (f.right() - 5), 1e-6);
}

TEST(KDxfTextLayout, SingleLineTextAlignment)
{
    KTextBaseData top = text(QStringLiteral("Ag"), 10, 0, 0);
    const QList<Line> tl = lines(top.toPainterPaths(false, -1));
    ASSERT_EQ(tl.size(), 1);
    EXPECT_NEAR(tl[0].ink().bottom(), 0, 0.2); // top of the capital on the anchor
    EXPECT_NEAR(tl[0].ink().left(), 0, 1e-9);
    // The line-end item of TEXT has an empty path but must still carry a pen that draws.
    EXPECT_GT(tl[0].end.pen().style(), Qt::NoPen);

    KTextBaseData bottom = text(QStringLiteral("Ag"), 10, 3, 0);
    const QList<Line> bl = lines(bottom.toPainterPaths(false, -1));
    EXPECT_NEAR(bl[0].ink().top(), 0, 0.2); // bottom of "g" on the anchor

    KTextBaseData right = text(QStringLiteral("Ag"), 10, 2, 2);
    EXPECT_NEAR(lines(right.toPainterPaths(false, -1))[0].ink().right(), 0, 1e-9);

    // Underline toggles add the underline's outline.
    KTextBaseData under = text(QStringLiteral("%%uAg%%u"), 10, 2, 0);
    KTextBaseData plain = text(QStringLiteral("Ag"), 10, 2, 0);
    EXPECT_GT(under.toPainterPaths(false, -1).size(), plain.toPainterPaths(false, -1).size());
}

// Counts real renders through the class-wide hook. A repeated call with the same flag is served
// from the item's cache; a changed flag or text renders again, and a copy takes the cache with it.
TEST(KTextBaseDataRender, CachesUntilFlagOrTextChanges)
{
    QAtomicInt renders;
    KTextBaseData::setRenderHook([&](const KTextBaseData &) { renders.ref(); });
    KTextBaseData item = mtext(QStringLiteral("ab"));
    const QList<KPainterPath> first = item.toPainterPaths(false, -1);
    item.toPainterPaths(false, -1);
    EXPECT_EQ(renders.loadAcquire(), 1);
    EXPECT_FALSE(item.isDirty());
    item.toPainterPaths(true, -1);
    EXPECT_EQ(renders.loadAcquire(), 2);
    EXPECT_TRUE(item.renderedFlag());
    item.toPainterPaths(true, -1);
    EXPECT_EQ(renders.loadAcquire(), 2);
    item.setText(QStringLiteral("abc"));
    const QList<KPainterPath> third = item.toPainterPaths(true, -1);
    EXPECT_EQ(renders.loadAcquire(), 3);
    EXPECT_GT(lines(third)[0].ink().width(), lines(first)[0].ink().width());
    KTextBaseData copy(item);
    copy.toPainterPaths(true, -1);
    EXPECT_EQ(renders.loadAcquire(), 3); // the copy keeps the cache
    // The hook refers to the local counter and is shared by all items, so it has to be removed
    // before the counter goes out of scope.
    KTextBaseData::setRenderHook(nullptr);
}

TEST(KTextBaseDataRender, ConcurrentRendersMatchSerial)
{
    const QList<KTextBaseData> items = {
        mtext(QStringLiteral("{\\H2;ab}cd\\P\\fDejaVu Serif|b1;xy")),
        mtext(QStringLiteral("aaa bbb ccc ddd"), 5, 1, 1, 30),
        mtext(QStringLiteral("\\S1^2;\\L under\\l"), 3, 3, 2, 0, 0.3, QPointF(4, 5)),
        text(QStringLiteral("%%d %%uline"), 7, 1, 1),
    };
    auto render = [&items]() {
        QList<QList<KPainterPath>> out;
        // The loop copies each item on purpose. The originals are never rendered, so a copy starts
        // without a stored result and toPainterPaths() does the work again, and no two threads use
        // the same item.
        for (KTextBaseData item : items)
            out.append(item.toPainterPaths(false, -1));
        return out;
    };
    const QList<QList<KPainterPath>> serial = render();
    // Sized before the threads start: each thread writes only its own slot, and the vector never
    // grows while they run.
    QVector<QList<QList<KPainterPath>>> results(4);
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference, so these locals must outlive the threads.
        threads.append(QThread::create([&, t]() {
            for (int k = 0; k < 3; ++k)
                results[t] = render();
        }));
        threads.last()->start();
    }
    for (QThread *t : threads) {
        ASSERT_TRUE(t->wait(60000));
        delete t;
    }
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(results[t].size(), serial.size());
        for (int i = 0; i < serial.size(); ++i) {
            ASSERT_EQ(results[t][i].size(), serial[i].size()) << t << " " << i;
            for (int k = 0; k < serial[i].size(); ++k) {
                EXPECT_EQ(results[t][i][k].path(), serial[i][k].path());
                EXPECT_EQ(results[t][i][k].lineHeight(), serial[i][k].lineHeight());
            }
        }
    }
}

// Malformed and hostile MTEXT ends in finite time without crashing, wrapped
// or not; every line still ends with its line-end item.
TEST(KDxfTextLayout, MalformedTextStaysSafe)
{
    // Covers unbalanced braces (200 opened, 300 closed), broken stacks, huge, zero and missing
    // heights, incomplete font and paragraph codes, lone surrogates and an oversized colour
    // number.
    const QStringList texts = {
        QString(200, QLatin1Char('{')) + QStringLiteral("x") + QString(300, QLatin1Char('}')) + QStringLiteral("y"),
        QStringLiteral("\\S^^^;\\S;\\S^;\\Sa^b"),
        QStringLiteral("\\H1e308;big \\H99999x;\\H99999x;bigger \\H0;zero \\H;none"),
        QStringLiteral("\\f|b1|i1|c1|p1;\\f;\\F;\\fA|bx;"),
        QStringLiteral("\\p\\p\\P\\pxi;\\pi-;\\pxi-3,l3,t3 \\U+D800\\U+DFFFz \\C;\\c99999999999;"),
        QStringLiteral("a b c d e f g h i j k l m n o p q r s t u v w x y z"),
        QStringLiteral("%%%%%%%%u%%d\\\\\\{\\}\\~\\~ \\L\\l\\O\\o\\K\\k\\X"),
    };
    for (const QString &t : texts) {
        // 0 turns wrapping off, 0.001 is narrower than any letter, so no word fits, and 5 is half
        // the text height.
        for (double width : {0.0, 0.001, 5.0}) {
            KTextBaseData item = mtext(t, 10, 1, 1, width, 0.2);
            const QList<KPainterPath> paths = item.toPainterPaths(false, -1);
            ASSERT_FALSE(paths.isEmpty()) << t.toStdString();
            EXPECT_LE(paths.last().lineHeight(), 0.0);
            EXPECT_TRUE(paths.last().isEmpty());
        }
        // For TEXT nothing is asserted about the output, since only reaching the end matters here.
        KTextBaseData single = text(t, 10, 1, 1);
        single.toPainterPaths(false, -1);
    }
}

TEST(KDxfTextBlock, CachedGlyphOutlinesEqualTheDrawnOnes)
{
    // Fonts, styles and scripts (kerning pairs, CJK, combining marks): the
    // glyphs taken from the cache give the outline that drawing the layout
    // gives. Run twice, so the second round meets a filled cache.
    int compared = 0;
    for (int round = 0; round < 2; ++round)
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "SimSun", "txt"}) {
        for (const bool bold : {false, true}) {
            for (const char *text : {"AVATAR To WAVE", "T123 g", "中文字体 abc", "e\u0301a\u0308", "  x  "}) {
                QFont font(QString::fromLatin1(family));
                font.setPointSizeF(100);
                font.setWeight(bold ? 75 : 50);
                QTextLayout::FormatRange range;
                range.start = 0;
                // The length is taken after decoding, in UTF-16 units, so the format covers the
                // whole text. Its black foreground is what the brush check on the cached items
                // looks for.
                range.length = QString::fromUtf8(text).size();
                range.format.setForeground(QBrush(Qt::black, Qt::SolidPattern));
                QTextLayout layout(QString::fromUtf8(text), font);
                layout.setFormats({range});
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                ASSERT_TRUE(KDxfTextRender::isPlainLayout(layout));
                const QList<QGlyphRun> runs = layout.glyphRuns();
                // Text that needs a fallback font splits into several glyph runs; only single-run
                // layouts are compared.
                if (runs.size() != 1)
                    continue; // drawn
                const QList<KPainterPath> cached = KDxfTextRender::layoutOutline(layout, runs);
                const QList<KPainterPath> drawn = KDxfTextRender::drawnOutline(layout);
                // The two ways may cut the outline into items differently, so each result is
                // joined into one path and compared element by element. The counts must agree
                // first, or the index could run past the end of the second path.
                QPainterPath a, b;
                for (const KPainterPath &p : cached)
                    a.addPath(p.path());
                for (const KPainterPath &p : drawn)
                    b.addPath(p.path());
                ASSERT_EQ(a.elementCount(), b.elementCount()) << family << " " << text;
                for (int i = 0; i < a.elementCount(); ++i) {
                    ASSERT_EQ(a.elementAt(i).type, b.elementAt(i).type) << family << " " << text << " " << i;
                    ASSERT_NEAR(a.elementAt(i).x, b.elementAt(i).x, 1e-9) << family << " " << text << " " << i;
                    ASSERT_NEAR(a.elementAt(i).y, b.elementAt(i).y, 1e-9) << family << " " << text << " " << i;
                }
                for (const KPainterPath &p : cached)
                    EXPECT_EQ(p.brush().color(), QColor(Qt::black));
                ++compared;
            }
        }
    }
    // There are 2 x 4 x 2 x 5 = 80 combinations, and at least half must have been compared, or the
    // test could pass by skipping them.
    EXPECT_GE(compared, 40);
    // An underline is drawn, not cached.
    QFont underlined(QStringLiteral("DejaVu Sans"));
    underlined.setUnderline(true);
    QTextLayout layout(QStringLiteral("u"), underlined);
    EXPECT_FALSE(KDxfTextRender::isPlainLayout(layout));
}

TEST(KDxfTextBlock, RepeatedRunsGiveTheFirstLayout)
{
    // Runs are laid out once per text, font and formats: a text met again,
    // plain, underlined, coloured or bold, at another height or turn, is the
    // outline its first layout gave, scaled. The texts are new to the process.
    const QList<QString> texts = {QStringLiteral("Rq7 first g"), QStringLiteral("%%uRq7%%u under"),
                                  QStringLiteral("{\\C1;Rq7} red \\S3/4;"), QStringLiteral("{\\fDejaVu Serif|b1;Rq7}")};
    for (const QString &t : texts) {
        const bool single = t.startsWith(QLatin1String("%%"));
        // Three separate items, so the warm one cannot use the cold one's stored result and must
        // go through the shared run layouts. The cold item has to render first. The half-height
        // item shows that a reused layout is scaled: each box is half as wide and high.
        KTextBaseData cold = single ? text(t, 10, 0, 0) : mtext(t, 10);
        KTextBaseData warm = single ? text(t, 10, 0, 0) : mtext(t, 10);
        KTextBaseData half = single ? text(t, 5, 0, 0) : mtext(t, 5);
        const QList<KPainterPath> a = cold.toPainterPaths(false, -1);
        const QList<KPainterPath> b = warm.toPainterPaths(false, -1);
        const QList<KPainterPath> c = half.toPainterPaths(false, -1);
        ASSERT_EQ(a.size(), b.size()) << t.toStdString();
        ASSERT_EQ(a.size(), c.size()) << t.toStdString();
        for (int i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].path(), b[i].path()) << t.toStdString() << " " << i;
            EXPECT_EQ(a[i].lineHeight(), b[i].lineHeight());
            EXPECT_EQ(a[i].brush(), b[i].brush());
            const QRectF ra = a[i].boundingRect(), rc = c[i].boundingRect();
            EXPECT_NEAR(rc.width(), ra.width() / 2, 1e-9) << t.toStdString() << " " << i;
            EXPECT_NEAR(rc.height(), ra.height() / 2, 1e-9) << t.toStdString() << " " << i;
        }
    }
    // The same run underlined or bold is its own.
    auto ink = [](const QString &t) {
        // Returns the united ink box and the number of path elements. The element count also
        // serves as the flag for whether r holds a box yet.
        KTextBaseData item = mtext(t);
        QRectF r;
        int elements = 0;
        for (const KPainterPath &p : item.toPainterPaths(false, -1)) {
            r = unitedRect(r, elements > 0, p.boundingRect());
            elements += p.elementCount();
        }
        return std::make_pair(r, elements);
    };
    const auto plain = ink(QStringLiteral("Rq8")), under = ink(QStringLiteral("{\\LRq8}")),
               bold = ink(QStringLiteral("{\\fDejaVu Sans|b1;Rq8}"));
    // If a layout were looked up by text alone, the plain outline would come back for all three
    // and both comparisons would fail. The underline shows in the element count, the bold in the
    // width.
    EXPECT_GT(under.second, plain.second);
    EXPECT_GT(bold.first.width(), plain.first.width());
}
