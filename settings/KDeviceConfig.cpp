/*
 * Keeps one set of machine settings and moves it to and from JSON. toJson reads through the
 * getters and fromJson writes through the setters, so a loaded value sends the same change signal
 * as one set by hand. The two list settings pass through SettingAccess, each with its own mutex,
 * while the single values are compared and stored directly. The key strings in toJson and fromJson
 * must stay equal, because a key that is not found is skipped without notice.
 */
#include "settings/KDeviceConfig.h"


KDeviceConfig::KDeviceConfig(QObject *parent)
    : QObject(parent)
{
}

// The object is built during the first call and lives until the program ends. Callers share it and
// must not delete it. C++ runs the construction once, even when several threads make the first
// call together.
KDeviceConfig *KDeviceConfig::instance()
{
    static KDeviceConfig config;
    return &config;
}

// Calls one getter after the other, so a change made by another thread midway shows up only in the
// keys that are still to come.
QJsonObject KDeviceConfig::toJson() const
{
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("countPerUnit"), SettingAccess::toJsonArray(countPerUnit()));
    // QJsonObject keeps its keys sorted, so the order of these inserts has no effect on the
    // written text.
    object.insert(QStringLiteral("jogReverse"), SettingAccess::toJsonArray(jogReverse()));
    object.insert(QStringLiteral("wAxisCircleCount"), wAxisCircleCount());
    object.insert(QStringLiteral("cutRangeLeft"), cutRangeLeft());
    object.insert(QStringLiteral("cutRangeTop"), cutRangeTop());
    object.insert(QStringLiteral("cutRangeRight"), cutRangeRight());
    object.insert(QStringLiteral("cutRangeBottom"), cutRangeBottom());
    object.insert(QStringLiteral("secureHeight"), secureHeight());
    object.insert(QStringLiteral("enableHeightController"), enableHeightController());
    object.insert(QStringLiteral("enableVision"), enableVision());
    object.insert(QStringLiteral("enableDoublePlatform"), enableDoublePlatform());
    object.insert(QStringLiteral("cutRangeLeft2"), cutRangeLeft2());
    object.insert(QStringLiteral("cutRangeTop2"), cutRangeTop2());
    object.insert(QStringLiteral("cutRangeRight2"), cutRangeRight2());
    object.insert(QStringLiteral("cutRangeBottom2"), cutRangeBottom2());
    object.insert(QStringLiteral("maxPower"), maxPower());
    // </generated>
    return object;
}

