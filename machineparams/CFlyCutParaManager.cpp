/*
 * Holds the fly cutting parameters in one shared object, with a getter, a setter and a change
 * signal per value. Stored settings enter through fromJson, which passes the values it finds to
 * the setters and then emits groupLoaded to mark the end of the load. Listeners therefore have two
 * levels to choose from: the single signals for one changed value, and groupLoaded for a moment
 * when the whole set has been applied. The setters treat each value on its own, with no check of
 * one against another.
 */
#include "machineparams/CFlyCutParaManager.h"

#include "machineparams/ParamAccess.h"

// The body is empty and takes nothing from another manager, so unlike CFly2DCutParaManager this
// object has no calibration that must be ready before it is first built.
CFlyCutParaManager::CFlyCutParaManager(QObject *parent)
    : QObject(parent)
{
}

CFlyCutParaManager *CFlyCutParaManager::instance()
{
    // The object is created by whichever thread calls first, and as a QObject it then belongs to
    // that thread, which decides where queued slots of this object run. It lives until static
    // destruction at program exit, so callers must not delete the pointer.
    static CFlyCutParaManager manager;
    return &manager;
}

// Keys that are absent are skipped, so loading a partial object over an earlier one merges the two
// and resets nothing. groupLoaded is emitted once per call, also when the object is empty or all
// values were already equal; it means "load finished", not "something changed".
void CFlyCutParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("flyDist")))
        setFlyDist(SettingAccess::jsonDouble(object.value(QStringLiteral("flyDist"))));
    // The X value is set and announced before the Y key is looked at. If both limits go from 300
    // to 400, a slot on the X signal still sees 400 and 300, while one on groupLoaded sees 400 and
    // 400.
    if (object.contains(QStringLiteral("flyProcVelMaxX")))
        setFlyProcVelMaxX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyProcVelMaxX"))));
    if (object.contains(QStringLiteral("flyProcVelMaxY")))
        setFlyProcVelMaxY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyProcVelMaxY"))));
    if (object.contains(QStringLiteral("flyJumpVelX")))
        setFlyJumpVelX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyJumpVelX"))));
    if (object.contains(QStringLiteral("flyJumpVelY")))
        setFlyJumpVelY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyJumpVelY"))));
    // The conversion to int happens before the setter is entered, so the comparison for
    // "unchanged" is made on the converted number and not on the stored JSON value.
    if (object.contains(QStringLiteral("galvoFollowTimeUs")))
        setGalvoFollowTimeUs(SettingAccess::jsonInt(object.value(QStringLiteral("galvoFollowTimeUs"))));
    if (object.contains(QStringLiteral("flySegDrillTimeRest")))
        setFlySegDrillTimeRest(SettingAccess::jsonDouble(object.value(QStringLiteral("flySegDrillTimeRest"))));
    if (object.contains(QStringLiteral("useSpotMoveFly")))
        setUseSpotMoveFly(SettingAccess::jsonBool(object.value(QStringLiteral("useSpotMoveFly"))));
    if (object.contains(QStringLiteral("blockMoveOrderXOrYPrior")))
        setBlockMoveOrderXOrYPrior(SettingAccess::jsonBool(object.value(QStringLiteral("blockMoveOrderXOrYPrior"))));
    if (object.contains(QStringLiteral("useTurnCnt")))
        setUseTurnCnt(SettingAccess::jsonBool(object.value(QStringLiteral("useTurnCnt"))));
    if (object.contains(QStringLiteral("mainBowBandLen")))
        setMainBowBandLen(SettingAccess::jsonDouble(object.value(QStringLiteral("mainBowBandLen"))));
    if (object.contains(QStringLiteral("minorBowBandLen")))
        setMinorBowBandLen(SettingAccess::jsonDouble(object.value(QStringLiteral("minorBowBandLen"))));
    if (object.contains(QStringLiteral("flyVelCompThreshold")))
        setFlyVelCompThreshold(SettingAccess::jsonDouble(object.value(QStringLiteral("flyVelCompThreshold"))));
    if (object.contains(QStringLiteral("flyVelCompFactor")))
        setFlyVelCompFactor(SettingAccess::jsonDouble(object.value(QStringLiteral("flyVelCompFactor"))));
    // The acceleration and deceleration distances are four separate keys, two per axis. A file
    // that names only the X pair leaves the Y pair as it was; nothing mirrors one axis to the
    // other.
    if (object.contains(QStringLiteral("flyAccVelAreaDistX")))
        setFlyAccVelAreaDistX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyAccVelAreaDistX"))));
    if (object.contains(QStringLiteral("flyDecVelAreaDistX")))
        setFlyDecVelAreaDistX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyDecVelAreaDistX"))));
    if (object.contains(QStringLiteral("flyAccVelAreaDistY")))
        setFlyAccVelAreaDistY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyAccVelAreaDistY"))));
    if (object.contains(QStringLiteral("flyDecVelAreaDistY")))
        setFlyDecVelAreaDistY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyDecVelAreaDistY"))));
    // </generated>
    emit groupLoaded();
}

