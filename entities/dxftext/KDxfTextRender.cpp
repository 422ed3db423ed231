/*
 * Lays out the text of one item at 100 pt, brings the outlines to cap units and places them in
 * drawing coordinates with y up. Single-line items pass through textToRichText() as one run;
 * others go through Layout, which walks the pieces of the text and steps back behind the last
 * spaces when a line overflows. Both get their outlines from getPainterPathsForBlock(), so the
 * base style has to be pushed first. Finished runs and character bounds are cached for the whole
 * process under their own mutexes, which are not held while a layout is drawn.
 */
#include "entities/dxftext/KDxfTextRender.h"

#include "entities/dxftext/KMTextRun.h"
#include "entities/dxftext/KMTextSplitter.h"
#include "entities/dxftext/KPainterPathDevice.h"
#include "entities/dxftext/KTextBaseData.h"
#include "entities/dxftext/KTextUtils.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {

// Held while a text layout draws onto a recording device.
QMutex s_renderMutex;

// One laid-out run in cap units, by text, font and formats.
struct RunOutline
{
    // Part of the match but not of the hash key: one key can hold several outlines that differ
    // only in their formats.
    QVector<QTextLayout::FormatRange> ranges;
    QList<KPainterPath> items;
    double advance;
    double ascent;
    // Negative when the "g" reaches below the foot of the "A", since y grows upwards here.
    double descent;
};

// Short runs are the ones that come again. Beyond these counts of runs and
// path elements (some 12 MB) the cache starts afresh.
constexpr int MaxRunLength = 64;
// Compared with the number of keys in s_runs, so runs that share a key count once.
constexpr int MaxRuns = 4096;
constexpr int MaxRunElements = 500000;
// Guards s_runs and s_runElements together: the count must stay the sum of the elements of the
// cached runs.
QMutex s_runMutex;
QHash<QString, QVector<RunOutline>> s_runs;
int s_runElements = 0;

// The painter has to end before the paths of the device are read.
QList<KPainterPath> drawLayout(QTextLayout &layout)
{
    KPainterPathDevice device;
    {
        QMutexLocker lock(&s_renderMutex);
        QPainter painter(&device);
        layout.draw(&painter, QPointF(0, 0));
        painter.end();
    }
    return device.paths();
}

// False for empty text, tabs and non-breaking spaces: only runs of the plain space give a place to
// wrap.
bool spacesOnly(const QString &text)
{
    static const QRegularExpression spaces(QStringLiteral("\\A(?:[ ]+)\\z"));
    return spaces.match(text).hasMatch();
}

// Scale about the origin, then move: a point is scaled first.
QTransform scaleThenMove(double sx, double sy, double dx, double dy)
{
    return QTransform(sx, 0, 0, sy, dx, dy);
}

// Pen for the mark that closes a line: the first item's own pen or, for glyphs that are only
// filled, one in the fill colour. Without items it is the default pen.
QPen linePen(const QList<KPainterPath> &items)
{
    if (items.isEmpty())
        return QPen();
    const QPen pen = items.first().pen();
    if (pen.style() == Qt::NoPen)
        return QPen(items.first().brush().color());
    return pen;
}

} // namespace

// The item is kept as a pointer but read only until the constructor returns.
KDxfTextRender::KDxfTextRender(const KTextBaseData &item, bool flag) : m_item(&item), m_flag(flag)
{
    if (item.flags() & KTextBaseData::SingleLine)
        textToRichText();
    else
        mtextToRichText();
}

// Tells whether cached glyph outlines alone can replace the drawn layout. A layout without formats
// fails too, because the foreground of a default format is not a solid brush.
bool KDxfTextRender::isPlainLayout(const QTextLayout &layout)
{
    const QVector<QTextLayout::FormatRange> ranges = layout.formats();
    if (ranges.size() > 1)
        return false;
    const QTextCharFormat format = ranges.isEmpty() ? QTextCharFormat() : ranges.first().format;
    const QFont font = layout.font();
    return !font.underline() && !font.overline() && !font.strikeOut() && !format.fontUnderline()
        && !format.fontOverline() && !format.fontStrikeOut() && format.underlineStyle() == QTextCharFormat::NoUnderline
        && format.foreground().style() == Qt::SolidPattern
        && (ranges.isEmpty() || (ranges.first().start == 0 && ranges.first().length >= layout.text().size()));
}

