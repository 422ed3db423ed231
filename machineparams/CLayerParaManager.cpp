/*
 * Keeps the process parameters that can differ from layer to layer, as one list per parameter,
 * where the same index in each list belongs to the same layer. The constructor sizes the lists
 * from the global layer count and fills in defaults; fromJson then overlays whatever keys a JSON
 * object contains and ends with groupLoaded. Getters hand out copies, and setters replace a whole
 * list and emit when the helper reports a change. Every list has its own mutex, so a single read
 * or write is guarded but a group of them is not one atomic step. The layer count must be in place
 * before the first instance() call, since that call runs the constructor.
 */
#include "machineparams/CLayerParaManager.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/ParamAccess.h"

// Defaults are written straight to the members, without locks or signals. Nothing can be connected
// to the object yet, and for the shared instance other threads wait until its construction has
// ended.
CLayerParaManager::CLayerParaManager(QObject *parent)
    : QObject(parent)
{
    // The count is read once. Changing blockLayer later does not resize lists that already exist,
    // so it has to be final before the manager is first used. With a count of 3, the power list
    // starts as 50, 50, 50.
    const int layers = CGlobalParameter::instance()->blockLayer;
    // <generated init>
    m_power = SettingAccess::filled<int>(layers, 50);
    // The template argument has to agree with the element type of the member, and with the
    // converter used for the same list in fromJson. markSpeed holds whole numbers while jumpSpeed
    // below holds doubles, so the two cannot be treated alike.
    m_markSpeed = SettingAccess::filled<int>(layers, 800);
    m_freq = SettingAccess::filled<int>(layers, 50000);
    m_jumpSpeed = SettingAccess::filled<double>(layers, 5000.0);
    m_pulse = SettingAccess::filled<double>(layers, 10.0);
    m_jumpDelay = SettingAccess::filled<int>(layers, 300);
    m_headHeight = SettingAccess::filled<double>(layers, 0.0);
    m_markDelay = SettingAccess::filled<int>(layers, 300);
    // The count starts at 1, not 0, as do turnCnt and countForPlatformMove. Code that loops over
    // these counts gets one pass from an unconfigured layer.
    m_repeatCnt = SettingAccess::filled<int>(layers, 1);
    m_polygonDelay = SettingAccess::filled<int>(layers, 0);
    m_turnCnt = SettingAccess::filled<int>(layers, 1);
    m_laserOnDelay = SettingAccess::filled<int>(layers, 0);
    m_laserOffDelay = SettingAccess::filled<int>(layers, 0);
    m_laserOnDelayMs = SettingAccess::filled<int>(layers, 0);
    m_laserOffDelayMs = SettingAccess::filled<int>(layers, 0);
    m_layerDelay = SettingAccess::filled<int>(layers, 0);
    m_startLineLength = SettingAccess::filled<int>(layers, 0);
    m_backLineLength = SettingAccess::filled<int>(layers, 0);
    // The three platform entries start as off, count 1 and distance 0.0. Turning the flag on does
    // not supply a distance; that stays 0.0 until platformMovZDis is set too.
    m_enablePlatformMove = SettingAccess::filled<bool>(layers, false);
    m_countForPlatformMove = SettingAccess::filled<int>(layers, 1);
    m_platformMovZDis = SettingAccess::filled<double>(layers, 0.0);
    m_noCutTheLayerDirll = SettingAccess::filled<bool>(layers, false);
    m_useLengthCompenstate = SettingAccess::filled<bool>(layers, false);
    m_flyProcDesVel = SettingAccess::filled<double>(layers, 200.0);
    m_flyMaxInterpAcc = SettingAccess::filled<double>(layers, 2000.0);
    m_flyJumpDesVel = SettingAccess::filled<double>(layers, 100.0);
    m_flyFillDist = SettingAccess::filled<double>(layers, 0.2);
    m_flyFillLength = SettingAccess::filled<double>(layers, 1.0);
    // processMode, flyScanWorkMode and laserCtrlMode start at 0, whereas flyPathType starts at 1.
    // Do not assume that 0 is the default for every selector.
    m_processMode = SettingAccess::filled<int>(layers, 0);
    m_flyScanWorkMode = SettingAccess::filled<int>(layers, 0);
    m_lineSpeed = SettingAccess::filled<double>(layers, 200.0);
    m_cutHeadJumpSpeed = SettingAccess::filled<double>(layers, 200.0);
    m_lineAccelerate = SettingAccess::filled<double>(layers, 3000.0);
    m_arcAccelerate = SettingAccess::filled<double>(layers, 3000.0);
    m_dutyCycle = SettingAccess::filled<double>(layers, 50.0);
    // All layers start with the same index 0, so until values are loaded this list gives no order
    // between them. Code that sorts by it needs its own rule for ties; the same goes for cutOrder.
    m_sortIndex = SettingAccess::filled<int>(layers, 0);
    m_spwmFsInitPluseWide = SettingAccess::filled<double>(layers, 0.0);
    m_spwmFsPluseWideStep = SettingAccess::filled<double>(layers, 0.0);
    m_enableSpwmFps = SettingAccess::filled<bool>(layers, false);
    m_cutOrder = SettingAccess::filled<int>(layers, 0);
    m_flyScanOrderX = SettingAccess::filled<int>(layers, 0);
    m_flyScanOrderY = SettingAccess::filled<int>(layers, 0);
    // The factors do not share one default scale: powerFactor starts at 100.0 and speedFactor at
    // 99.0, but pointSpacingFactor and pulseWidthFactor start at 1.0. Check which one is meant
    // before multiplying by it.
    m_powerFactor = SettingAccess::filled<double>(layers, 100.0);
    m_speedFactor = SettingAccess::filled<double>(layers, 99.0);
    m_lowFreq = SettingAccess::filled<double>(layers, 500.0);
    m_laserCtrlMode = SettingAccess::filled<int>(layers, 0);
    m_flyPathType = SettingAccess::filled<int>(layers, 1);
    m_pointSpacingFactor = SettingAccess::filled<double>(layers, 1.0);
    m_pulseWidthFactor = SettingAccess::filled<double>(layers, 1.0);
    m_galvoFollowSpeed = SettingAccess::filled<int>(layers, 45);
    m_enableGvPso = SettingAccess::filled<bool>(layers, false);
    // </generated>
}

