/*
 * Exercises the model window with simulated input and checks that its parts agree: the contour
 * polygons, the list, the origin marker and the model inside the locator. A build turns the framed
 * area into contours sorted by point count, the list shows them in reverse, and deletions, keys
 * and clicks then have to change the window and the model together. Most tests use a fixture with
 * one window and scripted dialogs. The last group goes through the shared vision view, which
 * creates the windows from its latest camera frame, and has to restore that view's state and
 * delete the windows itself.
 */
#include "vision/BuildModel.h"
#include "vision/KCreateModel.h"
#include "vision/FreeRectangle.h"
#include "vision/KVisionView.h"
#include "vision/Marker.h"
#include "vision/VisionToolKits.h"

#include "HSDrawing.h"
#include "PropertyKeeper.h"
#include "VarnokTest.h"

#include <QGraphicsLineItem>
#include <QGuiApplication>
#include <QGraphicsPolygonItem>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <QElapsedTimer>

#include <algorithm>
#include <thread>

using namespace HSDrawing;

namespace {

// The expected window size, the frame positions and the disc layout below are all worked out for
// this picture size.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

// Eight separate discs of different sizes inside the area (100, 100) to
// (1100, 800).
QImage eightShapes(int width = kWidth)
{
    // Only the width can vary; the discs stay where they are, so pictures of different widths must
    // give the same contours.
    QImage image = blank(width, kHeight, 20);
    for (int i = 0; i < 8; ++i)
        disc(image, 200 + (i % 4) * 240, 260 + (i / 4) * 320, 30 + 10 * i, 230);
    return image;
}

// Holds one window at a time. open() must come before the other helpers, which use the window
// without a check; build() needs contours in the picture only if the test expects some.
struct Window : ::testing::Test
{
    void open(const QImage &image = eightShapes())
    {
        window.reset(new BuildModel(image));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The frame over the eight shapes.
    void frameShapes()
    {
        // Position (100, 100) plus a 1000 by 700 rectangle frames the scene from (100, 100) to
        // (1100, 800), which contains all eight discs.
        window->frame()->rect = QRectF(0, 0, 1000, 700);
        window->frame()->setPos(100, 100);
        window->frame()->updateItems();
    }
    void build()
    {
        frameShapes();
        window->startBuild();
    }
    QPoint viewPoint(QPointF scenePoint) const { return window->mapFromScene(scenePoint); }
    // The click lands on a whole viewport pixel, so the scene point reached can differ slightly
    // from the one asked for. Tests that need the exact point map the pixel back with mapToScene.
    void click(QPointF scenePoint, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window->viewport(), button, Qt::NoModifier, viewPoint(scenePoint));
    }
    void moveTo(QPointF scenePoint)
    {
        // Built by hand to keep the position in fractions: the viewport transform is not rounded
        // to pixels, so the coordinate label can show 12.5.
        QMouseEvent event(QEvent::MouseMove, window->viewportTransform().map(scenePoint), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window->viewport(), &event);
    }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    // The origin as the model holds it, for comparison with the marker and the point kept by the
    // window. There must be a model at index 0, so call it after a build.
    QPointF modelOrigin() const
    {
        HSModel *model = window->locator()->GetModel(0);
        return QPointF(model->GetOriginPositionX(), model->GetOriginPositionY());
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : dialogs.messages())
            texts << m.text;
        return texts;
    }

    VarnokTest::ScriptedDialogs dialogs;
    std::unique_ptr<BuildModel> window;
};

