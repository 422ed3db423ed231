#pragma once
// One recorded outline of the path-recording paint device, with the pen and
// brush it was drawn with and the line metrics the DXF text renderer adds.
// An outline laid out from cached glyphs also keeps those glyphs and the map
// that took them to the path, so the entities made of it can share them.
#include "entities/dxftext/KGlyphOutlines.h"

#include <QBrush>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

class KPainterPath
{
public:
    enum Flag : quint32 { BrushColorValid = 0x10 };

    // One glyph of the path: its outline placed at position, then mapped by glyphMap().
    struct Glyph
    {
        KGlyphOutlines::Outline outline;
        QPointF position;
    };

    KPainterPath();
    KPainterPath(const KPainterPath &other);
    KPainterPath &operator=(const KPainterPath &other);
    explicit KPainterPath(const QPainterPath &path);
    virtual ~KPainterPath();

    const QPainterPath &path() const { return m_path; }
    // Any change of the path itself forgets its glyphs.
    void setPath(const QPainterPath &p)
    {
        m_path = p;
        m_glyphs.clear();
    }
    QPainterPath &pathRef()
    {
        m_glyphs.clear();
        return m_path;
    }
    // The path and the glyphs it was made of (in that order); the path must
    // be their union under map.
    void setGlyphPath(const QPainterPath &p, const QVector<Glyph> &glyphs, const QTransform &map)
    {
        m_path = p;
        m_glyphs = glyphs;
        m_glyphMap = map;
    }
    // Empty when the path was not laid out from glyphs or was changed since.
    const QVector<Glyph> &glyphs() const { return m_glyphs; }
    const QTransform &glyphMap() const { return m_glyphMap; }
    qint32 tag() const { return m_tag; }
    void setTag(qint32 t) { m_tag = t; }
    QPen pen() const { return m_pen; }
    void setPen(const QPen &p) { m_pen = p; }
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &b) { m_brush = b; }
    quint32 flags() const { return m_flags; }
    void setFlags(quint32 f) { m_flags = f; }
    const QVector<QPointF> &points() const { return m_points; }
    void setPoints(const QVector<QPointF> &p) { m_points = p; }
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double h) { m_lineHeight = h; }
    double auxValue() const { return m_auxValue; }
    void setAuxValue(double v) { m_auxValue = v; }
    bool brushColorValid() const { return m_flags & BrushColorValid; }
    void setBrushColorValid(bool on)
    {
        m_flags = on ? (m_flags | BrushColorValid) : (m_flags & ~quint32(BrushColorValid));
    }

    // The path and the extra points become their image under t.
    void applyTransform(const QTransform &t);
    // The path's bounds widened to hold every extra point.
    QRectF boundingRect() const;
    // Scales the path about the origin; the extra points stay.
    void scalePath(double sx, double sy);

    void translate(double dx, double dy);
    // No path elements and no extra points.
    bool isEmpty() const;
    int elementCount() const { return m_path.elementCount(); }
    QPointF startPoint() const;
    QPointF endPoint() const;
    void addPoint(const QPointF &p) { m_points.append(p); }
    // Closed five-point polyline: left-bottom, right-bottom, right-top, left-top, left-bottom.
    void addRect(const QRectF &r);
    void append(const KPainterPath &other);
    bool operator<(const KPainterPath &other) const { return m_tag < other.m_tag; }

private:
    QPainterPath m_path;
    QVector<Glyph> m_glyphs;
    QTransform m_glyphMap;
    qint32 m_tag = 0;
    QPen m_pen{Qt::NoPen};
    QBrush m_brush{Qt::NoBrush};
    quint32 m_flags = 0;
    QVector<QPointF> m_points;
    double m_lineHeight = 0.0;
    double m_auxValue = -1.0;
};

void appendPathItem(QList<KPainterPath> &list, const KPainterPath &item);
