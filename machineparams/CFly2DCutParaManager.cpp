/*
 * Keeps one process-wide set of 2D fly cutting parameters, loads it from a JSON object and
 * announces changes through Qt signals. The constructor derives two size defaults from the galvo
 * calibration; fromJson then overwrites the fields the object names, using the same public setters
 * as other callers, and ends by calling an optional hook. The hook lives in a file-level atomic
 * and not in the object, so it can be installed before the object exists. The calibration must be
 * in place before the first instance() call, because that call runs the constructor.
 */
#include "machineparams/CFly2DCutParaManager.h"

#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/ParamAccess.h"

#include <atomic>

namespace {
// One slot serves the whole program and stays null until setLoadedHook fills it. The atomic lets
// one thread install a hook while another is inside fromJson, and the constant start value means
// static initialisers elsewhere can already store into it.
std::atomic<CFly2DCutParaManager::LoadedHook> loadedHook{nullptr};
} // namespace

CFly2DCutParaManager::CFly2DCutParaManager(QObject *parent)
    : QObject(parent)
{
    // The galvo flying area keeps a tenth of the calibrated field in reserve;
    // the field size is the calibration's at this moment (its stored section
    // loads before this group).
    const double field = GalvoSettingParameter::calibratedFieldSize();
    // The "%.0f" format leaves no decimals: a field of 72 gives 64.8 and so 65, a field of 100
    // gives 90. Writing the member directly means no scannerSizeChanged goes out during
    // construction.
    m_scannerSize = ParamAccess::roundedC(field * 0.9, "%.0f");
    // The block default takes the whole field, unrounded, so a field of 72 gives 72 here beside a
    // scanner size of 65. Both numbers are snapshots; a later change of the calibration does not
    // update them from here.
    m_blockSize = field;
}

CFly2DCutParaManager *CFly2DCutParaManager::instance()
{
    // Constructed on the first call, under the language's guarantee that concurrent first callers
    // get one finished object. The timing matters, as it decides which calibrated field size the
    // constructor sees.
    static CFly2DCutParaManager manager;
    return &manager;
}

// A new hook replaces the previous one, and null switches the call off. Installing a hook does not
// replay a load that has already finished, so set it before the fromJson call it should follow.
void CFly2DCutParaManager::setLoadedHook(LoadedHook hook)
{
    loadedHook.store(hook);
}

// A missing key leaves its field at the current value, not at the default, so an object holding
// just fillDist changes nothing else. Signals go out while loading is still under way, so a slot
// may read old values for fields further down. The hook runs last, even for an empty object, and
// is read once into a local so that the null test and the call use the same pointer.
void CFly2DCutParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("flyProcDesVel")))
        setFlyProcDesVel(SettingAccess::jsonDouble(object.value(QStringLiteral("flyProcDesVel"))));
    if (object.contains(QStringLiteral("flyMaxInterpAcc")))
        setFlyMaxInterpAcc(SettingAccess::jsonDouble(object.value(QStringLiteral("flyMaxInterpAcc"))));
    // The two stored sizes override the constructor's values independently. With a calibrated
    // field of 100 and only scannerSize 80 in the object, the result is 80 for the scanner and
    // still 100 for the block.
    if (object.contains(QStringLiteral("scannerSize")))
        setScannerSize(SettingAccess::jsonDouble(object.value(QStringLiteral("scannerSize"))));
    if (object.contains(QStringLiteral("blockSize")))
        setBlockSize(SettingAccess::jsonDouble(object.value(QStringLiteral("blockSize"))));
    if (object.contains(QStringLiteral("galvoFollowTimeUs")))
        setGalvoFollowTimeUs(SettingAccess::jsonInt(object.value(QStringLiteral("galvoFollowTimeUs"))));
    if (object.contains(QStringLiteral("fillDist")))
        setFillDist(SettingAccess::jsonDouble(object.value(QStringLiteral("fillDist"))));
    if (object.contains(QStringLiteral("fillLength")))
        setFillLength(SettingAccess::jsonDouble(object.value(QStringLiteral("fillLength"))));
    if (object.contains(QStringLiteral("writeDebugData")))
        setWriteDebugData(SettingAccess::jsonBool(object.value(QStringLiteral("writeDebugData"))));
    if (object.contains(QStringLiteral("flyScanWorkMode")))
        setFlyScanWorkMode(SettingAccess::jsonInt(object.value(QStringLiteral("flyScanWorkMode"))));
    if (object.contains(QStringLiteral("usePlatFly")))
        setUsePlatFly(SettingAccess::jsonBool(object.value(QStringLiteral("usePlatFly"))));
    if (object.contains(QStringLiteral("multiLayerSyncPlan")))
        setMultiLayerSyncPlan(SettingAccess::jsonBool(object.value(QStringLiteral("multiLayerSyncPlan"))));
    if (object.contains(QStringLiteral("flyCutType")))
        setFlyCutType(SettingAccess::jsonInt(object.value(QStringLiteral("flyCutType"))));
    if (object.contains(QStringLiteral("flyJumpDesVel")))
        setFlyJumpDesVel(SettingAccess::jsonDouble(object.value(QStringLiteral("flyJumpDesVel"))));
    if (object.contains(QStringLiteral("flyPathType")))
        setFlyPathType(SettingAccess::jsonInt(object.value(QStringLiteral("flyPathType"))));
    // </generated>
    if (const LoadedHook hook = loadedHook.load())
        hook();
}

