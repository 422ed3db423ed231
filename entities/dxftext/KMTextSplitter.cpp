#include "entities/dxftext/KMTextSplitter.h"

#include "entities/dxftext/KMTextRunSink.h"
#include "entities/dxftext/KTextUtils.h"

#include <QBrush>
#include <QRegularExpression>

namespace {

// The code patterns in the order of the splitter's alternation (the first one
// listed wins where several match at one position).
enum Pattern {
    PQl, PQc, PQr, PxQl, PxQc, PxQr, PxSm, PTabs, PxTabs,
    // Every other paragraph code, consumed whole (\pxi-3,l3,t3;, \pi2;, \pxqj;, ...).
    PParagraph,
    BigP, BigX, BigH, BigS, BigC, SmallC, Tilde, BigO, SmallO, BigL, SmallL, BigK, SmallK,
    BigW, BigQ, BigT, BigA, BigF, SmallF, OpenBrace, CloseBrace, Backslash, EscOpen, EscClose,
    PctD, PctP, PctC, PctU, Unicode, SmallPLr, SmallPIndent, Spaces, PatternCount
};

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
    QRegularExpression splitter;
    QRegularExpression wrapSplitter;
    QRegularExpression anchored[PatternCount];

    Patterns()
    {
        QStringList alternatives;
        for (int i = 0; i < Spaces; ++i)
            alternatives << QString::fromLatin1(kPatterns[i]);
        const QString alternation = alternatives.join(QLatin1Char('|'));
        splitter.setPattern(QLatin1Char('(') + alternation + QLatin1Char(')'));
        wrapSplitter.setPattern(QLatin1Char('(') + alternation + QLatin1Char('|')
                                + QString::fromLatin1(kPatterns[Spaces]) + QLatin1Char(')'));
        for (int i = 0; i < PatternCount; ++i)
            anchored[i].setPattern(QStringLiteral("\\A(?:") + QString::fromLatin1(kPatterns[i])
                                   + QStringLiteral(")\\z"));
        splitter.optimize();
        wrapSplitter.optimize();
    }
};

const Patterns &patterns()
{
    static const Patterns p;
    return p;
}

} // namespace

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
    const Patterns &p = patterns();
    const QRegularExpression &re = wrap ? p.wrapSplitter : p.splitter;
    int last = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(0) == 0)
            continue;
        pieces << text.mid(last, m.capturedStart(0) - last);
        const QString code = m.captured(0);
        if (p.anchored[Spaces].match(code).hasMatch()) {
            // A space run is also a piece of its own: it is laid out as a run.
            pieces << code;
            codes << code;
        }
        codes << code;
        last = m.capturedEnd(0);
    }
    pieces << text.mid(last);
}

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
    case Unicode:
        c.kind = Character;
        c.character = QChar(c.captures.value(1).toUShort(nullptr, 16));
        break;
    default:
        c.kind = Dropped;
        break;
    }
    return c;
}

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
        style.setUnderline(code.text == QLatin1String("\\L"));
        run.groupChanged = true;
        break;
    case Font: {
        style.setFamily(code.captures.value(1));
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
        if (code.captures.value(2) == QLatin1String("x"))
            style.setHeight(value * style.height());
        else
            style.setHeight(value);
        run.groupChanged = true;
        break;
    }
    case GroupOpen:
        style.pushGroup();
        run.groupChanged = false;
        break;
    case GroupClose:
        if (wrapPending)
            break;
        // An unbalanced brace leaves the base level in place.
        if (style.popGroup())
            run.addRange(style.format());
        run.groupChanged = false;
        break;
    default:
        break;
    }
}

void KMTextSplitter::process(const QString &text, bool wrap, KMTextStyleState &style, KMTextRunSink &sink)
{
    QStringList pieces, codes;
    split(text, wrap, pieces, codes);
    KMTextRun run;
    run.start(style.format());
    for (int j = 0; j < pieces.size(); ++j) {
        const bool last = j == pieces.size() - 1;
        const Code code = classify(j < codes.size() ? codes.at(j) : QString());
        run.text += pieces.at(j);
        if (endsRun(code, run) || last) {
            run.fixRanges();
            sink.run(run, style);
            if (code.kind == Stack)
                sink.stacked(code.captures.value(1), code.captures.value(2), style);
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
    t.replace(pctOther, QStringLiteral("\\1"));
    t.replace(pctEnd, QString());
    t = decodeUnicodeEscapes(t);
    out.startsWithSpace = !t.isEmpty() && t.at(0).isSpace();
    out.endsWithSpace = !t.isEmpty() && t.at(t.size() - 1).isSpace();

    QVector<int> toggles;
    for (QRegularExpressionMatch m = pctU.match(t); m.hasMatch(); m = pctU.match(t)) {
        toggles << m.capturedStart(0);
        t.remove(m.capturedStart(0), m.capturedLength(0));
    }
    QTextCharFormat underline;
    underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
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
