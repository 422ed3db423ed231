/*
 * Keeps a signalling copy of the motor parameters held by CMotorParaManager and hands it to the
 * JSON form, the card setup and the save. Values flow from the manager through syncFromParaManager
 * into setters that store first and signal on a difference. Numbers and flags are exchanged
 * atomically and each text has its own mutex, so single values can be read across threads, but the
 * set as a whole is not one snapshot. saveSetup and mccInit both sync before they act. takeLimit
 * can also fill soft limits from the card's axis positions.
 */
#include "machineparams/MotorSettingParameter.h"

#include "common/KNotice.h"
#include "common/SaturatedInt.h"
#include "common/TMessageBox.h"
#include "machineparams/CMotorParaManager.h"
#include "machineparams/MotionControlLink.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

#include <cmath>

// The parent goes on to QObject, which deletes its children. The shared object in instance() is
// built without naming one, because a static object deleted by a parent would be destroyed again
// at exit.
MotorSettingParameter::MotorSettingParameter(QObject *parent)
    : QObject(parent)
{
}

// Callers share one object, so a value set through one pointer is seen through the others. The
// pointer is not the caller's to delete.
MotorSettingParameter *MotorSettingParameter::instance()
{
    // A local static is built on the first call, and the language makes that happen once even when
    // two threads arrive together.
    static MotorSettingParameter parameter;
    return &parameter;
}

// Copies one way, from the manager into this object, then announces each copied property again.
// What was here before is replaced, including a soft limit stored by takeLimit. ctrlEnable is not
// copied and keeps its value. A new property needs a line in both lists: without the setter line
// its value stays old, without the emit line an unchanged value is not announced.
void MotorSettingParameter::syncFromParaManager()
{
    // <generated sync>
    CMotorParaManager *manager = CMotorParaManager::instance();
    // The setters run one after another with no lock around the list, so a reader on another
    // thread can meet a new X value beside an old W2 value until the list is done.
    setMeasurePrecisionX(manager->measurePrecisionX());
    setMeasurePrecisionY(manager->measurePrecisionY());
    setMeasurePrecisionZ(manager->measurePrecisionZ());
    setMeasurePrecisionW(manager->measurePrecisionW());
    setMeasurePrecisionX2(manager->measurePrecisionX2());
    setMeasurePrecisionY2(manager->measurePrecisionY2());
    setMeasurePrecisionZ2(manager->measurePrecisionZ2());
    setMeasurePrecisionW2(manager->measurePrecisionW2());
    // Setters signal while the copy is still running. A slot connected directly to
    // measurePrecisionXChanged, for example, runs before this line and still reads the old
    // jogDirectReverseX.
    setJogDirectReverseX(manager->jogDirectReverseX());
    setJogDirectReverseY(manager->jogDirectReverseY());
    setJogDirectReverseZ(manager->jogDirectReverseZ());
    setJogDirectReverseW(manager->jogDirectReverseW());
    setJogDirectReverseX2(manager->jogDirectReverseX2());
    setJogDirectReverseY2(manager->jogDirectReverseY2());
    setJogDirectReverseZ2(manager->jogDirectReverseZ2());
    setJogDirectReverseW2(manager->jogDirectReverseW2());
    // The four speed groups from here to setMotorLimitSpeedW2 are copied as text. Nothing is
    // parsed or range-checked on the way.
    setMotorSpeedX(manager->motorSpeedX());
    setMotorSpeedY(manager->motorSpeedY());
    setMotorSpeedZ(manager->motorSpeedZ());
    setMotorSpeedW(manager->motorSpeedW());
    setMotorSpeedX2(manager->motorSpeedX2());
    setMotorSpeedY2(manager->motorSpeedY2());
    setMotorSpeedZ2(manager->motorSpeedZ2());
    setMotorSpeedW2(manager->motorSpeedW2());
    setMotorManualSpeedX(manager->motorManualSpeedX());
    setMotorManualSpeedY(manager->motorManualSpeedY());
    setMotorManualSpeedZ(manager->motorManualSpeedZ());
    setMotorManualSpeedW(manager->motorManualSpeedW());
    setMotorManualSpeedX2(manager->motorManualSpeedX2());
    setMotorManualSpeedY2(manager->motorManualSpeedY2());
    setMotorManualSpeedZ2(manager->motorManualSpeedZ2());
    setMotorManualSpeedW2(manager->motorManualSpeedW2());
    setHomeSpeedX(manager->homeSpeedX());
    setHomeSpeedY(manager->homeSpeedY());
    setHomeSpeedZ(manager->homeSpeedZ());
    setHomeSpeedW(manager->homeSpeedW());
    setHomeSpeedX2(manager->homeSpeedX2());
    setHomeSpeedY2(manager->homeSpeedY2());
    setHomeSpeedZ2(manager->homeSpeedZ2());
    setHomeSpeedW2(manager->homeSpeedW2());
    setMotorLimitSpeedX(manager->motorLimitSpeedX());
    setMotorLimitSpeedY(manager->motorLimitSpeedY());
    setMotorLimitSpeedZ(manager->motorLimitSpeedZ());
    setMotorLimitSpeedW(manager->motorLimitSpeedW());
    setMotorLimitSpeedX2(manager->motorLimitSpeedX2());
    setMotorLimitSpeedY2(manager->motorLimitSpeedY2());
    setMotorLimitSpeedZ2(manager->motorLimitSpeedZ2());
    setMotorLimitSpeedW2(manager->motorLimitSpeedW2());
    // A limit and its use flag are separate properties. Between this line and setUseSoftPosLimitX
    // a reader can see the new limit together with the old flag.
    setSoftPosLimitX(manager->softPosLimitX());
    setSoftPosLimitY(manager->softPosLimitY());
    setSoftPosLimitZ(manager->softPosLimitZ());
    setSoftPosLimitW(manager->softPosLimitW());
    setSoftPosLimitX2(manager->softPosLimitX2());
    setSoftPosLimitY2(manager->softPosLimitY2());
    setSoftPosLimitZ2(manager->softPosLimitZ2());
    setSoftPosLimitW2(manager->softPosLimitW2());
    setSoftNegLimitX(manager->softNegLimitX());
    setSoftNegLimitY(manager->softNegLimitY());
    setSoftNegLimitZ(manager->softNegLimitZ());
    setSoftNegLimitW(manager->softNegLimitW());
    setSoftNegLimitX2(manager->softNegLimitX2());
    setSoftNegLimitY2(manager->softNegLimitY2());
    setSoftNegLimitZ2(manager->softNegLimitZ2());
    setSoftNegLimitW2(manager->softNegLimitW2());
    setUseSoftPosLimitX(manager->useSoftPosLimitX());
    setUseSoftPosLimitY(manager->useSoftPosLimitY());
    setUseSoftPosLimitZ(manager->useSoftPosLimitZ());
    setUseSoftPosLimitW(manager->useSoftPosLimitW());
    setUseSoftPosLimitX2(manager->useSoftPosLimitX2());
    setUseSoftPosLimitY2(manager->useSoftPosLimitY2());
    setUseSoftPosLimitZ2(manager->useSoftPosLimitZ2());
    setUseSoftPosLimitW2(manager->useSoftPosLimitW2());
    setUseSoftNegLimitX(manager->useSoftNegLimitX());
    setUseSoftNegLimitY(manager->useSoftNegLimitY());
    setUseSoftNegLimitZ(manager->useSoftNegLimitZ());
    setUseSoftNegLimitW(manager->useSoftNegLimitW());
    setUseSoftNegLimitX2(manager->useSoftNegLimitX2());
    setUseSoftNegLimitY2(manager->useSoftNegLimitY2());
    setUseSoftNegLimitZ2(manager->useSoftNegLimitZ2());
    setUseSoftNegLimitW2(manager->useSoftNegLimitW2());
    setDragonDoorDoubleDriver(manager->dragonDoorDoubleDriver());
    setMasterAxis2(manager->masterAxis2());
    // </generated>
    // <generated refresh>
    emit measurePrecisionXChanged();
    // The setters signal on a change; this list signals in any case, so a listener whose display
    // has drifted from the stored value reads it again. Example: measurePrecisionY going from 1.0
    // to 2.0 signals twice, once from its setter and once here. If it stays at 1.0 it signals
    // once, here.
    emit measurePrecisionYChanged();
    emit measurePrecisionZChanged();
    emit measurePrecisionWChanged();
    emit measurePrecisionX2Changed();
    emit measurePrecisionY2Changed();
    emit measurePrecisionZ2Changed();
    emit measurePrecisionW2Changed();
    emit jogDirectReverseXChanged();
    emit jogDirectReverseYChanged();
    emit jogDirectReverseZChanged();
    emit jogDirectReverseWChanged();
    emit jogDirectReverseX2Changed();
    emit jogDirectReverseY2Changed();
    emit jogDirectReverseZ2Changed();
    emit jogDirectReverseW2Changed();
    // By now every setter above has run, so a slot called from this list finds the whole copy in
    // place, unlike a slot called by one of the setters.
    emit motorSpeedXChanged();
    emit motorSpeedYChanged();
    emit motorSpeedZChanged();
    emit motorSpeedWChanged();
    emit motorSpeedX2Changed();
    emit motorSpeedY2Changed();
    emit motorSpeedZ2Changed();
    emit motorSpeedW2Changed();
    emit motorManualSpeedXChanged();
    emit motorManualSpeedYChanged();
    emit motorManualSpeedZChanged();
    emit motorManualSpeedWChanged();
    emit motorManualSpeedX2Changed();
    emit motorManualSpeedY2Changed();
    emit motorManualSpeedZ2Changed();
    emit motorManualSpeedW2Changed();
    emit homeSpeedXChanged();
    emit homeSpeedYChanged();
    emit homeSpeedZChanged();
    emit homeSpeedWChanged();
    emit homeSpeedX2Changed();
    emit homeSpeedY2Changed();
    emit homeSpeedZ2Changed();
    emit homeSpeedW2Changed();
    emit motorLimitSpeedXChanged();
    emit motorLimitSpeedYChanged();
    emit motorLimitSpeedZChanged();
    emit motorLimitSpeedWChanged();
    emit motorLimitSpeedX2Changed();
    emit motorLimitSpeedY2Changed();
    emit motorLimitSpeedZ2Changed();
    emit motorLimitSpeedW2Changed();
    emit softPosLimitXChanged();
    emit softPosLimitYChanged();
    emit softPosLimitZChanged();
    emit softPosLimitWChanged();
    emit softPosLimitX2Changed();
    emit softPosLimitY2Changed();
    emit softPosLimitZ2Changed();
    emit softPosLimitW2Changed();
    emit softNegLimitXChanged();
    emit softNegLimitYChanged();
    emit softNegLimitZChanged();
    emit softNegLimitWChanged();
    emit softNegLimitX2Changed();
    emit softNegLimitY2Changed();
    emit softNegLimitZ2Changed();
    emit softNegLimitW2Changed();
    emit useSoftPosLimitXChanged();
    emit useSoftPosLimitYChanged();
    emit useSoftPosLimitZChanged();
    emit useSoftPosLimitWChanged();
    emit useSoftPosLimitX2Changed();
    emit useSoftPosLimitY2Changed();
    emit useSoftPosLimitZ2Changed();
    emit useSoftPosLimitW2Changed();
    emit useSoftNegLimitXChanged();
    emit useSoftNegLimitYChanged();
    emit useSoftNegLimitZChanged();
    emit useSoftNegLimitWChanged();
    emit useSoftNegLimitX2Changed();
    emit useSoftNegLimitY2Changed();
    emit useSoftNegLimitZ2Changed();
    emit useSoftNegLimitW2Changed();
    // Directly connected slots run inside the emit. saveSetup and mccInit therefore go on to their
    // next step after those slots have finished, and a slow slot delays them.
    emit dragonDoorDoubleDriverChanged();
    emit masterAxis2Changed();
    // </generated>
}

