/*
 * Runs production on two platforms that share one cutter and one mark locator. The run thread puts
 * the blocks into cutting order, starts one worker per platform, passes a stop on to them and
 * restores lamps, buttons and settings once both have ended. Each worker repeats a small state
 * machine that loads, locates where there is a CCD axis, cuts and unloads. The cutter is granted
 * through a token under m_runLock, the locator through an atomic flag. Settings are copied from
 * the parameter manager into members that other threads can read, and startAutoProcess must come
 * before the run.
 */
#include "automation/DualPlatAutoProcess.h"

#include "common/CLocaleFormat.h"
#include "common/KNotice.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"
#include "motion/CMotionControlManager.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "editor/KActionDispatch.h"
#include "motion/HIMCCBase.h"
#include "process/CAutoRepeatThreadCallback.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cstdlib>

namespace {

// More cells than any grid can show: a hostile stored count builds no list.
constexpr qint64 kMaxCells = 1 << 16;

// A position as the store keeps it: three decimals.
double threeDecimals(double value)
{
    // Going through text gives the double nearest to the printed decimal: 12.34567 prints as
    // 12.346 and is read back as that.
    return parseDoubleC(formatC("%.3f", value).c_str());
}

} // namespace

DualPlatAutoProcess::DualPlatAutoProcess(QObject *parent)
    : QThread(parent)
{
    resetArrayList();
}

DualPlatAutoProcess *DualPlatAutoProcess::instance()
{
    // The first call builds the object and so fixes the thread it belongs to, which is where
    // queued signals reach its slots.
    static DualPlatAutoProcess process;
    return &process;
}

// Copies one way, from the manager to this object. A value set only here is overwritten by the
// next sync, which is why teach and resetProcessCount write to the manager as well.
void DualPlatAutoProcess::syncFromParaManager()
{
    // <generated sync>
    CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
    // The setters signal on their own when a value differs, so a changed value signals twice in
    // one sync, once here and once in the refresh below.
    setNumberX(manager->numberX());
    setNumberY(manager->numberY());
    setOffsetX(manager->offsetX());
    setOffsetY(manager->offsetY());
    setLocPosAbsX1(manager->locPosAbsX1());
    setLocPosAbsY1(manager->locPosAbsY1());
    setLocPosAbsX2(manager->locPosAbsX2());
    setLocPosAbsY2(manager->locPosAbsY2());
    setUnLoadPosAbsX1(manager->unLoadPosAbsX1());
    setUnLoadPosAbsY1(manager->unLoadPosAbsY1());
    setUnLoadPosAbsX2(manager->unLoadPosAbsX2());
    setUnLoadPosAbsY2(manager->unLoadPosAbsY2());
    setLoadPosAbsX1(manager->loadPosAbsX1());
    setLoadPosAbsY1(manager->loadPosAbsY1());
    setLoadPosAbsX2(manager->loadPosAbsX2());
    setLoadPosAbsY2(manager->loadPosAbsY2());
    setPlat1ProcessCount(manager->plat1ProcessCount());
    setPlat2ProcessCount(manager->plat2ProcessCount());
    setTestMode(manager->testMode());
    setUsePLC(manager->usePLC());
    setUseDoubleFiles(manager->useDoubleFiles());
    setUseArrayLocator(manager->useArrayLocator());
    setDoubleOpticalGrating(manager->doubleOpticalGrating());
    setPlatUnloadOpticalGratingUseless(manager->platUnloadOpticalGratingUseless());
    // </generated>
    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit numberXChanged();
    emit numberYChanged();
    emit offsetXChanged();
    emit offsetYChanged();
    emit locPosAbsX1Changed();
    emit locPosAbsY1Changed();
    emit locPosAbsX2Changed();
    emit locPosAbsY2Changed();
    emit unLoadPosAbsX1Changed();
    emit unLoadPosAbsY1Changed();
    emit unLoadPosAbsX2Changed();
    emit unLoadPosAbsY2Changed();
    emit loadPosAbsX1Changed();
    emit loadPosAbsY1Changed();
    emit loadPosAbsX2Changed();
    emit loadPosAbsY2Changed();
    emit plat1ProcessCountChanged();
    emit plat2ProcessCountChanged();
    emit testModeChanged();
    emit usePLCChanged();
    emit useDoubleFilesChanged();
    emit useArrayLocatorChanged();
    emit doubleOpticalGratingChanged();
    emit platUnloadOpticalGratingUselessChanged();
    // </generated>
}

QJsonObject DualPlatAutoProcess::toJson()
{
    // Rounding changes the live values, not just the JSON, so writing the object can also send
    // change signals.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("numberX"), numberX());
    object.insert(QStringLiteral("numberY"), numberY());
    object.insert(QStringLiteral("offsetX"), offsetX());
    object.insert(QStringLiteral("offsetY"), offsetY());
    object.insert(QStringLiteral("locPosAbsX1"), locPosAbsX1());
    object.insert(QStringLiteral("locPosAbsY1"), locPosAbsY1());
    object.insert(QStringLiteral("locPosAbsX2"), locPosAbsX2());
    object.insert(QStringLiteral("locPosAbsY2"), locPosAbsY2());
    object.insert(QStringLiteral("unLoadPosAbsX1"), unLoadPosAbsX1());
    object.insert(QStringLiteral("unLoadPosAbsY1"), unLoadPosAbsY1());
    object.insert(QStringLiteral("unLoadPosAbsX2"), unLoadPosAbsX2());
    object.insert(QStringLiteral("unLoadPosAbsY2"), unLoadPosAbsY2());
    object.insert(QStringLiteral("loadPosAbsX1"), loadPosAbsX1());
    object.insert(QStringLiteral("loadPosAbsY1"), loadPosAbsY1());
    object.insert(QStringLiteral("loadPosAbsX2"), loadPosAbsX2());
    object.insert(QStringLiteral("loadPosAbsY2"), loadPosAbsY2());
    object.insert(QStringLiteral("plat1ProcessCount"), plat1ProcessCount());
    object.insert(QStringLiteral("plat2ProcessCount"), plat2ProcessCount());
    object.insert(QStringLiteral("testMode"), testMode());
    object.insert(QStringLiteral("usePLC"), usePLC());
    object.insert(QStringLiteral("useDoubleFiles"), useDoubleFiles());
    object.insert(QStringLiteral("useArrayLocator"), useArrayLocator());
    object.insert(QStringLiteral("doubleOpticalGrating"), doubleOpticalGrating());
    object.insert(QStringLiteral("platUnloadOpticalGratingUseless"), platUnloadOpticalGratingUseless());
    // </generated>
    return object;
}

void DualPlatAutoProcess::roundValues()
{
    // <generated roundValues>
    setOffsetX(ParamAccess::roundedC(offsetX(), "%.3f"));
    setOffsetY(ParamAccess::roundedC(offsetY(), "%.3f"));
    setLocPosAbsX1(ParamAccess::roundedC(locPosAbsX1(), "%.3f"));
    setLocPosAbsY1(ParamAccess::roundedC(locPosAbsY1(), "%.3f"));
    setLocPosAbsX2(ParamAccess::roundedC(locPosAbsX2(), "%.3f"));
    setLocPosAbsY2(ParamAccess::roundedC(locPosAbsY2(), "%.3f"));
    setUnLoadPosAbsX1(ParamAccess::roundedC(unLoadPosAbsX1(), "%.3f"));
    setUnLoadPosAbsY1(ParamAccess::roundedC(unLoadPosAbsY1(), "%.3f"));
    setUnLoadPosAbsX2(ParamAccess::roundedC(unLoadPosAbsX2(), "%.3f"));
    setUnLoadPosAbsY2(ParamAccess::roundedC(unLoadPosAbsY2(), "%.3f"));
    setLoadPosAbsX1(ParamAccess::roundedC(loadPosAbsX1(), "%.3f"));
    setLoadPosAbsY1(ParamAccess::roundedC(loadPosAbsY1(), "%.3f"));
    setLoadPosAbsX2(ParamAccess::roundedC(loadPosAbsX2(), "%.3f"));
    setLoadPosAbsY2(ParamAccess::roundedC(loadPosAbsY2(), "%.3f"));
    // </generated>
}

void DualPlatAutoProcess::saveSetup()
{
    if (!storeGroup()) {
        KNotice::warning(tr("参数保存失败！"));
        return;
    }
    KNotice::information(tr("保存成功"), 1200);
}

