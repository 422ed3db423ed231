/*
 * Keeps one shared set of machine parameters: cutting limits and stored positions in two variants,
 * selected by curPlatNo, plus head offsets and a device name. Values arrive as a copy from
 * CPlatformParaManager or from the axis position read through MotionControlLink, and pass through
 * setters that signal a change. saveSetup copies from the manager, saves through Preferences, then
 * pushes the selected limits into KDeviceConfig and notifies. toJson rounds the live values before
 * it returns them as an object. Set curPlatNo and getAbsPosType before taking a position, since
 * they decide the target and the offset.
 */
#include "machineparams/PlatformSettingParameter.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KNotifyChannel.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CPlatformParaManager.h"
#include "machineparams/CameraSettingParameter.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "machineparams/MotionControlLink.h"
#include "settings/KDeviceConfig.h"

#include <QDebug>

PlatformSettingParameter::PlatformSettingParameter(QObject *parent)
    : QObject(parent)
{
}

// One object serves the whole process. It stays owned by this function, so callers must not delete
// it.
PlatformSettingParameter *PlatformSettingParameter::instance()
{
    // Built on the first call, and C++ makes that construction thread-safe. As a QObject it
    // belongs to the thread that makes this first call, which is where queued slots on it would
    // run.
    static PlatformSettingParameter parameter;
    return &parameter;
}

// Overwrites the values here with the manager's, so a value set only on this object is lost. The
// selection and mode values curPlatNo, ctrlEnable, updateProceArange and getAbsPosType are not
// part of the copy and keep their state.
void PlatformSettingParameter::syncFromParaManager()
{
    // <generated sync>
    CPlatformParaManager *manager = CPlatformParaManager::instance();
    setCutRangeLeft(manager->cutRangeLeft());
    setCutRangeTop(manager->cutRangeTop());
    setCutRangeRight(manager->cutRangeRight());
    setCutRangeBottom(manager->cutRangeBottom());
    setCutRangeLeft2(manager->cutRangeLeft2());
    setCutRangeTop2(manager->cutRangeTop2());
    setCutRangeRight2(manager->cutRangeRight2());
    setCutRangeBottom2(manager->cutRangeBottom2());
    setLocPosAbsX(manager->locPosAbsX());
    setLocPosAbsY(manager->locPosAbsY());
    setLocPosAbsX2(manager->locPosAbsX2());
    setLocPosAbsY2(manager->locPosAbsY2());
    setFetchPosAbsX(manager->fetchPosAbsX());
    setFetchPosAbsY(manager->fetchPosAbsY());
    setFetchPosAbsX2(manager->fetchPosAbsX2());
    setFetchPosAbsY2(manager->fetchPosAbsY2());
    setLoadPosAbsX(manager->loadPosAbsX());
    setLoadPosAbsY(manager->loadPosAbsY());
    setLoadPosAbsX2(manager->loadPosAbsX2());
    setLoadPosAbsY2(manager->loadPosAbsY2());
    setDeviceName(manager->deviceName());
    setCutHeadExDistX(manager->cutHeadExDistX());
    setCutHeadOffsetX(manager->cutHeadOffsetX());
    setCutHeadOffsetY(manager->cutHeadOffsetY());
    setPlatfromZeroIndex(manager->platfromZeroIndex());
    // </generated>
    // <generated refresh>
    emit cutRangeLeftChanged();
    // The setters above stay silent for an equal value, so this second pass signals regardless and
    // makes bound views read again. A changed value is therefore signalled twice, an unchanged one
    // once. During this pass the whole copy is already in place, whereas a slot run by a setter
    // above can still see a mix of old and new values.
    emit cutRangeTopChanged();
    emit cutRangeRightChanged();
    emit cutRangeBottomChanged();
    emit cutRangeLeft2Changed();
    emit cutRangeTop2Changed();
    emit cutRangeRight2Changed();
    emit cutRangeBottom2Changed();
    emit locPosAbsXChanged();
    emit locPosAbsYChanged();
    emit locPosAbsX2Changed();
    emit locPosAbsY2Changed();
    emit fetchPosAbsXChanged();
    emit fetchPosAbsYChanged();
    emit fetchPosAbsX2Changed();
    emit fetchPosAbsY2Changed();
    emit loadPosAbsXChanged();
    emit loadPosAbsYChanged();
    emit loadPosAbsX2Changed();
    emit loadPosAbsY2Changed();
    emit deviceNameChanged();
    emit cutHeadExDistXChanged();
    emit cutHeadOffsetXChanged();
    emit cutHeadOffsetYChanged();
    emit platfromZeroIndexChanged();
    // </generated>
}

