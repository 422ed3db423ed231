#pragma once

#include <QString>

#include <functional>

// The daily log files as the layers below the program reach them. The
// program sets the writer at start-up (the QML "fileLog" object); until then
// a line has nowhere to go and is dropped.
class KDailyLog
{
public:
    using Writer = std::function<bool(const QString &text)>;

    // Appends one line to today's warning file; true when it was written.
    static bool writeWarning(const QString &text);
    // Returns the writer it replaces; an empty one drops the lines again.
    static Writer setWarningWriter(Writer writer);
};
