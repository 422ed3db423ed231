/*
 * Plays the part of cameras for code that grabs frames: a JSON file, or a list passed in,
 * describes the devices, and their pictures come from a counter, a folder or a callback. A caller
 * gets a session with createSession, then open, startStream and grab must follow in that order,
 * and one session at a time holds a device. Sessions, device states, faults, the call log and the
 * picture cache share one mutex, and the methods ending in Locked expect it to be held. Changes to
 * the configuration file are noticed by stamp when a refreshing call such as devices or
 * createSession runs; grab and the other session calls do not look.
 */
#include "tools/camsim/CamSimEngine.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtGlobal>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Bounds the configured sizes, the sizes frameImage accepts and the pictures decoded from files,
// so a grey image stays within 16384 x 16384 bytes.
constexpr int kMaxSide = 16384;
constexpr int kMaxDevices = 1024;
constexpr qint64 kMaxConfigurationBytes = 1 << 20;
constexpr int kCallLogLines = 100000;
constexpr int kPictureCacheEntries = 64;
constexpr qint64 kMaxPictureBytes = qint64(1) << 30;
const QString kCounter = QStringLiteral("counter");

// One clock serves all streams, so start times and due times can be subtracted from each other. It
// starts on first use, which the engine's constructor forces.
QElapsedTimer &engineClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

// Zero and negative times return at once, which is what makes a time scale of 0 run without
// waiting.
void sleepNs(qint64 ns)
{
    if (ns > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

// A file still being written is not decoded (its decoder would complain on
// every frame): a PNG ends with its IEND chunk, a BMP holds the size its
// header gives.
bool looksComplete(const QByteArray &bytes, const QString &path)
{
    if (bytes.isEmpty())
        return false;
    const QString lower = path.toLower();
    // The match is strict: a PNG with further bytes after its last chunk counts as incomplete and
    // is not decoded.
    if (lower.endsWith(QLatin1String(".png")))
        return bytes.endsWith(QByteArray::fromHex("0000000049454e44ae426082"));
    if (lower.endsWith(QLatin1String(".bmp"))) {
        if (bytes.size() < 6 || !bytes.startsWith("BM"))
            return false;
        const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
        // The size is little-endian in bytes 2 to 5, read as unsigned so that bytes above 127 do
        // not turn negative. Bytes 36 04 00 00 (hex) give 54 + 4 * 256 = 1078, and the file passes
        // once it holds at least 1078 bytes.
        const quint32 declared = quint32(b[2]) | quint32(b[3]) << 8 | quint32(b[4]) << 16 | quint32(b[5]) << 24;
        return declared <= quint32(bytes.size());
    }
    // Other types, such as PGM, have no completeness test here and are left to the decoder.
    return true;
}

bool isPicture(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".bmp"))
        || lower.endsWith(QLatin1String(".pgm"));
}

// An integer of the JSON object within [low, high], or false.
bool intValue(const QJsonObject &o, const char *key, int fallback, int low, int high, int *out)
{
    // A missing key gives the fallback, which is not held against the range; a JSON null is
    // present and therefore fails. JSON numbers arrive as doubles, so 3.0 passes and 3.5 does not.
    // The range test comes before the cast to int, and on failure the output stays untouched.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        *out = fallback;
        return true;
    }
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < low || d > high)
        return false;
    *out = int(d);
    return true;
}

bool boolValue(const QJsonObject &o, const char *key, bool fallback, bool *out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        *out = fallback;
        return true;
    }
    if (!v.isBool())
        return false;
    *out = v.toBool();
    return true;
}

// A missing key is an empty list. One item that is not a text fails the whole list, and the items
// read before it stay in the output, so callers must drop the output on false.
bool textListValue(const QJsonObject &o, const char *key, QStringList *out)
{
    out->clear();
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return false;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return false;
        *out << item.toString();
    }
    return true;
}

// A missing key reads as an empty text and succeeds, so callers that need a value must also test
// for emptiness or for the allowed values.
bool textValue(const QJsonObject &o, const char *key, QString *out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        out->clear();
        return true;
    }
    if (!v.isString())
        return false;
    *out = v.toString();
    return true;
}

} // namespace

CamSimEngine *CamSimEngine::instance()
{
    static CamSimEngine engine;
    return &engine;
}

CamSimEngine::CamSimEngine()
{
    engineClock();
}

