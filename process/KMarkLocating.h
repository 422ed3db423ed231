#pragma once

#include "common/KSeam.h"

#include <QPointF>

class MarkTransformContext;

// Mark locating as the cutter and process control use it: the transforms
// located for the job's modules, which map the job's points; the checks
// before a run; the scale transform of a run without marks; and the
// locating run's pause and stop. The marks themselves are the job's
// (KJobMarks). The mark locator plugs itself in at start-up. While nothing
// is plugged in nothing is located: points pass unchanged, the checks pass,
// there is no transform to send and no locating run to pause or stop.
class KMarkLocating : public KSeam<KMarkLocating>
{
public:
    virtual ~KMarkLocating();

    // Located flag of the cutter's current platform, or with useDualRule of
    // the platform the two-platform production locates on.
    virtual bool isLocated(bool useDualRule = false) const = 0;
    // Whether every module has a mark count the locating mode can use; the
    // first that has not is shown.
    virtual bool markDataCheck() = 0;
    // Forgets what was located: the next cut maps nothing until the marks
    // are located again.
    virtual void clearLocatedResults() = 0;
    // The scale transform of a job cut without marks (nUseTye 0: the
    // platforms' scale corrections; else none).
    virtual void simulationTranPara(int nUseTye) = 0;
    // The locating run waits while paused; a stop ends it.
    virtual void setPause(bool bPause) = 0;
    virtual void requestStop() = 0;

    // Mappings of a job point. Each writes the mapped point and returns true,
    // or writes the point unchanged and returns false when nothing located
    // can map it; as nothing is located here, they all do the latter.
    virtual bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const;
    virtual bool applyBlockModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const;
    virtual bool applyCurrentModuleTransform(double x, double y, double &outX, double &outY) const;
    virtual bool applyCurrentBlockModuleTransform(double x, double y, double &outX, double &outY) const;
    // Single-mark correction: the module's offset, then its rotation.
    virtual bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                                   bool useDualRule) const;
    // Rotates by -angle degrees about the origin when the cutter's platform
    // is located, else copies (here: copies); always true.
    virtual bool rotateByLocatedAngle(double x, double y, double &outX, double &outY, double angle) const;
    // The transform context (0 platform 1 or head 1, 1 platform 2, 2 head 2)
    // of the module at moduleIndex of the job's modules, or of the scale
    // transform when the job has no modules; null for an index outside them.
    virtual const MarkTransformContext *moduleTransform(int moduleIndex, int context) const = 0;
    // The stored scale corrections (fractions, x and y) of the same module in
    // its result record (0 platform 1, 1 platform 2); 0 for an index outside.
    virtual QPointF moduleExpansionRatios(int moduleIndex, int result) const = 0;

    // The locating run that process control waits for. The caller marks it
    // requested and successful (markRepeatRequest), then starts it: all marks
    // (startRecognition; keepIndex false starts at the first) or the button's
    // run (markLocatorStartauto: false starts at the first mark, true goes on
    // from the current one). repeatRequested holds while the run executes,
    // repeatSucceeded is its success once the request is gone. A run that
    // cannot start drops the request without success; here none starts.
    virtual void markRepeatRequest();
    virtual bool repeatRequested() const;
    virtual bool repeatSucceeded() const;
    virtual void startRecognition(bool keepIndex);
    virtual void markLocatorStartauto(bool bResetMarkRecog);
    // The checks of a located result on the cutter's platform: the
    // expansion's answer (a QMessageBox::StandardButton, Ok within the
    // limit), and whether a rotation or an offset exceeds its limit. Here
    // nothing is located: Ok, false, false.
    virtual int checkExpansion() const;
    virtual bool checkAngleLimits() const;
    virtual bool checkOffsetLimits() const;
    // The block locate of the synchronous locate-cut, the camera over the
    // block's mark at (x, y); blockNo counts from 1. False here.
    virtual bool syncLocateBlock(double x, double y, int blockNo);
    // The vision view's recognition type (typeIndex); here 0, and a switch
    // goes nowhere.
    virtual int recognitionType() const;
    virtual void setRecognitionType(int type);

    // What serves while nothing is plugged in (see above).
    static KMarkLocating &safeAnswer();
};
