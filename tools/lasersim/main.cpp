// The laser simulator as a program: serves COM<n> in the serial folder with
// a named responder until interrupted.

#include "tools/lasersim/LaserSimEngine.h"
#include "tools/lasersim/LaserSimModbusSlave.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"
#include "tools/lasersim/LaserSimTelnetServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Index 0 is watched by the event loop, index 1 is written by the handler. It has to be global
// because a signal handler gets no context argument.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls are allowed. write() is one and
// QCoreApplication::quit() is not, so the handler just passes a byte to the event loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t r = ::write(signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so the COM link is removed on the way out.
void quitOnSignals(QCoreApplication &app)
{
    // On failure the default signal actions stay in place, so the process can still be
    // interrupted, only without an orderly exit.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    // The socket pair and its notifier exist before the handlers are installed, so a signal caught
    // by onSignal() always has a valid descriptor to write to. The byte is never read back, since
    // its arrival alone ends the loop.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Turns a spec such as "split:at=3,delay=50" into a fault. It returns false for an unknown kind or
// key, a pair without "=" or a number that does not parse. The fault may be partly filled by then,
// so the caller must drop it.
bool parseFault(const QString &spec, LaserSimFault *fault)
{
    static const struct {
        const char *name;
        LaserSimFault::Kind kind;
    } kinds[] = {
        {"delay", LaserSimFault::Delay}, {"split", LaserSimFault::Split},     {"silence", LaserSimFault::Silence},
        {"cut", LaserSimFault::Cut},     {"garble", LaserSimFault::Garble},   {"flood", LaserSimFault::Flood},
        {"replace", LaserSimFault::Replace}, {"trickle", LaserSimFault::Trickle},
        {"previous", LaserSimFault::Previous},
    };
    const int colon = spec.indexOf(QLatin1Char(':'));
    const QString kind = spec.left(colon < 0 ? spec.size() : colon);
    bool known = false;
    for (const auto &k : kinds) {
        if (kind == QLatin1String(k.name)) {
            fault->kind = k.kind;
            known = true;
        }
    }
    if (!known)
        return false;
    // Set before the early return so that a bare kind such as "silence" gets it too; a "times" key
    // below overrides it.
    fault->times = -1;
    if (colon < 0)
        return true;
    // Commas split the text before any value is decoded, so a comma inside match or bytes has to
    // be written as an escape. Empty pieces are skipped, which makes "cut:" and a trailing comma
    // valid.
    for (const QString &pair : spec.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "match=DIO=1" gives the key "match" and the value
        // "DIO=1".
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            return false;
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        // Starts true because the text keys involve no number conversion that could set it.
        bool ok = true;
        if (key == QLatin1String("match"))
            fault->match = LaserSimResponder::decode(value);
        else if (key == QLatin1String("bytes"))
            fault->bytes = LaserSimResponder::decode(value);
        else if (key == QLatin1String("skip"))
            fault->skip = value.toInt(&ok);
        else if (key == QLatin1String("times"))
            fault->times = value.toInt(&ok);
        else if (key == QLatin1String("delay"))
            fault->delayMs = value.toInt(&ok);
        else if (key == QLatin1String("at"))
            fault->at = value.toInt(&ok);
        else if (key == QLatin1String("size"))
            fault->size = value.toInt(&ok);
        else
            return false;
        if (!ok)
            return false;
    }
    return true;
}

// Prints what the telnet laser or the Modbus slave took since the last look.
void printNewRequests(QCoreApplication &app, const std::function<QList<QByteArray>()> &taken, const char *prefix,
                      bool hex)
{
    // Polling keeps the printing on the main thread, whichever thread records the requests. The
    // prefix is captured as a bare pointer, so it must outlive the timer; the callers pass string
    // literals.
    auto *timer = new QTimer(&app);
    // The lambda's captures are const copies, so the count sits behind a shared pointer where each
    // tick can update it.
    auto printed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, &app, [=] {
        const QList<QByteArray> all = taken();
        // With 3 printed and 5 in the list, this prints indexes 3 and 4 and then stores 5. The
        // list is expected only to grow.
        for (int i = *printed; i < all.size(); ++i)
            std::printf("%s <- %s\n", prefix,
                        hex ? all.at(i).toHex(' ').constData() : qPrintable(LaserSimResponder::encode(all.at(i))));
        *printed = all.size();
        // Output to a pipe or file is block-buffered, so without this a reader would see the
        // requests late.
        std::fflush(stdout);
    });
    timer->start(100);
}

