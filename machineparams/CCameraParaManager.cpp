/*
 * Keeps a group of camera settings in one process-wide object and refills it from a JSON object.
 * fromJson passes the keys it finds through the public setters, so a load and a single edit take
 * the same path: compare, store, signal. When the last key is through, it calls
 * syncFromParaManager on the CameraSettingParameter singleton. A setter called on its own emits
 * its signal but does not make that call. While a load is running, the object holds a mix of old
 * and new values.
 */
#include "machineparams/CCameraParaManager.h"

#include "machineparams/CameraSettingParameter.h"
#include "machineparams/ParamAccess.h"

// The initialiser list names the base class alone, so the settings start with whatever their
// declarations give them until fromJson or a setter runs.
CCameraParaManager::CCameraParaManager(QObject *parent)
    : QObject(parent)
{
}

// Returns the address of a function-local static, so the pointer stays the same between calls and
// the caller must not delete it.
CCameraParaManager *CCameraParaManager::instance()
{
    // Built on the first call, and C++11 makes concurrent first callers wait until construction is
    // done. As a QObject it belongs to the thread that makes that first call, which decides where
    // its queued slots would run.
    static CCameraParaManager manager;
    return &manager;
}

// Applies a partial update: a key that is absent leaves its setting at the current value, not at a
// default. With {"kcr": 2} just setKcr is called. The closing sync runs after the setters so that
// it can read the finished set, and it runs even when the object was empty or changed nothing.
void CCameraParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("ccdType")))
        setCcdType(SettingAccess::jsonInt(object.value(QStringLiteral("ccdType"))));
    // Width goes in before height, and each has its own signal. Going from 640 x 480 to 1280 x
    // 960, a slot connected directly to imageWidthChanged still reads 480 as the height.
    if (object.contains(QStringLiteral("imageWidth")))
        setImageWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("imageWidth"))));
    if (object.contains(QStringLiteral("imageHeight")))
        setImageHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("imageHeight"))));
    if (object.contains(QStringLiteral("testLeng")))
        setTestLeng(SettingAccess::jsonDouble(object.value(QStringLiteral("testLeng"))));
    if (object.contains(QStringLiteral("useCol")))
        setUseCol(SettingAccess::jsonBool(object.value(QStringLiteral("useCol"))));
    if (object.contains(QStringLiteral("noCharacterCorrect")))
        setNoCharacterCorrect(SettingAccess::jsonBool(object.value(QStringLiteral("noCharacterCorrect"))));
    if (object.contains(QStringLiteral("kcr")))
        setKcr(SettingAccess::jsonDouble(object.value(QStringLiteral("kcr"))));
    // Key lookup is case-sensitive, so "ZFCC" must be spelled in capitals here, while "kcr" above
    // is lower case. Renaming a key makes existing JSON skip the setting silently.
    if (object.contains(QStringLiteral("ZFCC")))
        setZFCC(SettingAccess::jsonDouble(object.value(QStringLiteral("ZFCC"))));
    if (object.contains(QStringLiteral("headHeight")))
        setHeadHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("headHeight"))));
    if (object.contains(QStringLiteral("ZFCC2")))
        setZFCC2(SettingAccess::jsonDouble(object.value(QStringLiteral("ZFCC2"))));
    if (object.contains(QStringLiteral("headHeight2")))
        setHeadHeight2(SettingAccess::jsonDouble(object.value(QStringLiteral("headHeight2"))));
    if (object.contains(QStringLiteral("cutHeadHeight")))
        setCutHeadHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("cutHeadHeight"))));
    // A key that is present with a JSON null still passes contains(), so the setter gets whatever
    // the SettingAccess helper makes of null instead of keeping the old value.
    if (object.contains(QStringLiteral("multiCCDLocation")))
        setMultiCCDLocation(SettingAccess::jsonBool(object.value(QStringLiteral("multiCCDLocation"))));
    if (object.contains(QStringLiteral("OBSC_X")))
        setOBSC_X(SettingAccess::jsonDouble(object.value(QStringLiteral("OBSC_X"))));
    if (object.contains(QStringLiteral("OBSC_Y")))
        setOBSC_Y(SettingAccess::jsonDouble(object.value(QStringLiteral("OBSC_Y"))));
    if (object.contains(QStringLiteral("leftCCDID")))
        setLeftCCDID(SettingAccess::jsonInt(object.value(QStringLiteral("leftCCDID"))));
    if (object.contains(QStringLiteral("OBSC_X2")))
        setOBSC_X2(SettingAccess::jsonDouble(object.value(QStringLiteral("OBSC_X2"))));
    if (object.contains(QStringLiteral("OBSC_Y2")))
        setOBSC_Y2(SettingAccess::jsonDouble(object.value(QStringLiteral("OBSC_Y2"))));
    if (object.contains(QStringLiteral("rightCCDID")))
        setRightCCDID(SettingAccess::jsonInt(object.value(QStringLiteral("rightCCDID"))));
    if (object.contains(QStringLiteral("useFill")))
        setUseFill(SettingAccess::jsonBool(object.value(QStringLiteral("useFill"))));
    if (object.contains(QStringLiteral("useCrus")))
        setUseCrus(SettingAccess::jsonBool(object.value(QStringLiteral("useCrus"))));
    if (object.contains(QStringLiteral("useCircle")))
        setUseCircle(SettingAccess::jsonBool(object.value(QStringLiteral("useCircle"))));
    // "usetestShape" is a flag and "testShape" further down is an int. They are separate keys, and
    // loading one does not touch the other.
    if (object.contains(QStringLiteral("usetestShape")))
        setUsetestShape(SettingAccess::jsonBool(object.value(QStringLiteral("usetestShape"))));
    if (object.contains(QStringLiteral("depictSize")))
        setDepictSize(SettingAccess::jsonDouble(object.value(QStringLiteral("depictSize"))));
    if (object.contains(QStringLiteral("repeatCnt")))
        setRepeatCnt(SettingAccess::jsonDouble(object.value(QStringLiteral("repeatCnt"))));
    if (object.contains(QStringLiteral("distance")))
        setDistance(SettingAccess::jsonDouble(object.value(QStringLiteral("distance"))));
    if (object.contains(QStringLiteral("testShape")))
        setTestShape(SettingAccess::jsonInt(object.value(QStringLiteral("testShape"))));
    // Comes after leftCCDID and rightCCDID, so a slot connected directly to usingCCDIDChanged
    // already sees both newly loaded IDs.
    if (object.contains(QStringLiteral("usingCCDID")))
        setUsingCCDID(SettingAccess::jsonInt(object.value(QStringLiteral("usingCCDID"))));
    if (object.contains(QStringLiteral("kcr2")))
        setKcr2(SettingAccess::jsonDouble(object.value(QStringLiteral("kcr2"))));
    if (object.contains(QStringLiteral("freeCcdAxisWPos")))
        setFreeCcdAxisWPos(SettingAccess::jsonDouble(object.value(QStringLiteral("freeCcdAxisWPos"))));
    if (object.contains(QStringLiteral("powerLight")))
        setPowerLight(SettingAccess::jsonInt(object.value(QStringLiteral("powerLight"))));
    if (object.contains(QStringLiteral("powerLight2")))
        setPowerLight2(SettingAccess::jsonInt(object.value(QStringLiteral("powerLight2"))));
    // The flag is set before the radius. A direct slot on searchAroundChanged therefore reads the
    // previous searchRadius during a load, and needs searchRadiusChanged as well to pick up the
    // new one.
    if (object.contains(QStringLiteral("searchAround")))
        setSearchAround(SettingAccess::jsonBool(object.value(QStringLiteral("searchAround"))));
    if (object.contains(QStringLiteral("searchRadius")))
        setSearchRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("searchRadius"))));
    if (object.contains(QStringLiteral("accurateMarkLocMode")))
        setAccurateMarkLocMode(SettingAccess::jsonBool(object.value(QStringLiteral("accurateMarkLocMode"))));
    if (object.contains(QStringLiteral("markLocAllowance")))
        setMarkLocAllowance(SettingAccess::jsonInt(object.value(QStringLiteral("markLocAllowance"))));
    if (object.contains(QStringLiteral("markLocatorFaileMoreModeRecognise")))
        setMarkLocatorFaileMoreModeRecognise(SettingAccess::jsonBool(object.value(QStringLiteral("markLocatorFaileMoreModeRecognise"))));
    // The delay is loaded before its maximum, and neither setter checks one against the other.
    // Going from 100 and 500 to 600 and 1000, the pair is briefly 600 and 500.
    if (object.contains(QStringLiteral("recognizeDelay")))
        setRecognizeDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("recognizeDelay"))));
    if (object.contains(QStringLiteral("maxRecognizeDelay")))
        setMaxRecognizeDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("maxRecognizeDelay"))));
    // </generated>
    CameraSettingParameter::instance()->syncFromParaManager();
}