bool DualPlatAutoProcess::storeGroup()
{
    // The sync comes first so that this object holds the manager's values when the group is saved.
    syncFromParaManager();
    return Preferences::instance()->saveDualPlatformParameters();
}

void DualPlatAutoProcess::resetProcessCount()
{
    setPlat1ProcessCount(0);
    setPlat2ProcessCount(0);
    setIsSave(false);
    // The sync below copies the manager back: it must hold the zeros too,
    // whether or not a dialog has written them there.
    CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
    manager->setPlat1ProcessCount(0);
    manager->setPlat2ProcessCount(0);
    if (!storeGroup())
        KNotice::warning(tr("参数保存失败！"));
}

// These four only fix the platform number; nIndex picks the row of kPositionKeys. For example
// getPosAbs2(1) stores unLoadPosAbsX2 and unLoadPosAbsY2.
void DualPlatAutoProcess::moveToPos1(int nIndex) { moveTo(1, nIndex); }
void DualPlatAutoProcess::moveToPos2(int nIndex) { moveTo(2, nIndex); }
void DualPlatAutoProcess::getPosAbs1(int nIndex) { teach(1, nIndex); }
void DualPlatAutoProcess::getPosAbs2(int nIndex) { teach(2, nIndex); }

namespace {

// The stored X and Y of each platform's load (0), unload (1) and locate (2) position.
const char *const kPositionKeys[2][3][2] = {
    {{"loadPosAbsX1", "loadPosAbsY1"}, {"unLoadPosAbsX1", "unLoadPosAbsY1"}, {"locPosAbsX1", "locPosAbsY1"}},
    {{"loadPosAbsX2", "loadPosAbsY2"}, {"unLoadPosAbsX2", "unLoadPosAbsY2"}, {"locPosAbsX2", "locPosAbsY2"}}};

// The card a position slot is taught from or moved to; null for an index
// that names no slot, or without a card.
HIMCCBase *slotCard(int nIndex)
{
    return nIndex >= 0 && nIndex <= 2 ? CMotionControlManager::instance()->card() : nullptr;
}

} // namespace

// Stores where the platform stands now as one of its positions. The platform must be 1 or 2,
// because it indexes the key table directly; nIndex is checked by slotCard, and a bad one changes
// nothing.
void DualPlatAutoProcess::teach(int platform, int nIndex)
{
    HIMCCBase *card = slotCard(nIndex);
    if (!card)
        return;
    double x = 0.0, y = 0.0, zeroX = 0.0, zeroY = 0.0;
    // An unread position plus the zero must never become a taught one.
    if (platform == 1) {
        if (!card->GetPos(&x, &y, nullptr, nullptr))
            return;
        card->GetZero(&zeroX, &zeroY);
    } else {
        if (!card->GetPos2(&x, &y, nullptr, nullptr))
            return;
        card->GetZero2(&zeroX, &zeroY);
    }
    // The manager takes the position too: the next save copies it back, and
    // a taught position must survive that.
    const char *const *keys = kPositionKeys[platform - 1][nIndex];
    // The card reports positions relative to its zero, so adding the zero makes them absolute: a
    // reading of 10 with the zero at 100 is stored as 110.
    const double values[2] = {threeDecimals(x + zeroX), threeDecimals(y + zeroY)};
    CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
    for (int axis = 0; axis < 2; ++axis) {
        // The keys must match declared properties letter for letter. Qt takes an unknown name as a
        // new dynamic property, and the taught value would never reach the member.
        setProperty(keys[axis], values[axis]);
        manager->setProperty(keys[axis], values[axis]);
    }
}

void DualPlatAutoProcess::moveTo(int platform, int nIndex)
{
    HIMCCBase *card = slotCard(nIndex);
    if (!card)
        return;
    const char *const *keys = kPositionKeys[platform - 1][nIndex];
    // A key that names no property would read as 0 here and send the platform to absolute zero, so
    // a renamed property must be renamed in the key table too.
    const double targetX = property(keys[0]).toDouble();
    const double targetY = property(keys[1]).toDouble();
    double zeroX = 0.0, zeroY = 0.0;
    // The card adds the relative zero back: the platform reaches the stored
    // absolute position.
    if (platform == 1) {
        card->GetZero(&zeroX, &zeroY);
        // The reverse of teach: a stored 110 with the zero at 100 is commanded as 10.
        card->MoveXY(targetX - zeroX, targetY - zeroY);
    } else {
        card->GetZero2(&zeroX, &zeroY);
        card->MoveXY2(targetX - zeroX, targetY - zeroY);
    }
}

// Sizes both block lists for the present grid and selects every block. An earlier selection is
// lost, and neither list's change signal is sent.
void DualPlatAutoProcess::resetArrayList()
{
    // A negative count is no grid, even when the product is positive.
    const qint64 columns = numberX(), rows = numberY();
    // Multiplied in 64 bits: 100000 by 100000 would overflow an int, but here it exceeds kMaxCells
    // and gives empty lists.
    const qint64 cells = columns > 0 && rows > 0 ? columns * rows : 0;
    const int n = cells <= kMaxCells ? int(cells) : 0;
    {
        // This lock is released before the second one is taken, so the two list mutexes are not
        // held together here.
        QMutexLocker lock(&m_arrayStateMutex);
        m_arrayState.clear();
        m_arrayState.reserve(n);
        for (int i = 0; i < n; ++i)
            m_arrayState.append(QStringLiteral("array"));
    }
    QMutexLocker lock(&m_cutArryBlockIndexMutex);
    m_cutArryBlockIndex.clear();
    m_cutArryBlockIndex.reserve(n);
    for (int i = 0; i < n; ++i)
        m_cutArryBlockIndex.append(true);
}

// Only raises the flag. cutArray sees it while waiting for a block, and run passes it on to both
// workers.
void DualPlatAutoProcess::onNotReadyFlyData()
{
    stopRequested = true;
}

