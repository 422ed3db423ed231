/*
 * Turns a framed area of a camera picture, or a model read from a file, into a contour model that
 * the user can prune, give an origin and save. startBuild and openModelFile fill m_contours,
 * m_contourPaths and m_outlines, where one index means the same contour, while the list widget
 * shows them in reverse order. Deleting a row goes through removeContour, which keeps these lists
 * in step with the kit's edge paths. m_mode decides what a click or a key does, and setMode(0)
 * empties the lists before a new build or load. saveModel comes last: it stores the contour, then
 * the model file, then the database rows, and closes the window.
 */
#include "vision/BuildModel.h"

#include "common/KInteraction.h"
#include "vision/FreeRectangle.h"
#include "vision/KAdapterHSFinder.h"
#include "vision/KContourView.h"
#include "vision/KVisionView.h"
#include "vision/LineFinderSetup.h"
#include "vision/Marker.h"
#include "vision/OutlineContrast.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>

namespace {

QPen outlinePen(Qt::GlobalColor colour, int width)
{
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A model opened from a file is looked at no further than this many edge paths.
constexpr int kFilePathLimit = 10;
// The smallest screen the program runs on: 1366 x 768 less a 40 px taskbar,
// and a 30 px title bar over the window.
constexpr int kTitleBar = 30;
// Comes to 1366 x 698, the upper bound windowSize starts from.
constexpr QSize kLargestWindow(1366, 768 - 40 - kTitleBar);
// A named connection, so that openModelDatabase can find it again from a later window and the
// default connection stays untouched.
const QString kModelConnection = QStringLiteral("Source");

} // namespace

// This setter and the ones below store the value before they emit, so a slot that reads the
// property sees the new one. Setting an equal value emits nothing, which also ends a loop between
// two bound properties.
void BuildModel::setBh(int value)
{
    if (m_bh == value)
        return;
    m_bh = value;
    emit bhChanged();
}

void BuildModel::setBw(int value)
{
    if (m_bw == value)
        return;
    m_bw = value;
    emit bwChanged();
}

void BuildModel::setTop(int value)
{
    if (m_top == value)
        return;
    m_top = value;
    emit topChanged();
}

void BuildModel::setBase(int value)
{
    if (m_base == value)
        return;
    m_base = value;
    emit baseChanged();
}

// Counts the reference points clicked in mode 5; the number is shown as P1, P2 and so on, and mode
// 2 starts it again at 0.
void BuildModel::setRnum(int value)
{
    if (m_rnum == value)
        return;
    m_rnum = value;
    emit rnumChanged();
}

void BuildModel::setRefIndex(int value)
{
    if (m_refIndex == value)
        return;
    m_refIndex = value;
    emit refIndexChanged();
}

// Chooses in startBuild between a fresh model on the camera picture and a rebuild of the file's
// model, and in saveModel which picture is checked for contrast.
void BuildModel::setFromOutside(bool value)
{
    if (m_fromOutside == value)
        return;
    m_fromOutside = value;
    emit fromOutsideChanged();
}

// While this is false, clicks in modes 4 and 5 leave the model alone, so no origin or reference
// point is written without contours.
void BuildModel::setHasContours(bool value)
{
    if (m_hasContours == value)
        return;
    m_hasContours = value;
    emit hasContoursChanged();
}

// The name also picks the database table through tableName, so later reads and writes follow a
// change made here.
void BuildModel::setModelName(const QString &value)
{
    if (m_modelName == value)
        return;
    m_modelName = value;
    emit modelNameChanged();
}

void BuildModel::setEnableFindLine(bool value)
{
    if (m_enableFindLine == value)
        return;
    m_enableFindLine = value;
    emit enableFindLineChanged();
}

// Upper limit for the contours a build keeps. startBuild takes a negative value as 0, which leaves
// no contour and ends in its warning.
void BuildModel::setRetainContourNum(int value)
{
    if (m_retainContourNum == value)
        return;
    m_retainContourNum = value;
    emit retainContourNumChanged();
}

// A null image is accepted: the window then gets its default size, and startBuild returns at once.
BuildModel::BuildModel(const QImage &image)
{
    // Has to come first: the geometry, the name edit's text and the file box below use the values
    // it sets.
    initSetup();
    // The window's own pixels: the kit reads them in place, so nobody else
    // may change them while it lives.
    m_cameraImage = image.format() == QImage::Format_Grayscale8 || image.isNull()
                        ? image.copy()
                        : image.convertToFormat(QImage::Format_Grayscale8);

    m_scene = new QGraphicsScene(this);
    m_frame = new FreeRectangle;
    m_originMarker = new Marker(100, 2, Qt::magenta);
    m_cursorMarker = new Marker(200, 1, Qt::cyan);
    m_referenceLine = new QGraphicsLineItem;
    m_referenceLine->setPen(QPen(Qt::yellow, 2));
    m_referenceLabel = new QGraphicsSimpleTextItem;
    m_referenceLabel->setPen(QPen(Qt::red, 1));
    m_referenceLabel->setScale(2.5);
    // Starts at 70 % of the picture's width, x = 896 for a 1280 pixel picture; a click in mode 5
    // moves it to the clicked point.
    m_referenceLabel->setPos(0.7 * m_cameraImage.width(), 30);
    m_coordLabel = new QGraphicsSimpleTextItem;
    m_coordLabel->setPen(QPen(Qt::magenta, 2));
    m_coordLabel->setScale(1.2);
    m_imageItem = new QGraphicsPixmapItem(QPixmap::fromImage(m_cameraImage));
    // Keeps the picture beneath items at the default depth 0. The reference label joins the scene
    // before the picture and would otherwise be covered by it.
    m_imageItem->setZValue(-1);

    m_contourList = new QListWidget(this);
    m_contourList->setObjectName(QStringLiteral("list_contours"));
    m_findLineBox = new QCheckBox(this);
    m_findLineBox->setObjectName(QStringLiteral("check_findLine"));
    m_findLineBox->setToolTip(tr("直线查找"));
    m_nameEdit = new QLineEdit(m_modelName, this);
    m_nameEdit->setObjectName(QStringLiteral("edit_modelName"));
    // The order matters: a button's place here is its index in made, which the connections below
    // use, and step is its column in the row.
    const struct
    {
        const char *name;
        QString text;
        int step;
    } buttons[] = {
        {"button_reset", tr("重置"), 0},
        {"button_save", tr("保存"), 1},
        {"button_build", tr("构建"), 2},
        {"button_locate", tr("定位点"), 3},
        {"button_reference", tr("参照点"), 4},
        {"button_contourCaption", tr("轮廓列表"), 5},
    };
    QPushButton *made[6];
    int i = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.text, this);
        button->setObjectName(QString::fromLatin1(b.name));
        // With m_base and m_bw both 80 and m_top 0 the buttons touch without a gap: column 0 at x
        // = 0, column 1 at 80, column 5 at 400.
        button->setGeometry(b.step * m_base + (b.step == 0 ? m_top : 0), m_top, m_bw, m_bh);
        made[i++] = button;
    }
    // Disabled, since it serves as the caption of the list, which follows in column 6 at x = 480.
    made[5]->setEnabled(false);
    m_contourList->setGeometry(6 * m_base, m_top, m_bw, m_bh);
    m_contourList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_contourList->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Under the button row, where the window leaves them.
    m_findLineBox->setGeometry(m_top, m_top + m_bh + 4, m_bh, m_bh);
    // With m_top 0 and m_bh 25 this is x = 29, y = 29 and 160 wide, to the right of the check box.
    m_nameEdit->setGeometry(m_top + m_bh + 4, m_top + m_bh + 4, 2 * m_bw, m_bh);
    m_fileBox = new QComboBox(this);
    m_fileBox->setObjectName(QStringLiteral("combo_modelFiles"));
    m_fileBox->addItems(m_modelFiles);
    // Without this the first file would look chosen although nothing has been loaded.
    m_fileBox->setCurrentIndex(-1);
    // QRect::right() is left + width - 1, so the box starts at 29 + 160 - 1 + 5 = 193.
    m_fileBox->setGeometry(m_nameEdit->geometry().right() + 5, m_top + m_bh + 4, 2 * m_bw, m_bh);

    m_scene->addItem(m_referenceLabel);
    m_scene->addItem(m_imageItem);
    m_scene->addItem(m_coordLabel);
    m_scene->addItem(m_cursorMarker);
    m_scene->addItem(m_originMarker);
    m_scene->addItem(m_frame);
    m_scene->addItem(m_referenceLine);
    setScene(m_scene);

    setAttribute(Qt::WA_MouseTracking);
    // Moves must arrive with no button held, as the cursor cross and the coordinate text follow
    // the bare pointer.
    setMouseTracking(true);
    setDragMode(QGraphicsView::NoDrag);
    fitInView(m_imageItem, Qt::KeepAspectRatio);
    setWindowTitle(QObject::tr("创建模型"));
    setWindowModality(Qt::ApplicationModal);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);

    connect(made[0], &QPushButton::clicked, this, &BuildModel::resetView);
    connect(made[1], &QPushButton::clicked, this, &BuildModel::saveModel);
    connect(made[2], &QPushButton::clicked, this, &BuildModel::startBuild);
    connect(made[3], &QPushButton::clicked, this, &BuildModel::enterLocating);
    connect(made[4], &QPushButton::clicked, this, &BuildModel::askReference);
    // textActivated comes from a choice by the user, not from a change made in code, so filling
    // the box loads no file.
    connect(m_fileBox, qOverload<const QString &>(&QComboBox::textActivated), this, &BuildModel::openModelFile);
    connect(m_contourList, &QListWidget::itemDoubleClicked, this, &BuildModel::deleteOneItem);
    connect(m_contourList, &QListWidget::itemSelectionChanged, this, &BuildModel::detectSelectStat);
    connect(m_contourList, &QListWidget::itemChanged, this, &BuildModel::trackCheckedRow);
    connect(m_findLineBox, &QCheckBox::toggled, this, &BuildModel::startFinder);
    // The overload without arguments, which reads the text from the edit itself.
    connect(m_nameEdit, &QLineEdit::editingFinished, this, qOverload<>(&BuildModel::setModelName));
    // Needs the frame, both markers and the name edit, so it runs after they have been made.
    setMode(2);

    const QScreen *screen = QGuiApplication::primaryScreen();
    setFixedSize(windowSize(m_cameraImage.size(), screen ? screen->availableGeometry().size() : QSize()));
}

