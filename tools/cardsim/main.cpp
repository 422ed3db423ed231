// The card simulator as a program: serves 127.0.0.1:5000 (or --port) and,
// with --pty, a serial line. --travel and --position give motors the travel
// ranges and start positions homing needs (a motor with a travel is an active
// axis); --trace writes what runs to a file; --scene and --camera-dir draw
// the cameras' pictures of a scene into a folder.

#include "tools/cardsim/CardSimEngine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cmath>
#include <cstdio>

namespace {

// "<motor>:<counts>[:<counts>]" with a motor of 1..12; false when malformed.
bool motorValues(const QString &text, int count, int *motor, double values[2])
{
    // Splitting on ":" must give one part more than count: "3:-1000:2000" with count 2 has three
    // parts and yields motor 3 and the values -1000 and 2000. A part too few or too many is
    // refused before a part is read.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != count + 1)
        return false;
    bool ok = false;
    *motor = parts.at(0).toInt(&ok);
    // *motor is already written when this check refuses it, so on false the caller must not use
    // the outputs.
    if (!ok || *motor < 1 || *motor > CardSimEngine::motorCount)
        return false;
    // With count 1 the second slot of values stays unset, so a caller may read just the first
    // count entries.
    for (int i = 0; i < count; ++i) {
        values[i] = parts.at(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return false;
    }
    return true;
}

} // namespace

// Runs in a fixed order: parse the options, configure the engine, listen, attach the serial line,
// then enter the event loop. Everything a client can notice is set before the port opens, so the
// first request meets a configured card. A value refused on the way ends the program with 1 and a
// line on stderr.
int main(int argc, char **argv)
{
    // Must exist before the parser processes the arguments and before the engine is made. The
    // engine is declared later and so is destroyed first, while the application object is still
    // there.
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
    const QCommandLineOption rateOption(QStringLiteral("program-rate"),
                                        QStringLiteral("Motion program lines run per second (0: none)."),
                                        QStringLiteral("lines"), QStringLiteral("0"));
    const QCommandLineOption travelOption(QStringLiteral("travel"),
                                          QStringLiteral("A motor's travel range in counts (repeatable)."),
                                          QStringLiteral("motor:min:max"));
    const QCommandLineOption positionOption(QStringLiteral("position"),
                                            QStringLiteral("A motor's start position in counts (repeatable)."),
                                            QStringLiteral("motor:counts"));
    const QCommandLineOption traceOption(QStringLiteral("trace"),
                                         QStringLiteral("Append the lines run and the motor commands to this file."),
                                         QStringLiteral("file"));
    // With no value name this is a plain switch, read through isSet alone.
    const QCommandLineOption physicalOption(
        QStringLiteral("physical"), QStringLiteral("Lines take the time their moves and waits take (flying runs)."));
    const QCommandLineOption fpgaOption(QStringLiteral("fpga"),
                                        QStringLiteral("Append \" FPGA:<version>[<mask>]\" to the \"ver\" reply."),
                                        QStringLiteral("version,hexmask"));
    const QCommandLineOption sceneOption(QStringLiteral("scene"),
                                         QStringLiteral("The camera scene: marks and cameras (JSON)."),
                                         QStringLiteral("file"));
    const QCommandLineOption cameraDirOption(
        QStringLiteral("camera-dir"), QStringLiteral("Keep the cameras' pictures and camsim.json in this folder."),
        QStringLiteral("folder"));
    parser.addOptions({portOption, ptyOption, versionOption, scaleOption, drainOption, rateOption, travelOption,
                       positionOption, traceOption, physicalOption, fpgaOption, sceneOption, cameraDirOption});
    // Ends the process itself for --help and for unknown options, so the code below sees a command
    // line that parsed.
    parser.process(app);

    CardSimEngine engine;
    // Without --board the engine keeps the version text it starts with.
    if (parser.isSet(versionOption))
        engine.setVersionText(parser.value(versionOption).toLatin1());
    // These three setters run even when their options are absent, with the default texts "1", "0"
    // and "0".
    engine.setTimeScale(parser.value(scaleOption).toDouble());
    engine.setGalvoDrainRate(parser.value(drainOption).toDouble());
    engine.setProgramRate(parser.value(rateOption).toDouble());
    // values returns each occurrence in command-line order, so when a motor is named twice its
    // later range is set last.
    for (const QString &text : parser.values(travelOption)) {
        int motor = 0;
        double range[2];
        if (!motorValues(text, 2, &motor, range)) {
            std::fprintf(stderr, "cardsim: bad --travel %s (motor:min:max)\n", qPrintable(text));
            return 1;
        }
        // Motor m has its Ix00 at number m * 100: for motor 3 that is I300.
        engine.setMotorTravel(motor, range[0], range[1]);
        // A motor of the machine is an active axis (Ix00 = 1), as on a set-up card.
        engine.setIVariable(motor * 100, 1);
    }
    // Independent of --travel: a motor given just a position is not made an active axis here.
    for (const QString &text : parser.values(positionOption)) {
        int motor = 0;
        // Two slots because motorValues takes an array of two; with count 1 it fills counts[0]
        // alone.
        double counts[2];
        if (!motorValues(text, 1, &motor, counts)) {
            std::fprintf(stderr, "cardsim: bad --position %s (motor:counts)\n", qPrintable(text));
            return 1;
        }
        engine.setMotorPosition(motor, counts[0]);
    }
    engine.setPhysicalTiming(parser.isSet(physicalOption));
    if (parser.isSet(fpgaOption)) {
        const QStringList parts = parser.value(fpgaOption).split(QLatin1Char(','));
        bool okVersion = false, okMask = false;
        // value() gives an empty string for a missing part where at() would assert, so the
        // conversions can run before the number of parts is checked. "2.5,1F" gives version 2.5
        // and mask 0x1F = 31.
        const double version = parts.value(0).toDouble(&okVersion);
        const uint mask = parts.value(1).toUInt(&okMask, 16);
        if (parts.size() != 2 || !okVersion || !okMask || !std::isfinite(version)) {
            std::fprintf(stderr, "cardsim: bad --fpga %s (version,hexmask)\n", qPrintable(parser.value(fpgaOption)));
            return 1;
        }
        engine.setFpgaFeatures(version, mask);
    }
    // The file is opened only when the option is given; a trace that cannot be written stops the
    // program rather than running without one.
    if (parser.isSet(traceOption) && !engine.setTraceFile(parser.value(traceOption))) {
        std::fprintf(stderr, "cardsim: cannot write %s\n", qPrintable(parser.value(traceOption)));
        return 1;
    }
    // Shared by the scene and the camera folder; each failure returns at once, so the text printed
    // belongs to the step that failed.
    QString error;
    if (parser.isSet(sceneOption) && !engine.loadScene(parser.value(sceneOption), &error)) {
        std::fprintf(stderr, "cardsim: scene %s: %s\n", qPrintable(parser.value(sceneOption)), qPrintable(error));
        return 1;
    }
    if (parser.isSet(cameraDirOption) && !engine.setCameraFolder(parser.value(cameraDirOption), &error)) {
        std::fprintf(stderr, "cardsim: camera folder: %s\n", qPrintable(error));
        return 1;
    }
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The range test comes before the cast, which would turn 70000 into 4464 and listen on a port
    // nobody asked for. Text that is no number, a port out of range and a failed listen all end up
    // as 0.
    const quint16 bound = ok && port <= 65535 ? engine.listen(quint16(port)) : 0;
    if (!bound) {
        std::fprintf(stderr, "cardsim: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    // Comes before the line on stdout, so whoever waits for that line finds both the port and the
    // serial line open.
    if (parser.isSet(ptyOption) && !engine.attachPty(parser.value(ptyOption))) {
        std::fprintf(stderr, "cardsim: cannot open %s\n", qPrintable(parser.value(ptyOption)));
        return 1;
    }
    // Prints the port that listen returned, not the option's text, which matters when --port 0
    // leaves the choice open.
    std::printf("cardsim listening on 127.0.0.1:%u\n", unsigned(bound));
    if (parser.isSet(cameraDirOption))
        std::printf("cardsim camera pictures in %s\n", qPrintable(engine.cameraFolder()));
    // stdout is block-buffered when it goes to a pipe; without the flush a parent process would
    // not see these lines while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}
