/*
 * Cuts MTEXT into plain pieces and inline codes and replays the codes on a style state. process()
 * has split() collect both lists through CodeScanner, then adds each piece to the run, classifies
 * the code behind it and reports the run to the sink if that code ends it. Only after that does
 * apply() change the style, so a run goes out with the style it was written in. The scanner finds
 * a code's length and the pattern table its kind and captures, so a new or altered code has to be
 * changed in both. singleLine() stands apart and handles percent codes by replacement.
 */
#include "entities/dxftext/KMTextSplitter.h"

#include "entities/dxftext/KMTextRunSink.h"
#include "entities/dxftext/KTextUtils.h"

#include <QBrush>
#include <QRegularExpression>

#include <cstring>
#include <vector>

namespace {

// The code patterns in the order of the splitter's alternation (the first one
// listed wins where several match at one position). The splitter scans for
// them by hand (CodeScanner); classify matches a code found against them.
enum Pattern {
    // The values index kPatterns, so both lists need the same order and length.
    PQl, PQc, PQr, PxQl, PxQc, PxQr, PxSm, PTabs, PxTabs,
    // Every other paragraph code, consumed whole (\pxi-3,l3,t3;, \pi2;, \pxqj;, ...).
    PParagraph,
    BigP, BigX, BigH, BigS, BigC, SmallC, Tilde, BigO, SmallO, BigL, SmallL, BigK, SmallK,
    BigW, BigQ, BigT, BigA, BigF, SmallF, OpenBrace, CloseBrace, Backslash, EscOpen, EscClose,
    PctD, PctP, PctC, PctU, Unicode, SmallPLr, SmallPIndent, Spaces, PatternCount
};

// One expression per Pattern value. The capture groups are read by number elsewhere: apply() takes
// 1 and 2 of \H and 1 to 9 of \f, process() takes 1 and 2 of \S, and classify() takes 1 of the
// Unicode escape. A new group in front of these shifts them.
const char *const kPatterns[PatternCount] = {
    R"(\\pql;)", R"(\\pqc;)", R"(\\pqr;)", R"(\\pxql;)", R"(\\pxqc;)", R"(\\pxqr;)",
    R"(\\pxsm(\d*\.?\d*),?[a-z]*;)", R"(\\pt(\d*\.?\d*,?)*;)", R"(\\pxt(\d*\.?\d*,?)*;)",
    R"(\\p[a-z*][-+a-z0-9.,*]*;)",
    R"(\\P)", R"(\\X)", R"(\\H(\d*\.?\d*)(x?);)", R"(\\S([^^]*)\^([^;]*);)", R"(\\C(\d+);)",
    R"(\\c(\d+);)", R"(\\~)", R"(\\O)", R"(\\o)", R"(\\L)", R"(\\l)", R"(\\K)", R"(\\k)",
    R"(\\W(\d*\.?\d*)x?;)", R"(\\Q(\d*\.?\d*);)", R"(\\T(\d*\.?\d*);)", R"(\\A(\d+);)",
    R"(\\F([^|;]*)[^;]*;)",
    R"(\\f([^|;]*)(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?(?:\|+([bicp])(\d+))?([^;]*);)",
    R"(\{)", R"(\})", R"(\\\\)", R"(\\\{)", R"(\\\})",
    "%%[dD]", "%%[pP]", "%%[cC]", "%%[uU]", R"(\\[Uu]\+([0-9a-fA-F]{4}))",
    R"(\\p([lr]\d*\.?\d*;)?)",
    R"(\\p(?:x?i(-?\d*\.?\d*)(?:,l-?\d*\.?\d*)(?:,t-?\d*\.?\d*);)?)",
    "[ ]+",
};

struct Patterns
{
    QRegularExpression anchored[PatternCount];

    Patterns()
    {
        // The anchors make a pattern cover the whole code. Without them the code \Sa\P^b; would be
        // taken for a line break, since \P is listed before \S and occurs inside it.
        for (int i = 0; i < PatternCount; ++i)
            anchored[i].setPattern(QStringLiteral("\\A(?:") + QString::fromLatin1(kPatterns[i])
                                   + QStringLiteral(")\\z"));
    }
};

// The splitter's alternation as a scanner: at every position the first code
// pattern of kPatterns that matches there, as the regular expression engine
// picks it, in time linear in the text. Codes that run to a ";" (or a "^"
// and then a ";") end at the first one after their start, so the next ";"
// and "^" of every position are known in advance.
class CodeScanner
{
public:
    // Both tables have one entry per position plus one for the end of the text, where -1 means
    // that none follows. They are filled from the back, each entry taking its right neighbour's
    // value unless the character itself is at i: "a;b" gives 1, 1, -1, -1 for the semicolons.
    explicit CodeScanner(const QString &text) : m_text(text), m_nextSemicolon(text.size() + 1), m_nextCaret(text.size() + 1)
    {
        const int n = text.size();
        m_nextSemicolon[n] = m_nextCaret[n] = -1;
        for (int i = n - 1; i >= 0; --i) {
            const QChar c = text.at(i);
            m_nextSemicolon[i] = c == QLatin1Char(';') ? i : m_nextSemicolon[i + 1];
            m_nextCaret[i] = c == QLatin1Char('^') ? i : m_nextCaret[i + 1];
        }
    }