// Applies only the keys that are present: an object holding just maxPower changes that one value
// and leaves the others alone. Nothing is reset first, so replacing a whole state takes an object
// with all the keys.
void KDeviceConfig::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("countPerUnit")))
        SettingAccess::readElements(object.value(QStringLiteral("countPerUnit")), [this](int i, const QJsonValue &e) {
            // Goes through the method that also sends the signal. Its result is passed back to
            // readElements, which learns whether the element was taken.
            return countPerUnitSetAt(i, SettingAccess::jsonDouble(e));
        });
    if (object.contains(QStringLiteral("jogReverse")))
        SettingAccess::readElements(object.value(QStringLiteral("jogReverse")), [this](int i, const QJsonValue &e) {
            return jogReverseSetAt(i, SettingAccess::jsonBool(e));
        });
    // From here on the settings are single values. Their setters compare first, so loading a
    // number equal to the current one sends no signal.
    if (object.contains(QStringLiteral("wAxisCircleCount")))
        setWAxisCircleCount(SettingAccess::jsonDouble(object.value(QStringLiteral("wAxisCircleCount"))));
    if (object.contains(QStringLiteral("cutRangeLeft")))
        setCutRangeLeft(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeLeft"))));
    if (object.contains(QStringLiteral("cutRangeTop")))
        setCutRangeTop(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeTop"))));
    if (object.contains(QStringLiteral("cutRangeRight")))
        setCutRangeRight(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeRight"))));
    if (object.contains(QStringLiteral("cutRangeBottom")))
        setCutRangeBottom(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeBottom"))));
    if (object.contains(QStringLiteral("secureHeight")))
        setSecureHeight(SettingAccess::jsonDouble(object.value(QStringLiteral("secureHeight"))));
    if (object.contains(QStringLiteral("enableHeightController")))
        setEnableHeightController(SettingAccess::jsonBool(object.value(QStringLiteral("enableHeightController"))));
    if (object.contains(QStringLiteral("enableVision")))
        setEnableVision(SettingAccess::jsonBool(object.value(QStringLiteral("enableVision"))));
    if (object.contains(QStringLiteral("enableDoublePlatform")))
        setEnableDoublePlatform(SettingAccess::jsonBool(object.value(QStringLiteral("enableDoublePlatform"))));
    // The second cut range is read whether or not enableDoublePlatform is true, so its edges are
    // kept while the flag is off.
    if (object.contains(QStringLiteral("cutRangeLeft2")))
        setCutRangeLeft2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeLeft2"))));
    if (object.contains(QStringLiteral("cutRangeTop2")))
        setCutRangeTop2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeTop2"))));
    if (object.contains(QStringLiteral("cutRangeRight2")))
        setCutRangeRight2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeRight2"))));
    if (object.contains(QStringLiteral("cutRangeBottom2")))
        setCutRangeBottom2(SettingAccess::jsonDouble(object.value(QStringLiteral("cutRangeBottom2"))));
    if (object.contains(QStringLiteral("maxPower")))
        setMaxPower(SettingAccess::jsonDouble(object.value(QStringLiteral("maxPower"))));
    // </generated>
}

// Changes one axis in a copy and hands the copy to the list overload, which stores it and sends
// the signal. An index outside the list, such as -1 or 4 in a list of four, changes nothing. There
// is no return value, so a caller that must know the outcome uses countPerUnitSetAt.
void KDeviceConfig::setCountPerUnit(int axisNum, double value)
{
    QList<double> list = countPerUnit();
    // The subscript below does not check its index in release builds, so the test has to come
    // first.
    if (axisNum < 0 || axisNum >= list.size())
        return;
    list[axisNum] = value;
    setCountPerUnit(list);
}

// <generated accessors>
QList<double> KDeviceConfig::countPerUnit() const { return SettingAccess::copy(m_countPerUnitMutex, m_countPerUnit); }
// Replaces the values of all axes together. The signal depends on the result of assign, not on the
// call itself.
void KDeviceConfig::setCountPerUnit(const QList<double> & value)
{
    if (SettingAccess::assign(m_countPerUnitMutex, m_countPerUnit, value))
        emit countPerUnitChanged();
}
double KDeviceConfig::countPerUnitGetAt(int idx) { return SettingAccess::getAt(m_countPerUnitMutex, m_countPerUnit, idx); }
// The store comes before the signal, so a directly connected slot that reads countPerUnit() finds
// the new number. The signal names no axis, so receivers have to read the list again.
bool KDeviceConfig::countPerUnitSetAt(int idx, double value)
{
    if (!SettingAccess::setAt(m_countPerUnitMutex, m_countPerUnit, idx, value))
        return false;
    emit countPerUnitChanged();
    return true;
}

QList<bool> KDeviceConfig::jogReverse() const { return SettingAccess::copy(m_jogReverseMutex, m_jogReverse); }
void KDeviceConfig::setJogReverse(const QList<bool> & value)
{
    if (SettingAccess::assign(m_jogReverseMutex, m_jogReverse, value))
        emit jogReverseChanged();
}
bool KDeviceConfig::jogReverseGetAt(int idx) { return SettingAccess::getAt(m_jogReverseMutex, m_jogReverse, idx); }
// Works like countPerUnitSetAt, with one flag for each entry. A result of false also means that no
// signal was sent.
bool KDeviceConfig::jogReverseSetAt(int idx, bool value)
{
    if (!SettingAccess::setAt(m_jogReverseMutex, m_jogReverse, idx, value))
        return false;
    emit jogReverseChanged();
    return true;
}

double KDeviceConfig::wAxisCircleCount() const { return m_wAxisCircleCount; }
void KDeviceConfig::setWAxisCircleCount(double value)
{
    // Stopping on an equal value lets a two-way binding settle instead of echoing. NaN is unequal
    // even to itself, so setting NaN signals on each call.
    if (m_wAxisCircleCount == value)
        return;
    m_wAxisCircleCount = value;
    emit wAxisCircleCountChanged();
}

double KDeviceConfig::cutRangeLeft() const { return m_cutRangeLeft; }
void KDeviceConfig::setCutRangeLeft(double value)
{
    // The edges are separate settings. Moving left from 0 to 50 and right from 100 to 150 takes
    // two calls, and a slot run by the first one sees 50 and 100.
    if (m_cutRangeLeft == value)
        return;
    m_cutRangeLeft = value;
    emit cutRangeLeftChanged();
}

double KDeviceConfig::cutRangeTop() const { return m_cutRangeTop; }
void KDeviceConfig::setCutRangeTop(double value)
{
    if (m_cutRangeTop == value)
        return;
    m_cutRangeTop = value;
    emit cutRangeTopChanged();
}

double KDeviceConfig::cutRangeRight() const { return m_cutRangeRight; }
void KDeviceConfig::setCutRangeRight(double value)
{
    // Left and right are not compared with each other here; keeping them in order is up to the
    // caller.
    if (m_cutRangeRight == value)
        return;
    m_cutRangeRight = value;
    emit cutRangeRightChanged();
}

double KDeviceConfig::cutRangeBottom() const { return m_cutRangeBottom; }
void KDeviceConfig::setCutRangeBottom(double value)
{
    if (m_cutRangeBottom == value)
        return;
    m_cutRangeBottom = value;
    emit cutRangeBottomChanged();
}

double KDeviceConfig::secureHeight() const { return m_secureHeight; }
void KDeviceConfig::setSecureHeight(double value)
{
    if (m_secureHeight == value)
        return;
    m_secureHeight = value;
    emit secureHeightChanged();
}

bool KDeviceConfig::enableHeightController() const { return m_enableHeightController; }
void KDeviceConfig::setEnableHeightController(bool value)
{
    if (m_enableHeightController == value)
        return;
    m_enableHeightController = value;
    emit enableHeightControllerChanged();
}

bool KDeviceConfig::enableVision() const { return m_enableVision; }
void KDeviceConfig::setEnableVision(bool value)
{
    if (m_enableVision == value)
        return;
    m_enableVision = value;
    emit enableVisionChanged();
}

bool KDeviceConfig::enableDoublePlatform() const { return m_enableDoublePlatform; }
void KDeviceConfig::setEnableDoublePlatform(bool value)
{
    // Only the flag changes. The edges of the second range stay stored, so they are still there
    // when the flag is set again.
    if (m_enableDoublePlatform == value)
        return;
    m_enableDoublePlatform = value;
    emit enableDoublePlatformChanged();
}

double KDeviceConfig::cutRangeLeft2() const { return m_cutRangeLeft2; }
void KDeviceConfig::setCutRangeLeft2(double value)
{
    // The comparison is exact, with no tolerance: going from the result of 0.1 + 0.2 to 0.3 counts
    // as a change and sends the signal.
    if (m_cutRangeLeft2 == value)
        return;
    m_cutRangeLeft2 = value;
    emit cutRangeLeft2Changed();
}

double KDeviceConfig::cutRangeTop2() const { return m_cutRangeTop2; }
void KDeviceConfig::setCutRangeTop2(double value)
{
    if (m_cutRangeTop2 == value)
        return;
    m_cutRangeTop2 = value;
    emit cutRangeTop2Changed();
}

double KDeviceConfig::cutRangeRight2() const { return m_cutRangeRight2; }
void KDeviceConfig::setCutRangeRight2(double value)
{
    if (m_cutRangeRight2 == value)
        return;
    m_cutRangeRight2 = value;
    emit cutRangeRight2Changed();
}

double KDeviceConfig::cutRangeBottom2() const { return m_cutRangeBottom2; }
void KDeviceConfig::setCutRangeBottom2(double value)
{
    if (m_cutRangeBottom2 == value)
        return;
    m_cutRangeBottom2 = value;
    emit cutRangeBottom2Changed();
}

double KDeviceConfig::maxPower() const { return m_maxPower; }
void KDeviceConfig::setMaxPower(double value)
{
    // No other setting is scaled or checked when this one changes, so code that depends on it has
    // to listen for the signal.
    if (m_maxPower == value)
        return;
    m_maxPower = value;
    emit maxPowerChanged();
}
// </generated>
