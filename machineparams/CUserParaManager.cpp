/*
 * Keeps one shared set of user-adjustable processing, display and offset settings and notifies
 * listeners when they change. fromJson reads the general keys, then hands the same JSON object to
 * overallOffsetFromJson for the offset, scaling and rotation keys, and finally emits groupLoaded.
 * Both loaders go through the setters, so a loaded value and one set by other code take the same
 * path: an equal value is ignored, a different one is stored and followed by its own signal.
 * Listeners can therefore follow single values or wait for groupLoaded to handle a whole load at
 * once.
 */
#include "machineparams/CUserParaManager.h"

#include "machineparams/ParamAccess.h"

// Reads no settings, so an instance is usable before fromJson has run but then carries only the
// values given by the class declaration.
CUserParaManager::CUserParaManager(QObject *parent)
    : QObject(parent)
{
}

// Shared access point for these settings. Callers get a plain pointer to an object that lives
// until static destruction at program exit, so they must neither delete it nor use it from code
// that runs after that.
CUserParaManager *CUserParaManager::instance()
{
    // Created on first use instead of at program start, which avoids depending on the order in
    // which static objects in different source files are initialised.
    static CUserParaManager manager;
    return &manager;
}

// Merges the object into the current settings: keys that are absent keep their values, so an
// object with just cutCount leaves the others alone. Nothing is reset to a default first; a caller
// that wants a clean state has to supply the full set of keys. The closing groupLoaded is emitted
// on every call, even when the object is empty or repeats the current values, so it means "load
// finished" and not "something changed".
void CUserParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("dataZero")))
        setDataZero(SettingAccess::jsonInt(object.value(QStringLiteral("dataZero"))));
    // Each entry names its key twice, once for the test and once for the read. The two literals
    // must stay identical: value() on a missing key yields an undefined QJsonValue, which the
    // converter would then turn into a setting.
    if (object.contains(QStringLiteral("startFinisReturnHome")))
        setStartFinisReturnHome(SettingAccess::jsonBool(object.value(QStringLiteral("startFinisReturnHome"))));
    if (object.contains(QStringLiteral("autoSplitBlock")))
        setAutoSplitBlock(SettingAccess::jsonBool(object.value(QStringLiteral("autoSplitBlock"))));
    if (object.contains(QStringLiteral("machinedHoleNumb")))
        setMachinedHoleNumb(SettingAccess::jsonBool(object.value(QStringLiteral("machinedHoleNumb"))));
    if (object.contains(QStringLiteral("machinedLen")))
        setMachinedLen(SettingAccess::jsonBool(object.value(QStringLiteral("machinedLen"))));
    if (object.contains(QStringLiteral("dataProcessing")))
        setDataProcessing(SettingAccess::jsonBool(object.value(QStringLiteral("dataProcessing"))));
    if (object.contains(QStringLiteral("checkProcessFinishHome")))
        setCheckProcessFinishHome(SettingAccess::jsonBool(object.value(QStringLiteral("checkProcessFinishHome"))));
    if (object.contains(QStringLiteral("eraseRepeatLine")))
        setEraseRepeatLine(SettingAccess::jsonBool(object.value(QStringLiteral("eraseRepeatLine"))));
    if (object.contains(QStringLiteral("joinDrill")))
        setJoinDrill(SettingAccess::jsonBool(object.value(QStringLiteral("joinDrill"))));
    if (object.contains(QStringLiteral("dataCompare")))
        setDataCompare(SettingAccess::jsonBool(object.value(QStringLiteral("dataCompare"))));
    if (object.contains(QStringLiteral("optimizeVerts")))
        setOptimizeVerts(SettingAccess::jsonBool(object.value(QStringLiteral("optimizeVerts"))));
    // Applied before splineToPolylineTol further down. A directly connected slot for
    // splineToPolylineChanged therefore still reads the previous tolerance during a load; work
    // that needs both values belongs on groupLoaded.
    if (object.contains(QStringLiteral("splineToPolyline")))
        setSplineToPolyline(SettingAccess::jsonBool(object.value(QStringLiteral("splineToPolyline"))));
    if (object.contains(QStringLiteral("optimIgnoreLayer")))
        setOptimIgnoreLayer(SettingAccess::jsonBool(object.value(QStringLiteral("optimIgnoreLayer"))));
    // From here the values are real numbers, so the converter changes to jsonDouble. The converter
    // has to follow the type of the setter: a fraction such as 0.05 would be lost on the way
    // through an integer.
    if (object.contains(QStringLiteral("dataJoinOffset")))
        setDataJoinOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("dataJoinOffset"))));
    if (object.contains(QStringLiteral("pointEqualTol")))
        setPointEqualTol(SettingAccess::jsonDouble(object.value(QStringLiteral("pointEqualTol"))));
    if (object.contains(QStringLiteral("splineToPolylineTol")))
        setSplineToPolylineTol(SettingAccess::jsonDouble(object.value(QStringLiteral("splineToPolylineTol"))));
    if (object.contains(QStringLiteral("focusOffset")))
        setFocusOffset(SettingAccess::jsonDouble(object.value(QStringLiteral("focusOffset"))));
    // Width, height and overlap arrive one after the other and are not checked against each other.
    // While blockWidthChanged is being handled directly, blockHeight and blockOverlap may still
    // belong to the previous settings.
    if (object.contains(QStringLiteral("blockWidth")))
        setBlockWidth(SettingAccess::jsonDouble(object.value(QStringLiteral("blockWidth"))));
    if (object.contains(QStringLiteral("blockHeight")))
        setBlockHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("blockHeight"))));
    if (object.contains(QStringLiteral("blockOverlap")))
        setBlockOverlap(SettingAccess::jsonDouble(object.value(QStringLiteral("blockOverlap"))));
    if (object.contains(QStringLiteral("topMargin")))
        setTopMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("topMargin"))));
    if (object.contains(QStringLiteral("bottomMargin")))
        setBottomMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("bottomMargin"))));
    if (object.contains(QStringLiteral("leftMargin")))
        setLeftMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("leftMargin"))));
    if (object.contains(QStringLiteral("rightMargin")))
        setRightMargin(SettingAccess::jsonDouble(object.value(QStringLiteral("rightMargin"))));
    // Read as an integer although the name suggests a switch, so values other than 0 and 1 are
    // kept apart.
    if (object.contains(QStringLiteral("useDebugLog")))
        setUseDebugLog(SettingAccess::jsonInt(object.value(QStringLiteral("useDebugLog"))));
    if (object.contains(QStringLiteral("layerRelation")))
        setLayerRelation(SettingAccess::jsonInt(object.value(QStringLiteral("layerRelation"))));
    if (object.contains(QStringLiteral("cutOrder")))
        setCutOrder(SettingAccess::jsonInt(object.value(QStringLiteral("cutOrder"))));
    if (object.contains(QStringLiteral("useAutoProcess")))
        setUseAutoProcess(SettingAccess::jsonBool(object.value(QStringLiteral("useAutoProcess"))));
    if (object.contains(QStringLiteral("adjustData")))
        setAdjustData(SettingAccess::jsonBool(object.value(QStringLiteral("adjustData"))));
    if (object.contains(QStringLiteral("layerSortType")))
        setLayerSortType(SettingAccess::jsonInt(object.value(QStringLiteral("layerSortType"))));
    // A load that carries the current language number emits no languageChanged, so listeners are
    // not triggered again by reloading unchanged settings.
    if (object.contains(QStringLiteral("language")))
        setLanguage(SettingAccess::jsonInt(object.value(QStringLiteral("language"))));
    if (object.contains(QStringLiteral("inPlaceTol")))
        setInPlaceTol(SettingAccess::jsonDouble(object.value(QStringLiteral("inPlaceTol"))));
    if (object.contains(QStringLiteral("visibleStartPoint")))
        setVisibleStartPoint(SettingAccess::jsonBool(object.value(QStringLiteral("visibleStartPoint"))));
    if (object.contains(QStringLiteral("visibleArrow")))
        setVisibleArrow(SettingAccess::jsonBool(object.value(QStringLiteral("visibleArrow"))));
    if (object.contains(QStringLiteral("visiblePropertyList")))
        setVisiblePropertyList(SettingAccess::jsonBool(object.value(QStringLiteral("visiblePropertyList"))));
    if (object.contains(QStringLiteral("cutCount")))
        setCutCount(SettingAccess::jsonInt(object.value(QStringLiteral("cutCount"))));
    // Passes the whole object, not a nested one, so the offset keys sit at the same JSON level as
    // the general ones. The call has to come before groupLoaded; otherwise listeners to that
    // signal would read old offsets and angles.
    overallOffsetFromJson(object);
    // </generated>
    emit groupLoaded();
}

