/*
 * Keeps the working set of machine parameters in one shared QObject and fills it from a JSON
 * object. A load sends each key that is present through its setter, which stores a changed value
 * and emits the matching signal. Once the keys are done, the load copies the whole set into
 * CGlobalParameter, the object whose toJson writes the same keys out again. A setter called by
 * itself stores only here; CGlobalParameter catches up at its next syncFromParaManager, which the
 * next load or an accepted saveSetup runs.
 */
#include "machineparams/CGlobalParaManager.h"

#include "machineparams/CGlobalParameter.h"
#include "settings/SettingAccess.h"

// Assigns no parameter and emits nothing, so until a load or a setter runs, each field has
// whatever initial value the class declaration gives it.
CGlobalParaManager::CGlobalParaManager(QObject *parent)
    : QObject(parent)
{
}

// The same object is returned on every call, which is what lets fromJson fill it here and
// CGlobalParameter::syncFromParaManager read it later without a pointer being passed between them.
// Callers borrow the pointer and must not delete it.
CGlobalParaManager *CGlobalParaManager::instance()
{
    // Built on the first call and destroyed at program exit; C++ guarantees that concurrent first
    // calls still construct it once. As a QObject it belongs to the thread that makes this first
    // call, which decides where queued slots of this object would run.
    static CGlobalParaManager manager;
    return &manager;
}

