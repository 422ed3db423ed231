/*
 * Holds the camera settings as atomic properties and runs the passes that calibrate them: marking
 * a test figure, finding the camera's offset from it and measuring pixels per mm. startPass stores
 * the pass kind and starts the thread; run records the platform position, has markFigures mark
 * there, then moves the camera and measures. That recorded position, shared under a mutex, is the
 * reference for the later offset and move calculations, so a pass has to come before them. The
 * marking and waiting loops watch m_stopRequest, which stopTest and stopAndJoin raise.
 */
#include "machineparams/CameraSettingParameter.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CCameraParaManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraLink.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserLink.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// Uses the same three decimals as roundValues, so a measured value does not change again when it
// is exported: 12.34567 becomes 12.346 here and stays so.
double round3(double value) { return ParamAccess::roundedC(value, "%.3f"); }

// Platform X or Y of the current position, 0 when the card gave none.
void currentPosition(double *x, double *y)
{
    *x = 0.0;
    *y = 0.0;
    // The zeros set above stand when no position is read, so callers get defined numbers but
    // cannot tell that case from a platform standing at 0,0.
    CameraLink::position(x, y);
}

// Reads an axis through the card rather than through MotionControlLink. The result is 0 when the
// card gives no position.
double axisPosition(int axis)
{
    double position = 0.0;
    CameraLink::axisPos(axis, &position);
    return position;
}

void sendLine(const std::string &line) { MotionControlLink::sendCommand(QString::fromStdString(line)); }

} // namespace

CameraSettingParameter::CameraSettingParameter(QObject *parent)
    : QThread(parent)
{
}

CameraSettingParameter *CameraSettingParameter::instance()
{
    // Built on the first call, and the thread making that call becomes the one the object belongs
    // to. Queued slots such as onFinishTest run there, so the first call belongs on a thread with
    // an event loop.
    static CameraSettingParameter parameter;
    return &parameter;
}

// Copies the manager's values in through the setters, which signal real changes, and then signals
// every copied setting again without a condition. The second round makes bound views read the
// values again even where nothing changed. A new setting needs a line in both blocks.
void CameraSettingParameter::syncFromParaManager()
{
    // <generated sync>
    CCameraParaManager *manager = CCameraParaManager::instance();
    setCcdType(manager->ccdType());
    setImageWidth(manager->imageWidth());
    setImageHeight(manager->imageHeight());
    setTestLeng(manager->testLeng());
    setUseCol(manager->useCol());
    setNoCharacterCorrect(manager->noCharacterCorrect());
    setKcr(manager->kcr());
    setZFCC(manager->ZFCC());
    setHeadHeight(manager->headHeight());
    setZFCC2(manager->ZFCC2());
    setHeadHeight2(manager->headHeight2());
    setCutHeadHeight(manager->cutHeadHeight());
    setMultiCCDLocation(manager->multiCCDLocation());
    setOBSC_X(manager->OBSC_X());
    setOBSC_Y(manager->OBSC_Y());
    setLeftCCDID(manager->leftCCDID());
    setOBSC_X2(manager->OBSC_X2());
    setOBSC_Y2(manager->OBSC_Y2());
    setRightCCDID(manager->rightCCDID());
    setUseFill(manager->useFill());
    setUseCrus(manager->useCrus());
    setUseCircle(manager->useCircle());
    setUsetestShape(manager->usetestShape());
    setDepictSize(manager->depictSize());
    setRepeatCnt(manager->repeatCnt());
    setDistance(manager->distance());
    setTestShape(manager->testShape());
    setUsingCCDID(manager->usingCCDID());
    setKcr2(manager->kcr2());
    setFreeCcdAxisWPos(manager->freeCcdAxisWPos());
    setPowerLight(manager->powerLight());
    setPowerLight2(manager->powerLight2());
    setSearchAround(manager->searchAround());
    setSearchRadius(manager->searchRadius());
    setAccurateMarkLocMode(manager->accurateMarkLocMode());
    setMarkLocAllowance(manager->markLocAllowance());
    setMarkLocatorFaileMoreModeRecognise(manager->markLocatorFaileMoreModeRecognise());
    setRecognizeDelay(manager->recognizeDelay());
    setMaxRecognizeDelay(manager->maxRecognizeDelay());
    // </generated>
    emit pixelsPerMMSynced(manager->kcr());
    // <generated refresh>
    emit ccdTypeChanged();
    emit imageWidthChanged();
    emit imageHeightChanged();
    emit testLengChanged();
    emit useColChanged();
    emit noCharacterCorrectChanged();
    emit kcrChanged();
    emit ZFCCChanged();
    emit headHeightChanged();
    emit ZFCC2Changed();
    emit headHeight2Changed();
    emit cutHeadHeightChanged();
    emit multiCCDLocationChanged();
    emit OBSC_XChanged();
    emit OBSC_YChanged();
    emit leftCCDIDChanged();
    emit OBSC_X2Changed();
    emit OBSC_Y2Changed();
    emit rightCCDIDChanged();
    emit useFillChanged();
    emit useCrusChanged();
    emit useCircleChanged();
    emit usetestShapeChanged();
    emit depictSizeChanged();
    emit repeatCntChanged();
    emit distanceChanged();
    emit testShapeChanged();
    emit usingCCDIDChanged();
    emit kcr2Changed();
    emit freeCcdAxisWPosChanged();
    emit powerLightChanged();
    emit powerLight2Changed();
    emit searchAroundChanged();
    emit searchRadiusChanged();
    emit accurateMarkLocModeChanged();
    emit markLocAllowanceChanged();
    emit markLocatorFaileMoreModeRecogniseChanged();
    emit recognizeDelayChanged();
    emit maxRecognizeDelayChanged();
    // </generated>
}