TEST_F(Window, ConstructionSettingsAndLayout)
{
    open();
    EXPECT_EQ(QString(window->metaObject()->className()), QStringLiteral("BuildModel"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("创建模型"));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    // 0.8 x 1280 by 960 would be 1024 by 768. That is higher than 698, so the size shrinks in
    // proportion: 698 x 4 / 3 = 930.
    EXPECT_EQ(window->size(), QSize(930, 698)) << "0.8 x the picture within 1366 x 698";
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_EQ(window->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->viewportUpdateMode(), QGraphicsView::SmartViewportUpdate);
    const struct
    {
        const char *name;
        QVariant value;
    } properties[] = {{"bh", 25},         {"bw", 80},
                      {"top", 0},         {"base", 80},
                      {"rnum", 0},        {"fromOutside", false},
                      {"hasContours", false}, {"modelName", QStringLiteral("model1")},
                      {"enableFindLine", false}, {"retainContourNum", 5}};
    // Read by name through the property system, so a renamed property fails here as well as a
    // changed default.
    for (const auto &p : properties)
        EXPECT_EQ(window->property(p.name), p.value) << p.name;
    const struct
    {
        const char *name;
        const char *text;
        int x;
    } buttons[] = {{"button_reset", "重置", 0},
                   {"button_build", "构建", 160},
                   {"button_locate", "定位点", 240},
                   {"button_reference", "参照点", 320},
                   {"button_contourCaption", "轮廓列表", 400}};
    for (const auto &b : buttons) {
        QPushButton *pushButton = button(b.name);
        ASSERT_TRUE(pushButton) << b.name;
        EXPECT_EQ(pushButton->text(), QString::fromUtf8(b.text));
        // The buttons sit in slots 80 wide, bw by bh in size. Slot 80 is missing from this table
        // because the save button is there.
        EXPECT_EQ(pushButton->geometry(), QRect(b.x, 0, 80, 25)) << b.name;
    }
    EXPECT_FALSE(button("button_contourCaption")->isEnabled());
    EXPECT_EQ(window->contourList()->geometry().topLeft(), QPoint(480, 0));
    EXPECT_EQ(window->contourList()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(window->mode(), 2);
    EXPECT_EQ(window->frame()->pos(), QPointF(490, 380));
    EXPECT_FALSE(window->originMarker()->isVisible());
    EXPECT_FALSE(window->cursorMarker()->isVisible());
    // The vision folder is a sibling of the working directory, so it depends on the directory
    // current when the window is made.
    EXPECT_EQ(window->visionDir(), QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../vision")));
    EXPECT_EQ(window->standardShapes().size(), 6);
    HSLocator *locator = window->editLocator();
    EXPECT_EQ(locator->GetInputGreyScaleImage(), QStringLiteral("GrayImage"));
    EXPECT_EQ(locator->GetInputGreyScaleImageView(), QStringLiteral("EditView"));
    EXPECT_FALSE(locator->GetToolUseEntireImage());

    // A setter signals only a change.
    int changes = 0;
    // Setting 5 again must stay silent as it is the default; only the step to 6 counts.
    QObject::connect(window.get(), &BuildModel::retainContourNumChanged, [&] { ++changes; });
    window->setRetainContourNum(5);
    window->setRetainContourNum(6);
    EXPECT_EQ(changes, 1);

    // Braces, because with parentheses this line would declare a function. Without a picture the
    // window falls back to 800 by 600.
    BuildModel empty{QImage()};
    EXPECT_EQ(empty.size(), QSize(800, 600));
}

TEST(BuildModelSize, FitsTheScreen)
{
    const struct
    {
        // The size is 0.8 of the picture, shrunk in proportion to the limit and cut to whole
        // pixels. The limit is 1366 by 698, also when no screen size is given, or less on a small
        // screen, where 30 come off the height: 600 - 30 = 570 and 570 x 4 / 3 = 760. In the last
        // case 3200 by 400 is too wide: 1366 x 500 / 4000 = 170.75 gives 170.
        QSize picture, available, expected;
    } cases[] = {
        {{1000, 700}, {1920, 1080}, {800, 560}},
        {{1281, 901}, {}, {992, 698}},
        {{1280, 960}, {1920, 1080}, {930, 698}},
        // The title bar's strip of a 600 px high screen.
        {{1280, 960}, {1024, 600}, {760, 570}},
        {{0, 0}, {1366, 728}, {800, 600}},
        {{0, 0}, {1366, 600}, {760, 570}},
        {{4000, 500}, {}, {1366, 170}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildModel::windowSize(c.picture, c.available), c.expected) << c.picture.width();
}

TEST_F(Window, BuildListsTheLongestContoursAndPlacesTheOrigin)
{
    open();
    build();
    EXPECT_TRUE(messageTexts().isEmpty()) << messageTexts().join(", ").toStdString();
    ASSERT_TRUE(window->hasContours());
    EXPECT_EQ(window->mode(), 3);
    HSModel *model = window->locator()->GetModel(0);
    // The model itself is cut down to the five paths kept, not just the list, although the picture
    // has eight discs.
    EXPECT_EQ(model->GetModelEdgePathCount(), 5);
    const QVector<QPolygonF> &contours = window->contourPolygons();
    ASSERT_EQ(contours.size(), 5);
    ASSERT_EQ(window->contourList()->count(), 5);
    EXPECT_EQ(window->contourList()->height(), 125);
    EXPECT_EQ(window->contourList()->item(0)->text(), QStringLiteral("0"));
    // Contours are kept in rising order of point count, so the last is the richest. The list runs
    // the other way: row r stands for contour count - 1 - r.
    for (int i = 1; i < contours.size(); ++i)
        EXPECT_LE(contours.at(i - 1).size(), contours.at(i).size());
    const QPointF richest = contours.last().boundingRect().center();
    // A build puts the origin at the centre of the bounding box of the contour with the most
    // points. Window, marker and model must all agree on it.
    EXPECT_EQ(window->originPoint(), richest);
    EXPECT_EQ(window->originMarker()->pos(), richest);
    EXPECT_TRUE(window->originMarker()->isVisible());
    EXPECT_NEAR(modelOrigin().x(), richest.x(), 1e-3);
    EXPECT_NEAR(modelOrigin().y(), richest.y(), 1e-3);
    EXPECT_FALSE(window->findChild<QLineEdit *>("edit_modelName")->isEnabled());

    // Row 0 stands for the richest contour.
    window->contourList()->item(0)->setSelected(true);
    EXPECT_EQ(window->outline(contours.size() - 1)->pen().color(), QColor(Qt::blue));

    // Six contours get a list of full height, 6 x 25 = 150. With seven the list is only five rows
    // high, 125.
    for (const auto &c : {std::pair<int, int>{7, 125}, {6, 150}}) {
        // Selecting a row checks it, and a build does not run while a row is checked or selected,
        // so the selection is cleared first.
        window->contourList()->clearSelection();
        window->setRetainContourNum(c.first);
        window->startBuild();
        EXPECT_EQ(window->contourPolygons().size(), c.first);
        EXPECT_EQ(window->contourList()->height(), c.second) << c.first;
    }
}

TEST_F(Window, BuildRefusals)
{
    // An evenly grey picture has no edges, so the framed area is valid but yields nothing.
    open(blank(kWidth, kHeight, 90));
    build();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("没有轮廓!")});
    EXPECT_FALSE(window->hasContours());

    open();
    frameShapes();
    // The frame now sticks out 10 beyond the left edge of the picture, which makes the area
    // invalid before anything is searched.
    window->frame()->setPos(-10, 100);
    window->startBuild();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Invalid Area!"));
    EXPECT_TRUE(window->contourPolygons().isEmpty());

    // With a limit of 0 the discs are still found but none is kept, which must end in the same
    // message as finding nothing.
    window->setRetainContourNum(0);
    build();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("没有轮廓!")) << "edge paths that left no contour";
    EXPECT_FALSE(window->hasContours());
    window->setRetainContourNum(5);

    build();
    ASSERT_EQ(window->contourPolygons().size(), 5);
    const int shown = messageTexts().size();
    QListWidgetItem *row = window->contourList()->item(1);
    row->setSelected(true);
    ASSERT_EQ(row->checkState(), Qt::Checked);
    window->startBuild();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Can't Build!"));
    // Unchecking leaves the row selected. The next build then only clears that selection, without
    // a message and without building; it would take another call to build.
    row->setCheckState(Qt::Unchecked);
    window->startBuild();
    EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(messageTexts().size(), shown + 1);
    // A rebuilt list would hold new items, so the same pointer shows that the list was left alone.
    EXPECT_EQ(window->contourList()->item(1), row) << "nothing built";

    window->startFinder(true);
    // A build would now leave two contours, so the five found below show that none took place.
    window->setRetainContourNum(2);
    window->startBuild();
    EXPECT_EQ(window->contourPolygons().size(), 5) << "line-search mode builds nothing";
}

TEST_F(Window, ContourListSelectsAndDeletesExactlyItsEdgePath)
{
    open();
    build();
    QListWidget *list = window->contourList();
    ASSERT_EQ(list->count(), 5);
    list->item(1)->setSelected(true);
    // Row 1 of five stands for contour 5 - 1 - 1 = 3.
    const int contourOfRow1 = 5 - 1 - 1;
    EXPECT_EQ(window->outline(contourOfRow1)->pen().color(), QColor(Qt::blue));
    EXPECT_EQ(window->outline(contourOfRow1)->pen().width(), 4);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    // Only one row can be selected. Moving the selection has to undo the first row completely: its
    // outline turns red again and its check mark goes.
    list->item(3)->setSelected(true);
    EXPECT_EQ(window->outline(contourOfRow1)->pen().color(), QColor(Qt::red));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window->checkedRowList(), QList<int>{3});

    // Delete row 3 (contour 1): the model keeps the other contours' paths.
    list->clearSelection();
    // Called directly, with no row selected or checked, so the deletion depends only on the item
    // passed. Row 3 of five is contour 5 - 1 - 3 = 1.
    window->deleteOneItem(list->item(3));
    const QVector<QPolygonF> &contours = window->contourPolygons();
    ASSERT_EQ(contours.size(), 4);
    HSScene *outline = window->locator()->GetModel(0)->GetSceneOutline();
    QList<int> pathSizes, contourSizes;
    for (int i = 0; i < outline->GetEdgePathCount(); ++i)
        pathSizes << outline->GetEdgePathLastEdgelIndex(i) - outline->GetEdgePathFirstEdgelIndex(i) + 1;
    for (const QPolygonF &c : contours)
        contourSizes << c.size();
    std::sort(pathSizes.begin(), pathSizes.end());
    // Only the model's paths are sorted. The window's contours are compared as they are, so this
    // also shows that they are still in rising order after the deletion.
    EXPECT_EQ(pathSizes, contourSizes);
    // Unlike a build, a deletion moves the origin to the contour with the fewest points, the first
    // one.
    const QPointF fewest = contours.first().boundingRect().center();
    EXPECT_EQ(window->originPoint(), fewest);
    EXPECT_EQ(window->originMarker()->pos(), fewest);
    EXPECT_NEAR(modelOrigin().x(), fewest.x(), 1e-3);
    EXPECT_EQ(list->height(), 100);

    window->delContourByIndex();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("没有轮廓或没有选中!"));
    // Checking all four rows would leave nothing, so the whole request is refused and none of them
    // is deleted.
    for (int r = 0; r < list->count(); ++r)
        list->item(r)->setCheckState(Qt::Checked);
    window->delContourByIndex();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("至少保留一条轮廓!"));
    EXPECT_EQ(window->contourPolygons().size(), 4);
    // With row 0 unchecked the other three go in one call, and the richest contour remains.
    list->item(0)->setCheckState(Qt::Unchecked);
    window->delContourByIndex();
    ASSERT_EQ(window->contourPolygons().size(), 1);
    EXPECT_EQ(outline->GetEdgePathCount(), 1);
    // The edgels are renumbered after a deletion. The one path left starts at index 0, so its last
    // index plus 1 is its point count.
    EXPECT_EQ(outline->GetEdgePathLastEdgelIndex(0) + 1, window->contourPolygons().first().size());
    const int shown = messageTexts().size();
    const QPoint rowCentre = list->visualItemRect(list->item(0)).center();
    // A real double click starts with a single one, so both are sent. Together they may bring up
    // only one message, the refusal to delete the last contour.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre);
    EXPECT_EQ(messageTexts().size(), shown + 1);
    EXPECT_EQ(messageTexts().last(), QStringLiteral("至少保留一条轮廓!"));
    EXPECT_EQ(list->count(), 1);
}

