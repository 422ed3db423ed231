#pragma once

// The Galaxy camera layer over the camera stand-in: the objects the Galaxy
// camera adapter calls, with the SDK's class names, in the project's library
// camsim_galaxy (tools/camsim.md). Errors are thrown as GXException with a
// text. Every call writes one call-log line, except the per-frame ones (the
// capture callback and ImageProcess). Objects are used from one thread at a
// time, as the adapter does; the capture handler runs on the stream's own
// acquisition thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class GXException : public std::runtime_error
{
public:
    explicit GXException(const std::string &text)
        : std::runtime_error(text)
    {
    }
};

enum GXDeviceClass {
    GX_DEVICE_CLASS_UNKNOWN = 0,
    GX_DEVICE_CLASS_USB2 = 1,
    GX_DEVICE_CLASS_GEV = 2, // GigE Vision
    GX_DEVICE_CLASS_U3V = 3,
};

enum GXAccessMode {
    GX_ACCESS_READONLY = 2,
    GX_ACCESS_CONTROL = 3,
    GX_ACCESS_EXCLUSIVE = 4,
};

class CGXDeviceInfo
{
public:
    CGXDeviceInfo(std::string displayName, std::string serialNumber, int deviceClass)
        : m_displayName(std::move(displayName)), m_serialNumber(std::move(serialNumber)), m_deviceClass(deviceClass)
    {
    }
    // UTF-8 texts.
    const std::string &GetDisplayName() const { return m_displayName; }
    const std::string &GetSN() const { return m_serialNumber; }
    int GetDeviceClass() const { return m_deviceClass; }

private:
    std::string m_displayName;
    std::string m_serialNumber;
    int m_deviceClass = GX_DEVICE_CLASS_UNKNOWN;
};
using GxDeviceInfoVector = std::vector<CGXDeviceInfo>;

struct CamSimGalaxyDevice;
struct CamSimGalaxyStream;

// The look-up table of a device's image processing: a picture as captured
// (8-bit grey) goes through shift, gamma, contrast and brightness, in that
// order (tools/camsim.md). A new configuration changes nothing.
class IImageProcessConfig
{
public:
    explicit IImageProcessConfig(std::shared_ptr<CamSimGalaxyDevice> device);
    // The first setting: bits each value is shifted right by (0 to 7).
    void SetShift(int bits);
    void SetGamma(double gamma);       // 0.1 to 10
    void SetContrast(int contrast);    // -50 to 100
    void SetBrightness(int brightness); // -150 to 150
    int GetShift() const;
    double GetGamma() const;
    int GetContrast() const;
    int GetBrightness() const;
    // The table of the settings as they are now (256 entries).
    std::vector<uint8_t> Table() const;

private:
    std::shared_ptr<CamSimGalaxyDevice> m_device;
    // Set by the caller while the acquisition thread reads them.
    std::atomic<int> m_shift{0};
    std::atomic<double> m_gamma{1.0};
    std::atomic<int> m_contrast{0};
    std::atomic<int> m_brightness{0};
};
using CImageProcessConfigPointer = std::shared_ptr<IImageProcessConfig>;

// A captured picture, valid during the capture callback.
class IImageData
{
public:
    IImageData(int width, int height, uint64_t frameNumber, const uint8_t *raw, std::vector<uint8_t> *processed);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    uint64_t GetFrameID() const { return m_frameNumber; }
    // The picture through the configuration: width x height bytes of grey,
    // valid until the callback returns.
    void *ImageProcess(const CImageProcessConfigPointer &config);

private:
    int m_width = 0;
    int m_height = 0;
    uint64_t m_frameNumber = 0;
    const uint8_t *m_raw = nullptr;
    std::vector<uint8_t> *m_processed = nullptr;
};
using CImageDataPointer = std::shared_ptr<IImageData>;

class ICaptureEventHandler
{
public:
    virtual ~ICaptureEventHandler() = default;
    virtual void DoOnImageCaptured(CImageDataPointer &image, void *userParam) = 0;
};

