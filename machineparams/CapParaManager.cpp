/*
 * Keeps one group of named settings in a shared object, fills it from JSON and tells listeners
 * about changes. Values enter through fromJson, which passes each key it finds to the matching
 * setter, or through a direct call of that setter. A setter stores the value and signals only if
 * it differs from the held one. A load ends with groupLoaded, so a listener can react to single
 * values or wait for the whole group. The setters check no range and touch no second setting, so
 * limits and links between settings are left to the callers.
 */
#include "machineparams/CapParaManager.h"

#include "machineparams/ParamAccess.h"

// No setting is assigned here, so the starting values can only come from the class declaration. A
// key that is missing from the first load therefore keeps that starting value.
CapParaManager::CapParaManager(QObject *parent)
    : QObject(parent)
{
}

// All callers get the same object. It is a static and not a heap object, so nobody may delete the
// returned pointer.
CapParaManager *CapParaManager::instance()
{
    // Built on the first call; the language guarantees a single construction even when several
    // threads arrive together. It is given no parent, so no QObject tree tries to delete it, and
    // it lives until the process exits.
    static CapParaManager manager;
    return &manager;
}

// Merges the object into the current settings and does not reset them first: a missing key leaves
// its setting untouched, so an empty object changes nothing and still ends in groupLoaded. A key
// that is present with a JSON null counts as contained and goes through the SettingAccess
// conversion like any other value. Because each value passes through its setter, loading the same
// object twice sends the single change signals only the first time, as long as no value is NaN.
void CapParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("coilWidth")))
        setCoilWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("coilWidth"))));
    // The key text is the stored format. Renaming a key here makes older data silently skip this
    // setting, since the contains test then fails without any message.
    if (object.contains(QStringLiteral("coilDistance")))
        setCoilDistance(SettingAccess::jsonDouble(object.value(QStringLiteral("coilDistance"))));
    if (object.contains(QStringLiteral("cylinderOffDelay")))
        setCylinderOffDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("cylinderOffDelay"))));
    if (object.contains(QStringLiteral("cylinderOnDelay")))
        setCylinderOnDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("cylinderOnDelay"))));
    if (object.contains(QStringLiteral("backMargin")))
        setBackMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("backMargin"))));
    if (object.contains(QStringLiteral("frontMargin")))
        setFrontMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("frontMargin"))));
    // Switches go through jsonBool and numbers through jsonDouble or jsonInt. The converter has to
    // fit the setter's parameter type, because C++ would convert a mismatch implicitly and the
    // compiler need not complain.
    if (object.contains(QStringLiteral("rotate")))
        setRotate(SettingAccess::jsonBool(object.value(QStringLiteral("rotate"))));
    // The spelling of this key, the setter and the signal belongs together. Correcting it in the
    // key alone would stop existing data from being found.
    if (object.contains(QStringLiteral("pullOutMatrial")))
        setPullOutMatrial(SettingAccess::jsonBool(object.value(QStringLiteral("pullOutMatrial"))));
    if (object.contains(QStringLiteral("knifeDownDelay")))
        setKnifeDownDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("knifeDownDelay"))));
    if (object.contains(QStringLiteral("knifeUpDelay")))
        setKnifeUpDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("knifeUpDelay"))));
    if (object.contains(QStringLiteral("blowAirDelay")))
        setBlowAirDelay(SettingAccess::jsonDouble(object.value(QStringLiteral("blowAirDelay"))));
    if (object.contains(QStringLiteral("knifeLast")))
        setKnifeLast(SettingAccess::jsonBool(object.value(QStringLiteral("knifeLast"))));
    if (object.contains(QStringLiteral("coilToCoil")))
        setCoilToCoil(SettingAccess::jsonBool(object.value(QStringLiteral("coilToCoil"))));
    if (object.contains(QStringLiteral("useOffset")))
        setUseOffset(SettingAccess::jsonBool(object.value(QStringLiteral("useOffset"))));
    if (object.contains(QStringLiteral("detectKnife")))
        setDetectKnife(SettingAccess::jsonBool(object.value(QStringLiteral("detectKnife"))));
    if (object.contains(QStringLiteral("useLayerPara")))
        setUseLayerPara(SettingAccess::jsonBool(object.value(QStringLiteral("useLayerPara"))));
    if (object.contains(QStringLiteral("useSplitCompositionLaserCheck")))
        setUseSplitCompositionLaserCheck(SettingAccess::jsonBool(object.value(QStringLiteral("useSplitCompositionLaserCheck"))));
    if (object.contains(QStringLiteral("markSpeed")))
        setMarkSpeed(SettingAccess::jsonDouble(object.value(QStringLiteral("markSpeed"))));
    // Counts and mode numbers use jsonInt, so the setter receives a whole number and its equality
    // test is exact.
    if (object.contains(QStringLiteral("turnCnt")))
        setTurnCnt(SettingAccess::jsonInt(object.value(QStringLiteral("turnCnt"))));
    if (object.contains(QStringLiteral("repeatCnt")))
        setRepeatCnt(SettingAccess::jsonInt(object.value(QStringLiteral("repeatCnt"))));
    // The switch is loaded before the four values that share its name prefix. Each is read on its
    // own, so an object may carry the switch without the values, or the values without the switch,
    // and whatever it leaves out keeps its old state.
    if (object.contains(QStringLiteral("reduceExpand")))
        setReduceExpand(SettingAccess::jsonBool(object.value(QStringLiteral("reduceExpand"))));
    if (object.contains(QStringLiteral("reduceExpandX")))
        setReduceExpandX(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandX"))));
    if (object.contains(QStringLiteral("reduceExpandY")))
        setReduceExpandY(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandY"))));
    if (object.contains(QStringLiteral("reduceExpandX2")))
        setReduceExpandX2(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandX2"))));
    if (object.contains(QStringLiteral("reduceExpandY2")))
        setReduceExpandY2(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandY2"))));
    if (object.contains(QStringLiteral("smallDrillRepeatCountPlus")))
        setSmallDrillRepeatCountPlus(SettingAccess::jsonInt(object.value(QStringLiteral("smallDrillRepeatCountPlus"))));
    if (object.contains(QStringLiteral("smallDrillSize")))
        setSmallDrillSize(SettingAccess::jsonDouble(object.value(QStringLiteral("smallDrillSize"))));
    // Order matters to listeners that are called directly. If finishCountPause holds 10 and the
    // object brings useFinishCountPause true and finishCountPause 50, a slot on
    // useFinishCountPauseChanged still reads 10, as the count is loaded by the next step. Code
    // that needs both values should wait for groupLoaded.
    if (object.contains(QStringLiteral("useFinishCountPause")))
        setUseFinishCountPause(SettingAccess::jsonBool(object.value(QStringLiteral("useFinishCountPause"))));
    if (object.contains(QStringLiteral("finishCountPause")))
        setFinishCountPause(SettingAccess::jsonInt(object.value(QStringLiteral("finishCountPause"))));
    if (object.contains(QStringLiteral("finishFilePause")))
        setFinishFilePause(SettingAccess::jsonBool(object.value(QStringLiteral("finishFilePause"))));
    if (object.contains(QStringLiteral("capCutOnePause")))
        setCapCutOnePause(SettingAccess::jsonBool(object.value(QStringLiteral("capCutOnePause"))));
    // The number is taken as it comes, with no test against a list of known modes, so code that
    // switches on workMode needs a branch for unexpected values.
    if (object.contains(QStringLiteral("workMode")))
        setWorkMode(SettingAccess::jsonInt(object.value(QStringLiteral("workMode"))));
    if (object.contains(QStringLiteral("knifeLastMatrialMode")))
        setKnifeLastMatrialMode(SettingAccess::jsonBool(object.value(QStringLiteral("knifeLastMatrialMode"))));
    if (object.contains(QStringLiteral("useOrdinateCut")))
        setUseOrdinateCut(SettingAccess::jsonBool(object.value(QStringLiteral("useOrdinateCut"))));
    if (object.contains(QStringLiteral("multSectionCut")))
        setMultSectionCut(SettingAccess::jsonInt(object.value(QStringLiteral("multSectionCut"))));
    if (object.contains(QStringLiteral("fillTypeLength")))
        setFillTypeLength(SettingAccess::jsonInt(object.value(QStringLiteral("fillTypeLength"))));
    if (object.contains(QStringLiteral("markCountType")))
        setMarkCountType(SettingAccess::jsonInt(object.value(QStringLiteral("markCountType"))));
    if (object.contains(QStringLiteral("sectionLen")))
        setSectionLen(SettingAccess::jsonDouble(object.value(QStringLiteral("sectionLen"))));
    if (object.contains(QStringLiteral("markWidthOffset")))
        setMarkWidthOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("markWidthOffset"))));
    if (object.contains(QStringLiteral("markWidthOffset2")))
        setMarkWidthOffset2(SettingAccess::jsonDouble(object.value(QStringLiteral("markWidthOffset2"))));
    if (object.contains(QStringLiteral("markCircleDistance")))
        setMarkCircleDistance(SettingAccess::jsonDouble(object.value(QStringLiteral("markCircleDistance"))));
    if (object.contains(QStringLiteral("markThreeOffset")))
        setMarkThreeOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("markThreeOffset"))));
    if (object.contains(QStringLiteral("markUseFill")))
        setMarkUseFill(SettingAccess::jsonBool(object.value(QStringLiteral("markUseFill"))));
    if (object.contains(QStringLiteral("fillDistance")))
        setFillDistance(SettingAccess::jsonDouble(object.value(QStringLiteral("fillDistance"))));
    // Unlike turnCnt and repeatCnt this one is read as a double, matching its setter, so a
    // fractional value such as 2.5 is kept and not cut to 2.
    if (object.contains(QStringLiteral("createRepeatCount")))
        setCreateRepeatCount(SettingAccess::jsonDouble(object.value(QStringLiteral("createRepeatCount"))));
    if (object.contains(QStringLiteral("firstZeroX")))
        setFirstZeroX(SettingAccess::jsonDouble(object.value(QStringLiteral("firstZeroX"))));
    if (object.contains(QStringLiteral("firstZeroY")))
        setFirstZeroY(SettingAccess::jsonDouble(object.value(QStringLiteral("firstZeroY"))));
    if (object.contains(QStringLiteral("secondZeroX")))
        setSecondZeroX(SettingAccess::jsonDouble(object.value(QStringLiteral("secondZeroX"))));
    if (object.contains(QStringLiteral("secondZeroY")))
        setSecondZeroY(SettingAccess::jsonDouble(object.value(QStringLiteral("secondZeroY"))));
    if (object.contains(QStringLiteral("distance")))
        setDistance(SettingAccess::jsonDouble(object.value(QStringLiteral("distance"))));
    // Last key of the group. The two settings processCount and processCountResidue are not among
    // the keys, so a load never changes them. A new setting belongs before the groupLoaded signal,
    // otherwise its listeners would find the old value when the group is reported complete.
    if (object.contains(QStringLiteral("distance2")))
        setDistance2(SettingAccess::jsonDouble(object.value(QStringLiteral("distance2"))));
    // </generated>
    emit groupLoaded();
}

