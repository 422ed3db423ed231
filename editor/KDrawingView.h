#pragma once

#include "entities/KViewPort.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QMutex>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

class KDocument;
class KEntity;
class QElapsedTimer;
using KEntityHandle = QSharedPointer<KEntity>;
class QJSEngine;
class QQmlEngine;

// The canvas of the main window and the notification channel of the whole
// system: editor feedback, log messages, warnings and "the drawing changed"
// all travel through its signals to the main window's bottom panel and views.
//
// It also holds the view transform and the display switches that entity
// painting reads: a drawing point (x, y) is on screen at
// (factor * x + offset.x, offset.y - factor * y).
class KDrawingView : public QQuickPaintedItem, public KViewPort
{
    Q_OBJECT
    Q_PROPERTY(double factor READ factor WRITE setFactor NOTIFY factorChanged)
    Q_PROPERTY(QPointF offset READ offset WRITE setOffset NOTIFY offsetChanged)
    Q_PROPERTY(bool startPointVisible READ startPointVisible WRITE setStartPointVisible NOTIFY startPointVisibleChanged)
    Q_PROPERTY(bool orderVisible READ orderVisible WRITE setOrderVisible NOTIFY orderVisibleChanged)
    Q_PROPERTY(bool arrowVisible READ arrowVisible WRITE setArrowVisible NOTIFY arrowVisibleChanged)
    Q_PROPERTY(bool jumplineVisible READ jumplineVisible WRITE setJumplineVisible NOTIFY jumplineVisibleChanged)
    Q_PROPERTY(bool notClosedRectVisible READ notClosedRectVisible WRITE setNotClosedRectVisible NOTIFY
                   notClosedRectVisibleChanged)
    Q_PROPERTY(bool notClosedRedVisible READ notClosedRedVisible WRITE setNotClosedRedVisible NOTIFY
                   notClosedRedVisibleChanged)
    Q_PROPERTY(double dragX READ dragX WRITE setDragX NOTIFY dragXChanged)
    Q_PROPERTY(double dragY READ dragY WRITE setDragY NOTIFY dragYChanged)
    Q_PROPERTY(int entitiesCount READ entitiesCount WRITE setEntitiesCount NOTIFY entitiesCountChanged)
    Q_PROPERTY(int selectedCount READ selectedCount WRITE setSelectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(int flattenCount READ flattenCount WRITE setFlattenCount NOTIFY flattenCountChanged)
    Q_PROPERTY(QColor cutRangeColor READ cutRangeColor WRITE setCutRangeColor NOTIFY cutRangeColorChanged)
    Q_PROPERTY(QColor startPointColor READ startPointColor WRITE setStartPointColor NOTIFY startPointColorChanged)
    Q_PROPERTY(QColor orderColor READ orderColor WRITE setOrderColor NOTIFY orderColorChanged)
    Q_PROPERTY(QColor jumpLineColor READ jumpLineColor WRITE setJumpLineColor NOTIFY jumpLineColorChanged)
    Q_PROPERTY(bool showLayer0StartOrderJLine READ showLayer0StartOrderJLine WRITE setShowLayer0StartOrderJLine
                   NOTIFY showLayer0StartOrderJLineChanged)
    Q_PROPERTY(QSet<int> startPntOrderArrowJLineOmitLayers READ startPntOrderArrowJLineOmitLayers WRITE
                   setStartPntOrderArrowJLineOmitLayers NOTIFY startPntOrderArrowJLineOmitLayersChanged)
    // While set, the views around the canvas leave their refresh on
    // notifyUpdate for the one when it is cleared (a burst of steps, such as
    // an opened drawing taken in).
    Q_PROPERTY(bool updatesHeld READ updatesHeld WRITE setUpdatesHeld NOTIFY updatesHeldChanged)

public:
    explicit KDrawingView(QQuickItem *parent = nullptr);
    // Built on first use, without a parent, and never deleted; QML gets it
    // with C++ ownership, so no engine ever deletes it.
    static KDrawingView *instance();
    // The singleton type's provider: qmlRegisterSingletonType<KDrawingView>(uri, 1, 0,
    // "KDrawingView", KDrawingView::qmlInstance).
    static QObject *qmlInstance(QQmlEngine *engine, QJSEngine *scriptEngine);
    // At start-up: the canvas answers the layers below it as their view
    // (KViewPort) and carries their notifications (KNotifyChannel) as its own.
    static void connectSeams();

    // Draws the visible part of the current document with its overlays. Up to
    // FullPaintLimit entities in view are painted whole; above it one point
    // stands for each sampled entity and the per-entity overlays are left out.
    void paint(QPainter *painter) override;
    static constexpr std::size_t FullPaintLimit = 100000;
    // A turn of the GUI thread's event loop between two long blocks.
    static constexpr int TurnDelayMs = 16;
    // A walk of the whole document that set nothing but selection bits (select
    // all, clear) hands over its count of selectable entities: a summary that
    // was current at editsBefore (the edit count read before the walk) stays
    // current without a walk of its own.
    void takeSelectionWalk(const KDocument *document, quint64 editsBefore, int selected);

    // Pan and zoom on a drawing whose paint is slow or large: such a paint
    // keeps its frame; while steps of move, zoomIn or zoomOut follow each
    // other, paint brings that frame to the view of now: a pan moves it and
    // paints what came into view, a zoom paints it afresh (side by side).
    // Only a frame of sampled points is moved and scaled instead, until the
    // settle time after the last step. A changed document, entity, size or
    // drag always paints afresh.
    static constexpr int GestureSettleMs = 150;
    void setGestureFrameThreshold(double ms) { m_gestureThresholdMs = ms; }
    bool gestureActive() const { return m_gesture; }

    // A fresh paint of more than SliceMinimum entities in view, in a window,
    // is spread over frames: each frame paints entities for at most the
    // slice time into a frame of its own, and the overlays come with the
    // last part. Meanwhile the window shows the kept frame moved to the view
    // of now when only the view changed, else the part painted so far. Any
    // change of the document, entity, view, size or drag starts it afresh.
    static constexpr std::size_t SliceMinimum = 5000;
    static constexpr int DefaultSliceMs = 40;
    void setPaintSliceMs(int ms) { m_sliceMs = ms; }
    bool paintPending() const { return m_slice.active; }

    // From this many entities in view on, their paint is cut into runs in
    // index order painted side by side (at most MaxPaintThreads), each into a
    // layer of its own, laid over each other in order.
    static constexpr std::size_t ParallelMinimum = 2048;
    static constexpr unsigned MaxPaintThreads = 8;
    // At most this many runs (0: as many as the machine has cores).
    void setPaintThreads(unsigned threads) { m_paintThreads = threads; }

    // Each change of factor or offset is a new view; wholeViewSerial is the
    // view that the last paint showed whole (every entity in view painted at
    // that view: not a moved or scaled copy, not a part).
    quint64 viewSerial() const { return m_viewSerial; }
    quint64 wholeViewSerial() const { return m_wholeSerial; }

    double factor() const override { return m_factor; }
    void setFactor(double factor);
    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF &offset);
    bool startPointVisible() const { return m_startPointVisible; }
    void setStartPointVisible(bool on);
    bool orderVisible() const { return m_orderVisible; }
    void setOrderVisible(bool on);
    bool arrowVisible() const override { return m_arrowVisible; }
    void setArrowVisible(bool on);
    bool jumplineVisible() const { return m_jumplineVisible; }
    void setJumplineVisible(bool on);
    bool notClosedRectVisible() const override { return m_notClosedRectVisible; }
    void setNotClosedRectVisible(bool on);
    bool notClosedRedVisible() const override { return m_notClosedRedVisible; }
    void setNotClosedRedVisible(bool on);
    double dragX() const { return m_dragX; }
    void setDragX(double x);
    double dragY() const { return m_dragY; }
    void setDragY(double y);
    int entitiesCount() const { return m_entitiesCount; }
    void setEntitiesCount(int count);
    int selectedCount() const { return m_selectedCount; }
    void setSelectedCount(int count);
    int flattenCount() const { return m_flattenCount; }
    void setFlattenCount(int count);
    QColor cutRangeColor() const { return m_cutRangeColor; }
    void setCutRangeColor(const QColor &color);
    QColor startPointColor() const { return m_startPointColor; }
    void setStartPointColor(const QColor &color);
    QColor orderColor() const { return m_orderColor; }
    void setOrderColor(const QColor &color);
    QColor jumpLineColor() const { return m_jumpLineColor; }
    void setJumpLineColor(const QColor &color);
    // Stored for the settings screens; the drawing does not read it.
    bool showLayer0StartOrderJLine() const;
    void setShowLayer0StartOrderJLine(bool on);
    // Layers without start points, order numbers, jump lines and direction
    // arrows. Readers get a copy taken under the set's own lock.
    QSet<int> startPntOrderArrowJLineOmitLayers() const;
    void setStartPntOrderArrowJLineOmitLayers(const QSet<int> &layers);
    bool isLayerOmitted(int layer) const override;
    bool updatesHeld() const { return m_updatesHeld; }
    // Cleared with a paint held back meanwhile, the canvas paints first and
    // the hold ends a turn after that frame: the take-in, the canvas's paint
    // and the views' refresh each get a turn of the event loop of their own.
    void setUpdatesHeld(bool held);
    // update(QRect()).
    void repaintView() override;

public slots:
    // Fit the document's entities, the selected ones, or the machine's cut range.
    // The first two leave the view alone when there is nothing to fit.
    void fitAll();
    void fitSelected();
    void fitCutRange();
    // Fits a drawing rectangle into the item with a 10 % margin.
    void fitRect(const QRectF &rect);
    // Zooms by 1/0.7 (in) or 0.7 (out) keeping the drawing point under ref still.
    void zoomIn(const QPointF &ref);
    void zoomOut(const QPointF &ref);
    // Moves the drawing by delta screen pixels.
    void move(const QPointF &delta);
    QPointF worldToScreen(const QPointF &pt) const override;
    QPointF screenToWorld(const QPointF &pt) const override;
    void sendUpdate_slot();

signals:
    // One line of editor feedback ("取消", "完成" ...).
    void notifyDrawInfo(const QString &text);
    // The text of an information log message.
    void notifyMessage(const QString &text);
    // A warning for the operator: level 1 from the log handler, 0 from direct callers.
    void notifyWarning(const QString &text, int level);
    // Warning, critical and fatal log texts for the QML views.
    void notifyQmlWarning(const QString &text);
    // The current document or the view changed: repaint.
    void notifyUpdate();
    void sendUpdate();