// Not a pure read: the rounding changes the live values and may emit change signals before the
// object is built. The keys are the stored names, so renaming one, even to correct its spelling,
// would separate it from data saved under the old key.
QJsonObject PlatformSettingParameter::toJson()
{
    // Must come before the inserts, so that the object and the values held in memory agree to the
    // third decimal.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("cutRangeLeft"), cutRangeLeft());
    object.insert(QStringLiteral("cutRangeTop"), cutRangeTop());
    object.insert(QStringLiteral("cutRangeRight"), cutRangeRight());
    object.insert(QStringLiteral("cutRangeBottom"), cutRangeBottom());
    object.insert(QStringLiteral("cutRangeLeft2"), cutRangeLeft2());
    object.insert(QStringLiteral("cutRangeTop2"), cutRangeTop2());
    object.insert(QStringLiteral("cutRangeRight2"), cutRangeRight2());
    object.insert(QStringLiteral("cutRangeBottom2"), cutRangeBottom2());
    object.insert(QStringLiteral("locPosAbsX"), locPosAbsX());
    object.insert(QStringLiteral("locPosAbsY"), locPosAbsY());
    object.insert(QStringLiteral("locPosAbsX2"), locPosAbsX2());
    object.insert(QStringLiteral("locPosAbsY2"), locPosAbsY2());
    object.insert(QStringLiteral("fetchPosAbsX"), fetchPosAbsX());
    object.insert(QStringLiteral("fetchPosAbsY"), fetchPosAbsY());
    object.insert(QStringLiteral("fetchPosAbsX2"), fetchPosAbsX2());
    object.insert(QStringLiteral("fetchPosAbsY2"), fetchPosAbsY2());
    object.insert(QStringLiteral("loadPosAbsX"), loadPosAbsX());
    object.insert(QStringLiteral("loadPosAbsY"), loadPosAbsY());
    object.insert(QStringLiteral("loadPosAbsX2"), loadPosAbsX2());
    object.insert(QStringLiteral("loadPosAbsY2"), loadPosAbsY2());
    // The getter returns a copy made through the name's mutex, so the insert works on its own
    // text.
    object.insert(QStringLiteral("deviceName"), deviceName());
    object.insert(QStringLiteral("cutHeadExDistX"), cutHeadExDistX());
    object.insert(QStringLiteral("cutHeadOffsetX"), cutHeadOffsetX());
    object.insert(QStringLiteral("cutHeadOffsetY"), cutHeadOffsetY());
    object.insert(QStringLiteral("platfromZeroIndex"), platfromZeroIndex());
    // </generated>
    return object;
}

