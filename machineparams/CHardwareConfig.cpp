/*
 * Keeps the applied hardware configuration in one process-wide QObject, with scalars in atomics
 * and texts and lists behind a mutex per field. Values come in from CHardwareConfigManager:
 * syncFromParaManager copies them over and then signals them, called by the manager after it has
 * loaded JSON and by saveSetup once the limits are met. On the way out toJson rounds first and
 * then writes the fields under the key names that the manager's fromJson reads. The function names
 * are set in the constructor and take no part in the sync or the JSON. removeDuplicatePorts works
 * on a JSON document and touches no field of the object.
 */
#include "machineparams/CHardwareConfig.h"

#include "common/KNotice.h"
#include "common/TMessageBox.h"
#include "machineparams/CHardwareConfigManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {
// Keeps the order given, which matters because a name and its port share an index. QT_TR_NOOP
// returns its argument unchanged and merely marks it for translation, so the literals arrive here
// as source text and have to be UTF-8.
QStringList names(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}
} // namespace

// Fills the name lists directly, without their mutexes or change signals, because nobody else can
// hold the object yet. The body does not call the manager, so the two singletons can be created in
// either order without waiting on one another.
CHardwareConfig::CHardwareConfig(QObject *parent)
    : QObject(parent)
{
    // One name per function; the port lists start with one entry per name.
    // The names are kept untranslated (the configuration's own texts); the
    // windows translate them where they show them.
    m_inputIONameList = names({
        QT_TR_NOOP("开始"), QT_TR_NOOP("停止"), QT_TR_NOOP("安全光栅"), QT_TR_NOOP("安全门"), QT_TR_NOOP("急停"),
        QT_TR_NOOP("真空吸附到位"), QT_TR_NOOP("吸附触发信号"), QT_TR_NOOP("激光器报警"), QT_TR_NOOP("PLC拉料完成"),
        QT_TR_NOOP("水箱报警"), QT_TR_NOOP("气压报警"), QT_TR_NOOP("有料信号"), QT_TR_NOOP("有料信号2"), QT_TR_NOOP("左启动"),
        QT_TR_NOOP("右启动"), QT_TR_NOOP("左光栅"), QT_TR_NOOP("右光栅"), QT_TR_NOOP("左触发"), QT_TR_NOOP("右触发"),
        QT_TR_NOOP("裁料检测"), QT_TR_NOOP("裁料检测2"), QT_TR_NOOP("左吸附到位"), QT_TR_NOOP("右吸附到位"),
        QT_TR_NOOP("左上料完成"), QT_TR_NOOP("右上料完成"), QT_TR_NOOP("左下料完成"), QT_TR_NOOP("右下料完成"),
        QT_TR_NOOP("手动拉料"), QT_TR_NOOP("驱动器复位"), QT_TR_NOOP("打标到位"), QT_TR_NOOP("切割到位")});
    // There are 21 output names here and 31 input names above. Add a new function at the end: put
    // in before 黄灯 at index 1, it would take over the port stored for 黄灯 and shift the ones behind
    // it by one.
    m_outputIONameList = names({
        QT_TR_NOOP("红灯"), QT_TR_NOOP("黄灯"), QT_TR_NOOP("绿灯"), QT_TR_NOOP("蜂鸣器"), QT_TR_NOOP("真空吸附"),
        QT_TR_NOOP("吹气"), QT_TR_NOOP("吸盘"), QT_TR_NOOP("吸盘2"), QT_TR_NOOP("裁刀"), QT_TR_NOOP("裁刀2"),
        QT_TR_NOOP("PLC电机"), QT_TR_NOOP("功率测量"), QT_TR_NOOP("压棍"), QT_TR_NOOP("左上料"), QT_TR_NOOP("右上料"),
        QT_TR_NOOP("左下料"), QT_TR_NOOP("右下料"), QT_TR_NOOP("左吸附"), QT_TR_NOOP("右吸附"), QT_TR_NOOP("切割完成"),
        QT_TR_NOOP("光路切换")});
    // These checks vanish in builds with QT_NO_DEBUG. They compare the initial port lists with the
    // names, so adding a name without a default port stops a debug build at startup or at the
    // first use of instance().
    Q_ASSERT(m_gpioInput.size() == m_inputIONameList.size());
    Q_ASSERT(m_gpioOutput.size() == m_outputIONameList.size());
}

