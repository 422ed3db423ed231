/*
 * Drives the tool kit window as a user would, with mouse, wheel, key and button events on drawn
 * pictures whose geometry is known. Most tests share a fixture that opens a window, drags a region
 * to build the model, places the line tool and then executes. A region can be drawn only in mode
 * 3, in which a window starts, and executing needs a built model. Message and text dialogs are
 * answered by a script that records them. The last test goes through the shared vision view
 * instead, and checks how windows are replaced and released, also while a live thread delivers
 * frames.
 */
#include "vision/VisionToolKits.h"
#include "vision/FreeRectangle.h"
#include "vision/KVisionView.h"
#include "vision/Marker.h"

#include "AdapterWorkFolder.h"
#include "HSDrawing.h"
#include "VarnokTest.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace HSDrawing;

namespace {

// The part sits in the middle of the 1280 x 960 picture, and kRegion is centred on it: 500 + 280 /
// 2 is 640 and 390 + 180 / 2 is 480.
const cv::Point2d kPart(640, 480);
const QRectF kRegion(500, 390, 280, 180);
// An edge through this point, turned 30 degrees clockwise as shown.
const cv::Point2d kEdge(900, 700);

// The part on black, and, when given, a grey half-plane whose edge runs
// through edge at degrees counter-clockwise as shown.
QImage picture(bool withEdge = false, cv::Point2d edge = {}, double degrees = 0)
{
    QImage image = blank(1280, 960, 0);
    if (withEdge) {
        const double a = degrees * M_PI / 180;
        // Image y grows downwards, hence the minus signs. u runs along the edge and v points to
        // its grey side: at 0 degrees v is (0, -1), so the grey lies above the edge.
        const cv::Point2d u(std::cos(a), -std::sin(a)), v(-std::sin(a), -std::cos(a));
        // 2000 is longer than the picture's diagonal of 1600, so with an edge point inside the
        // picture the ends of the polygon stay out of sight.
        polygon(image, {edge - 2000 * u, edge + 2000 * u, edge + 2000 * u + 2000 * v, edge - 2000 * u + 2000 * v},
                120);
    }
    // Drawn last, so that the grey half-plane cannot cover the part.
    part(image, kPart.x, kPart.y, 0, 1, 255, 0);
    return image;
}

// The cross product with the unit vector u is the distance to the endless line, so a point found
// beyond the end of the tool is measured rightly too. At 0 degrees a point 2 below the line gives
// 2.
double distanceToLine(double x, double y, cv::Point2d point, double degrees)
{
    const double a = degrees * M_PI / 180;
    const cv::Point2d d(x - point.x, y - point.y), u(std::cos(a), -std::sin(a));
    return std::abs(d.x * u.y - d.y * u.x);
}

struct ToolKits : ::testing::Test
{
    VisionToolKits &open(const QImage &image = picture())
    {
        // The new window is built before the old one is destroyed. Pointers taken from the earlier
        // window are dead after a second open().
        window.reset(new VisionToolKits(image));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // The result is rounded to whole view pixels, which is why the tests allow 2 scene units. It
    // depends on the current zoom and scroll, so it must be worked out anew for each event.
    QPoint at(QPointF scenePoint) const { return window->mapFromScene(scenePoint); }
    void moveTo(QPointF scenePoint)
    {
        // The event carries the left button as held down, so the view sees a drag rather than a
        // bare move.
        QMouseEvent event(QEvent::MouseMove, window->viewportTransform().map(scenePoint), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->viewport(), &event);
    }
    // Draws the model region with the mouse (mode 3).
    void drawRegion(const QRectF &region)
    {
        // The move goes only to the centre, so the far corner of the region has to come from the
        // release.
        QTest::mousePress(window->viewport(), Qt::LeftButton, Qt::NoModifier, at(region.topLeft()));
        moveTo(region.center());
        QTest::mouseRelease(window->viewport(), Qt::LeftButton, Qt::NoModifier, at(region.bottomRight()));
    }
    // The script outlives a second open() within a test, so texts pile up and later checks look at
    // the last one.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &m : dialogs.messages())
            texts << m.text;
        return texts;
    }
    QPushButton *button(const char *name) const { return window->findChild<QPushButton *>(name); }
    // The picture of kEdge, the model built and the line tool on the edge.
    void openAtTheTurnedEdge()
    {
        // The same slope has two signs: picture() counts counter-clockwise, while a graphics item
        // turns clockwise for positive degrees.
        open(picture(true, kEdge, -30));
        drawRegion(kRegion);
        ASSERT_TRUE(window->buildSuc());
        placeTool(QPointF(kEdge.x, kEdge.y), 30);
    }
    // The line tool centred at centre, turned by degrees as a graphics item.
    void placeTool(QPointF centre, int degrees)
    {
        FreeRectangle *tool = window->lineTool();
        tool->rect = QRectF(0, 0, 300, 60);
        tool->updateItems();
        tool->angle = degrees;
        // Turning about the centre keeps the centre in place, which the position worked out below
        // relies on.
        tool->setTransformOriginPoint(tool->boundingRect().center());
        tool->setRotation(degrees);
        // Position zero first, so that mapToScene gives the centre's offset alone. With a centre
        // at (150, 30), a target of (900, 700) gives the position (750, 670).
        tool->setPos(0, 0);
        tool->setPos(centre - tool->mapToScene(tool->boundingRect().center()));
    }

