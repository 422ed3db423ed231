#pragma once

// The simulated motion-control card: one machine state shared by any number
// of byte-stream connections (TCP clients, a pty). Requests are NUL-terminated
// texts of at most 4096 bytes; each gets one reply, written in one piece and
// ended by a NUL. Download packets ("!R" + data) are read by count, upload
// blocks are sent raw. All public methods are thread-safe: tests call them
// from their own thread while the engine runs on its own event loop.

#include "tools/cardsim/CardSimFlight.h"
#include "tools/cardsim/CardSimGalvoBuffer.h"
#include "tools/cardsim/CardSimLineQueue.h"
#include "tools/cardsim/CardSimPlb.h"
#include "tools/cardsim/CardSimScene.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QVector>
#include <QRecursiveMutex>
#include <functional>
#include <memory>

class QTcpServer;
class QTimer;
class QIODevice;
class CardSimConnection;
class CardSimCameraFolder;

// One injected fault: applies to requests that begin with `match` (empty:
// every request; "!R" also matches download packets), after `skip` matching
// requests went through normally, for `times` requests (-1: for ever). With
// `armedAfter` above 0 it waits until that many requests beginning with
// `armedBy` went through normally (a card that fails in the middle of a job,
// after its Nth galvo packet); only the requests after that count, and
// `onArmed` runs (on the engine's thread, under its state lock) as the last
// of them comes in.
struct CardSimFault
{
    enum Kind {
        Delay,   // the reply after delayMs
        Split,   // splitAt bytes of the reply, the rest delayMs later
        Drop,    // the connection is closed instead of a reply
        Silence, // no reply at all, the connection stays
        Reply,   // `reply` (NUL-terminated) in place of the real answer
        Trickle, // pieceSize bytes every delayMs, at most `pieces` pieces; the rest is never sent
        Lose     // the connection is reset and the request never reaches the machine
    };
    Kind kind = Delay;
    QByteArray match;
    int skip = 0;
    int times = 1;
    int delayMs = 0;
    int splitAt = 1;
    QByteArray reply;
    int pieceSize = 1;
    int pieces = 1;
    QByteArray armedBy;
    int armedAfter = 0;
    std::function<void()> onArmed;

    // `reply` in place of the answer to requests beginning with `match`.
    static CardSimFault answer(const QByteArray &match, const QByteArray &reply, int times = 1)
    {
        CardSimFault f;
        f.kind = Reply;
        f.match = match;
        f.reply = reply;
        f.times = times;
        return f;
    }
};

// What a handler answers.
struct CardSimReply
{
    QByteArray bytes;
    bool raw = false; // raw bytes as they are; otherwise a text closed by a NUL
    static CardSimReply text(const QByteArray &t) { return {t, false}; }
};

// Per-connection state of a download in progress.
struct CardSimSession
{
    qint64 downloadRemaining = -1; // -1: not downloading
    int packSize = 4096;
    QByteArray downloadData;
};

struct CardSimRequest
{
    int connection = 0;
    QByteArray bytes; // the request without its NUL (a whole packet for "!R")
};

// One line a buffer ran, and the machine right after it.
struct CardSimExecution
{
    // Program buffer n ("plb") logs as plbBase + n.
    static constexpr int plbBase = 10;

    double seconds = 0.0; // simulated time
    int buffer = 0;       // 0 the motion program, 1 and 2 the galvo buffers of heads 1 and 2
    QByteArray line;
    QPointF galvo;        // the galvo position of the line's head (head 1 for the program), mm
    double axis1 = 0.0;   // motor positions in counts
    double axis2 = 0.0;
    double axis5 = 0.0;   // the second platform's X2 and Y2 on a two-platform machine
    double axis6 = 0.0;
    bool laserOn = false;
    // With physical timing: when the line began, and the machine in mm right
    // after it: the platform (axes 1 and 2), the galvo deflection (also in
    // `galvo`) and the tool point in drawing mm. The flying gate's switches
    // ("gatgat", "endgat") log with buffer -1 when they switch at once, as
    // program lines (buffer 0) when they wait their turn in the program.
    double began = 0.0;
    QPointF platform;
    QPointF deflection;
    QPointF tool;
};