// <generated accessors>
double CapParaManager::coilWidth() const { return m_coilWidth; }
// Pattern for the setters below: compare, store, then signal. The early return is also what ends a
// loop between two-way bindings, because a value that is echoed back equals the held one and goes
// no further.
void CapParaManager::setCoilWidth(double value)
{
    // The comparison is exact, with no tolerance. With 0.3 held, setting 0.1 + 0.2 counts as a
    // change, since the two doubles differ in their last bits. NaN equals nothing, itself
    // included, so setting NaN signals on each call. Zero and minus zero compare equal, so the
    // held sign stays.
    if (m_coilWidth == value)
        return;
    // Stored before the signal, so that a directly connected slot that calls coilWidth() already
    // gets the new value.
    m_coilWidth = value;
    // The signal carries no argument, so listeners read the value back through the getter.
    // Directly connected slots run inside this call, and the setter returns only after they have
    // finished.
    emit coilWidthChanged();
}

double CapParaManager::coilDistance() const { return m_coilDistance; }
void CapParaManager::setCoilDistance(double value)
{
    if (m_coilDistance == value)
        return;
    m_coilDistance = value;
    emit coilDistanceChanged();
}

double CapParaManager::cylinderOffDelay() const { return m_cylinderOffDelay; }
void CapParaManager::setCylinderOffDelay(double value)
{
    if (m_cylinderOffDelay == value)
        return;
    m_cylinderOffDelay = value;
    emit cylinderOffDelayChanged();
}