TEST_F(Window, ModesAndInput)
{
    open();
    for (int mode = 0; mode <= 5; ++mode) {
        window->setMode(mode);
        window->cursorMarker()->show();
        click({600, 500}, Qt::RightButton);
        // From each of the six modes the right button leads back to mode 1 and hides the cross.
        EXPECT_FALSE(window->cursorMarker()->isVisible()) << mode;
        EXPECT_EQ(window->mode(), 1) << mode;
    }
    // The cyan cross follows the pointer while shown, except in mode 2.
    for (int mode : {2, 1, 3, 4, 5}) {
        window->setMode(mode);
        window->cursorMarker()->show();
        // The cross is put at the scene's zero point, so that whether it moved can be read from
        // its position alone.
        window->cursorMarker()->setPos(0, 0);
        moveTo({300, 200});
        EXPECT_EQ(window->cursorMarker()->pos() == QPointF(0, 0), mode == 2) << mode;
    }
    moveTo({12.5, 7});
    EXPECT_EQ(window->coordLabel()->text(), QStringLiteral("(X:12.5,Y:7)"));
    // The label is placed 20 to the right of the pointer and 10 above it: 12.5 + 20 = 32.5 and 7 -
    // 10 = -3.
    EXPECT_EQ(window->coordLabel()->pos(), QPointF(32.5, -3));

    const double scale = window->transform().m11();
    // One wheel step up scales by 1.5 and one step down undoes it exactly, so the scale must be
    // back at its starting value after the loop.
    for (int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(300, 300), QPointF(300, 300), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->viewport(), &wheel);
        if (delta > 0)
            EXPECT_NEAR(window->transform().m11(), scale * 1.5, 1e-9);
    }
    EXPECT_NEAR(window->transform().m11(), scale, 1e-9);
    EXPECT_EQ(window->dragMode(), QGraphicsView::ScrollHandDrag);
}

