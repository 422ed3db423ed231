#include "process/GalvoDirectionTest.h"

#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/GalvoSettingParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CInputCheckCallback.h"
#include "motion/HIScanner.h"
#include "motion/TScanMarkPara.h"
#include "process/KCutter.h"

#include <QElapsedTimer>

void markGalvoDirectionFigure(bool withSwitches)
{
    GalvoSettingParameter *galvo = GalvoSettingParameter::instance();
    KCutter *cutter = KCutter::instance();
    const double half = galvo->halfField();
    const int head = cutter->getCurCutHeadNo();
    // Every way out leaves the head with its own directions and its travel limits.
    const auto restore = [&] {
        galvo->sendCorrectionParameters(head, true);
        cutter->setGalvoSoftLimits(half);
    };

    const QString forbidden = CInputCheckCallback::lasingForbidden();
    if (!forbidden.isEmpty()) {
        TMessageBox::warning(QString(), forbidden);
        return;
    }
    cutter->setGalvoSoftLimits(0);
    HIScanner *scanner = *HIScanner::instance();
    if (!scanner) {
        cutter->setGalvoSoftLimits(half);
        return;
    }
    TScanMarkPara mark;
    mark.fMarkSpeed = galvo->markSpeed();
    mark.fJumpSpeed = galvo->jumpSpeed();
    mark.nJumpDelay = galvo->jumpDelay();
    mark.nLaserOnDelay = galvo->laserOnDelay();
    mark.nLaserOffDelay = galvo->laserOffDelay();
    mark.nMarkDelay = galvo->markDelay();
    mark.nPolygonDelay = galvo->polygonDelay();
    scanner->SetMarkPara(mark);
    galvo->sendCorrectionParameters(head, withSwitches);
    const double power = LaserSettingParameter::instance()->powerPercent();
    cutter->setAnalogPower(power);

    QString error;
    if (!scanner->BeginBuffer(error, true)) {
        restore();
        TMessageBox::warning(QString(), error);
        return;
    }
    cutter->setBufferedAnalogPower(power, true, 1, 0);

    // The X axis with an X at its positive end, the Y axis with a Y.
    scanner->JumpTo(-10, 0);
    scanner->MarkTo(12, 0);
    scanner->JumpTo(12, 4);
    scanner->MarkTo(10, -4);
    scanner->JumpTo(10, 4);
    scanner->MarkTo(12, -4);
    scanner->JumpTo(0, -10);
    scanner->MarkTo(0, 10);
    scanner->MarkTo(-4, 14);
    scanner->JumpTo(0, 10);
    scanner->MarkTo(4, 14);
    scanner->FinishList();

    // A card that stays busy is waited for with a bound, the window alive
    // meanwhile; one that does not answer ends the test at once.
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = KWait::scaled(GalvoSettingParameter::directionTestTimeoutMs);
    for (;;) {
        const bool busy = scanner->QueryBuffer(nullptr, nullptr, nullptr);
        if (!busy && !scanner->StreamFailed())
            break;
        if (scanner->StreamFailed() || clock.elapsed() >= limit) {
            scanner->EndBuffer();
            restore();
            // The galvo settings' own text.
            TMessageBox::warning(QString(), GalvoSettingParameter::tr("振镜方向测试超时！"));
            return;
        }
        KWait::eventLoop(10);
    }
    restore();
}