double CapParaManager::cylinderOnDelay() const { return m_cylinderOnDelay; }
void CapParaManager::setCylinderOnDelay(double value)
{
    if (m_cylinderOnDelay == value)
        return;
    m_cylinderOnDelay = value;
    emit cylinderOnDelayChanged();
}

double CapParaManager::backMargin() const { return m_backMargin; }
// Margins are separate settings: changing the back one neither moves nor signals the front one.
// The sign is not checked, so a negative margin is stored as given.
void CapParaManager::setBackMargin(double value)
{
    if (m_backMargin == value)
        return;
    m_backMargin = value;
    emit backMarginChanged();
}

double CapParaManager::frontMargin() const { return m_frontMargin; }
void CapParaManager::setFrontMargin(double value)
{
    if (m_frontMargin == value)
        return;
    m_frontMargin = value;
    emit frontMarginChanged();
}

bool CapParaManager::rotate() const { return m_rotate; }
// For a bool the early return means that a signal stands for a real flip: setting true twice sends
// one signal at most.
void CapParaManager::setRotate(bool value)
{
    if (m_rotate == value)
        return;
    m_rotate = value;
    emit rotateChanged();
}

bool CapParaManager::pullOutMatrial() const { return m_pullOutMatrial; }
void CapParaManager::setPullOutMatrial(bool value)
{
    if (m_pullOutMatrial == value)
        return;
    m_pullOutMatrial = value;
    emit pullOutMatrialChanged();
}