// More than a read: the rounding can change the measure precisions in this object and emit their
// signals before the JSON is built. The keys are the literals below, so a renamed key is not found
// by a reader that asks for the old one. ctrlEnable is not written.
QJsonObject MotorSettingParameter::toJson()
{
    // Has to come before the inserts, or the JSON would carry the unrounded precisions while the
    // members held the rounded ones.
    roundValues();
    // QJsonObject keeps one value per key, and a second insert under the same key replaces the
    // first. A copied line whose key was not changed would lose a property without any error.
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("measurePrecisionX"), measurePrecisionX());
    object.insert(QStringLiteral("measurePrecisionY"), measurePrecisionY());
    object.insert(QStringLiteral("measurePrecisionZ"), measurePrecisionZ());
    object.insert(QStringLiteral("measurePrecisionW"), measurePrecisionW());
    object.insert(QStringLiteral("measurePrecisionX2"), measurePrecisionX2());
    object.insert(QStringLiteral("measurePrecisionY2"), measurePrecisionY2());
    object.insert(QStringLiteral("measurePrecisionZ2"), measurePrecisionZ2());
    object.insert(QStringLiteral("measurePrecisionW2"), measurePrecisionW2());
    // The flags become JSON booleans, not 0 and 1, so a reader takes them with toBool.
    object.insert(QStringLiteral("jogDirectReverseX"), jogDirectReverseX());
    object.insert(QStringLiteral("jogDirectReverseY"), jogDirectReverseY());
    object.insert(QStringLiteral("jogDirectReverseZ"), jogDirectReverseZ());
    object.insert(QStringLiteral("jogDirectReverseW"), jogDirectReverseW());
    object.insert(QStringLiteral("jogDirectReverseX2"), jogDirectReverseX2());
    object.insert(QStringLiteral("jogDirectReverseY2"), jogDirectReverseY2());
    object.insert(QStringLiteral("jogDirectReverseZ2"), jogDirectReverseZ2());
    object.insert(QStringLiteral("jogDirectReverseW2"), jogDirectReverseW2());
    object.insert(QStringLiteral("motorSpeedX"), motorSpeedX());
    object.insert(QStringLiteral("motorSpeedY"), motorSpeedY());
    object.insert(QStringLiteral("motorSpeedZ"), motorSpeedZ());
    object.insert(QStringLiteral("motorSpeedW"), motorSpeedW());
    object.insert(QStringLiteral("motorSpeedX2"), motorSpeedX2());
    object.insert(QStringLiteral("motorSpeedY2"), motorSpeedY2());
    object.insert(QStringLiteral("motorSpeedZ2"), motorSpeedZ2());
    object.insert(QStringLiteral("motorSpeedW2"), motorSpeedW2());
    object.insert(QStringLiteral("motorManualSpeedX"), motorManualSpeedX());
    object.insert(QStringLiteral("motorManualSpeedY"), motorManualSpeedY());
    object.insert(QStringLiteral("motorManualSpeedZ"), motorManualSpeedZ());
    object.insert(QStringLiteral("motorManualSpeedW"), motorManualSpeedW());
    object.insert(QStringLiteral("motorManualSpeedX2"), motorManualSpeedX2());
    object.insert(QStringLiteral("motorManualSpeedY2"), motorManualSpeedY2());
    object.insert(QStringLiteral("motorManualSpeedZ2"), motorManualSpeedZ2());
    object.insert(QStringLiteral("motorManualSpeedW2"), motorManualSpeedW2());
    object.insert(QStringLiteral("homeSpeedX"), homeSpeedX());
    object.insert(QStringLiteral("homeSpeedY"), homeSpeedY());
    object.insert(QStringLiteral("homeSpeedZ"), homeSpeedZ());
    object.insert(QStringLiteral("homeSpeedW"), homeSpeedW());
    object.insert(QStringLiteral("homeSpeedX2"), homeSpeedX2());
    object.insert(QStringLiteral("homeSpeedY2"), homeSpeedY2());
    object.insert(QStringLiteral("homeSpeedZ2"), homeSpeedZ2());
    object.insert(QStringLiteral("homeSpeedW2"), homeSpeedW2());
    object.insert(QStringLiteral("motorLimitSpeedX"), motorLimitSpeedX());
    object.insert(QStringLiteral("motorLimitSpeedY"), motorLimitSpeedY());
    object.insert(QStringLiteral("motorLimitSpeedZ"), motorLimitSpeedZ());
    object.insert(QStringLiteral("motorLimitSpeedW"), motorLimitSpeedW());
    object.insert(QStringLiteral("motorLimitSpeedX2"), motorLimitSpeedX2());
    object.insert(QStringLiteral("motorLimitSpeedY2"), motorLimitSpeedY2());
    object.insert(QStringLiteral("motorLimitSpeedZ2"), motorLimitSpeedZ2());
    object.insert(QStringLiteral("motorLimitSpeedW2"), motorLimitSpeedW2());
    // A double holds every 32-bit int exactly, so a limit such as 2147483647 survives even where
    // JSON numbers are kept as doubles.
    object.insert(QStringLiteral("softPosLimitX"), softPosLimitX());
    object.insert(QStringLiteral("softPosLimitY"), softPosLimitY());
    object.insert(QStringLiteral("softPosLimitZ"), softPosLimitZ());
    object.insert(QStringLiteral("softPosLimitW"), softPosLimitW());
    object.insert(QStringLiteral("softPosLimitX2"), softPosLimitX2());
    object.insert(QStringLiteral("softPosLimitY2"), softPosLimitY2());
    object.insert(QStringLiteral("softPosLimitZ2"), softPosLimitZ2());
    object.insert(QStringLiteral("softPosLimitW2"), softPosLimitW2());
    object.insert(QStringLiteral("softNegLimitX"), softNegLimitX());
    object.insert(QStringLiteral("softNegLimitY"), softNegLimitY());
    object.insert(QStringLiteral("softNegLimitZ"), softNegLimitZ());
    object.insert(QStringLiteral("softNegLimitW"), softNegLimitW());
    object.insert(QStringLiteral("softNegLimitX2"), softNegLimitX2());
    object.insert(QStringLiteral("softNegLimitY2"), softNegLimitY2());
    object.insert(QStringLiteral("softNegLimitZ2"), softNegLimitZ2());
    object.insert(QStringLiteral("softNegLimitW2"), softNegLimitW2());
    // Limit and flag are written independently. A limit whose flag is false still keeps its number
    // in the JSON.
    object.insert(QStringLiteral("useSoftPosLimitX"), useSoftPosLimitX());
    object.insert(QStringLiteral("useSoftPosLimitY"), useSoftPosLimitY());
    object.insert(QStringLiteral("useSoftPosLimitZ"), useSoftPosLimitZ());
    object.insert(QStringLiteral("useSoftPosLimitW"), useSoftPosLimitW());
    object.insert(QStringLiteral("useSoftPosLimitX2"), useSoftPosLimitX2());
    object.insert(QStringLiteral("useSoftPosLimitY2"), useSoftPosLimitY2());
    object.insert(QStringLiteral("useSoftPosLimitZ2"), useSoftPosLimitZ2());
    object.insert(QStringLiteral("useSoftPosLimitW2"), useSoftPosLimitW2());
    object.insert(QStringLiteral("useSoftNegLimitX"), useSoftNegLimitX());
    object.insert(QStringLiteral("useSoftNegLimitY"), useSoftNegLimitY());
    object.insert(QStringLiteral("useSoftNegLimitZ"), useSoftNegLimitZ());
    object.insert(QStringLiteral("useSoftNegLimitW"), useSoftNegLimitW());
    object.insert(QStringLiteral("useSoftNegLimitX2"), useSoftNegLimitX2());
    object.insert(QStringLiteral("useSoftNegLimitY2"), useSoftNegLimitY2());
    object.insert(QStringLiteral("useSoftNegLimitZ2"), useSoftNegLimitZ2());
    object.insert(QStringLiteral("useSoftNegLimitW2"), useSoftNegLimitW2());
    object.insert(QStringLiteral("dragonDoorDoubleDriver"), dragonDoorDoubleDriver());
    object.insert(QStringLiteral("masterAxis2"), masterAxis2());
    // </generated>
    return object;
}

