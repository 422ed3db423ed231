// The Galaxy camera layer: each call turns into calls of the engine's
// sessions, writes its call-log line and throws GXException on failure.

#include "tools/camsim/galaxy/CamSimGalaxy.h"

#include "tools/camsim/CamSimEngine.h"
#include "tools/camsim/CamSimLayerCalls.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Opens simulated cameras by serial number, sets their features and pushes captured frames to a
// handler, throwing on failure. Opening a device creates one engine session, and the objects made
// from that device share its core, so they notice together when it is closed or lost. Frames reach
// the handler only when StartGrab has started the stream's thread and the AcquisitionStart command
// has set the flag in the core. The thread takes a grey frame from the engine and calls the
// handler under a lock; the handler may pass the bytes through a look-up table. Stopping joins the
// thread before the engine's stream is stopped.
const QString kSdk = QStringLiteral("galaxy");
// The wait handed to each grab. The stop flag is tested between grabs, not during one, so a join
// may have to sit through a grab that is under way.
constexpr int kAcquisitionTimeoutMs = 100;
// A device that has a frame ready at any time still runs on a clock, and no
// device calls its handler more often than every half millisecond (a time
// scale near 0 would spin).
constexpr auto kReadyFramePace = std::chrono::milliseconds(10);
constexpr auto kShortestPace = std::chrono::microseconds(500);

using CamSimLayerCalls::engine;
using CamSimLayerCalls::logCall;
using CamSimLayerCalls::text;

// Declared noreturn, so the code after a failed test can count on the tested condition without an
// else branch. The text reaches the exception as UTF-8.
[[noreturn]] void fail(const QString &why)
{
    throw GXException(why.toStdString());
}

