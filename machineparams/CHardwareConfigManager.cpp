/*
 * Holds the editable copy of the hardware configuration, from which CHardwareConfig takes its
 * values. fromJson loads the keys present in a JSON object into the fields and finishes by having
 * CHardwareConfig copy the result. A value changed through a setter stays in this object until
 * such a sync runs, which also happens in CHardwareConfig::saveSetup after its limit checks.
 * Setters signal real changes and stay quiet when the value is the same.
 */
#include "machineparams/CHardwareConfigManager.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/ParamAccess.h"

CHardwareConfigManager::CHardwareConfigManager(QObject *parent)
    : QObject(parent)
{
}

// Shared by fromJson's callers and by CHardwareConfig, which reads this same object during a sync.
// The static owns it, so it must not be deleted or given a parent that would delete it.
CHardwareConfigManager *CHardwareConfigManager::instance()
{
    static CHardwareConfigManager manager;
    return &manager;
}

// Merges rather than replaces: a key that is missing leaves its field at the current value, so
// {"returnHomeTimeOut": 60} changes that one setting. The contains tests are what make this work,
// as value() on a missing key yields an undefined value that would be converted and stored. The
// sync at the end runs even for an empty object, so CHardwareConfig emits its refresh signals
// after every load. It has to stay last, or fields loaded after it would not be copied.
void CHardwareConfigManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("axisCtrlMode")))
        setAxisCtrlMode(SettingAccess::jsonInt(object.value(QStringLiteral("axisCtrlMode"))));
    if (object.contains(QStringLiteral("newPowerCheckMode")))
        setNewPowerCheckMode(SettingAccess::jsonInt(object.value(QStringLiteral("newPowerCheckMode"))));
    if (object.contains(QStringLiteral("axisCtrlAnalogVolt")))
        setAxisCtrlAnalogVolt(SettingAccess::jsonInt(object.value(QStringLiteral("axisCtrlAnalogVolt"))));
    // Read as an int like the modes around it, although the name reads like a flag; the setter and
    // toJson use int as well.
    if (object.contains(QStringLiteral("havePowerLight")))
        setHavePowerLight(SettingAccess::jsonInt(object.value(QStringLiteral("havePowerLight"))));
    if (object.contains(QStringLiteral("haveAxisZ")))
        setHaveAxisZ(SettingAccess::jsonBool(object.value(QStringLiteral("haveAxisZ"))));
    if (object.contains(QStringLiteral("haveAxisZ2")))
        setHaveAxisZ2(SettingAccess::jsonBool(object.value(QStringLiteral("haveAxisZ2"))));
    if (object.contains(QStringLiteral("supportFlyCut")))
        setSupportFlyCut(SettingAccess::jsonBool(object.value(QStringLiteral("supportFlyCut"))));
    if (object.contains(QStringLiteral("haveCCDAxis")))
        setHaveCCDAxis(SettingAccess::jsonBool(object.value(QStringLiteral("haveCCDAxis"))));
    if (object.contains(QStringLiteral("haveQRCode")))
        setHaveQRCode(SettingAccess::jsonBool(object.value(QStringLiteral("haveQRCode"))));
    if (object.contains(QStringLiteral("scanCode")))
        setScanCode(SettingAccess::jsonBool(object.value(QStringLiteral("scanCode"))));
    if (object.contains(QStringLiteral("highAndLowPowerMirror")))
        setHighAndLowPowerMirror(SettingAccess::jsonBool(object.value(QStringLiteral("highAndLowPowerMirror"))));
    if (object.contains(QStringLiteral("useDoubleLaser")))
        setUseDoubleLaser(SettingAccess::jsonBool(object.value(QStringLiteral("useDoubleLaser"))));
    // The one setting here that is read as a double. axisCtrlAnalogVolt above looks similar but is
    // an int.
    if (object.contains(QStringLiteral("maxAnalogVolt")))
        setMaxAnalogVolt(SettingAccess::jsonDouble(object.value(QStringLiteral("maxAnalogVolt"))));
    // The two texts are loaded straight into the field under its mutex, not through the setter.
    // loadText receives no callback, so this object's titelChanged is not emitted on this path;
    // CHardwareConfig signals its own copy in the sync that follows.
    if (object.contains(QStringLiteral("titel")))
        ParamAccess::loadText(m_titelMutex, m_titel, SettingAccess::jsonString(object.value(QStringLiteral("titel"))));
    if (object.contains(QStringLiteral("timeOutChangeOperater")))
        ParamAccess::loadText(m_timeOutChangeOperaterMutex, m_timeOutChangeOperater, SettingAccess::jsonString(object.value(QStringLiteral("timeOutChangeOperater"))));
    // The lists also bypass their setters, but here the change signal is handed over as a
    // callback. jsonInt converts the single elements, so the field remains a list of ints whatever
    // the JSON entries were.
    if (object.contains(QStringLiteral("gpioInput")))
        ParamAccess::loadElements(m_gpioInputMutex, m_gpioInput, object.value(QStringLiteral("gpioInput")), SettingAccess::jsonInt, [this] { emit gpioInputChanged(); });
    if (object.contains(QStringLiteral("gpioOutput")))
        ParamAccess::loadElements(m_gpioOutputMutex, m_gpioOutput, object.value(QStringLiteral("gpioOutput")), SettingAccess::jsonInt, [this] { emit gpioOutputChanged(); });
    if (object.contains(QStringLiteral("gpioInputlevel")))
        ParamAccess::loadElements(m_gpioInputlevelMutex, m_gpioInputlevel, object.value(QStringLiteral("gpioInputlevel")), SettingAccess::jsonInt, [this] { emit gpioInputlevelChanged(); });
    if (object.contains(QStringLiteral("doublePlatHaveMatrialCheck")))
        setDoublePlatHaveMatrialCheck(SettingAccess::jsonBool(object.value(QStringLiteral("doublePlatHaveMatrialCheck"))));
    if (object.contains(QStringLiteral("rightInLeftOut")))
        setRightInLeftOut(SettingAccess::jsonBool(object.value(QStringLiteral("rightInLeftOut"))));
    if (object.contains(QStringLiteral("enableMixCut")))
        setEnableMixCut(SettingAccess::jsonBool(object.value(QStringLiteral("enableMixCut"))));
    if (object.contains(QStringLiteral("haveAxisW")))
        setHaveAxisW(SettingAccess::jsonBool(object.value(QStringLiteral("haveAxisW"))));
    if (object.contains(QStringLiteral("plcPullMatrial")))
        setPlcPullMatrial(SettingAccess::jsonBool(object.value(QStringLiteral("plcPullMatrial"))));
    if (object.contains(QStringLiteral("useDoubleHeadCut")))
        setUseDoubleHeadCut(SettingAccess::jsonBool(object.value(QStringLiteral("useDoubleHeadCut"))));
    if (object.contains(QStringLiteral("checkKnifeDownUpInplace")))
        setCheckKnifeDownUpInplace(SettingAccess::jsonBool(object.value(QStringLiteral("checkKnifeDownUpInplace"))));
    if (object.contains(QStringLiteral("lengCutType")))
        setLengCutType(SettingAccess::jsonInt(object.value(QStringLiteral("lengCutType"))));
    // Takes the stored number without applying the minimum of 30, which belongs to saveSetup and
    // is tested when the user's settings are saved.
    if (object.contains(QStringLiteral("returnHomeTimeOut")))
        setReturnHomeTimeOut(SettingAccess::jsonInt(object.value(QStringLiteral("returnHomeTimeOut"))));
    if (object.contains(QStringLiteral("galvoType")))
        setGalvoType(SettingAccess::jsonInt(object.value(QStringLiteral("galvoType"))));
    // </generated>
    CHardwareConfig::instance()->syncFromParaManager();
}

