/*
 * Supplies the default answer for each operation of the laser interface, so that a model overrides
 * only what its hardware can do and callers need no check of the model. The defaults touch no
 * hardware and keep no state.
 */
#include "lasers/HILaser.h"

// Virtual, so deleting a driver through an HILaser pointer also runs the model's own destructor.
HILaser::~HILaser() = default;

bool HILaser::setPower(double)
{
    return false;
}

bool HILaser::reserved2(int, int, QString)
{
    return false;
}

bool HILaser::reserved3()
{
    return false;
}

bool HILaser::reserved4()
{
    return false;
}

bool HILaser::reserved5()
{
    return false;
}

bool HILaser::readStatus(TLaserStatus &, int)
{
    return false;
}

bool HILaser::reserved7()
{
    return false;
}

bool HILaser::setDiode(bool)
{
    return false;
}

// Models without a diode query count the pump as on.
bool HILaser::getDiodeState()
{
    return true;
}

bool HILaser::setCurrent(double)
{
    return false;
}

// HILaserBase::readStatus() takes exactly -1 from this getter, getCurrent2(), getPower() and
// getFrequency() as no value, so an override must keep -1 for a failed reading.
double HILaser::getCurrent()
{
    return -1.0;
}

double HILaser::reserved12()
{
    return -1.0;
}

double HILaser::getPower()
{
    return -1.0;
}

bool HILaser::setFrequency(int)
{
    return false;
}

int HILaser::getFrequency()
{
    return -1;
}

bool HILaser::setDivider(int)
{
    return false;
}

bool HILaser::reserved17()
{
    return false;
}

int HILaser::reserved18()
{
    return -1;
}

bool HILaser::reserved19()
{
    return false;
}

double HILaser::getCurrent2()
{
    return -1.0;
}

bool HILaser::reserved21()
{
    return false;
}

int HILaser::reserved22()
{
    return -1;
}

bool HILaser::reserved23()
{
    return false;
}

// Answers true although nothing is done, as reserved26() does; the result is no proof that a model
// implements the slot.
bool HILaser::reserved24()
{
    return true;
}

bool HILaser::reserved25(quint8)
{
    return false;
}

bool HILaser::reserved26()
{
    return true;
}

double HILaser::reserved27()
{
    return -1.0;
}

bool HILaser::reserved28()
{
    return false;
}

bool HILaser::setPulseParameter(double)
{
    return false;
}

bool HILaser::setBurstNumber(int)
{
    return false;
}

int HILaser::reserved31()
{
    return -1;
}

bool HILaser::setLaserIndex(bool)
{
    return false;
}

bool HILaser::reserved33(bool)
{
    return false;
}

int HILaser::reserved34()
{
    return -1;
}

bool HILaser::setPC(bool)
{
    return false;
}

bool HILaser::setAOM(bool)
{
    return false;
}

bool HILaser::reserved37(int)
{
    return false;
}

bool HILaser::openPort()
{
    return false;
}

bool HILaser::connect()
{
    return false;
}

// Empty, so a model without a port can be closed like any other.
void HILaser::closePort()
{
}
