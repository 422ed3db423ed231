#pragma once

#include <atomic>

// What the three focus searches share: the focus height read from the
// platform, the count of test heights in a range, and heights rounded as the
// dialogs show them.
namespace FocusHeights {

// value formatted with "%.3f" and read back; 0 for a value that is not finite.
double rounded3(double value);

// The current focus height (three decimals): the platform's fourth axis in
// axis-control mode 2 while a cut head other than 1 is current, else its Z.
double currentHeight();

// The platform's Z reading (three decimals).
double currentZ();

// int((end - start) / step + 0.5) when step and end - start both exceed
// 1e-6, else -1.
int lineCount(double start, double end, double step);

// The height of test index (index x step + start, three decimals).
double heightAt(int index, double start, double step);

// The axis that carries the camera's focus: axis 3, in axis-control mode 2
// axis 5 for cut head 1 and 6 for the others.
int focusAxis();

// Assigns a setting; whether it changed (a NaN always does).
template <class T>
bool changed(std::atomic<T> &member, T value)
{
    return member.exchange(value) != value;
}

} // namespace FocusHeights