// Up to ten significant digits without trailing zeros: 0.5 gives "0.5" and 20000 gives "20000",
// while 1e12 switches to the exponent form "1e+12".
QString numberText(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

// What the objects of one opened device share.
struct CamSimGalaxyDevice
{
    // The index in the engine's device list, used for faults and for reading features. Frames,
    // sizes, streams and feature writes go through the session instead, so the two numbers must
    // not be swapped.
    int device = -1;
    int session = 0;
    std::string handle; // "g<session>"
    // This and the three settings below are copied from the configuration when the device is
    // opened; a later change of the configuration does not reach an open device.
    QStringList unimplemented;
    int packetSize = 0;
    bool hasStream = true;
    double frameRate = 0;
    // Cleared with exchange() by Close or by the destructor, whichever comes first, so the session
    // is destroyed once.
    std::atomic<bool> open{true};
    // Written by the caller's thread through the acquisition commands and by Close, and read by
    // the stream's thread for each frame, hence atomic.
    std::atomic<bool> acquiring{false};
    std::mutex enumMutex;
    // Enum values live here and not in the engine, keyed by feature name alone: the device's
    // control and the stream's control see the same value under the same name.
    std::map<std::string, std::string> enums;

    // Throws when the device was closed or is gone.
    void check() const
    {
        if (!open.load())
            fail(QStringLiteral("device %1 is closed").arg(text(handle)));
        // The size itself is not used; asking for it is the test of whether the session still
        // answers.
        CamSimSize size;
        if (engine()->size(session, &size) != CamSimResult::Ok)
            fail(QStringLiteral("device %1 is lost").arg(text(handle)));
    }
    // Throws for a feature this device's configuration leaves out.
    void refuseAbsent(const std::string &name) const
    {
        if (unimplemented.contains(text(name)))
            fail(QStringLiteral("the device has no feature %1").arg(text(name)));
    }
    // Throws for a feature the device lacks or that is set to throw.
    void touch(const std::string &name) const
    {
        // The fault is taken last, so a call refused for a closed device or an absent feature does
        // not use up a fault that was set for this name.
        check();
        refuseAbsent(name);
        CamSimFault fault;
        if (engine()->takeFeatureFault(device, text(name), &fault))
            fail(QStringLiteral("feature %1 failed").arg(text(name)));
    }
};

// The state that the stream object shares with its acquisition thread. The caller's thread alone
// uses open and grabbing; handler and userParam belong together and are touched only under
// handlerMutex; stop is the signal to the thread.
struct CamSimGalaxyStream
{
    std::string handle; // "g<session>.s0"
    bool open = true;
    bool grabbing = false;
    std::mutex handlerMutex;
    ICaptureEventHandler *handler = nullptr;
    void *userParam = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;

    // Body of the acquisition thread; it runs until join() sets stop. A lost session does not end
    // it: the loop keeps asking at the slow pace until it is told to stop. Both buffers live here
    // and are reused from frame to frame, which is why a picture is valid only during the
    // callback.
    void acquire(const std::shared_ptr<CamSimGalaxyDevice> &device)
    {
        std::vector<uint8_t> raw;
        std::vector<uint8_t> processed;
        // Written as a negated comparison so that a frame rate of 0, below 0 or NaN counts as
        // having no clock of its own. The time scale is read once, when the thread starts, and
        // holds until the next StartGrab.
        const bool paced = !(device->frameRate > 0) || engine()->timeScale() <= 0;
        auto last = std::chrono::steady_clock::now();
        while (!stop.load()) {
            CamSimSize size;
            if (engine()->size(device->session, &size) != CamSimResult::Ok) {
                std::this_thread::sleep_for(kReadyFramePace);
                continue;
            }
            // Sized anew in each round, because the width or height may have changed since the
            // last frame; one byte per grey pixel.
            raw.resize(size_t(size.width) * size_t(size.height));
            CamSimFrame frame;
            const CamSimResult r =
                engine()->grab(device->session, kAcquisitionTimeoutMs, raw.data(), qint64(raw.size()), &frame);
            // A frame grabbed while the device is not acquiring is dropped here. It has still been
            // taken from the engine.
            if (r == CamSimResult::Ok && device->acquiring.load()) {
                // Held for the whole callback, so unregistering cannot return while the handler
                // runs. The mutex is not recursive: a handler must not register or unregister from
                // inside its own call.
                std::lock_guard<std::mutex> lock(handlerMutex);
                if (handler) {
                    CImageDataPointer image =
                        std::make_shared<IImageData>(frame.width, frame.height, frame.number, raw.data(), &processed);
                    handler->DoOnImageCaptured(image, userParam);
                }
            }
            // NoFrame is left out of the slow pace since grab was given its own time to wait;
            // other failures may return at once and would otherwise spin.
            if (paced || (r != CamSimResult::Ok && r != CamSimResult::NoFrame))
                std::this_thread::sleep_for(kReadyFramePace);
            else
                std::this_thread::sleep_until(last + kShortestPace);
            // Taken after the sleep, so time spent in grab and in the handler counts towards the
            // next half millisecond: after a round of 2 ms the deadline has passed and there is no
            // sleep.
            last = std::chrono::steady_clock::now();
        }
    }

    // Must be called from a thread other than the acquisition thread, since a thread cannot join
    // itself; a handler may therefore not stop or close its stream. Without a running thread it
    // does nothing lasting. The flag is reset after the join so that a later StartGrab finds it
    // clear.
    void join()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        stop = false;
    }
};

// --- image processing --------------------------------------------------------

IImageProcessConfig::IImageProcessConfig(std::shared_ptr<CamSimGalaxyDevice> device)
    : m_device(std::move(device))
{
}

// Like the other setters, logs the call before testing the value, so a refused value shows in the
// log too, while the previous setting stays in force. The device serves only for the log handle
// here; whether it is open is not tested.
void IImageProcessConfig::SetShift(int bits)
{
    logCall("IImageProcessConfig::SetShift", m_device->handle, QString::number(bits));
    if (bits < 0 || bits > 7)
        fail(QStringLiteral("shift %1 is out of range").arg(bits));
    m_shift = bits;
}

void IImageProcessConfig::SetGamma(double gamma)
{
    logCall("IImageProcessConfig::SetGamma", m_device->handle, numberText(gamma));
    // The negated form also refuses NaN, and the lower bound keeps the division by gamma in
    // Table() away from zero.
    if (!(gamma >= 0.1 && gamma <= 10))
        fail(QStringLiteral("gamma %1 is out of range").arg(numberText(gamma)));
    m_gamma = gamma;
}

void IImageProcessConfig::SetContrast(int contrast)
{
    logCall("IImageProcessConfig::SetContrast", m_device->handle, QString::number(contrast));
    if (contrast < -50 || contrast > 100)
        fail(QStringLiteral("contrast %1 is out of range").arg(contrast));
    m_contrast = contrast;
}