// Brings the floating-point values to three decimals, for example 12.34567 becomes 12.346. Going
// through the setters means a value altered by rounding is signalled, while one already at three
// decimals compares equal and stays silent, so repeated calls settle. deviceName and
// platfromZeroIndex are left out because a text and an integer have nothing to round.
void PlatformSettingParameter::roundValues()
{
    // <generated roundValues>
    setCutRangeLeft(ParamAccess::roundedC(cutRangeLeft(), "%.3f"));
    setCutRangeTop(ParamAccess::roundedC(cutRangeTop(), "%.3f"));
    setCutRangeRight(ParamAccess::roundedC(cutRangeRight(), "%.3f"));
    setCutRangeBottom(ParamAccess::roundedC(cutRangeBottom(), "%.3f"));
    setCutRangeLeft2(ParamAccess::roundedC(cutRangeLeft2(), "%.3f"));
    setCutRangeTop2(ParamAccess::roundedC(cutRangeTop2(), "%.3f"));
    setCutRangeRight2(ParamAccess::roundedC(cutRangeRight2(), "%.3f"));
    setCutRangeBottom2(ParamAccess::roundedC(cutRangeBottom2(), "%.3f"));
    setLocPosAbsX(ParamAccess::roundedC(locPosAbsX(), "%.3f"));
    setLocPosAbsY(ParamAccess::roundedC(locPosAbsY(), "%.3f"));
    setLocPosAbsX2(ParamAccess::roundedC(locPosAbsX2(), "%.3f"));
    setLocPosAbsY2(ParamAccess::roundedC(locPosAbsY2(), "%.3f"));
    setFetchPosAbsX(ParamAccess::roundedC(fetchPosAbsX(), "%.3f"));
    setFetchPosAbsY(ParamAccess::roundedC(fetchPosAbsY(), "%.3f"));
    setFetchPosAbsX2(ParamAccess::roundedC(fetchPosAbsX2(), "%.3f"));
    setFetchPosAbsY2(ParamAccess::roundedC(fetchPosAbsY2(), "%.3f"));
    setLoadPosAbsX(ParamAccess::roundedC(loadPosAbsX(), "%.3f"));
    setLoadPosAbsY(ParamAccess::roundedC(loadPosAbsY(), "%.3f"));
    setLoadPosAbsX2(ParamAccess::roundedC(loadPosAbsX2(), "%.3f"));
    setLoadPosAbsY2(ParamAccess::roundedC(loadPosAbsY2(), "%.3f"));
    setCutHeadExDistX(ParamAccess::roundedC(cutHeadExDistX(), "%.3f"));
    setCutHeadOffsetX(ParamAccess::roundedC(cutHeadOffsetX(), "%.3f"));
    setCutHeadOffsetY(ParamAccess::roundedC(cutHeadOffsetY(), "%.3f"));
    // </generated>
}

// <generated accessors>
double PlatformSettingParameter::cutRangeLeft() const { return m_cutRangeLeft.load(); }
// The numeric and boolean setters below share this pattern: store first, then signal only if the
// value differs from the one replaced.
void PlatformSettingParameter::setCutRangeLeft(double value)
{
    // exchange stores the new value and returns the old one in a single atomic step. If two
    // threads set the same new value, just one of them sees a difference and signals. A separate
    // load and store could let both signal. NaN is unequal even to itself, so storing it signals
    // each time.
    if (m_cutRangeLeft.exchange(value) == value)
        return;
    // Emitted after the store, so a slot that calls the getter reads the new value. A slot that
    // sets the same value again ends at the comparison instead of looping.
    emit cutRangeLeftChanged();
}

double PlatformSettingParameter::cutRangeTop() const { return m_cutRangeTop.load(); }
void PlatformSettingParameter::setCutRangeTop(double value)
{
    if (m_cutRangeTop.exchange(value) == value)
        return;
    emit cutRangeTopChanged();
}

double PlatformSettingParameter::cutRangeRight() const { return m_cutRangeRight.load(); }
void PlatformSettingParameter::setCutRangeRight(double value)
{
    if (m_cutRangeRight.exchange(value) == value)
        return;
    emit cutRangeRightChanged();
}

double PlatformSettingParameter::cutRangeBottom() const { return m_cutRangeBottom.load(); }
void PlatformSettingParameter::setCutRangeBottom(double value)
{
    if (m_cutRangeBottom.exchange(value) == value)
        return;
    emit cutRangeBottomChanged();
}

// The limits ending in 2 are the ones updateProcArange takes whenever curPlatNo is anything other
// than 1.
double PlatformSettingParameter::cutRangeLeft2() const { return m_cutRangeLeft2.load(); }
void PlatformSettingParameter::setCutRangeLeft2(double value)
{
    if (m_cutRangeLeft2.exchange(value) == value)
        return;
    emit cutRangeLeft2Changed();
}

double PlatformSettingParameter::cutRangeTop2() const { return m_cutRangeTop2.load(); }
void PlatformSettingParameter::setCutRangeTop2(double value)
{
    if (m_cutRangeTop2.exchange(value) == value)
        return;
    emit cutRangeTop2Changed();
}

double PlatformSettingParameter::cutRangeRight2() const { return m_cutRangeRight2.load(); }
void PlatformSettingParameter::setCutRangeRight2(double value)
{
    if (m_cutRangeRight2.exchange(value) == value)
        return;
    emit cutRangeRight2Changed();
}

double PlatformSettingParameter::cutRangeBottom2() const { return m_cutRangeBottom2.load(); }
void PlatformSettingParameter::setCutRangeBottom2(double value)
{
    if (m_cutRangeBottom2.exchange(value) == value)
        return;
    emit cutRangeBottom2Changed();
}

