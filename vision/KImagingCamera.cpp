/*
 * Connects one camera library's devices to the camera interface. Listing fills the process-wide
 * device slots with names, opening picks the video format and starts a device live into its slot's
 * sink, and a grab snaps one frame from that sink and writes it as one grey byte per pixel. The
 * open and live flags in the slot tie these steps together: a grab needs both set, an error clears
 * them, and the next openDevice call uses them to decide whether the device must be started again.
 */
#include "vision/KImagingCamera.h"

#include "vision/ImagingDeviceSlot.h"

#include <QCoreApplication>
#include <QDebug>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSnapTimeoutMs = 3000;
constexpr double kFramesPerSecond = 10;

// The slot fields are fixed char arrays. strnlen stops at the field's end, so a name that fills
// its field without a terminator is not read beyond it.
QString fieldText(const char *field, int size)
{
    return QString::fromUtf8(field, int(strnlen(field, size_t(size))));
}

QString uniqueNameOf(const ImagingDeviceSlot &slot)
{
    return fieldText(slot.uniqueName, int(sizeof slot.uniqueName));
}

void logLine(const QString &line)
{
    qInfo().noquote() << line;
}

} // namespace

// When the listing fails, m_enumerated stays false and openDevice lists once more before it gives
// up.
KImagingCamera::KImagingCamera(int width, int height)
    : m_width(width), m_height(height)
{
    enumerateDevices();
    openDevice(0, width, height);
}

KImagingCamera::~KImagingCamera() = default;

bool KImagingCamera::enumerateDevices()
{
    if (!DShowLib::InitLibrary()) {
        logLine(QCoreApplication::translate("KImagingCamera", "初始化ImagingCamera驱动库失败！"));
        m_enumerated = false;
        return false;
    }
    const DShowLib::tVideoCaptureDeviceListPtr devices = m_enumerator.getAvailableVideoCaptureDevices();
    // A null list counts as no cameras, and devices beyond the number of slots are left out, so
    // every index below m_count has a slot.
    m_count = devices ? int(std::min<size_t>(devices->size(), ImagingDeviceSlot::kSlots)) : 0;
    m_currentIndex = 0;
    if (m_count == 0) {
        logLine(QCoreApplication::translate("KImagingCamera", "没有找到相机！"));
        m_enumerated = false;
        return false;
    }
    m_names.clear();
    for (int i = 0; i < m_count; ++i) {
        const DShowLib::VideoCaptureDeviceItem &item = devices->at(size_t(i));
        ImagingDeviceSlot &slot = ImagingDeviceSlot::at(i);
        const QString friendly = QString::fromStdU16String(item.getFriendlyName());
        const QString unique = QString::fromStdU16String(item.getUniqueName());
        ImagingDeviceSlot::setText(slot.friendlyName, int(sizeof slot.friendlyName), friendly.toUtf8());
        ImagingDeviceSlot::setText(slot.uniqueName, int(sizeof slot.uniqueName), unique.toUtf8());
        m_names << unique;
        // A device without a unique name goes by its friendly name in the slot, and openDevice
        // then opens it by that text. The copy takes sizeof uniqueName bytes, so friendlyName must
        // be at least as large a field.
        if (slot.uniqueName[0] == '\0')
            std::memcpy(slot.uniqueName, slot.friendlyName, sizeof slot.uniqueName);
        slot.monochrome = std::strncmp(slot.friendlyName, "DMK", 3) == 0;
    }
    m_enumerated = true;
    return true;
}

bool KImagingCamera::openDevice(int index, int width, int height)
{
    if (index < 0 || index >= ImagingDeviceSlot::kSlots)
        return false;
    ImagingDeviceSlot &slot = ImagingDeviceSlot::at(index);
    if (!m_enumerated) {
        slot.open = false;
        slot.live = false;
        if (!enumerateDevices())
            return false;
    }
    if (index >= m_count) {
        logLine(QCoreApplication::translate("KImagingCamera", "[ICLIB_OPEN]相机索引[%1]超出范围[%2-%3]！").arg(index).arg(0).arg(m_count - 1));
        return false;
    }
    DShowLib::Grabber *grabber = slot.grabber;
    const QString unique = uniqueNameOf(slot);
    if (grabber->isDevOpen() && !grabber->isDevValid()) {
        grabber->closeDev();
        slot.open = false;
        slot.live = false;
    }
    // An error left in the grabber counts like a lost device: it is closed here so that the branch
    // below opens it afresh.
    if (grabber->getLastError().isError()) {
        slot.open = false;
        slot.live = false;
        if (grabber->isDevOpen())
            grabber->closeDev();
    }
    if (!grabber->isDevOpen()) {
        const bool opened = grabber->openDevByUniqueName(unique.toStdString());
        slot.open = opened && grabber->isDevValid();
        if (!slot.open) {
            slot.live = false;
            logLine(QCoreApplication::translate("KImagingCamera", "打开相机[%1]失败！").arg(unique));
            return false;
        }
    } else {
        // Still open and valid (a failed snap cleared the flags): it is
        // started again below.
        slot.open = true;
    }
    // A slot already live at this size is taken over without a restart, which is how a new adapter
    // finds a running camera.
    if (width == slot.width && height == slot.height && slot.live) {
        m_currentIndex = index;
        return true;
    }
    const DShowLib::tVideoFormatListPtr formats = grabber->getAvailableVideoFormats(grabber->getVideoNorm());
    if (!formats || formats->empty()) {
        logLine(QCoreApplication::translate("KImagingCamera", "[ICLIB_OPEN]没有找到相机[%1]的视频参数！").arg(unique));
        return false;
    }
    // For a monochrome camera at 1280 by 960 the text is "Y800 (1280x960)". The search below takes
    // the first format whose name contains it.
    const QString wanted = (slot.monochrome ? QStringLiteral("Y800 (%1x%2)") : QStringLiteral("RGB24 (%1x%2)"))
                               .arg(width)
                               .arg(height);
    const auto match = std::find_if(formats->begin(), formats->end(), [&](const DShowLib::VideoFormatItem &f) {
        return QString::fromStdString(f.toString()).contains(wanted);
    });
    if (match != formats->end()) {
        const std::string format = match->toString();
        if (grabber->setVideoFormat(format)) {
            ImagingDeviceSlot::setText(slot.videoFormat, int(sizeof slot.videoFormat), QByteArray::fromStdString(format));
            // The sink holds one buffer and, in snap mode, takes a frame when grabImage asks for
            // it. It is kept in the slot because grabImage fetches the frame from there.
            slot.sink = DShowLib::FrameHandlerSink::create(
                DShowLib::FrameTypeInfo(slot.monochrome ? DShowLib::MEDIASUBTYPE_Y800 : DShowLib::MEDIASUBTYPE_RGB24), 1);
            slot.sink->setSnapMode(true);
            grabber->setSinkType(slot.sink);
            grabber->setFPS(kFramesPerSecond);
            if (grabber->startLive(false)) {
                m_width = width;
                m_height = height;
                slot.width = width;
                slot.height = height;
                slot.live = true;
                m_currentIndex = index;
                return true;
            }
            slot.live = false;
            logLine(QCoreApplication::translate("KImagingCamera", "[ICLIB_OPEN]相机[%1]开启现场模式失败！").arg(unique));
            return false;
        }
        logLine(QCoreApplication::translate("KImagingCamera", "[ICLIB_OPEN]设置相机[%1]的视频格式为[%2]失败！").arg(unique, QString::fromStdString(format)));
    }
    logLine(QCoreApplication::translate("KImagingCamera", "[ICLIB_OPEN]相机[%1]没有匹配[%2]的视频格式！").arg(unique, wanted));
    return false;
}