// Handles the offset, reduce/expand and rotation keys with the same rule of skipping absent ones.
// It does not emit groupLoaded itself; that is left to fromJson, so a caller that uses this method
// alone gets just the signals of the values that changed.
void CUserParaManager::overallOffsetFromJson(const QJsonObject &object)
{
    // <generated overallOffsetFromJson>
    if (object.contains(QStringLiteral("offsetX")))
        setOffsetX(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX"))));
    if (object.contains(QStringLiteral("offsetY")))
        setOffsetY(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY"))));
    if (object.contains(QStringLiteral("offsetX2")))
        setOffsetX2(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX2"))));
    if (object.contains(QStringLiteral("offsetY2")))
        setOffsetY2(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY2"))));
    // The switches are read after the offsets they are named for. If a load brings offsetX 2.5 and
    // turns useOffset on, a slot directly connected to useOffsetChanged already reads 2.5. Moving
    // this above the offset keys would show it the old number.
    if (object.contains(QStringLiteral("useOffset")))
        setUseOffset(SettingAccess::jsonBool(object.value(QStringLiteral("useOffset"))));
    if (object.contains(QStringLiteral("useOffset2")))
        setUseOffset2(SettingAccess::jsonBool(object.value(QStringLiteral("useOffset2"))));
    if (object.contains(QStringLiteral("reduceExpandX")))
        setReduceExpandX(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandX"))));
    if (object.contains(QStringLiteral("reduceExpandY")))
        setReduceExpandY(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandY"))));
    // Placed after both reduceExpand values for the same reason as the offset switches: whoever
    // reacts to the switch finds the new X and Y amounts in place.
    if (object.contains(QStringLiteral("useReduceExpand")))
        setUseReduceExpand(SettingAccess::jsonBool(object.value(QStringLiteral("useReduceExpand"))));
    // Sets 3 and 4 have keys of their own and no fallback to the earlier sets. Settings that
    // contain only offsetX and offsetX2 leave offsetX3 and offsetX4 as they were.
    if (object.contains(QStringLiteral("offsetX3")))
        setOffsetX3(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX3"))));
    if (object.contains(QStringLiteral("offsetY3")))
        setOffsetY3(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY3"))));
    if (object.contains(QStringLiteral("offsetX4")))
        setOffsetX4(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetX4"))));
    if (object.contains(QStringLiteral("offsetY4")))
        setOffsetY4(SettingAccess::jsonDouble(object.value(QStringLiteral("offsetY4"))));
    if (object.contains(QStringLiteral("useOffset3")))
        setUseOffset3(SettingAccess::jsonBool(object.value(QStringLiteral("useOffset3"))));
    if (object.contains(QStringLiteral("useOffset4")))
        setUseOffset4(SettingAccess::jsonBool(object.value(QStringLiteral("useOffset4"))));
    if (object.contains(QStringLiteral("reduceExpandX2")))
        setReduceExpandX2(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandX2"))));
    if (object.contains(QStringLiteral("reduceExpandY2")))
        setReduceExpandY2(SettingAccess::jsonDouble(object.value(QStringLiteral("reduceExpandY2"))));
    // The reduce/expand values come in two sets, while offsets and rotations come in four, so a
    // loop over the suffixes cannot treat the three groups alike.
    if (object.contains(QStringLiteral("useReduceExpand2")))
        setUseReduceExpand2(SettingAccess::jsonBool(object.value(QStringLiteral("useReduceExpand2"))));
    if (object.contains(QStringLiteral("rotateAngle")))
        setRotateAngle(SettingAccess::jsonDouble(object.value(QStringLiteral("rotateAngle"))));
    if (object.contains(QStringLiteral("rotateAngle2")))
        setRotateAngle2(SettingAccess::jsonDouble(object.value(QStringLiteral("rotateAngle2"))));
    if (object.contains(QStringLiteral("rotateAngle3")))
        setRotateAngle3(SettingAccess::jsonDouble(object.value(QStringLiteral("rotateAngle3"))));
    if (object.contains(QStringLiteral("rotateAngle4")))
        setRotateAngle4(SettingAccess::jsonDouble(object.value(QStringLiteral("rotateAngle4"))));
    // All four angles have been applied by this point, so directly connected slots for any of the
    // rotation switches see the angles of this load and not a mixture.
    if (object.contains(QStringLiteral("useRotate")))
        setUseRotate(SettingAccess::jsonBool(object.value(QStringLiteral("useRotate"))));
    if (object.contains(QStringLiteral("useRotate2")))
        setUseRotate2(SettingAccess::jsonBool(object.value(QStringLiteral("useRotate2"))));
    if (object.contains(QStringLiteral("useRotate3")))
        setUseRotate3(SettingAccess::jsonBool(object.value(QStringLiteral("useRotate3"))));
    if (object.contains(QStringLiteral("useRotate4")))
        setUseRotate4(SettingAccess::jsonBool(object.value(QStringLiteral("useRotate4"))));
    // </generated>
}

// <generated accessors>
int CUserParaManager::dataZero() const { return m_dataZero; }
// Stores an integer only if it differs. With 1 stored, a second 1 returns at once without a
// signal, while 2 is written and then announced. Callers may therefore call it repeatedly, for
// example from an editor field, without flooding listeners.
void CUserParaManager::setDataZero(int value)
{
    if (m_dataZero == value)
        return;
    m_dataZero = value;
    // The new value is already in the member here, so a slot that calls dataZero() gets it and not
    // the old one. Emitting before the assignment would break that for direct connections.
    emit dataZeroChanged();
}

bool CUserParaManager::startFinisReturnHome() const { return m_startFinisReturnHome; }
// For a boolean the equality test means that each signal stands for a real flip: true followed by
// true is silent, true followed by false notifies once.
void CUserParaManager::setStartFinisReturnHome(bool value)
{
    if (m_startFinisReturnHome == value)
        return;
    m_startFinisReturnHome = value;
    emit startFinisReturnHomeChanged();
}

bool CUserParaManager::autoSplitBlock() const { return m_autoSplitBlock; }
void CUserParaManager::setAutoSplitBlock(bool value)
{
    if (m_autoSplitBlock == value)
        return;
    m_autoSplitBlock = value;
    emit autoSplitBlockChanged();
}

bool CUserParaManager::machinedHoleNumb() const { return m_machinedHoleNumb; }
void CUserParaManager::setMachinedHoleNumb(bool value)
{
    if (m_machinedHoleNumb == value)
        return;
    m_machinedHoleNumb = value;
    emit machinedHoleNumbChanged();
}

bool CUserParaManager::machinedLen() const { return m_machinedLen; }
void CUserParaManager::setMachinedLen(bool value)
{
    if (m_machinedLen == value)
        return;
    m_machinedLen = value;
    emit machinedLenChanged();
}

bool CUserParaManager::dataProcessing() const { return m_dataProcessing; }
void CUserParaManager::setDataProcessing(bool value)
{
    if (m_dataProcessing == value)
        return;
    m_dataProcessing = value;
    emit dataProcessingChanged();
}

bool CUserParaManager::checkProcessFinishHome() const { return m_checkProcessFinishHome; }
void CUserParaManager::setCheckProcessFinishHome(bool value)
{
    if (m_checkProcessFinishHome == value)
        return;
    m_checkProcessFinishHome = value;
    emit checkProcessFinishHomeChanged();
}

bool CUserParaManager::eraseRepeatLine() const { return m_eraseRepeatLine; }
void CUserParaManager::setEraseRepeatLine(bool value)
{
    if (m_eraseRepeatLine == value)
        return;
    m_eraseRepeatLine = value;
    emit eraseRepeatLineChanged();
}

bool CUserParaManager::joinDrill() const { return m_joinDrill; }
void CUserParaManager::setJoinDrill(bool value)
{
    if (m_joinDrill == value)
        return;
    m_joinDrill = value;
    emit joinDrillChanged();
}

bool CUserParaManager::dataCompare() const { return m_dataCompare; }
void CUserParaManager::setDataCompare(bool value)
{
    if (m_dataCompare == value)
        return;
    m_dataCompare = value;
    emit dataCompareChanged();
}

bool CUserParaManager::optimizeVerts() const { return m_optimizeVerts; }
// Changes only the stored choice and announces it; no geometry is processed in the setter. Any
// recomputation has to be started by whoever listens to the signal or reads the flag.
void CUserParaManager::setOptimizeVerts(bool value)
{
    if (m_optimizeVerts == value)
        return;
    m_optimizeVerts = value;
    emit optimizeVertsChanged();
}

bool CUserParaManager::splineToPolyline() const { return m_splineToPolyline; }
// Independent of the tolerance: switching this off keeps splineToPolylineTol, so switching it on
// again brings back the same number.
void CUserParaManager::setSplineToPolyline(bool value)
{
    if (m_splineToPolyline == value)
        return;
    m_splineToPolyline = value;
    emit splineToPolylineChanged();
}

bool CUserParaManager::optimIgnoreLayer() const { return m_optimIgnoreLayer; }
void CUserParaManager::setOptimIgnoreLayer(bool value)
{
    if (m_optimIgnoreLayer == value)
        return;
    m_optimIgnoreLayer = value;
    emit optimIgnoreLayerChanged();
}

double CUserParaManager::dataJoinOffset() const { return m_dataJoinOffset; }
// Doubles are compared bit-for-value with ==. A result such as 0.1 + 0.2 is not equal to 0.3 and
// would be signalled as a change, and NaN never equals itself, so setting it repeatedly emits each
// time.
void CUserParaManager::setDataJoinOffset(double value)
{
    if (m_dataJoinOffset == value)
        return;
    m_dataJoinOffset = value;
    emit dataJoinOffsetChanged();
}

double CUserParaManager::pointEqualTol() const { return m_pointEqualTol; }
// This tolerance is not used in the setter's own test: going from 0.01 to 0.0100001 is still
// stored and signalled. Negative numbers are not rejected here either, so code that compares
// distances with it must expect whatever was set.
void CUserParaManager::setPointEqualTol(double value)
{
    if (m_pointEqualTol == value)
        return;
    m_pointEqualTol = value;
    emit pointEqualTolChanged();
}

double CUserParaManager::splineToPolylineTol() const { return m_splineToPolylineTol; }
void CUserParaManager::setSplineToPolylineTol(double value)
{
    if (m_splineToPolylineTol == value)
        return;
    m_splineToPolylineTol = value;
    emit splineToPolylineTolChanged();
}

double CUserParaManager::focusOffset() const { return m_focusOffset; }
// The sign is kept, so an offset of -0.5 stays distinct from 0.5. Only -0.0 and 0.0 compare equal,
// and switching between those two is ignored.
void CUserParaManager::setFocusOffset(double value)
{
    if (m_focusOffset == value)
        return;
    m_focusOffset = value;
    emit focusOffsetChanged();
}

double CUserParaManager::blockWidth() const { return m_blockWidth; }
// Accepts zero and negative widths as well. Code that divides by the block size has to check it
// first, since nothing on the path from JSON to this member does.
void CUserParaManager::setBlockWidth(double value)
{
    if (m_blockWidth == value)
        return;
    m_blockWidth = value;
    emit blockWidthChanged();
}

double CUserParaManager::blockHeight() const { return m_blockHeight; }
void CUserParaManager::setBlockHeight(double value)
{
    if (m_blockHeight == value)
        return;
    m_blockHeight = value;
    emit blockHeightChanged();
}

double CUserParaManager::blockOverlap() const { return m_blockOverlap; }
// Stored as given and not limited to the block size: with a blockWidth of 100, an overlap of 150
// is accepted. Code that computes a step as width minus overlap would get -50 from these numbers
// and must handle that.
void CUserParaManager::setBlockOverlap(double value)
{
    if (m_blockOverlap == value)
        return;
    m_blockOverlap = value;
    emit blockOverlapChanged();
}

double CUserParaManager::topMargin() const { return m_topMargin; }
// The four margins are set and signalled separately. A slot connected to all four signals can run
// four times in a single load, each time with one more margin updated; groupLoaded offers one run
// with the final set.
void CUserParaManager::setTopMargin(double value)
{
    if (m_topMargin == value)
        return;
    m_topMargin = value;
    emit topMarginChanged();
}

double CUserParaManager::bottomMargin() const { return m_bottomMargin; }
void CUserParaManager::setBottomMargin(double value)
{
    if (m_bottomMargin == value)
        return;
    m_bottomMargin = value;
    emit bottomMarginChanged();
}

double CUserParaManager::leftMargin() const { return m_leftMargin; }
void CUserParaManager::setLeftMargin(double value)
{
    if (m_leftMargin == value)
        return;
    m_leftMargin = value;
    emit leftMarginChanged();
}

double CUserParaManager::rightMargin() const { return m_rightMargin; }
void CUserParaManager::setRightMargin(double value)
{
    if (m_rightMargin == value)
        return;
    m_rightMargin = value;
    emit rightMarginChanged();
}

int CUserParaManager::useDebugLog() const { return m_useDebugLog; }
// Being an integer, it treats a move from 1 to 2 as a change and signals it, which a boolean
// setter would swallow.
void CUserParaManager::setUseDebugLog(int value)
{
    if (m_useDebugLog == value)
        return;
    m_useDebugLog = value;
    emit useDebugLogChanged();
}

int CUserParaManager::layerRelation() const { return m_layerRelation; }
// The number is not checked against a list of permitted choices. A reader that switches on it
// needs a default branch for values it does not know, since loaded settings reach this member
// unfiltered.
void CUserParaManager::setLayerRelation(int value)
{
    if (m_layerRelation == value)
        return;
    m_layerRelation = value;
    emit layerRelationChanged();
}

int CUserParaManager::cutOrder() const { return m_cutOrder; }
// Sets the stored choice without reordering anything itself; layerRelation and layerSortType are
// not touched either, so the three can be changed in any sequence.
void CUserParaManager::setCutOrder(int value)
{
    if (m_cutOrder == value)
        return;
    m_cutOrder = value;
    emit cutOrderChanged();
}

bool CUserParaManager::useAutoProcess() const { return m_useAutoProcess; }
void CUserParaManager::setUseAutoProcess(bool value)
{
    if (m_useAutoProcess == value)
        return;
    m_useAutoProcess = value;
    emit useAutoProcessChanged();
}

bool CUserParaManager::adjustData() const { return m_adjustData; }
// Only a real change reaches the signal, so a listener that starts costly work on
// adjustDataChanged is not started again when the same state is confirmed.
void CUserParaManager::setAdjustData(bool value)
{
    if (m_adjustData == value)
        return;
    m_adjustData = value;
    emit adjustDataChanged();
}

int CUserParaManager::layerSortType() const { return m_layerSortType; }
void CUserParaManager::setLayerSortType(int value)
{
    if (m_layerSortType == value)
        return;
    m_layerSortType = value;
    emit layerSortTypeChanged();
}

int CUserParaManager::language() const { return m_language; }
// Keeps only the number. Switching the displayed texts is up to listeners, and a slot that runs
// directly has finished before this setter returns to its caller.
void CUserParaManager::setLanguage(int value)
{
    if (m_language == value)
        return;
    m_language = value;
    emit languageChanged();
}

double CUserParaManager::inPlaceTol() const { return m_inPlaceTol; }
// Separate from pointEqualTol, although both are tolerances: changing one leaves the other as it
// is and emits only its own signal.
void CUserParaManager::setInPlaceTol(double value)
{
    if (m_inPlaceTol == value)
        return;
    m_inPlaceTol = value;
    emit inPlaceTolChanged();
}

bool CUserParaManager::visibleStartPoint() const { return m_visibleStartPoint; }
// The three display flags starting here do not affect each other. Hiding start points leaves
// arrows and the property list as they were, so a view has to listen to each signal it depends on.
void CUserParaManager::setVisibleStartPoint(bool value)
{
    if (m_visibleStartPoint == value)
        return;
    m_visibleStartPoint = value;
    emit visibleStartPointChanged();
}

bool CUserParaManager::visibleArrow() const { return m_visibleArrow; }
void CUserParaManager::setVisibleArrow(bool value)
{
    if (m_visibleArrow == value)
        return;
    m_visibleArrow = value;
    emit visibleArrowChanged();
}

bool CUserParaManager::visiblePropertyList() const { return m_visiblePropertyList; }
void CUserParaManager::setVisiblePropertyList(bool value)
{
    if (m_visiblePropertyList == value)
        return;
    m_visiblePropertyList = value;
    emit visiblePropertyListChanged();
}

int CUserParaManager::cutCount() const { return m_cutCount; }
// Zero and negative counts pass unchanged. Code that loops up to this number simply does nothing
// for them, but code that counts down to zero must guard against a negative start.
void CUserParaManager::setCutCount(int value)
{
    if (m_cutCount == value)
        return;
    m_cutCount = value;
    emit cutCountChanged();
}

double CUserParaManager::offsetX() const { return m_offsetX; }
// Storing an offset does not enable it: useOffset is a separate member and keeps its state. A
// caller that wants both has to call both setters, offset first if listeners react to the switch.
void CUserParaManager::setOffsetX(double value)
{
    if (m_offsetX == value)
        return;
    m_offsetX = value;
    emit offsetXChanged();
}

double CUserParaManager::offsetY() const { return m_offsetY; }
void CUserParaManager::setOffsetY(double value)
{
    if (m_offsetY == value)
        return;
    m_offsetY = value;
    emit offsetYChanged();
}

double CUserParaManager::offsetX2() const { return m_offsetX2; }
void CUserParaManager::setOffsetX2(double value)
{
    if (m_offsetX2 == value)
        return;
    m_offsetX2 = value;
    emit offsetX2Changed();
}

double CUserParaManager::offsetY2() const { return m_offsetY2; }
void CUserParaManager::setOffsetY2(double value)
{
    if (m_offsetY2 == value)
        return;
    m_offsetY2 = value;
    emit offsetY2Changed();
}

bool CUserParaManager::useOffset() const { return m_useOffset; }
// Turning the switch off does not clear the offsets. With offsetX at 2.5, off and on again leaves
// 2.5 in place, so readers must test the switch instead of checking for a zero offset.
void CUserParaManager::setUseOffset(bool value)
{
    if (m_useOffset == value)
        return;
    m_useOffset = value;
    emit useOffsetChanged();
}

bool CUserParaManager::useOffset2() const { return m_useOffset2; }
void CUserParaManager::setUseOffset2(bool value)
{
    if (m_useOffset2 == value)
        return;
    m_useOffset2 = value;
    emit useOffset2Changed();
}

double CUserParaManager::reduceExpandX() const { return m_reduceExpandX; }
// X and Y are kept as separate amounts and are never tied together here, so equal treatment of
// both axes requires setting both to the same number.
void CUserParaManager::setReduceExpandX(double value)
{
    if (m_reduceExpandX == value)
        return;
    m_reduceExpandX = value;
    emit reduceExpandXChanged();
}

double CUserParaManager::reduceExpandY() const { return m_reduceExpandY; }
void CUserParaManager::setReduceExpandY(double value)
{
    if (m_reduceExpandY == value)
        return;
    m_reduceExpandY = value;
    emit reduceExpandYChanged();
}

bool CUserParaManager::useReduceExpand() const { return m_useReduceExpand; }
void CUserParaManager::setUseReduceExpand(bool value)
{
    if (m_useReduceExpand == value)
        return;
    m_useReduceExpand = value;
    emit useReduceExpandChanged();
}

double CUserParaManager::offsetX3() const { return m_offsetX3; }
// Shares no state with offsetX or offsetX2, and useOffset does not cover it by any logic in this
// class; the switch carrying the same number is useOffset3.
void CUserParaManager::setOffsetX3(double value)
{
    if (m_offsetX3 == value)
        return;
    m_offsetX3 = value;
    emit offsetX3Changed();
}

double CUserParaManager::offsetY3() const { return m_offsetY3; }
void CUserParaManager::setOffsetY3(double value)
{
    if (m_offsetY3 == value)
        return;
    m_offsetY3 = value;
    emit offsetY3Changed();
}

double CUserParaManager::offsetX4() const { return m_offsetX4; }
void CUserParaManager::setOffsetX4(double value)
{
    if (m_offsetX4 == value)
        return;
    m_offsetX4 = value;
    emit offsetX4Changed();
}

double CUserParaManager::offsetY4() const { return m_offsetY4; }
void CUserParaManager::setOffsetY4(double value)
{
    if (m_offsetY4 == value)
        return;
    m_offsetY4 = value;
    emit offsetY4Changed();
}

bool CUserParaManager::useOffset3() const { return m_useOffset3; }
// Has its own signal, so a listener that is connected only to useOffsetChanged will not hear about
// this one.
void CUserParaManager::setUseOffset3(bool value)
{
    if (m_useOffset3 == value)
        return;
    m_useOffset3 = value;
    emit useOffset3Changed();
}

bool CUserParaManager::useOffset4() const { return m_useOffset4; }
void CUserParaManager::setUseOffset4(bool value)
{
    if (m_useOffset4 == value)
        return;
    m_useOffset4 = value;
    emit useOffset4Changed();
}

double CUserParaManager::reduceExpandX2() const { return m_reduceExpandX2; }
// Belongs to the second reduce/expand set by name only; the class itself never combines it with
// the first set, so any adding or choosing between the two is done by readers.
void CUserParaManager::setReduceExpandX2(double value)
{
    if (m_reduceExpandX2 == value)
        return;
    m_reduceExpandX2 = value;
    emit reduceExpandX2Changed();
}

double CUserParaManager::reduceExpandY2() const { return m_reduceExpandY2; }
void CUserParaManager::setReduceExpandY2(double value)
{
    if (m_reduceExpandY2 == value)
        return;
    m_reduceExpandY2 = value;
    emit reduceExpandY2Changed();
}

bool CUserParaManager::useReduceExpand2() const { return m_useReduceExpand2; }
void CUserParaManager::setUseReduceExpand2(bool value)
{
    if (m_useReduceExpand2 == value)
        return;
    m_useReduceExpand2 = value;
    emit useReduceExpand2Changed();
}

double CUserParaManager::rotateAngle() const { return m_rotateAngle; }
// The angle is stored without normalising. Going from 0 to 360 is a change that is kept as 360 and
// signalled, even though both describe the same direction if the unit is degrees.
void CUserParaManager::setRotateAngle(double value)
{
    if (m_rotateAngle == value)
        return;
    m_rotateAngle = value;
    emit rotateAngleChanged();
}

double CUserParaManager::rotateAngle2() const { return m_rotateAngle2; }
void CUserParaManager::setRotateAngle2(double value)
{
    if (m_rotateAngle2 == value)
        return;
    m_rotateAngle2 = value;
    emit rotateAngle2Changed();
}

double CUserParaManager::rotateAngle3() const { return m_rotateAngle3; }
void CUserParaManager::setRotateAngle3(double value)
{
    if (m_rotateAngle3 == value)
        return;
    m_rotateAngle3 = value;
    emit rotateAngle3Changed();
}

double CUserParaManager::rotateAngle4() const { return m_rotateAngle4; }
void CUserParaManager::setRotateAngle4(double value)
{
    if (m_rotateAngle4 == value)
        return;
    m_rotateAngle4 = value;
    emit rotateAngle4Changed();
}

bool CUserParaManager::useRotate() const { return m_useRotate; }
// Leaves the angle untouched in both directions, so an angle of 0 with the switch on and an angle
// of 90 with the switch off are both valid stored states.
void CUserParaManager::setUseRotate(bool value)
{
    if (m_useRotate == value)
        return;
    m_useRotate = value;
    emit useRotateChanged();
}

bool CUserParaManager::useRotate2() const { return m_useRotate2; }
void CUserParaManager::setUseRotate2(bool value)
{
    if (m_useRotate2 == value)
        return;
    m_useRotate2 = value;
    emit useRotate2Changed();
}

bool CUserParaManager::useRotate3() const { return m_useRotate3; }
void CUserParaManager::setUseRotate3(bool value)
{
    if (m_useRotate3 == value)
        return;
    m_useRotate3 = value;
    emit useRotate3Changed();
}

bool CUserParaManager::useRotate4() const { return m_useRotate4; }
// Last of the four rotation switches. Adding another set means extending the member, signal,
// setter and the loading code together; a setter without a key in overallOffsetFromJson would not
// take part in a load.
void CUserParaManager::setUseRotate4(bool value)
{
    if (m_useRotate4 == value)
        return;
    m_useRotate4 = value;
    emit useRotate4Changed();
}

double CUserParaManager::leftAndRightOffset() const { return m_leftAndRightOffset; }
// No key for this value is read by fromJson or overallOffsetFromJson, so a load neither changes
// nor resets it. It keeps what was last set here, even when groupLoaded has just been emitted.
void CUserParaManager::setLeftAndRightOffset(double value)
{
    if (m_leftAndRightOffset == value)
        return;
    m_leftAndRightOffset = value;
    emit leftAndRightOffsetChanged();
}

double CUserParaManager::topAndBottomOffset() const { return m_topAndBottomOffset; }
// Like the left and right counterpart, it stays outside JSON loading. The setter does not pass the
// number on to offsetY or to the margins, so those keep their own values.
void CUserParaManager::setTopAndBottomOffset(double value)
{
    if (m_topAndBottomOffset == value)
        return;
    m_topAndBottomOffset = value;
    emit topAndBottomOffsetChanged();
}
// </generated>
