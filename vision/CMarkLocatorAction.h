#pragma once

#include "jobedit/KJobMarks.h"
#include "process/KMarkLocating.h"
#include "vision/CAutoRepeatMarkLocThreadCallback.h"
#include "vision/MarkModule.h"

#include <QList>
#include <QMutex>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <array>
#include <atomic>

// The mark locator (QML "markLocatorAction"): owns the marks of the job, the
// modules they form and the transforms located from them, and maps job
// points through those transforms while the cutter runs.
//
// Threads: the solves (calcModuleTransform and what calls it) run on the
// locating thread or the GUI thread, one at a time under one mutex. The
// mappings run on the cutter's thread and on the flying library's planning
// threads; they take no lock and only read the records, so nothing may solve
// or edit the modules while a job is cut.
//
// The job's marks are what job editing and the run see of it (KJobMarks);
// the located transforms and the locating run what the cutter and process
// control use (KMarkLocating).
//
// The object's thread is the locating run (run). It is started by the
// button (markLocatorStartauto) or by a caller that waits for it
// (startRecognition), which polls repeatRequest until the run clears it and
// then reads repeatResult. Each run flag has one writer at a time: the
// starter sets it, the run clears it.
class CMarkLocatorAction : public QThread, public KJobMarks, public KMarkLocating
{
    Q_OBJECT
    Q_PROPERTY(QString autoStart READ autoStart WRITE setAutoStart NOTIFY autoStartChanged)
    Q_PROPERTY(QString expansionX READ expansionX WRITE setExpansionX NOTIFY expansionXChanged)
    Q_PROPERTY(QString expansionY READ expansionY WRITE setExpansionY NOTIFY expansionYChanged)
    Q_PROPERTY(int minModelCount READ minModelCount WRITE setMinModelCount NOTIFY minModelCountChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int selectIndex READ selectIndex WRITE setSelectIndex NOTIFY selectIndexChanged)
    Q_PROPERTY(int moduleNo READ moduleNo WRITE setModuleNo NOTIFY moduleNoChanged)
    Q_PROPERTY(bool isAdd READ isAdd WRITE setIsAdd NOTIFY isAddChanged)

public:
    static constexpr int kArrayPositions = 50;

    // How a locating run ended.
    enum LocateOutcome { Located = 0, RecognitionFailed = 1, UserAborted = 2, CalculationFailed = 3 };
    static constexpr double kPi = 3.1415926535898;

    explicit CMarkLocatorAction(QObject *parent = nullptr);
    ~CMarkLocatorAction() override;
    static CMarkLocatorAction *instance();
    // Plugs it in as the job's marks and as mark locating. Idempotent.
    static void connectSeams();