// The unique connection lets this be called again without the slot running twice for one signal.
void DualPlatAutoProcess::connectSignals()
{
    // Automatic: a worker's emission arrives queued on this object's thread.
    connect(KCutter::instance(), &KCutter::notReadyFlyData, this, &DualPlatAutoProcess::onNotReadyFlyData,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
}

// An index or platform out of range answers {0, 0}, the same as a cleared entry, so the caller
// can't tell the two apart and has to check the range itself if it matters.
std::pair<double, double> DualPlatAutoProcess::blockZero(int platform, int index) const
{
    if (index < 0 || index >= kBlockZeroCount || (platform != 1 && platform != 2))
        return {0.0, 0.0};
    QMutexLocker lock(&m_runLock);
    return (platform == 1 ? m_plat1BlockZeros : m_plat2BlockZeros)[std::size_t(index)];
}

void DualPlatAutoProcess::setBlockZero(int platform, int index, double x, double y)
{
    // Rejected without notice, with the same limits as blockZero; the tables are indexed by the
    // platform and the visit number of the block.
    if (index < 0 || index >= kBlockZeroCount || (platform != 1 && platform != 2))
        return;
    QMutexLocker lock(&m_runLock);
    (platform == 1 ? m_plat1BlockZeros : m_plat2BlockZeros)[std::size_t(index)] = {x, y};
}

void DualPlatAutoProcess::clearBlockZeros()
{
    QMutexLocker lock(&m_runLock);
    m_plat1BlockZeros.fill({0.0, 0.0});
    m_plat2BlockZeros.fill({0.0, 0.0});
}

// <generated accessors>
double DualPlatAutoProcess::offsetX() const { return m_offsetX.load(); }
// exchange stores the new value and returns the old one in a single step, so two threads setting
// the same new value cause one signal. NaN never equals itself and signals each time. The other
// setters built on exchange in this block work the same way.
void DualPlatAutoProcess::setOffsetX(double value)
{
    if (m_offsetX.exchange(value) == value)
        return;
    emit offsetXChanged();
}

double DualPlatAutoProcess::offsetY() const { return m_offsetY.load(); }
void DualPlatAutoProcess::setOffsetY(double value)
{
    if (m_offsetY.exchange(value) == value)
        return;
    emit offsetYChanged();
}

int DualPlatAutoProcess::numberX() const { return m_numberX.load(); }
void DualPlatAutoProcess::setNumberX(int value)
{
    if (m_numberX.exchange(value) == value)
        return;
    emit numberXChanged();
}

int DualPlatAutoProcess::numberY() const { return m_numberY.load(); }
void DualPlatAutoProcess::setNumberY(int value)
{
    if (m_numberY.exchange(value) == value)
        return;
    emit numberYChanged();
}

double DualPlatAutoProcess::locPosAbsX1() const { return m_locPosAbsX1.load(); }
void DualPlatAutoProcess::setLocPosAbsX1(double value)
{
    if (m_locPosAbsX1.exchange(value) == value)
        return;
    emit locPosAbsX1Changed();
}

double DualPlatAutoProcess::locPosAbsY1() const { return m_locPosAbsY1.load(); }
void DualPlatAutoProcess::setLocPosAbsY1(double value)
{
    if (m_locPosAbsY1.exchange(value) == value)
        return;
    emit locPosAbsY1Changed();
}

double DualPlatAutoProcess::locPosAbsX2() const { return m_locPosAbsX2.load(); }
void DualPlatAutoProcess::setLocPosAbsX2(double value)
{
    if (m_locPosAbsX2.exchange(value) == value)
        return;
    emit locPosAbsX2Changed();
}

double DualPlatAutoProcess::locPosAbsY2() const { return m_locPosAbsY2.load(); }
void DualPlatAutoProcess::setLocPosAbsY2(double value)
{
    if (m_locPosAbsY2.exchange(value) == value)
        return;
    emit locPosAbsY2Changed();
}

double DualPlatAutoProcess::unLoadPosAbsX1() const { return m_unLoadPosAbsX1.load(); }
void DualPlatAutoProcess::setUnLoadPosAbsX1(double value)
{
    if (m_unLoadPosAbsX1.exchange(value) == value)
        return;
    emit unLoadPosAbsX1Changed();
}

double DualPlatAutoProcess::unLoadPosAbsY1() const { return m_unLoadPosAbsY1.load(); }
void DualPlatAutoProcess::setUnLoadPosAbsY1(double value)
{
    if (m_unLoadPosAbsY1.exchange(value) == value)
        return;
    emit unLoadPosAbsY1Changed();
}

double DualPlatAutoProcess::unLoadPosAbsX2() const { return m_unLoadPosAbsX2.load(); }
void DualPlatAutoProcess::setUnLoadPosAbsX2(double value)
{
    if (m_unLoadPosAbsX2.exchange(value) == value)
        return;
    emit unLoadPosAbsX2Changed();
}

double DualPlatAutoProcess::unLoadPosAbsY2() const { return m_unLoadPosAbsY2.load(); }
void DualPlatAutoProcess::setUnLoadPosAbsY2(double value)
{
    if (m_unLoadPosAbsY2.exchange(value) == value)
        return;
    emit unLoadPosAbsY2Changed();
}

double DualPlatAutoProcess::loadPosAbsX1() const { return m_loadPosAbsX1.load(); }
void DualPlatAutoProcess::setLoadPosAbsX1(double value)
{
    if (m_loadPosAbsX1.exchange(value) == value)
        return;
    emit loadPosAbsX1Changed();
}

double DualPlatAutoProcess::loadPosAbsY1() const { return m_loadPosAbsY1.load(); }
void DualPlatAutoProcess::setLoadPosAbsY1(double value)
{
    if (m_loadPosAbsY1.exchange(value) == value)
        return;
    emit loadPosAbsY1Changed();
}

double DualPlatAutoProcess::loadPosAbsX2() const { return m_loadPosAbsX2.load(); }
void DualPlatAutoProcess::setLoadPosAbsX2(double value)
{
    if (m_loadPosAbsX2.exchange(value) == value)
        return;
    emit loadPosAbsX2Changed();
}

double DualPlatAutoProcess::loadPosAbsY2() const { return m_loadPosAbsY2.load(); }
void DualPlatAutoProcess::setLoadPosAbsY2(double value)
{
    if (m_loadPosAbsY2.exchange(value) == value)
        return;
    emit loadPosAbsY2Changed();
}

int DualPlatAutoProcess::plat1ProcessCount() const { return m_plat1ProcessCount.load(); }
void DualPlatAutoProcess::setPlat1ProcessCount(int value)
{
    if (m_plat1ProcessCount.exchange(value) == value)
        return;
    emit plat1ProcessCountChanged();
}

int DualPlatAutoProcess::plat2ProcessCount() const { return m_plat2ProcessCount.load(); }
void DualPlatAutoProcess::setPlat2ProcessCount(int value)
{
    if (m_plat2ProcessCount.exchange(value) == value)
        return;
    emit plat2ProcessCountChanged();
}

bool DualPlatAutoProcess::testMode() const { return m_testMode.load(); }
void DualPlatAutoProcess::setTestMode(bool value)
{
    if (m_testMode.exchange(value) == value)
        return;
    emit testModeChanged();
}

bool DualPlatAutoProcess::usePLC() const { return m_usePLC.load(); }
void DualPlatAutoProcess::setUsePLC(bool value)
{
    if (m_usePLC.exchange(value) == value)
        return;
    emit usePLCChanged();
}

bool DualPlatAutoProcess::useDoubleFiles() const { return m_useDoubleFiles.load(); }
void DualPlatAutoProcess::setUseDoubleFiles(bool value)
{
    if (m_useDoubleFiles.exchange(value) == value)
        return;
    emit useDoubleFilesChanged();
}

bool DualPlatAutoProcess::doubleOpticalGrating() const { return m_doubleOpticalGrating.load(); }
void DualPlatAutoProcess::setDoubleOpticalGrating(bool value)
{
    if (m_doubleOpticalGrating.exchange(value) == value)
        return;
    emit doubleOpticalGratingChanged();
}

bool DualPlatAutoProcess::platUnloadOpticalGratingUseless() const { return m_platUnloadOpticalGratingUseless.load(); }
void DualPlatAutoProcess::setPlatUnloadOpticalGratingUseless(bool value)
{
    if (m_platUnloadOpticalGratingUseless.exchange(value) == value)
        return;
    emit platUnloadOpticalGratingUselessChanged();
}

bool DualPlatAutoProcess::arrayBlockSelectFinish() const { return m_arrayBlockSelectFinish.load(); }
void DualPlatAutoProcess::setArrayBlockSelectFinish(bool value)
{
    if (m_arrayBlockSelectFinish.exchange(value) == value)
        return;
    emit arrayBlockSelectFinishChanged();
}

int DualPlatAutoProcess::startBlockPlat1() const { return m_startBlockPlat1.load(); }
void DualPlatAutoProcess::setStartBlockPlat1(int value)
{
    if (m_startBlockPlat1.exchange(value) == value)
        return;
    emit startBlockPlat1Changed();
}

int DualPlatAutoProcess::startBlockPlat2() const { return m_startBlockPlat2.load(); }
void DualPlatAutoProcess::setStartBlockPlat2(int value)
{
    if (m_startBlockPlat2.exchange(value) == value)
        return;
    emit startBlockPlat2Changed();
}

// This flag is the cutter token: true means the cutter may be taken. Its setter stands outside the
// generated block because it has to take m_runLock.
bool DualPlatAutoProcess::resetCutBlockState() const { return m_resetCutBlockState.load(); }

bool DualPlatAutoProcess::useArrayLocator() const { return m_useArrayLocator.load(); }
void DualPlatAutoProcess::setUseArrayLocator(bool value)
{
    if (m_useArrayLocator.exchange(value) == value)
        return;
    emit useArrayLocatorChanged();
}

int DualPlatAutoProcess::currentIndex() const { return m_currentIndex.load(); }
void DualPlatAutoProcess::setCurrentIndex(int value)
{
    if (m_currentIndex.exchange(value) == value)
        return;
    emit currentIndexChanged();
}

bool DualPlatAutoProcess::isSave() const { return m_isSave.load(); }
void DualPlatAutoProcess::setIsSave(bool value)
{
    if (m_isSave.exchange(value) == value)
        return;
    emit isSaveChanged();
}

// The list getters return copies, so a changed list has to be handed back through its setter to
// take effect.
QStringList DualPlatAutoProcess::arrayState() const { return SettingAccess::copy(m_arrayStateMutex, m_arrayState); }
void DualPlatAutoProcess::setArrayState(const QStringList & value)
{
    if (SettingAccess::assign(m_arrayStateMutex, m_arrayState, value))
        emit arrayStateChanged();
}

QList<int> DualPlatAutoProcess::arryListIndex() const { return SettingAccess::copy(m_arryListIndexMutex, m_arryListIndex); }
void DualPlatAutoProcess::setArryListIndex(const QList<int> & value)
{
    if (SettingAccess::assign(m_arryListIndexMutex, m_arryListIndex, value))
        emit arryListIndexChanged();
}

QList<bool> DualPlatAutoProcess::cutArryBlockIndex() const { return SettingAccess::copy(m_cutArryBlockIndexMutex, m_cutArryBlockIndex); }
void DualPlatAutoProcess::setCutArryBlockIndex(const QList<bool> & value)
{
    if (SettingAccess::assign(m_cutArryBlockIndexMutex, m_cutArryBlockIndex, value))
        emit cutArryBlockIndexChanged();
}

bool DualPlatAutoProcess::enableBtnCtrl() const { return m_enableBtnCtrl.load(); }
void DualPlatAutoProcess::setEnableBtnCtrl(bool value)
{
    if (m_enableBtnCtrl.exchange(value) == value)
        return;
    emit enableBtnCtrlChanged();
}
// </generated>

// The writer shares the token's lock: no hand-back slips between a test and a take.
void DualPlatAutoProcess::setResetCutBlockState(bool value)
{
    bool changed = false;
    {
        QMutexLocker lock(&m_runLock);
        changed = m_resetCutBlockState.exchange(value) != value;
    }
    // The signal goes out after the lock is released, so directly connected slots don't run while
    // m_runLock is held.
    if (!changed)
        return;
    emit resetCutBlockStateChanged();
}

// The static initializer runs once, even with several threads calling, so later calls connect
// nothing more.
void DualPlatAutoProcess::connectSeams()
{
    static const bool connected = [] {
        CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
        // With the direct connection the sync runs in the thread that loaded the group and is
        // finished before the emit returns.
        QObject::connect(
            manager, &CDualPlatformParaManager::groupLoaded, manager, [] { instance()->syncFromParaManager(); },
            Qt::DirectConnection);
        Preferences::plugSection(QStringLiteral("DualPlatformParameter"), Preferences::sectionFlaggedBy<DualPlatAutoProcess>());
        return true;
    }();
    Q_UNUSED(connected);
}


// --- array blocks -----------------------------------------------------------

namespace {

// An offset counts as negative only below this; a rounding crumb keeps the grid's orientation.
constexpr double kNegativeOffset = -0.000001;

const QString kArray = QStringLiteral("array");
const QString kNotArray = QStringLiteral("notArray");
const QString kProcessArray = QStringLiteral("processArray");

QMutex hookLock;
std::function<bool()> blockRunHook;

// Process control's run of one block, or the test's stand-in.
bool startBlockRun()
{
    // The hook is copied and called outside the lock, so a long run blocks nobody and a hook may
    // itself call setBlockRunHook.
    std::function<bool()> hook;
    {
        QMutexLocker lock(&hookLock);
        hook = blockRunHook;
    }
    return hook ? hook() : CProcessAction::instance()->runProcess();
}

} // namespace

// An empty function brings back process control's own run. A block that has already started is not
// affected.
void DualPlatAutoProcess::setBlockRunHook(std::function<bool()> start)
{
    QMutexLocker lock(&hookLock);
    blockRunHook = std::move(start);
}

// Turns a visit number into a grid cell along a snake path, so that neighbouring visits are
// neighbouring cells. With three columns, visits 0 to 5 give columns 0, 1, 2, 2, 1, 0 in rows 0,
// 0, 0, 1, 1, 1. Zero columns give cell 0, 0 instead of a division by zero.
void DualPlatAutoProcess::visitBlock(int visit, int columns, int &column, int &row)
{
    row = columns > 0 ? visit / columns : 0;
    const int p = columns > 0 ? visit % columns : 0;
    column = row % 2 == 0 ? p : columns - 1 - p;
}

// Maps a visit number to its place in the shown list, or -1 outside the grid. With three columns,
// two rows and positive offsets, visit 0 is cell 0, 0 and shows in the last row at index 3, while
// visit 3 is column 2 of row 1 and shows at index 2.
int DualPlatAutoProcess::displayIndex(int visit, int columns, int rows, double offsetX, double offsetY)
{
    if (columns <= 0 || rows <= 0 || visit < 0 || qint64(visit) >= qint64(columns) * rows)
        return -1;
    int j = 0, r = 0;
    visitBlock(visit, columns, j, r);
    // A negative X offset makes the blocks run the other way, so the columns are mirrored. Rows
    // are mirrored for a positive Y offset instead, as row 0 is then shown last.
    const int shownColumn = offsetX < kNegativeOffset ? columns - 1 - j : j;
    const int shownRow = offsetY < kNegativeOffset ? r : rows - 1 - r;
    return shownRow * columns + shownColumn;
}

// Must keep the same limits as resetArrayList. If the two disagreed, prepareArrayOrder would find
// a wrong size on each run and throw the selection away.
int DualPlatAutoProcess::blockCount() const
{
    const qint64 columns = numberX(), rows = numberY();
    const qint64 cells = columns > 0 && rows > 0 ? columns * rows : 0;
    return cells <= kMaxCells ? int(cells) : 0;
}

// Rearranges arrayState from display order into visit order for the run. While it runs, index i
// means the i-th visit; arrayStateToDisplayOrder undoes this at the end. A second call without
// that step in between would shuffle the entries again.
void DualPlatAutoProcess::prepareArrayOrder()
{
    const int n = blockCount();
    // Lists left from another grid size can't be mapped, so the selection starts afresh with every
    // block chosen.
    if (arrayState().size() != n || cutArryBlockIndex().size() != n)
        resetArrayList();
    const int columns = numberX(), rows = numberY();
    const double ox = offsetX(), oy = offsetY();
    QList<int> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        order.append(displayIndex(i, columns, rows, ox, oy));
    {
        // Written straight into the member, so arryListIndexChanged is not sent.
        QMutexLocker lock(&m_arryListIndexMutex);
        m_arryListIndex = order;
    }
    const QStringList shown = arrayState();
    QStringList visited;
    visited.reserve(n);
    // In the three by two example the first visited entry is the shown entry 3. An index beyond
    // the list gives an empty string, which cutArray skips because it isn't "array".
    for (int i = 0; i < n; ++i)
        visited.append(shown.value(order[i]));
    setArrayState(visited);
}

// Has to follow prepareArrayOrder, since locateArrayBlocks reads this list by visit number. Only
// "notArray" deselects; a block marked "processArray" stays selected for locating.
void DualPlatAutoProcess::buildCutBlockIndex()
{
    const QStringList state = arrayState();
    QList<bool> selected;
    selected.reserve(state.size());
    for (const QString &entry : state)
        selected.append(entry != kNotArray);
    QMutexLocker lock(&m_cutArryBlockIndexMutex);
    m_cutArryBlockIndex = selected;
}

// Puts the entries back with the order saved by prepareArrayOrder: if order[0] is 3, the first
// visited entry returns to shown place 3.
void DualPlatAutoProcess::arrayStateToDisplayOrder()
{
    const QStringList visited = arrayState();
    const QList<int> order = arryListIndex();
    // An order of another grid would scatter the entries: only the one built for this list is undone.
    if (order.size() != visited.size())
        return;
    QStringList shown = visited;
    for (int i = 0; i < visited.size(); ++i) {
        if (order[i] >= 0 && order[i] < shown.size())
            shown[order[i]] = visited[i];
    }
    setArrayState(shown);
}

// Changes one entry in place without a signal. cutArray takes only entries that read "array", so a
// marked block is not cut a second time.
void DualPlatAutoProcess::markBlockCut(int visit)
{
    QMutexLocker lock(&m_arrayStateMutex);
    if (visit >= 0 && visit < m_arrayState.size())
        m_arrayState[visit] = kProcessArray;
}

// Cuts the blocks still marked "array" in visit order, moving the relative zero to each before its
// run. True means that each of them was cut and that there was at least one; cutPlatform raises
// the stored count on nothing less.
bool DualPlatAutoProcess::cutArray()
{
    if (stopRequested)
        return false;
    CMotionControlManager *motion = CMotionControlManager::instance();
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    CProcessAction *process = CProcessAction::instance();
    const bool ccdAxis = CHardwareConfig::instance()->haveCCDAxis();
    const int columns = numberX(), rows = numberY(), n = blockCount();
    // Zeros per block exist only when locateArrayBlocks has run, so this follows the test that
    // runCameraCycle makes before calling it.
    const bool perBlockZeros = ccdAxis && useArrayLocator() && n > 1;
    double baseX = 0.0, baseY = 0.0;
    // The zero at the start is the origin of the whole grid; block zeros are computed from it and
    // not from the previous block, so steps don't add up.
    motion->getRelZero(baseX, baseY);
    qInfo().noquote() << tr("开始阵列加工...");

    const QList<int> order = arryListIndex();
    const double ox = offsetX(), oy = offsetY();
    bool allCut = true;
    int cut = 0;
    // No located zero exists for blocks beyond the locator's tables: none is
    // cut at a guessed one, and the cutter is still handed on below.
    const bool unlocatable = perBlockZeros && locator->haveMark() && n > CMarkLocatorAction::kArrayPositions;
    if (unlocatable) {
        qWarning().noquote() << tr("阵列定位块数超过50，不能逐块定位");
        allCut = false;
    }
    for (int i = 0; i < n && !unlocatable; ++i) {
        // Read again for each block, so a change of selection during the pass still counts for
        // blocks not yet reached.
        if (arrayState().value(i) != kArray)
            continue;
        if (stopRequested) {
            allCut = false;
            break;
        }
        // Without a CCD axis, the mark data and the located flags of the previous block are
        // cleared before each run so that they don't carry over to the next block.
        if (!ccdAxis)
            locator->resetMarkRecognitionData();
        int j = 0, r = 0;
        visitBlock(i, columns, j, r);
        // With a base of 100 and an X offset of 20, column 2 gets its zero at 140.
        motion->setRelZeroByCoord(baseX + j * ox, baseY + r * oy);
        if (!ccdAxis) {
            locator->locatedPlatform1 = false;
            locator->locatedPlatform2 = false;
        } else if (perBlockZeros) {
            // The index is published even when there are no marks; the located zero is applied
            // only with marks, otherwise the grid zero set above stands.
            setCurrentIndex(i);
            if (locator->haveMark())
                applyLocatedBlock(i);
        }
        // Tested again because preparing the block takes time and a stop may have come since the
        // test at the top of the loop.
        if (stopRequested) {
            TMessageBox::warning(QString(), tr("阵列加工中止"));
            allCut = false;
            break;
        }
        const bool started = startBlockRun();
        while (process->repeatWorker->isRunning() && !stopRequested)
            KWait::sleep(kBlockPollMs);
        if (stopRequested) {
            allCut = false;
            break;
        }
        // A declined run cut nothing: the success flag is the previous run's.
        if (!started || !process->cutSucceeded()) {
            TMessageBox::warning(QString(), tr("阵列加工扫描切割失败！"));
            allCut = false;
            break;
        }
        // Receivers get the display index, not the visit number. It is recomputed when the saved
        // order has no entry for this visit.
        emit processFinish(order.value(i, displayIndex(i, columns, rows, ox, oy)));
        markBlockCut(i);
        ++cut;
        KCutter::delayMs(kBlockSettleMs);
    }
    // With a CCD axis the last block's zero is left in place here, and runCameraCycle puts the
    // platform's first zero back after the cut.
    if (!ccdAxis)
        motion->setRelZeroByCoord(baseX, baseY);
    platformCutting = false;
    if (stopRequested)
        return false;
    KCutter::delayMs(kArrayEndMs);
    // The cutter token is not given back in this method, and the blocks just cut still read
    // "processArray". Another cut needs setResetCutBlockState(true) and entries set to "array"
    // again.
    emit resetCutBlockContent();
    qInfo().noquote() << tr("阵列加工结束！");
    // With no block selected nothing fails and allCut stays true, so the count is what keeps an
    // empty pass from being reported as a finished one.
    return allCut && cut > 0;
}

// Gives the card the zero that locateArrayBlocks saved for this visit and solves the saved marks
// for it. The cutter must already be switched to the platform being cut, because the platform
// number is taken from there.
void DualPlatAutoProcess::applyLocatedBlock(int visit)
{
    if (visit < 0 || visit >= CMarkLocatorAction::kArrayPositions)
        return;
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    // Any number other than 1 is treated as platform 2, which keeps the table indexes below at 0
    // or 1.
    const int platform = KCutter::instance()->getCurPlatNo() == 1 ? 1 : 2;
    const std::pair<double, double> zero = blockZero(platform, visit);
    if (card) {
        if (platform == 1)
            card->SetZero(zero.first, zero.second);
        else
            card->SetZero2(zero.first, zero.second);
    }
    // The block's saved modules are solved again for its zero; the cutter maps through them.
    QList<MarkModule> &saved = locator->blockModules[std::size_t(platform - 1)][std::size_t(visit)];
    // The modules are solved in a copy, and the saved list is replaced only once the loop is
    // through.
    QList<MarkModule> modules = saved;
    for (MarkModule &module : modules)
        locator->calcModuleTransform(module, module.transforms[std::size_t(platform - 1)]);
    saved = modules;
}

// Locates each selected block of platform n before cutting: sets the block's grid zero, runs the
// locator, then saves the zero the card holds afterwards together with the found modules. x0 and
// y0 are the platform's first zero. The call blocks until the last block is done or stop is set; a
// null stop means it can't be interrupted.
void DualPlatAutoProcess::locateArrayBlocks(int n, double x0, double y0, const std::atomic<bool> *stop)
{
    if (n != 1 && n != 2)
        return;
    std::atomic<bool> &locateOk = n == 1 ? plat1LocateOk : plat2LocateOk;
    const int columns = numberX(), count = blockCount();
    if (count > CMarkLocatorAction::kArrayPositions) {
        // A false result makes runCameraCycle send the platform to unload instead of cutting it.
        locateOk = false;
        qWarning().noquote() << tr("阵列定位块数超过50，不能逐块定位");
        return;
    }
    // Set once before the loop and not set to true again inside it, so a failure stored for one
    // block by another thread isn't wiped out by the next block.
    locateOk = true;
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card) {
        locateOk = false;
        return;
    }
    const auto stopped = [stop] { return stop && *stop; };
    const QList<bool> selected = cutArryBlockIndex();
    const double ox = offsetX(), oy = offsetY();
    for (int t = 0; t < count; ++t) {
        // A block missing from the list counts as not selected.
        if (!selected.value(t, false))
            continue;
        int j = 0, r = 0;
        visitBlock(t, columns, j, r);
        qInfo().noquote() << (n == 1 ? tr("平台1阵列块%1开始定位") : tr("平台2阵列块%1开始定位")).arg(t + 1);
        const double zx = x0 + j * ox, zy = y0 + r * oy;
        if (n == 1)
            card->SetZero(zx, zy);
        else
            card->SetZero2(zx, zy);
        (n == 1 ? locator->locatedPlatform1 : locator->locatedPlatform2) = false;
        qInfo().noquote() << (n == 1 ? tr("平台1新零点：X=%1,Y=%2") : tr("平台2新零点：X=%1,Y=%2"))
                                   .arg(zx, 0, 'f', 3)
                                   .arg(zy, 0, 'f', 3);
        locating = true;
        KCutter::instance()->switchMarkLocPlatform(n);
        markLocPlatform = n;
        locator->autoRepeatThread.startLocating();
        KWait::sleep(kLocateFirstWaitMs);
        while (locator->autoRepeatThread.isRunning() && !stopped())
            KWait::sleep(kLocatePollMs);
        if (stopped()) {
            // The zero set back below must not race the locator's own correction of it.
            locator->autoRepeatThread.stopRequested = true;
            locator->autoRepeatThread.wait();
        }
        // Starting from the zero just set means that a read which leaves these untouched saves the
        // grid zero, not 0, 0.
        double lx = zx, ly = zy;
        if (n == 1)
            card->GetZero(&lx, &ly);
        else
            card->GetZero2(&lx, &ly);
        setBlockZero(n, t, lx, ly);
        locator->blockModules[std::size_t(n - 1)][std::size_t(t)] = locator->modules;
        if (stopped())
            break;
    }
    // Also reached after a stop. The first zero goes back because cutArray takes the current zero
    // as the origin of its grid.
    if (n == 1)
        card->SetZero(x0, y0);
    else
        card->SetZero2(x0, y0);
}