    AdapterWorkFolder folder;
    VarnokTest::ScriptedDialogs dialogs;
    // Members are destroyed in reverse order, so the window goes while the scripted dialogs and
    // the work folder still exist.
    std::unique_ptr<VisionToolKits> window;
};

TEST_F(ToolKits, Construction)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("视觉工具集"));
    // 0.8 x 1280 x 960 is 1024 x 768, kept within 1366 x 698.
    EXPECT_EQ(window->size(), QSize(930, 698));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->contrastBox()->currentText(), QStringLiteral("低"));
    EXPECT_EQ(window->contrastBox()->count(), 3);
    // Five buttons of 80 come before the box, hence 400.
    EXPECT_EQ(window->contrastBox()->geometry(), QRect(400, 0, 80, 25));
    const struct
    {
        const char *name;
        const char *text;
        int x;
    } buttons[] = {{"button_reset", "重置", 0},      {"button_execute", "执行", 80},
                   {"button_origin", "识别点", 160},  {"button_reference", "参照点", 240},
                   {"button_export", "导出", 320}};
    for (const auto &b : buttons) {
        QPushButton *pushButton = button(b.name);
        ASSERT_TRUE(pushButton) << b.name;
        EXPECT_EQ(pushButton->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(pushButton->geometry(), QRect(b.x, 0, 80, 25)) << b.name;
    }
    EXPECT_EQ(window->interactionMode(), 3);
    EXPECT_EQ(window->dragMode(), QGraphicsView::RubberBandDrag);
    EXPECT_EQ(window->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(window->backgroundBrush().style(), Qt::Dense2Pattern);
    EXPECT_EQ(window->backgroundBrush().color(), QColor(Qt::darkCyan));
    EXPECT_EQ(window->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(window->lineTool()->rotatable);
    EXPECT_FALSE(window->originMarker()->isVisible());
    EXPECT_FALSE(window->cursorMarker()->isVisible());
    EXPECT_EQ(window->resultText()->pos(), QPointF(640, 20));
    EXPECT_EQ(window->resultText()->defaultTextColor(), QColor(102, 205, 170));
    EXPECT_EQ(window->foundLine()->pen().color(), QColor(0, 191, 255));
    EXPECT_EQ(window->locator()->GetMinimumModelPercentage(), 80);
    EXPECT_EQ(window->lineFinder()->GetInputView(), QStringLiteral("Acquisition"));
    window->contrastBox()->setCurrentIndex(2);
    EXPECT_EQ(window->conThresIndex(), 2);

    // A null picture has no size to scale, so the window falls back to a fixed one.
    VisionToolKits empty{QImage()};
    EXPECT_EQ(empty.size(), QSize(800, 600));
}

TEST_F(ToolKits, BuildAndRefusals)
{
    open();
    window->executeOnce();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("定位失败!")}) << "no model yet";

    drawRegion(kRegion);
    EXPECT_EQ(messageTexts().last(), QStringLiteral("Build Finished!"));
    EXPECT_TRUE(window->buildSuc());
    // Building leaves mode 3, so further drags scroll the picture instead of drawing another
    // region.
    EXPECT_EQ(window->interactionMode(), 0);
    EXPECT_EQ(window->dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_TRUE(window->originMarker()->isVisible());
    EXPECT_NEAR(window->modelRegion().left(), kRegion.left(), 2);
    EXPECT_NEAR(window->modelRegion().bottom(), kRegion.bottom(), 2);

    // A flat region: nothing to export, no question asked.
    open(blank(1280, 960, 90));
    drawRegion(kRegion);
    EXPECT_EQ(messageTexts().last(), QStringLiteral("No Contours!"));
    EXPECT_FALSE(window->buildSuc());
    window->exportDatabase();
    EXPECT_TRUE(dialogs.textRequests().isEmpty());
}

TEST_F(ToolKits, ReferencePointsAndExport)
{
    open();
    drawRegion(kRegion);
    ASSERT_TRUE(window->buildSuc());
    QSignalSpy changed(window.get(), &VisionToolKits::rnumChanged);
    button("button_reference")->click();
    // All three points lie inside kRegion.
    const QPointF clicks[] = {{600, 450}, {700, 500}, {650, 420}};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at(clicks[i]));
        EXPECT_EQ(window->resultText()->toPlainText(), QStringLiteral("P%1").arg(i + 1));
        EXPECT_NEAR(window->resultText()->pos().x(), clicks[i].x(), 2);
        EXPECT_NEAR(window->resultText()->pos().y(), clicks[i].y(), 2);
    }
    EXPECT_EQ(window->rnum(), 3);
    // The clicks raise rnum without its signal, so the count has to be read from rnum() itself.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(window->locator()->GetModel(0)->GetReferencePointCount(), 3);

    VarnokTest::MessageCapture log;
    // A name that leads out of the vision folder must give neither a file nor the success message.
    // This check comes before the good export because the log keeps its texts.
    dialogs.answerNextText(QStringLiteral("../x"));
    window->exportDatabase();
    EXPECT_FALSE(QFileInfo::exists(folder.root + QStringLiteral("/x.hdb")));
    EXPECT_FALSE(log.contains(QStringLiteral("导出成功!")));
    ASSERT_EQ(dialogs.textRequests().size(), 1);
    EXPECT_EQ(dialogs.textRequests().first().label, QStringLiteral("DataBase:"));
    EXPECT_EQ(dialogs.textRequests().first().text, QStringLiteral("finder.hdb"));
    ASSERT_TRUE(QDir().mkpath(folder.vision()));
    // The name is given without an ending, and the export adds .hdb.
    dialogs.answerNextText(QStringLiteral("partB"));
    window->exportDatabase();
    EXPECT_TRUE(QFileInfo(folder.vision() + QStringLiteral("/partB.hdb")).isFile());
    EXPECT_TRUE(log.contains(QStringLiteral("导出成功!")));
}

