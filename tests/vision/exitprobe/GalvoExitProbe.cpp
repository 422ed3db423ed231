// Starts a galvo calibration whose galvo buffer never drains, runs the
// shutdown call of the calibration the way the program does at exit and
// returns from main during the run. The release must stop and join the
// thread, so the program exits 0; prints whether the thread still runs, how
// many missed their deadline and whether the buffer was closed.

#include "common/KInteraction.h"
#include "common/KThreadStop.h"
#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/TMCCPara.h"
#include "tests/process/CallRecordingScanner.h"
#include "tools/cardsim/CardSimRunner.h"
#include "vision/CGalvoCalib.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <atomic>
#include <cstdio>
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
    for (int motor = 1; motor <= 8; ++motor)
        sim->setIVariable(motor * 100 + 24, 1e7);

    std::atomic<bool> polling{false};
    std::atomic<bool> closed{false};
    static CallRecordingScanner scanner; // outlives the thread either way
    scanner.busyPolls = 1 << 30;
    scanner.onCall = [&](const QString &name) {
        if (name == QLatin1String("QueryBuffer"))
            polling = true;
        else if (name == QLatin1String("EndBuffer"))
            closed = true;
    };
    *HIScanner::instance() = &scanner;

    CGalvoCalib *cali = CGalvoCalib::instance();
    cali->setArray(QStringLiteral("3 X 3"));
    // The field inside the platform's range.
    manager->setRelZeroByCoord(100, 100);
    cali->setRelZero(true);
    cali->setSkipScan(false);
    cali->execute();
    if (!pumpUntil([&] { return polling.load(); }) || !cali->QThread::isRunning())
        return 4;

    cali->release();
    std::printf("running %d\nmissed %d\nbuffer closed %d\n", cali->QThread::isRunning() ? 1 : 0,
                KThreadStop::missedCount(), closed ? 1 : 0);
    manager->close();
    return 0;
}
