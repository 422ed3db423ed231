/*
 * Passes the questions and orders of job editing on to four singletons and keeps no state of its
 * own. Nothing is cached, so two calls in a row can give different answers when a setting changes
 * between them.
 */
#include "flycut/KFlyingCutImp.h"

#include "flycut/CFlyScan.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/Fly2DPreview.h"
#include "flycut/FlyCutPara.h"

void KFlyingCutImp::connectSeams()
{
    plug<KFlyingCutImp>();
}

bool KFlyingCutImp::usePlatFly() const
{
    return Fly2DCutPara::instance()->usePlatFly();
}

int KFlyingCutImp::flyCutType() const
{
    return Fly2DCutPara::instance()->flyCutType();
}

bool KFlyingCutImp::readyDataBtnCtrl() const
{
    return Fly2DCutPara::instance()->readyDataBtnCtrl();
}

bool KFlyingCutImp::dataReady() const
{
    return Fly2DCutPara::instance()->dataReady();
}

void KFlyingCutImp::setDataReadySucceed(bool bRet)
{
    Fly2DCutPara::instance()->setDataReadySucceed(bRet);
}

bool KFlyingCutImp::checkFlyData(const KEntityHandle &entity, QString &message) const
{
    // The message is handed on by reference, so a text written by the check reaches the caller
    // directly.
    return Fly2DCutPara::instance()->checkFlyData(entity, message);
}

bool KFlyingCutImp::blockMoveOrderXOrYPrior() const
{
    return FlyCutPara::instance()->blockMoveOrderXOrYPrior();
}

double KFlyingCutImp::flyDist() const
{
    return FlyCutPara::instance()->flyDist();
}

void KFlyingCutImp::updatePreview()
{
    Fly2DPreview::instance()->update();
}

void KFlyingCutImp::drawPreviewPath(const QList<KEntityHandle> &entities)
{
    Fly2DPreview::instance()->drawPath(entities);
}

void KFlyingCutImp::resetPreviewPath()
{
    Fly2DPreview::instance()->resetPath();
}

bool KFlyingCutImp::readDataLayer(int n)
{
    return Fly2DCutPara::instance()->readDataLayer(n);
}

bool KFlyingCutImp::flyCut(std::atomic<bool> *stop, const QList<KBlockRecordPtr> &blocks, int rows, int columns)
{
    // The stop flag goes on by address and has to stay alive at least until this call returns.
    return CFlyScan::instance()->flyCut(stop, blocks, rows, columns);
}

qint64 KFlyingCutImp::markedPasses() const
{
    // Asks the same engine instance that flyCut() runs on.
    return CFlyScan::instance()->markedPasses();
}