// All or nothing: the first bad entry empties the list and returns false with a message naming the
// file and the device's index, counted from 0. The list pointer must not be null; the error
// pointer may be, and its text is cleared on success.
bool CamSimEngine::readConfiguration(const QString &file, QList<CamSimDevice> *devices, QString *error)
{
    devices->clear();
    auto fail = [&](const QString &why) {
        if (error)
            *error = file + QStringLiteral(": ") + why;
        devices->clear();
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    if (f.size() > kMaxConfigurationBytes)
        return fail(QStringLiteral("larger than %1 bytes").arg(kMaxConfigurationBytes));
    QJsonParseError parse;
    // The read is bounded by the same limit as the size test, so a file that grows between the two
    // still cannot bring in more.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(kMaxConfigurationBytes), &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(parse.errorString());
    const QJsonValue list = doc.object().value(QLatin1String("devices"));
    if (!doc.isObject() || !list.isArray())
        return fail(QStringLiteral("no \"devices\" list"));
    const QJsonArray array = list.toArray();
    if (array.size() > kMaxDevices)
        return fail(QStringLiteral("more than %1 devices").arg(kMaxDevices));
    // Relative picture folders count from the configuration file's own folder, not from the
    // working directory, so a configuration can move together with its pictures.
    const QDir base = QFileInfo(file).absoluteDir();
    for (int i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("device %1: ").arg(i);
        if (!array.at(i).isObject())
            return fail(where + QStringLiteral("not an object"));
        const QJsonObject o = array.at(i).toObject();
        CamSimDevice d;
        QString frames;
        // A missing "sdk" comes back from textValue as an empty text and is turned down by the
        // comparison, which makes the key mandatory.
        if (!textValue(o, "sdk", &d.sdk) || !(d.sdk == QLatin1String("mvs") || d.sdk == QLatin1String("galaxy")
                                              || d.sdk == QLatin1String("ic")))
            return fail(where + QStringLiteral("\"sdk\" is none of \"mvs\", \"galaxy\", \"ic\""));
        if (!intValue(o, "transport", 1, 0, 0x7fffffff, &d.transport))
            return fail(where + QStringLiteral("\"transport\" is not a non-negative integer"));
        if (!textValue(o, "modelName", &d.modelName) || !textValue(o, "userDefinedName", &d.userDefinedName)
            || !textValue(o, "serialNumber", &d.serialNumber))
            return fail(where + QStringLiteral("a name is not a text"));
        if (!intValue(o, "width", 1280, 1, kMaxSide, &d.width) || !intValue(o, "height", 960, 1, kMaxSide, &d.height))
            return fail(where + QStringLiteral("\"width\" and \"height\" want 1 to %1").arg(kMaxSide));
        const QJsonValue rate = o.value(QLatin1String("frameRate"));
        // No rate means 0, a device without a clock whose grabs get the next frame at once. A
        // value that is not a number becomes -1 and fails the range test below.
        d.frameRate = rate.isUndefined() ? 0 : rate.toDouble(-1);
        if (!(d.frameRate >= 0 && d.frameRate <= 10000))
            return fail(where + QStringLiteral("\"frameRate\" wants 0 to 10000"));
        if (!textValue(o, "frames", &frames) || frames.isEmpty())
            return fail(where + QStringLiteral("\"frames\" wants \"counter\" or a folder"));
        if (!textValue(o, "displayName", &d.displayName) || !textValue(o, "friendlyName", &d.friendlyName)
            || !textValue(o, "uniqueName", &d.uniqueName))
            return fail(where + QStringLiteral("a name is not a text"));
        if (!intValue(o, "deviceClass", 2, 0, 0x7fffffff, &d.deviceClass))
            return fail(where + QStringLiteral("\"deviceClass\" is not a non-negative integer"));
        if (!intValue(o, "packetSize", 8164, 0, 0x7fffffff, &d.packetSize))
            return fail(where + QStringLiteral("\"packetSize\" is not a non-negative integer"));
        if (!boolValue(o, "stream", true, &d.stream) || !boolValue(o, "colour", false, &d.colour))
            return fail(where + QStringLiteral("\"stream\" and \"colour\" want true or false"));
        if (!textListValue(o, "unimplemented", &d.unimplemented) || !textListValue(o, "videoFormats", &d.videoFormats))
            return fail(where + QStringLiteral("\"unimplemented\" and \"videoFormats\" want lists of texts"));
        if (frames == kCounter)
            d.counter = true;
        else
            d.folder = QDir::cleanPath(base.absoluteFilePath(frames));
        devices->append(d);
    }
    if (error)
        error->clear();
    return true;
}

// The reverse of readConfiguration. Fields that belong to one SDK are written for that SDK only,
// so a packetSize set on an "mvs" device is not stored and reads back as the default 8164. The
// error text is set on failure and left alone on success.
bool CamSimEngine::writeConfiguration(const QString &file, const QList<CamSimDevice> &devices, QString *error)
{
    const QDir base = QFileInfo(file).absoluteDir();
    QJsonArray list;
    for (const CamSimDevice &d : devices) {
        QJsonObject o;
        o.insert(QStringLiteral("sdk"), d.sdk);
        o.insert(QStringLiteral("transport"), d.transport);
        o.insert(QStringLiteral("modelName"), d.modelName);
        o.insert(QStringLiteral("userDefinedName"), d.userDefinedName);
        o.insert(QStringLiteral("serialNumber"), d.serialNumber);
        o.insert(QStringLiteral("width"), d.width);
        o.insert(QStringLiteral("height"), d.height);
        o.insert(QStringLiteral("frameRate"), d.frameRate);
        if (d.sdk == QLatin1String("galaxy")) {
            o.insert(QStringLiteral("displayName"), d.displayName);
            o.insert(QStringLiteral("deviceClass"), d.deviceClass);
            o.insert(QStringLiteral("stream"), d.stream);
            o.insert(QStringLiteral("packetSize"), d.packetSize);
            o.insert(QStringLiteral("unimplemented"), QJsonArray::fromStringList(d.unimplemented));
        } else if (d.sdk == QLatin1String("ic")) {
            o.insert(QStringLiteral("friendlyName"), d.friendlyName);
            o.insert(QStringLiteral("uniqueName"), d.uniqueName);
            o.insert(QStringLiteral("videoFormats"), QJsonArray::fromStringList(d.videoFormats));
            o.insert(QStringLiteral("colour"), d.colour);
        }
        QString frames = kCounter;
        if (!d.counter) {
            // A folder called "counter" beside the file would read back as the counter source.
            // Written as "./counter" it no longer equals the keyword, and the reader's cleanPath
            // turns it back into the same folder.
            frames = base.relativeFilePath(d.folder);
            if (frames == kCounter)
                frames = QStringLiteral("./counter");
        }
        o.insert(QStringLiteral("frames"), frames);
        list.append(o);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so an engine watching
    // this file by its stamp does not load a half-written list.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file + QStringLiteral(": ") + out.errorString();
        return false;
    }
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("devices"), list}}).toJson(QJsonDocument::Indented));
    if (!out.flush() || !out.commit()) {
        if (error)
            *error = file + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}