    void factorChanged();
    void offsetChanged();
    void startPointVisibleChanged();
    void orderVisibleChanged();
    void arrowVisibleChanged();
    void jumplineVisibleChanged();
    void notClosedRectVisibleChanged();
    void notClosedRedVisibleChanged();
    void dragXChanged();
    void dragYChanged();
    void entitiesCountChanged();
    void selectedCountChanged();
    void flattenCountChanged();
    void cutRangeColorChanged();
    void startPointColorChanged();
    void orderColorChanged();
    void jumpLineColorChanged();
    void showLayer0StartOrderJLineChanged();
    void startPntOrderArrowJLineOmitLayersChanged();
    void updatesHeldChanged();

protected:
    // While the views hold their refresh, the window keeps what it shows.
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    void endHold();
    // What one walk of the whole document gives the paint: the counts and the
    // marker groups. Kept until an entity, the document or what the walk reads
    // besides changes, so a paint of a large drawing touches only its hits.
    struct DocumentSummary
    {
        const KDocument *document = nullptr;
        quint64 editCount = 0;
        QList<bool> frozen;
        int groups = -1;
        bool valid = false;
        int leaves = 0;
        int selected = 0;
        QList<QRectF> markerRects;
        QList<QList<QPointF>> markerCentres;
    };
    void refreshSummary();
    // The document and edit count at the last renumbering.
    struct Numbering
    {
        const KDocument *document = nullptr;
        quint64 editCount = 0;
    };

