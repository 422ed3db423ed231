// Second process of the layer-set write test: saves the layer parameters into
// the set named by argv[2] while files may grow to at most argv[1] bytes, and
// prints what the save reported and logged.

#include "layers/LayerParameter.h"
#include "machineparams/Preferences.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

void printMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::printf("log: %s\n", text.toUtf8().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QCoreApplication app(argc, argv);
    // A write past the limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = std::strtoull(argv[1], nullptr, 10);
    const rlimit fileSize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 3;
    qInstallMessageHandler(printMessage);

    // The layer parameters hand the store their set as in the program.
    LayerParameter::connectSeams();
    LayerParameter *layers = LayerParameter::instance();
    QList<int> power = layers->power();
    power[1] = 42;
    layers->setPower(power);
    layers->setCutFileName(QString::fromLocal8Bit(argv[2]));
    layers->setIsSave(true);
    const bool saved = Preferences::instance()->saveLayerParameters();
    std::printf("saved: %d\nisSave: %d\n", saved ? 1 : 0, layers->isSave() ? 1 : 0);
    return 0;
}
