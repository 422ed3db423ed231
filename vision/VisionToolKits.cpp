/*
 * Lets an operator try a locator model and a line finder on one still picture. The constructor
 * takes a grey copy of the picture, sets up the kit objects and lays out scene and buttons. From
 * then on m_interactionMode decides what a left click does: draw the region (3), set the origin
 * (4) or add a reference point (5). Releasing the region drag builds the model; executeOnce runs
 * the locator first and the line finder only when an instance was found. The picture item lies
 * unscaled at the scene's origin, so scene coordinates are picture pixels and go to the kit
 * without scaling.
 */
#include "vision/VisionToolKits.h"

#include "common/KInteraction.h"
#include "vision/BuildModel.h"
#include "vision/FreeRectangle.h"
#include "vision/KVisionView.h"
#include "vision/LineFinderSetup.h"
#include "vision/Marker.h"
#include "vision/ModelName.h"

#include <QComboBox>
#include <QDebug>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

namespace {

// The width is in scene units, so the line grows and shrinks with the zoom.
QPen linePen(const QColor &colour, int width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// Generates a property setter that returns early on an unchanged value, so a slot that writes the
// same value back cannot start a loop of signals.
#define VTK_SETTER(Type, name, member, signal) \
    void VisionToolKits::name(Type value)      \
    {                                          \
        if (member == value)                   \
            return;                            \
        member = value;                        \
        emit signal();                         \
    }

VTK_SETTER(int, setBh, m_bh, bhChanged)
VTK_SETTER(int, setBw, m_bw, bwChanged)
VTK_SETTER(int, setTop, m_top, topChanged)
VTK_SETTER(int, setBase, m_base, baseChanged)
VTK_SETTER(int, setRnum, m_rnum, rnumChanged)
VTK_SETTER(bool, setIsDrag, m_isDrag, isDragChanged)
VTK_SETTER(bool, setIsFree, m_isFree, isFreeChanged)
VTK_SETTER(bool, setHasRecP, m_hasRecP, hasRecPChanged)
VTK_SETTER(bool, setIsPress, m_isPress, isPressChanged)
VTK_SETTER(bool, setBuildSuc, m_buildSuc, buildSucChanged)
VTK_SETTER(int, setConThresIndex, m_conThresIndex, conThresIndexChanged)

#undef VTK_SETTER

VisionToolKits::VisionToolKits(const QImage &image)
{
    // The window's own pixels: the kit reads them in place.
    m_picture = image.format() == QImage::Format_Grayscale8 || image.isNull()
                    ? image.copy()
                    : image.convertToFormat(QImage::Format_Grayscale8);
    // The members already start with these values, so the four setters return early and emit
    // nothing.
    setTop(0);
    setBh(25);
    setBw(80);
    setBase(80);
    setupKit();

    m_scene = new QGraphicsScene(this);
    m_lineTool = new FreeRectangle;
    m_resultText = new QGraphicsTextItem;
    m_originMarker = new Marker(50, 2, Qt::red);
    m_cursorMarker = new Marker(200, 1, Qt::cyan);
    m_pictureItem = new QGraphicsPixmapItem(QPixmap::fromImage(m_picture));
    m_foundLine = new QGraphicsLineItem;
    m_foundLine->setPen(linePen(QColor(0, 191, 255), 3));

    // A button's index here is its index in made, and the connections below pick the buttons by
    // that number; a change of order must be made in both places.
    const struct
    {
        const char *name;
        QString text;
    } buttons[] = {
        {"button_reset", tr("重置")},
        {"button_execute", tr("执行")},
        {"button_origin", tr("识别点")},
        {"button_reference", tr("参照点")},
        {"button_export", tr("导出")},
    };
    QPushButton *made[5];
    for (int i = 0; i < 5; ++i) {
        made[i] = new QPushButton(buttons[i].text, this);
        made[i]->setObjectName(QString::fromLatin1(buttons[i].name));
        // With a base of 80 and a width of 80 the buttons start at x 0, 80, 160, 240 and 320
        // without gaps, and the contrast box follows at 400.
        made[i]->setGeometry(i == 0 ? m_top : i * m_base, m_top, m_bw, m_bh);
    }
    m_contrastBox = new QComboBox(this);
    m_contrastBox->setObjectName(QStringLiteral("combo_contrast"));
    m_contrastBox->addItems({tr("低"), tr("正常"), tr("高")});
    m_contrastBox->setCurrentIndex(0);
    m_contrastBox->setGeometry(5 * m_base, m_top, m_bw, m_bh);

    m_resultText->setScale(1.5);
    m_resultText->setTextWidth(400);
    m_resultText->setPos(m_picture.width() * 0.5, 20);
    m_resultText->setDefaultTextColor(QColor(102, 205, 170));
    // Below the default level 0 of the other items, so the picture stays behind the markers and
    // lines although it is added after most of them.
    m_pictureItem->setZValue(-1);

    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAlignment(Qt::AlignCenter);
    setWindowTitle(tr("视觉工具集"));
    // The rubber band is only what the operator sees while drawing; the region itself is kept in
    // m_modelRegion by the mouse handlers.
    setDragMode(QGraphicsView::RubberBandDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setBackgroundBrush(QBrush(Qt::darkCyan, Qt::Dense2Pattern));
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_scene->addItem(m_originMarker);
    m_scene->addItem(m_cursorMarker);
    m_scene->addItem(m_resultText);
    m_scene->addItem(m_lineTool);
    m_scene->addItem(m_pictureItem);
    m_scene->addItem(m_foundLine);
    setScene(m_scene);

    connect(made[0], &QPushButton::clicked, this, &VisionToolKits::resetView);
    connect(made[1], &QPushButton::clicked, this, &VisionToolKits::executeOnce);
    connect(made[2], &QPushButton::clicked, this, &VisionToolKits::placeOrigin);
    // The mode stays at 5 after a click, so each further left click adds another reference point
    // until another mode is chosen.
    connect(made[3], &QPushButton::clicked, this, [this] { m_interactionMode = 5; });
    connect(made[4], &QPushButton::clicked, this, &VisionToolKits::exportDatabase);
    // qOverload picks the int form of the signal, which has a second, text form in Qt 5. A new
    // choice is only stored; it takes effect at the next buildModel.
    connect(m_contrastBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VisionToolKits::setConThresIndex);
    m_rnum = 0;
    setConThresIndex(0);
    setIsFree(false);
    setIsDrag(false);
    setHasRecP(false);
    setBuildSuc(false);
    m_originMarker->hide();
    m_cursorMarker->hide();
    m_lineTool->rotatable = true;
    m_interactionMode = 3;

    // 0.8 x the picture, kept within the screen and 1366 x 698.
    const QScreen *screen = QGuiApplication::primaryScreen();
    setFixedSize(BuildModel::windowSize(m_picture.size(), screen ? screen->availableGeometry().size() : QSize()));
}

// Nothing is deleted by hand: the scene, the buttons and the contrast box are children of this
// view, and the scene owns the items added to it.
VisionToolKits::~VisionToolKits() = default;

void VisionToolKits::setupKit()
{
    // The locator finds its picture by the names of the view and the image, and the line finder is
    // given the same view name, so these strings must agree with the ones passed further down.
    HSView *view = m_database.AddView(QStringLiteral("Acquisition"));
    m_greyImage = view->AddImage(QStringLiteral("GrayImage"));
    HSLocator &l = m_locator;
    l.SetDatabase(m_database.GetHandle(), 0);
    l.SetInputGreyScaleImage(QStringLiteral("GrayImage"));
    l.SetInputGreyScaleImageView(QStringLiteral("Acquisition"));
    l.SetOutputModelView(QStringLiteral("Model"));
    l.SetOutputModelEnabled(true);
    l.SetOutputInstanceScene(QStringLiteral("Instance Scene"));
    l.SetOutputInstanceSceneView(QStringLiteral("Locator"));
    l.SetOutputInstanceSceneEnabled(true);
    l.SetUnitsLength(2);
    l.SetUnitsOrientation(1);
    l.SetToolUseEntireImage(true);
    l.SetCoordinateSystem(1);
    l.SetNominalScaleFactorEnabled(true);
    l.SetNominalScaleFactor(1);
    // With the nominal rotation off, the limits below apply, and -180 to 180 covers the full turn;
    // the scale, in contrast, is fixed at its nominal 1.
    l.SetNominalRotationEnabled(false);
    l.SetMinimumRotation(-180);
    l.SetMaximumRotation(180);
    l.SetMaximumInstanceCountEnabled(true);
    // One instance is enough, as executeOnce only asks whether there is at least one.
    l.SetMaximumInstanceCount(1);
    l.SetUseDefaultConformityTolerance(true);
    l.SetConformityToleranceRangeEnabled(true);
    l.SetMinimumRequiredFeatures(100);
    l.SetMinimumModelPercentage(80);

    setUpLineFinder(m_lineFinder, m_database.GetHandle(), QStringLiteral("Acquisition"), 50, 0);
}

// Switches the left button to setting the origin. The cursor marker follows the mouse until a
// right click hides it, and dragging is turned off so that a press does not move the picture. Each
// left click in this mode replaces the origin set before.
void VisionToolKits::placeOrigin()
{
    setIsFree(true);
    setIsDrag(true);
    m_cursorMarker->show();
    setDragMode(QGraphicsView::NoDrag);
    m_interactionMode = 4;
}

// Changes none of this window's members itself; the work is left to the vision view.
void VisionToolKits::resetView()
{
    KVisionView::instance()->openVTK();
}

// Inverts the view's own transform instead of calling mapToScene, which takes whole pixels, so the
// fraction of the position is kept. At a scale of 2 without scrolling, viewport x 101.5 becomes
// picture x 50.75.
QPointF VisionToolKits::sceneAt(const QPointF &viewportPoint) const
{
    return viewportTransform().inverted().map(viewportPoint);
}

// Replaces the current zoom by one at which the picture covers the whole viewport; the side that
// does not match runs over the edge. A 1000 x 1000 picture in an 800 x 400 viewport is scaled by
// about 0.8 and shows about half its height.
void VisionToolKits::fitPicture()
{
    fitInView(m_pictureItem, Qt::KeepAspectRatioByExpanding);
}

void VisionToolKits::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first so that its rubber band or hand drag starts as usual; the mode's
    // own work is added after it.
    QGraphicsView::mousePressEvent(event);
    if (m_picture.isNull())
        return;
    event->accept();
    const QPointF p = sceneAt(event->localPos());
    if (event->button() == Qt::LeftButton) {
        if (m_interactionMode == 3) {
            setIsPress(true);
            // An empty rectangle at the pressed point, whose opposite corner then follows the
            // mouse.
            m_modelRegion = QRectF(p, p);
        } else if (m_interactionMode == 4) {
            setHasRecP(true);
            m_originPoint = p;
            m_originMarker->setPos(p);
            // Model 0 is touched only after a successful build. Without one the click still moves
            // the marker and is remembered in m_originPoint.
            if (m_buildSuc) {
                HSModel *model = m_locator.GetModel(0);
                model->SetOriginPositionX(float(p.x()));
                model->SetOriginPositionY(float(p.y()));
            }
        } else if (m_interactionMode == 5) {
            ++m_rnum; // counted without notification
            // The item that shows the found line also shows the line from the origin to the
            // reference point, so each use replaces the other's line.
            m_foundLine->setLine(QLineF(m_originPoint, p));
            m_resultText->setPos(p);
            m_resultText->setPlainText(QStringLiteral("P") + QString::number(m_rnum));
            // A reference point is stored relative to the origin: with the origin at (100, 50), a
            // click at (130, 90) adds (30, 40).
            if (m_buildSuc)
                m_locator.GetModel(0)->AddReferencePoint(float(p.x() - m_originPoint.x()),
                                                         float(p.y() - m_originPoint.y()));
        }
    } else if (event->button() == Qt::RightButton) {
        // A right click ends placing and zooming: the picture is fitted again and mode 2 gives the
        // left button no task of its own.
        setIsFree(false);
        setIsDrag(false);
        m_cursorMarker->hide();
        setDragMode(QGraphicsView::NoDrag);
        fitPicture();
        m_interactionMode = 2;
    }
    viewport()->update();
}

void VisionToolKits::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    if (m_picture.isNull())
        return;
    event->accept();
    const QPointF p = sceneAt(event->localPos());
    if (m_isPress && m_interactionMode == 3)
        m_modelRegion.setBottomRight(p);
    else if (m_interactionMode == 4)
        m_cursorMarker->setPos(p);
    viewport()->update();
}

void VisionToolKits::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (m_picture.isNull())
        return;
    event->accept();
    // Only the constructor sets mode 3, so one region can be drawn in the life of the window.
    if (event->button() == Qt::LeftButton && m_interactionMode == 3) {
        setIsPress(false);
        m_modelRegion.setBottomRight(sceneAt(event->localPos()));
        // The region must be complete before this call, which reads it and shows a message box
        // before returning.
        buildModel();
        setIsDrag(true);
        setIsFree(false);
        setDragMode(QGraphicsView::ScrollHandDrag);
        // Set after buildModel, so a drag ends in mode 0 even when the build has just set mode 1.
        m_interactionMode = 0;
    }
    viewport()->update();
}