// Takes 80 % of the picture and shrinks it in proportion if it passes the bound. A 1280 x 1024
// picture gives 1024 x 819; on a large screen the bound is 1366 x 698, so the window becomes 872 x
// 698.
QSize BuildModel::windowSize(const QSize &picture, const QSize &available)
{
    QSize size = picture.isEmpty() ? QSize(800, 600)
                                   : QSize(int(0.8 * picture.width()), int(0.8 * picture.height()));
    // A window larger than the screen would hide its own buttons, and its
    // title bar takes a strip of the free height too.
    QSize bound = kLargestWindow;
    // Without a usable screen size the fixed bound stands. A free area of 1024 x 728 lowers it to
    // 1024 x 698.
    if (available.isValid() && !available.isEmpty())
        bound = bound.boundedTo(available - QSize(0, kTitleBar));
    if (size.width() > bound.width() || size.height() > bound.height())
        size.scale(bound, Qt::KeepAspectRatio);
    return size;
}

BuildModel::~BuildModel()
{
    // The scene goes with the window and takes its items along; the list and
    // the name edit first, so that no signal of theirs reaches a
    // half-destroyed window.
    disconnect(m_contourList, nullptr, this, nullptr);
    disconnect(m_nameEdit, nullptr, this, nullptr);
    disconnect(m_fileBox, nullptr, this, nullptr);
    // A deleted child leaves its parent's list, so the base class does not delete it a second
    // time. The file box is only disconnected above and goes with the other children.
    delete m_contourList;
    delete m_nameEdit;
    m_contourList = nullptr;
    m_nameEdit = nullptr;
}

