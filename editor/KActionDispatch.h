#pragma once

#include "documents/KDocumentStamp.h"
#include "entities/KEntity.h"

#include <QColor>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QUndoStack>

class QJsonArray;
class KEntityTree;
class QJsonObject;
class QUndoCommand;

// The editor's dispatcher, one process-wide object (QML: "actionDispatch").
// It holds the editor state the user interface binds to, forwards the undo
// operations to the current document's stack (its own stack never holds a
// command), and carries the editor commands as slots: every edit builds new
// entities and pushes one KModifyEntityCommand; selecting changes the
// selection bits in place. Everything runs on the GUI thread.
class KActionDispatch : public QUndoStack
{
    Q_OBJECT
    Q_PROPERTY(QString currentfileName READ currentfileName WRITE setCurrentfileName NOTIFY currentfileNameChanged)
    Q_PROPERTY(QPointF worldMousePosition READ worldMousePosition WRITE setWorldMousePosition NOTIFY
                   worldMousePositionChanged)
    Q_PROPERTY(QString currentOperation READ currentOperation WRITE setCurrentOperation NOTIFY currentOperationChanged)
    Q_PROPERTY(QString appVer READ appVer WRITE setAppVer NOTIFY appVerChanged)
    Q_PROPERTY(QList<bool> layerFrozen READ layerFrozen WRITE setLayerFrozenList NOTIFY layerFrozenChanged)
    Q_PROPERTY(QList<bool> layerVisible READ layerVisible WRITE setLayerVisibleList NOTIFY layerVisibleChanged)
    Q_PROPERTY(QList<QColor> layerColor READ layerColor WRITE setLayerColor NOTIFY layerColorChanged)
    Q_PROPERTY(QPointF drawFindEdgeAxisX_pt1 READ drawFindEdgeAxisX_pt1 WRITE setDrawFindEdgeAxisX_pt1 NOTIFY
                   drawFindEdgeAxisX_pt1Changed)
    Q_PROPERTY(QPointF drawFindEdgeAxisX_pt2 READ drawFindEdgeAxisX_pt2 WRITE setDrawFindEdgeAxisX_pt2 NOTIFY
                   drawFindEdgeAxisX_pt2Changed)
    Q_PROPERTY(QPointF drawFindEdgeAxisY_pt1 READ drawFindEdgeAxisY_pt1 WRITE setDrawFindEdgeAxisY_pt1 NOTIFY
                   drawFindEdgeAxisY_pt1Changed)
    Q_PROPERTY(QPointF drawFindEdgeAxisY_pt2 READ drawFindEdgeAxisY_pt2 WRITE setDrawFindEdgeAxisY_pt2 NOTIFY
                   drawFindEdgeAxisY_pt2Changed)
    Q_PROPERTY(QPointF drawFindEdgeOrginPt READ drawFindEdgeOrginPt WRITE setDrawFindEdgeOrginPt NOTIFY
                   drawFindEdgeOrginPtChanged)
    Q_PROPERTY(double drawFindEdgeSpaceAngle READ drawFindEdgeSpaceAngle WRITE setDrawFindEdgeSpaceAngle NOTIFY
                   drawFindEdgeSpaceAngleChanged)
    Q_PROPERTY(QList<double> drawCurseXPoints READ drawCurseXPoints WRITE setDrawCurseXPoints NOTIFY
                   drawCurseXPointsChanged)
    Q_PROPERTY(QList<double> drawCurseYPoints READ drawCurseYPoints WRITE setDrawCurseYPoints NOTIFY
                   drawCurseYPointsChanged)
    Q_PROPERTY(QList<double> drawPowerPoints READ drawPowerPoints WRITE setDrawPowerPoints NOTIFY
                   drawPowerPointsChanged)
    Q_PROPERTY(QList<double> drawPowerVelocityPoints READ drawPowerVelocityPoints WRITE setDrawPowerVelocityPoints
                   NOTIFY drawPowerVelocityPointsChanged)
    Q_PROPERTY(bool isProcessDialogShow READ isProcessDialogShow WRITE setIsProcessDialogShow NOTIFY
                   isProcessDialogShowChanged)
    Q_PROPERTY(double progressDialogRatio READ progressDialogRatio WRITE setProgressDialogRatio NOTIFY
                   progressDialogRatioChanged)
    Q_PROPERTY(QString progressDialogTitle READ progressDialogTitle WRITE setProgressDialogTitle NOTIFY
                   progressDialogTitleChanged)

public:
    explicit KActionDispatch(QObject *parent = nullptr);
    ~KActionDispatch() override;
    static KActionDispatch *instance();

