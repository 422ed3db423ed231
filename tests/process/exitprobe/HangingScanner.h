#pragma once

// The scanner of the exit probes: it never works its buffer off, so a run
// stays in its cut until it is stopped; waiting comes up once the run polls
// the buffer. It outlives the threads either way.

#include "tests/process/CallRecordingScanner.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"

#include <atomic>

inline CallRecordingScanner &installHangingScanner(std::atomic<bool> &waiting)
{
    static CallRecordingScanner scanner;
    scanner.busyPolls = 1 << 30;
    scanner.onCall = [&waiting](const QString &name) {
        if (name == QLatin1String("QueryBuffer"))
            waiting = true;
    };
    *HIScanner::instance() = &scanner;
    return scanner;
}

// A block at the platform's position with a 4 mm square on layer 3: the run
// does not wait for a move.
inline void addBlockAtPlatform()
{
    KBlockRecordPtr block(new KBlockRecord(10, 10, 0, 0, 1, 1));
    block->frame = KEntityHandle(new KEntityPolyline({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}));
    block->frame->setLayer(CGlobalParameter::instance()->blockLayer);
    KEntityHandle square(new KEntityPolyline({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, {-2, -2, 0}}));
    square->setLayer(3);
    block->entities << square;
    KDocumentManager::instance()->addEntity(square);
    CDataModelManger::instance()->blockGrids[0].blocks << block;
}

// The exit probes' machine: the card on the simulator's port, no Z axis, a
// cut range of 600 mm around the zero, the hanging scanner and one block at
// the platform.
inline void prepareHangingMachine(quint16 port, std::atomic<bool> &waiting)
{
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager::instance()->init();
    CGlobalParameter *global = CGlobalParameter::instance();
    global->setNoUseAxisZ(true);
    global->setNoAllProcess(true);
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setCutRangeLeft(-300);
    platform->setCutRangeRight(300);
    platform->setCutRangeBottom(-300);
    platform->setCutRangeTop(300);
    installHangingScanner(waiting);
    addBlockAtPlatform();
}
