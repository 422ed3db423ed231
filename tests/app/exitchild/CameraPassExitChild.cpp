// A program closing while a camera test pass runs: the pass marks a cross
// with the program's scanner driver on a simulated card that never works its
// galvo buffer off, so it waits for the buffer; then the program shuts the
// card's services down in the order of its shutdown table and returns from
// main. Prints whether the pass still runs and what the card saw.
//   camera_pass_exit_child           the shutdown rows of the camera settings,
//                                    the scanner and the card
//   camera_pass_exit_child no-stop   only the watchers' row, the card left
//                                    answering: the pass still runs at the exit

#include "app/AppSeams.h"
#include "app/ServiceSteps.h"
#include "common/KInteraction.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIScanner.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TMCCPara.h"
#include "motion/TScannerPara.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool noStop = argc > 1 && std::strcmp(argv[1], "no-stop") == 0;
    // A box would wait for an operator: every one is answered at once.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &) { return QMessageBox::Ok; });
    AppSeams::connect();

    // Left to the exit without the stop, so the card goes on answering the polls.
    CardSimRunner &sim = *new CardSimRunner;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->init();

    // The program's scanner driver on that card, in the holder.
    MCC_ORV_SCANSDG *driver = new MCC_ORV_SCANSDG;
    TOrvScanPara para;
    para.pMcc = manager->card();
    para.bPackLines = true;
    para.nCaliFactor = 1000;
    if (!driver->SetScanPara(para) || !driver->Init())
        return 3;
    *HIScanner::instance() = driver;

    CameraSettingParameter *camera = CameraSettingParameter::instance();
    camera->connectCameraTestSignals();
    camera->setTestShape(2);
    camera->setDepictSize(4);
    camera->setRepeatCnt(1);
    camera->startTest();
    // Marked and waiting: the card answers the buffer polls with lines still to run.
    QElapsedTimer t;
    t.start();
    while (sim->requests().count("PR") < 3 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (sim->requests().count("PR") < 3)
        return 4;

    const std::set<std::string> rows = noStop ? std::set<std::string>{"1"}
                                              : std::set<std::string>{"1", "2", "2b", "5", "7"};
    for (const ServiceSteps::Row &row : ServiceSteps::shutdown())
        if (rows.count(row.step))
            row.call();

    const QList<QByteArray> log = sim->requests();
    std::printf("running %d\n", camera->isRunning() ? 1 : 0);
    std::printf("lights off %d\n", log.contains("EPWM CLOSE") && log.contains("EPWM2 CLOSE") ? 1 : 0);
    std::fflush(stdout);
    if (!noStop)
        delete &sim;
    return 0;
}
