#pragma once

#include <QString>
#include <QThread>

#include <atomic>

// What the laser focus and the cut-head focus test share: a row of test
// marks, one per Z height from startZ by stepZ, the platform stepping by
// stepXY along the direction between them, and the height of the mark the
// operator chooses. Neither stores its settings.
class FocusTestLines : public QThread
{
    Q_OBJECT
    Q_PROPERTY(double startZ READ startZ WRITE setStartZ NOTIFY startZChanged)
    Q_PROPERTY(double endZ READ endZ WRITE setEndZ NOTIFY endZChanged)
    Q_PROPERTY(double stepZ READ stepZ WRITE setStepZ NOTIFY stepZChanged)
    Q_PROPERTY(int testLineCount READ testLineCount WRITE setTestLineCount NOTIFY testLineCountChanged)
    Q_PROPERTY(int testLineExtentDirection READ testLineExtentDirection WRITE setTestLineExtentDirection NOTIFY
                   testLineExtentDirectionChanged)
    Q_PROPERTY(double stepXY READ stepXY WRITE setStepXY NOTIFY stepXYChanged)
    Q_PROPERTY(double testLineLen READ testLineLen WRITE setTestLineLen NOTIFY testLineLenChanged)
    Q_PROPERTY(double ZFCC READ ZFCC WRITE setZFCC NOTIFY ZFCCChanged)

public:
    static constexpr int maxTestLines = 50;

    double startZ() const { return m_startZ; }
    void setStartZ(double value);
    double endZ() const { return m_endZ; }
    void setEndZ(double value);
    double stepZ() const { return m_stepZ; }
    void setStepZ(double value);
    int testLineCount() const { return m_testLineCount; }
    void setTestLineCount(int value);
    int testLineExtentDirection() const { return m_testLineExtentDirection; }
    void setTestLineExtentDirection(int value);
    double stepXY() const { return m_stepXY; }
    void setStepXY(double value);
    double testLineLen() const { return m_testLineLen; }
    void setTestLineLen(double value);
    double ZFCC() const { return m_ZFCC; }
    void setZFCC(double value);

    // At shutdown: a run is asked to stop and joined (events handled, as a
    // run may wait on a box of the GUI thread); one that misses the deadline
    // is logged.
    void release();

public slots:
    // startZ or endZ = the current focus height (three decimals).
    void getStartZ();
    void getEndZ();
    // testLineCount from the range and step; -1, with "非法数据！", when either
    // is not above 1e-6.
    void calcTestLineCount();

signals:
    void startZChanged();
    void endZChanged();
    void stepZChanged();
    void testLineCountChanged();
    void testLineExtentDirectionChanged();
    void stepXYChanged();
    void testLineLenChanged();
    void ZFCCChanged();

protected:
    FocusTestLines(double stepXY, double testLineLen, QObject *parent);
    // ZFCC = the height of test mark index (none for a negative index).
    void chooseHeight(int index);
    // The refusal of a start, or an empty text when it may start: the count's
    // and the step's checks in their order, then a run in progress.
    QString refusal(const QString &invalidCount, const QString &invalidStep, const QString &tooMany,
                    const QString &running) const;

    std::atomic<bool> stopRequested{false};

private:
    std::atomic<double> m_startZ{0.0};
    std::atomic<double> m_endZ{10.0};
    std::atomic<double> m_stepZ{1.0};
    std::atomic<int> m_testLineCount{10};
    std::atomic<int> m_testLineExtentDirection{0};
    std::atomic<double> m_stepXY;
    std::atomic<double> m_testLineLen;
    std::atomic<double> m_ZFCC{0.0};
};
