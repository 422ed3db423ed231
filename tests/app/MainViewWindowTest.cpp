// The canvas view in the main window with the real services: a drawing
// opened shows under rulers and is selected, zoomed and panned with the mouse.

#include "app/QmlPublication.h"

#include "VarnokTest.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

TEST(MainViewWindow, DrawingIsShownSelectedZoomedAndPanned)
{
    const QString drawing = VarnokTest::sharedDir() + QStringLiteral("/fixtures/cad/Polygon_2007.dxf");
    if (!QFile::exists(drawing))
        GTEST_SKIP() << "no shared fixtures";
    VarnokTest::ScriptedDialogs dialogs;
    QStringList warnings;
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError> &list) {
        for (const QQmlError &e : list) {
            if (e.url().toString().contains(QLatin1String("MainView")))
                warnings << e.toString();
        }
    });
    std::optional<KImageView> cameraView;
    QmlPublication::publish(engine, cameraView);
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    ASSERT_TRUE(window);
    window->resize(1200, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The opening animation scales the content from 0 to 1; a loaded machine
    // can take longer than its half second.
    QQuickItem *content = window->findChild<QQuickItem *>(QStringLiteral("fileNameLabel"))->parentItem();
    ASSERT_TRUE(QTest::qWaitFor([content] { return content->scale() == 1 && content->opacity() == 1; }));

    auto *view = window->findChild<QQuickItem *>(QStringLiteral("mainView"));
    ASSERT_TRUE(view);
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
    const QPoint bottomLeft = view->mapToScene(QPointF(8, view->height() - 8)).toPoint();
    const QPoint topRight = view->mapToScene(QPointF(view->width() - 8, 8)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, bottomLeft);
    QTest::mouseMove(window, (bottomLeft + topRight) / 2);
    QTest::mouseMove(window, topRight);
    QTest::mouseRelease(window, Qt::LeftButton, {}, topRight);
    EXPECT_EQ(KDocumentManager::instance()->selectedEntities().size(), entities.size());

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
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