QJsonObject CameraSettingParameter::toJson()
{
    // Exporting changes the object: the stored values are rounded first, so that the JSON and the
    // live properties agree, and this can emit change signals.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("ccdType"), ccdType());
    object.insert(QStringLiteral("imageWidth"), imageWidth());
    object.insert(QStringLiteral("imageHeight"), imageHeight());
    object.insert(QStringLiteral("testLeng"), testLeng());
    object.insert(QStringLiteral("useCol"), useCol());
    object.insert(QStringLiteral("noCharacterCorrect"), noCharacterCorrect());
    object.insert(QStringLiteral("kcr"), kcr());
    object.insert(QStringLiteral("ZFCC"), ZFCC());
    object.insert(QStringLiteral("headHeight"), headHeight());
    object.insert(QStringLiteral("ZFCC2"), ZFCC2());
    object.insert(QStringLiteral("headHeight2"), headHeight2());
    object.insert(QStringLiteral("cutHeadHeight"), cutHeadHeight());
    object.insert(QStringLiteral("multiCCDLocation"), multiCCDLocation());
    object.insert(QStringLiteral("OBSC_X"), OBSC_X());
    object.insert(QStringLiteral("OBSC_Y"), OBSC_Y());
    object.insert(QStringLiteral("leftCCDID"), leftCCDID());
    object.insert(QStringLiteral("OBSC_X2"), OBSC_X2());
    object.insert(QStringLiteral("OBSC_Y2"), OBSC_Y2());
    object.insert(QStringLiteral("rightCCDID"), rightCCDID());
    object.insert(QStringLiteral("useFill"), useFill());
    object.insert(QStringLiteral("useCrus"), useCrus());
    object.insert(QStringLiteral("useCircle"), useCircle());
    object.insert(QStringLiteral("usetestShape"), usetestShape());
    object.insert(QStringLiteral("depictSize"), depictSize());
    object.insert(QStringLiteral("repeatCnt"), repeatCnt());
    object.insert(QStringLiteral("distance"), distance());
    object.insert(QStringLiteral("testShape"), testShape());
    object.insert(QStringLiteral("usingCCDID"), usingCCDID());
    object.insert(QStringLiteral("kcr2"), kcr2());
    object.insert(QStringLiteral("freeCcdAxisWPos"), freeCcdAxisWPos());
    object.insert(QStringLiteral("powerLight"), powerLight());
    object.insert(QStringLiteral("powerLight2"), powerLight2());
    object.insert(QStringLiteral("searchAround"), searchAround());
    object.insert(QStringLiteral("searchRadius"), searchRadius());
    object.insert(QStringLiteral("accurateMarkLocMode"), accurateMarkLocMode());
    object.insert(QStringLiteral("markLocAllowance"), markLocAllowance());
    object.insert(QStringLiteral("markLocatorFaileMoreModeRecognise"), markLocatorFaileMoreModeRecognise());
    object.insert(QStringLiteral("recognizeDelay"), recognizeDelay());
    object.insert(QStringLiteral("maxRecognizeDelay"), maxRecognizeDelay());
    // </generated>
    return object;
}

// Rounds through the setters, so a value that moves, such as 1.23456 to 1.235, signals its change
// and one already rounded stays silent. The settings held as int or bool need no entry; a new
// double setting does.
void CameraSettingParameter::roundValues()
{
    // <generated roundValues>
    setImageWidth(ParamAccess::roundedC(imageWidth(), "%.3f"));
    setImageHeight(ParamAccess::roundedC(imageHeight(), "%.3f"));
    setTestLeng(ParamAccess::roundedC(testLeng(), "%.3f"));
    setKcr(ParamAccess::roundedC(kcr(), "%.3f"));
    setZFCC(ParamAccess::roundedC(ZFCC(), "%.3f"));
    setHeadHeight(ParamAccess::roundedC(headHeight(), "%.3f"));
    setZFCC2(ParamAccess::roundedC(ZFCC2(), "%.3f"));
    setHeadHeight2(ParamAccess::roundedC(headHeight2(), "%.3f"));
    setCutHeadHeight(ParamAccess::roundedC(cutHeadHeight(), "%.3f"));
    setOBSC_X(ParamAccess::roundedC(OBSC_X(), "%.3f"));
    setOBSC_Y(ParamAccess::roundedC(OBSC_Y(), "%.3f"));
    setOBSC_X2(ParamAccess::roundedC(OBSC_X2(), "%.3f"));
    setOBSC_Y2(ParamAccess::roundedC(OBSC_Y2(), "%.3f"));
    setDepictSize(ParamAccess::roundedC(depictSize(), "%.3f"));
    setRepeatCnt(ParamAccess::roundedC(repeatCnt(), "%.3f"));
    setDistance(ParamAccess::roundedC(distance(), "%.3f"));
    setKcr2(ParamAccess::roundedC(kcr2(), "%.3f"));
    setFreeCcdAxisWPos(ParamAccess::roundedC(freeCcdAxisWPos(), "%.3f"));
    setSearchRadius(ParamAccess::roundedC(searchRadius(), "%.3f"));
    setRecognizeDelay(ParamAccess::roundedC(recognizeDelay(), "%.3f"));
    setMaxRecognizeDelay(ParamAccess::roundedC(maxRecognizeDelay(), "%.3f"));
    // </generated>
}

// <generated accessors>
int CameraSettingParameter::ccdType() const { return m_ccdType.load(); }
void CameraSettingParameter::setCcdType(int value)
{
    // The exchange stores the new value and returns the old one in a single atomic step, which
    // matters because a pass sets properties from its own thread while others read them. The
    // signal is emitted on the thread that called the setter. The setters below follow the same
    // pattern.
    if (m_ccdType.exchange(value) == value)
        return;
    emit ccdTypeChanged();
}

double CameraSettingParameter::imageWidth() const { return m_imageWidth.load(); }
void CameraSettingParameter::setImageWidth(double value)
{
    // For the double settings the comparison is exact, so even a tiny difference signals. NaN is
    // never equal to itself, so setting it again signals every time.
    if (m_imageWidth.exchange(value) == value)
        return;
    emit imageWidthChanged();
}

double CameraSettingParameter::imageHeight() const { return m_imageHeight.load(); }
void CameraSettingParameter::setImageHeight(double value)
{
    if (m_imageHeight.exchange(value) == value)
        return;
    emit imageHeightChanged();
}

double CameraSettingParameter::testLeng() const { return m_testLeng.load(); }
void CameraSettingParameter::setTestLeng(double value)
{
    if (m_testLeng.exchange(value) == value)
        return;
    emit testLengChanged();
}

bool CameraSettingParameter::useCol() const { return m_useCol.load(); }
void CameraSettingParameter::setUseCol(bool value)
{
    if (m_useCol.exchange(value) == value)
        return;
    emit useColChanged();
}

bool CameraSettingParameter::noCharacterCorrect() const { return m_noCharacterCorrect.load(); }
void CameraSettingParameter::setNoCharacterCorrect(bool value)
{
    if (m_noCharacterCorrect.exchange(value) == value)
        return;
    emit noCharacterCorrectChanged();
}

double CameraSettingParameter::kcr() const { return m_kcr.load(); }
void CameraSettingParameter::setKcr(double value)
{
    if (m_kcr.exchange(value) == value)
        return;
    emit kcrChanged();
}

