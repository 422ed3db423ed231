/*
 * Holds one set of application settings in memory and moves it to and from a JSON object, with the
 * recent-files list kept apart in a file of its own. Saving and loading mirror each other key by
 * key and go through the public getters and setters, so a load raises the same change signals as
 * any other caller. Plain setters compare, store and then emit; strings and lists go through
 * SettingAccess helpers that receive a mutex with the value, and two of the doubles are atomics.
 * Some settings have accessors but no JSON key, so a save and reload does not bring them back.
 */
#include "settings/KUserSetting.h"

#include "common/WholeFileWrite.h"
#include "settings/DamagedFile.h"

#include <QFile>
#include <QTextCodec>

// Sets no member itself, so starting values come from the class declaration. A key absent from the
// JSON leaves that starting value in force after the first load.
KUserSetting::KUserSetting(QObject *parent)
    : QObject(parent)
{
}

// Gives every caller the same object. The object belongs to this function, so callers must neither
// delete the pointer nor hand it to an owner that would.
KUserSetting *KUserSetting::instance()
{
    // Built on the first call, with the language guaranteeing a single construction even if
    // threads race here. As a QObject it belongs to the thread that makes this first call, which
    // decides where queued slots on it run. It is destroyed during static destruction, so code
    // running later than that must not use it.
    static KUserSetting setting;
    return &setting;
}

// The name is relative, so it is resolved against the process's current directory at each open.
// Reading and writing both call this method; if the working directory changes between a load and a
// save, the two steps touch different files.
QString KUserSetting::recentFilesPath()
{
    // The data folder is the working folder.
    return QStringLiteral("recentFiles.dat");
}

// Builds the object that fromJson understands, and also saves the recent-files list to disk just
// before returning. Calling it therefore has a file-writing side effect, even when the caller
// throws the object away. A new persistent setting needs an insert here and a matching branch in
// fromJson with exactly the same key.
QJsonObject KUserSetting::toJson()
{
    // QJsonObject keeps its keys sorted, so the order of the inserts has no effect on the result.
    // Inserting a key a second time replaces the first value without notice, so each setting needs
    // a key of its own.
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("dockedType"), dockedType());
    // The getter returns a copy of the list, so the array is built from that copy and later edits
    // do not reach it. The X and Y lists are copied one after the other, each with its own mutex,
    // so the pair is not taken in one step.
    object.insert(QStringLiteral("relativeZerosX"), SettingAccess::toJsonArray(relativeZerosX()));
    object.insert(QStringLiteral("relativeZerosY"), SettingAccess::toJsonArray(relativeZerosY()));
    object.insert(QStringLiteral("csType"), csType());
    // The point is stored as a JSON array, not as an object with named coordinates, and fromJson
    // turns it back with jsonPoint. Changing the form on one side only would break reloading.
    object.insert(QStringLiteral("currentRelativeZero"), SettingAccess::toJsonArray(currentRelativeZero()));
    object.insert(QStringLiteral("onlyCutSelected"), onlyCutSelected());
    // Values are read one getter at a time, with nothing holding the settings still in between. A
    // setter that runs on another thread during a save can therefore land between two keys, for
    // example after jumpSpeed has been read but before jumpAcc.
    object.insert(QStringLiteral("jumpSpeed"), jumpSpeed());
    object.insert(QStringLiteral("jumpAcc"), jumpAcc());
    object.insert(QStringLiteral("checkEdgSpeed"), checkEdgSpeed());
    object.insert(QStringLiteral("checkEdgLineAccelerate"), checkEdgLineAccelerate());
    object.insert(QStringLiteral("checkEdgArcAccelerate"), checkEdgArcAccelerate());
    object.insert(QStringLiteral("jogSpeedX"), jogSpeedX());
    object.insert(QStringLiteral("jogAccX"), jogAccX());
    object.insert(QStringLiteral("jogLowFreqX"), jogLowFreqX());
    object.insert(QStringLiteral("jogSpeedY"), jogSpeedY());
    object.insert(QStringLiteral("jogAccY"), jogAccY());
    object.insert(QStringLiteral("jogLowFreqY"), jogLowFreqY());
    object.insert(QStringLiteral("runBorderSpeed"), runBorderSpeed());
    object.insert(QStringLiteral("cutAcc"), cutAcc());
    object.insert(QStringLiteral("cutLowFreq"), cutLowFreq());
    object.insert(QStringLiteral("curseCtrlPrecision"), curseCtrlPrecision());
    // These two are stored next to the X and Y variants above and are separate members, not a sum
    // or a default for them. All of the variants have to be saved to restore the same state.
    object.insert(QStringLiteral("jogAcc"), jogAcc());
    object.insert(QStringLiteral("jogLowFreq"), jogLowFreq());
    object.insert(QStringLiteral("cornerCtrlPrecision"), cornerCtrlPrecision());
    object.insert(QStringLiteral("spotLaserFreq"), spotLaserFreq());
    object.insert(QStringLiteral("spotLaserPower"), spotLaserPower());
    object.insert(QStringLiteral("defaultAirPre"), defaultAirPre());
    object.insert(QStringLiteral("airOnDelay"), airOnDelay());
    object.insert(QStringLiteral("firstPointAirOnDelay"), firstPointAirOnDelay());
    object.insert(QStringLiteral("switchAirDelay"), switchAirDelay());
    object.insert(QStringLiteral("coolPointDelayTime"), coolPointDelayTime());
    object.insert(QStringLiteral("stopGoBackLength"), stopGoBackLength());
    object.insert(QStringLiteral("globleFollowHeight"), globleFollowHeight());
    object.insert(QStringLiteral("followOffDelay"), followOffDelay());
    object.insert(QStringLiteral("isRunTrackFollowOn"), isRunTrackFollowOn());
    object.insert(QStringLiteral("isCutFollowOff"), isCutFollowOff());
    object.insert(QStringLiteral("isFrogNoJump"), isFrogNoJump());
    object.insert(QStringLiteral("frogNoJumpLength"), frogNoJumpLength());
    object.insert(QStringLiteral("frogUpDelay"), frogUpDelay());
    object.insert(QStringLiteral("frogDownDelay"), frogDownDelay());
    object.insert(QStringLiteral("isProtectMachine"), isProtectMachine());
    object.insert(QStringLiteral("isMicroJointFlyCut"), isMicroJointFlyCut());
    object.insert(QStringLiteral("isMicroJointFlyCutInfDis"), isMicroJointFlyCutInfDis());
    object.insert(QStringLiteral("microJointFlyCutDis"), microJointFlyCutDis());
    object.insert(QStringLiteral("jogSpeedZ"), jogSpeedZ());
    // The spelling of this key is part of the saved format, as it is for globleFollowHeight,
    // repeateCutCount, manaulMicroJointLength and the MoterNum keys. Correcting it here would make
    // existing data miss the lookup in fromJson, and the setting would fall back to its starting
    // value without any message.
    object.insert(QStringLiteral("defualtJsEditPath"), defualtJsEditPath());
    object.insert(QStringLiteral("jogSpeedW"), jogSpeedW());
    // Written in the same way as the relative zeros: two parallel arrays of numbers, one for each
    // coordinate. Index i in one array goes with index i in the other only as long as the callers
    // keep the two lists in step.
    object.insert(QStringLiteral("tagPointX"), SettingAccess::toJsonArray(tagPointX()));
    object.insert(QStringLiteral("tagPointY"), SettingAccess::toJsonArray(tagPointY()));
    object.insert(QStringLiteral("tagType"), tagType());
    object.insert(QStringLiteral("retType"), retType());
    object.insert(QStringLiteral("sortByLayer"), sortByLayer());
    object.insert(QStringLiteral("sortNoReverse"), sortNoReverse());
    object.insert(QStringLiteral("autoLocate"), autoLocate());
    object.insert(QStringLiteral("leadInType"), leadInType());
    object.insert(QStringLiteral("leadInAngle"), leadInAngle());
    object.insert(QStringLiteral("leadInLength"), leadInLength());
    object.insert(QStringLiteral("leadInRadius"), leadInRadius());
    object.insert(QStringLiteral("leadInNoLaser"), leadInNoLaser());
    object.insert(QStringLiteral("leadOutType"), leadOutType());
    object.insert(QStringLiteral("leadOutAngle"), leadOutAngle());
    object.insert(QStringLiteral("leadOutLength"), leadOutLength());
    object.insert(QStringLiteral("leadOutRadius"), leadOutRadius());
    object.insert(QStringLiteral("leadOutNoLaser"), leadOutNoLaser());
    object.insert(QStringLiteral("startPointType"), startPointType());
    object.insert(QStringLiteral("startPointRatio"), startPointRatio());
    object.insert(QStringLiteral("leadwireChangePos"), leadwireChangePos());
    object.insert(QStringLiteral("leadwireChangeSize"), leadwireChangeSize());
    // Only the angle is saved. releaseOrReverseTol has accessors but no key, so it returns to its
    // starting value in a new process.
    object.insert(QStringLiteral("releaseOrReverseAngle"), releaseOrReverseAngle());
    object.insert(QStringLiteral("ringCutNoLaser"), ringCutNoLaser());
    object.insert(QStringLiteral("ringCutLength"), ringCutLength());
    object.insert(QStringLiteral("ringCutMaxAngle"), ringCutMaxAngle());
    // A bool, so it is written as true or false and not as a number. The count and the interval
    // that follow are both saved whichever way it stands, so switching over later finds the other
    // value still there.
    object.insert(QStringLiteral("microJointByCountOrInterval"), microJointByCountOrInterval());
    object.insert(QStringLiteral("microJointCount"), microJointCount());
    object.insert(QStringLiteral("microJointInterval"), microJointInterval());
    object.insert(QStringLiteral("microJointLength"), microJointLength());
    object.insert(QStringLiteral("expandOrReduce"), expandOrReduce());
    object.insert(QStringLiteral("compensateType"), compensateType());
    // Both amounts are written regardless of expandOrReduce and compensateType, so the one not in
    // use survives a save.
    object.insert(QStringLiteral("compensateExpand"), compensateExpand());
    object.insert(QStringLiteral("compensateReduce"), compensateReduce());
    object.insert(QStringLiteral("autoDropTiny"), autoDropTiny());
    object.insert(QStringLiteral("tinyTol"), tinyTol());
    object.insert(QStringLiteral("autoJoin"), autoJoin());
    object.insert(QStringLiteral("joinTol"), joinTol());
    object.insert(QStringLiteral("autoDropOverlap"), autoDropOverlap());
    object.insert(QStringLiteral("overlapTol"), overlapTol());
    object.insert(QStringLiteral("autoSplineToPolyline"), autoSplineToPolyline());
    object.insert(QStringLiteral("splineToPolylineTol"), splineToPolylineTol());
    object.insert(QStringLiteral("autoOptimEntitySort"), autoOptimEntitySort());
    object.insert(QStringLiteral("optimIgnoreLayer"), optimIgnoreLayer());
    object.insert(QStringLiteral("usePolylineSmooth"), usePolylineSmooth());
    object.insert(QStringLiteral("useHeightController"), useHeightController());
    // Width and height are saved, while placeOrginPoint, placeAngle and isPlaceInit are not. After
    // a restart the dimensions are therefore back but the position and angle are not.
    object.insert(QStringLiteral("placeWidth"), placeWidth());
    object.insert(QStringLiteral("placeHeight"), placeHeight());
    object.insert(QStringLiteral("findEdgeMarginLeft"), findEdgeMarginLeft());
    object.insert(QStringLiteral("findEdgeMarginBottom"), findEdgeMarginBottom());
    object.insert(QStringLiteral("findEdgeSpeed"), findEdgeSpeed());
    object.insert(QStringLiteral("findEdgeLowSpeed"), findEdgeLowSpeed());
    object.insert(QStringLiteral("findEdgeFollowHeight"), findEdgeFollowHeight());
    object.insert(QStringLiteral("findEdgeMarginCorrectX"), findEdgeMarginCorrectX());
    object.insert(QStringLiteral("findEdgeMarginCorrectY"), findEdgeMarginCorrectY());
    object.insert(QStringLiteral("findEdgeLongsideRatio"), findEdgeLongsideRatio());
    object.insert(QStringLiteral("findEdgeShortsideRatio"), findEdgeShortsideRatio());
    // Written as an integer like the other type codes, although fromJson reads this one with a
    // different converter.
    object.insert(QStringLiteral("manualFindEdgeType"), manualFindEdgeType());
    object.insert(QStringLiteral("cutNumb"), SettingAccess::toJsonArray(cutNumb()));
    object.insert(QStringLiteral("laserOpenDelay"), SettingAccess::toJsonArray(laserOpenDelay()));
    object.insert(QStringLiteral("laserDeviceType"), laserDeviceType());
    object.insert(QStringLiteral("connectType"), connectType());
    object.insert(QStringLiteral("laserDeviceConnectInfo"), laserDeviceConnectInfo());
    object.insert(QStringLiteral("laserGateType"), laserGateType());
    // The configured count is saved, but isRepeateCut and remainRepeateCutCount are left out. A
    // reload restores how many repeats are wanted, not how far a run had got.
    object.insert(QStringLiteral("repeateCutCount"), repeateCutCount());
    object.insert(QStringLiteral("repeateCutInterval"), repeateCutInterval());
    object.insert(QStringLiteral("repeateCutMode"), repeateCutMode());
    object.insert(QStringLiteral("isClearRepeateCounter"), isClearRepeateCounter());
    object.insert(QStringLiteral("isPressOKToRepeatCut"), isPressOKToRepeatCut());
    object.insert(QStringLiteral("frontBackStepLength"), frontBackStepLength());
    object.insert(QStringLiteral("frontBackSpeed"), frontBackSpeed());
    // The neighbouring break point flags, isAllowBreakPointCut, isBreakPointLocating and
    // isBreakPointCutPunch, have no key here, so their state is not carried over to the next run.
    object.insert(QStringLiteral("cutAfterAutoReturned"), cutAfterAutoReturned());
    object.insert(QStringLiteral("softwareLimitation"), softwareLimitation());
    object.insert(QStringLiteral("overCutValue"), overCutValue());
    object.insert(QStringLiteral("manaulMicroJointLength"), manaulMicroJointLength());
    object.insert(QStringLiteral("isMicroJointAvoid"), isMicroJointAvoid());
    object.insert(QStringLiteral("microJointAvoidAngle"), microJointAvoidAngle());
    object.insert(QStringLiteral("microJointAvoidLength"), microJointAvoidLength());
    object.insert(QStringLiteral("autoChangeMicroJointStartPoint"), autoChangeMicroJointStartPoint());
    object.insert(QStringLiteral("selectEntityDashShow"), selectEntityDashShow());
    object.insert(QStringLiteral("pressOutEntityUnChecked"), pressOutEntityUnChecked());
    object.insert(QStringLiteral("isCutCube"), isCutCube());
    // Despite the word type in its name this is a bool, so it must be read back with jsonBool.
    object.insert(QStringLiteral("cubeHalfType"), cubeHalfType());
    object.insert(QStringLiteral("cubeRadius"), cubeRadius());
    object.insert(QStringLiteral("qmlWarning"), qmlWarning());
    object.insert(QStringLiteral("goZeroBackX"), goZeroBackX());
    object.insert(QStringLiteral("goZeroBackY"), goZeroBackY());
    object.insert(QStringLiteral("goZeroBackZ"), goZeroBackZ());
    object.insert(QStringLiteral("enableGlobleFocus"), enableGlobleFocus());
    object.insert(QStringLiteral("cubeSectionAngle"), cubeSectionAngle());
    object.insert(QStringLiteral("cubeSectionRadius"), cubeSectionRadius());
    object.insert(QStringLiteral("cubeCrossAngle"), cubeCrossAngle());
    object.insert(QStringLiteral("cubeCrossRadius1"), cubeCrossRadius1());
    object.insert(QStringLiteral("cubeCrossRadius2"), cubeCrossRadius2());
    object.insert(QStringLiteral("cubeCrossOffset"), cubeCrossOffset());
    object.insert(QStringLiteral("mutiCircle"), mutiCircle());
    object.insert(QStringLiteral("isCoolLeadin"), isCoolLeadin());
    object.insert(QStringLiteral("isCoolAngle"), isCoolAngle());
    object.insert(QStringLiteral("coolAngle"), coolAngle());
    // Each axis is stored as a main number, a slave number and a two-drive flag. The slave number
    // is written even when the flag is false, so turning the flag back on later finds the earlier
    // number.
    object.insert(QStringLiteral("xAxisMainMoterNum"), xAxisMainMoterNum());
    object.insert(QStringLiteral("xAxisSlaveMoterNum"), xAxisSlaveMoterNum());
    object.insert(QStringLiteral("xAxisIsTwoDrive"), xAxisIsTwoDrive());
    object.insert(QStringLiteral("yAxisMainMoterNum"), yAxisMainMoterNum());
    object.insert(QStringLiteral("yAxisSlaveMoterNum"), yAxisSlaveMoterNum());
    object.insert(QStringLiteral("yAxisIsTwoDrive"), yAxisIsTwoDrive());
    object.insert(QStringLiteral("zAxisMainMoterNum"), zAxisMainMoterNum());
    object.insert(QStringLiteral("zAxisSlaveMoterNum"), zAxisSlaveMoterNum());
    object.insert(QStringLiteral("zAxisIsTwoDrive"), zAxisIsTwoDrive());
    object.insert(QStringLiteral("wAxisMainMoterNum"), wAxisMainMoterNum());
    object.insert(QStringLiteral("wAxisSlaveMoterNum"), wAxisSlaveMoterNum());
    object.insert(QStringLiteral("wAxisIsTwoDrive"), wAxisIsTwoDrive());
    // The underscore belongs to the key, as it does for isJogStep_Checked and isJogFast_Checked.
    // The lookup in fromJson is an exact, case-sensitive match.
    object.insert(QStringLiteral("isCHC_Checked"), isCHC_Checked());
    object.insert(QStringLiteral("stepValue"), stepValue());
    object.insert(QStringLiteral("isJogStep_Checked"), isJogStep_Checked());
    object.insert(QStringLiteral("commonValue"), commonValue());
    object.insert(QStringLiteral("fastValue"), fastValue());
    object.insert(QStringLiteral("isJogFast_Checked"), isJogFast_Checked());
    // </generated>
    writeRecentFiles();
    // By this point the recent-files list has been handed to the file writer. It does not appear
    // in the returned object, so a copy of the JSON alone does not carry the recent names.
    return object;
}