// Merges the object into the current values instead of replacing them: a key that is absent leaves
// its field as it was, so an empty object changes nothing here. The signals go out one by one
// during the load, so a slot run directly by an early one can still read old values in later
// fields. The closing sync must stay last, because it copies the fields as they stand at that
// moment, and it runs even if no key was found.
void CGlobalParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("haveEmergencyStop")))
        setHaveEmergencyStop(SettingAccess::jsonBool(object.value(QStringLiteral("haveEmergencyStop"))));
    // contains() tests only that the key exists. A key holding JSON null also passes, and the
    // result is then up to the SettingAccess conversion, not the keep-the-old-value rule for
    // absent keys.
    if (object.contains(QStringLiteral("noAllProcess")))
        setNoAllProcess(SettingAccess::jsonBool(object.value(QStringLiteral("noAllProcess"))));
    if (object.contains(QStringLiteral("blow")))
        setBlow(SettingAccess::jsonBool(object.value(QStringLiteral("blow"))));
    if (object.contains(QStringLiteral("syncLocatorCut")))
        setSyncLocatorCut(SettingAccess::jsonBool(object.value(QStringLiteral("syncLocatorCut"))));
    if (object.contains(QStringLiteral("autoPullout")))
        setAutoPullout(SettingAccess::jsonBool(object.value(QStringLiteral("autoPullout"))));
    if (object.contains(QStringLiteral("noUseAxisZ")))
        setNoUseAxisZ(SettingAccess::jsonBool(object.value(QStringLiteral("noUseAxisZ"))));
    if (object.contains(QStringLiteral("opticalGrating")))
        setOpticalGrating(SettingAccess::jsonBool(object.value(QStringLiteral("opticalGrating"))));
    // The spelling "Faile" is part of the stored format: CGlobalParameter::toJson writes exactly
    // this key. Changing it on one side only would make the load skip the saved value without any
    // message.
    if (object.contains(QStringLiteral("syncLocatorFailePause")))
        setSyncLocatorFailePause(SettingAccess::jsonBool(object.value(QStringLiteral("syncLocatorFailePause"))));
    if (object.contains(QStringLiteral("useVacuumTest")))
        setUseVacuumTest(SettingAccess::jsonBool(object.value(QStringLiteral("useVacuumTest"))));
    if (object.contains(QStringLiteral("safetyDoorCheck")))
        setSafetyDoorCheck(SettingAccess::jsonBool(object.value(QStringLiteral("safetyDoorCheck"))));
    if (object.contains(QStringLiteral("useOneMarkLocator")))
        setUseOneMarkLocator(SettingAccess::jsonBool(object.value(QStringLiteral("useOneMarkLocator"))));
    if (object.contains(QStringLiteral("beepOnCutFinished")))
        setBeepOnCutFinished(SettingAccess::jsonBool(object.value(QStringLiteral("beepOnCutFinished"))));
    if (object.contains(QStringLiteral("useVacuumAdsorb")))
        setUseVacuumAdsorb(SettingAccess::jsonBool(object.value(QStringLiteral("useVacuumAdsorb"))));
    if (object.contains(QStringLiteral("showMsgOnCutFinished")))
        setShowMsgOnCutFinished(SettingAccess::jsonBool(object.value(QStringLiteral("showMsgOnCutFinished"))));
    if (object.contains(QStringLiteral("containMarkLocTime")))
        setContainMarkLocTime(SettingAccess::jsonBool(object.value(QStringLiteral("containMarkLocTime"))));
    if (object.contains(QStringLiteral("checkDriverAlarm")))
        setCheckDriverAlarm(SettingAccess::jsonBool(object.value(QStringLiteral("checkDriverAlarm"))));
    if (object.contains(QStringLiteral("noAutoLocAsRepeatCut")))
        setNoAutoLocAsRepeatCut(SettingAccess::jsonBool(object.value(QStringLiteral("noAutoLocAsRepeatCut"))));
    if (object.contains(QStringLiteral("checkRotate")))
        setCheckRotate(SettingAccess::jsonBool(object.value(QStringLiteral("checkRotate"))));
    if (object.contains(QStringLiteral("recogniseFailPullOut")))
        setRecogniseFailPullOut(SettingAccess::jsonBool(object.value(QStringLiteral("recogniseFailPullOut"))));
    // The key itself begins with "set", so the setter's name has the word twice. The function
    // setMajorRcoType() without the doubled word is the getter.
    if (object.contains(QStringLiteral("setMajorRcoType")))
        setSetMajorRcoType(SettingAccess::jsonBool(object.value(QStringLiteral("setMajorRcoType"))));
    if (object.contains(QStringLiteral("checkMarkNumBeforeLoc")))
        setCheckMarkNumBeforeLoc(SettingAccess::jsonBool(object.value(QStringLiteral("checkMarkNumBeforeLoc"))));
    if (object.contains(QStringLiteral("checkMarkLocBeforeCut")))
        setCheckMarkLocBeforeCut(SettingAccess::jsonBool(object.value(QStringLiteral("checkMarkLocBeforeCut"))));
    // Stored with the precision the JSON delivers. Rounding to three decimals happens later, in
    // CGlobalParameter::roundValues, and applies to that object's copy, not to this field.
    if (object.contains(QStringLiteral("rotate")))
        setRotate(SettingAccess::jsonDouble(object.value(QStringLiteral("rotate"))));
    if (object.contains(QStringLiteral("maxPermitScale")))
        setMaxPermitScale(SettingAccess::jsonDouble(object.value(QStringLiteral("maxPermitScale"))));
    if (object.contains(QStringLiteral("markLocatorMaxOffset")))
        setMarkLocatorMaxOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("markLocatorMaxOffset"))));
    if (object.contains(QStringLiteral("maxOffsetX")))
        setMaxOffsetX(SettingAccess::jsonDouble(object.value(QStringLiteral("maxOffsetX"))));
    if (object.contains(QStringLiteral("maxOffsetY")))
        setMaxOffsetY(SettingAccess::jsonDouble(object.value(QStringLiteral("maxOffsetY"))));
    if (object.contains(QStringLiteral("markPointBindMode")))
        setMarkPointBindMode(SettingAccess::jsonBool(object.value(QStringLiteral("markPointBindMode"))));
    if (object.contains(QStringLiteral("bootLogin")))
        setBootLogin(SettingAccess::jsonBool(object.value(QStringLiteral("bootLogin"))));
    if (object.contains(QStringLiteral("mixCut")))
        setMixCut(SettingAccess::jsonBool(object.value(QStringLiteral("mixCut"))));
    if (object.contains(QStringLiteral("useIndepLayerPara")))
        setUseIndepLayerPara(SettingAccess::jsonBool(object.value(QStringLiteral("useIndepLayerPara"))));
    if (object.contains(QStringLiteral("useBlockCutByLayer")))
        setUseBlockCutByLayer(SettingAccess::jsonBool(object.value(QStringLiteral("useBlockCutByLayer"))));
    // No range test is made while loading. The limits 2 to 20 are applied in
    // CGlobalParameter::saveSetup, which reads this field back, so a loaded 25 is stored and
    // passed on by the sync but stops the next save.
    if (object.contains(QStringLiteral("lowpassFreq")))
        setLowpassFreq(SettingAccess::jsonInt(object.value(QStringLiteral("lowpassFreq"))));
    if (object.contains(QStringLiteral("circleTolUm")))
        setCircleTolUm(SettingAccess::jsonDouble(object.value(QStringLiteral("circleTolUm"))));
    if (object.contains(QStringLiteral("laserLagTimeUs")))
        setLaserLagTimeUs(SettingAccess::jsonInt(object.value(QStringLiteral("laserLagTimeUs"))));
    if (object.contains(QStringLiteral("useModifyStartPt")))
        setUseModifyStartPt(SettingAccess::jsonBool(object.value(QStringLiteral("useModifyStartPt"))));
    // The keys are independent of each other, as no setter here touches a second field. Their
    // order therefore affects only the order of the signals. A new parameter needs an entry here,
    // in the sync and in toJson to survive a save and reload.
    if (object.contains(QStringLiteral("offsetAngle")))
        setOffsetAngle(SettingAccess::jsonInt(object.value(QStringLiteral("offsetAngle"))));
    // </generated>
    CGlobalParameter::instance()->syncFromParaManager();
}

