// The canvas as the application shell publishes it: the context property
// "drawingView" and the singleton type KDrawingView, in a real window.

#include "documents/KDocumentManager.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityLine.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records what QML handlers pass to it, and whether they ran on the GUI thread.
class Recorder : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void record(const QString &what)
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append(what);
        m_onGuiThread = m_onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    bool onGuiThread() const
    {
        QMutexLocker lock(&m_mutex);
        return m_onGuiThread;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
    bool m_onGuiThread = true;
};

void publish(QQmlEngine &engine)
{
    qmlRegisterSingletonType<KDrawingView>("Varnok", 1, 0, "KDrawingView", KDrawingView::qmlInstance);
    engine.rootContext()->setContextProperty(QStringLiteral("drawingView"), KDrawingView::instance());
}

std::unique_ptr<QObject> create(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.create());
    EXPECT_TRUE(root) << component.errorString().toStdString();
    return root;
}

// A 400 x 300 window with the canvas filling it and repainting on notifyUpdate.
std::unique_ptr<QObject> createCanvasWindow(QQmlEngine &engine, const QByteArray &members)
{
    return create(engine, "import QtQuick 2.15\n"
                          "import QtQuick.Window 2.15\n"
                          "import Varnok 1.0\n"
                          "Window {\n"
                          "  width: 400; height: 300; visible: true; color: 'black'\n"
                          "  Item { id: area; anchors.fill: parent }\n"
                          "  Component.onCompleted: {\n"
                          "    drawingView.parent = area\n"
                          "    drawingView.width = 400; drawingView.height = 300 }\n"
                          "  Connections { target: drawingView\n"
                          "    function onNotifyUpdate() { drawingView.update() } }\n"
                              + members + "}\n");
}

// The canvas window of no extra members, shown; null when it would not show.
QQuickWindow *exposedCanvasWindow(QQmlEngine &engine, std::unique_ptr<QObject> &root)
{
    publish(engine);
    root = createCanvasWindow(engine, "");
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    return window && QTest::qWaitForWindowExposed(window, 5000) ? window : nullptr;
}

int countColour(const QImage &img, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += (img.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return n;
}

} // namespace

TEST(KDrawingViewQml, WindowShowsTheDocumentAfterFitAll)
{
    auto line = KEntityHandle(new KEntityLine(0, 0, 100, 50));
    line->setLayer(1);
    KDocumentManager::instance()->addEntity(line);

    QPointer<KDrawingView> view = KDrawingView::instance();
    {
        QQmlEngine engine;
        publish(engine);
        std::unique_ptr<QObject> root = createCanvasWindow(engine, "  property real shownFactor: KDrawingView.factor\n"
                                                                   "  function fit() { KDrawingView.fitAll() }\n");
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 5000));
        EXPECT_EQ(countColour(window->grabWindow(), qRgb(0, 0xff, 0)), 0);

        ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "fit"));
        // Fitted: the line runs corner to corner of 91 % of the item.
        EXPECT_NEAR(view->factor(), 400 / (100 * 1.1), 1e-9);
        EXPECT_DOUBLE_EQ(root->property("shownFactor").toDouble(), view->factor());
        int green = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (green = countColour(window->grabWindow(), qRgb(0, 0xff, 0))) > 250; },
                                    5000))
            << green << " green pixels";
        view->setParentItem(nullptr);
    }
    // The engine is gone; the process-wide canvas is not.
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.data(), KDrawingView::instance());
}

// A drawing taken in while the views hold their refresh: the window keeps
// what it showed until the hold is cleared, then the canvas paints first and
// the hold ends (the views refresh) only after that frame, never left set.
TEST(KDrawingViewQml, ClearedHoldPaintsFirstAndThenEnds)
{
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    QPointer<KDrawingView> view = KDrawingView::instance();
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = exposedCanvasWindow(engine, root);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->grabWindow().isNull(); }, 5000));
    const QRgb green = qRgb(0, 0xff, 0);

    view->setUpdatesHeld(true);
    auto line = KEntityHandle(new KEntityLine(0, 0, 100, 50));
    line->setLayer(1);
    documents->addEntity(line);
    view->fitAll();
    view->update();
    EXPECT_EQ(countColour(window->grabWindow(), green), 0) << "held: the window shows what it showed";

    QList<bool> heldAtRefresh;
    int greenAtRefresh = -1;
    QObject::connect(view, &KDrawingView::updatesHeldChanged, root.get(), [&] {
        heldAtRefresh << view->updatesHeld();
        greenAtRefresh = countColour(window->grabWindow(), green);
    });
    view->setUpdatesHeld(false);
    EXPECT_TRUE(view->updatesHeld()) << "the held paint comes first";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->updatesHeld(); }, 2000));
    EXPECT_EQ(heldAtRefresh, QList<bool>{false});
    EXPECT_GT(greenAtRefresh, 250) << "the views refresh after the frame of the new drawing";

    // With nothing held back the hold ends at once.
    view->setUpdatesHeld(true);
    view->setUpdatesHeld(false);
    EXPECT_FALSE(view->updatesHeld());
    view->setParentItem(nullptr);
    documents->clearEntities();
}