// Applies the keys that are present and leaves every other setting as it was, so an older or
// partial object is accepted and an empty one changes no JSON-backed setting. Each setter emits on
// its own as the load goes along. A slot that reacts to an early key, such as dockedType, still
// sees the old values of the later ones. The recent-files list is read last, whatever the object
// holds.
void KUserSetting::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("dockedType")))
        setDockedType(SettingAccess::jsonInt(object.value(QStringLiteral("dockedType"))));
    // The contains test matters: without it value() would return an undefined QJsonValue for a
    // missing key, and whatever the converter makes of that would overwrite the current setting.
    if (object.contains(QStringLiteral("relativeZerosX")))
        SettingAccess::readElements(object.value(QStringLiteral("relativeZerosX")), [this](int i, const QJsonValue &e) {
            // Goes through the single-element setter instead of replacing the whole list, so the
            // change signal is raised once for each accepted element: three accepted numbers give
            // three signals. The result is passed back so that readElements learns whether the
            // element was taken.
            return relativeZerosXSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("relativeZerosY")))
        SettingAccess::readElements(object.value(QStringLiteral("relativeZerosY")), [this](int i, const QJsonValue &e) {
            // The Y list is filled only after the X list is done. A slot on relativeZerosXChanged
            // that also reads the Y list during a load gets the earlier Y values.
            return relativeZerosYSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("csType")))
        setCsType(SettingAccess::jsonInt(object.value(QStringLiteral("csType"))));
    // The counterpart of the array form written by toJson. The whole point is set in one call, so
    // listeners get a single signal and never a new x with an old y.
    if (object.contains(QStringLiteral("currentRelativeZero")))
        setCurrentRelativeZero(SettingAccess::jsonPoint(object.value(QStringLiteral("currentRelativeZero"))));
    if (object.contains(QStringLiteral("onlyCutSelected")))
        setOnlyCutSelected(SettingAccess::jsonBool(object.value(QStringLiteral("onlyCutSelected"))));
    // Numbers go to the setter exactly as converted; neither this method nor the setter checks a
    // range. A load that brings the value already held raises no signal, because the setter
    // compares first.
    if (object.contains(QStringLiteral("jumpSpeed")))
        setJumpSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("jumpSpeed"))));
    if (object.contains(QStringLiteral("jumpAcc")))
        setJumpAcc(SettingAccess::jsonDouble(object.value(QStringLiteral("jumpAcc"))));
    if (object.contains(QStringLiteral("checkEdgSpeed")))
        setCheckEdgSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("checkEdgSpeed"))));
    if (object.contains(QStringLiteral("checkEdgLineAccelerate")))
        setCheckEdgLineAccelerate(SettingAccess::jsonDouble(object.value(QStringLiteral("checkEdgLineAccelerate"))));
    if (object.contains(QStringLiteral("checkEdgArcAccelerate")))
        setCheckEdgArcAccelerate(SettingAccess::jsonDouble(object.value(QStringLiteral("checkEdgArcAccelerate"))));
    if (object.contains(QStringLiteral("jogSpeedX")))
        setJogSpeedX(SettingAccess::jsonDouble(object.value(QStringLiteral("jogSpeedX"))));
    // Acceleration and low-frequency values are applied after the speed of the same axis. A slot
    // that reads the whole group on the first signal sees a mixture of new and old until the last
    // of them has been set.
    if (object.contains(QStringLiteral("jogAccX")))
        setJogAccX(SettingAccess::jsonDouble(object.value(QStringLiteral("jogAccX"))));
    if (object.contains(QStringLiteral("jogLowFreqX")))
        setJogLowFreqX(SettingAccess::jsonDouble(object.value(QStringLiteral("jogLowFreqX"))));
    if (object.contains(QStringLiteral("jogSpeedY")))
        setJogSpeedY(SettingAccess::jsonDouble(object.value(QStringLiteral("jogSpeedY"))));
    if (object.contains(QStringLiteral("jogAccY")))
        setJogAccY(SettingAccess::jsonDouble(object.value(QStringLiteral("jogAccY"))));
    if (object.contains(QStringLiteral("jogLowFreqY")))
        setJogLowFreqY(SettingAccess::jsonDouble(object.value(QStringLiteral("jogLowFreqY"))));
    if (object.contains(QStringLiteral("runBorderSpeed")))
        setRunBorderSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("runBorderSpeed"))));
    if (object.contains(QStringLiteral("cutAcc")))
        setCutAcc(SettingAccess::jsonDouble(object.value(QStringLiteral("cutAcc"))));
    if (object.contains(QStringLiteral("cutLowFreq")))
        setCutLowFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("cutLowFreq"))));
    if (object.contains(QStringLiteral("curseCtrlPrecision")))
        setCurseCtrlPrecision(SettingAccess::jsonDouble(object.value(QStringLiteral("curseCtrlPrecision"))));
    // Read independently of the X and Y variants. If only this key is present, jogAccX and jogAccY
    // keep what they had; nothing is copied across.
    if (object.contains(QStringLiteral("jogAcc")))
        setJogAcc(SettingAccess::jsonDouble(object.value(QStringLiteral("jogAcc"))));
    if (object.contains(QStringLiteral("jogLowFreq")))
        setJogLowFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("jogLowFreq"))));
    if (object.contains(QStringLiteral("cornerCtrlPrecision")))
        setCornerCtrlPrecision(SettingAccess::jsonDouble(object.value(QStringLiteral("cornerCtrlPrecision"))));
    if (object.contains(QStringLiteral("spotLaserFreq")))
        setSpotLaserFreq(SettingAccess::jsonDouble(object.value(QStringLiteral("spotLaserFreq"))));
    if (object.contains(QStringLiteral("spotLaserPower")))
        setSpotLaserPower(SettingAccess::jsonDouble(object.value(QStringLiteral("spotLaserPower"))));
    if (object.contains(QStringLiteral("defaultAirPre")))
        setDefaultAirPre(SettingAccess::jsonDouble(object.value(QStringLiteral("defaultAirPre"))));
    if (object.contains(QStringLiteral("airOnDelay")))
        setAirOnDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("airOnDelay"))));
    if (object.contains(QStringLiteral("firstPointAirOnDelay")))
        setFirstPointAirOnDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("firstPointAirOnDelay"))));
    if (object.contains(QStringLiteral("switchAirDelay")))
        setSwitchAirDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("switchAirDelay"))));
    if (object.contains(QStringLiteral("coolPointDelayTime")))
        setCoolPointDelayTime(SettingAccess::jsonDouble(object.value(QStringLiteral("coolPointDelayTime"))));
    if (object.contains(QStringLiteral("stopGoBackLength")))
        setStopGoBackLength(SettingAccess::jsonDouble(object.value(QStringLiteral("stopGoBackLength"))));
    // The key must keep this spelling to match what toJson writes.
    if (object.contains(QStringLiteral("globleFollowHeight")))
        setGlobleFollowHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("globleFollowHeight"))));
    if (object.contains(QStringLiteral("followOffDelay")))
        setFollowOffDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("followOffDelay"))));
    if (object.contains(QStringLiteral("isRunTrackFollowOn")))
        setIsRunTrackFollowOn(SettingAccess::jsonBool(object.value(QStringLiteral("isRunTrackFollowOn"))));
    if (object.contains(QStringLiteral("isCutFollowOff")))
        setIsCutFollowOff(SettingAccess::jsonBool(object.value(QStringLiteral("isCutFollowOff"))));
    if (object.contains(QStringLiteral("isFrogNoJump")))
        setIsFrogNoJump(SettingAccess::jsonBool(object.value(QStringLiteral("isFrogNoJump"))));
    if (object.contains(QStringLiteral("frogNoJumpLength")))
        setFrogNoJumpLength(SettingAccess::jsonDouble(object.value(QStringLiteral("frogNoJumpLength"))));
    if (object.contains(QStringLiteral("frogUpDelay")))
        setFrogUpDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("frogUpDelay"))));
    if (object.contains(QStringLiteral("frogDownDelay")))
        setFrogDownDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("frogDownDelay"))));
    if (object.contains(QStringLiteral("isProtectMachine")))
        setIsProtectMachine(SettingAccess::jsonBool(object.value(QStringLiteral("isProtectMachine"))));
    if (object.contains(QStringLiteral("isMicroJointFlyCut")))
        setIsMicroJointFlyCut(SettingAccess::jsonBool(object.value(QStringLiteral("isMicroJointFlyCut"))));
    // The flag and the distance in the next step are separate keys, so one can be present without
    // the other. The distance is then kept as it was.
    if (object.contains(QStringLiteral("isMicroJointFlyCutInfDis")))
        setIsMicroJointFlyCutInfDis(SettingAccess::jsonBool(object.value(QStringLiteral("isMicroJointFlyCutInfDis"))));
    if (object.contains(QStringLiteral("microJointFlyCutDis")))
        setMicroJointFlyCutDis(SettingAccess::jsonDouble(object.value(QStringLiteral("microJointFlyCutDis"))));
    if (object.contains(QStringLiteral("jogSpeedZ")))
        setJogSpeedZ(SettingAccess::jsonDouble(object.value(QStringLiteral("jogSpeedZ"))));
    // jsonString converts the value before the setter stores it under its mutex. The setter emits
    // only if the stored text is reported as changed.
    if (object.contains(QStringLiteral("defualtJsEditPath")))
        setDefualtJsEditPath(SettingAccess::jsonString(object.value(QStringLiteral("defualtJsEditPath"))));
    if (object.contains(QStringLiteral("jogSpeedW")))
        setJogSpeedW(SettingAccess::jsonDouble(object.value(QStringLiteral("jogSpeedW"))));
    // The same element-by-element path as for the relative zeros, so a listener on
    // tagPointXChanged should be cheap enough to run once for each number in the array.
    if (object.contains(QStringLiteral("tagPointX")))
        SettingAccess::readElements(object.value(QStringLiteral("tagPointX")), [this](int i, const QJsonValue &e) {
            return tagPointXSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("tagPointY")))
        SettingAccess::readElements(object.value(QStringLiteral("tagPointY")), [this](int i, const QJsonValue &e) {
            // Each call returns before the next element is handled, so slots connected directly
            // run between elements and can see a partly updated list.
            return tagPointYSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("tagType")))
        setTagType(SettingAccess::jsonInt(object.value(QStringLiteral("tagType"))));
    if (object.contains(QStringLiteral("retType")))
        setRetType(SettingAccess::jsonInt(object.value(QStringLiteral("retType"))));
    if (object.contains(QStringLiteral("sortByLayer")))
        setSortByLayer(SettingAccess::jsonBool(object.value(QStringLiteral("sortByLayer"))));
    if (object.contains(QStringLiteral("sortNoReverse")))
        setSortNoReverse(SettingAccess::jsonBool(object.value(QStringLiteral("sortNoReverse"))));
    if (object.contains(QStringLiteral("autoLocate")))
        setAutoLocate(SettingAccess::jsonBool(object.value(QStringLiteral("autoLocate"))));
    if (object.contains(QStringLiteral("leadInType")))
        setLeadInType(SettingAccess::jsonInt(object.value(QStringLiteral("leadInType"))));
    if (object.contains(QStringLiteral("leadInAngle")))
        setLeadInAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("leadInAngle"))));
    if (object.contains(QStringLiteral("leadInLength")))
        setLeadInLength(SettingAccess::jsonDouble(object.value(QStringLiteral("leadInLength"))));
    if (object.contains(QStringLiteral("leadInRadius")))
        setLeadInRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("leadInRadius"))));
    if (object.contains(QStringLiteral("leadInNoLaser")))
        setLeadInNoLaser(SettingAccess::jsonBool(object.value(QStringLiteral("leadInNoLaser"))));
    if (object.contains(QStringLiteral("leadOutType")))
        setLeadOutType(SettingAccess::jsonInt(object.value(QStringLiteral("leadOutType"))));
    if (object.contains(QStringLiteral("leadOutAngle")))
        setLeadOutAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("leadOutAngle"))));
    if (object.contains(QStringLiteral("leadOutLength")))
        setLeadOutLength(SettingAccess::jsonDouble(object.value(QStringLiteral("leadOutLength"))));
    if (object.contains(QStringLiteral("leadOutRadius")))
        setLeadOutRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("leadOutRadius"))));
    if (object.contains(QStringLiteral("leadOutNoLaser")))
        setLeadOutNoLaser(SettingAccess::jsonBool(object.value(QStringLiteral("leadOutNoLaser"))));
    if (object.contains(QStringLiteral("startPointType")))
        setStartPointType(SettingAccess::jsonInt(object.value(QStringLiteral("startPointType"))));
    if (object.contains(QStringLiteral("startPointRatio")))
        setStartPointRatio(SettingAccess::jsonDouble(object.value(QStringLiteral("startPointRatio"))));
    if (object.contains(QStringLiteral("leadwireChangePos")))
        setLeadwireChangePos(SettingAccess::jsonBool(object.value(QStringLiteral("leadwireChangePos"))));
    if (object.contains(QStringLiteral("leadwireChangeSize")))
        setLeadwireChangeSize(SettingAccess::jsonBool(object.value(QStringLiteral("leadwireChangeSize"))));
    // There is no branch for releaseOrReverseTol, in line with toJson. A key of that name in the
    // object would simply be ignored, as any unknown key is.
    if (object.contains(QStringLiteral("releaseOrReverseAngle")))
        setReleaseOrReverseAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("releaseOrReverseAngle"))));
    if (object.contains(QStringLiteral("ringCutNoLaser")))
        setRingCutNoLaser(SettingAccess::jsonBool(object.value(QStringLiteral("ringCutNoLaser"))));
    if (object.contains(QStringLiteral("ringCutLength")))
        setRingCutLength(SettingAccess::jsonDouble(object.value(QStringLiteral("ringCutLength"))));
    if (object.contains(QStringLiteral("ringCutMaxAngle")))
        setRingCutMaxAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("ringCutMaxAngle"))));
    // Read as a bool, matching the type of the member. It is applied before the count and the
    // interval, so a slot that recalculates on this signal still works with the previous two
    // numbers.
    if (object.contains(QStringLiteral("microJointByCountOrInterval")))
        setMicroJointByCountOrInterval(SettingAccess::jsonBool(object.value(QStringLiteral("microJointByCountOrInterval"))));
    if (object.contains(QStringLiteral("microJointCount")))
        setMicroJointCount(SettingAccess::jsonInt(object.value(QStringLiteral("microJointCount"))));
    if (object.contains(QStringLiteral("microJointInterval")))
        setMicroJointInterval(SettingAccess::jsonDouble(object.value(QStringLiteral("microJointInterval"))));
    if (object.contains(QStringLiteral("microJointLength")))
        setMicroJointLength(SettingAccess::jsonDouble(object.value(QStringLiteral("microJointLength"))));
    if (object.contains(QStringLiteral("expandOrReduce")))
        setExpandOrReduce(SettingAccess::jsonBool(object.value(QStringLiteral("expandOrReduce"))));
    // The type code is stored as it comes. No list of permitted values is applied here, so code
    // that switches on it needs a branch for values it does not know.
    if (object.contains(QStringLiteral("compensateType")))
        setCompensateType(SettingAccess::jsonInt(object.value(QStringLiteral("compensateType"))));
    if (object.contains(QStringLiteral("compensateExpand")))
        setCompensateExpand(SettingAccess::jsonDouble(object.value(QStringLiteral("compensateExpand"))));
    if (object.contains(QStringLiteral("compensateReduce")))
        setCompensateReduce(SettingAccess::jsonDouble(object.value(QStringLiteral("compensateReduce"))));
    if (object.contains(QStringLiteral("autoDropTiny")))
        setAutoDropTiny(SettingAccess::jsonBool(object.value(QStringLiteral("autoDropTiny"))));
    if (object.contains(QStringLiteral("tinyTol")))
        setTinyTol(SettingAccess::jsonDouble(object.value(QStringLiteral("tinyTol"))));
    if (object.contains(QStringLiteral("autoJoin")))
        setAutoJoin(SettingAccess::jsonBool(object.value(QStringLiteral("autoJoin"))));
    if (object.contains(QStringLiteral("joinTol")))
        setJoinTol(SettingAccess::jsonDouble(object.value(QStringLiteral("joinTol"))));
    if (object.contains(QStringLiteral("autoDropOverlap")))
        setAutoDropOverlap(SettingAccess::jsonBool(object.value(QStringLiteral("autoDropOverlap"))));
    if (object.contains(QStringLiteral("overlapTol")))
        setOverlapTol(SettingAccess::jsonDouble(object.value(QStringLiteral("overlapTol"))));
    if (object.contains(QStringLiteral("autoSplineToPolyline")))
        setAutoSplineToPolyline(SettingAccess::jsonBool(object.value(QStringLiteral("autoSplineToPolyline"))));
    // Ends in the setter of an atomic member, so another thread reading the tolerance during a
    // load gets either the old or the new number, never half of each.
    if (object.contains(QStringLiteral("splineToPolylineTol")))
        setSplineToPolylineTol(SettingAccess::jsonDouble(object.value(QStringLiteral("splineToPolylineTol"))));
    if (object.contains(QStringLiteral("autoOptimEntitySort")))
        setAutoOptimEntitySort(SettingAccess::jsonBool(object.value(QStringLiteral("autoOptimEntitySort"))));
    if (object.contains(QStringLiteral("optimIgnoreLayer")))
        setOptimIgnoreLayer(SettingAccess::jsonBool(object.value(QStringLiteral("optimIgnoreLayer"))));
    if (object.contains(QStringLiteral("usePolylineSmooth")))
        setUsePolylineSmooth(SettingAccess::jsonBool(object.value(QStringLiteral("usePolylineSmooth"))));
    if (object.contains(QStringLiteral("useHeightController")))
        setUseHeightController(SettingAccess::jsonBool(object.value(QStringLiteral("useHeightController"))));
    if (object.contains(QStringLiteral("placeWidth")))
        setPlaceWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("placeWidth"))));
    if (object.contains(QStringLiteral("placeHeight")))
        setPlaceHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("placeHeight"))));
    if (object.contains(QStringLiteral("findEdgeMarginLeft")))
        setFindEdgeMarginLeft(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeMarginLeft"))));
    if (object.contains(QStringLiteral("findEdgeMarginBottom")))
        setFindEdgeMarginBottom(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeMarginBottom"))));
    if (object.contains(QStringLiteral("findEdgeSpeed")))
        setFindEdgeSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeSpeed"))));
    if (object.contains(QStringLiteral("findEdgeLowSpeed")))
        setFindEdgeLowSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeLowSpeed"))));
    if (object.contains(QStringLiteral("findEdgeFollowHeight")))
        setFindEdgeFollowHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeFollowHeight"))));
    if (object.contains(QStringLiteral("findEdgeMarginCorrectX")))
        setFindEdgeMarginCorrectX(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeMarginCorrectX"))));
    if (object.contains(QStringLiteral("findEdgeMarginCorrectY")))
        setFindEdgeMarginCorrectY(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeMarginCorrectY"))));
    if (object.contains(QStringLiteral("findEdgeLongsideRatio")))
        setFindEdgeLongsideRatio(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeLongsideRatio"))));
    if (object.contains(QStringLiteral("findEdgeShortsideRatio")))
        setFindEdgeShortsideRatio(SettingAccess::jsonDouble(object.value(QStringLiteral("findEdgeShortsideRatio"))));
    // The one integer setting here that is read with jsonTruncatedInt and not with jsonInt. Keep
    // the difference when adding or regrouping keys, since the two converters are separate
    // functions and need not treat a fractional number alike.
    if (object.contains(QStringLiteral("manualFindEdgeType")))
        setManualFindEdgeType(SettingAccess::jsonTruncatedInt(object.value(QStringLiteral("manualFindEdgeType"))));
    // Elements are doubles even though the name suggests a count, so they are converted with
    // jsonDouble as in the other lists.
    if (object.contains(QStringLiteral("cutNumb")))
        SettingAccess::readElements(object.value(QStringLiteral("cutNumb")), [this](int i, const QJsonValue &e) {
            return cutNumbSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserOpenDelay")))
        SettingAccess::readElements(object.value(QStringLiteral("laserOpenDelay")), [this](int i, const QJsonValue &e) {
            return laserOpenDelaySetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("laserDeviceType")))
        setLaserDeviceType(SettingAccess::jsonInt(object.value(QStringLiteral("laserDeviceType"))));
    if (object.contains(QStringLiteral("connectType")))
        setConnectType(SettingAccess::jsonInt(object.value(QStringLiteral("connectType"))));
    if (object.contains(QStringLiteral("laserDeviceConnectInfo")))
        setLaserDeviceConnectInfo(SettingAccess::jsonString(object.value(QStringLiteral("laserDeviceConnectInfo"))));
    if (object.contains(QStringLiteral("laserGateType")))
        setLaserGateType(SettingAccess::jsonInt(object.value(QStringLiteral("laserGateType"))));
    // Sets the configured number of repeats only. remainRepeateCutCount is not adjusted to it, so
    // code that needs the two in step has to do that itself, for instance on
    // repeateCutCountChanged.
    if (object.contains(QStringLiteral("repeateCutCount")))
        setRepeateCutCount(SettingAccess::jsonInt(object.value(QStringLiteral("repeateCutCount"))));
    if (object.contains(QStringLiteral("repeateCutInterval")))
        setRepeateCutInterval(SettingAccess::jsonDouble(object.value(QStringLiteral("repeateCutInterval"))));
    if (object.contains(QStringLiteral("repeateCutMode")))
        setRepeateCutMode(SettingAccess::jsonInt(object.value(QStringLiteral("repeateCutMode"))));
    if (object.contains(QStringLiteral("isClearRepeateCounter")))
        setIsClearRepeateCounter(SettingAccess::jsonBool(object.value(QStringLiteral("isClearRepeateCounter"))));
    if (object.contains(QStringLiteral("isPressOKToRepeatCut")))
        setIsPressOKToRepeatCut(SettingAccess::jsonBool(object.value(QStringLiteral("isPressOKToRepeatCut"))));
    if (object.contains(QStringLiteral("frontBackStepLength")))
        setFrontBackStepLength(SettingAccess::jsonDouble(object.value(QStringLiteral("frontBackStepLength"))));
    if (object.contains(QStringLiteral("frontBackSpeed")))
        setFrontBackSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("frontBackSpeed"))));
    if (object.contains(QStringLiteral("cutAfterAutoReturned")))
        setCutAfterAutoReturned(SettingAccess::jsonBool(object.value(QStringLiteral("cutAfterAutoReturned"))));
    if (object.contains(QStringLiteral("softwareLimitation")))
        setSoftwareLimitation(SettingAccess::jsonBool(object.value(QStringLiteral("softwareLimitation"))));
    if (object.contains(QStringLiteral("overCutValue")))
        setOverCutValue(SettingAccess::jsonDouble(object.value(QStringLiteral("overCutValue"))));
    if (object.contains(QStringLiteral("manaulMicroJointLength")))
        setManaulMicroJointLength(SettingAccess::jsonDouble(object.value(QStringLiteral("manaulMicroJointLength"))));
    if (object.contains(QStringLiteral("isMicroJointAvoid")))
        setIsMicroJointAvoid(SettingAccess::jsonBool(object.value(QStringLiteral("isMicroJointAvoid"))));
    if (object.contains(QStringLiteral("microJointAvoidAngle")))
        setMicroJointAvoidAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("microJointAvoidAngle"))));
    if (object.contains(QStringLiteral("microJointAvoidLength")))
        setMicroJointAvoidLength(SettingAccess::jsonDouble(object.value(QStringLiteral("microJointAvoidLength"))));
    if (object.contains(QStringLiteral("autoChangeMicroJointStartPoint")))
        setAutoChangeMicroJointStartPoint(SettingAccess::jsonBool(object.value(QStringLiteral("autoChangeMicroJointStartPoint"))));
    if (object.contains(QStringLiteral("selectEntityDashShow")))
        setSelectEntityDashShow(SettingAccess::jsonBool(object.value(QStringLiteral("selectEntityDashShow"))));
    if (object.contains(QStringLiteral("pressOutEntityUnChecked")))
        setPressOutEntityUnChecked(SettingAccess::jsonBool(object.value(QStringLiteral("pressOutEntityUnChecked"))));
    if (object.contains(QStringLiteral("isCutCube")))
        setIsCutCube(SettingAccess::jsonBool(object.value(QStringLiteral("isCutCube"))));
    // Has to stay jsonBool, because the setter takes a bool; an integer code passed to it would
    // collapse to true for anything other than zero.
    if (object.contains(QStringLiteral("cubeHalfType")))
        setCubeHalfType(SettingAccess::jsonBool(object.value(QStringLiteral("cubeHalfType"))));
    if (object.contains(QStringLiteral("cubeRadius")))
        setCubeRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeRadius"))));
    if (object.contains(QStringLiteral("qmlWarning")))
        setQmlWarning(SettingAccess::jsonBool(object.value(QStringLiteral("qmlWarning"))));
    if (object.contains(QStringLiteral("goZeroBackX")))
        setGoZeroBackX(SettingAccess::jsonDouble(object.value(QStringLiteral("goZeroBackX"))));
    if (object.contains(QStringLiteral("goZeroBackY")))
        setGoZeroBackY(SettingAccess::jsonDouble(object.value(QStringLiteral("goZeroBackY"))));
    if (object.contains(QStringLiteral("goZeroBackZ")))
        setGoZeroBackZ(SettingAccess::jsonDouble(object.value(QStringLiteral("goZeroBackZ"))));
    if (object.contains(QStringLiteral("enableGlobleFocus")))
        setEnableGlobleFocus(SettingAccess::jsonBool(object.value(QStringLiteral("enableGlobleFocus"))));
    if (object.contains(QStringLiteral("cubeSectionAngle")))
        setCubeSectionAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeSectionAngle"))));
    if (object.contains(QStringLiteral("cubeSectionRadius")))
        setCubeSectionRadius(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeSectionRadius"))));
    if (object.contains(QStringLiteral("cubeCrossAngle")))
        setCubeCrossAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeCrossAngle"))));
    if (object.contains(QStringLiteral("cubeCrossRadius1")))
        setCubeCrossRadius1(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeCrossRadius1"))));
    if (object.contains(QStringLiteral("cubeCrossRadius2")))
        setCubeCrossRadius2(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeCrossRadius2"))));
    if (object.contains(QStringLiteral("cubeCrossOffset")))
        setCubeCrossOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("cubeCrossOffset"))));
    if (object.contains(QStringLiteral("mutiCircle")))
        setMutiCircle(SettingAccess::jsonInt(object.value(QStringLiteral("mutiCircle"))));
    if (object.contains(QStringLiteral("isCoolLeadin")))
        setIsCoolLeadin(SettingAccess::jsonBool(object.value(QStringLiteral("isCoolLeadin"))));
    if (object.contains(QStringLiteral("isCoolAngle")))
        setIsCoolAngle(SettingAccess::jsonBool(object.value(QStringLiteral("isCoolAngle"))));
    if (object.contains(QStringLiteral("coolAngle")))
        setCoolAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("coolAngle"))));
    // The motor numbers of each axis are applied separately, with a signal after each change.
    // While a load swaps two axes, a listener can briefly see the same number on both.
    if (object.contains(QStringLiteral("xAxisMainMoterNum")))
        setXAxisMainMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("xAxisMainMoterNum"))));
    if (object.contains(QStringLiteral("xAxisSlaveMoterNum")))
        setXAxisSlaveMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("xAxisSlaveMoterNum"))));
    if (object.contains(QStringLiteral("xAxisIsTwoDrive")))
        setXAxisIsTwoDrive(SettingAccess::jsonBool(object.value(QStringLiteral("xAxisIsTwoDrive"))));
    if (object.contains(QStringLiteral("yAxisMainMoterNum")))
        setYAxisMainMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("yAxisMainMoterNum"))));
    if (object.contains(QStringLiteral("yAxisSlaveMoterNum")))
        setYAxisSlaveMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("yAxisSlaveMoterNum"))));
    if (object.contains(QStringLiteral("yAxisIsTwoDrive")))
        setYAxisIsTwoDrive(SettingAccess::jsonBool(object.value(QStringLiteral("yAxisIsTwoDrive"))));
    if (object.contains(QStringLiteral("zAxisMainMoterNum")))
        setZAxisMainMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("zAxisMainMoterNum"))));
    if (object.contains(QStringLiteral("zAxisSlaveMoterNum")))
        setZAxisSlaveMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("zAxisSlaveMoterNum"))));
    if (object.contains(QStringLiteral("zAxisIsTwoDrive")))
        setZAxisIsTwoDrive(SettingAccess::jsonBool(object.value(QStringLiteral("zAxisIsTwoDrive"))));
    if (object.contains(QStringLiteral("wAxisMainMoterNum")))
        setWAxisMainMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("wAxisMainMoterNum"))));
    if (object.contains(QStringLiteral("wAxisSlaveMoterNum")))
        setWAxisSlaveMoterNum(SettingAccess::jsonInt(object.value(QStringLiteral("wAxisSlaveMoterNum"))));
    if (object.contains(QStringLiteral("wAxisIsTwoDrive")))
        setWAxisIsTwoDrive(SettingAccess::jsonBool(object.value(QStringLiteral("wAxisIsTwoDrive"))));
    if (object.contains(QStringLiteral("isCHC_Checked")))
        setIsCHC_Checked(SettingAccess::jsonBool(object.value(QStringLiteral("isCHC_Checked"))));
    if (object.contains(QStringLiteral("stepValue")))
        setStepValue(SettingAccess::jsonDouble(object.value(QStringLiteral("stepValue"))));
    if (object.contains(QStringLiteral("isJogStep_Checked")))
        setIsJogStep_Checked(SettingAccess::jsonBool(object.value(QStringLiteral("isJogStep_Checked"))));
    if (object.contains(QStringLiteral("commonValue")))
        setCommonValue(SettingAccess::jsonDouble(object.value(QStringLiteral("commonValue"))));
    if (object.contains(QStringLiteral("fastValue")))
        setFastValue(SettingAccess::jsonDouble(object.value(QStringLiteral("fastValue"))));
    // The last JSON key to be applied. After it the recent-files list is loaded from its own file,
    // so recentFileChanged, if raised, comes after the signals of the other settings.
    if (object.contains(QStringLiteral("isJogFast_Checked")))
        setIsJogFast_Checked(SettingAccess::jsonBool(object.value(QStringLiteral("isJogFast_Checked"))));
    // </generated>
    readRecentFiles();
}

