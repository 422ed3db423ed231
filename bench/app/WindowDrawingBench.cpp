// A large drawing in the main window, on the road the operator takes: the
// program's services started and main.qml loaded (offscreen, 1920 x 1080,
// software scene graph), the drawing opened through the marking action's
// openFile (what "文件" → "打开文件…" and the recent-file menu call), then
// panned with the middle button and zoomed with the wheel through the
// window's own mouse handling, the input coming at a steady rate while the
// window's frames are counted. Beside the open, the reference: the program's own bare
// read of the same file (KDocument::openFile into a document of its own).
//
// Argument: the drawing's entity count (a fifth each of lines, arcs, circles,
// polylines and texts; bench/support/WindowDrawing.h). Counters: gap_ms, the
// longest the window's event loop went without turning (a 10 ms timer's
// ticks) while the open ran; to_bare_read, the opens' time over that of bare
// reads made one before each open (the machine's state drifts between runs); B_per_entity, the resident size the open added
// (the drawing, its undo stack and what the window keeps), over the drawing's
// entities; frames_per_s, the window's frames per second of a gesture, and
// for the gestures gap_ms, the longest time between two frames.

#include "app/QmlPublication.h"
#include "app/ServiceSteps.h"
#include "bench/support/EventLoopGap.h"
#include "bench/support/WindowDrawing.h"
#include "common/KInteraction.h"
#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KImageView.h"
#include "process/KMarkAction.h"
#include "tests/support/PrivateFolders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Private folders, as the tests have them, and the offscreen window.
void isolate()
{
    PrivateFolders::use(PrivateFolders::makeRoot("varnok-bench-window"));
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QUICK_BACKEND", "software", 1);
}

struct Window
{
    QQmlApplicationEngine engine;
    std::optional<KImageView> cameraView;
    QQuickWindow *window = nullptr;
    QQuickItem *view = nullptr;
    int frames = 0;

