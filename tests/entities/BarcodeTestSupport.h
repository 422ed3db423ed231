#pragma once

// Rasterising and decoding helpers of the barcode tests.

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QRectF>
#include <QStringList>
#include <QTemporaryDir>

namespace BarcodeTest {

// Fills the odd-even area of path (y-up frame, inside area) black on white, at
// pixelsPerUnit, with a white border of borderPx pixels; optionally negated.
inline QImage rasterise(const QPainterPath &path, const QRectF &area, double pixelsPerUnit, int borderPx,
                        bool negate = false)
{
    const int w = qRound(area.width() * pixelsPerUnit) + 2 * borderPx;
    const int h = qRound(area.height() * pixelsPerUnit) + 2 * borderPx;
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(negate ? Qt::black : Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(borderPx, borderPx);
    p.scale(pixelsPerUnit, -pixelsPerUnit);
    p.translate(-area.left(), -area.bottom());
    QPainterPath filled = path;
    filled.setFillRule(Qt::OddEvenFill);
    p.fillPath(filled, negate ? Qt::white : Qt::black);
    p.end();
    return image;
}

inline QString decodeZxing(const QImage &image, ZXing::BarcodeFormat format)
{
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                image.bytesPerLine());
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QStringLiteral("<no decode>");
    return QString::fromStdString(result.text());
}

// zbarimg's reading of the image: "TYPE:data" lines.
inline QStringList decodeZbar(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    image.save(file);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
    zbar.waitForFinished(20000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace BarcodeTest
