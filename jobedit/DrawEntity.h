/*
 * Declares a single object that holds two things side by side: the values shown in the drawing
 * dialogs and the slots that draw. The two are loosely tied. A slot does not store its arguments
 * in the properties, and setting a property draws nothing, so a dialog that wants its numbers
 * remembered must write them itself as well as pass them to the slot. Each property is a getter, a
 * setter, a change signal and a member with a default, and a new one needs all of these plus its
 * Q_PROPERTY line.
 */
#pragma once

#include "entities/KEntity.h"

#include <QObject>
#include <QPointF>

// The back-end of the six drawing dialogs (QML "drawEntity"): checks the typed
// numbers, has the marking back-end build one line, arc, circle, ellipse,
// rectangle or regular polygon on the chosen layer, adds it as one undo step
// and reports on the canvas's information line. The properties remember the
// dialogs' last values; of them only arcClockwise and ellipseClockwise take
// part in drawing. GUI thread only.
class DrawEntity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double lineStartX READ lineStartX WRITE setLineStartX NOTIFY lineStartXChanged)
    Q_PROPERTY(double lineStartY READ lineStartY WRITE setLineStartY NOTIFY lineStartYChanged)
    Q_PROPERTY(double lineEndX READ lineEndX WRITE setLineEndX NOTIFY lineEndXChanged)
    Q_PROPERTY(double lineEndY READ lineEndY WRITE setLineEndY NOTIFY lineEndYChanged)
    Q_PROPERTY(double arcCenX READ arcCenX WRITE setArcCenX NOTIFY arcCenXChanged)
    Q_PROPERTY(double arcCenY READ arcCenY WRITE setArcCenY NOTIFY arcCenYChanged)
    Q_PROPERTY(double arcStartAngle READ arcStartAngle WRITE setArcStartAngle NOTIFY arcStartAngleChanged)
    Q_PROPERTY(double radian READ radian WRITE setRadian NOTIFY radianChanged)
    Q_PROPERTY(double arcRadius READ arcRadius WRITE setArcRadius NOTIFY arcRadiusChanged)
    Q_PROPERTY(bool arcClockwise READ arcClockwise WRITE setArcClockwise NOTIFY arcClockwiseChanged)
    Q_PROPERTY(double circularCenX READ circularCenX WRITE setCircularCenX NOTIFY circularCenXChanged)
    Q_PROPERTY(double circularCenY READ circularCenY WRITE setCircularCenY NOTIFY circularCenYChanged)
    Q_PROPERTY(double circularRadius READ circularRadius WRITE setCircularRadius NOTIFY circularRadiusChanged)
    Q_PROPERTY(double circularStartAngle READ circularStartAngle WRITE setCircularStartAngle NOTIFY circularStartAngleChanged)
    Q_PROPERTY(bool circularClockwise READ circularClockwise WRITE setCircularClockwise NOTIFY circularClockwiseChanged)
    Q_PROPERTY(double ellipseCenX READ ellipseCenX WRITE setEllipseCenX NOTIFY ellipseCenXChanged)
    Q_PROPERTY(double ellipseCenY READ ellipseCenY WRITE setEllipseCenY NOTIFY ellipseCenYChanged)
    Q_PROPERTY(double ellipsexWidth READ ellipsexWidth WRITE setEllipsexWidth NOTIFY ellipsexWidthChanged)
    Q_PROPERTY(double ellipseyHeight READ ellipseyHeight WRITE setEllipseyHeight NOTIFY ellipseyHeightChanged)
    Q_PROPERTY(bool ellipseClockwise READ ellipseClockwise WRITE setEllipseClockwise NOTIFY ellipseClockwiseChanged)
    Q_PROPERTY(double rectangleCenX READ rectangleCenX WRITE setRectangleCenX NOTIFY rectangleCenXChanged)
    Q_PROPERTY(double rectangleCenY READ rectangleCenY WRITE setRectangleCenY NOTIFY rectangleCenYChanged)
    Q_PROPERTY(double rectangleWidth READ rectangleWidth WRITE setRectangleWidth NOTIFY rectangleWidthChanged)
    Q_PROPERTY(double rectangleHeight READ rectangleHeight WRITE setRectangleHeight NOTIFY rectangleHeightChanged)
    Q_PROPERTY(double rectangleAngleRadius READ rectangleAngleRadius WRITE setRectangleAngleRadius NOTIFY rectangleAngleRadiusChanged)
    Q_PROPERTY(double rectangleRotAngle READ rectangleRotAngle WRITE setRectangleRotAngle NOTIFY rectangleRotAngleChanged)
    Q_PROPERTY(bool rectangleClockwise READ rectangleClockwise WRITE setRectangleClockwise NOTIFY rectangleClockwiseChanged)
    Q_PROPERTY(double regularPolygonCenX READ regularPolygonCenX WRITE setRegularPolygonCenX NOTIFY regularPolygonCenXChanged)
    Q_PROPERTY(double regularPolygonCenY READ regularPolygonCenY WRITE setRegularPolygonCenY NOTIFY regularPolygonCenYChanged)
    Q_PROPERTY(int regularPolygonSides READ regularPolygonSides WRITE setRegularPolygonSides NOTIFY regularPolygonSidesChanged)
    Q_PROPERTY(double regularPolygonRadius READ regularPolygonRadius WRITE setRegularPolygonRadius NOTIFY regularPolygonRadiusChanged)
    Q_PROPERTY(double regularPolygonStartAngle READ regularPolygonStartAngle WRITE setRegularPolygonStartAngle NOTIFY regularPolygonStartAngleChanged)
    Q_PROPERTY(bool regularPolygonProducceType READ regularPolygonProducceType WRITE setRegularPolygonProducceType NOTIFY regularPolygonProducceTypeChanged)
    Q_PROPERTY(bool regularPolygonClockwise READ regularPolygonClockwise WRITE setRegularPolygonClockwise NOTIFY regularPolygonClockwiseChanged)