bool CamSimEngine::setConfiguration(const QString &file, QString *error)
{
    QMutexLocker lock(&m_mutex);
    m_pinned = true;
    m_pinnedFile = file;
    // Forgetting the loaded file and its stamp forces refreshLocked to read again, even when the
    // same unchanged file is set a second time.
    m_loadedFile.clear();
    m_loadedStamp = Stamp();
    refreshLocked();
    if (error)
        *error = m_error;
    return m_error.isEmpty();
}

// A pinned state with an empty file name is how refreshLocked recognises a list given in memory,
// which it then leaves alone. The devices are taken as they are, without the range checks of
// readConfiguration.
void CamSimEngine::setConfiguration(const QList<CamSimDevice> &devices)
{
    QMutexLocker lock(&m_mutex);
    m_pinned = true;
    m_pinnedFile.clear();
    m_loadedFile.clear();
    m_error.clear();
    loadLocked(devices);
}

void CamSimEngine::useEnvironmentConfiguration()
{
    QMutexLocker lock(&m_mutex);
    m_pinned = false;
    m_pinnedFile.clear();
    m_loadedFile.clear();
    m_loadedStamp = Stamp();
    // The pinned devices go first, which cuts off their sessions. With the variable unset,
    // refreshLocked then only has to set the error.
    loadLocked({});
    refreshLocked();
}

QString CamSimEngine::configurationError()
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    return m_error;
}

QList<CamSimDevice> CamSimEngine::devices()
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    return m_devices;
}