// --- the production cycle ---------------------------------------------------

namespace {

QMutex workerHookLock;
std::function<bool(int)> workerStartHook;

bool workerMayStart(int n)
{
    std::function<bool(int)> hook;
    {
        QMutexLocker lock(&workerHookLock);
        hook = workerStartHook;
    }
    // Without a hook every worker may start.
    return !hook || hook(n);
}

// The constants of the two platforms.
struct Platform
{
    // axis is the number given to MoveAxis, while inPlace is the different number that isPlacePos
    // and waitAxisInPlace expect. The inputs are function numbers that inputOn turns into ports.
    int axis;
    int inPlace;
    int startInput;
    int loadDoneInput;
    int unloadDoneInput;
    int loadOutput;
    int unloadOutput;
    int suctionOutput;
    // Pause between two passes of runSimpleCycle, different for the two platforms.
    int passMs;
};

// The values follow the field order of the struct, so a new field must be added at the same place
// in both rows. Platform 2, for example, moves axis 6 but is asked for in place as 4.
const Platform kPlatforms[2] = {
    {2, 2, 13, 23, 25, 13, 15, 17, 29},
    {6, 4, 14, 24, 26, 14, 16, 18, 53},
};

// Anything but 2 gives platform 1, so the index stays inside the table.
const Platform &platformOf(int n) { return kPlatforms[n == 2 ? 1 : 0]; }

constexpr int kRedLamp = 0;
constexpr int kYellowLamp = 1;
constexpr int kGreenLamp = 2;
constexpr int kCutFinished = 19;

// A null pointer means the caller has no stop flag to watch.
bool stopped(const std::atomic<bool> *stop) { return stop && stop->load(); }

// An input function is on only when it is wired and the card reports it valid and set.
bool inputOn(int function)
{
    const int port = CHardwareConfig::instance()->gpioInput().value(function, -1);
    if (port < 0)
        return false;
    bool status = false, valid = false;
    CMotionControlManager::instance()->getGpioInCustom(port, status, valid);
    return status && valid;
}

// The card's reply to an in-place query read as an integer; false when it does not answer.
bool replyIsOne(HIMCCBase *card, const char *command)
{
    if (!card)
        return false;
    // Zeroed first and closed with a zero byte after the read, so strtol can't run past the end of
    // the buffer.
    char reply[50] = {};
    if (!card->GetResponse(reply, int(sizeof reply), QString::fromLatin1(command)))
        return false;
    reply[sizeof reply - 1] = '\0';
    // Text after the number is ignored: "1" followed by a line end is accepted, while a reply that
    // doesn't begin with a number gives 0 and counts as not in place.
    return std::strtol(reply, nullptr, 10) == 1;
}

// QUndoStack and the like belong to the GUI thread; not waited for.
void onThreadOf(QObject *object, const std::function<void()> &call)
{
    // On the object's own thread the call is finished before this returns. From another thread it
    // is queued and runs later in that thread's event loop, so it must not capture references to
    // locals.
    QMetaObject::invokeMethod(object, call,
                              object->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                           : Qt::QueuedConnection);
}

// Callers pass both texts already translated, because the translation tools collect only literals
// written inside tr().
QString platformText(int n, const QString &one, const QString &two)
{
    return n == 2 ? two : one;
}

void setButtons(bool start, bool stop, bool pause, bool resume)
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(pause);
    process->setContinueBtn(resume);
    process->setStartBtn(start);
    process->setStopBtn(stop);
}

} // namespace

