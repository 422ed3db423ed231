#pragma once

#include "vision/CameraBufferCheck.h"
#include "vision/KCamera.h"

// The camera of the MVS SDK, loaded at run time ("MVCameraControl" beside the
// program or on the library path; VARNOK_MVS_LIBRARY names another file).
// Drives every GigE and USB3 camera the SDK finds and "exCam.txt" in the
// working folder does not exclude; all of them are opened and grabbing from
// construction on. The camera table, the entry points, the size record and
// the grab-report flag are process-wide (the view never holds two adapters)
// and touched only under the view's camera mutex.
class KAdapterHik : public KCamera
{
public:
    KAdapterHik(int width, int height);
    // Destroys every handle of the table, without stopping or closing first.
    ~KAdapterHik() override;
    KAdapterHik(const KAdapterHik &) = delete;
    KAdapterHik &operator=(const KAdapterHik &) = delete;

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
    bool indexInTable(int cameraIndex) const;

    int m_frameSize = 0; // bytes of a frame, announced to the SDK on every grab
    QStringList m_names;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_populated = false; // the SDK was loaded with every entry point
    CameraBufferCheck m_bufferCheck;
};