// A local static gives lazy, thread-safe construction. Whichever thread calls first becomes the
// thread the QObject lives in, which matters for slots and events delivered to the manager. The
// pointer stays valid until static objects are destroyed at program exit, and callers do not own
// it.
CLayerParaManager *CLayerParaManager::instance()
{
    static CLayerParaManager manager;
    return &manager;
}

// Lists whose key is absent keep their present contents, which are the defaults on a first load
// but the earlier values on a repeated one; nothing is reset in between. Keys are handled one
// after another, each under its own mutex, so another thread can read a mix of old and new lists.
// groupLoaded is emitted once at the end, even when no key matched, and is the point at which the
// whole group has been processed.
void CLayerParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("power")))
        ParamAccess::loadElements(m_powerMutex, m_power, object.value(QStringLiteral("power")), SettingAccess::jsonInt, [this] { emit powerChanged(); });
    // loadElements gets everything it needs for one parameter: the mutex, the list, the JSON
    // value, a converter for single elements and a callback. The callback is its link back to this
    // object's signal. When copying such a line for a new parameter, change all the names
    // together, since a mutex belonging to another list would still compile.
    if (object.contains(QStringLiteral("markSpeed")))
        ParamAccess::loadElements(m_markSpeedMutex, m_markSpeed, object.value(QStringLiteral("markSpeed")), SettingAccess::jsonInt, [this] { emit markSpeedChanged(); });
    if (object.contains(QStringLiteral("freq")))
        ParamAccess::loadElements(m_freqMutex, m_freq, object.value(QStringLiteral("freq")), SettingAccess::jsonInt, [this] { emit freqChanged(); });
    // The converter changes to jsonDouble here because the list holds doubles. Using jsonInt would
    // also compile, as an int converts to double, but fractional values such as 0.2 could not be
    // carried through it.
    if (object.contains(QStringLiteral("jumpSpeed")))
        ParamAccess::loadElements(m_jumpSpeedMutex, m_jumpSpeed, object.value(QStringLiteral("jumpSpeed")), SettingAccess::jsonDouble, [this] { emit jumpSpeedChanged(); });
    if (object.contains(QStringLiteral("pulse")))
        ParamAccess::loadElements(m_pulseMutex, m_pulse, object.value(QStringLiteral("pulse")), SettingAccess::jsonDouble, [this] { emit pulseChanged(); });
    if (object.contains(QStringLiteral("jumpDelay")))
        ParamAccess::loadElements(m_jumpDelayMutex, m_jumpDelay, object.value(QStringLiteral("jumpDelay")), SettingAccess::jsonInt, [this] { emit jumpDelayChanged(); });
    if (object.contains(QStringLiteral("headHeight")))
        ParamAccess::loadElements(m_headHeightMutex, m_headHeight, object.value(QStringLiteral("headHeight")), SettingAccess::jsonDouble, [this] { emit headHeightChanged(); });
    if (object.contains(QStringLiteral("markDelay")))
        ParamAccess::loadElements(m_markDelayMutex, m_markDelay, object.value(QStringLiteral("markDelay")), SettingAccess::jsonInt, [this] { emit markDelayChanged(); });
    if (object.contains(QStringLiteral("repeatCnt")))
        ParamAccess::loadElements(m_repeatCntMutex, m_repeatCnt, object.value(QStringLiteral("repeatCnt")), SettingAccess::jsonInt, [this] { emit repeatCntChanged(); });
    if (object.contains(QStringLiteral("polygonDelay")))
        ParamAccess::loadElements(m_polygonDelayMutex, m_polygonDelay, object.value(QStringLiteral("polygonDelay")), SettingAccess::jsonInt, [this] { emit polygonDelayChanged(); });
    if (object.contains(QStringLiteral("turnCnt")))
        ParamAccess::loadElements(m_turnCntMutex, m_turnCnt, object.value(QStringLiteral("turnCnt")), SettingAccess::jsonInt, [this] { emit turnCntChanged(); });
    // laserOnDelay and laserOnDelayMs are separate keys and separate lists, and the same is true
    // of the two off delays. Loading one does not derive or update the other, so a JSON object
    // with just laserOnDelay leaves laserOnDelayMs as it was.
    if (object.contains(QStringLiteral("laserOnDelay")))
        ParamAccess::loadElements(m_laserOnDelayMutex, m_laserOnDelay, object.value(QStringLiteral("laserOnDelay")), SettingAccess::jsonInt, [this] { emit laserOnDelayChanged(); });
    if (object.contains(QStringLiteral("laserOffDelay")))
        ParamAccess::loadElements(m_laserOffDelayMutex, m_laserOffDelay, object.value(QStringLiteral("laserOffDelay")), SettingAccess::jsonInt, [this] { emit laserOffDelayChanged(); });
    if (object.contains(QStringLiteral("laserOnDelayMs")))
        ParamAccess::loadElements(m_laserOnDelayMsMutex, m_laserOnDelayMs, object.value(QStringLiteral("laserOnDelayMs")), SettingAccess::jsonInt, [this] { emit laserOnDelayMsChanged(); });
    if (object.contains(QStringLiteral("laserOffDelayMs")))
        ParamAccess::loadElements(m_laserOffDelayMsMutex, m_laserOffDelayMs, object.value(QStringLiteral("laserOffDelayMs")), SettingAccess::jsonInt, [this] { emit laserOffDelayMsChanged(); });
    if (object.contains(QStringLiteral("layerDelay")))
        ParamAccess::loadElements(m_layerDelayMutex, m_layerDelay, object.value(QStringLiteral("layerDelay")), SettingAccess::jsonInt, [this] { emit layerDelayChanged(); });
    if (object.contains(QStringLiteral("startLineLength")))
        ParamAccess::loadElements(m_startLineLengthMutex, m_startLineLength, object.value(QStringLiteral("startLineLength")), SettingAccess::jsonInt, [this] { emit startLineLengthChanged(); });
    if (object.contains(QStringLiteral("backLineLength")))
        ParamAccess::loadElements(m_backLineLengthMutex, m_backLineLength, object.value(QStringLiteral("backLineLength")), SettingAccess::jsonInt, [this] { emit backLineLengthChanged(); });
    // The enable flag is loaded before the count and the distance. A slot that runs directly on
    // enablePlatformMoveChanged can therefore still read the earlier values of those two; waiting
    // for groupLoaded avoids this.
    if (object.contains(QStringLiteral("enablePlatformMove")))
        ParamAccess::loadElements(m_enablePlatformMoveMutex, m_enablePlatformMove, object.value(QStringLiteral("enablePlatformMove")), SettingAccess::jsonBool, [this] { emit enablePlatformMoveChanged(); });
    if (object.contains(QStringLiteral("countForPlatformMove")))
        ParamAccess::loadElements(m_countForPlatformMoveMutex, m_countForPlatformMove, object.value(QStringLiteral("countForPlatformMove")), SettingAccess::jsonInt, [this] { emit countForPlatformMoveChanged(); });
    if (object.contains(QStringLiteral("platformMovZDis")))
        ParamAccess::loadElements(m_platformMovZDisMutex, m_platformMovZDis, object.value(QStringLiteral("platformMovZDis")), SettingAccess::jsonDouble, [this] { emit platformMovZDisChanged(); });
    // The key is matched letter for letter. Spelling it differently would make contains() return
    // false, and the list would silently keep its current values when existing data is loaded.
    if (object.contains(QStringLiteral("noCutTheLayerDirll")))
        ParamAccess::loadElements(m_noCutTheLayerDirllMutex, m_noCutTheLayerDirll, object.value(QStringLiteral("noCutTheLayerDirll")), SettingAccess::jsonBool, [this] { emit noCutTheLayerDirllChanged(); });
    if (object.contains(QStringLiteral("useLengthCompenstate")))
        ParamAccess::loadElements(m_useLengthCompenstateMutex, m_useLengthCompenstate, object.value(QStringLiteral("useLengthCompenstate")), SettingAccess::jsonBool, [this] { emit useLengthCompenstateChanged(); });
    if (object.contains(QStringLiteral("flyProcDesVel")))
        ParamAccess::loadElements(m_flyProcDesVelMutex, m_flyProcDesVel, object.value(QStringLiteral("flyProcDesVel")), SettingAccess::jsonDouble, [this] { emit flyProcDesVelChanged(); });
    if (object.contains(QStringLiteral("flyMaxInterpAcc")))
        ParamAccess::loadElements(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc, object.value(QStringLiteral("flyMaxInterpAcc")), SettingAccess::jsonDouble, [this] { emit flyMaxInterpAccChanged(); });
    if (object.contains(QStringLiteral("flyJumpDesVel")))
        ParamAccess::loadElements(m_flyJumpDesVelMutex, m_flyJumpDesVel, object.value(QStringLiteral("flyJumpDesVel")), SettingAccess::jsonDouble, [this] { emit flyJumpDesVelChanged(); });
    if (object.contains(QStringLiteral("flyFillDist")))
        ParamAccess::loadElements(m_flyFillDistMutex, m_flyFillDist, object.value(QStringLiteral("flyFillDist")), SettingAccess::jsonDouble, [this] { emit flyFillDistChanged(); });
    if (object.contains(QStringLiteral("flyFillLength")))
        ParamAccess::loadElements(m_flyFillLengthMutex, m_flyFillLength, object.value(QStringLiteral("flyFillLength")), SettingAccess::jsonDouble, [this] { emit flyFillLengthChanged(); });
    if (object.contains(QStringLiteral("processMode")))
        ParamAccess::loadElements(m_processModeMutex, m_processMode, object.value(QStringLiteral("processMode")), SettingAccess::jsonInt, [this] { emit processModeChanged(); });
    if (object.contains(QStringLiteral("flyScanWorkMode")))
        ParamAccess::loadElements(m_flyScanWorkModeMutex, m_flyScanWorkMode, object.value(QStringLiteral("flyScanWorkMode")), SettingAccess::jsonInt, [this] { emit flyScanWorkModeChanged(); });
    if (object.contains(QStringLiteral("lineSpeed")))
        ParamAccess::loadElements(m_lineSpeedMutex, m_lineSpeed, object.value(QStringLiteral("lineSpeed")), SettingAccess::jsonDouble, [this] { emit lineSpeedChanged(); });
    if (object.contains(QStringLiteral("cutHeadJumpSpeed")))
        ParamAccess::loadElements(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed, object.value(QStringLiteral("cutHeadJumpSpeed")), SettingAccess::jsonDouble, [this] { emit cutHeadJumpSpeedChanged(); });
    if (object.contains(QStringLiteral("lineAccelerate")))
        ParamAccess::loadElements(m_lineAccelerateMutex, m_lineAccelerate, object.value(QStringLiteral("lineAccelerate")), SettingAccess::jsonDouble, [this] { emit lineAccelerateChanged(); });
    if (object.contains(QStringLiteral("arcAccelerate")))
        ParamAccess::loadElements(m_arcAccelerateMutex, m_arcAccelerate, object.value(QStringLiteral("arcAccelerate")), SettingAccess::jsonDouble, [this] { emit arcAccelerateChanged(); });
    // The same key name is used by CLaserParaManager, but there it is a single number and here it
    // is converted element by element. The two values are stored apart and neither load updates
    // the other.
    if (object.contains(QStringLiteral("dutyCycle")))
        ParamAccess::loadElements(m_dutyCycleMutex, m_dutyCycle, object.value(QStringLiteral("dutyCycle")), SettingAccess::jsonDouble, [this] { emit dutyCycleChanged(); });
    if (object.contains(QStringLiteral("sortIndex")))
        ParamAccess::loadElements(m_sortIndexMutex, m_sortIndex, object.value(QStringLiteral("sortIndex")), SettingAccess::jsonInt, [this] { emit sortIndexChanged(); });
    // This key and spwmFsPluseWideStep must keep their exact spelling as well, because stored data
    // is looked up by these strings.
    if (object.contains(QStringLiteral("spwmFsInitPluseWide")))
        ParamAccess::loadElements(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide, object.value(QStringLiteral("spwmFsInitPluseWide")), SettingAccess::jsonDouble, [this] { emit spwmFsInitPluseWideChanged(); });
    if (object.contains(QStringLiteral("spwmFsPluseWideStep")))
        ParamAccess::loadElements(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep, object.value(QStringLiteral("spwmFsPluseWideStep")), SettingAccess::jsonDouble, [this] { emit spwmFsPluseWideStepChanged(); });
    if (object.contains(QStringLiteral("enableSpwmFps")))
        ParamAccess::loadElements(m_enableSpwmFpsMutex, m_enableSpwmFps, object.value(QStringLiteral("enableSpwmFps")), SettingAccess::jsonBool, [this] { emit enableSpwmFpsChanged(); });
    if (object.contains(QStringLiteral("cutOrder")))
        ParamAccess::loadElements(m_cutOrderMutex, m_cutOrder, object.value(QStringLiteral("cutOrder")), SettingAccess::jsonInt, [this] { emit cutOrderChanged(); });
    // X and Y are loaded as two steps with two signals. A direct listener to flyScanOrderXChanged
    // may see the new X next to the old Y.
    if (object.contains(QStringLiteral("flyScanOrderX")))
        ParamAccess::loadElements(m_flyScanOrderXMutex, m_flyScanOrderX, object.value(QStringLiteral("flyScanOrderX")), SettingAccess::jsonInt, [this] { emit flyScanOrderXChanged(); });
    if (object.contains(QStringLiteral("flyScanOrderY")))
        ParamAccess::loadElements(m_flyScanOrderYMutex, m_flyScanOrderY, object.value(QStringLiteral("flyScanOrderY")), SettingAccess::jsonInt, [this] { emit flyScanOrderYChanged(); });
    if (object.contains(QStringLiteral("powerFactor")))
        ParamAccess::loadElements(m_powerFactorMutex, m_powerFactor, object.value(QStringLiteral("powerFactor")), SettingAccess::jsonDouble, [this] { emit powerFactorChanged(); });
    if (object.contains(QStringLiteral("speedFactor")))
        ParamAccess::loadElements(m_speedFactorMutex, m_speedFactor, object.value(QStringLiteral("speedFactor")), SettingAccess::jsonDouble, [this] { emit speedFactorChanged(); });
    if (object.contains(QStringLiteral("lowFreq")))
        ParamAccess::loadElements(m_lowFreqMutex, m_lowFreq, object.value(QStringLiteral("lowFreq")), SettingAccess::jsonDouble, [this] { emit lowFreqChanged(); });
    if (object.contains(QStringLiteral("laserCtrlMode")))
        ParamAccess::loadElements(m_laserCtrlModeMutex, m_laserCtrlMode, object.value(QStringLiteral("laserCtrlMode")), SettingAccess::jsonInt, [this] { emit laserCtrlModeChanged(); });
    if (object.contains(QStringLiteral("flyPathType")))
        ParamAccess::loadElements(m_flyPathTypeMutex, m_flyPathType, object.value(QStringLiteral("flyPathType")), SettingAccess::jsonInt, [this] { emit flyPathTypeChanged(); });
    if (object.contains(QStringLiteral("pointSpacingFactor")))
        ParamAccess::loadElements(m_pointSpacingFactorMutex, m_pointSpacingFactor, object.value(QStringLiteral("pointSpacingFactor")), SettingAccess::jsonDouble, [this] { emit pointSpacingFactorChanged(); });
    if (object.contains(QStringLiteral("pulseWidthFactor")))
        ParamAccess::loadElements(m_pulseWidthFactorMutex, m_pulseWidthFactor, object.value(QStringLiteral("pulseWidthFactor")), SettingAccess::jsonDouble, [this] { emit pulseWidthFactorChanged(); });
    if (object.contains(QStringLiteral("galvoFollowSpeed")))
        ParamAccess::loadElements(m_galvoFollowSpeedMutex, m_galvoFollowSpeed, object.value(QStringLiteral("galvoFollowSpeed")), SettingAccess::jsonInt, [this] { emit galvoFollowSpeedChanged(); });
    // This is the last key handled, so groupLoaded follows directly after it. A new parameter
    // belongs before that emit; otherwise listeners to groupLoaded would read its old value.
    if (object.contains(QStringLiteral("enableGvPso")))
        ParamAccess::loadElements(m_enableGvPsoMutex, m_enableGvPso, object.value(QStringLiteral("enableGvPso")), SettingAccess::jsonBool, [this] { emit enableGvPsoChanged(); });
    // </generated>
    emit groupLoaded();
}