// <generated accessors>
int CCameraParaManager::ccdType() const { return m_ccdType; }
// The setters below share this shape. Keep the order of guard, store and signal when adding one,
// because fromJson relies on it for change notification.
void CCameraParaManager::setCcdType(int value)
{
    // Ends the call when nothing changes. A slot or two-way binding that writes the same value
    // back stops here instead of signalling in a loop.
    if (m_ccdType == value)
        return;
    // Stored before the signal goes out, so a directly connected slot that calls ccdType() reads
    // the new value.
    m_ccdType = value;
    emit ccdTypeChanged();
}

double CCameraParaManager::imageWidth() const { return m_imageWidth; }
void CCameraParaManager::setImageWidth(double value)
{
    // Compares doubles exactly, without a tolerance: 0.1 + 0.2 is not equal to 0.3, so a rounding
    // difference counts as a change. NaN equals nothing, itself included, so passing NaN twice
    // signals twice.
    if (m_imageWidth == value)
        return;
    m_imageWidth = value;
    emit imageWidthChanged();
}

double CCameraParaManager::imageHeight() const { return m_imageHeight; }
void CCameraParaManager::setImageHeight(double value)
{
    if (m_imageHeight == value)
        return;
    m_imageHeight = value;
    emit imageHeightChanged();
}

