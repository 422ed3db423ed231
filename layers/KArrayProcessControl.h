#pragma once

#include "common/KSeam.h"

class CArrayProcess;

// Process control as step-and-repeat uses it: the start's checks and
// preparation, the run of the job at one cell and its end, the lamps and
// outputs, the run's pause and stop, and the run's time and controls.
// Process control plugs itself in at start-up. While nothing is plugged in
// there is no process control: every start is refused, nothing runs and
// nothing is switched.
class KArrayProcessControl : public KSeam<KArrayProcessControl>
{
public:
    virtual ~KArrayProcessControl();

    // The checks of a start; the first failure is shown.
    virtual bool checkBeforeStart() = 0;
    // What a start does before its run: the job's block list decoded, the
    // cutter's and the mark locator's pauses released.
    virtual void prepareStart() = 0;
    // Pauses or resumes the cutter and the mark locator.
    virtual void setRunPaused(bool paused) = 0;
    // Tower lamps and output functions (an index of the IO map).
    virtual void setLamps(bool red, bool green, bool yellow) = 0;
    virtual void switchOutput(int function, bool on) = 0;
    // Marks must be located before the next cut.
    virtual void setNeedLocate(bool value) = 0;
    // The total elapsed-time display starts and stops.
    virtual void startTotalTime() = 0;
    virtual void stopTotalTime() = 0;
    // Runs the job once at the current relative zero; false for a refused run.
    virtual bool runProcess() = 0;
    // The run started last still goes on (its worker or its cutter).
    virtual bool runActive() const = 0;
    // The last run ended with success.
    virtual bool cutSucceeded() const = 0;
    // The process and locating controls are released.
    virtual void releaseControls() = 0;
    // The platform moves to its unload position.
    virtual void pullOut() = 0;
    // What every stop of a run does: the running work ends at its next check.
    virtual void stopRunners() = 0;
    // The cutter's alarm that the flying data are not ready reaches the array.
    virtual void connectFlyDataNotReady(CArrayProcess *array) = 0;

    // What serves while nothing is plugged in (see above).
    static KArrayProcessControl &safeAnswer();
};