// The numbers are indexes into the whole device list, as createSession wants them, not positions
// within one SDK: for "mvs", "ic", "mvs" the answer for "mvs" is 0 and 2. Cameras with a Lost
// fault are left out.
QList<int> CamSimEngine::devicesOf(const QString &sdk)
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    QList<int> found;
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).sdk == sdk && !lostLocked(i))
            found << i;
    }
    return found;
}

// Providers are kept by device index and outlive a reload, so after a new configuration a provider
// serves whichever device has that index. An empty provider gives the device its configured source
// back. The provider runs without the engine's mutex, possibly on several grabbing threads at
// once.
void CamSimEngine::setFrameProvider(int device, FrameProvider provider)
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    if (provider)
        m_providers.insert(device, std::move(provider));
    else
        m_providers.remove(device);
}

void CamSimEngine::addFault(int device, const CamSimFault &fault)
{
    QMutexLocker lock(&m_mutex);
    // Refreshing first matters: a pending change of the file would otherwise rebuild the states on
    // a later call and drop the fault just added. An index outside the list is ignored.
    refreshLocked();
    if (device >= 0 && device < m_states.size())
        m_states[device].faults.append(fault);
}

// A negative device clears the faults of all devices. Clearing a Lost fault brings the camera back
// for the sessions that still point at it.
void CamSimEngine::clearFaults(int device)
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    for (int i = 0; i < m_states.size(); ++i) {
        if (device < 0 || device == i)
            m_states[i].faults.clear();
    }
}

bool CamSimEngine::takeFault(int device, CamSimFault::Kind kind, CamSimFault *fault)
{
    return takeMatchingFault(device, fault, [kind](const CamSimFault &f) { return f.kind == kind; });
}

bool CamSimEngine::takeFeatureFault(int device, const QString &feature, CamSimFault *fault)
{
    return takeMatchingFault(device, fault, [&feature](const CamSimFault &f) {
        return f.kind == CamSimFault::Throw && f.feature == feature;
    });
}

// Takes the first matching fault in the order they were added. With a count of 2, the first call
// returns it and leaves 1, the second returns it and removes it; the caller's copy holds the count
// from before the decrement. Lost is not used up and lasts until clearFaults or a reload. The
// fault pointer may be null.
template<typename Match>
bool CamSimEngine::takeMatchingFault(int device, CamSimFault *fault, Match match)
{
    QMutexLocker lock(&m_mutex);
    if (device < 0 || device >= m_states.size())
        return false;
    QList<CamSimFault> &faults = m_states[device].faults;
    for (int i = 0; i < faults.size(); ++i) {
        const CamSimFault::Kind kind = faults.at(i).kind;
        if (!match(faults.at(i)))
            continue;
        if (fault)
            *fault = faults.at(i);
        if (kind != CamSimFault::Lost && --faults[i].count <= 0)
            faults.removeAt(i);
        return true;
    }
    return false;
}

// The scale stretches both the grab timeouts and the frame intervals, so their ratio holds. 0
// removes the waits and also the frame clock; negative, infinite and NaN values are ignored and
// the old scale stays.
void CamSimEngine::setTimeScale(double scale)
{
    QMutexLocker lock(&m_mutex);
    if (std::isfinite(scale) && scale >= 0)
        m_timeScale = scale;
}

double CamSimEngine::timeScale() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeScale;
}

QStringList CamSimEngine::callLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_callLog;
}

void CamSimEngine::clearCallLog()
{
    QMutexLocker lock(&m_mutex);
    m_callLog.clear();
}

// At 100000 lines the oldest 10000 go in one step, leaving 90000 before the new one is added.
// Trimming a tenth at a time spares moving the whole list on each further call.
void CamSimEngine::logCall(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    // A program that grabs for hours keeps the latest lines only.
    if (m_callLog.size() >= kCallLogLines)
        m_callLog.erase(m_callLog.begin(), m_callLog.begin() + kCallLogLines / 10);
    m_callLog << line;
}

// Builds "call(handle,arguments)", without the comma when there are no arguments. It takes no lock
// itself because the overload it ends in does.
void CamSimEngine::logCall(const QString &call, const QString &handle, const QString &arguments)
{
    QString line = call + QLatin1Char('(') + handle;
    if (!arguments.isEmpty())
        line += QLatin1Char(',') + arguments;
    logCall(line + QLatin1Char(')'));
}

double CamSimEngine::feature(int device, const QString &name, double fallback) const
{
    QMutexLocker lock(&m_mutex);
    if (device < 0 || device >= m_states.size())
        return fallback;
    return m_states.at(device).features.value(name, fallback);
}