// Loads the list in stages: open, decode strictly, check the characters, split. A file that fails
// a stage is passed to DamagedFile::setAside with a reason, and the list in memory stays as it
// was. Only a file that passes replaces the list.
void KUserSetting::readRecentFiles()
{
    // Taken once, so that the open, the presence test and the setting aside all speak of the same
    // file.
    const QString path = recentFilesPath();
    QFile file(path);
    // Opened without the Text flag, so bytes arrive untranslated. On Windows a carriage return
    // would otherwise be dropped before the control-character test could see it.
    if (!file.open(QIODevice::ReadOnly)) {
        // Separates two reasons for a failed open. If no file is there, which is normal before the
        // first save, the method ends quietly. If the file is there but cannot be opened, it is
        // set aside together with the system's error text.
        if (DamagedFile::present(path))
            DamagedFile::setAside(path, file.errorString());
        // Returns without calling setRecentFile, so names already in memory are kept and no change
        // signal is raised.
        return;
    }
    // The file is read whole, so a multi-byte character can never be cut at a block border. Any
    // incomplete sequence found later really is the end of the file.
    const QByteArray bytes = file.readAll();
    // Closed before the checks, so this method no longer holds the file open if it has to be set
    // aside. On Windows an open handle can block a rename.
    file.close();
    // "|"-joined names; an empty file (or stray separators) must not turn into empty entries.
    QTextCodec::ConverterState state;
    // Passing a ConverterState makes the decoder count bad input. Without it, broken bytes would
    // turn into replacement characters, which are above 0x20 and would pass the character test
    // below as part of a name.
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // invalidChars counts sequences that are not UTF-8, and remainingChars counts bytes left over
    // from an unfinished one. A file ending in 0xC3, the first byte of a two-byte character such
    // as é (0xC3 0xA9), has nothing invalid in the middle but leaves one byte over, so both counts
    // must be zero.
    bool names = state.invalidChars == 0 && state.remainingChars == 0;
    // Once names is false it stays false, since each step combines it with the previous result.
    // Codes 0x00 to 0x1F and 0x7F are refused, so a file with a zero byte, a tab or even a closing
    // newline is not accepted: "a|b" passes, while "a|b" followed by a line feed does not. The
    // separator itself, 0x7C, is allowed.
    for (const QChar c : text)
        names = names && c.unicode() >= 0x20 && c.unicode() != 0x7f;
    // An empty file gives an empty text, skips the loop and gets past this test, because an empty
    // list is a valid saved state.
    if (!names) {
        // The reason text says that the content is not a list of file names. It goes through tr(),
        // so it can be translated for the user.
        DamagedFile::setAside(path, tr("不是文件名列表"));
        return;
    }
    // Skipping empty parts turns "|a||b|" into the two names a and b, and an empty text into an
    // empty list rather than a list with one empty name. No length limit is applied here; a longer
    // list is cut to MaxRecentFiles the next time a name is recorded.
    setRecentFile(text.split(QLatin1Char('|'), Qt::SkipEmptyParts));
}