double CCameraParaManager::testLeng() const { return m_testLeng; }
void CCameraParaManager::setTestLeng(double value)
{
    if (m_testLeng == value)
        return;
    m_testLeng = value;
    emit testLengChanged();
}

bool CCameraParaManager::useCol() const { return m_useCol; }
void CCameraParaManager::setUseCol(bool value)
{
    if (m_useCol == value)
        return;
    m_useCol = value;
    emit useColChanged();
}

bool CCameraParaManager::noCharacterCorrect() const { return m_noCharacterCorrect; }
void CCameraParaManager::setNoCharacterCorrect(bool value)
{
    if (m_noCharacterCorrect == value)
        return;
    m_noCharacterCorrect = value;
    emit noCharacterCorrectChanged();
}

double CCameraParaManager::kcr() const { return m_kcr; }
// Independent of kcr2, which has its own setter and signal; code that uses both has to listen to
// both.
void CCameraParaManager::setKcr(double value)
{
    if (m_kcr == value)
        return;
    m_kcr = value;
    emit kcrChanged();
}

double CCameraParaManager::ZFCC() const { return m_ZFCC; }
void CCameraParaManager::setZFCC(double value)
{
    if (m_ZFCC == value)
        return;
    m_ZFCC = value;
    emit ZFCCChanged();
}

double CCameraParaManager::headHeight() const { return m_headHeight; }
// Changes headHeight alone. headHeight2 and cutHeadHeight are separate values and are not
// recalculated from it.
void CCameraParaManager::setHeadHeight(double value)
{
    if (m_headHeight == value)
        return;
    m_headHeight = value;
    emit headHeightChanged();
}

double CCameraParaManager::ZFCC2() const { return m_ZFCC2; }
void CCameraParaManager::setZFCC2(double value)
{
    if (m_ZFCC2 == value)
        return;
    m_ZFCC2 = value;
    emit ZFCC2Changed();
}

double CCameraParaManager::headHeight2() const { return m_headHeight2; }
void CCameraParaManager::setHeadHeight2(double value)
{
    if (m_headHeight2 == value)
        return;
    m_headHeight2 = value;
    emit headHeight2Changed();
}