// The server lives on this stack frame and the printing lambda refers to it. That holds because
// the timer fires only inside app.exec(), which returns before the server is destroyed.
int serveTelnet(QCoreApplication &app, const QString &portText)
{
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    LaserSimTelnetServer server;
    // The range is tested before the cast: 65536 would otherwise wrap to 0 and quietly ask for any
    // free port.
    if (!ok || port > 65535 || !server.start(quint16(port))) {
        std::fprintf(stderr, "lasersim: cannot listen on 127.0.0.1:%s\n", qPrintable(portText));
        return 1;
    }
    printNewRequests(app, [&server] { return server.commandTexts(); }, "telnet", false);
    quitOnSignals(app);
    // Prints the port the server reports, not the text given, since 0 lets the system choose one.
    std::printf("lasersim telnet laser on 127.0.0.1:%u\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}

// Returns 2 for unusable arguments and 1 when the slave cannot start, otherwise the event loop's
// result.
int serveModbusSlave(QCoreApplication &app, int com, const QString &idText, const QString &dir, int baud,
                     const QStringList &registers)
{
    bool ok = false;
    const int id = idText.toInt(&ok);
    // Modbus gives single slaves the addresses 1 to 247; 0 is the broadcast address.
    if (!ok || id < 1 || id > 247) {
        std::fprintf(stderr, "lasersim: --modbus-slave wants a slave id 1..247\n");
        return 2;
    }
    LaserSimModbusSlave slave(id);
    if (!dir.isEmpty())
        slave.setSerialDir(dir);
    // Registers are filled before start(), so the first request already finds their values.
    for (const QString &pair : registers) {
        const QStringList parts = pair.split(QLatin1Char('='));
        bool regOk = false;
        bool valueOk = false;
        // Base 0 takes the notation from the prefix: "0x10=0xFF" sets register 16 to 255, and a
        // leading 0 means octal.
        const int reg = parts.value(0).toInt(&regOk, 0);
        // value(1) yields an empty string when there is no "=", so the conversion fails instead of
        // the index running out of range.
        const uint value = parts.value(1).toUInt(&valueOk, 0);
        if (parts.size() != 2 || !regOk || !valueOk || value > 0xFFFF) {
            std::fprintf(stderr, "lasersim: --register wants REG=VALUE, not \"%s\"\n", qPrintable(pair));
            return 2;
        }
        slave.setRegister(reg, quint16(value));
    }
    if (!slave.start(com, baud)) {
        std::fprintf(stderr, "lasersim: cannot serve a Modbus slave on COM%d (is socat installed?)\n", com);
        return 1;
    }
    // Printed as hex because Modbus requests are binary, unlike the telnet text commands.
    printNewRequests(
        app,
        [&slave] {
            QList<QByteArray> out;
            for (const LaserSimModbusSlave::Request &r : slave.requests())
                out.append(r.bytes);
            return out;
        },
        "modbus", true);
    quitOnSignals(app);
    std::printf("lasersim Modbus slave %d serving %s\n", id, qPrintable(slave.nearPath()));
    std::fflush(stdout);
    return app.exec();
}

} // namespace

// Picks one of three services: telnet, Modbus slave or a responder behind the engine. Each check
// returns before the next mode is set up, so the order decides which option wins when several are
// given. Bad arguments handled here return 2, a service that cannot start returns 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lasersim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated laser source on a pty linked as COM<n>."));
    parser.addHelpOption();
    const QCommandLineOption comOption(QStringLiteral("com"), QStringLiteral("Port number n of COM<n>."),
                                       QStringLiteral("n"));
    const QCommandLineOption responderOption(QStringLiteral("responder"), QStringLiteral("Responder name."),
                                             QStringLiteral("name"), QStringLiteral("scripted"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the responder names."));
    const QCommandLineOption dirOption(QStringLiteral("serial-dir"),
                                       QStringLiteral("Folder of the COM links (default $VARNOK_SERIAL_DIR)."),
                                       QStringLiteral("dir"));
    const QCommandLineOption replyOption(QStringLiteral("reply"),
                                         QStringLiteral("Scripted answer REQUEST=>REPLY (\\r \\n \\xHH escapes)."),
                                         QStringLiteral("pair"));
    const QCommandLineOption fallbackOption(QStringLiteral("fallback"),
                                            QStringLiteral("Scripted answer to any other line."),
                                            QStringLiteral("reply"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QStringLiteral("Delay of every answer, ms."),
                                         QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("kind[:key=value,...], kind one of delay split silence cut garble flood replace, keys match "
                       "skip times delay at size bytes."),
        QStringLiteral("spec"));
    const QCommandLineOption scaleOption(QStringLiteral("time-scale"), QStringLiteral("Factor on every delay."),
                                         QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption telnetOption(QStringLiteral("telnet"),
                                          QStringLiteral("Serve a telnet laser on 127.0.0.1:<port> instead (0: any)."),
                                          QStringLiteral("port"));
    const QCommandLineOption modbusOption(QStringLiteral("modbus-slave"),
                                          QStringLiteral("Serve COM<n> with a libmodbus slave of this id instead."),
                                          QStringLiteral("id"));
    const QCommandLineOption baudOption(QStringLiteral("baud"), QStringLiteral("The Modbus slave's baud rate."),
                                        QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption registerOption(QStringLiteral("register"),
                                            QStringLiteral("A Modbus register's first value, REG=VALUE."),
                                            QStringLiteral("pair"));
    parser.addOptions({comOption, responderOption, listOption, dirOption, replyOption, fallbackOption, delayOption,
                       faultOption, scaleOption, telnetOption, modbusOption, baudOption, registerOption});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    parser.process(app);

    if (parser.isSet(listOption)) {
        for (const QString &name : LaserSimResponder::names())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    // Comes before the --com check because the telnet laser needs no COM port.
    if (parser.isSet(telnetOption))
        return serveTelnet(app, parser.value(telnetOption));
    bool ok = false;
    // A missing --com gives an empty string, which fails the conversion, so one test covers
    // missing, malformed and too small.
    const int com = parser.value(comOption).toInt(&ok);
    if (!ok || com < 1) {
        std::fprintf(stderr, "lasersim: --com <n> (1 or more) is required\n");
        return 2;
    }
    if (parser.isSet(modbusOption))
        return serveModbusSlave(app, com, parser.value(modbusOption), parser.value(dirOption),
                                parser.value(baudOption).toInt(), parser.values(registerOption));
    std::unique_ptr<LaserSimResponder> responder = LaserSimResponder::create(parser.value(responderOption));
    if (!responder) {
        std::fprintf(stderr, "lasersim: no responder \"%s\" (--list names them)\n",
                     qPrintable(parser.value(responderOption)));
        return 2;
    }
    // Only the scripted responder takes --reply and --fallback. This has to happen while the
    // responder is still owned here, before it is moved into the engine.
    if (auto *scripted = dynamic_cast<LaserSimScriptedResponder *>(responder.get())) {
        for (const QString &pair : parser.values(replyOption)) {
            const int arrow = pair.indexOf(QLatin1String("=>"));
            // Rejects a missing arrow and an empty request. The pair is cut at the first "=>" and
            // each side is decoded afterwards, so an escaped arrow in the request does not split
            // it.
            if (arrow <= 0) {
                std::fprintf(stderr, "lasersim: --reply wants REQUEST=>REPLY, not \"%s\"\n", qPrintable(pair));
                return 2;
            }
            scripted->setReply(LaserSimResponder::decode(pair.left(arrow)),
                               LaserSimResponder::decode(pair.mid(arrow + 2)));
        }
        if (parser.isSet(fallbackOption))
            scripted->setFallback(LaserSimResponder::decode(parser.value(fallbackOption)));
    }

    LaserSimEngine engine;
    if (parser.isSet(dirOption))
        engine.setSerialDir(parser.value(dirOption));
    // Checked after the option is applied, so it fails only when neither the option nor the
    // engine's own default gives a folder.
    if (engine.serialDir().isEmpty()) {
        std::fprintf(stderr, "lasersim: set VARNOK_SERIAL_DIR or --serial-dir\n");
        return 2;
    }
    engine.setTimeScale(parser.value(scaleOption).toDouble());
    // Ownership passes to the engine here; responder is empty afterwards and must not be used
    // again.
    if (!engine.addLaser(com, std::move(responder))) {
        std::fprintf(stderr, "lasersim: cannot link a pty as %s/COM%d\n", qPrintable(engine.serialDir()), com);
        return 1;
    }
    engine.setReplyDelay(com, parser.value(delayOption).toInt());
    for (const QString &spec : parser.values(faultOption)) {
        // A new object for every spec, so no field set by one --fault carries over into the next.
        LaserSimFault fault;
        if (!parseFault(spec, &fault)) {
            std::fprintf(stderr, "lasersim: bad --fault \"%s\"\n", qPrintable(spec));
            return 2;
        }
        engine.addFault(com, fault);
    }
    // Encoding turns control bytes into escapes, which keeps each request and each answer on one
    // printed line.
    QObject::connect(&engine, &LaserSimEngine::requestAnswered, &app,
                     [](int com, const QByteArray &request, const QByteArray &answer) {
                         std::printf("COM%d <- %s\nCOM%d -> %s\n", com,
                                     qPrintable(LaserSimResponder::encode(request)), com,
                                     qPrintable(LaserSimResponder::encode(answer)));
                         std::fflush(stdout);
                     });
    quitOnSignals(app);
    std::printf("lasersim serving %s -> %s\n", qPrintable(engine.linkPath(com)), qPrintable(engine.slaveName(com)));
    std::fflush(stdout);
    // The engine was created after app, so it is destroyed first, once the loop has ended.
    return app.exec();
}
