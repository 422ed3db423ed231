#pragma once

// Text reading shared by the Gerber and Excellon readers: lines of any length,
// numbers in the C locale whatever LC_NUMERIC says, and integers that saturate
// instead of overflowing.

// The line that starts at *pos in text[0..size): its start and length without
// the LF; *pos moves past the LF. False when *pos is at the end.
bool nextLine(const char *text, int size, int *pos, int *start, int *length);

// The length of the decimal number that starts text[0..n): an optional sign,
// digits, and a point followed by more digits; no exponent, no blanks. 0 when
// it holds no digit. hasPoint tells whether a decimal point was part of it.
int decimalLength(const char *text, int n, bool *hasPoint = nullptr);

// The value of the first length characters of text as a decimal number in the
// C locale; 0 when they hold none. Very long digit runs give ±inf: callers keep
// only finite results.
double decimalValue(const char *text, int length);

// The decimal number at text[*pos..n) after leading blanks (0 when there is
// none, as atof gives); *pos moves past it.
double readDecimal(const char *text, int n, int *pos);

// The decimal number at the start of text[0..n), after leading blanks and
// tabs: the longest numeric prefix, as atof reads it but without exponent,
// "inf", "nan" or hexadecimal forms. 0 when there is none or it does not fit a
// double.
double finiteDecimal(const char *text, int n);

// The digits at text[*pos..n) as a non-negative int saturating at INT_MAX
// (0 when there is none); *pos moves past them.
int readDigits(const char *text, int n, int *pos);
