#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPolygonF>

#include <atomic>

// The cut preview (QML "cutPreView"): the platform brings the camera over a
// point picked on the canvas, and the outlines of the job's entities, mapped
// through the located marks, are drawn over the live camera image by the
// vision view. Entities that change redraw an open preview; the process run
// removes it before a job is cut. Runs on the GUI thread, except that
// deletePreView may be called from any thread.
class CutPreView : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool showPreView READ showPreView WRITE setShowPreView NOTIFY showPreViewChanged)

public:
    explicit CutPreView(QObject *parent = nullptr);
    static CutPreView *instance();

    // True while a preview is shown.
    bool showPreView() const { return m_showPreView; }
    void setShowPreView(bool value);

    // The point the camera is brought over, in drawing coordinates.
    QPointF pickedPoint() const { return m_picked; }

    // Hands over the outlines of every entity off layer 0 (the marks) and the
    // block-frame layer, in document order: one polygon each (a container one
    // per member), sampled at 0.001 mm and mapped through the entity's mark
    // module (single-mark locating: through that module's offset). An entity
    // that samples to no point, or a container without members, gives an
    // empty polygon.
    void buildPreview();

public slots:
    // Stores the point picked on the canvas; nothing else.
    void getPosition(QPointF point);
    // Shows the preview at the picked point: the camera offset of the cut
    // head and platform in use goes to the vision view, the platform moves so
    // that the camera looks at the point, the outlines are handed over and
    // the camera dialog is asked for. A move the card refuses is told to the
    // operator.
    void cutPreView();
    // Rebuilds the outlines of a shown preview; nothing while none is shown.
    void update();
    // Hands the vision view an empty overlay and clears showPreView. Called
    // from another thread, it runs on the object's own thread and the caller
    // waits for it, so the view and the QML bindings change on that thread.
    void deletePreView();

signals:
    void showPreViewChanged();
    // The camera dialog is to show itself and come to the front.
    void showCamera();
    // The outlines the vision view draws over the camera image, in drawing
    // coordinates after the mark transform; an empty list removes them. The
    // vision view takes them at once, on the emitting thread.
    void previewPaths(const QList<QPolygonF> &paths);
    // The camera offset (mm) that applies: pair 1 for cut head 1 on platform
    // 1, else pair 2. The vision view keeps it, on the emitting thread.
    void cameraOffset(int pair, double x, double y);

private:
    std::atomic<bool> m_showPreView{false};
    QPointF m_picked;
};