// The folder and the list of standard shapes must be set before the last two calls, which open the
// database in that folder and filter its files.
void BuildModel::initSetup()
{
    setTop(0);
    setBh(25);
    setBw(80);
    setBase(80);
    setModelName(QStringLiteral("model1"));
    setRetainContourNum(5);
    setEnableFindLine(false);
    // The names EditView and GrayImage tie the locators and the line finder to this one image;
    // setupFinder and openModelFile repeat them and must match.
    m_editView = m_editDatabase.AddView(QStringLiteral("EditView"));
    m_greyImage = m_editView->AddImage(QStringLiteral("GrayImage"));
    m_editLocator.SetDatabase(m_editDatabase.GetHandle(), 0);
    m_editLocator.SetToolUseEntireImage(false);
    m_editLocator.SetInputGreyScaleImage(QStringLiteral("GrayImage"));
    m_editLocator.SetInputGreyScaleImageView(QStringLiteral("EditView"));
    m_editLocator.SetUnitsOrientation(1);
    // Depends on the working directory of the process: started in /opt/app/bin, it gives
    // /opt/app/vision.
    m_visionDir = QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../vision"));
    // Names without their extension, as loadModelFileList compares them after cutting it off.
    m_standardShapes = QStringList{QStringLiteral("Circle"),
                                   QStringLiteral("Cross"),
                                   QStringLiteral("standardShapeL0"),
                                   QStringLiteral("standardShapeL90"),
                                   QStringLiteral("standardShapeL180"),
                                   QStringLiteral("standardShapeL270")};
    openModelDatabase();
    loadModelFileList();
}

// A failed open is logged and nothing more: the table methods test isOpen() and skip their work,
// so models can still be built without the database.
void BuildModel::openModelDatabase()
{
    // One connection for the process: later windows reuse it.
    if (QSqlDatabase::contains(kModelConnection)) {
        // database() tries to open a connection that is closed, so a later window gets another
        // attempt after a failed first one.
        m_modelDb = QSqlDatabase::database(kModelConnection);
        return;
    }
    m_modelDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kModelConnection);
    m_modelDb.setDatabaseName(m_visionDir + QStringLiteral("/ModelData.db"));
    if (!m_modelDb.open())
        qInfo().noquote() << "Open db failed!";
}

// Runs each time the line finder box is ticked and sets up m_editLocator and the line finder, not
// the locator of a loaded file. SetToolUseEntireImage(true) here replaces the false from
// initSetup.
void BuildModel::setupFinder()
{
    HSLocator &l = m_editLocator;
    l.SetOutputModelView(QStringLiteral("Model"));
    l.SetOutputModelEnabled(true);
    l.SetOutputInstanceScene(QStringLiteral("Instance Scene"));
    l.SetOutputInstanceSceneView(QStringLiteral("Locator"));
    l.SetOutputInstanceSceneEnabled(true);
    l.SetUnitsLength(2);
    l.SetToolUseEntireImage(true);
    l.SetCoordinateSystem(1);
    l.SetNominalScaleFactorEnabled(true);
    l.SetNominalScaleFactor(1.0);
    l.SetNominalRotationEnabled(false);
    l.SetMinimumRotation(-180);
    l.SetMaximumRotation(180);
    l.SetMaximumInstanceCountEnabled(true);
    l.SetMaximumInstanceCount(1);
    l.SetUseDefaultConformityTolerance(true);
    l.SetConformityToleranceRangeEnabled(true);
    l.SetMinimumRequiredFeatures(100);
    l.SetMinimumModelPercentage(80);

    // The line finder looks at the same view as the locator, so one setKitImage call serves both.
    setUpLineFinder(m_lineFinder, m_editDatabase.GetHandle(), QStringLiteral("EditView"), 30, 2);
}

// Passes a pointer, not a copy: the image must outlive the kit's use of it, so callers hand in a
// member and call again once that member has been replaced. A grey picture 1281 pixels wide has
// rows of 1284 bytes, hence the explicit row length.
void BuildModel::setKitImage(const QImage &image)
{
    if (m_greyImage->GetWidth() != image.width() || m_greyImage->GetHeight() != image.height())
        m_greyImage->SetSize(image.width(), image.height());
    // A QImage's rows are 4-byte aligned: the kit gets the real row length.
    m_greyImage->SetRawImagePointer(image.constBits(), image.bytesPerLine());
}

// Mode 0 empties the contour lists, 1 is the fitted view, 2 the starting state, 3 follows a
// successful build, 4 places the origin by click and 5 adds reference points by click. The number
// stays in m_mode for the mouse and key handlers.
void BuildModel::setMode(int mode)
{
    m_mode = mode;
    switch (mode) {
    case 0: {
        // Clearing the list must not call detectSelectStat or trackCheckedRow while the contour
        // lists are half emptied.
        const QSignalBlocker blocker(m_contourList);
        for (QGraphicsPolygonItem *item : qAsConst(m_outlines)) {
            m_scene->removeItem(item);
            delete item;
        }
        m_outlines.clear();
        m_scene->update();
        m_contours.clear();
        m_contourPaths.clear();
        m_contourList->clear();
        // Row numbers and counts belong to the contours just dropped and would point at wrong rows
        // of the next set.
        m_existingCounts.clear();
        m_checkedRows.clear();
        break;
    }
    case 1:
        m_cursorMarker->hide();
        setDragMode(QGraphicsView::NoDrag);
        // Also takes back the zoom of the mouse wheel.
        fitPicture();
        break;
    case 2:
        setRnum(0);
        setFromOutside(false);
        setHasContours(false);
        m_nameEdit->setEnabled(true);
        m_cursorMarker->hide();
        m_originMarker->hide();
        // The frame may turn only while the line finder box is ticked; startFinder switches this.
        m_frame->rotatable = false;
        m_frame->setPos((m_cameraImage.width() - m_frame->rect.width()) / 2,
                        (m_cameraImage.height() - m_frame->rect.height()) / 2);
        break;
    case 3:
        setHasContours(true);
        m_originMarker->show();
        // From here on the name is fixed, as the contours now belong to it.
        m_nameEdit->setEnabled(false);
        break;
    case 4:
        m_cursorMarker->show();
        setDragMode(QGraphicsView::NoDrag);
        break;
    case 5:
        m_cursorMarker->show();
        m_referenceLine->show();
        setDragMode(QGraphicsView::NoDrag);
        break;
    default:
        break;
    }
}