CHardwareConfig *CHardwareConfig::instance()
{
    // Built on the first call, while other threads calling at that moment wait for the
    // constructor. The QObject then belongs to the thread of that first call, which decides where
    // its queued slots run. Callers must not delete the pointer.
    static CHardwareConfig config;
    return &config;
}

// Copies one way, from the manager to this object, and never writes back. A property that changed
// signals twice, first from its setter and then from the refresh block, while an unchanged one
// signals once. The setter signals fire while fields further down still hold their old values, so
// a directly connected slot that combines several properties sees the complete set only on the
// second signal.
void CHardwareConfig::syncFromParaManager()
{
    // <generated sync>
    CHardwareConfigManager *manager = CHardwareConfigManager::instance();
    setHaveAxisZ(manager->haveAxisZ());
    setHaveAxisZ2(manager->haveAxisZ2());
    setSupportFlyCut(manager->supportFlyCut());
    setHaveCCDAxis(manager->haveCCDAxis());
    setHaveQRCode(manager->haveQRCode());
    setScanCode(manager->scanCode());
    setHighAndLowPowerMirror(manager->highAndLowPowerMirror());
    setUseDoubleLaser(manager->useDoubleLaser());
    setAxisCtrlMode(manager->axisCtrlMode());
    setNewPowerCheckMode(manager->newPowerCheckMode());
    setMaxAnalogVolt(manager->maxAnalogVolt());
    setAxisCtrlAnalogVolt(manager->axisCtrlAnalogVolt());
    setHavePowerLight(manager->havePowerLight());
    setTitel(manager->titel());
    setTimeOutChangeOperater(manager->timeOutChangeOperater());
    setGpioInput(manager->gpioInput());
    setGpioOutput(manager->gpioOutput());
    setGpioInputlevel(manager->gpioInputlevel());
    setDoublePlatHaveMatrialCheck(manager->doublePlatHaveMatrialCheck());
    setRightInLeftOut(manager->rightInLeftOut());
    setEnableMixCut(manager->enableMixCut());
    setHaveAxisW(manager->haveAxisW());
    setPlcPullMatrial(manager->plcPullMatrial());
    setUseDoubleHeadCut(manager->useDoubleHeadCut());
    setCheckKnifeDownUpInplace(manager->checkKnifeDownUpInplace());
    setLengCutType(manager->lengCutType());
    setReturnHomeTimeOut(manager->returnHomeTimeOut());
    setGalvoType(manager->galvoType());
    // </generated>
    // Every bound view refreshes, changed or not; the IO rows rebuild their
    // port choices on the two port signals.
    // <generated refresh>
    emit haveAxisZChanged();
    emit haveAxisZ2Changed();
    emit supportFlyCutChanged();
    emit haveCCDAxisChanged();
    emit haveQRCodeChanged();
    emit scanCodeChanged();
    emit highAndLowPowerMirrorChanged();
    emit useDoubleLaserChanged();
    emit axisCtrlModeChanged();
    emit newPowerCheckModeChanged();
    emit maxAnalogVoltChanged();
    emit axisCtrlAnalogVoltChanged();
    emit havePowerLightChanged();
    emit titelChanged();
    emit timeOutChangeOperaterChanged();
    emit gpioInputChanged();
    emit gpioOutputChanged();
    emit gpioInputlevelChanged();
    emit doublePlatHaveMatrialCheckChanged();
    emit rightInLeftOutChanged();
    emit enableMixCutChanged();
    emit haveAxisWChanged();
    emit plcPullMatrialChanged();
    emit useDoubleHeadCutChanged();
    emit checkKnifeDownUpInplaceChanged();
    emit lengCutTypeChanged();
    emit returnHomeTimeOutChanged();
    emit galvoTypeChanged();
    // </generated>
}

