#pragma once
// A line of text placed on the drawing: the string, its font and layout
// settings, and the glyph outlines laid out from them at construction.

#include "entities/KEntity.h"
#include "entities/KHatchParam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QPainterPath>
#include <QPolygonF>

// How the characters of a text on a path sit on the path.
struct KTextPathParams
{
    int txtDirection = 0;      // 0 turned along the path, 1 kept upright
    double firstTxtLength = 0; // distance of the first character along the path
    bool txtUpOrDown = true;   // overwritten per character by the layout
    bool isReverse = false;    // stored only
    int baselineType = 1;
    double baseLineOffset = 0;
};

// Every stored field of a text, in the order the constructor takes them.
struct KTextFields
{
    QString text;
    QString fontName;
    int alignment = 0;
    double x = 0;
    double y = 0;
    double charHeightScale = 1;
    double charWidthScale = 1;
    double charSpace = 0;
    QPolygonF polygon;
    KTextPathParams path;
    int fontType = 0;
    int fontArrangeWay = 0;
    double arcTextRadius = 5;
    double arcRadian = 0;
    double arcStartRadian = 0;
    double fontLineSpace = 2;
    bool isTextPath = false;
    bool isCirPath = false;
    double rotateAngle = 0;
    bool backward = false;
    bool upsideDown = false;
};

class KEntityText : public KEntity
{
public:
    // Laid out at once; a font that is not found gives missing-glyph boxes.
    explicit KEntityText(const KTextFields &fields);

    int type() const override { return Text; }
    KEntityHandle translated(double dx, double dy) const override;
    KEntityHandle clone() const override;
    KEntityHandle reversed() const override;
    KEntityHandle scaled(const QPointF &ref, double sx, double sy) const override;
    KEntityHandle rotated(const QPointF &ref, double degrees) const override;
    KEntityHandle sheared(const QPointF &ref, double sh, double sv) const override;
    std::vector<QPointF> toPoints(double tolerance) const override;
    QPointF nearestPoint(const QPointF &p) const override;
    QList<double> params() const override;
    void paint(QPainter *painter) override;
    QJsonObject toJson() const override;
    void setLayer(int layer) override;
    QPointF startPoint() override;
    QPointF endPoint() override;
    void fromJson(const QJsonObject &object) override;
    bool isContainer() const override { return true; }
    QList<KEntityHandle> flattenChildren() const override { return flatten(); }

    // Assigns the fields named in the object; the outlines stay as they are
    // (a clone lays the text out anew). A bad "polygon" element ends the call.
    void setTextParams(const QJsonObject &object);

    // The entities drawing and cutting use in place of the text: per nesting
    // set the inner contours before the outer one.
    QList<KEntityHandle> flatten() const;

    const KTextFields &fields() const { return m_fields; }
    const QList<KEntityHandle> &outlines() const { return m_outlines; }
    const QPainterPath &textPath() const { return m_textPath; }
    double glyphTop() const { return m_glyphTop; }

    bool hatchEnableContour = true;
    bool hatchContourFirst = true;

    // The eight fill passes over the glyph outlines.
    QList<KHatchParam> hatchParams() const;
    // False (and nothing changes) when index is outside 0..7; marks the lines stale.
    bool setHatchParam(int index, const KHatchParam &param);
    // Marks the hatch lines stale and generates them anew.
    void updateHatch();
    // One group per enabled pass that made lines; generated first when stale.
    QList<KEntityHandle> hatchLines() const;

    // The three polylines of a character without glyph, at the origin.
    static QList<KEntityHandle> missingGlyphBox(double h, double w);

    // Reads the text object of a job file with the job-file defaults.
    static KTextFields fieldsFromJobObject(const QJsonObject &object);
    // The hatch settings object of a job file.
    QJsonObject hatchSettingsJson() const;
    void setHatchSettingsJson(const QJsonObject &object);

private:
    struct PathPoint
    {
        double x = 0;
        double y = 0;
        double slope = 0;
    };

    void layout();
    void measureGlyphTop();
    PathPoint pointOnTextPath(double distance);
    void finishConstruction();
    KEntityHandle rebuilt(const KTextFields &fields) const;
    // Caller holds m_hatchMutex.
    void generateHatchLocked() const;

    KTextFields m_fields;
    QPainterPath m_textPath;
    double m_glyphTop = 1.0;
    QList<KEntityHandle> m_outlines;
    mutable QMutex m_layoutMutex;
    QList<KHatchParam> m_hatchParams;
    mutable QList<KEntityHandle> m_hatchLines;
    mutable bool m_hatchDirty = true;
    mutable QMutex m_hatchMutex;
};