double CameraSettingParameter::ZFCC() const { return m_ZFCC.load(); }
void CameraSettingParameter::setZFCC(double value)
{
    if (m_ZFCC.exchange(value) == value)
        return;
    emit ZFCCChanged();
}

double CameraSettingParameter::headHeight() const { return m_headHeight.load(); }
void CameraSettingParameter::setHeadHeight(double value)
{
    if (m_headHeight.exchange(value) == value)
        return;
    emit headHeightChanged();
}

double CameraSettingParameter::ZFCC2() const { return m_ZFCC2.load(); }
void CameraSettingParameter::setZFCC2(double value)
{
    if (m_ZFCC2.exchange(value) == value)
        return;
    emit ZFCC2Changed();
}

double CameraSettingParameter::headHeight2() const { return m_headHeight2.load(); }
void CameraSettingParameter::setHeadHeight2(double value)
{
    if (m_headHeight2.exchange(value) == value)
        return;
    emit headHeight2Changed();
}

double CameraSettingParameter::cutHeadHeight() const { return m_cutHeadHeight.load(); }
void CameraSettingParameter::setCutHeadHeight(double value)
{
    if (m_cutHeadHeight.exchange(value) == value)
        return;
    emit cutHeadHeightChanged();
}

bool CameraSettingParameter::multiCCDLocation() const { return m_multiCCDLocation.load(); }
void CameraSettingParameter::setMultiCCDLocation(bool value)
{
    if (m_multiCCDLocation.exchange(value) == value)
        return;
    emit multiCCDLocationChanged();
}

double CameraSettingParameter::OBSC_X() const { return m_OBSC_X.load(); }
void CameraSettingParameter::setOBSC_X(double value)
{
    if (m_OBSC_X.exchange(value) == value)
        return;
    emit OBSC_XChanged();
}

double CameraSettingParameter::OBSC_Y() const { return m_OBSC_Y.load(); }
void CameraSettingParameter::setOBSC_Y(double value)
{
    if (m_OBSC_Y.exchange(value) == value)
        return;
    emit OBSC_YChanged();
}

int CameraSettingParameter::leftCCDID() const { return m_leftCCDID.load(); }
void CameraSettingParameter::setLeftCCDID(int value)
{
    if (m_leftCCDID.exchange(value) == value)
        return;
    emit leftCCDIDChanged();
}

double CameraSettingParameter::OBSC_X2() const { return m_OBSC_X2.load(); }
void CameraSettingParameter::setOBSC_X2(double value)
{
    if (m_OBSC_X2.exchange(value) == value)
        return;
    emit OBSC_X2Changed();
}

double CameraSettingParameter::OBSC_Y2() const { return m_OBSC_Y2.load(); }
void CameraSettingParameter::setOBSC_Y2(double value)
{
    if (m_OBSC_Y2.exchange(value) == value)
        return;
    emit OBSC_Y2Changed();
}

int CameraSettingParameter::rightCCDID() const { return m_rightCCDID.load(); }
void CameraSettingParameter::setRightCCDID(int value)
{
    if (m_rightCCDID.exchange(value) == value)
        return;
    emit rightCCDIDChanged();
}

bool CameraSettingParameter::useFill() const { return m_useFill.load(); }
void CameraSettingParameter::setUseFill(bool value)
{
    if (m_useFill.exchange(value) == value)
        return;
    emit useFillChanged();
}

bool CameraSettingParameter::useCrus() const { return m_useCrus.load(); }
void CameraSettingParameter::setUseCrus(bool value)
{
    if (m_useCrus.exchange(value) == value)
        return;
    emit useCrusChanged();
}

bool CameraSettingParameter::useCircle() const { return m_useCircle.load(); }
void CameraSettingParameter::setUseCircle(bool value)
{
    if (m_useCircle.exchange(value) == value)
        return;
    emit useCircleChanged();
}

bool CameraSettingParameter::usetestShape() const { return m_usetestShape.load(); }
void CameraSettingParameter::setUsetestShape(bool value)
{
    if (m_usetestShape.exchange(value) == value)
        return;
    emit usetestShapeChanged();
}

double CameraSettingParameter::depictSize() const { return m_depictSize.load(); }
void CameraSettingParameter::setDepictSize(double value)
{
    if (m_depictSize.exchange(value) == value)
        return;
    emit depictSizeChanged();
}

double CameraSettingParameter::repeatCnt() const { return m_repeatCnt.load(); }
void CameraSettingParameter::setRepeatCnt(double value)
{
    if (m_repeatCnt.exchange(value) == value)
        return;
    emit repeatCntChanged();
}

double CameraSettingParameter::distance() const { return m_distance.load(); }
void CameraSettingParameter::setDistance(double value)
{
    if (m_distance.exchange(value) == value)
        return;
    emit distanceChanged();
}

int CameraSettingParameter::testShape() const { return m_testShape.load(); }
void CameraSettingParameter::setTestShape(int value)
{
    if (m_testShape.exchange(value) == value)
        return;
    emit testShapeChanged();
}

int CameraSettingParameter::usingCCDID() const { return m_usingCCDID.load(); }
void CameraSettingParameter::setUsingCCDID(int value)
{
    if (m_usingCCDID.exchange(value) == value)
        return;
    emit usingCCDIDChanged();
}

double CameraSettingParameter::kcr2() const { return m_kcr2.load(); }
void CameraSettingParameter::setKcr2(double value)
{
    if (m_kcr2.exchange(value) == value)
        return;
    emit kcr2Changed();
}

double CameraSettingParameter::freeCcdAxisWPos() const { return m_freeCcdAxisWPos.load(); }
void CameraSettingParameter::setFreeCcdAxisWPos(double value)
{
    if (m_freeCcdAxisWPos.exchange(value) == value)
        return;
    emit freeCcdAxisWPosChanged();
}

int CameraSettingParameter::powerLight() const { return m_powerLight.load(); }
void CameraSettingParameter::setPowerLight(int value)
{
    if (m_powerLight.exchange(value) == value)
        return;
    emit powerLightChanged();
}

int CameraSettingParameter::powerLight2() const { return m_powerLight2.load(); }
void CameraSettingParameter::setPowerLight2(int value)
{
    if (m_powerLight2.exchange(value) == value)
        return;
    emit powerLight2Changed();
}

bool CameraSettingParameter::searchAround() const { return m_searchAround.load(); }
void CameraSettingParameter::setSearchAround(bool value)
{
    if (m_searchAround.exchange(value) == value)
        return;
    emit searchAroundChanged();
}