    // The length of the code at i; 0 when none starts there.
    int codeAt(int i, bool wrap) const
    {
        const QChar c = at(i);
        if (c == QLatin1Char('\\'))
            return backslashCode(i);
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            return 1;
        if (c == QLatin1Char('%') && at(i + 1) == QLatin1Char('%')) {
            const char k = char(at(i + 2).toLower().unicode());
            return k == 'd' || k == 'p' || k == 'c' || k == 'u' ? 3 : 0;
        }
        // A whole run of spaces is one code, so three spaces return 3. With wrap off they stay
        // part of the plain piece.
        if (wrap && c == QLatin1Char(' ')) {
            int j = i;
            while (at(j) == QLatin1Char(' '))
                ++j;
            return j - i;
        }
        return 0;
    }

private:
    // Past the end this gives the null character, which equals no code character, so the scanning
    // loops below stop there without a bounds check of their own.
    QChar at(int i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }
    bool isDigit(int i) const { return at(i) >= QLatin1Char('0') && at(i) <= QLatin1Char('9'); }
    bool isLower(int i) const { return at(i) >= QLatin1Char('a') && at(i) <= QLatin1Char('z'); }
    bool isHex(int i) const { return isDigit(i) || (at(i).toLower() >= QLatin1Char('a') && at(i).toLower() <= QLatin1Char('f')); }
    bool startsWith(int i, const char *word) const
    {
        for (; *word; ++word, ++i)
            if (at(i) != QLatin1Char(*word))
                return false;
        return true;
    }
    // The end of \d*\.?\d* from i.
    int number(int i) const
    {
        // Every part is optional, so i itself comes back when no number is there. "2.5x" from 0
        // gives 3, and "1.2.3" stops at the second point.
        while (isDigit(i))
            ++i;
        if (at(i) == QLatin1Char('.'))
            ++i;
        while (isDigit(i))
            ++i;
        return i;
    }
    // The end of \d+ from i; i when there is no digit.
    int digits(int i) const
    {
        while (isDigit(i))
            ++i;
        return i;
    }
    // Length from start to just past a ";" at end, 0 when there is none.
    static int upTo(int start, int end, bool semicolon) { return semicolon ? end + 1 - start : 0; }
    // Unlike toSemicolon(), this accepts a ";" only exactly at i.
    int semicolonAt(int start, int i) const { return upTo(start, i, at(i) == QLatin1Char(';')); }
    // From start to the first ";" at or after i.
    int toSemicolon(int start, int i) const
    {
        // The end of the text is a valid index here and holds -1.
        const int semicolon = i <= m_text.size() ? m_nextSemicolon[i] : -1;
        return semicolon < 0 ? 0 : semicolon + 1 - start;
    }

    // Tries the forms in table order. A form that fails is not final, as a later one may still
    // fit; 0 sends backslashCode() on to the shorter forms of \p.
    int paragraphCode(int i) const
    {
        // \pql; \pqc; \pqr; \pxql; \pxqc; \pxqr;
        for (const char *word : {"\\pql;", "\\pqc;", "\\pqr;", "\\pxql;", "\\pxqc;", "\\pxqr;"})
            if (startsWith(i, word))
                return int(std::strlen(word));
        // \pxsm(\d*\.?\d*),?[a-z]*;
        if (startsWith(i, "\\pxsm")) {
            // \pxsm1,2; fails here at the 2 and is then taken whole by the general form at the
            // end.
            int j = number(i + 5);
            if (at(j) == QLatin1Char(','))
                ++j;
            while (isLower(j))
                ++j;
            if (const int length = semicolonAt(i, j))
                return length;
        }
        // \pt(\d*\.?\d*,?)*; and \pxt(...)*;: any run of digits, points and commas.
        for (const char *word : {"\\pt", "\\pxt"}) {
            if (!startsWith(i, word))
                continue;
            int j = i + int(std::strlen(word));
            while (isDigit(j) || at(j) == QLatin1Char('.') || at(j) == QLatin1Char(','))
                ++j;
            if (const int length = semicolonAt(i, j))
                return length;
        }
        // \p[a-z*][-+a-z0-9.,*]*;
        if (isLower(i + 2) || at(i + 2) == QLatin1Char('*')) {
            // For \pi-3,l3; the loop passes "-3,l3" and the ";" closes the code at length 9.
            int j = i + 3;
            while (isLower(j) || isDigit(j) || QStringLiteral("-+.,*").contains(at(j)))
                ++j;
            if (const int length = semicolonAt(i, j))
                return length;
        }
        return 0;
    }

