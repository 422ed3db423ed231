#pragma once

// The direction test of the galvo settings: marks an X axis with an X at its
// positive end and a Y axis with a Y through the scanner, with the cutter's
// current head, the galvo settings' test-marking values and the laser
// settings' power; the head's correction parameters go to the card with the
// direction flags (withSwitches) or without them. Every way out leaves the
// head with its own directions and its travel limits. The galvo settings'
// slots reach it through their direction-figure seam (KCutter::connectSeams).
void markGalvoDirectionFigure(bool withSwitches);