// Works without a painter: each glyph outline is moved to its position and joined to the path of
// its run, and the pieces are handed over beside it. Glyphs without an outline, such as spaces,
// are skipped, and a run of nothing else gives no item.
QList<KPainterPath> KDxfTextRender::layoutOutline(const QTextLayout &layout, const QList<QGlyphRun> &runs)
{
    QList<KPainterPath> items;
    const QVector<QTextLayout::FormatRange> ranges = layout.formats();
    const QBrush brush = ranges.isEmpty() ? QBrush(Qt::black) : ranges.first().format.foreground();
    for (const QGlyphRun &run : runs) {
        const QRawFont font = run.rawFont();
        const quint32 fontId = KGlyphOutlines::fontId(font);
        const QVector<quint32> glyphs = run.glyphIndexes();
        const QVector<QPointF> positions = run.positions();
        QPainterPath path;
        // Overlapping contours stay filled; the default odd-even rule would leave holes where they
        // cross.
        path.setFillRule(Qt::WindingFill);
        QVector<KPainterPath::Glyph> pieces;
        pieces.reserve(glyphs.size());
        for (int i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const KGlyphOutlines::Outline outline = KGlyphOutlines::glyph(fontId, font, glyphs.at(i));
            if (outline.path.isEmpty())
                continue;
            path.addPath(outline.path.translated(positions.at(i)));
            pieces.append({outline, positions.at(i)});
        }
        if (path.isEmpty())
            continue;
        KPainterPath item;
        item.setGlyphPath(path, pieces, QTransform());
        item.setBrush(brush);
        item.setBrushColorValid(brush.color().isValid());
        appendPathItem(items, item);
    }
    return items;
}

QList<KPainterPath> KDxfTextRender::drawnOutline(QTextLayout &layout)
{
    return drawLayout(layout);
}

// Draws the character at 100 pt and divides by 100, so a glyph 72 units high gives 0.72. The y
// values count from the top of the line, not from the baseline, because the layout is drawn at (0,
// 0).
QRectF KDxfTextRender::glyphBounds(const QFont &font, QChar c)
{
    QFont f(font);
    f.setPointSizeF(100);
    // An underline would be drawn as well and widen the rectangle.
    f.setUnderline(false);
    // Every run asks for the "A" and the "g" of its font: the outlines are
    // laid out once per font, size and character.
    static QMutex cacheMutex;
    static QHash<QString, QRectF> cache;
    // Built after size and underline are fixed, so fonts that differ only in these share one
    // entry.
    const QString key = f.key() + QLatin1Char('\x1f') + c;
    {
        QMutexLocker lock(&cacheMutex);
        const auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return it.value();
    }
    QTextLayout layout(QString(c), f);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QPainterPath merged;
    for (const KPainterPath &item : drawLayout(layout))
        merged.addPath(item.path());
    const QRectF r = merged.boundingRect();
    const QRectF bounds(r.x() / 100, r.y() / 100, r.width() / 100, r.height() / 100);
    // Two threads may have computed the same entry meanwhile; the second insert replaces it with
    // an equal one.
    QMutexLocker lock(&cacheMutex);
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(key, bounds);
    return bounds;
}

