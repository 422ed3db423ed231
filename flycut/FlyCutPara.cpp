/*
 * Keeps a copy of fly-cutting settings in atomics and writes them out as a JSON object. Once
 * connectSeams() has run, each groupLoaded signal of CFlyCutParaManager triggers
 * syncFromManager(), which copies ten values and then signals them all. toJson() rounds first,
 * then takes some fields from this object and others straight from the manager. The setters signal
 * only when the stored value differs from the new one.
 */
#include "flycut/FlyCutPara.h"

#include "machineparams/CFlyCutParaManager.h"
#include "machineparams/ParamAccess.h"
#include "machineparams/Preferences.h"

FlyCutPara::FlyCutPara(QObject *parent)
    : QObject(parent)
{
}

FlyCutPara *FlyCutPara::instance()
{
    // A QObject belongs to the thread that creates it, so the first caller decides this object's
    // initial thread.
    static FlyCutPara para;
    return &para;
}

void FlyCutPara::syncFromManager()
{
    // <generated sync>
    CFlyCutParaManager *manager = CFlyCutParaManager::instance();
    // A setter signals at once if its value differs, while those below still wait to be copied: a
    // slot called directly on flyDistChanged that reads flyJumpVelX() here gets the previous
    // value.
    setFlyDist(manager->flyDist());
    setFlyProcVelMaxX(manager->flyProcVelMaxX());
    setFlyProcVelMaxY(manager->flyProcVelMaxY());
    setFlyJumpVelX(manager->flyJumpVelX());
    setFlyJumpVelY(manager->flyJumpVelY());
    setGalvoFollowTimeUs(manager->galvoFollowTimeUs());
    setFlySegDrillTimeRest(manager->flySegDrillTimeRest());
    setUseSpotMoveFly(manager->useSpotMoveFly());
    setBlockMoveOrderXOrYPrior(manager->blockMoveOrderXOrYPrior());
    setUseTurnCnt(manager->useTurnCnt());
    // </generated>
    // Every bound view refreshes, changed or not.
    // <generated refresh>
    emit flyDistChanged();
    // These signals wait until all ten values are copied, so a view reading several of them sees
    // the new load. A value that did change is signalled twice, by its setter and here.
    emit flyProcVelMaxXChanged();
    emit flyProcVelMaxYChanged();
    emit flyJumpVelXChanged();
    emit flyJumpVelYChanged();
    emit galvoFollowTimeUsChanged();
    emit flySegDrillTimeRestChanged();
    emit useSpotMoveFlyChanged();
    emit blockMoveOrderXOrYPriorChanged();
    emit useTurnCntChanged();
    // </generated>
}

QJsonObject FlyCutPara::toJson()
{
    // Must come before the reads below. It rounds the live values here and in the manager, not
    // just the output, so calling toJson() can emit change signals.
    roundValues();
    QJsonObject object;
    // <generated toJson>
    object.insert(QStringLiteral("flyDist"), flyDist());
    object.insert(QStringLiteral("flyProcVelMaxX"), flyProcVelMaxX());
    object.insert(QStringLiteral("flyProcVelMaxY"), flyProcVelMaxY());
    object.insert(QStringLiteral("flyJumpVelX"), flyJumpVelX());
    object.insert(QStringLiteral("flyJumpVelY"), flyJumpVelY());
    object.insert(QStringLiteral("galvoFollowTimeUs"), galvoFollowTimeUs());
    object.insert(QStringLiteral("flySegDrillTimeRest"), flySegDrillTimeRest());
    object.insert(QStringLiteral("useSpotMoveFly"), useSpotMoveFly());
    object.insert(QStringLiteral("blockMoveOrderXOrYPrior"), blockMoveOrderXOrYPrior());
    object.insert(QStringLiteral("useTurnCnt"), useTurnCnt());
    // The remaining eight fields are read straight from the manager, after roundValues() has
    // written its rounded values there.
    object.insert(QStringLiteral("mainBowBandLen"), CFlyCutParaManager::instance()->mainBowBandLen());
    object.insert(QStringLiteral("minorBowBandLen"), CFlyCutParaManager::instance()->minorBowBandLen());
    object.insert(QStringLiteral("flyVelCompThreshold"), CFlyCutParaManager::instance()->flyVelCompThreshold());
    object.insert(QStringLiteral("flyVelCompFactor"), CFlyCutParaManager::instance()->flyVelCompFactor());
    object.insert(QStringLiteral("flyAccVelAreaDistX"), CFlyCutParaManager::instance()->flyAccVelAreaDistX());
    object.insert(QStringLiteral("flyDecVelAreaDistX"), CFlyCutParaManager::instance()->flyDecVelAreaDistX());
    object.insert(QStringLiteral("flyAccVelAreaDistY"), CFlyCutParaManager::instance()->flyAccVelAreaDistY());
    object.insert(QStringLiteral("flyDecVelAreaDistY"), CFlyCutParaManager::instance()->flyDecVelAreaDistY());
    // </generated>
    return object;
}

