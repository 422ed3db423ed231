#pragma once

// The cutter: the process thread that runs one job, and the small machine
// service the rest of the program shares: tower-lamp alarms and the buzzer,
// the current platform, cut head and mark-locating platform, the version
// texts of the About dialog, the laser power and frequency requests of every
// worker, and the machine steps the runs share (waits, focus, zero offset).

#include "entities/KEntity.h"
#include "flyscan/ICoordTrans.h"
#include "process/ICoordTransImp.h"
#include "process/KMarkProcess.h"
#include "process/TAlarmType.h"

#include <QMutex>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

class QTimer;
class HIScanner;
class KBlockRecord;
class KEntity;
namespace NS_ORV_OFS2 {
class TDevicePara;
class TFlyScanPara;
class TLayersPara;
} // namespace NS_ORV_OFS2

class KCutter : public QThread, public NS_ORV_OFS2::ICoordTrans
{
    Q_OBJECT
    Q_PROPERTY(QPointF markList READ markList WRITE setMarkList NOTIFY markListChanged)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString rom READ rom WRITE setRom NOTIFY romChanged)
    Q_PROPERTY(QString mcc READ mcc WRITE setMcc NOTIFY mccChanged)
    Q_PROPERTY(QString pelcardVer READ pelcardVer WRITE setPelcardVer NOTIFY pelcardVerChanged)
    Q_PROPERTY(QString visionVer READ visionVer WRITE setVisionVer NOTIFY visionVerChanged)
    Q_PROPERTY(QString fly2DdllVer READ fly2DdllVer WRITE setFly2DdllVer NOTIFY fly2DdllVerChanged)
    Q_PROPERTY(QString copyright READ copyright WRITE setCopyright NOTIFY copyrightChanged)
    Q_PROPERTY(bool isContourCut READ isContourCut WRITE setIsContourCut NOTIFY isContourCutChanged)

