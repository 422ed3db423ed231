/*
 * Holds one shared set of motor settings for eight axis suffixes (X, Y, Z, W and X2, Y2, Z2, W2)
 * plus two machine-wide flags, and tells listeners when a value changes. Data comes in either as a
 * whole JSON object through fromJson or one value at a time through the setters. Both paths use
 * the same setters, so a value that is equal to the stored one is dropped without a signal. Text
 * settings go through SettingAccess with one mutex per field, while numbers and flags are compared
 * and stored directly. After a JSON load, MotorSettingParameter is asked to pull the result from
 * here.
 */
#include "machineparams/CMotorParaManager.h"

#include "machineparams/MotorSettingParameter.h"
#include "machineparams/ParamAccess.h"

// Only the parent is passed on. No setting gets a value here, so what a getter returns before the
// first load depends on how the fields are initialised in the class declaration.
CMotorParaManager::CMotorParaManager(QObject *parent)
    : QObject(parent)
{
}

// Gives every caller the same object, which is what makes a value set in one place visible through
// the getters everywhere else. The object is built on the first call rather than at program start.
CMotorParaManager *CMotorParaManager::instance()
{
    // A function-local static is initialised once even when several threads make the first call
    // together, as C++11 guarantees. Being a QObject, it belongs to the thread that makes that
    // first call, so queued calls to it are run by that thread's event loop. It is destroyed
    // during static destruction at program exit.
    static CMotorParaManager manager;
    // The pointer refers to static storage and is never null. Callers borrow it and must not
    // delete it.
    return &manager;
}

