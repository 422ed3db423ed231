#pragma once

#include <QString>

#include <atomic>

// A pull of a coil lane: its axis zeroed where it stands, moved to the length
// and watched in 50 ms polls until it stands within 0.6 mm of it. The coil
// loop and the task manager's heads pull this way.
class CoilPullAxis
{
public:
    enum Result {
        InPlace,  // within 0.6 mm; "Len:<name>:<length>" logged
        Failed,   // the position unreadable, the stop flag set, or no length
        TimedOut, // still away after 20 s: logged and the box shown
    };

    // axisName is the card's name of the axis ("Z", "W") in the log lines;
    // timeoutText the box shown (blocking) when the axis does not arrive.
    static Result pull(int axis, double length, const std::atomic<bool> &stop, const char *axisName,
                       const QString &timeoutText);
    // The axis position through the motion manager's card; false when there
    // is no card, the read fails or the answer is no number.
    static bool readAxis(int axis, double *position);
    // An input function of the IO map (hardware configuration) is active; an
    // unwired one never is.
    static bool inputActive(int function);
    // Within the in-place margin of the target.
    static bool inPlace(double target, double position);
};
