/*
 * Publishes the machine parameters to the rest of the program through atomic fields and turns them
 * into JSON for saving. syncFromParaManager pulls the set from CGlobalParaManager; toJson rounds
 * six of the doubles and then writes the set under the keys that the manager's fromJson reads.
 * saveSetup ties this together: check the low-pass value, sync, let Preferences store the
 * parameters, then tell the user the outcome. Each field can be read from any thread by itself,
 * but the set is not updated as a unit. The isSave and ctrlEnable flags stay outside both the sync
 * and the JSON.
 */
#include "machineparams/CGlobalParameter.h"

#include "common/KNotice.h"
#include "machineparams/CGlobalParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

// Does not pull anything from the manager. The fields carry their declared initial values until
// the first syncFromParaManager, which the manager's fromJson calls at its end.
CGlobalParameter::CGlobalParameter(QObject *parent)
    : QObject(parent)
{
}

// One shared object for the whole process, owned by the function itself; callers must not delete
// it. Neither this constructor nor the manager's calls the other's instance(), so the two
// singletons can be created in either order.
CGlobalParameter *CGlobalParameter::instance()
{
    // Initialisation is thread-safe in C++, but the first caller's thread becomes the QObject's
    // thread, so that call is best made from the thread meant to own it.
    static CGlobalParameter parameter;
    return &parameter;
}

// One-way copy from the manager to this object, run in two passes. The first stores the values,
// the second signals every copied parameter. A field that really changed is therefore announced
// twice, first by its setter and again in the second pass, so slots must tolerate repeats.
// Anything set directly on this object since the last sync is overwritten by the manager's value.
void CGlobalParameter::syncFromParaManager()
{
    // <generated sync>
    CGlobalParaManager *manager = CGlobalParaManager::instance();
    // Each store is atomic, the sequence is not. A thread reading during the copy can get a new
    // value for one parameter and an old one for the next.
    setHaveEmergencyStop(manager->haveEmergencyStop());
    setNoAllProcess(manager->noAllProcess());
    setBlow(manager->blow());
    setSyncLocatorCut(manager->syncLocatorCut());
    setAutoPullout(manager->autoPullout());
    setNoUseAxisZ(manager->noUseAxisZ());
    setOpticalGrating(manager->opticalGrating());
    setSyncLocatorFailePause(manager->syncLocatorFailePause());
    setUseVacuumTest(manager->useVacuumTest());
    setSafetyDoorCheck(manager->safetyDoorCheck());
    setUseOneMarkLocator(manager->useOneMarkLocator());
    setBeepOnCutFinished(manager->beepOnCutFinished());
    setUseVacuumAdsorb(manager->useVacuumAdsorb());
    setShowMsgOnCutFinished(manager->showMsgOnCutFinished());
    setContainMarkLocTime(manager->containMarkLocTime());
    setCheckDriverAlarm(manager->checkDriverAlarm());
    setNoAutoLocAsRepeatCut(manager->noAutoLocAsRepeatCut());
    setCheckRotate(manager->checkRotate());
    setRecogniseFailPullOut(manager->recogniseFailPullOut());
    // manager->setMajorRcoType() is a plain read despite its name; the write is the outer
    // setSetMajorRcoType.
    setSetMajorRcoType(manager->setMajorRcoType());
    setCheckMarkNumBeforeLoc(manager->checkMarkNumBeforeLoc());
    setCheckMarkLocBeforeCut(manager->checkMarkLocBeforeCut());
    // Brings back the manager's unrounded value. If an earlier toJson had rounded 1.23456 to 1.235
    // here, this sets 1.23456 again and signals the change, until the next toJson rounds it once
    // more.
    setRotate(manager->rotate());
    setMaxPermitScale(manager->maxPermitScale());
    setMarkLocatorMaxOffset(manager->markLocatorMaxOffset());
    setMaxOffsetX(manager->maxOffsetX());
    setMaxOffsetY(manager->maxOffsetY());
    setMarkPointBindMode(manager->markPointBindMode());
    setBootLogin(manager->bootLogin());
    setMixCut(manager->mixCut());
    setUseIndepLayerPara(manager->useIndepLayerPara());
    setUseBlockCutByLayer(manager->useBlockCutByLayer());
    // Copied without a range test. On the save path saveSetup has already checked the manager's
    // value; on the load path it comes straight from the JSON.
    setLowpassFreq(manager->lowpassFreq());
    setCircleTolUm(manager->circleTolUm());
    setLaserLagTimeUs(manager->laserLagTimeUs());
    setUseModifyStartPt(manager->useModifyStartPt());
    setOffsetAngle(manager->offsetAngle());
    // </generated>
    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit haveEmergencyStopChanged();
    // This pass starts only after the last value has been copied, so a slot run directly from here
    // can read several parameters and find them all from the same sync, which the setters' own
    // signals cannot promise.
    emit noAllProcessChanged();
    emit blowChanged();
    emit syncLocatorCutChanged();
    emit autoPulloutChanged();
    emit noUseAxisZChanged();
    emit opticalGratingChanged();
    emit syncLocatorFailePauseChanged();
    emit useVacuumTestChanged();
    emit safetyDoorCheckChanged();
    emit useOneMarkLocatorChanged();
    emit beepOnCutFinishedChanged();
    emit useVacuumAdsorbChanged();
    emit showMsgOnCutFinishedChanged();
    emit containMarkLocTimeChanged();
    emit checkDriverAlarmChanged();
    emit noAutoLocAsRepeatCutChanged();
    emit checkRotateChanged();
    emit recogniseFailPullOutChanged();
    emit setMajorRcoTypeChanged();
    emit checkMarkNumBeforeLocChanged();
    emit checkMarkLocBeforeCutChanged();
    emit rotateChanged();
    emit maxPermitScaleChanged();
    emit markLocatorMaxOffsetChanged();
    emit maxOffsetXChanged();
    emit maxOffsetYChanged();
    emit markPointBindModeChanged();
    emit bootLoginChanged();
    emit mixCutChanged();
    emit useIndepLayerParaChanged();
    emit useBlockCutByLayerChanged();
    emit lowpassFreqChanged();
    emit circleTolUmChanged();
    emit laserLagTimeUsChanged();
    emit useModifyStartPtChanged();
    // The list has to match the copies above. A parameter copied but not listed here would refresh
    // its views only when its value differs, breaking the rule stated before this pass.
    emit offsetAngleChanged();
    // </generated>
}