// Applies a partial or complete settings object. Keys are handled one by one in the fixed order
// written here, not in the order of the JSON text. A missing key leaves the current value alone,
// so an empty object changes nothing. MotorSettingParameter is synchronised once at the very end,
// after the last setter, because it would otherwise read a mix of old and new values. That call is
// made even if no setter found a difference.
void CMotorParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("motorLimitSpeedX")))
        setMotorLimitSpeedX(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedX"))));
    // The contains test matters because object.value returns an undefined QJsonValue for an absent
    // key, and converting that would overwrite the stored setting with whatever the converter
    // falls back to. A key that is present with a JSON null passes the test and does reach the
    // converter and the setter.
    if (object.contains(QStringLiteral("motorLimitSpeedY")))
        setMotorLimitSpeedY(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedY"))));
    if (object.contains(QStringLiteral("motorLimitSpeedZ")))
        setMotorLimitSpeedZ(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedZ"))));
    if (object.contains(QStringLiteral("motorLimitSpeedW")))
        setMotorLimitSpeedW(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedW"))));
    if (object.contains(QStringLiteral("motorLimitSpeedX2")))
        setMotorLimitSpeedX2(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedX2"))));
    if (object.contains(QStringLiteral("motorLimitSpeedY2")))
        setMotorLimitSpeedY2(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedY2"))));
    if (object.contains(QStringLiteral("motorLimitSpeedZ2")))
        setMotorLimitSpeedZ2(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedZ2"))));
    if (object.contains(QStringLiteral("motorLimitSpeedW2")))
        setMotorLimitSpeedW2(SettingAccess::jsonString(object.value(QStringLiteral("motorLimitSpeedW2"))));
    // The soft limit positions are converted as integers, unlike the speeds, which stay text. They
    // are applied well before the useSoftPosLimit flags further down, so a directly connected slot
    // that reacts to such a flag already reads the limit supplied by the same object.
    if (object.contains(QStringLiteral("softPosLimitX")))
        setSoftPosLimitX(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitX"))));
    if (object.contains(QStringLiteral("softPosLimitY")))
        setSoftPosLimitY(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitY"))));
    if (object.contains(QStringLiteral("softPosLimitZ")))
        setSoftPosLimitZ(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitZ"))));
    if (object.contains(QStringLiteral("softPosLimitW")))
        setSoftPosLimitW(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitW"))));
    if (object.contains(QStringLiteral("softPosLimitX2")))
        setSoftPosLimitX2(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitX2"))));
    if (object.contains(QStringLiteral("softPosLimitY2")))
        setSoftPosLimitY2(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitY2"))));
    if (object.contains(QStringLiteral("softPosLimitZ2")))
        setSoftPosLimitZ2(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitZ2"))));
    if (object.contains(QStringLiteral("softPosLimitW2")))
        setSoftPosLimitW2(SettingAccess::jsonInt(object.value(QStringLiteral("softPosLimitW2"))));
    // The same order holds for the negative side: the limit values go in here and their
    // useSoftNegLimit flags later. With softNegLimitX = -500 and useSoftNegLimitX = true in one
    // object, the -500 is passed to its setter before the flag is.
    if (object.contains(QStringLiteral("softNegLimitX")))
        setSoftNegLimitX(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitX"))));
    if (object.contains(QStringLiteral("softNegLimitY")))
        setSoftNegLimitY(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitY"))));
    if (object.contains(QStringLiteral("softNegLimitZ")))
        setSoftNegLimitZ(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitZ"))));
    if (object.contains(QStringLiteral("softNegLimitW")))
        setSoftNegLimitW(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitW"))));
    if (object.contains(QStringLiteral("softNegLimitX2")))
        setSoftNegLimitX2(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitX2"))));
    if (object.contains(QStringLiteral("softNegLimitY2")))
        setSoftNegLimitY2(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitY2"))));
    if (object.contains(QStringLiteral("softNegLimitZ2")))
        setSoftNegLimitZ2(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitZ2"))));
    if (object.contains(QStringLiteral("softNegLimitW2")))
        setSoftNegLimitW2(SettingAccess::jsonInt(object.value(QStringLiteral("softNegLimitW2"))));
    // Precision is the one group converted as double. Each key must match the spelling used here
    // exactly, including case, since QJsonObject lookups are case-sensitive. A misspelled key is
    // simply passed over and the old value stays.
    if (object.contains(QStringLiteral("measurePrecisionX")))
        setMeasurePrecisionX(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionX"))));
    if (object.contains(QStringLiteral("measurePrecisionY")))
        setMeasurePrecisionY(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionY"))));
    if (object.contains(QStringLiteral("measurePrecisionZ")))
        setMeasurePrecisionZ(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionZ"))));
    if (object.contains(QStringLiteral("measurePrecisionW")))
        setMeasurePrecisionW(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionW"))));
    if (object.contains(QStringLiteral("measurePrecisionX2")))
        setMeasurePrecisionX2(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionX2"))));
    if (object.contains(QStringLiteral("measurePrecisionY2")))
        setMeasurePrecisionY2(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionY2"))));
    if (object.contains(QStringLiteral("measurePrecisionZ2")))
        setMeasurePrecisionZ2(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionZ2"))));
    if (object.contains(QStringLiteral("measurePrecisionW2")))
        setMeasurePrecisionW2(SettingAccess::jsonDouble(object.value(QStringLiteral("measurePrecisionW2"))));
    // Each setter in this sequence may emit its signal at once, while later keys are still
    // waiting. A directly connected slot that runs on motorManualSpeedXChanged during a load
    // therefore still sees the previous motorSpeedX. Code that needs the full set should rely on
    // the final synchronisation instead.
    if (object.contains(QStringLiteral("motorManualSpeedX")))
        setMotorManualSpeedX(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedX"))));
    if (object.contains(QStringLiteral("motorManualSpeedY")))
        setMotorManualSpeedY(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedY"))));
    if (object.contains(QStringLiteral("motorManualSpeedZ")))
        setMotorManualSpeedZ(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedZ"))));
    if (object.contains(QStringLiteral("motorManualSpeedW")))
        setMotorManualSpeedW(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedW"))));
    if (object.contains(QStringLiteral("motorManualSpeedX2")))
        setMotorManualSpeedX2(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedX2"))));
    if (object.contains(QStringLiteral("motorManualSpeedY2")))
        setMotorManualSpeedY2(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedY2"))));
    if (object.contains(QStringLiteral("motorManualSpeedZ2")))
        setMotorManualSpeedZ2(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedZ2"))));
    if (object.contains(QStringLiteral("motorManualSpeedW2")))
        setMotorManualSpeedW2(SettingAccess::jsonString(object.value(QStringLiteral("motorManualSpeedW2"))));
    // Speeds are handed on as text, and nothing here parses them or checks them against
    // motorLimitSpeedX, even though that limit has already been applied at this point.
    if (object.contains(QStringLiteral("motorSpeedX")))
        setMotorSpeedX(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedX"))));
    if (object.contains(QStringLiteral("motorSpeedY")))
        setMotorSpeedY(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedY"))));
    if (object.contains(QStringLiteral("motorSpeedZ")))
        setMotorSpeedZ(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedZ"))));
    if (object.contains(QStringLiteral("motorSpeedW")))
        setMotorSpeedW(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedW"))));
    if (object.contains(QStringLiteral("motorSpeedX2")))
        setMotorSpeedX2(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedX2"))));
    if (object.contains(QStringLiteral("motorSpeedY2")))
        setMotorSpeedY2(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedY2"))));
    if (object.contains(QStringLiteral("motorSpeedZ2")))
        setMotorSpeedZ2(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedZ2"))));
    if (object.contains(QStringLiteral("motorSpeedW2")))
        setMotorSpeedW2(SettingAccess::jsonString(object.value(QStringLiteral("motorSpeedW2"))));
    // Every axis is tested on its own, so an object may carry just one of a group. For example, an
    // object with only homeSpeedX updates X and leaves the home speeds of the other seven suffixes
    // as they were.
    if (object.contains(QStringLiteral("homeSpeedX")))
        setHomeSpeedX(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedX"))));
    if (object.contains(QStringLiteral("homeSpeedY")))
        setHomeSpeedY(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedY"))));
    if (object.contains(QStringLiteral("homeSpeedZ")))
        setHomeSpeedZ(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedZ"))));
    if (object.contains(QStringLiteral("homeSpeedW")))
        setHomeSpeedW(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedW"))));
    if (object.contains(QStringLiteral("homeSpeedX2")))
        setHomeSpeedX2(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedX2"))));
    if (object.contains(QStringLiteral("homeSpeedY2")))
        setHomeSpeedY2(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedY2"))));
    if (object.contains(QStringLiteral("homeSpeedZ2")))
        setHomeSpeedZ2(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedZ2"))));
    if (object.contains(QStringLiteral("homeSpeedW2")))
        setHomeSpeedW2(SettingAccess::jsonString(object.value(QStringLiteral("homeSpeedW2"))));
    // Flags go through jsonBool, so the type decision is made by that helper and the setter
    // receives a plain bool. An explicit false is applied like any other value, and only leaving
    // the key out preserves the current flag.
    if (object.contains(QStringLiteral("jogDirectReverseX")))
        setJogDirectReverseX(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseX"))));
    if (object.contains(QStringLiteral("jogDirectReverseY")))
        setJogDirectReverseY(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseY"))));
    if (object.contains(QStringLiteral("jogDirectReverseZ")))
        setJogDirectReverseZ(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseZ"))));
    if (object.contains(QStringLiteral("jogDirectReverseW")))
        setJogDirectReverseW(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseW"))));
    // Z2 and W2 come before X2 and Y2 in this group, unlike in the others. The fields do not
    // depend on one another here, so the stored result is the same, and only the order in which
    // the change signals fire differs.
    if (object.contains(QStringLiteral("jogDirectReverseZ2")))
        setJogDirectReverseZ2(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseZ2"))));
    if (object.contains(QStringLiteral("jogDirectReverseW2")))
        setJogDirectReverseW2(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseW2"))));
    if (object.contains(QStringLiteral("jogDirectReverseX2")))
        setJogDirectReverseX2(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseX2"))));
    if (object.contains(QStringLiteral("jogDirectReverseY2")))
        setJogDirectReverseY2(SettingAccess::jsonBool(object.value(QStringLiteral("jogDirectReverseY2"))));
    // The negative-side flags are applied before the positive-side ones. Each is an independent
    // switch, so one end of an axis can be enabled while the other is not.
    if (object.contains(QStringLiteral("useSoftNegLimitX")))
        setUseSoftNegLimitX(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitX"))));
    if (object.contains(QStringLiteral("useSoftNegLimitY")))
        setUseSoftNegLimitY(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitY"))));
    if (object.contains(QStringLiteral("useSoftNegLimitZ")))
        setUseSoftNegLimitZ(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitZ"))));
    if (object.contains(QStringLiteral("useSoftNegLimitW")))
        setUseSoftNegLimitW(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitW"))));
    if (object.contains(QStringLiteral("useSoftNegLimitX2")))
        setUseSoftNegLimitX2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitX2"))));
    if (object.contains(QStringLiteral("useSoftNegLimitY2")))
        setUseSoftNegLimitY2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitY2"))));
    if (object.contains(QStringLiteral("useSoftNegLimitZ2")))
        setUseSoftNegLimitZ2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitZ2"))));
    if (object.contains(QStringLiteral("useSoftNegLimitW2")))
        setUseSoftNegLimitW2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftNegLimitW2"))));
    // By this point both the positive and the negative limit values from the object have been
    // passed to their setters. Moving this block above them would let flag listeners run against
    // outdated limits.
    if (object.contains(QStringLiteral("useSoftPosLimitX")))
        setUseSoftPosLimitX(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitX"))));
    if (object.contains(QStringLiteral("useSoftPosLimitY")))
        setUseSoftPosLimitY(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitY"))));
    if (object.contains(QStringLiteral("useSoftPosLimitZ")))
        setUseSoftPosLimitZ(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitZ"))));
    if (object.contains(QStringLiteral("useSoftPosLimitW")))
        setUseSoftPosLimitW(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitW"))));
    if (object.contains(QStringLiteral("useSoftPosLimitX2")))
        setUseSoftPosLimitX2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitX2"))));
    if (object.contains(QStringLiteral("useSoftPosLimitY2")))
        setUseSoftPosLimitY2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitY2"))));
    if (object.contains(QStringLiteral("useSoftPosLimitZ2")))
        setUseSoftPosLimitZ2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitZ2"))));
    if (object.contains(QStringLiteral("useSoftPosLimitW2")))
        setUseSoftPosLimitW2(SettingAccess::jsonBool(object.value(QStringLiteral("useSoftPosLimitW2"))));
    // This flag has no axis suffix and applies to the settings object as a whole. It is loaded
    // after the per-axis values, so a slot reacting to it directly can already read all of those.
    if (object.contains(QStringLiteral("dragonDoorDoubleDriver")))
        setDragonDoorDoubleDriver(SettingAccess::jsonBool(object.value(QStringLiteral("dragonDoorDoubleDriver"))));
    // This is the last key applied, and the synchronisation follows it. A new setting has to be
    // read before that call, or MotorSettingParameter would run its synchronisation while the
    // manager still held the earlier value. A new setting also needs its own getter, setter and
    // signal below.
    if (object.contains(QStringLiteral("masterAxis2")))
        setMasterAxis2(SettingAccess::jsonBool(object.value(QStringLiteral("masterAxis2"))));
    // </generated>
    MotorSettingParameter::instance()->syncFromParaManager();
}

// <generated accessors>
double CMotorParaManager::measurePrecisionX() const { return m_measurePrecisionX; }
// The pattern for the double, int and bool settings is compare, store, notify. The value is kept
// as given, with no range check or rounding.
void CMotorParaManager::setMeasurePrecisionX(double value)
{
    // The comparison is exact, with no tolerance: going from 0.001 to 0.0010001 counts as a change
    // and emits. A NaN never equals anything, itself included, so setting NaN repeatedly would
    // store and emit each time. Since 0.0 equals -0.0, switching between those two is treated as
    // no change.
    if (m_measurePrecisionX == value)
        return;
    // The store must come before the signal. A directly connected slot runs inside the emit and
    // would otherwise read the old number through the getter.
    m_measurePrecisionX = value;
    // The signal carries no value, so listeners have to call measurePrecisionX() to learn the new
    // one. If such a listener writes the same value back, the equality test ends the exchange
    // there, which stops two-way bindings from looping.
    emit measurePrecisionXChanged();
}

double CMotorParaManager::measurePrecisionY() const { return m_measurePrecisionY; }
// Works on its own field and its own signal. Changing the Y precision neither touches nor
// announces that of any other axis.
void CMotorParaManager::setMeasurePrecisionY(double value)
{
    if (m_measurePrecisionY == value)
        return;
    m_measurePrecisionY = value;
    emit measurePrecisionYChanged();
}

double CMotorParaManager::measurePrecisionZ() const { return m_measurePrecisionZ; }
// Calling this directly does not trigger the synchronisation that ends fromJson. Outside a JSON
// load, other objects learn about the change only through the signal.
void CMotorParaManager::setMeasurePrecisionZ(double value)
{
    if (m_measurePrecisionZ == value)
        return;
    m_measurePrecisionZ = value;
    emit measurePrecisionZChanged();
}

double CMotorParaManager::measurePrecisionW() const { return m_measurePrecisionW; }
// Zero and negative numbers are accepted here like any others, so code that divides by this
// precision has to do its own check first.
void CMotorParaManager::setMeasurePrecisionW(double value)
{
    if (m_measurePrecisionW == value)
        return;
    m_measurePrecisionW = value;
    emit measurePrecisionWChanged();
}

double CMotorParaManager::measurePrecisionX2() const { return m_measurePrecisionX2; }
// The suffixed axis has separate storage from X. Setting measurePrecisionX to 0.01 leaves
// measurePrecisionX2 at whatever it was.
void CMotorParaManager::setMeasurePrecisionX2(double value)
{
    if (m_measurePrecisionX2 == value)
        return;
    m_measurePrecisionX2 = value;
    emit measurePrecisionX2Changed();
}

double CMotorParaManager::measurePrecisionY2() const { return m_measurePrecisionY2; }
void CMotorParaManager::setMeasurePrecisionY2(double value)
{
    // An early return here means a repeated load of identical JSON produces no signal for this
    // field, so listeners are not made to redo work for unchanged settings.
    if (m_measurePrecisionY2 == value)
        return;
    m_measurePrecisionY2 = value;
    emit measurePrecisionY2Changed();
}

double CMotorParaManager::measurePrecisionZ2() const { return m_measurePrecisionZ2; }
void CMotorParaManager::setMeasurePrecisionZ2(double value)
{
    if (m_measurePrecisionZ2 == value)
        return;
    m_measurePrecisionZ2 = value;
    // Listeners connected with a queued connection run later and may find a newer value than the
    // one that caused this signal, because they read the getter at that time.
    emit measurePrecisionZ2Changed();
}

double CMotorParaManager::measurePrecisionW2() const { return m_measurePrecisionW2; }
// Last of the precision setters. As with the others, the caller gets no return value telling
// whether the number was new, and the signal is the only indication.
void CMotorParaManager::setMeasurePrecisionW2(double value)
{
    if (m_measurePrecisionW2 == value)
        return;
    m_measurePrecisionW2 = value;
    emit measurePrecisionW2Changed();
}

bool CMotorParaManager::jogDirectReverseX() const { return m_jogDirectReverseX; }
// Stores the flag only. No sign is flipped and no motion is started here, so any effect on jogging
// depends on the code that reads the flag or listens for the signal.
void CMotorParaManager::setJogDirectReverseX(bool value)
{
    // For a bool the test means a signal marks a real toggle. The sequence false, true, true,
    // false, starting from a stored false, emits twice: once on the first true and once on the
    // final false.
    if (m_jogDirectReverseX == value)
        return;
    m_jogDirectReverseX = value;
    emit jogDirectReverseXChanged();
}

bool CMotorParaManager::jogDirectReverseY() const { return m_jogDirectReverseY; }
// Independent of the X flag, so reversing both axes takes two calls and gives two signals. A
// listener may observe the state between them, with one axis reversed and the other not yet.
void CMotorParaManager::setJogDirectReverseY(bool value)
{
    if (m_jogDirectReverseY == value)
        return;
    m_jogDirectReverseY = value;
    emit jogDirectReverseYChanged();
}

bool CMotorParaManager::jogDirectReverseZ() const { return m_jogDirectReverseZ; }
void CMotorParaManager::setJogDirectReverseZ(bool value)
{
    if (m_jogDirectReverseZ == value)
        return;
    m_jogDirectReverseZ = value;
    // Fires after the field has been updated, so a slot may call jogDirectReverseZ() straight away
    // and get the new direction flag.
    emit jogDirectReverseZChanged();
}

bool CMotorParaManager::jogDirectReverseW() const { return m_jogDirectReverseW; }
void CMotorParaManager::setJogDirectReverseW(bool value)
{
    if (m_jogDirectReverseW == value)
        return;
    m_jogDirectReverseW = value;
    emit jogDirectReverseWChanged();
}

bool CMotorParaManager::jogDirectReverseX2() const { return m_jogDirectReverseX2; }
// Keeps the reversal of X2 apart from that of X. Nothing here mirrors one to the other, so paired
// axes that should turn the same way must have both flags set.
void CMotorParaManager::setJogDirectReverseX2(bool value)
{
    if (m_jogDirectReverseX2 == value)
        return;
    m_jogDirectReverseX2 = value;
    emit jogDirectReverseX2Changed();
}

bool CMotorParaManager::jogDirectReverseY2() const { return m_jogDirectReverseY2; }
void CMotorParaManager::setJogDirectReverseY2(bool value)
{
    if (m_jogDirectReverseY2 == value)
        return;
    m_jogDirectReverseY2 = value;
    emit jogDirectReverseY2Changed();
}

bool CMotorParaManager::jogDirectReverseZ2() const { return m_jogDirectReverseZ2; }
void CMotorParaManager::setJogDirectReverseZ2(bool value)
{
    if (m_jogDirectReverseZ2 == value)
        return;
    m_jogDirectReverseZ2 = value;
    emit jogDirectReverseZ2Changed();
}

bool CMotorParaManager::jogDirectReverseW2() const { return m_jogDirectReverseW2; }
// The flag can also be set during fromJson, through this same function, so listeners cannot tell
// from the signal whether a load or a single edit caused it.
void CMotorParaManager::setJogDirectReverseW2(bool value)
{
    if (m_jogDirectReverseW2 == value)
        return;
    m_jogDirectReverseW2 = value;
    emit jogDirectReverseW2Changed();
}

// Text settings are read through SettingAccess::copy with the field's own mutex, and the result is
// returned by value. The caller holds its own QString, which does not follow later changes to the
// setting, so it has to be read again after motorSpeedXChanged.
QString CMotorParaManager::motorSpeedX() const { return SettingAccess::copy(m_motorSpeedXMutex, m_motorSpeedX); }
// The text counterpart of the compare, store and notify pattern. The comparison and the write are
// left to SettingAccess::assign, which is given the mutex, and its bool result decides whether
// listeners are told.
void CMotorParaManager::setMotorSpeedX(const QString & value)
{
    // The emit stands outside the assign call on purpose of order: the helper has returned before
    // any slot runs. A directly connected slot can then call motorSpeedX(), which uses the same
    // mutex, without being nested inside the assignment.
    if (SettingAccess::assign(m_motorSpeedXMutex, m_motorSpeedX, value))
        emit motorSpeedXChanged();
}

QString CMotorParaManager::motorSpeedY() const { return SettingAccess::copy(m_motorSpeedYMutex, m_motorSpeedY); }
// Uses the mutex that belongs to the Y text. Field and mutex must stay matched between getter and
// setter, because locking a different mutex on one side would give no mutual exclusion between
// reading and writing.
void CMotorParaManager::setMotorSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedYMutex, m_motorSpeedY, value))
        emit motorSpeedYChanged();
}

QString CMotorParaManager::motorSpeedZ() const { return SettingAccess::copy(m_motorSpeedZMutex, m_motorSpeedZ); }
void CMotorParaManager::setMotorSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedZMutex, m_motorSpeedZ, value))
        emit motorSpeedZChanged();
}

QString CMotorParaManager::motorSpeedW() const { return SettingAccess::copy(m_motorSpeedWMutex, m_motorSpeedW); }
// The text is stored without being parsed, so a string that is not a number is accepted here as
// well. Readers that need a numeric speed have to convert it and deal with a failed conversion.
void CMotorParaManager::setMotorSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedWMutex, m_motorSpeedW, value))
        emit motorSpeedWChanged();
}

// With one mutex per field, reading X2 does not wait for a write to another axis. The price is
// that several getters called in a row do not form one consistent snapshot, since a write can fall
// between them.
QString CMotorParaManager::motorSpeedX2() const { return SettingAccess::copy(m_motorSpeedX2Mutex, m_motorSpeedX2); }
void CMotorParaManager::setMotorSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedX2Mutex, m_motorSpeedX2, value))
        emit motorSpeedX2Changed();
}

QString CMotorParaManager::motorSpeedY2() const { return SettingAccess::copy(m_motorSpeedY2Mutex, m_motorSpeedY2); }
void CMotorParaManager::setMotorSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedY2Mutex, m_motorSpeedY2, value))
        emit motorSpeedY2Changed();
}

QString CMotorParaManager::motorSpeedZ2() const { return SettingAccess::copy(m_motorSpeedZ2Mutex, m_motorSpeedZ2); }
void CMotorParaManager::setMotorSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedZ2Mutex, m_motorSpeedZ2, value))
        emit motorSpeedZ2Changed();
}

// Getter and setter for W2 share m_motorSpeedW2Mutex and nothing else does in these accessors, so
// holding it affects this one value.
QString CMotorParaManager::motorSpeedW2() const { return SettingAccess::copy(m_motorSpeedW2Mutex, m_motorSpeedW2); }
void CMotorParaManager::setMotorSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedW2Mutex, m_motorSpeedW2, value))
        emit motorSpeedW2Changed();
}

QString CMotorParaManager::motorManualSpeedX() const { return SettingAccess::copy(m_motorManualSpeedXMutex, m_motorManualSpeedX); }
// Manual speed has its own field, mutex and signal, separate from motorSpeedX. Setting one never
// adjusts the other.
void CMotorParaManager::setMotorManualSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedXMutex, m_motorManualSpeedX, value))
        emit motorManualSpeedXChanged();
}

QString CMotorParaManager::motorManualSpeedY() const { return SettingAccess::copy(m_motorManualSpeedYMutex, m_motorManualSpeedY); }
void CMotorParaManager::setMotorManualSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedYMutex, m_motorManualSpeedY, value))
        emit motorManualSpeedYChanged();
}

QString CMotorParaManager::motorManualSpeedZ() const { return SettingAccess::copy(m_motorManualSpeedZMutex, m_motorManualSpeedZ); }
void CMotorParaManager::setMotorManualSpeedZ(const QString & value)
{
    // The helper's false result is silent: no signal is raised and the caller is not informed,
    // since the setter returns void.
    if (SettingAccess::assign(m_motorManualSpeedZMutex, m_motorManualSpeedZ, value))
        emit motorManualSpeedZChanged();
}

QString CMotorParaManager::motorManualSpeedW() const { return SettingAccess::copy(m_motorManualSpeedWMutex, m_motorManualSpeedW); }
void CMotorParaManager::setMotorManualSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedWMutex, m_motorManualSpeedW, value))
        emit motorManualSpeedWChanged();
}

// The getter is const, yet copy is handed the mutex, so the member has to be usable for locking
// from a const method. A mutex added for a new text setting must be declared in the same way as
// this one.
QString CMotorParaManager::motorManualSpeedX2() const { return SettingAccess::copy(m_motorManualSpeedX2Mutex, m_motorManualSpeedX2); }
void CMotorParaManager::setMotorManualSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedX2Mutex, m_motorManualSpeedX2, value))
        emit motorManualSpeedX2Changed();
}

QString CMotorParaManager::motorManualSpeedY2() const { return SettingAccess::copy(m_motorManualSpeedY2Mutex, m_motorManualSpeedY2); }
void CMotorParaManager::setMotorManualSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedY2Mutex, m_motorManualSpeedY2, value))
        emit motorManualSpeedY2Changed();
}

QString CMotorParaManager::motorManualSpeedZ2() const { return SettingAccess::copy(m_motorManualSpeedZ2Mutex, m_motorManualSpeedZ2); }
void CMotorParaManager::setMotorManualSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedZ2Mutex, m_motorManualSpeedZ2, value))
        emit motorManualSpeedZ2Changed();
}

QString CMotorParaManager::motorManualSpeedW2() const { return SettingAccess::copy(m_motorManualSpeedW2Mutex, m_motorManualSpeedW2); }
// Completes the manual speeds. Each has to be set separately, because there is no call that
// changes a whole group and announces it with one signal.
void CMotorParaManager::setMotorManualSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedW2Mutex, m_motorManualSpeedW2, value))
        emit motorManualSpeedW2Changed();
}

QString CMotorParaManager::homeSpeedX() const { return SettingAccess::copy(m_homeSpeedXMutex, m_homeSpeedX); }
// Takes the text by const reference, so the caller's string is never modified, and passes it on
// unchanged with no trimming or unit handling.
void CMotorParaManager::setHomeSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedXMutex, m_homeSpeedX, value))
        emit homeSpeedXChanged();
}

QString CMotorParaManager::homeSpeedY() const { return SettingAccess::copy(m_homeSpeedYMutex, m_homeSpeedY); }
void CMotorParaManager::setHomeSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedYMutex, m_homeSpeedY, value))
        emit homeSpeedYChanged();
}

QString CMotorParaManager::homeSpeedZ() const { return SettingAccess::copy(m_homeSpeedZMutex, m_homeSpeedZ); }
void CMotorParaManager::setHomeSpeedZ(const QString & value)
{
    // Since settings are text here, how they are written may matter to the comparison. Whether a
    // new spelling of the same number counts as a change is decided by assign, not by any numeric
    // test in this setter.
    if (SettingAccess::assign(m_homeSpeedZMutex, m_homeSpeedZ, value))
        emit homeSpeedZChanged();
}

QString CMotorParaManager::homeSpeedW() const { return SettingAccess::copy(m_homeSpeedWMutex, m_homeSpeedW); }
void CMotorParaManager::setHomeSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedWMutex, m_homeSpeedW, value))
        emit homeSpeedWChanged();
}

QString CMotorParaManager::homeSpeedX2() const { return SettingAccess::copy(m_homeSpeedX2Mutex, m_homeSpeedX2); }
// Only the setting is updated. A homing run that has already read the earlier text keeps using its
// copy until it calls homeSpeedX2() again.
void CMotorParaManager::setHomeSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedX2Mutex, m_homeSpeedX2, value))
        emit homeSpeedX2Changed();
}

QString CMotorParaManager::homeSpeedY2() const { return SettingAccess::copy(m_homeSpeedY2Mutex, m_homeSpeedY2); }
void CMotorParaManager::setHomeSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedY2Mutex, m_homeSpeedY2, value))
        emit homeSpeedY2Changed();
}

QString CMotorParaManager::homeSpeedZ2() const { return SettingAccess::copy(m_homeSpeedZ2Mutex, m_homeSpeedZ2); }
void CMotorParaManager::setHomeSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedZ2Mutex, m_homeSpeedZ2, value))
        emit homeSpeedZ2Changed();
}

QString CMotorParaManager::homeSpeedW2() const { return SettingAccess::copy(m_homeSpeedW2Mutex, m_homeSpeedW2); }
// During a load this is the last text setting to be applied, and the flags come after it.
void CMotorParaManager::setHomeSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedW2Mutex, m_homeSpeedW2, value))
        emit homeSpeedW2Changed();
}

