// The README's run command on the simulated machine: the simulators started
// before the program and stopped after it, the profile copied only before a
// first start, the card simulator's log and camera folder, the camera stand-in, and no
// simulator or stand-in with a real card configured.

#include "ProgramRun.h"

#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <csignal>

namespace {

struct RunResult
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
};

// Starts tools/run on the program folder, with the card simulator on a free
// port (or on the port given), every box answered and the window closed
// exitAfterMs after it opened.
void startRunCommand(QProcess &run, const ProgramRun &program, int exitAfterMs, int port = 0)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VARNOK_APP_DIR"));
    env.remove(QStringLiteral("VARNOK_SERIAL_DIR"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.remove(QStringLiteral("VARNOK_PELCARD_LIBRARY"));
    env.remove(QStringLiteral("VARNOK_CAMSIM"));
    env.remove(QStringLiteral("VARNOK_MVS_LIBRARY"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("VARNOK_TEST_BOX_ANSWERS"), QStringLiteral("1"));
    env.insert(QStringLiteral("VARNOK_TEST_EXIT_AFTER_MS"), QString::number(exitAfterMs));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.setWorkingDirectory(VarnokTest::workDir());
    run.start(QStringLiteral(VARNOK_SOURCE_ROOT "/tools/run"),
              {QStringLiteral("--no-build"), QStringLiteral("--program-dir"), program.folder(), QStringLiteral("--port"),
               QString::number(port)});
}

// tools/run to its end, the window closed after a moment.
RunResult runCommand(const ProgramRun &program, int port = 0, int exitAfterMs = 500)
{
    QProcess run;
    startRunCommand(run, program, exitAfterMs, port);
    RunResult r;
    r.finished = run.waitForFinished(ProgramRun::kStartBoundMs);
    if (!r.finished) {
        run.kill();
        run.waitForFinished(5000);
    }
    r.status = run.exitStatus();
    r.exitCode = run.exitCode();
    r.out = QString::fromUtf8(run.readAll());
    return r;
}

QList<int> printedPids(const QString &out)
{
    QList<int> pids;
    const QRegularExpression pid(QStringLiteral("simulator .*pid (\\d+)"));
    auto it = pid.globalMatch(out);
    while (it.hasNext())
        pids << it.next().captured(1).toInt();
    return pids;
}

// The camera stand-in's lines.
QStringList standInLines(const QString &out)
{
    QStringList lines;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("run: camera stand-in:")))
            lines << line;
    }
    return lines;
}

// The folder of the camera pictures that the run command printed.
QString printedCameraFolder(const QString &out)
{
    const QString prefix = QStringLiteral("run: camera pictures (the card simulator's scene at the axes' positions): ");
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

bool running(int pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

class RunCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The simulators come from the build, beside the program.
        program.place(QStringLiteral(CARDSIM_PATH), QStringLiteral("cardsim"));
        program.place(QStringLiteral(LASERSIM_PATH), QStringLiteral("lasersim"));
        program.place(QStringLiteral(CAMSIM_PATH), QStringLiteral("camsim"));
        program.place(QStringLiteral(CAMSIM_MVS_PATH), QStringLiteral("libcamsim_mvs.so"));
    }

    ProgramRun program;
};

