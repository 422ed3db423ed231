/*
 * Gives tests their folders, time bounds, child runs, log and stream capture, and scripted answers
 * to dialogs. The folder helpers read the environment that the test main sets, so they give useful
 * paths only after it has run. Log capture and dialog scripting put plain handlers in place that
 * work on lists global to this file, each group under its own mutex. Their objects hold just the
 * previous handlers, which the destructors restore, so nested objects share one state and must end
 * in reverse order.
 */
#include "VarnokTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace VarnokTest {

QString rootDir()
{
    return qEnvironmentVariable("VARNOK_TEST_ROOT");
}

QString workDir()
{
    return rootDir() + QStringLiteral("/work");
}

// The folder counts as present only when it holds a spec subfolder. An unset variable is refused
// first, as otherwise "/spec" at the file system's root would be tested.
QString sharedDir()
{
    QString dir = qEnvironmentVariable("VARNOK_SHARED_DIR");
    if (dir.isEmpty() || !QFileInfo(dir + QStringLiteral("/spec")).isDir())
        return QString();
    return QDir(dir).absolutePath();
}

// Starts this same executable again through prlimit. The extra variable reaches only the child, so
// a test can use it to tell which side it is on.
QString runTestUnderFileSizeLimit(const QString &testFilter, qint64 bytes, const QString &variable,
                                  const QString &value)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("prlimit"), {QStringLiteral("--fsize=%1").arg(bytes),
                                            QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_filter=") + testFilter});
    // Also taken when prlimit cannot be started. A child still running after 60 s is killed as the
    // QProcess is destroyed.
    if (!child.waitForFinished(60000))
        return QStringLiteral("the child did not finish");
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    // Exit code 0 alone proves little: a filter that matches nothing, or a skipped test, also
    // gives 0. The summary must therefore count one passed test.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
        || !out.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return QStringLiteral("exit %1\n%2\n%3").arg(child.exitCode()).arg(out, err);
    return QString();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 2 s and 500000000 ns give 2000 + 500 = 2500 ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The condition is tested before the clock, so one that already holds returns at once, and it gets
// a last look after the final sleep. The bound cannot interrupt a done() that blocks.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > kHangBoundMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

QString dwgConverterMissing()
{
    const QString node = qEnvironmentVariable("VARNOK_NODE", QStringLiteral("node"));
    // VARNOK_NODE may be a bare name, looked up in PATH, or a path to the program itself.
    if (QStandardPaths::findExecutable(node).isEmpty() && !QFileInfo(node).isExecutable())
        return QStringLiteral("no %1 program").arg(node);
    QFile package(QStringLiteral(VARNOK_DWG2DXF_DIR "/node_modules/@mlightcad/libdxfrw-web/package.json"));
    if (!package.open(QIODevice::ReadOnly))
        return QStringLiteral("@mlightcad/libdxfrw-web is not installed in tools/dwg2dxf");
    // Compares raw text, not parsed JSON, so the spacing after the colon has to match as well.
    if (!package.readAll().contains("\"version\": \"" VARNOK_DWG2DXF_PACKAGE_VERSION "\""))
        return QStringLiteral("@mlightcad/libdxfrw-web is not version " VARNOK_DWG2DXF_PACKAGE_VERSION);
    return QString();
}

// Replaces an existing file. The text returned is null when the file cannot be opened; otherwise
// the file is closed by the time the caller has the path.
QString writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = QDir(workDir()).absoluteFilePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    return path;
}

namespace {
// Global because a Qt message handler is a plain function without a context argument; locked
// because any thread may log.
QMutex captureMutex;
QList<LoggedMessage> captured;

// Nothing is passed on to the previous handler, so captured messages do not show in the test's
// output.
void captureHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&captureMutex);
    captured.append({type, text});
}

// Guards the answer queues and request logs below, which the captureless handlers share with the
// ScriptedDialogs methods.
QMutex scriptMutex;
QList<QMessageBox::StandardButton> messageAnswers;
QStringList fileAnswers;
QList<KInteraction::MessageRequest> messageLog;
QList<KInteraction::FileRequest> fileLog;
QStringList textAnswers;
QList<KInteraction::TextRequest> textLog;
} // namespace

MessageCapture::MessageCapture()
{
    clear();
    m_previous = qInstallMessageHandler(captureHandler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
}

// Returns a copy taken under the lock, so callers can loop over it while other threads go on
// logging.
QList<LoggedMessage> MessageCapture::messages() const
{
    QMutexLocker lock(&captureMutex);
    return captured;
}

QStringList MessageCapture::texts() const
{
    QStringList out;
    for (const LoggedMessage &m : messages())
        out << m.text;
    return out;
}

bool MessageCapture::contains(const QString &fragment) const
{
    return count(fragment) > 0;
}

// Counts messages, not occurrences: one message holding the fragment twice adds 1.
int MessageCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const LoggedMessage &m : messages())
        n += m.text.contains(fragment) ? 1 : 0;
    return n;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&captureMutex);
    captured.clear();
}

