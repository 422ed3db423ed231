/*
 * Keeps a run's text and format ranges in step: each range opens with length 0 at the text's
 * current end, and fixRanges() sets the lengths once the text is complete.
 */
#include "entities/dxftext/KMTextRun.h"

void KMTextRun::start(const QTextCharFormat &format)
{
    text.clear();
    ranges.clear();
    addRange(format);
}

void KMTextRun::addRange(const QTextCharFormat &format)
{
    QTextLayout::FormatRange r;
    r.start = text.size();
    r.length = 0;
    r.format = format;
    ranges.append(r);
}

void KMTextRun::fixRanges()
{
    for (int i = 0; i < ranges.size(); ++i) {
        const int end = i + 1 < ranges.size() ? ranges[i + 1].start : text.size();
        ranges[i].length = qMax(0, end - ranges[i].start);
    }
}