void IImageProcessConfig::SetBrightness(int brightness)
{
    logCall("IImageProcessConfig::SetBrightness", m_device->handle, QString::number(brightness));
    if (brightness < -150 || brightness > 150)
        fail(QStringLiteral("brightness %1 is out of range").arg(brightness));
    m_brightness = brightness;
}

int IImageProcessConfig::GetShift() const
{
    return m_shift;
}

double IImageProcessConfig::GetGamma() const
{
    return m_gamma;
}

int IImageProcessConfig::GetContrast() const
{
    return m_contrast;
}

int IImageProcessConfig::GetBrightness() const
{
    return m_brightness;
}

// Builds the 256 results from the current settings. With shift 1, gamma 1, contrast 50 and
// brightness 10, the grey value 200 becomes 100, stays 100, becomes (100 - 128) * 1.5 + 128 = 86
// and ends as 96.
std::vector<uint8_t> IImageProcessConfig::Table() const
{
    // The atomics are copied once, so that a setter called during the loop cannot give the entries
    // of one table different settings.
    const int shift = m_shift;
    const double gamma = m_gamma;
    const int contrast = m_contrast;
    const int brightness = m_brightness;
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) {
        double v = double(i >> shift);
        // A gamma above 1 brightens the middle tones and leaves 0 and 255 in place: with gamma 2,
        // the value 64 becomes about 128.
        v = 255.0 * std::pow(v / 255.0, 1.0 / gamma);
        // Contrast stretches the distance from 128: -50 halves it, 100 doubles it, and 128 itself
        // does not move.
        v = (v - 128.0) * (100.0 + contrast) / 100.0 + 128.0;
        v += brightness;
        // Clamping comes last, so intermediate values may leave 0 to 255 and be brought back by
        // the brightness step. It must precede the cast, which would wrap.
        table[size_t(i)] = uint8_t(std::lround(std::min(255.0, std::max(0.0, v))));
    }
    return table;
}

IImageData::IImageData(int width, int height, uint64_t frameNumber, const uint8_t *raw,
                       std::vector<uint8_t> *processed)
    : m_width(width), m_height(height), m_frameNumber(frameNumber), m_raw(raw), m_processed(processed)
{
}

// Builds the table anew for each picture, so changed settings apply from the next call on. The
// result lies in the acquisition thread's buffer: a second call for the same picture overwrites
// the first result.
void *IImageData::ImageProcess(const CImageProcessConfigPointer &config)
{
    if (!config)
        fail(QStringLiteral("no image processing configuration"));
    const size_t bytes = size_t(m_width) * size_t(m_height);
    m_processed->resize(bytes);
    const std::vector<uint8_t> table = config->Table();
    for (size_t i = 0; i < bytes; ++i)
        (*m_processed)[i] = table[m_raw[i]];
    return m_processed->data();
}

// --- features ----------------------------------------------------------------

CamSimGalaxyFeature::CamSimGalaxyFeature(std::shared_ptr<CamSimGalaxyDevice> device, std::string owner,
                                         std::string name)
    : m_device(std::move(device)), m_owner(std::move(owner)), m_name(std::move(name))
{
}

void IEnumFeature::SetValue(const std::string &value)
{
    logCall("IEnumFeature::SetValue", m_owner, text(m_name) + QLatin1Char(',') + text(value));
    // Refuses before anything is stored, so a failed call leaves the old value. The value text
    // itself is not checked against a list of choices.
    m_device->touch(m_name);
    std::lock_guard<std::mutex> lock(m_device->enumMutex);
    m_device->enums[m_name] = value;
}

std::string IEnumFeature::GetValue() const
{
    m_device->check();
    std::lock_guard<std::mutex> lock(m_device->enumMutex);
    const auto it = m_device->enums.find(m_name);
    // A feature that was not set before reads as an empty text, not as an error.
    return it == m_device->enums.end() ? std::string() : it->second;
}

void IFloatFeature::SetValue(double value)
{
    logCall("IFloatFeature::SetValue", m_owner, text(m_name) + QLatin1Char(',') + numberText(value));
    m_device->touch(m_name);
    // Tested after touch(), so a fault set for this feature is reported before a bad number is.
    // Infinity is refused as well as NaN.
    if (!std::isfinite(value))
        fail(QStringLiteral("feature %1 takes no %2").arg(text(m_name), numberText(value)));
    engine()->setFeature(m_device->session, text(m_name), value);
}

