/*
 * Simulates a laser and motion card that is driven by text requests. process() logs a request,
 * applies injected faults and hands it to dispatch(), which tries exact handlers, prefix handlers,
 * motor commands, IO words and variables before it takes the text as a line for an open buffer.
 * Time passes in advanceMotors(), which brings buffers, flight and motors up to the clock, so code
 * that reads moving state calls it first. The state is guarded by m_mutex, which handlers running
 * under process() may lock again. Calls into the camera folder that take its own lock are made
 * without m_mutex, since the folder asks the engine for positions while holding that lock.
 */
#include "tools/cardsim/CardSimEngine.h"

#include "tools/cardsim/CardSimCameraFolder.h"
#include "tools/cardsim/CardSimConnection.h"
#include "tools/cardsim/CardSimFdDevice.h"
#include "tools/cardsim/CardSimFiberLaser.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QVarLengthArray>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Motor commands ("#1j=…", "#3hm", "#2k") and writes ("M1014=1", "I124=20"):
// what changes the machine, without the status polls that would bury it.
bool isTracedRequest(const QByteArray &request)
{
    // A request starting with "#" is judged by the verb after the motor number: in "#12j=5" the
    // digits end at index 3 and the "j" there makes it traced, while "#3P" and "#3MS" are polls
    // and are left out. The test for "=" further down does not see these requests.
    if (request.startsWith('#')) {
        int i = 1;
        while (i < request.size() && std::isdigit(uchar(request.at(i))))
            ++i;
        if (i == 1 || i >= request.size())
            return false;
        const char c = request.at(i);
        return c == 'j' || c == 'J' || c == 'k' || c == 'K' || request.mid(i).startsWith("hm")
               || request.mid(i).startsWith("HMZ");
    }
    // The camera lights ("EPWM OPEN", "EPWM2 50000,11", ...) and the fiber laser's red pilot
    // light ("FLC RL,1") switch outputs of the card.
    return request.contains('=') || request.startsWith("EPWM") || request.startsWith("FLC RL,");
}

// Card variables whose value is a general-purpose IO word.
constexpr int gpInputWordVariable = 69;
// Requests for these two variables go to word 1 of the IO maps in variable(), so "M39" and
// "*GPOUT1" are the same value.
constexpr int gpOutputWordVariable = 39;
constexpr int logLimit = 100000; // requests kept in the command log
constexpr double defaultMotorSpeed = 100.0;       // user units per second while I<n>24 is unset
// Also used where a definition says 0 counts per unit, which would otherwise divide by zero.
constexpr double defaultCountsPerUnit = 1000.0;   // for a motor without definition
// The longest a motor carrying a camera of the camera folder waits, after it
// came to rest, for the folder's picture to show it there (simulated s).
constexpr double cameraSettleBoundSeconds = 2.0;
// Sets how often a moving motor is refreshed, not how far it gets: advanceMotors() works from the
// time that really passed.
constexpr int motionTickMs = 5;
constexpr int executionLogLimit = 2000000;
// A dot waits this long of wall-clock time for a platform with nothing left to
// do before it counts as missed: long enough for the next packet of platform
// lines to come in on a loaded machine.
constexpr double missedDotSeconds = 0.1;

QByteArray okReply()
{
    return QByteArrayLiteral("OK");
}

bool parseInt(const QByteArray &text, qint64 *value)
{
    // The whole text has to be a number, so "12x" fails. The value is overwritten with 0 on
    // failure, so callers must look at the result first.
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

// "SCPL a,vFFs" (count 2), "SCPT d,v,aFFs" (count 3): the numbers into v, the
// smoothing value s last; false unless every one reads and none but s is
// negative.
bool scpNumbers(const QByteArray &request, int count, double *v)
{
    // "SCPL 1000,200FF5" gives "1000" and ",200" as the first two captures, which split into two
    // parts, and "5" as the third: v becomes 1000, 200, 5. The caller's array therefore needs
    // count + 1 places.
    static const QRegularExpression form(
        QStringLiteral("^SCP[LT] *([^,F]+)((?:,[^,F]+)*)FF(.+)$"));
    const auto m = form.match(QString::fromLatin1(request));
    if (!m.hasMatch())
        return false;
    const QStringList parts = (m.captured(1) + m.captured(2)).split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    for (int i = 0; i <= count; ++i) {
        bool ok = false;
        v[i] = (i < count ? parts.at(i) : m.captured(3)).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v[i]) || (i < count && v[i] < 0))
            return false;
    }
    return true;
}

} // namespace

CardSimEngine::CardSimEngine(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_motionTimer = new QTimer(this); // moves with the engine to its thread
    m_motionTimer->setInterval(motionTickMs);
    // The timer runs while a motor moves and stops itself afterwards; moveMotor() starts it again.
    // What else depends on time, such as a home search, is caught up by the next call that
    // advances the state.
    connect(m_motionTimer, &QTimer::timeout, this, [this] {
        QMutexLocker lock(&m_mutex);
        advanceMotors();
        bool moving = false;
        for (int n = 1; n <= motorCount; ++n)
            moving = moving || m_motors[n].moving;
        if (!moving)
            m_motionTimer->stop();
    });
    // The buffer numbers in the execution log are set here: 0 for the motion programme, 1 and 2
    // for the galvo heads, plbBase plus its number for a program buffer. The gate requests log -1
    // when no buffer ran them.
    m_programQueue.setExecutor([this](const QByteArray &line, double seconds) { execute(0, line, seconds); });
    m_galvo.setExecutor([this](const QByteArray &line, double seconds) { execute(1, line, seconds); });
    m_galvo2.setExecutor([this](const QByteArray &line, double seconds) { execute(2, line, seconds); });
    m_plb.setExecutor([this](int buffer, const QByteArray &line, double seconds) {
        execute(CardSimExecution::plbBase + buffer, line, seconds);
    });
    // With physical timing the flight pulls lines from the two queues through these sources, each
    // with a test of whether it may. The motor side also has to wait while its queue is gated at
    // "G95".
    m_flight.setSource(CardSimFlight::Motor,
                       {[this](QByteArray *line) { return m_programQueue.takeNext(line); },
                        [this] { return m_bufferOpen && m_programQueue.mayRun() && !m_programQueue.isGated(); }});
    m_flight.setSource(CardSimFlight::Galvo,
                       {[this](QByteArray *line) { return m_galvo.queue().takeNext(line); },
                        [this] { return m_galvo.isOpen() && m_galvo.queue().mayRun(); }});
    m_flight.setRecorder([this](int side, const QByteArray &line, double began, double ended) {
        recordFlight(side, line, began, ended);
    });
    installDefaultHandlers();
    // Installed after the defaults, so a handler for the same request replaces the default one.
    CardSimFiberLaser::install(*this);
    m_scene = std::make_unique<CardSimScene>();
    m_cameraFolder = new CardSimCameraFolder(this); // moves with the engine to its thread
}

// A connection's destructor calls replyDone(), and its destroyed signal lowers m_connections. Left
// to QObject's own clean-up of children, both would run after these members are gone.
CardSimEngine::~CardSimEngine()
{
    // The connections use the state while they go.
    qDeleteAll(findChildren<CardSimConnection *>(QString(), Qt::FindDirectChildrenOnly));
}

quint16 CardSimEngine::listen(quint16 port)
{
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server->nextPendingConnection()) {
                // Turns off the collecting of small packets, so that short answers leave at once.
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                attachStream(s);
            }
        });
    }
    // Once listening, the server keeps its port and a further call returns that one whatever is
    // asked for; 0 means failure. The server is bound to the local host, and port 0 lets the
    // system choose.
    if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, port))
        return 0;
    return m_server->serverPort();
}

void CardSimEngine::attachStream(QIODevice *device)
{
    int id;
    {
        QMutexLocker lock(&m_mutex);
        id = m_nextConnection++;
        ++m_connections;
    }
    auto *c = new CardSimConnection(this, device, id);
    // The destroyed signal comes however a connection ends, so the count falls in this one place.
    // Both notifications are emitted after the lock is released.
    connect(c, &QObject::destroyed, this, [this] {
        {
            QMutexLocker lock(&m_mutex);
            --m_connections;
        }
        emit connectionCountChanged();
    });
    emit connectionCountChanged();
}

bool CardSimEngine::attachPty(const QString &path)
{
    // The device belongs to this function until attachStream() hands it to a connection, so it is
    // deleted here when it does not open.
    auto *device = new CardSimFdDevice(path);
    if (!device->open(QIODevice::ReadWrite)) {
        delete device;
        return false;
    }
    attachStream(device);
    return true;
}

void CardSimEngine::setHandler(const QByteArray &request, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_exact.insert(request, std::move(handler));
}

void CardSimEngine::setPrefixHandler(const QByteArray &prefix, Handler handler)
{
    QMutexLocker lock(&m_mutex);
    // A prefix already known keeps its place in the list and just gets the new handler.
    for (auto &p : m_prefix) {
        if (p.first == prefix) {
            p.second = std::move(handler);
            return;
        }
    }
    // The list is kept longest prefix first, because dispatch() takes the first that matches:
    // "SPWM FPS " has to be tried before "SPWM ". A new prefix goes behind those of its own
    // length.
    int at = 0;
    while (at < m_prefix.size() && m_prefix[at].first.size() >= prefix.size())
        ++at;
    m_prefix.insert(at, qMakePair(prefix, std::move(handler)));
}

