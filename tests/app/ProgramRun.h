#pragma once

// Runs the program Varnok as a child process, offscreen, from a program folder
// of its own that holds hard links (or copies) of the built program, of
// libPelcard.so, of the flying-scan library and of libcamsim.so: the folder is
// where the executable really lies, so the program finds its data, the card
// library and the camera stand-in's engine there without any override.
// The child keeps the test's private HOME/XDG, lock and serial folders, and
// reaches the card simulator of the test (never a card of the machine).

#include "SimulatedMachine.h"
#include "VarnokTest.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <memory>

#include <unistd.h>

class ProgramRun
{
public:
    static constexpr int kStartBoundMs = 60000; // a cold start on a loaded machine

    struct Result
    {
        bool finished = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = 0;
        QString out;
        QString err;
        qint64 elapsedMs = 0;
    };

    explicit ProgramRun(const QString &name = QStringLiteral("program"))
        : m_folder(VarnokTest::rootDir() + QLatin1Char('/') + name)
    {
        QDir().mkpath(m_folder);
        place(QStringLiteral(VARNOK_PROGRAM_PATH), QStringLiteral("Varnok"));
        place(QStringLiteral(PELCARD_LIBRARY_PATH), QStringLiteral("libPelcard.so"));
        // The flying-scan library lies beside the program as well; a build
        // that keeps every library the program is linked with needs it there.
        place(QStringLiteral(ORVFLYSCAN2D_LIBRARY_PATH), QStringLiteral(ORVFLYSCAN2D_LIBRARY_NAME));
        // So does the camera stand-in's engine, which the linked camera
        // layers of the vision subsystem need.
        place(QStringLiteral(CAMSIM_ENGINE_PATH), QStringLiteral("libcamsim.so"));
    }

    SimulatedMachine &machine() { return *m_machine; }
    QString folder() const { return m_folder; }
    QString path(const QString &relative) const { return m_folder + QLatin1Char('/') + relative; }

    // Starts the program with every box answered and, when exitAfterMs >= 0,
    // its window closed that long after the event loop starts; environment
    // changes the child's environment last.
    std::unique_ptr<QProcess> start(int exitAfterMs, const QString &boxAnswers = QStringLiteral("1"),
                                    const std::function<void(QProcessEnvironment &)> &environment = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VARNOK_APP_DIR"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.remove(QStringLiteral("VARNOK_PELCARD_LIBRARY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        env.insert(QStringLiteral("VARNOK_TEST_BOX_ANSWERS"), boxAnswers);
        if (exitAfterMs >= 0)
            env.insert(QStringLiteral("VARNOK_TEST_EXIT_AFTER_MS"), QString::number(exitAfterMs));
        else
            env.remove(QStringLiteral("VARNOK_TEST_EXIT_AFTER_MS"));
        if (environment)
            environment(env);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(VarnokTest::workDir());
        process->setProgram(path(QStringLiteral("Varnok")));
        process->start();
        return process;
    }

    static Result finish(QProcess &process, const QElapsedTimer &clock)
    {
        Result r;
        r.finished = process.waitForFinished(kStartBoundMs);
        if (!r.finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        r.elapsedMs = clock.elapsed();
        r.status = process.exitStatus();
        r.exitCode = process.exitCode();
        r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(process.readAllStandardError());
        return r;
    }

    Result run(int exitAfterMs = 200, const QString &boxAnswers = QStringLiteral("1"),
               const std::function<void(QProcessEnvironment &)> &environment = {}) const
    {
        QElapsedTimer clock;
        clock.start();
        auto process = start(exitAfterMs, boxAnswers, environment);
        return finish(*process, clock);
    }

    // Waits until the running program printed its window's line; the text
    // read so far is appended to out.
    static bool waitForWindow(QProcess &process, QString &out)
    {
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(QLatin1String(kWindowLine)) && clock.elapsed() < kStartBoundMs) {
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(200);
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
        }
        return out.contains(QLatin1String(kWindowLine));
    }

    // Size, modification time and hash of every file below the folders.
    QMap<QString, QString> snapshot(const QStringList &relativeFolders) const
    {
        QMap<QString, QString> files;
        for (const QString &folder : relativeFolders) {
            QDirIterator it(path(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                QFile f(file);
                f.open(QIODevice::ReadOnly);
                const QFileInfo info(file);
                files.insert(file, QString::number(info.size()) + QLatin1Char(' ')
                                       + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char(' ')
                                       + QString::fromLatin1(QCryptographicHash::hash(f.readAll(),
                                                                                      QCryptographicHash::Sha256)
                                                                 .toHex()));
            }
        }
        return files;
    }

    static constexpr const char *kWindowLine = "Main window created";

    // A hard link (or copy) of a built file in the program folder.
    void place(const QString &source, const QString &name) const
    {
        const QString target = path(name);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::copy(source, target); // another file system
        QFile::setPermissions(target, QFileInfo(source).permissions());
    }

private:

    QString m_folder;
    std::unique_ptr<SimulatedMachine> m_machine = std::make_unique<SimulatedMachine>();
};