// A large drawing in a window is painted in parts, one a frame, while the
// window keeps turning; the last part gives what one whole paint gives, and
// an edit announced in between, or the drawing emptied, starts it afresh.
TEST(KDrawingViewQml, ALargeDrawingComesInPartsAndEndsAsTheWholePaint)
{
    KDocumentManager *documents = KDocumentManager::instance();
    documents->clearEntities();
    // Lines long enough to be drawn as lines, not as one point each.
    const auto addLines = [documents] {
        for (int i = 0; i < 12000; ++i) {
            const double x = 2 * (i % 150), y = 2 * (i / 150);
            auto e = KEntityHandle(new KEntityLine(x, y, x + 9, y));
            e->setLayer(1);
            documents->addEntity(e);
        }
    };
    addLines();
    KDrawingView *view = KDrawingView::instance();
    // One run: the parts' count does not hang on the machine's cores.
    view->setPaintThreads(1);
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = exposedCanvasWindow(engine, root);
    ASSERT_TRUE(window);
    const QRgb green = qRgb(0, 0xff, 0);
    // Frames until the paint is whole; the green pixels of each.
    const auto frames = [&] {
        QList<int> counts;
        do {
            QCoreApplication::processEvents();
            counts << countColour(window->grabWindow(), green);
        } while (view->paintPending() && counts.size() < 10000);
        return counts;
    };

    view->setPaintSliceMs(0); // whole, as without a window
    view->fitAll();
    frames();
    const QImage whole = window->grabWindow();
    ASSERT_GT(countColour(whole, green), 5000);

    view->setPaintSliceMs(1);
    view->setOffset(view->offset() + QPointF(1, 0));
    view->setOffset(view->offset() - QPointF(1, 0));
    emit view->notifyUpdate();
    QList<int> counts = frames();
    ASSERT_GT(counts.size(), 2) << "one millisecond a part paints 12 000 lines in more than one";
    EXPECT_FALSE(view->paintPending());
    EXPECT_TRUE(window->grabWindow() == whole);

    // A line added after the first part is in the last one.
    documents->clearEntities();
    emit view->notifyUpdate();
    window->grabWindow();
    ASSERT_TRUE(view->paintPending() || countColour(window->grabWindow(), green) == 0);
    frames();
    EXPECT_EQ(countColour(window->grabWindow(), green), 0) << "emptied while parts were left";
    addLines();
    emit view->notifyUpdate();
    window->grabWindow();
    ASSERT_TRUE(view->paintPending());
    auto late = KEntityHandle(new KEntityLine(0, 1, 298, 1));
    late->setLayer(1);
    documents->addEntity(late);
    emit view->notifyUpdate();
    frames();
    const QImage edited = window->grabWindow();
    EXPECT_GT(countColour(edited, green), countColour(whole, green) + 100);

    view->setPaintSliceMs(KDrawingView::DefaultSliceMs);
    view->setPaintThreads(0);
    view->setParentItem(nullptr);
    documents->clearEntities();
}

TEST(KDrawingViewQml, NotificationsFromAWorkerReachQmlOnTheGuiThreadInOrder)
{
    QQmlEngine engine;
    publish(engine);
    Recorder recorder;
    engine.rootContext()->setContextProperty(QStringLiteral("recorder"), &recorder);
    std::unique_ptr<QObject> root =
        create(engine, "import QtQml 2.15\n"
                       "QtObject {\n"
                       "  property var c: Connections { target: drawingView\n"
                       "    function onNotifyDrawInfo(text) { recorder.record('info ' + text) }\n"
                       "    function onNotifyMessage(text) { recorder.record('message ' + text) }\n"
                       "    function onNotifyWarning(text, level) { recorder.record('warning ' + text + ' ' + level) }\n"
                       "    function onNotifyQmlWarning(text) { recorder.record('qml ' + text) } }\n"
                       "}\n");
    ASSERT_TRUE(root);

    KDrawingView *view = KDrawingView::instance();
    std::unique_ptr<QThread> worker(QThread::create([view] {
        emit view->notifyDrawInfo(QStringLiteral("取消"));
        emit view->notifyMessage(QStringLiteral("切割完成"));
        emit view->notifyWarning(QStringLiteral("急停"), 1);
        emit view->notifyQmlWarning(QStringLiteral("critical text"));
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.entries().size() >= 4; }, 5000));
    EXPECT_EQ(recorder.entries(), (QStringList{QStringLiteral("info 取消"), QStringLiteral("message 切割完成"),
                                               QStringLiteral("warning 急停 1"), QStringLiteral("qml critical text")}));
    EXPECT_TRUE(recorder.onGuiThread());
}

#include "KDrawingViewQmlTest.moc"