// Puts the measure precisions through a three-decimal format; the other properties are texts, ints
// or bools and need no rounding. Example: %.3f writes 0.12345 as 0.123 and 0.0004 as 0.000, so a
// positive precision below 0.0005 ends up as zero after toJson.
void MotorSettingParameter::roundValues()
{
    // <generated roundValues>
    setMeasurePrecisionX(ParamAccess::roundedC(measurePrecisionX(), "%.3f"));
    // Reading, rounding and writing back are separate steps and not one atomic change, so this
    // expects that no other thread is setting the same precision meanwhile.
    setMeasurePrecisionY(ParamAccess::roundedC(measurePrecisionY(), "%.3f"));
    setMeasurePrecisionZ(ParamAccess::roundedC(measurePrecisionZ(), "%.3f"));
    setMeasurePrecisionW(ParamAccess::roundedC(measurePrecisionW(), "%.3f"));
    // When the rounding gives back an equal value the setter stays silent, so repeated toJson
    // calls do not flood the listeners once the precisions are rounded.
    setMeasurePrecisionX2(ParamAccess::roundedC(measurePrecisionX2(), "%.3f"));
    setMeasurePrecisionY2(ParamAccess::roundedC(measurePrecisionY2(), "%.3f"));
    setMeasurePrecisionZ2(ParamAccess::roundedC(measurePrecisionZ2(), "%.3f"));
    setMeasurePrecisionW2(ParamAccess::roundedC(measurePrecisionW2(), "%.3f"));
    // </generated>
}