    bool load()
    {
        QmlPublication::publish(engine, cameraView);
        engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
        if (engine.rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        if (!window)
            return false;
        window->setWindowState(Qt::WindowNoState);
        window->resize(1920, 1080);
        window->show();
        QObject::connect(window, &QQuickWindow::frameSwapped, [this] { ++frames; });
        view = window->findChild<QQuickItem *>(QStringLiteral("mainView"));
        // The opening animation and the start-up's queued work.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return view != nullptr;
    }

    // Turns the event loop until the window has drawn a frame after the call.
    bool waitFrame()
    {
        const int before = frames;
        QElapsedTimer clock;
        clock.start();
        while (frames == before && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        return frames != before;
    }

    QPointF centre() const { return view->mapToScene(QPointF(view->width() / 2, view->height() / 2)); }

    void mouse(QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, at, window->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }

    void wheel(const QPointF &at, int delta)
    {
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }
};

Window *g_window = nullptr;
double g_baseResident = 0;
int g_poolBusy = 0;

// Waits until the pool threads that a replaced drawing was handed to are
// done (the vision view's live loop holds one of them for good).
void settlePool()
{
    QElapsedTimer clock;
    clock.start();
    while (QThreadPool::globalInstance()->activeThreadCount() > g_poolBusy && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void settleWindow(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// markAction.openFile(path) with a 10 ms timer of the event loop watching
// for gaps; true when the open succeeded.
bool openInWindow(const QString &path, double *gapMs)
{
    EventLoopGap gap;
    const bool ok = KMarkAction::instance()->openFile(path);
    *gapMs = gap.longestMs();
    return ok;
}

// Turns the event loop until the canvas has shown its view whole (at most
// 10 s).
void waitWhole()
{
    const KDrawingView *dv = KDrawingView::instance();
    QElapsedTimer clock;
    clock.start();
    while ((dv->paintPending() || dv->wholeViewSerial() != dv->viewSerial()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Resident size added by the first open of the process (run it alone for a
// figure of its own: --benchmark_filter=BM_windowMemory).
void BM_windowMemory(benchmark::State &state)
{
    const QString path = WindowDrawing::drawingPath(int(state.range(0)));
    for (auto _ : state) {
        double gap = 0;
        if (!openInWindow(path, &gap))
            state.SkipWithError("open failed");
        g_window->waitFrame();
        settlePool();
        const int entities = KDocumentManager::instance()->topLevelCount();
        state.counters["entities"] = entities;
        state.counters["B_per_entity"] = (residentBytes() - g_baseResident) / std::max(1, entities);
        state.counters["undo_steps"] = KDocumentManager::instance()->currentDocument()->undoStack()->count();
    }
}

void BM_bareRead(benchmark::State &state)
{
    const QString path = WindowDrawing::drawingPath(int(state.range(0)));
    for (auto _ : state) {
        auto document = std::make_unique<KDocument>();
        if (!document->openFile(path))
            state.SkipWithError("read failed");
        state.PauseTiming();
        state.counters["entities"] = document->topLevelCount();
        document.reset();
        settlePool();
        state.ResumeTiming();
    }
}

// The program's own bare read of the file into a document of its own, in
// milliseconds; the document is freed before it returns.
double bareReadMs(const QString &path)
{
    auto document = std::make_unique<KDocument>();
    QElapsedTimer clock;
    clock.start();
    const bool ok = document->openFile(path);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    document.reset();
    settlePool();
    return ok ? ms : 0;
}

void BM_windowOpen(benchmark::State &state)
{
    const QString path = WindowDrawing::drawingPath(int(state.range(0)));
    double longest = 0, stall = 0;
    double openMs = 0, readMs = 0;
    for (auto _ : state) {
        // The bare read beside each open, so both meet the machine in the same state.
        state.PauseTiming();
        readMs += bareReadMs(path);
        state.ResumeTiming();
        double gap = 0;
        QElapsedTimer clock;
        clock.start();
        // The gap watched on from the call to the window at rest: the turns
        // after the open (the held refresh, the counts, the first paint).
        EventLoopGap road;
        if (!openInWindow(path, &gap))
            state.SkipWithError("open failed");
        openMs += double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, gap);
        state.PauseTiming();
        // The drawing shown and the window at rest, as when the operator
        // opens the next file.
        g_window->waitFrame();
        waitWhole();
        settlePool();
        settleWindow(500);
        stall = std::max(stall, road.longestMs());
        state.ResumeTiming();
    }
    state.counters["gap_ms"] = longest;
    state.counters["stall_ms"] = stall;
    state.counters["to_bare_read"] = readMs > 0 ? openMs / readMs : 0;
    state.counters["entities"] = KDocumentManager::instance()->topLevelCount();
    state.counters["undo_steps"] = KDocumentManager::instance()->currentDocument()->undoStack()->count();
}

// A gesture as the operator makes it: an input event on every tick of a
// timer of the event loop (125 a second for the mouse, 40 for the wheel),
// however busy the window is, and the window's frames counted until the
// last event. Each step that changed the view waits for the first frame that
// shows a view of it or later whole (the newly exposed part, the new scale):
// the longest and the median wait, and the wait of the last step (after the
// release, or the last notch). Then the gesture settles (not timed).
struct Gesture
{
    int frames = 0;
    double seconds = 0;
    double longestGapMs = 0;
    std::vector<double> wholeMs;
    double lastWholeMs = 0;
};

template <typename Step>
Gesture runGesture(int events, int intervalMs, Step step)
{
    Window &w = *g_window;
    const KDrawingView *dv = KDrawingView::instance();
    Gesture g;
    QElapsedTimer clock;
    clock.start();
    qint64 lastFrame = 0;
    bool stepping = true;
    struct Pending
    {
        quint64 view;
        double at;
    };
    std::deque<Pending> pending;
    const QMetaObject::Connection frames = QObject::connect(w.window, &QQuickWindow::frameSwapped, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        while (!pending.empty() && pending.front().view <= dv->wholeViewSerial()) {
            g.wholeMs.push_back(now - pending.front().at);
            if (pending.size() == 1 && !stepping)
                g.lastWholeMs = now - pending.front().at;
            pending.pop_front();
        }
        if (!stepping)
            return;
        ++g.frames;
        g.longestGapMs = std::max(g.longestGapMs, double(clock.elapsed() - lastFrame));
        lastFrame = clock.elapsed();
    });
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(intervalMs);
    int sent = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const quint64 before = dv->viewSerial();
        step(sent++);
        if (dv->viewSerial() != before)
            pending.push_back({dv->viewSerial(), double(clock.nsecsElapsed()) / 1e6});
        if (sent == events)
            loop.quit();
    });
    timer.start();
    loop.exec();
    timer.stop();
    g.seconds = double(clock.nsecsElapsed()) / 1e9;
    g.longestGapMs = std::max(g.longestGapMs, double(clock.elapsed() - lastFrame));
    stepping = false;
    QElapsedTimer rest;
    rest.start();
    while (!pending.empty() && rest.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (!pending.empty())
        g.lastWholeMs = 5000;
    QObject::disconnect(frames);
    return g;
}

// The drawing fitted and zoomed in by the wheel's notches about the middle,
// then one gesture an iteration, each followed by the window's rest; frames
// per second over all of them.
template <typename Gesture_>
void measureGestures(benchmark::State &state, int notches, Gesture_ gesture)
{
    KDrawingView *dv = KDrawingView::instance();
    dv->fitAll();
    for (int i = 0; i < notches; ++i)
        dv->zoomIn(QPointF(dv->width() / 2, dv->height() / 2));
    settleWindow(300);
    waitWhole();
    settleWindow(300);
    int frames = 0;
    double seconds = 0, gap = 0, last = 0;
    std::vector<double> whole;
    for (auto _ : state) {
        const Gesture g = gesture();
        frames += g.frames;
        seconds += g.seconds;
        gap = std::max(gap, g.longestGapMs);
        last = std::max(last, g.lastWholeMs);
        whole.insert(whole.end(), g.wholeMs.begin(), g.wholeMs.end());
        state.PauseTiming();
        settleWindow(300);
        waitWhole();
        state.ResumeTiming();
    }
    std::sort(whole.begin(), whole.end());
    state.counters["frames_per_s"] = frames / std::max(seconds, 1e-9);
    state.counters["gap_ms"] = gap;
    state.counters["whole_p50_ms"] = whole.empty() ? 0 : whole[whole.size() / 2];
    state.counters["whole_max_ms"] = whole.empty() ? 0 : whole.back();
    state.counters["last_whole_ms"] = last;
    state.counters["factor"] = dv->factor();
}

// Middle button held, the cursor moving 4 px an event, turning every 20 events.
// Argument: the wheel notches in from the fitted drawing before the gesture.
void BM_windowPan(benchmark::State &state)
{
    Window &w = *g_window;
    measureGestures(state, int(state.range(0)), [&w] {
        QPointF at = w.centre();
        w.mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
        const Gesture g = runGesture(125, 8, [&](int i) {
            at += ((i / 20) % 2 == 0) ? QPointF(4, 2) : QPointF(-4, -2);
            w.mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::MiddleButton);
        });
        w.mouse(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
        return g;
    });
}

// Wheel notches about the centre, five in, then five out.
void BM_windowZoom(benchmark::State &state)
{
    Window &w = *g_window;
    measureGestures(state, int(state.range(0)), [&w] {
        const QPointF at = w.centre();
        return runGesture(40, 25, [&](int i) { w.wheel(at, ((i / 5) % 2 == 0) ? 120 : -120); });
    });
}

} // namespace

// All in wall time: the open's work runs on other threads too.
BENCHMARK(BM_windowMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_bareRead)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_windowOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_windowPan)->Name("BM_windowPan")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_windowZoom)->Name("BM_windowZoom")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Zoomed in: three notches (about a quarter of the drawing in view, its
// entities shown whole) and six (a few thousand entities, a few pixels a mm).
BENCHMARK(BM_windowPan)->Name("BM_windowPanZoomedIn")->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_windowZoom)->Name("BM_windowZoomZoomedIn")->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_bareRead)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_windowOpen)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_windowPan)->Name("BM_windowPan/1000")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_windowZoom)->Name("BM_windowZoom/1000")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    isolate();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brontix"));
    QCoreApplication::setApplicationName(QStringLiteral("VarnokBench"));
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    // No box waits for an operator.
    KInteraction::setMessageHandler([](const KInteraction::MessageRequest &r) {
        return r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok;
    });
    KInteraction::setFileHandler([](const KInteraction::FileRequest &) { return QStringList(); });
    KInteraction::setTextHandler([](const KInteraction::TextRequest &) { return QString(); });
    ServiceSteps::prepareFolders();
    ServiceSteps::runStartUp(ServiceSteps::ConnectSeams);
    if (!ServiceSteps::runStartUp(ServiceSteps::BeforeQml))
        return 1;
    Window window;
    if (!window.load()) {
        std::fprintf(stderr, "main.qml did not load\n");
        return 1;
    }
    ServiceSteps::runStartUp(ServiceSteps::AfterRootDocument);
    g_window = &window;
    // Written before anything is measured.
    WindowDrawing::drawingPath(100000);
    WindowDrawing::drawingPath(1000);
    g_poolBusy = QThreadPool::globalInstance()->activeThreadCount();
    g_baseResident = residentBytes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    ServiceSteps::runShutdown();
    return 0;
}
