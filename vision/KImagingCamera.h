#pragma once

#include "tools/camsim/ic/CamSimIc.h"
#include "vision/CameraBufferCheck.h"
#include "vision/KCamera.h"

// The camera of the Imaging Source library (linked). Lists up to four
// devices and opens camera 0 at construction, in the video format of the
// wanted size ("Y800" for monochrome "DMK" cameras, "RGB24" otherwise), live
// at 10 frames per second into a snap-mode sink; grabImage snaps one frame
// and turns it into grey. The devices live in four process-wide slots that
// outlast the adapter, so the next adapter finds its camera open and live.
class KImagingCamera : public KCamera
{
public:
    KImagingCamera(int width, int height);
    // Leaves the device slots as they are.
    ~KImagingCamera() override;
    KImagingCamera(const KImagingCamera &) = delete;
    KImagingCamera &operator=(const KImagingCamera &) = delete;

    bool enumerateDevices();
    bool openDevice(int index, int width, int height);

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
    int m_width = 0;
    int m_height = 0;
    int m_currentIndex = 0;
    int m_count = 0;
    DShowLib::Grabber m_enumerator;
    bool m_enumerated = false;
    QStringList m_names;

    CameraBufferCheck m_bufferCheck;
};