void CardSimEngine::installDefaultHandlers()
{
    m_exact.insert("ver", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        QByteArray text = e.m_version;
        // With version 1.5 and mask 0x1f the text ends in " FPGA:1.50[1f]".
        if (e.m_fpga)
            text += QString::asprintf(" FPGA:%.2f[%x]", e.m_fpgaVersion, e.m_fpgaMask).toLatin1();
        return CardSimReply::text(text);
    });
    m_exact.insert("version", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(e.m_version);
    });
    m_exact.insert("PR", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        const qint64 count = e.waitingLines();
        const char *state = e.m_galvo.isHeld() ? ",S,0," : count ? ",B,0," : ",I,0,";
        int overflow = e.m_flight.overflowFlag();
        // An overflow set through setGalvoOverflow() is held back until the card is idle and not
        // held, is reported in one answer, and is then cleared.
        if (!e.m_galvo.isHeld() && count == 0 && e.m_pendingOverflow != 0) {
            overflow = e.m_pendingOverflow;
            e.m_pendingOverflow = 0;
        }
        return CardSimReply::text(QByteArray::number(count) + state + QByteArray::number(overflow) + ",R");
    });
    // The motion programme's lines not yet run (the one in progress counts).
    m_exact.insert("@M1<PR", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(QByteArray::number(e.programWaiting()));
    });
    m_exact.insert("open buffer", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        // Opening selects the motor side as well, so with physical timing the following lines go
        // to the motion programme even if the galvo buffer is open.
        e.m_bufferOpen = true;
        e.m_motorSelected = true;
        e.m_programQueue.setRunning(true, e.m_timeScale);
        return CardSimReply::text(okReply());
    });
    m_exact.insert("close buffer", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        // What has not run yet is dropped.
        e.m_bufferOpen = false;
        // Besides dropping the lines this lifts a pause, so the next "open buffer" does not start
        // paused, and ends what the flight was doing for the motor side, which the queue no longer
        // holds.
        e.m_programQueue.clear(e.m_timeScale);
        e.m_programQueue.setRunning(false, e.m_timeScale);
        e.m_programQueue.setPaused(false, e.m_timeScale);
        e.m_flight.abort(CardSimFlight::Motor);
        return CardSimReply::text(okReply());
    });
    m_exact.insert("a", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        // Drops the waiting lines and stops the motors, but leaves the buffer open: new lines are
        // taken right after it.
        e.m_programQueue.clear(e.m_timeScale);
        e.m_flight.abort(CardSimFlight::Motor);
        e.stopMotors();
        return CardSimReply::text(okReply());
    });
    // Follow zero and time of the galvo ("FG Z<x>,<y>", "FG T<t>") and the
    // flying start of a one-axis unit ("FG S<x>,<y>", kept only).
    setPrefixHandler("*EAI", [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        // An analogue input is read by its channel number: "*EAI3" takes the 3 from index 4. A
        // channel that was not set reads 0.0000.
        bool ok = false;
        const int channel = r.mid(4).toInt(&ok);
        if (!ok)
            return CardSimReply::text("[ERR]");
        return CardSimReply::text(QByteArray::number(e.m_analogIn.value(channel, 0.0), 'f', 4));
    });
    setPrefixHandler("FG ", [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        // The first capture is Z or S and is empty for the T form, which is how the two are told
        // apart below. Text that matches but is no number, such as "1-2", changes nothing and ends
        // in the refusal.
        static const QRegularExpression form(QStringLiteral("^FG (?:([ZS])\\s*([-+0-9.eE]+)\\s*,\\s*([-+0-9.eE]+)|T\\s*([-+0-9.eE]+))$"));
        const auto m = form.match(QString::fromLatin1(r));
        bool okX = false, okY = false, okT = false;
        if (m.hasMatch() && m.capturedLength(1) > 0) {
            const double x = m.captured(2).toDouble(&okX), y = m.captured(3).toDouble(&okY);
            if (okX && okY && std::isfinite(x) && std::isfinite(y)) {
                if (m.captured(1) == QLatin1String("Z"))
                    e.m_flight.setFollowZero(QPointF(x, y));
                else
                    e.m_flyStart = QPointF(x, y);
                return CardSimReply::text(okReply());
            }
        } else if (m.hasMatch()) {
            const double t = m.captured(4).toDouble(&okT);
            if (okT && std::isfinite(t)) {
                e.m_flight.setFollowTime(t);
                return CardSimReply::text(okReply());
            }
        }
        return CardSimReply::text("[ERR]");
    });
    // The flying coordinate system: three axes with their counts per mm and
    // motor numbers; kept as text only.
    setPrefixHandler("CSD1", [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        static const QRegularExpression form(QStringLiteral("^CSD1X(\\d+)#([1-8])Y(\\d+)#([1-8])Z(\\d+)#([1-8])$"));
        const auto m = form.match(QString::fromLatin1(r));
        // toInt() gives 0 for a number too large for an int, so this one test refuses zero and
        // overflowing counts alike.
        if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(3).toInt() <= 0 || m.captured(5).toInt() <= 0)
            return CardSimReply::text("[ERR]");
        QMutexLocker lock(&e.m_mutex);
        e.m_flyCoordinateSystem = r;
        return CardSimReply::text(okReply());
    });
    // The flying gate: a line of the motor program where it goes in order
    // behind lines still to run; at once otherwise (and then the same thing).
    for (const char *request : {"gatgat", "endgat"}) {
        m_exact.insert(request, [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
            e.advanceMotors();
            // A paused programme counts as having lines before it even when its queue is empty.
            // With physical timing a line the flight has taken is no longer in the queue's count,
            // hence the extra test of the flight.
            if (e.m_bufferOpen && e.m_motorSelected
                && (e.m_programQueue.isPaused() || e.m_programQueue.waiting(e.m_timeScale) > 0
                    || (e.m_physical && e.m_flight.busy(CardSimFlight::Motor))))
                return e.programLine(r);
            e.m_flight.setGate(r == "gatgat");
            // No buffer ran this line, so it is logged here. In its queued form execute() or
            // recordFlight() sets the gate or logs it.
            CardSimExecution x;
            x.seconds = x.began = e.m_physical ? e.m_flight.seconds() : e.m_simSeconds;
            x.buffer = -1;
            x.line = r;
            // Where the machine stands as the gate switches.
            x.galvo = x.deflection = e.m_galvoPosition[1];
            x.axis1 = e.m_motors[1].position;
            x.axis2 = e.m_motors[2].position;
            x.axis5 = e.m_motors[5].position;
            x.axis6 = e.m_motors[6].position;
            x.laserOn = e.m_laserOn;
            if (e.m_physical) {
                x.platform = e.m_flight.platform();
                x.tool = e.m_flight.toolPoint();
            }
            e.logExecution(x);
            return CardSimReply::text(okReply());
        });
    }
    // The platform's own trapezoidal move: "SCPL a,vFFs" the acceleration
    // length v^2 / (2a), "SCPT d,v,aFFs" the time of a move of d mm in ms, as
    // physical timing moves it (s, a smoothing value, changes nothing).
    setPrefixHandler("SCPL", [](CardSimEngine &, const QByteArray &r, CardSimSession &) {
        double v[3];
        if (!scpNumbers(r, 2, v))
            return CardSimReply::text("[ERR]");
        // An acceleration of 1000 and a speed of 200 give 200 * 200 / 2000 = 20.0000. A zero in
        // either gives 0, which also avoids the division.
        const double accel = v[0], speed = v[1];
        const double length = accel > 0 && speed > 0 ? speed * speed / (2 * accel) : 0.0;
        return CardSimReply::text(QByteArray::number(length, 'f', 4));
    });
    setPrefixHandler("SCPT", [](CardSimEngine &, const QByteArray &r, CardSimSession &) {
        double v[4];
        if (!scpNumbers(r, 3, v))
            return CardSimReply::text("[ERR]");
        const double d = v[0], speed = v[1], accel = v[2];
        double seconds = 0.0; // no speed: there at once
        // The platform reaches full speed if the distance covers both ramps, speed^2 / accel. With
        // speed 200 and acceleration 1000 that is 40 mm: a move of 100 mm takes 0.5 + 0.2 s and
        // answers 700.0000, one of 10 mm stays below it and takes 2 * sqrt(0.01) s, so 200.0000.
        // Without acceleration the whole way runs at full speed.
        if (speed > 0 && d > 0)
            seconds = !(accel > 0)              ? d / speed
                      : d >= speed * speed / accel ? d / speed + speed / accel
                                                   : 2 * std::sqrt(d / accel);
        return CardSimReply::text(QByteArray::number(seconds * 1000, 'f', 4));
    });
    // Acknowledged only: coordinate systems, storing settings.
    for (const char *request : {"&1", "&2", "&3", "save"}) {
        m_exact.insert(request, [](CardSimEngine &, const QByteArray &, CardSimSession &) {
            return CardSimReply::text(okReply());
        });
    }

    // Bulk transfers.
    m_prefix.append(qMakePair(QByteArray("!D"), Handler([](CardSimEngine &, const QByteArray &r, CardSimSession &s) {
        // "!D5000-4096" announces 5000 bytes in packets of 4096.
        const int dash = r.indexOf('-', 2);
        qint64 size = -1, pack = 0;
        // The pack size includes the two bytes of "!R", so 3 is the least that carries any data.
        if (dash < 0 || !parseInt(r.mid(2, dash - 2), &size) || !parseInt(r.mid(dash + 1), &pack) || size < 0
            || pack < 3 || pack > 4096)
            return CardSimReply::text("[ERR]");
        // From here CardSimConnection reads this stream by length instead of by NUL, until
        // packet() has counted the size down. A size of 0 expects no packet at all.
        s.downloadRemaining = size;
        s.packSize = int(pack);
        s.downloadData.clear();
        return CardSimReply::text("[!D]");
    })));
    // Acknowledged only: a download is completed by its last byte in packet(), not by this
    // request.
    m_exact.insert("!E", [](CardSimEngine &, const QByteArray &, CardSimSession &) {
        return CardSimReply::text("[!E]");
    });
    // Appended rather than inserted by length: with two characters these prefixes are shorter than
    // those registered before them, so the list stays longest first.
    m_prefix.append(qMakePair(QByteArray("!U"), Handler([](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        const int dash = r.indexOf('-', 2);
        qint64 mask = 0, pack = 0;
        if (dash < 0 || !parseInt(r.mid(2, dash - 2), &mask) || !parseInt(r.mid(dash + 1), &pack) || pack < 1)
            return CardSimReply::text("[ERR]");
        // A copy for the whole upload, so setUploadPayload() does not change a transfer under way.
        // A mask without payload gives an empty upload of size 0.
        e.m_upload = e.m_uploadPayloads.value(int(mask));
        return CardSimReply::text("[!U]" + QByteArray::number(e.m_upload.size()));
    })));
    m_prefix.append(qMakePair(QByteArray("!S"), Handler([](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        qint64 offset = -1;
        // An offset equal to the size is accepted and gives an empty block.
        if (!parseInt(r.mid(2), &offset) || offset < 0 || offset > e.m_upload.size())
            return CardSimReply::text("[ERR]");
        // Blocks hold up to 4096 bytes whatever pack size was asked for: of 5000 bytes "!S0" gets
        // 4096 and "!S4096" the other 904. The reply is raw, so process() adds no NUL to the
        // binary data.
        const QByteArray block = e.m_upload.mid(int(offset), 4096);
        // An empty upload still gets an answer, so the client need not wait.
        return CardSimReply{block.isEmpty() ? QByteArray(1, '\0') : block, true};
    })));
    m_exact.insert("CPWM1", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        e.m_cpwm = true;
        return CardSimReply::text("[SUC]");
    });
    m_exact.insert("CPWM2", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        e.m_cpwm = false;
        return CardSimReply::text("[SUC]");
    });
    m_exact.insert("SPU", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(e.m_servoUpdateFails ? "[ERR]" : "[SUC]");
    });
    // Program buffers: defined, loaded from the last download, run by the card.
    for (const char *prefix : {"plb ", "PLB "}) {
        setPrefixHandler(prefix, [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
            // Brought to the present first, so that a buffer started by this request starts at the
            // current simulated time and not at that of the last query.
            e.advanceMotors();
            return CardSimReply::text(e.m_plb.request(r, e.m_simSeconds, e.m_lastDownload));
        });
    }
    installGalvoHandlers();
}