QFont KDxfTextRender::runFont() const
{
    QFont font(m_style.family());
    // Must match the size in glyphBounds(), whose results getPainterPathsForBlock() multiplies by
    // 100 to get back to the units of this font.
    font.setPointSizeF(100);
    font.setWeight(m_style.bold() ? 75 : 50);
    font.setStyle(m_style.italic() ? QFont::StyleItalic : QFont::StyleNormal);
    // Makes isPlainLayout() refuse the run, so that it is drawn together with its line.
    font.setUnderline(m_style.underline());
    // The outlines as the font draws them, not fitted to a pixel grid: hinting
    // ran the font's byte code for every glyph of every text.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Looks the run up, else measures "A" and "g", lays the text out, scales the outlines and stores
// them if the text is short. Both advances get the same value. Empty text sets only these, to 0,
// and leaves ascent, descent and tallest as the caller had them.
QList<KPainterPath> KDxfTextRender::getPainterPathsForBlock(const QString &text,
                                                            const QVector<QTextLayout::FormatRange> &ranges,
                                                            double &advance, double &advance2, double &ascent,
                                                            double &descent, double &tallest)
{
    if (text.isEmpty()) {
        advance = advance2 = 0;
        return {KPainterPath()};
    }
    // What a run gives depends on its text, formats and font alone: short
    // texts that come again (labels, numbers) are laid out once.
    const QString key = text + QLatin1Char('\x1f') + m_style.family() + QLatin1Char('\x1f')
        + QLatin1Char(char('0' + (m_style.bold() ? 1 : 0) + (m_style.italic() ? 2 : 0) + (m_style.underline() ? 4 : 0)));
    if (text.size() <= MaxRunLength) {
        QMutexLocker lock(&s_runMutex);
        for (const RunOutline &cached : s_runs.value(key)) {
            if (cached.ranges == ranges) {
                advance = advance2 = cached.advance;
                ascent = cached.ascent;
                descent = cached.descent;
                // A hit must raise tallest as a fresh layout does, or line heights would depend on
                // what the cache holds.
                if (!cached.items.isEmpty())
                    tallest = std::max(tallest, m_style.height());
                return cached.items;
            }
        }
    }

    const QFont font = runFont();
    const QRectF a = glyphBounds(font, QLatin1Char('A'));
    const QRectF g = glyphBounds(font, QLatin1Char('g'));
    // A font without an "A" outline: its cap height stands in, so nothing divides by 0.
    double capHeight = a.height() * 100;
    double capBottom = a.bottom() * 100;
    if (!(capHeight > 0)) {
        const QFontMetricsF fm(font);
        capHeight = fm.capHeight() > 0 ? fm.capHeight() : (fm.ascent() > 0 ? fm.ascent() : 1.0);
        // The baseline, where capitals stand, lies one ascent below the top of the line.
        capBottom = fm.ascent();
    }
    const double s = 1.0 / capHeight;
    // With the foot of the "A" at 90, that of the "g" at 111 and a cap height of 70 this is (90 -
    // 111) / 70 = -0.3.
    descent = (capBottom - g.bottom() * 100) * s;
    ascent = QFontMetricsF(font).ascent() * s;
    // The call made last acts first: the foot of the "A" moves to 0, then the scale shrinks and
    // flips. With foot 90 and cap height 70, y = 20 becomes (20 - 90) * -1/70 = 1.
    QTransform unit;
    unit.scale(s, -s);
    unit.translate(0, -capBottom);

    QList<KPainterPath> result;
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.setFormats(ranges);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        advance = advance2 = 0;
        qWarning("KDxfTextRender::getPainterPathsForBlock: got not a single line");
        result.append(KPainterPath());
        return result;
    }
    layout.endLayout();
    advance = advance2 = line.horizontalAdvance() * s;
    // Plain runs take their glyphs from the outline cache; decorated ones
    // are drawn, so underlines come with them.
    // A text of several fonts (fallbacks) is drawn: its runs come merged by
    // font, out of the drawing order.
    const QList<QGlyphRun> runs = isPlainLayout(layout) ? layout.glyphRuns() : QList<QGlyphRun>();
    // No glyph runs, as for decorated text, and several of them both lead to drawLayout().
    for (KPainterPath item : runs.size() == 1 ? layoutOutline(layout, runs) : drawLayout(layout)) {
        item.applyTransform(unit);
        appendPathItem(result, item);
    }
    if (!result.isEmpty())
        tallest = std::max(tallest, m_style.height());
    if (text.size() > MaxRunLength)
        return result;
    int elements = 0;
    for (const KPainterPath &item : result)
        elements += item.elementCount();
    // The lock was not held during the layout, so the run is looked up again; otherwise it could
    // be stored and counted twice.
    QMutexLocker lock(&s_runMutex);
    const auto same = s_runs.constFind(key);
    if (same != s_runs.constEnd())
        for (const RunOutline &cached : same.value())
            if (cached.ranges == ranges)
                return result; // another thread was first
    // Lists handed out earlier are copies that share their data, so clearing the cache leaves them
    // intact.
    if (s_runs.size() > MaxRuns || s_runElements + elements > MaxRunElements) {
        s_runs.clear();
        s_runElements = 0;
    }
    s_runs[key].append({ranges, result, advance, ascent, descent});
    s_runElements += elements;
    return result;
}