// The loc, fetch and load positions are kept as absolute coordinates. Unlike the cutting limits,
// they are not shifted by the relative zero or passed to KDeviceConfig here.
double PlatformSettingParameter::locPosAbsX() const { return m_locPosAbsX.load(); }
void PlatformSettingParameter::setLocPosAbsX(double value)
{
    if (m_locPosAbsX.exchange(value) == value)
        return;
    emit locPosAbsXChanged();
}

double PlatformSettingParameter::locPosAbsY() const { return m_locPosAbsY.load(); }
void PlatformSettingParameter::setLocPosAbsY(double value)
{
    if (m_locPosAbsY.exchange(value) == value)
        return;
    emit locPosAbsYChanged();
}

double PlatformSettingParameter::locPosAbsX2() const { return m_locPosAbsX2.load(); }
void PlatformSettingParameter::setLocPosAbsX2(double value)
{
    if (m_locPosAbsX2.exchange(value) == value)
        return;
    emit locPosAbsX2Changed();
}

double PlatformSettingParameter::locPosAbsY2() const { return m_locPosAbsY2.load(); }
void PlatformSettingParameter::setLocPosAbsY2(double value)
{
    if (m_locPosAbsY2.exchange(value) == value)
        return;
    emit locPosAbsY2Changed();
}

double PlatformSettingParameter::fetchPosAbsX() const { return m_fetchPosAbsX.load(); }
void PlatformSettingParameter::setFetchPosAbsX(double value)
{
    if (m_fetchPosAbsX.exchange(value) == value)
        return;
    emit fetchPosAbsXChanged();
}

double PlatformSettingParameter::fetchPosAbsY() const { return m_fetchPosAbsY.load(); }
void PlatformSettingParameter::setFetchPosAbsY(double value)
{
    if (m_fetchPosAbsY.exchange(value) == value)
        return;
    emit fetchPosAbsYChanged();
}

double PlatformSettingParameter::fetchPosAbsX2() const { return m_fetchPosAbsX2.load(); }
void PlatformSettingParameter::setFetchPosAbsX2(double value)
{
    if (m_fetchPosAbsX2.exchange(value) == value)
        return;
    emit fetchPosAbsX2Changed();
}

double PlatformSettingParameter::fetchPosAbsY2() const { return m_fetchPosAbsY2.load(); }
void PlatformSettingParameter::setFetchPosAbsY2(double value)
{
    if (m_fetchPosAbsY2.exchange(value) == value)
        return;
    emit fetchPosAbsY2Changed();
}

double PlatformSettingParameter::loadPosAbsX() const { return m_loadPosAbsX.load(); }
void PlatformSettingParameter::setLoadPosAbsX(double value)
{
    if (m_loadPosAbsX.exchange(value) == value)
        return;
    emit loadPosAbsXChanged();
}

double PlatformSettingParameter::loadPosAbsY() const { return m_loadPosAbsY.load(); }
void PlatformSettingParameter::setLoadPosAbsY(double value)
{
    if (m_loadPosAbsY.exchange(value) == value)
        return;
    emit loadPosAbsYChanged();
}

double PlatformSettingParameter::loadPosAbsX2() const { return m_loadPosAbsX2.load(); }
void PlatformSettingParameter::setLoadPosAbsX2(double value)
{
    if (m_loadPosAbsX2.exchange(value) == value)
        return;
    emit loadPosAbsX2Changed();
}

double PlatformSettingParameter::loadPosAbsY2() const { return m_loadPosAbsY2.load(); }
void PlatformSettingParameter::setLoadPosAbsY2(double value)
{
    if (m_loadPosAbsY2.exchange(value) == value)
        return;
    emit loadPosAbsY2Changed();
}

// A QString cannot be held in an atomic like the numbers, so reads and writes both go through
// m_deviceNameMutex.
QString PlatformSettingParameter::deviceName() const { return SettingAccess::copy(m_deviceNameMutex, m_deviceName); }
void PlatformSettingParameter::setDeviceName(const QString & value)
{
    // The signal waits for assign to return and report true. A slot may then call deviceName(),
    // which uses the same mutex.
    if (SettingAccess::assign(m_deviceNameMutex, m_deviceName, value))
        emit deviceNameChanged();
}