public:
    // Public, so further objects can be made; each would have its own values, separate from those
    // of the shared one.
    explicit DrawEntity(QObject *parent = nullptr);
    // The same object on each call. It is a static inside the function, so callers must not delete
    // the pointer.
    static DrawEntity *instance();

    double lineStartX() const { return m_lineStartX; }
    // The setters in this class accept any value of their type without checking it and signal only
    // when the value changes. Limits are applied by the drawing slots.
    void setLineStartX(double value);
    double lineStartY() const { return m_lineStartY; }
    void setLineStartY(double value);
    double lineEndX() const { return m_lineEndX; }
    void setLineEndX(double value);
    double lineEndY() const { return m_lineEndY; }
    void setLineEndY(double value);
    double arcCenX() const { return m_arcCenX; }
    void setArcCenX(double value);
    double arcCenY() const { return m_arcCenY; }
    void setArcCenY(double value);
    double arcStartAngle() const { return m_arcStartAngle; }
    void setArcStartAngle(double value);
    double radian() const { return m_radian; }
    // Takes 0 without complaint, although drawArc refuses an arc with that value.
    void setRadian(double value);
    double arcRadius() const { return m_arcRadius; }
    void setArcRadius(double value);
    bool arcClockwise() const { return m_arcClockwise; }
    // Must be set before drawArc is called, since that slot has no direction parameter.
    void setArcClockwise(bool value);
    double circularCenX() const { return m_circularCenX; }
    void setCircularCenX(double value);
    double circularCenY() const { return m_circularCenY; }
    void setCircularCenY(double value);
    double circularRadius() const { return m_circularRadius; }
    void setCircularRadius(double value);
    double circularStartAngle() const { return m_circularStartAngle; }
    void setCircularStartAngle(double value);
    bool circularClockwise() const { return m_circularClockwise; }
    // Has no effect on drawing by itself; the dialog has to pass the value to drawCircular.
    void setCircularClockwise(bool value);
    double ellipseCenX() const { return m_ellipseCenX; }
    void setEllipseCenX(double value);
    double ellipseCenY() const { return m_ellipseCenY; }
    void setEllipseCenY(double value);
    double ellipsexWidth() const { return m_ellipsexWidth; }
    void setEllipsexWidth(double value);
    double ellipseyHeight() const { return m_ellipseyHeight; }
    void setEllipseyHeight(double value);
    bool ellipseClockwise() const { return m_ellipseClockwise; }
    // Must be set before drawEllipse is called, for the same reason as the arc's flag.
    void setEllipseClockwise(bool value);
    double rectangleCenX() const { return m_rectangleCenX; }
    void setRectangleCenX(double value);
    double rectangleCenY() const { return m_rectangleCenY; }
    void setRectangleCenY(double value);
    double rectangleWidth() const { return m_rectangleWidth; }
    void setRectangleWidth(double value);
    double rectangleHeight() const { return m_rectangleHeight; }
    void setRectangleHeight(double value);
    double rectangleAngleRadius() const { return m_rectangleAngleRadius; }
    void setRectangleAngleRadius(double value);
    double rectangleRotAngle() const { return m_rectangleRotAngle; }
    void setRectangleRotAngle(double value);
    bool rectangleClockwise() const { return m_rectangleClockwise; }
    // Remembered only; drawRectangle gets its direction as an argument.
    void setRectangleClockwise(bool value);
    double regularPolygonCenX() const { return m_regularPolygonCenX; }
    void setRegularPolygonCenX(double value);
    double regularPolygonCenY() const { return m_regularPolygonCenY; }
    void setRegularPolygonCenY(double value);
    int regularPolygonSides() const { return m_regularPolygonSides; }
    void setRegularPolygonSides(int value);
    double regularPolygonRadius() const { return m_regularPolygonRadius; }
    void setRegularPolygonRadius(double value);
    double regularPolygonStartAngle() const { return m_regularPolygonStartAngle; }
    void setRegularPolygonStartAngle(double value);
    bool regularPolygonProducceType() const { return m_regularPolygonProducceType; }
    // The spelling is part of the property's name, so QML must use it exactly as it stands; a
    // rename has to cover the getter, setter, signal and every binding together.
    void setRegularPolygonProducceType(bool value);
    bool regularPolygonClockwise() const { return m_regularPolygonClockwise; }
    void setRegularPolygonClockwise(bool value);