// ---------------------------------------------------------------------------
// MTEXT

struct KDxfTextRender::Layout
{
    Layout(KDxfTextRender &render, const KTextBaseData &data)
        : r(render), item(data), wrap(data.referenceWidth() > 0), wf(data.widthFactor())
    {
    }

    KDxfTextRender &r;
    const KTextBaseData &item;
    const bool wrap;
    const double wf;

    // Advance reached on the current line, in drawing units; the next run is placed here.
    double penX = 0;
    double lineAscent = 0;
    double lineDescent = 0;
    double tallest = 0;
    // Baseline of the current line relative to the first: 0 at the start, then normally negative.
    double lineOffset = 0;
    double prevDescent = 0;
    int lineIndex = 0;
    QList<KPainterPath> linePaths;
    bool lineStartPending = true;
    bool firstRunOfLine = true;
    bool startsWithSpace = false;
    bool endsWithSpace = false;
    // Raised by overflowTest(), acted on by finishLine() and cleared by run() when it steps back.
    bool wrapPending = false;
    bool firstLineEmpty = false;
    bool lastLineEmpty = false;
    // Piece to go on with after a wrap, the one behind the last spaces-only run; -1 while the line
    // has no such place.
    int resumeIndex = -1;
    // Number of outlines on the line before the last spaces-only run; a wrap cuts the line back to
    // it.
    int pathMarker = -1;
    // Formats and style as they were just after the last spaces-only run.
    QVector<QTextLayout::FormatRange> savedRanges;
    KMTextStyleState savedStyle;

    double h() const { return r.m_style.height(); }

    // Call it before penX moves on. With a reference width of 10 and the pen at 8, a width of 3
    // makes 11 and asks for a wrap. Until the line has a spaces-only run nothing wraps, so an
    // overlong word stays whole and run() cannot step back to the same place again and again.
    void overflowTest(double width)
    {
        if (firstRunOfLine || resumeIndex == -1)
            firstRunOfLine = false;
        else if (wrap && item.referenceWidth() < width + penX)
            wrapPending = true;
    }

    void place(const QList<KPainterPath> &items, const QTransform &t)
    {
        // Copied one by one, as the list may share its data with the run cache.
        for (KPainterPath p : items) {
            p.applyTransform(t);
            linePaths.append(p);
        }
    }

    // Closes the collected run: its text is placed first, then the stacked part its code may
    // carry, and last the line is finished if a wrap, a line break or the end calls for it.
    void runEnd(KMTextRun &run, const KMTextSplitter::Code &code, bool last, bool onlySpaces)
    {
        if (!run.text.isEmpty()) {
            run.fixRanges();
            // Noted before the spaces are placed, so that a wrap also drops what they drew, such
            // as an underline.
            if (onlySpaces)
                pathMarker = linePaths.size();
            double a = 0, a2 = 0, asc = 0, desc = 0;
            const QList<KPainterPath> outline =
                r.getPainterPathsForBlock(run.text, run.ranges, a, a2, asc, desc, tallest);
            // An overflowing run is still placed below; finishLine() takes it off again.
            overflowTest(h() * a * wf);
            place(outline, scaleThenMove(h() * wf, h(), penX, 0));
            lineAscent = std::max(lineAscent, h() * asc);
            lineDescent = std::min(lineDescent, h() * desc);
            penX += h() * a * wf;
        }
        if (run.text.isEmpty() && (code.kind == KMTextSplitter::LineBreak || last) && r.m_style.depth() > 0) {
            // An empty line is as high as a line of "A".
            double a = 0, a2 = 0, asc = 0, desc = 0, unusedTallest = 0;
            // This "A" is measured but not placed, so its height must not reach tallest.
            r.getPainterPathsForBlock(QStringLiteral("A"), {}, a, a2, asc, desc, unusedTallest);
            lineAscent = std::max(lineAscent, h() * asc);
            lineDescent = std::min(lineDescent, h() * desc);
        }
        if (code.kind == KMTextSplitter::Stack)
            stacked(code.captures.value(1), code.captures.value(2));
        if ((code.kind == KMTextSplitter::LineBreak || last) && !run.text.isEmpty())
            endsWithSpace = run.text.at(run.text.size() - 1).isSpace();
        run.start(r.m_style.format());
        if (wrapPending || code.kind == KMTextSplitter::LineBreak || last)
            finishLine();
    }