// <generated accessors>
double CFlyCutParaManager::flyDist() const { return m_flyDist; }
// The comparison is exact, without a tolerance: a value computed as 0.1 + 0.2 differs from 0.3 in
// its last bits and so counts as a change, is stored and is announced. Positive and negative zero
// compare equal and count as unchanged.
void CFlyCutParaManager::setFlyDist(double value)
{
    if (m_flyDist == value)
        return;
    m_flyDist = value;
    emit flyDistChanged();
}

double CFlyCutParaManager::flyProcVelMaxX() const { return m_flyProcVelMaxX; }
// Only this axis changes, and groupLoaded is not sent from a setter. Code that reacts to single
// edits as well as to loads has to connect to the individual signals too.
void CFlyCutParaManager::setFlyProcVelMaxX(double value)
{
    if (m_flyProcVelMaxX == value)
        return;
    m_flyProcVelMaxX = value;
    emit flyProcVelMaxXChanged();
}

double CFlyCutParaManager::flyProcVelMaxY() const { return m_flyProcVelMaxY; }
void CFlyCutParaManager::setFlyProcVelMaxY(double value)
{
    if (m_flyProcVelMaxY == value)
        return;
    m_flyProcVelMaxY = value;
    emit flyProcVelMaxYChanged();
}

double CFlyCutParaManager::flyJumpVelX() const { return m_flyJumpVelX; }
// The jump velocity is not compared with flyProcVelMaxX; the two settings can stand in either
// order, and a caller that needs a relation between them must keep it itself.
void CFlyCutParaManager::setFlyJumpVelX(double value)
{
    if (m_flyJumpVelX == value)
        return;
    m_flyJumpVelX = value;
    emit flyJumpVelXChanged();
}

double CFlyCutParaManager::flyJumpVelY() const { return m_flyJumpVelY; }
void CFlyCutParaManager::setFlyJumpVelY(double value)
{
    if (m_flyJumpVelY == value)
        return;
    m_flyJumpVelY = value;
    emit flyJumpVelYChanged();
}

int CFlyCutParaManager::galvoFollowTimeUs() const { return m_galvoFollowTimeUs; }
void CFlyCutParaManager::setGalvoFollowTimeUs(int value)
{
    if (m_galvoFollowTimeUs == value)
        return;
    m_galvoFollowTimeUs = value;
    emit galvoFollowTimeUsChanged();
}

double CFlyCutParaManager::flySegDrillTimeRest() const { return m_flySegDrillTimeRest; }
void CFlyCutParaManager::setFlySegDrillTimeRest(double value)
{
    if (m_flySegDrillTimeRest == value)
        return;
    m_flySegDrillTimeRest = value;
    emit flySegDrillTimeRestChanged();
}

bool CFlyCutParaManager::useSpotMoveFly() const { return m_useSpotMoveFly; }
// With a bool the early return means the signal marks a real flip: setting true twice from false
// emits once, and a later false emits again.
void CFlyCutParaManager::setUseSpotMoveFly(bool value)
{
    if (m_useSpotMoveFly == value)
        return;
    m_useSpotMoveFly = value;
    emit useSpotMoveFlyChanged();
}

