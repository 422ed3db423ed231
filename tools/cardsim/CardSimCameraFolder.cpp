/*
 * Mirrors the engine's camera scene into a folder of PNG pictures and a JSON configuration. Each
 * timer tick compares every camera's view and the scene version with what was last rendered, and
 * puts a new picture into a one-place slot per camera where they differ; a writer thread empties
 * the slots. Setting a folder runs the same round once on the calling thread, writing directly.
 * m_mutex guards the folder and what was rendered and is held while the engine is asked for
 * positions; m_jobMutex guards the slots and what was written, and is taken after m_mutex. The
 * engine calls shows() with its own lock held, so that path must stay clear of m_mutex.
 */
#include "tools/cardsim/CardSimCameraFolder.h"

#include "tools/cardsim/CardSimEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

CardSimCameraFolder::CardSimCameraFolder(CardSimEngine *engine)
    : QObject(engine), m_engine(engine), m_timer(new QTimer(this))
{
    m_timer->setInterval(intervalMs);
    m_timer->setTimerType(Qt::PreciseTimer); // a coarse timer may come early
    connect(m_timer, &QTimer::timeout, this, &CardSimCameraFolder::tick);
}

CardSimCameraFolder::~CardSimCameraFolder()
{
    {
        // Set under the mutex, so that the writer cannot miss it between testing its wait
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_jobMutex);
        m_stopWriter = true;
    }
    m_jobReady.notify_all();
    // The thread exists once a folder has been set. The join waits for the pass over the slots
    // that is under way, which tests m_stopWriter again when it is through.
    if (m_writer.joinable())
        m_writer.join();
}

bool CardSimCameraFolder::View::same(const QPointF &c, double f) const
{
    // NaN compares unequal to itself, so two NaN heights are matched on their own; without that a
    // camera without focus motor would be rendered anew at every tick.
    return valid && centre == c && (focus == f || (std::isnan(focus) && std::isnan(f)));
}

void CardSimCameraFolder::clearJobs()
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    for (std::optional<Job> &job : m_jobs)
        job.reset();
    // The counts start from 0 for the next folder, and with m_active off shows() answers true
    // until setFolder() has finished the first round.
    m_written = {};
    m_writtenViews = {};
    m_active = false;
    m_writerFailing = false;
}

bool CardSimCameraFolder::shows(int camera, const QPointF &centre, double focus) const
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    // An index outside the slots has no picture to wait for, so it counts as shown.
    if (!m_active || m_writerFailing || camera < 0 || camera >= int(m_writtenViews.size()))
        return true;
    return m_writtenViews[size_t(camera)].same(centre, focus);
}

void CardSimCameraFolder::writeJobs()
{
    std::unique_lock<std::mutex> lock(m_jobMutex);
    for (;;) {
        // The predicate looks at the slots themselves, so a job that came while the writer was
        // busy is found although its notification went unheard.
        m_jobReady.wait(lock, [this] {
            return m_stopWriter || std::any_of(m_jobs.begin(), m_jobs.end(), [](const auto &j) { return bool(j); });
        });
        if (m_stopWriter)
            return;
        for (size_t i = 0; i < m_jobs.size(); ++i) {
            if (!m_jobs[i])
                continue;
            // The slot is emptied before the lock is released: a tick may then fill it again
            // during the encoding, and the next wait returns at once for that newer picture.
            // Unlocked, the slow write holds up neither the tick nor shows().
            const Job job = std::move(*m_jobs[i]);
            m_jobs[i].reset();
            lock.unlock();
            QString error;
            const bool ok = writePicture(job.path, job.picture, &error);
            lock.lock();
            if (ok) {
                ++m_written[i];
                m_writtenViews[i] = job.view;
            } else if (!m_writerFailing) {
                // One warning for a run of failures. The flag is shared by the cameras and follows
                // the latest write, so any picture that succeeds arms the warning again.
                std::fprintf(stderr, "cardsim: camera folder: %s\n", qPrintable(error));
            }
            m_writerFailing = !ok;
        }
    }
}

