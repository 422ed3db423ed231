/*
 * Keeps the settings of a row of test marks in atomics, so they can be set in one thread and read
 * in another. calcTestLineCount derives the number of marks from the range, refusal tells whether
 * a run may start, and chooseHeight turns the picked mark back into a height from the same start
 * and step.
 */
#include "vision/FocusTestLines.h"

#include "common/KThreadStop.h"
#include "common/TMessageBox.h"
#include "vision/FocusHeights.h"

#include <cmath>

using FocusHeights::changed;

FocusTestLines::FocusTestLines(double stepXY, double testLineLen, QObject *parent)
    : QThread(parent), m_stepXY(stepXY), m_testLineLen(testLineLen)
{
}

void FocusTestLines::setStartZ(double value)
{
    // Signals only when the value differs, so a property bound in both directions settles instead
    // of looping.
    if (changed(m_startZ, value))
        emit startZChanged();
}

void FocusTestLines::setEndZ(double value)
{
    if (changed(m_endZ, value))
        emit endZChanged();
}

void FocusTestLines::setStepZ(double value)
{
    if (changed(m_stepZ, value))
        emit stepZChanged();
}

void FocusTestLines::setTestLineCount(int value)
{
    if (changed(m_testLineCount, value))
        emit testLineCountChanged();
}

void FocusTestLines::setTestLineExtentDirection(int value)
{
    if (changed(m_testLineExtentDirection, value))
        emit testLineExtentDirectionChanged();
}

void FocusTestLines::setStepXY(double value)
{
    if (changed(m_stepXY, value))
        emit stepXYChanged();
}

void FocusTestLines::setTestLineLen(double value)
{
    if (changed(m_testLineLen, value))
        emit testLineLenChanged();
}

void FocusTestLines::setZFCC(double value)
{
    if (changed(m_ZFCC, value))
        emit ZFCCChanged();
}

void FocusTestLines::getStartZ()
{
    setStartZ(FocusHeights::currentHeight());
}

void FocusTestLines::getEndZ()
{
    setEndZ(FocusHeights::currentHeight());
}

void FocusTestLines::calcTestLineCount()
{
    const int count = FocusHeights::lineCount(startZ(), endZ(), stepZ());
    if (count < 0)
        TMessageBox::information(QString(), tr("非法数据！"));
    // An invalid range stores its -1 here as well, and refusal then blocks the start.
    setTestLineCount(count);
}

void FocusTestLines::chooseHeight(int index)
{
    // With start 2 and step 0.5, index 3 gives 3.5.
    if (index >= 0)
        setZFCC(FocusHeights::heightAt(index, startZ(), stepZ()));
}

QString FocusTestLines::refusal(const QString &invalidCount, const QString &invalidStep, const QString &tooMany,
                                const QString &running) const
{
    if (testLineCount() == -1)
        return invalidCount;
    // Only -1 is refused: a step of 0 marks every pattern at one place.
    if (std::fabs(stepXY() + 1.0) < 1e-6)
        return invalidStep;
    // This also catches the 1000000 that lineCount returns for a huge range.
    if (testLineCount() > maxTestLines)
        return tooMany;
    if (isRunning())
        return running;
    return QString();
}

void FocusTestLines::release()
{
    // Set before the wait, so that a run polling the flag can end within the deadline.
    stopRequested = true;
    if (!KThreadStop::waitHandlingEvents(this, KThreadStop::deadlineMs))
        KThreadStop::join(this, QString::fromLatin1(metaObject()->className()), 0);
}