// Called from toJson, so the file is rewritten on each save whether or not the list has changed.
// Changes made through recordRecentFile or forgetRecentFile reach the disk only then.
void KUserSetting::writeRecentFiles()
{
    // Works on a copy, so the list can change elsewhere while the file is being written without
    // affecting what is written.
    const QStringList names = recentFile();
    // The separator and the encoding must match readRecentFiles. Nothing is escaped, so the bar is
    // reserved as a separator; Windows does not permit it in file names. No newline may be added
    // at the end, since the reader refuses control characters. An empty list gives an empty file,
    // which reads back as an empty list.
    writeWholeFile(recentFilesPath(), names.join(QLatin1Char('|')).toUtf8());
}

// Moves or adds a name to the front, so the list runs from newest to oldest without duplicates of
// that name. With a, b, c in the list, recording c gives c, a, b. Only memory changes; the file
// follows at the next save.
void KUserSetting::recordRecentFile(const QString &fileName)
{
    // An empty name could not survive a save anyway, because the reader skips empty parts.
    // Refusing it here also keeps it from pushing a real entry off the end.
    if (fileName.isEmpty())
        return;
    // A copy of the list, edited here and handed back in one piece, so listeners never see the
    // steps between removal and insertion.
    QStringList names = recentFile();
    // Must come before the prepend, which would otherwise leave the name in the list twice. The
    // match is exact and case-sensitive, so two spellings of the same path count as two entries.
    names.removeAll(fileName);
    // Placing the newest name first means that the trimming below drops the oldest.
    names.prepend(fileName);
    // A loop and not a single removal, because a list loaded from the file may be longer than the
    // limit by more than one. With a limit of 3 and d recorded into a, b, c, the list becomes d,
    // a, b, c and then d, a, b.
    while (names.size() > MaxRecentFiles)
        names.removeLast();
    // The setter decides about the signal. Recording the name that is already first rebuilds the
    // same list, and recentFileChanged is raised only if the assignment reports a change.
    setRecentFile(names);
}

// Drops every entry equal to the name and keeps the order of the rest. A name that is not in the
// list is no error, and the call then does nothing.
void KUserSetting::forgetRecentFile(const QString &fileName)
{
    // As in recordRecentFile, the edit is made on a copy and becomes visible only through the
    // setter.
    QStringList names = recentFile();
    // removeAll returns how many entries went. At zero the setter is skipped altogether, so no
    // assignment is made and no signal can be raised for an unknown name.
    if (names.removeAll(fileName) > 0)
        setRecentFile(names);
}

// <generated accessors>
int KUserSetting::dockedType() const { return m_dockedType; }
// The pattern shared by the plain setters that follow: compare, store, emit. The value is stored
// as given with no range check, so callers have to pass something the readers of the setting can
// handle.
void KUserSetting::setDockedType(int value)
{
    // Stops needless signals and, more importantly, ends feedback loops. If a slot or a two-way
    // binding writes the same value back, the second call returns here instead of emitting again.
    if (m_dockedType == value)
        return;
    // The store has to come before the emit, because directly connected slots run inside the emit
    // and read the new value through the getter.
    m_dockedType = value;
    // The signal is raised without the value, so listeners have to call the getter. With a queued
    // connection they get the value current at that later moment, which may be newer than the
    // change that caused the signal.
    emit dockedTypeChanged();
}

// Returns a copy. Changing the returned list has no effect on the setting; it has to be handed
// back through setRelativeZerosX or changed with relativeZerosXSetAt.
QList<double> KUserSetting::relativeZerosX() const { return SettingAccess::copy(m_relativeZerosXMutex, m_relativeZerosX); }
// Replaces the whole list in one step and raises at most one signal, which makes it the better
// choice over repeated single-element calls when several numbers change together.
void KUserSetting::setRelativeZerosX(const QList<double> & value)
{
    // The helper does the comparing and storing and reports the outcome. The signal is raised
    // after it has returned, so slots that call the getter do not run inside the helper.
    if (SettingAccess::assign(m_relativeZerosXMutex, m_relativeZerosX, value))
        emit relativeZerosXChanged();
}
// Reads one element without raising a signal. Unlike the whole-list getter it is not const, so it
// cannot be called through a const reference to the settings.
double KUserSetting::relativeZerosXGetAt(int idx) { return SettingAccess::getAt(m_relativeZerosXMutex, m_relativeZerosX, idx); }
// Changes one element and tells the caller whether that was accepted. fromJson relies on this
// result, passing it on to readElements for each array entry.
bool KUserSetting::relativeZerosXSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_relativeZerosXMutex, m_relativeZerosX, idx, value))
        return false;
    // The same signal as for a whole-list change, with no index, so listeners have to reread the
    // list and cannot tell which element moved.
    emit relativeZerosXChanged();
    // True goes together with an emitted signal, and false with none, so a caller can use the
    // result to know whether listeners were told.
    return true;
}

QList<double> KUserSetting::relativeZerosY() const { return SettingAccess::copy(m_relativeZerosYMutex, m_relativeZerosY); }
// Has its own list and its own mutex, separate from X. When both coordinates of a set of points
// change, listeners get two signals, and between them the new X values stand beside the old Y
// values.
void KUserSetting::setRelativeZerosY(const QList<double> & value)
{
    if (SettingAccess::assign(m_relativeZerosYMutex, m_relativeZerosY, value))
        emit relativeZerosYChanged();
}
double KUserSetting::relativeZerosYGetAt(int idx) { return SettingAccess::getAt(m_relativeZerosYMutex, m_relativeZerosY, idx); }
// Touches only the Y list. To move one point, call this and relativeZerosXSetAt with the same
// index.
bool KUserSetting::relativeZerosYSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_relativeZerosYMutex, m_relativeZerosY, idx, value))
        return false;
    emit relativeZerosYChanged();
    return true;
}

int KUserSetting::csType() const { return m_csType; }
// Loaded after both relative zero lists but before currentRelativeZero, so a slot on csTypeChanged
// during a load sees the new lists and the old current point.
void KUserSetting::setCsType(int value)
{
    if (m_csType == value)
        return;
    m_csType = value;
    emit csTypeChanged();
}

QPointF KUserSetting::currentRelativeZero() const { return m_currentRelativeZero; }
// Takes both coordinates at once, so listeners never see a point that is half updated. Setting the
// current zero does not touch the relative zero lists.
void KUserSetting::setCurrentRelativeZero(const QPointF & value)
{
    // QPointF compares with a tolerance, not bit by bit. Moving from 0 to 1e-13 counts as equal
    // and is dropped without a store or a signal, unlike the exact comparison in the setters that
    // take a double.
    if (m_currentRelativeZero == value)
        return;
    m_currentRelativeZero = value;
    emit currentRelativeZeroChanged();
}

bool KUserSetting::onlyCutSelected() const { return m_onlyCutSelected; }
// Saved and restored with the other settings, so the choice persists after a restart and is not
// tied to the selection at hand.
void KUserSetting::setOnlyCutSelected(bool value)
{
    if (m_onlyCutSelected == value)
        return;
    m_onlyCutSelected = value;
    emit onlyCutSelectedChanged();
}

// The member is atomic, so a thread other than the one that sets it can read it without a lock.
// Relaxed order promises only an undivided number and says nothing about the order in which
// changes to other settings become visible.
double KUserSetting::jumpSpeed() const { return m_jumpSpeed.load(std::memory_order_relaxed); }
// Follows the same three steps as the plain setters, but with an explicit load and store. Each is
// atomic by itself; the comparison and the store together are not one operation, so of two setters
// running at once the later store wins.
void KUserSetting::setJumpSpeed(double value)
{
    if (m_jumpSpeed.load(std::memory_order_relaxed) == value)
        return;
    // Relaxed order is enough for a lone number. Code that needs jumpSpeed together with another
    // setting cannot use this store as a sign that the other one has been written.
    m_jumpSpeed.store(value, std::memory_order_relaxed);
    emit jumpSpeedChanged();
}

double KUserSetting::jumpAcc() const { return m_jumpAcc; }
// A plain double, unlike jumpSpeed. Without synchronisation of its own, it must not be set on one
// thread while another reads it, as the language treats that as a data race.
void KUserSetting::setJumpAcc(double value)
{
    if (m_jumpAcc == value)
        return;
    m_jumpAcc = value;
    emit jumpAccChanged();
}