QString CardSimCameraFolder::configurationPath(const QString &folder)
{
    return folder + QStringLiteral("/camsim.json");
}

QString CardSimCameraFolder::picturePath(const QString &folder, int camera)
{
    return folder + QStringLiteral("/camera%1/frame.png").arg(camera);
}

bool CardSimCameraFolder::setFolder(const QString &folder, QString *error)
{
    QMutexLocker lock(&m_mutex);
    // Forgetting what was rendered makes every camera count as changed, so each gets a picture in
    // the new folder. On failure m_folder stays empty, and a timer still running finds nothing to
    // do in tick().
    m_folder.clear();
    m_configuration.clear();
    m_shown = {};
    m_failing = false;
    clearJobs();
    if (folder.isEmpty()) {
        startTimer(false);
        return true;
    }
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // Absolute, so that a later change of the working directory does not move the output.
    m_folder = QFileInfo(folder).absoluteFilePath();
    if (!m_writer.joinable()) // an engine without camera folder has no writer thread
        m_writer = std::thread([this] { writeJobs(); });
    if (!refreshLocked(true, error)) {
        m_folder.clear();
        return false;
    }
    {
        // Switched on after the first pictures are in place, so that the engine does not wait for
        // them while they are being made.
        std::lock_guard<std::mutex> jobs(m_jobMutex);
        m_active = true;
    }
    startTimer(true);
    return true;
}

