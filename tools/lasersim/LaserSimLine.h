#pragma once

// One text request of a line-based laser: its text without the line end,
// the line end it came with (answers go back with the same), and the number
// after a keyword.

#include <QByteArray>

class LaserSimLine
{
public:
    // The first complete line of input; false while none is complete.
    bool take(const QByteArray &input);

    int length = 0;  // bytes the request takes, line end included
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n" or "\r"

    // The text after keyword, read as a whole integer or number; false when
    // the text does not begin with keyword or the rest is not one.
    bool intAfter(const char *keyword, int *value) const;
    bool numberAfter(const char *keyword, double *value) const;

    // text plus the request's own line end.
    QByteArray answer(const QByteArray &text) const { return text + end; }
};