void VisionToolKits::wheelEvent(QWheelEvent *event)
{
    QGraphicsView::wheelEvent(event);
    if (m_picture.isNull())
        return;
    event->accept();
    // The two factors are reciprocal, so one step in and one step out give the old scale again:
    // 1.5 x 2/3 = 1.
    const double factor = event->angleDelta().y() > 0 ? 1.5 : 2.0 / 3.0;
    scale(factor, factor);
    // After zooming, the picture can be pulled about by hand, as the scroll bars are hidden.
    setDragMode(QGraphicsView::ScrollHandDrag);
    viewport()->update();
}

void VisionToolKits::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    if (event->key() == Qt::Key_E && (event->modifiers() & Qt::ShiftModifier))
        qInfo().noquote() << "Shift + E";
}

void VisionToolKits::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A new size of the view drops the operator's zoom and fits the picture again.
    fitPicture();
}

// Hands the picture to the kit, makes the drawn region model 0 and judges the build by the edge
// paths in its outline. Success and failure both set m_buildSuc, on which the origin clicks, the
// reference clicks and the export depend.
void VisionToolKits::buildModel()
{
    if (m_picture.isNull())
        return;
    if (m_greyImage->GetWidth() != m_picture.width() || m_greyImage->GetHeight() != m_picture.height())
        m_greyImage->SetSize(m_picture.width(), m_picture.height());
    // The kit gets a pointer, not a copy, so m_picture must keep its buffer while the kit uses it.
    // constBits does not detach a shared image, which bits could do by moving the pixels. The line
    // length is passed because QImage pads lines to 4 bytes: a width of 101 has lines of 104
    // bytes.
    m_greyImage->SetRawImagePointer(m_picture.constBits(), m_picture.bytesPerLine());
    m_locator.AddModel(QStringLiteral("model"));
    HSModel *model = m_locator.GetModel(0);
    // The edges are cut to whole pixels while the centre below keeps its fraction: a region from
    // (10.7, 20.2) to (110.9, 80.6) gives left 10, top 20, right 110, bottom 80 and the centre
    // (60.8, 50.4).
    model->SetBoundingAreaTop(int(m_modelRegion.top()));
    model->SetBoundingAreaLeft(int(m_modelRegion.left()));
    model->SetBoundingAreaRight(int(m_modelRegion.right()));
    model->SetBoundingAreaBottom(int(m_modelRegion.bottom()));
    const QPointF centre = m_modelRegion.center();
    // The centre is the origin to begin with; a later click in mode 4 replaces it.
    model->SetOriginPositionX(float(centre.x()));
    model->SetOriginPositionY(float(centre.y()));
    model->SetOriginRotation(0);
    model->SetAutomaticLevels(true);
    model->SetFeatureSelection(4);
    // An index outside the three entries, such as -1 for a box without a choice, leaves the
    // model's mode as it is.
    if (m_conThresIndex >= 0 && m_conThresIndex <= 2)
        model->SetContrastThresholdMode(m_conThresIndex);
    model->Build();
    if (model->GetSceneOutline()->GetEdgePathCount() <= 0) {
        setBuildSuc(false);
        KInteraction::warning(QString(), QStringLiteral("No Contours!"), QMessageBox::Ok);
        return;
    }
    setBuildSuc(true);
    // The marker's position matters beyond display: executeOnce measures the line tool's place
    // from it.
    m_originMarker->setPos(centre);
    m_originMarker->show();
    m_interactionMode = 1;
    KInteraction::information(QString(), QStringLiteral("Build Finished!"), QMessageBox::Ok);
}