// <generated accessors>
QList<int> CLayerParaManager::power() const { return SettingAccess::copy(m_powerMutex, m_power); }
// A setter replaces the complete list; there is no call for a single layer. To change layer 2,
// take a copy with power(), change index 2 and pass the copy back. The mutex is not held between
// these two calls, so if two threads do this at once, the later write discards the earlier one.
void CLayerParaManager::setPower(const QList<int> & value)
{
    if (SettingAccess::assign(m_powerMutex, m_power, value))
        emit powerChanged();
}

// The list is returned by value through the helper that also receives the mutex. Editing the
// result has no effect on the manager until it is passed to the setter, and a copy taken earlier
// does not follow later changes.
QList<int> CLayerParaManager::markSpeed() const { return SettingAccess::copy(m_markSpeedMutex, m_markSpeed); }
void CLayerParaManager::setMarkSpeed(const QList<int> & value)
{
    if (SettingAccess::assign(m_markSpeedMutex, m_markSpeed, value))
        emit markSpeedChanged();
}

QList<int> CLayerParaManager::freq() const { return SettingAccess::copy(m_freqMutex, m_freq); }
// freq and lowFreq are unrelated lists here: this one holds ints and starts at 50000, the other
// holds doubles and starts at 500.0. Neither setter compares them, so keeping lowFreq below freq
// is up to the caller.
void CLayerParaManager::setFreq(const QList<int> & value)
{
    if (SettingAccess::assign(m_freqMutex, m_freq, value))
        emit freqChanged();
}

