#include "machineparams/CameraSettingParameter.h"

#include "machineparams/CCameraParaManager.h"
#include "machineparams/ParamAccess.h"

CameraSettingParameter::CameraSettingParameter(QObject *parent)
    : QThread(parent)
{
}

CameraSettingParameter *CameraSettingParameter::instance()
{
    static CameraSettingParameter parameter;
    return &parameter;
}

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
    if (m_ccdType.exchange(value) == value)
        return;
    emit ccdTypeChanged();
}

double CameraSettingParameter::imageWidth() const { return m_imageWidth.load(); }
void CameraSettingParameter::setImageWidth(double value)
{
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

bool CameraSettingParameter::startEnable() const { return m_startEnable.load(); }
void CameraSettingParameter::setStartEnable(bool value)
{
    if (m_startEnable.exchange(value) == value)
        return;
    emit startEnableChanged();
}
// </generated>
