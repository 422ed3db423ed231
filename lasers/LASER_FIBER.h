#pragma once

// The MOPA fiber laser: everything goes through the motion card. Its port
// and connection are the card client's.

#include "lasers/CardFiberLaser.h"

class LASER_FIBER : public CardFiberLaser
{
public:
    LASER_FIBER();
    ~LASER_FIBER() override;

    // Takes the card of its record; port and settings text are not used.
    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    // Sets up the card client (a second try when the first fails).
    bool openPort() override;
    // "ver" to the card; when that fails the card is opened.
    bool connect() override;
    void closePort() override;

    // "M6D<ceil(p x 2.55)>", 0..255.
    bool setPower(double percent) override;
    // "G12X<x>Y<x>", x = 1000000 / f x 0.5; nothing for 0 or below.
    bool setFrequency(int hertz) override;
    // "FLC PW,0", "FLC PA,0", "FLC QW,<n>", then 60 ms for the card.
    bool setBurstNumber(int count) override;

    const char *modelName() const override;
};
