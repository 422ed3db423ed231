// Starts a platform calibration whose stage never reaches its first point
// ("calibration") or a power run with the laser on over the detector for a
// long stabilisation time ("power"), then shuts both down the way the
// program does at exit and returns from main during the run. Each release
// must stop and join its thread, so the program exits 0; prints whether a
// thread still runs, how many missed their deadline and whether the laser
// was switched off.

#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"
#include "tests/process/CallRecordingScanner.h"
#include "tools/cardsim/CardSimRunner.h"
#include "vision/CPowerCheckNew.h"
#include "vision/PlatformCalibration.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

bool pumpUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool calibration = argc < 2 || std::strcmp(argv[1], "power") != 0;
    // Real time: a hung move or a long laser wait lasts as long as on a machine.
    KWait::setTimeScale(1.0);
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &) { return QMessageBox::Ok; });
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->init();
    manager->setCurPlatNo(1);
    // After the card's set-up, which writes the speeds: the calibration's
    // stage never arrives, the power run's at once.
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, calibration ? 0 : 1e7);

    std::atomic<bool> laserOn{false};
    std::atomic<bool> laserOff{false};
    static CallRecordingScanner scanner; // outlives the threads either way
    scanner.onCall = [&](const QString &name) {
        if (name == QLatin1String("OpenLaser"))
            laserOn = true;
        else if (name == QLatin1String("CloseLaser") && laserOn)
            laserOff = true;
    };
    *HIScanner::instance() = &scanner;

    PlatformCalibration *cali = PlatformCalibration::instance();
    CPowerCheckNew *check = CPowerCheckNew::instance();
    if (calibration) {
        cali->setCols(2);
        cali->setRows(2);
        cali->setBasePosX(40);
        cali->setBasePosY(30);
        sim->clearLog();
        cali->execute();
        const bool moving = pumpUntil([&] {
            for (const QByteArray &r : sim->requests())
                if (r.contains("j="))
                    return true;
            return false;
        });
        if (!moving || !cali->QThread::isRunning())
            return 4;
    } else {
        check->initBtnGetText();
        check->setPlatform1DetectorX(5);
        check->setPlatform1DetectorY(5);
        check->setLaserStabyTime(-600000);
        check->oneClickedGet();
        if (!pumpUntil([&] { return laserOn.load(); }) || !check->isRunning())
            return 4;
    }

    // The shutdown rows' order: the calibration, then the power check.
    cali->release();
    check->release();
    const bool running = cali->QThread::isRunning() || check->isRunning();
    std::printf("running %d\nmissed %d\nlaser off %d\n", running ? 1 : 0, KThreadStop::missedCount(),
                laserOff || !laserOn ? 1 : 0);
    manager->close();
    return 0;
}