QList<double> CLayerParaManager::jumpSpeed() const { return SettingAccess::copy(m_jumpSpeedMutex, m_jumpSpeed); }
// The signal carries no arguments. A slot has to call jumpSpeed() to get the values, and with a
// queued connection it may then read a list newer than the one that triggered it.
void CLayerParaManager::setJumpSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_jumpSpeedMutex, m_jumpSpeed, value))
        emit jumpSpeedChanged();
}

QList<double> CLayerParaManager::pulse() const { return SettingAccess::copy(m_pulseMutex, m_pulse); }
// This is the per-layer pulse list. The single value that CLaserParaManager loads from a key of
// the same name is kept separately as laserPulse and is not touched here.
void CLayerParaManager::setPulse(const QList<double> & value)
{
    if (SettingAccess::assign(m_pulseMutex, m_pulse, value))
        emit pulseChanged();
}

QList<int> CLayerParaManager::jumpDelay() const { return SettingAccess::copy(m_jumpDelayMutex, m_jumpDelay); }
void CLayerParaManager::setJumpDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_jumpDelayMutex, m_jumpDelay, value))
        emit jumpDelayChanged();
}

QList<double> CLayerParaManager::headHeight() const { return SettingAccess::copy(m_headHeightMutex, m_headHeight); }
void CLayerParaManager::setHeadHeight(const QList<double> & value)
{
    if (SettingAccess::assign(m_headHeightMutex, m_headHeight, value))
        emit headHeightChanged();
}