void CardSimEngine::installGalvoHandlers()
{
    auto acknowledge = [](CardSimEngine &, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(okReply());
    };
    m_exact.insert("open gmbuf", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        // From here lines go to the galvo side with physical timing, until "open buffer" or "BSM"
        // selects the motor side again.
        e.m_motorSelected = false;
        e.m_flight.resetGalvoStream(true);
        return CardSimReply::text(e.m_galvo.open(e.m_timeScale));
    });
    m_exact.insert("close gmbuf", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        e.m_galvo.close(e.m_timeScale);
        e.m_flight.resetGalvoStream(false);
        return CardSimReply::text(okReply());
    });
    // With physical timing "R" and "RE" act on the selected side only.
    m_exact.insert("R", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        if (!e.m_physical || !e.m_motorSelected) {
            // The galvo programme starts: a motion programme waiting at "G95"
            // goes on. The "R" right after "open gmbuf", to a fresh buffer with
            // nothing to run, starts nothing.
            if (e.m_galvo.isOpen() && (e.m_galvo.isPaused() || e.m_galvo.waiting(e.m_timeScale) > 0))
                e.m_programQueue.openGate(e.m_timeScale);
            // Head 1 is started and resumed after the test above, which has to see its paused
            // state as it was before this request.
            e.m_galvo.run(e.m_timeScale);
            e.m_galvo.resume(e.m_timeScale);
            e.m_galvo2.resume(e.m_timeScale);
        }
        if (!e.m_physical || e.m_motorSelected)
            e.m_programQueue.setPaused(false, e.m_timeScale);
        return CardSimReply::text(okReply());
    });
    m_exact.insert("RE", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        if (!e.m_physical || !e.m_motorSelected) {
            e.m_galvo.pause(e.m_timeScale);
            e.m_galvo2.pause(e.m_timeScale);
        }
        if (!e.m_physical || e.m_motorSelected)
            e.m_programQueue.setPaused(true, e.m_timeScale);
        return CardSimReply::text(okReply());
    });
    m_exact.insert("BSM", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        // While the galvo is held, "PR" answers state S. The motor side is selected in the same
        // step, and "BSG" undoes both.
        e.m_galvo.hold(e.m_timeScale);
        e.m_motorSelected = true;
        return CardSimReply::text(okReply());
    });
    m_exact.insert("BSG", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        e.m_galvo.release(e.m_timeScale);
        e.m_motorSelected = false;
        return CardSimReply::text(okReply());
    });
    m_exact.insert("open gmbuf2", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        return CardSimReply::text(e.m_galvo2.open(e.m_timeScale));
    });
    m_exact.insert("close gmbuf2", [](CardSimEngine &e, const QByteArray &, CardSimSession &) {
        e.m_galvo2.close(e.m_timeScale);
        return CardSimReply::text(okReply());
    });
    setPrefixHandler("@G1<", [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        // Both heads share headRequest(); the prefix picks the buffer, so these requests reach a
        // head whichever side is selected.
        return e.headRequest(e.m_galvo, r);
    });
    setPrefixHandler("@G2<", [](CardSimEngine &e, const QByteArray &r, CardSimSession &) {
        return e.headRequest(e.m_galvo2, r);
    });
    // Set-up of the galvo run: acknowledged, never galvo lines.
    for (const char *request : {"RL", "SPWM MODE", "SPWM OPEN", "SPWM CLOSE", "SPWM2 OPEN", "SPWM2 CLOSE"})
        m_exact.insert(request, acknowledge);
    // These catch what more specific entries leave over: "SPWM OPEN" is found among the exact
    // requests and "SPWM FPS " stands before "SPWM " because it is longer.
    for (const char *prefix : {"CSLT ", "SPWM ", "SPWM2 ", "G12X", "G13X", "FLC "})
        setPrefixHandler(prefix, acknowledge);
    // First-pulse suppression of the card's pulse generator: on, off, and the
    // initial width and its step in percent of the period.
    setPrefixHandler("SPWM FPS ", [](CardSimEngine &, const QByteArray &r, CardSimSession &) {
        // Takes "OPEN", "CLOSE" or two numbers such as "50,12.5"; anything else is refused rather
        // than acknowledged by the general "SPWM " handler.
        static const QRegularExpression form(
            QStringLiteral("^SPWM FPS (?:OPEN|CLOSE|-?\\d{1,9}(?:\\.\\d+)?,-?\\d{1,9}(?:\\.\\d+)?)$"));
        return CardSimReply::text(form.match(QString::fromLatin1(r)).hasMatch() ? okReply() : QByteArray("[ERR]"));
    });
}

CardSimReply CardSimEngine::headRequest(CardSimGalvoBuffer &buffer, const QByteArray &request)
{
    constexpr int prefixLength = 4; // "@G1<"
    const QByteArray rest = request.mid(prefixLength);
    // Three lines waiting and seven done give "3,B,7"; with none waiting the state is I.
    if (rest == "PR") {
        const qint64 waiting = buffer.waiting(m_timeScale);
        return CardSimReply::text(QByteArray::number(waiting) + (waiting ? ",B," : ",I,")
                                  + QByteArray::number(buffer.executed(m_timeScale)));
    }
    if (rest == "RL")
        return CardSimReply::text(okReply());
    if (rest == "R") {
        buffer.run(m_timeScale);
        return CardSimReply::text(okReply());
    }
    // What is left is a line for this head, so "@G1<G01X1Y2" passes on "G01X1Y2". It needs an open
    // buffer, unlike the requests above.
    if (rest.isEmpty() || !buffer.isOpen())
        return CardSimReply::text("[ERR]");
    return CardSimReply::text(buffer.take(rest, m_timeScale, prefixLength));
}

CardSimReply CardSimEngine::dispatch(const QByteArray &request, CardSimSession &session)
{
    auto exact = m_exact.constFind(request);
    if (exact != m_exact.constEnd())
        return exact.value()(*this, request, session);
    // The first match is the longest prefix, by the order setPrefixHandler() keeps.
    for (const auto &p : qAsConst(m_prefix)) {
        if (request.startsWith(p.first))
            return p.second(*this, request, session);
    }
    // Each of the next steps leaves handled false when the text does not have its form, and the
    // request falls through to the following one. A step that recognises the form answers it, with
    // a refusal if need be.
    bool handled = false;
    CardSimReply r = motorRequest(request, &handled);
    if (handled)
        return r;
    r = ioWord(request, &handled);
    if (handled)
        return r;
    // The laser codes "M1" to "M4" read as variables, but inside an open
    // buffer the card takes them as the laser lines they are.
    const bool laserLine = (m_bufferOpen || m_galvo.isOpen()) && request.size() == 2 && request.at(0) == 'M'
                           && request.at(1) >= '1' && request.at(1) <= '4';
    // With no buffer open "M1" to "M4" are therefore ordinary variable reads.
    if (!laserLine) {
        r = variable(request, &handled);
        if (handled)
            return r;
    }
    // With physical timing the selected motor side takes the lines while its
    // buffer is open; anything else is a galvo line while that buffer is open,
    const bool toMotor = m_physical && m_motorSelected && m_bufferOpen;
    // Without physical timing an open galvo buffer wins over an open motion buffer. Text no step
    // recognised ends here as well: an open buffer takes it as a line, otherwise programLine()
    // refuses it.
    if (m_galvo.isOpen() && !toMotor)
        return CardSimReply::text(m_galvo.take(request, m_timeScale));
    // else a program line for the open buffer.
    return programLine(request);
}

CardSimReply CardSimEngine::programLine(const QByteArray &request)
{
    if (!m_bufferOpen)
        return CardSimReply::text("[ERR]");
    // Refused before anything is stored, so the client can send the same request again later. The
    // test is made once per request: a "$" packet is taken whole or not at all.
    if (m_programQueue.waiting(m_timeScale) >= m_programCapacity)
        return CardSimReply::text("[FUL]");
    // A tenth goes at once, so that the costly shifting of the list happens seldom.
    if (m_program.size() >= executionLogLimit)
        m_program.erase(m_program.begin(), m_program.begin() + executionLogLimit / 10);
    // Recorded as it came, a packet in one piece; the queue below gets its commands one by one.
    m_program.append(request);
    if (!request.startsWith('$')) {
        m_programQueue.push(request, m_timeScale);
        return CardSimReply::text("[CNC]");
    }
    // "$c1|c2|…|": each command closed by "|" is one line of the program; with
    // physical timing a scanner packet's "$nnnn|" header is no command.
    int start = 1;
    // "$G01X1|G01X2|" gives two lines. In "$0012|G01X1|" the four digits and the bar fill index 1
    // to 5, so reading starts at 6 and one line is left.
    if (m_physical && request.size() >= 6 && request.at(5) == '|'
        && std::all_of(request.begin() + 1, request.begin() + 5, [](char c) { return c >= '0' && c <= '9'; }))
        start = 6;
    while (start < request.size()) {
        int bar = request.indexOf('|', start);
        if (bar < 0)
            bar = request.size();
        // Two bars in a row enclose no command and add no line. A last command without a closing
        // bar is still taken, since the end of the request counts as one.
        if (bar > start)
            m_programQueue.push(request.mid(start, bar - start), m_timeScale);
        start = bar + 1;
    }
    return CardSimReply::text("[CNC]");
}

