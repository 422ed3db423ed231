/*
 * Keeps one shared set of platform settings, numeric positions, ranges and offsets plus a device
 * name, and tells listeners when a value changes. A JSON object enters through fromJson, which
 * passes each numeric key it finds to the matching setter; the setter drops equal values, stores
 * new ones and emits that value's own signal. The device name is text and is reached together with
 * a mutex, unlike the numbers. Once the keys have been handled, fromJson asks
 * PlatformSettingParameter to synchronise, a step that the individual setters do not perform
 * themselves.
 */
#include "machineparams/CPlatformParaManager.h"

#include "machineparams/PlatformSettingParameter.h"
#include "machineparams/ParamAccess.h"

// Loads nothing: the values stay as the class declaration sets them up until a setter or fromJson
// replaces them.
CPlatformParaManager::CPlatformParaManager(QObject *parent)
    : QObject(parent)
{
}

// Returns the address of a function-local static, so the object is built on the first call and
// later calls get the same pointer. The caller does not own it and must not delete it.
CPlatformParaManager *CPlatformParaManager::instance()
{
    // C++11 guarantees that concurrent first calls construct this only once. As a QObject it
    // belongs to the thread that makes the first call, which matters for queued signal delivery.
    static CPlatformParaManager manager;
    return &manager;
}

