#pragma once

#include "entities/KBarcodeMatrix.h"
#include "entities/KBarcodeOptions.h"

#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// Turns a barcode text in a named symbology into vector cells fitted into a
// target rectangle of the y-up drawing frame. zxing-cpp encodes the formats of
// its multi-format writer; zint encodes Code 49, Code 16K and Ultracode, and
// the QR Codes and Data Matrix symbols whose version, mask or size is forced.
// Stateless: every call depends only on its arguments.
class VarnokZxing : public QObject
{
    Q_OBJECT
public:
    // Largest bit-matrix side a request may ask for, and largest pixel count.
    static constexpr int maxSide = 4096;
    static constexpr qint64 maxPixels = qint64(maxSide) * maxSide;

    VarnokZxing() = default;
    static VarnokZxing *instance();

    // The symbol's cells fitted into target. A symbol that cannot be encoded
    // gives the crossed target box (zxing-cpp formats) or an empty path (zint
    // formats); errorText, when given, then receives the reason (empty on success).
    QPainterPath buildBarcodePath(const QString &text, const QString &formatName, const QRectF &target,
                                  const KBarcodeOptions &options, const QString &charset,
                                  QString *errorText = nullptr) const;

    // The zint branch: Code 49, Code 16K, Ultracode (or any other zint name).
    // An empty path on failure, with zint's message in errorText.
    static QPainterPath buildZintBarcodePath(const QString &text, const QString &formatName,
                                             const QRectF &target, const KBarcodeOptions &options,
                                             const QString &charset, QString &errorText);

    // Whether formatName goes to the zint branch.
    static bool isZintFormat(const QString &formatName);

    // The bit matrix the zxing-cpp branch draws from (the requested side
    // already applied); empty with errorText set on failure.
    static KBarcodeMatrix encodeMatrix(const QString &text, const QString &formatName,
                                       const KBarcodeOptions &options, const QString &charset,
                                       QString &errorText);
    // zint's pixel buffer of the zint branch, one pixel per module, with the
    // box, quiet zones and row heights zint draws.
    static KBarcodeMatrix zintMatrix(const QString &text, const QString &formatName,
                                     const KBarcodeOptions &options, QString &errorText);

    // The selected pixels of matrix as cells, in pixel units (row 0 at the top).
    static QPainterPath cellPath(const KBarcodeMatrix &matrix, const KBarcodeOptions &options,
                                 double targetWidth);
    // Scales path onto target, flipping y so that the first row ends up at the largest y.
    static QPainterPath fitToTarget(const QPainterPath &path, const QRectF &target);
    // The target rectangle and its two diagonals.
    static QPainterPath crossedBox(const QRectF &target);
};