bool CFlyCutParaManager::blockMoveOrderXOrYPrior() const { return m_blockMoveOrderXOrYPrior; }
// One flag stands for a choice between two orders, so both true and false are meaningful values
// here and false should not be read as "not set". A missing key keeps the earlier choice.
void CFlyCutParaManager::setBlockMoveOrderXOrYPrior(bool value)
{
    if (m_blockMoveOrderXOrYPrior == value)
        return;
    m_blockMoveOrderXOrYPrior = value;
    emit blockMoveOrderXOrYPriorChanged();
}

bool CFlyCutParaManager::useTurnCnt() const { return m_useTurnCnt; }
void CFlyCutParaManager::setUseTurnCnt(bool value)
{
    if (m_useTurnCnt == value)
        return;
    m_useTurnCnt = value;
    emit useTurnCntChanged();
}

double CFlyCutParaManager::mainBowBandLen() const { return m_mainBowBandLen; }
// The main and minor lengths are stored side by side without being ordered or compared, so the
// names alone do not guarantee that this one is the larger.
void CFlyCutParaManager::setMainBowBandLen(double value)
{
    if (m_mainBowBandLen == value)
        return;
    m_mainBowBandLen = value;
    emit mainBowBandLenChanged();
}

double CFlyCutParaManager::minorBowBandLen() const { return m_minorBowBandLen; }
void CFlyCutParaManager::setMinorBowBandLen(double value)
{
    if (m_minorBowBandLen == value)
        return;
    m_minorBowBandLen = value;
    emit minorBowBandLenChanged();
}

double CFlyCutParaManager::flyVelCompThreshold() const { return m_flyVelCompThreshold; }
// The threshold and the factor in the next setter are announced separately. When both are changed
// in turn, a slot on the first signal still combines the new threshold with the old factor.
void CFlyCutParaManager::setFlyVelCompThreshold(double value)
{
    if (m_flyVelCompThreshold == value)
        return;
    m_flyVelCompThreshold = value;
    emit flyVelCompThresholdChanged();
}

double CFlyCutParaManager::flyVelCompFactor() const { return m_flyVelCompFactor; }
void CFlyCutParaManager::setFlyVelCompFactor(double value)
{
    if (m_flyVelCompFactor == value)
        return;
    m_flyVelCompFactor = value;
    emit flyVelCompFactorChanged();
}

double CFlyCutParaManager::flyAccVelAreaDistX() const { return m_flyAccVelAreaDistX; }
// The value is accepted as it comes, including zero and negative numbers, as in the three distance
// setters that follow.
void CFlyCutParaManager::setFlyAccVelAreaDistX(double value)
{
    if (m_flyAccVelAreaDistX == value)
        return;
    m_flyAccVelAreaDistX = value;
    emit flyAccVelAreaDistXChanged();
}

double CFlyCutParaManager::flyDecVelAreaDistX() const { return m_flyDecVelAreaDistX; }
void CFlyCutParaManager::setFlyDecVelAreaDistX(double value)
{
    if (m_flyDecVelAreaDistX == value)
        return;
    m_flyDecVelAreaDistX = value;
    emit flyDecVelAreaDistXChanged();
}

double CFlyCutParaManager::flyAccVelAreaDistY() const { return m_flyAccVelAreaDistY; }
void CFlyCutParaManager::setFlyAccVelAreaDistY(double value)
{
    if (m_flyAccVelAreaDistY == value)
        return;
    m_flyAccVelAreaDistY = value;
    emit flyAccVelAreaDistYChanged();
}

double CFlyCutParaManager::flyDecVelAreaDistY() const { return m_flyDecVelAreaDistY; }
// The last field in the load order: its signal, if it fires, is followed directly by groupLoaded.
void CFlyCutParaManager::setFlyDecVelAreaDistY(double value)
{
    if (m_flyDecVelAreaDistY == value)
        return;
    m_flyDecVelAreaDistY = value;
    emit flyDecVelAreaDistYChanged();
}
// </generated>
