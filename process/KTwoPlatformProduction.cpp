/*
 * Gives callers a production object that answers with fixed neutral values while none is plugged
 * in, so they can ask without a null check.
 */
#include "process/KTwoPlatformProduction.h"

namespace {

class NoTwoPlatformProduction : public KTwoPlatformProduction
{
public:
    bool isRunning() const override { return false; }
    int numberX() const override { return 1; }
    int numberY() const override { return 1; }
    int currentIndex() const override { return 0; }
    int locatingPlatform() const override { return 0; }
    void clearLocateOk(int) override {}
};

} // namespace

KTwoPlatformProduction::~KTwoPlatformProduction() = default;

KTwoPlatformProduction &KTwoPlatformProduction::safeAnswer()
{
    // Built on the first call and handed out again afterwards; it has no fields of its own.
    static NoTwoPlatformProduction none;
    return none;
}

double KTwoPlatformProduction::unloadPosAbsY(int) const
{
    return 0.0;
}