    // Both parts have 0.4 of the text height. At height 10 the lower one fills 0 to 4 and the
    // upper one 6 to 10, level with the top of the capitals. They start at the same pen position,
    // and the wider one decides how far the pen moves.
    void stacked(const QString &upper, const QString &lower)
    {
        double adv[2] = {0, 0};
        const QString parts[2] = {upper, lower};
        for (int i = 0; i < 2; ++i) {
            if (parts[i].isEmpty())
                continue;
            QTextLayout::FormatRange range;
            range.start = 0;
            range.length = parts[i].size();
            range.format = r.m_style.format();
            double a2 = 0, asc = 0, desc = 0;
            const QList<KPainterPath> outline =
                r.getPainterPathsForBlock(parts[i], {range}, adv[i], a2, asc, desc, tallest);
            if (i == 0)
                lineAscent = std::max(lineAscent, 0.6 * h() + 0.4 * h() * asc);
            else
                lineDescent = std::min(lineDescent, 0.4 * h() * desc);
            double dx = 0;
            if (i == 0 && r.m_style.italic()) {
                // Follows a slant of 12 degrees up to the raised baseline: height 10 gives 6 *
                // 0.2126 = 1.28. Advances here count in units of 0.4 h, so 1.28 / 4 = 0.32 is
                // added.
                dx = 0.6 * h() * std::tan(12.0 * M_PI / 180.0);
                adv[0] += dx / (0.4 * h());
            }
            place(outline, scaleThenMove(0.4 * h() * wf, 0.4 * h(), penX + dx, i == 0 ? 0.6 * h() : 0));
        }
        const double w = std::max(adv[0], adv[1]);
        overflowTest(0.4 * h() * w);
        penX += 0.4 * h() * w;
    }

    // Spaces the line, drops what wraps, aligns the rest and hands it to m_paths, then resets the
    // line state. After a wrap wrapPending and resumeIndex stay set, because run() needs them to
    // step back.
    void finishLine()
    {
        // A descent of -3 above an ascent of 12 moves the baseline by -15 at spacing factor 1.
        if (lineIndex > 0)
            lineOffset += (prevDescent - lineAscent) * item.lineSpacingFactor();
        if (wrapPending && pathMarker < linePaths.size() && (pathMarker > 0 || startsWithSpace)) {
            // The space run and what followed it move to the next line.
            while (linePaths.size() > std::max(0, pathMarker))
                linePaths.removeLast();
        }
        QRectF lineRect;
        for (int i = 0; i < linePaths.size(); ++i)
            lineRect = unitedRect(lineRect, i > 0, linePaths.at(i).boundingRect());
        // With y up, bottom() is the upper edge: a line of low marks such as dashes grows upwards
        // to the text height.
        if (lineRect.height() < tallest)
            lineRect.setBottom(lineRect.top() + tallest);
        r.m_bounds = unitedRect(r.m_bounds, lineIndex > 0, lineRect);

        double dx = 0;
        // Spaces at the ends usually leave no outline, so where they matter the line is aligned by
        // its advance, otherwise by its outline. A centred outline from 2 to 12 moves by -7.
        switch (item.horizontalAlignment()) {
        case 1:
        case 4:
            dx = (!startsWithSpace && !endsWithSpace) ? -(lineRect.left() + lineRect.right()) / 2 : -penX / 2;
            break;
        case 2:
            dx = !endsWithSpace ? -lineRect.right() : -penX;
            break;
        default:
            dx = startsWithSpace ? 0 : -lineRect.left();
            break;
        }
        const QTransform lineT = QTransform::fromTranslate(dx, lineOffset);
        const QPen pen = linePen(linePaths);
        for (KPainterPath p : linePaths) {
            p.applyTransform(lineT);
            p.setLineHeight(lineRect.height());
            r.m_paths.append(p);
            const QRectF b = p.boundingRect();
            if (b.isValid())
                r.m_bounds = unitedRect(r.m_bounds, true, b);
        }
        // An empty path with negative height closes each line in m_paths, blank lines included.
        KPainterPath end;
        end.applyTransform(lineT);
        end.setLineHeight(-lineRect.height());
        end.setPen(pen);
        r.m_paths.append(end);

        ++lineIndex;
        prevDescent = lineDescent;
        lineAscent = lineDescent = tallest = 0;
        linePaths.clear();
        penX = 0;
        lineStartPending = firstRunOfLine = true;
        startsWithSpace = endsWithSpace = false;
        if (!wrapPending)
            resumeIndex = pathMarker = -1;
    }