double KUserSetting::checkEdgSpeed() const { return m_checkEdgSpeed; }
// The comparison is exact, so rounding alone counts as a change: with 0.3 stored, setting 0.1 +
// 0.2 emits, because that sum is 0.30000000000000004 in double arithmetic.
void KUserSetting::setCheckEdgSpeed(double value)
{
    if (m_checkEdgSpeed == value)
        return;
    m_checkEdgSpeed = value;
    emit checkEdgSpeedChanged();
}

double KUserSetting::checkEdgLineAccelerate() const { return m_checkEdgLineAccelerate; }
// The line and arc accelerations are independent members. Setting this one does not scale or limit
// the arc value.
void KUserSetting::setCheckEdgLineAccelerate(double value)
{
    if (m_checkEdgLineAccelerate == value)
        return;
    m_checkEdgLineAccelerate = value;
    emit checkEdgLineAccelerateChanged();
}

double KUserSetting::checkEdgArcAccelerate() const { return m_checkEdgArcAccelerate; }
void KUserSetting::setCheckEdgArcAccelerate(double value)
{
    if (m_checkEdgArcAccelerate == value)
        return;
    m_checkEdgArcAccelerate = value;
    emit checkEdgArcAccelerateChanged();
}

double KUserSetting::jogSpeedX() const { return m_jogSpeedX; }
// Affects X only. An interface that offers one speed for both axes has to call setJogSpeedY as
// well, and listeners then get one signal for each axis.
void KUserSetting::setJogSpeedX(double value)
{
    if (m_jogSpeedX == value)
        return;
    m_jogSpeedX = value;
    emit jogSpeedXChanged();
}

double KUserSetting::jogAccX() const { return m_jogAccX; }
void KUserSetting::setJogAccX(double value)
{
    if (m_jogAccX == value)
        return;
    m_jogAccX = value;
    emit jogAccXChanged();
}

double KUserSetting::jogLowFreqX() const { return m_jogLowFreqX; }
void KUserSetting::setJogLowFreqX(double value)
{
    if (m_jogLowFreqX == value)
        return;
    m_jogLowFreqX = value;
    emit jogLowFreqXChanged();
}

double KUserSetting::jogSpeedY() const { return m_jogSpeedY; }
// Independent of the X value, so the two axes may differ, and nothing here brings them back into
// line.
void KUserSetting::setJogSpeedY(double value)
{
    if (m_jogSpeedY == value)
        return;
    m_jogSpeedY = value;
    emit jogSpeedYChanged();
}

double KUserSetting::jogAccY() const { return m_jogAccY; }
void KUserSetting::setJogAccY(double value)
{
    if (m_jogAccY == value)
        return;
    m_jogAccY = value;
    emit jogAccYChanged();
}

double KUserSetting::jogLowFreqY() const { return m_jogLowFreqY; }
void KUserSetting::setJogLowFreqY(double value)
{
    if (m_jogLowFreqY == value)
        return;
    m_jogLowFreqY = value;
    emit jogLowFreqYChanged();
}

double KUserSetting::runBorderSpeed() const { return m_runBorderSpeed; }
void KUserSetting::setRunBorderSpeed(double value)
{
    if (m_runBorderSpeed == value)
        return;
    m_runBorderSpeed = value;
    emit runBorderSpeedChanged();
}

double KUserSetting::cutAcc() const { return m_cutAcc; }
// Changes the cutting value only; cutLowFreq and the jog accelerations are held elsewhere and are
// not recalculated from it.
void KUserSetting::setCutAcc(double value)
{
    if (m_cutAcc == value)
        return;
    m_cutAcc = value;
    emit cutAccChanged();
}

double KUserSetting::cutLowFreq() const { return m_cutLowFreq; }
void KUserSetting::setCutLowFreq(double value)
{
    if (m_cutLowFreq == value)
        return;
    m_cutLowFreq = value;
    emit cutLowFreqChanged();
}

double KUserSetting::curseCtrlPrecision() const { return m_curseCtrlPrecision; }
// NaN compares unequal to everything, itself included, so passing it would store it and emit on
// every call, defeating the guard against feedback loops. Callers should hand in ordinary numbers.
void KUserSetting::setCurseCtrlPrecision(double value)
{
    if (m_curseCtrlPrecision == value)
        return;
    m_curseCtrlPrecision = value;
    emit curseCtrlPrecisionChanged();
}

double KUserSetting::jogAcc() const { return m_jogAcc; }
// Held in addition to jogAccX and jogAccY and not linked to them. Readers of the settings have to
// know which of the three they need, as setting this one leaves the other two alone.
void KUserSetting::setJogAcc(double value)
{
    if (m_jogAcc == value)
        return;
    m_jogAcc = value;
    emit jogAccChanged();
}

double KUserSetting::jogLowFreq() const { return m_jogLowFreq; }
void KUserSetting::setJogLowFreq(double value)
{
    if (m_jogLowFreq == value)
        return;
    m_jogLowFreq = value;
    emit jogLowFreqChanged();
}

double KUserSetting::cornerCtrlPrecision() const { return m_cornerCtrlPrecision; }
void KUserSetting::setCornerCtrlPrecision(double value)
{
    if (m_cornerCtrlPrecision == value)
        return;
    m_cornerCtrlPrecision = value;
    emit cornerCtrlPrecisionChanged();
}

double KUserSetting::spotLaserFreq() const { return m_spotLaserFreq; }
void KUserSetting::setSpotLaserFreq(double value)
{
    if (m_spotLaserFreq == value)
        return;
    m_spotLaserFreq = value;
    emit spotLaserFreqChanged();
}

double KUserSetting::spotLaserPower() const { return m_spotLaserPower; }
// Stored as given, with no upper or lower bound. Any limit on power has to be applied by the
// caller before the set or by the reader before use.
void KUserSetting::setSpotLaserPower(double value)
{
    if (m_spotLaserPower == value)
        return;
    m_spotLaserPower = value;
    emit spotLaserPowerChanged();
}

double KUserSetting::defaultAirPre() const { return m_defaultAirPre; }
void KUserSetting::setDefaultAirPre(double value)
{
    if (m_defaultAirPre == value)
        return;
    m_defaultAirPre = value;
    emit defaultAirPreChanged();
}

double KUserSetting::airOnDelay() const { return m_airOnDelay; }
// One of several separate delays. firstPointAirOnDelay and switchAirDelay are neither derived from
// it nor adjusted when it changes.
void KUserSetting::setAirOnDelay(double value)
{
    if (m_airOnDelay == value)
        return;
    m_airOnDelay = value;
    emit airOnDelayChanged();
}

double KUserSetting::firstPointAirOnDelay() const { return m_firstPointAirOnDelay; }
void KUserSetting::setFirstPointAirOnDelay(double value)
{
    if (m_firstPointAirOnDelay == value)
        return;
    m_firstPointAirOnDelay = value;
    emit firstPointAirOnDelayChanged();
}

double KUserSetting::switchAirDelay() const { return m_switchAirDelay; }
void KUserSetting::setSwitchAirDelay(double value)
{
    if (m_switchAirDelay == value)
        return;
    m_switchAirDelay = value;
    emit switchAirDelayChanged();
}

double KUserSetting::coolPointDelayTime() const { return m_coolPointDelayTime; }
void KUserSetting::setCoolPointDelayTime(double value)
{
    if (m_coolPointDelayTime == value)
        return;
    m_coolPointDelayTime = value;
    emit coolPointDelayTimeChanged();
}

double KUserSetting::stopGoBackLength() const { return m_stopGoBackLength; }
void KUserSetting::setStopGoBackLength(double value)
{
    if (m_stopGoBackLength == value)
        return;
    m_stopGoBackLength = value;
    emit stopGoBackLengthChanged();
}

double KUserSetting::globleFollowHeight() const { return m_globleFollowHeight; }
// Getter, setter, signal and JSON key share this spelling. Renaming the accessors alone would
// leave saved data readable, while renaming the key would not.
void KUserSetting::setGlobleFollowHeight(double value)
{
    if (m_globleFollowHeight == value)
        return;
    m_globleFollowHeight = value;
    emit globleFollowHeightChanged();
}

double KUserSetting::followOffDelay() const { return m_followOffDelay; }
void KUserSetting::setFollowOffDelay(double value)
{
    if (m_followOffDelay == value)
        return;
    m_followOffDelay = value;
    emit followOffDelayChanged();
}

bool KUserSetting::isRunTrackFollowOn() const { return m_isRunTrackFollowOn; }
void KUserSetting::setIsRunTrackFollowOn(bool value)
{
    if (m_isRunTrackFollowOn == value)
        return;
    m_isRunTrackFollowOn = value;
    emit isRunTrackFollowOnChanged();
}

bool KUserSetting::isCutFollowOff() const { return m_isCutFollowOff; }
// Independent of isRunTrackFollowOn. Neither setter clears the other flag, so both can be true at
// once and each reader has to test the flag it means.
void KUserSetting::setIsCutFollowOff(bool value)
{
    if (m_isCutFollowOff == value)
        return;
    m_isCutFollowOff = value;
    emit isCutFollowOffChanged();
}

bool KUserSetting::isFrogNoJump() const { return m_isFrogNoJump; }
void KUserSetting::setIsFrogNoJump(bool value)
{
    if (m_isFrogNoJump == value)
        return;
    m_isFrogNoJump = value;
    emit isFrogNoJumpChanged();
}

double KUserSetting::frogNoJumpLength() const { return m_frogNoJumpLength; }
// Kept when isFrogNoJump is switched off, so the flag has to be tested before the length is used.
void KUserSetting::setFrogNoJumpLength(double value)
{
    if (m_frogNoJumpLength == value)
        return;
    m_frogNoJumpLength = value;
    emit frogNoJumpLengthChanged();
}

double KUserSetting::frogUpDelay() const { return m_frogUpDelay; }
void KUserSetting::setFrogUpDelay(double value)
{
    if (m_frogUpDelay == value)
        return;
    m_frogUpDelay = value;
    emit frogUpDelayChanged();
}

double KUserSetting::frogDownDelay() const { return m_frogDownDelay; }
void KUserSetting::setFrogDownDelay(double value)
{
    if (m_frogDownDelay == value)
        return;
    m_frogDownDelay = value;
    emit frogDownDelayChanged();
}

bool KUserSetting::isProtectMachine() const { return m_isProtectMachine; }
// Saved with the other settings and applied like any flag: the setter records the choice and
// announces it, and whatever acts on it does so on the signal or when it next reads the value.
void KUserSetting::setIsProtectMachine(bool value)
{
    if (m_isProtectMachine == value)
        return;
    m_isProtectMachine = value;
    emit isProtectMachineChanged();
}

bool KUserSetting::isMicroJointFlyCut() const { return m_isMicroJointFlyCut; }
void KUserSetting::setIsMicroJointFlyCut(bool value)
{
    if (m_isMicroJointFlyCut == value)
        return;
    m_isMicroJointFlyCut = value;
    emit isMicroJointFlyCutChanged();
}

bool KUserSetting::isMicroJointFlyCutInfDis() const { return m_isMicroJointFlyCutInfDis; }
// Does not clear microJointFlyCutDis. Switching it off again brings back the earlier distance, so
// a reader must look at this flag first and at the number second.
void KUserSetting::setIsMicroJointFlyCutInfDis(bool value)
{
    if (m_isMicroJointFlyCutInfDis == value)
        return;
    m_isMicroJointFlyCutInfDis = value;
    emit isMicroJointFlyCutInfDisChanged();
}

double KUserSetting::microJointFlyCutDis() const { return m_microJointFlyCutDis; }
void KUserSetting::setMicroJointFlyCutDis(double value)
{
    if (m_microJointFlyCutDis == value)
        return;
    m_microJointFlyCutDis = value;
    emit microJointFlyCutDisChanged();
}

double KUserSetting::jogSpeedZ() const { return m_jogSpeedZ; }
// Z and W have a jog speed of their own, but among the accessors here there is no jogAcc or
// jogLowFreq for them, unlike X and Y.
void KUserSetting::setJogSpeedZ(double value)
{
    if (m_jogSpeedZ == value)
        return;
    m_jogSpeedZ = value;
    emit jogSpeedZChanged();
}

QString KUserSetting::defualtJsEditPath() const { return SettingAccess::copy(m_defualtJsEditPathMutex, m_defualtJsEditPath); }
// Goes through the mutex-taking helper, because a QString is a shared object that cannot be
// replaced safely while another thread copies it. The path is stored as text; whether the file
// exists is not tested.
void KUserSetting::setDefualtJsEditPath(const QString & value)
{
    if (SettingAccess::assign(m_defualtJsEditPathMutex, m_defualtJsEditPath, value))
        emit defualtJsEditPathChanged();
}

double KUserSetting::jogSpeedW() const { return m_jogSpeedW; }
void KUserSetting::setJogSpeedW(double value)
{
    if (m_jogSpeedW == value)
        return;
    m_jogSpeedW = value;
    emit jogSpeedWChanged();
}

QList<double> KUserSetting::tagPointX() const { return SettingAccess::copy(m_tagPointXMutex, m_tagPointX); }
// Replaces the list without looking at tagPointY, so callers have to supply lists of matching
// length when the two describe the same points.
void KUserSetting::setTagPointX(const QList<double> & value)
{
    if (SettingAccess::assign(m_tagPointXMutex, m_tagPointX, value))
        emit tagPointXChanged();
}
double KUserSetting::tagPointXGetAt(int idx) { return SettingAccess::getAt(m_tagPointXMutex, m_tagPointX, idx); }
// Used by fromJson for each element. A caller that moves a tag has to set X and Y in two calls,
// and listeners are told after each of them.
bool KUserSetting::tagPointXSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_tagPointXMutex, m_tagPointX, idx, value))
        return false;
    emit tagPointXChanged();
    return true;
}

QList<double> KUserSetting::tagPointY() const { return SettingAccess::copy(m_tagPointYMutex, m_tagPointY); }
void KUserSetting::setTagPointY(const QList<double> & value)
{
    if (SettingAccess::assign(m_tagPointYMutex, m_tagPointY, value))
        emit tagPointYChanged();
}
double KUserSetting::tagPointYGetAt(int idx) { return SettingAccess::getAt(m_tagPointYMutex, m_tagPointY, idx); }
// The counterpart for Y. A false result leaves the signal unsent, and since X is a separate call,
// a caller moving a point should check both results.
bool KUserSetting::tagPointYSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_tagPointYMutex, m_tagPointY, idx, value))
        return false;
    emit tagPointYChanged();
    return true;
}

int KUserSetting::tagType() const { return m_tagType; }
// An int with no check against known codes, so a number from a newer or edited save is kept and
// written out again unchanged.
void KUserSetting::setTagType(int value)
{
    if (m_tagType == value)
        return;
    m_tagType = value;
    emit tagTypeChanged();
}

int KUserSetting::retType() const { return m_retType; }
void KUserSetting::setRetType(int value)
{
    if (m_retType == value)
        return;
    m_retType = value;
    emit retTypeChanged();
}

bool KUserSetting::sortByLayer() const { return m_sortByLayer; }
// Only the flag changes here. Entities are not reordered by the call, and sortNoReverse keeps its
// own value.
void KUserSetting::setSortByLayer(bool value)
{
    if (m_sortByLayer == value)
        return;
    m_sortByLayer = value;
    emit sortByLayerChanged();
}