double CapParaManager::knifeDownDelay() const { return m_knifeDownDelay; }
void CapParaManager::setKnifeDownDelay(double value)
{
    if (m_knifeDownDelay == value)
        return;
    m_knifeDownDelay = value;
    emit knifeDownDelayChanged();
}

double CapParaManager::knifeUpDelay() const { return m_knifeUpDelay; }
void CapParaManager::setKnifeUpDelay(double value)
{
    if (m_knifeUpDelay == value)
        return;
    m_knifeUpDelay = value;
    emit knifeUpDelayChanged();
}

double CapParaManager::blowAirDelay() const { return m_blowAirDelay; }
void CapParaManager::setBlowAirDelay(double value)
{
    if (m_blowAirDelay == value)
        return;
    m_blowAirDelay = value;
    emit blowAirDelayChanged();
}

bool CapParaManager::knifeLast() const { return m_knifeLast; }
// Independent of knifeLastMatrialMode further down. Turning this switch off leaves that one as it
// was, so code that combines them has to test both.
void CapParaManager::setKnifeLast(bool value)
{
    if (m_knifeLast == value)
        return;
    m_knifeLast = value;
    emit knifeLastChanged();
}

bool CapParaManager::coilToCoil() const { return m_coilToCoil; }
void CapParaManager::setCoilToCoil(bool value)
{
    if (m_coilToCoil == value)
        return;
    m_coilToCoil = value;
    emit coilToCoilChanged();
}

