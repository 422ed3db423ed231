// A program whose event loop has returned, for the tests of what the message
// boxes do at exit:
//   app_exit_child late-box    a worker asks TMessageBox boxes after the loop
//                              has ended; prints "critical <n>" and "done".

#include "app/TMessageBox.h"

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "late-box") == 0)
        return lateBox(app);
    std::fprintf(stderr, "usage: app_exit_child late-box\n");
    return 2;
}