CardSimReply CardSimEngine::ioWord(const QByteArray &request, bool *handled)
{
    static const QRegularExpression re(QStringLiteral("^\\*(GPRIN|GPOUT|L32EXRIN|L32EXOUT|H24EXRIN|H24EXOUT)"
                                                      "(-?\\d+)(?:=(-?\\d+))?$"));
    const auto m = re.match(QString::fromLatin1(request));
    *handled = m.hasMatch();
    if (!*handled)
        return {};
    const QString bank = m.captured(1);
    const int index = m.captured(2).toInt();
    const bool write = m.capturedLength(3) > 0;
    const qint64 value = m.captured(3).toLongLong();
    // The input banks are the names that contain "RIN". They are read-only for requests; a test or
    // program sets them through setGpIn(), setL32In() and setH24In().
    const bool input = bank.contains(QLatin1String("RIN"));
    if (write && input)
        return CardSimReply::text("[ERR]");
    QMap<int, qint32> *wide = nullptr;
    if (bank.startsWith(QLatin1String("L32")))
        wide = input ? &m_l32In : &m_l32Out;
    else if (bank.startsWith(QLatin1String("H24")))
        wide = input ? &m_h24In : &m_h24Out;
    // The L32 and H24 banks hold 32-bit values; the GP banks, for which no map is chosen above,
    // hold 16-bit words.
    if (wide) {
        if (write) {
            wide->insert(index, qint32(value));
            return CardSimReply::text(okReply());
        }
        return CardSimReply::text(QByteArray::number(wide->value(index)));
    }
    QMap<int, quint16> &gp = input ? m_gpIn : m_gpOut;
    if (write) {
        // Cut to 16 bits: writing 65537 stores 1. An index that was not written reads 0.
        gp.insert(index, quint16(value));
        return CardSimReply::text(okReply());
    }
    return CardSimReply::text(QByteArray::number(gp.value(index)));
}

// Motor commands act at once and are never program lines.
CardSimReply CardSimEngine::motorRequest(const QByteArray &request, bool *handled)
{
    static const QRegularExpression re(QStringLiteral("^#(\\d{1,3})(.*)$"));
    static const QRegularExpression definition(
        QStringLiteral("^->(-?\\d+(?:\\.\\d+)?)(X2|Y2|Z2|W2|X|Y|Z|W|J)$"));
    static const QRegularExpression jog(QStringLiteral("^[jJ]([=:])(-?(?:\\d+(?:\\.\\d*)?|\\.\\d+))$"));
    const auto m = re.match(QString::fromLatin1(request));
    *handled = m.hasMatch();
    if (!*handled)
        return {};
    const int n = m.captured(1).toInt();
    const QString rest = m.captured(2);
    // The form "#<digits>" is claimed by this method, so a wrong motor number or an unknown verb
    // is refused and does not slip into an open buffer as a line.
    if (n < 1 || n > motorCount)
        return CardSimReply::text("[ERR]");
    // A relative jog, a stop or a new zero below has to start from where the motor is now, not
    // from where the last query left it.
    advanceMotors();
    Motor &motor = m_motors[n];
    // Adding 0.0 turns a negative zero into a plain one, so that the answer is not "-0.0000".
    if (rest == QLatin1String("P") || rest == QLatin1String("p"))
        return CardSimReply::text(QByteArray::number(motor.position + 0.0, 'f', 4));
    if (const auto d = definition.match(rest); d.hasMatch()) {
        // The position is kept in counts and does not change here. What changes is its reading in
        // units: 5000 counts are 5 units at 1000 per unit and 2.5 at 2000.
        motor.countsPerUnit = d.captured(1).toDouble();
        motor.axis = d.captured(2).toLatin1();
        return CardSimReply::text(okReply());
    }
    if (const auto j = jog.match(rest); j.hasMatch()) {
        bool ok = false;
        const double v = j.captured(2).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return CardSimReply::text("[ERR]");
        // "j=" names a target and "j:" a distance, both in counts: from 500, "#1j=200" goes to 200
        // and "#1j:200" to 700.
        moveMotor(n, j.captured(1) == QLatin1String("=") ? v : motor.position + v);
        return CardSimReply::text(okReply());
    }
    const QString verb = rest.toLower();
    if (verb == QLatin1String("j+") || verb == QLatin1String("j-")) {
        // An endless jog is a move to infinity. moveMotor() cuts it to the end of the travel if
        // there is one; otherwise the motor runs until it is stopped or given another target.
        const bool up = verb.endsWith(QLatin1Char('+'));
        moveMotor(n, up ? qInf() : -qInf());
        return CardSimReply::text(okReply());
    }
    if (verb == QLatin1String("j/") || verb == QLatin1String("j/a") || verb == QLatin1String("k")) {
        // Stops where it stands and gives up a home search. "k" switches the motor off as well,
        // while the two stop forms switch it on.
        restMotor(motor);
        motor.searching = false;
        motor.enabled = verb != QLatin1String("k");
        return CardSimReply::text(okReply());
    }
    if (verb == QLatin1String("hm")) {
        // The search starts where the motor stands; bit 2 and the home bits
        // come when it ends.
        restMotor(motor);
        motor.searching = true;
        // advanceMotors() ends the search once homeSearchMs of simulated time have passed. With a
        // negative time the search goes on until a stop request gives it up.
        motor.searchSince = m_simSeconds;
        motor.homed = false;
        return CardSimReply::text(okReply());
    }
    if (verb == QLatin1String("hmz")) {
        // The position counts from 0 where the motor stands (a move keeps its way).
        motor.target -= motor.position;
        motor.position = 0.0;
        // The flight has to learn the new zero, or the next advanceMotors() would copy the old
        // platform position back into the standing motor.
        if (m_physical && (n == 1 || n == 2))
            placePlatform();
        return CardSimReply::text(okReply());
    }
    // Status, velocity and definition reads are matched with their exact letters, unlike the verbs
    // above, which are compared in lower case.
    if (rest == QLatin1String("MS"))
        return CardSimReply::text(QByteArray::number(statusWord(n)));
    if (rest == QLatin1String("V")) {
        // The model has no following error: commanded and actual position are one.
        const QByteArray counts = QByteArray::number(qint64(std::llround(motor.position)));
        return CardSimReply::text("V:" + QByteArray::number(motor.commandedVelocity) + ",USR:"
                                  + QByteArray::number(motor.userVelocity) + ",VIR:" + counts + ",REL:" + counts);
    }
    if (rest == QLatin1String("->")) {
        // The definition's counts per unit as it holds them.
        const double c = motor.countsPerUnit;
        return CardSimReply::text("#" + QByteArray::number(n) + "->" + QByteArray::number(c, 'g', 15) + "J");
    }
    return CardSimReply::text("[ERR]");
}

int CardSimEngine::statusWord(int n) const
{
    const Motor &motor = m_motors[n];
    // Starts from the bits set by setMotorStatusBits(); the rest is added by OR, so those bits can
    // raise a flag but not hide a computed one. An enabled, homed motor at rest inside its travel
    // reads 4 + 8 + 16 + 32 = 60.
    int word = motor.statusBits;
    if (motor.hasTravel && motor.position >= motor.travelMax)
        word |= 1 << 0;
    if (motor.hasTravel && motor.position <= motor.travelMin)
        word |= 1 << 1;
    if (motor.enabled)
        word |= 1 << 3 | 1 << 5;
    if (!motor.moving)
        word |= 1 << 4;
    if (motor.homed)
        word |= 1 << 2;
    // Bit 14 also marks the lower end, but with a delay: at 500 ms it appears half a simulated
    // second after the motor came to rest there. A negative delay keeps it off, whereas bit 1
    // comes at once.
    const bool atLowerEnd = motor.hasTravel && motor.position <= motor.travelMin;
    if (!motor.moving && atLowerEnd && motor.limitFlagDelayMs >= 0
        && m_simSeconds - motor.restSince >= motor.limitFlagDelayMs / 1000.0)
        word |= 1 << 14;
    return word;
}

void CardSimEngine::advanceBuffers() const
{
    // The executors set in the constructor run inside these calls, so lines that have become due
    // move axes, switch the laser and fill the log here.
    m_programQueue.advance(m_timeScale);
    m_galvo.advance(m_timeScale);
    m_galvo2.advance(m_timeScale);
}