// <generated accessors>
int CHardwareConfigManager::axisCtrlMode() const { return m_axisCtrlMode; }
// Pattern of the scalar setters in this class. Comparing, storing and signalling are separate
// steps, where CHardwareConfig uses one atomic exchange, so these setters expect a single writing
// thread.
void CHardwareConfigManager::setAxisCtrlMode(int value)
{
    // Besides saving needless signals, this ends the loop of a two-way binding: when a slot writes
    // the value it was just told about back into the setter, the second call stops here.
    if (m_axisCtrlMode == value)
        return;
    // Stored before the signal, so that a directly connected slot calling the getter reads the new
    // value; with the two lines swapped it would show the old one.
    m_axisCtrlMode = value;
    emit axisCtrlModeChanged();
}

int CHardwareConfigManager::newPowerCheckMode() const { return m_newPowerCheckMode; }
void CHardwareConfigManager::setNewPowerCheckMode(int value)
{
    if (m_newPowerCheckMode == value)
        return;
    m_newPowerCheckMode = value;
    emit newPowerCheckModeChanged();
}

int CHardwareConfigManager::axisCtrlAnalogVolt() const { return m_axisCtrlAnalogVolt; }
void CHardwareConfigManager::setAxisCtrlAnalogVolt(int value)
{
    if (m_axisCtrlAnalogVolt == value)
        return;
    m_axisCtrlAnalogVolt = value;
    emit axisCtrlAnalogVoltChanged();
}