// What a feature object names: its device, the handle of its owner (the
// device or its stream) and the feature's name.
class CamSimGalaxyFeature
{
public:
    CamSimGalaxyFeature(std::shared_ptr<CamSimGalaxyDevice> device, std::string owner, std::string name);

protected:
    std::shared_ptr<CamSimGalaxyDevice> m_device;
    std::string m_owner;
    std::string m_name;
};

class IEnumFeature : public CamSimGalaxyFeature
{
public:
    using CamSimGalaxyFeature::CamSimGalaxyFeature;
    void SetValue(const std::string &value);
    std::string GetValue() const;
};

class IFloatFeature : public CamSimGalaxyFeature
{
public:
    using CamSimGalaxyFeature::CamSimGalaxyFeature;
    void SetValue(double value);
    double GetValue() const;
};

class IIntFeature : public CamSimGalaxyFeature
{
public:
    using CamSimGalaxyFeature::CamSimGalaxyFeature;
    void SetValue(int64_t value);
    int64_t GetValue() const;
};

class ICommandFeature : public CamSimGalaxyFeature
{
public:
    using CamSimGalaxyFeature::CamSimGalaxyFeature;
    void Execute();
};

using CEnumFeaturePointer = std::shared_ptr<IEnumFeature>;
using CFloatFeaturePointer = std::shared_ptr<IFloatFeature>;
using CIntFeaturePointer = std::shared_ptr<IIntFeature>;
using CCommandFeaturePointer = std::shared_ptr<ICommandFeature>;

// The features of a device (its remote control) or of its stream. A name
// the device does not implement throws.
class IGXFeatureControl
{
public:
    IGXFeatureControl(std::shared_ptr<CamSimGalaxyDevice> device, std::string owner);
    bool IsImplemented(const std::string &name);
    CEnumFeaturePointer GetEnumFeature(const std::string &name);
    CFloatFeaturePointer GetFloatFeature(const std::string &name);
    CIntFeaturePointer GetIntFeature(const std::string &name);
    CCommandFeaturePointer GetCommandFeature(const std::string &name);

private:
    void need(const std::string &name);

    std::shared_ptr<CamSimGalaxyDevice> m_device;
    std::string m_owner; // "g1" for a device, "g1.s0" for its stream
};
using CGXFeatureControlPointer = std::shared_ptr<IGXFeatureControl>;

class IGXStream
{
public:
    explicit IGXStream(std::shared_ptr<CamSimGalaxyDevice> device);
    ~IGXStream();
    IGXStream(const IGXStream &) = delete;
    IGXStream &operator=(const IGXStream &) = delete;
    CGXFeatureControlPointer GetFeatureControl();
    // The handler is called on the acquisition thread for every frame while
    // grabbing and acquiring; unregistering waits for a call under way.
    void RegisterCaptureCallback(ICaptureEventHandler *handler, void *userParam);
    void UnregisterCaptureCallback();
    void StartGrab();
    void StopGrab();
    int64_t GetOptimalPacketSize();
    void Close();

private:
    std::shared_ptr<CamSimGalaxyDevice> m_device;
    std::shared_ptr<CamSimGalaxyStream> m_stream;
};
using CGXStreamPointer = std::shared_ptr<IGXStream>;

class IGXDevice
{
public:
    explicit IGXDevice(std::shared_ptr<CamSimGalaxyDevice> device);
    // Releasing an open device closes it.
    ~IGXDevice();
    IGXDevice(const IGXDevice &) = delete;
    IGXDevice &operator=(const IGXDevice &) = delete;
    uint32_t GetStreamCount();
    CGXStreamPointer OpenStream(uint32_t index);
    CGXFeatureControlPointer GetRemoteFeatureControl();
    CImageProcessConfigPointer CreateImageProcessConfig();
    void Close();

private:
    std::shared_ptr<CamSimGalaxyDevice> m_device;
};
using CGXDevicePointer = std::shared_ptr<IGXDevice>;

class IGXFactory
{
public:
    static IGXFactory &GetInstance();
    void Init();
    void Uninit();
    // The Galaxy devices present, in configuration order.
    void UpdateDeviceList(uint32_t timeoutMs, GxDeviceInfoVector &list);
    CGXDevicePointer OpenDeviceBySN(const std::string &serialNumber, int accessMode);

private:
    IGXFactory() = default;
    std::atomic<bool> m_initialised{false};
};