class CardSimEngine : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<CardSimReply(CardSimEngine &engine, const QByteArray &request,
                                               CardSimSession &session)>;

    explicit CardSimEngine(QObject *parent = nullptr);
    ~CardSimEngine() override;

    // Engine thread only.
    quint16 listen(quint16 port); // 127.0.0.1; 0 picks a free port; returns 0 on failure
    void attachStream(QIODevice *device); // takes ownership
    bool attachPty(const QString &path);

    // Handlers: an exact request text, or a prefix (longest prefix wins).
    void setHandler(const QByteArray &request, Handler handler);
    void setPrefixHandler(const QByteArray &prefix, Handler handler);

    // State, from any thread.
    QByteArray versionText() const;
    void setVersionText(const QByteArray &text);
    double iVariable(int n) const;
    void setIVariable(int n, double v);
    double pVariable(int n) const;
    void setPVariable(int n, double v);
    qint64 mVariable(int n) const;
    void setMVariable(int n, qint64 v);
    quint16 gpIn(int index) const;
    void setGpIn(int index, quint16 v);
    quint16 gpOut(int index) const;
    void setGpOut(int index, quint16 v);
    qint32 l32In(int index) const;
    void setL32In(int index, qint32 v);
    qint32 l32Out(int index) const;
    void setL32Out(int index, qint32 v);
    qint32 h24In(int index) const;
    void setH24In(int index, qint32 v);
    qint32 h24Out(int index) const;
    void setH24Out(int index, qint32 v);

    bool bufferOpen() const;
    QList<QByteArray> programLines() const; // every program line received
    void clearProgram();                    // also drops the lines still waiting
    void setProgramCapacity(int lines);     // of lines waiting

    // Program execution: while "open buffer" holds, the motion program runs
    // its commands (a line, or each "|"-ended command of a line beginning with
    // "$") in order at this rate (lines per second of simulated time; 0, the
    // default, runs none). "RE" pauses both buffers, "R" resumes them.
    void setProgramRate(double linesPerSecond);
    qint64 programWaiting() const;
    bool executionPaused() const;
    QList<CardSimExecution> executionLog() const; // the latest 2 000 000 lines run
    // Appends a line to the file for every line run and every request that
    // moves a motor or writes a value, so a run can be followed outside the
    // process. An empty path ends the trace; false when the file cannot be
    // opened for appending.
    bool setTraceFile(const QString &path);
    void clearExecutionLog();
    bool laserOn() const;
    double analogOutput(int channel) const; // "M13D" channel 1, "M14D" channel 2
    // The analog input "*EAI<n>" answers ("%.4f"; 0.0000 when never set).
    void setAnalogIn(int channel, double value);
    double pathSpeed() const;               // the last "G06D"
    QPointF galvoPosition(int head = 1) const;

    // Physical timing (off by default: the lines run at the rates above).
    // On, both sides run their lines for the time they take, in fixed steps
    // of CardSimFlight::stepSeconds: the motor program moves the platform
    // (axes 1 and 2, mm) at its feed, the galvo buffer the galvo target at
    // its speed, and the two synchronise. "BSM"/"BSG" then select the side
    // that "R" starts and "RE" holds and that takes the lines.
    void setPhysicalTiming(bool on);
    bool physicalTiming() const;
    // The galvo's half field in mm (0: no limit): a deflection beyond it while
    // following sets the overflow flag (bit 1 x, bit 2 y; "PR" field four).
    void setGalvoHalfField(double mm);
    int overflowFlag() const;
    // The overflow code the card reports once, in field four of the next
    // "PR" that shows the galvo buffer idle (0: none).
    void setGalvoOverflow(int code);
    QList<QVector<QPointF>> markedPaths() const; // the tool point while the laser is on, drawing mm
    QList<CardSimDot> firedDots() const;  // fired and missed dots, in order
    void clearFlightTrace();              // both lists above
    QPointF platformPosition() const;     // mm
    QPointF followZero() const;           // "FG Z"
    double followTime() const;            // "FG T"
    QPointF flyStart() const;             // "FG S"
    QByteArray flyCoordinateSystem() const; // the last "CSD1…" taken
    bool flyingGate() const;              // "gatgat" … "endgat"
    // Position triggers ("M21D d" in the motor program): fired since the galvo
    // stream began ("open gmbuf"), and every trigger fired (cleared with the
    // flight trace).
    int triggerCount() const;
    QList<CardSimTrigger> firedTriggers() const;
    // "ver" (not "version") ends with " FPGA:<version %.2f>[<mask hex>]".
    void setFpgaFeatures(double version, unsigned mask);
    void clearFpgaFeatures();

    // The galvo buffer ("open gmbuf" … "close gmbuf"), ahead of the program
    // buffer while open. Lines drain after "R" at the drain rate (lines per
    // second of simulated time; 0, the default, never drains).
    bool galvoBufferOpen() const;
    bool galvoHeld() const; // from "BSM" until "BSG"
    void setGalvoDrainRate(double linesPerSecond);
    QList<QByteArray> galvoLines() const; // every galvo line received, packets split
    void clearGalvoLines();
    qint64 galvoWaiting() const;
    void setGalvoWaiting(qint64 lines);
    // Head 2 of a two-head card ("open gmbuf2", packets "@G2<$nnnn|…|"); head
    // 1's packets "@G1<$nnnn|…|" go into the buffer above. The drain rate is
    // shared.
    bool galvo2BufferOpen() const;
    QList<QByteArray> galvo2Lines() const;
    void clearGalvo2Lines();
    qint64 galvo2Waiting() const;
    void setGalvo2Waiting(qint64 lines);

    QByteArray lastDownload() const;
    int downloadCount() const;
    // Program buffers 1..16 ("plb def", "plb load", "plb start"): the lines of
    // the loaded program, the defined size (0 while undefined), the loaded
    // program's id, whether it runs and the passes it completed.
    QList<QByteArray> plbProgramLines(int buffer) const;
    qint64 plbDefinedSize(int buffer) const;
    QByteArray plbProgramId(int buffer) const;
    bool plbRunning(int buffer) const;
    qint64 plbLoops(int buffer) const;
    // The last correction text downloaded for a table, by the table number of
    // its "T:D2,<table>,…" header; empty when none came.
    QByteArray correctionTable(int table) const;
    void setUploadPayload(int mask, const QByteArray &bytes);
    bool cpwmMode() const;
    // "SPU" (take over the servo period) answers "[ERR]" while set, else "[SUC]".
    void setServoUpdateFails(bool fails);

    QList<CardSimRequest> commandLog() const;
    QList<QByteArray> requests() const; // the log's texts only
    void clearLog();

    void addFault(const CardSimFault &fault);
    void clearFaults();
    void setTimeScale(double scale); // multiplies every delay
    double timeScale() const;

    int connectionCount() const;
    int maxOutstanding() const; // most requests ever waiting for a reply at once

    // Motors 1 to 12, positions in counts. A move runs at I<n>24 user units
    // per second (100 when never set) times the magnitude of the motor's
    // counts per unit (1000 when undefined), stretched by the time scale.
    static constexpr int motorCount = 12;
    // A moving motor stops at the ends of its travel range; a jog runs to them.
    void setMotorTravel(int motor, double minCounts, double maxCounts);
    void clearMotorTravel(int motor);
    double motorPosition(int motor) const;
    void setMotorPosition(int motor, double counts); // ends a move in progress
    bool isMotorMoving(int motor) const;
    double motorCountsPerUnit(int motor) const; // signed; 0 when undefined
    QByteArray motorAxis(int motor) const;      // the definition's axis letter; empty when undefined
    // The status word of "#nMS": bit 0 at the upper end of the travel range,
    // bit 1 at the lower end, bit 3 closed loop and bit 5 enabled (cleared by a
    // kill, set again by "#nJ/"), bit 4 in position (clear while it moves);
    // bits set here are added to those (alarms, home switch, any other).
    int motorStatus(int motor) const;
    void setMotorStatusBits(int motor, int mask, bool on);
    // The home bits "M<n>13" answers (bit 0: homed).
    int motorHomeBits(int motor) const;
    void setMotorHomeBits(int motor, int bits);
    // Homing: bit 14 of the status word comes up ms after the motor came to
    // rest at the lower end of its travel range (100 by default); "#nhm" ends
    // ms after it was sent (500 by default). Both in simulated time; -1 never.
    void setLimitFlagDelay(int motor, int ms);
    void setHomeSearchTime(int motor, int ms);
    // The two velocities "#nV" answers as "V:<commanded>,USR:<user>" (0 and 0
    // at start), followed by ",VIR:<counts>,REL:<counts>" (the position).
    qint64 motorCommandedVelocity(int motor) const;
    qint64 motorUserVelocity(int motor) const;
    void setMotorVelocity(int motor, qint64 commanded, qint64 user);

    // The camera scene: marks in machine mm and cameras 0 to 3 carried by
    // motors (CardSimScene, tools/cardsim.md). A camera looks at its carrying
    // motors' positions in mm (counts over counts per unit, 1000 while
    // undefined) plus its offset. In process, renderCamera and the camera's
    // frame provider draw it there when asked; setCameraFolder keeps PNG
    // pictures of every camera in a folder for other processes.
    // Every laser-on move of an executed galvo line (G00, G01, and the arcs
    // G02/G03 along their way) burns a stroke into the scene at the stage
    // position of the moment (motors 1 and 2, mm) plus the galvo position
    // (CardSimScene's burned marks); with physical timing at the stage of the
    // line's end.
    CardSimScene *scene() const { return m_scene.get(); }
    bool addSceneMark(const CardSimSceneMark &mark); // false for a mark the scene refuses
    void clearScene();                               // the marks; the cameras stay
    bool setSceneCamera(int index, const CardSimSceneCamera &camera, QString *error = nullptr);
    bool loadScene(const QString &file, QString *error = nullptr);
    QPointF cameraCentre(int index) const; // the machine point at the picture's centre, mm
    // The position of the camera's focus motor, mm; NaN without one.
    double cameraFocusHeight(int index) const;
    QImage renderCamera(int index, quint64 frame = 1) const; // null without that camera
    // For CamSimEngine::setFrameProvider: camera index drawn at the motors'
    // positions of the moment a frame is asked for. It uses this engine: hand
    // it back before the engine goes.
    std::function<QImage(quint64 frameNumber)> cameraFrameProvider(int index) const;
    // Empty: no folder. False with the reason when it cannot be written.
    bool setCameraFolder(const QString &folder, QString *error = nullptr);
    QString cameraFolder() const;
    quint64 cameraPicturesWritten(int index) const; // since the folder was set

    // Used by the connections (engine thread).
    struct Planned
    {
        CardSimReply reply;
        CardSimFault::Kind kind = CardSimFault::Delay;
        bool faulted = false;
        CardSimFault fault;
    };
    Planned process(int connection, const QByteArray &request, CardSimSession &session, bool packet);
    void replyDone();
    int scaled(int ms) const;

