/*
 * Runs industrial cameras through an SDK library loaded at run time: lists them, opens them,
 * adjusts them and grabs single frames into the caller's buffer. The constructor does the set-up
 * in order: load the library, look up its functions, list the devices, drop excluded ones, sort by
 * name and start the rest. A camera index is a position in that sorted table. The table and the
 * function pointers are shared by the whole process, while the name list and the expected frame
 * size belong to one adapter. An adapter whose set-up stopped early stays unpopulated, and its
 * camera operations then do nothing.
 */
#include "vision/KAdapterHik.h"

#include "common/ProgramLibrary.h"

#include "tools/camsim/mvs/CamSimMvs.h"
#include "vision/KVisionView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned int kTransportMask = CAMSIM_MVS_GIGE | CAMSIM_MVS_USB3;
constexpr unsigned int kExclusiveAccess = 1;
constexpr unsigned int kGrabTimeoutMs = 3000;

// The name serves for exclusion and sorting; the handle is what the SDK calls take. It stays in
// the table while a camera is closed, so the camera can be started again.
struct CameraEntry
{
    QString name;
    void *handle = nullptr;
};

// The SDK's entry points, looked up by name on each construction.
struct EntryPoints
{
    // decltype takes just the type from the SDK's declaration, so signatures are checked by the
    // compiler without linking against the library.
    decltype(&::MV_CC_EnumDevices) enumDevices = nullptr;
    decltype(&::MV_CC_CreateHandleWithoutLog) createHandle = nullptr;
    decltype(&::MV_CC_DestroyHandle) destroyHandle = nullptr;
    decltype(&::MV_CC_OpenDevice) openDevice = nullptr;
    decltype(&::MV_CC_CloseDevice) closeDevice = nullptr;
    decltype(&::MV_CC_StartGrabbing) startGrabbing = nullptr;
    decltype(&::MV_CC_StopGrabbing) stopGrabbing = nullptr;
    decltype(&::MV_CC_GetOneFrameTimeout) getOneFrameTimeout = nullptr;
    decltype(&::MV_CC_SetExposureTime) setExposureTime = nullptr;
    decltype(&::MV_CC_SetWidth) setWidth = nullptr;
    decltype(&::MV_CC_SetHeight) setHeight = nullptr;
    decltype(&::MV_CC_SetTriggerMode) setTriggerMode = nullptr;
    decltype(&::MV_CC_SetGrabStrategy) setGrabStrategy = nullptr;
    decltype(&::MV_CC_GetWidth) getWidth = nullptr;
    decltype(&::MV_CC_GetHeight) getHeight = nullptr;
    decltype(&::MV_CC_SetGain) setGain = nullptr;
    decltype(&::MV_CC_SetGamma) setGamma = nullptr;
    decltype(&::MV_CC_SetBrightness) setBrightness = nullptr;
};

// Process-wide, as the SDK's own state is.
QList<CameraEntry> cameraTable;
EntryPoints sdk;
// Receives width and height in turn, so getImageSize must copy the first value out before it asks
// for the second.
CamSimMvsIntValue sizeRecord;
// One flag for the cameras together: after a logged failure, further ones are silent until some
// grab succeeds.
bool grabReport = true;
QLibrary *sdkLibrary = nullptr; // never unloaded: handles may outlive an adapter

// Calls an entry point that was found; one that was not is never called.
template<typename Fn, typename... Args>
void call(Fn fn, Args... args)
{
    // The SDK's return code is dropped here; code that needs the answer, as grabImage does, calls
    // the pointer itself.
    if (fn)
        fn(args...);
}

template<typename Fn>
bool resolve(QLibrary &lib, const char *name, Fn &pointer, QString *missing)
{
    pointer = reinterpret_cast<Fn>(lib.resolve(name));
    // Keeps the first missing name, since later failures find the text already filled.
    if (!pointer && missing->isEmpty())
        *missing = QLatin1String(name);
    return pointer != nullptr;
}

