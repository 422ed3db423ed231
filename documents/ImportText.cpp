/*
 * Picks lines and numbers out of character buffers bounded by a length, not a terminator.
 * decimalLength decides how far a number reaches and decimalValue converts just that stretch, so
 * readDecimal and finiteDecimal agree on what a number is. Repeated reads advance through the
 * caller's pos.
 */
#include "documents/ImportText.h"

#include "common/CLocaleFormat.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
}

bool nextLine(const char *text, int size, int *pos, int *start, int *length)
{
    if (*pos >= size)
        return false;
    const void *newline = std::memchr(text + *pos, '\n', size_t(size - *pos));
    // Without a final LF the line ends at size and *pos becomes size + 1, which the next call
    // takes as the end.
    const int end = newline ? int(static_cast<const char *>(newline) - text) : size;
    *start = *pos;
    *length = end - *pos;
    *pos = end + 1;
    return true;
}

int decimalLength(const char *text, int n, bool *hasPoint)
{
    int i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    bool point = false;
    if (i < n && text[i] == '.') {
        int j = i + 1;
        int fraction = 0;
        while (j < n && isDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // "5." and ".5" are numbers, a lone "." is not.
        if (digits + fraction > 0) {
            point = true;
            i = j;
            digits += fraction;
        }
    }
    if (hasPoint)
        *hasPoint = point && digits > 0;
    return digits > 0 ? i : 0;
}

double decimalValue(const char *text, int length)
{
    if (length <= 0)
        return 0;
    // The copy ends where the number does, so the conversion cannot run on into an exponent or
    // other text behind it.
    const std::string copy(text, size_t(length));
    return parseDoubleC(copy.c_str());
}

double readDecimal(const char *text, int n, int *pos)
{
    int i = *pos;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // When no number follows, *pos stays put, even before the skipped blanks.
    const int length = decimalLength(text + i, n - i);
    if (length == 0)
        return 0;
    *pos = i + length;
    return decimalValue(text + i, length);
}

double finiteDecimal(const char *text, int n)
{
    int i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const double value = decimalValue(text + i, decimalLength(text + i, n - i));
    return std::isfinite(value) ? value : 0.0;
}

int readDigits(const char *text, int n, int *pos)
{
    int i = *pos;
    int value = 0;
    while (i < n && isDigit(text[i])) {
        const int d = text[i] - '0';
        // Tested before multiplying, so nothing overflows: 214748364 followed by 7 gives exactly
        // INT_MAX, followed by 8 it saturates, and further digits leave it there.
        value = value > (INT_MAX - d) / 10 ? INT_MAX : value * 10 + d;
        ++i;
    }
    *pos = i;
    return value;
}