TEST_F(ToolKits, TurnedToolFindsTheEdge)
{
    const cv::Point2d edge = kEdge;
    openAtTheTurnedEdge();
    window->executeOnce();
    const QString text = window->resultText()->toPlainText();
    // Groups 3 and 4 hold x and y of P1, groups 5 and 6 those of P2; the loop below picks each
    // pair by its first group.
    const QRegularExpression found(QStringLiteral(
        "^\\[(-?\\d+\\.\\d\\d),(-?\\d+\\.\\d\\d)\\],P1:\\[([^,]+),([^\\]]+)\\],P2:\\[([^,]+),([^\\]]+)\\],"
        "LineAngle:[^,]+,AvgContrast:[^,]+,MatchQuality:\\d\\.\\d\\d,FitQuality:[^,]+$"));
    const QRegularExpressionMatch m = found.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_TRUE(window->foundLine()->isVisible());
    EXPECT_FALSE(window->originMarker()->isVisible());
    EXPECT_EQ(window->foundLine()->pen().color(), QColor(Qt::red));
    for (int p : {3, 5})
        EXPECT_LT(distanceToLine(m.captured(p).toDouble(), m.captured(p + 1).toDouble(), edge, -30), 2.0)
            << text.toStdString();
    const QLineF line = window->foundLine()->line();
    EXPECT_LT(distanceToLine(line.p1().x(), line.p1().y(), edge, -30), 2.0);
    // The slope lies in the end points and not in a rotation of the item, so line() can be
    // compared with the edge directly.
    EXPECT_EQ(window->foundLine()->rotation(), 0);

    // Off the edge: the kit's message and the tool position.
    placeTool(QPointF(250, 200), 30);
    window->executeOnce();
    const QRegularExpression failed(QStringLiteral("^\\[\\d+\\].*,ToolPos:-?\\d+\\.\\d\\d,[-0-9.e+]+$"));
    EXPECT_TRUE(failed.match(window->resultText()->toPlainText()).hasMatch())
        << window->resultText()->toPlainText().toStdString();
    EXPECT_FALSE(window->foundLine()->isVisible());
}