    // Each piece is followed by the code of the same index. The code is applied after runEnd(), so
    // it affects the text behind it and not the run before it.
    void run()
    {
        const QString text = item.escapedText(false);
        QStringList pieces, codes;
        KMTextSplitter::split(text, wrap, pieces, codes);
        r.m_style.pushBase(KMTextSplitter::baseFormat(), item.height(), item.fontName(),
                           item.flags() & KTextBaseData::Bold, item.flags() & KTextBaseData::Italic);
        KMTextRun run;
        run.start(r.m_style.format());
        savedRanges = run.ranges;
        savedStyle = r.m_style;

        const int n = pieces.size();
        int j = 0;
        // An overflow on the last piece leaves j at n while the words taken off still need a line,
        // so a pending wrap keeps the loop going.
        while (j < n || wrapPending) {
            if (wrapPending) {
                wrapPending = false;
                // Undoes the codes applied since the last spaces, as the pieces behind them are
                // gone through again.
                run.ranges = savedRanges;
                r.m_style = savedStyle;
                j = resumeIndex;
                resumeIndex = pathMarker = -1;
                // Nothing is left to place when the spaces were the last piece.
                if (j < 0 || j >= n)
                    break;
            }
            const bool last = j == n - 1;
            const QString &piece = pieces.at(j);
            const KMTextSplitter::Code code = KMTextSplitter::classify(j < codes.size() ? codes.at(j) : QString());
            run.text += piece;
            if (lineStartPending) {
                // A leading space can also come as the code behind an empty piece; \~ is the
                // non-breaking one.
                startsWithSpace = (!piece.isEmpty() && piece.at(0).isSpace())
                    || (piece.isEmpty() && code.text == QLatin1String("\\~"))
                    || (piece.isEmpty() && !code.text.isEmpty() && code.text.at(0).isSpace());
                lineStartPending = false;
            }
            const bool onlySpaces = spacesOnly(run.text);
            if (run.text.trimmed().isEmpty() && (code.kind == KMTextSplitter::LineBreak || last)) {
                if (j == 0)
                    firstLineEmpty = true;
                else if (last)
                    lastLineEmpty = true;
            }
            if (KMTextSplitter::endsRun(code, run) || last)
                runEnd(run, code, last, onlySpaces);
            // If the spaces themselves overflow, the line ends before them and the next one starts
            // behind them.
            if (onlySpaces) {
                savedRanges = run.ranges;
                savedStyle = r.m_style;
                resumeIndex = j + 1;
            }
            KMTextSplitter::apply(code, r.m_style, run, wrapPending);
            ++j;
        }

        // Lowest and highest y of the block, since QRectF calls the smaller value top. The first
        // baseline at 0 counts even without descenders.
        const double top = std::min(r.m_bounds.top(), 0.0);
        const double high = r.m_bounds.bottom();
        // The translation added last acts first: the anchor of the block goes to the origin, then
        // the block is turned about it and moved to the alignment point.
        QTransform t;
        t.translate(item.alignmentPoint().x(), item.alignmentPoint().y());
        t.rotate(radiansToDegrees(item.rotation()));
        switch (item.verticalAlignment()) {
        case 0:
            t.translate(0, -high);
            break;
        case 1:
            // A blank first or last line has no outline to widen the bounds, so the block is taken
            // from the last baseline to one text height above the first: lineOffset -15 and height
            // 10 shift it by 2.5.
            if (firstLineEmpty || lastLineEmpty)
                t.translate(0, -(lineOffset + item.height()) / 2);
            else
                t.translate(0, -(top + high) / 2);
            break;
        case 2:
        case 3:
            t.translate(0, lastLineEmpty ? -lineOffset : -top);
            break;
        default:
            break;
        }
        for (KPainterPath &p : r.m_paths)
            p.applyTransform(t);
    }
};

void KDxfTextRender::mtextToRichText()
{
    m_bounds = QRectF();
    m_paths.clear();
    Layout layout(*this, *m_item);
    layout.run();
}