QString CMotorParaManager::motorLimitSpeedX() const { return SettingAccess::copy(m_motorLimitSpeedXMutex, m_motorLimitSpeedX); }
// Changing the limit does not revisit the speeds already stored. If motorSpeedX holds "200" and
// the limit becomes "100", the speed setting still reads "200" afterwards.
void CMotorParaManager::setMotorLimitSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedXMutex, m_motorLimitSpeedX, value))
        emit motorLimitSpeedXChanged();
}

QString CMotorParaManager::motorLimitSpeedY() const { return SettingAccess::copy(m_motorLimitSpeedYMutex, m_motorLimitSpeedY); }
void CMotorParaManager::setMotorLimitSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedYMutex, m_motorLimitSpeedY, value))
        emit motorLimitSpeedYChanged();
}

QString CMotorParaManager::motorLimitSpeedZ() const { return SettingAccess::copy(m_motorLimitSpeedZMutex, m_motorLimitSpeedZ); }
void CMotorParaManager::setMotorLimitSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedZMutex, m_motorLimitSpeedZ, value))
        emit motorLimitSpeedZChanged();
}

QString CMotorParaManager::motorLimitSpeedW() const { return SettingAccess::copy(m_motorLimitSpeedWMutex, m_motorLimitSpeedW); }
// Limit speeds are the first group passed on by fromJson, so slots connected directly to this
// signal run before the other settings of that same load are in place.
void CMotorParaManager::setMotorLimitSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedWMutex, m_motorLimitSpeedW, value))
        emit motorLimitSpeedWChanged();
}

