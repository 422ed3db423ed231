/*
 * Forwards laser calls to a table of functions that is plugged in at run time, so the settings
 * code can drive a laser without knowing its holder. The single Plugged instance keeps the table,
 * and each forwarder picks its slot by member pointer.
 */
#include "machineparams/LaserLink.h"

#include "machineparams/PluggedFunctions.h"

namespace {
using Plugged = PluggedFunctions<LaserLink::Functions>;
using F = LaserLink::Functions;
} // namespace

LaserLink::Functions LaserLink::plug(Functions functions)
{
    // The table is moved in; the one returned can be plugged in again later to restore it.
    return Plugged::instance().swap(std::move(functions));
}

bool LaserLink::present() { return Plugged::instance().ask(&F::present, false); }
void LaserLink::setPower(double percent) { Plugged::instance().call(&F::setPower, percent); }
void LaserLink::setFrequency(int hertz) { Plugged::instance().call(&F::setFrequency, hertz); }
void LaserLink::setBurstNumber(int count) { Plugged::instance().call(&F::setBurstNumber, count); }

void LaserLink::setControlMode(bool power, bool pulse, bool frequency, bool onOff)
{
    Plugged::instance().call(&F::setControlMode, power, pulse, frequency, onOff);
}

void LaserLink::setSwitch(Switch which, bool on) { Plugged::instance().call(&F::setSwitch, which, on); }
void LaserLink::setDiode(bool on) { Plugged::instance().call(&F::setDiode, on); }
void LaserLink::setCurrent(double amperes) { Plugged::instance().call(&F::setCurrent, amperes); }
void LaserLink::restart() { Plugged::instance().call(&F::restart); }