void DualPlatAutoProcess::setWorkerStartHook(std::function<bool(int)> allow)
{
    QMutexLocker lock(&workerHookLock);
    workerStartHook = std::move(allow);
}

// Clears what the last run left behind and starts the thread; a call while it is running is
// ignored. The flags, pauses and buttons are set before start(), so the new run does not begin
// with an old pause.
void DualPlatAutoProcess::startAutoProcess()
{
    if (isRunning())
        return;
    // The run's end and each block's run reset the editor's dispatch on its
    // own thread: it must be this one, never a production thread.
    KActionDispatch::instance();
    stopRequested = false;
    platformCutting = false;
    locating = false;
    KCutter::instance()->setPause(false);
    CMarkLocatorAction::instance()->setPause(false);
    setButtons(false, true, true, false);
    {
        QMutexLocker lock(&m_buttonLock);
        // From here until finishRun, a stop leaves the Start button off.
        m_runEnded = false;
    }
    start();
}

// Asks everything to stop and returns without waiting for any thread; release does the waiting.
// The run's own flag and process control's go up before the cutter's pause is lifted, so a cut
// that wakes up finds the stop already asked for.
void DualPlatAutoProcess::stopAutoProcess()
{
    stopRequested = true;
    CProcessAction *process = CProcessAction::instance();
    process->setProcessStopRequested(true);
    KCutter *cutter = KCutter::instance();
    cutter->setPause(false);
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    locator->setPause(false);
    // The locator and its repeat thread each have a flag of their own, and both are needed besides
    // the run's.
    locator->stopRequested = true;
    locator->autoRepeatThread.stopRequested = true;
    cutter->stop();
    // Start comes back only after finishRun has marked the end. If the stop is first, finishRun
    // enables Start later; if finishRun was first, this call leaves it enabled. The lock keeps the
    // flag and the buttons in step.
    QMutexLocker lock(&m_buttonLock);
    setButtons(m_runEnded, false, false, false);
}

