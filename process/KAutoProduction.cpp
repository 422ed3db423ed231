/*
 * Supplies one shared production whose operations do nothing, so callers can use the reference
 * without first asking whether a real one is plugged in.
 */
#include "process/KAutoProduction.h"

namespace {

class NoAutoProduction : public KAutoProduction
{
public:
    void start(Production) override {}
    void stop(Production) override {}
    void pause(Production) override {}
    void resume(Production) override {}
};

} // namespace

KAutoProduction::~KAutoProduction() = default;

KAutoProduction &KAutoProduction::safeAnswer()
{
    static NoAutoProduction none;
    return none;
}
