#pragma once

#include "common/KSeam.h"

// The automatic two-platform production as the cutter and mark locating read
// it: whether it runs, the size of its array and the position being worked
// (values read at the moment they are asked for), and the platform it has
// the mark locator locate, whose success flag the automatic locating clears
// when the locating fails. The production plugs itself in at start-up. While
// nothing is plugged in there is no two-platform production: it does not
// run, its array is one position, position 0, it locates no platform, it
// unloads at 0 and a clear does nothing.
class KTwoPlatformProduction : public KSeam<KTwoPlatformProduction>
{
public:
    virtual ~KTwoPlatformProduction();

    virtual bool isRunning() const = 0;
    virtual int numberX() const = 0;
    virtual int numberY() const = 0;
    virtual int currentIndex() const = 0;
    virtual int locatingPlatform() const = 0;
    virtual void clearLocateOk(int platform) = 0;
    // The absolute Y a platform (1 or 2) unloads at; 0 here.
    virtual double unloadPosAbsY(int platform) const;

    // What serves while nothing is plugged in (see above).
    static KTwoPlatformProduction &safeAnswer();
};
