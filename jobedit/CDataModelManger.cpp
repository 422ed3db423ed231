#include "jobedit/CDataModelManger.h"

#include "documents/KDocumentManager.h"
#include "machineparams/CGlobalParameter.h"

namespace {

constexpr double smallEntitySize = 0.5; // mm

} // namespace

CDataModelManger::CDataModelManger(QObject *parent)
    : QObject(parent)
{
}

CDataModelManger *CDataModelManger::instance()
{
    static CDataModelManger manager;
    return &manager;
}

bool CDataModelManger::isSmallEntity(const KEntity *entity)
{
    if (!entity)
        return false;
    // Both compared: a NaN extent fails its comparison, so such an entity is not small.
    return entity->maxX() - entity->minX() <= smallEntitySize && entity->maxY() - entity->minY() <= smallEntitySize;
}

bool CDataModelManger::dataReady() const
{
    return m_dataReadySucceed.load();
}

void CDataModelManger::setDataReadySucceed(bool bRet)
{
    m_dataReadySucceed.store(bRet);
}

bool CDataModelManger::splitBlockModel()
{
    const int blockLayer = CGlobalParameter::instance()->blockLayer;
    for (const KEntityHandle &entity : KDocumentManager::instance()->allEntities()) {
        if (entity->layer() == blockLayer)
            return true;
    }
    return false;
}

void CDataModelManger::clearBlockLists()
{
    for (KBlockGrid &grid : runBlockGrids)
        grid.blocks.clear();
}
