/*
 * Runs up to four Galaxy SDK cameras, one per slot, and keeps the latest processed frame of each
 * in memory. The constructor enumerates the devices and opens them; from then on frames arrive on
 * the SDK's thread through onImageCaptured, while grabImage copies them out on the caller's
 * thread. The two sides meet only in the slot's frame buffer, which its mutex guards. The setters
 * convert operator scales into camera or processing values and hand them to applyToOpenSlots, so a
 * setting reaches just the slots open at that moment.
 */
#include "vision/CDahengGalaxy.h"

#include "vision/CSampleCaptureEventHandler.h"

#include <QDebug>
#include <QMutexLocker>
#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

// A frame buffer larger than this is not allocated (the open fails).
constexpr qint64 kMaxFrameBytes = qint64(1) << 30;

void logError(const char *operation, const std::exception &e)
{
    qInfo().noquote() << QLatin1String(operation) + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

// An int of the value, its ends for values beyond them.
int clampedInt(qint64 value)
{
    return int(std::min<qint64>(INT_MAX, std::max<qint64>(INT_MIN, value)));
}

} // namespace

CDahengGalaxy::CDahengGalaxy(int width, int height)
    : m_width(width), m_height(height)
{
    // The handlers must exist before openDevice, which registers them with the streams.
    for (int i = 0; i < kSlots; ++i)
        m_handlers[i] = new CSampleCaptureEventHandler(this, i);
    try {
        IGXFactory::GetInstance().Init();
        IGXFactory::GetInstance().UpdateDeviceList(1000, m_deviceList);
    } catch (const std::exception &e) {
        logError("CDahengGalaxy::CDahengGalaxy", e);
        // With an empty list the count is 0, so no slot is opened and no name is added.
        m_deviceList.clear();
    }
    m_count = int(std::min<size_t>(m_deviceList.size(), size_t(INT_MAX)));
    m_names.clear();
    for (int j = 0; j < m_count && j < kSlots; ++j) {
        // The result is not needed here: the name is added even when the open failed, so an index
        // into the names stays the slot number.
        openDevice(j);
        m_names << QString::fromUtf8(m_deviceList.at(size_t(j)).GetDisplayName().c_str());
    }
}

CDahengGalaxy::~CDahengGalaxy()
{
    // Each step is tried on its own: a lost camera must still have its
    // callback stopped before the buffer goes.
    auto step = [](auto &&fn) {
        try {
            fn();
        } catch (const std::exception &e) {
            logError("CDahengGalaxy::~CDahengGalaxy", e);
        }
    };
    for (int i = 0; i < kSlots; ++i) {
        if (!m_open[i])
            continue;
        step([&] { m_remoteControls[i]->GetCommandFeature("AcquisitionStop")->Execute(); });
        step([&] { m_streams[i]->StopGrab(); });
        step([&] { m_streams[i]->UnregisterCaptureCallback(); });
        step([&] { m_streams[i]->Close(); });
        step([&] { m_devices[i]->Close(); });
        m_streams[i].reset(); // no callback after this
        QMutexLocker lock(&m_bufferLocks[i]);
        m_frameBuffers[i].reset();
        m_open[i] = 0;
    }
    step([] { IGXFactory::GetInstance().Uninit(); });
    for (int i = 0; i < kSlots; ++i) {
        m_streams[i].reset();
        m_streamControls[i].reset();
        m_remoteControls[i].reset();
        m_processConfigs[i].reset();
        m_devices[i].reset();
        // The handlers go last because the streams were given their raw pointers; by now every
        // stream has been released.
        delete m_handlers[i];
        m_handlers[i] = nullptr;
    }
    m_deviceList.clear();
    m_names.clear();
}

// One byte per pixel, multiplied in 64 bits: 50000 x 50000 gives 2500000000, which an int could
// not hold. A width or height of 0 or less gives 0, which openDevice refuses.
qint64 CDahengGalaxy::frameBytes() const
{
    if (m_width <= 0 || m_height <= 0)
        return 0;
    return qint64(m_width) * qint64(m_height);
}

