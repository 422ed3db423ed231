#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>

// The test cut (QML "cutTest"): runs the whole job a given number of times
// with a pause between runs. While it is active process control leaves the
// stop button off.
class CutTest : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QString cutCount READ cutCount WRITE setCutCount NOTIFY cutCountChanged)
    Q_PROPERTY(int delayTime READ delayTime WRITE setDelayTime NOTIFY delayTimeChanged)
    Q_PROPERTY(bool testCut READ testCut WRITE setTestCut NOTIFY testCutChanged)
    Q_PROPERTY(bool pulloutFinsh READ pulloutFinsh WRITE setPulloutFinsh NOTIFY pulloutFinshChanged)

public:
    explicit CutTest(QObject *parent = nullptr);
    ~CutTest() override;
    static CutTest *instance();

    // Number of runs; "i/n" while running.
    QString cutCount() const;
    void setCutCount(const QString &value);
    // Pause between runs in milliseconds (its absolute value is used).
    int delayTime() const { return m_delayTime; }
    void setDelayTime(int value);
    // A test cut is active.
    bool testCut() const { return m_testCut; }
    void setTestCut(bool value);
    bool pulloutFinsh() const { return m_pulloutFinsh; }
    void setPulloutFinsh(bool value);

    bool stopRequested() const { return m_stopRequested; }

public slots:
    // Ends the test cut: the cutter stops, the buttons return to idle.
    void stopCut();
    bool isActive() const { return isRunning(); }

signals:
    void cutCountChanged();
    void delayTimeChanged();
    void testCutChanged();
    void pulloutFinshChanged();

private:
    mutable QMutex m_cutCountMutex;
    QString m_cutCount;
    std::atomic<int> m_delayTime{1000};
    std::atomic<bool> m_testCut{false};
    std::atomic<bool> m_pulloutFinsh{false};
    std::atomic<bool> m_stopRequested{false};
};