    void zoomTo(double factor, const QPointF &ref);
    // What the kept frame was painted from; a gesture frame reuses it only
    // while all of it still holds.
    struct FrameKey
    {
        const KDocument *document = nullptr;
        quint64 editCount = 0;
        QSize size;
        double ratio = 0;
        QPointF drag;
        bool operator==(const FrameKey &o) const
        {
            return document == o.document && editCount == o.editCount && size == o.size && ratio == o.ratio
                && drag == o.drag;
        }
    };
    FrameKey frameKey(double ratio) const;
    using Hits = std::vector<const KEntityHandle *>;
    // Runs of hits painted side by side: run k paints hits [next[k], end[k]).
    struct Runs
    {
        std::vector<std::size_t> next;
        std::vector<std::size_t> end;
        // Where each run after the first paints (layer pixels): its layer is
        // cleared and laid on there only.
        std::vector<QRect> extent;
        bool started = false;
    };
    // A paint spread over frames: the entities in view when it began (held,
    // so an edit between two frames frees none of them) and how far it got.
    struct Slice
    {
        bool active = false;
        FrameKey key; // as the last part left it
        double factor = 1;
        QPointF offset;
        bool showKept = false;
        std::vector<KEntityHandle> held;
        Hits hits;
        Runs runs;
        QImage image;
    };
    // The entities of hits (serially) and what comes after them, straight
    // into the painter.
    void paintHits(QPainter *painter, double ratio, const Hits &hits, bool queuedCounts);
    // After the entities: the drag preview and the overlays, or the sampled
    // points of a very large view; the marker groups, the cut range and the
    // counts.
    void finishPaint(QPainter *painter, double ratio, const Hits &hits, bool queuedCounts);
    // The whole view painted afresh into the kept frame.
    void paintFrame(const Hits &hits, double ratio, QPainter::RenderHints hints);
    // A rectangle of the kept frame (device pixels) painted afresh at the view of now.
    void paintFrameArea(const QRect &area, double ratio, QPainter::RenderHints hints);
    void paintGestureStep(QPainter *painter, double ratio);
    void drawFrame(QPainter *painter) const;
    Runs makeRuns(std::size_t hits) const;
    // The runs' entities into the area of target (cleared before), each run
    // from where it stopped until it is done or, with a clock, the slice
    // time is spent; the layers are laid on once every run is done (true).
    bool paintRuns(Runs &runs, const Hits &hits, QImage &target, const QRect &area, double factor,
                   const QPointF &offset, double ratio, QPainter::RenderHints hints, const QElapsedTimer *clock);
    void releaseLayers();
    bool sliceHolds(const FrameKey &key) const;
    bool startSlice(const FrameKey &key);
    void paintSlice(QPainter *painter, double ratio);
    void drawKeptFrame(QPainter *painter, double ratio);
    void beginGestureStep();
    void settleGesture();
    // The box fitted, when one was, goes to fitted (and found is set).
    void fitEntities(const std::function<bool(const KEntity &)> &test, QRectF *fitted = nullptr,
                     bool *found = nullptr);

