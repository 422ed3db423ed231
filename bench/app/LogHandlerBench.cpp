// The log message handler under load: 1, 4 and 8 threads each logging
// qInfo messages through it, beside a handler that does nothing (the floor)
// and one that inserts every message as a row in its own transaction (the
// reference). Each run reports the time per message and, over the threads,
// the worst ratio of a thread's 99th percentile latency to its median.

#include "app/SQLiteList.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

void noopHandler(QtMsgType, const QMessageLogContext &, const QString &) {}

// One row per message, each its own transaction, on a connection per thread.
std::mutex perRowMutex;
void perRowHandler(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    thread_local QString name;
    if (name.isEmpty()) {
        static std::atomic<int> connections{0};
        name = QStringLiteral("perrow%1").arg(++connections);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral("perrow.db"));
        db.open();
    }
    std::lock_guard<std::mutex> lock(perRowMutex);
    QSqlQuery query(QSqlDatabase::database(name, false));
    query.prepare(QStringLiteral("insert into VarnokLog (dateTime, level, category, message) values (?, ?, ?, ?)"));
    query.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    query.addBindValue(QCoreApplication::translate("QObject", "一般信息"));
    query.addBindValue(QString::fromUtf8(context.category));
    query.addBindValue(message);
    query.exec();
}

struct Run
{
    double seconds = 0;
    double worstRatio = 0; // worst thread's p99 / median
    double worstP99Us = 0;
    double medianUs = 0;
};

// Each thread logs `perThread` messages and times every call.
Run logFromThreads(int threads, int perThread)
{
    std::vector<std::vector<std::uint32_t>> latencies{std::size_t(threads), std::vector<std::uint32_t>(std::size_t(perThread))};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    std::atomic<int> finished{0};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, perThread, &latencies, &finished] {
            std::vector<std::uint32_t> &own = latencies[std::size_t(t)];
            for (int i = 0; i < perThread; ++i) {
                const auto before = std::chrono::steady_clock::now();
                qInfo("thread %d message %d: 激光器已就绪", t, i);
                own[std::size_t(i)] = std::uint32_t(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - before).count());
            }
            ++finished;
        });
    // The main thread runs its event loop meanwhile, as the GUI thread does:
    // the handler's canvas signals are delivered there.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished.load() == threads)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    for (std::thread &w : workers)
        w.join();
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::vector<std::uint32_t> &own : latencies) {
        std::sort(own.begin(), own.end());
        const double median = std::max<std::uint32_t>(own[own.size() / 2], 1);
        const double p99 = own[own.size() * 99 / 100];
        run.worstRatio = std::max(run.worstRatio, p99 / median);
        run.worstP99Us = std::max(run.worstP99Us, p99 / 1000);
        run.medianUs = std::max(run.medianUs, median / 1000);
    }
    return run;
}

void report(benchmark::State &state, const Run &run, int messages)
{
    state.SetIterationTime(run.seconds);
    state.counters["ns_per_msg"] = run.seconds * 1e9 / messages;
    state.counters["median_us"] = run.medianUs;
    state.counters["p99_us"] = run.worstP99Us;
    state.counters["p99_over_median"] = run.worstRatio;
}

void BM_logHandler(benchmark::State &state)
{
    const int threads = int(state.range(0));
    const int perThread = 100000;
    QFile::remove(QStringLiteral("data.db"));
    SQLiteList list;
    list.openDatabase();
    for (auto _ : state) {
        const Run run = logFromThreads(threads, perThread);
        report(state, run, threads * perThread);
    }
    list.flushLogRecords();
    QCoreApplication::processEvents(); // the canvas signals of the run
    list.closeDatabase();
}

void BM_noopHandler(benchmark::State &state)
{
    const int threads = int(state.range(0));
    const int perThread = 100000;
    const QtMessageHandler previous = qInstallMessageHandler(noopHandler);
    for (auto _ : state)
        report(state, logFromThreads(threads, perThread), threads * perThread);
    qInstallMessageHandler(previous);
}

void BM_perRowInsertHandler(benchmark::State &state)
{
    const int threads = int(state.range(0));
    const int perThread = 250; // each row waits for its own commit to reach the disk
    QFile::remove(QStringLiteral("perrow.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(QStringLiteral("perrow.db"));
        db.open();
        QSqlQuery(db).exec(QStringLiteral("create table VarnokLog ( dateTime varchar(25), level varchar(50), "
                                          "category varchar(12), message varchar(100) )"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    const QtMessageHandler previous = qInstallMessageHandler(perRowHandler);
    for (auto _ : state)
        report(state, logFromThreads(threads, perThread), threads * perThread);
    qInstallMessageHandler(previous);
}

} // namespace

BENCHMARK(BM_noopHandler)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_logHandler)->Arg(1)->Arg(4)->Arg(8)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_perRowInsertHandler)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // data.db and the reference's file in a folder of their own (on disk: the
    // reference's commits wait for it as on the machine).
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/loghandler-XXXXXX"));
    QDir::setCurrent(folder.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
