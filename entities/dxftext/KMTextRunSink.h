#pragma once
// Receives what the MTEXT splitter makes of a text: finished runs with the style
// they were drawn in, the stacked parts of \S codes and the line breaks.
#include "entities/dxftext/KMTextRun.h"
#include "entities/dxftext/KMTextStyleState.h"

class KMTextRunSink
{
public:
    virtual ~KMTextRunSink();
    // A finished run (its ranges fixed); the text may be empty.
    virtual void run(const KMTextRun &run, const KMTextStyleState &style) = 0;
    // The parts of a stack code, after the run before it.
    virtual void stacked(const QString &upper, const QString &lower, const KMTextStyleState &style);
    // A line ends (a line-break code or the end of the text).
    virtual void lineEnd(bool lastLine);
};