double CCameraParaManager::cutHeadHeight() const { return m_cutHeadHeight; }
void CCameraParaManager::setCutHeadHeight(double value)
{
    if (m_cutHeadHeight == value)
        return;
    m_cutHeadHeight = value;
    emit cutHeadHeightChanged();
}

bool CCameraParaManager::multiCCDLocation() const { return m_multiCCDLocation; }
// Switching the flag leaves the OBSC offsets and the CCD IDs as they are, so they are still there
// when it is switched back.
void CCameraParaManager::setMultiCCDLocation(bool value)
{
    if (m_multiCCDLocation == value)
        return;
    m_multiCCDLocation = value;
    emit multiCCDLocationChanged();
}

double CCameraParaManager::OBSC_X() const { return m_OBSC_X; }
void CCameraParaManager::setOBSC_X(double value)
{
    if (m_OBSC_X == value)
        return;
    m_OBSC_X = value;
    emit OBSC_XChanged();
}

double CCameraParaManager::OBSC_Y() const { return m_OBSC_Y; }
void CCameraParaManager::setOBSC_Y(double value)
{
    if (m_OBSC_Y == value)
        return;
    m_OBSC_Y = value;
    emit OBSC_YChanged();
}

int CCameraParaManager::leftCCDID() const { return m_leftCCDID; }
// Does not compare with rightCCDID, so both may hold the same ID. Swapping 0 and 1 with two calls
// passes through 1 and 1.
void CCameraParaManager::setLeftCCDID(int value)
{
    if (m_leftCCDID == value)
        return;
    m_leftCCDID = value;
    emit leftCCDIDChanged();
}

double CCameraParaManager::OBSC_X2() const { return m_OBSC_X2; }
void CCameraParaManager::setOBSC_X2(double value)
{
    if (m_OBSC_X2 == value)
        return;
    m_OBSC_X2 = value;
    emit OBSC_X2Changed();
}

double CCameraParaManager::OBSC_Y2() const { return m_OBSC_Y2; }
void CCameraParaManager::setOBSC_Y2(double value)
{
    if (m_OBSC_Y2 == value)
        return;
    m_OBSC_Y2 = value;
    emit OBSC_Y2Changed();
}

int CCameraParaManager::rightCCDID() const { return m_rightCCDID; }
void CCameraParaManager::setRightCCDID(int value)
{
    if (m_rightCCDID == value)
        return;
    m_rightCCDID = value;
    emit rightCCDIDChanged();
}

bool CCameraParaManager::useFill() const { return m_useFill; }
// useFill, useCrus, useCircle and usetestShape do not exclude one another here: setting one to
// true does not clear the rest, so a caller wanting a single choice must reset the others itself.
void CCameraParaManager::setUseFill(bool value)
{
    if (m_useFill == value)
        return;
    m_useFill = value;
    emit useFillChanged();
}

bool CCameraParaManager::useCrus() const { return m_useCrus; }
void CCameraParaManager::setUseCrus(bool value)
{
    if (m_useCrus == value)
        return;
    m_useCrus = value;
    emit useCrusChanged();
}

bool CCameraParaManager::useCircle() const { return m_useCircle; }
void CCameraParaManager::setUseCircle(bool value)
{
    if (m_useCircle == value)
        return;
    m_useCircle = value;
    emit useCircleChanged();
}

bool CCameraParaManager::usetestShape() const { return m_usetestShape; }
void CCameraParaManager::setUsetestShape(bool value)
{
    if (m_usetestShape == value)
        return;
    m_usetestShape = value;
    emit usetestShapeChanged();
}

double CCameraParaManager::depictSize() const { return m_depictSize; }
void CCameraParaManager::setDepictSize(double value)
{
    if (m_depictSize == value)
        return;
    m_depictSize = value;
    emit depictSizeChanged();
}

double CCameraParaManager::repeatCnt() const { return m_repeatCnt; }
// Takes a double although the value is named as a count, so a caller may pass a fraction; there is
// no rounding in this setter.
void CCameraParaManager::setRepeatCnt(double value)
{
    if (m_repeatCnt == value)
        return;
    m_repeatCnt = value;
    emit repeatCntChanged();
}

double CCameraParaManager::distance() const { return m_distance; }
void CCameraParaManager::setDistance(double value)
{
    if (m_distance == value)
        return;
    m_distance = value;
    emit distanceChanged();
}