double IFloatFeature::GetValue() const
{
    m_device->check();
    return engine()->feature(m_device->device, text(m_name));
}

void IIntFeature::SetValue(int64_t value)
{
    logCall("IIntFeature::SetValue", m_owner, text(m_name) + QLatin1Char(',') + QString::number(value));
    m_device->touch(m_name);
    // The engine keeps features as double, which holds whole numbers exactly up to 2^53.
    engine()->setFeature(m_device->session, text(m_name), double(value));
}

int64_t IIntFeature::GetValue() const
{
    m_device->check();
    // The cast cuts off a fraction: a feature stored as 29.97 reads as 29.
    return int64_t(engine()->feature(m_device->device, text(m_name)));
}

void ICommandFeature::Execute()
{
    logCall("ICommandFeature::Execute", m_owner, text(m_name));
    // A fault set for the command throws here, before the flag changes, so a failed
    // AcquisitionStart leaves the device not acquiring. Other command names end after this test.
    m_device->touch(m_name);
    // The device sends frames between these two.
    if (m_name == "AcquisitionStart")
        m_device->acquiring = true;
    else if (m_name == "AcquisitionStop")
        m_device->acquiring = false;
}

IGXFeatureControl::IGXFeatureControl(std::shared_ptr<CamSimGalaxyDevice> device, std::string owner)
    : m_device(std::move(device)), m_owner(std::move(owner))
{
}

bool IGXFeatureControl::IsImplemented(const std::string &name)
{
    logCall("IGXFeatureControl::IsImplemented", m_owner, text(name));
    m_device->check();
    return !m_device->unimplemented.contains(text(name));
}

// Refuses early, when the feature object is made. The object tests the device again on use, since
// it can outlive an open device.
void IGXFeatureControl::need(const std::string &name)
{
    m_device->check();
    m_device->refuseAbsent(name);
}

CEnumFeaturePointer IGXFeatureControl::GetEnumFeature(const std::string &name)
{
    need(name);
    return std::make_shared<IEnumFeature>(m_device, m_owner, name);
}

CFloatFeaturePointer IGXFeatureControl::GetFloatFeature(const std::string &name)
{
    need(name);
    return std::make_shared<IFloatFeature>(m_device, m_owner, name);
}

CIntFeaturePointer IGXFeatureControl::GetIntFeature(const std::string &name)
{
    need(name);
    return std::make_shared<IIntFeature>(m_device, m_owner, name);
}

CCommandFeaturePointer IGXFeatureControl::GetCommandFeature(const std::string &name)
{
    need(name);
    return std::make_shared<ICommandFeature>(m_device, m_owner, name);
}

// --- stream --------------------------------------------------------------------

IGXStream::IGXStream(std::shared_ptr<CamSimGalaxyDevice> device)
    : m_device(std::move(device)), m_stream(std::make_shared<CamSimGalaxyStream>())
{
    m_stream->handle = m_device->handle + ".s0";
}

// Releases a stream that was not closed. The thread goes first, so no grab is under way when the
// engine's stream stops; after StopGrab or Close both steps have nothing left to do.
IGXStream::~IGXStream()
{
    m_stream->join();
    if (m_stream->grabbing)
        engine()->stopStream(m_device->session);
}

CGXFeatureControlPointer IGXStream::GetFeatureControl()
{
    logCall("IGXStream::GetFeatureControl", m_stream->handle);
    m_device->check();
    return std::make_shared<IGXFeatureControl>(m_device, m_stream->handle);
}

void IGXStream::RegisterCaptureCallback(ICaptureEventHandler *handler, void *userParam)
{
    logCall("IGXStream::RegisterCaptureCallback", m_stream->handle);
    m_device->check();
    if (!m_stream->open || !handler)
        fail(QStringLiteral("stream %1 takes no handler").arg(text(m_stream->handle)));
    std::lock_guard<std::mutex> lock(m_stream->handlerMutex);
    // One handler at a time: a second one is refused rather than replacing the first, so a caller
    // must unregister before registering anew.
    if (m_stream->handler)
        fail(QStringLiteral("stream %1 has a handler").arg(text(m_stream->handle)));
    m_stream->handler = handler;
    m_stream->userParam = userParam;
}

