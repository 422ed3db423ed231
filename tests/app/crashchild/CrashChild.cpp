// A small program with the crash handler installed, for the handler's tests:
//   crash_child throw          a QThread's run throws std::runtime_error("boom")
//   crash_child bare           a null write on the main thread, no service made
//   crash_child card PORT      the card object open on the simulator at PORT,
//                              then a null write
//   crash_child held PORT      as card, while another thread waits on the
//                              card's "ver" reply (the simulator delays it)
// Prints "fault" to standard output right before the fault.

#include "app/CrashHandler.h"
#include "app/AppTestSwitches.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TTestMccPara.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

class Thrower : public QThread
{
protected:
    void run() override
    {
        std::printf("fault\n");
        std::fflush(stdout);
        throw std::runtime_error("boom");
    }
};

void nullWrite()
{
    std::printf("fault\n");
    std::fflush(stdout);
    *static_cast<volatile int *>(nullptr) = 1;
}

bool openCard(quint16 port)
{
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    TTestMccPara p;
    for (double &scale : p.fAxisScale)
        scale = 1000.0;
    p.readCardLink();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    return card->SetPara(p) && card->Config() && card->Open();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], CrashHandler::boxArgument) == 0)
        return CrashHandler::runBox(argc, argv);
    QApplication app(argc, argv);
    AppTestSwitches::install();
    CrashHandler::install(argv[0]);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const quint16 port = argc > 2 ? quint16(QString::fromLocal8Bit(argv[2]).toUInt()) : 0;

    if (mode == QLatin1String("throw")) {
        Thrower thrower;
        thrower.start();
        thrower.wait();
        return 0;
    }
    if (mode == QLatin1String("card") || mode == QLatin1String("held")) {
        if (!openCard(port))
            return 2;
        if (mode == QLatin1String("held")) {
            QThread *waiter = QThread::create([] {
                QString reply;
                CMotionControlManager::instance()->card()->GetResponseText(QStringLiteral("ver"), reply);
            });
            waiter->start();
            QThread::msleep(300); // the request is on its way, the lock held
        }
    }
    nullWrite();
    return 0;
}