double CameraSettingParameter::searchRadius() const { return m_searchRadius.load(); }
void CameraSettingParameter::setSearchRadius(double value)
{
    if (m_searchRadius.exchange(value) == value)
        return;
    emit searchRadiusChanged();
}

bool CameraSettingParameter::accurateMarkLocMode() const { return m_accurateMarkLocMode.load(); }
void CameraSettingParameter::setAccurateMarkLocMode(bool value)
{
    if (m_accurateMarkLocMode.exchange(value) == value)
        return;
    emit accurateMarkLocModeChanged();
}

int CameraSettingParameter::markLocAllowance() const { return m_markLocAllowance.load(); }
void CameraSettingParameter::setMarkLocAllowance(int value)
{
    if (m_markLocAllowance.exchange(value) == value)
        return;
    emit markLocAllowanceChanged();
}

bool CameraSettingParameter::markLocatorFaileMoreModeRecognise() const { return m_markLocatorFaileMoreModeRecognise.load(); }
void CameraSettingParameter::setMarkLocatorFaileMoreModeRecognise(bool value)
{
    if (m_markLocatorFaileMoreModeRecognise.exchange(value) == value)
        return;
    emit markLocatorFaileMoreModeRecogniseChanged();
}

double CameraSettingParameter::recognizeDelay() const { return m_recognizeDelay.load(); }
void CameraSettingParameter::setRecognizeDelay(double value)
{
    if (m_recognizeDelay.exchange(value) == value)
        return;
    emit recognizeDelayChanged();
}

double CameraSettingParameter::maxRecognizeDelay() const { return m_maxRecognizeDelay.load(); }
void CameraSettingParameter::setMaxRecognizeDelay(double value)
{
    if (m_maxRecognizeDelay.exchange(value) == value)
        return;
    emit maxRecognizeDelayChanged();
}

// This value, ctrlEnable and startEnable are working state: syncFromParaManager does not load them
// and toJson does not export them. The platform number decides which of two stored heights or
// scales a calibration reads or writes.
int CameraSettingParameter::curPlatNo() const { return m_curPlatNo.load(); }
void CameraSettingParameter::setCurPlatNo(int value)
{
    if (m_curPlatNo.exchange(value) == value)
        return;
    emit curPlatNoChanged();
}

bool CameraSettingParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
void CameraSettingParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}

// Goes false in startPass and true again when run ends or when markFigures cannot open the buffer,
// so an early exit added to a pass has to restore it as well.
bool CameraSettingParameter::startEnable() const { return m_startEnable.load(); }
void CameraSettingParameter::setStartEnable(bool value)
{
    if (m_startEnable.exchange(value) == value)
        return;
    emit startEnableChanged();
}
// </generated>

void CameraSettingParameter::connectCameraTestSignals()
{
    // The unique flag keeps repeated calls from adding a second connection, which would show the
    // notice twice. finishTest is emitted from the pass's thread, while this object belongs to the
    // thread that created it, so the slot is queued there and does not run inside the pass.
    connect(this, &CameraSettingParameter::finishTest, this, &CameraSettingParameter::onFinishTest,
            Qt::UniqueConnection);
}

void CameraSettingParameter::stopAndJoin()
{
    // Raised before the join so that a running pass leaves its loops early; in the other order the
    // join would have to wait for the pass to finish by itself. Plain sleeps, such as the
    // recognition delay in run, still run to their end.
    m_stopRequest = true;
    KThreadStop::join(this, QStringLiteral("CameraSettingParameter"));
}

void CameraSettingParameter::testPosition(double *x, double *y) const
{
    // Both coordinates are copied under the lock that run holds while writing them, so a reader
    // cannot get X from one pass and Y from the next.
    QMutexLocker lock(&m_testPositionMutex);
    *x = m_testX;
    *y = m_testY;
}

void CameraSettingParameter::saveSetup()
{
    // The manager's values replace the ones held here before saving, so a change has to have
    // reached the manager by the time this is called.
    syncFromParaManager();
    if (Preferences::instance()->saveDeviceParameters())
        KNotice::information(tr("保存成功"), 1200);
    else
        KNotice::warning(tr("参数保存失败！"));
}

// Takes the offset as marked position minus current position, for a camera that already stands
// centred over the mark. With the mark at X 100 and the platform now at 60 the offset is 40, and
// moveCameraOver later computes 100 - 40 = 60 to return there.
void CameraSettingParameter::cameraOffset(int camera)
{
    double x = 0.0;
    double y = 0.0;
    currentPosition(&x, &y);
    double testX = 0.0;
    double testY = 0.0;
    testPosition(&testX, &testY);
    double offsetX = round3(testX - x);
    // With a separate camera axis the X travel is made by that axis and not by the platform, so X
    // is worked out from the axis; Y still comes from the platform position.
    if (CHardwareConfig::instance()->haveCCDAxis())
        offsetX = round3(cameraAxisOffsetX(camera, testX, 0.0));
    setCameraOffset(camera, offsetX, round3(testY - y));
}

// Gives the X offset when the camera rides on axis 8; dx is how far the recognised figure lies
// from the image centre. With a card zero of 10, the mark at 100, the axis at 70 and dx 2 the
// result is 10 + 100 - 72 = 38. moveCameraOver turns this round: 10 + 100 - 38 = 72, which is the
// axis position that centres the figure.
double CameraSettingParameter::cameraAxisOffsetX(int camera, double testX, double dx)
{
    double p = 0.0;
    MotionControlLink::positionFree(8, &p);
    double zx = 0.0;
    double zy = 0.0;
    CameraLink::cardZero(camera, zx, zy);
    return zx + testX - (dx + p);
}

void CameraSettingParameter::setCameraOffset(int camera, double x, double y)
{
    // A camera number other than 1 is taken as the second camera.
    if (camera == 1) {
        setOBSC_X(x);
        setOBSC_Y(y);
    } else {
        setOBSC_X2(x);
        setOBSC_Y2(y);
    }
}

void CameraSettingParameter::getObscXY() { cameraOffset(1); }
void CameraSettingParameter::getObscXY2() { cameraOffset(2); }

// Reads the present focus height and stores it for the head or platform in use. In control mode 2
// the cut head number decides between the two stored heights, otherwise the platform number does.
void CameraSettingParameter::readHeadHeight()
{
    const bool modeTwo = CHardwareConfig::instance()->axisCtrlMode() == 2;
    const bool first = modeTwo ? CameraLink::cutHeadNo() == 1 : curPlatNo() == 1;
    double z = 0.0;
    // The second head in mode 2 is read from axis 4. The remaining cases read axis 3, so outside
    // mode 2 both platforms share one axis and differ just in where the height is stored.
    if (modeTwo && !first)
        MotionControlLink::positionFree(4, &z);
    else
        MotionControlLink::positionFree(3, &z);
    if (first)
        setHeadHeight(round3(z));
    else
        setHeadHeight2(round3(z));
}

