// The Imaging Source camera layer: each call turns into calls of the engine's
// sessions and writes its call-log line.

#include "tools/camsim/ic/CamSimIc.h"

#include "tools/camsim/CamSimEngine.h"
#include "tools/camsim/CamSimLayerCalls.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Presents the engine's cameras as grabbers from which the caller pulls images, with failures
// returned and not thrown. The order the code needs is: open a device, set a format, attach a sink
// in snap mode, start live. Then snapImages fetches frames on the calling thread and lays them out
// in the sink's own pixel format. Grabber and sink meet in the shared grabber state, which owns
// the sink, while the sink holds a link it must lock before use. Grabber actions leave their
// outcome in lastError; snapImages returns its error directly.
const QString kSdk = QStringLiteral("ic");

using CamSimLayerCalls::engine;
using CamSimLayerCalls::logCall;
using CamSimLayerCalls::text;

// Anything other than RGB24 is named Y800.
const char *subtypeText(DShowLib::MediaSubtype subtype)
{
    return subtype == DShowLib::MEDIASUBTYPE_RGB24 ? "RGB24" : "Y800";
}

// The formats a device offers: its own list, else grey and colour at its size.
QStringList formatsOf(const CamSimDevice &d)
{
    if (!d.videoFormats.isEmpty())
        return d.videoFormats;
    // A device of 640 by 480 without a list of its own offers "Y800 (640x480)" and "RGB24
    // (640x480)", the same form that setVideoFormat parses.
    const QString size = QStringLiteral("(%1x%2)").arg(d.width).arg(d.height);
    return {QStringLiteral("Y800 ") + size, QStringLiteral("RGB24 ") + size};
}

// Counters for the log handles; they run on through the life of the program, so a handle is not
// given out again after its object is gone. Atomic, so two threads creating objects get different
// numbers.
std::atomic<int> nextGrabber{1};
std::atomic<int> nextSink{1};

} // namespace

namespace DShowLib {

// The state of one grabber, held by shared pointer so that a sink can find it and notice when it
// is gone. The device index and session have a meaning only while open is true.
struct CamSimIcGrabber
{
    std::string handle; // "i<n>"
    int device = -1;
    int session = 0;
    bool open = false;
    bool live = false;
    bool colour = false;
    std::string format;
    Error lastError;
    tFrameHandlerSinkPtr sink;