int CHardwareConfigManager::havePowerLight() const { return m_havePowerLight; }
void CHardwareConfigManager::setHavePowerLight(int value)
{
    if (m_havePowerLight == value)
        return;
    m_havePowerLight = value;
    emit havePowerLightChanged();
}

bool CHardwareConfigManager::haveAxisZ() const { return m_haveAxisZ; }
// Changes the editable copy alone. haveAxisZ() of CHardwareConfig keeps its earlier answer until
// the next syncFromParaManager.
void CHardwareConfigManager::setHaveAxisZ(bool value)
{
    if (m_haveAxisZ == value)
        return;
    m_haveAxisZ = value;
    emit haveAxisZChanged();
}

bool CHardwareConfigManager::haveAxisZ2() const { return m_haveAxisZ2; }
void CHardwareConfigManager::setHaveAxisZ2(bool value)
{
    if (m_haveAxisZ2 == value)
        return;
    m_haveAxisZ2 = value;
    emit haveAxisZ2Changed();
}

bool CHardwareConfigManager::supportFlyCut() const { return m_supportFlyCut; }
void CHardwareConfigManager::setSupportFlyCut(bool value)
{
    if (m_supportFlyCut == value)
        return;
    m_supportFlyCut = value;
    emit supportFlyCutChanged();
}

bool CHardwareConfigManager::haveCCDAxis() const { return m_haveCCDAxis; }
void CHardwareConfigManager::setHaveCCDAxis(bool value)
{
    if (m_haveCCDAxis == value)
        return;
    m_haveCCDAxis = value;
    emit haveCCDAxisChanged();
}

bool CHardwareConfigManager::haveQRCode() const { return m_haveQRCode; }
void CHardwareConfigManager::setHaveQRCode(bool value)
{
    if (m_haveQRCode == value)
        return;
    m_haveQRCode = value;
    emit haveQRCodeChanged();
}

bool CHardwareConfigManager::scanCode() const { return m_scanCode; }
void CHardwareConfigManager::setScanCode(bool value)
{
    if (m_scanCode == value)
        return;
    m_scanCode = value;
    emit scanCodeChanged();
}

bool CHardwareConfigManager::highAndLowPowerMirror() const { return m_highAndLowPowerMirror; }
void CHardwareConfigManager::setHighAndLowPowerMirror(bool value)
{
    if (m_highAndLowPowerMirror == value)
        return;
    m_highAndLowPowerMirror = value;
    emit highAndLowPowerMirrorChanged();
}

bool CHardwareConfigManager::useDoubleLaser() const { return m_useDoubleLaser; }
void CHardwareConfigManager::setUseDoubleLaser(bool value)
{
    if (m_useDoubleLaser == value)
        return;
    m_useDoubleLaser = value;
    emit useDoubleLaserChanged();
}

double CHardwareConfigManager::maxAnalogVolt() const { return m_maxAnalogVolt; }
// Keeps all the digits and applies no limit, so a value outside -10 to 10 can be held here while
// it is being edited; saveSetup refuses it before it is passed on. Rounding to three decimals
// happens later, on CHardwareConfig's value.
void CHardwareConfigManager::setMaxAnalogVolt(double value)
{
    if (m_maxAnalogVolt == value)
        return;
    m_maxAnalogVolt = value;
    emit maxAnalogVoltChanged();
}

QString CHardwareConfigManager::titel() const { return SettingAccess::copy(m_titelMutex, m_titel); }
// Unlike the scalars, texts and lists go through a mutex, using the same helpers as
// CHardwareConfig. It is the mutex that fromJson passes to loadText, so a load and a setter call
// use one lock for the field.
void CHardwareConfigManager::setTitel(const QString & value)
{
    if (SettingAccess::assign(m_titelMutex, m_titel, value))
        emit titelChanged();
}

QString CHardwareConfigManager::timeOutChangeOperater() const { return SettingAccess::copy(m_timeOutChangeOperaterMutex, m_timeOutChangeOperater); }
void CHardwareConfigManager::setTimeOutChangeOperater(const QString & value)
{
    if (SettingAccess::assign(m_timeOutChangeOperaterMutex, m_timeOutChangeOperater, value))
        emit timeOutChangeOperaterChanged();
}

QList<int> CHardwareConfigManager::gpioInput() const { return SettingAccess::copy(m_gpioInputMutex, m_gpioInput); }
// Takes the complete list, with the entry at index i belonging to the input name at index i in
// CHardwareConfig. A port used twice is not looked for here; removeDuplicatePorts does that on the
// JSON document.
void CHardwareConfigManager::setGpioInput(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioInputMutex, m_gpioInput, value))
        emit gpioInputChanged();
}

