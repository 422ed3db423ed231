#include "motion/CMotionControlManager.h"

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