public slots:
    // Refused (a box for 1200 ms and the information line) when start and end
    // coincide or a number is not finite.
    void drawLine(double startX, double startY, double endX, double endY, int layerIndex = 1);
    // Angles in degrees, radian being the end angle; refused for a radius not
    // above 0, a radian of 0 or a number that is not finite.
    void drawArc(double cx, double cy, double startAngle, double radian, double radius, int layerIndex = 1);
    // Refused in the same way as the others, for a radius not above 0 or a number that is not
    // finite. The direction comes from the clockwise argument and not from circularClockwise, and
    // angle is passed on as given.
    void drawCircular(double cx, double cy, double radius, double angle, bool clockwise, int layerIndex = 1);
    // Major axis along X of half length xWidth / 2, axis ratio yHeight / xWidth.
    void drawEllipse(double cx, double cy, double xWidth, double yHeight, int layerIndex = 1);
    // direction true runs clockwise; start corners 0 to 3 from bottom left
    // counter-clockwise.
    void drawRectangle(double cx, double cy, double width, double height, double angleRaduis, double rotAngle,
                       bool direction, int layerIndex = 1, int startCornerIndex = 1);
    // produceType true puts the vertices on the circle, false its edges.
    void drawRegularDolygon(int num, QPointF cenCir, double radius, double angle, bool produceType, bool direction,
                            int layerIndex = 1);

