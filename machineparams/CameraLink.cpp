/*
 * Forwards the static CameraLink calls to functions held in one shared PluggedFunctions table, so
 * the camera settings can reach motion, cutter and vision without depending on the layers that
 * implement them. Calls without a result go through call; calls with one go through ask, which is
 * also given the answer for the unplugged case. plug exchanges the whole table in one go, and
 * beginBuffer fetches its function itself because it has a text to fill in as well.
 */
#include "machineparams/CameraLink.h"

#include "machineparams/PluggedFunctions.h"

namespace {
using Plugged = PluggedFunctions<CameraLink::Functions>;
using F = CameraLink::Functions;
} // namespace

CameraLink::Functions CameraLink::plug(Functions functions)
{
    // The whole table is replaced, so an entry left empty in functions ends up unplugged even if
    // it was set before. The caller can keep the returned table and plug it back later.
    return Plugged::instance().swap(std::move(functions));
}

bool CameraLink::position(double *x, double *y) { return Plugged::instance().ask(&F::position, false, x, y); }
void CameraLink::cardZero(int camera, double &x, double &y) { Plugged::instance().call(&F::cardZero, camera, x, y); }
void CameraLink::moveTo(double x, double y) { Plugged::instance().call(&F::moveTo, x, y); }
void CameraLink::moveToFree(int axis, double position) { Plugged::instance().call(&F::moveToFree, axis, position); }
void CameraLink::moveAxis(int axis, double position) { Plugged::instance().call(&F::moveAxis, axis, position); }
bool CameraLink::axisPos(int axis, double *position) { return Plugged::instance().ask(&F::axisPos, false, axis, position); }
// The answer is true here, unlike the other bool queries, so that a wait for arrival such as
// CameraSettingParameter::moveForScale ends on its first poll when nothing is plugged in.
bool CameraLink::isPlacePos(int motor) { return Plugged::instance().ask(&F::isPlacePos, true, motor); }
int CameraLink::cutHeadNo() { return Plugged::instance().ask(&F::cutHeadNo, 1); }
int CameraLink::platNo() { return Plugged::instance().ask(&F::platNo, 1); }
void CameraLink::bindCamera(int cameraId, double pixelsPerMM)
{
    Plugged::instance().call(&F::bindCamera, cameraId, pixelsPerMM);
}
void CameraLink::setPixelsPerMM(double pixelsPerMM) { Plugged::instance().call(&F::setPixelsPerMM, pixelsPerMM); }
void CameraLink::setRefreshIndex(int index) { Plugged::instance().call(&F::setRefreshIndex, index); }
void CameraLink::resetActual() { Plugged::instance().call(&F::resetActual); }
bool CameraLink::result(double *dx, double *dy) { return Plugged::instance().ask(&F::result, false, dx, dy); }
bool CameraLink::resultPixel(double *px, double *py) { return Plugged::instance().ask(&F::resultPixel, false, px, py); }

void CameraLink::galvoSoftLimits(double halfField) { Plugged::instance().call(&F::galvoSoftLimits, halfField); }
void CameraLink::analogPower(double percent) { Plugged::instance().call(&F::analogPower, percent); }
void CameraLink::bufferedAnalogPower(double percent) { Plugged::instance().call(&F::bufferedAnalogPower, percent); }
void CameraLink::powerFreq(double percent, int freq, int laser)
{
    Plugged::instance().call(&F::powerFreq, percent, freq, laser);
}
void CameraLink::setMarkPara(const MarkPara &para) { Plugged::instance().call(&F::setMarkPara, para); }

bool CameraLink::beginBuffer(QString *reply)
{
    // The test and the call work on the same fetched value. The unplugged path writes the reply
    // too, because markFigures shows it in a message box, so reply must not be null.
    const auto function = Plugged::instance().get(&F::beginBuffer);
    if (function)
        return function(reply);
    *reply = QStringLiteral("no scanner");
    return false;
}

void CameraLink::jumpTo(double x, double y) { Plugged::instance().call(&F::jumpTo, x, y); }
void CameraLink::markTo(double x, double y) { Plugged::instance().call(&F::markTo, x, y); }
void CameraLink::arcToAngle(double cx, double cy, double angle)
{
    Plugged::instance().call(&F::arcToAngle, cx, cy, angle);
}
void CameraLink::setNoClamp(int on) { Plugged::instance().call(&F::setNoClamp, on); }
void CameraLink::finishList() { Plugged::instance().call(&F::finishList); }
// With 0 as the unplugged answer, a caller that polls until the buffer has drained leaves its loop
// at once.
int CameraLink::queryBuffer() { return Plugged::instance().ask(&F::queryBuffer, 0); }
void CameraLink::endBuffer() { Plugged::instance().call(&F::endBuffer); }
