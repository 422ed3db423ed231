/*
 * Holds the colour, frozen and visible tables of the layers and answers look-ups with a fixed
 * fallback for numbers outside them.
 */
#include "settings/KLayerDefaults.h"

namespace {
QList<QColor> makeColors()
{
    // Entries read 0xRRGGBB. QColor::fromRgb ignores the alpha byte, so these come out opaque
    // although that byte is zero.
    static const QRgb rgb[20] = {
        0xff0000, 0x00ff00, 0xffcc80, 0x3f51b5, 0x03a9f4, 0x009688, 0x8bc34a,
        0xffeb3b, 0xff9800, 0x795548, 0x607d8b, 0xef9a9a, 0xce93d8, 0x9fa8da,
        0x81d4fa, 0x80cbc4, 0xc5e1a5, 0xfff59d, 0xffcc80, 0xbcaaa4,
    };
    QList<QColor> colors;
    for (QRgb v : rgb)
        colors.append(QColor::fromRgb(v));
    return colors;
}
} // namespace

// Filled by running code at start-up, so static objects in other source files must not use it in
// their constructors: the order between files is not fixed.
const QList<QColor> defaultLayerColors = makeColors();
QList<bool> layerFrozenFlags = QList<bool>() << false << false << false << false << false << false << false
                                             << false << false << false << false << false << false << false
                                             << false << false << false << false << false << false;
QList<bool> layerVisibleFlags = QList<bool>() << true << true << true << true << true << true << true << true
                                              << true << true << true << true << true << true << true << true
                                              << true << true << true << true;

QColor layerColor(int layer)
{
    // The lower bound is needed too, because at() may not be given a negative index. Layer 19
    // reads the last entry, layer 20 gives white.
    return layer >= 0 && layer < defaultLayerColors.size() ? defaultLayerColors.at(layer) : QColor(Qt::white);
}

bool isLayerVisible(int layer)
{
    return layer >= 0 && layer < layerVisibleFlags.size() ? layerVisibleFlags.at(layer) : true;
}

bool isLayerFrozen(int layer)
{
    return layer >= 0 && layer < layerFrozenFlags.size() ? layerFrozenFlags.at(layer) : false;
}
