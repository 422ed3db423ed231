#pragma once

#include <QString>

// A laser driven directly by the direct laser layer (KLaserDevice), outside
// the drivers of the laser holder: connect, gate and the three parameters.
class LaserInterFace
{
public:
    virtual ~LaserInterFace();

    virtual bool connect(const QString &connectInfo) = 0;
    virtual bool setGate(bool open) = 0;
    virtual bool setFreq(double frequency) = 0;
    virtual bool setPower(double power) = 0;
    virtual bool setDuty(double duty) = 0;
    virtual int freq() { return 0; }
    virtual int power() { return 0; }
    virtual int duty() { return 0; }
    virtual bool setFpd(double frequency, double power, double duty) = 0;
    virtual bool isConnected() = 0;
};
