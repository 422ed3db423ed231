#include "jobedit/CDataModelManger.h"

#include "documents/KDocumentManager.h"
#include "machineparams/CGlobalParameter.h"

CDataModelManger::CDataModelManger(QObject *parent)
    : QObject(parent)
{
}

CDataModelManger *CDataModelManger::instance()
{
    static CDataModelManger manager;
    return &manager;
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
