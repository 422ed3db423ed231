#pragma once
// One run of MTEXT: plain text drawn with one style, its format ranges, and the
// flag that tells a group close to end the run.
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QVector>

class KMTextRun
{
public:
    // Empty text and one format range at 0 with the given format. The
    // group-changed flag is kept: it belongs to the open group, not the run.
    void start(const QTextCharFormat &format);
    // A range starting at the current end of the text.
    void addRange(const QTextCharFormat &format);
    // Every range reaches the start of the next, the last one the end of the text.
    void fixRanges();

    QString text;
    QVector<QTextLayout::FormatRange> ranges;
    bool groupChanged = false;
};
