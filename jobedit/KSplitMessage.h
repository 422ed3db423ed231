#pragma once

#include <QString>

// The message boxes of the split back-ends: modal warnings without parent or
// title with the one button "确定", and their texts filled in the C locale.
class KSplitMessage
{
public:
    static void warn(const QString &text);
    // A printf format with two doubles ("%.0fmm"), never with a decimal comma.
    static QString filled(const QString &format, double a, double b);
    // The value as the three-decimal text the boundary lists hold.
    static QString boundaryText(double value);
    // The value read back from its three-decimal text.
    static double rounded(double value);
};