    // --- files ---
public slots:
    // Opens a drawing or job into the current document: the path goes to the
    // head of the recent files, the undo stack is emptied, the switched-on
    // clean-ups run (not on ".vks"/".vkm" jobs), optionally the drawing is
    // centred in the cut range, the selection is inverted and the view fitted.
    // False for a missing file (dropped from the recent files) or a failed read,
    // which keeps the drawing. A drawing changed since it was read or saved
    // first gets the new-file question, whose cancel (or a save that does
    // not happen) keeps it too.
    bool openFile(QString filename, bool autoFitCenter = true);
    // The same for a file the operator picks; false when the dialog is cancelled.
    bool openFile(bool autoFitCenter = true);
    // Saves the document by the name's suffix and takes the name, also when
    // writing failed (then warned about); an empty name changes nothing.
    bool saveFile(QString filename);
    bool saveFile();
    // The name a plain "保存" writes: the current name when it is a job file;
    // for a drawing of another format (DXF, DWG, Gerber, drill, PLT, AI) the
    // job file the operator picks, so the source is never written over
    // (DXF goes out only through the export); empty when there is no name
    // or the operator cancels. withBlocks: the job carries blocks and is
    // kept as ".vks".
    Q_INVOKABLE QString plainSaveName(bool withBlocks = false);
    // A non-empty name that is no job file.
    Q_INVOKABLE static bool isForeignDrawing(const QString &name);
    // Asks where to keep a drawing as a job file, starting beside the source
    // under its name with ".vkc" (".vks" for a job with blocks, the file it
    // will be written to, so that the dialog's own question about a file
    // already there is about that one); a picked name without a job suffix
    // gets that suffix. Empty when cancelled.
    Q_INVOKABLE QString askJobFileName(const QString &source, bool withBlocks = false);
    // Asks whether to save first; a cancelled or failed save keeps the drawing.
    void newFile();
    // One image entity at the picture's natural size, one undo step.
    void importImage();
    // Hands each section present ("userSetting", "deviceConfig",
    // "processParameter", "laserDevice", in that order) to its class, a
    // section that is not an object as an empty object; false when the file
    // is missing or does not read. A file that is there but does not read (a
    // text that is not a JSON object) changes nothing and is kept aside with
    // a box (DamagedFile), as the curve file is; the recent files are read
    // either way.
    bool loadSetup();
    // Writes the four sections as indented JSON; false (and a warning) when
    // the file could not be written, the old one then staying as it was.
    bool saveSetup();
    // The curves of all layers from and to curseFileName().
    void loadAllLayerCurse();
    void saveAllLayerCurse();
    // One layer's curves from or to a ".jcp" file the operator picks; a layer
    // outside 0..16 does nothing.
    void loadOneLayerCurse(int layerIndex);
    void saveOneLayerCurse(int layerIndex);

public:
    // What reset does to the entities in "select": no entity selected, no
    // leaf done. Any thread, for a tree no other thread touches.
    static void clearSelectedAndDone(const KEntityTree &tree);
    static void clearSelectedAndDone(const KEntityHandle &entity);
    // A character string would pick openFile(bool): make such calls fail to compile.
    bool openFile(const char *filename, bool autoFitCenter = true) = delete;