namespace {

// The number after `letter` in a motion line ("G01X1.5Y-2"); false when the
// letter is missing or not followed by a number.
bool lineValue(const QByteArray &line, char letter, double *value)
{
    // The search starts behind the three characters of the code. In "G01X1.5Y-2" X is found at
    // index 3, and its number ends before Y, which does not belong to one: 1.5. On failure the
    // caller's value stays as it was.
    const int at = line.indexOf(letter, 3);
    if (at < 0)
        return false;
    int end = at + 1;
    // strchr() also finds the terminating NUL of its string, so a zero byte in the line is
    // excluded on its own.
    while (end < line.size() && std::strchr("+-.0123456789", line.at(end)) && line.at(end) != 0)
        ++end;
    bool ok = false;
    const double v = line.mid(at + 1, end - at - 1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double lineNumber(const QByteArray &line, int from)
{
    // Text that is missing or no number gives 0, so a bare "G06D" sets the speed to 0.
    bool ok = false;
    const double v = line.mid(from).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

// Carries out one line taken from a buffer, at once: a move is at its end when this returns. It is
// const because the read accessors get here through advanceMotors(). With physical timing the
// flight takes the lines of the motion programme and of head 1, and recordFlight() does this work
// for them.
void CardSimEngine::execute(int buffer, const QByteArray &line, double seconds) const
{
    const QByteArray code = line.left(3);
    if (code == "G00" || code == "G01" || code == "G30" || code == "G02" || code == "G03") {
        double x = 0.0, y = 0.0;
        const bool hasX = lineValue(line, 'X', &x);
        const bool hasY = lineValue(line, 'Y', &y);
        if (buffer == 0) {
            // Axes 1 and 2 arrive at once, in counts by their definitions.
            for (int n : {1, 2}) {
                if (!(n == 1 ? hasX : hasY))
                    continue;
                Motor &motor = m_motors[n];
                const double scale = motor.countsPerUnit != 0.0 ? motor.countsPerUnit : defaultCountsPerUnit;
                // Programme lines are in units, motors in counts: X1.5 at 1000 counts per unit
                // puts axis 1 at 1500. An axis the line does not name stays where it is.
                double target = (n == 1 ? x : y) * scale;
                if (motor.hasTravel)
                    target = qBound(motor.travelMin, target, motor.travelMax);
                // The position is set before restMotor(), which makes the target equal to it; the
                // other way round the old target would be left behind.
                motor.position = target;
                restMotor(motor);
            }
        } else {
            // A program buffer deflects head 1.
            QPointF &p = m_galvoPosition[buffer == 2 ? 2 : 1];
            // Copied before the move changes p, which is a reference: the burn below needs both
            // ends.
            const QPointF from = p;
            if (hasX)
                p.setX(x);
            if (hasY)
                p.setY(y);
            if (m_laserOn)
                burnMove(line, from, p, stageMM());
            // The flight keeps the deflection of head 1 with physical timing, and advanceMotors()
            // copies it back. Without telling it here, that copy would undo this move.
            if (m_physical && buffer > CardSimExecution::plbBase)
                m_flight.programDeflect(p);
        }
    } else if (buffer == 0 && line == "G95") {
        // The start handshake: the motion programme waits for the galvo programme.
        m_programQueue.closeGate();
    } else if (line == "gatgat" || line == "endgat") {
        m_flight.setGate(line == "gatgat");
    } else if (line.startsWith("G06D")) {
        m_pathSpeed = lineNumber(line, 4);
    } else if (line.startsWith("M13D") || line.startsWith("M14D")) {
        // "M13D" sets output 1 and "M14D" output 2.
        m_analog[line.at(2) == '3' ? 1 : 2] = lineNumber(line, 4);
    } else if (line == "M1" || line == "M3" || line.startsWith("M1D") || line.startsWith("M3D")) {
        // Matched whole or with the D behind them; a plain test for a leading "M1" would take
        // other codes that begin with those characters as well.
        m_laserOn = true;
    } else if (line == "M2" || line == "M4" || line.startsWith("M2D") || line.startsWith("M4D")
               || line.startsWith("PLB STOP")) {
        m_laserOn = false;
    }
    // The laser state is copied back from the flight in the same way as the deflection, so the
    // flight must hear of a change made by a program buffer.
    if (m_physical && buffer > CardSimExecution::plbBase && (line.startsWith('M') || line.startsWith("PLB STOP")))
        m_flight.programLaser(m_laserOn);
    CardSimExecution e;
    e.seconds = e.began = seconds;
    e.buffer = buffer;
    e.line = line;
    // Head 2 has its own position; the other buffers are logged with that of head 1. Nothing lags
    // here, so the three points are the same.
    e.galvo = e.deflection = e.tool = m_galvoPosition[buffer == 2 ? 2 : 1];
    e.axis1 = m_motors[1].position;
    e.axis2 = m_motors[2].position;
    e.axis5 = m_motors[5].position;
    e.axis6 = m_motors[6].position;
    e.laserOn = m_laserOn;
    logExecution(e);
}

// Called by the flight for each line it ends, so the log gets the real start and end times. The
// state comes from the flight, not from the engine's members, which advanceMotors() updates after
// the flight has run.
void CardSimEngine::recordFlight(int side, const QByteArray &line, double began, double ended) const
{
    // The start handshake: the motor side takes no line after it until the
    // galvo programme starts.
    if (side == CardSimFlight::Motor && line == "G95")
        m_programQueue.closeGate();
    CardSimExecution e;
    e.seconds = ended;
    e.began = began;
    e.buffer = side == CardSimFlight::Motor ? 0 : 1;
    e.line = line;
    e.platform = m_flight.platform();
    e.galvo = e.deflection = m_flight.deflection();
    e.tool = m_flight.toolPoint();
    // Computed from the platform and not read from motors 1 and 2, which have not caught up yet at
    // this moment. A platform at 2.5 mm with 1000 counts per unit is logged as 2500.
    for (int n : {1, 2}) {
        const double scale = m_motors[n].countsPerUnit != 0.0 ? m_motors[n].countsPerUnit : defaultCountsPerUnit;
        (n == 1 ? e.axis1 : e.axis2) = (n == 1 ? e.platform.x() : e.platform.y()) * scale;
    }
    // The second platform's stage is not part of the flight: where its motors stand.
    e.axis5 = m_motors[5].position;
    e.axis6 = m_motors[6].position;
    e.laserOn = m_flight.laserOn();
    if (side == CardSimFlight::Galvo) {
        // The stage of the line's end: a flying move burns as it stood then.
        const QByteArray code = line.left(3);
        if (e.laserOn && (code == "G00" || code == "G01" || code == "G02" || code == "G03"))
            burnMove(line, m_flightBurnFrom, e.deflection, e.platform);
        // Kept for each galvo line, burned or not, so that the next burn starts where this line
        // ended.
        m_flightBurnFrom = e.deflection;
    }
    logExecution(e);
}

QPointF CardSimEngine::stageMM() const
{
    auto millimetres = [this](int motor) {
        const Motor &m = m_motors[motor];
        return m.position / (m.countsPerUnit != 0.0 ? m.countsPerUnit : defaultCountsPerUnit);
    };
    return {millimetres(1), millimetres(2)};
}

// Straight moves burn a line, "G02" and "G03" an arc whose direction is worked out from the two
// ends.
void CardSimEngine::burnMove(const QByteArray &line, const QPointF &from, const QPointF &to,
                             const QPointF &stage) const
{
    const QByteArray code = line.left(3);
    if (code != "G02" && code != "G03") {
        m_scene->burnLine(stage, from, to);
        return;
    }
    double i = 0.0, j = 0.0;
    lineValue(line, 'I', &i);
    lineValue(line, 'J', &j);
    const QPointF centre = from + QPointF(i, j);
    const double a0 = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    const double a1 = std::atan2(to.y() - centre.y(), to.x() - centre.x());
    // atan2() gives angles from -180 to 180, so the difference may have the wrong sign for the
    // direction. From (1,0) around (0,0) to (0,1) it is 90: "G03" keeps it, "G02" subtracts 360
    // and goes the long way, -270.
    double sweep = (a1 - a0) * 180.0 / 3.14159265358979323846;
    // An end on the start (within the lines' four decimals) is a whole circle.
    const bool whole = std::hypot(to.x() - from.x(), to.y() - from.y()) < 2e-4;
    if (code == "G02") { // clockwise
        if (whole)
            sweep = -360.0;
        else if (sweep >= 0.0)
            sweep -= 360.0;
    } else {
        if (whole)
            sweep = 360.0;
        else if (sweep <= 0.0)
            sweep += 360.0;
    }
    m_scene->burnArc(stage, from, centre, sweep);
}

void CardSimEngine::logExecution(const CardSimExecution &e) const
{
    // The oldest tenth is dropped in one go, which keeps a long run from shifting the list at each
    // entry.
    if (m_executions.size() >= executionLogLimit)
        m_executions.erase(m_executions.begin(), m_executions.begin() + executionLogLimit / 10);
    if (m_trace) {
        const int b = e.buffer;
        trace(QByteArray(b == -1  ? "card "
                         : b == 0 ? "run program "
                         : b == 1 ? "run galvo1 "
                         : b == 2 ? "run galvo2 "
                                  : "run plb" + QByteArray::number(b - CardSimExecution::plbBase) + ' ')
              + e.line + QByteArray(" galvo=") + QByteArray::number(e.galvo.x(), 'f', 3) + ','
              + QByteArray::number(e.galvo.y(), 'f', 3) + " axis1=" + QByteArray::number(e.axis1, 'f', 0)
              + " axis2=" + QByteArray::number(e.axis2, 'f', 0) + (e.laserOn ? " laser=on" : " laser=off"));
    }
    // The buffers run one after the other; the log stays in time order.
    int at = m_executions.size();
    // Searches back from the end, since an entry is mostly among the latest. Entries of equal time
    // stay in the order they came, because the comparison is strict.
    while (at > 0 && m_executions.at(at - 1).seconds > e.seconds)
        --at;
    m_executions.insert(at, e);
}

qint64 CardSimEngine::waitingLines() const
{
    qint64 count = m_programQueue.waiting(m_timeScale) + m_galvo.waiting(m_timeScale);
    // A line the flight is working on has left its queue, but it still counts as waiting: up to
    // one for each side.
    if (m_physical)
        count += int(m_flight.busy(CardSimFlight::Motor)) + int(m_flight.busy(CardSimFlight::Galvo));
    return count;
}

void CardSimEngine::advanceMotors() const
{
    // Brings the simulation up to the clock; the caller holds the mutex. Each call handles just
    // the time since the last one, so it may be called as often as needed. Wall-clock time is
    // divided by the time scale: at 0.1, 10 ms on the clock are 100 ms in the simulation.
    advanceBuffers();
    const qint64 now = m_clock.nsecsElapsed();
    const double seconds = double(now - m_motionClockNs) / 1e9 / m_timeScale;
    m_motionClockNs = now;
    m_simSeconds += seconds;
    m_plb.advance(m_simSeconds);
    if (m_physical) {
        // I10 gives the servo period; unset, zero or negative it becomes 100. The wait for a
        // missed dot is a wall-clock time and is divided by the scale too, so at 0.1 it is 1 s of
        // simulated time.
        const double servoUs = m_i.value(10);
        m_flight.advance(m_simSeconds, servoUs > 0 ? servoUs : 100.0, missedDotSeconds / m_timeScale);
        // The platform is axes 1 and 2: a standing motor is where the motor
        // program put the platform, a motor command (a jog, a move, a home
        // search) moves the platform with it below.
        for (int n : {1, 2}) {
            Motor &motor = m_motors[n];
            if (motor.moving)
                continue;
            const double scale = motor.countsPerUnit != 0.0 ? motor.countsPerUnit : defaultCountsPerUnit;
            const double counts = (n == 1 ? m_flight.platform().x() : m_flight.platform().y()) * scale;
            // Rest begins anew only if the platform really moved, because the delayed limit flag
            // and the settling of the cameras are counted from restSince.
            if (counts != motor.position)
                motor.restSince = m_simSeconds;
            motor.position = motor.target = counts;
        }
        // From here the members answer for the flight, so laserOn(), pathSpeed() and
        // galvoPosition() need not know which timing is in use.
        m_galvoPosition[1] = m_flight.deflection();
        m_laserOn = m_flight.laserOn();
        m_pathSpeed = m_flight.feed();
    }
    for (int n = 1; n <= motorCount; ++n) {
        Motor &motor = m_motors[n];
        if (motor.searching && motor.homeSearchMs >= 0 && m_simSeconds - motor.searchSince >= motor.homeSearchMs / 1000.0) {
            // Homed where it stands: the position counts from 0 there.
            motor.searching = false;
            motor.homed = true;
            // A finished search shows in three places: bit 2 of the status word, the home bits and
            // variable M<n>03, which is M203 for motor 2.
            motor.homeBits |= 1;
            m_m.insert(n * 100 + 3, 1);
            motor.target -= motor.position;
            motor.position = 0.0;
        }
        if (!motor.moving)
            continue;
        // 100 units per second at 1000 counts per unit over 5 ms make a step of 500 counts.
        const double step = motorSpeed(n) * seconds;
        const double left = motor.target - motor.position;
        // A remainder no larger than the step lands exactly on the target, so a motor cannot
        // overshoot and swing around it. For an endless jog the remainder is infinite and this is
        // not reached.
        if (std::abs(left) <= step) {
            motor.position = motor.target;
            motor.moving = false;
            motor.restSince = m_simSeconds;
        } else {
            motor.position += std::copysign(step, left);
        }
    }
    // Carries motor moves and new zeros of axes 1 and 2 back to the flight. It has to follow the
    // loop: the flight's platform was read above, before the motors moved.
    if (m_physical)
        placePlatform();
}

void CardSimEngine::placePlatform() const
{
    // The reverse of the conversion in advanceMotors(), with the same replacement for 0 counts per
    // unit, so that a round trip gives the same place.
    QPointF p;
    for (int n : {1, 2}) {
        const Motor &motor = m_motors[n];
        const double scale = motor.countsPerUnit != 0.0 ? motor.countsPerUnit : defaultCountsPerUnit;
        (n == 1 ? p.rx() : p.ry()) = motor.position / scale;
    }
    m_flight.setPlatform(p);
}

void CardSimEngine::restMotor(Motor &motor) const
{
    // A motor already at rest keeps its time of rest, so repeated stop requests do not put off the
    // limit flag.
    if (motor.moving)
        motor.restSince = m_simSeconds;
    motor.moving = false;
    motor.target = motor.position;
}

double CardSimEngine::motorSpeed(int n) const
{
    // The speed variable of motor 1 is I124, that of motor 2 is I224.
    const int speedVariable = n * 100 + 24;
    const double speed = m_i.contains(speedVariable) ? std::abs(m_i.value(speedVariable)) : defaultMotorSpeed;
    // Counts per unit may be negative, which turns the direction round. The speed is a magnitude,
    // and the sign of the remaining way gives the direction, so both factors are taken as absolute
    // values.
    const double counts = m_motors[n].countsPerUnit != 0.0 ? std::abs(m_motors[n].countsPerUnit)
                                                           : defaultCountsPerUnit;
    return speed * counts;
}

void CardSimEngine::moveMotor(int n, double target)
{
    // The caller has advanced the motors already; otherwise the time before this request would
    // count towards the new move.
    Motor &motor = m_motors[n];
    if (motor.hasTravel)
        target = qBound(motor.travelMin, target, motor.travelMax);
    motor.target = target;
    // A jog into an end where the motor already stands gives the bounded target again. The motor
    // then rests and does not start the timer.
    if (motor.position == target) {
        restMotor(motor);
        return;
    }
    motor.moving = true;
    // A QTimer can be started only on its own thread; from another thread the start is queued to
    // it.
    if (QThread::currentThread() == m_motionTimer->thread())
        m_motionTimer->start();
    else
        QMetaObject::invokeMethod(m_motionTimer, QOverload<>::of(&QTimer::start), Qt::QueuedConnection);
}

void CardSimEngine::stopMotors()
{
    // Advanced first, so that the motors stop where they are now, not where the last query left
    // them.
    advanceMotors();
    for (int n = 1; n <= motorCount; ++n) {
        restMotor(m_motors[n]);
        m_motors[n].searching = false;
    }
}

CardSimReply CardSimEngine::variable(const QByteArray &request, bool *handled)
{
    // "i<n>" is I<n> as well (the galvo set-up writes them in lowercase).
    static const QRegularExpression re(QStringLiteral("^([IMPi])(\\d+)(?:=(.*))?$"));
    const auto m = re.match(QString::fromLatin1(request));
    *handled = m.hasMatch();
    if (!*handled)
        return {};
    // Raised to upper case, so "i5" and "I5" are the same variable.
    const char kind = m.captured(1).at(0).toUpper().toLatin1();
    const int n = m.captured(2).toInt();
    // Asks whether "=" was there, not whether text follows it: "I5" is a read, while "I5=" is a
    // write of nothing and is refused.
    const bool write = m.capturedStart(3) >= 0;
    bool ok = true;
    const double value = write ? m.captured(3).trimmed().toDouble(&ok) : 0.0;
    if (write && (!ok || !std::isfinite(value)))
        return CardSimReply::text("[ERR]");
    if (kind == 'M') {
        if (write) {
            const qint64 v = qint64(std::llround(value));
            if (n == gpOutputWordVariable)
                m_gpOut.insert(1, quint16(v));
            else if (n == gpInputWordVariable)
                m_gpIn.insert(1, quint16(v));
            else
                m_m.insert(n, v);
            return CardSimReply::text(okReply());
        }
        // The motors' in-position flags "M<n>05" and "M<n>07" and home bits "M<n>13".
        const int motorNo = n / 100;
        // M205 splits into motor 2 and item 5. These flags are worked out from the motor at each
        // read.
        const int item = n % 100;
        if (motorNo >= 1 && motorNo <= motorCount && (item == 5 || item == 7 || item == 13)) {
            advanceMotors();
            const Motor &motor = m_motors[motorNo];
            if (item == 13)
                return CardSimReply::text(QByteArray::number(motor.homeBits));
            // A motor that carries a camera is reported in position only when the camera folder
            // has caught up, so a client that waits for the flag gets a picture from the new
            // place.
            return CardSimReply::text(motor.moving || !camerasSettled(motorNo) ? "0" : "1");
        }
        advanceMotors(); // a home search that ended writes M<n>03
        if (n == gpOutputWordVariable)
            return CardSimReply::text(QByteArray::number(m_gpOut.value(1)));
        if (n == gpInputWordVariable)
            return CardSimReply::text(QByteArray::number(m_gpIn.value(1)));
        return CardSimReply::text(QByteArray::number(m_m.value(n)));
    }
    QMap<int, double> &vars = kind == 'I' ? m_i : m_p;
    if (write) {
        vars.insert(n, value);
        return CardSimReply::text(okReply());
    }
    // A variable that was not written reads 0.0000.
    return CardSimReply::text(QByteArray::number(vars.value(n), 'f', 4));
}

CardSimReply CardSimEngine::packet(const QByteArray &bytes, CardSimSession &session)
{
    // Anything else in place of a packet ends the download; what had arrived is not taken over as
    // the last download.
    if (!bytes.startsWith("!R")) {
        session.downloadRemaining = -1;
        return CardSimReply::text("[ERR]");
    }
    session.downloadData.append(bytes.constData() + 2, bytes.size() - 2);
    // The marker is not counted as data. Of 5000 bytes a full packet of 4096 takes 4094 and leaves
    // 906, answered by "[!R]"; the packet with the last byte gets "[!RF]".
    session.downloadRemaining -= bytes.size() - 2;
    if (session.downloadRemaining > 0)
        return CardSimReply::text("[!R]");
    session.downloadRemaining = -1;
    // Replaced only when the download is complete, so a "plb" request in between still sees the
    // previous one.
    m_lastDownload = session.downloadData;
    session.downloadData.clear();
    if (m_lastDownload.startsWith("T:D2,")) {
        // The table number stands between index 5 and the next comma: "T:D2,3,..." is stored whole
        // as table 3. Without that comma, or with text there, no table is kept, but the download
        // counts all the same.
        const int comma = m_lastDownload.indexOf(',', 5);
        bool ok = false;
        const int table = comma > 5 ? m_lastDownload.mid(5, comma - 5).toInt(&ok) : 0;
        if (ok)
            m_correctionTables.insert(table, m_lastDownload);
    }
    ++m_downloads;
    return CardSimReply::text("[!RF]");
}

CardSimEngine::Planned CardSimEngine::process(int connection, const QByteArray &request, CardSimSession &session,
                                              bool isPacket)
{
    // Held for the whole request, so requests of several connections take effect one after the
    // other, and handlers may use the state directly.
    QMutexLocker lock(&m_mutex);
    ++m_outstanding;
    // The highest number of requests unanswered at one time, which shows whether a client waited
    // for each answer.
    m_maxOutstanding = qMax(m_maxOutstanding, m_outstanding);
    if (m_log.size() >= logLimit)
        m_log.erase(m_log.begin(), m_log.begin() + logLimit / 10); // a long run keeps the recent part
    m_log.append({connection, request});
    if (m_trace && isTracedRequest(request))
        trace("req " + request);

    Planned plan;
    // A fault still arming lets this request through, the last arming one too.
    QVarLengthArray<bool, 8> arming;
    for (auto &f : m_faults) {
        // Noted before the request is counted. With armedAfter 2 the first two matching requests
        // pass and the fault can strike from the third on. onArmed is called once, when the count
        // is reached, and runs under the mutex.
        arming.append(f.arming < f.fault.armedAfter);
        if (arming.back() && request.startsWith(f.fault.armedBy) && ++f.arming == f.fault.armedAfter
            && f.fault.onArmed)
            f.fault.onArmed();
    }
    for (int i = 0; i < m_faults.size(); ++i) {
        ActiveFault &f = m_faults[i];
        if (arming[i])
            continue;
        if (!request.startsWith(f.fault.match))
            continue;
        // seen counts matching requests: with skip 2 the third is the first to be hit. A negative
        // times sets no limit.
        if (f.seen++ < f.fault.skip)
            continue;
        if (f.fault.times >= 0 && f.applied >= f.fault.times)
            continue;
        ++f.applied;
        plan.faulted = true;
        plan.fault = f.fault;
        plan.kind = f.fault.kind;
        // One fault per request, the earliest in the list that applies. Those behind it do not
        // count this request as seen.
        break;
    }
    // With physical timing the machine is brought to the present before a
    // line joins it, so that it starts no earlier than it came.
    if (m_physical)
        advanceMotors();
    // The state changes as for a normal answer, whatever the fault does to
    // it, unless the request is lost on the way.
    if (plan.faulted && plan.kind == CardSimFault::Lose)
        return plan;
    // Runs before the Reply fault replaces the text, so the card has done what was asked although
    // the client reads something else.
    plan.reply = isPacket ? packet(request, session) : dispatch(request, session);
    if (plan.faulted && plan.kind == CardSimFault::Reply)
        plan.reply = CardSimReply::text(plan.fault.reply);
    // Text answers end in NUL, which is how the client finds their end; raw blocks go out as they
    // are.
    if (!plan.reply.raw)
        plan.reply.bytes.append('\0');
    return plan;
}

void CardSimEngine::replyDone()
{
    // The counterpart of the count in process(); the connection calls it once for each request.
    QMutexLocker lock(&m_mutex);
    --m_outstanding;
}

int CardSimEngine::scaled(int ms) const
{
    QMutexLocker lock(&m_mutex);
    // Turns simulated milliseconds into wall-clock ones: 100 at a scale of 0.1 wait 10. A negative
    // delay becomes 0.
    return qMax(0, int(std::lround(ms * m_timeScale)));
}

// --- state accessors --------------------------------------------------------

#define CARDSIM_ACCESSOR(Type, getter, setter, member)                                                   \
    Type CardSimEngine::getter(int n) const                                                              \
    {                                                                                                    \
        QMutexLocker lock(&m_mutex);                                                                     \
        return member.value(n);                                                                          \
    }                                                                                                    \
    void CardSimEngine::setter(int n, Type v)                                                            \
    {                                                                                                    \
        QMutexLocker lock(&m_mutex);                                                                     \
        member.insert(n, v);                                                                             \
    }

// These go straight to the maps: a number that was not set reads 0, and the special M numbers of
// variable() are not redirected, so setMVariable() with 39 does not reach the output word. They do
// not bring the simulation to the present either.
CARDSIM_ACCESSOR(double, iVariable, setIVariable, m_i)
CARDSIM_ACCESSOR(double, pVariable, setPVariable, m_p)
CARDSIM_ACCESSOR(qint64, mVariable, setMVariable, m_m)
CARDSIM_ACCESSOR(quint16, gpIn, setGpIn, m_gpIn)
CARDSIM_ACCESSOR(quint16, gpOut, setGpOut, m_gpOut)
CARDSIM_ACCESSOR(qint32, l32In, setL32In, m_l32In)
CARDSIM_ACCESSOR(qint32, l32Out, setL32Out, m_l32Out)
CARDSIM_ACCESSOR(qint32, h24In, setH24In, m_h24In)
CARDSIM_ACCESSOR(qint32, h24Out, setH24Out, m_h24Out)
#undef CARDSIM_ACCESSOR

QByteArray CardSimEngine::versionText() const
{
    QMutexLocker lock(&m_mutex);
    return m_version;
}

void CardSimEngine::setVersionText(const QByteArray &text)
{
    QMutexLocker lock(&m_mutex);
    m_version = text;
}

bool CardSimEngine::bufferOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_bufferOpen;
}

QList<QByteArray> CardSimEngine::programLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_program;
}

void CardSimEngine::clearProgram()
{
    QMutexLocker lock(&m_mutex);
    // Clears both the record of lines received and the lines still waiting to run; the buffer
    // stays open if it was.
    m_program.clear();
    m_programQueue.clear(m_timeScale);
}

void CardSimEngine::setProgramCapacity(int lines)
{
    QMutexLocker lock(&m_mutex);
    m_programCapacity = lines;
}

void CardSimEngine::setProgramRate(double linesPerSecond)
{
    QMutexLocker lock(&m_mutex);
    m_programQueue.setRate(linesPerSecond, m_timeScale);
}

qint64 CardSimEngine::programWaiting() const
{
    // Also called from the "@M1<PR" handler, which runs with the mutex held, so the lock has to
    // allow a second entry by the same thread.
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_programQueue.waiting(m_timeScale) + (m_physical && m_flight.busy(CardSimFlight::Motor) ? 1 : 0);
}

bool CardSimEngine::executionPaused() const
{
    QMutexLocker lock(&m_mutex);
    return m_programQueue.isPaused();
}

QList<CardSimExecution> CardSimEngine::executionLog() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_executions;
}

bool CardSimEngine::setTraceFile(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    // The old file is closed first, so tracing is off if the new one does not open. An existing
    // file is continued, and an empty path just ends the trace.
    m_trace.reset();
    if (path.isEmpty())
        return true;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_trace = std::move(file);
    return true;
}

// Caller holds the mutex. Each line carries the simulated time in seconds.
void CardSimEngine::trace(const QByteArray &text) const
{
    m_trace->write(QByteArray::number(m_simSeconds, 'f', 3) + ' ' + text + '\n');
    // Flushed line by line, so that the trace is complete up to the last event even if the process
    // dies.
    m_trace->flush();
}

void CardSimEngine::clearExecutionLog()
{
    QMutexLocker lock(&m_mutex);
    // Lines that are due by now are run and logged first and then removed with the rest; otherwise
    // they would turn up in the cleared log at the next query.
    advanceMotors();
    m_executions.clear();
}

bool CardSimEngine::laserOn() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_laserOn;
}