// <generated accessors>
bool CGlobalParaManager::haveEmergencyStop() const { return m_haveEmergencyStop; }
// Pattern shared by the setters below: compare, store, then signal. Setting the value already held
// does nothing, so a control bound both ways to the parameter settles after one round instead of
// calling back endlessly.
void CGlobalParaManager::setHaveEmergencyStop(bool value)
{
    // The test and the store are two separate steps, unlike the single atomic exchange in
    // CGlobalParameter's setters. Two threads calling this at once could both pass the test, so
    // calls should come from one thread.
    if (m_haveEmergencyStop == value)
        return;
    // Stored before the signal is emitted, so that a slot called directly from the emit already
    // gets the new value from the getter.
    m_haveEmergencyStop = value;
    // Emitted without the value, so a listener has to call the getter. It announces a change in
    // this object only; CGlobalParameter has its own signal of the same name.
    emit haveEmergencyStopChanged();
}

bool CGlobalParaManager::noAllProcess() const { return m_noAllProcess; }
void CGlobalParaManager::setNoAllProcess(bool value)
{
    if (m_noAllProcess == value)
        return;
    m_noAllProcess = value;
    emit noAllProcessChanged();
}

bool CGlobalParaManager::blow() const { return m_blow; }
void CGlobalParaManager::setBlow(bool value)
{
    if (m_blow == value)
        return;
    m_blow = value;
    emit blowChanged();
}

bool CGlobalParaManager::syncLocatorCut() const { return m_syncLocatorCut; }
void CGlobalParaManager::setSyncLocatorCut(bool value)
{
    if (m_syncLocatorCut == value)
        return;
    m_syncLocatorCut = value;
    emit syncLocatorCutChanged();
}

bool CGlobalParaManager::autoPullout() const { return m_autoPullout; }
void CGlobalParaManager::setAutoPullout(bool value)
{
    if (m_autoPullout == value)
        return;
    m_autoPullout = value;
    emit autoPulloutChanged();
}

bool CGlobalParaManager::noUseAxisZ() const { return m_noUseAxisZ; }
void CGlobalParaManager::setNoUseAxisZ(bool value)
{
    if (m_noUseAxisZ == value)
        return;
    m_noUseAxisZ = value;
    emit noUseAxisZChanged();
}

bool CGlobalParaManager::opticalGrating() const { return m_opticalGrating; }
void CGlobalParaManager::setOpticalGrating(bool value)
{
    if (m_opticalGrating == value)
        return;
    m_opticalGrating = value;
    emit opticalGratingChanged();
}

bool CGlobalParaManager::syncLocatorFailePause() const { return m_syncLocatorFailePause; }
void CGlobalParaManager::setSyncLocatorFailePause(bool value)
{
    if (m_syncLocatorFailePause == value)
        return;
    m_syncLocatorFailePause = value;
    emit syncLocatorFailePauseChanged();
}

bool CGlobalParaManager::useVacuumTest() const { return m_useVacuumTest; }
void CGlobalParaManager::setUseVacuumTest(bool value)
{
    if (m_useVacuumTest == value)
        return;
    m_useVacuumTest = value;
    emit useVacuumTestChanged();
}

bool CGlobalParaManager::safetyDoorCheck() const { return m_safetyDoorCheck; }
// Takes effect in this object at once, but code that reads the flag from CGlobalParameter goes on
// seeing the earlier one until the next sync.
void CGlobalParaManager::setSafetyDoorCheck(bool value)
{
    if (m_safetyDoorCheck == value)
        return;
    m_safetyDoorCheck = value;
    emit safetyDoorCheckChanged();
}

bool CGlobalParaManager::useOneMarkLocator() const { return m_useOneMarkLocator; }
void CGlobalParaManager::setUseOneMarkLocator(bool value)
{
    if (m_useOneMarkLocator == value)
        return;
    m_useOneMarkLocator = value;
    emit useOneMarkLocatorChanged();
}