// Each early return leaves the buffer untouched, so the caller decides what a missing frame looks
// like by what it put there before the call.
void KImagingCamera::grabImage(uchar *buffer, int cameraIndex, int bufferBytes)
{
    if (cameraIndex < 0 || cameraIndex >= ImagingDeviceSlot::kSlots || !buffer)
        return;
    ImagingDeviceSlot &slot = ImagingDeviceSlot::at(cameraIndex);
    if (!slot.open || !slot.live)
        return;
    if (!m_bufferCheck.fits(m_width, m_height, bufferBytes))
        return;
    DShowLib::Grabber *grabber = slot.grabber;
    if (!grabber->isDevValid() || !grabber->isLive() || grabber->getLastError().isError()) {
        slot.open = false;
        slot.live = false;
    }
    if (!slot.sink)
        return;
    const DShowLib::Error error = slot.sink->snapImages(1, kSnapTimeoutMs);
    // With the flags cleared, later grabs return at the top until openDevice has started the
    // device again; it skips the restart only for a live slot.
    if (error.isError()) {
        logLine(QCoreApplication::translate("KImagingCamera", "取图出错：[%1]").arg(QString::fromStdString(error.toString())));
        slot.open = false;
        slot.live = false;
    }
    const DShowLib::tMemBufferPtr frame = slot.sink->getLastAcqMemBuffer();
    if (!frame)
        return;
    // Only a frame of exactly the adapter's size is copied: a slot left live
    // at another size would be read past its end.
    const size_t width = size_t(m_width);
    const size_t height = size_t(m_height);
    const size_t pixels = width * height;
    const uchar *source = frame->getPtr();
    if (frame->getWidth() != m_width || frame->getHeight() != m_height)
        return;
    if (slot.monochrome) {
        if (size_t(frame->getBufferSize()) != pixels)
            return;
        // The rows are written in reverse: with a height of 960, source row 0 lands in row 959 of
        // the buffer and row 959 in row 0.
        for (size_t i = 0; i < height; ++i)
            std::memcpy(buffer + (height - 1 - i) * width, source + i * width, width);
    } else {
        if (size_t(frame->getBufferSize()) != 3 * pixels)
            return;
        // One byte of each three serves as the grey value: pixel 0 reads byte 2, pixel 1 byte 5.
        // The rows keep the frame's order here.
        for (size_t i = 0; i < pixels; ++i)
            buffer[i] = source[3 * i + 2];
    }
}

void KImagingCamera::setGain(double gain)
{
    qInfo().noquote() << QStringLiteral("KImagingCamera::setGain") << gain;
}

void KImagingCamera::setGamma(double gamma)
{
    qInfo().noquote() << QStringLiteral("KImagingCamera::setGamma") << gamma;
}

void KImagingCamera::openCamera(int, bool)
{
}

void KImagingCamera::setExposure(double exposure)
{
    qInfo().noquote() << QStringLiteral("KImagingCamera::setExposure") << exposure;
}

void KImagingCamera::setContrast(int contrast)
{
    qInfo().noquote() << QStringLiteral("KImagingCamera::setContrast") << contrast;
}

void KImagingCamera::closeCamera(int, bool)
{
}

void KImagingCamera::setBrightness(int brightness)
{
    qInfo().noquote() << QStringLiteral("KImagingCamera::setBrightness") << brightness;
}

const QStringList &KImagingCamera::cameraNames() const
{
    return m_names;
}

void KImagingCamera::setImageSize(double, double, int)
{
}

void KImagingCamera::getImageSize(double &, double &, int)
{
}
