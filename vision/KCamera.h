#pragma once

#include <QStringList>
#include <QtGlobal>

// The camera of the vision view: one adapter per camera SDK, each driving up
// to four cameras of it, addressed by a camera index into the adapter's own
// table. Every adapter is built with (int width, int height), the frame size
// the view expects; the constructor connects, finds the cameras and fills the
// name list. Frames are 8-bit grey, width x height bytes in packed rows (the
// stride is the width), row 0 first.
// No operation returns a status or throws: a missing SDK or camera shows as an
// empty name list, a failed grab as a destination left as it was (or holding
// the last frame again), every problem as one information line. Calls never
// overlap: the view makes each one under its camera mutex.
class KCamera
{
public:
    // Releases what the adapter opened.
    virtual ~KCamera() = default;
    virtual void setGain(double gain) = 0;
    virtual void setGamma(double gamma) = 0;
    virtual void openCamera(int cameraIndex, bool all) = 0;
    // A fraction 0 to 1 of the operator's exposure range.
    virtual void setExposure(double exposure) = 0;
    virtual void setContrast(int contrast) = 0;
    virtual void closeCamera(int cameraIndex, bool all) = 0;
    virtual void setBrightness(int brightness) = 0;
    // The user-visible names; the size is the number of usable camera indexes.
    // Valid while the adapter lives.
    virtual const QStringList &cameraNames() const = 0;
    // One frame into the caller's buffer of bufferBytes bytes. A frame of any
    // other size is not written (the buffer stays as it was) and is logged
    // once until a frame fits again.
    virtual void grabImage(uchar *buffer, int cameraIndex, int bufferBytes) = 0;
    virtual void setImageSize(double width, double height, int cameraIndex) = 0;
    // The outputs are written only when the adapter knows the size.
    virtual void getImageSize(double &width, double &height, int cameraIndex) = 0;
};