TEST_F(Window, KeysNudgeTheOriginInModes1And3)
{
    open();
    build();
    ASSERT_TRUE(window->hasContours());
    const struct
    {
        Qt::Key key;
        // One scene unit for each key release. Scene y runs down, so the keys for up have a step
        // of -1.
        QPointF step;
    } keys[] = {{Qt::Key_W, {0, -1}}, {Qt::Key_Up, {0, -1}},   {Qt::Key_S, {0, 1}},    {Qt::Key_Down, {0, 1}},
                {Qt::Key_A, {-1, 0}}, {Qt::Key_Left, {-1, 0}}, {Qt::Key_D, {1, 0}},    {Qt::Key_Right, {1, 0}}};
    for (int mode : {0, 1, 2, 3, 4, 5}) {
        for (const auto &k : keys) {
            // The mode is set anew for each key, so no key depends on what the one before it did.
            window->setMode(mode == 0 ? 1 : mode); // mode 0 would clear the contours
            if (mode == 0)
                window->setMode(0);
            const QPointF before = window->originMarker()->pos();
            QTest::keyRelease(window.get(), k.key);
            const bool moves = mode == 1 || mode == 3;
            EXPECT_EQ(window->originMarker()->pos(), before + (moves ? k.step : QPointF())) << mode << " " << k.key;
            // In the modes that move the marker, the model's origin has to move with it, or the
            // saved model would be located at the old point.
            if (moves)
                EXPECT_EQ(modelOrigin(), window->originMarker()->pos());
        }
    }
    window->setMode(3);
    // The model's origin is put apart from the marker on purpose, to show which keys write it
    // back. Shift leaves (1, 2) alone, while X moves nothing but still copies the marker's
    // position into the model.
    window->locator()->GetModel(0)->SetOriginPositionX(1);
    window->locator()->GetModel(0)->SetOriginPositionY(2);
    QTest::keyRelease(window.get(), Qt::Key_Shift);
    EXPECT_EQ(modelOrigin(), QPointF(1, 2));
    QTest::keyRelease(window.get(), Qt::Key_X);
    EXPECT_EQ(modelOrigin(), window->originMarker()->pos());
}