    // Whether the drawing on screen changed since it was read, saved or
    // emptied; false with nothing drawn, which loses nothing.
    bool drawingModified() const;
    // An edit made in place, beside the undo stack: the drawing has changed.
    void noteDrawingChanged();
    // The drawing as it stands is the one of its file: it has not changed.
    void setDrawingUnmodified();
    // A file was just read into the current document by a road of its own:
    // the window takes its name (what the title shows and a save writes) and
    // drops the undo steps of the drawing before, whose entities are gone.
    void takeReadFile(const QString &path);

    // The application name followed by ".json", in the working folder.
    static QString setupFileName();
    // "<program folder>/data/cursePoints.jcps": the curves of all layers.
    static QString curseFileName();
    // The outside height-controller display program: the program setting
    // heightControllerProgramKey(), else heightControllerProgramDefault().
    static QString heightControllerProgram();
    static QString heightControllerProgramKey();
    static QString heightControllerProgramDefault();

    // Sorted copies in the nine processing orders (per-layer sort codes 1
    // to 9), with the user's sortByLayer and sortNoReverse. No document, no
    // selection and no undo stack is touched; only the nesting step's order
    // numbers are written onto the entities. An empty list gives an empty list.
    static QList<KEntityHandle> sortedNearest(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedLeftToRight(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedRightToLeft(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedTopToBottom(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedBottomToTop(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedInToOut(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedOutToIn(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedSmallToBig(const QList<KEntityHandle> &entities);
    static QList<KEntityHandle> sortedBigToSmall(const QList<KEntityHandle> &entities);

    // Start-up: the curve file, the display program's path, the set-up file
    // (written from the current values when it cannot be read) and the
    // queued delivery of entities made on other threads.
    void init();
    // Shutdown: the curve file, then the set-up file; saveSetup's result.
    bool saveOnExit();

    QString currentfileName() const;
    void setCurrentfileName(const QString &value);
    QPointF worldMousePosition() const;
    void setWorldMousePosition(const QPointF &value);
    QString currentOperation() const;
    void setCurrentOperation(const QString &value);
    QString appVer() const;
    void setAppVer(const QString &value);
    // Switches for the user interface; the tables entities read are
    // written by the slots setLayerFrozen and setLayerVisible.
    QList<bool> layerFrozen() const;
    void setLayerFrozenList(const QList<bool> &value);
    QList<bool> layerVisible() const;
    void setLayerVisibleList(const QList<bool> &value);
    QList<QColor> layerColor() const;
    void setLayerColor(const QList<QColor> &value);
    QPointF drawFindEdgeAxisX_pt1() const;
    void setDrawFindEdgeAxisX_pt1(const QPointF &value);
    QPointF drawFindEdgeAxisX_pt2() const;
    void setDrawFindEdgeAxisX_pt2(const QPointF &value);
    QPointF drawFindEdgeAxisY_pt1() const;
    void setDrawFindEdgeAxisY_pt1(const QPointF &value);
    QPointF drawFindEdgeAxisY_pt2() const;
    void setDrawFindEdgeAxisY_pt2(const QPointF &value);
    QPointF drawFindEdgeOrginPt() const;
    void setDrawFindEdgeOrginPt(const QPointF &value);
    double drawFindEdgeSpaceAngle() const;
    void setDrawFindEdgeSpaceAngle(double value);
    QList<double> drawCurseXPoints() const;
    void setDrawCurseXPoints(const QList<double> &value);
    QList<double> drawCurseYPoints() const;
    void setDrawCurseYPoints(const QList<double> &value);
    QList<double> drawPowerPoints() const;
    void setDrawPowerPoints(const QList<double> &value);
    QList<double> drawPowerVelocityPoints() const;
    void setDrawPowerVelocityPoints(const QList<double> &value);
    bool isProcessDialogShow() const;
    void setIsProcessDialogShow(bool value);
    double progressDialogRatio() const;
    void setProgressDialogRatio(double value);
    QString progressDialogTitle() const;
    void setProgressDialogTitle(const QString &value);

    // The display program's process (for the shell and tests).
    const QProcess &heightControllerProcess() const { return m_chcProcess; }

public slots:
    // --- the current document's undo stack; these hide QUndoStack's own ---
    // Runs redo through the stack; without a current document the command
    // is deleted unrun.
    void push(QUndoCommand *cmd);
    void undo();
    void redo();
    void clear();
    void setIndex(int idx);
    void setClean();
    void resetClean();
    void setActive(bool active = true);

    // Ends the current interactive step.
    void reset();
    // Write the entity model's per-layer tables (0..19), only while the
    // current document holds an entity.
    void setLayerFrozen(int index, bool frozen);
    void setLayerVisible(int index, bool visible);
    // Union of the selected entities' boxes; (0, 0, 0, 0) for none. Kept from
    // the last walk of the index until the drawing or the selection changes:
    // the window asks on every view change and every list refresh.
    QRectF getSelectedBox();
    QPointF getSnapPoint(QPointF p);
    QPointF getSnapPointSelected(QPointF p);
    QPointF getNearestPoint(QPointF p);
    QPointF getNearestPointSelected(QPointF p);
    // Leaf entities of layers 0..16; entry 1 is raised to 1 when nothing
    // lies beyond layer 0, so its tab always shows.
    QList<int> countByLayerIndex();
    bool ensureToClose();
    void openCHCProcess();
    // The card's X and Y software travel limits from the cut range, or 0.
    void setSoftLimit(bool isLimit);
    // Logs the job-file form of every selected entity.
    void printData();
    // Takes ownership of a KEntity and adds it without an undo step.
    void slotAddEntity(void *pEntity);
    void shareEdge();
    int exceptionTest();

    // --- selection queries: bits change in place, nothing is pushed ---
    void select(QPointF p1, QPointF p2);
    void selectAll();
    void selectInverted();
    void selectClosed();
    void selectOpened();
    void selectLayer(int index);
    void selectType(int type);
    void selectCutted();
    void selectNoCutted();
    void selectSmallerThan(double value);
    void selectSame();

    // --- transforms: each replaces the entities it changes through one
    // KModifyEntityCommand; non-finite numbers change nothing ---
    void eraseSelected();
    void setLayerIndex(int value);
    // rows x cols copies of the ordered selection, serpentine; the first stands on the source.
    void regularArray(int cols, int rows, double colSpan, double rowSpan, int spanType, int colDir, int rowDir);
    void scaleSelected(QPointF ref, double sx, double sy);
    // Type 0 mirrors left to right, any other top to bottom.
    void mirrorSelected(QPointF ref, int type);
    void tanslateSelected(double dx, double dy);
    void rotateSelected(QPointF ref, double angle);
    void shearSelected(QPointF ref, double ax, double ay);
    void reverseSelected();
    void cwSelected();
    void ccwSelected();
    void nagativeSelected();
    void positiveSelected();
    // Moves the whole drawing; clears the undo stack and pushes nothing.
    void translateAll(QPointF offset);
    void alignToLeft();
    void alignToRight();
    void alignToTop();
    void alignToBottom();
    void alignToVertical();
    void alignToHorizontal();
    // Marks the closed entities of the selection inner (0x40) or outer cut by nesting depth.
    void identityNegative();
    // Moves the selection by the canvas's drag offsets.
    void translateSelected();

    // --- processing orders of the selection, one undo step "编辑" each ---
    // The sorted selection follows every other entity in processing order;
    // undo also brings back the order numbers the sort wrote over.
    void sortNearest();
    void sortLeftToRight();
    void sortRightToLeft();
    void sortTopToBottom();
    void sortBottomToTop();
    void sortInToOut();
    void sortOutToIn();
    void sortSmallToBig();
    void sortBigToSmall();

    // --- cut attributes: each replaces the selection by copies through one
    // KModifyEntityCommand, the entity setter run on every leaf of a copy;
    // an empty selection pushes an empty command ---
    void leadSelected(bool addOrClear);
    void microJointSelected(bool addOrClear);
    void compensateSelected(bool addOrClear);
    void ringCutSelected(bool addOrClear);
    void overCutSelected(bool isGap, bool isAdd);
    void setMarker(bool value);
    // The selected closed polylines restarted at their vertex nearest to p.
    void startPointCloseTo(QPointF p);
    // The top-level polyline vertex within 10 units of point gets a loop
    // (release) or a fillet (reverse) of radius releaseOrReverseAngle.
    void setReleaseAngle(QPointF point);
    void setReverseAngle(QPointF point);

    // --- in place, no undo entry ---
    // pts[0] picks the start on a closed contour; with isLead, pts[2] is the
    // point on the contour and pts[0] the outer end of a straight lead-in.
    // False when nothing closed was picked within 5 pixels.
    bool setStartPoint(QList<QPointF> pts, bool isLead = false);
    // A micro-joint of manaulMicroJointLength at the picked contour point.
    void manualMicojoint(QPointF pt);
    // The first order leaves in processing order are cut, all others not.
    void setCutedBefore(int order);
    // Checks every lead of the drawing and offers to repair the illegal ones.
    void checkLeadwire();
    void buildCompensateCutPathTree();

    // --- split and clean-up commands: each pushes one KModifyEntityCommand
    // named after the slot, also for an empty selection ---
    // Selected lines cut where they cross; selected polylines become segments.
    void splitIntersect();
    void splitPolyline();
    // The selected groups replaced by their leaf entities.
    void breakupSelected();
    void splineToPolyline();
    void dropOverlap();
    void mergePolyline();
    void dropTiny();
    // Thins the vertices of every top-level polyline, in processing order.
    void optPlinesVertsCount(double pointEqualTol = 0.001, double colinearTol = 4e-5);
    // The clean-ups the user settings switch on, each after a select-all with
    // its own undo entry, then optionally the drawing centred in the cut range.
    void autoOptim(bool autoFitCenter = true);

    // --- drawing and grouping: one KModifyEntityCommand each ---
    // The entity of currentOperation from the main view's points, selected,
    // on the first shown layer 1..16 and cut last; then the operation returns
    // to "select" with "完成" (not while a polyline has too few points).
    void drawEntity(QList<QPointF> pts);
    // The leaves of two or more selected entities, in processing order, as one group.
    void groupSelected();
    // Each selected entity becomes a point at its box centre with its attributes.
    void convert2PointSelected();

    // --- manual order, docking and edge finding: in place, no undo entry ---
    // The entity within 0.1 of pt takes the order number manualOrderIndex;
    // the numbers stay 1..n.
    void manualSetEntityOrder(QPointF pt);
    // Starts (every entity waits for a number) or ends a manual-order run.
    void setAllEntityUnManualSort(bool isManualSorts);
    // The drawing moves with the relative zero, which is stored for csType.
    void setRelativeZero(QPointF p);
    // Reference point type (1..9, top left to bottom right) of the drawing's
    // box lands under the head, which becomes the relative zero.
    void setRelativeDocked(int type);
    // The drawing's point p lands on the relative zero.
    void setAbsoluteDocked(QPointF p);
    void TwoPointFindEdge();
    // Construction lines 4000 long for the canvas; a zero-length edge leaves
    // them on its point and the origin at (0, 0).
    void getFindEdgeAxisXForDraw(QPointF x_pt1, QPointF x_pt2);
    void getFindEdgeAxisYForDraw(QPointF x_pt1, QPointF x_pt2, QPointF y_pt);
    void getSpaceAngleForDraw(QPointF x_pt1, QPointF o_pt);
    // placeOrginPoint and placeAngle from the three stored probe points.
    void getSpaceAngleAndOrgin();

signals:
    void currentfileNameChanged();
    void worldMousePositionChanged();
    void currentOperationChanged();
    void appVerChanged();
    void layerFrozenChanged();
    void layerVisibleChanged();
    void layerColorChanged();
    void drawFindEdgeAxisX_pt1Changed();
    void drawFindEdgeAxisX_pt2Changed();
    void drawFindEdgeAxisY_pt1Changed();
    void drawFindEdgeAxisY_pt2Changed();
    void drawFindEdgeOrginPtChanged();
    void drawFindEdgeSpaceAngleChanged();
    void drawCurseXPointsChanged();
    void drawCurseYPointsChanged();
    void drawPowerPointsChanged();
    void drawPowerVelocityPointsChanged();
    void isProcessDialogShowChanged();
    void progressDialogRatioChanged();
    void progressDialogTitleChanged();

    void notifyReset();
    // From any thread: a new KEntity for slotAddEntity (queued after init).
    void notifyAddEntity(void *pEntity);

protected:
    // The current document's stack, or null without a current document.
    virtual QUndoStack *documentStack() const;

private:
    // The clean-ups the user settings switch on, each after a select-all with
    // its own undo entry, then with autoFitCenter the drawing centred in the
    // cut range; true when any of it ran.
    bool runAutoCleanups(bool autoFitCenter);
    // "保存文件<path>失败" on the canvas.
    void warnSaveFailed(const QString &path);
    // The new-file question; true when the drawing may go ("No", or "Yes"
    // and saved).
    bool savedOrDropped();
    // A settings file's JSON object (object given) or array; false when it is
    // missing, or there and not readable as one: then it is set aside.
    static bool readJsonSettings(const QString &path, QJsonObject *object, QJsonArray *array);

    // order: a per-layer sort code, 1 to 9.
    void sortSelection(int order);
    template <typename T>
    T read(const T &member) const;
    template <typename T>
    void write(T &member, const T &value, void (KActionDispatch::*changed)());
    // The common frame of the rule slots: nothing on an empty document,
    // else the rule on every top-level entity and one repaint.
    template <typename Rule>
    void selectBy(Rule rule);
    // The command pattern over the selection: one new handle per selected
    // entity; with an empty selection an empty command or nothing.
    enum EmptyRule { PushNothing, PushEmpty };
    template <typename Make>
    void transformSelection(const QString &text, EmptyRule empty, Make make);
    // Moves each selected entity by what offset gives for its box.
    template <typename Offset>
    void alignSelection(const QString &text, Offset offset);
    // Copies of the selection with setter run on every leaf of each copy.
    template <typename Setter>
    void setAttributeOnSelection(const QString &text, Setter setter);
    using CornerEdit = bool (*)(KEntityHandle &, int);
    void editPickedCorner(const QPointF &point, CornerEdit edit, const QString &text);

    mutable QMutex m_mutex;
    QString m_currentfileName;
    QPointF m_worldMousePosition;
    QString m_currentOperation;
    QString m_appVer;
    QList<bool> m_layerFrozen;
    QList<bool> m_layerVisible;
    QList<QColor> m_layerColor;
    QPointF m_drawFindEdgeAxisX_pt1;
    QPointF m_drawFindEdgeAxisX_pt2;
    QPointF m_drawFindEdgeAxisY_pt1;
    QPointF m_drawFindEdgeAxisY_pt2;
    QPointF m_drawFindEdgeOrginPt;
    double m_drawFindEdgeSpaceAngle = 0;
    QList<double> m_drawCurseXPoints;
    QList<double> m_drawCurseYPoints;
    QList<double> m_drawPowerPoints;
    QList<double> m_drawPowerVelocityPoints;
    bool m_isProcessDialogShow = false;
    double m_progressDialogRatio = 0;
    QString m_progressDialogTitle;

    QProcess m_chcProcess;
    KDocumentStamp m_selectedBoxStamp;
    QRectF m_selectedBox;
};
