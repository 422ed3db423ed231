#pragma once

#include "entities/KBarcodeOptions.h"

#include <QString>
#include <QTransform>

// The parameter record of a barcode entity: everything it is built from.
struct KBarcodeParams
{
    QString text = QStringLiteral("TEXT");
    qint32 format = 8192; // QR Code
    QString charset = QStringLiteral("ASCII");
    double cx = 0;
    double cy = 0;
    double width = 10;
    double height = 10;
    qint32 eccLevel = -1;
    qint32 margin = 0;
    bool inverted = false;
    qint32 version = 0;
    qint32 mask = -1;
    qint32 cellMode = 0;
    double cellGeomSize = 1.0;
    qint32 cellGeomNumber = 1;
    bool deleteCenter = false;
    qint32 deleteCenterX = 0;
    qint32 deleteCenterY = 0;
    QTransform transform; // about the code's centre: scaling, rotation and shear gathered by the transforms

    KBarcodeOptions options() const
    {
        KBarcodeOptions o;
        o.cellMode = cellMode;
        o.cellGeomSize = cellGeomSize;
        o.cellGeomNumber = cellGeomNumber;
        o.inverted = inverted;
        o.margin = margin;
        o.deleteCenter = deleteCenter;
        o.deleteCenterX = deleteCenterX;
        o.deleteCenterY = deleteCenterY;
        o.version = version;
        o.mask = mask;
        o.eccLevel = eccLevel;
        return o;
    }
};