public:
    static constexpr int beepIntervalMs = 500;
    static constexpr int pausePollMs = 20;
    static constexpr int positionPollMs = 50;
    static constexpr double focusTolerance = 0.09;
    static constexpr int focusTimeoutMs = 5000;
    static constexpr int inPlaceTimeoutMs = 20000;
    static constexpr int opticalPathPolls = 36;

    explicit KCutter(QObject *parent = nullptr);
    // Waits for a run still going (see release).
    ~KCutter() override;
    // Built on the GUI thread on first use.
    static KCutter *instance();

    // --- galvo block run ---
    // What finishedCut reports.
    enum RunResult { RunCompleted = 0, RunStopped = 1, RunFailed = 2 };
    // Layer k (1..12) of a block: focus, laser power and frequency when the
    // layer changed, the scanner's mark parameters and the marking, in passes
    // with a focus step when the layer asks for them. Nothing for a layer
    // without entities in the block. False ends the run: a focus move or the
    // marking failed, or stop was set.
    bool cutLayer(std::atomic<bool> &stop, const KBlockRecord &block, int k);
    // Entity passes the current (or last) run handed to the scanner.
    qint64 markedPasses() const { return m_markedPasses; }

    QPointF markList() const { return m_markList; }
    void setMarkList(const QPointF &value);
    QString version() const;
    void setVersion(const QString &value);
    QString rom() const;
    void setRom(const QString &value);
    QString mcc() const;
    void setMcc(const QString &value);
    QString pelcardVer() const;
    void setPelcardVer(const QString &value);
    QString visionVer() const;
    void setVisionVer(const QString &value);
    QString fly2DdllVer() const;
    void setFly2DdllVer(const QString &value);
    QString copyright() const;
    void setCopyright(const QString &value);
    // True while the run drives the cut head along the contour; the preview
    // then takes the cut-head offset off the reported positions.
    bool isContourCut() const { return m_isContourCut; }
    void setIsContourCut(bool value);

    // Start-up wiring on the GUI thread: the run's end reaches process
    // control (queued), the time-out and limit signals stop the run, laser
    // requests reach the lasers; head and platforms back to 1.
    void init();
    // Shutdown: a run still going is stopped and waited for (10 s at most),
    // then the beep timer goes.
    void release();

    // The pause flag the runs poll; the two card-driven modes are paused on
    // the card itself ("RE", "R").
    void setPause(bool bPause);
    bool isPaused() const { return m_pause; }
    // The pause is in force: nothing is being marked. A galvo run holds only
    // at the end of the block it is marking, so between setPause(true) and
    // then the pause is pending; without a run, or on a card that took "RE",
    // it holds at once. pauseHeld is emitted (from the thread that found it)
    // when it comes; setPause(false) ends it.
    bool isHeld() const;
    bool stopRequested() const { return m_stop; }
    // Tower lamps of an alarm: red on, green off, yellow off and the buzzer
    // beeping (bOn), or the reverse; with bShow the text is shown in a warning
    // box that waits for the operator, then the lamps return to the opposite
    // pattern and the beeping stops.
    void signalAlarm(bool bOn, bool bShow, const QString &text);

    // What a run does: 0 galvo blocks, 1 one-axis flying, 2 two-axis flying,
    // 3 buffered galvo-and-axis run; set with the mode's index fields by
    // process control before each start.
    int processMode() const { return m_processMode; }
    void setProcessMode(int mode) { m_processMode = mode; }
    // The two-axis flying plan (0..11) of a mixed-mode run.
    int fly2DPlanIndex() const { return m_fly2DPlanIndex; }
    void setFly2DPlanIndex(int index) { m_fly2DPlanIndex = index; }
    // The layer of a mixed-mode one-axis flying run.
    int flyLayer() const { return m_flyLayer; }
    void setFlyLayer(int layer) { m_flyLayer = layer; }
    // The layer of a mixed-mode buffered galvo-and-axis run.
    int bufferedRunLayer() const { return m_bufferedRunLayer; }
    void setBufferedRunLayer(int layer) { m_bufferedRunLayer = layer; }

    // The version text of key ("ProductVersion") that a library of ours
    // carries; empty for a missing file, a file without one or a damaged file.
    static QString fileVersionString(const QString &path, const QString &key);

    // --- mark correction and coordinate-system lines ---

    // A point of a galvo block, corrected onto the located work and made
    // relative to the block centre (one-axis flying keeps the centre). The
    // entity gives the module number; coil work mode 2 corrects nothing.
    QPointF correctBlockPoint(const QPointF &point, const KBlockRecord &block, const KEntity &entity) const;
    // The cutter's own flying callback: the point through module 0, or the
    // point itself (false) when nothing is located.
    bool TransPoint(double x, double y, double *outX, double *outY) override;
    // The user's rotation of the current platform (or two-platform station),
    // applied only on a located platform. With the rotation switch off the
    // outputs keep what the caller put there.
    void rotatePlatformPoint(double x, double y, double *outX, double *outY) const;
    // The two heads' coordinate-system texts for the flying library, from
    // module moduleIndex (the located job module when there are no marks),
    // or identity texts when nothing is located. False, both texts kept as
    // they were, when a transform cannot map the reference square.
    bool buildDoubleHeadCsol(int moduleIndex);

    // --- two-axis flying ---
    // Rebuilds the drills of all twelve managers from the plans' entities:
    // one shared drill program from layer 1's values; true when any plan holds
    // entities, false with the reason in error when a fill check fails.
    bool planFly2DFill(QString &error);
    // Fills the library's three records of plan p (put to their defaults by
    // the caller) from the settings and sets the plan's coordinate transform.
    void Set2DFlyScanPara(NS_ORV_OFS2::TFlyScanPara &scan, NS_ORV_OFS2::TLayersPara &layers,
                          NS_ORV_OFS2::TDevicePara &device, int p);
    // The card's coordinate system of the active platform for flying; false
    // when the platform did not stand still or the card refused it.
    bool switchFly2DCoordSys(std::atomic<bool> &stop);
    // Flies plan p; true when every pass completed.
    bool runFly2DPlan(std::atomic<bool> &stop, int p);
    QString csol1() const { return m_csol1; }
    QString csol2() const { return m_csol2; }
    // Sends both heads' coordinate-system lines for the block to the card:
    // identity lines when nothing is located, else the lines of module
    // moduleIndex fitted over the block's frame. False, sending nothing, when
    // the module is missing or a transform or fit gives no result: cutting
    // such a block with an identity or stale line would cut it unlocated.
    bool sendModuleCsol(const KBlockRecord &block, int moduleIndex);
    // Whether the two-axis plan being flown holds entities with a module
    // number (its layer's); set by the per-plan run before flying.
    bool perPlanModule() const { return m_perPlanModule; }
    void setPerPlanModule(bool on) { m_perPlanModule = on; }
    // The layer whose power and frequency the laser was last given. A caller
    // that sent a layer's values itself marks it here, so a run already going
    // does not send them again; a run that starts later still sends its
    // first layer once.
    int lastSetupLayer() const { return m_lastSetupLayer; }
    void setLastSetupLayer(int layer) { m_lastSetupLayer = layer; }
    // Two platforms worked as an array of two cells by a camera on its own
    // axis: the block mappings then use the list of the current cell.
    static bool dualPlatformArray();

    // --- machine steps shared by the runs (blocking the calling thread) ---

    // Sleeps in steps of 20 ms while the pause flag is set; true.
    bool waitWhilePaused();
    // Waits in a local event loop: the thread's events keep being handled.
    static void delayMs(int milliseconds);
    // Analog laser power at once: percent clamped to 0..100, as volts of the
    // hardware configuration's maxAnalogVolt, to channels 3 and 4
    // ("#3D<v>", "#4D<v>"). The second argument is ignored.
    void setAnalogPower(double percent, bool flag = false);
    // Queues the analog power into the scanner's line stream: "M13D<v>" for
    // head 1 and "M14D<v>" for head 2 (both, head 1 first, with bothHeads;
    // else the one of head). Mode 1 takes value as volts capped at
    // maxAnalogVolt (a negative result gives the maximum); any other mode as
    // a percentage of it, clamped to 0..100.
    void setBufferedAnalogPower(double value, bool bothHeads, int head, int mode);
    // Travel limits of the galvo motors 9 to 12: ±halfField millimetres in
    // counts of the galvo settings' calibration factor; 0 clears them.
    void setGalvoSoftLimits(double halfField);
    // Whether the commanded and user velocities of "#<motor>V" agree (within
    // 2, or the user value is ±100000000); a disagreement is asked once more
    // and logged.
    bool queryMotorVelocity(int motor);
    // Moves the platform to the block's centre and waits (polls of 50 ms)
    // until X and Y are within tolerance. False when stop is set meanwhile, or
    // after timeoutMs: then stop is set, the operator is told and
    // inPlaceTimeout emitted.
    bool moveToBlockCentre(std::atomic<bool> &stop, const KBlockRecord &block, double tolerance, int timeoutMs);
    // The focus axes of the machine mode, platform and coil work mode to h1
    // (and h2). False, after telling the operator, when an axis missed its
    // height; true when it arrived or the move ended on stop.
    bool moveFocus(std::atomic<bool> &stop, double h1, double h2);
    // Tells the operator why axis missed target: its card state once it
    // stands in position, else that it never got there.
    void reportAxisNotInPlace(double target, double tolerance, int timeoutMs, int axis);
    // Wait up to 20 s for the in-position flags of X and Y (X and Y2; X, Y
    // and Z): false on stop, or after telling the operator of each axis that
    // did not arrive.
    bool waitXYInPlace(std::atomic<bool> &stop);
    bool waitXY2InPlace(std::atomic<bool> &stop);
    bool waitXYZInPlace(std::atomic<bool> &stop);
    // Waits for the optical-path input (the port of input function 29 or
    // 30), telling the operator every 36 polls; false when stop is set then.
    bool waitOpticalPathInPlace(std::atomic<bool> &stop, int input);
    // The per-run zero offset of the current platform (or two-platform
    // station): the relative zero before it goes into zeroX, zeroY, and
    // restoreRunZero puts back exactly what this call changed.
    void applyRunZeroOffset(double &zeroX, double &zeroY);
    void restoreRunZero(double zeroX, double zeroY);

    // --- block marking ---

    // One layer k of a galvo block through the scanner: the pulse set-up on
    // the card, the buffer opened, the layer's pieces marked (per mark module
    // in coil work mode 2; turns times; each piece repeats times, tiny pieces
    // fewer), then the wait while the scanner works its buffer off. False when
    // the buffer did not open, the layer's frequency cannot drive the pulse
    // set-up, a module's coordinate system could not be sent, a piece leaves
    // the scanner field (checked before anything is sent, and on every move
    // the scanner refuses), or on stop.
    bool markLayer(int repeats, int turns, std::atomic<bool> &stop, const KBlockRecord &block, int k);
    // Ends a layer whose lines did not all reach the card: buffer closed,
    // laser off, the operator told. Always false.
    bool streamFailed(HIScanner &scanner);
    // Every piece of entity: a jump to its start (none for a closed single
    // piece when jumpFirst is false: the scanner stands there), then its
    // marks and arcs, points relative to the block. Pieces without a cut path
    // are skipped. False when stop is set at the end or the scanner refused a
    // move (a point beyond its field: the rest is not sent); the buffer is
    // then ended and the laser off.
    bool markBlockEntities(const KBlockRecord &block, const KEntityHandle &entity, std::atomic<bool> &stop,
                           bool jumpFirst, int pass);
    static constexpr int bufferPollMs = 20;
    // The arc step used when the preferences hold none above 0 (micrometres).
    static constexpr double defaultArcStep = 20.0;

    // --- buffered galvo-and-axis run ---
    // One layer L (1..12) of the contour lists with the axes and the scanner
    // moving together: the servo period forced to 1000, the program buffer
    // opened, and every entity pass sent as a jump and a stream of sampled
    // points between laser markers. False when the layer was refused or
    // ended early (stop, or a failure already shown or logged).
    bool runBufferedLayer(std::atomic<bool> &stop, int L);
    // Appends the entity's program text to text (started as "$" by the
    // caller), sending each chunk once it has grown past chunkLength while
    // the card has room. The handle may be replaced by a fitted copy. False
    // when the run must end: I10 is not 1000, the kerf compensation failed,
    // or stop was set while waiting for room.
    bool buildInterpolatedLines(KEntityHandle &entity, int L, std::atomic<bool> &stop, QByteArray &text);
    // The laser lines of layer L: the analog power and pulse mode when the
    // layer changed, then the first-pulse ramp lines.
    void setBufferedLaserPara(int L);
    // Points the last buildInterpolatedLines put into its text.
    qint64 bufferedPoints() const { return m_bufferedPoints; }
    double savedServoPeriod() const { return m_savedServoPeriod; }
    static constexpr int chunkLength = 1400;
    static constexpr int cardLineRoom = 20000;
    static constexpr int roomPollMs = 50;

