#pragma once

// The one or two laser drivers of the machine, built from the laser settings:
// the model follows laserType, the port laserPort (first laser) or laserPort2
// (second laser, only with the hardware configuration's useDoubleLaser).
// Every call into a driver goes through the holder (withLasers, haltLasers,
// the laser settings' seam), which holds the drivers in use; a release waits
// for them, so no driver is deleted under a call. laser1 and laser2 are read
// directly only for whether a driver exists.

#include <QString>
#include <atomic>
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
    // (type 5), else applyPara. Drivers still held are released first; false,
    // and nothing rebuilt, when that release fails.
    bool initLasers();
    // Closes and deletes both drivers; each becomes null. Waits for the calls
    // in flight, at most ReleaseWaitMs; false, both drivers kept, when a call
    // still runs then (a call of this thread that re-entered the release).
    bool releaseLasers();
    // Runs call with both drivers (either may be null) held in use, so that
    // no release deletes them meanwhile; false, call not run, when a release
    // held them for ReleaseWaitMs.
    bool withLasers(const std::function<void(HILaser *first, HILaser *second)> &call);
    // The emergency stop's switch-off of the laser sources (setDiode(false) on
    // each driver), at once and without waiting for a release: while one
    // holds the drivers, or a rebuild has none in place yet, the switch-off is
    // owed, and the drivers get it as soon as they can be called (a call in
    // flight when it ends, rebuilt drivers once they are in place).
    void haltLasers();

    static constexpr int ReleaseWaitMs = 10000;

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

private:
    // Under the drivers' guard: the owed switch-off on the drivers in place;
    // it stays owed while there are none.
    void serveHalt();

    std::atomic<bool> m_haltOwed{false};

public:
    // Plugs laser 1 into the laser settings' seam (LaserLink). Idempotent.
    static void connectSeams();
};