// Pauses only the cutter and the locator. The two platform cycles keep polling, so a platform can
// still be loaded or unloaded during a pause.
void DualPlatAutoProcess::pauseAutoProcess()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(false);
    process->setContinueBtn(true);
    KCutter::instance()->setPause(true);
    CMarkLocatorAction::instance()->setPause(true);
}

void DualPlatAutoProcess::resumeAutoProcess()
{
    CProcessAction *process = CProcessAction::instance();
    process->setPauseBtn(true);
    process->setContinueBtn(false);
    KCutter::instance()->setPause(false);
    CMarkLocatorAction::instance()->setPause(false);
}

void DualPlatAutoProcess::release()
{
    if (isRunning() || plat1Worker.isRunning() || plat2Worker.isRunning())
        stopAutoProcess();
    // The run thread comes first because it waits for both workers itself before it ends, so the
    // later waits are normally short.
    const QList<QPair<QThread *, QString>> threads = {
        {this, QStringLiteral("DualPlatAutoProcess")},
        {&plat1Worker, QStringLiteral("CPlat1ProcessCallback")},
        {&plat2Worker, QStringLiteral("CPlat2ProcessCallback")},
    };
    for (const auto &thread : threads) {
        if (!KThreadStop::waitHandlingEvents(thread.first, kReleaseDeadlineMs))
            KThreadStop::join(thread.first, thread.second, 0);
    }
}

// The body of the run thread: prepares the order and the machine, waits for a platform to be in
// place, starts the workers one after the other and watches them. finishRun is reached on every
// path, also after a failed start or a stop.
void DualPlatAutoProcess::run()
{
    stopRequested = false;
    locating = false;
    m_lastCutPlatform = 0;
    // The order matters: this puts arrayState into visit order, and buildCutBlockIndex then reads
    // it that way.
    prepareArrayOrder();
    buildCutBlockIndex();
    // The token must be available before the workers start, otherwise neither platform could ever
    // take the cutter.
    setResetCutBlockState(true);
    CProcessAction::instance()->setRunControlsEnabled(false);
    CGlobalParameter *global = CGlobalParameter::instance();
    // Kept in a local and switched off for the run; finishRun gets the value and sets it back.
    const bool pullout = global->autoPullout();
    global->setAutoPullout(false);
    CMotionControlManager *motion = CMotionControlManager::instance();
    motion->applyMotorPara(2);
    if (!usePLC()) {
        moveY(1, unLoadPosAbsY1());
        moveY(2, unLoadPosAbsY2());
    }
    // One platform in place is enough to go on. Without a card both answers are false and only a
    // stop ends this wait.
    for (;;) {
        HIMCCBase *card = motion->card();
        const bool first = replyIsOne(card, "M205");
        const bool second = replyIsOne(card, "M405");
        if (first || second || stopRequested)
            break;
        KWait::sleep(kPollMs);
    }
    plat1Loaded = false;
    plat2Loaded = false;
    plat1UnloadPending = false;
    plat2UnloadPending = false;
    // In test mode both platforms count as loaded, and loadPlatform doesn't look at its inputs.
    if (testMode()) {
        plat1Loaded = true;
        plat2Loaded = true;
    }

    // A worker that did not start ends the production as a stopped one: no
    // finish is reported for a run that cut nothing, and the other worker is
    // waited for before the controls are released.
    bool supervise = true;
    plat1Worker.stopFlag = false;
    bool started = workerMayStart(1);
    if (started)
        plat1Worker.start();
    KWait::sleep(kWorkerStartMs);
    // A worker that has already finished within the wait did start, so isFinished counts as well
    // as isRunning.
    if (!started || !(plat1Worker.isRunning() || plat1Worker.isFinished())) {
        qInfo().noquote() << tr("平台1线程启动失败");
        plat1Worker.stopFlag = true;
        stopRequested = true;
        // Skips the second worker altogether; the loop below then ends as soon as it finds neither
        // one running.
        supervise = false;
    }
    if (supervise) {
        plat2Worker.stopFlag = false;
        started = workerMayStart(2);
        if (started)
            plat2Worker.start();
        KWait::sleep(kWorkerStartMs);
        if (!started || !(plat2Worker.isRunning() || plat2Worker.isFinished())) {
            qInfo().noquote() << tr("平台2线程启动失败");
            plat1Worker.stopFlag = true;
            plat2Worker.stopFlag = true;
            stopRequested = true;
        }
    }
    // The workers don't have their stop flags raised by stopRequested directly, only by this loop,
    // so they can learn of a stop up to kSuperviseMs late. The loop ends when both have ended, not
    // when the first one has.
    for (;;) {
        if (stopRequested) {
            plat1Worker.stopFlag = true;
            plat2Worker.stopFlag = true;
        }
        if (!plat1Worker.isRunning() && !plat2Worker.isRunning())
            break;
        KWait::sleep(kSuperviseMs);
    }
    finishRun(pullout);
}

