/*
 * Feeds one lane of coil to its knife while pieces are cut, as a small state machine on its own
 * thread. In state 2 it polls until the head's done flag is cleared, in state 0 it pulls by the
 * current piece, and in state 1 the material lies at the knife and is cut. Lists, indexes and
 * flags live in the shared manager, so setting done is the last step of a piece and gives them
 * back. When the tasks run out or a run stops, the uncut lengths ahead of the knife are cut or
 * kept as tails for a later run.
 */
#include "automation/CCoilCutHeadWorker.h"

#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>

namespace {

// The entry i of a head list; false past its ends (a malformed setting such
// as a knife distance of 0 with sections can run a list out).
bool entry(const QList<double> &list, int i, double *value)
{
    if (i < 0 || i >= list.size())
        return false;
    *value = list.at(i);
    return true;
}

void waitWhilePaused()
{
    KCutter::instance()->waitWhilePaused();
}

void alarm(const QString &text)
{
    KCutter::instance()->signalAlarm(true, true, text);
}

} // namespace

CCoilCutHeadWorker::CCoilCutHeadWorker(int head, QObject *parent)
    : QThread(parent)
    , m_head(head)
    , m_manager(CCapTaskMgr::instance())
{
}

// Like the accessors below, this returns the manager's own member by reference, so a write here
// changes what the manager sees. Writes that belong to a piece must therefore be finished before
// done is set.
QList<double> &CCoilCutHeadWorker::pullList() const
{
    return m_head == 1 ? m_manager->pullList1 : m_manager->pullList2;
}

QList<double> &CCoilCutHeadWorker::cutList() const
{
    return m_head == 1 ? m_manager->cutList1 : m_manager->cutList2;
}

QList<double> &CCoilCutHeadWorker::tailList() const
{
    return m_head == 1 ? m_manager->tailList1 : m_manager->tailList2;
}

int &CCoilCutHeadWorker::pieceIndex() const
{
    return m_head == 1 ? m_manager->pieceIndex1 : m_manager->pieceIndex2;
}

int &CCoilCutHeadWorker::pullIndex() const
{
    return m_head == 1 ? m_manager->pullIndex1 : m_manager->pullIndex2;
}

int &CCoilCutHeadWorker::cutIndex() const
{
    return m_head == 1 ? m_manager->cutIndex1 : m_manager->cutIndex2;
}

std::atomic<bool> &CCoilCutHeadWorker::done() const
{
    return m_head == 1 ? m_manager->head1Done : m_manager->head2Done;
}

double CCoilCutHeadWorker::knifeDistance() const
{
    const CapPara *para = CapPara::instance();
    return m_head == 1 ? para->distance() : para->distance2();
}

// A stop during the pull also answers false, so callers take the same path for it as for an axis
// that failed to arrive.
bool CCoilCutHeadWorker::pull(double length)
{
    return m_head == 1 ? m_manager->pullHead1(length, stopFlag) : m_manager->pullHead2(length, stopFlag);
}

void CCoilCutHeadWorker::cut()
{
    if (m_head == 1)
        m_manager->cutHead1(stopFlag);
    else
        m_manager->cutHead2(stopFlag);
}

// True means the knife may go on. With detection on, an input that could not be read counts as
// refused, so callers raise the alarm and check again.
bool CCoilCutHeadWorker::knifeCheckPassed(bool inPieceLoop) const
{
    const CapPara *para = CapPara::instance();
    if (!para->detectKnife() || (inPieceLoop && para->coilToCoil()))
        return true;
    // The input that carries the knife output's number, at the level of the
    // input function owning that number.
    const int knife = CHardwareConfig::instance()->gpioOutput().value(m_head == 1 ? 8 : 9, -1);
    bool on = false, valid = false;
    CMotionControlManager::instance()->getGpioInCustom(knife, on, valid);
    return valid && on;
}

// False means there is nothing to correct (no mark found, or multi-section cutting), not an error.
// In the piece loop the heads take the X offset with opposite signs: with dx 0.5 and
// rightInLeftOut set, head 1 gets -0.5 and head 2 gets 0.5, while ordinate cutting gives both dy.
bool CCoilCutHeadWorker::correction(Correction kind, double *length) const
{
    const CapPara *para = CapPara::instance();
    const CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    if (!locator->haveMark() || para->multSectionCut() != 0)
        return false;
    double dx = 0.0, dy = 0.0;
    locator->getMarkOffset(dx, dy);
    const double signedDx = CHardwareConfig::instance()->rightInLeftOut() ? dx : -dx;
    switch (kind) {
    case Correction::PieceLoop:
        *length = para->useOrdinateCut() ? dy : (m_head == 1 ? -signedDx : signedDx);
        break;
    case Correction::EndOfTasks:
        *length = para->useOrdinateCut() ? dy : signedDx;
        break;
    case Correction::CoilToCoil:
        *length = m_head == 2 && para->useOrdinateCut() ? dy : signedDx;
        break;
    }
    return true;
}