QString CardSimCameraFolder::folder() const
{
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

quint64 CardSimCameraFolder::picturesWritten(int camera) const
{
    std::lock_guard<std::mutex> lock(m_jobMutex);
    return camera >= 0 && camera < int(m_written.size()) ? m_written[size_t(camera)] : 0;
}

void CardSimCameraFolder::startTimer(bool on)
{
    // A QTimer may be started and stopped only on its own thread. From another thread the call is
    // queued there and takes effect later; until a queued stop arrives, ticks return at the empty
    // folder.
    if (QThread::currentThread() == m_timer->thread()) {
        if (on)
            m_timer->start();
        else
            m_timer->stop();
        return;
    }
    if (on)
        QMetaObject::invokeMethod(m_timer, QOverload<>::of(&QTimer::start), Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(m_timer, &QTimer::stop, Qt::QueuedConnection);
}

void CardSimCameraFolder::tick()
{
    QMutexLocker lock(&m_mutex);
    if (m_folder.isEmpty())
        return;
    QString error;
    const bool ok = refreshLocked(false, &error);
    // With now false only the configuration can fail here, since the writer reports the pictures.
    // m_failing keeps that to one message until a round succeeds.
    if (!ok && !m_failing)
        std::fprintf(stderr, "cardsim: camera folder: %s\n", qPrintable(error));
    m_failing = !ok;
}

QByteArray CardSimCameraFolder::configurationLocked() const
{
    // One device per index up to the last camera, so the stand-in lists
    // camera i as its device i; an index without camera serves black.
    const CardSimScene *scene = m_engine->scene();
    // Cameras 0 and 2 give count 3, so device 1 is listed as well and camera 2 keeps its index.
    int count = 0;
    for (int i = 0; i < CardSimScene::cameraCount; ++i) {
        if (scene->hasCamera(i))
            count = i + 1;
    }
    QJsonArray devices;
    for (int i = 0; i < count; ++i) {
        const CardSimSceneCamera camera = scene->camera(i);
        devices.append(QJsonObject{{QStringLiteral("sdk"), QStringLiteral("mvs")},
                                   {QStringLiteral("transport"), 1},
                                   {QStringLiteral("modelName"), QStringLiteral("CardSim-Camera-%1").arg(i)},
                                   {QStringLiteral("userDefinedName"), QString()},
                                   {QStringLiteral("serialNumber"), QStringLiteral("CSC00%1").arg(i)},
                                   {QStringLiteral("width"), camera.width},
                                   {QStringLiteral("height"), camera.height},
                                   {QStringLiteral("frameRate"), 25},
                                   {QStringLiteral("frames"), QStringLiteral("camera%1").arg(i)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson();
}

bool CardSimCameraFolder::refreshLocked(bool now, QString *error)
{
    const QByteArray configuration = configurationLocked();
    // Compared as bytes, so the file is rewritten when the number of devices or a picture size
    // changes. m_configuration is updated after the write succeeded, which makes the next tick try
    // a failed one again.
    if (configuration != m_configuration) {
        if (!writeFile(configurationPath(m_folder), configuration, error))
            return false;
        m_configuration = configuration;
    }
    const CardSimScene *scene = m_engine->scene();
    for (int i = 0; i < CardSimScene::cameraCount; ++i) {
        Shown &shown = m_shown[size_t(i)];
        // Read before rendering: if the scene changes during the drawing, the older version is
        // stored and the next tick draws again.
        const quint64 version = scene->version();
        if (!scene->hasCamera(i)) {
            if (shown.view.valid) {
                // A waiting job goes too, or the writer would bring back the file removed here.
                std::lock_guard<std::mutex> lock(m_jobMutex);
                m_jobs[size_t(i)].reset();
                m_writtenViews[size_t(i)] = View();
                QFile::remove(picturePath(m_folder, i));
            }
            shown.view.valid = false;
            continue;
        }
        const QPointF centre = m_engine->cameraCentre(i);
        const double focus = m_engine->cameraFocusHeight(i); // NaN without a focus motor
        const View view{true, centre, focus};
        if (shown.version == version && shown.view.same(centre, focus))
            continue;
        const QImage picture = scene->render(i, centre, focus, shown.rendered + 1);
        if (picture.isNull())
            continue; // the camera went meanwhile
        if (now) {
            if (!writePicture(picturePath(m_folder, i), picture, error))
                return false;
            std::lock_guard<std::mutex> lock(m_jobMutex);
            ++m_written[size_t(i)];
            m_writtenViews[size_t(i)] = view;
        } else {
            {
                std::lock_guard<std::mutex> lock(m_jobMutex);
                m_jobs[size_t(i)] = Job{picturePath(m_folder, i), picture, view};
            }
            m_jobReady.notify_one();
        }
        // Noted when the picture is handed over, not when it is on disk, so the next tick does not
        // draw the same view again. What is on disk is kept apart in m_writtenViews, which shows()
        // reads.
        shown.view = view;
        shown.version = version;
        ++shown.rendered;
    }
    return true;
}

bool CardSimCameraFolder::writePicture(const QString &path, const QImage &picture, QString *error)
{
    // Wraps the image's pixels without copying them, so the picture must have one byte per pixel
    // and outlive the matrix. The stride is passed because QImage pads its rows to four bytes: a
    // width of 1022 takes 1024.
    const cv::Mat grey(picture.height(), picture.width(), CV_8UC1, const_cast<uchar *>(picture.constBits()),
                       size_t(picture.bytesPerLine()));
    std::vector<uchar> png;
    // A low level trades file size for speed, since pictures may follow each other at every tick.
    if (!cv::imencode(".png", grey, png, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
        if (error)
            *error = QStringLiteral("cannot encode %1").arg(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    return writeFile(path, QByteArray(reinterpret_cast<const char *>(png.data()), int(png.size())), error);
}

bool CardSimCameraFolder::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    // "camera0/frame.png" is first written as "camera0/.frame.png.part". The same directory keeps
    // the rename within one file system, where it replaces the old file in one step.
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    QFile file(temporary);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    // Closing flushes what Qt still buffers, so a full disk may show only here; the error is
    // therefore tested after it and before the rename.
    file.close();
    ok = ok && file.error() == QFileDevice::NoError
         && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        QFile::remove(temporary);
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
    }
    return ok;
}
