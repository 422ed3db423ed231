#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

class CCapTaskMgr;

// The worker of one cut head of the coil task manager (head 1 or 2): after
// each processed piece it pulls the lane on by the piece length, stops at
// every cut that falls due, checks the knife, cuts and reports the head done.
// When all tasks are loaded it cuts the rest (knifeLast) or remembers the
// pieces still before the knife as tails; a stopped run remembers them too.
// In the knife-last-material mode it only cuts the remembered tails.
//
// A pull that fails (the axis did not arrive, its position cannot be read)
// or a head list too short for the next step stops the whole run: the
// material is never cut where it happens to stand.
class CCoilCutHeadWorker : public QThread
{
    Q_OBJECT

public:
    // Set by the manager's stop and by a failed power compensation, cleared
    // at the run's start.
    std::atomic<bool> stopFlag{false};

    // The knife-last-material mode: each remembered tail pulled and cut.
    void cutLastMaterial();

protected:
    explicit CCoilCutHeadWorker(int head, QObject *parent = nullptr);
    void run() override;

private:
    enum class Correction { PieceLoop, EndOfTasks, CoilToCoil };

    // The manager's members of this head.
    QList<double> &pullList() const;
    QList<double> &cutList() const;
    QList<double> &tailList() const;
    int &pieceIndex() const;
    int &pullIndex() const;
    int &cutIndex() const;
    std::atomic<bool> &done() const;
    double knifeDistance() const;

    bool pull(double length);
    void cut();
    bool knifeCheckPassed(bool inPieceLoop) const;
    // The pull by the mark offset of that place; false (nothing to correct)
    // unless the job has marks and no sections.
    bool correction(Correction kind, double *length) const;
    // Pulls by that correction; true also when there is nothing to correct.
    bool correct(Correction kind);
    void logCut();
    void cutTheRest();
    void rememberTails(int from);
    // A pull that failed or a list read past its end: the run stops.
    void fail();

    // One pass of the idle state (2), of a processed piece (0) and of the
    // material at the knife (1); false when the worker cannot go on.
    bool whilePieceProcessed(double &remaining, int &state, bool &firstCut);
    bool whileAtKnife(double &remaining, int &state);
    void finishPiece(int &state);
    bool sectionEnds() const;

    const int m_head;
    CCapTaskMgr *const m_manager;
    // The run ends after this pass (all tasks loaded, or a failure).
    bool m_ending = false;
};
