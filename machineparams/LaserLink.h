#pragma once

#include <functional>

// The first laser source of the laser holder as the laser settings drive it.
// The holder plugs its functions in at start-up (CLaserHolder::connectSeams);
// until then there is no laser: present() is false and nothing is sent.
class LaserLink
{
public:
    // The on/off switches of a laser model.
    enum Switch { Shutter, QSwitch, PC, AOM, ExternalTrigger };

    struct Functions
    {
        std::function<bool()> present;
        std::function<void(double percent)> setPower;
        std::function<void(int hertz)> setFrequency;
        std::function<void(int count)> setBurstNumber;
        std::function<void(bool power, bool pulse, bool frequency, bool onOff)> setControlMode;
        std::function<void(Switch which, bool on)> setSwitch;
        std::function<void(bool on)> setDiode;
        std::function<void(double amperes)> setCurrent;
        std::function<void()> restart;
    };
    // Plugs in the holder's functions; returns the ones they replace.
    static Functions plug(Functions functions);

    // Whether laser 1 exists. Unplugged: false.
    static bool present();
    // The calls below go to laser 1 when it exists; unplugged they do nothing.
    static void setPower(double percent);
    static void setFrequency(int hertz);
    static void setBurstNumber(int count);
    // Control switches and switches reach only the models that have them.
    static void setControlMode(bool power, bool pulse, bool frequency, bool onOff);
    static void setSwitch(Switch which, bool on);
    static void setDiode(bool on);
    static void setCurrent(double amperes);
    // Releases the lasers and builds them again from the settings.
    static void restart();
};
