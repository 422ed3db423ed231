#pragma once
// MTEXT inline codes: cuts a text into plain pieces and codes, classifies the
// codes and applies them to the style state and the current run. process()
// drives a whole text into a KMTextRunSink; the DXF text layout drives the same
// steps itself because it re-lays a line out after a wrap.
#include "entities/dxftext/KMTextRun.h"
#include "entities/dxftext/KMTextStyleState.h"

#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QVector>

class KMTextRunSink;

class KMTextSplitter
{
public:
    enum Kind {
        NoCode,       // after the last piece
        Dropped,      // removed without effect (paragraph, overline, width, ...)
        Character,    // inserts `character`
        RunBreak,     // colour codes: the run ends
        FontFile,     // \F...; the run ends
        Font,         // \f...; family, bold, italic
        Height,       // \H...;
        Underline,    // \L and \l
        LineBreak,    // \P and a lone \p
        Stack,        // \S upper^lower;
        GroupOpen,
        GroupClose,
        SpaceRun      // spaces, with word wrap on
    };

    struct Code
    {
        Kind kind = NoCode;
        QString text;
        QChar character;
        QStringList captures; // capture 0 is the whole code
    };

    // Pieces and codes: n codes follow the first n of the n + 1 pieces.
    static void split(const QString &text, bool wrap, QStringList &pieces, QStringList &codes);
    static Code classify(const QString &code);
    // Whether the current run ends before the code takes effect.
    static bool endsRun(const Code &code, const KMTextRun &run);
    // Applies a code to the style state and the run (step 4 of one piece).
    static void apply(const Code &code, KMTextStyleState &style, KMTextRun &run, bool wrapPending);

    // The base level of a layout: solid default-colour foreground, the height,
    // family, bold and italic of the item.
    static QTextCharFormat baseFormat();

    // Cuts text and reports every run, stack and line end to the sink; the
    // caller has pushed the base style level.
    static void process(const QString &text, bool wrap, KMTextStyleState &style, KMTextRunSink &sink);

    // The percent codes of single-line TEXT: %%d, %%p, %%c, %%<other>, a final
    // %%, Unicode escapes; %%u toggles give underlined stretches (start, length).
    struct SingleLine
    {
        QString text;
        QVector<QTextLayout::FormatRange> underlines;
        bool startsWithSpace = false;
        bool endsWithSpace = false;
    };
    static SingleLine singleLine(const QString &text);
};
