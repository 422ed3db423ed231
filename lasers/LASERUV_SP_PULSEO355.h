#pragma once

// The SP Pulseo 355 UV laser: "KEY:value\r" settings and "?KEY\r" queries
// on a 115200 baud line. A reply is one line of text closed by CR; no text
// is a refusal, so a setting is done once answered, and a query's answer
// must be its number. Queries wait 20 ms, everything else 100 ms. connect
// also enables the external gate and a fixed EPRF.

#include "lasers/UvSerialLaser.h"

class LASERUV_SP_PULSEO355 : public UvSerialLaser
{
public:
    LASERUV_SP_PULSEO355();
    ~LASERUV_SP_PULSEO355() override;

    // "EPRF:<power x 1000>\r", or the card PWM in external-trigger mode.
    bool setPower(double percent) override;
    // "?D", "?G", "?SHT", "?Q", "?EPRF", "?C" by mask, in that order; pwf is
    // always the remembered power. The first query that fails ends the read.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool getDiodeState() override;
    // Clamped to 0..100 A, two decimals.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    // Clamped to 1..2000000 Hz (0 stays 0) and sent in both trigger modes.
    bool setFrequency(int hertz) override;
    int getFrequency() override;
    bool setDivider(int divider) override;
    // Opens the line when needed, then sends "GEXT:1" and "EPRF:50000".
    bool connect() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    double getTemperature() override;

    const char *modelName() const override;

    // Further commands of the laser. Queries answer -1 when no answer came
    // back or the line is closed; settings answer whether they were answered.
    int queryMtrTspot();
    bool setMtrTspot(int value); // 1..15
    double queryMtrThr();        // the reading + 1500
    int queryGext();
    bool setGext(bool on);
    bool setEprf(int value);
    bool queryShutter();         // true (open) also when no answer came back
    int queryShgd();
    bool setShgd(int value);     // 1..4095
    int queryThgd();
    // Manual: 1000..4000; automatic: any value.
    bool setThgd(int value, bool automatic);

protected:
    // Queries wait 20 ms, everything else 100 ms. A reply that is not one
    // line of text, or a query's that is no number, reads "COMMUNICATION
    // ERROR" and the next request waits out the turnaround.
    LaserTextLink::Reply exchange(const std::string &command) override;

private:
    // A setting: true when answered, whatever the text.
    bool send(const std::string &command) { return exchange(command).ok; }
    int queryInt(const char *command);
};
