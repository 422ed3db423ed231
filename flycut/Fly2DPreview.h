#pragma once

#include "editor/KPaintedLayer.h"
#include "entities/KEntity.h"

#include <QList>
#include <QPainterPath>

// The flying-path preview (QML "fly2DPreview"): a painted item under the
// canvas that fills, in translucent green, the areas a two-axis flying job
// will process: the closed outlines of its entities nested into shapes with
// holes. It draws in the canvas's coordinates and is repainted with it.
class Fly2DPreview : public KPaintedLayer
{
    Q_OBJECT

public:
    // How a ring finds the first earlier shape that covers it: by testing
    // every shape, or only those whose box covers the ring's box (the same
    // result, found through an R-tree of the shapes' boxes).
    enum class Search { Quadratic, BoxFiltered };

    explicit Fly2DPreview(QQuickItem *parent = nullptr);
    // Built on first use (on the GUI thread's side) and never deleted: a Qt
    // Quick item must not outlive the application object.
    static Fly2DPreview *instance();

    // One path per shape: its outer ring, then its holes, largest shapes
    // first. Open entities and outlines of fewer than two points give nothing.
    static QList<QPainterPath> buildPaths(const QList<KEntityHandle> &ents, Search search = Search::BoxFiltered);

    // The list paint() fills; only the GUI thread replaces it.
    QList<QPainterPath> paths() const { return m_paths; }

    void paint(QPainter *painter) override;
    bool hasPicture() const override { return !m_paths.isEmpty(); }

public slots:
    // Builds the shapes on the calling thread and shows them; from another
    // thread the list is handed over as a queued call.
    void drawPath(QList<KEntityHandle> ents);
    void resetPath();

private:
    void setPaths(const QList<QPainterPath> &paths);

    QList<QPainterPath> m_paths;
};