    int backslashCode(int i) const
    {
        // Characters beyond ASCII become 0 and reach the default case. A bare cast would cut
        // U+0150 to its low byte 0x50 and read it as P.
        const char c = char(at(i + 1).unicode() < 128 ? at(i + 1).unicode() : 0);
        switch (c) {
        case 'p': {
            if (const int length = paragraphCode(i))
                return length;
            // \p([lr]\d*\.?\d*;)? matches at least "\p".
            if (at(i + 2) == QLatin1Char('l') || at(i + 2) == QLatin1Char('r')) {
                if (const int length = semicolonAt(i, number(i + 3)))
                    return length;
            }
            // No longer form fits, so just these two characters are the code and the rest stays
            // text: "\pl 5" gives 2, and classify() turns the lone \p into a line break.
            return 2;
        }
        case 'P': case 'X': case '~': case 'O': case 'o': case 'L': case 'l': case 'K': case 'k':
        case '\\': case '{': case '}':
            return 2;
        // The x marks a relative height: \H2.5x; has length 7. The number may be missing, but the
        // ";" may not.
        case 'H': {
            int j = number(i + 2);
            if (at(j) == QLatin1Char('x'))
                ++j;
            return semicolonAt(i, j);
        }
        case 'W': {
            int j = number(i + 2);
            if (at(j) == QLatin1Char('x'))
                ++j;
            return semicolonAt(i, j);
        }
        case 'Q': case 'T':
            return semicolonAt(i, number(i + 2));
        case 'C': case 'c': case 'A': {
            // At least one digit is required here, so \C; is no code and stays in the text.
            const int j = digits(i + 2);
            return j > i + 2 ? semicolonAt(i, j) : 0;
        }
        case 'S': {
            // \S([^^]*)\^([^;]*);
            const int caret = m_nextCaret[std::min(i + 2, m_text.size())];
            return caret < 0 ? 0 : toSemicolon(i, caret + 1);
        }
        case 'F': case 'f':
            // \F([^|;]*)[^;]*; and \f([^|;]*)(...)([^;]*);: no part holds a ";".
            return toSemicolon(i, i + 2);
        case 'U': case 'u':
            return at(i + 2) == QLatin1Char('+') && isHex(i + 3) && isHex(i + 4) && isHex(i + 5) && isHex(i + 6)
                ? 7
                : 0;
        // An unknown letter is no code, so its backslash remains in the plain piece.
        default:
            return 0;
        }
    }

    // Held by reference: the text must outlive the scanner and stay unchanged, or the tables no
    // longer fit it.
    const QString &m_text;
    std::vector<int> m_nextSemicolon;
    std::vector<int> m_nextCaret;
};

const Patterns &patterns()
{
    // Built on the first call and shared from then on, so the expressions are not set up again for
    // each code.
    static const Patterns p;
    return p;
}

} // namespace

// Sets the foreground only. Height, family, bold and italic are handed to
// KMTextStyleState::pushBase() beside the format.
QTextCharFormat KMTextSplitter::baseFormat()
{
    QTextCharFormat f;
    f.setForeground(QBrush(QColor(Qt::black), Qt::SolidPattern));
    return f;
}

