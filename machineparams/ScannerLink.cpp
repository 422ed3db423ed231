/*
 * Forwards each scanner request to the function set currently plugged into one shared
 * PluggedFunctions instance; call names the member to run, while ask also carries the answer for
 * the unplugged case, false for loadCorTable.
 */
#include "machineparams/ScannerLink.h"

#include "machineparams/PluggedFunctions.h"

namespace {
using Plugged = PluggedFunctions<ScannerLink::Functions>;
using F = ScannerLink::Functions;
} // namespace

ScannerLink::Functions ScannerLink::plug(Functions functions)
{
    return Plugged::instance().swap(std::move(functions));
}

void ScannerLink::applySettings() { Plugged::instance().call(&F::applySettings); }
void ScannerLink::openLaser() { Plugged::instance().call(&F::openLaser); }
void ScannerLink::closeLaser() { Plugged::instance().call(&F::closeLaser); }
bool ScannerLink::loadCorTable(int head) { return Plugged::instance().ask(&F::loadCorTable, false, head); }
void ScannerLink::setSoftLimits(double halfField) { Plugged::instance().call(&F::setSoftLimits, halfField); }
