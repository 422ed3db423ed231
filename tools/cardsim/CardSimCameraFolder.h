#pragma once

// The scene's cameras for a camera stand-in in another process: a folder that
// holds <folder>/camsim.json, a configuration of the stand-in with one device
// per camera index, and each camera's picture <folder>/camera<i>/frame.png,
// every file written under a hidden temporary name and renamed into place, so
// a reader never sees half a file. Every 20 ms, on the engine's thread, a
// camera whose carrying motors or focus motor moved or whose scene changed
// since its last picture gets a new one; a thread of the folder encodes and writes it, so
// the card's replies do not wait for the PNG (a picture not yet written when
// the next comes is replaced by it).

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QString>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class CardSimEngine;
class QTimer;

class CardSimCameraFolder : public QObject
{
    Q_OBJECT

public:
    static constexpr int intervalMs = 20;

    // A child of the engine, on its thread.
    explicit CardSimCameraFolder(CardSimEngine *engine);
    ~CardSimCameraFolder() override;

    // Creates the folder, writes the configuration and every camera's
    // picture and keeps them current; an empty path ends the writing. False
    // with the reason when the folder or its files cannot be written.
    bool setFolder(const QString &folder, QString *error = nullptr);
    QString folder() const;
    // Pictures written for a camera since the folder was set.
    quint64 picturesWritten(int camera) const;
    // Whether the camera's picture in the folder shows it from `centre` (mm)
    // with its focus motor at `focus` (NaN without one): true without a
    // folder and while writing fails (there is nothing to wait for). Takes
    // no lock but the writer's: callable under the engine's state lock.
    bool shows(int camera, const QPointF &centre, double focus) const;

    static QString configurationPath(const QString &folder);
    static QString picturePath(const QString &folder, int camera);

private:
    // Where a picture shows its camera from.
    struct View
    {
        bool valid = false;
        QPointF centre;
        double focus = 0.0; // NaN without a focus motor
        bool same(const QPointF &c, double f) const;
    };
    struct Shown
    {
        View view;
        quint64 version = 0;
        quint64 rendered = 0; // the pictures' numbers, for their noise
    };
    struct Job
    {
        QString path;
        QImage picture;
        View view;
    };
    void tick();
    // now: the pictures written before it returns, else handed to the writer.
    bool refreshLocked(bool now, QString *error);
    QByteArray configurationLocked() const;
    static bool writePicture(const QString &path, const QImage &picture, QString *error);
    static bool writeFile(const QString &path, const QByteArray &bytes, QString *error);
    void startTimer(bool on);
    void writeJobs();
    void clearJobs();

    CardSimEngine *m_engine;
    QTimer *m_timer;
    mutable QMutex m_mutex;
    QString m_folder;
    QByteArray m_configuration; // as last written
    std::array<Shown, 4> m_shown;
    bool m_failing = false; // warned about a write that failed, until one succeeds

    // The writer thread and what it has to write, under m_jobMutex.
    mutable std::mutex m_jobMutex;
    std::condition_variable m_jobReady;
    std::array<std::optional<Job>, 4> m_jobs;
    std::array<quint64, 4> m_written{};
    std::array<View, 4> m_writtenViews{}; // what each written picture shows
    bool m_active = false;                // a folder is set
    bool m_stopWriter = false;
    bool m_writerFailing = false;
    std::thread m_writer;
};