// Not a plain read: the rounding can change a field and emit its signal. The key texts are a
// contract with CHardwareConfigManager::fromJson, which ignores a key it does not find, so
// spellings such as titel or lengCutType must be changed on both sides together, and files already
// stored would still carry the old key.
QJsonObject CHardwareConfig::toJson()
{
    // Has to run before the inserts, since they read the fields through the getters and would
    // otherwise write the unrounded number.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("axisCtrlMode"), axisCtrlMode());
    object.insert(QStringLiteral("newPowerCheckMode"), newPowerCheckMode());
    object.insert(QStringLiteral("axisCtrlAnalogVolt"), axisCtrlAnalogVolt());
    // An int in spite of its name, so it is written as a number and read back with jsonInt, unlike
    // the have... flags below, which are JSON booleans.
    object.insert(QStringLiteral("havePowerLight"), havePowerLight());
    object.insert(QStringLiteral("haveAxisZ"), haveAxisZ());
    object.insert(QStringLiteral("haveAxisZ2"), haveAxisZ2());
    object.insert(QStringLiteral("supportFlyCut"), supportFlyCut());
    object.insert(QStringLiteral("haveCCDAxis"), haveCCDAxis());
    object.insert(QStringLiteral("haveQRCode"), haveQRCode());
    object.insert(QStringLiteral("scanCode"), scanCode());
    object.insert(QStringLiteral("highAndLowPowerMirror"), highAndLowPowerMirror());
    object.insert(QStringLiteral("useDoubleLaser"), useDoubleLaser());
    object.insert(QStringLiteral("maxAnalogVolt"), maxAnalogVolt());
    object.insert(QStringLiteral("titel"), titel());
    object.insert(QStringLiteral("timeOutChangeOperater"), timeOutChangeOperater());
    // QJsonValue cannot be built from a QList<int>, hence the conversion. Entries keep their
    // index, which is what ties a port to its function name.
    object.insert(QStringLiteral("gpioInput"), SettingAccess::toJsonArray(gpioInput()));
    object.insert(QStringLiteral("gpioOutput"), SettingAccess::toJsonArray(gpioOutput()));
    object.insert(QStringLiteral("gpioInputlevel"), SettingAccess::toJsonArray(gpioInputlevel()));
    object.insert(QStringLiteral("doublePlatHaveMatrialCheck"), doublePlatHaveMatrialCheck());
    object.insert(QStringLiteral("rightInLeftOut"), rightInLeftOut());
    object.insert(QStringLiteral("enableMixCut"), enableMixCut());
    object.insert(QStringLiteral("haveAxisW"), haveAxisW());
    object.insert(QStringLiteral("plcPullMatrial"), plcPullMatrial());
    object.insert(QStringLiteral("useDoubleHeadCut"), useDoubleHeadCut());
    object.insert(QStringLiteral("checkKnifeDownUpInplace"), checkKnifeDownUpInplace());
    object.insert(QStringLiteral("lengCutType"), lengCutType());
    object.insert(QStringLiteral("returnHomeTimeOut"), returnHomeTimeOut());
    object.insert(QStringLiteral("galvoType"), galvoType());
    // </generated>
    return object;
}

// Rounds the value held here to three decimals, so 9.87654 becomes 9.877. The manager is left
// alone and keeps the digits it was given. A value that is already rounded passes through the
// setter without a signal, so repeated calls settle at once.
void CHardwareConfig::roundValues()
{
    // <generated roundValues>
    setMaxAnalogVolt(ParamAccess::roundedC(maxAnalogVolt(), "%.3f"));
    // </generated>
}

namespace {

// A text that is equal for two JSON values exactly when the values compare equal.
QString portKey(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        // 17 significant digits are enough to tell any two different finite doubles apart; fewer
        // could merge two neighbours into one key. Whole numbers stay short, so 4 and 4.0 both
        // give "d4".
        return QLatin1Char('d') + QString::number(value.toDouble() + 0.0, 'g', 17); // -0 is 0
    case QJsonValue::String:
        return QLatin1Char('s') + value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("t") : QStringLiteral("f");
    case QJsonValue::Array:
        // Arrays and objects are compared by their compact text. QJsonObject keeps its keys
        // sorted, so the order in which members were written makes no difference.
        return QLatin1Char('a') + QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QLatin1Char('o') + QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        // Reached for null, so a second null in a list counts as a duplicate of the first.
        return QStringLiteral("n");
    }
}

} // namespace