QString CMotorParaManager::motorLimitSpeedX2() const { return SettingAccess::copy(m_motorLimitSpeedX2Mutex, m_motorLimitSpeedX2); }
void CMotorParaManager::setMotorLimitSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedX2Mutex, m_motorLimitSpeedX2, value))
        emit motorLimitSpeedX2Changed();
}

QString CMotorParaManager::motorLimitSpeedY2() const { return SettingAccess::copy(m_motorLimitSpeedY2Mutex, m_motorLimitSpeedY2); }
void CMotorParaManager::setMotorLimitSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedY2Mutex, m_motorLimitSpeedY2, value))
        emit motorLimitSpeedY2Changed();
}

QString CMotorParaManager::motorLimitSpeedZ2() const { return SettingAccess::copy(m_motorLimitSpeedZ2Mutex, m_motorLimitSpeedZ2); }
// Follows the same locking rule as the other text settings: all access to m_motorLimitSpeedZ2 in
// these accessors goes through its mutex, and a direct read of the field elsewhere would bypass
// that.
void CMotorParaManager::setMotorLimitSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedZ2Mutex, m_motorLimitSpeedZ2, value))
        emit motorLimitSpeedZ2Changed();
}

QString CMotorParaManager::motorLimitSpeedW2() const { return SettingAccess::copy(m_motorLimitSpeedW2Mutex, m_motorLimitSpeedW2); }
void CMotorParaManager::setMotorLimitSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedW2Mutex, m_motorLimitSpeedW2, value))
        emit motorLimitSpeedW2Changed();
}

