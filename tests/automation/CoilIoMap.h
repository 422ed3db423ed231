#pragma once

// The IO map of the coil tests: each output function on the port of its own
// number, the given input functions on their ports (active high), every
// other input unwired.

#include "machineparams/CHardwareConfig.h"

#include <QList>
#include <QMap>

inline void wireCoilIo(const QMap<int, int> &inputPorts)
{
    CHardwareConfig *hardware = CHardwareConfig::instance();
    QList<int> outputs;
    for (int i = 0; i <= 20; ++i)
        outputs << i;
    hardware->setGpioOutput(outputs);
    QList<int> inputs, levels;
    for (int i = 0; i <= 30; ++i) {
        inputs << inputPorts.value(i, -1);
        levels << 1;
    }
    hardware->setGpioInput(inputs);
    hardware->setGpioInputlevel(levels);
}