// Frees repeated ports in the list stored under key, within that one list: the first use keeps the
// port and later ones become -1. For example [4, -1, 7, 4, -1] ends as [4, -1, 7, -1, -1]. The
// length stays the same, so entries remain lined up with the function names.
void CHardwareConfig::removeDuplicatePorts(QJsonObject &document, const QString &key)
{
    const QString section = QStringLiteral("hardwareConfig");
    // Leaving early here and below keeps a document without the section or the list exactly as it
    // was, instead of inserting an empty one.
    if (!document.value(section).isObject())
        return;
    QJsonObject config = document.value(section).toObject();
    if (!config.value(key).isArray())
        return;
    QJsonArray ports = config.value(key).toArray();
    const QJsonValue none(-1);
    // One pass with the values seen so far: a stored map of any length stays linear.
    QSet<QString> seen;
    for (int j = 0; j < ports.size(); ++j) {
        const QJsonValue port = ports.at(j);
        // -1 stands for no port and may appear any number of times, so it is skipped before the
        // lookup and never enters the set.
        if (port == none)
            continue;
        if (seen.contains(portKey(port)))
            ports[j] = none;
        else
            seen.insert(portKey(port));
    }
    // value() handed out copies, so the changed list has to go back into the section and the
    // section back into the document, in that order, or the edits would be lost.
    config.insert(key, ports);
    document.insert(section, config);
}