// No correction counts as success; only a pull that was tried and failed answers false.
bool CCoilCutHeadWorker::correct(Correction kind)
{
    double length = 0.0;
    return !correction(kind, &length) || pull(length);
}

// The index moves on even when the list has no entry for this cut; the length is then logged as 0.
void CCoilCutHeadWorker::logCut()
{
    double length = 0.0;
    entry(cutList(), cutIndex(), &length);
    qInfo().noquote() << tr("切割头%1第%2刀裁切长度%3").arg(m_head).arg(cutIndex() + 1).arg(length, 0, 'f', 3);
    ++cutIndex();
}

bool CCoilCutHeadWorker::sectionEnds() const
{
    const int sections = CapPara::instance()->multSectionCut();
    return sections == 0 || m_manager->sectionIndex == sections;
}

// Setting done lets the manager touch the shared lists again, so the caller must have stored the
// rest of the pull entry before this.
void CCoilCutHeadWorker::finishPiece(int &state)
{
    if (sectionEnds())
        ++pieceIndex();
    done() = true;
    state = 2;
}

void CCoilCutHeadWorker::fail()
{
    m_manager->stopTask();
    m_ending = true;
}

// Compares z, the travel left to the next cut, with the length to feed. With a knife distance of
// 1000 and pieces of 600, the first piece pulls 600 and leaves 400 in the entry; the second pulls
// 400, keeps 200 as remaining and goes to state 1 for the cut.
bool CCoilCutHeadWorker::whilePieceProcessed(double &remaining, int &state, bool &firstCut)
{
    const CapPara *para = CapPara::instance();
    double z = 0.0;
    if (!entry(pullList(), pullIndex(), &z) || !entry(m_manager->pieceLengths, pieceIndex(), &remaining))
        return false;
    const int sections = para->multSectionCut();
    // The last section takes what the others leave: a piece of 2500 with 2 sections of 1000 feeds
    // 1000 while the index is below 2, and 2500 - 2 * 1000 = 500 at index 2.
    if (sections > 0)
        remaining = m_manager->sectionIndex == sections ? remaining - m_manager->sectionIndex * para->sectionLen()
                                                        : para->sectionLen();
    if (para->coilToCoil()) {
        waitWhilePaused();
        // The correction rides on the piece's own pull.
        double extra = 0.0;
        if (!pull(correction(Correction::CoilToCoil, &extra) ? remaining + extra : remaining))
            return false;
        finishPiece(state);
        return true;
    }
    // Strictly greater: when both are equal the material has just reached the knife, so the cut is
    // made now, with remaining 0.
    if (z > remaining) {
        if (!pull(remaining))
            return false;
        waitWhilePaused();
        pullList()[pullIndex()] = z - remaining;
        finishPiece(state);
        return true;
    }
    if (firstCut && z > knifeDistance()) {
        alarm(m_head == 1 ? tr("切割头1第一刀长度,大于裁刀到零点的距离，长度异常请处理")
                          : tr("切割头2第二刀长度,大于裁刀到零点的距离，长度异常请处理"));
        waitWhilePaused();
    }
    firstCut = false;
    if (!pull(z))
        return false;
    waitWhilePaused();
    remaining -= z;
    state = 1;
    return true;
}

// Cuts at the knife, then feeds the rest of the piece, cutting again whenever a further entry
// falls inside it. With 500 remaining and a next entry of 300, it pulls 300, cuts again and has
// 200 left.
bool CCoilCutHeadWorker::whileAtKnife(double &remaining, int &state)
{
    const QString refused = m_head == 1 ? tr("切割头1已经裁切还检测到有料信号") : tr("切割头2已经裁切还检测到有料信号");
    waitWhilePaused();
    if (!knifeCheckPassed(true)) {
        // No index has moved yet, so repeating the pass is harmless, and run() gets to test for a
        // stop in between.
        alarm(refused);
        return true; // checked again on the next pass
    }
    ++pullIndex();
    if (sectionEnds())
        ++pieceIndex();
    for (;;) {
        logCut();
        waitWhilePaused();
        if (!correct(Correction::PieceLoop))
            return false;
        cut();
        double z = 0.0;
        if (!entry(pullList(), pullIndex(), &z))
            return false;
        if (remaining > z) {
            // Another cut falls within this piece.
            if (!pull(z))
                return false;
            waitWhilePaused();
            ++pullIndex();
            remaining -= z;
            while (!knifeCheckPassed(true) && !stopFlag)
                alarm(refused);
            if (stopFlag)
                return true; // the head stays not done; the loop ends
            KWait::sleep(20);
            continue;
        }
        if (!pull(remaining))
            return false;
        waitWhilePaused();
        pullList()[pullIndex()] = z - remaining;
        // Set directly instead of through finishPiece, because the piece index was already
        // advanced above and would count twice.
        done() = true;
        state = 2;
        return true;
    }
}