QList<int> CHardwareConfigManager::gpioOutput() const { return SettingAccess::copy(m_gpioOutputMutex, m_gpioOutput); }
void CHardwareConfigManager::setGpioOutput(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioOutputMutex, m_gpioOutput, value))
        emit gpioOutputChanged();
}

QList<int> CHardwareConfigManager::gpioInputlevel() const { return SettingAccess::copy(m_gpioInputlevelMutex, m_gpioInputlevel); }
// Has its own mutex and signal, separate from gpioInput, so setting both lists takes two calls and
// a slot may run between them.
void CHardwareConfigManager::setGpioInputlevel(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioInputlevelMutex, m_gpioInputlevel, value))
        emit gpioInputlevelChanged();
}

bool CHardwareConfigManager::doublePlatHaveMatrialCheck() const { return m_doublePlatHaveMatrialCheck; }
void CHardwareConfigManager::setDoublePlatHaveMatrialCheck(bool value)
{
    if (m_doublePlatHaveMatrialCheck == value)
        return;
    m_doublePlatHaveMatrialCheck = value;
    emit doublePlatHaveMatrialCheckChanged();
}

bool CHardwareConfigManager::rightInLeftOut() const { return m_rightInLeftOut; }
void CHardwareConfigManager::setRightInLeftOut(bool value)
{
    if (m_rightInLeftOut == value)
        return;
    m_rightInLeftOut = value;
    emit rightInLeftOutChanged();
}

bool CHardwareConfigManager::enableMixCut() const { return m_enableMixCut; }
void CHardwareConfigManager::setEnableMixCut(bool value)
{
    if (m_enableMixCut == value)
        return;
    m_enableMixCut = value;
    emit enableMixCutChanged();
}

bool CHardwareConfigManager::haveAxisW() const { return m_haveAxisW; }
void CHardwareConfigManager::setHaveAxisW(bool value)
{
    if (m_haveAxisW == value)
        return;
    m_haveAxisW = value;
    emit haveAxisWChanged();
}

bool CHardwareConfigManager::plcPullMatrial() const { return m_plcPullMatrial; }
void CHardwareConfigManager::setPlcPullMatrial(bool value)
{
    if (m_plcPullMatrial == value)
        return;
    m_plcPullMatrial = value;
    emit plcPullMatrialChanged();
}

bool CHardwareConfigManager::useDoubleHeadCut() const { return m_useDoubleHeadCut; }
// Independent of setUseDoubleLaser: neither setter looks at the other field, so any combination of
// the two can be held and is copied as it is.
void CHardwareConfigManager::setUseDoubleHeadCut(bool value)
{
    if (m_useDoubleHeadCut == value)
        return;
    m_useDoubleHeadCut = value;
    emit useDoubleHeadCutChanged();
}

bool CHardwareConfigManager::checkKnifeDownUpInplace() const { return m_checkKnifeDownUpInplace; }
void CHardwareConfigManager::setCheckKnifeDownUpInplace(bool value)
{
    if (m_checkKnifeDownUpInplace == value)
        return;
    m_checkKnifeDownUpInplace = value;
    emit checkKnifeDownUpInplaceChanged();
}

int CHardwareConfigManager::lengCutType() const { return m_lengCutType; }
void CHardwareConfigManager::setLengCutType(int value)
{
    if (m_lengCutType == value)
        return;
    m_lengCutType = value;
    emit lengCutTypeChanged();
}

int CHardwareConfigManager::returnHomeTimeOut() const { return m_returnHomeTimeOut; }
// Accepts values below 30 without a message, since the check and its warning are in
// CHardwareConfig::saveSetup, which reads the number back through returnHomeTimeOut().
void CHardwareConfigManager::setReturnHomeTimeOut(int value)
{
    if (m_returnHomeTimeOut == value)
        return;
    m_returnHomeTimeOut = value;
    emit returnHomeTimeOutChanged();
}

int CHardwareConfigManager::galvoType() const { return m_galvoType; }
// A plain int with no range check. To add a setting like this one, the field needs its accessors
// in both classes, its key in fromJson and toJson, and a copy and a refresh signal in
// syncFromParaManager; leaving out the copy would keep the loaded value in this object alone.
void CHardwareConfigManager::setGalvoType(int value)
{
    if (m_galvoType == value)
        return;
    m_galvoType = value;
    emit galvoTypeChanged();
}
// </generated>
