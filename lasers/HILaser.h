#pragma once

// The laser-source interface. Every operation has a body: a model overrides
// what its laser supports, the rest answers "not available" (false, -1 or
// -1.0). The slot order is fixed; the reserved slots keep their places.

#include <QString>
#include <QtGlobal>

class TLaserStatus;

class HILaser
{
public:
    virtual ~HILaser();

    virtual bool setPower(double percent);
    virtual bool reserved2(int a, int b, QString text);
    virtual bool reserved3();
    virtual bool reserved4();
    virtual bool reserved5();
    virtual bool readStatus(TLaserStatus &status, int mask);
    virtual bool reserved7();
    virtual bool setDiode(bool on);
    virtual bool getDiodeState();
    virtual bool setCurrent(double amperes);
    virtual double getCurrent();
    virtual double reserved12();
    virtual double getPower();
    virtual bool setFrequency(int hertz);
    virtual int getFrequency();
    virtual bool setDivider(int divider);
    virtual bool reserved17();
    virtual int reserved18();
    virtual bool reserved19();
    virtual double getCurrent2();
    virtual bool reserved21();
    virtual int reserved22();
    virtual bool reserved23();
    virtual bool reserved24();
    virtual bool reserved25(quint8 value);
    virtual bool reserved26();
    virtual double reserved27();
    virtual bool reserved28();
    virtual bool setPulseParameter(double value);
    virtual bool setBurstNumber(int count);
    virtual int reserved31();
    virtual bool setLaserIndex(bool second);
    virtual bool reserved33(bool flag);
    virtual int reserved34();
    virtual bool setPC(bool on);
    virtual bool setAOM(bool on);
    virtual bool reserved37(int value);
    virtual bool openPort();
    virtual bool connect();
    virtual void closePort();
};