    double m_factor = 1;
    QPointF m_offset;
    bool m_startPointVisible = true;
    bool m_orderVisible = false;
    bool m_arrowVisible = true;
    bool m_jumplineVisible = false;
    bool m_notClosedRectVisible = false;
    bool m_notClosedRedVisible = false;
    double m_dragX = 0;
    double m_dragY = 0;
    int m_entitiesCount = 0;
    int m_selectedCount = 0;
    int m_flattenCount = 0;
    QColor m_cutRangeColor = QColor(0xff, 0xff, 0xff);
    QColor m_startPointColor = QColor(0xff, 0xff, 0xff);
    QColor m_orderColor = QColor(0xff, 0xff, 0xff);
    QColor m_jumpLineColor = QColor(0xff, 0xff, 0x00);
    mutable QMutex m_showLayer0Mutex;
    bool m_showLayer0StartOrderJLine = false;
    mutable QMutex m_omitLayersMutex;
    QSet<int> m_omitLayers;
    // Layers 0 to 63 of the set, one bit each.
    std::atomic<quint64> m_omitMask{0};
    DocumentSummary m_summary;
    Numbering m_numbered;
    // The last full frame (device pixels, transparent where nothing is drawn),
    // with the view it was painted at.
    QImage m_frame;
    FrameKey m_frameKey;
    double m_frameFactor = 1;
    QPointF m_frameOffset;
    // The frame holds one point per sampled entity.
    bool m_frameSampled = false;
    // The frame holds an entity that draws out of its box (leads).
    bool m_frameReaches = false;
    // An entity painted since it was cleared draws out of its box (set by
    // the painting threads).
    std::atomic<bool> m_reached{false};
    // A change was announced since the frame was painted.
    bool m_frameDirty = true;
    // The layers of runs after the first, kept for the next paint and freed
    // a while after the last.
    std::vector<QImage> m_layers;
    unsigned m_paintThreads = 0;
    QTimer m_layersRelease;
    double m_lastPaintMs = 0;
    double m_gestureThresholdMs = 30;
    bool m_gesture = false;
    QTimer m_settle;
    bool m_updatesHeld = false;
    // A paint was held back (written in the scene graph's sync, while the GUI thread waits).
    bool m_paintHeld = false;
    bool m_holdEnding = false;
    int m_sliceMs = DefaultSliceMs;
    Slice m_slice;
    bool m_sliceStale = false;
    quint64 m_countsSerial = 0;
    quint64 m_viewSerial = 0;
    quint64 m_wholeSerial = 0;
};
