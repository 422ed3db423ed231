#include "process/CutTest.h"

#include "process/CProcessAction.h"
#include "process/KCutter.h"

#include <QMutexLocker>

CutTest::CutTest(QObject *parent)
    : QThread(parent),
      m_cutCount(QStringLiteral("1000"))
{
}

CutTest::~CutTest()
{
    m_stopRequested = true;
    wait();
}

CutTest *CutTest::instance()
{
    static CutTest test;
    return &test;
}

QString CutTest::cutCount() const
{
    QMutexLocker lock(&m_cutCountMutex);
    return m_cutCount;
}

void CutTest::setCutCount(const QString &value)
{
    {
        QMutexLocker lock(&m_cutCountMutex);
        if (m_cutCount == value)
            return;
        m_cutCount = value;
    }
    emit cutCountChanged();
}

void CutTest::setDelayTime(int value)
{
    if (m_delayTime.exchange(value) != value)
        emit delayTimeChanged();
}

void CutTest::setTestCut(bool value)
{
    if (m_testCut.exchange(value) != value)
        emit testCutChanged();
}

void CutTest::setPulloutFinsh(bool value)
{
    if (m_pulloutFinsh.exchange(value) != value)
        emit pulloutFinshChanged();
}

void CutTest::stopCut()
{
    setTestCut(false);
    m_stopRequested = true;
    CProcessAction *process = CProcessAction::instance();
    process->setProcessStopRequested(true);
    KCutter *cutter = KCutter::instance();
    cutter->setPause(false);
    cutter->stop();
    process->setPauseBtn(false);
    process->setContinueBtn(false);
    process->setStopBtn(false);
    process->setStartBtn(true);
}