public slots:
    // Asks the run to end at its next check.
    void stop() { m_stop = true; }
    bool isCutting() const { return isRunning(); }
    // Starts the run; the caller sets the process mode and its index fields first.
    void startCut();
    // Fills the version texts: build label, copyright, vision label, the
    // card's "ver" reply and the libraries' version notes.
    void getVersion();
    void onTimeBeep();
    // The buzzer: beeping every 500 ms (true), or off at once.
    void timeBeep(bool bOpen);
    // Blocks the caller: nRepeat pulses of nElapsed ms (red lamp and buzzer
    // for kinds 1 and 2, the buzzer alone for the others), each followed by
    // nInterval ms; signs are ignored.
    void alarm(TAlarmType nAlarmType, int nElapsed, int nRepeat, int nInterval);
    void alarm(TAlarmType nAlarmType, int nElapsed, int nRepeat) { alarm(nAlarmType, nElapsed, nRepeat, 500); }
    void alarm(TAlarmType nAlarmType, int nElapsed) { alarm(nAlarmType, nElapsed, 1, 500); }
    void alarm(TAlarmType nAlarmType) { alarm(nAlarmType, 1000, 1, 500); }
    void alarm() { alarm(AlarmLampAndBuzzer, 1000, 1, 500); }
    // Makes cut head nCutHeadNo current (any value but 2 counts as 1).
    void switchCutHead(int nCutHeadNo);
    int getCurCutHeadNo() const { return m_curCutHeadNo; }
    int getCurPlatNo() const { return m_curPlatNo; }
    int getCurMarkLocPlatNo() const { return m_curMarkLocPlatNo; }
    // Makes platform nPlatNo current (any value but 2 counts as 1) in the
    // cutter, the galvo, camera and platform settings and the motion-control
    // manager, and has the platform settings recompute the processing range.
    void switchPlatform(int nPlatNo, bool bShow);
    void switchPlatform(int nPlatNo) { switchPlatform(nPlatNo, false); }
    void switchMarkLocPlatform(int nMarkLocPlatNo);
    void onInPlaceTimeout() { m_stop = true; }
    void onFly2DHitsLimit() { m_stop = true; }