TEST_F(Window, LocatingAndReferencePoints)
{
    open();
    // Without contours, clicks in the starting mode, in mode 4 and in mode 5 must set neither an
    // origin nor a reference point.
    click({400, 300});
    window->setMode(4);
    click({400, 300});
    EXPECT_EQ(window->originPoint(), QPointF()) << "no clicks before a build";
    window->setMode(5);
    click({400, 300});
    EXPECT_EQ(window->rnum(), 0);

    build();
    button("button_locate")->click();
    EXPECT_EQ(window->mode(), 4);
    EXPECT_TRUE(window->cursorMarker()->isVisible());
    // The click is rounded to a pixel, so the expected origin is that pixel mapped back to the
    // scene rather than (400, 300) itself.
    const QPointF origin = window->mapToScene(viewPoint({400, 300}));
    click({400, 300});
    EXPECT_EQ(window->originPoint(), origin);
    EXPECT_EQ(window->originMarker()->pos(), origin);
    EXPECT_NEAR(modelOrigin().x(), origin.x(), 1e-3);

    // The reference button asks first, so the answer is queued before the click. "Yes" leads to
    // mode 5, and the "No" at the end of the test leads to mode 1.
    dialogs.answerNextMessage(QMessageBox::Yes);
    button("button_reference")->click();
    EXPECT_EQ(messageTexts().last(), QStringLiteral("是否启用辅助定位"));
    EXPECT_EQ(window->mode(), 5);
    EXPECT_TRUE(window->referenceLine()->isVisible());
    const QPointF ends[] = {window->mapToScene(viewPoint({500, 250})), window->mapToScene(viewPoint({300, 450}))};
    click({500, 250});
    click({300, 450});
    EXPECT_EQ(window->rnum(), 2);
    EXPECT_EQ(window->referenceLabel()->text(), QStringLiteral("P2"));
    EXPECT_EQ(window->referenceLabel()->pos(), ends[1]);
    // There is one line for both points: it always starts at the origin and ends at the latest
    // click.
    EXPECT_EQ(window->referenceLine()->line(), QLineF(origin, ends[1]));
    HSModel *model = window->locator()->GetModel(0);
    ASSERT_EQ(model->GetReferencePointCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Reference points are stored relative to the origin. With the origin near (400, 300), a
        // click near (500, 250) is stored as about (100, -50), its y negative because it lies
        // above.
        EXPECT_NEAR(model->GetReferencePointX(i), ends[i].x() - origin.x(), 1e-3);
        EXPECT_NEAR(model->GetReferencePointY(i), ends[i].y() - origin.y(), 1e-3) << "y down";
    }
    // Leaving mode 5 starts the count of reference points again from 0.
    window->setMode(2);
    EXPECT_EQ(window->rnum(), 0);

    dialogs.answerNextMessage(QMessageBox::No);
    button("button_reference")->click();
    EXPECT_EQ(window->mode(), 1);
    EXPECT_FALSE(window->cursorMarker()->isVisible());
}