double PlatformSettingParameter::cutHeadExDistX() const { return m_cutHeadExDistX.load(); }
void PlatformSettingParameter::setCutHeadExDistX(double value)
{
    if (m_cutHeadExDistX.exchange(value) == value)
        return;
    emit cutHeadExDistXChanged();
}

double PlatformSettingParameter::cutHeadOffsetX() const { return m_cutHeadOffsetX.load(); }
void PlatformSettingParameter::setCutHeadOffsetX(double value)
{
    if (m_cutHeadOffsetX.exchange(value) == value)
        return;
    emit cutHeadOffsetXChanged();
}

double PlatformSettingParameter::cutHeadOffsetY() const { return m_cutHeadOffsetY.load(); }
void PlatformSettingParameter::setCutHeadOffsetY(double value)
{
    if (m_cutHeadOffsetY.exchange(value) == value)
        return;
    emit cutHeadOffsetYChanged();
}

int PlatformSettingParameter::platfromZeroIndex() const { return m_platfromZeroIndex.load(); }
void PlatformSettingParameter::setPlatfromZeroIndex(int value)
{
    if (m_platfromZeroIndex.exchange(value) == value)
        return;
    emit platfromZeroIndexChanged();
}

// The value 1 selects the first set of limits and positions. Any other number, including 0,
// selects the second set.
int PlatformSettingParameter::curPlatNo() const { return m_curPlatNo.load(); }
void PlatformSettingParameter::setCurPlatNo(int value)
{
    if (m_curPlatNo.exchange(value) == value)
        return;
    emit curPlatNoChanged();
}

bool PlatformSettingParameter::ctrlEnable() const { return m_ctrlEnable.load(); }
void PlatformSettingParameter::setCtrlEnable(bool value)
{
    if (m_ctrlEnable.exchange(value) == value)
        return;
    emit ctrlEnableChanged();
}

// A one-shot flag: saveSetup raises it and updateProcArange clears it after logging. It does not
// decide whether the limits are pushed.
bool PlatformSettingParameter::updateProceArange() const { return m_updateProceArange.load(); }
void PlatformSettingParameter::setUpdateProceArange(bool value)
{
    if (m_updateProceArange.exchange(value) == value)
        return;
    emit updateProceArangeChanged();
}

// Zero makes takePosition store the bare axis position. Any other value adds a camera offset.
int PlatformSettingParameter::getAbsPosType() const { return m_getAbsPosType.load(); }
void PlatformSettingParameter::setGetAbsPosType(int value)
{
    if (m_getAbsPosType.exchange(value) == value)
        return;
    emit getAbsPosTypeChanged();
}
// </generated>

void PlatformSettingParameter::saveSetup()
{
    // Runs before the save and the push, so the limits that reach KDeviceConfig below are the
    // manager's current ones.
    syncFromParaManager();
    if (!Preferences::instance()->saveDeviceParameters())
        KNotice::warning(tr("参数保存失败！"));
    else
        KNotice::information(tr("保存成功"), 1200);
    // Reached after a failed save as well, so the running configuration takes the new limits even
    // when they were not stored. Raising the flag first makes the next call log the change and
    // lower it again.
    setUpdateProceArange(true);
    updateProcArange();
}

// Converts the selected absolute limits to coordinates relative to the current zero and hands them
// to KDeviceConfig. With limits 100 and 500 and a zero at 20, left becomes 80 and right 480, so
// the width of 400 is kept.
void PlatformSettingParameter::updateProcArange()
{
    // Starting from zero means the limits go through unshifted if relZero leaves these untouched.
    double zx = 0.0, zy = 0.0;
    MotionControlLink::relZero(zx, zy);
    const bool first = curPlatNo() == 1;
    KDeviceConfig *config = KDeviceConfig::instance();
    // Left and right are shifted by the X zero, bottom and top by the Y zero. The four limits must
    // come from the same set, which is why the selection is read once above.
    config->setCutRangeLeft((first ? cutRangeLeft() : cutRangeLeft2()) - zx);
    config->setCutRangeRight((first ? cutRangeRight() : cutRangeRight2()) - zx);
    config->setCutRangeBottom((first ? cutRangeBottom() : cutRangeBottom2()) - zy);
    config->setCutRangeTop((first ? cutRangeTop() : cutRangeTop2()) - zy);
    // Sent after the four limits are written, so a listener does not meet a half-updated range.
    emit KNotifyChannel::instance()->notifyUpdate();
    // Only the log entry and the reset depend on the flag. A call without it still writes the
    // limits and notifies.
    if (updateProceArange()) {
        qInfo().noquote() << tr("修改加工范围");
        setUpdateProceArange(false);
    }
}