// Checks the manager's values first and copies them only when they pass, so a rejected input
// leaves this object, and what toJson would write, unchanged. The first failed check ends the
// call, which means one message at a time.
void CHardwareConfig::saveSetup()
{
    const CHardwareConfigManager *manager = CHardwareConfigManager::instance();
    // Both voltage limits are inclusive: 10 and -10 pass, 10.001 is refused. The test sees the
    // manager's unrounded number, since rounding happens later in toJson.
    if (manager->maxAnalogVolt() > 10) {
        TMessageBox::warning(QString(), tr("模拟量最大值不能超过10.0V！"));
        return;
    }
    if (manager->maxAnalogVolt() < -10) {
        TMessageBox::warning(QString(), tr("模拟量最大值不能小于-10.0V！"));
        return;
    }
    // 30 itself is accepted and 29 is refused. There is no upper limit here.
    if (manager->returnHomeTimeOut() < 30) {
        TMessageBox::warning(QString(), tr("回零等待时间过小，请重新输入！"));
        return;
    }
    // Must come before saving, because toJson reads this object and not the manager. The copy is
    // not undone if the save then fails, so the new values stay in effect for the running program.
    syncFromParaManager();
    if (!Preferences::instance()->saveHardwareConfig()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    KNotice::information(tr("保存成功"), 1200);
}

// <generated accessors>
int CHardwareConfig::axisCtrlMode() const { return m_axisCtrlMode.load(); }
// Pattern of the scalar setters: exchange stores the new value and returns the old one in a single
// atomic step, so when two threads set the same new value, one of them sees the change and
// signals. The value is in place before the signal, so a slot reading the getter gets the new one.
void CHardwareConfig::setAxisCtrlMode(int value)
{
    if (m_axisCtrlMode.exchange(value) == value)
        return;
    emit axisCtrlModeChanged();
}

int CHardwareConfig::newPowerCheckMode() const { return m_newPowerCheckMode.load(); }
void CHardwareConfig::setNewPowerCheckMode(int value)
{
    if (m_newPowerCheckMode.exchange(value) == value)
        return;
    emit newPowerCheckModeChanged();
}

int CHardwareConfig::axisCtrlAnalogVolt() const { return m_axisCtrlAnalogVolt.load(); }
void CHardwareConfig::setAxisCtrlAnalogVolt(int value)
{
    if (m_axisCtrlAnalogVolt.exchange(value) == value)
        return;
    emit axisCtrlAnalogVoltChanged();
}

int CHardwareConfig::havePowerLight() const { return m_havePowerLight.load(); }
void CHardwareConfig::setHavePowerLight(int value)
{
    if (m_havePowerLight.exchange(value) == value)
        return;
    emit havePowerLightChanged();
}

bool CHardwareConfig::haveAxisZ() const { return m_haveAxisZ.load(); }
void CHardwareConfig::setHaveAxisZ(bool value)
{
    if (m_haveAxisZ.exchange(value) == value)
        return;
    emit haveAxisZChanged();
}

bool CHardwareConfig::haveAxisZ2() const { return m_haveAxisZ2.load(); }
void CHardwareConfig::setHaveAxisZ2(bool value)
{
    if (m_haveAxisZ2.exchange(value) == value)
        return;
    emit haveAxisZ2Changed();
}

bool CHardwareConfig::supportFlyCut() const { return m_supportFlyCut.load(); }
void CHardwareConfig::setSupportFlyCut(bool value)
{
    if (m_supportFlyCut.exchange(value) == value)
        return;
    emit supportFlyCutChanged();
}

bool CHardwareConfig::haveCCDAxis() const { return m_haveCCDAxis.load(); }
void CHardwareConfig::setHaveCCDAxis(bool value)
{
    if (m_haveCCDAxis.exchange(value) == value)
        return;
    emit haveCCDAxisChanged();
}

bool CHardwareConfig::haveQRCode() const { return m_haveQRCode.load(); }
void CHardwareConfig::setHaveQRCode(bool value)
{
    if (m_haveQRCode.exchange(value) == value)
        return;
    emit haveQRCodeChanged();
}

bool CHardwareConfig::scanCode() const { return m_scanCode.load(); }
void CHardwareConfig::setScanCode(bool value)
{
    if (m_scanCode.exchange(value) == value)
        return;
    emit scanCodeChanged();
}

bool CHardwareConfig::highAndLowPowerMirror() const { return m_highAndLowPowerMirror.load(); }
void CHardwareConfig::setHighAndLowPowerMirror(bool value)
{
    if (m_highAndLowPowerMirror.exchange(value) == value)
        return;
    emit highAndLowPowerMirrorChanged();
}

bool CHardwareConfig::useDoubleLaser() const { return m_useDoubleLaser.load(); }
void CHardwareConfig::setUseDoubleLaser(bool value)
{
    if (m_useDoubleLaser.exchange(value) == value)
        return;
    emit useDoubleLaserChanged();
}

double CHardwareConfig::maxAnalogVolt() const { return m_maxAnalogVolt.load(); }
// Compares exactly, without a tolerance, so going from 5 to 5.0001 counts as a change and signals.
void CHardwareConfig::setMaxAnalogVolt(double value)
{
    if (m_maxAnalogVolt.exchange(value) == value)
        return;
    emit maxAnalogVoltChanged();
}

QString CHardwareConfig::titel() const { return SettingAccess::copy(m_titelMutex, m_titel); }
// A QString cannot live in a std::atomic, so the texts and lists use a mutex of their own. Keep
// the emit outside any lock on it: a directly connected slot may call titel(), which needs the
// same mutex.
void CHardwareConfig::setTitel(const QString & value)
{
    if (SettingAccess::assign(m_titelMutex, m_titel, value))
        emit titelChanged();
}

QString CHardwareConfig::timeOutChangeOperater() const { return SettingAccess::copy(m_timeOutChangeOperaterMutex, m_timeOutChangeOperater); }
void CHardwareConfig::setTimeOutChangeOperater(const QString & value)
{
    if (SettingAccess::assign(m_timeOutChangeOperaterMutex, m_timeOutChangeOperater, value))
        emit timeOutChangeOperaterChanged();
}

QList<int> CHardwareConfig::gpioInput() const { return SettingAccess::copy(m_gpioInputMutex, m_gpioInput); }
// Replaces the whole list. The getter returns by value, so changing one port means taking the
// list, editing the entry and passing it back through here; editing the returned list alone does
// not reach the field.
void CHardwareConfig::setGpioInput(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioInputMutex, m_gpioInput, value))
        emit gpioInputChanged();
}

QList<int> CHardwareConfig::gpioOutput() const { return SettingAccess::copy(m_gpioOutputMutex, m_gpioOutput); }
void CHardwareConfig::setGpioOutput(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioOutputMutex, m_gpioOutput, value))
        emit gpioOutputChanged();
}

