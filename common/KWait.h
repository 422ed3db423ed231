#pragma once

// The one way device code waits: a blocking sleep of the calling thread, or a
// local event loop that keeps the thread's events flowing. Every wait is
// multiplied by the time scale, read once from VARNOK_TIME_SCALE (default 1;
// 0 skips waits) and settable by tests, so a suite runs the real sequences
// without their real pauses.
class KWait
{
public:
    // Blocks the calling thread for ms milliseconds (scaled).
    static void sleep(int ms);
    // Runs a local event loop for ms milliseconds (scaled), ended by a
    // single-shot timer; a plain sleep when there is no application object.
    static void eventLoop(int ms);

    // ms multiplied by the time scale, rounded, never negative.
    static int scaled(int ms);
    static double timeScale();
    // Negative or non-finite factors are ignored.
    static void setTimeScale(double factor);
};
