#pragma once

// INNGU picosecond laser: Modbus slave 2 on the process's Modbus line
// ("19200,N,8,1"), 500 ms after each request; the frequency spans two
// registers. In external-trigger mode power and frequency go to the card PWM.

#include "lasers/ModbusLaserModel.h"

class LASER_INNGU_PICOSECOND : public ModbusLaserModel
{
public:
    enum Register : quint16 {
        Current = 0x0010,         // 0.1 A, read
        TriggerMode = 0x003E,     // written; read back as the diode state
        Power = 0x0041,           // percent x 5
        FrequencyLow = 0x0045,    // Hz, low word
        FrequencyHigh = 0x0046,   // Hz, high word
        Shutter = 0x0061,
        ErrorStatus = 0x0062
    };

    LASER_INNGU_PICOSECOND();
    ~LASER_INNGU_PICOSECOND() override;

    // 0..100 percent, truncated and kept.
    bool setPower(double percent) override;
    double getPower() override;
    // Low word, then high word; true when both were taken.
    bool setFrequency(int hertz) override;
    // 0 when either word gives no reply.
    int getFrequency() override;
    bool setDiode(bool on) override;
    bool getDiodeState() override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setShutter(bool open) override;
    bool setQSwitch(bool on) override;
    bool setTriggerMode(bool external) override;
    int getErrorStatus() override;
    // False at the first register of the mask that does not answer; its
    // field and those after it keep their values.
    bool readStatus(TLaserStatus &status, int mask) override;

    const char *modelName() const override;

    static constexpr quint8 Slave = 2;
    static constexpr int PauseMs = 500;

private:
    bool readFrequency(int *hertz) const;
};