    // Tells an open device from one that still answers: a lost camera keeps open true but fails
    // the size query. Testing open first keeps a closed grabber from asking about a session it no
    // longer has.
    bool valid() const
    {
        CamSimSize size;
        return open && engine()->size(session, &size) == CamSimResult::Ok;
    }
};

// Reports whether the engine's configuration could be used: an empty error text means success. The
// call is logged in both cases.
bool InitLibrary()
{
    const QString error = engine()->configurationError();
    engine()->logCall(QStringLiteral("InitLibrary()"));
    return error.isEmpty();
}

MemBuffer::MemBuffer(int width, int height, MediaSubtype subtype)
    : m_width(width), m_height(height), m_subtype(subtype),
      m_bytes(size_t(width) * size_t(height) * (subtype == MEDIASUBTYPE_RGB24 ? 3 : 1))
{
}

tFrameHandlerSinkPtr FrameHandlerSink::create(const FrameTypeInfo &type, int bufferCount)
{
    const int id = nextSink++;
    engine()->logCall(QStringLiteral("FrameHandlerSink::create(k%1,%2,%3)")
                          .arg(id)
                          .arg(QLatin1String(subtypeText(type.getSubtype())))
                          .arg(bufferCount));
    return std::make_shared<FrameHandlerSink>(type, bufferCount, id);
}

FrameHandlerSink::FrameHandlerSink(const FrameTypeInfo &type, int bufferCount, int id)
    : m_subtype(type.getSubtype()), m_bufferCount(bufferCount < 1 ? 1 : bufferCount), m_id(id)
{
}

std::string FrameHandlerSink::handle() const
{
    return "k" + std::to_string(m_id);
}

// Must be on before snapImages, which otherwise returns an error without grabbing.
void FrameHandlerSink::setSnapMode(bool snap)
{
    logCall("FrameHandlerSink::setSnapMode", handle(), QString::number(int(snap)));
    m_snapMode = snap;
}

// Grabs count frames one after another and stops at the first failure; images stored before it
// stay in the ring and the latest remains m_last. The timeout applies to each frame, so three
// frames at 1000 ms may wait about 3000 ms in total. A count of 0 or less succeeds without a frame
// once the state tests have passed.
Error FrameHandlerSink::snapImages(int count, int timeoutMs)
{
    logCall("FrameHandlerSink::snapImages", handle(), QStringLiteral("%1,%2").arg(count).arg(timeoutMs));
    // Locking keeps the grabber's state alive for the whole call. The second test refuses a sink
    // that the grabber no longer holds.
    const std::shared_ptr<CamSimIcGrabber> grabber = m_grabber.lock();
    if (!grabber || grabber->sink.get() != this)
        return Error("The sink is not attached to a grabber");
    if (!m_snapMode)
        return Error("The sink is not in snap mode");
    if (!grabber->valid())
        return Error("The video capture device has been lost");
    if (!grabber->live)
        return Error("The grabber is not live");
    for (int n = 0; n < count; ++n) {
        CamSimFault fault;
        // Asked for once per frame, so a fault can strike in the middle of a series and not just
        // at its start.
        if (engine()->takeFault(grabber->device, CamSimFault::SnapError, &fault))
            return Error(fault.text.toStdString());
        // Read again for each frame, as the buffer must fit the size the engine delivers now.
        CamSimSize size;
        if (engine()->size(grabber->session, &size) != CamSimResult::Ok)
            return Error("The video capture device has been lost");
        std::vector<uchar> grey(size_t(size.width) * size_t(size.height));
        CamSimFrame frame;
        const CamSimResult r = engine()->grab(grabber->session, timeoutMs, grey.data(), qint64(grey.size()), &frame);
        if (r == CamSimResult::NoFrame)
            return Error("Timeout elapsed while waiting for the image (" + std::to_string(timeoutMs) + " ms)");
        if (r != CamSimResult::Ok)
            return Error("The image could not be acquired");
        if (m_ring.size() < size_t(m_bufferCount))
            m_ring.resize(size_t(m_bufferCount));
        // The ring reuses its buffers: with three slots, the fourth image goes into the first slot
        // again. A caller that still holds the pointer to the first image then sees the new
        // content.
        tMemBufferPtr &slot = m_ring[m_next];
        m_next = (m_next + 1) % m_ring.size();
        // A buffer is kept as long as size and pixel format match; otherwise the slot gets a new
        // one, and holders of the old buffer keep it unchanged.
        if (!slot || slot->getWidth() != frame.width || slot->getHeight() != frame.height
            || slot->getSubtype() != m_subtype)
            slot = std::make_shared<MemBuffer>(frame.width, frame.height, m_subtype);
        uint8_t *out = slot->getPtr();
        const size_t w = size_t(frame.width);
        const size_t h = size_t(frame.height);
        if (m_subtype == MEDIASUBTYPE_Y800) {
            // Grey frames come bottom-up.
            for (size_t y = 0; y < h; ++y)
                std::memcpy(out + (h - 1 - y) * w, grey.data() + y * w, w);
        } else {
            // Colour frames top-down, the grey value in the third byte; a
            // colour camera tells its other two bytes apart.
            for (size_t i = 0; i < w * h; ++i) {
                // A colour camera turns the grey value 200 into the bytes 55, 100 and 200; a grey
                // one writes 200 three times.
                const uint8_t v = grey[i];
                out[3 * i] = grabber->colour ? uint8_t(255 - v) : v;
                out[3 * i + 1] = grabber->colour ? uint8_t(v / 2) : v;
                out[3 * i + 2] = v;
            }
        }
        // Set after the pixels are in place, and before the buffer becomes the last image.
        slot->setFrameNumber(frame.number);
        m_last = slot;
    }
    return Error();
}

Grabber::Grabber()
    : m_grabber(std::make_shared<CamSimIcGrabber>())
{
    m_grabber->handle = "i" + std::to_string(nextGrabber++);
}

// Destroying the session is enough for a device that is still open or live; after closeDev there
// is nothing left to release.
Grabber::~Grabber()
{
    if (m_grabber->open)
        engine()->destroySession(m_grabber->session);
}

// Returns false so that a caller can record the reason and leave in one statement; succeeded() is
// its counterpart and clears the error of an earlier call.
bool Grabber::failed(const std::string &why)
{
    m_grabber->lastError = Error(why);
    return false;
}

bool Grabber::succeeded()
{
    m_grabber->lastError = Error();
    return true;
}

tVideoCaptureDeviceListPtr Grabber::getAvailableVideoCaptureDevices()
{
    logCall("Grabber::getAvailableVideoCaptureDevices", m_grabber->handle);
    const QList<CamSimDevice> all = engine()->devices();
    QList<int> present = engine()->devicesOf(kSdk);
    // The configuration may have changed between the two reads.
    present.erase(std::remove_if(present.begin(), present.end(), [&](int device) { return device >= all.size(); }),
                  present.end());
    auto list = std::make_shared<std::vector<VideoCaptureDeviceItem>>(size_t(present.size()));
    for (int i = 0; i < present.size(); ++i) {
        const CamSimDevice &d = all.at(present.at(i));
        (*list)[size_t(i)] = VideoCaptureDeviceItem(d.friendlyName.toStdU16String(), d.uniqueName.toStdU16String());
    }
    succeeded();
    return list;
}

// Opens the first device of that name and takes over its index and session only when everything
// has worked, so a failed attempt leaves the grabber closed. An already open device is refused,
// not replaced.
bool Grabber::openDevByUniqueName(const std::string &uniqueName)
{
    const QString name = text(uniqueName);
    logCall("Grabber::openDevByUniqueName", m_grabber->handle, name);
    if (m_grabber->open)
        return failed("A device is already open");
    const QList<CamSimDevice> all = engine()->devices();
    int device = -1;
    for (int i : engine()->devicesOf(kSdk)) {
        if (i >= all.size())
            continue;
        const CamSimDevice &d = all.at(i);
        // A device without a unique name is found by its friendly name; one that has a unique name
        // answers to that alone.
        if (d.uniqueName.isEmpty() ? d.friendlyName == name : d.uniqueName == name) {
            device = i;
            break;
        }
    }
    if (device < 0)
        return failed("No video capture device named " + uniqueName);
    const int session = engine()->createSession(device);
    if (session == 0)
        return failed("The video capture device has been lost");
    if (engine()->open(session) != CamSimResult::Ok) {
        engine()->destroySession(session);
        return failed("The video capture device is in use");
    }
    m_grabber->device = device;
    m_grabber->session = session;
    m_grabber->open = true;
    m_grabber->live = false;
    m_grabber->colour = all.at(device).colour;
    // The format does not carry over from an earlier device, so setVideoFormat is needed before
    // startLive.
    m_grabber->format.clear();
    return succeeded();
}

bool Grabber::isDevOpen() const
{
    return m_grabber->open;
}

bool Grabber::isDevValid() const
{
    return m_grabber->valid();
}

// The live flag stays set when a camera is lost, so the device is asked as well.
bool Grabber::isLive() const
{
    return m_grabber->valid() && m_grabber->live;
}

// Works on a lost device too, as it tests the open flag alone. The sink stays attached and serves
// the next device that is opened.
bool Grabber::closeDev()
{
    logCall("Grabber::closeDev", m_grabber->handle);
    if (!m_grabber->open)
        return failed("No device is open");
    engine()->destroySession(m_grabber->session);
    m_grabber->open = false;
    m_grabber->live = false;
    m_grabber->session = 0;
    m_grabber->format.clear();
    return succeeded();
}

Error Grabber::getLastError() const
{
    return m_grabber->lastError;
}

VideoNormItem Grabber::getVideoNorm()
{
    logCall("Grabber::getVideoNorm", m_grabber->handle);
    // Cameras of today have no video norm: its text is empty.
    if (!m_grabber->valid()) {
        failed("No valid device");
        return VideoNormItem();
    }
    succeeded();
    return VideoNormItem();
}

tVideoFormatListPtr Grabber::getAvailableVideoFormats(const VideoNormItem &norm)
{
    logCall("Grabber::getAvailableVideoFormats", m_grabber->handle, text(norm.toString()));
    auto list = std::make_shared<std::vector<VideoFormatItem>>();
    if (!m_grabber->valid()) {
        failed("No valid device");
        return list;
    }
    const QList<CamSimDevice> all = engine()->devices();
    // If the configuration has shrunk since the device was opened, the list is empty and the call
    // still succeeds.
    if (m_grabber->device < all.size()) {
        for (const QString &format : formatsOf(all.at(m_grabber->device)))
            list->emplace_back(format.toStdString());
    }
    succeeded();
    return list;
}

// The text must match one of the offered formats exactly, and then the pattern, since a device's
// own list may name formats for which no frames can be made.
bool Grabber::setVideoFormat(const std::string &format)
{
    const QString wanted = text(format);
    logCall("Grabber::setVideoFormat", m_grabber->handle, wanted);
    if (!m_grabber->valid())
        return failed("No valid device");
    const QList<CamSimDevice> all = engine()->devices();
    if (m_grabber->device >= all.size() || !formatsOf(all.at(m_grabber->device)).contains(wanted))
        return failed("The device does not offer the video format " + format);
    // The limit of five digits keeps both numbers at 99999 or less, so the conversion below cannot
    // overflow.
    static const QRegularExpression pattern(QStringLiteral("^(Y800|RGB24) \\((\\d{1,5})x(\\d{1,5})\\)$"));
    const QRegularExpressionMatch m = pattern.match(wanted);
    if (!m.hasMatch())
        return failed("The stand-in delivers no frames of the video format " + format);
    if (engine()->setWidth(m_grabber->session, m.captured(2).toLongLong()) != CamSimResult::Ok
        || engine()->setHeight(m_grabber->session, m.captured(3).toLongLong()) != CamSimResult::Ok)
        return failed("The device cannot deliver the video format " + format);
    // Stored only after the engine took both sizes. It is the size that reaches the engine; the
    // pixel format of the images comes from the sink.
    m_grabber->format = format;
    return succeeded();
}

std::string Grabber::getVideoFormat() const
{
    return m_grabber->format;
}

bool Grabber::setSinkType(const tFrameHandlerSinkPtr &sink)
{
    logCall("Grabber::setSinkType", m_grabber->handle, sink ? text(sink->handle()) : QStringLiteral("-"));
    if (!sink)
        return failed("No sink");
    // The old link is cut before the new one is made. The other way round, setting the same sink
    // again would leave it detached.
    if (m_grabber->sink)
        m_grabber->sink->m_grabber.reset();
    m_grabber->sink = sink;
    sink->m_grabber = m_grabber;
    return succeeded();
}

bool Grabber::setFPS(double framesPerSecond)
{
    logCall("Grabber::setFPS", m_grabber->handle, QString::number(framesPerSecond));
    if (!m_grabber->valid())
        return failed("No valid device");
    // The negated form refuses NaN along with 0, negative rates and rates above 10000.
    if (!(framesPerSecond > 0 && framesPerSecond <= 10000))
        return failed("The frame rate is out of range");
    engine()->setFeature(m_grabber->session, QStringLiteral("FPS"), framesPerSecond);
    return succeeded();
}

bool Grabber::startLive(bool showVideoWindow)
{
    logCall("Grabber::startLive", m_grabber->handle, QString::number(int(showVideoWindow)));
    if (!m_grabber->valid())
        return failed("No valid device");
    if (m_grabber->format.empty())
        return failed("No video format is set");
    // Starting a live grabber restarts it. The flag is cleared before the new start, so a failure
    // leaves the grabber not live.
    if (m_grabber->live)
        engine()->stopStream(m_grabber->session);
    m_grabber->live = false;
    if (engine()->startStream(m_grabber->session) != CamSimResult::Ok)
        return failed("The device did not start");
    m_grabber->live = true;
    return succeeded();
}

// Tests the live flag and not the device, so live mode can also be ended after the camera was
// lost; the engine's answer does not change the result.
bool Grabber::stopLive()
{
    logCall("Grabber::stopLive", m_grabber->handle);
    if (!m_grabber->live)
        return failed("The grabber is not live");
    m_grabber->live = false;
    engine()->stopStream(m_grabber->session);
    return succeeded();
}

} // namespace DShowLib
