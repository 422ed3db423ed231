#pragma once

// The one or two laser drivers of the machine, built from the laser settings:
// the model follows laserType, the port laserPort (first laser) or laserPort2
// (second laser, only with the hardware configuration's useDoubleLaser). The
// holder takes no lock: lasers are rebuilt only while no worker runs a laser
// command.

#include <QString>
#include <functional>

class HILaser;
class TLaserUVPara;

class CLaserHolder
{
public:
    CLaserHolder();
    ~CLaserHolder();
    static CLaserHolder *instance();

    HILaser *laser1 = nullptr; // owned; null before initLasers
    HILaser *laser2 = nullptr; // owned; null unless useDoubleLaser was set

    // A new driver of the configured model for laser index 0 or 1, owned by
    // the caller. Types 2..25 are configured, opened, connected and given
    // their trigger mode, results ignored: a driver whose port did not open is
    // returned like any other. Types 0, 1 and unknown types give a LASER_PHONY
    // as built.
    static HILaser *createLaser(int index);
    // Builds laser1 (and laser2 on the second PWM channel with useDoubleLaser),
    // then applies the laser settings: fiberApplyPara for the MOPA fiber laser
    // (type 5), else applyPara. Drivers still held are released first.
    bool initLasers();
    // Closes and deletes both drivers; each becomes null.
    void releaseLasers();

    // The telnet laser's host and port (program settings "laser/telnetHost",
    // default "127.0.0.1", and "laser/telnetPort", default 4000).
    static QString telnetHostSetting();
    static int telnetPortSetting();
    static void setTelnetSettings(const QString &host, int port);

    // Test hook: told of each step of a driver's set-up ("configure",
    // "openPort", "connect", "setTriggerMode"; "setLaserIndex" of the second
    // laser, with trigger true) before it runs. The record lives for the call only.
    struct Step
    {
        HILaser *laser;
        const char *name;
        const TLaserUVPara *record;
        int port;
        QString settings;
        bool trigger;
    };
    using StepObserver = std::function<void(const Step &)>;
    static void setStepObserver(StepObserver observer);

    CLaserHolder(const CLaserHolder &) = delete;
    CLaserHolder &operator=(const CLaserHolder &) = delete;

public:
    // Plugs laser 1 into the laser settings' seam (LaserLink). Idempotent.
    static void connectSeams();
};
