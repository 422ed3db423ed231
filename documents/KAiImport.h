#pragma once

#include "documents/AiPathPoint.h"
#include "entities/KEntity.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>

#include <utility>
#include <vector>

class KDocument;

// Reads the paths of a PostScript-based Adobe Illustrator file ("%!PS-Adobe"
// with "%AI" comments) as polylines and splines. A line scanner of the path
// operators: fills, strokes, text and images are not interpreted; colours only
// choose the layer. The closing operators close the outline, and clipping
// paths that are not painted give nothing. Coordinates are points, taken
// times 0.352777778 with no flip or offset.
class KAiImport
{
public:
    // Millimetres per point (25.4 / 72 to nine decimals).
    static constexpr double PointToMm = 0.352777778;

    // Entities go to document; null: to the document manager's current one.
    explicit KAiImport(KDocument *document = nullptr);

    // Reads the file and adds its paths. False when it cannot be opened or is a
    // PDF-based Illustrator file (nothing is added then); true otherwise, also
    // when nothing was found.
    bool importFile(const QString &path);

    // Finishes the path being collected without painting it: each subpath a
    // polyline when it is straight, a spline when it holds a cubic, nothing for
    // a single point; nothing at all for a clipping path.
    void flushPath();
    // Selects the layer of the colour (channels 0..255); a colour not seen yet
    // gets the next free layer.
    void setColor(int red, int green, int blue);
    // Numbers the entity after the document's entities and adds it.
    void addEntity(const KEntityHandle &entity);

    int currentLayer() const { return m_currentLayer; }

private:
    enum PathMode { Nothing = 0, Straight = 1, Curved = 2 };

    static bool isOperator(const QByteArray &token);

    void reset();
    void processLine(const char *line, int length);
    void apply(int first, int last);
    QByteArray tokenAt(int token) const;
    double number(int token) const;
    QPointF pointAt(int token) const;
    // The point is at tokens token, token + 1; -1: too few tokens.
    void moveTo(int token);
    void lineTo(int token);
    void curveTo(const QPointF &c1, const QPointF &c2, const QPointF &end);
    // Closes the subpath with a segment to its start (a single segment stays
    // as it is) and finishes it; the current point goes back to the start.
    void closeSubpath();
    // The subpath being collected as an entity of the current layer, kept
    // until the path is painted.
    void finishSubpath();
    void paintPath(bool painted);

    KDocument *m_document;
    QList<AiPathPoint> m_points;
    // Subpaths of the path before its paint operator.
    QList<KEntityHandle> m_finished;
    // A W or W* made the path a clipping path.
    bool m_clip = false;
    QPointF m_current;
    int m_pathMode = Nothing;
    int m_currentLayer = 1;
    int m_nextColorLayer = 1;
    QHash<int, int> m_colorLayers;

    // Tokens of the line being processed, as (start, length) in m_line.
    const char *m_line = nullptr;
    std::vector<std::pair<int, int>> m_tokens;
};