// Every name is looked up (a missing one leaves its pointer empty); false
// names the first missing one.
bool resolveAll(QLibrary &lib, QString *missing)
{
    bool all = true;
    // &= evaluates its right side even when the result is already false, so the remaining pointers
    // are still refreshed. A chain of && would stop at the first gap and leave old values in the
    // rest.
    all &= resolve(lib, "MV_CC_EnumDevices", sdk.enumDevices, missing);
    all &= resolve(lib, "MV_CC_CreateHandleWithoutLog", sdk.createHandle, missing);
    all &= resolve(lib, "MV_CC_DestroyHandle", sdk.destroyHandle, missing);
    all &= resolve(lib, "MV_CC_OpenDevice", sdk.openDevice, missing);
    all &= resolve(lib, "MV_CC_CloseDevice", sdk.closeDevice, missing);
    all &= resolve(lib, "MV_CC_StartGrabbing", sdk.startGrabbing, missing);
    all &= resolve(lib, "MV_CC_StopGrabbing", sdk.stopGrabbing, missing);
    all &= resolve(lib, "MV_CC_GetOneFrameTimeout", sdk.getOneFrameTimeout, missing);
    all &= resolve(lib, "MV_CC_SetExposureTime", sdk.setExposureTime, missing);
    all &= resolve(lib, "MV_CC_SetWidth", sdk.setWidth, missing);
    all &= resolve(lib, "MV_CC_SetHeight", sdk.setHeight, missing);
    all &= resolve(lib, "MV_CC_SetTriggerMode", sdk.setTriggerMode, missing);
    all &= resolve(lib, "MV_CC_SetGrabStrategy", sdk.setGrabStrategy, missing);
    all &= resolve(lib, "MV_CC_GetWidth", sdk.getWidth, missing);
    all &= resolve(lib, "MV_CC_GetHeight", sdk.getHeight, missing);
    all &= resolve(lib, "MV_CC_SetGain", sdk.setGain, missing);
    all &= resolve(lib, "MV_CC_SetGamma", sdk.setGamma, missing);
    all &= resolve(lib, "MV_CC_SetBrightness", sdk.setBrightness, missing);
    return all;
}

// As the system loader finds "MVCameraControl.dll": the program's folder
// first, then the library search path; VARNOK_MVS_LIBRARY names another file.
QLibrary *loadSdk()
{
    return loadProgramLibrary(QStringLiteral("MVCameraControl"), "VARNOK_MVS_LIBRARY");
}

// A text field of a record, read no further than the field.
template<size_t N>
QString fieldText(const char (&field)[N])
{
    // A text that fills the field has no terminating zero, so the length is capped at the array
    // size.
    return QString::fromUtf8(field, int(strnlen(field, N)));
}

// "model(user-defined name)", or "model(serial number)" without a user name;
// empty for a transport other than GigE and USB3.
QString cameraName(const CamSimMvsDeviceInfo &info)
{
    const CamSimMvsIdentity *identity = nullptr;
    if (info.transportType == CAMSIM_MVS_GIGE)
        identity = &info.gige;
    else if (info.transportType == CAMSIM_MVS_USB3)
        identity = &info.usb3;
    else
        return QString();
    const QString second = identity->userDefinedName[0] != '\0' ? fieldText(identity->userDefinedName)
                                                                : fieldText(identity->serialNumber);
    // Model "MX" with user name "left" gives "MX(left)". Both parts are filled in by one arg call,
    // so a "%2" inside the model name is not taken for a place marker.
    return QStringLiteral("%1(%2)").arg(fieldText(identity->modelName), second);
}

// The operator's "exCam.txt" in the working folder: names split at ";", empty
// parts kept, nothing trimmed.
QStringList exclusions()
{
    QFile file(QStringLiteral("exCam.txt"));
    // A file that is absent or can't be opened excludes no camera.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Since nothing is trimmed, a line break after the last name becomes part of it and spoils the
    // match; an ending ";" keeps them apart. An empty part matches cameras whose name is empty,
    // the ones with another transport.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char(';'));
}

bool excluded(const QStringList &list, const QString &name)
{
    // The whole name must match, brackets included, but not its case: "mx(LEFT)" excludes
    // "MX(left)", "MX" does not.
    return std::any_of(list.begin(), list.end(), [&name](const QString &entry) {
        return QString::compare(entry, name, Qt::CaseInsensitive) == 0;
    });
}