// Undoes what run changed and needs both workers to have ended. pullout is the setting saved
// before the run.
void DualPlatAutoProcess::finishRun(bool pullout)
{
    CProcessAction::switchOutput(kRedLamp, false);
    CProcessAction::switchOutput(kGreenLamp, false);
    CProcessAction::switchOutput(kYellowLamp, true);
    CProcessAction::switchOutput(platformOf(1).suctionOutput, false);
    CProcessAction::switchOutput(platformOf(2).suctionOutput, false);
    KActionDispatch *dispatch = KActionDispatch::instance();
    onThreadOf(dispatch, [dispatch] { dispatch->reset(); });
    CProcessAction *process = CProcessAction::instance();
    emit process->stopTotalTime();
    {
        QMutexLocker lock(&m_buttonLock);
        // Flag and buttons change under one lock, so a stop at the same moment can't switch Start
        // off again after this.
        m_runEnded = true;
        setButtons(true, false, false, false);
    }
    // Parameter editing back as the login allowed it before the run.
    process->setRunControlsEnabled(true);
    CGlobalParameter::instance()->setAutoPullout(pullout);
    if (!stopRequested) {
        emit process->processFinished();
        CProcessAction::switchOutput(kCutFinished, true);
    }
    // Done at the very end, when no worker uses visit numbers any more.
    arrayStateToDisplayOrder();
}

// Both cycles write their present step into state. takeCutterToken looks for step 1 in the
// workers' cycleState, so 1 must mean waiting for the cutter in either cycle.
void DualPlatAutoProcess::runPlatform(int n, std::atomic<int> &state, const std::atomic<bool> &stop)
{
    if (CHardwareConfig::instance()->haveCCDAxis())
        runCameraCycle(n, state, stop);
    else
        runSimpleCycle(n, state, stop);
}

// Starts a move of the platform's Y axis to an absolute position and returns at once;
// waitAxisInPlace does the waiting. X is left where it is.
void DualPlatAutoProcess::moveY(int n, double position)
{
    // Nothing moves once a stop is asked for: the cutter's stop has halted
    // the axes, and a worker makes one more pass before it sees its flag.
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card || stopRequested)
        return;
    double x = 0.0, y = 0.0;
    if (n == 2)
        card->GetZero2(&x, &y);
    else
        card->GetZero(&x, &y);
    // The card counts from its zero: an absolute 300 with the zero at 120 is commanded as 180.
    card->MoveAxis(platformOf(n).axis, position - y);
}

// n is the in-place number of the platform table, 2 or 4, and not the platform number. False means
// either a stop or a timeout; only the timeout logs and shows a message.
bool DualPlatAutoProcess::waitAxisInPlace(int n, const std::atomic<bool> *stop)
{
    QElapsedTimer since;
    since.start();
    CMotionControlManager *motion = CMotionControlManager::instance();
    for (;;) {
        // Tested before the stop, so an axis that has already arrived is reported as in place even
        // when a stop is set.
        if (motion->isPlacePos(n))
            return true;
        if (stopped(stop))
            return false;
        if (since.elapsed() > KWait::scaled(kInPlaceTimeoutMs)) {
            const QString text = n == 2   ? tr("Y轴同步到位超时报警，即将退出加工")
                                 : n == 4 ? tr("Y2轴同步到位超时报警，即将退出加工")
                                          : tr("%1轴同步到位超时报警，即将退出加工").arg(n);
            qInfo().noquote() << text;
            TMessageBox::warning(QString(), text);
            return false;
        }
        KWait::sleep(kPollMs);
    }
}

// One try at loading, called again on each pass of the cycle until it answers true. A missing
// input returns at once, so the cycle stays free to see its stop.
bool DualPlatAutoProcess::loadPlatform(int n, const std::atomic<bool> *stop)
{
    const Platform &p = platformOf(n);
    if (!testMode()) {
        // With a PLC the platform waits for its load-done input and then drops the load request;
        // without one, the start input alone releases it. Test mode needs neither.
        if (usePLC()) {
            if (!inputOn(p.loadDoneInput))
                return false;
            qInfo().noquote() << platformText(n, tr("平台1上料完成"), tr("平台2上料完成"));
            CProcessAction::switchOutput(p.loadOutput, false);
        } else if (!inputOn(p.startInput)) {
            return false;
        }
    }
    // With marks in use the platform must stand at the locate position before it counts as loaded,
    // because locating starts right after.
    if (CMarkLocatorAction::instance()->haveMark()) {
        moveY(n, n == 2 ? locPosAbsY2() : locPosAbsY1());
        if (!waitAxisInPlace(p.inPlace, stop))
            return false;
        qInfo().noquote() << platformText(n, tr("平台1到定位点位置"), tr("平台2到定位点位置"));
    }
    (n == 2 ? plat2Loaded : plat1Loaded) = true;
    // Reached only when the steps above have succeeded; a false return leaves the suction as it
    // was.
    CProcessAction::switchOutput(p.suctionOutput, true);
    return true;
}

// Cuts the loaded platform and marks it for unloading. The caller must hold the token from
// takeCutterToken, since both platforms use the same cutter.
void DualPlatAutoProcess::cutPlatform(int n)
{
    platformCutting = true;
    // Switched first, because cutArray and applyLocatedBlock work on the platform that the cutter
    // currently has.
    KCutter::instance()->switchPlatform(n, true);
    qInfo().noquote() << platformText(n, tr("平台1开始切割"), tr("平台2开始切割"));
    // Only a whole cut counts: the counters are the stored production figures.
    const bool completed = cutArray();
    if (completed) {
        if (n == 2)
            setPlat2ProcessCount(plat2ProcessCount() + 1);
        else
            setPlat1ProcessCount(plat1ProcessCount() + 1);
    }
    platformCutting = false;
    // In test mode the platform stays loaded for the next cycle. Unloading becomes pending after a
    // failed or stopped cut as well, not only after a complete one.
    if (!testMode())
        (n == 2 ? plat2Loaded : plat1Loaded) = false;
    (n == 2 ? plat2UnloadPending : plat1UnloadPending) = true;
    // A pass that was stopped or failed is never reported as done.
    if (completed)
        qInfo().noquote() << platformText(n, tr("平台1切割完成"), tr("平台2切割完成"));
    else if (stopRequested)
        qInfo().noquote() << platformText(n, tr("平台1切割已停止"), tr("平台2切割已停止"));
    else
        qInfo().noquote() << platformText(n, tr("平台1切割失败"), tr("平台2切割失败"));
}