// Takes the heights for both heads or platforms and moves to the one that applies now.
// moveToHeadHeight and moveToZFCC share it. Without a Z axis it does nothing.
void CameraSettingParameter::focusMove(double first, double second)
{
    const CHardwareConfig *config = CHardwareConfig::instance();
    if (!config->haveAxisZ())
        return;
    // In this mode the heads are driven through moveAxis as 5 and 6, while readHeadHeight reads
    // them through positionFree as 3 and 4, so axis numbers cannot be carried over from one call
    // to the other.
    if (config->axisCtrlMode() == 2) {
        if (CameraLink::cutHeadNo() == 1)
            CameraLink::moveAxis(5, first);
        else
            CameraLink::moveAxis(6, second);
        return;
    }
    // With double-head cutting the cut head number selects the height and the second head moves on
    // axis 7; otherwise the platform number selects it and both heights go to axis 3. A number
    // other than 1 or 2 moves nothing.
    const bool doubleHead = config->useDoubleHeadCut();
    const int reference = doubleHead ? CameraLink::cutHeadNo() : curPlatNo();
    if (reference == 1)
        CameraLink::moveAxis(3, first);
    else if (reference == 2)
        CameraLink::moveAxis(doubleHead ? 7 : 3, second);
}

void CameraSettingParameter::moveToHeadHeight() { focusMove(headHeight(), headHeight2()); }

// Uses axis 3 whatever head or platform is active, and moveToCutHeadHeight drives the same axis
// number back to the stored height.
void CameraSettingParameter::readCutHeadHeight()
{
    double z = 0.0;
    MotionControlLink::positionFree(3, &z);
    setCutHeadHeight(round3(z));
}

void CameraSettingParameter::moveToCutHeadHeight() { CameraLink::moveAxis(3, cutHeadHeight()); }

void CameraSettingParameter::readZFCC()
{
    const CHardwareConfig *config = CHardwareConfig::instance();
    const int mode = config->axisCtrlMode();
    double value = 0.0;
    // Axis 7 is read when mode 1 is combined with a camera axis and a second Z axis. moveToZFCC
    // tests the same three conditions, and the two must stay alike or a stored height would be
    // sent to a different axis from the one it was read on.
    if (mode == 1 && config->haveCCDAxis() && config->haveAxisZ2())
        value = axisPosition(7);
    else if (mode == 2 && CameraLink::cutHeadNo() != 1)
        MotionControlLink::positionFree(4, &value);
    else
        MotionControlLink::positionFree(3, &value);
    // Where the height is stored is decided separately from the axis it was read on: in mode 1
    // with axis 7, platform 2 still stores into ZFCC2 although both platforms use that axis.
    const bool first = mode == 2 ? CameraLink::cutHeadNo() == 1 : curPlatNo() == 1;
    if (first)
        setZFCC(round3(value));
    else
        setZFCC2(round3(value));
}

void CameraSettingParameter::moveToZFCC()
{
    const CHardwareConfig *config = CHardwareConfig::instance();
    // In this setup one axis serves both platforms, so just the stored height depends on the
    // platform. Other setups go through focusMove with its own choice of axis.
    if (config->axisCtrlMode() == 1 && config->haveCCDAxis() && config->haveAxisZ2()) {
        CameraLink::moveAxis(7, curPlatNo() == 1 ? ZFCC() : ZFCC2());
        return;
    }
    focusMove(ZFCC(), ZFCC2());
}

// Common entry of the four kinds of pass. A request made while a pass is running is dropped, not
// queued.
void CameraSettingParameter::startPass(int kind)
{
    if (isRunning())
        return;
    // The kind and the cleared stop flag are set before the thread starts, because run reads the
    // kind in its first statement. Clearing the flag here and not in run means that a stop
    // arriving just after the start is kept.
    m_passKind = kind;
    m_stopRequest = false;
    // Locked before the thread runs, so a second click cannot slip in.
    setStartEnable(false);
    start();
}

void CameraSettingParameter::startTest()
{
    // A repeat count below 1, such as 0.5, is refused before the thread starts.
    if (isRunning() || repeatCnt() < 1.0)
        return;
    startPass(TestFigure);
}

// Returns at once. The pass notices the flag at its next check and enables the start button itself
// when it ends.
void CameraSettingParameter::stopTest() { m_stopRequest = true; }

void CameraSettingParameter::recogniseOffset(int camera)
{
    double x = 0.0;
    double y = 0.0;
    currentPosition(&x, &y);
    CameraLink::resetActual();
    // Converting NaN or infinity to int is undefined in C++, so such a delay counts as 0 before
    // the cast.
    const int limit = static_cast<int>(std::isfinite(maxRecognizeDelay()) ? maxRecognizeDelay() : 0.0);
    double dx = 0.0;
    double dy = 0.0;
    bool found = false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The result is asked for before the time is checked, so a limit of 0 still gets one try
        // and a result that turns up at the last poll is used.
        found = CameraLink::result(&dx, &dy);
        if (found || timer.elapsed() >= KWait::scaled(limit) || m_stopRequest)
            break;
        KWait::sleep(50);
    }
    // Without a result the stored offset keeps its former value.
    if (!found) {
        qInfo().noquote() << tr("识别失败！");
        TMessageBox::information(QString(), tr("识别失败！"));
        return;
    }
    double testX = 0.0;
    double testY = 0.0;
    testPosition(&testX, &testY);
    double offsetX = round3(testX - x - dx);
    // Unrounded with the camera axis.
    if (CHardwareConfig::instance()->haveCCDAxis())
        offsetX = cameraAxisOffsetX(camera, testX, dx);
    setCameraOffset(camera, offsetX, round3(testY - y - dy));
}

void CameraSettingParameter::readIR() { recogniseOffset(1); }
void CameraSettingParameter::readIR2() { recogniseOffset(2); }