TEST_F(Window, LineSearchMode)
{
    open();
    // Line search needs a frame that can be turned and an edit locator working on the entire
    // image, which the constructor leaves off. Turning the mode off has to lock the rotation
    // again.
    window->startFinder(true);
    EXPECT_TRUE(window->enableFindLine());
    EXPECT_TRUE(window->frame()->rotatable);
    EXPECT_EQ(window->lineFinder()->GetMinimumLinePercentage(), 30);
    EXPECT_EQ(window->lineFinder()->GetPolarityMode(), 2);
    EXPECT_EQ(window->lineFinder()->GetSearchMode(), 1);
    EXPECT_EQ(window->editLocator()->GetMinimumRequiredFeatures(), 100);
    EXPECT_TRUE(window->editLocator()->GetToolUseEntireImage());
    window->startFinder(false);
    EXPECT_FALSE(window->enableFindLine());
    EXPECT_FALSE(window->frame()->rotatable);
}

// The picture is read with its real row length whatever its width.
TEST_F(Window, OddWidthBuildsTheSameContours)
{
    // QImage pads each line to a multiple of four bytes. An 8-bit line of 1278 pixels therefore
    // takes 1280 bytes, and reading it with the width as the row length would shift every row by
    // two more pixels.
    QVector<QPolygonF> results[2];
    int i = 0;
    for (int width : {1280, 1278}) {
        open(eightShapes(width));
        build();
        results[i++] = window->contourPolygons();
    }
    ASSERT_EQ(results[0].size(), 5);
    ASSERT_EQ(results[1].size(), results[0].size());
    // The contours correspond by index because both lists are sorted by point count, and the discs
    // are at the same places in both pictures.
    for (int c = 0; c < results[0].size(); ++c) {
        const QPointF a = results[0][c].boundingRect().center(), b = results[1][c].boundingRect().center();
        EXPECT_NEAR(a.x(), b.x(), 0.05) << c;
        EXPECT_NEAR(a.y(), b.y(), 0.05) << c;
    }
}

TEST(CreateModel, ReplacesTheWindowOnTheLatestFrame)
{
    VarnokTest::ScriptedDialogs dialogs;
    KVisionView *view = KVisionView::instance();
    QImage picture = eightShapes();
    // The clone owns its pixels, so the view does not depend on the local picture.
    view->setTestImage(mat(picture).clone());
    view->setCameraIndex(0);
    // The frame has to be grabbed after the picture is set and the camera chosen, because
    // createModel works on the frame stored for the current camera.
    view->grabFrame(0);
    // Earlier tests may have switched the pattern locator off.
    PropertyKeeper keeper;
    // Kept before it is changed, as the view is shared by the whole process.
    keeper.keep(view, {"byHexsight"});
    view->setByHexsight(true);
    view->createModel();
    // A QPointer turns null when its object is deleted, which is how the test sees that a replaced
    // window is really gone.
    QPointer<BuildModel> first = view->modelBuilder();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->cameraImage(), view->cameraImage(0));

    // The reset button replaces the very window it belongs to.
    first->findChild<QPushButton *>("button_reset")->click();
    QPointer<BuildModel> second = view->modelBuilder();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    // The old window is deleted later and not at once, since the click handler of its own button
    // is still running when it is replaced. No event loop runs here, so the test delivers the
    // deferred deletions itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    view->createModel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_TRUE(view->modelBuilder());

    view->setTestImage(cv::Mat());
    // The window has no parent that would delete it, and the view outlives the test.
    delete view->modelBuilder();
}