QList<int> CHardwareConfig::gpioInputlevel() const { return SettingAccess::copy(m_gpioInputlevelMutex, m_gpioInputlevel); }
void CHardwareConfig::setGpioInputlevel(const QList<int> & value)
{
    if (SettingAccess::assign(m_gpioInputlevelMutex, m_gpioInputlevel, value))
        emit gpioInputlevelChanged();
}

bool CHardwareConfig::doublePlatHaveMatrialCheck() const { return m_doublePlatHaveMatrialCheck.load(); }
void CHardwareConfig::setDoublePlatHaveMatrialCheck(bool value)
{
    if (m_doublePlatHaveMatrialCheck.exchange(value) == value)
        return;
    emit doublePlatHaveMatrialCheckChanged();
}

bool CHardwareConfig::rightInLeftOut() const { return m_rightInLeftOut.load(); }
void CHardwareConfig::setRightInLeftOut(bool value)
{
    if (m_rightInLeftOut.exchange(value) == value)
        return;
    emit rightInLeftOutChanged();
}

bool CHardwareConfig::enableMixCut() const { return m_enableMixCut.load(); }
void CHardwareConfig::setEnableMixCut(bool value)
{
    if (m_enableMixCut.exchange(value) == value)
        return;
    emit enableMixCutChanged();
}

bool CHardwareConfig::haveAxisW() const { return m_haveAxisW.load(); }
void CHardwareConfig::setHaveAxisW(bool value)
{
    if (m_haveAxisW.exchange(value) == value)
        return;
    emit haveAxisWChanged();
}

bool CHardwareConfig::plcPullMatrial() const { return m_plcPullMatrial.load(); }
void CHardwareConfig::setPlcPullMatrial(bool value)
{
    if (m_plcPullMatrial.exchange(value) == value)
        return;
    emit plcPullMatrialChanged();
}

bool CHardwareConfig::checkKnifeDownUpInplace() const { return m_checkKnifeDownUpInplace.load(); }
void CHardwareConfig::setCheckKnifeDownUpInplace(bool value)
{
    if (m_checkKnifeDownUpInplace.exchange(value) == value)
        return;
    emit checkKnifeDownUpInplaceChanged();
}

bool CHardwareConfig::useDoubleHeadCut() const { return m_useDoubleHeadCut.load(); }
void CHardwareConfig::setUseDoubleHeadCut(bool value)
{
    if (m_useDoubleHeadCut.exchange(value) == value)
        return;
    emit useDoubleHeadCutChanged();
}

int CHardwareConfig::lengCutType() const { return m_lengCutType.load(); }
void CHardwareConfig::setLengCutType(int value)
{
    if (m_lengCutType.exchange(value) == value)
        return;
    emit lengCutTypeChanged();
}

int CHardwareConfig::returnHomeTimeOut() const { return m_returnHomeTimeOut.load(); }
// Stores what it is given. The lower bound of 30 is tested in saveSetup on the manager's value,
// before the sync brings it here.
void CHardwareConfig::setReturnHomeTimeOut(int value)
{
    if (m_returnHomeTimeOut.exchange(value) == value)
        return;
    emit returnHomeTimeOutChanged();
}

int CHardwareConfig::galvoType() const { return m_galvoType.load(); }
void CHardwareConfig::setGalvoType(int value)
{
    if (m_galvoType.exchange(value) == value)
        return;
    emit galvoTypeChanged();
}

QStringList CHardwareConfig::inputIONameList() const { return SettingAccess::copy(m_inputIONameListMutex, m_inputIONameList); }
// The manager has no counterpart for the name lists, so a list set here survives a sync and is not
// written by toJson. Its order has to match the input port list.
void CHardwareConfig::setInputIONameList(const QStringList & value)
{
    if (SettingAccess::assign(m_inputIONameListMutex, m_inputIONameList, value))
        emit inputIONameListChanged();
}

QStringList CHardwareConfig::outputIONameList() const { return SettingAccess::copy(m_outputIONameListMutex, m_outputIONameList); }
void CHardwareConfig::setOutputIONameList(const QStringList & value)
{
    if (SettingAccess::assign(m_outputIONameListMutex, m_outputIONameList, value))
        emit outputIONameListChanged();
}
// </generated>