// Returns 0 for an unknown or lost device; 0 also stands for "nobody" in openedBy. Ids count
// upward, so a stale handle does not come to mean a newer session. Creating a session does not
// open the device.
int CamSimEngine::createSession(int device)
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    if (device < 0 || device >= m_devices.size() || lostLocked(device))
        return 0;
    const int id = m_nextSession++;
    m_sessions.insert(id, device);
    return id;
}

// Looks the session up directly instead of through deviceOfLocked, so a handle can still be
// destroyed after its camera was lost or replaced, and a lost camera is released as well.
CamSimResult CamSimEngine::destroySession(int session)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_sessions.find(session);
    if (it == m_sessions.end())
        return CamSimResult::BadSession;
    const int device = it.value();
    m_sessions.erase(it);
    // Destroying a handle releases the device it holds open.
    if (device >= 0 && device < m_states.size() && m_states.at(device).openedBy == session) {
        m_states[device].openedBy = 0;
        m_states[device].streaming = false;
    }
    return CamSimResult::Ok;
}

// -1 stands both for an unknown session and for one whose device list has been replaced since.
int CamSimEngine::sessionDevice(int session) const
{
    QMutexLocker lock(&m_mutex);
    return m_sessions.value(session, -1);
}

// Runs fn with the mutex held, so fn must keep to the members and helpers that do not lock. The
// state is looked up only on success, since the index stays -1 otherwise; a lost camera returns
// Lost and fn is not run.
template<typename Fn>
CamSimResult CamSimEngine::onDevice(int session, Fn fn)
{
    QMutexLocker lock(&m_mutex);
    int device = -1;
    const CamSimResult r = deviceOfLocked(session, &device);
    return r != CamSimResult::Ok ? r : fn(device, m_states[device]);
}

CamSimResult CamSimEngine::open(int session)
{
    return onDevice(session, [session](int, DeviceState &st) {
        if (st.openedBy == session)
            return CamSimResult::WrongState;
        if (st.openedBy != 0)
            return CamSimResult::Busy;
        st.openedBy = session;
        st.streaming = false;
        return CamSimResult::Ok;
    });
}

// On a lost camera this returns Lost and leaves the device marked as opened by the session;
// destroySession is the call that still frees it.
CamSimResult CamSimEngine::close(int session)
{
    return onDevice(session, [session](int, DeviceState &st) {
        if (st.openedBy != session)
            return CamSimResult::WrongState;
        st.openedBy = 0;
        st.streaming = false;
        return CamSimResult::Ok;
    });
}

CamSimResult CamSimEngine::startStream(int session)
{
    return onDevice(session, [this, session](int, DeviceState &st) {
        if (st.openedBy != session || st.streaming)
            return CamSimResult::WrongState;
        st.streaming = true;
        st.streamStartNs = nowNs();
        // Numbering continues over a restart. At 10 frames a second, with 7 delivered before, 250
        // ms into the new stream the newest frame is 7 + 2 = 9.
        st.streamBase = st.lastDelivered;
        return CamSimResult::Ok;
    });
}

CamSimResult CamSimEngine::stopStream(int session)
{
    return onDevice(session, [session](int, DeviceState &st) {
        if (st.openedBy != session || !st.streaming)
            return CamSimResult::WrongState;
        st.streaming = false;
        return CamSimResult::Ok;
    });
}

// The configured width is the maximum. The new value belongs to the device, not the session: it
// stays after close, until the configuration is loaded again, and changes the buffer size the next
// grab needs.
CamSimResult CamSimEngine::setWidth(int session, qint64 width)
{
    return onDevice(session, [this, width](int device, DeviceState &st) {
        if (width < 1 || width > m_devices.at(device).width)
            return CamSimResult::OutOfRange;
        st.width = int(width);
        return CamSimResult::Ok;
    });
}

CamSimResult CamSimEngine::setHeight(int session, qint64 height)
{
    return onDevice(session, [this, height](int device, DeviceState &st) {
        if (height < 1 || height > m_devices.at(device).height)
            return CamSimResult::OutOfRange;
        st.height = int(height);
        return CamSimResult::Ok;
    });
}

CamSimResult CamSimEngine::size(int session, CamSimSize *size)
{
    return onDevice(session, [this, size](int device, DeviceState &st) {
        if (!size)
            return CamSimResult::BadArgument;
        size->width = st.width;
        size->height = st.height;
        size->maxWidth = m_devices.at(device).width;
        size->maxHeight = m_devices.at(device).height;
        return CamSimResult::Ok;
    });
}

