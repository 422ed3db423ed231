/*
 * Answers for mark locating when no marks are located, in two layers. KMarkLocating itself gives
 * neutral default bodies for its optional methods, and NothingLocated adds the ones the interface
 * leaves pure, so it can be instantiated. The point mappings share one helper that copies the
 * input and reports false. A plugged-in locator inherits the same defaults for whatever it does
 * not override.
 */
#include "process/KMarkLocating.h"

#include <QMessageBox>

namespace {

// Writes the point unchanged: nothing located maps it.
bool unchanged(double x, double y, double &outX, double &outY)
{
    // The inputs are taken by value, so a caller may pass the same variables as input and output.
    outX = x;
    outY = y;
    return false;
}

class NothingLocated : public KMarkLocating
{
public:
    bool isLocated(bool) const override { return false; }
    bool markDataCheck() override { return true; }
    void clearLocatedResults() override {}
    void simulationTranPara(int) override {}
    void setPause(bool) override {}
    void requestStop() override {}
    const MarkTransformContext *moduleTransform(int, int) const override { return nullptr; }
    QPointF moduleExpansionRatios(int, int) const override { return {}; }
};

} // namespace

KMarkLocating::~KMarkLocating() = default;

KMarkLocating &KMarkLocating::safeAnswer()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static NothingLocated none;
    return none;
}

bool KMarkLocating::applyModuleTransform(double x, double y, double &outX, double &outY, int) const
{
    return unchanged(x, y, outX, outY);
}

bool KMarkLocating::applyBlockModuleTransform(double x, double y, double &outX, double &outY, int) const
{
    return unchanged(x, y, outX, outY);
}

bool KMarkLocating::applyCurrentModuleTransform(double x, double y, double &outX, double &outY) const
{
    return unchanged(x, y, outX, outY);
}

bool KMarkLocating::applyCurrentBlockModuleTransform(double x, double y, double &outX, double &outY) const
{
    return unchanged(x, y, outX, outY);
}

bool KMarkLocating::applyModuleOffset(double x, double y, double &outX, double &outY, int, bool) const
{
    return unchanged(x, y, outX, outY);
}

bool KMarkLocating::rotateByLocatedAngle(double x, double y, double &outX, double &outY, double) const
{
    // The helper's false is dropped on purpose: this mapping reports true even when it only
    // copies.
    unchanged(x, y, outX, outY);
    return true;
}

void KMarkLocating::markRepeatRequest() {}

bool KMarkLocating::repeatRequested() const
{
    // Stays false even after markRepeatRequest, so a caller waiting for the request to clear goes
    // on at once and then finds no success.
    return false;
}

bool KMarkLocating::repeatSucceeded() const
{
    return false;
}

void KMarkLocating::startRecognition(bool) {}

void KMarkLocating::markLocatorStartauto(bool) {}

int KMarkLocating::checkExpansion() const
{
    return QMessageBox::Ok;
}

bool KMarkLocating::checkAngleLimits() const
{
    return false;
}

bool KMarkLocating::checkOffsetLimits() const
{
    return false;
}

bool KMarkLocating::syncLocateBlock(double, double, int)
{
    return false;
}

int KMarkLocating::recognitionType() const
{
    return 0;
}

void KMarkLocating::setRecognitionType(int) {}
