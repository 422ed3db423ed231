// Starts the motion-control manager against an in-process card simulator,
// closes it and returns from main while the status poll still runs; prints
// what the card saw at the close. The shutdown must end the poll before the
// statics it uses go, so the program exits 0 (and clean under ASan).

#include "common/KWait.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TMCCPara.h"
#include "tools/cardsim/CardSimRunner.h"
#include "tools/cardsim/CardSimEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KWait::setTimeScale(0.1);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    if (port == 0)
        return 2;
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);

    CMotionControlManager *manager = CMotionControlManager::instance();
    manager->init();
    QThread::msleep(30); // a few poll cycles
    manager->card()->OpenBuffer();
    sim->clearLog();
    manager->close();

    QElapsedTimer t;
    t.start();
    while (sim->connectionCount() != 0 && t.elapsed() < 3000)
        QThread::msleep(2);
    QByteArray seen;
    for (const QByteArray &r : sim->requests())
        if (!r.startsWith('M') && !r.endsWith("MS") && !r.endsWith('P')) // the poll's own
            seen += (seen.isEmpty() ? "" : " ") + r;
    QThread::msleep(30); // the poll's exchanges now fail quietly
    std::printf("%s\nconnections %d\nx %g\n", seen.constData(), sim->connectionCount(), manager->currentX());
    return manager->isRunning() ? 0 : 3;
}
