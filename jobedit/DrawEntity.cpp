/*
 * Turns numbers typed in a dialog into one new entity in the document and keeps the values the
 * dialogs show. Each drawing slot takes the same path: test the arguments, call the shape factory
 * only if they pass, then end in either refuse or add. A failed test and a null handle from the
 * factory meet in the same refusal, so nothing is pushed without an entity. The setters form a
 * separate path that stores a value and signals the change, and the slots draw from their
 * arguments, apart from two direction flags.
 */
#include "jobedit/DrawEntity.h"

#include "common/KNotice.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KModifyEntityCommand.h"
#include "jobedit/KShapeFactory.h"

#include <cmath>
#include <initializer_list>

namespace {

// In milliseconds, and handed to the box alone; the text on the information line gets no duration
// here.
constexpr int kRefusalBoxMs = 1200;

// Stops at the first NaN or infinity. The slots need it beside their range tests because infinity
// passes a test such as radius > 0, and a NaN coordinate has no range test that would catch it.
bool allFinite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// The entity runs clockwise exactly when asked to.
KEntityHandle directed(const KEntityHandle &entity, bool clockwise)
{
    // Reverses only when the present direction differs from the wanted one, so an entity that
    // already runs the right way comes back as the same handle. The entity is dereferenced, so
    // callers must rule out a null handle first.
    return entity->isClockwise() == clockwise ? entity : entity->reversed();
}

} // namespace

DrawEntity::DrawEntity(QObject *parent) : QObject(parent) {}

DrawEntity *DrawEntity::instance()
{
    // Built on the first call and kept until the program ends, so the remembered values last for
    // one run and start from the header's defaults in the next.
    static DrawEntity object;
    return &object;
}

// All property setters here follow this pattern. An equal value returns early, which stops a
// two-way binding from signalling back and forth. The comparison is exact, so the smallest
// difference counts as a change, and NaN, which equals nothing, signals on each call.
void DrawEntity::setLineStartX(double value)
{
    if (m_lineStartX == value)
        return;
    // Stored before the signal, so a handler that reads the property back sees the new value.
    m_lineStartX = value;
    emit lineStartXChanged();
}

void DrawEntity::setLineStartY(double value)
{
    if (m_lineStartY == value)
        return;
    m_lineStartY = value;
    emit lineStartYChanged();
}

void DrawEntity::setLineEndX(double value)
{
    if (m_lineEndX == value)
        return;
    m_lineEndX = value;
    emit lineEndXChanged();
}

void DrawEntity::setLineEndY(double value)
{
    if (m_lineEndY == value)
        return;
    m_lineEndY = value;
    emit lineEndYChanged();
}

void DrawEntity::setArcCenX(double value)
{
    if (m_arcCenX == value)
        return;
    m_arcCenX = value;
    emit arcCenXChanged();
}

void DrawEntity::setArcCenY(double value)
{
    if (m_arcCenY == value)
        return;
    m_arcCenY = value;
    emit arcCenYChanged();
}

void DrawEntity::setArcStartAngle(double value)
{
    if (m_arcStartAngle == value)
        return;
    m_arcStartAngle = value;
    emit arcStartAngleChanged();
}

void DrawEntity::setRadian(double value)
{
    if (m_radian == value)
        return;
    m_radian = value;
    emit radianChanged();
}

void DrawEntity::setArcRadius(double value)
{
    if (m_arcRadius == value)
        return;
    m_arcRadius = value;
    emit arcRadiusChanged();
}

// drawArc reads this flag at the moment of drawing, so it has to be set before that call; changing
// it later leaves arcs already added as they are.
void DrawEntity::setArcClockwise(bool value)
{
    if (m_arcClockwise == value)
        return;
    m_arcClockwise = value;
    emit arcClockwiseChanged();
}

void DrawEntity::setCircularCenX(double value)
{
    if (m_circularCenX == value)
        return;
    m_circularCenX = value;
    emit circularCenXChanged();
}

void DrawEntity::setCircularCenY(double value)
{
    if (m_circularCenY == value)
        return;
    m_circularCenY = value;
    emit circularCenYChanged();
}

void DrawEntity::setCircularRadius(double value)
{
    if (m_circularRadius == value)
        return;
    m_circularRadius = value;
    emit circularRadiusChanged();
}

void DrawEntity::setCircularStartAngle(double value)
{
    if (m_circularStartAngle == value)
        return;
    m_circularStartAngle = value;
    emit circularStartAngleChanged();
}

// Only remembers the dialog's choice: drawCircular takes its direction as an argument and does not
// look here.
void DrawEntity::setCircularClockwise(bool value)
{
    if (m_circularClockwise == value)
        return;
    m_circularClockwise = value;
    emit circularClockwiseChanged();
}