// Names and values are stored without a check and kept per device, so another session on the same
// camera reads them too. A reload forgets them.
CamSimResult CamSimEngine::setFeature(int session, const QString &name, double value)
{
    return onDevice(session, [&name, value](int, DeviceState &st) {
        st.features.insert(name, value);
        return CamSimResult::Ok;
    });
}

// Writes one byte per pixel with the rows packed, so the capacity must be at least width times
// height. The fail code is 0 unless an injected FailGrab sets it; the frame details may be left
// out by passing null.
CamSimResult CamSimEngine::grab(int session, int timeoutMs, uchar *buffer, qint64 capacity, CamSimFrame *frame,
                                quint32 *failCode)
{
    if (failCode)
        *failCode = 0;
    QMutexLocker lock(&m_mutex);
    int device = -1;
    CamSimResult r = deviceOfLocked(session, &device);
    if (r != CamSimResult::Ok)
        return r;
    if (!buffer)
        return CamSimResult::BadArgument;
    // Used before the wait and again after it, because the stream can be stopped or the size
    // changed while the mutex is released. It captures the device index by reference and so
    // follows the second lookup.
    auto ready = [&]() -> CamSimResult {
        const DeviceState &st = m_states.at(device);
        if (st.openedBy != session || !st.streaming)
            return CamSimResult::WrongState;
        if (qint64(st.width) * st.height > capacity)
            return CamSimResult::BufferTooSmall;
        return CamSimResult::Ok;
    };
    if ((r = ready()) != CamSimResult::Ok)
        return r;
    // Milliseconds to nanoseconds, scaled: 100 ms at a scale of 0.5 wait 50,000,000 ns. A negative
    // timeout counts as 0, not as endless.
    const qint64 timeoutNs = qint64(double(qMax(0, timeoutMs)) * 1e6 * m_timeScale);

    QList<CamSimFault> &faults = m_states[device].faults;
    for (int i = 0; i < faults.size(); ++i) {
        // A copy, because the entry may be removed two steps further on. Faults of other kinds are
        // passed over, and an injected failure or timeout uses up no frame number.
        const CamSimFault fault = faults.at(i);
        if (fault.kind != CamSimFault::FailGrab && fault.kind != CamSimFault::Timeout)
            continue;
        if (--faults[i].count <= 0)
            faults.removeAt(i);
        if (fault.kind == CamSimFault::FailGrab) {
            if (failCode)
                *failCode = fault.errorCode;
            return CamSimResult::Failed;
        }
        // The wait runs without the mutex so that other sessions and stopStream are not held up by
        // it.
        lock.unlock();
        sleepNs(timeoutNs);
        return CamSimResult::NoFrame;
    }

    // Frames come on the device's clock; a grab takes the newest one it has
    // not delivered yet, or waits for the next.
    quint64 number = m_states.at(device).lastDelivered + 1;
    const qint64 interval = intervalNsLocked(device);
    if (interval > 0) {
        const DeviceState &st = m_states.at(device);
        const qint64 now = nowNs();
        // With a 100 ms interval and a base of 7, a grab 350 ms after the start finds newest = 7 +
        // 3 = 10; frames 8 and 9 are skipped, as on a camera that was not read in time. A grab at
        // 360 ms then wants frame 11, due at 400 ms, and waits 40 ms.
        const quint64 newest = st.streamBase + quint64((now - st.streamStartNs) / interval);
        if (newest > st.lastDelivered) {
            number = newest;
        } else {
            const qint64 due = st.streamStartNs + qint64(number - st.streamBase) * interval;
            lock.unlock();
            // The next frame comes after the timeout, so the full timeout passes and lastDelivered
            // stays, which leaves that frame for a later grab.
            if (due > now + timeoutNs) {
                sleepNs(timeoutNs);
                return CamSimResult::NoFrame;
            }
            sleepNs(due - now);
            lock.relock();
            if ((r = deviceOfLocked(session, &device)) != CamSimResult::Ok || (r = ready()) != CamSimResult::Ok)
                return r;
            // Another grab may have taken the awaited frame during the sleep: if 11 has gone by
            // then, this one delivers 12, so a number is not handed out twice.
            number = qMax(number, m_states.at(device).lastDelivered + 1);
        }
    }
    // The state is looked up afresh, since a reload during the wait replaces the list that earlier
    // references pointed into. The number is booked and the size copied before the mutex is
    // released below.
    DeviceState &st = m_states[device];
    st.lastDelivered = number;
    const int width = st.width;
    const int height = st.height;
    QImage picture;
    if (const FrameProvider provider = m_providers.value(device)) {
        // The provider runs unlocked, so it may call the engine itself. Folder pictures are
        // fetched under the mutex because they go through the shared cache.
        lock.unlock();
        picture = toGrey(provider(number), width, height);
    } else {
        picture = sourceImageLocked(device, number, width, height);
        lock.unlock();
    }
    // Copied row by row because QImage pads its lines to a multiple of 4 bytes: at a width of 5 a
    // line takes 8 bytes in the image and 5 in the buffer.
    for (int y = 0; y < height; ++y)
        std::memcpy(buffer + qint64(y) * width, picture.constScanLine(y), size_t(width));
    if (frame) {
        frame->width = width;
        frame->height = height;
        frame->number = number;
    }
    return CamSimResult::Ok;
}