int CMotorParaManager::softPosLimitX() const { return m_softPosLimitX; }
// Stores a whole-number position and does not compare it with softNegLimitX. When both ends of an
// axis are moved, there is a moment between the two calls when the pair is half old and half new.
void CMotorParaManager::setSoftPosLimitX(int value)
{
    // Integers compare exactly, so with 1000 stored, a call with 1000 is ignored and a call with
    // 1001 is stored and announced.
    if (m_softPosLimitX == value)
        return;
    m_softPosLimitX = value;
    emit softPosLimitXChanged();
}

int CMotorParaManager::softPosLimitY() const { return m_softPosLimitY; }
void CMotorParaManager::setSoftPosLimitY(int value)
{
    if (m_softPosLimitY == value)
        return;
    m_softPosLimitY = value;
    emit softPosLimitYChanged();
}

int CMotorParaManager::softPosLimitZ() const { return m_softPosLimitZ; }
// The limit can be changed whether or not useSoftPosLimitZ is set. The number is kept while the
// flag is off and is still there when the flag is turned on again.
void CMotorParaManager::setSoftPosLimitZ(int value)
{
    if (m_softPosLimitZ == value)
        return;
    m_softPosLimitZ = value;
    emit softPosLimitZChanged();
}

int CMotorParaManager::softPosLimitW() const { return m_softPosLimitW; }
void CMotorParaManager::setSoftPosLimitW(int value)
{
    if (m_softPosLimitW == value)
        return;
    m_softPosLimitW = value;
    emit softPosLimitWChanged();
}