// <generated accessors>
double MotorSettingParameter::measurePrecisionX() const { return m_measurePrecisionX.load(); }
// exchange stores the new value and returns the old one in a single atomic step, so the comparison
// decides about the signal and not about the store. Example: with 1.0 held, setting 1.5 returns
// 1.0, the two differ and the signal goes out; setting 1.5 again returns 1.5 and ends silently.
// The setters for the other numbers and flags work the same way.
void MotorSettingParameter::setMeasurePrecisionX(double value)
{
    // NaN compares unequal even to itself, so setting NaN again signals each time. 0.0 and -0.0
    // compare equal: the new sign is stored but no signal follows.
    if (m_measurePrecisionX.exchange(value) == value)
        return;
    // Sent after the store, so a directly connected slot that calls measurePrecisionX() reads the
    // new value or one set later, not the old one.
    emit measurePrecisionXChanged();
}

// load gives one whole double, not parts of an old and a new one, even while another thread is in
// the setter. It promises nothing about the other axes.
double MotorSettingParameter::measurePrecisionY() const { return m_measurePrecisionY.load(); }
void MotorSettingParameter::setMeasurePrecisionY(double value)
{
    if (m_measurePrecisionY.exchange(value) == value)
        return;
    emit measurePrecisionYChanged();
}

double MotorSettingParameter::measurePrecisionZ() const { return m_measurePrecisionZ.load(); }
void MotorSettingParameter::setMeasurePrecisionZ(double value)
{
    // With a separate load and store, two threads setting the same new value could both see the
    // old one and both signal. With exchange the second thread gets the new value back and stays
    // silent.
    if (m_measurePrecisionZ.exchange(value) == value)
        return;
    emit measurePrecisionZChanged();
}

double MotorSettingParameter::measurePrecisionW() const { return m_measurePrecisionW.load(); }
void MotorSettingParameter::setMeasurePrecisionW(double value)
{
    // The test is exact equality with no tolerance. A held 0.0012 that roundValues sets to 0.001
    // counts as a change and signals.
    if (m_measurePrecisionW.exchange(value) == value)
        return;
    emit measurePrecisionWChanged();
}

double MotorSettingParameter::measurePrecisionX2() const { return m_measurePrecisionX2.load(); }
void MotorSettingParameter::setMeasurePrecisionX2(double value)
{
    if (m_measurePrecisionX2.exchange(value) == value)
        return;
    emit measurePrecisionX2Changed();
}

double MotorSettingParameter::measurePrecisionY2() const { return m_measurePrecisionY2.load(); }
// The X2 to W2 properties have members and signals of their own. Setting Y2 leaves
// measurePrecisionY alone.
void MotorSettingParameter::setMeasurePrecisionY2(double value)
{
    if (m_measurePrecisionY2.exchange(value) == value)
        return;
    emit measurePrecisionY2Changed();
}

double MotorSettingParameter::measurePrecisionZ2() const { return m_measurePrecisionZ2.load(); }
// Zero, negative and infinite values are stored as given. Code that divides by a precision has to
// check it first.
void MotorSettingParameter::setMeasurePrecisionZ2(double value)
{
    if (m_measurePrecisionZ2.exchange(value) == value)
        return;
    emit measurePrecisionZ2Changed();
}

double MotorSettingParameter::measurePrecisionW2() const { return m_measurePrecisionW2.load(); }
void MotorSettingParameter::setMeasurePrecisionW2(double value)
{
    if (m_measurePrecisionW2.exchange(value) == value)
        return;
    emit measurePrecisionW2Changed();
}

bool MotorSettingParameter::jogDirectReverseX() const { return m_jogDirectReverseX.load(); }
// For a flag a difference is a flip: with false held, setting true returns false and signals;
// setting true again returns true and ends silently.
void MotorSettingParameter::setJogDirectReverseX(bool value)
{
    if (m_jogDirectReverseX.exchange(value) == value)
        return;
    emit jogDirectReverseXChanged();
}

bool MotorSettingParameter::jogDirectReverseY() const { return m_jogDirectReverseY.load(); }
// The setter itself sends nothing to the card. Values held here are offered to it when mccInit
// passes this object to initAxes.
void MotorSettingParameter::setJogDirectReverseY(bool value)
{
    if (m_jogDirectReverseY.exchange(value) == value)
        return;
    emit jogDirectReverseYChanged();
}

bool MotorSettingParameter::jogDirectReverseZ() const { return m_jogDirectReverseZ.load(); }
void MotorSettingParameter::setJogDirectReverseZ(bool value)
{
    if (m_jogDirectReverseZ.exchange(value) == value)
        return;
    emit jogDirectReverseZChanged();
}

bool MotorSettingParameter::jogDirectReverseW() const { return m_jogDirectReverseW.load(); }
void MotorSettingParameter::setJogDirectReverseW(bool value)
{
    // The early return also stops a loop. If a slot for this signal sets the same flag again, the
    // second call finds no difference and emits nothing.
    if (m_jogDirectReverseW.exchange(value) == value)
        return;
    emit jogDirectReverseWChanged();
}

bool MotorSettingParameter::jogDirectReverseX2() const { return m_jogDirectReverseX2.load(); }
void MotorSettingParameter::setJogDirectReverseX2(bool value)
{
    if (m_jogDirectReverseX2.exchange(value) == value)
        return;
    emit jogDirectReverseX2Changed();
}

bool MotorSettingParameter::jogDirectReverseY2() const { return m_jogDirectReverseY2.load(); }
void MotorSettingParameter::setJogDirectReverseY2(bool value)
{
    if (m_jogDirectReverseY2.exchange(value) == value)
        return;
    emit jogDirectReverseY2Changed();
}

bool MotorSettingParameter::jogDirectReverseZ2() const { return m_jogDirectReverseZ2.load(); }
void MotorSettingParameter::setJogDirectReverseZ2(bool value)
{
    if (m_jogDirectReverseZ2.exchange(value) == value)
        return;
    emit jogDirectReverseZ2Changed();
}

bool MotorSettingParameter::jogDirectReverseW2() const { return m_jogDirectReverseW2.load(); }
void MotorSettingParameter::setJogDirectReverseW2(bool value)
{
    if (m_jogDirectReverseW2.exchange(value) == value)
        return;
    emit jogDirectReverseW2Changed();
}

// A QString cannot be exchanged atomically like the numbers, so each text comes with its own
// mutex. The getter returns by value, and the caller can keep the result while another thread sets
// a new text.
QString MotorSettingParameter::motorSpeedX() const { return SettingAccess::copy(m_motorSpeedXMutex, m_motorSpeedX); }
// The answer of assign decides whether listeners are told. Mutex and member must be the matching
// pair: with another property's mutex, the setter and getter of this text would no longer exclude
// each other.
void MotorSettingParameter::setMotorSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedXMutex, m_motorSpeedX, value))
        emit motorSpeedXChanged();
}