signals:
    void markListChanged();
    void versionChanged();
    void romChanged();
    void mccChanged();
    void pelcardVerChanged();
    void visionVerChanged();
    void fly2DdllVerChanged();
    void copyrightChanged();
    void isContourCutChanged();
    // The run ended: 0 completed, 1 stopped or aborted, 2 failed or cut
    // nothing (RunResult).
    void finishedCut(int nResult);
    void notReadyFlyData();
    void startTimer();
    void stopTimer();
    void switchPlat(int nCurNo);
    // Asks for a power (percent) and frequency (Hz) change of laser source
    // laserNo (0 or 1); emitted by the runs and by other subsystems' workers.
    void setPowerFreq(double fPower, int nFreq, int laserNo);
    void inPlaceTimeout();
    void fly2DHitsLimit();
    // The pending pause holds now (isHeld).
    void pauseHeld();

protected:
    void run() override;

private slots:
    void onStartTimer();
    void onStopTimer();
    void onSetPowerFreq(double fPower, int nFreq, int laserNo);

private:
    // The MOPA fiber laser's pulses per burst, on laser 1.
    static void setBurstNumber(double pulse);

    // --- galvo block run ---
    // Process mode 0: the run list's blocks one after the other. True when
    // the list was worked through; false when the run ended early (stop, or
    // a failure already shown or logged).
    bool runGalvoBlocks();
    // Mode 1: the scanner streaming unclamped, the focus at layer 1's height
    // and the run list flown by the one-axis engine; false when the focus did
    // not arrive or the job did not run to its end.
    bool runFly1D(std::atomic<bool> &stop);
    // Mode 2: the planned plans handed over and flown; false when none ran or
    // one failed (a failed flight ends the run).
    bool runFly2D(std::atomic<bool> &stop);
    void handOverFly2DPlan(int p);
    enum class BlockLocate { Cut, Skip, Finish };
    // Synchronous mark locating of block n (1-based) before it is cut: the
    // camera over the block, its mark recognised (a failure skips the block
    // or, asked, pauses and recognises again), the scanner back over it.
    BlockLocate syncLocateBlock(const KBlockRecord &block, int n);
    // The locator's recognition of the block's mark at its centre.
    bool recognizeBlockMarks(const KBlockRecord &block, int n);
    // True when every piece of layer k of the block (k 0: of every layer 1 to
    // 12 that is cut; of the modules marked) stays inside the scanner field;
    // otherwise shows which does not.
    bool layerInField(const KBlockRecord &block, int k);
    void reportOutOfField(int k, const KEntity &entity, const QPointF &at);
    // markLayer, counting the entity passes it hands over.
    bool markLayerCounted(int repeats, int turns, std::atomic<bool> &stop, const KBlockRecord &block, int k);
    std::atomic<qint64> m_markedPasses{0};
    QString m_runFolder; // base of layer parameter files, with "/"

    void setText(QMutex &mutex, QString &field, const QString &value, void (KCutter::*changed)());
    QString text(QMutex &mutex, const QString &field) const;
    // Moves axis to target and polls its position every 50 ms until it is
    // within tolerance (true), stop is set, a read fails or timeoutMs pass.
    bool moveAxisSync(const std::atomic<bool> &stop, int axis, double target, double tolerance, int timeoutMs);
    struct WaitedAxis
    {
        int axis;
        QString timeoutText;
        bool counted; // false: counts as in position
    };
    bool waitAxesInPlace(const std::atomic<bool> &stop, const QList<WaitedAxis> &axes);
    // The zero-offset switch and offsets for a run, or false when no offset
    // applies (two-platform run of more than two cells, or another machine mode).
    struct RunZero
    {
        bool updateRange = false; // false: nothing at all (the early return)
        bool shift = false;       // the switch in force
        bool second = false;      // platform 2's relative zero
        double offsetX = 0.0;
        double offsetY = 0.0;
    };
    RunZero runZeroSetting() const;

    QPointF m_markList; // GUI thread
    mutable QMutex m_versionMutex;
    QString m_version;
    mutable QMutex m_romMutex;
    QString m_rom;
    mutable QMutex m_mccMutex;
    QString m_mcc;
    mutable QMutex m_pelcardVerMutex;
    QString m_pelcardVer;
    mutable QMutex m_visionVerMutex;
    QString m_visionVer;
    mutable QMutex m_fly2DdllVerMutex;
    QString m_fly2DdllVer;
    mutable QMutex m_copyrightMutex;
    QString m_copyright;
    std::atomic<bool> m_isContourCut{false};
    std::atomic<int> m_curCutHeadNo{1};
    std::atomic<int> m_curPlatNo{1};
    std::atomic<int> m_curMarkLocPlatNo{1};
    std::atomic<bool> m_layerSetupPending{false};
    std::atomic<int> m_lastSetupLayer{0};
    std::atomic<bool> m_pause{false};
    // Whether a run is under way and whether the pause holds; changed together.
    mutable QMutex m_holdMutex;
    bool m_inRun = false;
    bool m_held = false;
    // The pause holds from now on (emits pauseHeld once per pause).
    void markHeld();
    // Marks the pause held and waits while it lasts and stop is clear.
    void holdWhilePaused(const std::atomic<bool> &stop);
    std::atomic<int> m_processMode{0};
    std::atomic<int> m_fly2DPlanIndex{0};
    std::atomic<int> m_flyLayer{0};
    std::atomic<int> m_bufferedRunLayer{0};
    bool m_perPlanModule = false; // two-axis flying run
    QString m_csol1;              // coordinate-system line of scan head 1
    QString m_csol2;              // and of scan head 2
    ICoordTransImp m_fly2DTrans{*this}; // lent to every two-axis manager
    KMarkProcess m_markProcess;
    std::atomic<bool> m_stop{false};
    QTimer *m_beepTimer = nullptr; // GUI thread; gone after release
    double m_savedServoPeriod = 100.0; // I10 before a buffered run
    RunZero m_appliedRunZero; // what applyRunZeroOffset did, for restoreRunZero

    // --- block marking ---
    std::atomic<bool> m_arcStepWarned{false}; // a bad arc step is reported once per run
    // Where the scanner refused the last move of markBlockEntities (beyond
    // its field), when it did.
    bool m_scannerRefused = false;
    QPointF m_refusedAt;
    // --- ordinate cutting ---
    // False, after a warning, at the first set name that could reach outside
    // the set folder: no block is cut with parameters nobody checked.
    static bool checkOrdinateCutNames(const QStringList &names);
    // Makes set j of names the parameters of the layers that follow: the
    // job's own file in the run folder first, when there is one, then the set
    // file. False, after a warning, when the set file gave no parameters:
    // cutting on with the previous set's power would spoil the work.
    bool loadOrdinateCutSet(const QStringList &names, int j);

    // --- buffered galvo-and-axis run ---
    // Process mode 3: the cut-head path, the layer, then the axes settled and
    // the card's own servo period back.
    bool runBufferedMode();
    // The layer's values that would make the run send nonsense; false after
    // telling the operator.
    bool bufferedLayerUsable(int L);
    // Waits for the card every 20 ms: until its buffer is empty (and, with
    // untilIdle, "PR" reports it idle). False when stop is set first.
    bool waitBufferedCard(const std::atomic<bool> &stop, bool untilIdle);
    bool m_servoForced = false; // this layer put 1000 into I10
    std::atomic<qint64> m_bufferedPoints{0};

public:
    // Plugs the cutter into the laser and galvo settings' seams: the power
    // and frequency they apply, and the direction test's figure. Idempotent.
    static void connectSeams();
};