// Shared body of the position-taking methods: reads the axes once and passes the result to one
// pair of setters. The caller supplies both pairs as member pointers, and curPlatNo picks the one
// used.
void PlatformSettingParameter::takePosition(void (PlatformSettingParameter::*setX)(double),
                                            void (PlatformSettingParameter::*setY)(double),
                                            void (PlatformSettingParameter::*setX2)(double),
                                            void (PlatformSettingParameter::*setY2)(double))
{
    double x = 0.0, y = 0.0;
    // A silent card reports no position: the pair keeps its values.
    if (!MotionControlLink::positionAbs(&x, &y))
        return;
    // Rounding comes before the camera offset, which is added as it stands. A reading of 100.12345
    // becomes 100.123, and an offset of 5.5 then gives 105.623. An offset with more decimals
    // leaves them in the stored value until roundValues runs.
    x = parseDoubleC(formatC("%.3f", x).c_str());
    y = parseDoubleC(formatC("%.3f", y).c_str());
    const bool first = curPlatNo() == 1;
    if (getAbsPosType() != 0) {
        const CameraSettingParameter *camera = CameraSettingParameter::instance();
        // With axisCtrlMode 1 and multiCCDLocation off, the second platform also uses the first
        // camera offset. This affects the offset alone: the result still goes to the second pair
        // of setters.
        const bool sharedOffset = CHardwareConfig::instance()->axisCtrlMode() == 1 && !camera->multiCCDLocation();
        if (first || sharedOffset) {
            x += camera->OBSC_X();
            y += camera->OBSC_Y();
        } else {
            x += camera->OBSC_X2();
            y += camera->OBSC_Y2();
        }
    }
    (this->*(first ? setX : setX2))(x);
    (this->*(first ? setY : setY2))(y);
}

// Takes one corner of the cutting range from a single reading. The opposite corner needs its own
// call after the axes have moved, with curPlatNo and getAbsPosType unchanged so that both corners
// land in the same set with the same offset.
void PlatformSettingParameter::getProcessRangeLeftTop()
{
    takePosition(&PlatformSettingParameter::setCutRangeLeft, &PlatformSettingParameter::setCutRangeTop,
                 &PlatformSettingParameter::setCutRangeLeft2, &PlatformSettingParameter::setCutRangeTop2);
}

// Completes the range begun by the left-top corner. The new limits stay in this object, and
// KDeviceConfig receives them only through updateProcArange.
void PlatformSettingParameter::getProcessRangeRightBottom()
{
    takePosition(&PlatformSettingParameter::setCutRangeRight, &PlatformSettingParameter::setCutRangeBottom,
                 &PlatformSettingParameter::setCutRangeRight2, &PlatformSettingParameter::setCutRangeBottom2);
}

void PlatformSettingParameter::getLocPosAbs()
{
    takePosition(&PlatformSettingParameter::setLocPosAbsX, &PlatformSettingParameter::setLocPosAbsY,
                 &PlatformSettingParameter::setLocPosAbsX2, &PlatformSettingParameter::setLocPosAbsY2);
}

void PlatformSettingParameter::getLoadPosAbs()
{
    takePosition(&PlatformSettingParameter::setLoadPosAbsX, &PlatformSettingParameter::setLoadPosAbsY,
                 &PlatformSettingParameter::setLoadPosAbsX2, &PlatformSettingParameter::setLoadPosAbsY2);
}

void PlatformSettingParameter::getFetchPosAbs()
{
    takePosition(&PlatformSettingParameter::setFetchPosAbsX, &PlatformSettingParameter::setFetchPosAbsY,
                 &PlatformSettingParameter::setFetchPosAbsX2, &PlatformSettingParameter::setFetchPosAbsY2);
}

// Passes the target on as absolute coordinates. No relative zero, camera offset or rounding is
// applied, so a stored position can be given as it is, while a limit read back from KDeviceConfig
// would first need the zero added.
void PlatformSettingParameter::moveToAbs(double fXPos, double fYPos)
{
    MotionControlLink::moveToAbs(fXPos, fYPos);
}