void DrawEntity::setEllipseCenX(double value)
{
    if (m_ellipseCenX == value)
        return;
    m_ellipseCenX = value;
    emit ellipseCenXChanged();
}

void DrawEntity::setEllipseCenY(double value)
{
    if (m_ellipseCenY == value)
        return;
    m_ellipseCenY = value;
    emit ellipseCenYChanged();
}

// No range test at this point: 0 or a negative width is stored and signalled like any other, and
// is refused only when it reaches drawEllipse.
void DrawEntity::setEllipsexWidth(double value)
{
    if (m_ellipsexWidth == value)
        return;
    m_ellipsexWidth = value;
    emit ellipsexWidthChanged();
}

void DrawEntity::setEllipseyHeight(double value)
{
    if (m_ellipseyHeight == value)
        return;
    m_ellipseyHeight = value;
    emit ellipseyHeightChanged();
}

// Like the arc's flag, this one is read while drawing, by drawEllipse, so it must be set first.
void DrawEntity::setEllipseClockwise(bool value)
{
    if (m_ellipseClockwise == value)
        return;
    m_ellipseClockwise = value;
    emit ellipseClockwiseChanged();
}

void DrawEntity::setRectangleCenX(double value)
{
    if (m_rectangleCenX == value)
        return;
    m_rectangleCenX = value;
    emit rectangleCenXChanged();
}

void DrawEntity::setRectangleCenY(double value)
{
    if (m_rectangleCenY == value)
        return;
    m_rectangleCenY = value;
    emit rectangleCenYChanged();
}

void DrawEntity::setRectangleWidth(double value)
{
    if (m_rectangleWidth == value)
        return;
    m_rectangleWidth = value;
    emit rectangleWidthChanged();
}

void DrawEntity::setRectangleHeight(double value)
{
    if (m_rectangleHeight == value)
        return;
    m_rectangleHeight = value;
    emit rectangleHeightChanged();
}

void DrawEntity::setRectangleAngleRadius(double value)
{
    if (m_rectangleAngleRadius == value)
        return;
    m_rectangleAngleRadius = value;
    emit rectangleAngleRadiusChanged();
}

void DrawEntity::setRectangleRotAngle(double value)
{
    if (m_rectangleRotAngle == value)
        return;
    m_rectangleRotAngle = value;
    emit rectangleRotAngleChanged();
}

void DrawEntity::setRectangleClockwise(bool value)
{
    if (m_rectangleClockwise == value)
        return;
    m_rectangleClockwise = value;
    emit rectangleClockwiseChanged();
}

void DrawEntity::setRegularPolygonCenX(double value)
{
    if (m_regularPolygonCenX == value)
        return;
    m_regularPolygonCenX = value;
    emit regularPolygonCenXChanged();
}

void DrawEntity::setRegularPolygonCenY(double value)
{
    if (m_regularPolygonCenY == value)
        return;
    m_regularPolygonCenY = value;
    emit regularPolygonCenYChanged();
}

// Any whole number is kept, even one below 3; the minimum is enforced in drawRegularDolygon.
void DrawEntity::setRegularPolygonSides(int value)
{
    if (m_regularPolygonSides == value)
        return;
    m_regularPolygonSides = value;
    emit regularPolygonSidesChanged();
}

void DrawEntity::setRegularPolygonRadius(double value)
{
    if (m_regularPolygonRadius == value)
        return;
    m_regularPolygonRadius = value;
    emit regularPolygonRadiusChanged();
}

void DrawEntity::setRegularPolygonStartAngle(double value)
{
    if (m_regularPolygonStartAngle == value)
        return;
    m_regularPolygonStartAngle = value;
    emit regularPolygonStartAngleChanged();
}

void DrawEntity::setRegularPolygonProducceType(bool value)
{
    if (m_regularPolygonProducceType == value)
        return;
    m_regularPolygonProducceType = value;
    emit regularPolygonProducceTypeChanged();
}

void DrawEntity::setRegularPolygonClockwise(bool value)
{
    if (m_regularPolygonClockwise == value)
        return;
    m_regularPolygonClockwise = value;
    emit regularPolygonClockwiseChanged();
}

// Returns nothing, which lets the slots report and leave in a single return statement.
void DrawEntity::refuse(const QString &boxText, const QString &lineText)
{
    KNotice::warning(boxText, kRefusalBoxMs);
    emit KDrawingView::instance()->notifyDrawInfo(lineText);
}

// The entity must not be null. The list of replaced entities is empty, so the command only adds.
void DrawEntity::add(const KEntityHandle &entity, const QString &doneText)
{
    KActionDispatch::instance()->push(new KModifyEntityCommand({}, {entity}, QString()));
    // Sent after the push, so the success text does not appear before the entity has been handed
    // over.
    emit KDrawingView::instance()->notifyDrawInfo(doneText);
}