    // Caption of the main window's automatic-locating button: "   自动定位"
    // while no locating runs.
    QString autoStart() const;
    void setAutoStart(const QString &value);
    // X and Y expansion of the last module measured by the unit square, in
    // percent as "%.3f".
    QString expansionX() const;
    void setExpansionX(const QString &value);
    QString expansionY() const;
    void setExpansionY(const QString &value);
    // Rows the locating table always shows; empty rows pad it.
    int minModelCount() const { return m_minModelCount; }
    void setMinModelCount(int value);
    // Table row of the mark being located; the table's current row follows it.
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int value);
    // Table row the operator selected.
    int selectIndex() const { return m_selectIndex; }
    void setSelectIndex(int value);
    // Module number that addLocatorModule gives and deleteLocateMode dissolves.
    int moduleNo() const { return m_moduleNo; }
    void setModuleNo(int value);
    // Marks are loaded; the table highlights its current row only while set.
    bool isAdd() const { return m_isAdd; }
    void setIsAdd(bool value);

    // Platform (1 or 2) whose results the solves fill: the mark-locating
    // platform while the two-platform production runs with its own camera
    // axis, else the cutter's current platform.
    static int currentPlatform();
    // Located flag of the cutter's current platform, or with useDualRule of
    // the platform currentPlatform() names.
    bool isLocated(bool useDualRule = false) const override;

    // Solves the module's theory -> actual transform into context and fills
    // the module's result of currentPlatform(). False, after a warning to
    // the operator, when a mark is not recognised or the solve fails.
    bool calcModuleTransform(MarkModule &module, MarkTransformContext &context);
    // The dual-head form: the even entries (head 1) solve into head1Context,
    // the odd ones (head 2) into head2Context; the first module of a run
    // first moves head 1's shift into the card's zero. results[0] describes
    // head 1, results[1] head 2. True when both heads solve; each failing
    // head is shown once.
    bool calcDualHeadTransform(MarkModule &module, MarkTransformContext &head1Context,
                               MarkTransformContext &head2Context, bool firstModule);
    // Moves the shift of the first module's head-1 transform into the
    // relative zero of currentPlatform() and every actual point back by it.
    void applyLocatingResultsHead1();
    // Fills the result of currentPlatform() from a solved context: origin
    // image, expansions and rotation (degrees), and the members that show
    // the last module.
    void computeModuleResult(MarkModule &module, const MarkTransformContext &context);
    // A module of three marks gets the fourth corner of the parallelogram
    // they span (opposite the longest side); markCount becomes 4.
    static void completeFourthMark(MarkModule &module);
    // Indices of four points as corners; 0, 2, 1, 3 when no clean order exists.
    static void orderCorners(const QPointF *points, int &bottomLeft, int &topLeft, int &bottomRight,
                             int &topRight);

    // Mappings of a job point for the cutter. Each writes the mapped point
    // and returns true, or writes the point unchanged and returns false when
    // nothing located can map it.
    bool applyModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const override;
    bool applyBlockModuleTransform(double x, double y, double &outX, double &outY, int moduleNo) const override;
    bool applyCurrentModuleTransform(double x, double y, double &outX, double &outY) const override;
    bool applyCurrentBlockModuleTransform(double x, double y, double &outX, double &outY) const override;
    // Single-mark correction: the module's offset, then its rotation about
    // its first actual mark.
    bool applyModuleOffset(double x, double y, double &outX, double &outY, int moduleNo,
                           bool useDualRule) const override;
    // Rotates by -angle degrees about the origin when the cutter's platform
    // is located, else copies; always true.
    bool rotateByLocatedAngle(double x, double y, double &outX, double &outY, double angle) const override;
    // The transform context of a module for the coordinate-system lines: of
    // modules[moduleIndex], or of jobModule when there are no modules.
    const MarkTransformContext *moduleTransform(int moduleIndex, int context) const override;
    QPointF moduleExpansionRatios(int moduleIndex, int result) const override;

    // Checks before cutting, on the cutter's current platform. Offsets and
    // rotations: true (after a log line) when a module exceeds its limit.
    // Expansion: Cancel, Retry or Ignore as the operator answered the
    // question a too large expansion asks, else Ok.
    bool checkOffsetLimits() const override;
    bool checkAngleLimits() const override;
    int checkExpansion() const override;

    // Camera aimed at the marks: cameraOffset from the camera settings (the
    // second camera's offset on platform 2 of a one-axis machine with a
    // camera per platform).
    void selectCameraOffsets();
    // Two-head coil machines: camera 2 for workMode 1, or for an odd markNo
    // with workMode 2 or more; camera 1 otherwise. Sets cameraOffset,
    // cameraPixelsPerMm and the vision view's camera and scale.
    void selectCameraForMark(int markNo);
    // Aims the camera at the mark (x, y) of the job: through transform when
    // the active platform is located, else by lastMarkOffset. With wait it
    // blocks until the axes are in place (or stop is set), showing limit,
    // disturbance and time-out warnings; none is returned.
    void moveToMarkPosition(double x, double y, bool wait, const std::atomic<bool> *stop,
                            const MarkTransformContext *transform, int markNo);
    // The camera-axis form: the platform's Y motor and the camera's motor 8
    // to (x, y) relative to the platform's zero.
    void moveToMarkWithCameraAxis(double x, double y, bool wait, const std::atomic<bool> *stop);
    // The block locate of the synchronous locate-cut: waits up to
    // maxRecognizeDelay for a recognition and stores it as the first
    // module's result of the active platform. False (and the platform not
    // located) when nothing was recognised in time.
    bool syncLocateBlock(double x, double y, int blockNo) override;
    // Template mode: the recognition model of table row index becomes the
    // contour view's model (typeIndex 2). Nothing without such a row.
    void applyMarkTemplate(int index);
    // Moves the located shift of the first module into the relative zero of
    // currentPlatform() and solves every module again from the shifted marks.
    void applyLocatingResults();

    // Starts a run that the caller waits for: repeatRequest and repeatResult
    // set, the offsets of the last run cleared. While a run executes nothing
    // starts and repeatResult is false at once. keepIndex: the run goes on
    // from currentIndex instead of mark 0.
    void startRecognition(bool keepIndex) override;
    // The request of that run as process control marks and waits for it.
    void markRepeatRequest() override
    {
        repeatResult = true;
        repeatRequest = true;
    }
    bool repeatRequested() const override { return repeatRequest; }
    bool repeatSucceeded() const override { return repeatResult; }
    // The vision view's typeIndex.
    int recognitionType() const override;
    void setRecognitionType(int type) override;
    // The per-mark loop of a run, from currentIndex: move, focus, settle,
    // pause and stop checks, template, vacuum check, recognition with the
    // search around and the refinement. False with the outcome set.
    bool locateMarks(const std::atomic<bool> *stop, LocateOutcome *outcome);
    // Recognises the mark of currentIndex in the live image: its actual
    // point, the module's result offset, the table cell. automatic false
    // (a manual recognition) adds the buzzer pulse; silent drops the box of
    // a time-out. False when nothing was recognised in time, the stop ended
    // the wait, or a single mark lies too far off.
    bool recognizeCurrentMark(const std::atomic<bool> *stop, bool automatic, bool silent);
    // The precise mode: a mark found farther off the image centre than
    // markLocAllowance is centred under the camera and recognised again.
    bool refineMarkPosition(const std::atomic<bool> *stop);
    // Shutdown: the run and the automatic thread are asked to stop and
    // joined (KThreadStop's deadline each); no run starts afterwards.
    void release();

    // The mark of an overall table row (modules in order, marks in order),
    // with the position of its module in `modules` and its index there;
    // null for a row outside the marks.
    const MarkPoint *markAt(int row, int *moduleIndex = nullptr, int *markIndex = nullptr) const;
    // Theory point of the first mark of the first module; without modules
    // the outputs keep what they held.
    void getFirtMarkPoint(double &x, double &y) const;
    void getMarkOffset(double &x, double &y) const;

    // Rebuilds the locating table: one row per mark of every module in
    // order (each mark's markRow written), padded with empty rows to
    // minModelCount, and the current row back to 0.
    void refreshTableData();

    // Forgets the located results of both platforms: the next cut maps
    // nothing until the marks are located again.
    void clearLocatedResults() override;
    // The locating run is to end (stopRequested).
    void requestStop() override { stopRequested = true; }
    int moduleCount() const override { return modules.size(); }
    // The theory points of all marks, in module and mark order, while
    // showMarkLabels is set.
    QList<QPointF> numberedMarks() const override;

    // The modules of the job, sorted by moduleNo.
    QList<MarkModule> modules;
    // The scale transform used when the job has no modules.
    MarkModule jobModule;
    // Per platform, the modules located at each position of the two-platform array.
    std::array<std::array<QList<MarkModule>, kArrayPositions>, 2> blockModules;
    std::atomic<bool> locatedPlatform1 {false};
    std::atomic<bool> locatedPlatform2 {false};
    // Image of (0, 0) under the last module transform (and the last head-2 one).
    QPointF markOffset;
    QPointF head2Offset;
    // Rotation (degrees) and expansions (percent) of the last module.
    double lastAngle = 0.0;
    double lastExpansionX = 0.0;
    double lastExpansionY = 0.0;
    // The cutter's module-by-module state, set by the process control before
    // it cuts: whether the block's entities carry module numbers, and the
    // position in `modules` of the module being cut.
    std::atomic<bool> cutByModule {false};
    std::atomic<int> cutModuleIndex {0};
    // The locating loops wait in 20 ms steps while it is set.
    std::atomic<bool> paused {false};
    // The locating run is to end; set by the stop operations of process
    // control and the automation, cleared when a run starts.
    std::atomic<bool> stopRequested {false};
    // Recognition model name of each table row; one entry per mark after loading.
    QStringList templateNames;
    // While set, the block overlay of the canvas numbers the marks.
    std::atomic<bool> showMarkLabels {false};
    // Offset found by single-mark locating; moving or clearing the marks drops it.
    QPointF lastMarkOffset;
    // Subtracted from a mark's position to aim the camera at it, and the
    // pixel scale of that camera; set by the camera choice.
    QPointF cameraOffset;
    double cameraPixelsPerMm = 0.0;
    // Outcome of the last requested locate: every module located.
    std::atomic<bool> repeatResult {false};
    // A run executes; set by its starter, cleared at its end.
    std::atomic<bool> running {false};
    // The run starts at mark 0 instead of currentIndex; cleared at its end.
    std::atomic<bool> restartFromFirst {false};
    // A caller waits for the run (startRecognition); cleared at its end,
    // after repeatResult.
    std::atomic<bool> repeatRequest {false};
    // How the last run ended (a LocateOutcome).
    std::atomic<int> lastOutcome {Located};
    // Offset (mm) of the last recognition from the image centre; the run's
    // thread writes it.
    QPointF lastResultOffset;
    // The automatic locating of the two-platform production.
    CAutoRepeatMarkLocThreadCallback autoRepeatThread {*this};