void VisionToolKits::showResult(const QString &text)
{
    m_resultText->setPlainText(text);
    // Below the button row, in the view's own pixels.
    const QRectF shown = mapToScene(viewport()->rect().adjusted(0, m_bh, 0, 0)).boundingRect();
    // Only the text's top left corner is tested. With a button row of 25 pixels the text moves to
    // viewport point (10, 30), just below the row.
    if (!shown.contains(m_resultText->sceneBoundingRect().topLeft()))
        m_resultText->setPos(mapToScene(QPoint(10, m_bh + 5)));
}

void VisionToolKits::executeOnce()
{
    if (m_picture.isNull()) {
        KInteraction::warning(QString(), tr("没有图像，不能执行!"), QMessageBox::Ok);
        return;
    }
    // The locator must find the model before the line finder is tried. When it fails, the line and
    // text of an earlier run stay on show.
    m_locator.Execute();
    if (m_locator.GetInstanceCount() < 1) {
        KInteraction::warning(QString(), tr("定位失败!"), QMessageBox::Ok);
        return;
    }
    const QPointF c = m_lineTool->mapToScene(m_lineTool->boundingRect().center());
    HSLineFinder &f = m_lineFinder;
    f.SetToolWidth(m_lineTool->rect.width());
    f.SetToolHeight(m_lineTool->rect.height());
    // The tool's place is given relative to the origin marker, with y turned upwards because scene
    // y grows downwards: a marker at (200, 150) and a tool centre at (260, 110) give (60, 40).
    f.SetToolPositionX(c.x() - m_originMarker->x());
    f.SetToolPositionY(m_originMarker->y() - c.y());
    f.SetToolGuidelineOffset(0);
    // The kit turns counter-clockwise as shown, a graphics item clockwise.
    f.SetToolRotation(-m_lineTool->angle);
    m_foundLine->setTransformOriginPoint(c);
    f.Execute();
    // g keeps six significant digits and fixed two decimals: 123.45678 reads 123.457 with the
    // first and 123.46 with the second.
    const auto g = [](double v) { return QString::number(v, 'g', 6); };
    const auto fixed = [](double v) { return QString::number(v, 'f', 2); };
    if (f.GetFound()) {
        // Hiding keeps the marker's position, so the next run can still measure from it.
        m_originMarker->hide();
        // This pen stays on the item, so reference lines drawn later are red and 5 wide as well.
        m_foundLine->setPen(linePen(Qt::red, 5));
        const HSPoint start = f.GetOutputLineStart();
        const HSPoint end = f.GetOutputLineEnd();
        // World coordinates are picture pixels: the line lies where it was found.
        m_foundLine->setLine(start.GetWorldX(), start.GetWorldY(), end.GetWorldX(), end.GetWorldY());
        m_foundLine->show();
        showResult(QStringLiteral("[") + fixed(f.GetToolPositionX()) + QStringLiteral(",")
                                   + fixed(f.GetToolPositionY()) + QStringLiteral("],P1:[") + g(start.GetWorldX())
                                   + QStringLiteral(",") + g(start.GetWorldY()) + QStringLiteral("],P2:[")
                                   + g(end.GetWorldX()) + QStringLiteral(",") + g(end.GetWorldY())
                                   + QStringLiteral("],LineAngle:") + g(f.GetOutputLineAngle())
                                   + QStringLiteral(",AvgContrast:") + g(f.GetAverageContrast())
                                   + QStringLiteral(",MatchQuality:") + fixed(f.GetMatchQuality())
                                   + QStringLiteral(",FitQuality:") + g(f.GetFitQuality()));
    } else {
        // Hidden so that the line of an earlier run is not taken for a result of this one.
        m_foundLine->hide();
        showResult(QStringLiteral("[") + QString::number(f.GetMessageCount()) + QStringLiteral("]")
                                   + f.GetMessageDescription(0) + QStringLiteral(",ToolPos:")
                                   + fixed(f.GetToolPositionX()) + QStringLiteral(",") + g(f.GetToolPositionY()));
    }
}

// Saves the model database under a name the operator enters, and does nothing without a picture or
// a successful build.
void VisionToolKits::exportDatabase()
{
    if (m_picture.isNull() || !m_buildSuc)
        return;
    const QString answer = KInteraction::textInput(QString(), QStringLiteral("DataBase:"), QStringLiteral("finder.hdb"));
    // A plain file name of the vision folder, never a path.
    if (answer.isEmpty() || !isValidModelName(answer))
        return;
    // The folder is relative to the process's working directory: finder.hdb becomes
    // ../vision/finder.hdb. The UTF-8 bytes are a temporary that lives until the call has
    // returned.
    if (m_locator.SaveModelDatabase((QStringLiteral("../vision/") + answer).toUtf8().constData(), true))
        qInfo().noquote() << tr("导出成功!");
}