QList<int> CLayerParaManager::markDelay() const { return SettingAccess::copy(m_markDelayMutex, m_markDelay); }
void CLayerParaManager::setMarkDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_markDelayMutex, m_markDelay, value))
        emit markDelayChanged();
}

QList<int> CLayerParaManager::repeatCnt() const { return SettingAccess::copy(m_repeatCntMutex, m_repeatCnt); }
// The new list is expected to have one entry per layer. This method does not check it against
// blockLayer, so a list of 2 entries for 3 layers would leave readers that index by layer without
// a third value.
void CLayerParaManager::setRepeatCnt(const QList<int> & value)
{
    if (SettingAccess::assign(m_repeatCntMutex, m_repeatCnt, value))
        emit repeatCntChanged();
}

QList<int> CLayerParaManager::polygonDelay() const { return SettingAccess::copy(m_polygonDelayMutex, m_polygonDelay); }
void CLayerParaManager::setPolygonDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_polygonDelayMutex, m_polygonDelay, value))
        emit polygonDelayChanged();
}

QList<int> CLayerParaManager::turnCnt() const { return SettingAccess::copy(m_turnCntMutex, m_turnCnt); }
void CLayerParaManager::setTurnCnt(const QList<int> & value)
{
    if (SettingAccess::assign(m_turnCntMutex, m_turnCnt, value))
        emit turnCntChanged();
}