bool CapParaManager::useOffset() const { return m_useOffset; }
void CapParaManager::setUseOffset(bool value)
{
    if (m_useOffset == value)
        return;
    m_useOffset = value;
    emit useOffsetChanged();
}

bool CapParaManager::detectKnife() const { return m_detectKnife; }
void CapParaManager::setDetectKnife(bool value)
{
    if (m_detectKnife == value)
        return;
    m_detectKnife = value;
    emit detectKnifeChanged();
}

bool CapParaManager::useLayerPara() const { return m_useLayerPara; }
void CapParaManager::setUseLayerPara(bool value)
{
    if (m_useLayerPara == value)
        return;
    m_useLayerPara = value;
    emit useLayerParaChanged();
}

bool CapParaManager::useSplitCompositionLaserCheck() const { return m_useSplitCompositionLaserCheck; }
void CapParaManager::setUseSplitCompositionLaserCheck(bool value)
{
    if (m_useSplitCompositionLaserCheck == value)
        return;
    m_useSplitCompositionLaserCheck = value;
    emit useSplitCompositionLaserCheckChanged();
}

double CapParaManager::markSpeed() const { return m_markSpeed; }
void CapParaManager::setMarkSpeed(double value)
{
    if (m_markSpeed == value)
        return;
    m_markSpeed = value;
    emit markSpeedChanged();
}

int CapParaManager::turnCnt() const { return m_turnCnt; }
// Zero and negative counts are accepted here, so a loop or a division that uses turnCnt has to
// cope with them itself.
void CapParaManager::setTurnCnt(int value)
{
    if (m_turnCnt == value)
        return;
    m_turnCnt = value;
    emit turnCntChanged();
}

int CapParaManager::repeatCnt() const { return m_repeatCnt; }
void CapParaManager::setRepeatCnt(int value)
{
    if (m_repeatCnt == value)
        return;
    m_repeatCnt = value;
    emit repeatCntChanged();
}

bool CapParaManager::reduceExpand() const { return m_reduceExpand; }
// Flips the switch only. The X, Y, X2 and Y2 values stay stored while it is off, so switching it
// on again brings back the same numbers without a reload.
void CapParaManager::setReduceExpand(bool value)
{
    if (m_reduceExpand == value)
        return;
    m_reduceExpand = value;
    emit reduceExpandChanged();
}

double CapParaManager::reduceExpandX() const { return m_reduceExpandX; }
void CapParaManager::setReduceExpandX(double value)
{
    if (m_reduceExpandX == value)
        return;
    m_reduceExpandX = value;
    emit reduceExpandXChanged();
}

double CapParaManager::reduceExpandY() const { return m_reduceExpandY; }
void CapParaManager::setReduceExpandY(double value)
{
    if (m_reduceExpandY == value)
        return;
    m_reduceExpandY = value;
    emit reduceExpandYChanged();
}

double CapParaManager::reduceExpandX2() const { return m_reduceExpandX2; }
void CapParaManager::setReduceExpandX2(double value)
{
    if (m_reduceExpandX2 == value)
        return;
    m_reduceExpandX2 = value;
    emit reduceExpandX2Changed();
}

double CapParaManager::reduceExpandY2() const { return m_reduceExpandY2; }
void CapParaManager::setReduceExpandY2(double value)
{
    if (m_reduceExpandY2 == value)
        return;
    m_reduceExpandY2 = value;
    emit reduceExpandY2Changed();
}

int CapParaManager::smallDrillRepeatCountPlus() const { return m_smallDrillRepeatCountPlus; }
void CapParaManager::setSmallDrillRepeatCountPlus(int value)
{
    if (m_smallDrillRepeatCountPlus == value)
        return;
    m_smallDrillRepeatCountPlus = value;
    emit smallDrillRepeatCountPlusChanged();
}