// Applies a partial update: a missing key leaves its value untouched, so an object holding only
// cutRangeTop changes at most that one number. A key whose value is JSON null still counts as
// present, and the setter then receives whatever the converter returns. The synchronisation at the
// end must stay behind the last key, otherwise PlatformSettingParameter would be asked to sync
// while some values were still old. It runs even for an empty object or when no value changed.
void CPlatformParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("cutRangeLeft")))
        setCutRangeLeft(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeLeft"))));
    if (object.contains(QStringLiteral("cutRangeTop")))
        setCutRangeTop(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeTop"))));
    if (object.contains(QStringLiteral("cutRangeRight")))
        setCutRangeRight(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeRight"))));
    if (object.contains(QStringLiteral("cutRangeBottom")))
        setCutRangeBottom(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeBottom"))));
    // Keys ending in 2 are independent of the ones without a suffix. If cutRangeLeft2 is missing
    // it keeps its previous value; it is not filled from cutRangeLeft.
    if (object.contains(QStringLiteral("cutRangeLeft2")))
        setCutRangeLeft2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeLeft2"))));
    if (object.contains(QStringLiteral("cutRangeTop2")))
        setCutRangeTop2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeTop2"))));
    if (object.contains(QStringLiteral("cutRangeRight2")))
        setCutRangeRight2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeRight2"))));
    if (object.contains(QStringLiteral("cutRangeBottom2")))
        setCutRangeBottom2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeBottom2"))));
    if (object.contains(QStringLiteral("locPosAbsX")))
        setLocPosAbsX(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsX"))));
    if (object.contains(QStringLiteral("locPosAbsY")))
        setLocPosAbsY(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsY"))));
    if (object.contains(QStringLiteral("locPosAbsX2")))
        setLocPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsX2"))));
    if (object.contains(QStringLiteral("locPosAbsY2")))
        setLocPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("locPosAbsY2"))));
    if (object.contains(QStringLiteral("fetchPosAbsX")))
        setFetchPosAbsX(SettingAccess::jsonDouble(object.value(QStringLiteral("fetchPosAbsX"))));
    if (object.contains(QStringLiteral("fetchPosAbsY")))
        setFetchPosAbsY(SettingAccess::jsonDouble(object.value(QStringLiteral("fetchPosAbsY"))));
    if (object.contains(QStringLiteral("fetchPosAbsX2")))
        setFetchPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("fetchPosAbsX2"))));
    if (object.contains(QStringLiteral("fetchPosAbsY2")))
        setFetchPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("fetchPosAbsY2"))));
    if (object.contains(QStringLiteral("loadPosAbsX")))
        setLoadPosAbsX(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsX"))));
    if (object.contains(QStringLiteral("loadPosAbsY")))
        setLoadPosAbsY(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsY"))));
    if (object.contains(QStringLiteral("loadPosAbsX2")))
        setLoadPosAbsX2(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsX2"))));
    if (object.contains(QStringLiteral("loadPosAbsY2")))
        setLoadPosAbsY2(SettingAccess::jsonDouble(object.value(QStringLiteral("loadPosAbsY2"))));
    // The text goes straight into the mutex-guarded member instead of through setDeviceName, so
    // the emit in that setter is not reached from here. Code that shows the name after a load has
    // to read deviceName() itself.
    if (object.contains(QStringLiteral("deviceName")))
        ParamAccess::loadText(m_deviceNameMutex, m_deviceName, SettingAccess::jsonString(object.value(QStringLiteral("deviceName"))));
    if (object.contains(QStringLiteral("cutHeadExDistX")))
        setCutHeadExDistX(SettingAccess::jsonDouble(object.value(QStringLiteral("cutHeadExDistX"))));
    if (object.contains(QStringLiteral("cutHeadOffsetX")))
        setCutHeadOffsetX(SettingAccess::jsonDouble(object.value(QStringLiteral("cutHeadOffsetX"))));
    if (object.contains(QStringLiteral("cutHeadOffsetY")))
        setCutHeadOffsetY(SettingAccess::jsonDouble(object.value(QStringLiteral("cutHeadOffsetY"))));
    // An integer, hence jsonInt where the coordinates use jsonDouble. JSON keys are matched
    // exactly, including case, so the spelling here has to equal the one in the stored settings or
    // the value is silently skipped.
    if (object.contains(QStringLiteral("platfromZeroIndex")))
        setPlatfromZeroIndex(SettingAccess::jsonInt(object.value(QStringLiteral("platfromZeroIndex"))));
    // </generated>
    PlatformSettingParameter::instance()->syncFromParaManager();
}

// <generated accessors>
double CPlatformParaManager::cutRangeLeft() const { return m_cutRangeLeft; }
// The pattern shared by the numeric setters here: compare, store, then signal. With 10.0 stored,
// setting 10.0 returns early, while 10.5 is stored and signalled. The comparison is exact, without
// a tolerance, so even a rounding difference counts as a change. No range check is made, and left
// is not compared with right.
void CPlatformParaManager::setCutRangeLeft(double value)
{
    if (m_cutRangeLeft == value)
        return;
    m_cutRangeLeft = value;
    // Emitted after the store because directly connected slots run inside this call and may read
    // the getter. A slot that sets the same value again stops at the equality test, which ends a
    // two-way binding loop.
    emit cutRangeLeftChanged();
}

double CPlatformParaManager::cutRangeTop() const { return m_cutRangeTop; }
void CPlatformParaManager::setCutRangeTop(double value)
{
    if (m_cutRangeTop == value)
        return;
    m_cutRangeTop = value;
    emit cutRangeTopChanged();
}

double CPlatformParaManager::cutRangeRight() const { return m_cutRangeRight; }
void CPlatformParaManager::setCutRangeRight(double value)
{
    if (m_cutRangeRight == value)
        return;
    m_cutRangeRight = value;
    emit cutRangeRightChanged();
}

double CPlatformParaManager::cutRangeBottom() const { return m_cutRangeBottom; }
void CPlatformParaManager::setCutRangeBottom(double value)
{
    if (m_cutRangeBottom == value)
        return;
    m_cutRangeBottom = value;
    emit cutRangeBottomChanged();
}

double CPlatformParaManager::cutRangeLeft2() const { return m_cutRangeLeft2; }
void CPlatformParaManager::setCutRangeLeft2(double value)
{
    if (m_cutRangeLeft2 == value)
        return;
    m_cutRangeLeft2 = value;
    emit cutRangeLeft2Changed();
}

double CPlatformParaManager::cutRangeTop2() const { return m_cutRangeTop2; }
void CPlatformParaManager::setCutRangeTop2(double value)
{
    if (m_cutRangeTop2 == value)
        return;
    m_cutRangeTop2 = value;
    emit cutRangeTop2Changed();
}

double CPlatformParaManager::cutRangeRight2() const { return m_cutRangeRight2; }
void CPlatformParaManager::setCutRangeRight2(double value)
{
    if (m_cutRangeRight2 == value)
        return;
    m_cutRangeRight2 = value;
    emit cutRangeRight2Changed();
}

double CPlatformParaManager::cutRangeBottom2() const { return m_cutRangeBottom2; }
void CPlatformParaManager::setCutRangeBottom2(double value)
{
    if (m_cutRangeBottom2 == value)
        return;
    m_cutRangeBottom2 = value;
    emit cutRangeBottom2Changed();
}

double CPlatformParaManager::locPosAbsX() const { return m_locPosAbsX; }
// Each coordinate has its own signal, so moving a point in both X and Y gives two notifications.
// Between them, a directly connected slot can see the new X with the old Y.
void CPlatformParaManager::setLocPosAbsX(double value)
{
    if (m_locPosAbsX == value)
        return;
    m_locPosAbsX = value;
    emit locPosAbsXChanged();
}

double CPlatformParaManager::locPosAbsY() const { return m_locPosAbsY; }
void CPlatformParaManager::setLocPosAbsY(double value)
{
    if (m_locPosAbsY == value)
        return;
    m_locPosAbsY = value;
    emit locPosAbsYChanged();
}

double CPlatformParaManager::locPosAbsX2() const { return m_locPosAbsX2; }
void CPlatformParaManager::setLocPosAbsX2(double value)
{
    if (m_locPosAbsX2 == value)
        return;
    m_locPosAbsX2 = value;
    emit locPosAbsX2Changed();
}

double CPlatformParaManager::locPosAbsY2() const { return m_locPosAbsY2; }
void CPlatformParaManager::setLocPosAbsY2(double value)
{
    if (m_locPosAbsY2 == value)
        return;
    m_locPosAbsY2 = value;
    emit locPosAbsY2Changed();
}

double CPlatformParaManager::fetchPosAbsX() const { return m_fetchPosAbsX; }
void CPlatformParaManager::setFetchPosAbsX(double value)
{
    if (m_fetchPosAbsX == value)
        return;
    m_fetchPosAbsX = value;
    emit fetchPosAbsXChanged();
}

double CPlatformParaManager::fetchPosAbsY() const { return m_fetchPosAbsY; }
void CPlatformParaManager::setFetchPosAbsY(double value)
{
    if (m_fetchPosAbsY == value)
        return;
    m_fetchPosAbsY = value;
    emit fetchPosAbsYChanged();
}

double CPlatformParaManager::fetchPosAbsX2() const { return m_fetchPosAbsX2; }
void CPlatformParaManager::setFetchPosAbsX2(double value)
{
    if (m_fetchPosAbsX2 == value)
        return;
    m_fetchPosAbsX2 = value;
    emit fetchPosAbsX2Changed();
}

double CPlatformParaManager::fetchPosAbsY2() const { return m_fetchPosAbsY2; }
// Zero and negative coordinates are stored like others; no value is reserved here to mean "not
// set".
void CPlatformParaManager::setFetchPosAbsY2(double value)
{
    if (m_fetchPosAbsY2 == value)
        return;
    m_fetchPosAbsY2 = value;
    emit fetchPosAbsY2Changed();
}

double CPlatformParaManager::loadPosAbsX() const { return m_loadPosAbsX; }
void CPlatformParaManager::setLoadPosAbsX(double value)
{
    if (m_loadPosAbsX == value)
        return;
    m_loadPosAbsX = value;
    emit loadPosAbsXChanged();
}

double CPlatformParaManager::loadPosAbsY() const { return m_loadPosAbsY; }
void CPlatformParaManager::setLoadPosAbsY(double value)
{
    if (m_loadPosAbsY == value)
        return;
    m_loadPosAbsY = value;
    emit loadPosAbsYChanged();
}

double CPlatformParaManager::loadPosAbsX2() const { return m_loadPosAbsX2; }
void CPlatformParaManager::setLoadPosAbsX2(double value)
{
    if (m_loadPosAbsX2 == value)
        return;
    m_loadPosAbsX2 = value;
    emit loadPosAbsX2Changed();
}

double CPlatformParaManager::loadPosAbsY2() const { return m_loadPosAbsY2; }
void CPlatformParaManager::setLoadPosAbsY2(double value)
{
    if (m_loadPosAbsY2 == value)
        return;
    m_loadPosAbsY2 = value;
    emit loadPosAbsY2Changed();
}

// The name is read through the helper with its mutex, so a reader should use this getter rather
// than touch the string member directly.
QString CPlatformParaManager::deviceName() const { return SettingAccess::copy(m_deviceNameMutex, m_deviceName); }
// The helper gets the mutex together with the string, and its boolean result decides whether the
// signal goes out. The emit stands outside the helper call, so slots that call deviceName() do so
// after the assignment has returned.
void CPlatformParaManager::setDeviceName(const QString & value)
{
    if (SettingAccess::assign(m_deviceNameMutex, m_deviceName, value))
        emit deviceNameChanged();
}

double CPlatformParaManager::cutHeadExDistX() const { return m_cutHeadExDistX; }
void CPlatformParaManager::setCutHeadExDistX(double value)
{
    if (m_cutHeadExDistX == value)
        return;
    m_cutHeadExDistX = value;
    emit cutHeadExDistXChanged();
}

double CPlatformParaManager::cutHeadOffsetX() const { return m_cutHeadOffsetX; }
void CPlatformParaManager::setCutHeadOffsetX(double value)
{
    if (m_cutHeadOffsetX == value)
        return;
    m_cutHeadOffsetX = value;
    emit cutHeadOffsetXChanged();
}

double CPlatformParaManager::cutHeadOffsetY() const { return m_cutHeadOffsetY; }
void CPlatformParaManager::setCutHeadOffsetY(double value)
{
    if (m_cutHeadOffsetY == value)
        return;
    m_cutHeadOffsetY = value;
    emit cutHeadOffsetYChanged();
}

int CPlatformParaManager::platfromZeroIndex() const { return m_platfromZeroIndex; }
// The index is stored without a bounds check, so code that uses it to select something must check
// the range itself.
void CPlatformParaManager::setPlatfromZeroIndex(int value)
{
    if (m_platfromZeroIndex == value)
        return;
    m_platfromZeroIndex = value;
    emit platfromZeroIndexChanged();
}
// </generated>