QList<int> CLayerParaManager::laserOnDelay() const { return SettingAccess::copy(m_laserOnDelayMutex, m_laserOnDelay); }
// Nothing is converted into laserOnDelayMs. Code that uses both forms of the delay has to set
// both.
void CLayerParaManager::setLaserOnDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOnDelayMutex, m_laserOnDelay, value))
        emit laserOnDelayChanged();
}

QList<int> CLayerParaManager::laserOffDelay() const { return SettingAccess::copy(m_laserOffDelayMutex, m_laserOffDelay); }
void CLayerParaManager::setLaserOffDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOffDelayMutex, m_laserOffDelay, value))
        emit laserOffDelayChanged();
}

QList<int> CLayerParaManager::laserOnDelayMs() const { return SettingAccess::copy(m_laserOnDelayMsMutex, m_laserOnDelayMs); }
void CLayerParaManager::setLaserOnDelayMs(const QList<int> & value)
{
    // The signal belongs to the Ms list alone. A listener connected to laserOnDelayChanged is not
    // told about this change.
    if (SettingAccess::assign(m_laserOnDelayMsMutex, m_laserOnDelayMs, value))
        emit laserOnDelayMsChanged();
}

QList<int> CLayerParaManager::laserOffDelayMs() const { return SettingAccess::copy(m_laserOffDelayMsMutex, m_laserOffDelayMs); }
void CLayerParaManager::setLaserOffDelayMs(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserOffDelayMsMutex, m_laserOffDelayMs, value))
        emit laserOffDelayMsChanged();
}

QList<int> CLayerParaManager::layerDelay() const { return SettingAccess::copy(m_layerDelayMutex, m_layerDelay); }
void CLayerParaManager::setLayerDelay(const QList<int> & value)
{
    if (SettingAccess::assign(m_layerDelayMutex, m_layerDelay, value))
        emit layerDelayChanged();
}

QList<int> CLayerParaManager::startLineLength() const { return SettingAccess::copy(m_startLineLengthMutex, m_startLineLength); }
// Entries are whole numbers, so a fractional length has to be rounded by the caller before it is
// stored. The same holds for backLineLength.
void CLayerParaManager::setStartLineLength(const QList<int> & value)
{
    if (SettingAccess::assign(m_startLineLengthMutex, m_startLineLength, value))
        emit startLineLengthChanged();
}

QList<int> CLayerParaManager::backLineLength() const { return SettingAccess::copy(m_backLineLengthMutex, m_backLineLength); }
void CLayerParaManager::setBackLineLength(const QList<int> & value)
{
    if (SettingAccess::assign(m_backLineLengthMutex, m_backLineLength, value))
        emit backLineLengthChanged();
}

QList<bool> CLayerParaManager::enablePlatformMove() const { return SettingAccess::copy(m_enablePlatformMoveMutex, m_enablePlatformMove); }
// One flag per layer, so layers can differ: false, true, false enables the second layer alone. The
// count and the distance of that layer are neither checked nor changed.
void CLayerParaManager::setEnablePlatformMove(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enablePlatformMoveMutex, m_enablePlatformMove, value))
        emit enablePlatformMoveChanged();
}

QList<int> CLayerParaManager::countForPlatformMove() const { return SettingAccess::copy(m_countForPlatformMoveMutex, m_countForPlatformMove); }
void CLayerParaManager::setCountForPlatformMove(const QList<int> & value)
{
    if (SettingAccess::assign(m_countForPlatformMoveMutex, m_countForPlatformMove, value))
        emit countForPlatformMoveChanged();
}

QList<double> CLayerParaManager::platformMovZDis() const { return SettingAccess::copy(m_platformMovZDisMutex, m_platformMovZDis); }
// Negative distances are not rejected here, and neither is a nonzero distance on a layer whose
// enable flag is false; the number is simply kept.
void CLayerParaManager::setPlatformMovZDis(const QList<double> & value)
{
    if (SettingAccess::assign(m_platformMovZDisMutex, m_platformMovZDis, value))
        emit platformMovZDisChanged();
}

QList<bool> CLayerParaManager::noCutTheLayerDirll() const { return SettingAccess::copy(m_noCutTheLayerDirllMutex, m_noCutTheLayerDirll); }
void CLayerParaManager::setNoCutTheLayerDirll(const QList<bool> & value)
{
    // The signal follows once for the list as a whole, whether one layer's flag changed or several
    // did. A slot that needs to know which layer changed has to compare with its own earlier copy.
    if (SettingAccess::assign(m_noCutTheLayerDirllMutex, m_noCutTheLayerDirll, value))
        emit noCutTheLayerDirllChanged();
}

QList<bool> CLayerParaManager::useLengthCompenstate() const { return SettingAccess::copy(m_useLengthCompenstateMutex, m_useLengthCompenstate); }
void CLayerParaManager::setUseLengthCompenstate(const QList<bool> & value)
{
    if (SettingAccess::assign(m_useLengthCompenstateMutex, m_useLengthCompenstate, value))
        emit useLengthCompenstateChanged();
}

QList<double> CLayerParaManager::flyProcDesVel() const { return SettingAccess::copy(m_flyProcDesVelMutex, m_flyProcDesVel); }
// flyProcDesVel, flyMaxInterpAcc and flyJumpDesVel are set through three calls with three signals.
// Another thread can read between them and combine the new velocity with the old acceleration, so
// a consistent set needs coordination by the caller.
void CLayerParaManager::setFlyProcDesVel(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyProcDesVelMutex, m_flyProcDesVel, value))
        emit flyProcDesVelChanged();
}