// Returns true at once for a slot that is already open. On an SDK error, abandonOpen takes back
// the steps done so far, but the black frame buffer stays, so grabImage on that slot still
// delivers a picture.
bool CDahengGalaxy::openDevice(int slot)
{
    if (slot < 0 || slot >= kSlots || size_t(slot) >= m_deviceList.size())
        return false;
    if (m_open[slot])
        return true;
    const qint64 bytes = frameBytes();
    if (bytes <= 0 || bytes > kMaxFrameBytes) {
        qInfo().noquote() << QStringLiteral("CDahengGalaxy::openDevice: frame size %1x%2").arg(m_width).arg(m_height);
        return false;
    }
    if (!m_frameBuffers[slot]) {
        // Black until the first frame comes.
        QMutexLocker lock(&m_bufferLocks[slot]);
        m_frameBuffers[slot].reset(new uchar[size_t(bytes)]());
    }
    // These two tell the catch block how far the open got, so that only steps that were done are
    // undone.
    bool registered = false;
    bool grabbing = false;
    try {
        const CGXDeviceInfo &info = m_deviceList.at(size_t(slot));
        m_devices[slot] = IGXFactory::GetInstance().OpenDeviceBySN(info.GetSN(), GX_ACCESS_EXCLUSIVE);
        m_remoteControls[slot] = m_devices[slot]->GetRemoteFeatureControl();
        m_processConfigs[slot] = m_devices[slot]->CreateImageProcessConfig();
        m_processConfigs[slot]->SetShift(0);
        m_remoteControls[slot]->GetEnumFeature("AcquisitionMode")->SetValue("Continuous");
        m_remoteControls[slot]->GetEnumFeature("TriggerMode")->SetValue("Off");
        if (m_devices[slot]->GetStreamCount() < 1)
            return false;
        m_streams[slot] = m_devices[slot]->OpenStream(0);
        m_streamControls[slot] = m_streams[slot]->GetFeatureControl();
        // The packet size applies to GigE Vision cameras only, and it is asked of the stream, so
        // the stream must be open first.
        if (info.GetDeviceClass() == GX_DEVICE_CLASS_GEV
            && m_remoteControls[slot]->IsImplemented("GevSCPSPacketSize"))
            m_remoteControls[slot]->GetIntFeature("GevSCPSPacketSize")->SetValue(
                m_streams[slot]->GetOptimalPacketSize());
        try {
            m_streamControls[slot]->GetEnumFeature("StreamBufferHandlingMode")->SetValue("OldestFirst");
        } catch (const std::exception &) {
            // A camera without it keeps its own buffer handling.
        }
        // The receiving side is set up from the inside out: callback, then stream, then camera. No
        // frame is sent before something is ready to take it.
        m_streams[slot]->RegisterCaptureCallback(m_handlers[slot], this);
        registered = true;
        m_streams[slot]->StartGrab();
        grabbing = true;
        m_remoteControls[slot]->GetCommandFeature("AcquisitionStart")->Execute();
        // Set last, so the setters and the destructor see only slots whose acquisition has
        // started.
        m_open[slot] = 1;
        return true;
    } catch (const std::exception &e) {
        logError("CDahengGalaxy::openDevice", e);
        abandonOpen(slot, registered, grabbing);
        return false;
    }
}

void CDahengGalaxy::abandonOpen(int slot, bool registered, bool grabbing)
{
    auto quietly = [](auto &&fn) {
        try {
            fn();
        } catch (const std::exception &) {
        }
    };
    // The order is the reverse of the open. Each step is tried by itself, so a failing stop does
    // not keep the stream or the device from being closed.
    if (grabbing)
        quietly([&] { m_streams[slot]->StopGrab(); });
    if (registered)
        quietly([&] { m_streams[slot]->UnregisterCaptureCallback(); });
    if (m_streams[slot])
        quietly([&] { m_streams[slot]->Close(); });
    if (m_devices[slot])
        quietly([&] { m_devices[slot]->Close(); });
    m_streams[slot].reset();
    m_streamControls[slot].reset();
    m_remoteControls[slot].reset();
    m_processConfigs[slot].reset();
    m_devices[slot].reset();
}