void CardSimEngine::setAnalogIn(int channel, double value)
{
    QMutexLocker lock(&m_mutex);
    m_analogIn.insert(channel, value);
}

double CardSimEngine::analogOutput(int channel) const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    // Outputs 1 and 2 are those that "M13D" and "M14D" set; any other channel reads 0.
    return channel == 1 || channel == 2 ? m_analog[channel] : 0.0;
}

double CardSimEngine::pathSpeed() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_pathSpeed;
}

QPointF CardSimEngine::galvoPosition(int head) const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return head == 1 || head == 2 ? m_galvoPosition[head] : QPointF();
}

bool CardSimEngine::galvoBufferOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo.isOpen();
}

bool CardSimEngine::galvoHeld() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo.isHeld();
}

void CardSimEngine::setGalvoDrainRate(double linesPerSecond)
{
    QMutexLocker lock(&m_mutex);
    // One rate serves both heads.
    m_galvo.setDrainRate(linesPerSecond, m_timeScale);
    m_galvo2.setDrainRate(linesPerSecond, m_timeScale);
}

QList<QByteArray> CardSimEngine::galvoLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo.lines();
}

void CardSimEngine::clearGalvoLines()
{
    QMutexLocker lock(&m_mutex);
    m_galvo.clearLines();
}