// Brings a camera over the recorded mark by turning the offset calculation round. Without a camera
// axis, a mark at 100,50 with offsets 40,10 sends the platform to 60,40.
void CameraSettingParameter::moveCameraOver(int camera)
{
    double testX = 0.0;
    double testY = 0.0;
    testPosition(&testX, &testY);
    const double offsetX = camera == 1 ? OBSC_X() : OBSC_X2();
    const double offsetY = camera == 1 ? OBSC_Y() : OBSC_Y2();
    if (!CHardwareConfig::instance()->haveCCDAxis()) {
        CameraLink::moveTo(testX - offsetX, testY - offsetY);
        return;
    }
    // Set to 0 first because cardZero leaves its arguments untouched when nothing is plugged in.
    double zx = 0.0;
    double zy = 0.0;
    CameraLink::cardZero(camera, zx, zy);
    // Only the Y axis of the platform follows the camera axis.
    CameraLink::moveToFree(camera == 1 ? 2 : 6, testY - offsetY);
    // Adds the card zero just as cameraAxisOffsetX does when it computes the offset. The two
    // formulas must change together or the camera will miss the mark.
    CameraLink::moveToFree(8, zx + testX - offsetX);
}

void CameraSettingParameter::moveToCCD()
{
    qInfo().noquote() << tr("到相机1");
    moveCameraOver(1);
}

void CameraSettingParameter::moveToCCD2()
{
    qInfo().noquote() << tr("到相机2");
    moveCameraOver(2);
}

void CameraSettingParameter::oneKeyCali()
{
    // startPass makes the same test, but checking here as well keeps a click during a pass from
    // being logged as if it had started something.
    if (isRunning())
        return;
    qInfo().noquote() << tr("验证中心");
    // This kind makes markFigures switch to the cross, and run then moves the camera over it so
    // that the centre can be judged by eye.
    startPass(CentreCheck);
}

void CameraSettingParameter::autoGetObsc()
{
    if (isRunning())
        return;
    qInfo().noquote() << tr("自动获取偏移量");
    // This kind marks a figure, brings the camera over it with the stored offset and lets
    // recogniseOffset correct that offset. A rough offset is therefore needed first, good enough
    // to bring the figure into view.
    startPass(AutoOffset);
}

void CameraSettingParameter::useCCD()
{
    if (usingCCDID() == leftCCDID())
        return;
    qInfo().noquote() << tr("绑定相机1");
    CameraLink::bindCamera(leftCCDID(), kcr());
    // The chosen camera is stored here and in the manager. Without the second step the next
    // syncFromParaManager would bring the previous camera back.
    setUsingCCDID(leftCCDID());
    CCameraParaManager::instance()->setUsingCCDID(leftCCDID());
}

void CameraSettingParameter::useCCD2()
{
    // Comparing with the camera in use makes repeated clicks harmless: the binding and both stored
    // IDs are left as they are.
    if (usingCCDID() == rightCCDID())
        return;
    qInfo().noquote() << tr("绑定相机2");
    // The second camera is the one identified.
    CameraLink::bindCamera(rightCCDID(), kcr2());
    setUsingCCDID(rightCCDID());
    CCameraParaManager::instance()->setUsingCCDID(rightCCDID());
}

// run goes on to pixelScale for this kind, and leaves the marking out when noCharacterCorrect is
// set.
void CameraSettingParameter::kcrCali() { startPass(PixelScale); }

// Computes pixels per mm as image size over distance travelled. An image of 1280 pixels and a
// travel of -16 mm give -80, which is stored as 80.
void CameraSettingParameter::setScale(double imageSize, double divisor, bool intoKcr)
{
    // A travel that is zero, nearly zero or not finite gives no usable scale, so the stored one is
    // kept.
    if (!std::isfinite(divisor) || std::fabs(divisor) < 1e-6) {
        qWarning().noquote() << tr("标定距离为0，无法计算");
        return;
    }
    double scale = imageSize / divisor;
    // The sign shows just the direction of travel, which has no meaning for a scale.
    if (!(scale > 0.0))
        scale = -scale;
    scale = round3(scale);
    if (intoKcr)
        setKcr(scale);
    else
        setKcr2(scale);
}

void CameraSettingParameter::curPosX()
{
    // With useCol set the scale is measured along the image height, so the X request becomes a Y
    // measurement.
    if (useCol()) {
        curPosY();
        return;
    }
    // Here the travel is the distance of axis 8 from its stored start position: at 130 with a
    // start of 114 it is 16 mm. The result goes into kcr whatever the platform number is.
    if (CHardwareConfig::instance()->haveCCDAxis()) {
        double p = 0.0;
        MotionControlLink::positionFree(8, &p);
        setScale(imageWidth(), p - freeCcdAxisWPos(), true);
        return;
    }
    // Without a camera axis the platform coordinate itself is taken as the travel, so the relative
    // zero has to lie where the travel began.
    double x = 0.0;
    double y = 0.0;
    currentPosition(&x, &y);
    setScale(imageWidth(), x, curPlatNo() == 1);
}

void CameraSettingParameter::curPosY()
{
    double x = 0.0;
    double y = 0.0;
    currentPosition(&x, &y);
    // Y has no branch for the camera axis because that axis replaces the platform's X movement and
    // not its Y.
    setScale(imageHeight(), y, curPlatNo() == 1);
}

void CameraSettingParameter::onFinishTest() { KNotice::information(QStringLiteral("Mark Finish"), 1200); }

// Scales a brightness of 0 to 255 to whole percent. Multiplying first matters in integer
// arithmetic: 128 * 100 / 255 gives 50, while 128 / 255 alone would already be 0. Values 1 and 2
// also come out as 0 percent.
void CameraSettingParameter::setPowerLight() { sendLine(formatC("EPWM %d,%d", 50000, powerLight() * 100 / 255)); }

void CameraSettingParameter::setPowerLight2() { sendLine(formatC("EPWM2 %d,%d", 50000, powerLight2() * 100 / 255)); }

void CameraSettingParameter::powerLightInit()
{
    sendLine("EPWM OPEN");
    sendLine("EPWM2 OPEN");
    // The levels are sent after both channels have been opened, so the lights start with the
    // stored brightness.
    setPowerLight();
    setPowerLight2();
}

void CameraSettingParameter::powerLightDeInit()
{
    sendLine("EPWM CLOSE");
    sendLine("EPWM2 CLOSE");
}

// Moves to the start of a line or arc. The figures start their strokes through this method and not
// through jumpTo, so that setNoClamp follows every one of those jumps.
void CameraSettingParameter::jump(double x, double y)
{
    CameraLink::jumpTo(x, y);
    CameraLink::setNoClamp(1);
}