void DrawEntity::drawLine(double startX, double startY, double endX, double endY, int layerIndex)
{
    // The ends are compared exactly, and one differing coordinate is enough: (0, 0) to (5, 0)
    // passes, (0, 0) to (0, 0) does not.
    const bool accepted = allFinite({startX, startY, endX, endY}) && (startX != endX || startY != endY);
    // Without acceptance the factory is not called and the handle stays null, which the next test
    // treats just like a factory that returned nothing.
    const KEntityHandle entity =
        accepted ? KShapeFactory::current()->createLine(startX, startY, endX, endY, layerIndex) : KEntityHandle();
    if (!entity)
        return refuse(tr("坐标输入有误！"), tr("坐标输入有误！"));
    add(entity, tr("生成直线完成"));
}

void DrawEntity::drawArc(double cx, double cy, double startAngle, double radian, double radius, int layerIndex)
{
    // Only a radian of exactly 0 is turned down, so negative values pass. It is not compared with
    // startAngle either: 90 for both goes on to the factory.
    const bool accepted = allFinite({cx, cy, startAngle, radian, radius}) && radius > 0 && radian != 0;
    const KEntityHandle entity = accepted
        ? KShapeFactory::current()->createArc(cx, cy, startAngle, radian, radius, layerIndex)
        : KEntityHandle();
    if (!entity)
        return refuse(tr("半径或弧长输入有误，需大于0!"), tr("半径或弧长输入有误，需大于0"));
    // createArc is given no direction, so the arc is turned afterwards to match the property.
    add(directed(entity, m_arcClockwise), tr("生成圆弧完成"));
}

void DrawEntity::drawCircular(double cx, double cy, double radius, double angle, bool clockwise, int layerIndex)
{
    // Only the radius has a range; the angle may be any finite number, negative or above 360
    // included.
    const bool accepted = allFinite({cx, cy, radius, angle}) && radius > 0;
    const KEntityHandle entity = accepted
        ? KShapeFactory::current()->createCircle(cx, cy, radius, angle, clockwise, layerIndex)
        : KEntityHandle();
    if (!entity)
        return refuse(tr("半径输入有误，需大于0!"), tr("半径输入有误，需大于0"));
    add(entity, tr("生成圆完成"));
}

void DrawEntity::drawEllipse(double cx, double cy, double xWidth, double yHeight, int layerIndex)
{
    // Both lengths must be above 0, but neither has to be the longer one: 1 by 2 passes as well as
    // 2 by 1.
    const bool accepted = allFinite({cx, cy, xWidth, yHeight}) && xWidth > 0 && yHeight > 0;
    const KEntityHandle entity =
        accepted ? KShapeFactory::current()->createEllipse(cx, cy, xWidth, yHeight, layerIndex) : KEntityHandle();
    if (!entity)
        return refuse(tr("主轴或副轴长度输入有误，均需大于0！"), tr("主轴或副轴长度输入有误，均需大于0"));
    // createEllipse takes no direction either, so the property is applied to the finished entity.
    add(directed(entity, m_ellipseClockwise), tr("生成椭圆完成"));
}

void DrawEntity::drawRectangle(double cx, double cy, double width, double height, double angleRaduis, double rotAngle,
                               bool direction, int layerIndex, int startCornerIndex)
{
    // The corner radius need only be finite here, so 0, a negative value or one larger than half a
    // side goes on to the factory, as does any startCornerIndex.
    const bool accepted = allFinite({cx, cy, width, height, angleRaduis, rotAngle}) && width > 0 && height > 0;
    const KEntityHandle entity = accepted ? KShapeFactory::current()->createRectangle(
                                                cx, cy, width, height, angleRaduis, rotAngle, direction, layerIndex,
                                                startCornerIndex)
                                          : KEntityHandle();
    if (!entity)
        return refuse(tr("宽度或高度输入有误，均需大于0！"), tr("宽度或高度输入有误，均需大于0"));
    add(entity, tr("生成矩形完成"));
}

void DrawEntity::drawRegularDolygon(int num, QPointF cenCir, double radius, double angle, bool produceType,
                                    bool direction, int layerIndex)
{
    // Three sides is the least accepted. The count is an int and so always finite, which is why it
    // is left out of the finite test.
    const bool accepted = allFinite({cenCir.x(), cenCir.y(), radius, angle}) && num > 2 && radius > 0;
    const KEntityHandle entity = accepted ? KShapeFactory::current()->createRegularPolygon(
                                                num, cenCir, radius, angle, produceType, direction, layerIndex)
                                          : KEntityHandle();
    if (!entity)
        return refuse(tr("输入有误，请重新输入正确边数或者半径！"), tr("输入有误，请重新输入正确边数或者半径"));
    add(entity, tr("生成正多边形完成"));
}