// <generated accessors>
double CFly2DCutParaManager::flyProcDesVel() const { return m_flyProcDesVel; }
// The setters below share this pattern: an equal value returns early, so reloading the same
// settings stays silent, and the member is written before the signal so that a directly connected
// slot already reads the new value.
void CFly2DCutParaManager::setFlyProcDesVel(double value)
{
    if (m_flyProcDesVel == value)
        return;
    m_flyProcDesVel = value;
    emit flyProcDesVelChanged();
}

double CFly2DCutParaManager::flyMaxInterpAcc() const { return m_flyMaxInterpAcc; }
void CFly2DCutParaManager::setFlyMaxInterpAcc(double value)
{
    if (m_flyMaxInterpAcc == value)
        return;
    m_flyMaxInterpAcc = value;
    emit flyMaxInterpAccChanged();
}

double CFly2DCutParaManager::scannerSize() const { return m_scannerSize; }
// Takes the size as given; the nine-tenths ratio to the field is applied in the constructor and is
// not enforced here or in setBlockSize.
void CFly2DCutParaManager::setScannerSize(double value)
{
    if (m_scannerSize == value)
        return;
    m_scannerSize = value;
    emit scannerSizeChanged();
}

double CFly2DCutParaManager::blockSize() const { return m_blockSize; }
void CFly2DCutParaManager::setBlockSize(double value)
{
    if (m_blockSize == value)
        return;
    m_blockSize = value;
    emit blockSizeChanged();
}

int CFly2DCutParaManager::galvoFollowTimeUs() const { return m_galvoFollowTimeUs; }
// CFlyCutParaManager has a setting of the same name, but the two are separate members loaded from
// whatever object each fromJson receives; changing one leaves the other alone.
void CFly2DCutParaManager::setGalvoFollowTimeUs(int value)
{
    if (m_galvoFollowTimeUs == value)
        return;
    m_galvoFollowTimeUs = value;
    emit galvoFollowTimeUsChanged();
}

double CFly2DCutParaManager::fillDist() const { return m_fillDist; }
void CFly2DCutParaManager::setFillDist(double value)
{
    if (m_fillDist == value)
        return;
    m_fillDist = value;
    emit fillDistChanged();
}

double CFly2DCutParaManager::fillLength() const { return m_fillLength; }
void CFly2DCutParaManager::setFillLength(double value)
{
    if (m_fillLength == value)
        return;
    m_fillLength = value;
    emit fillLengthChanged();
}

bool CFly2DCutParaManager::writeDebugData() const { return m_writeDebugData; }
void CFly2DCutParaManager::setWriteDebugData(bool value)
{
    if (m_writeDebugData == value)
        return;
    m_writeDebugData = value;
    emit writeDebugDataChanged();
}

int CFly2DCutParaManager::flyScanWorkMode() const { return m_flyScanWorkMode; }
// The number is stored without a range check, as in setFlyCutType and setFlyPathType, so code that
// switches on it needs a branch for values it does not know.
void CFly2DCutParaManager::setFlyScanWorkMode(int value)
{
    if (m_flyScanWorkMode == value)
        return;
    m_flyScanWorkMode = value;
    emit flyScanWorkModeChanged();
}

bool CFly2DCutParaManager::usePlatFly() const { return m_usePlatFly; }
void CFly2DCutParaManager::setUsePlatFly(bool value)
{
    if (m_usePlatFly == value)
        return;
    m_usePlatFly = value;
    emit usePlatFlyChanged();
}

bool CFly2DCutParaManager::multiLayerSyncPlan() const { return m_multiLayerSyncPlan; }
void CFly2DCutParaManager::setMultiLayerSyncPlan(bool value)
{
    if (m_multiLayerSyncPlan == value)
        return;
    m_multiLayerSyncPlan = value;
    emit multiLayerSyncPlanChanged();
}

int CFly2DCutParaManager::flyCutType() const { return m_flyCutType; }
void CFly2DCutParaManager::setFlyCutType(int value)
{
    if (m_flyCutType == value)
        return;
    m_flyCutType = value;
    emit flyCutTypeChanged();
}

double CFly2DCutParaManager::flyJumpDesVel() const { return m_flyJumpDesVel; }
void CFly2DCutParaManager::setFlyJumpDesVel(double value)
{
    if (m_flyJumpDesVel == value)
        return;
    m_flyJumpDesVel = value;
    emit flyJumpDesVelChanged();
}

int CFly2DCutParaManager::flyPathType() const { return m_flyPathType; }
// In a load this is the last field set, so when flyPathTypeChanged fires the other fields already
// hold their loaded values, though the hook has not run yet.
void CFly2DCutParaManager::setFlyPathType(int value)
{
    if (m_flyPathType == value)
        return;
    m_flyPathType = value;
    emit flyPathTypeChanged();
}
// </generated>
