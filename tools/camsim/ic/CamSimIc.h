#pragma once

// The Imaging Source camera layer over the camera stand-in: the objects of
// the namespace DShowLib the Imaging Source camera adapter calls, in the
// project's library camsim_ic (tools/camsim.md). Calls answer false (or an
// Error) and leave their error with the grabber; each writes one call-log
// line. An object is used from one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace DShowLib {

struct CamSimIcGrabber;

// False when the stand-in has no configuration to read (as a missing driver).
bool InitLibrary();

class Error
{
public:
    Error() = default;
    explicit Error(std::string text)
        : m_text(std::move(text))
    {
    }
    bool isError() const { return !m_text.empty(); }
    const std::string &toString() const { return m_text; }

private:
    std::string m_text;
};

class VideoCaptureDeviceItem
{
public:
    VideoCaptureDeviceItem() = default;
    VideoCaptureDeviceItem(std::u16string friendlyName, std::u16string uniqueName)
        : m_friendlyName(std::move(friendlyName)), m_uniqueName(std::move(uniqueName))
    {
    }
    const std::u16string &getFriendlyName() const { return m_friendlyName; }
    const std::u16string &getUniqueName() const { return m_uniqueName; }

private:
    std::u16string m_friendlyName;
    std::u16string m_uniqueName;
};

class VideoNormItem
{
public:
    explicit VideoNormItem(std::string text = std::string())
        : m_text(std::move(text))
    {
    }
    const std::string &toString() const { return m_text; }

private:
    std::string m_text;
};

class VideoFormatItem
{
public:
    explicit VideoFormatItem(std::string text)
        : m_text(std::move(text))
    {
    }
    const std::string &toString() const { return m_text; }

private:
    std::string m_text;
};

using tVideoCaptureDeviceListPtr = std::shared_ptr<std::vector<VideoCaptureDeviceItem>>;
using tVideoFormatListPtr = std::shared_ptr<std::vector<VideoFormatItem>>;

enum MediaSubtype {
    MEDIASUBTYPE_Y800 = 1,  // 8-bit grey, rows bottom-up
    MEDIASUBTYPE_RGB24 = 2, // 3 bytes a pixel, rows top-down, no padding
};

class FrameTypeInfo
{
public:
    explicit FrameTypeInfo(MediaSubtype subtype)
        : m_subtype(subtype)
    {
    }
    MediaSubtype getSubtype() const { return m_subtype; }

private:
    MediaSubtype m_subtype;
};

// One acquired frame of the sink.
class MemBuffer
{
public:
    MemBuffer(int width, int height, MediaSubtype subtype);
    uint8_t *getPtr() { return m_bytes.data(); }
    const uint8_t *getPtr() const { return m_bytes.data(); }
    int getBufferSize() const { return int(m_bytes.size()); }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    MediaSubtype getSubtype() const { return m_subtype; }
    uint64_t getFrameNumber() const { return m_frameNumber; }
    void setFrameNumber(uint64_t number) { m_frameNumber = number; }

private:
    int m_width = 0;
    int m_height = 0;
    MediaSubtype m_subtype = MEDIASUBTYPE_Y800;
    uint64_t m_frameNumber = 0;
    std::vector<uint8_t> m_bytes;
};
using tMemBufferPtr = std::shared_ptr<MemBuffer>;

class FrameHandlerSink;
using tFrameHandlerSinkPtr = std::shared_ptr<FrameHandlerSink>;

// Frames of one type into a ring of buffers; in snap mode only snapImages
// takes frames.
class FrameHandlerSink
{
public:
    static tFrameHandlerSinkPtr create(const FrameTypeInfo &type, int bufferCount);
    FrameHandlerSink(const FrameTypeInfo &type, int bufferCount, int id);
    void setSnapMode(bool snap);
    bool getSnapMode() const { return m_snapMode; }
    MediaSubtype getSubtype() const { return m_subtype; }
    // Waits up to timeoutMs for each of count frames of the grabber it is
    // the sink of.
    Error snapImages(int count, int timeoutMs);
    // The buffer of the last frame taken, or null.
    tMemBufferPtr getLastAcqMemBuffer() const { return m_last; }

private:
    friend class Grabber;
    std::string handle() const;

    MediaSubtype m_subtype;
    int m_bufferCount = 1;
    int m_id = 0;
    bool m_snapMode = false;
    std::weak_ptr<CamSimIcGrabber> m_grabber;
    std::vector<tMemBufferPtr> m_ring;
    size_t m_next = 0;
    tMemBufferPtr m_last;
};

class Grabber
{
public:
    Grabber();
    ~Grabber();
    Grabber(const Grabber &) = delete;
    Grabber &operator=(const Grabber &) = delete;

    // The Imaging Source devices present, in configuration order.
    tVideoCaptureDeviceListPtr getAvailableVideoCaptureDevices();
    // UTF-8; a device without unique name answers to its friendly name.
    bool openDevByUniqueName(const std::string &uniqueName);
    bool isDevOpen() const;
    bool isDevValid() const; // open and not lost
    bool isLive() const;
    bool closeDev();
    // The error of the last call that failed since one succeeded.
    Error getLastError() const;
    VideoNormItem getVideoNorm();
    tVideoFormatListPtr getAvailableVideoFormats(const VideoNormItem &norm);
    // One of the texts the device offers: "<type> (<width>x<height>)".
    bool setVideoFormat(const std::string &text);
    std::string getVideoFormat() const;
    bool setSinkType(const tFrameHandlerSinkPtr &sink);
    bool setFPS(double framesPerSecond);
    bool startLive(bool showVideoWindow = true);
    bool stopLive();

private:
    bool failed(const std::string &why);
    bool succeeded();

    std::shared_ptr<CamSimIcGrabber> m_grabber;
};

} // namespace DShowLib