// Not a pure read: it rounds the stored doubles first and may emit their signals, which is why it
// is not const. It writes what this object holds, so edits made in the manager appear only if
// syncFromParaManager has run before.
QJsonObject CGlobalParameter::toJson()
{
    // Must come before the inserts, so that the file and the values in memory agree after a save.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("haveEmergencyStop"), haveEmergencyStop());
    // QJsonObject keeps its keys sorted, so the order of these inserts has no influence on the
    // output. The key text does matter: it must match fromJson letter for letter, or the value is
    // ignored at the next load.
    object.insert(QStringLiteral("noAllProcess"), noAllProcess());
    object.insert(QStringLiteral("blow"), blow());
    object.insert(QStringLiteral("syncLocatorCut"), syncLocatorCut());
    object.insert(QStringLiteral("autoPullout"), autoPullout());
    object.insert(QStringLiteral("noUseAxisZ"), noUseAxisZ());
    object.insert(QStringLiteral("opticalGrating"), opticalGrating());
    object.insert(QStringLiteral("syncLocatorFailePause"), syncLocatorFailePause());
    object.insert(QStringLiteral("useVacuumTest"), useVacuumTest());
    object.insert(QStringLiteral("safetyDoorCheck"), safetyDoorCheck());
    object.insert(QStringLiteral("useOneMarkLocator"), useOneMarkLocator());
    object.insert(QStringLiteral("beepOnCutFinished"), beepOnCutFinished());
    object.insert(QStringLiteral("useVacuumAdsorb"), useVacuumAdsorb());
    object.insert(QStringLiteral("showMsgOnCutFinished"), showMsgOnCutFinished());
    object.insert(QStringLiteral("containMarkLocTime"), containMarkLocTime());
    object.insert(QStringLiteral("checkDriverAlarm"), checkDriverAlarm());
    object.insert(QStringLiteral("noAutoLocAsRepeatCut"), noAutoLocAsRepeatCut());
    object.insert(QStringLiteral("checkRotate"), checkRotate());
    object.insert(QStringLiteral("recogniseFailPullOut"), recogniseFailPullOut());
    // Calls the getter, whose name begins with "set"; nothing is modified here.
    object.insert(QStringLiteral("setMajorRcoType"), setMajorRcoType());
    object.insert(QStringLiteral("checkMarkNumBeforeLoc"), checkMarkNumBeforeLoc());
    object.insert(QStringLiteral("checkMarkLocBeforeCut"), checkMarkLocBeforeCut());
    object.insert(QStringLiteral("rotate"), rotate());
    object.insert(QStringLiteral("maxPermitScale"), maxPermitScale());
    object.insert(QStringLiteral("markLocatorMaxOffset"), markLocatorMaxOffset());
    object.insert(QStringLiteral("maxOffsetX"), maxOffsetX());
    object.insert(QStringLiteral("maxOffsetY"), maxOffsetY());
    object.insert(QStringLiteral("markPointBindMode"), markPointBindMode());
    object.insert(QStringLiteral("bootLogin"), bootLogin());
    object.insert(QStringLiteral("mixCut"), mixCut());
    object.insert(QStringLiteral("useIndepLayerPara"), useIndepLayerPara());
    object.insert(QStringLiteral("useBlockCutByLayer"), useBlockCutByLayer());
    // The integer parameters are written as they are. roundValues handles only doubles.
    object.insert(QStringLiteral("lowpassFreq"), lowpassFreq());
    object.insert(QStringLiteral("circleTolUm"), circleTolUm());
    object.insert(QStringLiteral("laserLagTimeUs"), laserLagTimeUs());
    object.insert(QStringLiteral("useModifyStartPt"), useModifyStartPt());
    object.insert(QStringLiteral("offsetAngle"), offsetAngle());
    // </generated>
    return object;
}