QString MotorSettingParameter::motorSpeedY() const { return SettingAccess::copy(m_motorSpeedYMutex, m_motorSpeedY); }
void MotorSettingParameter::setMotorSpeedY(const QString & value)
{
    // Keep the emit outside the call that is given the mutex. A directly connected slot that reads
    // motorSpeedY() needs the same mutex, and a non-recursive mutex locked twice by one thread
    // blocks.
    if (SettingAccess::assign(m_motorSpeedYMutex, m_motorSpeedY, value))
        emit motorSpeedYChanged();
}

QString MotorSettingParameter::motorSpeedZ() const { return SettingAccess::copy(m_motorSpeedZMutex, m_motorSpeedZ); }
// The text is taken as it comes: an empty text, letters or a negative number are not refused here.
// Code that turns it into a number has to handle a failed conversion.
void MotorSettingParameter::setMotorSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedZMutex, m_motorSpeedZ, value))
        emit motorSpeedZChanged();
}

QString MotorSettingParameter::motorSpeedW() const { return SettingAccess::copy(m_motorSpeedWMutex, m_motorSpeedW); }
void MotorSettingParameter::setMotorSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedWMutex, m_motorSpeedW, value))
        emit motorSpeedWChanged();
}

QString MotorSettingParameter::motorSpeedX2() const { return SettingAccess::copy(m_motorSpeedX2Mutex, m_motorSpeedX2); }
// With one mutex per text, setting X2 does not hold up a reader of another axis. No lock covers
// two speeds at once, though, so a pair read one after the other may come from different moments.
void MotorSettingParameter::setMotorSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedX2Mutex, m_motorSpeedX2, value))
        emit motorSpeedX2Changed();
}

QString MotorSettingParameter::motorSpeedY2() const { return SettingAccess::copy(m_motorSpeedY2Mutex, m_motorSpeedY2); }
void MotorSettingParameter::setMotorSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedY2Mutex, m_motorSpeedY2, value))
        emit motorSpeedY2Changed();
}

QString MotorSettingParameter::motorSpeedZ2() const { return SettingAccess::copy(m_motorSpeedZ2Mutex, m_motorSpeedZ2); }
// Texts such as 50 and 50.0 are different QStrings although the numbers are equal. Code that
// compares speeds by size has to convert them first.
void MotorSettingParameter::setMotorSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedZ2Mutex, m_motorSpeedZ2, value))
        emit motorSpeedZ2Changed();
}

QString MotorSettingParameter::motorSpeedW2() const { return SettingAccess::copy(m_motorSpeedW2Mutex, m_motorSpeedW2); }
void MotorSettingParameter::setMotorSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorSpeedW2Mutex, m_motorSpeedW2, value))
        emit motorSpeedW2Changed();
}

QString MotorSettingParameter::motorManualSpeedX() const { return SettingAccess::copy(m_motorManualSpeedXMutex, m_motorManualSpeedX); }
// The manual speed has its own member, mutex and signal. Setting it does not change motorSpeedX,
// and it is not compared with motorLimitSpeedX here.
void MotorSettingParameter::setMotorManualSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedXMutex, m_motorManualSpeedX, value))
        emit motorManualSpeedXChanged();
}

QString MotorSettingParameter::motorManualSpeedY() const { return SettingAccess::copy(m_motorManualSpeedYMutex, m_motorManualSpeedY); }
void MotorSettingParameter::setMotorManualSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedYMutex, m_motorManualSpeedY, value))
        emit motorManualSpeedYChanged();
}

// Changing the returned QString does not alter the setting. A change has to go through
// setMotorManualSpeedZ, which also signals.
QString MotorSettingParameter::motorManualSpeedZ() const { return SettingAccess::copy(m_motorManualSpeedZMutex, m_motorManualSpeedZ); }
void MotorSettingParameter::setMotorManualSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedZMutex, m_motorManualSpeedZ, value))
        emit motorManualSpeedZChanged();
}

QString MotorSettingParameter::motorManualSpeedW() const { return SettingAccess::copy(m_motorManualSpeedWMutex, m_motorManualSpeedW); }
void MotorSettingParameter::setMotorManualSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedWMutex, m_motorManualSpeedW, value))
        emit motorManualSpeedWChanged();
}

QString MotorSettingParameter::motorManualSpeedX2() const { return SettingAccess::copy(m_motorManualSpeedX2Mutex, m_motorManualSpeedX2); }
void MotorSettingParameter::setMotorManualSpeedX2(const QString & value)
{
    // The signal carries no value. A slot has to call motorManualSpeedX2() and gets the text held
    // at that moment, which may already be a later one when the connection is queued.
    if (SettingAccess::assign(m_motorManualSpeedX2Mutex, m_motorManualSpeedX2, value))
        emit motorManualSpeedX2Changed();
}

QString MotorSettingParameter::motorManualSpeedY2() const { return SettingAccess::copy(m_motorManualSpeedY2Mutex, m_motorManualSpeedY2); }
void MotorSettingParameter::setMotorManualSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedY2Mutex, m_motorManualSpeedY2, value))
        emit motorManualSpeedY2Changed();
}

QString MotorSettingParameter::motorManualSpeedZ2() const { return SettingAccess::copy(m_motorManualSpeedZ2Mutex, m_motorManualSpeedZ2); }
void MotorSettingParameter::setMotorManualSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedZ2Mutex, m_motorManualSpeedZ2, value))
        emit motorManualSpeedZ2Changed();
}

QString MotorSettingParameter::motorManualSpeedW2() const { return SettingAccess::copy(m_motorManualSpeedW2Mutex, m_motorManualSpeedW2); }
void MotorSettingParameter::setMotorManualSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorManualSpeedW2Mutex, m_motorManualSpeedW2, value))
        emit motorManualSpeedW2Changed();
}

QString MotorSettingParameter::homeSpeedX() const { return SettingAccess::copy(m_homeSpeedXMutex, m_homeSpeedX); }
// Code that reads a home speed, alters it and sets it again goes through the mutex twice, and a
// change from another thread in between is overwritten. Such edits belong on one thread.
void MotorSettingParameter::setHomeSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedXMutex, m_homeSpeedX, value))
        emit homeSpeedXChanged();
}

QString MotorSettingParameter::homeSpeedY() const { return SettingAccess::copy(m_homeSpeedYMutex, m_homeSpeedY); }
void MotorSettingParameter::setHomeSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedYMutex, m_homeSpeedY, value))
        emit homeSpeedYChanged();
}

QString MotorSettingParameter::homeSpeedZ() const { return SettingAccess::copy(m_homeSpeedZMutex, m_homeSpeedZ); }
void MotorSettingParameter::setHomeSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedZMutex, m_homeSpeedZ, value))
        emit homeSpeedZChanged();
}

QString MotorSettingParameter::homeSpeedW() const { return SettingAccess::copy(m_homeSpeedWMutex, m_homeSpeedW); }
void MotorSettingParameter::setHomeSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedWMutex, m_homeSpeedW, value))
        emit homeSpeedWChanged();
}

