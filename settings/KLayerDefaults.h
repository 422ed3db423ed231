#pragma once

#include <QColor>
#include <QList>

// Per-layer tables, one entry for each layer number 0..19. They exist before
// main() and live until exit; the flags are changed by the editor and block
// splitting and are never stored.
extern const QList<QColor> defaultLayerColors;
extern QList<bool> layerFrozenFlags;
extern QList<bool> layerVisibleFlags;

// Look-ups by the 6-bit layer field of an entity (0..63). The tables have 20
// entries; layers past them read as white, visible and not frozen.
QColor layerColor(int layer);
bool isLayerVisible(int layer);
bool isLayerFrozen(int layer);
