#pragma once

#include <QtGlobal>

// Rendering options of one barcode, taken from the barcode entity's fields of the same names.
struct KBarcodeOptions
{
    qint32 cellMode = 0;        // 0 merged squares, 1 marking point, 2 circle, 3 square of cellGeomSize
    double cellGeomSize = 1.0;  // mm, size of a circle or square cell (modes 2 and 3)
    qint32 cellGeomNumber = 1;  // bit-matrix pixels per module
    bool inverted = false;      // select the light modules instead of the dark ones
    qint32 margin = 0;          // light modules added on each side when inverted
    bool deleteCenter = false;  // leave a rectangle in the middle empty
    qint32 deleteCenterX = 0;   // its width in bit-matrix pixels
    qint32 deleteCenterY = 0;   // its height in bit-matrix pixels
    qint32 version = 0;         // QR version, Data Matrix size index, Code 16K/49 rows, Ultracode revision
    qint32 mask = -1;           // QR mask pattern, -1 for the encoder's choice
    qint32 eccLevel = -1;       // 0 to 8, anything else the encoder's default
};