// Gives the picture of a frame number without a session and without moving lastDelivered, so it
// does not disturb a running stream. The size need not match the device's; one outside 1 to
// kMaxSide gives a null image.
QImage CamSimEngine::frameImage(int device, quint64 frameNumber, int width, int height)
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    if (device < 0 || device >= m_devices.size() || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return QImage();
    if (const FrameProvider provider = m_providers.value(device)) {
        lock.unlock();
        return toGrey(provider(frameNumber), width, height);
    }
    return sourceImageLocked(device, frameNumber, width, height);
}

void CamSimEngine::refreshLocked()
{
    // A list given in memory has no file to watch.
    if (m_pinned && m_pinnedFile.isEmpty())
        return;
    const QString file = m_pinned ? m_pinnedFile : qEnvironmentVariable("VARNOK_CAMSIM");
    if (file.isEmpty()) {
        if (!m_devices.isEmpty() || !m_loadedFile.isEmpty())
            loadLocked({});
        m_loadedFile.clear();
        m_error = QStringLiteral("VARNOK_CAMSIM names no configuration");
        return;
    }
    // The stamp is taken before the file is read, so a change made during the read still differs
    // from the stored stamp and causes another load.
    const Stamp stamp = stampOf(file);
    if (file == m_loadedFile && stamp == m_loadedStamp)
        return;
    QList<CamSimDevice> devices;
    QString error;
    if (!readConfiguration(file, &devices, &error)) {
        // A failed read leaves the list empty, so the cameras disappear until the file changes
        // again. The warning is printed only when its text differs from the last error.
        if (error != m_error)
            qWarning("camsim: %s", qPrintable(error));
        m_error = error;
    } else {
        m_error.clear();
    }
    m_loadedFile = file;
    m_loadedStamp = stamp;
    loadLocked(devices);
}

// Everything tied to the old list starts anew: open state, streams, frame numbers, features and
// faults are gone even for a device that looks the same in the new list. The frame providers are
// not touched.
void CamSimEngine::loadLocked(const QList<CamSimDevice> &devices)
{
    m_devices = devices;
    m_states.clear();
    for (const CamSimDevice &d : devices) {
        DeviceState st;
        st.width = d.width;
        st.height = d.height;
        m_states << st;
    }
    // Handles of the cameras before stay, but reach nothing.
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        it.value() = -1;
    m_pictures.clear();
}

// The index must be valid, as it is not checked here.
bool CamSimEngine::lostLocked(int device) const
{
    const QList<CamSimFault> &faults = m_states.at(device).faults;
    return std::any_of(faults.begin(), faults.end(),
                       [](const CamSimFault &f) { return f.kind == CamSimFault::Lost; });
}

// BadSession means the handle does not exist, Lost that it exists but its camera was lost or
// replaced. The index is written only on Ok.
CamSimResult CamSimEngine::deviceOfLocked(int session, int *device) const
{
    const auto it = m_sessions.constFind(session);
    if (it == m_sessions.constEnd())
        return CamSimResult::BadSession;
    if (it.value() < 0 || lostLocked(it.value()))
        return CamSimResult::Lost;
    *device = it.value();
    return CamSimResult::Ok;
}

