#include "motion/CMotionControlManager.h"

#include "motion/HIMCCBase.h"

#include <QDebug>

CMotionControlManager::CMotionControlManager(QObject *parent)
    : QObject(parent)
{
}

CMotionControlManager::~CMotionControlManager() = default;

CMotionControlManager *CMotionControlManager::instance()
{
    static CMotionControlManager manager;
    return &manager;
}

QString CMotionControlManager::strCmd() const
{
    QMutexLocker lock(&m_strCmdMutex);
    return m_strCmd;
}

void CMotionControlManager::setStrCmd(const QString &value)
{
    {
        QMutexLocker lock(&m_strCmdMutex);
        if (m_strCmd == value)
            return;
        m_strCmd = value;
    }
    emit strCmdChanged();
}

void CMotionControlManager::getMccResponse(const QString &cmd)
{
    QString reply;
    if (m_card)
        m_card->GetResponseText(cmd, reply);
    qInfo().noquote() << tr("输入指令:") + cmd;
    qInfo().noquote() << tr("指令反馈:") + reply;
    setStrCmd(reply);
}