signals:
    void connectionCountChanged();

private:
    void installDefaultHandlers();
    void installGalvoHandlers();
    void addConnection(CardSimConnection *c);
    CardSimReply dispatch(const QByteArray &request, CardSimSession &session);
    CardSimReply packet(const QByteArray &bytes, CardSimSession &session);
    // A request of a two-head card after its prefix "@G1<" or "@G2<".
    CardSimReply headRequest(CardSimGalvoBuffer &buffer, const QByteArray &request);
    CardSimReply variable(const QByteArray &request, bool *handled);
    CardSimReply ioWord(const QByteArray &request, bool *handled);
    CardSimReply motorRequest(const QByteArray &request, bool *handled);
    CardSimReply programLine(const QByteArray &request); // joins the motion program

    struct Motor
    {
        double countsPerUnit = 0.0; // 0: undefined
        QByteArray axis;
        double position = 0.0;
        double target = 0.0; // infinite for a jog without travel range
        bool moving = false;
        bool hasTravel = false;
        double travelMin = 0.0;
        double travelMax = 0.0;
        bool enabled = true; // closed loop and amplifier on
        int statusBits = 0;  // set through setMotorStatusBits
        int homeBits = 0;    // "M<n>13"
        double restSince = 0.0; // simulated seconds: when it last came to rest
        int limitFlagDelayMs = 100;
        int homeSearchMs = 500;
        bool searching = false; // "#nhm" in progress
        double searchSince = 0.0;
        bool homed = false; // status bit 2
        qint64 commandedVelocity = 0; // "#nV"
        qint64 userVelocity = 0;
    };
    // State lock held: a line a buffer ran; changes nothing but the
    // execution state, the motors' positions and the log.
    void execute(int buffer, const QByteArray &line, double seconds) const;
    void advanceBuffers() const;
    int statusWord(int motor) const; // state lock held, motors advanced
    // State lock held: brings every moving motor to the present.
    void advanceMotors() const;
    void placePlatform() const; // physical timing: the platform where axes 1 and 2 stand
    void moveMotor(int motor, double target);
    double motorSpeed(int motor) const; // counts per second of simulated time
    void stopMotors();
    // State lock held: the motor stands where it is from now on.
    void restMotor(Motor &motor) const;

    mutable QRecursiveMutex m_mutex;
    QTcpServer *m_server = nullptr;
    int m_nextConnection = 1;
    int m_connections = 0;

    QHash<QByteArray, Handler> m_exact;
    QList<QPair<QByteArray, Handler>> m_prefix; // longest first

    QByteArray m_version = "VSIM MCC:20231115";
    QMap<int, double> m_i, m_p;
    mutable QMap<int, qint64> m_m; // a finished home search writes M<n>03
    QMap<int, quint16> m_gpIn, m_gpOut;
    QMap<int, qint32> m_l32In, m_l32Out, m_h24In, m_h24Out;
    bool m_bufferOpen = false;
    QList<QByteArray> m_program;
    mutable CardSimLineQueue m_programQueue;
    mutable QList<CardSimExecution> m_executions;
    mutable QPointF m_galvoPosition[3]; // [1], [2]: heads
    mutable bool m_laserOn = false;
    mutable double m_analog[3] = {};    // [1], [2]: channels
    QHash<int, double> m_analogIn;
    mutable double m_pathSpeed = 0.0;
    int m_programCapacity = 200000;
    mutable CardSimGalvoBuffer m_galvo;
    mutable CardSimGalvoBuffer m_galvo2;
    mutable CardSimPlb m_plb;
    mutable CardSimFlight m_flight;
    QPointF m_flyStart; // "FG S": the flying start of a one-axis unit, kept only
    bool m_physical = false;
    QByteArray m_flyCoordinateSystem;
    int m_pendingOverflow = 0; // setGalvoOverflow
    bool m_motorSelected = false; // "BSM" … "BSG", "open buffer" … "open gmbuf"
    bool m_fpga = false;
    double m_fpgaVersion = 0.0;
    unsigned m_fpgaMask = 0;
    // State lock held: a side of the physical model finished a line.
    void recordFlight(int side, const QByteArray &line, double began, double ended) const;
    void logExecution(const CardSimExecution &e) const;
    qint64 waitingLines() const; // "PR": program and galvo lines, with those in progress
    QByteArray m_lastDownload;
    QMap<int, QByteArray> m_correctionTables;
    int m_downloads = 0;
    QMap<int, QByteArray> m_uploadPayloads;
    QByteArray m_upload; // the block of the last "!U", served to "!S" on any connection
    bool m_cpwm = false;
    bool m_servoUpdateFails = false;

    QList<CardSimRequest> m_log;
    std::unique_ptr<QFile> m_trace;
    void trace(const QByteArray &text) const;
    struct ActiveFault
    {
        CardSimFault fault;
        int seen = 0;
        int applied = 0;
        int arming = 0; // requests of armedBy seen so far
    };
    QList<ActiveFault> m_faults;
    double m_timeScale = 1.0;
    int m_outstanding = 0;
    int m_maxOutstanding = 0;

    mutable Motor m_motors[motorCount + 1]; // [0] unused; advanced on every look
    QTimer *m_motionTimer = nullptr; // keeps the motors current while any moves
    std::unique_ptr<CardSimScene> m_scene;
    CardSimCameraFolder *m_cameraFolder = nullptr; // a child, on the engine's thread
    // State lock held, motors advanced: a motor's position in mm, a camera's
    // centre and focus height, and whether every camera of the folder that
    // the motor carries shows where it stands.
    double millimetres(int motor) const;
    QPointF centreLocked(const CardSimSceneCamera &camera) const;
    double focusLocked(const CardSimSceneCamera &camera) const;
    bool camerasSettled(int motor) const;
    // State lock held: a galvo move of a line the laser ran on, burned into
    // the scene with the stage on motors 1 and 2 (mm).
    void burnMove(const QByteArray &line, const QPointF &from, const QPointF &to, const QPointF &stage) const;
    QPointF stageMM() const; // state lock held
    mutable QPointF m_flightBurnFrom; // physical timing: the deflection at the last galvo line's end
    QElapsedTimer m_clock;
    mutable qint64 m_motionClockNs = 0;
    mutable double m_simSeconds = 0.0; // simulated time, advanced with the motors
};