void CDahengGalaxy::onImageCaptured(int slot, CImageDataPointer &image)
{
    try {
        // Only a picture of exactly the adapter's size is copied: another
        // resolution set on the camera would be read past its end.
        if (!image || image->GetWidth() != m_width || image->GetHeight() != m_height)
            return;
        // The conversion runs before the lock is taken, so grabImage waits only for the copy.
        const void *picture = image->ImageProcess(m_processConfigs[slot]);
        if (!picture)
            return;
        QMutexLocker lock(&m_bufferLocks[slot]);
        if (m_frameBuffers[slot])
            std::memcpy(m_frameBuffers[slot].get(), picture, size_t(frameBytes()));
        m_captureErrorLogged[slot] = false;
    } catch (const std::exception &e) {
        // A lasting fault would otherwise write a line for each frame; the flag is cleared by the
        // next frame that gets through.
        if (!m_captureErrorLogged[slot])
            logError("CSampleCaptureEventHandler::DoOnImageCaptured", e);
        m_captureErrorLogged[slot] = true;
    }
}

// An error in one slot is logged under the operation's name and the loop goes on, so one failing
// camera does not keep the setting from the others.
template<typename Apply>
void CDahengGalaxy::applyToOpenSlots(const char *operation, Apply apply)
{
    for (int i = 0; i < kSlots; ++i) {
        if (!m_open[i])
            continue;
        try {
            apply(i);
        } catch (const std::exception &e) {
            logError(operation, e);
        }
    }
}

void CDahengGalaxy::setGain(double gain)
{
    // Maps 0 to 100 onto 0 to 63: 50 gives 31.5. Negative input gives 0; there is no upper bound
    // here.
    const double value = std::max(0.0, gain / 100 * 63);
    applyToOpenSlots("CDahengGalaxy::setGain",
                     [&](int i) { m_remoteControls[i]->GetFloatFeature("Gain")->SetValue(value); });
}

void CDahengGalaxy::setGamma(double gamma)
{
    // A tenth of the input, at least 0.1: 10 gives 1.0, and 0 gives 0.1.
    const double value = std::max(0.1, gamma / 10);
    applyToOpenSlots("CDahengGalaxy::setGamma", [&](int i) { m_processConfigs[i]->SetGamma(value); });
}

void CDahengGalaxy::openCamera(int, bool)
{
}

void CDahengGalaxy::setExposure(double exposure)
{
    // An input of 0.01 gives 5000; from 2 upward the result stays at 1000000, and small or
    // negative inputs give 288.
    const double value = std::min(1000000.0, std::max(288.0, exposure * 500000));
    applyToOpenSlots("CDahengGalaxy::setExposure",
                     [&](int i) { m_remoteControls[i]->GetFloatFeature("ExposureTime")->SetValue(value); });
}

void CDahengGalaxy::setContrast(int contrast)
{
    // The whole value is truncated toward zero: 1 gives -48.5, so -48.
    const int value = contrast < 0 ? -50 : clampedInt(qint64(std::trunc(double(contrast) * 150 / 100 - 50)));
    applyToOpenSlots("CDahengGalaxy::setContrast", [&](int i) { m_processConfigs[i]->SetContrast(value); });
}

void CDahengGalaxy::closeCamera(int, bool)
{
}

void CDahengGalaxy::setBrightness(int brightness)
{
    // Maps 0 to 100 onto -150 to 150, so 50 is neutral at 0. The product is formed in 64 bits and
    // then clamped, so a huge input cannot overflow.
    const int value = brightness < 0 ? -150 : clampedInt(qint64(brightness) * 300 / 100 - 150);
    applyToOpenSlots("CDahengGalaxy::setBrightness", [&](int i) { m_processConfigs[i]->SetBrightness(value); });
}

const QStringList &CDahengGalaxy::cameraNames() const
{
    return m_names;
}

// Copies the latest frame out under the slot's lock, so a frame is not replaced halfway through
// the copy. On a bad index, a null buffer, a slot without a frame buffer or a size that does not
// fit, it returns silently and the caller's buffer keeps its contents.
void CDahengGalaxy::grabImage(uchar *buffer, int cameraIndex, int bufferBytes)
{
    if (cameraIndex < 0 || cameraIndex >= kSlots || !buffer)
        return;
    QMutexLocker lock(&m_bufferLocks[cameraIndex]);
    if (!m_frameBuffers[cameraIndex])
        return;
    if (!m_bufferCheck.fits(m_width, m_height, bufferBytes))
        return;
    std::memcpy(buffer, m_frameBuffers[cameraIndex].get(), size_t(frameBytes()));
}

void CDahengGalaxy::setImageSize(double, double, int)
{
}

// The references are left as the caller set them.
void CDahengGalaxy::getImageSize(double &, double &, int)
{
}
