#include "machineparams/CFlyCutParaManager.h"

#include "machineparams/ParamAccess.h"

CFlyCutParaManager::CFlyCutParaManager(QObject *parent)
    : QObject(parent)
{
}

CFlyCutParaManager *CFlyCutParaManager::instance()
{
    static CFlyCutParaManager manager;
    return &manager;
}

void CFlyCutParaManager::fromJson(const QJsonObject &object)
{
    // <generated fromJson>
    if (object.contains(QStringLiteral("flyDist")))
        setFlyDist(SettingAccess::jsonDouble(object.value(QStringLiteral("flyDist"))));
    if (object.contains(QStringLiteral("flyProcVelMaxX")))
        setFlyProcVelMaxX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyProcVelMaxX"))));
    if (object.contains(QStringLiteral("flyProcVelMaxY")))
        setFlyProcVelMaxY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyProcVelMaxY"))));
    if (object.contains(QStringLiteral("flyJumpVelX")))
        setFlyJumpVelX(SettingAccess::jsonDouble(object.value(QStringLiteral("flyJumpVelX"))));
    if (object.contains(QStringLiteral("flyJumpVelY")))
        setFlyJumpVelY(SettingAccess::jsonDouble(object.value(QStringLiteral("flyJumpVelY"))));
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
    // </generated>
    emit groupLoaded();
}

// <generated accessors>
double CFlyCutParaManager::flyDist() const { return m_flyDist; }
void CFlyCutParaManager::setFlyDist(double value)
{
    if (m_flyDist == value)
        return;
    m_flyDist = value;
    emit flyDistChanged();
}

double CFlyCutParaManager::flyProcVelMaxX() const { return m_flyProcVelMaxX; }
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
void CFlyCutParaManager::setUseSpotMoveFly(bool value)
{
    if (m_useSpotMoveFly == value)
        return;
    m_useSpotMoveFly = value;
    emit useSpotMoveFlyChanged();
}

bool CFlyCutParaManager::blockMoveOrderXOrYPrior() const { return m_blockMoveOrderXOrYPrior; }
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
// </generated>