public slots:
    // Takes the marks of the current job (layer-0 entities tagged "MarkAdd",
    // in "IndexPos" order) into their modules, added to those present.
    void loadMarkPoint() override;
    // Tags the selected layer-0 entities (left to right, then bottom to
    // top) as the next marks and adds them to their modules; bFileLoad is
    // not used.
    void markLocatorAdd(bool bFileLoad);
    void markLocatorAdd() { markLocatorAdd(false); }
    // Module editing, each one undo step "编辑"; layer 13 (block frames) is
    // never changed. The selection into module moduleNo (then moduleNo + 1);
    // dissolving module moduleNo; one module per block position; dissolving
    // all modules.
    void addLocatorModule();
    void deleteLocateMode();
    void onekeyAddLocatorModule();
    void onekeyDeleteLocateModule();
    // Removes the mark of table row selectIndex.
    void markListDelete();
    // Clears all mark data and untags the layer-0 entities.
    void resetData() override;
    // Untags every mark entity; nothing else.
    void redoMarkEnt();
    // Shifts the theory points of the first module.
    void markPointsOffset(double fOffsetX, double fOffsetY);
    // The theory points (QPointF) of all marks on the canvas's screen.
    QVariantList getTheray() const;
    // Recognition model name of a table row: stored, and shown in the table.
    void addTemplate(int index, const QString &name);
    void setFormwork(int index, const QString &str);
    // All five cells of table row nIndex hold text.
    bool isMarkListData(int nIndex) const;
    // Follows a move of the whole job: the marks' entities and theory points
    // move by the offset, actual points and located results are dropped.
    void updateMarkLocatorThoery(double fOffsetX, double fOffsetY) override;
    bool haveMark() const override { return !modules.isEmpty(); }
    // Marks of all modules.
    int getMarkCount() const;
    // The scale transform of a job cut without locating (nUseTye 0: the
    // platforms' reduceExpand factors; else none).
    void simulationTranPara(int nUseTye) override;
    void simulationTranPara() { simulationTranPara(0); }
    void setPause(bool bPause) override { paused = bPause; }
    // The button: starts a run when none executes and the job has modules
    // (caption "   停止定位"); pressed during a run it asks the run to stop,
    // shows "   自动定位" and sends the manual speeds. bResetMarkRecog: the
    // run goes on from currentIndex.
    void markLocatorStartauto(bool bResetMarkRecog = false) override;
    // Whether every module has a mark count the locating mode can use: one
    // mark with single-mark locating, more than one otherwise. The first
    // module that does not is logged and shown; false then.
    bool markDataCheck() override;
    // The vision dialog's apply: solves every module from its recognised
    // marks, asks where the marks or the expansion are doubtful, and moves
    // the shift into the card's zero when all modules solved.
    void markLocatorApply();

    // The vision dialog's navigation: the camera to a table mark, the
    // current and selected rows following it; first and last, next and
    // previous wrapping round, current the selected row. Nothing without
    // marks; next, previous and current nothing while an empty row is
    // selected. The axes are left moving.
    void markLocatorFirst();
    void markLocatorLast();
    void markLocatorNext();
    void markLocatorPre();
    void markLocatorCurrent();
    // Recognises the selected mark where the camera stands (the selected row
    // becomes the current one without telling the table); "识别失败！"
    // after a failure.
    void markLocatorManualRecognition();
    // Forgets every recognition: actual points, recognised flags, module
    // statuses and results, the single-mark offset and the located flags
    // (with a camera axis only the active platform's), then the table.
    void resetMarkRecognitionData();