QList<double> CLayerParaManager::flyMaxInterpAcc() const { return SettingAccess::copy(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc); }
void CLayerParaManager::setFlyMaxInterpAcc(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyMaxInterpAccMutex, m_flyMaxInterpAcc, value))
        emit flyMaxInterpAccChanged();
}

QList<double> CLayerParaManager::flyJumpDesVel() const { return SettingAccess::copy(m_flyJumpDesVelMutex, m_flyJumpDesVel); }
void CLayerParaManager::setFlyJumpDesVel(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyJumpDesVelMutex, m_flyJumpDesVel, value))
        emit flyJumpDesVelChanged();
}

QList<double> CLayerParaManager::flyFillDist() const { return SettingAccess::copy(m_flyFillDistMutex, m_flyFillDist); }
// Zero is accepted here just like the default 0.2. Code that divides by this distance must guard
// against it itself.
void CLayerParaManager::setFlyFillDist(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyFillDistMutex, m_flyFillDist, value))
        emit flyFillDistChanged();
}

QList<double> CLayerParaManager::flyFillLength() const { return SettingAccess::copy(m_flyFillLengthMutex, m_flyFillLength); }
void CLayerParaManager::setFlyFillLength(const QList<double> & value)
{
    if (SettingAccess::assign(m_flyFillLengthMutex, m_flyFillLength, value))
        emit flyFillLengthChanged();
}

QList<int> CLayerParaManager::processMode() const { return SettingAccess::copy(m_processModeMutex, m_processMode); }
// The mode is stored as a plain int without a check against known values, so readers need a branch
// for numbers they do not recognise. Changing it leaves the layer's other parameters alone.
void CLayerParaManager::setProcessMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_processModeMutex, m_processMode, value))
        emit processModeChanged();
}

QList<int> CLayerParaManager::flyScanWorkMode() const { return SettingAccess::copy(m_flyScanWorkModeMutex, m_flyScanWorkMode); }
void CLayerParaManager::setFlyScanWorkMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanWorkModeMutex, m_flyScanWorkMode, value))
        emit flyScanWorkModeChanged();
}

QList<double> CLayerParaManager::lineSpeed() const { return SettingAccess::copy(m_lineSpeedMutex, m_lineSpeed); }
// lineSpeed and cutHeadJumpSpeed both start at 200.0 but are not tied together. Raising one to
// 300.0 leaves the other at 200.0.
void CLayerParaManager::setLineSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineSpeedMutex, m_lineSpeed, value))
        emit lineSpeedChanged();
}

QList<double> CLayerParaManager::cutHeadJumpSpeed() const { return SettingAccess::copy(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed); }
void CLayerParaManager::setCutHeadJumpSpeed(const QList<double> & value)
{
    if (SettingAccess::assign(m_cutHeadJumpSpeedMutex, m_cutHeadJumpSpeed, value))
        emit cutHeadJumpSpeedChanged();
}

QList<double> CLayerParaManager::lineAccelerate() const { return SettingAccess::copy(m_lineAccelerateMutex, m_lineAccelerate); }
// Straight lines and arcs have separate acceleration lists that merely start out equal at 3000.0,
// so an adjustment meant for both needs setArcAccelerate as well.
void CLayerParaManager::setLineAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_lineAccelerateMutex, m_lineAccelerate, value))
        emit lineAccelerateChanged();
}

QList<double> CLayerParaManager::arcAccelerate() const { return SettingAccess::copy(m_arcAccelerateMutex, m_arcAccelerate); }
void CLayerParaManager::setArcAccelerate(const QList<double> & value)
{
    if (SettingAccess::assign(m_arcAccelerateMutex, m_arcAccelerate, value))
        emit arcAccelerateChanged();
}

QList<double> CLayerParaManager::dutyCycle() const { return SettingAccess::copy(m_dutyCycleMutex, m_dutyCycle); }
// Values are not limited to 0 through 100 in this method. Its default of 50.0 applies to each
// layer and is not taken from the dutyCycle of CLaserParaManager.
void CLayerParaManager::setDutyCycle(const QList<double> & value)
{
    if (SettingAccess::assign(m_dutyCycleMutex, m_dutyCycle, value))
        emit dutyCycleChanged();
}

QList<int> CLayerParaManager::sortIndex() const { return SettingAccess::copy(m_sortIndexMutex, m_sortIndex); }
// Duplicates are not rejected and nothing is reordered: the positions in all lists still stand for
// the same layers after this call. The index is data for whoever sorts, not a rearrangement of the
// lists.
void CLayerParaManager::setSortIndex(const QList<int> & value)
{
    if (SettingAccess::assign(m_sortIndexMutex, m_sortIndex, value))
        emit sortIndexChanged();
}

QList<double> CLayerParaManager::spwmFsInitPluseWide() const { return SettingAccess::copy(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide); }
// The start value and the step are independent lists that both begin at 0.0, and setting them does
// not turn on enableSpwmFps for the layer.
void CLayerParaManager::setSpwmFsInitPluseWide(const QList<double> & value)
{
    if (SettingAccess::assign(m_spwmFsInitPluseWideMutex, m_spwmFsInitPluseWide, value))
        emit spwmFsInitPluseWideChanged();
}

QList<double> CLayerParaManager::spwmFsPluseWideStep() const { return SettingAccess::copy(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep); }
void CLayerParaManager::setSpwmFsPluseWideStep(const QList<double> & value)
{
    if (SettingAccess::assign(m_spwmFsPluseWideStepMutex, m_spwmFsPluseWideStep, value))
        emit spwmFsPluseWideStepChanged();
}