void KMTextSplitter::split(const QString &text, bool wrap, QStringList &pieces, QStringList &codes)
{
    pieces.clear();
    codes.clear();
    const CodeScanner scanner(text);
    const int n = text.size();
    int last = 0;
    for (int i = 0; i < n;) {
        const int length = scanner.codeAt(i, wrap);
        if (length == 0) {
            ++i;
            continue;
        }
        // The piece is added even when empty, as between two adjacent codes; skipping it would
        // break the pairing of pieces and codes.
        pieces << text.mid(last, i - last);
        const QString code = text.mid(i, length);
        if (code.at(0) == QLatin1Char(' ')) {
            // A space run is also a piece of its own: it is laid out as a run.
            pieces << code;
            // Listed a second time for the extra piece, which keeps one piece more than codes. "a
            // b" gives the pieces "a", " ", "b" and two space codes: the first ends the run "a",
            // the second the run " ".
            codes << code;
        }
        codes << code;
        // Going on behind the code keeps whatever lies inside it, such as a brace in a stack, from
        // being cut out separately.
        i += length;
        last = i;
    }
    // The tail is added even when empty, so an empty text still gives one piece.
    pieces << text.mid(last);
}

// The first matching pattern in table order decides. An empty string stays NoCode, which is what
// process() passes for the last piece; a string that no pattern matches is Dropped.
KMTextSplitter::Code KMTextSplitter::classify(const QString &text)
{
    Code c;
    c.text = text;
    if (text.isEmpty())
        return c;
    const Patterns &p = patterns();
    int which = -1;
    QRegularExpressionMatch m;
    for (int i = 0; i < PatternCount; ++i) {
        m = p.anchored[i].match(text);
        if (m.hasMatch()) {
            which = i;
            break;
        }
    }
    if (which < 0) {
        c.kind = Dropped;
        return c;
    }
    c.captures = m.capturedTexts();
    switch (which) {
    case BigP:
        c.kind = LineBreak;
        break;
    case SmallPLr:
    case SmallPIndent:
        // A lone \p ends the line; \pl...; and \pr...; are dropped.
        c.kind = text == QLatin1String("\\p") ? LineBreak : Dropped;
        break;
    case BigH: c.kind = Height; break;
    case BigS: c.kind = Stack; break;
    case BigC:
    case SmallC: c.kind = RunBreak; break;
    case BigL:
    case SmallL: c.kind = Underline; break;
    case SmallF: c.kind = Font; break;
    case BigF: c.kind = FontFile; break;
    case OpenBrace: c.kind = GroupOpen; break;
    case CloseBrace: c.kind = GroupClose; break;
    case Spaces: c.kind = SpaceRun; break;
    case Tilde: c.kind = Character; c.character = QChar(0x00A0); break;
    case Backslash: c.kind = Character; c.character = QLatin1Char('\\'); break;
    case EscOpen: c.kind = Character; c.character = QLatin1Char('{'); break;
    case EscClose: c.kind = Character; c.character = QLatin1Char('}'); break;
    case PctD: c.kind = Character; c.character = QChar(0x00B0); break;
    case PctP: c.kind = Character; c.character = QChar(0x00B1); break;
    case PctC: c.kind = Character; c.character = QChar(0x00F8); break;
    // The four hex digits fill one QChar: \U+00B0 captures "00B0" and gives the degree sign.
    case Unicode:
        c.kind = Character;
        c.character = QChar(c.captures.value(1).toUShort(nullptr, 16));
        break;
    // Codes without a kind of their own, %%u among them, vanish from the text and change nothing.
    default:
        c.kind = Dropped;
        break;
    }
    return c;
}

// A run is reported with a single style, so it has to end before a code that changes that style. A
// group close ends it only if a font, height or underline code was applied since the last brace;
// otherwise the run goes on and apply() adds a format range.
bool KMTextSplitter::endsRun(const Code &code, const KMTextRun &run)
{
    switch (code.kind) {
    case LineBreak:
    case Height:
    case Stack:
    case RunBreak:
    case Underline:
    case Font:
    case FontFile:
    case SpaceRun:
        return true;
    case GroupClose:
        return run.groupChanged;
    default:
        return false;
    }
}

