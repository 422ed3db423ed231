/*
 * Splits the first line off the input and reads the number after a keyword; take must succeed
 * before the other methods have a text to work on.
 */
#include "tools/lasersim/LaserSimLine.h"

#include "tools/lasersim/LaserSimResponder.h"

#include <cmath>

bool LaserSimLine::take(const QByteArray &input)
{
    length = LaserSimResponder::lineLength(input);
    if (length <= 0)
        return false;
    text = input.left(length);
    int cut = text.size();
    while (cut > 0 && (text.at(cut - 1) == '\r' || text.at(cut - 1) == '\n'))
        --cut;
    end = text.mid(cut);
    text.truncate(cut);
    return true;
}

bool LaserSimLine::intAfter(const char *keyword, int *value) const
{
    if (!text.startsWith(keyword))
        return false;
    bool ok = false;
    // The whole rest must be a number: "F 50" gives 50, "F50x" fails and leaves value untouched.
    const int v = text.mid(int(qstrlen(keyword))).trimmed().toInt(&ok, 10);
    if (ok && value)
        *value = v;
    return ok;
}

bool LaserSimLine::numberAfter(const char *keyword, double *value) const
{
    if (!text.startsWith(keyword))
        return false;
    bool ok = false;
    const double v = text.mid(int(qstrlen(keyword))).trimmed().toDouble(&ok);
    // "nan" would slip through range checks, since its comparisons are false.
    ok = ok && std::isfinite(v);
    if (ok && value)
        *value = v;
    return ok;
}