QList<bool> CLayerParaManager::enableSpwmFps() const { return SettingAccess::copy(m_enableSpwmFpsMutex, m_enableSpwmFps); }
// Enabling a layer while its step is still the default 0.0 is accepted, so set the start value and
// the step first if listeners act on this signal at once.
void CLayerParaManager::setEnableSpwmFps(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enableSpwmFpsMutex, m_enableSpwmFps, value))
        emit enableSpwmFpsChanged();
}

QList<int> CLayerParaManager::cutOrder() const { return SettingAccess::copy(m_cutOrderMutex, m_cutOrder); }
// cutOrder is kept apart from sortIndex, and a change to one does not show up in the other.
void CLayerParaManager::setCutOrder(const QList<int> & value)
{
    if (SettingAccess::assign(m_cutOrderMutex, m_cutOrder, value))
        emit cutOrderChanged();
}

QList<int> CLayerParaManager::flyScanOrderX() const { return SettingAccess::copy(m_flyScanOrderXMutex, m_flyScanOrderX); }
void CLayerParaManager::setFlyScanOrderX(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanOrderXMutex, m_flyScanOrderX, value))
        emit flyScanOrderXChanged();
}

QList<int> CLayerParaManager::flyScanOrderY() const { return SettingAccess::copy(m_flyScanOrderYMutex, m_flyScanOrderY); }
void CLayerParaManager::setFlyScanOrderY(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyScanOrderYMutex, m_flyScanOrderY, value))
        emit flyScanOrderYChanged();
}

QList<double> CLayerParaManager::powerFactor() const { return SettingAccess::copy(m_powerFactorMutex, m_powerFactor); }
// Storing a factor does not rescale the power list; power() still returns the values that were
// set. Any combination of the two is left to the code that reads them.
void CLayerParaManager::setPowerFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_powerFactorMutex, m_powerFactor, value))
        emit powerFactorChanged();
}

QList<double> CLayerParaManager::speedFactor() const { return SettingAccess::copy(m_speedFactorMutex, m_speedFactor); }
// The default is 99.0 rather than the 100.0 of powerFactor, so a layer that was never configured
// does not have equal power and speed factors.
void CLayerParaManager::setSpeedFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_speedFactorMutex, m_speedFactor, value))
        emit speedFactorChanged();
}

QList<double> CLayerParaManager::lowFreq() const { return SettingAccess::copy(m_lowFreqMutex, m_lowFreq); }
void CLayerParaManager::setLowFreq(const QList<double> & value)
{
    if (SettingAccess::assign(m_lowFreqMutex, m_lowFreq, value))
        emit lowFreqChanged();
}

QList<int> CLayerParaManager::laserCtrlMode() const { return SettingAccess::copy(m_laserCtrlModeMutex, m_laserCtrlMode); }
void CLayerParaManager::setLaserCtrlMode(const QList<int> & value)
{
    if (SettingAccess::assign(m_laserCtrlModeMutex, m_laserCtrlMode, value))
        emit laserCtrlModeChanged();
}

QList<int> CLayerParaManager::flyPathType() const { return SettingAccess::copy(m_flyPathTypeMutex, m_flyPathType); }
// Because the default is 1, a list freshly filled with zeros is not the same as an unconfigured
// one and will normally count as a change.
void CLayerParaManager::setFlyPathType(const QList<int> & value)
{
    if (SettingAccess::assign(m_flyPathTypeMutex, m_flyPathType, value))
        emit flyPathTypeChanged();
}

QList<double> CLayerParaManager::pointSpacingFactor() const { return SettingAccess::copy(m_pointSpacingFactorMutex, m_pointSpacingFactor); }
// This factor starts at 1.0, not at 100.0 like powerFactor, so passing 100.0 here stores one
// hundred times the default.
void CLayerParaManager::setPointSpacingFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_pointSpacingFactorMutex, m_pointSpacingFactor, value))
        emit pointSpacingFactorChanged();
}

QList<double> CLayerParaManager::pulseWidthFactor() const { return SettingAccess::copy(m_pulseWidthFactorMutex, m_pulseWidthFactor); }
void CLayerParaManager::setPulseWidthFactor(const QList<double> & value)
{
    if (SettingAccess::assign(m_pulseWidthFactorMutex, m_pulseWidthFactor, value))
        emit pulseWidthFactorChanged();
}

QList<int> CLayerParaManager::galvoFollowSpeed() const { return SettingAccess::copy(m_galvoFollowSpeedMutex, m_galvoFollowSpeed); }
// The list holds ints, unlike most of the other speed lists, so a value such as 45.5 cannot be
// kept exactly.
void CLayerParaManager::setGalvoFollowSpeed(const QList<int> & value)
{
    if (SettingAccess::assign(m_galvoFollowSpeedMutex, m_galvoFollowSpeed, value))
        emit galvoFollowSpeedChanged();
}

QList<bool> CLayerParaManager::enableGvPso() const { return SettingAccess::copy(m_enableGvPsoMutex, m_enableGvPso); }
// A new parameter added after this one needs its own mutex, a default in the constructor, a branch
// in fromJson and an accessor pair. Without the default its list would start empty instead of
// having one entry per layer.
void CLayerParaManager::setEnableGvPso(const QList<bool> & value)
{
    if (SettingAccess::assign(m_enableGvPsoMutex, m_enableGvPso, value))
        emit enableGvPsoChanged();
}
// </generated>
