// The canvas view in the main window with the real services: a drawing
// opened shows under rulers and is selected, zoomed and panned with the
// mouse; on the simulated card its menu's cut preview moves the platform.

#include "app/QmlPublication.h"

#include "VarnokTest.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"

#include "jobedit/CutPreView.h"
#include "tests/jobedit/PreviewCardFixture.h"
#include "vision/KVisionView.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QString polygonDrawing()
{
    return VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/Polygon_2007.dxf");
}

// main.qml on the published services, shown and past its opening animation,
// with the warnings of the canvas's document.
class MainWindow
{
public:
    MainWindow()
    {
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list) {
                if (e.url().toString().contains(QLatin1String("MainView")))
                    warnings << e.toString();
            }
        });
        QmlPublication::publish(engine, cameraView);
    }
    void load()
    {
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_TRUE(window);
        window->resize(1200, 900);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The opening animation scales the content from 0 to 1; a loaded
        // machine can take longer than its half second.
        QQuickItem *content = window->findChild<QQuickItem *>(QStringLiteral("fileNameLabel"))->parentItem();
        ASSERT_TRUE(QTest::qWaitFor([content] { return content->scale() == 1 && content->opacity() == 1; }));
        view = window->findChild<QQuickItem *>(QStringLiteral("mainView"));
        ASSERT_TRUE(view);
    }

    QStringList warnings;
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QQuickWindow *window = nullptr;
    QQuickItem *view = nullptr;
};

// The item of that name under root, through the items' own tree.
QQuickItem *itemNamed(QQuickItem *root, const char *name)
{
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

} // namespace

TEST(MainViewWindow, DrawingIsShownSelectedZoomedAndPanned)
{
    const QString drawing = polygonDrawing();
    if (!QFile::exists(drawing))
        GTEST_SKIP() << "no shared fixtures";
    VarnokTest::ScriptedDialogs dialogs;
    MainWindow main;
    ASSERT_NO_FATAL_FAILURE(main.load());
    QQuickWindow *window = main.window;
    QQuickItem *view = main.view;
    KDrawingView *canvas = KDrawingView::instance();
    EXPECT_EQ(canvas->parentItem(), view->findChild<QQuickItem *>(QStringLiteral("drawArea")));
    ASSERT_GT(view->width(), 100);
    ASSERT_GT(view->height(), 100);
    EXPECT_TRUE(view->findChild<QQuickItem *>(QStringLiteral("topRuler"))->isVisible());

    ASSERT_TRUE(KActionDispatch::instance()->openFile(drawing, false));
    canvas->fitAll();
    QTest::qWait(50);
    const auto entities = KDocumentManager::instance()->allEntities();
    ASSERT_FALSE(entities.isEmpty());
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
    for (const auto &e : entities)
        e->setFlag(KEntity::Selected, false);

    // A band over the whole canvas, dragged rightwards from the bottom left
    // (the rulers let it through; the corner switch would not): everything
    // inside is selected.
    QSignalSpy infos(canvas, &KDrawingView::notifyDrawInfo);
    const QPoint bottomLeft = view->mapToScene(QPointF(8, view->height() - 8)).toPoint();
    const QPoint topRight = view->mapToScene(QPointF(view->width() - 8, 8)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, bottomLeft);
    QTest::mouseMove(window, (bottomLeft + topRight) / 2);
    QTest::mouseMove(window, topRight);
    QTest::mouseRelease(window, Qt::LeftButton, {}, topRight);
    EXPECT_EQ(KDocumentManager::instance()->selectedEntities().size(), entities.size());
    // Clearing the selection (what a click on an empty spot does) is no cancelled input.
    KActionDispatch::instance()->reset();
    QCoreApplication::processEvents();
    for (const QList<QVariant> &args : infos)
        EXPECT_NE(args.value(0).toString(), QStringLiteral("取消"));
    for (const auto &e : entities)
        e->setFlag(KEntity::Selected, true);
    emit canvas->notifyUpdate();

    const double factor = canvas->factor();
    const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    QWheelEvent wheel(centre, centre, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_NEAR(canvas->factor(), factor / 0.7, factor * 1e-9);

    const QPointF offset = canvas->offset();
    QTest::mousePress(window, Qt::MiddleButton, {}, centre.toPoint());
    QTest::mouseMove(window, centre.toPoint() + QPoint(40, 25));
    QTest::mouseRelease(window, Qt::MiddleButton, {}, centre.toPoint() + QPoint(40, 25));
    EXPECT_EQ(canvas->offset(), offset + QPointF(40, 25));

    // The selection's handles go with the selection.
    QQuickItem *frame = view->findChild<QQuickItem *>(QStringLiteral("frameLayer"));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->property("handlePath").toString().isEmpty(); }));
    KActionDispatch::instance()->eraseSelected();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->selectedCount() == 0; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->property("handlePath").toString().isEmpty(); }, 5000))
        << frame->property("handlePath").toString().toStdString();
    EXPECT_TRUE(frame->property("framePath").toString().isEmpty());
    EXPECT_TRUE(main.warnings.isEmpty()) << main.warnings.join('\n').toStdString();
}

