/*
 * Passes motion requests from the settings code and the login on to functions plugged into one
 * shared PluggedFunctions instance. Requests that need an answer go through ask with a fallback
 * value, and those without one go through call. The caller therefore needs no check for a missing
 * card.
 */
#include "machineparams/MotionControlLink.h"

#include "machineparams/PluggedFunctions.h"

namespace {
using Plugged = PluggedFunctions<MotionControlLink::Functions>;
using F = MotionControlLink::Functions;
} // namespace

MotionControlLink::Functions MotionControlLink::plug(Functions functions)
{
    return Plugged::instance().swap(std::move(functions));
}

bool MotionControlLink::sendCommand(const QString &line) { return Plugged::instance().ask(&F::sendCommand, false, line); }
void MotionControlLink::sendDirect(const std::string &line) { Plugged::instance().call(&F::sendDirect, line); }
void MotionControlLink::consoleCommand(const QString &line) { Plugged::instance().call(&F::consoleCommand, line); }
void MotionControlLink::initAxes(const MotorSettingParameter *motor) { Plugged::instance().call(&F::initAxes, motor); }

bool MotionControlLink::positionFree(int axis, double *position)
{
    return Plugged::instance().ask(&F::positionFree, false, axis, position);
}

bool MotionControlLink::positionAbs(double *x, double *y) { return Plugged::instance().ask(&F::positionAbs, false, x, y); }
// x and y go on as references, so the plugged function writes into the caller's own variables.
void MotionControlLink::relZero(double &x, double &y) { Plugged::instance().call(&F::relZero, x, y); }
void MotionControlLink::moveToAbs(double x, double y) { Plugged::instance().call(&F::moveToAbs, x, y); }
// The one true fallback here: false would make the login ask for homing with no card.
bool MotionControlLink::activeAxesHomed() { return Plugged::instance().ask(&F::activeAxesHomed, true); }
void MotionControlLink::returnHome() { Plugged::instance().call(&F::returnHome); }
QString MotionControlLink::lasingForbidden() { return Plugged::instance().ask(&F::lasingForbidden, QString()); }