// The three windows have no parent: each opens in the middle of the screen,
// never with its corner off it.
TEST(CreateModel, TheWindowsOpenInTheMiddleOfTheScreen)
{
    VarnokTest::ScriptedDialogs dialogs;
    KVisionView *view = KVisionView::instance();
    QImage picture = eightShapes();
    view->setTestImage(mat(picture).clone());
    view->setCameraIndex(0);
    view->grabFrame(0);
    PropertyKeeper keeper;
    keeper.keep(view, {"byHexsight"});
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // An assertion that fails in here leaves only the lambda, so a missing window is reported by
    // name and the others are still checked.
    const auto placed = [&](QWidget *window, const char *name) {
        ASSERT_TRUE(window) << name;
        const QRect at = window->geometry();
        EXPECT_GE(at.left(), room.left()) << name;
        EXPECT_GE(at.top(), room.top()) << name;
        // A window larger than the screen cannot be centred with its corner still visible, so then
        // only the corner is checked. The tolerance of 1 allows for the rounding of odd sizes.
        if (at.width() <= room.width())
            EXPECT_NEAR(at.center().x(), room.center().x(), 1) << name;
        if (at.height() <= room.height())
            EXPECT_NEAR(at.center().y(), room.center().y(), 1) << name;
    };
    view->setByHexsight(true);
    view->createModel();
    placed(view->modelBuilder(), "model builder");
    view->openVTK();
    placed(view->toolKitsWindow(), "tool kit");
    // The same createModel call opens the contour model window instead when the property is off.
    view->setByHexsight(false);
    view->createModel();
    placed(view->contourModelWindow(), "contour model window");

    delete view->modelBuilder();
    delete view->toolKitsWindow();
    delete view->contourModelWindow();
    view->setTestImage(cv::Mat());
}

// Windows opened while the live loop replaces the frames take whole copies.
TEST(CreateModel, WindowsOpenWhileTheLiveLoopReplacesFrames)
{
    VarnokTest::ScriptedDialogs dialogs;
    KVisionView *view = KVisionView::instance();
    QImage picture = eightShapes();
    view->setTestImage(mat(picture).clone());
    view->setCameraIndex(0);
    view->setRefreshIndex(0);
    view->grabFrame(0);
    PropertyKeeper keeper;
    keeper.keep(view, {"byHexsight"});
    view->setByHexsight(true);
    // The reference is taken before the thread starts. The test picture never changes, so each
    // later frame must equal it, and any difference means that a window got a partly written
    // frame.
    const QImage frame = view->cameraImage(0);
    ASSERT_FALSE(frame.isNull());
    // From here to the join nothing may leave the test early: destroying a thread that was not
    // joined ends the process. The assertion therefore stands above, and only expectations follow.
    std::thread live([view] { view->liveLoop(); });
    QElapsedTimer running;
    running.start();
    int opened = 0;
    bool whole = true;
    // Two seconds of overlap, so that many window openings fall into the moments when the loop is
    // replacing the frame.
    while (running.elapsed() < 2000) {
        view->createModel();
        ++opened;
        const QImage shown = view->modelBuilder()->cameraImage();
        whole = whole && shown == frame;
        QCoreApplication::processEvents();
        // Each call replaces the window before it. Without this the replaced windows would pile up
        // until the end of the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The loop ends only when told to, so it is stopped before the join, which would otherwise
    // never return.
    view->stopLive();
    live.join();
    EXPECT_GT(opened, 1);
    EXPECT_TRUE(whole);
    // The thread has ended by now, so the last window and the test picture are removed with no
    // frame being written.
    delete view->modelBuilder();
    view->setTestImage(cv::Mat());
}

} // namespace