signals:
    void autoStartChanged();
    void expansionXChanged();
    void expansionYChanged();
    void minModelCountChanged();
    void currentIndexChanged();
    void isAddChanged();
    void selectIndexChanged();
    void moduleNoChanged();
    // The locating table (AutoLocationModel): refill it with minModelCount
    // empty rows, append a row, remove all rows, set one cell (roles 257 No,
    // 258 theory, 259 actual, 260 moduleNo, 261 formwork).
    void initTableData();
    void showTableData(QString No, QString Theory, QString Actual, QString ModuleNo,
                       QString Formwork = QStringLiteral("default"));
    void clearTableData();
    void setTableData(int index, QString str, int role);
    // The mark data were cleared.
    void addMark();
    // The mark of table row index was removed.
    void deleteMarkData(int index);

protected:
    // One locating run.
    void run() override;

private:
    // The end of a run: the table, the caption, and the outcome for the
    // caller that waits or, without one, in a box.
    void finishRun(LocateOutcome outcome);
    // The module transforms of a finished run; false when one failed.
    bool solveLocatedModules();
    // The search around a mark not found at (x, y); false with the outcome set.
    bool searchAround(double x, double y, const std::atomic<bool> *stop, LocateOutcome *outcome);
    // Claims the run for a starter; false while one executes or after release.
    bool claimRun();
    // A request that no run will end is dropped, without success.
    void dropIdleRequest();
    std::atomic<bool> m_released {false};

    // The module numbered moduleNo, appended with status "[N]" when missing.
    MarkModule &moduleNumbered(int moduleNo);
    // Enters the entity's mark copies times into its module; the number of
    // entries that did not fit.
    int enterMark(const KEntityHandle &entity, int copies);
    // What loading and adding share after the marks are entered.
    void finishEntering(int dropped);
    // Every mark of the module is recognised; else warns and answers false.
    bool marksRecognized(const MarkModule &module) const;
    // The solve of one module (a fourth mark completes three); the status.
    static int solveModule(MarkModule &module, MarkTransformContext &context);
    static void warnSolveFailure(int status);
    // Moves the shift of context into the zero of currentPlatform() and the
    // actual points of every module (and of also, when it is none of them).
    // False when nothing moved (a shift of at most 0.01 mm, or a zero the
    // card did not take).
    bool applyZeroCorrection(const MarkTransformContext &context, MarkModule *also);
    // The marks numbered above removed move down by one, so that loading
    // finds the numbers 0 to n - 1 of the marks left.
    static void closeIndexGap(int removed);
    // One undo step "编辑" from old to new.
    static void pushEdit(const QList<KEntityHandle> &oldList, const QList<KEntityHandle> &newList);
    bool platformLocated(int platform) const;
    void setPlatformLocated(int platform, bool located);
    // After a move to a mark, before it is recognised: the card's in-position
    // flags, the settling delay, and a fresh camera frame.
    void settleAtMark(const std::atomic<bool> *stop);
    // A box of this run or manual recognition already told its failure.
    std::atomic<bool> m_failureTold {false};
    // The in-place wait of moveToMarkPosition and its time-out report.
    void waitMarkInPlace(double tx, double ty, const std::atomic<bool> *stop);
    void reportMarkTimeout(double tx, double ty, double px, double py, double tolerance);
    // Solves one module for currentPlatform() as the apply does.
    bool solveForApply(MarkModule &module, bool firstModule);
    // The module whose transforms give the cutter's coordinate-system lines:
    // modules[moduleIndex], or jobModule when there are none; null for an
    // index outside the list.
    const MarkModule *csolModule(int moduleIndex) const;
    // The module of list with number moduleNo, or null.
    static const MarkModule *findModule(const QList<MarkModule> &list, int moduleNo);
    // The module list of platform at the array's current position, or null.
    const QList<MarkModule> *currentBlockList(int platform) const;
    bool mapThrough(const MarkModule &module, int platform, double x, double y, double &outX,
                    double &outY) const;
    bool mapJobModule(int platform, double x, double y, double &outX, double &outY) const;

    // Navigation: row becomes the current and selected row, the template
    // of the row is applied and the camera aimed at its mark without a wait.
    void navigateToMark(int row);

    // The two texts are written by the solves and read by QML.
    QString text(const QString &field) const;
    void setText(QString &field, const QString &value, void (CMarkLocatorAction::*changed)());
    mutable QMutex m_textMutex;
    QString m_autoStart;
    QString m_expansionX;
    QString m_expansionY;
    std::atomic<int> m_minModelCount {8};
    std::atomic<int> m_currentIndex {0};
    std::atomic<int> m_selectIndex {0};
    std::atomic<int> m_moduleNo {1};
    std::atomic<bool> m_isAdd {false};
};