// The canvas menu's cut preview on the simulated card: the platform brings
// the camera (10, 5 mm from the head) over the clicked point, the menu then
// offers to remove the preview, and the translate page's edit rebuilds it.
class MainViewCutPreview : public PreviewCardFixture
{
protected:

    QObject *entry(const char *name) const { return main.view->findChild<QObject *>(QLatin1String(name)); }
    QObject *menu() const { return entry("contextMenu"); }
    // Right-clicks the canvas at p and waits for its menu.
    void openMenu(const QPoint &p)
    {
        QTest::mouseClick(main.window, Qt::RightButton, {}, p);
        ASSERT_TRUE(QTest::qWaitFor([this] { return menu()->property("visible").toBool(); }));
    }
    void closeMenu()
    {
        QMetaObject::invokeMethod(menu(), "close");
        ASSERT_TRUE(QTest::qWaitFor([this] { return !menu()->property("visible").toBool(); }));
    }
    bool shown(const char *name) const { return entry(name)->property("visible").toBool(); }

    MainWindow main;
};

TEST_F(MainViewCutPreview, MenuPreviewMovesTheCameraOverThePoint)
{
    const QString drawing = polygonDrawing();
    if (!QFile::exists(drawing))
        GTEST_SKIP() << "no shared fixtures";
    VarnokTest::ScriptedDialogs dialogs;
    ASSERT_NO_FATAL_FAILURE(main.load());
    ASSERT_TRUE(KActionDispatch::instance()->openFile(drawing, false));
    KDrawingView *canvas = KDrawingView::instance();
    canvas->fitAll();
    KActionDispatch::instance()->setCurrentOperation(QStringLiteral("select"));
    QTest::qWait(50);
    sim->clearLog();

    const QPointF local(main.view->width() / 2, main.view->height() / 2);
    const QPoint at = main.view->mapToScene(local).toPoint();
    const QPointF world = canvas->screenToWorld(main.view->mapFromScene(QPointF(at)));
    ASSERT_NO_FATAL_FAILURE(openMenu(at));
    EXPECT_TRUE(shown("cutPreview"));
    EXPECT_FALSE(shown("deletePreview"));
    QMetaObject::invokeMethod(entry("cutPreview"), "triggered");
    ASSERT_NO_FATAL_FAILURE(closeMenu());

    CutPreView *preview = CutPreView::instance();
    EXPECT_TRUE(preview->showPreView());
    EXPECT_EQ(preview->pickedPoint(), world);
    EXPECT_EQ(KVisionView::instance()->offsetX(), 10.0);
    double x = 0, y = 0, z = 0, w = 0;
    for (int motor = 1; motor <= 2; ++motor)
        ASSERT_TRUE(waitStill(motor));
    ASSERT_TRUE(card.GetPos(&x, &y, &z, &w));
    EXPECT_NEAR(x, world.x() - 10, 1e-3);
    EXPECT_NEAR(y, world.y() - 5, 1e-3);
    const int entities = KDocumentManager::instance()->allEntities().size();
    EXPECT_EQ(KVisionView::instance()->overlayPaths().size(), entities);

    // The translate page's edit moves the previewed outlines with the job.
    const QList<QPolygonF> before = KVisionView::instance()->overlayPaths();
    for (const KEntityHandle &e : KDocumentManager::instance()->allEntities())
        e->setFlag(KEntity::Selected);
    ASSERT_TRUE(QMetaObject::invokeMethod(main.window, "openEditData", Q_ARG(QVariant, 1)));
    QQuickItem *ok = nullptr, *field = nullptr;
    for (QWindow *top : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(top); quick && quick != main.window) {
            ok = ok ? ok : itemNamed(quick->contentItem(), "translateOk");
            field = field ? field : itemNamed(quick->contentItem(), "translateX");
        }
    ASSERT_TRUE(ok && field);
    ASSERT_TRUE(QTest::qWaitFor([ok] { return ok->isVisible(); }));
    field->setProperty("text", "7");
    ASSERT_TRUE(QMetaObject::invokeMethod(ok, "clicked"));
    const QList<QPolygonF> after = KVisionView::instance()->overlayPaths();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_FALSE(after.isEmpty());
    ASSERT_EQ(after.first().size(), before.first().size());
    EXPECT_NEAR(after.first().first().x(), before.first().first().x() + 7, 1e-9);

    ASSERT_NO_FATAL_FAILURE(openMenu(at));
    EXPECT_TRUE(shown("deletePreview"));
    QMetaObject::invokeMethod(entry("deletePreview"), "triggered");
    ASSERT_NO_FATAL_FAILURE(closeMenu());
    EXPECT_FALSE(preview->showPreView());
    EXPECT_TRUE(KVisionView::instance()->overlayPaths().isEmpty());
    ASSERT_NO_FATAL_FAILURE(openMenu(at));
    EXPECT_FALSE(shown("deletePreview"));
    EXPECT_TRUE(main.warnings.isEmpty()) << main.warnings.join('\n').toStdString();
}
