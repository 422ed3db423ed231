#pragma once

// The number format of an Excellon file's coordinates.
struct KDrillFormat
{
    enum Units { Inch = 0, Metric = 1 };
    // Not the Gerber letters: in Gerber "L" means leading zeros omitted.
    enum ZeroSuppression {
        LeadingZerosPresent = 'L', // trailing zeros omitted (LZ)
        TrailingZerosPresent = 'T', // leading zeros omitted (TZ)
        WholeUnits = 'D', // neither: the number is the value
    };

    int units = Metric;
    int zeros = LeadingZerosPresent;
    int integerDigits = 3;
    int decimalDigits = 3;
};