bool CGlobalParaManager::beepOnCutFinished() const { return m_beepOnCutFinished; }
void CGlobalParaManager::setBeepOnCutFinished(bool value)
{
    if (m_beepOnCutFinished == value)
        return;
    m_beepOnCutFinished = value;
    emit beepOnCutFinishedChanged();
}

bool CGlobalParaManager::useVacuumAdsorb() const { return m_useVacuumAdsorb; }
void CGlobalParaManager::setUseVacuumAdsorb(bool value)
{
    if (m_useVacuumAdsorb == value)
        return;
    m_useVacuumAdsorb = value;
    emit useVacuumAdsorbChanged();
}

bool CGlobalParaManager::showMsgOnCutFinished() const { return m_showMsgOnCutFinished; }
void CGlobalParaManager::setShowMsgOnCutFinished(bool value)
{
    if (m_showMsgOnCutFinished == value)
        return;
    m_showMsgOnCutFinished = value;
    emit showMsgOnCutFinishedChanged();
}

bool CGlobalParaManager::containMarkLocTime() const { return m_containMarkLocTime; }
void CGlobalParaManager::setContainMarkLocTime(bool value)
{
    if (m_containMarkLocTime == value)
        return;
    m_containMarkLocTime = value;
    emit containMarkLocTimeChanged();
}

bool CGlobalParaManager::checkDriverAlarm() const { return m_checkDriverAlarm; }
void CGlobalParaManager::setCheckDriverAlarm(bool value)
{
    if (m_checkDriverAlarm == value)
        return;
    m_checkDriverAlarm = value;
    emit checkDriverAlarmChanged();
}

bool CGlobalParaManager::noAutoLocAsRepeatCut() const { return m_noAutoLocAsRepeatCut; }
void CGlobalParaManager::setNoAutoLocAsRepeatCut(bool value)
{
    if (m_noAutoLocAsRepeatCut == value)
        return;
    m_noAutoLocAsRepeatCut = value;
    emit noAutoLocAsRepeatCutChanged();
}

bool CGlobalParaManager::checkRotate() const { return m_checkRotate; }
void CGlobalParaManager::setCheckRotate(bool value)
{
    if (m_checkRotate == value)
        return;
    m_checkRotate = value;
    emit checkRotateChanged();
}

bool CGlobalParaManager::recogniseFailPullOut() const { return m_recogniseFailPullOut; }
void CGlobalParaManager::setRecogniseFailPullOut(bool value)
{
    if (m_recogniseFailPullOut == value)
        return;
    m_recogniseFailPullOut = value;
    emit recogniseFailPullOutChanged();
}

bool CGlobalParaManager::setMajorRcoType() const { return m_setMajorRcoType; }
// Setter for the flag whose getter is setMajorRcoType(). The signal drops the extra "set" as well
// and is called setMajorRcoTypeChanged.
void CGlobalParaManager::setSetMajorRcoType(bool value)
{
    if (m_setMajorRcoType == value)
        return;
    m_setMajorRcoType = value;
    emit setMajorRcoTypeChanged();
}

bool CGlobalParaManager::checkMarkNumBeforeLoc() const { return m_checkMarkNumBeforeLoc; }
void CGlobalParaManager::setCheckMarkNumBeforeLoc(bool value)
{
    if (m_checkMarkNumBeforeLoc == value)
        return;
    m_checkMarkNumBeforeLoc = value;
    emit checkMarkNumBeforeLocChanged();
}

bool CGlobalParaManager::checkMarkLocBeforeCut() const { return m_checkMarkLocBeforeCut; }
void CGlobalParaManager::setCheckMarkLocBeforeCut(bool value)
{
    if (m_checkMarkLocBeforeCut == value)
        return;
    m_checkMarkLocBeforeCut = value;
    emit checkMarkLocBeforeCutChanged();
}

double CGlobalParaManager::rotate() const { return m_rotate; }
void CGlobalParaManager::setRotate(double value)
{
    // Exact comparison without a tolerance: going from 1.5 to 1.5000001 counts as a change and is
    // signalled. NaN never equals itself, so setting NaN twice would signal twice.
    if (m_rotate == value)
        return;
    m_rotate = value;
    emit rotateChanged();
}

double CGlobalParaManager::maxPermitScale() const { return m_maxPermitScale; }
void CGlobalParaManager::setMaxPermitScale(double value)
{
    // Neither sign nor size is checked. Zero and negative values are stored like any others, so
    // limits have to be enforced by the caller or by the code that uses the value.
    if (m_maxPermitScale == value)
        return;
    m_maxPermitScale = value;
    emit maxPermitScaleChanged();
}