qint64 CardSimEngine::galvoWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo.waiting(m_timeScale);
}

void CardSimEngine::setGalvoWaiting(qint64 lines)
{
    QMutexLocker lock(&m_mutex);
    m_galvo.setWaiting(lines, m_timeScale);
}

bool CardSimEngine::galvo2BufferOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo2.isOpen();
}

QList<QByteArray> CardSimEngine::galvo2Lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo2.lines();
}

void CardSimEngine::clearGalvo2Lines()
{
    QMutexLocker lock(&m_mutex);
    m_galvo2.clearLines();
}

qint64 CardSimEngine::galvo2Waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_galvo2.waiting(m_timeScale);
}

void CardSimEngine::setGalvo2Waiting(qint64 lines)
{
    QMutexLocker lock(&m_mutex);
    m_galvo2.setWaiting(lines, m_timeScale);
}

QByteArray CardSimEngine::correctionTable(int table) const
{
    QMutexLocker lock(&m_mutex);
    return m_correctionTables.value(table);
}

QByteArray CardSimEngine::lastDownload() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastDownload;
}

int CardSimEngine::downloadCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_downloads;
}

QList<QByteArray> CardSimEngine::plbProgramLines(int buffer) const
{
    QMutexLocker lock(&m_mutex);
    return m_plb.programLines(buffer);
}

qint64 CardSimEngine::plbDefinedSize(int buffer) const
{
    QMutexLocker lock(&m_mutex);
    return m_plb.definedSize(buffer);
}

QByteArray CardSimEngine::plbProgramId(int buffer) const
{
    QMutexLocker lock(&m_mutex);
    return m_plb.programId(buffer);
}

bool CardSimEngine::plbRunning(int buffer) const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_plb.isRunning(buffer);
}

qint64 CardSimEngine::plbLoops(int buffer) const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_plb.loopsDone(buffer);
}

void CardSimEngine::setUploadPayload(int mask, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_uploadPayloads.insert(mask, bytes);
}

bool CardSimEngine::cpwmMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_cpwm;
}

void CardSimEngine::setServoUpdateFails(bool fails)
{
    QMutexLocker lock(&m_mutex);
    m_servoUpdateFails = fails;
}

QList<CardSimRequest> CardSimEngine::commandLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

QList<QByteArray> CardSimEngine::requests() const
{
    QMutexLocker lock(&m_mutex);
    QList<QByteArray> out;
    out.reserve(m_log.size());
    for (const auto &r : m_log)
        out.append(r.bytes);
    return out;
}

void CardSimEngine::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

void CardSimEngine::addFault(const CardSimFault &fault)
{
    QMutexLocker lock(&m_mutex);
    // The fault starts with its counters at zero, so adding the same one again makes a second,
    // independent entry behind the first.
    m_faults.append({fault, 0, 0});
}

void CardSimEngine::clearFaults()
{
    QMutexLocker lock(&m_mutex);
    m_faults.clear();
}

void CardSimEngine::setTimeScale(double scale)
{
    QMutexLocker lock(&m_mutex);
    advanceMotors(); // the time so far ran at the old scale, buffers too
    // The scale is a divisor in advanceMotors(), so zero, negative and non-finite values fall back
    // to 1.
    m_timeScale = scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

double CardSimEngine::timeScale() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeScale;
}

int CardSimEngine::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

int CardSimEngine::maxOutstanding() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxOutstanding;
}

// --- motors -----------------------------------------------------------------

void CardSimEngine::setMotorTravel(int motor, double minCounts, double maxCounts)
{
    // An out-of-range motor or a non-finite limit is ignored without a report, as in the other
    // setters below.
    if (motor < 1 || motor > motorCount || !std::isfinite(minCounts) || !std::isfinite(maxCounts))
        return;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    Motor &m = m_motors[motor];
    m.hasTravel = true;
    // The limits may come in either order; statusWord() and moveMotor() rely on the lower one
    // being travelMin.
    m.travelMin = qMin(minCounts, maxCounts);
    m.travelMax = qMax(minCounts, maxCounts);
    // Aims a running move again, so that its target lies within the new travel and an endless jog
    // gets an end. A standing motor is left where it is, even outside.
    if (m.moving)
        moveMotor(motor, m.target);
}

void CardSimEngine::clearMotorTravel(int motor)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    // A move under way keeps the target it was bounded to.
    m_motors[motor].hasTravel = false;
}

double CardSimEngine::motorPosition(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0.0;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_motors[motor].position;
}

void CardSimEngine::setMotorPosition(int motor, double counts)
{
    if (motor < 1 || motor > motorCount || !std::isfinite(counts))
        return;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    Motor &m = m_motors[motor];
    // Placed directly and not bounded by the travel, so a motor can be put beyond an end.
    m.position = counts;
    m.target = counts;
    m.moving = false;
    // With physical timing axes 1 and 2 are the platform: it stands there too.
    if (m_physical && (motor == 1 || motor == 2))
        placePlatform();
    // Counts as a fresh arrival, so the delay of the limit flag and the settling of the cameras
    // start again.
    m.restSince = m_simSeconds;
}