// Fills the viewport in both directions, so a picture of another shape loses a strip on one axis
// instead of leaving a margin.
void BuildModel::fitPicture()
{
    fitInView(m_imageItem, Qt::KeepAspectRatioByExpanding);
}

void BuildModel::setModelName()
{
    setModelName(m_nameEdit->text());
}

// Once ticked, the frame marks the line tool instead of the build area, and startBuild does
// nothing. The contours are therefore built first and the box ticked afterwards; saveModel reads
// the frame then.
void BuildModel::startFinder(bool sf)
{
    setEnableFindLine(sf);
    if (sf)
        setupFinder();
    m_frame->rotatable = sf;
}

void BuildModel::resetView()
{
    KVisionView::instance()->createModel();
}

// The next left click then places the origin, provided there are contours.
void BuildModel::enterLocating()
{
    m_cursorMarker->show();
    setDragMode(QGraphicsView::NoDrag);
    m_mode = 4;
}

// Yes leads to mode 5, where clicks add reference points; No leads to mode 1, where the keys move
// the origin.
void BuildModel::askReference()
{
    if (KInteraction::question(QString(), tr("是否启用辅助定位"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        setMode(5);
    } else {
        setMode(1);
    }
}

// Inverts the scene-to-viewport transform on a floating-point position, so a point in a zoomed
// picture keeps its fraction; mapToScene takes whole viewport pixels.
QPointF BuildModel::sceneAt(const QPointF &viewportPoint) const
{
    return viewportTransform().inverted().map(viewportPoint);
}

// The current locator must hold a model at index 0. The marker is not touched: callers move it
// themselves, and both must get the same point.
void BuildModel::setModelOrigin(const QPointF &point)
{
    HSModel *model = locator()->GetModel(0);
    model->SetOriginPositionX(float(point.x()));
    model->SetOriginPositionY(float(point.y()));
}

// The base class goes first, so that scene items such as the frame receive the press. A left click
// then acts by mode, and a right click leads to mode 1 from any mode.
void BuildModel::mousePressEvent(QMouseEvent *event)
{
    QGraphicsView::mousePressEvent(event);
    const QPointF p = sceneAt(event->localPos());
    if (event->button() == Qt::LeftButton) {
        if (m_mode == 4 && m_hasContours) {
            m_originPoint = p;
            setModelOrigin(p);
            m_originMarker->setPos(p);
        } else if (m_mode == 5 && m_hasContours) {
            // Raised before the label is written, so the first point reads P1.
            setRnum(m_rnum + 1);
            m_referenceLine->setLine(QLineF(m_originPoint, p));
            m_referenceLabel->setPos(p);
            m_referenceLabel->setText(QStringLiteral("P") + QString::number(m_rnum));
            // The offset from the origin in picture direction, y downwards. With the origin at
            // (100, 80), a click at (130, 60) gives dx = 30 and dy = -20.
            const float dx = float(p.x() - m_originPoint.x());
            const float dy = -float(m_originPoint.y() - p.y());
            locator()->GetModel(0)->AddReferencePoint(dx, dy);
        }
    } else if (event->button() == Qt::RightButton) {
        setMode(1);
    }
    event->accept();
}

void BuildModel::mouseMoveEvent(QMouseEvent *event)
{
    QGraphicsView::mouseMoveEvent(event);
    const QPointF p = sceneAt(event->localPos());
    if (m_mode != 2 && m_cursorMarker->isVisible())
        m_cursorMarker->setPos(p);
    // The shift keeps the text clear of the pointer. It is in scene units, so it grows and shrinks
    // with the zoom.
    m_coordLabel->setPos(p.x() + 20, p.y() - 10);
    m_coordLabel->setText(QStringLiteral("(X:%1,Y:%2)").arg(p.x()).arg(p.y()));
    viewport()->update();
    event->accept();
}

void BuildModel::wheelEvent(QWheelEvent *event)
{
    QGraphicsView::wheelEvent(event);
    if (!m_cameraImage.isNull()) {
        // The two factors are reciprocal: one step in and one step out restore the scale.
        const double factor = event->angleDelta().y() > 0 ? 1.5 : 2.0 / 3.0;
        scale(factor, factor);
        // A zoomed picture can be larger than the window, so dragging now pans it; modes 1, 4 and
        // 5 turn dragging off again.
        setDragMode(QGraphicsView::ScrollHandDrag);
    }
    event->accept();
}

// Moves the origin by one picture pixel for each key release, in modes 1 and 3 only. Scene y grows
// downwards, so up is -1.
void BuildModel::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsView::keyReleaseEvent(event);
    if (m_mode != 1 && m_mode != 3)
        return;
    QPointF step;
    switch (event->key()) {
    case Qt::Key_W:
    case Qt::Key_Up:
        step = QPointF(0, -1);
        break;
    case Qt::Key_S:
    case Qt::Key_Down:
        step = QPointF(0, 1);
        break;
    case Qt::Key_A:
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_D:
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Shift:
        event->ignore();
        return;
    default:
        break;
    }
    // A key without a direction leaves step at zero: the marker stays and its position is written
    // to the model again.
    m_originMarker->setPos(m_originMarker->pos() + step);
    setModelOrigin(m_originMarker->pos());
    viewport()->update();
    event->accept();
}

// The fit depends on the viewport's size, so it is repeated here; a zoom set by the wheel is lost.
void BuildModel::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitPicture();
}

// An empty list still gets one row. Up to 6 rows are shown in full; from 7 on the list shows 5 and
// scrolls.
int BuildModel::visibleRows(int n)
{
    if (n <= 0)
        return 1;
    return n >= 7 ? 5 : n;
}