namespace {
// A fill spacing below this would mark the same line for ever.
constexpr double kMinFillDistance = 0.001;

// Judges just the filling: when it returns false the callers still mark the outline. The finite
// test is needed because infinity would pass the comparison with the minimum.
bool fillDistanceValid(double distance)
{
    if (std::isfinite(distance) && distance >= kMinFillDistance)
        return true;
    qWarning().noquote() << QObject::tr("填充间距无效，跳过填充");
    return false;
}
} // namespace

// Marks the outline around the origin, with u as half the side, and then optional horizontal fill
// lines from top to bottom. With u 5 and a spacing of 2 the lines lie at 3, 1, -1 and -3; the next
// would be -5, which is the bottom edge already marked.
void CameraSettingParameter::markSquare(double u)
{
    qInfo().noquote() << tr("刻画方形");
    jump(-u, u);
    CameraLink::markTo(u, u);
    CameraLink::markTo(u, -u);
    CameraLink::markTo(-u, -u);
    CameraLink::markTo(-u, u);
    const double step = distance();
    if (!useFill() || !fillDistanceValid(step))
        return;
    // Every second line runs backwards, so a line begins on the side where the last one ended and
    // the jump between them is just one spacing long.
    bool leftToRight = true;
    for (int i = 1;; ++i) {
        // Computed from the line number rather than by repeated subtraction, so rounding errors do
        // not add up. The small margin in the test below keeps a result a hair above -u from
        // marking the bottom edge a second time.
        const double y = u - i * step;
        if (!(y > -u + 1e-9) || m_stopRequest)
            break;
        jump(leftToRight ? -u : u, y);
        CameraLink::markTo(leftToRight ? u : -u, y);
        leftToRight = !leftToRight;
    }
}

// Fills with concentric circles from the inside out and marks the outline last. With u 5 and a
// spacing of 2 the radii are 2, 4 and finally 5.
void CameraSettingParameter::markCircle(double u)
{
    qInfo().noquote() << tr("刻画圆");
    const double step = distance();
    if (useFill() && fillDistanceValid(step)) {
        for (int i = 1;; ++i) {
            const double r = i * step;
            if (!(r < u - 1e-9) || m_stopRequest)
                break;
            // The arc is given just its centre and angle, so this starting point on the left is
            // what sets the radius.
            jump(-r, 0.0);
            CameraLink::arcToAngle(0.0, 0.0, 360.0);
        }
    }
    jump(-u, 0.0);
    CameraLink::arcToAngle(0.0, 0.0, 360.0);
}

// Two separate strokes of length 2u through the origin, with a jump between them so that their
// ends are not joined. The fill settings have no effect here.
void CameraSettingParameter::markCross(double u)
{
    qInfo().noquote() << tr("刻画十字架");
    jump(-u, 0.0);
    CameraLink::markTo(u, 0.0);
    jump(0.0, u);
    CameraLink::markTo(0.0, -u);
}

// Sets up laser and scanner, buffers the figures and waits until they have been marked. False
// means that the buffer did not open; a pass stopped by the user still returns true, so run goes
// through its normal ending. halfLimits is needed just for the failure path.
bool CameraSettingParameter::markFigures(int kind, double halfLimits)
{
    LaserSettingParameter *laser = LaserSettingParameter::instance();
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    laser->shutterOn();
    CameraLink::MarkPara para;
    para.markSpeed = galvo->markSpeed();
    para.jumpSpeed = galvo->jumpSpeed();
    para.jumpDelay = galvo->jumpDelay();
    para.laserOnDelay = galvo->laserOnDelay();
    para.laserOffDelay = galvo->laserOffDelay();
    para.markDelay = galvo->markDelay();
    para.polygonDelay = galvo->polygonDelay();
    CameraLink::setMarkPara(para);
    const double percent = laser->powerPercent();
    CameraLink::analogPower(percent);
    QString reply;
    if (!CameraLink::beginBuffer(&reply)) {
        sendLine("I905=0");
        sendLine("I1005=0");
        CameraLink::galvoSoftLimits(halfLimits);
        TMessageBox::warning(QString(), reply);
        setStartEnable(true);
        return false;
    }
    // The power was set directly before the buffer was opened; this call and powerFreq follow once
    // it is open and come ahead of the figures.
    CameraLink::bufferedAnalogPower(percent);
    const double freq = laser->laserFreq();
    // A frequency that is not finite becomes 0, since converting it to int would be undefined. The
    // pulse value below is treated the same way.
    const int hertz = std::isfinite(freq) ? static_cast<int>(freq) : 0;
    CameraLink::powerFreq(percent, hertz, 0);
    if (CHardwareConfig::instance()->useDoubleLaser())
        CameraLink::powerFreq(percent, hertz, 1);
    if (laser->laserType() == 5) {
        const double pulse = laser->pulse();
        LaserLink::setBurstNumber(std::isfinite(pulse) ? static_cast<int>(pulse) : 0);
    }
    // The centre check needs the cross. The automatic offset accepts a circle or a cross and
    // replaces just the square, by the circle. Both write the shared property, so the chosen shape
    // stays changed after the pass.
    if (kind == CentreCheck)
        setTestShape(2);
    else if (kind == AutoOffset && testShape() == 0)
        setTestShape(1);
    // The figures are drawn around the origin, so a size of 10 runs from -5 to 5.
    const double u = depictSize() / 2.0;
    const double repeats = repeatCnt();
    // The count is a double, so a fraction adds a whole round: 2.5 marks three times, for i = 0, 1
    // and 2.
    for (int i = 0; i < repeats && !m_stopRequest; ++i) {
        // The shape is read again in every round, so changing it during a pass takes effect with
        // the next repetition. An unknown number marks nothing.
        switch (testShape()) {
        case 0:
            markSquare(u);
            break;
        case 1:
            markCircle(u);
            break;
        case 2:
            markCross(u);
            break;
        default:
            break;
        }
    }
    CameraLink::finishList();
    // Buffered lines can still be waiting when the last figure has been sent. Leaving before they
    // are gone would let run move the camera or platform while the laser is marking. A stop ends
    // the buffer instead of waiting for it.
    while (CameraLink::queryBuffer() > 0) {
        if (m_stopRequest) {
            CameraLink::endBuffer();
            break;
        }
        KWait::sleep(10);
    }
    return true;
}

