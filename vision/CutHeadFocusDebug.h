#pragma once

#include "vision/FocusTestLines.h"

#include <atomic>

// Cut-head focus test (QML "cutHeadFocusDebug"): the platform cuts a row of
// straight lines with the cutting head, one per Z height, each shifted
// sideways; the operator picks the best and its height becomes the cut-head
// height of the camera settings. The lines go to the card as buffered motion
// commands. Its settings are not stored.
class CutHeadFocusDebug : public FocusTestLines
{
    Q_OBJECT
    Q_PROPERTY(int power READ power WRITE setPower NOTIFY powerChanged)
    Q_PROPERTY(int freq READ freq WRITE setFreq NOTIFY freqChanged)
    Q_PROPERTY(double lineSpeed READ lineSpeed WRITE setLineSpeed NOTIFY lineSpeedChanged)
    Q_PROPERTY(double lineAccelerate READ lineAccelerate WRITE setLineAccelerate NOTIFY lineAccelerateChanged)

public:
    explicit CutHeadFocusDebug(QObject *parent = nullptr);
    static CutHeadFocusDebug *instance();

    int power() const { return m_power; }
    void setPower(int value);
    int freq() const { return m_freq; }
    void setFreq(int value);
    double lineSpeed() const { return m_lineSpeed; }
    void setLineSpeed(double value);
    double lineAccelerate() const { return m_lineAccelerate; }
    void setLineAccelerate(double value);

public slots:
    void getCutHeadHeight(int index) { chooseHeight(index); }
    void execute();
    void stop();
    void syncFocusAndSave();

signals:
    void powerChanged();
    void freqChanged();
    void lineSpeedChanged();
    void lineAccelerateChanged();

protected:
    void run() override;

private:
    // Polls the card's buffered lines every 20 ms until none is left or a
    // stop is asked.
    void waitBufferEmpty();

    std::atomic<int> m_power{30};
    std::atomic<int> m_freq{10};
    std::atomic<double> m_lineSpeed{100.0};
    std::atomic<double> m_lineAccelerate{500.0};
};
