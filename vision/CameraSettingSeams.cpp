/*
 * Fills one table of functions with lambdas that forward to the motion manager, its card, the
 * cutter, the scanner and the vision view, then hands it to CameraLink for the camera settings to
 * call. The lambdas capture nothing and look up their target on each call, so the card in use is
 * the one the manager returns at that moment. Calls to the card are skipped when there is none.
 */
#include "vision/CameraSettingSeams.h"

#include "machineparams/CameraLink.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/TScanMarkPara.h"
#include "process/KCutter.h"
#include "vision/KVisionView.h"

#include <QPointF>

namespace {

HIMCCBase *card() { return CMotionControlManager::instance()->card(); }

// The scanner lambdas use this pointer without a null test, so the scanner must exist before one
// of them is called.
HIScanner *scanner() { return *HIScanner::instance(); }

} // namespace

void CameraSettingSeams::connectSeams()
{
    CameraLink::Functions f;
    f.position = [](double *x, double *y) { return CMotionControlManager::instance()->getPosition(x, y); };
    // Camera 2 has its own zero, any other number reads the first. Without a card x and y keep the
    // caller's values, so they need a starting value.
    f.cardZero = [](int camera, double &x, double &y) {
        if (HIMCCBase *c = card()) {
            if (camera == 2)
                c->GetZero2(&x, &y);
            else
                c->GetZero(&x, &y);
        }
    };
    f.moveTo = [](double x, double y) { CMotionControlManager::instance()->moveTo(x, y); };
    f.moveToFree = [](int axis, double position) { CMotionControlManager::instance()->moveToFree(axis, position); };
    f.moveAxis = [](int axis, double position) {
        if (HIMCCBase *c = card())
            c->MoveAxis(axis, position);
    };
    // False without a card, with *position left as it was.
    f.axisPos = [](int axis, double *position) {
        HIMCCBase *c = card();
        return c && c->GetAxisPos(axis, position);
    };
    f.isPlacePos = [](int motor) { return CMotionControlManager::instance()->isPlacePos(motor); };
    f.cutHeadNo = [] { return KCutter::instance()->getCurCutHeadNo(); };
    f.platNo = [] { return KCutter::instance()->getCurPlatNo(); };
    // The scale is set last, so the given value stands whatever the two calls before it did to the
    // view.
    f.bindCamera = [](int cameraId, double pixelsPerMM) {
        KVisionView *view = KVisionView::instance();
        view->setCameraIndex(cameraId);
        view->identifyAt(cameraId);
        view->setPixelsPerMM(pixelsPerMM);
    };
    f.setPixelsPerMM = [](double pixelsPerMM) { KVisionView::instance()->setPixelsPerMM(pixelsPerMM); };
    f.setRefreshIndex = [](int index) { KVisionView::instance()->setRefreshIndex(index); };
    f.resetActual = [] { KVisionView::instance()->resetActual(); };
    // The outputs are written only on success; on false they keep the caller's values. The angle
    // is fetched because getResult asks for it, and dropped.
    f.result = [](double *dx, double *dy) {
        QPointF offset;
        double angle = 0.0;
        if (!KVisionView::instance()->getResult(offset, angle))
            return false;
        *dx = offset.x();
        *dy = offset.y();
        return true;
    };
    f.resultPixel = [](double *px, double *py) {
        QPointF pixel;
        double angle = 0.0;
        if (!KVisionView::instance()->getResultPixel(pixel, angle))
            return false;
        *px = pixel.x();
        *py = pixel.y();
        return true;
    };
    f.galvoSoftLimits = [](double halfField) { KCutter::instance()->setGalvoSoftLimits(halfField); };
    f.analogPower = [](double percent) { KCutter::instance()->setAnalogPower(percent); };
    f.bufferedAnalogPower = [](double percent) { KCutter::instance()->setBufferedAnalogPower(percent, true, 1, 0); };
    // A signal rather than a call: it has an effect only through its connections, and a queued one
    // runs after this returns.
    f.powerFreq = [](double percent, int freq, int laser) { emit KCutter::instance()->setPowerFreq(percent, freq, laser); };
    // Copied field by field; a new member of MarkPara reaches the scanner only when a line is
    // added here.
    f.setMarkPara = [](const CameraLink::MarkPara &para) {
        TScanMarkPara mark;
        mark.fMarkSpeed = para.markSpeed;
        mark.fJumpSpeed = para.jumpSpeed;
        mark.nJumpDelay = para.jumpDelay;
        mark.nLaserOnDelay = para.laserOnDelay;
        mark.nLaserOffDelay = para.laserOffDelay;
        mark.nMarkDelay = para.markDelay;
        mark.nPolygonDelay = para.polygonDelay;
        scanner()->SetMarkPara(mark);
    };
    // The reply is dereferenced, so the caller must pass a valid string.
    f.beginBuffer = [](QString *reply) { return scanner()->BeginBuffer(*reply, true); };
    f.jumpTo = [](double x, double y) { scanner()->JumpTo(x, y); };
    f.markTo = [](double x, double y) { scanner()->MarkTo(x, y); };
    f.arcToAngle = [](double cx, double cy, double angle) { scanner()->ArcToAngle(cx, cy, angle); };
    f.setNoClamp = [](int on) { scanner()->SetNoClamp(on != 0); };
    f.finishList = [] { scanner()->FinishList(); };
    // The null arguments leave out the details; only the yes or no is passed on, as 1 or 0.
    f.queryBuffer = [] { return scanner()->QueryBuffer(nullptr, nullptr, nullptr) ? 1 : 0; };
    f.endBuffer = [] { scanner()->EndBuffer(); };
    // f is moved from here, so every function has to be assigned above this line.
    CameraLink::plug(std::move(f));
}