double CapParaManager::smallDrillSize() const { return m_smallDrillSize; }
void CapParaManager::setSmallDrillSize(double value)
{
    if (m_smallDrillSize == value)
        return;
    m_smallDrillSize = value;
    emit smallDrillSizeChanged();
}

bool CapParaManager::useFinishCountPause() const { return m_useFinishCountPause; }
// Switches the pause by count on or off without touching finishCountPause. The stored count
// survives while the switch is off, and the switch can be on while the count is zero.
void CapParaManager::setUseFinishCountPause(bool value)
{
    if (m_useFinishCountPause == value)
        return;
    m_useFinishCountPause = value;
    emit useFinishCountPauseChanged();
}

int CapParaManager::finishCountPause() const { return m_finishCountPause; }
void CapParaManager::setFinishCountPause(int value)
{
    if (m_finishCountPause == value)
        return;
    m_finishCountPause = value;
    emit finishCountPauseChanged();
}

bool CapParaManager::finishFilePause() const { return m_finishFilePause; }
void CapParaManager::setFinishFilePause(bool value)
{
    if (m_finishFilePause == value)
        return;
    m_finishFilePause = value;
    emit finishFilePauseChanged();
}

bool CapParaManager::capCutOnePause() const { return m_capCutOnePause; }
void CapParaManager::setCapCutOnePause(bool value)
{
    if (m_capCutOnePause == value)
        return;
    m_capCutOnePause = value;
    emit capCutOnePauseChanged();
}

int CapParaManager::workMode() const { return m_workMode; }
// Listeners are told after the switch and get no old mode. One that must undo something from the
// previous mode has to remember that mode itself.
void CapParaManager::setWorkMode(int value)
{
    if (m_workMode == value)
        return;
    m_workMode = value;
    emit workModeChanged();
}

bool CapParaManager::knifeLastMatrialMode() const { return m_knifeLastMatrialMode; }
void CapParaManager::setKnifeLastMatrialMode(bool value)
{
    if (m_knifeLastMatrialMode == value)
        return;
    m_knifeLastMatrialMode = value;
    emit knifeLastMatrialModeChanged();
}

bool CapParaManager::useOrdinateCut() const { return m_useOrdinateCut; }
void CapParaManager::setUseOrdinateCut(bool value)
{
    if (m_useOrdinateCut == value)
        return;
    m_useOrdinateCut = value;
    emit useOrdinateCutChanged();
}

int CapParaManager::multSectionCut() const { return m_multSectionCut; }
// An int and not a bool, although the name reads like a switch. Values above 1 are kept, so
// testing it for true is not the same as comparing it with 1.
void CapParaManager::setMultSectionCut(int value)
{
    if (m_multSectionCut == value)
        return;
    m_multSectionCut = value;
    emit multSectionCutChanged();
}

int CapParaManager::fillTypeLength() const { return m_fillTypeLength; }
void CapParaManager::setFillTypeLength(int value)
{
    if (m_fillTypeLength == value)
        return;
    m_fillTypeLength = value;
    emit fillTypeLengthChanged();
}

int CapParaManager::markCountType() const { return m_markCountType; }
void CapParaManager::setMarkCountType(int value)
{
    if (m_markCountType == value)
        return;
    m_markCountType = value;
    emit markCountTypeChanged();
}

double CapParaManager::sectionLen() const { return m_sectionLen; }
void CapParaManager::setSectionLen(double value)
{
    if (m_sectionLen == value)
        return;
    m_sectionLen = value;
    emit sectionLenChanged();
}

double CapParaManager::markWidthOffset() const { return m_markWidthOffset; }
void CapParaManager::setMarkWidthOffset(double value)
{
    if (m_markWidthOffset == value)
        return;
    m_markWidthOffset = value;
    emit markWidthOffsetChanged();
}

double CapParaManager::markWidthOffset2() const { return m_markWidthOffset2; }
void CapParaManager::setMarkWidthOffset2(double value)
{
    if (m_markWidthOffset2 == value)
        return;
    m_markWidthOffset2 = value;
    emit markWidthOffset2Changed();
}

