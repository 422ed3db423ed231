#pragma once

#include <functional>

// The scanner and its correction tables as the galvo and laser settings
// reach them. The scanner plugs its functions in at start-up
// (HIScanner::connectSeams); until then there is no scanner: nothing is sent,
// the laser output stays as it is.
class ScannerLink
{
public:
    struct Functions
    {
        std::function<void()> applySettings;
        std::function<void()> openLaser;
        std::function<void()> closeLaser;
        std::function<bool(int head)> loadCorTable;
        std::function<void(double halfField)> setSoftLimits;
    };
    // Plugs in the scanner's functions; returns the ones they replace.
    static Functions plug(Functions functions);

    // Hands the galvo settings and the hardware configuration to the scanner
    // (its scan record, the heads' correction parameters and tables).
    // Unplugged: nothing.
    static void applySettings();
    // The scanner's laser output on or off, when there is a scanner.
    // Unplugged: nothing.
    static void openLaser();
    static void closeLaser();
    // Loads the correction table of a head (1 or 2) into the card; true when
    // it got there. Unplugged: false, nothing is loaded.
    static bool loadCorTable(int head);
    // The galvo travel limits: ±halfField millimetres, 0 clears them.
    // Unplugged: nothing is sent.
    static void setSoftLimits(double halfField);
};