// Rounds the copies in this object to three decimals, for example 0.12349 to 0.123. It works
// through the setters, so only a value that rounding really alters emits a signal, and a second
// call straight after finds nothing to change. The manager's fields are not written back.
void CGlobalParameter::roundValues()
{
    // <generated roundValues>
    setRotate(ParamAccess::roundedC(rotate(), "%.3f"));
    setMaxPermitScale(ParamAccess::roundedC(maxPermitScale(), "%.3f"));
    setMarkLocatorMaxOffset(ParamAccess::roundedC(markLocatorMaxOffset(), "%.3f"));
    setMaxOffsetX(ParamAccess::roundedC(maxOffsetX(), "%.3f"));
    setMaxOffsetY(ParamAccess::roundedC(maxOffsetY(), "%.3f"));
    // A tolerance below 0.0005 becomes 0.000 at this precision, so smaller settings cannot be told
    // from zero once saved.
    setCircleTolUm(ParamAccess::roundedC(circleTolUm(), "%.3f"));
    // </generated>
}

// Saves the parameters held by the manager. The steps depend on their order: the range check comes
// before the sync, so a refused value is not copied by this call, and the sync comes before the
// write, so the store receives the current edits. Both failure paths warn the user and return
// without the success message.
void CGlobalParameter::saveSetup()
{
    // Read from the manager and not from this object, because the sync has not run yet and the own
    // copy may still be the previous value.
    const int lowpass = CGlobalParaManager::instance()->lowpassFreq();
    // Both ends are allowed: 2 and 20 pass, 1 and 21 are refused. A refusal stops the save of all
    // parameters, not just this one.
    if (lowpass < 2 || lowpass > 20) {
        KNotice::warning(tr("低通频率取值范围为2~20，请重新输入！"));
        emit lowpassFreqChanged(); // the dialog's field shows the stored value again
        return;
    }
    syncFromParaManager();
    // The writer clears isSave after a logged save: decide on the box first,
    // and announce only what really reached the store.
    const bool announce = isSave();
    // A false result does not undo the sync above. The new values are already active in this
    // object and stay so for the running program, although they were not stored.
    if (!Preferences::instance()->saveGlobalParameters()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    // With isSave off the save still takes place, just without the success box. Failures are
    // reported in either case.
    if (announce)
        KNotice::information(tr("保存成功"), 1200);
}

// <generated accessors>
bool CGlobalParameter::haveEmergencyStop() const { return m_haveEmergencyStop.load(); }
void CGlobalParameter::setHaveEmergencyStop(bool value)
{
    // exchange stores the new value and returns the old one in a single atomic step. If two
    // threads set the same new value together, only one of them sees a difference, so the change
    // is signalled once.
    if (m_haveEmergencyStop.exchange(value) == value)
        return;
    // Runs in the thread that called the setter. By the time a queued slot handles it, another
    // write may have happened, so the slot should take the latest value from the getter.
    emit haveEmergencyStopChanged();
}

bool CGlobalParameter::noAllProcess() const { return m_noAllProcess.load(); }
void CGlobalParameter::setNoAllProcess(bool value)
{
    if (m_noAllProcess.exchange(value) == value)
        return;
    emit noAllProcessChanged();
}

bool CGlobalParameter::blow() const { return m_blow.load(); }
void CGlobalParameter::setBlow(bool value)
{
    if (m_blow.exchange(value) == value)
        return;
    emit blowChanged();
}

bool CGlobalParameter::syncLocatorCut() const { return m_syncLocatorCut.load(); }
void CGlobalParameter::setSyncLocatorCut(bool value)
{
    if (m_syncLocatorCut.exchange(value) == value)
        return;
    emit syncLocatorCutChanged();
}

bool CGlobalParameter::autoPullout() const { return m_autoPullout.load(); }
void CGlobalParameter::setAutoPullout(bool value)
{
    if (m_autoPullout.exchange(value) == value)
        return;
    emit autoPulloutChanged();
}

bool CGlobalParameter::noUseAxisZ() const { return m_noUseAxisZ.load(); }
void CGlobalParameter::setNoUseAxisZ(bool value)
{
    if (m_noUseAxisZ.exchange(value) == value)
        return;
    emit noUseAxisZChanged();
}

bool CGlobalParameter::opticalGrating() const { return m_opticalGrating.load(); }
void CGlobalParameter::setOpticalGrating(bool value)
{
    if (m_opticalGrating.exchange(value) == value)
        return;
    emit opticalGratingChanged();
}

bool CGlobalParameter::syncLocatorFailePause() const { return m_syncLocatorFailePause.load(); }
void CGlobalParameter::setSyncLocatorFailePause(bool value)
{
    if (m_syncLocatorFailePause.exchange(value) == value)
        return;
    emit syncLocatorFailePauseChanged();
}

bool CGlobalParameter::useVacuumTest() const { return m_useVacuumTest.load(); }
void CGlobalParameter::setUseVacuumTest(bool value)
{
    if (m_useVacuumTest.exchange(value) == value)
        return;
    emit useVacuumTestChanged();
}

bool CGlobalParameter::safetyDoorCheck() const { return m_safetyDoorCheck.load(); }
// Writing here directly lasts only until the next sync, which restores the manager's flag. A
// lasting change has to be made in CGlobalParaManager.
void CGlobalParameter::setSafetyDoorCheck(bool value)
{
    if (m_safetyDoorCheck.exchange(value) == value)
        return;
    emit safetyDoorCheckChanged();
}

bool CGlobalParameter::useOneMarkLocator() const { return m_useOneMarkLocator.load(); }
void CGlobalParameter::setUseOneMarkLocator(bool value)
{
    if (m_useOneMarkLocator.exchange(value) == value)
        return;
    emit useOneMarkLocatorChanged();
}

bool CGlobalParameter::beepOnCutFinished() const { return m_beepOnCutFinished.load(); }
void CGlobalParameter::setBeepOnCutFinished(bool value)
{
    if (m_beepOnCutFinished.exchange(value) == value)
        return;
    emit beepOnCutFinishedChanged();
}

bool CGlobalParameter::useVacuumAdsorb() const { return m_useVacuumAdsorb.load(); }
void CGlobalParameter::setUseVacuumAdsorb(bool value)
{
    if (m_useVacuumAdsorb.exchange(value) == value)
        return;
    emit useVacuumAdsorbChanged();
}

bool CGlobalParameter::showMsgOnCutFinished() const { return m_showMsgOnCutFinished.load(); }
void CGlobalParameter::setShowMsgOnCutFinished(bool value)
{
    if (m_showMsgOnCutFinished.exchange(value) == value)
        return;
    emit showMsgOnCutFinishedChanged();
}

bool CGlobalParameter::containMarkLocTime() const { return m_containMarkLocTime.load(); }
void CGlobalParameter::setContainMarkLocTime(bool value)
{
    if (m_containMarkLocTime.exchange(value) == value)
        return;
    emit containMarkLocTimeChanged();
}

bool CGlobalParameter::checkDriverAlarm() const { return m_checkDriverAlarm.load(); }
void CGlobalParameter::setCheckDriverAlarm(bool value)
{
    if (m_checkDriverAlarm.exchange(value) == value)
        return;
    emit checkDriverAlarmChanged();
}

bool CGlobalParameter::noAutoLocAsRepeatCut() const { return m_noAutoLocAsRepeatCut.load(); }
void CGlobalParameter::setNoAutoLocAsRepeatCut(bool value)
{
    if (m_noAutoLocAsRepeatCut.exchange(value) == value)
        return;
    emit noAutoLocAsRepeatCutChanged();
}

bool CGlobalParameter::checkRotate() const { return m_checkRotate.load(); }
void CGlobalParameter::setCheckRotate(bool value)
{
    if (m_checkRotate.exchange(value) == value)
        return;
    emit checkRotateChanged();
}

bool CGlobalParameter::recogniseFailPullOut() const { return m_recogniseFailPullOut.load(); }
void CGlobalParameter::setRecogniseFailPullOut(bool value)
{
    if (m_recogniseFailPullOut.exchange(value) == value)
        return;
    emit recogniseFailPullOutChanged();
}

bool CGlobalParameter::setMajorRcoType() const { return m_setMajorRcoType.load(); }
// Setter of the flag read by setMajorRcoType(). Dropping one "set" from the name would clash with
// that getter's naming and mislead callers.
void CGlobalParameter::setSetMajorRcoType(bool value)
{
    if (m_setMajorRcoType.exchange(value) == value)
        return;
    emit setMajorRcoTypeChanged();
}

bool CGlobalParameter::checkMarkNumBeforeLoc() const { return m_checkMarkNumBeforeLoc.load(); }
void CGlobalParameter::setCheckMarkNumBeforeLoc(bool value)
{
    if (m_checkMarkNumBeforeLoc.exchange(value) == value)
        return;
    emit checkMarkNumBeforeLocChanged();
}

bool CGlobalParameter::checkMarkLocBeforeCut() const { return m_checkMarkLocBeforeCut.load(); }
void CGlobalParameter::setCheckMarkLocBeforeCut(bool value)
{
    if (m_checkMarkLocBeforeCut.exchange(value) == value)
        return;
    emit checkMarkLocBeforeCutChanged();
}

double CGlobalParameter::rotate() const { return m_rotate.load(); }
void CGlobalParameter::setRotate(double value)
{
    // Exact comparison of doubles. Since the exchange has stored the value before the test,
    // replacing 0.0 by -0.0 changes the stored sign but emits nothing, as the two compare equal.
    if (m_rotate.exchange(value) == value)
        return;
    emit rotateChanged();
}

double CGlobalParameter::maxPermitScale() const { return m_maxPermitScale.load(); }
void CGlobalParameter::setMaxPermitScale(double value)
{
    if (m_maxPermitScale.exchange(value) == value)
        return;
    emit maxPermitScaleChanged();
}

double CGlobalParameter::markLocatorMaxOffset() const { return m_markLocatorMaxOffset.load(); }
void CGlobalParameter::setMarkLocatorMaxOffset(double value)
{
    if (m_markLocatorMaxOffset.exchange(value) == value)
        return;
    emit markLocatorMaxOffsetChanged();
}

double CGlobalParameter::maxOffsetX() const { return m_maxOffsetX.load(); }
// X and Y are two separate atomics, so a reader that needs a matching pair can catch the new X
// with the old Y while a sync is under way.
void CGlobalParameter::setMaxOffsetX(double value)
{
    if (m_maxOffsetX.exchange(value) == value)
        return;
    emit maxOffsetXChanged();
}

double CGlobalParameter::maxOffsetY() const { return m_maxOffsetY.load(); }
void CGlobalParameter::setMaxOffsetY(double value)
{
    if (m_maxOffsetY.exchange(value) == value)
        return;
    emit maxOffsetYChanged();
}

bool CGlobalParameter::markPointBindMode() const { return m_markPointBindMode.load(); }
void CGlobalParameter::setMarkPointBindMode(bool value)
{
    if (m_markPointBindMode.exchange(value) == value)
        return;
    emit markPointBindModeChanged();
}

bool CGlobalParameter::bootLogin() const { return m_bootLogin.load(); }
void CGlobalParameter::setBootLogin(bool value)
{
    if (m_bootLogin.exchange(value) == value)
        return;
    emit bootLoginChanged();
}

bool CGlobalParameter::mixCut() const { return m_mixCut.load(); }
void CGlobalParameter::setMixCut(bool value)
{
    if (m_mixCut.exchange(value) == value)
        return;
    emit mixCutChanged();
}

bool CGlobalParameter::useIndepLayerPara() const { return m_useIndepLayerPara.load(); }
void CGlobalParameter::setUseIndepLayerPara(bool value)
{
    if (m_useIndepLayerPara.exchange(value) == value)
        return;
    emit useIndepLayerParaChanged();
}

bool CGlobalParameter::useBlockCutByLayer() const { return m_useBlockCutByLayer.load(); }
void CGlobalParameter::setUseBlockCutByLayer(bool value)
{
    if (m_useBlockCutByLayer.exchange(value) == value)
        return;
    emit useBlockCutByLayerChanged();
}

bool CGlobalParameter::useModifyStartPt() const { return m_useModifyStartPt.load(); }
void CGlobalParameter::setUseModifyStartPt(bool value)
{
    if (m_useModifyStartPt.exchange(value) == value)
        return;
    emit useModifyStartPtChanged();
}

int CGlobalParameter::offsetAngle() const { return m_offsetAngle.load(); }
void CGlobalParameter::setOffsetAngle(int value)
{
    if (m_offsetAngle.exchange(value) == value)
        return;
    emit offsetAngleChanged();
}

int CGlobalParameter::lowpassFreq() const { return m_lowpassFreq.load(); }
// Stores any int; the limits are applied in saveSetup, before the sync brings the value here.
void CGlobalParameter::setLowpassFreq(int value)
{
    if (m_lowpassFreq.exchange(value) == value)
        return;
    emit lowpassFreqChanged();
}

double CGlobalParameter::circleTolUm() const { return m_circleTolUm.load(); }
// Also called by roundValues during toJson, so a save can emit this signal even though nobody
// edited the tolerance.
void CGlobalParameter::setCircleTolUm(double value)
{
    if (m_circleTolUm.exchange(value) == value)
        return;
    emit circleTolUmChanged();
}

int CGlobalParameter::laserLagTimeUs() const { return m_laserLagTimeUs.load(); }
void CGlobalParameter::setLaserLagTimeUs(int value)
{
    if (m_laserLagTimeUs.exchange(value) == value)
        return;
    emit laserLagTimeUsChanged();
}

bool CGlobalParameter::isSave() const { return m_isSave.load(); }
// Decides whether saveSetup shows its success box. The sync leaves it alone, so a value set before
// saveSetup is still in place when that method reads it.
void CGlobalParameter::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

bool CGlobalParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
// Kept in memory only: it has no counterpart in the manager's load and no JSON key, so it returns
// to its initial value at each program start.
void CGlobalParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}
// </generated>