QString MotorSettingParameter::homeSpeedX2() const { return SettingAccess::copy(m_homeSpeedX2Mutex, m_homeSpeedX2); }
// During a sync a changed text signals from here and again from the refresh list, so a slot on
// homeSpeedX2Changed must cope with being called twice for the same text.
void MotorSettingParameter::setHomeSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedX2Mutex, m_homeSpeedX2, value))
        emit homeSpeedX2Changed();
}

QString MotorSettingParameter::homeSpeedY2() const { return SettingAccess::copy(m_homeSpeedY2Mutex, m_homeSpeedY2); }
void MotorSettingParameter::setHomeSpeedY2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedY2Mutex, m_homeSpeedY2, value))
        emit homeSpeedY2Changed();
}

QString MotorSettingParameter::homeSpeedZ2() const { return SettingAccess::copy(m_homeSpeedZ2Mutex, m_homeSpeedZ2); }
void MotorSettingParameter::setHomeSpeedZ2(const QString & value)
{
    // The signal is emitted on the thread that called the setter. With an automatic connection, a
    // receiver that lives in another thread gets the call through its own event loop.
    if (SettingAccess::assign(m_homeSpeedZ2Mutex, m_homeSpeedZ2, value))
        emit homeSpeedZ2Changed();
}

QString MotorSettingParameter::homeSpeedW2() const { return SettingAccess::copy(m_homeSpeedW2Mutex, m_homeSpeedW2); }
void MotorSettingParameter::setHomeSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_homeSpeedW2Mutex, m_homeSpeedW2, value))
        emit homeSpeedW2Changed();
}

QString MotorSettingParameter::motorLimitSpeedX() const { return SettingAccess::copy(m_motorLimitSpeedXMutex, m_motorLimitSpeedX); }
// Storing a limit speed does not adjust the other speeds. Setting it to 80 while motorSpeedX holds
// 100 leaves that speed at 100, so code that needs the two to agree has to compare them.
void MotorSettingParameter::setMotorLimitSpeedX(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedXMutex, m_motorLimitSpeedX, value))
        emit motorLimitSpeedXChanged();
}

QString MotorSettingParameter::motorLimitSpeedY() const { return SettingAccess::copy(m_motorLimitSpeedYMutex, m_motorLimitSpeedY); }
void MotorSettingParameter::setMotorLimitSpeedY(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedYMutex, m_motorLimitSpeedY, value))
        emit motorLimitSpeedYChanged();
}

QString MotorSettingParameter::motorLimitSpeedZ() const { return SettingAccess::copy(m_motorLimitSpeedZMutex, m_motorLimitSpeedZ); }
void MotorSettingParameter::setMotorLimitSpeedZ(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedZMutex, m_motorLimitSpeedZ, value))
        emit motorLimitSpeedZChanged();
}

// QString shares its characters between copies and duplicates them when one copy is modified, so
// returning by value stays cheap.
QString MotorSettingParameter::motorLimitSpeedW() const { return SettingAccess::copy(m_motorLimitSpeedWMutex, m_motorLimitSpeedW); }
void MotorSettingParameter::setMotorLimitSpeedW(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedWMutex, m_motorLimitSpeedW, value))
        emit motorLimitSpeedWChanged();
}

QString MotorSettingParameter::motorLimitSpeedX2() const { return SettingAccess::copy(m_motorLimitSpeedX2Mutex, m_motorLimitSpeedX2); }
void MotorSettingParameter::setMotorLimitSpeedX2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedX2Mutex, m_motorLimitSpeedX2, value))
        emit motorLimitSpeedX2Changed();
}

QString MotorSettingParameter::motorLimitSpeedY2() const { return SettingAccess::copy(m_motorLimitSpeedY2Mutex, m_motorLimitSpeedY2); }
void MotorSettingParameter::setMotorLimitSpeedY2(const QString & value)
{
    // With 100 held and 120 set, assign reports a change and the signal goes out. When it reports
    // none, the listeners are left alone.
    if (SettingAccess::assign(m_motorLimitSpeedY2Mutex, m_motorLimitSpeedY2, value))
        emit motorLimitSpeedY2Changed();
}

QString MotorSettingParameter::motorLimitSpeedZ2() const { return SettingAccess::copy(m_motorLimitSpeedZ2Mutex, m_motorLimitSpeedZ2); }
void MotorSettingParameter::setMotorLimitSpeedZ2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedZ2Mutex, m_motorLimitSpeedZ2, value))
        emit motorLimitSpeedZ2Changed();
}

QString MotorSettingParameter::motorLimitSpeedW2() const { return SettingAccess::copy(m_motorLimitSpeedW2Mutex, m_motorLimitSpeedW2); }
// A further text property needs the same shape: its own mutex and member, and a signal when assign
// returns true. It also needs a line in both lists of syncFromParaManager and one in toJson, or it
// is missing from the copy or the JSON.
void MotorSettingParameter::setMotorLimitSpeedW2(const QString & value)
{
    if (SettingAccess::assign(m_motorLimitSpeedW2Mutex, m_motorLimitSpeedW2, value))
        emit motorLimitSpeedW2Changed();
}

int MotorSettingParameter::softPosLimitX() const { return m_softPosLimitX.load(); }
// Held as an int, so a position from the card has to become a whole number first. takeLimit does
// that with saturatedInt.
void MotorSettingParameter::setSoftPosLimitX(int value)
{
    if (m_softPosLimitX.exchange(value) == value)
        return;
    emit softPosLimitXChanged();
}

int MotorSettingParameter::softPosLimitY() const { return m_softPosLimitY.load(); }
// Any int is accepted, negative ones too, and it is not compared with softNegLimitY. A caller that
// needs the positive limit to lie above the negative one has to check that itself.
void MotorSettingParameter::setSoftPosLimitY(int value)
{
    if (m_softPosLimitY.exchange(value) == value)
        return;
    emit softPosLimitYChanged();
}

int MotorSettingParameter::softPosLimitZ() const { return m_softPosLimitZ.load(); }
// This class sets the limit on two paths: syncFromParaManager brings the manager's value and
// getSoftPosLimitZ the card's position. The later call wins.
void MotorSettingParameter::setSoftPosLimitZ(int value)
{
    if (m_softPosLimitZ.exchange(value) == value)
        return;
    emit softPosLimitZChanged();
}

int MotorSettingParameter::softPosLimitW() const { return m_softPosLimitW.load(); }
void MotorSettingParameter::setSoftPosLimitW(int value)
{
    if (m_softPosLimitW.exchange(value) == value)
        return;
    emit softPosLimitWChanged();
}

int MotorSettingParameter::softPosLimitX2() const { return m_softPosLimitX2.load(); }
// takeLimit is used here for X, Y, Z and W. Within this class the X2 limit comes from the manager
// alone.
void MotorSettingParameter::setSoftPosLimitX2(int value)
{
    if (m_softPosLimitX2.exchange(value) == value)
        return;
    emit softPosLimitX2Changed();
}