// One try at unloading. With a PLC it asks for unloading, waits over several calls for the answer,
// then goes to the load position and asks for new material.
bool DualPlatAutoProcess::unloadPlatform(int n, const std::atomic<bool> *stop)
{
    const Platform &p = platformOf(n);
    moveY(n, n == 2 ? unLoadPosAbsY2() : unLoadPosAbsY1());
    if (!waitAxisInPlace(p.inPlace, stop))
        return false;
    qInfo().noquote() << platformText(n, tr("平台1到下料位置"), tr("平台2到下料位置"));
    CProcessAction::switchOutput(p.suctionOutput, false);
    // Without a PLC there is no answer to wait for: the work is done once the suction is off, and
    // the platform stays at the unload position.
    if (!usePLC()) {
        qInfo().noquote() << platformText(n, tr("平台1下料完成"), tr("平台2下料完成"));
        return true;
    }
    CProcessAction::switchOutput(p.unloadOutput, true);
    // Not waited for here. The pending flag stays set, and the next pass repeats the move and the
    // outputs before it looks at the input again.
    if (!inputOn(p.unloadDoneInput))
        return false;
    CProcessAction::switchOutput(p.unloadOutput, false);
    qInfo().noquote() << platformText(n, tr("平台1下料完成"), tr("平台2下料完成"));
    moveY(n, n == 2 ? loadPosAbsY2() : loadPosAbsY1());
    if (!waitAxisInPlace(p.inPlace, stop))
        return false;
    qInfo().noquote() << platformText(n, tr("平台1到上料位置"), tr("平台2到上料位置"));
    // Stays on until loadPlatform sees the load-done input and switches it off.
    CProcessAction::switchOutput(p.loadOutput, true);
    return true;
}

// Clears the pending flag only after a complete unloading. The flag must be set before a cycle
// enters step 2; without it this answers false on each pass and the cycle would stay there until
// the stop.
bool DualPlatAutoProcess::unloadStep(int n, const std::atomic<bool> &stop)
{
    std::atomic<bool> &pending = n == 2 ? plat2UnloadPending : plat1UnloadPending;
    if (!pending || !unloadPlatform(n, &stop))
        return false;
    pending = false;
    return true;
}

bool DualPlatAutoProcess::takeCutterToken(int n)
{
    bool taken = false;
    {
        // The tests and the taking happen under one lock, so the two workers can't both get the
        // token. If platform 1 cut last and platform 2 waits in step 1, platform 1 is refused; if
        // platform 2 is still loading, platform 1 may cut again. At the start of a run no platform
        // has cut yet and neither is held back.
        QMutexLocker lock(&m_runLock);
        // The platform that cut last lets a waiting other one go first: the
        // faster poll of one worker must not keep the other's loaded
        // material waiting.
        const bool otherReady = (n == 1 ? plat2Worker.cycleState : plat1Worker.cycleState) == 1
                                && (n == 1 ? plat2Worker.isRunning() : plat1Worker.isRunning());
        // After a stop no cut starts: the workers see their flags only at the
        // run's next supervision, and a token handed back meanwhile would
        // switch the cutter and log a cut that never runs.
        if (!stopRequested && !platformCutting && m_resetCutBlockState.load()
            && !(m_lastCutPlatform == n && otherReady)) {
            // Cleared directly because setResetCutBlockState takes the same lock; the signal
            // follows after the lock is released.
            m_resetCutBlockState = false;
            m_lastCutPlatform = n;
            taken = true;
        }
    }
    if (taken)
        emit resetCutBlockStateChanged();
    return taken;
}

bool DualPlatAutoProcess::claimCamera()
{
    QMutexLocker lock(&m_runLock);
    // A locating run started after a stop would clear the locator's stop flags.
    if (stopRequested)
        return false;
    // Changes the flag only if it is still false, so just one worker wins. runCameraCycle frees it
    // again in step 8.
    bool expected = false;
    return locating.compare_exchange_strong(expected, true);
}

// The cycle without a CCD axis: 0 loads, 1 waits for the cutter and cuts, 2 unloads and returns to
// 0. A step that isn't ready leaves the state alone and is tried again on the next pass, so the
// stop flag is tested between tries.
void DualPlatAutoProcess::runSimpleCycle(int n, std::atomic<int> &state, const std::atomic<bool> &stop)
{
    const Platform &p = platformOf(n);
    std::atomic<bool> &loaded = n == 2 ? plat2Loaded : plat1Loaded;
    qInfo().noquote() << platformText(n, tr("平台1进入自动化循环"), tr("平台2进入自动化循环"));
    state = 0;
    if (testMode())
        loaded = true;
    while (!stop) {
        switch (state.load()) {
        case 0:
            if (loadPlatform(n, &stop))
                state = 1;
            break;
        // The token is asked for only when the platform is loaded, because taking it keeps the
        // other platform from cutting.
        case 1:
            if (loaded && takeCutterToken(n)) {
                KWait::sleep(kPollMs);
                cutPlatform(n);
                state = 2;
            }
            break;
        case 2:
            if (unloadStep(n, stop))
                state = 0;
            break;
        default:
            break;
        }
        KWait::sleep(p.passMs);
    }
}

// The cycle with a CCD axis: 0 loads, 3 claims the locator and starts it, 8 waits for its result,
// 1 cuts and 2 unloads. Without marks step 3 goes straight to 1. A failed locating goes from 8 to
// 2 without a cut, and 7 halts the platform until the stop.
void DualPlatAutoProcess::runCameraCycle(int n, std::atomic<int> &state, const std::atomic<bool> &stop)
{
    std::atomic<bool> &loaded = n == 2 ? plat2Loaded : plat1Loaded;
    std::atomic<bool> &unloadPending = n == 2 ? plat2UnloadPending : plat1UnloadPending;
    std::atomic<bool> &locateOk = n == 2 ? plat2LocateOk : plat1LocateOk;
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    qInfo().noquote() << platformText(n, tr("平台1进入自动化循环"), tr("平台2进入自动化循环"));
    state = 0;
    if (testMode())
        loaded = true;
    // The platform's first zero, read once before the loop. Locating and cutting both move the
    // zero, so this is what later passes are measured from.
    double x0 = 0.0, y0 = 0.0;
    if (card) {
        if (n == 2)
            card->GetZero2(&x0, &y0);
        else
            card->GetZero(&x0, &y0);
    }
    qInfo().noquote() << (n == 2 ? tr("平台2原零点：X=%1,Y=%2") : tr("平台1原零点：X=%1,Y=%2"))
                               .arg(x0, 0, 'f', 3)
                               .arg(y0, 0, 'f', 3);
    for (;;) {
        KWait::sleep(kPollMs);
        if (stop)
            break;
        switch (state.load()) {
        case 0:
            if (loadPlatform(n, &stop))
                state = 3;
            break;
        case 3:
            // A quick look that avoids needless claims; claimCamera makes the binding test.
            if (!loaded || locating)
                break;
            if (!locator->haveMark()) {
                state = 1;
                break;
            }
            if (!claimCamera())
                break;
            // Locating an array does all its blocks before it returns, while the single case only
            // starts the thread. Both go on to step 8, which waits for the thread and reads the
            // result.
            if (useArrayLocator() && blockCount() > 1) {
                locateArrayBlocks(n, x0, y0, &stop);
            } else {
                KCutter::instance()->switchMarkLocPlatform(n);
                markLocPlatform = n;
                locateOk = true;
                qInfo().noquote() << platformText(n, tr("平台1开始定位"), tr("平台2开始定位"));
                locator->autoRepeatThread.startLocating();
            }
            state = 8;
            break;
        case 8:
            KWait::sleep(kLocatePassMs);
            // The locator stays claimed while its thread runs, so the other platform waits in step
            // 3.
            if (locator->autoRepeatThread.isRunning())
                break;
            if (locateOk) {
                qInfo().noquote() << platformText(n, tr("平台1定位完成"), tr("平台2定位完成"));
                // Given back before the move, so the other platform can start locating while this
                // one travels.
                locating = false;
                moveY(n, n == 2 ? loadPosAbsY2() : loadPosAbsY1());
                // A platform that doesn't get in place must not be cut, so it halts in step 7
                // instead of going on to the cutter.
                state = waitAxisInPlace(platformOf(n).inPlace, &stop) ? 1 : 7;
            } else {
                qInfo().noquote() << platformText(n, tr("平台1定位失败，移到下料位"), tr("平台2定位失败，移到下料位"));
                locating = false;
                // cutPlatform, which normally sets this, is skipped here; without it unloadStep
                // would do nothing in step 2.
                unloadPending = true;
                state = 2;
            }
            break;
        case 1:
            if (takeCutterToken(n)) {
                KWait::sleep(kPollMs);
                cutPlatform(n);
                // cutArray leaves the last block's zero on the card when there is a CCD axis.
                // Without this step the next pass would take that block as the origin of its grid.
                if (card) {
                    if (n == 2)
                        card->SetZero2(x0, y0);
                    else
                        card->SetZero(x0, y0);
                }
                state = 2;
            }
            break;
        case 2:
            if (unloadStep(n, stop))
                state = 0;
            break;
        default: // 7: halted until the stop
            break;
        }
    }
}