// A path that cannot be examined gives a default Stamp, so a file that appears later reads as
// changed.
CamSimEngine::Stamp CamSimEngine::stampOf(const QString &path)
{
    // Modification time to the nanosecond, size and inode: a file rewritten
    // in place or renamed into place reads as changed.
    struct stat info;
    Stamp stamp;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.size = qint64(info.st_size);
        stamp.inode = qint64(info.st_ino);
    }
    return stamp;
}

qint64 CamSimEngine::nowNs() const
{
    return engineClock().nsecsElapsed();
}

// 0 means no clock, from a rate or a time scale of 0. A rate of 25 at scale 1 gives 40,000,000 ns,
// at scale 0.1 a tenth of that. The cap applies before the conversion, because a larger double
// might not fit the integer.
qint64 CamSimEngine::intervalNsLocked(int device) const
{
    const double rate = m_devices.at(device).frameRate;
    if (rate <= 0)
        return 0;
    // A very slow clock is as good as none: at most one frame in about a day.
    return qint64(std::min(1e9 / rate * m_timeScale, 1e14));
}

QImage CamSimEngine::sourceImageLocked(int device, quint64 frameNumber, int width, int height)
{
    const CamSimDevice &d = m_devices.at(device);
    if (d.counter) {
        QImage image(width, height, QImage::Format_Grayscale8);
        // The grey level is the frame number modulo 256, so a test can tell frames apart: frame
        // 300 is filled with 44.
        image.fill(uint(frameNumber % 256));
        return image;
    }
    DeviceState &st = m_states[device];
    // The folder is listed again when it changed (a file added, removed or
    // renamed into place).
    const Stamp stamp = stampOf(d.folder);
    // The folder's stamp covers its entries, not their contents; a picture rewritten in place is
    // noticed by the file's own stamp in pictureLocked.
    if (stamp != st.folderStamp) {
        st.folderStamp = stamp;
        st.files.clear();
        const QStringList names = QDir(d.folder).entryList(QDir::Files | QDir::Readable, QDir::Unsorted);
        for (const QString &name : names) {
            if (isPicture(name))
                st.files << name;
        }
        // Plain text order, because the listing comes unsorted: "10.png" comes before "2.png", so
        // numbered names need leading zeros to play in sequence.
        std::sort(st.files.begin(), st.files.end());
    }
    if (st.files.isEmpty())
        return toGrey(QImage(), width, height);
    // Frame numbers start at 1 and the files repeat: with three files, frame 1 shows the first and
    // frame 4 shows it again. An empty or missing folder gave a black picture above.
    const QString &name = st.files.at(int((frameNumber - 1) % quint64(st.files.size())));
    return toGrey(pictureLocked(d.folder + QLatin1Char('/') + name), width, height);
}

QImage CamSimEngine::pictureLocked(const QString &path)
{
    const Stamp stamp = stampOf(path);
    auto it = m_pictures.find(path);
    if (it != m_pictures.end() && it->stamp == stamp)
        return it->grey;
    // A file that does not read (half written, or not a picture) leaves the
    // last picture read from it; it is tried again on the next frame.
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureBytes)
        bytes = file.readAll();
    QImage image;
    if (looksComplete(bytes, path)) {
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // The size is read from the header before decoding, so an oversized picture is refused
        // without allocating its pixels.
        const QSize size = reader.size();
        if (size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide)
            image = reader.read();
    }
    if (image.isNull())
        return it != m_pictures.end() ? it->grey : QImage();
    // A full cache is emptied as a whole, including the last good pictures kept for files that
    // currently fail to read. A folder of more than 64 pictures is therefore decoded again as it
    // loops.
    if (m_pictures.size() >= kPictureCacheEntries)
        m_pictures.clear();
    Picture &picture = m_pictures[path];
    // The stamp is stored only after a successful read; storing it earlier would keep a
    // half-written file from being tried again.
    picture.stamp = stamp;
    picture.grey = image.convertToFormat(QImage::Format_Grayscale8);
    return picture.grey;
}

// The result has exactly the asked size with one byte per pixel, which the row copy in grab relies
// on. A null image becomes black, and another size is stretched without regard to its proportions.
QImage CamSimEngine::toGrey(const QImage &image, int width, int height)
{
    if (image.isNull()) {
        QImage black(width, height, QImage::Format_Grayscale8);
        black.fill(0u);
        return black;
    }
    QImage grey = image;
    if (grey.width() != width || grey.height() != height)
        grey = grey.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling may hand back another format.
    if (grey.format() != QImage::Format_Grayscale8)
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
    return grey;
}