bool KUserSetting::sortNoReverse() const { return m_sortNoReverse; }
void KUserSetting::setSortNoReverse(bool value)
{
    if (m_sortNoReverse == value)
        return;
    m_sortNoReverse = value;
    emit sortNoReverseChanged();
}

bool KUserSetting::autoLocate() const { return m_autoLocate; }
void KUserSetting::setAutoLocate(bool value)
{
    if (m_autoLocate == value)
        return;
    m_autoLocate = value;
    emit autoLocateChanged();
}

int KUserSetting::leadInType() const { return m_leadInType; }
// The lead-in and lead-out settings are two parallel sets of type, angle, length, radius and
// no-laser flag. Nothing mirrors one set to the other, so applying a choice to both needs both
// groups of setters.
void KUserSetting::setLeadInType(int value)
{
    if (m_leadInType == value)
        return;
    m_leadInType = value;
    emit leadInTypeChanged();
}

double KUserSetting::leadInAngle() const { return m_leadInAngle; }
void KUserSetting::setLeadInAngle(double value)
{
    if (m_leadInAngle == value)
        return;
    m_leadInAngle = value;
    emit leadInAngleChanged();
}

double KUserSetting::leadInLength() const { return m_leadInLength; }
void KUserSetting::setLeadInLength(double value)
{
    if (m_leadInLength == value)
        return;
    m_leadInLength = value;
    emit leadInLengthChanged();
}

double KUserSetting::leadInRadius() const { return m_leadInRadius; }
// Retained for every leadInType. Changing the type does not reset the radius, length or angle, so
// going back to an earlier type finds the earlier numbers.
void KUserSetting::setLeadInRadius(double value)
{
    if (m_leadInRadius == value)
        return;
    m_leadInRadius = value;
    emit leadInRadiusChanged();
}

bool KUserSetting::leadInNoLaser() const { return m_leadInNoLaser; }
void KUserSetting::setLeadInNoLaser(bool value)
{
    if (m_leadInNoLaser == value)
        return;
    m_leadInNoLaser = value;
    emit leadInNoLaserChanged();
}

int KUserSetting::leadOutType() const { return m_leadOutType; }
// Has a member of its own, so lead-out may use a different type from lead-in.
void KUserSetting::setLeadOutType(int value)
{
    if (m_leadOutType == value)
        return;
    m_leadOutType = value;
    emit leadOutTypeChanged();
}

double KUserSetting::leadOutAngle() const { return m_leadOutAngle; }
void KUserSetting::setLeadOutAngle(double value)
{
    if (m_leadOutAngle == value)
        return;
    m_leadOutAngle = value;
    emit leadOutAngleChanged();
}

double KUserSetting::leadOutLength() const { return m_leadOutLength; }
void KUserSetting::setLeadOutLength(double value)
{
    if (m_leadOutLength == value)
        return;
    m_leadOutLength = value;
    emit leadOutLengthChanged();
}

double KUserSetting::leadOutRadius() const { return m_leadOutRadius; }
void KUserSetting::setLeadOutRadius(double value)
{
    if (m_leadOutRadius == value)
        return;
    m_leadOutRadius = value;
    emit leadOutRadiusChanged();
}

bool KUserSetting::leadOutNoLaser() const { return m_leadOutNoLaser; }
void KUserSetting::setLeadOutNoLaser(bool value)
{
    if (m_leadOutNoLaser == value)
        return;
    m_leadOutNoLaser = value;
    emit leadOutNoLaserChanged();
}

int KUserSetting::startPointType() const { return m_startPointType; }
void KUserSetting::setStartPointType(int value)
{
    if (m_startPointType == value)
        return;
    m_startPointType = value;
    emit startPointTypeChanged();
}

double KUserSetting::startPointRatio() const { return m_startPointRatio; }
// Not limited to any interval: 1.5 is stored as 1.5. A reader that treats the ratio as a fraction
// of a whole has to check its bounds.
void KUserSetting::setStartPointRatio(double value)
{
    if (m_startPointRatio == value)
        return;
    m_startPointRatio = value;
    emit startPointRatioChanged();
}

int KUserSetting::remainManualSortType() const { return m_remainManualSortType; }
// Has no JSON key, so the choice holds for the running process and returns to its starting value
// afterwards.
void KUserSetting::setRemainManualSortType(int value)
{
    if (m_remainManualSortType == value)
        return;
    m_remainManualSortType = value;
    emit remainManualSortTypeChanged();
}

bool KUserSetting::leadwireChangePos() const { return m_leadwireChangePos; }
void KUserSetting::setLeadwireChangePos(bool value)
{
    if (m_leadwireChangePos == value)
        return;
    m_leadwireChangePos = value;
    emit leadwireChangePosChanged();
}

bool KUserSetting::leadwireChangeSize() const { return m_leadwireChangeSize; }
void KUserSetting::setLeadwireChangeSize(bool value)
{
    if (m_leadwireChangeSize == value)
        return;
    m_leadwireChangeSize = value;
    emit leadwireChangeSizeChanged();
}

double KUserSetting::releaseOrReverseAngle() const { return m_releaseOrReverseAngle; }
// Saved, in contrast to the tolerance that follows. After a restart a custom angle is therefore
// combined with the starting tolerance.
void KUserSetting::setReleaseOrReverseAngle(double value)
{
    if (m_releaseOrReverseAngle == value)
        return;
    m_releaseOrReverseAngle = value;
    emit releaseOrReverseAngleChanged();
}

double KUserSetting::releaseOrReverseTol() const { return m_releaseOrReverseTol; }
// Not saved by toJson. To make it persistent, a key is needed in both toJson and fromJson; adding
// only one of them has no lasting effect.
void KUserSetting::setReleaseOrReverseTol(double value)
{
    if (m_releaseOrReverseTol == value)
        return;
    m_releaseOrReverseTol = value;
    emit releaseOrReverseTolChanged();
}

bool KUserSetting::ringCutNoLaser() const { return m_ringCutNoLaser; }
void KUserSetting::setRingCutNoLaser(bool value)
{
    if (m_ringCutNoLaser == value)
        return;
    m_ringCutNoLaser = value;
    emit ringCutNoLaserChanged();
}

double KUserSetting::ringCutLength() const { return m_ringCutLength; }
void KUserSetting::setRingCutLength(double value)
{
    if (m_ringCutLength == value)
        return;
    m_ringCutLength = value;
    emit ringCutLengthChanged();
}

double KUserSetting::ringCutMaxAngle() const { return m_ringCutMaxAngle; }
// Stored without reference to ringCutLength or ringCutNoLaser. The unit is not converted here, so
// the number comes back exactly as it was set.
void KUserSetting::setRingCutMaxAngle(double value)
{
    if (m_ringCutMaxAngle == value)
        return;
    m_ringCutMaxAngle = value;
    emit ringCutMaxAngleChanged();
}

bool KUserSetting::microJointByCountOrInterval() const { return m_microJointByCountOrInterval; }
// A two-way choice held as a bool. Which side true stands for is settled by the code that reads
// it, so check those readers before inverting it in an interface.
void KUserSetting::setMicroJointByCountOrInterval(bool value)
{
    if (m_microJointByCountOrInterval == value)
        return;
    m_microJointByCountOrInterval = value;
    emit microJointByCountOrIntervalChanged();
}

int KUserSetting::microJointCount() const { return m_microJointCount; }
// Zero and negative numbers are stored too. Code that divides a length by the count has to rule
// them out first.
void KUserSetting::setMicroJointCount(int value)
{
    if (m_microJointCount == value)
        return;
    m_microJointCount = value;
    emit microJointCountChanged();
}

double KUserSetting::microJointInterval() const { return m_microJointInterval; }
// Kept alongside the count and not worked out from it. Only the flag microJointByCountOrInterval
// can tell a reader which of the two to use.
void KUserSetting::setMicroJointInterval(double value)
{
    if (m_microJointInterval == value)
        return;
    m_microJointInterval = value;
    emit microJointIntervalChanged();
}

double KUserSetting::microJointLength() const { return m_microJointLength; }
void KUserSetting::setMicroJointLength(double value)
{
    if (m_microJointLength == value)
        return;
    m_microJointLength = value;
    emit microJointLengthChanged();
}

bool KUserSetting::expandOrReduce() const { return m_expandOrReduce; }
void KUserSetting::setExpandOrReduce(bool value)
{
    if (m_expandOrReduce == value)
        return;
    m_expandOrReduce = value;
    emit expandOrReduceChanged();
}

int KUserSetting::compensateType() const { return m_compensateType; }
void KUserSetting::setCompensateType(int value)
{
    if (m_compensateType == value)
        return;
    m_compensateType = value;
    emit compensateTypeChanged();
}

double KUserSetting::compensateExpand() const { return m_compensateExpand; }
// Expand and reduce are two separate numbers. This setter neither changes the sign nor touches
// compensateReduce, so which one applies must be decided from the other compensation settings.
void KUserSetting::setCompensateExpand(double value)
{
    if (m_compensateExpand == value)
        return;
    m_compensateExpand = value;
    emit compensateExpandChanged();
}

double KUserSetting::compensateReduce() const { return m_compensateReduce; }
void KUserSetting::setCompensateReduce(double value)
{
    if (m_compensateReduce == value)
        return;
    m_compensateReduce = value;
    emit compensateReduceChanged();
}

// Each call makes a copy, so a caller that loops over the names should take the list once;
// otherwise it may see the list change between two calls.
QStringList KUserSetting::recentFile() const { return SettingAccess::copy(m_recentFileMutex, m_recentFile); }
// The single place where the list is replaced; loading, recording and forgetting all end here. It
// does not limit the length or remove duplicates, so callers other than recordRecentFile have to
// do that themselves.
void KUserSetting::setRecentFile(const QStringList & value)
{
    if (SettingAccess::assign(m_recentFileMutex, m_recentFile, value))
        emit recentFileChanged();
}

bool KUserSetting::autoDropTiny() const { return m_autoDropTiny; }
// Works as a pair with tinyTol, as autoJoin does with joinTol and autoDropOverlap with overlapTol.
// Switching a flag off keeps its tolerance, so switching it on again uses the earlier number.
void KUserSetting::setAutoDropTiny(bool value)
{
    if (m_autoDropTiny == value)
        return;
    m_autoDropTiny = value;
    emit autoDropTinyChanged();
}

double KUserSetting::tinyTol() const { return m_tinyTol; }
void KUserSetting::setTinyTol(double value)
{
    if (m_tinyTol == value)
        return;
    m_tinyTol = value;
    emit tinyTolChanged();
}

bool KUserSetting::autoJoin() const { return m_autoJoin; }
void KUserSetting::setAutoJoin(bool value)
{
    if (m_autoJoin == value)
        return;
    m_autoJoin = value;
    emit autoJoinChanged();
}

double KUserSetting::joinTol() const { return m_joinTol; }
// A tolerance of zero or below is stored as it is. No entity is joined by this call; the new value
// counts from the next time somebody reads it.
void KUserSetting::setJoinTol(double value)
{
    if (m_joinTol == value)
        return;
    m_joinTol = value;
    emit joinTolChanged();
}

bool KUserSetting::autoDropOverlap() const { return m_autoDropOverlap; }
void KUserSetting::setAutoDropOverlap(bool value)
{
    if (m_autoDropOverlap == value)
        return;
    m_autoDropOverlap = value;
    emit autoDropOverlapChanged();
}

double KUserSetting::overlapTol() const { return m_overlapTol; }
void KUserSetting::setOverlapTol(double value)
{
    if (m_overlapTol == value)
        return;
    m_overlapTol = value;
    emit overlapTolChanged();
}

bool KUserSetting::autoSplineToPolyline() const { return m_autoSplineToPolyline; }
void KUserSetting::setAutoSplineToPolyline(bool value)
{
    if (m_autoSplineToPolyline == value)
        return;
    m_autoSplineToPolyline = value;
    emit autoSplineToPolylineChanged();
}

double KUserSetting::splineToPolylineTol() const { return m_splineToPolylineTol.load(std::memory_order_relaxed); }
// The second atomic setting, handled like jumpSpeed. A calculation on another thread may read it
// at any time, but should read it once and keep the number, as a second read in the same run can
// give a different one.
void KUserSetting::setSplineToPolylineTol(double value)
{
    if (m_splineToPolylineTol.load(std::memory_order_relaxed) == value)
        return;
    m_splineToPolylineTol.store(value, std::memory_order_relaxed);
    emit splineToPolylineTolChanged();
}

bool KUserSetting::autoOptimEntitySort() const { return m_autoOptimEntitySort; }
void KUserSetting::setAutoOptimEntitySort(bool value)
{
    if (m_autoOptimEntitySort == value)
        return;
    m_autoOptimEntitySort = value;
    emit autoOptimEntitySortChanged();
}

bool KUserSetting::optimIgnoreLayer() const { return m_optimIgnoreLayer; }
// Independent of autoOptimEntitySort and kept while that is off, so it has a meaning for readers
// only together with it.
void KUserSetting::setOptimIgnoreLayer(bool value)
{
    if (m_optimIgnoreLayer == value)
        return;
    m_optimIgnoreLayer = value;
    emit optimIgnoreLayerChanged();
}

bool KUserSetting::usePolylineSmooth() const { return m_usePolylineSmooth; }
void KUserSetting::setUsePolylineSmooth(bool value)
{
    if (m_usePolylineSmooth == value)
        return;
    m_usePolylineSmooth = value;
    emit usePolylineSmoothChanged();
}

bool KUserSetting::isEnableFast() const { return m_isEnableFast; }
// Not part of the JSON, so it starts afresh in each process. It is also unrelated to
// isJogFast_Checked, which is saved.
void KUserSetting::setIsEnableFast(bool value)
{
    if (m_isEnableFast == value)
        return;
    m_isEnableFast = value;
    emit isEnableFastChanged();
}

bool KUserSetting::useHeightController() const { return m_useHeightController; }
void KUserSetting::setUseHeightController(bool value)
{
    if (m_useHeightController == value)
        return;
    m_useHeightController = value;
    emit useHeightControllerChanged();
}

QPointF KUserSetting::findEdgeAxisX_pt1() const { return m_findEdgeAxisX_pt1; }
// The edge points are compared with QPointF's tolerance and are not saved. A second point that
// differs by less than the tolerance raises no signal, so waiting for the signal is not a reliable
// sign that a new measurement has come in.
void KUserSetting::setFindEdgeAxisX_pt1(const QPointF & value)
{
    if (m_findEdgeAxisX_pt1 == value)
        return;
    m_findEdgeAxisX_pt1 = value;
    emit findEdgeAxisX_pt1Changed();
}

QPointF KUserSetting::findEdgeAxisX_pt2() const { return m_findEdgeAxisX_pt2; }
void KUserSetting::setFindEdgeAxisX_pt2(const QPointF & value)
{
    if (m_findEdgeAxisX_pt2 == value)
        return;
    m_findEdgeAxisX_pt2 = value;
    emit findEdgeAxisX_pt2Changed();
}