// A size toward zero, as an int (NaN gives 0, beyond the range its end).
int truncated(double value)
{
    // NaN needs its own test: it fails both comparisons below, and converting it to int is
    // undefined in C++, as is a value outside the int range. Otherwise 1919.9 gives 1919 and -0.5
    // gives 0.
    if (std::isnan(value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

// Bytes of a frame; -1 for a size no buffer can have.
int frameBytes(int width, int height)
{
    // Widened before multiplying, so the product can't overflow int: 65536 x 32768 is 2147483648,
    // one more than INT_MAX, and gives -1. The signs are tested as well because two negative sizes
    // have a positive product.
    const qint64 bytes = qint64(width) * qint64(height);
    return width < 0 || height < 0 || bytes > INT_MAX ? -1 : int(bytes);
}

// Grabbing starts after the device is opened. Answers are not looked at, so a camera that refuses
// to open shows up later as a failed grab.
void startCamera(const CameraEntry &entry)
{
    call(sdk.setTriggerMode, entry.handle, 0u);
    call(sdk.setGrabStrategy, entry.handle, 1);
    call(sdk.openDevice, entry.handle, kExclusiveAccess, static_cast<unsigned short>(0));
    call(sdk.startGrabbing, entry.handle);
}

// The reverse order of starting: grabbing ends before the device closes. The handle is not
// destroyed; the destructor does that.
void stopCamera(const CameraEntry &entry)
{
    call(sdk.stopGrabbing, entry.handle);
    call(sdk.closeDevice, entry.handle);
}

} // namespace

KAdapterHik::KAdapterHik(int width, int height)
{
    // Leaves m_populated false, as do the two failures below, which turns the adapter's camera
    // operations into no-ops.
    if (KVisionView::instance()->noUseCamera())
        return;
    QLibrary *lib = loadSdk();
    if (!lib) {
        qInfo().noquote() << QCoreApplication::translate("KAdapterHik", "加载MVCameraControl.dll失败");
        return;
    }
    delete sdkLibrary; // the object only: the libraries stay loaded
    sdkLibrary = lib;
    QString missing;
    // One missing function is enough to give up. Past this point the constructor can use the
    // pointers directly; the other methods go through call() or test them, since a later adapter's
    // lookup may empty the shared pointers.
    if (!resolveAll(*lib, &missing)) {
        qInfo().noquote() << QCoreApplication::translate("KAdapterHik", "MVCameraControl.dll缺少%1").arg(missing);
        return;
    }
    m_populated = true;

    CamSimMvsDeviceList list;
    // Zeroed first, so a listing that fails without filling the record reads as no devices.
    std::memset(&list, 0, sizeof list);
    sdk.enumDevices(kTransportMask, &list);
    const QStringList excludedNames = exclusions();
    m_frameWidth = width;
    m_frameHeight = height;
    m_frameSize = frameBytes(width, height);
    cameraTable.clear();
    // The reported count is capped at the length of the device array, which the loop indexes.
    const unsigned int count = std::min<unsigned int>(list.deviceCount, CAMSIM_MVS_MAX_DEVICES);
    for (unsigned int i = 0; i < count; ++i) {
        const CamSimMvsDeviceInfo *info = list.devices[i];
        if (!info)
            continue;
        CameraEntry entry;
        entry.name = cameraName(*info);
        // Tested before a handle is created, so an excluded camera takes up no SDK handle and no
        // index.
        if (excluded(excludedNames, entry.name))
            continue;
        sdk.createHandle(&entry.handle, info);
        cameraTable.append(entry);
    }
    // Makes indexes follow the names instead of the order of discovery; cameras with equal names
    // keep that order among themselves. Comparison is by character code, so "Z" sorts before "a".
    std::stable_sort(cameraTable.begin(), cameraTable.end(),
                     [](const CameraEntry &a, const CameraEntry &b) { return a.name < b.name; });
    m_names.clear();
    for (const CameraEntry &entry : qAsConst(cameraTable)) {
        m_names << entry.name;
        // The size is requested before startCamera begins grabbing.
        sdk.setWidth(entry.handle, static_cast<unsigned int>(width));
        sdk.setHeight(entry.handle, static_cast<unsigned int>(height));
        startCamera(entry);
    }
}

KAdapterHik::~KAdapterHik()
{
    // An adapter that never filled the table must not destroy handles that another one created.
    if (!m_populated)
        return;
    for (const CameraEntry &entry : qAsConst(cameraTable))
        call(sdk.destroyHandle, entry.handle);
    // Emptied so that no index can reach a destroyed handle.
    cameraTable.clear();
}

// Gate for the methods that take an index. It measures the table and not m_names, which shrinks
// when cameras are closed.
bool KAdapterHik::indexInTable(int cameraIndex) const
{
    return m_populated && cameraIndex >= 0 && cameraIndex < cameraTable.size();
}

void KAdapterHik::setGain(double gain)
{
    // Written as a negated range so that NaN is refused too; 0 and 20 are accepted. The value goes
    // to the whole table, closed cameras included.
    if (!m_populated || !(gain >= 0 && gain <= 20))
        return;
    for (const CameraEntry &entry : qAsConst(cameraTable))
        call(sdk.setGain, entry.handle, float(gain));
}

void KAdapterHik::setGamma(double gamma)
{
    if (!m_populated || !(gamma >= 0 && gamma <= 20))
        return;
    for (const CameraEntry &entry : qAsConst(cameraTable))
        call(sdk.setGamma, entry.handle, float(gamma));
}

void KAdapterHik::openCamera(int cameraIndex, bool all)
{
    if (!m_populated)
        return;
    // With this flag set the index is ignored, so it need not be valid.
    if (all) {
        for (const CameraEntry &entry : qAsConst(cameraTable)) {
            m_names << entry.name;
            startCamera(entry);
        }
        return;
    }
    if (!indexInTable(cameraIndex))
        return;
    const CameraEntry &entry = cameraTable.at(cameraIndex);
    m_names << entry.name;
    startCamera(entry);
}

void KAdapterHik::setExposure(double exposure)
{
    if (!m_populated)
        return;
    // Scaled in double and then narrowed: 0.1 is sent as 10050, and 0 as 50, so the slider's zero
    // still gives a positive exposure.
    for (const CameraEntry &entry : qAsConst(cameraTable))
        call(sdk.setExposureTime, entry.handle, float(exposure * 100000 + 50));
}

void KAdapterHik::setContrast(int contrast)
{
    // Said of the cameras there are: an adapter without any says nothing.
    if (!m_populated || cameraTable.isEmpty())
        return;
    qInfo() << "Not Support Set Contrast!" << contrast;
}

void KAdapterHik::closeCamera(int cameraIndex, bool all)
{
    if (!m_populated)
        return;
    if (all) {
        // The names go but the table stays, so openCamera can start the same cameras again.
        m_names.clear();
        for (const CameraEntry &entry : qAsConst(cameraTable))
            stopCamera(entry);
        return;
    }
    if (!indexInTable(cameraIndex))
        return;
    // The index is known to fit the table, not the name list, which may be shorter by now.
    if (cameraIndex < m_names.size())
        m_names.removeAt(cameraIndex);
    stopCamera(cameraTable.at(cameraIndex));
}

void KAdapterHik::setBrightness(int brightness)
{
    if (!m_populated || brightness < 0 || brightness > 100)
        return;
    for (const CameraEntry &entry : qAsConst(cameraTable))
        call(sdk.setBrightness, entry.handle, static_cast<unsigned int>(brightness));
}

// Refers to the live list, which opening and closing cameras change; copy it to keep a snapshot.
const QStringList &KAdapterHik::cameraNames() const
{
    return m_names;
}

// Blocks for up to kGrabTimeoutMs while waiting for a frame. Nothing is returned, so the caller
// can't tell a failed grab from the call itself.
void KAdapterHik::grabImage(uchar *buffer, int cameraIndex, int bufferBytes)
{
    if (!indexInTable(cameraIndex) || !buffer)
        return;
    // A frame of another size than the caller's buffer is never written.
    if (!m_bufferCheck.fits(m_frameWidth, m_frameHeight, bufferBytes))
        return;
    const CameraEntry &entry = cameraTable.at(cameraIndex);
    CamSimMvsFrameInfo info;
    std::memset(&info, 0, sizeof info);
    // A missing function counts as a failed grab with code -1, which the log shows as 0XFFFFFFFF.
    const int result = sdk.getOneFrameTimeout
        ? sdk.getOneFrameTimeout(entry.handle, buffer, static_cast<unsigned int>(m_frameSize), &info, kGrabTimeoutMs)
        : -1;
    if (result == 0) {
        grabReport = true;
        return;
    }
    if (grabReport) {
        // The log counts cameras from one: index 0 appears as 1.
        qInfo() << cameraIndex + 1 << QCoreApplication::translate("KAdapterHik", "号相机取图失败！错误代码:")
                << QStringLiteral("0x%1").arg(quint32(result), 0, 16).toUpper();
        grabReport = false;
    }
    // Restarts the camera so that a later call can succeed; the frame is not asked for again here.
    // Trigger mode and grab strategy are not sent again.
    call(sdk.closeDevice, entry.handle);
    call(sdk.openDevice, entry.handle, kExclusiveAccess, static_cast<unsigned short>(0));
    call(sdk.startGrabbing, entry.handle);
}

// The remembered size is one per adapter, not per camera: after a change for one camera, grabs
// from the others are checked against the new size as well.
void KAdapterHik::setImageSize(double width, double height, int cameraIndex)
{
    if (!indexInTable(cameraIndex))
        return;
    const int w = truncated(width);
    const int h = truncated(height);
    const CameraEntry &entry = cameraTable.at(cameraIndex);
    call(sdk.setWidth, entry.handle, static_cast<unsigned int>(w));
    call(sdk.setHeight, entry.handle, static_cast<unsigned int>(h));
    // Whatever the SDK answered: the next grab announces this size.
    m_frameWidth = w;
    m_frameHeight = h;
    m_frameSize = frameBytes(w, h);
}

void KAdapterHik::getImageSize(double &width, double &height, int cameraIndex)
{
    // On a bad index or a missing function the caller's width and height keep their values, so
    // they should be initialised beforehand.
    if (!indexInTable(cameraIndex) || !sdk.getWidth || !sdk.getHeight)
        return;
    const CameraEntry &entry = cameraTable.at(cameraIndex);
    sdk.getWidth(entry.handle, &sizeRecord);
    width = double(sizeRecord.currentValue);
    sdk.getHeight(entry.handle, &sizeRecord);
    height = double(sizeRecord.currentValue);
}