// ---------------------------------------------------------------------------
// Single-line TEXT

void KDxfTextRender::textToRichText()
{
    m_bounds = QRectF();
    m_paths.clear();
    // Empty text leaves paths() empty, without even a closing mark.
    if (m_item->escapedText(false).isEmpty())
        return;
    const KMTextSplitter::SingleLine line = KMTextSplitter::singleLine(m_item->escapedText(false));
    m_style.pushBase(KMTextSplitter::baseFormat(), m_item->height(), m_item->fontName(),
                     m_item->flags() & KTextBaseData::Bold, m_item->flags() & KTextBaseData::Italic);
    QVector<QTextLayout::FormatRange> ranges;
    QTextLayout::FormatRange base;
    base.start = 0;
    base.length = line.text.size();
    base.format = m_style.format();
    // Any underlined span makes a second range, so isPlainLayout() refuses the run and it is
    // drawn.
    ranges << base << line.underlines;
    double a = 0, a2 = 0, ascent = 0, descent = 0, tallest = 0;
    QList<KPainterPath> items = getPainterPathsForBlock(line.text, ranges, a, a2, ascent, descent, tallest);

    double h = m_item->height();
    double wf = m_item->widthFactor();
    // Aligned (3) and fitted (5) texts run from the insertion point to the
    // alignment point: an aligned one keeps its proportions, a fitted one
    // only stretches its width.
    const QLineF baseline(m_item->insertionPoint(), m_item->alignmentPoint());
    const int horizontal = m_item->horizontalAlignment();
    // Guards the division below. A text with 3 or 5 that fails here is placed by the default
    // branch of the switch on horizontal.
    const bool fitted = (horizontal == 3 || horizontal == 5) && baseline.length() > 0 && a * h * wf > 0;
    if (fitted) {
        // Advance 8, height 2 and factor 1 make 16; over a distance of 24, k is 1.5. Fitted gives
        // factor 1.5 at height 2, aligned gives height 3 at factor 1, and both are 24 wide.
        const double k = baseline.length() / (a * h * wf);
        wf *= k;
        if (horizontal == 3) {
            h *= k;
            wf /= k;
        }
    }
    QRectF block;
    for (int i = 0; i < items.size(); ++i) {
        items[i].scalePath(h * wf, h);
        block = unitedRect(block, i > 0, items[i].boundingRect());
    }
    const QPen pen = linePen(items);
    for (KPainterPath &p : items)
        p.setLineHeight(block.height());
    // The same closing mark that finishLine() puts behind an MTEXT line.
    KPainterPath end;
    end.setLineHeight(-block.height());
    end.setPen(pen);
    items.append(end);

    double dx = 0;
    switch (fitted ? 0 : horizontal) {
    case 0:
        // A fitted text's advance starts at the insertion point.
        dx = line.startsWithSpace || fitted ? 0 : -block.left();
        break;
    case 1:
    case 4:
        dx = (line.startsWithSpace || line.endsWithSpace) ? -a * h / 2 : -(block.left() + block.right()) / 2;
        break;
    case 2:
        dx = line.endsWithSpace ? -a * h : -block.right();
        break;
    default:
        dx = line.startsWithSpace ? 0 : -block.left();
        break;
    }
    double dy = 0;
    // Puts the top of the capitals, their middle or the foot of the "g" on the anchor, otherwise
    // the baseline. A descent of -0.3 at height 10 lifts the text by 3.
    switch (m_item->verticalAlignment()) {
    case 0: dy = -h; break;
    case 1: dy = -h / 2; break;
    case 3: dy = -descent * h; break;
    default: dy = 0; break;
    }
    QTransform t;
    if (fitted) {
        t.translate(baseline.x1(), baseline.y1());
        // QLineF::angle() counts for y down, so the sign turns. From (0, 0) to (10, 10) it gives
        // 315, and -315 is the 45 degrees needed with y up.
        t.rotate(-baseline.angle());
    } else {
        t.translate(m_item->alignmentPoint().x(), m_item->alignmentPoint().y());
        t.rotate(radiansToDegrees(m_item->rotation()));
    }
    t.translate(dx, dy);
    for (KPainterPath &p : items) {
        p.applyTransform(t);
        m_paths.append(p);
    }
}
