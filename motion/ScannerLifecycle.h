#pragma once

// The life of the one scanner object held by HIScanner::instance(): creation,
// set-up from the galvo settings and the hardware configuration (again each
// time the galvo settings are saved), start-up and shutdown. Each function
// takes the holder, the address of the scanner pointer.

class HIScanner;

// Stores a new scanner driver in the holder (the driver in use for every
// hardware configuration).
void createScanner(HIScanner **holder);
// Builds the scan record from the galvo settings and the hardware
// configuration, sends both heads' correction parameters and tables as the
// configuration asks, and hands the record to the scanner.
void setScannerPara(HIScanner **holder);
// Start-up: the scan record, the driver's set-up on the card, the standard
// correction table "StdCor.txt" and the galvo soft limits.
void initScanner(HIScanner **holder);
// A table in force named bare "StdCor.txt" becomes the full path of the
// program folder's file.
void resolveStdCorPaths();
// Shutdown: clears the galvo soft limits and switches the laser output off.
void closeScanner(HIScanner **holder);
// Travel limits of the galvo motors 9 to 12 on the motion-control manager's
// card: ±halfField millimetres in counts of the galvo settings' calibration
// factor; 0 clears them. The cutter's setGalvoSoftLimits.
void sendGalvoSoftLimits(double halfField);
