#pragma once

// Picture files for image entity tests, written into the test's work folder.

#include "tests/support/VarnokTest.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <cmath>

namespace ImageTestSupport {

// A w x h picture with four coloured quadrants: top-left red, top-right blue,
// bottom-left green, bottom-right yellow (in the picture's own y-down rows).
inline QImage quadrants(int w, int h, int dpi)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const QColor c = bottom ? (right ? Qt::yellow : Qt::green) : (right ? Qt::blue : Qt::red);
            image.setPixel(x, y, c.rgb());
        }
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// Saves the picture under the work folder; the format follows the suffix.
inline QString save(const QImage &image, const QString &name)
{
    const QString path = QDir(VarnokTest::workDir()).filePath(name);
    if (!image.save(path))
        return QString();
    return path;
}

inline QString quadrantsFile(const QString &name = QStringLiteral("picture.png"), int w = 300, int h = 150,
                             int dpi = 300)
{
    return save(quadrants(w, h, dpi), name);
}

} // namespace ImageTestSupport