StreamCapture::StreamCapture(int fd)
    : m_fd(fd)
{
    // Descriptor and object address make the name unique among live captures, so stdout and stderr
    // can be captured together.
    m_path = rootDir() + QStringLiteral("/capture-%1-%2.txt").arg(fd).arg(quintptr(this));
    // Text buffered earlier must leave for the old target first, or it would turn up in the
    // capture.
    flush();
    m_savedFd = ::dup(fd);
    const int file = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ::dup2(file, fd);
    ::close(file);
}

StreamCapture::~StreamCapture()
{
    // Sends buffered text to the file while the descriptor still points there; later it would
    // reach the restored stream.
    flush();
    ::dup2(m_savedFd, m_fd);
    ::close(m_savedFd);
    QFile::remove(m_path);
}

void StreamCapture::flush()
{
    fflush(m_fd == 1 ? stdout : stderr);
}

// Reads through a separate handle from the start of the file, so repeated calls return the whole
// text and leave the writing position alone.
QByteArray StreamCapture::text()
{
    flush();
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ScriptedDialogs::ScriptedDialogs()
{
    {
        QMutexLocker lock(&scriptMutex);
        messageAnswers.clear();
        fileAnswers.clear();
        messageLog.clear();
        fileLog.clear();
        textAnswers.clear();
        textLog.clear();
    }
    // Queued answers go first, in order, and are not checked against the buttons offered. Without
    // one, a Yes/No box with no default gives No, and a box with only Ok gives Ok.
    m_oldMessage = KInteraction::setMessageHandler([](const KInteraction::MessageRequest &r) {
        QMutexLocker lock(&scriptMutex);
        messageLog.append(r);
        if (!messageAnswers.isEmpty())
            return messageAnswers.takeFirst();
        if (r.defaultButton != QMessageBox::NoButton)
            return r.defaultButton;
        if (r.buttons & QMessageBox::Cancel)
            return QMessageBox::Cancel;
        if (r.buttons & QMessageBox::No)
            return QMessageBox::No;
        return QMessageBox::Ok;
    });
    m_oldFile = KInteraction::setFileHandler([](const KInteraction::FileRequest &r) {
        QMutexLocker lock(&scriptMutex);
        fileLog.append(r);
        // A queued empty path is used up like any other answer, so it cancels exactly one dialog.
        const QString answer = fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        return answer.isEmpty() ? QStringList() : QStringList{answer};
    });
    m_oldText = KInteraction::setTextHandler([](const KInteraction::TextRequest &r) {
        QMutexLocker lock(&scriptMutex);
        textLog.append(r);
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    });
}

// Answers still queued are not reported; the next ScriptedDialogs clears them.
ScriptedDialogs::~ScriptedDialogs()
{
    KInteraction::setMessageHandler(m_oldMessage);
    KInteraction::setFileHandler(m_oldFile);
    KInteraction::setTextHandler(m_oldText);
}

void ScriptedDialogs::answerNextMessage(QMessageBox::StandardButton button)
{
    QMutexLocker lock(&scriptMutex);
    messageAnswers.append(button);
}

void ScriptedDialogs::answerNextFile(const QString &path)
{
    QMutexLocker lock(&scriptMutex);
    fileAnswers.append(path);
}

QList<KInteraction::MessageRequest> ScriptedDialogs::messages() const
{
    QMutexLocker lock(&scriptMutex);
    return messageLog;
}

QList<KInteraction::MessageRequest> ScriptedDialogs::messagesSaying(const QString &text) const
{
    QList<KInteraction::MessageRequest> said;
    for (const KInteraction::MessageRequest &m : messages())
        if (m.text == text)
            said << m;
    return said;
}

QList<KInteraction::FileRequest> ScriptedDialogs::fileRequests() const
{
    QMutexLocker lock(&scriptMutex);
    return fileLog;
}

void ScriptedDialogs::answerNextText(const QString &text)
{
    QMutexLocker lock(&scriptMutex);
    textAnswers.append(text);
}

QList<KInteraction::TextRequest> ScriptedDialogs::textRequests() const
{
    QMutexLocker lock(&scriptMutex);
    return textLog;
}

namespace {

// Delays the connecting from static initialisation, where the registration happens, to the start
// of RUN_ALL_TESTS(), when the test main has already built the application.
class SeamsEnvironment : public ::testing::Environment
{
public:
    explicit SeamsEnvironment(void (*connect)())
        : m_connect(connect)
    {
    }
    void SetUp() override { m_connect(); }

private:
    void (*m_connect)();
};

} // namespace

// GoogleTest takes ownership of the environment, so nothing here deletes it. The constant result
// only lets the call initialise a static variable.
bool connectSeamsBeforeTests(void (*connect)())
{
    ::testing::AddGlobalTestEnvironment(new SeamsEnvironment(connect));
    return true;
}

} // namespace VarnokTest