int CMotorParaManager::softPosLimitX2() const { return m_softPosLimitX2; }
void CMotorParaManager::setSoftPosLimitX2(int value)
{
    if (m_softPosLimitX2 == value)
        return;
    m_softPosLimitX2 = value;
    // Tells listeners that the number changed, not that the limit is in force. They need
    // useSoftPosLimitX2() as well to know that.
    emit softPosLimitX2Changed();
}

int CMotorParaManager::softPosLimitY2() const { return m_softPosLimitY2; }
void CMotorParaManager::setSoftPosLimitY2(int value)
{
    if (m_softPosLimitY2 == value)
        return;
    m_softPosLimitY2 = value;
    emit softPosLimitY2Changed();
}

int CMotorParaManager::softPosLimitZ2() const { return m_softPosLimitZ2; }
void CMotorParaManager::setSoftPosLimitZ2(int value)
{
    if (m_softPosLimitZ2 == value)
        return;
    m_softPosLimitZ2 = value;
    emit softPosLimitZ2Changed();
}

int CMotorParaManager::softPosLimitW2() const { return m_softPosLimitW2; }
// No value is reserved here to mean "no limit". Zero is stored as an ordinary position, and
// switching the limit on or off is the job of the separate flag.
void CMotorParaManager::setSoftPosLimitW2(int value)
{
    if (m_softPosLimitW2 == value)
        return;
    m_softPosLimitW2 = value;
    emit softPosLimitW2Changed();
}