QPointF KUserSetting::findEdgeAxisY_pt1() const { return m_findEdgeAxisY_pt1; }
// Only one point is held for Y, against two for X. Each is set on its own, so a reader that needs
// all three has to know that they come from the same measurement.
void KUserSetting::setFindEdgeAxisY_pt1(const QPointF & value)
{
    if (m_findEdgeAxisY_pt1 == value)
        return;
    m_findEdgeAxisY_pt1 = value;
    emit findEdgeAxisY_pt1Changed();
}

double KUserSetting::placeWidth() const { return m_placeWidth; }
void KUserSetting::setPlaceWidth(double value)
{
    if (m_placeWidth == value)
        return;
    m_placeWidth = value;
    emit placeWidthChanged();
}

double KUserSetting::placeHeight() const { return m_placeHeight; }
// Width and height raise separate signals. A listener that draws the area on each of them is
// called twice for a change of size, the first time with the old height if the width was set
// first.
void KUserSetting::setPlaceHeight(double value)
{
    if (m_placeHeight == value)
        return;
    m_placeHeight = value;
    emit placeHeightChanged();
}

double KUserSetting::findEdgeMarginLeft() const { return m_findEdgeMarginLeft; }
void KUserSetting::setFindEdgeMarginLeft(double value)
{
    if (m_findEdgeMarginLeft == value)
        return;
    m_findEdgeMarginLeft = value;
    emit findEdgeMarginLeftChanged();
}

double KUserSetting::findEdgeMarginBottom() const { return m_findEdgeMarginBottom; }
void KUserSetting::setFindEdgeMarginBottom(double value)
{
    if (m_findEdgeMarginBottom == value)
        return;
    m_findEdgeMarginBottom = value;
    emit findEdgeMarginBottomChanged();
}

double KUserSetting::findEdgeSpeed() const { return m_findEdgeSpeed; }
// Separate from findEdgeLowSpeed. The two are not compared, so a low speed above the normal one
// would be accepted.
void KUserSetting::setFindEdgeSpeed(double value)
{
    if (m_findEdgeSpeed == value)
        return;
    m_findEdgeSpeed = value;
    emit findEdgeSpeedChanged();
}

double KUserSetting::findEdgeLowSpeed() const { return m_findEdgeLowSpeed; }
void KUserSetting::setFindEdgeLowSpeed(double value)
{
    if (m_findEdgeLowSpeed == value)
        return;
    m_findEdgeLowSpeed = value;
    emit findEdgeLowSpeedChanged();
}

double KUserSetting::findEdgeFollowHeight() const { return m_findEdgeFollowHeight; }
void KUserSetting::setFindEdgeFollowHeight(double value)
{
    if (m_findEdgeFollowHeight == value)
        return;
    m_findEdgeFollowHeight = value;
    emit findEdgeFollowHeightChanged();
}

double KUserSetting::findEdgeMarginCorrectX() const { return m_findEdgeMarginCorrectX; }
// An additional amount beside findEdgeMarginLeft and findEdgeMarginBottom. It is not added to them
// here, so a reader that wants the corrected margin has to combine the numbers.
void KUserSetting::setFindEdgeMarginCorrectX(double value)
{
    if (m_findEdgeMarginCorrectX == value)
        return;
    m_findEdgeMarginCorrectX = value;
    emit findEdgeMarginCorrectXChanged();
}

double KUserSetting::findEdgeMarginCorrectY() const { return m_findEdgeMarginCorrectY; }
void KUserSetting::setFindEdgeMarginCorrectY(double value)
{
    if (m_findEdgeMarginCorrectY == value)
        return;
    m_findEdgeMarginCorrectY = value;
    emit findEdgeMarginCorrectYChanged();
}

double KUserSetting::findEdgeLongsideRatio() const { return m_findEdgeLongsideRatio; }
void KUserSetting::setFindEdgeLongsideRatio(double value)
{
    if (m_findEdgeLongsideRatio == value)
        return;
    m_findEdgeLongsideRatio = value;
    emit findEdgeLongsideRatioChanged();
}

double KUserSetting::findEdgeShortsideRatio() const { return m_findEdgeShortsideRatio; }
// Held independently of the long-side ratio. The two are not made to add up to anything, and
// changing one leaves the other as it is.
void KUserSetting::setFindEdgeShortsideRatio(double value)
{
    if (m_findEdgeShortsideRatio == value)
        return;
    m_findEdgeShortsideRatio = value;
    emit findEdgeShortsideRatioChanged();
}

QPointF KUserSetting::placeOrginPoint() const { return m_placeOrginPoint; }
// Not saved, as with placeAngle and isPlaceInit. Small moves within QPointF's tolerance are
// ignored.
void KUserSetting::setPlaceOrginPoint(const QPointF & value)
{
    if (m_placeOrginPoint == value)
        return;
    m_placeOrginPoint = value;
    emit placeOrginPointChanged();
}

double KUserSetting::placeAngle() const { return m_placeAngle; }
// Stored without being brought into a fixed range, so 370 and 10 are two different values to the
// guard and going from one to the other emits.
void KUserSetting::setPlaceAngle(double value)
{
    if (m_placeAngle == value)
        return;
    m_placeAngle = value;
    emit placeAngleChanged();
}

// Returns a double although the name reads like a flag. In a condition anything other than zero is
// true, and values other than 0 and 1 can be held.
double KUserSetting::isPlaceInit() const { return m_isPlaceInit; }
void KUserSetting::setIsPlaceInit(double value)
{
    if (m_isPlaceInit == value)
        return;
    m_isPlaceInit = value;
    emit isPlaceInitChanged();
}

int KUserSetting::manualFindEdgeType() const { return m_manualFindEdgeType; }
void KUserSetting::setManualFindEdgeType(int value)
{
    if (m_manualFindEdgeType == value)
        return;
    m_manualFindEdgeType = value;
    emit manualFindEdgeTypeChanged();
}

QList<double> KUserSetting::cutNumb() const { return SettingAccess::copy(m_cutNumbMutex, m_cutNumb); }
// Replaces all entries at once. Loading does not use this path but sets the elements one by one,
// so cutNumbChanged may come several times during a load and once here.
void KUserSetting::setCutNumb(const QList<double> & value)
{
    if (SettingAccess::assign(m_cutNumbMutex, m_cutNumb, value))
        emit cutNumbChanged();
}
double KUserSetting::cutNumbGetAt(int idx) { return SettingAccess::getAt(m_cutNumbMutex, m_cutNumb, idx); }
bool KUserSetting::cutNumbSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_cutNumbMutex, m_cutNumb, idx, value))
        return false;
    emit cutNumbChanged();
    return true;
}

QList<double> KUserSetting::laserOpenDelay() const { return SettingAccess::copy(m_laserOpenDelayMutex, m_laserOpenDelay); }
// The delays form a list of their own with a separate mutex. Its length is not tied to that of
// cutNumb.
void KUserSetting::setLaserOpenDelay(const QList<double> & value)
{
    if (SettingAccess::assign(m_laserOpenDelayMutex, m_laserOpenDelay, value))
        emit laserOpenDelayChanged();
}
double KUserSetting::laserOpenDelayGetAt(int idx) { return SettingAccess::getAt(m_laserOpenDelayMutex, m_laserOpenDelay, idx); }
bool KUserSetting::laserOpenDelaySetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_laserOpenDelayMutex, m_laserOpenDelay, idx, value))
        return false;
    emit laserOpenDelayChanged();
    return true;
}

bool KUserSetting::handMicroJoint() const { return m_handMicroJoint; }
// Not exclusive with automaticMicroJoint: neither setter resets the other, so an interface
// offering them as alternatives has to clear one when it sets the other. Neither flag is saved.
void KUserSetting::setHandMicroJoint(bool value)
{
    if (m_handMicroJoint == value)
        return;
    m_handMicroJoint = value;
    emit handMicroJointChanged();
}

bool KUserSetting::automaticMicroJoint() const { return m_automaticMicroJoint; }
void KUserSetting::setAutomaticMicroJoint(bool value)
{
    if (m_automaticMicroJoint == value)
        return;
    m_automaticMicroJoint = value;
    emit automaticMicroJointChanged();
}

int KUserSetting::laserDeviceType() const { return m_laserDeviceType; }
void KUserSetting::setLaserDeviceType(int value)
{
    if (m_laserDeviceType == value)
        return;
    m_laserDeviceType = value;
    emit laserDeviceTypeChanged();
}

int KUserSetting::connectType() const { return m_connectType; }
// Type, connection kind and connection text are separate settings. Changing this one does not
// clear laserDeviceConnectInfo, so the text may still describe the previous kind of connection
// until it is set as well.
void KUserSetting::setConnectType(int value)
{
    if (m_connectType == value)
        return;
    m_connectType = value;
    emit connectTypeChanged();
}

QString KUserSetting::laserDeviceConnectInfo() const { return SettingAccess::copy(m_laserDeviceConnectInfoMutex, m_laserDeviceConnectInfo); }
// Stores the text without parsing it. No connection is opened or closed by the call; a listener on
// the signal or a later reader has to act on it.
void KUserSetting::setLaserDeviceConnectInfo(const QString & value)
{
    if (SettingAccess::assign(m_laserDeviceConnectInfoMutex, m_laserDeviceConnectInfo, value))
        emit laserDeviceConnectInfoChanged();
}

int KUserSetting::laserGateType() const { return m_laserGateType; }
void KUserSetting::setLaserGateType(int value)
{
    if (m_laserGateType == value)
        return;
    m_laserGateType = value;
    emit laserGateTypeChanged();
}

int KUserSetting::currentVisionGroup() const { return m_currentVisionGroup; }
// Not checked against maxVisionGroup, and lowering the maximum does not pull this value down.
// Callers have to keep the two consistent. Neither is saved.
void KUserSetting::setCurrentVisionGroup(int value)
{
    if (m_currentVisionGroup == value)
        return;
    m_currentVisionGroup = value;
    emit currentVisionGroupChanged();
}

int KUserSetting::maxVisionGroup() const { return m_maxVisionGroup; }
void KUserSetting::setMaxVisionGroup(int value)
{
    if (m_maxVisionGroup == value)
        return;
    m_maxVisionGroup = value;
    emit maxVisionGroupChanged();
}

bool KUserSetting::isRepeateCut() const { return m_isRepeateCut; }
// Setting this neither starts a run nor fills in the remaining count. It records the state for
// listeners and is not restored after a restart.
void KUserSetting::setIsRepeateCut(bool value)
{
    if (m_isRepeateCut == value)
        return;
    m_isRepeateCut = value;
    emit isRepeateCutChanged();
}

int KUserSetting::remainRepeateCutCount() const { return m_remainRepeateCutCount; }
// Changes independently of repeateCutCount. It is not decremented here: whoever drives the repeats
// has to set each new value, and each change is announced.
void KUserSetting::setRemainRepeateCutCount(int value)
{
    if (m_remainRepeateCutCount == value)
        return;
    m_remainRepeateCutCount = value;
    emit remainRepeateCutCountChanged();
}

int KUserSetting::repeateCutCount() const { return m_repeateCutCount; }
// The wanted total, which is saved. Changing it during a run leaves remainRepeateCutCount as it
// is.
void KUserSetting::setRepeateCutCount(int value)
{
    if (m_repeateCutCount == value)
        return;
    m_repeateCutCount = value;
    emit repeateCutCountChanged();
}

double KUserSetting::repeateCutInterval() const { return m_repeateCutInterval; }
void KUserSetting::setRepeateCutInterval(double value)
{
    if (m_repeateCutInterval == value)
        return;
    m_repeateCutInterval = value;
    emit repeateCutIntervalChanged();
}

int KUserSetting::repeateCutMode() const { return m_repeateCutMode; }
void KUserSetting::setRepeateCutMode(int value)
{
    if (m_repeateCutMode == value)
        return;
    m_repeateCutMode = value;
    emit repeateCutModeChanged();
}

bool KUserSetting::isClearRepeateCounter() const { return m_isClearRepeateCounter; }
// Only records the wish. Setting it to true does not itself reset remainRepeateCutCount.
void KUserSetting::setIsClearRepeateCounter(bool value)
{
    if (m_isClearRepeateCounter == value)
        return;
    m_isClearRepeateCounter = value;
    emit isClearRepeateCounterChanged();
}

bool KUserSetting::isPressOKToRepeatCut() const { return m_isPressOKToRepeatCut; }
void KUserSetting::setIsPressOKToRepeatCut(bool value)
{
    if (m_isPressOKToRepeatCut == value)
        return;
    m_isPressOKToRepeatCut = value;
    emit isPressOKToRepeatCutChanged();
}

double KUserSetting::frontBackStepLength() const { return m_frontBackStepLength; }
// The step length is used together with frontBackSpeed but set separately, so after changing both,
// a listener is called twice.
void KUserSetting::setFrontBackStepLength(double value)
{
    if (m_frontBackStepLength == value)
        return;
    m_frontBackStepLength = value;
    emit frontBackStepLengthChanged();
}

double KUserSetting::frontBackSpeed() const { return m_frontBackSpeed; }
void KUserSetting::setFrontBackSpeed(double value)
{
    if (m_frontBackSpeed == value)
        return;
    m_frontBackSpeed = value;
    emit frontBackSpeedChanged();
}

bool KUserSetting::isAllowBreakPointCut() const { return m_isAllowBreakPointCut; }
// The three break point flags describe the running process and are not saved. Each is set on its
// own, so withdrawing this one does not clear isBreakPointLocating or isBreakPointCutPunch.
void KUserSetting::setIsAllowBreakPointCut(bool value)
{
    if (m_isAllowBreakPointCut == value)
        return;
    m_isAllowBreakPointCut = value;
    emit isAllowBreakPointCutChanged();
}

bool KUserSetting::isBreakPointLocating() const { return m_isBreakPointLocating; }
void KUserSetting::setIsBreakPointLocating(bool value)
{
    if (m_isBreakPointLocating == value)
        return;
    m_isBreakPointLocating = value;
    emit isBreakPointLocatingChanged();
}

bool KUserSetting::isBreakPointCutPunch() const { return m_isBreakPointCutPunch; }
void KUserSetting::setIsBreakPointCutPunch(bool value)
{
    if (m_isBreakPointCutPunch == value)
        return;
    m_isBreakPointCutPunch = value;
    emit isBreakPointCutPunchChanged();
}

bool KUserSetting::cutAfterAutoReturned() const { return m_cutAfterAutoReturned; }
void KUserSetting::setCutAfterAutoReturned(bool value)
{
    if (m_cutAfterAutoReturned == value)
        return;
    m_cutAfterAutoReturned = value;
    emit cutAfterAutoReturnedChanged();
}

bool KUserSetting::softwareLimitation() const { return m_softwareLimitation; }
// Saved, so switching it off lasts beyond a restart until it is set again.
void KUserSetting::setSoftwareLimitation(bool value)
{
    if (m_softwareLimitation == value)
        return;
    m_softwareLimitation = value;
    emit softwareLimitationChanged();
}

double KUserSetting::overCutValue() const { return m_overCutValue; }
void KUserSetting::setOverCutValue(double value)
{
    if (m_overCutValue == value)
        return;
    m_overCutValue = value;
    emit overCutValueChanged();
}