// Does not test the device, so a handler can still be withdrawn after the device was closed or
// lost. Once it returns, the handler is not called again and may be destroyed.
void IGXStream::UnregisterCaptureCallback()
{
    logCall("IGXStream::UnregisterCaptureCallback", m_stream->handle);
    std::lock_guard<std::mutex> lock(m_stream->handlerMutex);
    if (!m_stream->handler)
        fail(QStringLiteral("stream %1 has no handler").arg(text(m_stream->handle)));
    m_stream->handler = nullptr;
    m_stream->userParam = nullptr;
}

void IGXStream::StartGrab()
{
    logCall("IGXStream::StartGrab", m_stream->handle);
    m_device->check();
    if (!m_stream->open || m_stream->grabbing)
        fail(QStringLiteral("stream %1 cannot start").arg(text(m_stream->handle)));
    // The engine's stream must run before the thread begins to grab. If it does not start,
    // grabbing stays false and StartGrab may be tried again.
    if (engine()->startStream(m_device->session) != CamSimResult::Ok)
        fail(QStringLiteral("stream %1 did not start").arg(text(m_stream->handle)));
    m_stream->grabbing = true;
    std::shared_ptr<CamSimGalaxyStream> stream = m_stream;
    std::shared_ptr<CamSimGalaxyDevice> device = m_device;
    // The thread holds its own shared pointers, so the state it works on lives at least as long as
    // the thread does.
    m_stream->thread = std::thread([stream, device] { stream->acquire(device); });
}

void IGXStream::StopGrab()
{
    logCall("IGXStream::StopGrab", m_stream->handle);
    if (!m_stream->grabbing)
        fail(QStringLiteral("stream %1 is not grabbing").arg(text(m_stream->handle)));
    m_stream->join();
    // Cleared before the engine is asked to stop, so that even when the throw below reports a lost
    // device, the stream counts as stopped and is not stopped a second time.
    m_stream->grabbing = false;
    if (engine()->stopStream(m_device->session) != CamSimResult::Ok)
        fail(QStringLiteral("stream %1 is lost").arg(text(m_stream->handle)));
}

int64_t IGXStream::GetOptimalPacketSize()
{
    logCall("IGXStream::GetOptimalPacketSize", m_stream->handle);
    m_device->check();
    return m_device->packetSize;
}

// Final for this object: afterwards it takes neither a handler nor StartGrab. It may be called
// while grabbing, and it ignores the engine's answer, so closing works on a lost device.
void IGXStream::Close()
{
    logCall("IGXStream::Close", m_stream->handle);
    if (!m_stream->open)
        fail(QStringLiteral("stream %1 is closed").arg(text(m_stream->handle)));
    m_stream->join();
    if (m_stream->grabbing)
        engine()->stopStream(m_device->session);
    m_stream->grabbing = false;
    m_stream->open = false;
}

// --- device --------------------------------------------------------------------

IGXDevice::IGXDevice(std::shared_ptr<CamSimGalaxyDevice> device)
    : m_device(std::move(device))
{
}

IGXDevice::~IGXDevice()
{
    if (m_device->open.exchange(false))
        engine()->destroySession(m_device->session);
}

uint32_t IGXDevice::GetStreamCount()
{
    logCall("IGXDevice::GetStreamCount", m_device->handle);
    m_device->check();
    return m_device->hasStream ? 1 : 0;
}

CGXStreamPointer IGXDevice::OpenStream(uint32_t index)
{
    logCall("IGXDevice::OpenStream", m_device->handle, QString::number(index));
    m_device->check();
    if (!m_device->hasStream || index != 0)
        fail(QStringLiteral("device %1 has no stream %2").arg(text(m_device->handle)).arg(index));
    // Takes a fault set for this device, so the failure is tested after the index was found valid
    // and a bad index does not use it up.
    if (engine()->takeFault(m_device->device, CamSimFault::NoStream, nullptr))
        fail(QStringLiteral("stream %1 of device %2 did not open").arg(index).arg(text(m_device->handle)));
    return std::make_shared<IGXStream>(m_device);
}

CGXFeatureControlPointer IGXDevice::GetRemoteFeatureControl()
{
    logCall("IGXDevice::GetRemoteFeatureControl", m_device->handle);
    m_device->check();
    return std::make_shared<IGXFeatureControl>(m_device, m_device->handle);
}

CImageProcessConfigPointer IGXDevice::CreateImageProcessConfig()
{
    logCall("IGXDevice::CreateImageProcessConfig", m_device->handle);
    m_device->check();
    return std::make_shared<IImageProcessConfig>(m_device);
}

