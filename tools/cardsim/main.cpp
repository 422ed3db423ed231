// The card simulator as a program: serves 127.0.0.1:5000 (or --port) and,
// with --pty, a serial line.

#include "tools/cardsim/CardSimEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cardsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated motion-control card for the Pelcard client."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1 (0: any)."),
                                        QStringLiteral("port"), QStringLiteral("5000"));
    const QCommandLineOption ptyOption(QStringLiteral("pty"), QStringLiteral("Also serve this pty or tty."),
                                       QStringLiteral("path"));
    const QCommandLineOption versionOption(QStringLiteral("board"),
                                           QStringLiteral("Reply to \"ver\" and \"version\"."),
                                           QStringLiteral("text"));
    const QCommandLineOption scaleOption(QStringLiteral("time-scale"), QStringLiteral("Factor on every delay."),
                                         QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption drainOption(QStringLiteral("galvo-drain-rate"),
                                         QStringLiteral("Galvo lines run per second after \"R\" (0: never)."),
                                         QStringLiteral("lines"), QStringLiteral("0"));
    parser.addOptions({portOption, ptyOption, versionOption, scaleOption, drainOption});
    parser.process(app);

    CardSimEngine engine;
    if (parser.isSet(versionOption))
        engine.setVersionText(parser.value(versionOption).toLatin1());
    engine.setTimeScale(parser.value(scaleOption).toDouble());
    engine.setGalvoDrainRate(parser.value(drainOption).toDouble());
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    const quint16 bound = ok && port <= 65535 ? engine.listen(quint16(port)) : 0;
    if (!bound) {
        std::fprintf(stderr, "cardsim: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    if (parser.isSet(ptyOption) && !engine.attachPty(parser.value(ptyOption))) {
        std::fprintf(stderr, "cardsim: cannot open %s\n", qPrintable(parser.value(ptyOption)));
        return 1;
    }
    std::printf("cardsim listening on 127.0.0.1:%u\n", unsigned(bound));
    std::fflush(stdout);
    return app.exec();
}
