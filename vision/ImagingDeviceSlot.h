#pragma once

#include "tools/camsim/ic/CamSimIc.h"

#include <QByteArray>

// One of the four process-wide device slots of the Imaging Source camera,
// indexed by the camera index. They outlast the adapters: a new adapter
// finds the device of its slot open and live. Set up on first use (names and
// flags cleared, 640 x 480, no sink), each slot's grabber made by a task on
// the global thread pool; at program exit each slot releases its sink, and
// the grabbers stay to the end. Touched only under the view's camera mutex.
struct ImagingDeviceSlot
{
    static constexpr int kSlots = 4;

    char friendlyName[256]; // zero-terminated UTF-8, cut to fit
    char uniqueName[256];   // the name the device is opened by
    char videoFormat[50];   // the text of the format last set
    bool monochrome;        // the friendly name begins with "DMK"
    bool open;              // the device is open and valid
    int width;              // the size the slot was last started with
    int height;
    bool live; // running live with a sink
    DShowLib::Grabber *grabber;
    DShowLib::tFrameHandlerSinkPtr sink;

    // The slot of a camera index 0 to 3, once its grabber exists.
    static ImagingDeviceSlot &at(int index);
    // Copies text into a field of size bytes, cut at a character boundary to
    // leave room for the terminator.
    static void setText(char *field, int size, const QByteArray &text);
};
