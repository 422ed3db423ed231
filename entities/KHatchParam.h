#pragma once

#include <QJsonObject>

// One independent fill pass of a hatch, text or barcode entity.
struct KHatchParam
{
    enum Kind {
        OneWay = 0,
        TwoWay = 1,
        Bow = 2,
        Concentric = 3,
        ContourOffsets = 4,
        Spiral = 5,
        ScanLines = 6,
    };

    // Loop counts above this are refused by the generator.
    static constexpr int maximumInsetCount = 10000;

    bool enable = false;
    qint32 penNo = 0;
    bool combineBoundaries = true; // not stored
    qint32 type = OneWay;
    double distance = 0.1;       // mm; 0 makes no lines
    double angle = 0;            // radians
    double boundaryOffset = 0;   // mm, not stored
    qint32 insetCount = 0;
    bool averageSpace = false;
    qint32 spiralLoopCount = 0;
    qint32 hatchDir = 0;
    bool concShiftStartPos = false;
    double startPosShiftAngle = 0; // radians
    double startOffset = 0;        // mm, not stored
    double endOffset = 0;          // mm, not stored

    QJsonObject toJson() const;
    // A record with the defaults, filled from a job-file object. "enable",
    // "penNo", "type", "distance" and "angle" always read (missing ones as
    // false or 0); the others only when present. Numbers that are not finite,
    // and integer members that are not whole or do not fit, read as 0.
    static KHatchParam fromJson(const QJsonObject &object);
};
