/*
 * Runs an external script on a DWG file and turns its exit state and standard output into a
 * Result. convert() checks the script, claims the single running slot, starts the process, waits
 * for it, kills it if the wait was broken off, and otherwise parses the report. The wait is a
 * nested event loop, or short slices where there is no application object. s_cancel links cancel()
 * to that wait, which polls it. Each early return goes through failed(), so ok stays false and
 * message is filled.
 */
#include "documents/KDwgConverter.h"

#include "documents/KLongReadProgress.h"
#include "documents/KReadMonitor.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// A sound drawing converts at several MB a second after Node's start-up;
// a damaged one can make the converter spin for minutes.
constexpr int BaseTimeoutMs = 5000;
constexpr int TimeoutMsPerMegabyte = 2000;
constexpr int MaxTimeoutMs = 120000;
constexpr int TickMs = 50;
constexpr int LastVersion = 18;    // AC1032
constexpr int LastError = 14;      // BAD_CODE_PARSED
constexpr int UnknownError = 1;    // BAD_UNKNOWN

std::atomic<bool> s_cancel{false};

// Fills the message and logs it; ok, error and cancelled stay as the caller set them.
void failed(KDwgConverter::Result &result, const QString &message)
{
    result.message = message;
    qWarning().noquote() << message;
}

// The conversion's progress as the monitor of a read on a worker takes it:
// the ratio up to nine tenths (the converted drawing is still to be read),
// and the monitor's cancel.
struct KMonitorProgress : KLongReadProgress
{
    // A null monitor is accepted here, but both overrides dereference it, so convert() tests the
    // pointer before using this object.
    explicit KMonitorProgress(KReadMonitor *monitor) : monitor(monitor) {}
    void setRatio(double ratio) override { monitor->setRatio(0.9 * ratio); }
    bool cancelled() const override { return monitor->cancelled(); }
    KReadMonitor *monitor;
};

} // namespace

QString KDwgConverter::nodeProgram()
{
    // An empty variable counts as unset; the bare name is then looked up in the PATH.
    const QString node = qEnvironmentVariable("VARNOK_NODE");
    return node.isEmpty() ? QStringLiteral("node") : node;
}

QString KDwgConverter::scriptPath()
{
    const QString script = qEnvironmentVariable("VARNOK_DWG2DXF");
    return script.isEmpty() ? QStringLiteral(VARNOK_DWG2DXF_SCRIPT) : script;
}

int KDwgConverter::timeoutMs(qint64 fileSize)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VARNOK_DWG2DXF_TIMEOUT_MS", &ok);
    // A positive override is taken as it is, without the MaxTimeoutMs cap; zero, negative or
    // non-numeric text falls through to the size rule.
    if (ok && ms > 0)
        return ms;
    // Whole megabytes, rounded down: a file under 1 MB gets 5000 ms, 10 MB gets 25000 ms, and from
    // 58 MB on the cap of 120000 ms applies.
    const qint64 megabytes = std::max<qint64>(fileSize, 0) / (1024 * 1024);
    return int(std::min<qint64>(BaseTimeoutMs + megabytes * TimeoutMsPerMegabyte, MaxTimeoutMs));
}

void KDwgConverter::cancel()
{
    // Only raises the flag, so the QProcess is touched by no thread but its own; the wait sees it
    // at its next check, about TickMs later.
    s_cancel = true;
}