TEST_F(RunCommand, StartsTheSimulatorsBeforeTheProgramAndStopsThemAfterIt)
{
    const RunResult first = runCommand(program);
    ASSERT_TRUE(first.finished) << first.out.toStdString();
    EXPECT_EQ(first.status, QProcess::NormalExit);
    EXPECT_EQ(first.exitCode, 0) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QLatin1String(ProgramRun::kWindowLine))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("profile copied"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("laser simulator (uv) on COM1"))) << first.out.toStdString();
    const QList<int> pids = printedPids(first.out);
    ASSERT_EQ(pids.size(), 2) << first.out.toStdString();
    for (int pid : pids)
        EXPECT_FALSE(running(pid)) << pid;
    // The port the simulator took is the program's card port now.
    QSettings settings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
    const int port = settings.value(QStringLiteral("card/port")).toInt();
    EXPECT_TRUE(first.out.contains(QStringLiteral("127.0.0.1:%1,").arg(port))) << first.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(program.path(QStringLiteral("data/VarnokCut.db"))));
    // The simulator's log, named in the output, holds what the program changed
    // on the machine: the idle lamp at least.
    const QString trace = program.path(QStringLiteral("Log/cardsim.log"));
    EXPECT_TRUE(first.out.contains(trace)) << first.out.toStdString();
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" req M39=")) << trace.toStdString();
    // The camera stand-in: pointed at the camera folder the card simulator
    // keeps with its scene, the folder printed; camera 0's picture there shows
    // the circle the scene puts where the camera looks at the start (the
    // middle of the axes' travel, 305 and 205 mm).
    const QString folder = printedCameraFolder(first.out);
    EXPECT_EQ(folder, program.path(QStringLiteral("camsim-scene"))) << first.out.toStdString();
    EXPECT_EQ(standInLines(first.out),
              QStringList({QStringLiteral("run: camera stand-in: 1 camera(s) from %1/camsim.json").arg(folder)}))
        << first.out.toStdString();
    // The vision settings, stored at the exit.
    QFile vision(program.path(QStringLiteral("data/VarnokVision.json")));
    ASSERT_TRUE(vision.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(vision.readAll()).object().size(), 57);
    vision.close();
    const QImage picture(folder + QStringLiteral("/camera0/frame.png"));
    ASSERT_EQ(picture.size(), QSize(1280, 960)) << folder.toStdString();
    EXPECT_GT(qGray(picture.pixel(640, 480)), 200);
    EXPECT_LT(qGray(picture.pixel(5, 5)), 80);
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("camsim-sample"))));
    // The scene is not part of the profile.
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("data/CameraScene.json"))));
    const QString stray = folder + QStringLiteral("/stray.txt");
    {
        QFile f(stray);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // A second run keeps the store: the profile is not copied again.
    QFile::remove(program.path(QStringLiteral("data/HardwareConfig.json")));
    const RunResult second = runCommand(program);
    ASSERT_TRUE(second.finished) << second.out.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QLatin1String(ProgramRun::kWindowLine))) << second.out.toStdString();
    EXPECT_FALSE(second.out.contains(QStringLiteral("profile copied"))) << second.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("data/HardwareConfig.json"))));
    for (int pid : printedPids(second.out))
        EXPECT_FALSE(running(pid)) << pid;
    // Each start has a fresh camera folder.
    EXPECT_EQ(printedCameraFolder(second.out), folder) << second.out.toStdString();
    EXPECT_EQ(standInLines(second.out).size(), 1) << second.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stray));
    // The live image grabbed the scene's picture: nothing but the program read
    // it after it was written (the access time moves past its change).
    const QFileInfo shown(folder + QStringLiteral("/camera0/frame.png"));
    ASSERT_TRUE(shown.exists());
    EXPECT_GT(shown.lastRead(), shown.lastModified()) << "the camera's frames were not grabbed";
}

// A card simulator that is not the run command's draws no pictures for it:
// the camera shows the stand-in's sample.
TEST_F(RunCommand, WithASimulatorNotItsOwnTheCameraShowsTheSample)
{
    QProcess card;
    card.start(QStringLiteral(CARDSIM_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(card.waitForReadyRead(ProgramRun::kStartBoundMs));
    const QByteArray line = card.readLine();
    const QByteArray prefix("cardsim listening on 127.0.0.1:");
    ASSERT_TRUE(line.startsWith(prefix)) << line.toStdString();
    const int port = line.mid(prefix.size()).trimmed().toInt();

    const RunResult r = runCommand(program, port);
    card.terminate();
    card.waitForFinished(5000);
    ASSERT_TRUE(r.finished) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("already answers on port %1").arg(port))) << r.out.toStdString();
    EXPECT_TRUE(printedCameraFolder(r.out).isEmpty()) << r.out.toStdString();
    const QString sample = program.path(QStringLiteral("camsim-sample/camsim.json"));
    EXPECT_EQ(standInLines(r.out), QStringList({QStringLiteral("run: camera stand-in: 1 camera(s) from %1").arg(sample)}))
        << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(program.path(QStringLiteral("camsim-sample/frames/marks.png"))));
}