// Reads the size of m_contours, so it must follow a change to that list. With m_bh at 25, three
// contours give 75 pixels.
void BuildModel::fitList()
{
    m_contourList->setFixedHeight(visibleRows(m_contours.size()) * m_bh);
}

// Checks the frame, clears the old contours, builds the model, then sorts and trims its edge paths
// into m_contours. The new or the file's model is used according to m_fromOutside.
void BuildModel::startBuild()
{
    if (m_cameraImage.isNull() || m_enableFindLine)
        return;
    // The picture lies unscaled at the scene's origin, so these scene coordinates are picture
    // pixels.
    const QPointF topLeft = m_frame->mapToScene(m_frame->boundingRect().topLeft());
    const QPointF bottomRight = m_frame->mapToScene(m_frame->boundingRect().bottomRight());
    // The frame may reach past the right or bottom edge but may not start beyond it. On a 1280 x
    // 1024 picture, (1200, 900) to (1400, 1100) passes, while a left edge at 1300 is refused.
    if (topLeft.x() < 0 || topLeft.y() < 0 || bottomRight.x() < 0 || bottomRight.y() < 0
        || topLeft.x() > m_cameraImage.width() || topLeft.y() > m_cameraImage.height()) {
        KInteraction::warning(QString(), QStringLiteral("Invalid Area!"));
        return;
    }
    // A selected row stops the build, which would throw the contours away. If the row is checked a
    // warning appears; if not, it is deselected and the next press can build.
    const QList<QListWidgetItem *> selected = m_contourList->selectedItems();
    if (!selected.isEmpty()) {
        if (selected.first()->checkState() == Qt::Checked)
            KInteraction::warning(QString(), QStringLiteral("Can't Build!"));
        else
            selected.first()->setSelected(false);
        return;
    }
    // The results are appended further down, so the old contours must be gone by now.
    setMode(0);

    // index keeps the kit's number of the edge path through the sorting, as RemoveModelEdgePath
    // needs it later.
    struct Path
    {
        QPolygonF polygon;
        double perimeter;
        int index;
    };
    // The last edgel index belongs to the path, hence the <= in the inner loop.
    const auto readPaths = [](HSScene *outline, int limit) {
        QVector<Path> paths;
        for (int i = 0; i < outline->GetEdgePathCount() && i < limit; ++i) {
            QPolygonF polygon;
            for (int e = outline->GetEdgePathFirstEdgelIndex(i); e <= outline->GetEdgePathLastEdgelIndex(i); ++e)
                polygon << QPointF(outline->GetEdgelWorldX(e), outline->GetEdgelWorldY(e));
            paths.push_back({polygon, outline->GetEdgePathPerimeter(i), i});
        }
        return paths;
    };
    // Stores the area apart from the frame: the user may move the frame afterwards, and saveModel
    // still has to check the area that was built.
    const auto takeArea = [this] {
        m_areaTopLeft = m_frame->mapToScene(m_frame->boundingRect().topLeft());
        m_areaBottomRight = m_frame->mapToScene(m_frame->boundingRect().bottomRight());
        m_areaCentre = m_frame->mapToScene(m_frame->boundingRect().center());
    };

    QVector<Path> paths;
    bool built = false;
    if (!m_fromOutside) {
        setKitImage(m_cameraImage);
        m_editLocator.AddModel(QStringLiteral("model"));
        takeArea();
        HSModel *model = m_editLocator.GetModel(0);
        model->SetOriginRotation(0);
        model->SetAutomaticLevels(true);
        // Needs the values from takeArea and must come before Build, which works on this area.
        applyArea(model);
        model->SetFeatureSelection(4);
        model->SetContrastThresholdMode(1);
        model->Build();
        HSScene *outline = model->GetSceneOutline();
        const int count = outline->GetEdgePathCount();
        if (count >= 1) {
            built = true;
            // Paths are dropped from the highest index down, so the lower indices stay valid. With
            // 12 paths and a limit of 5, indices 11 to 5 go and 0 to 4 remain.
            const int kept = std::max(0, std::min(count, m_retainContourNum));
            for (int index = count - 1; index >= kept; --index)
                model->RemoveModelEdgePath(0, index);
            paths = readPaths(outline, outline->GetEdgePathCount());
        }
    } else {
        // The file's model is rebuilt on its own picture, not on the camera's. Its edge paths are
        // not removed here; the limits apply to the contours taken from it.
        setKitImage(m_modelImage);
        takeArea();
        HSModel *model = m_fileLocator.GetModel(0);
        applyArea(model);
        model->SetOriginRotation(0);
        model->SetAutomaticLevels(true);
        model->SetFeatureSelection(4);
        model->SetContrastThresholdMode(1);
        model->Build();
        HSScene *outline = model->GetSceneOutline();
        if (outline->GetEdgePathCount() >= 1) {
            built = true;
            paths = readPaths(outline, kFilePathLimit);
        }
    }
    std::stable_sort(paths.begin(), paths.end(),
                     [](const Path &a, const Path &b) { return a.perimeter > b.perimeter; });
    // Longest first at this point, so the shortest fall away: of ten paths read from a file's
    // model, a limit of 5 keeps the five with the greatest perimeter.
    if (paths.size() > std::max(0, m_retainContourNum))
        paths.resize(std::max(0, m_retainContourNum));
    // Fewest points first: the last contour is the richest.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const Path &a, const Path &b) { return a.polygon.size() < b.polygon.size(); });
    // Both lists grow together, so m_contourPaths.at(i) stays the edge path of m_contours.at(i).
    for (const Path &path : qAsConst(paths)) {
        m_contours.push_back(path.polygon);
        m_contourPaths.push_back(path.index);
    }

    // Also reached when the kit found paths but the limit was 0. The old contours are already gone
    // and the mode stays 0.
    if (!built || m_contours.isEmpty()) {
        // Edge paths that left no contour are no contours either.
        setHasContours(false);
        KInteraction::warning(QString(), tr("没有轮廓!"));
    } else {
        setMode(3);
        fillContourList();
        fitList();
        // The last contour has the most points; its centre replaces the centre of the area as
        // origin.
        placeOriginAt(m_contours.size() - 1);
    }
    viewport()->update();
}

