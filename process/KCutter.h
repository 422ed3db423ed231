#pragma once

// The cutter: the process thread that runs one job, and the small machine
// service the rest of the program shares (analog laser power, the laser power
// and frequency requests of every worker).

#include <QThread>

class KCutter : public QThread
{
    Q_OBJECT

public:
    explicit KCutter(QObject *parent = nullptr);
    ~KCutter() override;
    // Built on the GUI thread on first use.
    static KCutter *instance();

    // Analog laser power at once: percent clamped to 0..100, as volts of the
    // hardware configuration's maxAnalogVolt, to channels 3 and 4
    // ("#3D<v>", "#4D<v>"). The second argument is ignored.
    void setAnalogPower(double percent, bool flag = false);

signals:
    // Asks for a power (percent) and frequency (Hz) change of laser source
    // laserNo (0 or 1); emitted by the runs and by other subsystems' workers.
    void setPowerFreq(double fPower, int nFreq, int laserNo);
};