int CMotorParaManager::softNegLimitX() const { return m_softNegLimitX; }
// The sign is not enforced: the value is kept exactly as passed, so a caller that wants a position
// below zero must supply the minus sign itself, for example -500 rather than 500.
void CMotorParaManager::setSoftNegLimitX(int value)
{
    if (m_softNegLimitX == value)
        return;
    m_softNegLimitX = value;
    emit softNegLimitXChanged();
}

int CMotorParaManager::softNegLimitY() const { return m_softNegLimitY; }
void CMotorParaManager::setSoftNegLimitY(int value)
{
    if (m_softNegLimitY == value)
        return;
    m_softNegLimitY = value;
    emit softNegLimitYChanged();
}

int CMotorParaManager::softNegLimitZ() const { return m_softNegLimitZ; }
// Has no effect on softPosLimitZ. Shifting the permitted range of an axis therefore takes two
// calls and can raise two signals, one for each end.
void CMotorParaManager::setSoftNegLimitZ(int value)
{
    if (m_softNegLimitZ == value)
        return;
    m_softNegLimitZ = value;
    emit softNegLimitZChanged();
}

int CMotorParaManager::softNegLimitW() const { return m_softNegLimitW; }
void CMotorParaManager::setSoftNegLimitW(int value)
{
    if (m_softNegLimitW == value)
        return;
    m_softNegLimitW = value;
    emit softNegLimitWChanged();
}

int CMotorParaManager::softNegLimitX2() const { return m_softNegLimitX2; }
void CMotorParaManager::setSoftNegLimitX2(int value)
{
    if (m_softNegLimitX2 == value)
        return;
    m_softNegLimitX2 = value;
    emit softNegLimitX2Changed();
}

int CMotorParaManager::softNegLimitY2() const { return m_softNegLimitY2; }
// Y2 keeps a lower limit of its own, so a change to Y is not carried over to it.
void CMotorParaManager::setSoftNegLimitY2(int value)
{
    if (m_softNegLimitY2 == value)
        return;
    m_softNegLimitY2 = value;
    emit softNegLimitY2Changed();
}

int CMotorParaManager::softNegLimitZ2() const { return m_softNegLimitZ2; }
void CMotorParaManager::setSoftNegLimitZ2(int value)
{
    if (m_softNegLimitZ2 == value)
        return;
    m_softNegLimitZ2 = value;
    emit softNegLimitZ2Changed();
}

int CMotorParaManager::softNegLimitW2() const { return m_softNegLimitW2; }
void CMotorParaManager::setSoftNegLimitW2(int value)
{
    if (m_softNegLimitW2 == value)
        return;
    m_softNegLimitW2 = value;
    // A slot that needs both ends of the range should read softNegLimitW2() and softPosLimitW2()
    // together, since this signal names only the end that moved.
    emit softNegLimitW2Changed();
}

bool CMotorParaManager::useSoftPosLimitX() const { return m_useSoftPosLimitX; }
// Switches the flag without altering softPosLimitX. To avoid enabling an outdated limit, the
// position should be set first and the flag second, which is the order fromJson uses.
void CMotorParaManager::setUseSoftPosLimitX(bool value)
{
    if (m_useSoftPosLimitX == value)
        return;
    m_useSoftPosLimitX = value;
    emit useSoftPosLimitXChanged();
}

bool CMotorParaManager::useSoftPosLimitY() const { return m_useSoftPosLimitY; }
void CMotorParaManager::setUseSoftPosLimitY(bool value)
{
    if (m_useSoftPosLimitY == value)
        return;
    m_useSoftPosLimitY = value;
    emit useSoftPosLimitYChanged();
}

bool CMotorParaManager::useSoftPosLimitZ() const { return m_useSoftPosLimitZ; }
// The flag covers the positive end only. Turning it off leaves useSoftNegLimitZ, and with it the
// other end, unchanged.
void CMotorParaManager::setUseSoftPosLimitZ(bool value)
{
    if (m_useSoftPosLimitZ == value)
        return;
    m_useSoftPosLimitZ = value;
    emit useSoftPosLimitZChanged();
}

