// The program's card link with its default time-outs against a card
// simulator that fails after start-up: "hung" takes every request and answers
// none, "slow" answers every request 6 s late. The status poll and the input
// watcher run as in the program; the probe prints how long after the fault
// the loss was reported ("板卡通讯中断" in the log), or -1 after 30 s.

#include "motion/CInputCheckCallback.h"
#include "motion/CMotionControlManager.h"
#include "motion/KCardLink.h"
#include "motion/TMCCPara.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

QElapsedTimer faultClock;
std::atomic<qint64> reportedMs{-1};

void handler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (faultClock.isValid() && reportedMs < 0 && text.contains(KCardLink::lostText()))
        reportedMs = faultClock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool slow = argc > 1 && std::strcmp(argv[1], "slow") == 0;
    qInstallMessageHandler(handler);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);

    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->init();
    CInputCheckCallback watcher;
    watcher.start();
    QElapsedTimer up;
    up.start();
    while (!manager->cardResponding() && up.elapsed() < 5000)
        QThread::msleep(10);
    if (!manager->cardResponding() || KCardLink::instance()->isLost())
        return 3;

    CardSimFault fault;
    fault.kind = slow ? CardSimFault::Delay : CardSimFault::Silence;
    fault.delayMs = 6000;
    fault.times = -1;
    faultClock.start();
    sim->addFault(fault);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (reportedMs >= 0 || faultClock.elapsed() > 30000)
            app.quit();
    });
    poll.start(10);
    app.exec();

    std::printf("reported %lld\n", (long long)reportedMs.load());
    std::fflush(stdout);
    sim->clearFaults();
    watcher.stopWatching();
    manager->close();
    manager->stopPoll();
    return 0;
}