int CCameraParaManager::testShape() const { return m_testShape; }
void CCameraParaManager::setTestShape(int value)
{
    if (m_testShape == value)
        return;
    m_testShape = value;
    emit testShapeChanged();
}

int CCameraParaManager::usingCCDID() const { return m_usingCCDID; }
// Stores the ID without checking that it matches leftCCDID or rightCCDID, and changing either of
// those later does not update it.
void CCameraParaManager::setUsingCCDID(int value)
{
    if (m_usingCCDID == value)
        return;
    m_usingCCDID = value;
    emit usingCCDIDChanged();
}

double CCameraParaManager::kcr2() const { return m_kcr2; }
void CCameraParaManager::setKcr2(double value)
{
    if (m_kcr2 == value)
        return;
    m_kcr2 = value;
    emit kcr2Changed();
}

double CCameraParaManager::freeCcdAxisWPos() const { return m_freeCcdAxisWPos; }
void CCameraParaManager::setFreeCcdAxisWPos(double value)
{
    if (m_freeCcdAxisWPos == value)
        return;
    m_freeCcdAxisWPos = value;
    emit freeCcdAxisWPosChanged();
}

int CCameraParaManager::powerLight() const { return m_powerLight; }
// Only records the value and signals. Anything that should follow a new light value has to be
// connected to powerLightChanged; powerLight2 has its own signal.
void CCameraParaManager::setPowerLight(int value)
{
    if (m_powerLight == value)
        return;
    m_powerLight = value;
    emit powerLightChanged();
}

int CCameraParaManager::powerLight2() const { return m_powerLight2; }
void CCameraParaManager::setPowerLight2(int value)
{
    if (m_powerLight2 == value)
        return;
    m_powerLight2 = value;
    emit powerLight2Changed();
}

bool CCameraParaManager::searchAround() const { return m_searchAround; }
void CCameraParaManager::setSearchAround(bool value)
{
    if (m_searchAround == value)
        return;
    m_searchAround = value;
    emit searchAroundChanged();
}

double CCameraParaManager::searchRadius() const { return m_searchRadius; }
void CCameraParaManager::setSearchRadius(double value)
{
    if (m_searchRadius == value)
        return;
    m_searchRadius = value;
    emit searchRadiusChanged();
}

bool CCameraParaManager::accurateMarkLocMode() const { return m_accurateMarkLocMode; }
void CCameraParaManager::setAccurateMarkLocMode(bool value)
{
    if (m_accurateMarkLocMode == value)
        return;
    m_accurateMarkLocMode = value;
    emit accurateMarkLocModeChanged();
}

int CCameraParaManager::markLocAllowance() const { return m_markLocAllowance; }
// Can be set whatever accurateMarkLocMode holds, and is kept when that mode is turned off.
void CCameraParaManager::setMarkLocAllowance(int value)
{
    if (m_markLocAllowance == value)
        return;
    m_markLocAllowance = value;
    emit markLocAllowanceChanged();
}

bool CCameraParaManager::markLocatorFaileMoreModeRecognise() const { return m_markLocatorFaileMoreModeRecognise; }
void CCameraParaManager::setMarkLocatorFaileMoreModeRecognise(bool value)
{
    if (m_markLocatorFaileMoreModeRecognise == value)
        return;
    m_markLocatorFaileMoreModeRecognise = value;
    emit markLocatorFaileMoreModeRecogniseChanged();
}

double CCameraParaManager::recognizeDelay() const { return m_recognizeDelay; }
void CCameraParaManager::setRecognizeDelay(double value)
{
    if (m_recognizeDelay == value)
        return;
    m_recognizeDelay = value;
    emit recognizeDelayChanged();
}

double CCameraParaManager::maxRecognizeDelay() const { return m_maxRecognizeDelay; }
// Lowering the maximum does not pull recognizeDelay down with it: with a delay of 600, setting 500
// here leaves the delay at 600.
void CCameraParaManager::setMaxRecognizeDelay(double value)
{
    if (m_maxRecognizeDelay == value)
        return;
    m_maxRecognizeDelay = value;
    emit maxRecognizeDelayChanged();
}
// </generated>