KDwgConverter::Result KDwgConverter::convert(const QString &dwgPath, const QString &dxfPath)
{
    Result result;
    // Set before the first return, so a run that ends without a report still carries an error
    // number.
    result.error = UnknownError;
    const QString script = scriptPath();
    if (!QFileInfo(script).isFile()) {
        failed(result, QStringLiteral("DWG converter script %1 not found: run tools/install-deps").arg(script));
        return result;
    }
    // One conversion at a time: the nested loop could start another one.
    static std::atomic<bool> running{false};
    // Test and claim are one atomic step, so two threads cannot both get past it.
    if (running.exchange(true)) {
        failed(result, QStringLiteral("DWG converter: another drawing is being converted"));
        return result;
    }
    // Built only after the claim succeeded: a refused call must not clear the flag of the
    // conversion that holds it. From here on every return releases it.
    struct Running
    {
        std::atomic<bool> &flag;
        ~Running() { flag = false; }
    } runningMark{running};
    // Cleared after the claim, so an old cancel does not stop this run and a refused call cannot
    // erase a cancel meant for the running one.
    s_cancel = false;

    const int bound = timeoutMs(QFileInfo(dwgPath).size());
    QProcess process;
    process.setProgram(nodeProgram());
    process.setArguments({script, dwgPath, dxfPath});
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        failed(result, QStringLiteral("DWG converter: cannot run %1 (%2): install nodejs")
                           .arg(nodeProgram(), process.errorString()));
        return result;
    }

    // A read on a worker reports to its monitor; the bar belongs to the GUI thread.
    KMonitorProgress monitored(KReadMonitor::current());
    KLongReadProgress *progress = monitored.monitor ? &monitored : KLongReadProgress::current();
    progress->begin(QCoreApplication::translate("QObject", "正在转换DWG文件，请稍等 "));
    QElapsedTimer clock;
    clock.start();
    auto stopRequested = [&]() { return s_cancel.load() || progress->cancelled(); };
    bool timedOut = false;
    // The caller's events go on while the converter runs; without an event
    // loop of this thread's own, the wait goes in short slices.
    const bool loopAvailable = QCoreApplication::instance() != nullptr;
    if (loopAvailable) {
        QEventLoop loop;
        QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer tick;
        tick.setInterval(TickMs);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
            // The ratio is elapsed time against the bound, not work done: 5 s of a 25 s bound
            // gives 0.2, which a monitor receives as 0.18.
            progress->setRatio(std::min(1.0, double(clock.elapsed()) / bound));
            timedOut = clock.elapsed() >= bound;
            if (timedOut || stopRequested())
                loop.quit();
        });
        tick.start();
        // A process that has already ended would send no further signal to quit the loop, so the
        // loop is entered only while it runs.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
    } else {
        // waitForFinished() returns false both when the slice runs out and when the process is
        // already gone; the state tells them apart.
        while (!process.waitForFinished(TickMs) && process.state() != QProcess::NotRunning) {
            timedOut = clock.elapsed() >= bound;
            if (timedOut || stopRequested())
                break;
        }
    }
    progress->end();

    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // The process must have ended before the QProcess goes out of scope.
        process.waitForFinished(-1);
        // If the bound and a cancel fall in the same check, the timeout wins and cancelled stays
        // false.
        result.cancelled = !timedOut;
        if (timedOut)
            failed(result, QStringLiteral("DWG converter: no result within %1 ms").arg(bound));
        else
            failed(result, QStringLiteral("DWG converter: cancelled"));
        return result;
    }

    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // The anchors match per line, so other output may surround the report.
    static const QRegularExpression report(QStringLiteral("^version (\\d+) error (\\d+)$"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = report.match(out);
    if (m.hasMatch()) {
        // Numbers above the known range are clamped: "version 25 error 3" gives 18 and 3.
        result.version = qBound(0, m.captured(1).toInt(), LastVersion);
        result.error = qBound(0, m.captured(2).toInt(), LastError);
    }
    // Nine digits at most always fit an int. "dropped HATCH 3" adds the pair HATCH, 3; a kind
    // reported twice is added twice.
    static const QRegularExpression dropped(QStringLiteral("^dropped ([0-9A-Z_]{1,40}) (\\d{1,9})$"),
                                            QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator it = dropped.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch d = it.next();
        result.dropped.emplace_back(d.captured(1).toStdString(), d.captured(2).toInt());
    }
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && m.hasMatch()
        && QFileInfo(dxfPath).isFile();
    if (!result.ok) {
        const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // The two-string arg() fills both places in one pass, so a percent sign in the error text
        // is not taken for a placeholder.
        failed(result, QStringLiteral("DWG converter failed (exit %1)%2%3")
                           .arg(process.exitCode())
                           .arg(err.isEmpty() ? QString() : QStringLiteral(": "), err.left(500)));
    }
    return result;
}
