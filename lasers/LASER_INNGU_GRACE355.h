#pragma once

// INNGU GRACE 355 laser: Modbus slave 1 on the process's Modbus line
// ("9600,N,8,1"), one register per setting, 150 ms after each request. In
// external-trigger mode power and frequency go to the card PWM.

#include "lasers/ModbusLaserModel.h"

class LASER_INNGU_GRACE355 : public ModbusLaserModel
{
public:
    enum Register : quint16 {
        Diode = 0x0007,
        Current = 0x0008,   // 0.1 A
        Frequency = 0x0009, // 10 Hz
        Shutter = 0x000A,
        QSwitch = 0x000B,
        TriggerMode = 0x000C,
        Power = 0x0010 // (105 - percent) x 4
    };

    LASER_INNGU_GRACE355();
    ~LASER_INNGU_GRACE355() override;

    // 10..100 percent, truncated and kept.
    bool setPower(double percent) override;
    double getPower() override;
    bool setFrequency(int hertz) override;
    int getFrequency() override;
    bool setDiode(bool on) override;
    bool getDiodeState() override;
    // Tenths of an ampere, rounded; a negative current is refused unsent.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setShutter(bool open) override;
    bool setQSwitch(bool on) override;
    bool setTriggerMode(bool external) override;
    // False at the first register of the mask that does not answer; its
    // field and those after it keep their values.
    bool readStatus(TLaserStatus &status, int mask) override;

    // The laser's trigger-mode register; false when it gives no reply.
    bool getTriggerMode();

    const char *modelName() const override;

    static constexpr quint8 Slave = 1;
    static constexpr int PauseMs = 150;
};
