#include "jobedit/CDataModelManger.h"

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
