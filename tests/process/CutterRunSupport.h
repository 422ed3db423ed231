#pragma once

// Helpers of the tests that run the cutter thread over a run list.

#include "VarnokTest.h"

#include "entities/KEntityLine.h"
#include "jobedit/CDataModelManger.h"
#include "jobedit/KBlockRecord.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "process/KCutter.h"

#include <QDeadlineTimer>
#include <QList>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace CutterRunSupport {

// A galvo block run's machine: a Z axis that focuses at headHeight, 10 V of
// analog power, no mixed mode and no synchronous locating, tight in-place
// tolerance and no automatic production.
inline void configureGalvoRun(double headHeight)
{
    CHardwareConfig *hw = CHardwareConfig::instance();
    hw->setHaveAxisZ(true);
    hw->setMaxAnalogVolt(10.0);
    CGlobalParameter *g = CGlobalParameter::instance();
    g->setNoUseAxisZ(false);
    g->setMixCut(false);
    g->setSyncLocatorCut(false);
    g->setSyncLocatorFailePause(false);
    CameraSettingParameter::instance()->setHeadHeight(headHeight);
    CUserParaConfig::instance()->setInPlaceTol(0.01);
    CUserParaConfig::instance()->setUseAutoProcess(false);
}

// A block at (x, y) with one short line on each of the layers, appended to
// the run list.
inline KBlockRecordPtr addBlock(double x, double y, const QList<int> &layers)
{
    auto b = KBlockRecordPtr::create();
    b->centreX = x;
    b->centreY = y;
    for (int k : layers) {
        KEntityHandle h(new KEntityLine(x - 2, y - 1, x + 2, y + 1));
        h->setLayer(k);
        b->entities.append(h);
    }
    CDataModelManger::instance()->runBlockGrids[0].blocks.append(b);
    return b;
}

// Starts the run and waits for it; the result it reported, -1 for none.
inline int run(KCutter &cutter)
{
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    EXPECT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    return finished.size() == 1 ? finished.first().first().toInt() : -1;
}

} // namespace CutterRunSupport