int MotorSettingParameter::softPosLimitY2() const { return m_softPosLimitY2.load(); }
void MotorSettingParameter::setSoftPosLimitY2(int value)
{
    if (m_softPosLimitY2.exchange(value) == value)
        return;
    emit softPosLimitY2Changed();
}

int MotorSettingParameter::softPosLimitZ2() const { return m_softPosLimitZ2.load(); }
void MotorSettingParameter::setSoftPosLimitZ2(int value)
{
    if (m_softPosLimitZ2.exchange(value) == value)
        return;
    emit softPosLimitZ2Changed();
}

int MotorSettingParameter::softPosLimitW2() const { return m_softPosLimitW2.load(); }
void MotorSettingParameter::setSoftPosLimitW2(int value)
{
    if (m_softPosLimitW2.exchange(value) == value)
        return;
    emit softPosLimitW2Changed();
}

int MotorSettingParameter::softNegLimitX() const { return m_softNegLimitX.load(); }
// takeLimit expects a setter that takes one int and returns nothing. With a double parameter here,
// getSoftNegLimitX would no longer compile.
void MotorSettingParameter::setSoftNegLimitX(int value)
{
    if (m_softNegLimitX.exchange(value) == value)
        return;
    emit softNegLimitXChanged();
}

int MotorSettingParameter::softNegLimitY() const { return m_softNegLimitY.load(); }
// Changing the limit leaves useSoftNegLimitY as it was, so a limit can be held while its flag is
// false.
void MotorSettingParameter::setSoftNegLimitY(int value)
{
    if (m_softNegLimitY.exchange(value) == value)
        return;
    emit softNegLimitYChanged();
}

int MotorSettingParameter::softNegLimitZ() const { return m_softNegLimitZ.load(); }
void MotorSettingParameter::setSoftNegLimitZ(int value)
{
    if (m_softNegLimitZ.exchange(value) == value)
        return;
    emit softNegLimitZChanged();
}

int MotorSettingParameter::softNegLimitW() const { return m_softNegLimitW.load(); }
void MotorSettingParameter::setSoftNegLimitW(int value)
{
    if (m_softNegLimitW.exchange(value) == value)
        return;
    emit softNegLimitWChanged();
}

int MotorSettingParameter::softNegLimitX2() const { return m_softNegLimitX2.load(); }
// Zero is stored like any other number and does not clear the limit. The choice to use it is kept
// apart, in useSoftNegLimitX2.
void MotorSettingParameter::setSoftNegLimitX2(int value)
{
    if (m_softNegLimitX2.exchange(value) == value)
        return;
    emit softNegLimitX2Changed();
}

int MotorSettingParameter::softNegLimitY2() const { return m_softNegLimitY2.load(); }
void MotorSettingParameter::setSoftNegLimitY2(int value)
{
    if (m_softNegLimitY2.exchange(value) == value)
        return;
    emit softNegLimitY2Changed();
}

int MotorSettingParameter::softNegLimitZ2() const { return m_softNegLimitZ2.load(); }
void MotorSettingParameter::setSoftNegLimitZ2(int value)
{
    // With -500 held, setting -500 gets -500 back and ends here; setting -600 gets -500 back and
    // goes on to the signal.
    if (m_softNegLimitZ2.exchange(value) == value)
        return;
    emit softNegLimitZ2Changed();
}

int MotorSettingParameter::softNegLimitW2() const { return m_softNegLimitW2.load(); }
void MotorSettingParameter::setSoftNegLimitW2(int value)
{
    if (m_softNegLimitW2.exchange(value) == value)
        return;
    emit softNegLimitW2Changed();
}

bool MotorSettingParameter::useSoftPosLimitX() const { return m_useSoftPosLimitX.load(); }
// The flag is stored without a look at softPosLimitX. When both change, set the limit first: a
// slot on this signal may read the limit at once and would otherwise find the old number.
void MotorSettingParameter::setUseSoftPosLimitX(bool value)
{
    if (m_useSoftPosLimitX.exchange(value) == value)
        return;
    emit useSoftPosLimitXChanged();
}

bool MotorSettingParameter::useSoftPosLimitY() const { return m_useSoftPosLimitY.load(); }
void MotorSettingParameter::setUseSoftPosLimitY(bool value)
{
    if (m_useSoftPosLimitY.exchange(value) == value)
        return;
    emit useSoftPosLimitYChanged();
}

bool MotorSettingParameter::useSoftPosLimitZ() const { return m_useSoftPosLimitZ.load(); }
void MotorSettingParameter::setUseSoftPosLimitZ(bool value)
{
    if (m_useSoftPosLimitZ.exchange(value) == value)
        return;
    emit useSoftPosLimitZChanged();
}

bool MotorSettingParameter::useSoftPosLimitW() const { return m_useSoftPosLimitW.load(); }
void MotorSettingParameter::setUseSoftPosLimitW(bool value)
{
    if (m_useSoftPosLimitW.exchange(value) == value)
        return;
    emit useSoftPosLimitWChanged();
}

bool MotorSettingParameter::useSoftPosLimitX2() const { return m_useSoftPosLimitX2.load(); }
// The positive and the negative flag of an axis are independent, so all four combinations with
// useSoftNegLimitX2 can be stored.
void MotorSettingParameter::setUseSoftPosLimitX2(bool value)
{
    if (m_useSoftPosLimitX2.exchange(value) == value)
        return;
    emit useSoftPosLimitX2Changed();
}

bool MotorSettingParameter::useSoftPosLimitY2() const { return m_useSoftPosLimitY2.load(); }
void MotorSettingParameter::setUseSoftPosLimitY2(bool value)
{
    if (m_useSoftPosLimitY2.exchange(value) == value)
        return;
    emit useSoftPosLimitY2Changed();
}

bool MotorSettingParameter::useSoftPosLimitZ2() const { return m_useSoftPosLimitZ2.load(); }
void MotorSettingParameter::setUseSoftPosLimitZ2(bool value)
{
    if (m_useSoftPosLimitZ2.exchange(value) == value)
        return;
    emit useSoftPosLimitZ2Changed();
}

// load and exchange use their default, sequentially consistent order. A thread that sees a newly
// set flag here also sees a limit that was stored before it.
bool MotorSettingParameter::useSoftPosLimitW2() const { return m_useSoftPosLimitW2.load(); }
void MotorSettingParameter::setUseSoftPosLimitW2(bool value)
{
    if (m_useSoftPosLimitW2.exchange(value) == value)
        return;
    emit useSoftPosLimitW2Changed();
}

bool MotorSettingParameter::useSoftNegLimitX() const { return m_useSoftNegLimitX.load(); }
// syncFromParaManager copies the negative limits before these flags, so a slot that this setter
// calls during a sync already finds the manager's softNegLimitX.
void MotorSettingParameter::setUseSoftNegLimitX(bool value)
{
    if (m_useSoftNegLimitX.exchange(value) == value)
        return;
    emit useSoftNegLimitXChanged();
}

bool MotorSettingParameter::useSoftNegLimitY() const { return m_useSoftNegLimitY.load(); }
void MotorSettingParameter::setUseSoftNegLimitY(bool value)
{
    if (m_useSoftNegLimitY.exchange(value) == value)
        return;
    emit useSoftNegLimitYChanged();
}

