#pragma once

#include <QPointF>
#include <QThread>
#include <QVector>

#include <atomic>

// Camera focus by sharpness (QML "sharpnessAutoFocus"): scans the focus axis
// over a range, reads the live image's sharpness at every height, scans
// finely around the sharpest and takes the vertex of a least-squares parabola
// through the fine samples as the camera's focus height.
class CSharpnessAutoFocus : public QThread
{
    Q_OBJECT
    Q_PROPERTY(double startZ READ startZ WRITE setStartZ NOTIFY startZChanged)
    Q_PROPERTY(double endZ READ endZ WRITE setEndZ NOTIFY endZChanged)
    Q_PROPERTY(double stepZ READ stepZ WRITE setStepZ NOTIFY stepZChanged)
    Q_PROPERTY(double ZFCC READ ZFCC WRITE setZFCC NOTIFY ZFCCChanged)
    Q_PROPERTY(double sharpnessVanishTol READ sharpnessVanishTol WRITE setSharpnessVanishTol NOTIFY
                   sharpnessVanishTolChanged)
    Q_PROPERTY(double ProgressBarPercent READ ProgressBarPercent WRITE setProgressBarPercent NOTIFY
                   ProgressBarPercentChanged)

public:
    explicit CSharpnessAutoFocus(QObject *parent = nullptr);
    static CSharpnessAutoFocus *instance();

    // The fine scan: 0.3 mm each side of the sharpest coarse height in steps
    // of 0.01 mm.
    static constexpr double fineHalfRange = 0.3;
    static constexpr double fineStep = 0.01;
    // How long an axis may take to report in place.
    static constexpr int inPlaceTimeoutMs = 30000;

    double startZ() const { return m_startZ; }
    void setStartZ(double value);
    double endZ() const { return m_endZ; }
    void setEndZ(double value);
    double stepZ() const { return m_stepZ; }
    void setStepZ(double value);
    double ZFCC() const { return m_ZFCC; }
    void setZFCC(double value);
    double sharpnessVanishTol() const { return m_sharpnessVanishTol; }
    void setSharpnessVanishTol(double value);
    double ProgressBarPercent() const { return m_ProgressBarPercent; }
    void setProgressBarPercent(double value);

    // The vertex of the least-squares parabola through the samples (x the
    // height, y the sharpness); the height of the sharpest sample when the
    // fit has no maximum or its vertex lies outside the samples' heights.
    static double fitFocus(const QVector<QPointF> &samples);

    // At shutdown: a search is asked to stop and joined (events handled, as
    // it may wait on a box of the GUI thread); one that misses the deadline
    // is logged.
    void release();

public slots:
    void readStartZ();
    void readEndZ();
    void moveToZFCC();
    void execSharpnessAutoFocus();
    void stopSharpnessAutoFocus();
    void syncFocusAndSave();
    void syncSaveBoardThickness();

signals:
    void startZChanged();
    void endZChanged();
    void stepZChanged();
    void ZFCCChanged();
    void sharpnessVanishTolChanged();
    void ProgressBarPercentChanged();

protected:
    void run() override;

private:
    void setProgress(int total, int step);
    // Asks the axis's in-place flag every 10 ms until it is set; false when
    // stopped, or when it stays unset for inPlaceTimeoutMs (which then ends
    // the search as a stop does).
    bool waitAxisInPlace(int axis);
    void searchFocus();
    // Whether a stop was asked; logged as the stop button logs it.
    bool stopped();
    // The sharpness of a picture taken now.
    double sharpnessNow();

    std::atomic<bool> m_stop{false};
    std::atomic<double> m_startZ{0.0};
    std::atomic<double> m_endZ{10.0};
    std::atomic<double> m_stepZ{0.2};
    std::atomic<double> m_ZFCC{0.0};
    std::atomic<double> m_sharpnessVanishTol{0.2};
    std::atomic<double> m_ProgressBarPercent{0.0};
};
