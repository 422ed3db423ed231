#pragma once

// Small pieces the scanner drivers share: how a position is printed, how a
// card reply's number is read, the millisecond tick, and arcs as chords.

#include <QtGlobal>
#include <functional>

namespace ScannerMath {

// Printed positions are rounded to single precision first; values that are
// not numbers print as 0.
double single(double v);
bool finite(double a, double b);
// The leading integer of a card reply, saturated; 0 when there is none.
int leadingInt(const char *text);
// 32-bit millisecond ticks of a monotonic clock.
quint32 tickNow();
// Where an arc about (cx, cy) from (fromX, fromY) through sweep radians
// ends; from a start on the centre it ends where it began.
void arcEnd(double fromX, double fromY, double cx, double cy, double sweep, double *endX, double *endY);
// Degrees to radians with the card's π, 3.1415926535898.
double radians(double degrees);

// Marks the arc about (cx, cy) from (sx, sy) through sweep radians as chords
// no farther than tolerance from the arc, each through mark; false at the
// first chord mark refuses (the rest is not sent), true when every chord was
// marked. Nothing is marked (false) when no chord count follows:
// a zero radius, a tolerance of 0 or less or above the diameter.
bool markChords(double cx, double cy, double sx, double sy, double sweep, double tolerance,
                const std::function<bool(double x, double y)> &mark);

} // namespace ScannerMath