bool MotorSettingParameter::useSoftNegLimitZ() const { return m_useSoftNegLimitZ.load(); }
void MotorSettingParameter::setUseSoftNegLimitZ(bool value)
{
    if (m_useSoftNegLimitZ.exchange(value) == value)
        return;
    emit useSoftNegLimitZChanged();
}

bool MotorSettingParameter::useSoftNegLimitW() const { return m_useSoftNegLimitW.load(); }
void MotorSettingParameter::setUseSoftNegLimitW(bool value)
{
    if (m_useSoftNegLimitW.exchange(value) == value)
        return;
    emit useSoftNegLimitWChanged();
}

bool MotorSettingParameter::useSoftNegLimitX2() const { return m_useSoftNegLimitX2.load(); }
void MotorSettingParameter::setUseSoftNegLimitX2(bool value)
{
    if (m_useSoftNegLimitX2.exchange(value) == value)
        return;
    emit useSoftNegLimitX2Changed();
}

bool MotorSettingParameter::useSoftNegLimitY2() const { return m_useSoftNegLimitY2.load(); }
// An int argument would be converted to bool first: 1 and 2 both become true and count as the same
// value.
void MotorSettingParameter::setUseSoftNegLimitY2(bool value)
{
    if (m_useSoftNegLimitY2.exchange(value) == value)
        return;
    emit useSoftNegLimitY2Changed();
}

bool MotorSettingParameter::useSoftNegLimitZ2() const { return m_useSoftNegLimitZ2.load(); }
void MotorSettingParameter::setUseSoftNegLimitZ2(bool value)
{
    if (m_useSoftNegLimitZ2.exchange(value) == value)
        return;
    emit useSoftNegLimitZ2Changed();
}

bool MotorSettingParameter::useSoftNegLimitW2() const { return m_useSoftNegLimitW2.load(); }
void MotorSettingParameter::setUseSoftNegLimitW2(bool value)
{
    if (m_useSoftNegLimitW2.exchange(value) == value)
        return;
    emit useSoftNegLimitW2Changed();
}

bool MotorSettingParameter::dragonDoorDoubleDriver() const { return m_dragonDoorDoubleDriver.load(); }
// A single flag with no X to W2 set. Like masterAxis2 it is copied by syncFromParaManager and
// written by toJson, and no other method in this class decides anything by it.
void MotorSettingParameter::setDragonDoorDoubleDriver(bool value)
{
    if (m_dragonDoorDoubleDriver.exchange(value) == value)
        return;
    emit dragonDoorDoubleDriverChanged();
}

bool MotorSettingParameter::masterAxis2() const { return m_masterAxis2.load(); }
void MotorSettingParameter::setMasterAxis2(bool value)
{
    if (m_masterAxis2.exchange(value) == value)
        return;
    emit masterAxis2Changed();
}

bool MotorSettingParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
// ctrlEnable stands apart from the other properties: syncFromParaManager and toJson both leave it
// out. Its value comes from the callers of this setter and is not in the JSON.
void MotorSettingParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    // The refresh list does not emit this signal, so listeners hear of ctrlEnable when it flips
    // and not after each sync.
    emit ctrlEnableChanged();
}
// </generated>

void MotorSettingParameter::saveSetup()
{
    // Fetches the manager's values before the save, so a value set in this object alone is
    // replaced here. What is to be kept has to be in the manager first.
    syncFromParaManager();
    // A failed save ends the method before the success notice, so the user sees one message and
    // not both. The values synced above stay in this object even then.
    if (!Preferences::instance()->saveDeviceParameters()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    KNotice::information(tr("保存成功"), 1200);
}

void MotorSettingParameter::mccInit()
{
    // Has to come first: initAxes is given this object and not the manager, so without the sync it
    // would be handed whatever older values were held here.
    syncFromParaManager();
    // With nothing plugged into MotionControlLink this does nothing, and it returns no result in
    // either case. hardwareCheck is the method that tells whether the card answers.
    MotionControlLink::initAxes(this);
}

// Sends ver and goes by whether the card answered; the text of the reply is not looked at. An
// unplugged link also gives false, so a program without a card ends in the same message.
bool MotorSettingParameter::hardwareCheck()
{
    if (MotionControlLink::sendCommand(QStringLiteral("ver")))
        return true;
    // The user is told here, so a caller that gets false can stop without a message of its own.
    TMessageBox::information(QString(), tr("MCC连接已断开!电机初始化参数写入失败！"));
    return false;
}

// Stores an axis's current position as a soft limit. The member pointer names the setter, so the
// getSoft methods below share one check. Example: getSoftNegLimitY passes 2 and setSoftNegLimitY;
// if the card reports -350.0, the limit becomes -350, and softNegLimitYChanged goes out unless it
// was -350 already.
void MotorSettingParameter::takeLimit(int axis, void (MotorSettingParameter::*set)(int))
{
    // The 0.0 is only a defined start: a false answer returns before pos is used, so a failed read
    // does not set a limit of 0. The finite check keeps NaN and infinity from the conversion. A
    // position of 5e9 passes it but does not fit a 32-bit int, where a plain cast would be
    // undefined, so saturatedInt does the conversion.
    double pos = 0.0;
    // A silent card or an undefined axis gives no position: the limit stays.
    if (!MotionControlLink::positionFree(axis, &pos) || !std::isfinite(pos))
        return;
    (this->*set)(saturatedInt(pos));
}

// Returns nothing despite the get in its name; the result lands in softPosLimitX. The axis numbers
// run from 1 to 4 for X, Y, Z and W and have to match those of the negative limits below.
void MotorSettingParameter::getSoftPosLimitX() { takeLimit(1, &MotorSettingParameter::setSoftPosLimitX); }
void MotorSettingParameter::getSoftPosLimitY() { takeLimit(2, &MotorSettingParameter::setSoftPosLimitY); }
// A failed read gives no message and no signal. A missing softPosLimitZChanged does not prove a
// failure, though, because a position equal to the held limit is silent too.
void MotorSettingParameter::getSoftPosLimitZ() { takeLimit(3, &MotorSettingParameter::setSoftPosLimitZ); }
void MotorSettingParameter::getSoftPosLimitW() { takeLimit(4, &MotorSettingParameter::setSoftPosLimitW); }
// Same axis number as getSoftPosLimitX, other setter. The axis has to be moved between the two
// calls: at one and the same position both limits get the same number.
void MotorSettingParameter::getSoftNegLimitX() { takeLimit(1, &MotorSettingParameter::setSoftNegLimitX); }
void MotorSettingParameter::getSoftNegLimitY() { takeLimit(2, &MotorSettingParameter::setSoftNegLimitY); }
void MotorSettingParameter::getSoftNegLimitZ() { takeLimit(3, &MotorSettingParameter::setSoftNegLimitZ); }
// Taking a limit does not switch it on: useSoftNegLimitW keeps its value and has to be set
// separately.
void MotorSettingParameter::getSoftNegLimitW() { takeLimit(4, &MotorSettingParameter::setSoftNegLimitW); }