// The live image recognises every frame of the scene's camera (the picture
// and recognise mode is the default) with the circle and the cross finder for
// a few seconds: the program ends well and no OpenCV error was logged.
TEST_F(RunCommand, TheLiveImageRecognisesTheScenesPictures)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        QDir().mkpath(program.path(QStringLiteral("data")));
        QFile settings(program.path(QStringLiteral("data/VarnokVision.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(QJsonDocument(QJsonObject{{QStringLiteral("typeIndex"), type}}).toJson());
        settings.close();

        const RunResult r = runCommand(program, 0, 3000);
        ASSERT_TRUE(r.finished) << r.out.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("cv::Exception"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("KVisionView::recognize"))) << r.out.toStdString();
        QDirIterator logs(program.path(QStringLiteral("Log")), QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile log(logs.next());
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            const QByteArray text = log.readAll();
            EXPECT_FALSE(text.contains("cv::Exception")) << log.fileName().toStdString();
            EXPECT_FALSE(text.contains("KVisionView::recognize")) << log.fileName().toStdString();
        }
        QFile stored(settings.fileName());
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object().value(QStringLiteral("typeIndex")).toInt(), type);
    }
}

TEST_F(RunCommand, WithARealCardConfiguredNoSimulatorStarts)
{
    quint16 port = 0;
    { // nothing listens there, so the program's card exchanges fail at once
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    {
        QSettings settings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
        settings.setValue(QStringLiteral("card/address"), QStringLiteral("0.0.0.0"));
        settings.setValue(QStringLiteral("card/port"), port);
    }
    const RunResult r = runCommand(program);
    ASSERT_TRUE(r.finished) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String(ProgramRun::kWindowLine))) << r.out.toStdString();
    EXPECT_TRUE(printedPids(r.out).isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(standInLines(r.out).isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("profile copied"))) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program.path(QStringLiteral("data/HardwareConfig.json"))));
    QSettings settings(QStringLiteral("Brontix"), QStringLiteral("Varnok"));
    EXPECT_EQ(settings.value(QStringLiteral("card/port")).toInt(), port);
}

TEST_F(RunCommand, ASecondStartBesideARunningCopyTouchesNothing)
{
    QProcess first;
    startRunCommand(first, program, 60000);
    QByteArray firstOut;
    QElapsedTimer clock;
    clock.start();
    while (!firstOut.contains(ProgramRun::kWindowLine) && first.state() != QProcess::NotRunning
           && clock.elapsed() < ProgramRun::kStartBoundMs) {
        first.waitForReadyRead(200);
        firstOut += first.readAll();
    }
    ASSERT_TRUE(firstOut.contains(ProgramRun::kWindowLine)) << firstOut.toStdString();
    const QString trace = program.path(QStringLiteral("Log/cardsim.log"));
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray before = log.readAll();
    log.close();
    ASSERT_FALSE(before.isEmpty());
    const QVariant port = QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(QStringLiteral("card/port"));

    const RunResult second = runCommand(program);
    ASSERT_TRUE(second.finished) << second.out.toStdString();
    EXPECT_EQ(second.exitCode, 1) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains(QStringLiteral("already running"))) << second.out.toStdString();
    EXPECT_TRUE(printedPids(second.out).isEmpty()) << second.out.toStdString();
    EXPECT_FALSE(second.out.contains(QLatin1String(ProgramRun::kWindowLine))) << second.out.toStdString();
    // The running copy keeps its simulator's log, its port and its simulators.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith(before));
    EXPECT_EQ(QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).value(QStringLiteral("card/port")), port);
    for (int pid : printedPids(QString::fromUtf8(firstOut)))
        EXPECT_TRUE(running(pid)) << pid;

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(ProgramRun::kStartBoundMs));
}

// A settings file holding bytes that are no text (a damaged file, another
// program's binary value): the run goes on, the card port is set and every
// other line stays byte for byte.
TEST_F(RunCommand, SettingsFileWithBinaryBytesIsReadAsBytes)
{
    const QString path = QSettings(QStringLiteral("Brontix"), QStringLiteral("Varnok")).fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray binary("[editor]\nblob=\xff\xfe\x00\x81\x9c\nname=\xe9t\xe9\n\x00\x01\x02\xff\n", 34);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(binary + "[card]\naddress=127.0.0.1\n");
    }
    const RunResult r = runCommand(program);
    ASSERT_TRUE(r.finished) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Traceback"))) << r.out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String(ProgramRun::kWindowLine))) << r.out.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    EXPECT_TRUE(after.startsWith(binary)) << after.toHex().toStdString();
    const QList<int> pids = printedPids(r.out);
    ASSERT_EQ(pids.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(after.contains("port=")) << after.toStdString();
}