// The session is destroyed even when closing it fails, and the failure is thrown afterwards, so an
// exception here still leaves the device closed. A second Close throws.
void IGXDevice::Close()
{
    logCall("IGXDevice::Close", m_device->handle);
    if (!m_device->open.exchange(false))
        fail(QStringLiteral("device %1 is closed").arg(text(m_device->handle)));
    m_device->acquiring = false;
    const CamSimResult r = engine()->close(m_device->session);
    engine()->destroySession(m_device->session);
    if (r != CamSimResult::Ok)
        fail(QStringLiteral("device %1 is lost").arg(text(m_device->handle)));
}

// --- factory -------------------------------------------------------------------

IGXFactory &IGXFactory::GetInstance()
{
    static IGXFactory factory;
    return factory;
}

void IGXFactory::Init()
{
    engine()->logCall(QStringLiteral("IGXFactory::Init()"));
    m_initialised = true;
}

// Only bars listing and opening; devices that are already open do not look at this flag and keep
// working.
void IGXFactory::Uninit()
{
    engine()->logCall(QStringLiteral("IGXFactory::Uninit()"));
    m_initialised = false;
}

void IGXFactory::UpdateDeviceList(uint32_t timeoutMs, GxDeviceInfoVector &list)
{
    engine()->logCall(QStringLiteral("IGXFactory::UpdateDeviceList(%1)").arg(timeoutMs));
    // Tested before the list is cleared, so the caller's list is untouched when this throws. The
    // timeout goes into the log and is not waited for.
    if (!m_initialised)
        fail(QStringLiteral("the factory is not initialised"));
    list.clear();
    const QList<CamSimDevice> all = engine()->devices();
    for (int device : engine()->devicesOf(kSdk)) {
        if (device >= all.size())
            continue; // the configuration changed between the two reads
        const CamSimDevice &d = all.at(device);
        list.emplace_back(d.displayName.toStdString(), d.serialNumber.toStdString(), d.deviceClass);
    }
}

// Finds the device, then creates and opens a session, and builds the shared core only once that
// has worked. The access mode is logged but does not affect the opening.
CGXDevicePointer IGXFactory::OpenDeviceBySN(const std::string &serialNumber, int accessMode)
{
    const QString serial = text(serialNumber);
    // Logs the failed call with "-" where the handle would stand, then throws, so nothing after a
    // call of it runs.
    auto failWith = [&](const QString &why) {
        engine()->logCall(QStringLiteral("IGXFactory::OpenDeviceBySN(-,%1,%2)").arg(serial).arg(accessMode));
        fail(why);
    };
    if (!m_initialised)
        failWith(QStringLiteral("the factory is not initialised"));
    const QList<CamSimDevice> all = engine()->devices();
    int device = -1;
    for (int i : engine()->devicesOf(kSdk)) {
        // The first match wins when two devices carry the same serial number.
        if (i < all.size() && all.at(i).serialNumber == serial) {
            device = i;
            break;
        }
    }
    if (device < 0)
        failWith(QStringLiteral("no device of serial number %1").arg(serial));
    const int session = engine()->createSession(device);
    if (session == 0)
        failWith(QStringLiteral("device %1 is lost").arg(serial));
    const CamSimResult r = engine()->open(session);
    if (r != CamSimResult::Ok) {
        // No object owns the session yet, so it must be destroyed by hand before the throw.
        engine()->destroySession(session);
        failWith(r == CamSimResult::Busy ? QStringLiteral("device %1 is busy").arg(serial)
                                         : QStringLiteral("device %1 did not open").arg(serial));
    }
    auto core = std::make_shared<CamSimGalaxyDevice>();
    core->device = device;
    core->session = session;
    core->handle = "g" + std::to_string(session);
    core->unimplemented = all.at(device).unimplemented;
    core->packetSize = all.at(device).packetSize;
    core->hasStream = all.at(device).stream;
    core->frameRate = all.at(device).frameRate;
    // Logged late, because the line carries the handle, which exists only after the session was
    // created.
    engine()->logCall(
        QStringLiteral("IGXFactory::OpenDeviceBySN(%1,%2,%3)").arg(text(core->handle), serial).arg(accessMode));
    return std::make_shared<IGXDevice>(core);
}