void CCoilCutHeadWorker::run()
{
    const CapPara *para = CapPara::instance();
    if (para->knifeLastMatrialMode()) {
        cutLastMaterial();
        return;
    }
    m_ending = false;
    int state = 2;
    bool firstCut = true;
    double remaining = 0.0;
    for (;;) {
        bool ok = true;
        if (state == 2) {
            // Tested before the stop and the end of the tasks, so a piece already handed over is
            // taken up first.
            if (!done()) {
                state = 0;
            } else if (stopFlag) {
                // taskCount waits for the GUI thread to answer, so that thread must keep handling
                // events while it waits for this worker.
                break;
            } else if (m_manager->taskRow >= CCapTaskMgr::taskCount()) {
                // All tasks are loaded: what lies before the knife is cut or remembered.
                if (!para->coilToCoil()) {
                    if (para->knifeLast())
                        cutTheRest();
                    else
                        rememberTails(pullIndex());
                }
                m_ending = true;
            }
        } else if (state == 0) {
            ok = whilePieceProcessed(remaining, state, firstCut);
        } else {
            ok = whileAtKnife(remaining, state);
        }
        if (!ok) {
            fail();
            rememberTails(pullIndex());
            break;
        }
        if (m_manager->stopped) {
            rememberTails(pullIndex());
            break;
        }
        if (stopFlag || m_ending)
            break;
        KWait::sleep(m_head == 1 ? 26 : 21);
    }
}

// Cuts the entries that lie within the knife distance, 0.1 mm of rounding allowed. With a distance
// of 1000 and entries 400, 600, 600 the sums are 400, 1000 and 1600, so two cuts are made and the
// third entry ends the loop.
void CCoilCutHeadWorker::cutTheRest()
{
    const QString refused = m_head == 1 ? tr("切割头1已经裁切还检测到有料信号") : tr("切割头2已经裁切还检测到有料信号");
    double sum = 0.0;
    for (int i = pullIndex(); i < pullList().size(); ++i) {
        const double length = pullList().at(i);
        sum += length;
        if (sum - knifeDistance() > 0.1)
            break;
        // Only a cut that is made is logged.
        logCut();
        if (!pull(length)) {
            fail();
            rememberTails(i);
            return;
        }
        waitWhilePaused();
        while (!knifeCheckPassed(false) && !stopFlag)
            alarm(refused);
        if (!correct(Correction::EndOfTasks)) {
            fail();
            rememberTails(i + 1);
            return;
        }
        cut();
        if (stopFlag)
            break;
    }
    m_manager->tailsValid = false;
}

// Rebuilds the tail list from the entry at from, up to the knife distance with the same 0.1 mm
// tolerance, so the next run can start from these lengths. The valid flag is set even when no
// length was kept.
void CCoilCutHeadWorker::rememberTails(int from)
{
    QList<double> &tails = tailList();
    tails.clear();
    double sum = 0.0;
    for (int i = qMax(0, from); i < pullList().size(); ++i) {
        const double length = pullList().at(i);
        sum += length;
        if (sum - knifeDistance() > 0.1)
            break;
        tails.append(length);
        qInfo().noquote() << (m_head == 1 ? tr("切割头1尾料第%1 长度%2") : tr("切割头2尾料第%1 长度%2"))
                                 .arg(tails.size())
                                 .arg(length, 0, 'f', 3);
    }
    m_manager->tailsValid = true;
}

// Runs instead of the piece loop and works from the remembered tails alone: neither the pull list
// nor the done flag is touched, and no mark correction is applied.
void CCoilCutHeadWorker::cutLastMaterial()
{
    const QString refused = m_head == 1 ? tr("裁切之后还检测到有料信号") : tr("切割头2裁切之后还检测到有料信号");
    double sum = 0.0;
    // Iterates over a copy, so the loop does not depend on the manager's list staying unchanged
    // during the long pulls.
    const QList<double> tails = tailList();
    for (const double length : tails) {
        if (stopFlag)
            break;
        sum += length;
        if (sum - knifeDistance() > 0.1)
            break;
        if (!pull(length)) {
            m_manager->stopTask();
            return;
        }
        while (!knifeCheckPassed(false) && !stopFlag)
            alarm(refused);
        cut();
    }
}