// Moves to a measuring position and waits for arrival. False means stopped; the wait is limited,
// so true does not prove that the axes reported in position.
bool CameraSettingParameter::moveForScale(double x, double y)
{
    const bool ccdAxis = CHardwareConfig::instance()->haveCCDAxis();
    if (ccdAxis) {
        double rx = 0.0;
        double ry = 0.0;
        // With a camera axis X is made by axis 8, whose target needs the relative zero added here,
        // while Y stays with the platform's axis 2.
        MotionControlLink::relZero(rx, ry);
        CameraLink::moveToFree(2, y);
        CameraLink::moveToFree(8, rx + x);
    } else {
        CameraLink::moveTo(x, y);
    }
    // Motor 1 is checked in any case. The second one is the camera axis if there is one, otherwise
    // motor 4 for platform 2 and motor 2 for the rest.
    const int second = ccdAxis ? 8 : (CameraLink::platNo() == 2 ? 4 : 2);
    // Counts sleeping time in ms: up to 201 polls of 50 ms, so about 10 s, after which the pass
    // carries on.
    for (int counter = 0; counter <= 10000; counter += 50) {
        if (m_stopRequest)
            return false;
        if (CameraLink::isPlacePos(1) && CameraLink::isPlacePos(second))
            break;
        KWait::sleep(50);
    }
    if (m_stopRequest)
        return false;
    // Gives the machine a further second to come to rest before the figure's place in the image is
    // read.
    KWait::sleep(1000);
    return true;
}

// Gets the scale from two moves in opposite directions: step 0 keeps its value and step 1 averages
// the two. With a width of 1280 and a test length of 5, pixel 1040 gives (1040 - 640) / 5 = 80 and
// pixel 235 gives 81 on the other side, so 80.5 is stored.
bool CameraSettingParameter::measureScale(int step)
{
    KWait::sleep(300);
    double px = 0.0;
    double py = 0.0;
    // Returning false makes pixelScale stop, so the stored scale is kept when either of the two
    // readings fails.
    if (!CameraLink::resultPixel(&px, &py)) {
        TMessageBox::information(QString(), QStringLiteral("Failed！"));
        return false;
    }
    const double length = testLeng();
    if (!std::isfinite(length) || std::fabs(length) < 1e-6) {
        qWarning().noquote() << tr("标定距离为0，无法计算");
        return false;
    }
    const double centre = useCol() ? imageHeight() / 2.0 : imageWidth() / 2.0;
    // The figure lands on opposite sides of the centre in the two steps, so the sign is dropped;
    // otherwise the two values would nearly cancel in the average.
    const double offset = std::fabs(((useCol() ? py : px) - centre) / length);
    if (step == 0) {
        m_firstPixelOffset = offset;
        return true;
    }
    // Averaging both sides removes the error of a figure that was not exactly central at the
    // start: what one side gains the other loses.
    const double scale = round3((m_firstPixelOffset + offset) / 2.0);
    if (curPlatNo() == 1)
        setKcr(scale);
    else
        setKcr2(scale);
    return true;
}

// Shifts the view by the test length, first one way and then the other, along Y with useCol and
// along X without. With a mark at 100, an offset of 40 and a length of 5 the two X targets are 65
// and 55.
void CameraSettingParameter::pixelScale(bool marked)
{
    double testX = 0.0;
    double testY = 0.0;
    testPosition(&testX, &testY);
    // A figure just marked lies under the laser, so the first camera's offset is needed to bring
    // it into view. Without marking, the figure is expected under the camera where the platform
    // already stands.
    const double baseX = marked ? testX - OBSC_X() : testX;
    const double baseY = marked ? testY - OBSC_Y() : testY;
    const double length = testLeng();
    for (int step = 0; step < 2; ++step) {
        const double shift = step == 0 ? length : -length;
        const double x = useCol() ? baseX : baseX + shift;
        const double y = useCol() ? baseY + shift : baseY;
        // A failed first step leaves before the second, so the average cannot use a reading left
        // over from an earlier pass.
        if (!moveForScale(x, y) || !measureScale(step))
            return;
    }
}

// The body of the pass thread. Marking comes before any move, since the recorded position has to
// be where the figure lies, and the settings changed for the marking are put back at the end
// whichever kind of pass it was.
void CameraSettingParameter::run()
{
    const int kind = m_passKind;
    setStartEnable(false);
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    if (galvo->ownFile().contains(QStringLiteral("StdCor.txt"))) {
        sendLine("I905=-1");
        sendLine("I1005=-1");
    } else {
        sendLine("I905=0");
        sendLine("I1005=0");
    }
    // The limits are given 0 for the duration of the pass. Afterwards they get half of the larger
    // block side: a block of 60 by 80 gives 40.
    CameraLink::galvoSoftLimits(0.0);
    const double h = std::max(galvo->maxBlockWidth(), galvo->maxBlockHeight());
    double x = 0.0;
    double y = 0.0;
    currentPosition(&x, &y);
    {
        // The position is read before the lock is taken, so readers of the pair are not held up by
        // the query to the card.
        QMutexLocker lock(&m_testPositionMutex);
        m_testX = x;
        m_testY = y;
    }
    // Just the pixel scale can do without marking, by measuring a figure that is already there.
    // The other kinds need a fresh mark at the recorded position.
    const bool marks = !(kind == PixelScale && noCharacterCorrect());
    // markFigures has already restored the settings and the start button when it returns false, so
    // nothing is left to do here.
    if (marks && !markFigures(kind, h / 2.0))
        return;
    // The first camera is used when head and platform are both 1; head 1 with platform 2 already
    // selects the second.
    const int camera = CameraLink::cutHeadNo() == 1 && CameraLink::platNo() == 1 ? 1 : 2;
    // A stop during marking leaves out the move and the measurement but still goes through the
    // ending below.
    if (!m_stopRequest) {
        if (kind == CentreCheck) {
            moveCameraOver(camera);
        } else if (kind == PixelScale) {
            pixelScale(marks);
        } else if (kind == AutoOffset) {
            CameraLink::setRefreshIndex(0);
            moveCameraOver(camera);
            CameraLink::setRefreshIndex(1);
            // The platform move does not wait for arrival, so this delay has to cover the travel
            // and the settling before recognition starts. A negative value counts as positive, and
            // the cap of 1e9 keeps the conversion within the range of int.
            const double delay = std::fabs(recognizeDelay());
            KWait::sleep(std::isfinite(delay) ? static_cast<int>(std::min(delay, 1e9)) : 0);
            recogniseOffset(camera);
        }
    }
    // Stopped passes and failed recognitions come through here as well, so the log line and
    // finishTest mean that the pass has ended and not that it succeeded.
    qInfo().noquote() << QStringLiteral("Mark Finish");
    setStartEnable(true);
    emit finishTest();
    sendLine("I905=0");
    sendLine("I1005=0");
    CameraLink::galvoSoftLimits(h / 2.0);
}