double CGlobalParaManager::markLocatorMaxOffset() const { return m_markLocatorMaxOffset; }
void CGlobalParaManager::setMarkLocatorMaxOffset(double value)
{
    if (m_markLocatorMaxOffset == value)
        return;
    m_markLocatorMaxOffset = value;
    emit markLocatorMaxOffsetChanged();
}

double CGlobalParaManager::maxOffsetX() const { return m_maxOffsetX; }
// The X and Y limits are separate fields with separate signals. Setting both takes two calls, and
// a slot run by the first one sees the new X together with the old Y.
void CGlobalParaManager::setMaxOffsetX(double value)
{
    if (m_maxOffsetX == value)
        return;
    m_maxOffsetX = value;
    emit maxOffsetXChanged();
}

double CGlobalParaManager::maxOffsetY() const { return m_maxOffsetY; }
void CGlobalParaManager::setMaxOffsetY(double value)
{
    if (m_maxOffsetY == value)
        return;
    m_maxOffsetY = value;
    emit maxOffsetYChanged();
}

bool CGlobalParaManager::markPointBindMode() const { return m_markPointBindMode; }
void CGlobalParaManager::setMarkPointBindMode(bool value)
{
    if (m_markPointBindMode == value)
        return;
    m_markPointBindMode = value;
    emit markPointBindModeChanged();
}

bool CGlobalParaManager::bootLogin() const { return m_bootLogin; }
void CGlobalParaManager::setBootLogin(bool value)
{
    if (m_bootLogin == value)
        return;
    m_bootLogin = value;
    emit bootLoginChanged();
}

bool CGlobalParaManager::mixCut() const { return m_mixCut; }
void CGlobalParaManager::setMixCut(bool value)
{
    if (m_mixCut == value)
        return;
    m_mixCut = value;
    emit mixCutChanged();
}

bool CGlobalParaManager::useIndepLayerPara() const { return m_useIndepLayerPara; }
void CGlobalParaManager::setUseIndepLayerPara(bool value)
{
    if (m_useIndepLayerPara == value)
        return;
    m_useIndepLayerPara = value;
    emit useIndepLayerParaChanged();
}

bool CGlobalParaManager::useBlockCutByLayer() const { return m_useBlockCutByLayer; }
void CGlobalParaManager::setUseBlockCutByLayer(bool value)
{
    if (m_useBlockCutByLayer == value)
        return;
    m_useBlockCutByLayer = value;
    emit useBlockCutByLayerChanged();
}

int CGlobalParaManager::lowpassFreq() const { return m_lowpassFreq; }
// Accepts any int, including one outside 2 to 20, so an edit can be held here before it is judged.
// saveSetup reads this value and refuses to save while it is out of range.
void CGlobalParaManager::setLowpassFreq(int value)
{
    if (m_lowpassFreq == value)
        return;
    m_lowpassFreq = value;
    emit lowpassFreqChanged();
}

double CGlobalParaManager::circleTolUm() const { return m_circleTolUm; }
// Keeps the full double given. After a save, CGlobalParameter can hold a rounded figure, for
// example 12.346, while this field still has 12.3456.
void CGlobalParaManager::setCircleTolUm(double value)
{
    if (m_circleTolUm == value)
        return;
    m_circleTolUm = value;
    emit circleTolUmChanged();
}

int CGlobalParaManager::laserLagTimeUs() const { return m_laserLagTimeUs; }
// Whole numbers only: a caller passing a double loses the fraction in the implicit conversion, so
// 2.9 would arrive as 2.
void CGlobalParaManager::setLaserLagTimeUs(int value)
{
    if (m_laserLagTimeUs == value)
        return;
    m_laserLagTimeUs = value;
    emit laserLagTimeUsChanged();
}

bool CGlobalParaManager::useModifyStartPt() const { return m_useModifyStartPt; }
void CGlobalParaManager::setUseModifyStartPt(bool value)
{
    if (m_useModifyStartPt == value)
        return;
    m_useModifyStartPt = value;
    emit useModifyStartPtChanged();
}

int CGlobalParaManager::offsetAngle() const { return m_offsetAngle; }
// The angle is kept as given and not wrapped to one turn, so 0 and 360 are different values here
// and moving from one to the other emits the signal.
void CGlobalParaManager::setOffsetAngle(int value)
{
    if (m_offsetAngle == value)
        return;
    m_offsetAngle = value;
    emit offsetAngleChanged();
}
// </generated>
