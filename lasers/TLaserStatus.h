#pragma once

// What HILaser::readStatus fills. A field is written only when its mask bit
// is set; `error` and `errorText` are set by drivers whose query failed and
// never cleared by them.

#include <QString>

class TLaserStatus
{
public:
    enum Mask {
        Diode = 0x01,
        QSwitch = 0x02,
        Shutter = 0x04,
        External = 0x08,
        Frequency = 0x10,
        Power = 0x20,
        Current = 0x40,
        Current2 = 0x80
    };

    bool error = false;
    QString errorText;
    int dio = 0;   // 0x01 diode (pump) state
    int qsw = 0;   // 0x02 Q-switch state
    int sht = 0;   // 0x04 shutter state
    int ext = 0;   // 0x08 external-trigger state
    int prf = 0;   // 0x10 repetition frequency, Hz
    int pwf = 0;   // 0x20 power value
    double is = 0; // 0x40 first current, A
    double ia = 0; // 0x80 second current, A
    int efreq = 0; // extra frequency reading of some models
    int eprf = 0;  // extra frequency reading of some models
};