int KUserSetting::manualOrderIndex() const { return m_manualOrderIndex; }
// Not saved, so manual ordering begins at the starting value in every process. The setter does not
// advance the index by itself.
void KUserSetting::setManualOrderIndex(int value)
{
    if (m_manualOrderIndex == value)
        return;
    m_manualOrderIndex = value;
    emit manualOrderIndexChanged();
}

double KUserSetting::manaulMicroJointLength() const { return m_manaulMicroJointLength; }
// A separate length from microJointLength, with its own key. Changing one has no effect on the
// other.
void KUserSetting::setManaulMicroJointLength(double value)
{
    if (m_manaulMicroJointLength == value)
        return;
    m_manaulMicroJointLength = value;
    emit manaulMicroJointLengthChanged();
}

bool KUserSetting::isMicroJointAvoid() const { return m_isMicroJointAvoid; }
void KUserSetting::setIsMicroJointAvoid(bool value)
{
    if (m_isMicroJointAvoid == value)
        return;
    m_isMicroJointAvoid = value;
    emit isMicroJointAvoidChanged();
}

double KUserSetting::microJointAvoidAngle() const { return m_microJointAvoidAngle; }
void KUserSetting::setMicroJointAvoidAngle(double value)
{
    if (m_microJointAvoidAngle == value)
        return;
    m_microJointAvoidAngle = value;
    emit microJointAvoidAngleChanged();
}

double KUserSetting::microJointAvoidLength() const { return m_microJointAvoidLength; }
void KUserSetting::setMicroJointAvoidLength(double value)
{
    if (m_microJointAvoidLength == value)
        return;
    m_microJointAvoidLength = value;
    emit microJointAvoidLengthChanged();
}

bool KUserSetting::autoChangeMicroJointStartPoint() const { return m_autoChangeMicroJointStartPoint; }
// Changes the preference only. Start points already chosen are not moved by this call.
void KUserSetting::setAutoChangeMicroJointStartPoint(bool value)
{
    if (m_autoChangeMicroJointStartPoint == value)
        return;
    m_autoChangeMicroJointStartPoint = value;
    emit autoChangeMicroJointStartPointChanged();
}

bool KUserSetting::selectEntityDashShow() const { return m_selectEntityDashShow; }
void KUserSetting::setSelectEntityDashShow(bool value)
{
    if (m_selectEntityDashShow == value)
        return;
    m_selectEntityDashShow = value;
    emit selectEntityDashShowChanged();
}

bool KUserSetting::pressOutEntityUnChecked() const { return m_pressOutEntityUnChecked; }
void KUserSetting::setPressOutEntityUnChecked(bool value)
{
    if (m_pressOutEntityUnChecked == value)
        return;
    m_pressOutEntityUnChecked = value;
    emit pressOutEntityUnCheckedChanged();
}

bool KUserSetting::isCutCube() const { return m_isCutCube; }
void KUserSetting::setIsCutCube(bool value)
{
    if (m_isCutCube == value)
        return;
    m_isCutCube = value;
    emit isCutCubeChanged();
}

bool KUserSetting::cubeHalfType() const { return m_cubeHalfType; }
// Takes a bool, so an integer type code passed by mistake would be converted without an error in
// ordinary C++ calls, with 2 and 1 both becoming true.
void KUserSetting::setCubeHalfType(bool value)
{
    if (m_cubeHalfType == value)
        return;
    m_cubeHalfType = value;
    emit cubeHalfTypeChanged();
}

double KUserSetting::cubeRadius() const { return m_cubeRadius; }
// Kept when isCutCube is off. The section and cross radii further down are separate members and do
// not follow this one.
void KUserSetting::setCubeRadius(double value)
{
    if (m_cubeRadius == value)
        return;
    m_cubeRadius = value;
    emit cubeRadiusChanged();
}

bool KUserSetting::qmlWarning() const { return m_qmlWarning; }
void KUserSetting::setQmlWarning(bool value)
{
    if (m_qmlWarning == value)
        return;
    m_qmlWarning = value;
    emit qmlWarningChanged();
}

double KUserSetting::goZeroBackX() const { return m_goZeroBackX; }
// Each axis has its own value, and no setter covers all of them. Updating X, Y and Z takes three
// calls and raises up to three signals.
void KUserSetting::setGoZeroBackX(double value)
{
    if (m_goZeroBackX == value)
        return;
    m_goZeroBackX = value;
    emit goZeroBackXChanged();
}

double KUserSetting::goZeroBackY() const { return m_goZeroBackY; }
void KUserSetting::setGoZeroBackY(double value)
{
    if (m_goZeroBackY == value)
        return;
    m_goZeroBackY = value;
    emit goZeroBackYChanged();
}

double KUserSetting::goZeroBackZ() const { return m_goZeroBackZ; }
void KUserSetting::setGoZeroBackZ(double value)
{
    if (m_goZeroBackZ == value)
        return;
    m_goZeroBackZ = value;
    emit goZeroBackZChanged();
}

bool KUserSetting::enableGlobleFocus() const { return m_enableGlobleFocus; }
// Does not alter any focus or height value; readers have to test the flag before they apply one.
void KUserSetting::setEnableGlobleFocus(bool value)
{
    if (m_enableGlobleFocus == value)
        return;
    m_enableGlobleFocus = value;
    emit enableGlobleFocusChanged();
}

double KUserSetting::cubeSectionAngle() const { return m_cubeSectionAngle; }
void KUserSetting::setCubeSectionAngle(double value)
{
    if (m_cubeSectionAngle == value)
        return;
    m_cubeSectionAngle = value;
    emit cubeSectionAngleChanged();
}

double KUserSetting::cubeSectionRadius() const { return m_cubeSectionRadius; }
void KUserSetting::setCubeSectionRadius(double value)
{
    if (m_cubeSectionRadius == value)
        return;
    m_cubeSectionRadius = value;
    emit cubeSectionRadiusChanged();
}

double KUserSetting::cubeCrossAngle() const { return m_cubeCrossAngle; }
void KUserSetting::setCubeCrossAngle(double value)
{
    if (m_cubeCrossAngle == value)
        return;
    m_cubeCrossAngle = value;
    emit cubeCrossAngleChanged();
}

double KUserSetting::cubeCrossRadius1() const { return m_cubeCrossRadius1; }
// The two cross radii are not ordered, so this one may be larger or smaller than cubeCrossRadius2.
void KUserSetting::setCubeCrossRadius1(double value)
{
    if (m_cubeCrossRadius1 == value)
        return;
    m_cubeCrossRadius1 = value;
    emit cubeCrossRadius1Changed();
}

double KUserSetting::cubeCrossRadius2() const { return m_cubeCrossRadius2; }
void KUserSetting::setCubeCrossRadius2(double value)
{
    if (m_cubeCrossRadius2 == value)
        return;
    m_cubeCrossRadius2 = value;
    emit cubeCrossRadius2Changed();
}

double KUserSetting::cubeCrossOffset() const { return m_cubeCrossOffset; }
void KUserSetting::setCubeCrossOffset(double value)
{
    if (m_cubeCrossOffset == value)
        return;
    m_cubeCrossOffset = value;
    emit cubeCrossOffsetChanged();
}

int KUserSetting::mutiCircle() const { return m_mutiCircle; }
// An int, saved under the same spelling. Zero and negative numbers are not refused, so a reader
// that loops this many times should expect them.
void KUserSetting::setMutiCircle(int value)
{
    if (m_mutiCircle == value)
        return;
    m_mutiCircle = value;
    emit mutiCircleChanged();
}

bool KUserSetting::isCoolLeadin() const { return m_isCoolLeadin; }
void KUserSetting::setIsCoolLeadin(bool value)
{
    if (m_isCoolLeadin == value)
        return;
    m_isCoolLeadin = value;
    emit isCoolLeadinChanged();
}

bool KUserSetting::isCoolAngle() const { return m_isCoolAngle; }
void KUserSetting::setIsCoolAngle(bool value)
{
    if (m_isCoolAngle == value)
        return;
    m_isCoolAngle = value;
    emit isCoolAngleChanged();
}

double KUserSetting::coolAngle() const { return m_coolAngle; }
// Kept while isCoolAngle is off. The flag says whether the number applies, so a stored angle alone
// does not mean that the function is on.
void KUserSetting::setCoolAngle(double value)
{
    if (m_coolAngle == value)
        return;
    m_coolAngle = value;
    emit coolAngleChanged();
}

int KUserSetting::xAxisMainMoterNum() const { return m_xAxisMainMoterNum; }
// Not checked for uniqueness, so the same number can be given to two axes. The setter only records
// it; the reader of the setting has to apply it to the hardware.
void KUserSetting::setXAxisMainMoterNum(int value)
{
    if (m_xAxisMainMoterNum == value)
        return;
    m_xAxisMainMoterNum = value;
    emit xAxisMainMoterNumChanged();
}

int KUserSetting::xAxisSlaveMoterNum() const { return m_xAxisSlaveMoterNum; }
// Has a meaning only together with xAxisIsTwoDrive, but is neither cleared nor ignored here when
// that flag is false.
void KUserSetting::setXAxisSlaveMoterNum(int value)
{
    if (m_xAxisSlaveMoterNum == value)
        return;
    m_xAxisSlaveMoterNum = value;
    emit xAxisSlaveMoterNumChanged();
}

bool KUserSetting::xAxisIsTwoDrive() const { return m_xAxisIsTwoDrive; }
// Changing the flag leaves both motor numbers alone. When switching to two drives, set the slave
// number first, so that listeners of this signal find it in place.
void KUserSetting::setXAxisIsTwoDrive(bool value)
{
    if (m_xAxisIsTwoDrive == value)
        return;
    m_xAxisIsTwoDrive = value;
    emit xAxisIsTwoDriveChanged();
}

int KUserSetting::yAxisMainMoterNum() const { return m_yAxisMainMoterNum; }
void KUserSetting::setYAxisMainMoterNum(int value)
{
    if (m_yAxisMainMoterNum == value)
        return;
    m_yAxisMainMoterNum = value;
    emit yAxisMainMoterNumChanged();
}

int KUserSetting::yAxisSlaveMoterNum() const { return m_yAxisSlaveMoterNum; }
void KUserSetting::setYAxisSlaveMoterNum(int value)
{
    if (m_yAxisSlaveMoterNum == value)
        return;
    m_yAxisSlaveMoterNum = value;
    emit yAxisSlaveMoterNumChanged();
}

bool KUserSetting::yAxisIsTwoDrive() const { return m_yAxisIsTwoDrive; }
void KUserSetting::setYAxisIsTwoDrive(bool value)
{
    if (m_yAxisIsTwoDrive == value)
        return;
    m_yAxisIsTwoDrive = value;
    emit yAxisIsTwoDriveChanged();
}

int KUserSetting::zAxisMainMoterNum() const { return m_zAxisMainMoterNum; }
// Z follows the same arrangement as X and Y with members of its own. A change to one axis never
// sends the signals of another.
void KUserSetting::setZAxisMainMoterNum(int value)
{
    if (m_zAxisMainMoterNum == value)
        return;
    m_zAxisMainMoterNum = value;
    emit zAxisMainMoterNumChanged();
}

int KUserSetting::zAxisSlaveMoterNum() const { return m_zAxisSlaveMoterNum; }
void KUserSetting::setZAxisSlaveMoterNum(int value)
{
    if (m_zAxisSlaveMoterNum == value)
        return;
    m_zAxisSlaveMoterNum = value;
    emit zAxisSlaveMoterNumChanged();
}

bool KUserSetting::zAxisIsTwoDrive() const { return m_zAxisIsTwoDrive; }
void KUserSetting::setZAxisIsTwoDrive(bool value)
{
    if (m_zAxisIsTwoDrive == value)
        return;
    m_zAxisIsTwoDrive = value;
    emit zAxisIsTwoDriveChanged();
}

int KUserSetting::wAxisMainMoterNum() const { return m_wAxisMainMoterNum; }
void KUserSetting::setWAxisMainMoterNum(int value)
{
    if (m_wAxisMainMoterNum == value)
        return;
    m_wAxisMainMoterNum = value;
    emit wAxisMainMoterNumChanged();
}

int KUserSetting::wAxisSlaveMoterNum() const { return m_wAxisSlaveMoterNum; }
void KUserSetting::setWAxisSlaveMoterNum(int value)
{
    if (m_wAxisSlaveMoterNum == value)
        return;
    m_wAxisSlaveMoterNum = value;
    emit wAxisSlaveMoterNumChanged();
}

bool KUserSetting::wAxisIsTwoDrive() const { return m_wAxisIsTwoDrive; }
// The W flag is independent of the other axes, so a mixture of single and double drives can be
// described.
void KUserSetting::setWAxisIsTwoDrive(bool value)
{
    if (m_wAxisIsTwoDrive == value)
        return;
    m_wAxisIsTwoDrive = value;
    emit wAxisIsTwoDriveChanged();
}

bool KUserSetting::isCHC_Checked() const { return m_isCHC_Checked; }
// The underscore runs through the getter, the setter, the signal and the JSON key, so a search for
// the setting has to include it.
void KUserSetting::setIsCHC_Checked(bool value)
{
    if (m_isCHC_Checked == value)
        return;
    m_isCHC_Checked = value;
    emit isCHC_CheckedChanged();
}

double KUserSetting::stepValue() const { return m_stepValue; }
void KUserSetting::setStepValue(double value)
{
    if (m_stepValue == value)
        return;
    m_stepValue = value;
    emit stepValueChanged();
}

bool KUserSetting::isJogStep_Checked() const { return m_isJogStep_Checked; }
// Independent of isJogFast_Checked. Switching step mode on does not switch fast mode off, so a
// screen that allows only one of them has to set both flags.
void KUserSetting::setIsJogStep_Checked(bool value)
{
    if (m_isJogStep_Checked == value)
        return;
    m_isJogStep_Checked = value;
    emit isJogStep_CheckedChanged();
}

double KUserSetting::commonValue() const { return m_commonValue; }
// commonValue and fastValue are both kept at all times. Which one is used does not follow from
// these setters, since neither looks at isJogFast_Checked.
void KUserSetting::setCommonValue(double value)
{
    if (m_commonValue == value)
        return;
    m_commonValue = value;
    emit commonValueChanged();
}

double KUserSetting::fastValue() const { return m_fastValue; }
void KUserSetting::setFastValue(double value)
{
    if (m_fastValue == value)
        return;
    m_fastValue = value;
    emit fastValueChanged();
}

bool KUserSetting::isJogFast_Checked() const { return m_isJogFast_Checked; }
// Saved together with fastValue, so after a reload the mode and its number return together, the
// number being set first.
void KUserSetting::setIsJogFast_Checked(bool value)
{
    if (m_isJogFast_Checked == value)
        return;
    m_isJogFast_Checked = value;
    emit isJogFast_CheckedChanged();
}

bool KUserSetting::hatchBoundCvtArc() const { return m_hatchBoundCvtArc; }
// Has no JSON key in either direction, so it holds for the running process only. Like the other
// setters it just records and announces the value, and no existing hatch boundary is converted by
// the call.
void KUserSetting::setHatchBoundCvtArc(bool value)
{
    if (m_hatchBoundCvtArc == value)
        return;
    m_hatchBoundCvtArc = value;
    emit hatchBoundCvtArcChanged();
}
// </generated>
