#pragma once

// What locating one module on one platform found. Rotation is in degrees;
// expansions are percent (maxExpansion, moduleScaleValue) or fractions
// (the two ratios).
struct ModuleResult
{
    double maxExpansion = 0.0;
    // Filled only by the corner method for platform 1; the expansion check
    // reads it for modules of fewer than three marks.
    double moduleScaleValue = 0.0;
    double expansionRatioX = 0.0;
    double expansionRatioY = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    double angle = 0.0;
    double originX = 0.0;
    double originY = 0.0;
};
