// A small program with the crash handler installed, for the handler's tests:
//   crash_child throw          a QThread's run throws std::runtime_error("boom")
//   crash_child bare           a null write on the main thread, no service made
//   crash_child card PORT      the card object open on the simulator at PORT,
//                              then a null write
//   crash_child held PORT      as card, while another thread waits on the
//                              card's "ver" reply (the simulator delays it)
//   crash_child allocating PORT
//                              as card, then the main thread allocates and
//                              frees without end until another thread sends it
//                              SIGSEGV: the fault lands inside malloc or free
// Prints "fault" to standard output right before the fault.

#include "app/CrashHandler.h"
#include "app/AppTestSwitches.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/TTestMccPara.h"

#include <QApplication>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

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

// The fault itself: the sanitizers of a checked build must not stop it first.
__attribute__((no_sanitize_undefined)) void nullWrite()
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

// Blocks of many sizes above the per-thread cache, freed out of order, keep
// the thread inside the allocator (holding its lock) most of the time.
[[noreturn]] void allocateUntilSignalled()
{
    const pid_t self = pid_t(syscall(SYS_gettid));
    QThread *signaller = QThread::create([self] {
        QThread::msleep(100);
        syscall(SYS_tgkill, getpid(), self, SIGSEGV);
    });
    std::printf("fault\n");
    std::fflush(stdout);
    signaller->start();
    void *blocks[64] = {};
    for (unsigned i = 0;; ++i) {
        void *&slot = blocks[(i * 37) % 64];
        std::free(slot);
        slot = std::malloc(2048 + (i * 7919) % 60000);
    }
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
    if (mode == QLatin1String("card") || mode == QLatin1String("held") || mode == QLatin1String("allocating")) {
        if (!openCard(port))
            return 2;
        if (mode == QLatin1String("allocating"))
            allocateUntilSignalled();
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