void FlyCutPara::roundValues()
{
    // <generated roundValues>
    setFlyDist(ParamAccess::roundedC(flyDist(), "%.3f"));
    // Going through the setters means that a value altered by rounding signals its change. The
    // format asks for three decimals, in which 12.34567 reads 12.346.
    setFlyProcVelMaxX(ParamAccess::roundedC(flyProcVelMaxX(), "%.3f"));
    setFlyProcVelMaxY(ParamAccess::roundedC(flyProcVelMaxY(), "%.3f"));
    setFlyJumpVelX(ParamAccess::roundedC(flyJumpVelX(), "%.3f"));
    setFlyJumpVelY(ParamAccess::roundedC(flyJumpVelY(), "%.3f"));
    setFlySegDrillTimeRest(ParamAccess::roundedC(flySegDrillTimeRest(), "%.3f"));
    // The manager's own eight values are rounded in place. The six above are rounded in this
    // object, and this method does not hand them back to the manager.
    CFlyCutParaManager::instance()->setMainBowBandLen(ParamAccess::roundedC(CFlyCutParaManager::instance()->mainBowBandLen(), "%.3f"));
    CFlyCutParaManager::instance()->setMinorBowBandLen(ParamAccess::roundedC(CFlyCutParaManager::instance()->minorBowBandLen(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyVelCompThreshold(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyVelCompThreshold(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyVelCompFactor(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyVelCompFactor(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyAccVelAreaDistX(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyAccVelAreaDistX(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyDecVelAreaDistX(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyDecVelAreaDistX(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyAccVelAreaDistY(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyAccVelAreaDistY(), "%.3f"));
    CFlyCutParaManager::instance()->setFlyDecVelAreaDistY(ParamAccess::roundedC(CFlyCutParaManager::instance()->flyDecVelAreaDistY(), "%.3f"));
    // </generated>
}

// <generated accessors>
double FlyCutPara::flyDist() const { return m_flyDist.load(); }
void FlyCutPara::setFlyDist(double value)
{
    // exchange() stores the value and returns the old one in a single step. If two threads set 7
    // over 5, the first gets 5 and signals, and the second gets 7 and stays silent; a separate
    // load and store could let both signal.
    if (m_flyDist.exchange(value) == value)
        return;
    emit flyDistChanged();
}

double FlyCutPara::flyProcVelMaxX() const { return m_flyProcVelMaxX.load(); }
void FlyCutPara::setFlyProcVelMaxX(double value)
{
    if (m_flyProcVelMaxX.exchange(value) == value)
        return;
    // The store precedes the signal, so a slot that calls the getter finds the new value or a
    // later one.
    emit flyProcVelMaxXChanged();
}

double FlyCutPara::flyProcVelMaxY() const { return m_flyProcVelMaxY.load(); }
void FlyCutPara::setFlyProcVelMaxY(double value)
{
    // NaN never equals itself, so setting NaN over NaN signals every time.
    if (m_flyProcVelMaxY.exchange(value) == value)
        return;
    emit flyProcVelMaxYChanged();
}

double FlyCutPara::flyJumpVelX() const { return m_flyJumpVelX.load(); }
void FlyCutPara::setFlyJumpVelX(double value)
{
    if (m_flyJumpVelX.exchange(value) == value)
        return;
    emit flyJumpVelXChanged();
}

double FlyCutPara::flyJumpVelY() const { return m_flyJumpVelY.load(); }
void FlyCutPara::setFlyJumpVelY(double value)
{
    if (m_flyJumpVelY.exchange(value) == value)
        return;
    emit flyJumpVelYChanged();
}

// A whole number, so roundValues() passes it by, as it does the flags.
int FlyCutPara::galvoFollowTimeUs() const { return m_galvoFollowTimeUs.load(); }
void FlyCutPara::setGalvoFollowTimeUs(int value)
{
    if (m_galvoFollowTimeUs.exchange(value) == value)
        return;
    emit galvoFollowTimeUsChanged();
}

double FlyCutPara::flySegDrillTimeRest() const { return m_flySegDrillTimeRest.load(); }
void FlyCutPara::setFlySegDrillTimeRest(double value)
{
    if (m_flySegDrillTimeRest.exchange(value) == value)
        return;
    emit flySegDrillTimeRestChanged();
}

bool FlyCutPara::useSpotMoveFly() const { return m_useSpotMoveFly.load(); }
void FlyCutPara::setUseSpotMoveFly(bool value)
{
    if (m_useSpotMoveFly.exchange(value) == value)
        return;
    emit useSpotMoveFlyChanged();
}

bool FlyCutPara::blockMoveOrderXOrYPrior() const { return m_blockMoveOrderXOrYPrior.load(); }
void FlyCutPara::setBlockMoveOrderXOrYPrior(bool value)
{
    if (m_blockMoveOrderXOrYPrior.exchange(value) == value)
        return;
    emit blockMoveOrderXOrYPriorChanged();
}

bool FlyCutPara::useTurnCnt() const { return m_useTurnCnt.load(); }
void FlyCutPara::setUseTurnCnt(bool value)
{
    if (m_useTurnCnt.exchange(value) == value)
        return;
    emit useTurnCntChanged();
}

// syncFromManager() does not copy this flag or enableBtnCtrl, and toJson() does not write them, so
// a sync leaves both as they were.
bool FlyCutPara::bUsePluseFlyFunction() const { return m_bUsePluseFlyFunction.load(); }
void FlyCutPara::setBUsePluseFlyFunction(bool value)
{
    if (m_bUsePluseFlyFunction.exchange(value) == value)
        return;
    emit bUsePluseFlyFunctionChanged();
}

bool FlyCutPara::enableBtnCtrl() const { return m_enableBtnCtrl.load(); }
void FlyCutPara::setEnableBtnCtrl(bool value)
{
    if (m_enableBtnCtrl.exchange(value) == value)
        return;
    emit enableBtnCtrlChanged();
}
// </generated>

void FlyCutPara::connectSeams()
{
    // The initializer of a local static runs once even if several threads call, so repeated calls
    // add no second connection.
    static const bool connected = [] {
        CFlyCutParaManager *manager = CFlyCutParaManager::instance();
        // The direct connection runs the sync inside the manager's emit, on the emitting thread. A
        // load reported before this connection exists is not picked up, so connectSeams() has to
        // run ahead of it.
        QObject::connect(
            manager, &CFlyCutParaManager::groupLoaded, manager, [] { instance()->syncFromManager(); },
            Qt::DirectConnection);
        Preferences::plugSection(QStringLiteral("flyCutParameter"), Preferences::sectionWrittenBy<FlyCutPara>());
        return true;
    }();
    Q_UNUSED(connected);
}