bool CMotorParaManager::useSoftPosLimitW() const { return m_useSoftPosLimitW; }
void CMotorParaManager::setUseSoftPosLimitW(bool value)
{
    if (m_useSoftPosLimitW == value)
        return;
    m_useSoftPosLimitW = value;
    emit useSoftPosLimitWChanged();
}

bool CMotorParaManager::useSoftPosLimitX2() const { return m_useSoftPosLimitX2; }
void CMotorParaManager::setUseSoftPosLimitX2(bool value)
{
    if (m_useSoftPosLimitX2 == value)
        return;
    m_useSoftPosLimitX2 = value;
    // Emitted for switching on and for switching off alike, so a listener has to read the getter
    // to learn which of the two happened.
    emit useSoftPosLimitX2Changed();
}

bool CMotorParaManager::useSoftPosLimitY2() const { return m_useSoftPosLimitY2; }
void CMotorParaManager::setUseSoftPosLimitY2(bool value)
{
    if (m_useSoftPosLimitY2 == value)
        return;
    m_useSoftPosLimitY2 = value;
    emit useSoftPosLimitY2Changed();
}

bool CMotorParaManager::useSoftPosLimitZ2() const { return m_useSoftPosLimitZ2; }
void CMotorParaManager::setUseSoftPosLimitZ2(bool value)
{
    if (m_useSoftPosLimitZ2 == value)
        return;
    m_useSoftPosLimitZ2 = value;
    emit useSoftPosLimitZ2Changed();
}

bool CMotorParaManager::useSoftPosLimitW2() const { return m_useSoftPosLimitW2; }
// Setting the flag does not check that a limit was ever supplied. A reader combines it with
// whatever softPosLimitW2() returns at that moment.
void CMotorParaManager::setUseSoftPosLimitW2(bool value)
{
    if (m_useSoftPosLimitW2 == value)
        return;
    m_useSoftPosLimitW2 = value;
    emit useSoftPosLimitW2Changed();
}

bool CMotorParaManager::useSoftNegLimitX() const { return m_useSoftNegLimitX; }
// The negative-side partner of setUseSoftPosLimitX. The two are stored separately, giving four
// combinations per axis: neither end, either one, or both.
void CMotorParaManager::setUseSoftNegLimitX(bool value)
{
    if (m_useSoftNegLimitX == value)
        return;
    m_useSoftNegLimitX = value;
    emit useSoftNegLimitXChanged();
}

bool CMotorParaManager::useSoftNegLimitY() const { return m_useSoftNegLimitY; }
void CMotorParaManager::setUseSoftNegLimitY(bool value)
{
    if (m_useSoftNegLimitY == value)
        return;
    m_useSoftNegLimitY = value;
    emit useSoftNegLimitYChanged();
}

bool CMotorParaManager::useSoftNegLimitZ() const { return m_useSoftNegLimitZ; }
// When switching off and moving the limit together, clearing this flag first keeps flag listeners
// from seeing the new number as an active limit.
void CMotorParaManager::setUseSoftNegLimitZ(bool value)
{
    if (m_useSoftNegLimitZ == value)
        return;
    m_useSoftNegLimitZ = value;
    emit useSoftNegLimitZChanged();
}

bool CMotorParaManager::useSoftNegLimitW() const { return m_useSoftNegLimitW; }
void CMotorParaManager::setUseSoftNegLimitW(bool value)
{
    if (m_useSoftNegLimitW == value)
        return;
    m_useSoftNegLimitW = value;
    emit useSoftNegLimitWChanged();
}

bool CMotorParaManager::useSoftNegLimitX2() const { return m_useSoftNegLimitX2; }
// Enabling X2 says nothing about X, so a setup that uses both must set each flag.
void CMotorParaManager::setUseSoftNegLimitX2(bool value)
{
    if (m_useSoftNegLimitX2 == value)
        return;
    m_useSoftNegLimitX2 = value;
    emit useSoftNegLimitX2Changed();
}

bool CMotorParaManager::useSoftNegLimitY2() const { return m_useSoftNegLimitY2; }
void CMotorParaManager::setUseSoftNegLimitY2(bool value)
{
    if (m_useSoftNegLimitY2 == value)
        return;
    m_useSoftNegLimitY2 = value;
    emit useSoftNegLimitY2Changed();
}

bool CMotorParaManager::useSoftNegLimitZ2() const { return m_useSoftNegLimitZ2; }
void CMotorParaManager::setUseSoftNegLimitZ2(bool value)
{
    if (m_useSoftNegLimitZ2 == value)
        return;
    m_useSoftNegLimitZ2 = value;
    emit useSoftNegLimitZ2Changed();
}

bool CMotorParaManager::useSoftNegLimitW2() const { return m_useSoftNegLimitW2; }
// Ends the per-axis flags. A new axis suffix would need an entry in every group here and a
// matching key in fromJson, or its settings could not be loaded from JSON.
void CMotorParaManager::setUseSoftNegLimitW2(bool value)
{
    if (m_useSoftNegLimitW2 == value)
        return;
    m_useSoftNegLimitW2 = value;
    emit useSoftNegLimitW2Changed();
}

bool CMotorParaManager::dragonDoorDoubleDriver() const { return m_dragonDoorDoubleDriver; }
// Only records the choice. No axis setting is copied or adjusted when it changes, so code that
// depends on it must react to the signal or read the flag when needed.
void CMotorParaManager::setDragonDoorDoubleDriver(bool value)
{
    if (m_dragonDoorDoubleDriver == value)
        return;
    m_dragonDoorDoubleDriver = value;
    emit dragonDoorDoubleDriverChanged();
}

bool CMotorParaManager::masterAxis2() const { return m_masterAxis2; }
// A yes-or-no setting despite the digit in its name: the argument is a bool, so an integer such as
// 2 passed from C++ would convert to true. It is stored without looking at dragonDoorDoubleDriver,
// and the two can be set in either order.
void CMotorParaManager::setMasterAxis2(bool value)
{
    if (m_masterAxis2 == value)
        return;
    m_masterAxis2 = value;
    emit masterAxis2Changed();
}
// </generated>