double CapParaManager::markCircleDistance() const { return m_markCircleDistance; }
void CapParaManager::setMarkCircleDistance(double value)
{
    if (m_markCircleDistance == value)
        return;
    m_markCircleDistance = value;
    emit markCircleDistanceChanged();
}

double CapParaManager::markThreeOffset() const { return m_markThreeOffset; }
void CapParaManager::setMarkThreeOffset(double value)
{
    if (m_markThreeOffset == value)
        return;
    m_markThreeOffset = value;
    emit markThreeOffsetChanged();
}

bool CapParaManager::markUseFill() const { return m_markUseFill; }
void CapParaManager::setMarkUseFill(bool value)
{
    if (m_markUseFill == value)
        return;
    m_markUseFill = value;
    emit markUseFillChanged();
}

double CapParaManager::fillDistance() const { return m_fillDistance; }
void CapParaManager::setFillDistance(double value)
{
    if (m_fillDistance == value)
        return;
    m_fillDistance = value;
    emit fillDistanceChanged();
}

double CapParaManager::createRepeatCount() const { return m_createRepeatCount; }
// Compared and stored as a double, so 3.0 and 3.5 are different values here. A caller that needs a
// whole number has to choose the rounding.
void CapParaManager::setCreateRepeatCount(double value)
{
    if (m_createRepeatCount == value)
        return;
    m_createRepeatCount = value;
    emit createRepeatCountChanged();
}

double CapParaManager::firstZeroX() const { return m_firstZeroX; }
// A point is two settings with two signals. Moving it from (1, 2) to (3, 4) by setting X and then
// Y passes through (3, 2), and a slot on firstZeroXChanged sees that intermediate point.
void CapParaManager::setFirstZeroX(double value)
{
    if (m_firstZeroX == value)
        return;
    m_firstZeroX = value;
    emit firstZeroXChanged();
}

double CapParaManager::firstZeroY() const { return m_firstZeroY; }
void CapParaManager::setFirstZeroY(double value)
{
    if (m_firstZeroY == value)
        return;
    m_firstZeroY = value;
    emit firstZeroYChanged();
}

double CapParaManager::secondZeroX() const { return m_secondZeroX; }
void CapParaManager::setSecondZeroX(double value)
{
    if (m_secondZeroX == value)
        return;
    m_secondZeroX = value;
    emit secondZeroXChanged();
}

double CapParaManager::secondZeroY() const { return m_secondZeroY; }
void CapParaManager::setSecondZeroY(double value)
{
    if (m_secondZeroY == value)
        return;
    m_secondZeroY = value;
    emit secondZeroYChanged();
}

double CapParaManager::distance() const { return m_distance; }
void CapParaManager::setDistance(double value)
{
    if (m_distance == value)
        return;
    m_distance = value;
    emit distanceChanged();
}

double CapParaManager::distance2() const { return m_distance2; }
// Separate from distance: neither setter updates the other, so code that needs the two equal has
// to set both.
void CapParaManager::setDistance2(double value)
{
    if (m_distance2 == value)
        return;
    m_distance2 = value;
    emit distance2Changed();
}

int CapParaManager::processCount() const { return m_processCount; }
// Changed only through this setter, as fromJson has no key for it. Reloading the group therefore
// does not reset a running count.
void CapParaManager::setProcessCount(int value)
{
    if (m_processCount == value)
        return;
    m_processCount = value;
    emit processCountChanged();
}

int CapParaManager::processCountResidue() const { return m_processCountResidue; }
// Not calculated from processCount. Whoever changes the count has to set this value too, and
// between the two calls listeners see a new number beside an old one.
void CapParaManager::setProcessCountResidue(int value)
{
    if (m_processCountResidue == value)
        return;
    m_processCountResidue = value;
    emit processCountResidueChanged();
}
// </generated>