void KMTextSplitter::apply(const Code &code, KMTextStyleState &style, KMTextRun &run, bool wrapPending)
{
    switch (code.kind) {
    case Character:
        run.text.append(code.character);
        break;
    case Underline:
        // Both cases of the letter arrive here: \L switches underlining on, \l off.
        style.setUnderline(code.text == QLatin1String("\\L"));
        run.groupChanged = true;
        break;
    case Font: {
        style.setFamily(code.captures.value(1));
        // Groups 2 to 9 are four optional pairs of key and value. \fSans|b1|i0; gives b with 1 and
        // i with 0, so bold goes on and italic off. Keys other than b and i are ignored, and a
        // missing b or i leaves the current setting alone.
        for (int k = 0; k < 4; ++k) {
            const QString key = code.captures.value(2 + 2 * k);
            const bool on = code.captures.value(3 + 2 * k).toInt() != 0;
            if (key == QLatin1String("b"))
                style.setBold(on);
            else if (key == QLatin1String("i"))
                style.setItalic(on);
        }
        run.groupChanged = true;
        break;
    }
    case Height: {
        const double value = code.captures.value(1).toDouble(); // empty reads as 0
        // At height 4, \H0.5x; sets 2 while \H0.5; sets 0.5.
        if (code.captures.value(2) == QLatin1String("x"))
            style.setHeight(value * style.height());
        else
            style.setHeight(value);
        run.groupChanged = true;
        break;
    }
    case GroupOpen:
        // The copied level has the same format, so the run continues without a new range.
        style.pushGroup();
        run.groupChanged = false;
        break;
    case GroupClose:
        // With a wrap pending the close does nothing: neither the level nor the flag changes.
        // process() always passes false.
        if (wrapPending)
            break;
        // An unbalanced brace leaves the base level in place.
        if (style.popGroup())
            run.addRange(style.format());
        run.groupChanged = false;
        break;
    // The remaining kinds act through endsRun() or the sink, or have no effect.
    default:
        break;
    }
}

// The caller must have pushed a base level, since the style setters do nothing on empty stacks.
// "a{\H2;b}c" yields the run "a" in the outer height when \H arrives, "b" with height 2 at the
// closing brace, and "c" in the outer height again at the end.
void KMTextSplitter::process(const QString &text, bool wrap, KMTextStyleState &style, KMTextRunSink &sink)
{
    QStringList pieces, codes;
    split(text, wrap, pieces, codes);
    KMTextRun run;
    run.start(style.format());
    for (int j = 0; j < pieces.size(); ++j) {
        // There is at least one piece, so the sink gets lineEnd(true) exactly once, also for an
        // empty text.
        const bool last = j == pieces.size() - 1;
        const Code code = classify(j < codes.size() ? codes.at(j) : QString());
        run.text += pieces.at(j);
        if (endsRun(code, run) || last) {
            run.fixRanges();
            sink.run(run, style);
            if (code.kind == Stack)
                sink.stacked(code.captures.value(1), code.captures.value(2), style);
            // The new run must start before apply(), because a closing brace adds its format range
            // to it. That range also starts at 0, so fixRanges() gives the first one length 0.
            run.start(style.format());
            if (code.kind == LineBreak || last)
                sink.lineEnd(last);
        }
        apply(code, style, run, false);
    }
}

KMTextSplitter::SingleLine KMTextSplitter::singleLine(const QString &input)
{
    static const QRegularExpression pctD(QStringLiteral("%%[dD]"));
    static const QRegularExpression pctP(QStringLiteral("%%[pP]"));
    static const QRegularExpression pctC(QStringLiteral("%%[cC]"));
    static const QRegularExpression pctOther(QStringLiteral("%%([^uUcCpPdD])"));
    static const QRegularExpression pctEnd(QStringLiteral("%%$"));
    static const QRegularExpression pctU(QStringLiteral("%%[uU]"));

    SingleLine out;
    QString t = input;
    t.replace(pctD, QString(QChar(0x00B0)));
    t.replace(pctP, QString(QChar(0x00B1)));
    t.replace(pctC, QString(QChar(0x00F8)));
    // Drops the percent signs and keeps the character after them: "%%65" becomes "65" and "%%%"
    // becomes "%".
    t.replace(pctOther, QStringLiteral("\\1"));
    t.replace(pctEnd, QString());
    t = decodeUnicodeEscapes(t);
    out.startsWithSpace = !t.isEmpty() && t.at(0).isSpace();
    out.endsWithSpace = !t.isEmpty() && t.at(t.size() - 1).isSpace();

    QVector<int> toggles;
    // Each toggle is removed before the next is searched, so the positions fit the cleaned text:
    // "a%%ub%%uc" gives 1 and 2 in "abc".
    for (QRegularExpressionMatch m = pctU.match(t); m.hasMatch(); m = pctU.match(t)) {
        toggles << m.capturedStart(0);
        t.remove(m.capturedStart(0), m.capturedLength(0));
    }
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // Toggles work in pairs, on and off. An unpaired last one underlines to the end: "a%%ubc"
    // gives start 1 and length 2.
    for (int k = 0; k < toggles.size(); k += 2) {
        const int start = toggles.at(k);
        const int end = k + 1 < toggles.size() ? toggles.at(k + 1) : t.size();
        QTextLayout::FormatRange r;
        r.start = start;
        r.length = end - start;
        r.format = underline;
        out.underlines << r;
    }
    out.text = t;
    return out;
}
