#pragma once
// One DXF TEXT or MTEXT item: its text with inline codes, placement and style.
// It renders its outlines through KDxfTextRender and keeps them until the text
// or the render flag changes.
#include "entities/dxftext/KPainterPath.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <functional>

class KTextBaseData
{
public:
    enum Flag : quint32 { Bold = 1, Italic = 2, SingleLine = 4 };

    KTextBaseData();
    KTextBaseData(const QPointF &insertionPoint, const QPointF &alignmentPoint, double height,
                  double referenceWidth, int verticalAlignment, int horizontalAlignment, int drawingDirection,
                  int lineSpacingStyle, double lineSpacingFactor, const QString &text, const QString &fontName,
                  bool bold, bool italic, double rotation, bool singleLine);
    KTextBaseData(const KTextBaseData &other);
    KTextBaseData &operator=(const KTextBaseData &other);
    virtual ~KTextBaseData();

    // True when the text is not null.
    virtual bool isValid() const;
    virtual QList<KPainterPath> reserved1() const;
    virtual QList<KPainterPath> reserved2() const;
    virtual QList<KPainterPath> reserved3() const;
    virtual QList<KPainterPath> reserved4() const;
    virtual QString text() const;
    // With escapeNonAscii every UTF-16 unit from 128 up becomes \U+xxxx.
    virtual QString escapedText(bool escapeNonAscii) const;
    // The outlines in drawing coordinates; rendered again only after setText or
    // with another flag value. The number is not used.
    virtual QList<KPainterPath> toPainterPaths(bool flag, double unused = -1);

    // Line feeds become "\P".
    void setText(const QString &text);

    QPointF insertionPoint() const { return m_insertionPoint; }
    void setInsertionPoint(const QPointF &p) { m_insertionPoint = p; }
    QPointF alignmentPoint() const { return m_alignmentPoint; }
    void setAlignmentPoint(const QPointF &p) { m_alignmentPoint = p; }
    double height() const { return m_height; }
    double referenceWidth() const { return m_referenceWidth; }
    int verticalAlignment() const { return m_verticalAlignment; }
    int horizontalAlignment() const { return m_horizontalAlignment; }
    int drawingDirection() const { return m_drawingDirection; }
    int lineSpacingStyle() const { return m_lineSpacingStyle; }
    double lineSpacingFactor() const { return m_lineSpacingFactor; }
    QString fontName() const { return m_fontName; }
    double rotation() const { return m_rotation; }
    double widthFactor() const { return m_widthFactor; }
    quint32 flags() const { return m_flags; }
    bool isDirty() const { return m_dirty; }
    bool renderedFlag() const { return m_renderedFlag; }

    // Called once per render (tests count renders with it); null to remove.
    static void setRenderHook(std::function<void(const KTextBaseData &)> hook);

private:
    QString m_text;
    QPointF m_insertionPoint;
    QPointF m_alignmentPoint;
    double m_height = 0;
    double m_referenceWidth = 0;
    qint32 m_verticalAlignment = 0;
    qint32 m_horizontalAlignment = 0;
    qint32 m_drawingDirection = 1;
    qint32 m_lineSpacingStyle = 2;
    double m_lineSpacingFactor = 1.0;
    QString m_fontName = QStringLiteral("standard");
    double m_rotation = 0;
    double m_widthFactor = 1.0;
    quint32 m_flags = 0;
    QList<KPainterPath> m_paths;
    bool m_dirty = true;
    bool m_renderedFlag = false;
};