// "执行" always shows something: zoomed in away from the result's place,
// the result text comes into sight; a window without a picture says why
// nothing runs.
TEST_F(ToolKits, ExecuteShowsItsResultInSightOrWhyThereIsNone)
{
    openAtTheTurnedEdge();
    // Each notch zooms by 1.5, so three give 3.375 times the first scale.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent up(QPointF(400, 400), window->mapToGlobal(QPoint(400, 400)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->viewport(), &up);
    }
    // Taken once before executing and used again afterwards, so the text itself has to move into
    // the area that was visible.
    const QRectF shown = window->mapToScene(window->viewport()->rect()).boundingRect();
    ASSERT_FALSE(shown.contains(window->resultText()->sceneBoundingRect().topLeft())) << "out of sight at first";
    window->executeOnce();
    EXPECT_TRUE(window->resultText()->toPlainText().contains(QStringLiteral("LineAngle:")))
        << window->resultText()->toPlainText().toStdString();
    EXPECT_TRUE(shown.contains(window->resultText()->sceneBoundingRect().topLeft()));

    const int before = dialogs.messages().size();
    // This window has no model either, yet the message names the picture, so that check must come
    // first.
    VisionToolKits empty{QImage()};
    empty.executeOnce();
    ASSERT_EQ(dialogs.messages().size(), before + 1);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("没有图像，不能执行!"));
}

TEST_F(ToolKits, Input)
{
    open();
    const QTransform start = window->transform();
    // 120 is one notch of a common wheel. The notch back must undo it exactly, or the scale would
    // drift.
    QWheelEvent up(QPointF(100, 100), window->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->viewport(), &up);
    EXPECT_NEAR(window->transform().m11(), start.m11() * 1.5, 1e-9);
    QWheelEvent down(QPointF(100, 100), window->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->viewport(), &down);
    EXPECT_NEAR(window->transform().m11(), start.m11(), 1e-9);
    EXPECT_EQ(window->dragMode(), QGraphicsView::ScrollHandDrag);

    button("button_origin")->click();
    EXPECT_EQ(window->interactionMode(), 4);
    EXPECT_TRUE(window->isFree());
    EXPECT_TRUE(window->cursorMarker()->isVisible());
    moveTo(QPointF(300, 300));
    EXPECT_NEAR(window->cursorMarker()->pos().x(), 300, 2);
    // The left click sets the point but does not end the mode; the right click below does, and
    // hides the marker that followed the mouse.
    QTest::mouseClick(window->viewport(), Qt::LeftButton, Qt::NoModifier, at(QPointF(320, 310)));
    EXPECT_TRUE(window->hasRecP());
    EXPECT_NEAR(window->originPoint().x(), 320, 2);
    QTest::mouseClick(window->viewport(), Qt::RightButton, Qt::NoModifier, at(QPointF(300, 300)));
    EXPECT_FALSE(window->cursorMarker()->isVisible());
    EXPECT_FALSE(window->isFree());
    EXPECT_EQ(window->interactionMode(), 2);
    EXPECT_EQ(window->dragMode(), QGraphicsView::NoDrag);

    VarnokTest::MessageCapture log;
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ShiftModifier);
    EXPECT_TRUE(log.contains(QStringLiteral("Shift + E")));
}

TEST(OpenVTK, ReplacesTheWindowOnTheShownFrame)
{
    VarnokTest::ScriptedDialogs dialogs;
    KVisionView *view = KVisionView::instance();
    QImage shown = picture();
    // The clone has pixels of its own, so the view does not depend on the life of the local
    // picture.
    view->setTestImage(mat(shown).clone());
    view->setCameraIndex(0);
    view->grabFrame(0);
    view->openVTK();
    // A QPointer turns null when its window is deleted, which lets the test see the moment of
    // release.
    QPointer<VisionToolKits> first = view->toolKitsWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->picture(), view->cameraImage(0));

    // "重置" replaces the very window it belongs to.
    first->findChild<QPushButton *>("button_reset")->click();
    QPointer<VisionToolKits> second = view->toolKitsWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(first) << "released only once the event loop ran";
    // processEvents() does not carry out deferred deletes outside a running event loop, so they
    // are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    // Opened while the live loop replaces the frames: whole copies.
    view->setRefreshIndex(0);
    // The test image does not change, so every frame of the loop equals this one and a half-copied
    // picture would differ.
    const QImage frame = view->cameraImage(0);
    // From here to join() no ASSERT may leave the test, since destroying a thread that is still
    // joinable ends the program. The results are therefore collected and checked afterwards.
    std::thread live([view] { view->liveLoop(); });
    QElapsedTimer running;
    running.start();
    bool whole = true;
    int opened = 0;
    while (running.elapsed() < 1500) {
        view->openVTK();
        ++opened;
        whole = whole && view->toolKitsWindow()->picture() == frame;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The loop must be told to stop first, or join() would wait for good.
    view->stopLive();
    live.join();
    EXPECT_GT(opened, 1);
    EXPECT_TRUE(whole);
    // The view is shared and outlives this test, so the window and the test image are taken back
    // by hand.
    delete view->toolKitsWindow();
    view->setTestImage(cv::Mat());
}

} // namespace
