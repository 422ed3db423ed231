// A program whose event loop has returned, for the tests of what the message
// boxes do at exit:
//   app_exit_child late-box    a worker asks TMessageBox boxes after the loop
//                              has ended; prints "critical <n>" and "done".
//   app_exit_child saved-box   shows the timed box "保存成功", lets it close
//                              and ends as the program's main does.

#include "app/KMessageBox.h"
#include "common/TMessageBox.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

int lateBox(QApplication &app)
{
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    app.exec();
    std::atomic<int> critical{-2};
    QThread *worker = QThread::create([&critical] {
        TMessageBox::warning(QString(), QStringLiteral("停止时的警告"));
        critical = TMessageBox::critical(QString(), QStringLiteral("停止时的提问"), TMessageBox::YesNo);
    });
    worker->start();
    // No box may be waiting for an answer: the worker ends without one.
    if (!worker->wait(10000))
        return 3;
    delete worker;
    std::printf("critical %d\nwindows %d\ndone\n", critical.load(), int(QApplication::topLevelWidgets().size()));
    return 0;
}

int savedBox(QApplication &app)
{
    bool shown = false;
    QTimer::singleShot(0, &app, [] { KMessageBox::instance()->information(QStringLiteral("保存成功"), 1200); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&shown] {
        QMessageBox *box = KMessageBox::instance()->currentBox();
        if (box && box->isVisible())
            shown = true;
        else if (shown)
            QCoreApplication::quit(); // closed by its own timer
    });
    watch.start(20);
    QTimer::singleShot(8000, &app, [] { QCoreApplication::exit(4); });
    const int code = app.exec();
    std::printf("shown %d\n", int(shown));
    std::fflush(stdout);
    // As the program's main ends: the box goes while the application object exists.
    KMessageBox::instance()->releaseCurrentBox();
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "late-box") == 0)
        return lateBox(app);
    if (argc > 1 && std::strcmp(argv[1], "saved-box") == 0)
        return savedBox(app);
    std::fprintf(stderr, "usage: app_exit_child late-box|saved-box\n");
    return 2;
}