// Takes the corners stored by takeArea. The bounds are cut to whole pixels, 100.7 becoming 100,
// while the provisional origin at the centre keeps its fraction.
void BuildModel::applyArea(HSModel *model) const
{
    model->SetBoundingAreaTop(int(m_areaTopLeft.y()));
    model->SetBoundingAreaLeft(int(m_areaTopLeft.x()));
    model->SetBoundingAreaRight(int(m_areaBottomRight.x()));
    model->SetBoundingAreaBottom(int(m_areaBottomRight.y()));
    model->SetOriginPositionX(float(m_areaCentre.x()));
    model->SetOriginPositionY(float(m_areaCentre.y()));
}

// contour is an index into m_contours, not a list row, and must be in range. Stored point, marker
// and model origin are set together so that they agree.
void BuildModel::placeOriginAt(int contour)
{
    m_originPoint = m_contours.at(contour).boundingRect().center();
    m_originMarker->setPos(m_originPoint);
    setModelOrigin(m_originPoint);
}

// Expects m_outlines to be empty, as setMode(0) leaves it, since outlines are appended in the
// order of m_contours. Row r stands for contour n - 1 - r, so row 0 is the contour with the most
// points.
void BuildModel::fillContourList()
{
    {
        const QSignalBlocker blocker(m_contourList);
        m_contourList->clear();
    }
    for (int i = 0; i < m_contours.size(); ++i) {
        auto *item = new QListWidgetItem(QString::number(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Set before the item joins the list, so it raises no itemChanged and trackCheckedRow is
        // not called.
        item->setCheckState(Qt::Unchecked);
        m_contourList->addItem(item);
        QGraphicsPolygonItem *outline = m_scene->addPolygon(m_contours.at(i), outlinePen(Qt::red, 2));
        m_outlines.push_back(outline);
    }
    viewport()->update();
}

// Goes through every row, so that the row selected before turns red and unchecked again.
void BuildModel::detectSelectStat()
{
    for (int r = 0; r < m_contourList->count(); ++r)
        markContour(r, m_contourList->item(r)->isSelected());
}

// Selecting a row also checks it, and deselecting unchecks it. The new check state raises
// itemChanged, through which trackCheckedRow updates m_checkedRows.
void BuildModel::markContour(int r, bool selected)
{
    // Rows run against the contour order: with 5 contours, row 0 is contour 4 and row 4 is contour
    // 0.
    const int contour = m_contours.size() - 1 - r;
    QListWidgetItem *item = m_contourList->item(r);
    if (contour < 0 || contour >= m_outlines.size() || !item)
        return;
    m_outlines.at(contour)->setPen(outlinePen(selected ? Qt::blue : Qt::red, m_frame->penWidth));
    item->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
}

// itemChanged comes for other changes of an item too, so a row already noted is not added twice.
void BuildModel::trackCheckedRow(QListWidgetItem *item)
{
    const int r = m_contourList->row(item);
    if (r < 0)
        return;
    if (item->checkState() == Qt::Checked) {
        if (!m_checkedRows.contains(r))
            m_checkedRows.append(r);
    } else {
        m_checkedRows.removeOne(r);
    }
}

// Called on a double click. The list row goes first, then the contour, its outline and its edge
// path through removeContour. The last remaining row cannot be deleted.
void BuildModel::deleteOneItem(QListWidgetItem *lwi)
{
    if (m_contourList->count() == 1) {
        KInteraction::warning(QString(), tr("至少保留一条轮廓!"));
        return;
    }
    const int r = m_contourList->row(lwi);
    if (r < 0 || r >= m_contours.size())
        return;
    {
        // Taking a selected row changes the selection. Without the blocker detectSelectStat would
        // run while the list is one shorter than m_contours and colour the wrong outlines.
        const QSignalBlocker blocker(m_contourList);
        delete m_contourList->takeItem(r);
    }
    // The rows below the deleted one move up by one.
    m_checkedRows.removeAll(r);
    // With rows 1 and 3 checked, deleting row 1 leaves row 2 checked.
    for (int &row : m_checkedRows) {
        if (row > r)
            --row;
    }
    // m_contours has not shrunk yet, so its size still fits the old row numbers: row 1 of 5 is
    // contour 3.
    removeContour(m_contours.size() - 1 - r);
}

// Deletes the checked rows in one go but refuses if no contour would be left.
void BuildModel::delContourByIndex()
{
    if (m_contours.isEmpty() || m_checkedRows.isEmpty()) {
        KInteraction::warning(QString(), tr("没有轮廓或没有选中!"));
        return;
    }
    // Counts rows that are really in the list, so an entry of m_checkedRows beyond its end does
    // not count.
    int named = 0;
    for (int r = 0; r < m_contourList->count(); ++r)
        named += m_checkedRows.contains(r) ? 1 : 0;
    if (m_contourList->count() == 1 || named == m_contourList->count()) {
        KInteraction::warning(QString(), tr("至少保留一条轮廓!"));
        return;
    }
    // Works on a copy, from the highest row down, so a deletion does not shift the rows still to
    // come. Rows 1 and 3 of 5: row 3 removes contour 1, then row 1 of the remaining 4 removes
    // contour 2, which was contour 3 before.
    QList<int> rows = m_checkedRows;
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : qAsConst(rows)) {
        QListWidgetItem *taken = nullptr;
        {
            const QSignalBlocker blocker(m_contourList);
            taken = m_contourList->takeItem(r);
        }
        removeContourAt(r);
        delete taken;
    }
    m_checkedRows.clear();
}

// Turns a list row into a contour index using the current size, so it must be called once per
// deletion and before the next row is taken.
void BuildModel::removeContourAt(int r)
{
    const int n = m_contours.size();
    if (r < 0 || r >= n)
        return;
    removeContour(n - 1 - r);
}

// contour must be a valid index in m_outlines, m_contours and m_contourPaths, which lose the same
// entry here. The list row is the caller's to remove.
void BuildModel::removeContour(int contour)
{
    QGraphicsPolygonItem *item = m_outlines.takeAt(contour);
    m_scene->removeItem(item);
    delete item;
    m_contours.removeAt(contour);
    const int path = m_contourPaths.takeAt(contour);
    fitList();
    // Exactly the deleted contour's edge path; the kit renumbers the paths
    // above it.
    locator()->GetModel(0)->RemoveModelEdgePath(0, path);
    // With paths 4, 0 and 2, deleting the contour of path 2 leaves 3 and 0.
    for (int &index : m_contourPaths) {
        if (index > path)
            --index;
    }
    // An origin placed by hand is replaced by the centre of the contour with the fewest points.
    if (!m_contours.isEmpty())
        placeOriginAt(0);
    m_scene->update();
}

// Fills m_modelFiles, which the constructor copies into the file box.
void BuildModel::loadModelFileList()
{
    m_modelFiles.clear();
    const QFileInfoList files = QDir(m_visionDir).entryInfoList({QStringLiteral("*.hdb")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        // Cuts off the four characters of ".hdb", so Circle.hdb is compared as Circle and left
        // out.
        if (!m_standardShapes.contains(name.left(name.size() - 4)))
            m_modelFiles.append(name);
    }
}

// Each step that fails or is declined returns with the window open and the contours kept.
void BuildModel::saveModel()
{
    if (m_contours.isEmpty()) {
        KInteraction::warning(QString(), tr("No Contours!"), QMessageBox::Ok);
        return;
    }
    // Contours built from the table's grain find nothing again: asked before
    // anything is stored.
    const QImage &picture = m_fromOutside ? m_modelImage : m_cameraImage;
    // The corners may come in either order. The result grows outwards to whole pixels: 10.4 to
    // 50.2 becomes 10 to 51.
    const QRect area = QRectF(m_areaTopLeft, m_areaBottomRight).normalized().toAlignedRect();
    if (!OutlineContrast::isClear(picture, area)
        && KInteraction::question(QString(), tr("框选区域内没有清晰的轮廓，模型可能识别不到，是否仍然保存？"))
               != QMessageBox::Yes)
        return;
    // All contours run together into one point list, without a mark where one ends.
    QPolygon points;
    for (const QPolygonF &contour : qAsConst(m_contours)) {
        for (const QPointF &point : contour)
            points << m_imageItem->mapFromScene(point).toPoint();
    }
    // The origin is the last point and counts for the box. The points are stored relative to the
    // box's corner: with the box at (120, 80), (150, 95) becomes (30, 15).
    points << m_originPoint.toPoint();
    const QRect box = points.boundingRect();

    if (m_enableFindLine) {
        const QPointF c = m_frame->mapToScene(m_frame->boundingRect().center());
        HSModel *model = locator()->GetModel(0);
        const float ox = model->GetOriginPositionX();
        const float oy = model->GetOriginPositionY();
        // The tool's centre is relative to the model's origin with y upwards, the opposite sign to
        // the reference points. Origin (100, 80) and centre (130, 60) give (30, 20).
        KAdapterHSFinder::instance()->setLineTool(QPointF(float(c.x() - ox), float(oy - c.y())),
                                                  float(m_frame->rect.width()), float(m_frame->rect.height()),
                                                  float(m_frame->angle));
    }

    KContourView *contours = KContourView::instance();
    if (!contours->saveModel(points.translated(-box.topLeft()), m_modelName))
        return;
    // Read after the contour has been saved: the model file and the table take this name, not the
    // one in the edit.
    const QString name = contours->currentName();
    const QString path = m_visionDir + QStringLiteral("/") + name;
    // The contour alone finds nothing for the recogniser: without the model
    // file the window stays open for another attempt.
    if (!locator()->SaveModelDatabase(path.toLocal8Bit().constData(), true)) {
        KInteraction::warning(QString(), tr("模型文件保存失败"), QMessageBox::Ok);
        return;
    }
    // Must precede createTableAddData, since tableName reads m_modelName.
    setModelName(name);
    createTableAddData();
    close();
}

// Shows a stored model: picture, frame, origin and contours. The file is read twice, by
// m_fileDatabase for picture and outline and by m_fileLocator for the model, which a later
// startBuild rebuilds.
void BuildModel::openModelFile(const QString &fileName)
{
    setMode(0);
    setFromOutside(true);
    m_nameEdit->setEnabled(false);
    const QString path = m_visionDir + QStringLiteral("/") + fileName;
    const QByteArray localPath = path.toLocal8Bit();
    m_fileDatabase.Load(localPath.constData());
    if (!m_fileLocator.LoadModelDatabase(localPath.constData())) {
        qInfo().noquote() << "Load Model Database File Failed!";
        return;
    }
    // Other databases are not shown; the contour lists stay empty, as setMode(0) left them.
    if (m_fileDatabase.GetName() != QLatin1String("Model") || m_fileDatabase.GetViewCount() > 1)
        return;
    const QString v = m_fileDatabase.GetViewName(0);
    m_fileLocator.SetDatabase(m_fileDatabase.GetHandle(), 0);
    HSModel *model = m_fileLocator.GetModel(m_fileLocator.GetModelIndex(v));
    HSView *view = m_fileDatabase.GetView(v);
    HSImage *image = view->GetImage(view->GetImageName(0));
    // A copy: the kit's pixels go with the next load of the file database.
    m_modelImage = image->GetRawImagePointer()
                       ? QImage(image->GetRawImagePointer(), image->GetWidth(), image->GetHeight(),
                                image->GetBytesPerLine(), QImage::Format_Grayscale8)
                             .copy()
                       : QImage();
    // The contours are in this picture's pixels, so it has to replace the camera's picture on
    // screen.
    m_imageItem->setPixmap(QPixmap::fromImage(m_modelImage));
    HSScene *scene = view->GetScene(view->GetSceneName(0));
    // A rebuild reads the window's copy of the model's picture, which the
    // build hands to the edit view's grey image.
    m_fileLocator.SetDatabase(m_editDatabase.GetHandle(), 0);
    m_fileLocator.SetInputGreyScaleImage(QStringLiteral("GrayImage"));
    m_fileLocator.SetInputGreyScaleImageView(QStringLiteral("EditView"));

    // The kit keeps the area as it was set; the frame covers it whichever
    // way round top and bottom were given.
    const int left = std::min(model->GetBoundingAreaLeft(), model->GetBoundingAreaRight());
    // With top stored as 400 and bottom as 100, the frame starts at 100 and is 300 high.
    const int top = std::min(model->GetBoundingAreaTop(), model->GetBoundingAreaBottom());
    m_frame->setPos(left, top);
    m_frame->updateItems();
    m_frame->rect.setWidth(std::abs(model->GetBoundingAreaRight() - model->GetBoundingAreaLeft()));
    m_frame->updateItems();
    m_frame->rect.setHeight(std::abs(model->GetBoundingAreaTop() - model->GetBoundingAreaBottom()));
    m_frame->updateItems();
    m_originMarker->setPos(model->GetOriginPositionX(), model->GetOriginPositionY());
    m_originMarker->show();

    if (scene->GetEdgePathCount() <= 0)
        return;
    for (int i = 0; i < scene->GetEdgePathCount(); ++i) {
        QPolygonF polygon;
        // Points are cut to whole pixels here, whereas startBuild keeps the kit's fractions.
        for (int e = scene->GetEdgePathFirstEdgelIndex(i); e <= scene->GetEdgePathLastEdgelIndex(i); ++e)
            polygon << QPointF(int(scene->GetEdgelWorldX(e)), int(scene->GetEdgelWorldY(e)));
        // Kept ascending by number of points, each with its edge path.
        int at = m_contours.size();
        // Equal sizes keep the order of their edge paths: with contours of 10, 40 and 90 points,
        // another of 40 goes in before the 90.
        while (at > 0 && m_contours.at(at - 1).size() > polygon.size())
            --at;
        m_contours.insert(at, polygon);
        m_contourPaths.insert(at, i);
    }
    loadModelTable(fileName);
    setHasContours(true);
    fillContourList();
    // Follows the number of rows the table marks as existing; if none could be read, the list is
    // one row high.
    m_contourList->setFixedHeight(visibleRows(m_existingCounts.size()) * m_bh);
    m_cursorMarker->hide();
    setDragMode(QGraphicsView::NoDrag);
    fitPicture();
    // Set directly, as the three calls above have already done what setMode(1) does.
    m_mode = 1;
}

// A table name cannot be bound as a value, so it is quoted as an identifier with inner quotes
// doubled: a"b becomes "a""b". The copy is needed because replace changes the string in place.
QString BuildModel::tableName() const
{
    QString name = m_modelName;
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Also makes the file's name, without extension, the current model name, which tableName needs for
// the query.
void BuildModel::loadModelTable(QString fileName)
{
    m_checkedRows.clear();
    m_existingCounts.clear();
    if (fileName.endsWith(QLatin1String(".hdb")))
        fileName.chop(4);
    // setText does not raise editingFinished, so the name is passed on by hand in the next line.
    m_nameEdit->setText(fileName);
    setModelName(m_nameEdit->text());
    if (!m_modelDb.isOpen())
        return;
    for (const bool exist : {false, true}) {
        QSqlQuery query(m_modelDb);
        // Preparing fails if the model has no table; its list then simply stays empty.
        if (!query.prepare(QStringLiteral("SELECT PCount FROM %1 WHERE Exist = ? ORDER BY CIndex").arg(tableName())))
            continue;
        query.addBindValue(exist);
        if (!query.exec())
            continue;
        while (query.next()) {
            bool ok = false;
            const int count = query.value(0).toInt(&ok);
            if (ok)
                (exist ? m_existingCounts : m_checkedRows).append(count);
        }
    }
}

// Replaces the stored rows of the current model. An error is logged and not passed on, so
// saveModel still closes the window.
void BuildModel::createTableAddData()
{
    if (!m_modelDb.isOpen())
        return;
    QSqlQuery query(m_modelDb);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(m_modelName);
    const bool exists = query.exec() && query.next();
    QSqlQuery write(m_modelDb);
    // An existing table is emptied rather than dropped. The old rows must go, because the new ones
    // start again at CIndex 0, the primary key.
    const bool done =
        exists ? write.exec(QStringLiteral("DELETE FROM %1").arg(tableName()))
               : write.exec(QStringLiteral("CREATE TABLE %1 (CIndex INTEGER PRIMARY KEY, PCount INTEGER, Exist BOOLEAN)")
                                .arg(tableName()));
    if (!done) {
        qInfo().noquote() << "BuildModel::createTableAddData" << write.lastError().text();
        return;
    }
    insertDataToTable();
}

// CIndex is the list row, so the contours are written in reverse: with 12, 40 and 90 points, row 0
// gets 90. The first failure ends the loop, and rows already written stay.
void BuildModel::insertDataToTable()
{
    if (!m_modelDb.isOpen())
        return;
    const int n = m_contours.size();
    QSqlQuery query(m_modelDb);
    query.prepare(QStringLiteral("INSERT INTO %1 (CIndex, PCount, Exist) VALUES (?, ?, ?)").arg(tableName()));
    for (int i = 0; i < n; ++i) {
        query.addBindValue(i);
        query.addBindValue(m_contours.at(n - 1 - i).size());
        query.addBindValue(true);
        if (!query.exec()) {
            qInfo().noquote() << "BuildModel::insertDataToTable" << query.lastError().text() << "Insert Failed!";
            return;
        }
    }
}

// Marks the checked rows as no longer existing and keeps them in the table. It must run before
// delContourByIndex, which empties m_checkedRows.
void BuildModel::updateTable()
{
    if (!m_modelDb.isOpen())
        return;
    QSqlQuery query(m_modelDb);
    query.prepare(QStringLiteral("UPDATE %1 SET Exist = ? WHERE CIndex = ?").arg(tableName()));
    for (int row : qAsConst(m_checkedRows)) {
        query.addBindValue(false);
        query.addBindValue(row);
        if (!query.exec()) {
            qInfo().noquote() << "BuildModel::updateTable" << query.lastError().text();
            return;
        }
    }
}
