#pragma once

// Base of the devices the flying-scan library talks to: its own scanner and
// the card object a caller lends it. The flags say how far the device got;
// autoConnect lets a card object configure and open itself on first use.
// Header only: the caller's card object derives from it in another binary.

namespace NS_ORV_OFS2 {

class CDevice
{
public:
    CDevice() = default;
    virtual ~CDevice() {}
    virtual const char *GetName() { return "DEV"; }
    virtual bool Config() = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;

    int configured = 0;
    int opened = 0;
    int autoConnect = 1;

protected:
    CDevice(const CDevice &) = default;
    CDevice &operator=(const CDevice &) = default;
};

} // namespace NS_ORV_OFS2
