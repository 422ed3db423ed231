#pragma once

#include "tools/camsim/galaxy/CamSimGalaxy.h"
#include "vision/CameraBufferCheck.h"
#include "vision/KCamera.h"

#include <QMutex>

#include <memory>

class CSampleCaptureEventHandler;

// The camera of the Galaxy SDK (linked). Every camera found, up to four, is
// opened at construction and acquires continuously; the SDK's acquisition
// thread hands each frame to the slot's capture handler, which copies it into
// the slot's frame buffer, and grabImage copies the latest one out. Gamma,
// contrast and brightness go to each slot's image processing, exposure and
// gain to the camera's features. An SDK error is caught inside the operation
// that raised it and logged as the operation's name and the SDK's text.
class CDahengGalaxy : public KCamera
{
public:
    static constexpr int kSlots = 4;

    CDahengGalaxy(int width, int height);
    // Per open slot: acquisition stop, stream stop, handler off, stream and
    // device closed, buffer freed; then the factory is uninitialised.
    ~CDahengGalaxy() override;
    CDahengGalaxy(const CDahengGalaxy &) = delete;
    CDahengGalaxy &operator=(const CDahengGalaxy &) = delete;

    void setGain(double gain) override;
    void setGamma(double gamma) override;
    void openCamera(int cameraIndex, bool all) override;
    void setExposure(double exposure) override;
    void setContrast(int contrast) override;
    void closeCamera(int cameraIndex, bool all) override;
    void setBrightness(int brightness) override;
    const QStringList &cameraNames() const override;
    void grabImage(uchar *buffer, int cameraIndex, int bufferBytes) override;
    void setImageSize(double width, double height, int cameraIndex) override;
    void getImageSize(double &width, double &height, int cameraIndex) override;

private:
    friend class CSampleCaptureEventHandler;

    bool openDevice(int slot);
    // Releases what a failed open left behind, ignoring further errors.
    void abandonOpen(int slot, bool registered, bool grabbing);
    // The capture handler's work, on the SDK's acquisition thread.
    void onImageCaptured(int slot, CImageDataPointer &image);
    template<typename Apply>
    void applyToOpenSlots(const char *operation, Apply apply);
    qint64 frameBytes() const;

    QStringList m_names;
    int m_open[kSlots] = {0, 0, 0, 0};
    int m_count = 0;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<uchar[]> m_frameBuffers[kSlots];
    CSampleCaptureEventHandler *m_handlers[kSlots] = {nullptr, nullptr, nullptr, nullptr};
    GxDeviceInfoVector m_deviceList;
    CGXDevicePointer m_devices[kSlots];
    CGXStreamPointer m_streams[kSlots];
    CGXFeatureControlPointer m_remoteControls[kSlots];
    CGXFeatureControlPointer m_streamControls[kSlots];
    CImageProcessConfigPointer m_processConfigs[kSlots];

    // Each guards its slot's frame buffer against the capture callback.
    QMutex m_bufferLocks[kSlots];
    // The callback's error line, once until a frame is copied again.
    bool m_captureErrorLogged[kSlots] = {false, false, false, false};
    CameraBufferCheck m_bufferCheck;
};
