#pragma once

// The camera stand-in: cameras that serve frames from picture files, from a
// counter or from a scene a test draws. One process-wide state in its own
// shared library (libcamsim.so), so the SDK layers of the camera adapters
// (the loaded MVS layer, the linked ones) and the tests see the same cameras.
// The SDK layers speak to it through sessions, one per SDK handle; they turn
// its results into their own codes and write one call-log line per SDK call.
// Every public member is thread-safe.

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

// One configured camera.
struct CamSimDevice
{
    QString sdk = QStringLiteral("mvs"); // the SDK it appears in: "mvs", "galaxy" or "ic"
    int transport = 1;                   // MVS: 1 GigE, 4 USB3, another value
    QString modelName;
    QString userDefinedName;
    QString serialNumber;
    int width = 1280; // the largest size it delivers, and its size at start
    int height = 960;
    double frameRate = 0; // frames per second; 0: a frame is always ready
    bool counter = false; // frames whose every byte is the frame number modulo 256
    QString folder;       // else: PNG, BMP and PGM files of this folder in name order, looped

    // Galaxy devices.
    QString displayName;
    int deviceClass = 2;        // 2: GigE Vision
    bool stream = true;         // whether it has a stream to open
    int packetSize = 8164;      // the optimal packet size its stream reports
    QStringList unimplemented;  // the features it does not implement (remote or stream)

    // Imaging Source devices.
    QString friendlyName;
    QString uniqueName;         // may be empty: the device answers to its friendly name
    QStringList videoFormats;   // the format texts it offers; none: the one of its size and colour
    bool colour = false;
};

// One injected fault of a device, taken in the order added.
struct CamSimFault
{
    enum Kind {
        FailGrab,  // the next `count` grabs fail at once with `errorCode`
        Timeout,   // the next `count` grabs wait out their time-out and deliver nothing
        Lost,      // the device is gone until its faults are cleared: not listed, every call fails
        NoStream,  // for the SDK layers that open a stream: opening it fails `count` times
        Throw,     // for the SDK layers with exceptions: touching `feature` throws, `count` times
        SnapError, // for the SDK layers with snap errors: `count` snaps fail with `text`
    };
    Kind kind = FailGrab;
    quint32 errorCode = 0;
    int count = 1;
    QString feature;
    QString text;

    static CamSimFault failGrab(quint32 code, int count)
    {
        CamSimFault f;
        f.kind = FailGrab;
        f.errorCode = code;
        f.count = count;
        return f;
    }
    static CamSimFault timeout(int count)
    {
        CamSimFault f;
        f.kind = Timeout;
        f.count = count;
        return f;
    }
    static CamSimFault lost()
    {
        CamSimFault f;
        f.kind = Lost;
        return f;
    }
    static CamSimFault noStream(int count)
    {
        CamSimFault f;
        f.kind = NoStream;
        f.count = count;
        return f;
    }
    static CamSimFault throwOn(const QString &feature, int count)
    {
        CamSimFault f;
        f.kind = Throw;
        f.feature = feature;
        f.count = count;
        return f;
    }
    static CamSimFault snapError(const QString &text, int count)
    {
        CamSimFault f;
        f.kind = SnapError;
        f.text = text;
        f.count = count;
        return f;
    }
};

enum class CamSimResult {
    Ok,
    BadSession,     // unknown or destroyed session
    BadArgument,    // a null buffer or record
    WrongState,     // not open, not streaming, or already so
    OutOfRange,     // a size the device cannot deliver
    Busy,           // open through another session
    Lost,           // the device is gone (a Lost fault, or a configuration that no longer has it)
    NoFrame,        // no frame within the time-out
    BufferTooSmall, // the frame does not fit the buffer
    Failed,         // a FailGrab fault: its error code is passed out
};

struct CamSimFrame
{
    int width = 0;
    int height = 0;
    quint64 number = 0; // counts from 1 per device
};

struct CamSimSize
{
    int width = 0;
    int height = 0;
    int maxWidth = 0;
    int maxHeight = 0;
};

class CamSimEngine
{
public:
    using FrameProvider = std::function<QImage(quint64 frameNumber)>;

    static CamSimEngine *instance();
    CamSimEngine();
    CamSimEngine(const CamSimEngine &) = delete;
    CamSimEngine &operator=(const CamSimEngine &) = delete;

    // The configuration file (JSON, tools/camsim.md). While none is set in
    // process, the file named by VARNOK_CAMSIM is read, again whenever the
    // variable or the file changes; without it there is no device.
    static bool readConfiguration(const QString &file, QList<CamSimDevice> *devices, QString *error);
    static bool writeConfiguration(const QString &file, const QList<CamSimDevice> &devices, QString *error);
    // Takes this file (read again when it changes) in place of VARNOK_CAMSIM;
    // false with the reason when it does not read, and then no device.
    bool setConfiguration(const QString &file, QString *error = nullptr);
    void setConfiguration(const QList<CamSimDevice> &devices);
    // Back to VARNOK_CAMSIM.
    void useEnvironmentConfiguration();
    // Why the configuration in use gave no device, or empty.
    QString configurationError();