bool CardSimEngine::isMotorMoving(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return false;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_motors[motor].moving;
}

double CardSimEngine::motorCountsPerUnit(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0.0;
    QMutexLocker lock(&m_mutex);
    return m_motors[motor].countsPerUnit;
}

QByteArray CardSimEngine::motorAxis(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return QByteArray();
    QMutexLocker lock(&m_mutex);
    return m_motors[motor].axis;
}

int CardSimEngine::motorStatus(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return statusWord(motor);
}

int CardSimEngine::motorHomeBits(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0;
    QMutexLocker lock(&m_mutex);
    return m_motors[motor].homeBits;
}

void CardSimEngine::setMotorHomeBits(int motor, int bits)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    m_motors[motor].homeBits = bits;
}

void CardSimEngine::setMotorStatusBits(int motor, int mask, bool on)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    // These bits are kept apart from the computed ones, and statusWord() adds them to its result.
    if (on)
        m_motors[motor].statusBits |= mask;
    else
        m_motors[motor].statusBits &= ~mask;
}

void CardSimEngine::setLimitFlagDelay(int motor, int ms)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    // Every negative time becomes -1, which statusWord() reads as no delayed flag at all.
    m_motors[motor].limitFlagDelayMs = ms < 0 ? -1 : ms;
}

void CardSimEngine::setHomeSearchTime(int motor, int ms)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    // A negative time makes a search that does not end by itself.
    m_motors[motor].homeSearchMs = ms < 0 ? -1 : ms;
}

qint64 CardSimEngine::motorCommandedVelocity(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0;
    QMutexLocker lock(&m_mutex);
    return m_motors[motor].commandedVelocity;
}

qint64 CardSimEngine::motorUserVelocity(int motor) const
{
    if (motor < 1 || motor > motorCount)
        return 0;
    QMutexLocker lock(&m_mutex);
    return m_motors[motor].userVelocity;
}

void CardSimEngine::setMotorVelocity(int motor, qint64 commanded, qint64 user)
{
    if (motor < 1 || motor > motorCount)
        return;
    QMutexLocker lock(&m_mutex);
    // These are just the numbers that the "V" request reports; they do not move the motor or
    // change its speed.
    m_motors[motor].commandedVelocity = commanded;
    m_motors[motor].userVelocity = user;
}

// --- physical timing --------------------------------------------------------

void CardSimEngine::setPhysicalTiming(bool on)
{
    QMutexLocker lock(&m_mutex);
    // The time up to now still runs under the old timing. Setting the same mode again returns
    // below, so it does not restart a flight in progress.
    advanceMotors();
    if (on == m_physical)
        return;
    m_physical = on;
    // In manual mode the two queues hand out lines through takeNext(), to the flight, instead of
    // running them themselves. Head 2 and the program buffers keep their own pace in both modes.
    m_programQueue.setManual(on);
    m_galvo.queue().setManual(on);
    if (on) {
        // The platform starts where axes 1 and 2 stand.
        placePlatform();
        // The flight starts at the current simulated time, so it has nothing of the past to catch
        // up.
        m_flight.restart(m_simSeconds);
    } else {
        m_flight.abort(CardSimFlight::Motor);
        m_flight.abort(CardSimFlight::Galvo);
    }
}

QByteArray CardSimEngine::flyCoordinateSystem() const
{
    QMutexLocker lock(&m_mutex);
    return m_flyCoordinateSystem;
}

bool CardSimEngine::physicalTiming() const
{
    QMutexLocker lock(&m_mutex);
    return m_physical;
}

void CardSimEngine::setGalvoOverflow(int code)
{
    QMutexLocker lock(&m_mutex);
    // Kept until the next "PR" that finds the card idle; overflowFlag() reports the flight's own
    // state and does not include it.
    m_pendingOverflow = code;
}

void CardSimEngine::setGalvoHalfField(double mm)
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    // Advanced first, so that what has already been flown was judged by the old field. A value
    // that is not finite becomes 0.
    m_flight.setHalfField(std::isfinite(mm) ? mm : 0.0);
}

int CardSimEngine::overflowFlag() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_flight.overflowFlag();
}

QList<QVector<QPointF>> CardSimEngine::markedPaths() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_flight.markedPaths();
}

QList<CardSimDot> CardSimEngine::firedDots() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_flight.firedDots();
}

void CardSimEngine::clearFlightTrace()
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    m_flight.clearTrace();
}

QPointF CardSimEngine::platformPosition() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    QPointF p;
    // Read from motors 1 and 2, which works in both timings: with physical timing they have just
    // been matched to the platform.
    for (int n : {1, 2}) {
        const double scale = m_motors[n].countsPerUnit != 0.0 ? m_motors[n].countsPerUnit : defaultCountsPerUnit;
        (n == 1 ? p.rx() : p.ry()) = m_motors[n].position / scale;
    }
    return p;
}

QPointF CardSimEngine::followZero() const
{
    QMutexLocker lock(&m_mutex);
    return m_flight.followZero();
}

double CardSimEngine::followTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_flight.followTime();
}

QPointF CardSimEngine::flyStart() const
{
    QMutexLocker lock(&m_mutex);
    return m_flyStart;
}

bool CardSimEngine::flyingGate() const
{
    QMutexLocker lock(&m_mutex);
    // The gate can be switched by a queued line, so lines that are due have to run before it is
    // read.
    advanceMotors();
    return m_flight.gate();
}

int CardSimEngine::triggerCount() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_flight.triggerCount();
}

QList<CardSimTrigger> CardSimEngine::firedTriggers() const
{
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return m_flight.firedTriggers();
}

void CardSimEngine::setFpgaFeatures(double version, unsigned mask)
{
    QMutexLocker lock(&m_mutex);
    // A version that is not finite switches the addition to the "ver" answer off, like
    // clearFpgaFeatures().
    m_fpga = std::isfinite(version);
    m_fpgaVersion = version;
    m_fpgaMask = mask;
}

void CardSimEngine::clearFpgaFeatures()
{
    QMutexLocker lock(&m_mutex);
    m_fpga = false;
}

// --- camera scene ----------------------------------------------------------

bool CardSimEngine::addSceneMark(const CardSimSceneMark &mark)
{
    return m_scene->addMark(mark);
}

void CardSimEngine::clearScene()
{
    m_scene->clear();
}

bool CardSimEngine::setSceneCamera(int index, const CardSimSceneCamera &camera, QString *error)
{
    return m_scene->setCamera(index, camera, error);
}

bool CardSimEngine::loadScene(const QString &file, QString *error)
{
    return m_scene->loadFile(file, error);
}

double CardSimEngine::millimetres(int motor) const
{
    // The caller holds the mutex and passes a motor number in range; it is not tested here.
    const Motor &m = m_motors[motor];
    return m.position / (m.countsPerUnit != 0.0 ? m.countsPerUnit : defaultCountsPerUnit);
}

QPointF CardSimEngine::centreLocked(const CardSimSceneCamera &camera) const
{
    // Where the stage motors stand plus the camera's fixed offset: 5000 counts at 1000 per unit
    // and an offset of 10 give 15 mm.
    return {millimetres(camera.xMotor) + camera.offsetX, millimetres(camera.yMotor) + camera.offsetY};
}

double CardSimEngine::focusLocked(const CardSimSceneCamera &camera) const
{
    // Any motor number out of range means that the camera has no focus motor. The folder's view
    // comparison treats NaN as equal to NaN for this case.
    return camera.focusMotor >= 1 && camera.focusMotor <= motorCount ? millimetres(camera.focusMotor) : std::nan("");
}

bool CardSimEngine::camerasSettled(int motor) const
{
    // A camera settles when the folder's picture shows where it stands, so
    // that the stand-in of another process serves what the card tells; the
    // pictures take their time to draw and write. Bounded: a folder that
    // falls behind delays the flag, never holds it.
    if (m_simSeconds - m_motors[motor].restSince >= cameraSettleBoundSeconds)
        return true;
    for (int i = 0; i < CardSimScene::cameraCount; ++i) {
        if (!m_scene->hasCamera(i))
            continue;
        const CardSimSceneCamera camera = m_scene->camera(i);
        // A camera that neither rides on this motor nor focuses with it does not hold back the
        // flag.
        if (camera.xMotor != motor && camera.yMotor != motor && camera.focusMotor != motor)
            continue;
        // Runs with m_mutex held. shows() takes the writer's lock alone; if it took the folder's
        // main lock, it could deadlock with a tick, which holds that one while it calls
        // cameraCentre().
        if (!m_cameraFolder->shows(i, centreLocked(camera), focusLocked(camera)))
            return false;
    }
    return true;
}

QPointF CardSimEngine::cameraCentre(int index) const
{
    const CardSimSceneCamera camera = m_scene->camera(index);
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return centreLocked(camera);
}

double CardSimEngine::cameraFocusHeight(int index) const
{
    const CardSimSceneCamera camera = m_scene->camera(index);
    // Answered without the lock, as there is no motor whose position would be needed.
    if (camera.focusMotor < 1 || camera.focusMotor > motorCount)
        return std::nan("");
    QMutexLocker lock(&m_mutex);
    advanceMotors();
    return focusLocked(camera);
}

QImage CardSimEngine::renderCamera(int index, quint64 frame) const
{
    // Position and height are each read under the lock, but the drawing runs without it, so a slow
    // picture does not hold up requests.
    return m_scene->render(index, cameraCentre(index), cameraFocusHeight(index), frame);
}

std::function<QImage(quint64)> CardSimEngine::cameraFrameProvider(int index) const
{
    // The function keeps a plain pointer to the engine and must not be called after the engine is
    // gone.
    return [this, index](quint64 frameNumber) { return renderCamera(index, frameNumber); };
}

bool CardSimEngine::setCameraFolder(const QString &folder, QString *error)
{
    // Called without m_mutex: setFolder() takes the folder's lock and then asks the engine for
    // positions, so holding m_mutex here would reverse that order and could deadlock with a tick.
    return m_cameraFolder->setFolder(folder, error);
}

QString CardSimEngine::cameraFolder() const
{
    return m_cameraFolder->folder();
}

quint64 CardSimEngine::cameraPicturesWritten(int index) const
{
    return m_cameraFolder->picturesWritten(index);
}