signals:
    // The change signals carry no value: a receiver reads the property, which already holds the
    // new one. They come from the setters alone, so neither construction nor drawing sends them.
    void lineStartXChanged();
    void lineStartYChanged();
    void lineEndXChanged();
    void lineEndYChanged();
    void arcCenXChanged();
    void arcCenYChanged();
    void arcStartAngleChanged();
    void radianChanged();
    void arcRadiusChanged();
    // Reports the flag for the next arc; arcs already in the document are not turned when it
    // fires.
    void arcClockwiseChanged();
    void circularCenXChanged();
    void circularCenYChanged();
    void circularRadiusChanged();
    void circularStartAngleChanged();
    void circularClockwiseChanged();
    void ellipseCenXChanged();
    void ellipseCenYChanged();
    void ellipsexWidthChanged();
    void ellipseyHeightChanged();
    void ellipseClockwiseChanged();
    void rectangleCenXChanged();
    void rectangleCenYChanged();
    void rectangleWidthChanged();
    void rectangleHeightChanged();
    void rectangleAngleRadiusChanged();
    void rectangleRotAngleChanged();
    void rectangleClockwiseChanged();
    void regularPolygonCenXChanged();
    void regularPolygonCenYChanged();
    void regularPolygonSidesChanged();
    void regularPolygonRadiusChanged();
    void regularPolygonStartAngleChanged();
    void regularPolygonProducceTypeChanged();
    void regularPolygonClockwiseChanged();

private:
    // The slot's two refusal texts: the first in a box closing after 1200 ms, the second on the information line.
    static void refuse(const QString &boxText, const QString &lineText);
    // Adds the entity as one undo step and reports the success text.
    static void add(const KEntityHandle &entity, const QString &doneText);

    // The defaults below are what a dialog bound to these properties shows until something is
    // written. Passed to the slots unchanged, they satisfy the argument tests of all six.
    double m_lineStartX = 0;
    double m_lineStartY = 0;
    // Differs from the start in X, so the default line is 5 long and not refused as a point.
    double m_lineEndX = 5;
    double m_lineEndY = 0;
    double m_arcCenX = 0;
    double m_arcCenY = 0;
    double m_arcStartAngle = 0;
    // With the start angle of 0 this gives a quarter circle. It must not default to 0, which
    // drawArc refuses.
    double m_radian = 90;
    double m_arcRadius = 5;
    // The one direction flag that starts false; those of the circle, ellipse, rectangle and
    // polygon start true.
    bool m_arcClockwise = false;
    double m_circularCenX = 0;
    double m_circularCenY = 0;
    // Has to be above 0 for drawCircular to accept it.
    double m_circularRadius = 3;
    double m_circularStartAngle = 0;
    // Not read by drawCircular, so changing this default alters a circle only if the dialog passes
    // the value on.
    bool m_circularClockwise = true;
    double m_ellipseCenX = 0;
    double m_ellipseCenY = 0;
    // Full width, not half: with the height of 1 below, the half length along X is 2 / 2 = 1 and
    // the axis ratio is 1 / 2 = 0.5.
    double m_ellipsexWidth = 2;
    double m_ellipseyHeight = 1;
    // Read by drawEllipse itself, so this default decides the direction of an ellipse drawn before
    // the property is written.
    bool m_ellipseClockwise = true;
    double m_rectangleCenX = 0;
    double m_rectangleCenY = 0;
    // Equal to the height, so the default rectangle is a square of side 20; both must stay above 0
    // to be accepted.
    double m_rectangleWidth = 20;
    double m_rectangleHeight = 20;
    // May be 0, unlike the width and height, because drawRectangle asks only that it be finite.
    double m_rectangleAngleRadius = 0;
    double m_rectangleRotAngle = 0;
    bool m_rectangleClockwise = true;
    double m_regularPolygonCenX = 0;
    double m_regularPolygonCenY = 0;
    // Anything from 3 upwards is accepted when drawing.
    int m_regularPolygonSides = 5;
    // Measured to the vertices or to the edges, depending on m_regularPolygonProducceType, so the
    // same 5 gives a larger polygon when that flag is false.
    double m_regularPolygonRadius = 5;
    double m_regularPolygonStartAngle = 0;
    bool m_regularPolygonProducceType = true;
    // Remembered only, like the rectangle's flag: drawRegularDolygon receives its direction as an
    // argument.
    bool m_regularPolygonClockwise = true;
};