    QList<CamSimDevice> devices();
    // The devices of one SDK that are present (not lost), in configuration order.
    QList<int> devicesOf(const QString &sdk);

    // A scene drawn by the caller in place of the device's frames (any size
    // and format; converted to grey and scaled). An empty function ends it.
    void setFrameProvider(int device, FrameProvider provider);
    void addFault(int device, const CamSimFault &fault);
    void clearFaults(int device = -1); // -1: every device
    // For the SDK layers: the first fault of this kind, counted down.
    bool takeFault(int device, CamSimFault::Kind kind, CamSimFault *fault);
    // The same for the first Throw fault of this feature.
    bool takeFeatureFault(int device, const QString &feature, CamSimFault *fault);

    // Multiplies frame intervals and time-outs (0: no waits).
    void setTimeScale(double scale);
    double timeScale() const;

    // One line per SDK call, "MV_CC_OpenDevice(h1,1,0)", in order.
    QStringList callLog() const;
    void clearCallLog();
    void logCall(const QString &line);
    // "call(handle)" or "call(handle,arguments)".
    void logCall(const QString &call, const QString &handle, const QString &arguments);

    // The last value an SDK layer set for a feature ("ExposureTime", "Gain",
    // "Gamma", "Brightness", "TriggerMode", "GrabStrategy"), or fallback.
    double feature(int device, const QString &name, double fallback = 0) const;

    // Sessions: what one SDK handle holds. Ids count from 1 per process.
    int createSession(int device); // 0: no such device
    CamSimResult destroySession(int session);
    int sessionDevice(int session) const; // -1: unknown
    CamSimResult open(int session);
    CamSimResult close(int session);
    CamSimResult startStream(int session);
    CamSimResult stopStream(int session);
    CamSimResult setWidth(int session, qint64 width);
    CamSimResult setHeight(int session, qint64 height);
    CamSimResult size(int session, CamSimSize *size);
    CamSimResult setFeature(int session, const QString &name, double value);
    // Waits up to timeoutMs (scaled) for the device's next frame and writes
    // it, width x height bytes of grey in packed rows, when it fits into
    // capacity bytes. A FailGrab fault gives Failed and its code.
    CamSimResult grab(int session, int timeoutMs, uchar *buffer, qint64 capacity, CamSimFrame *frame,
                      quint32 *failCode = nullptr);

    // The frame a device shows for a frame number at a size, as grabbing
    // makes it (for the program's --grab and for tests).
    QImage frameImage(int device, quint64 frameNumber, int width, int height);

private:
    struct Stamp
    {
        qint64 modified = -1;
        qint64 size = -1;
        qint64 inode = -1;
        bool operator==(const Stamp &o) const { return modified == o.modified && size == o.size && inode == o.inode; }
        bool operator!=(const Stamp &o) const { return !(*this == o); }
    };
    struct DeviceState
    {
        int width = 0;
        int height = 0;
        int openedBy = 0;
        bool streaming = false;
        qint64 streamStartNs = 0;
        quint64 streamBase = 0;
        quint64 lastDelivered = 0;
        QList<CamSimFault> faults;
        QMap<QString, double> features;
        Stamp folderStamp;
        QStringList files;
    };
    struct Picture
    {
        Stamp stamp;
        QImage grey;
    };

    static Stamp stampOf(const QString &path);
    void refreshLocked();
    void loadLocked(const QList<CamSimDevice> &devices);
    bool lostLocked(int device) const;
    // The device of a live session, or a failing result.
    CamSimResult deviceOfLocked(int session, int *device) const;
    template<typename Match>
    bool takeMatchingFault(int device, CamSimFault *fault, Match match);
    // fn(device, state) under the lock, for a live session.
    template<typename Fn>
    CamSimResult onDevice(int session, Fn fn);
    qint64 nowNs() const;
    qint64 intervalNsLocked(int device) const;
    QImage sourceImageLocked(int device, quint64 frameNumber, int width, int height);
    QImage pictureLocked(const QString &path);
    static QImage toGrey(const QImage &image, int width, int height);

    mutable QMutex m_mutex;
    bool m_pinned = false;    // a configuration set in process
    QString m_pinnedFile;     // its file, or empty for a device list
    QString m_loadedFile;     // the file the devices came from
    Stamp m_loadedStamp;
    QString m_error;
    QList<CamSimDevice> m_devices;
    QList<DeviceState> m_states;
    QHash<int, FrameProvider> m_providers;
    QHash<int, int> m_sessions; // session -> device
    int m_nextSession = 1;
    double m_timeScale = 1.0;
    QStringList m_callLog;
    QHash<QString, Picture> m_pictures;
};
