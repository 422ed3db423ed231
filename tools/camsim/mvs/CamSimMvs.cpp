// The MVS camera layer over the camera stand-in: each entry point turns into
// calls of the engine's sessions and writes its call-log line.

#include "tools/camsim/mvs/CamSimMvs.h"

#include "tools/camsim/CamSimEngine.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <climits>
#include <cstring>

namespace {

// Selects this layer's cameras in devicesOf; it must match the sdk text of the configuration's
// devices.
const QString kSdk = QStringLiteral("mvs");

// The records of the last enumeration and the devices they stand for.
QMutex recordMutex;
// Enumeration hands out pointers into this array, so it has static storage and is shared by all
// callers in the process. The next enumeration overwrites it in place.
CamSimMvsDeviceInfo records[CAMSIM_MVS_MAX_DEVICES];
// Parallel to records: entry i is the engine's device index for records[i].
int recordDevice[CAMSIM_MVS_MAX_DEVICES];
// Entries from this index on are left over or unused and must not be matched.
int recordCount = 0;

CamSimEngine *engine()
{
    return CamSimEngine::instance();
}

// The log shows a handle as its session number: session 3 gives "h3", a null handle "h0".
QString handleText(const void *handle)
{
    return QStringLiteral("h%1").arg(quintptr(handle));
}

// A handle is a session number stored in a pointer, and 0 stands for no session. The range check
// comes before the narrowing: with 64-bit pointers, 4294967297 would otherwise turn into session
// 1.
int sessionOf(const void *handle)
{
    const quintptr value = quintptr(handle);
    return value > 0 && value <= quintptr(INT_MAX) ? int(value) : 0;
}

// Most entry points call this before the engine, so a refused call leaves its line too.
void log(const char *name, const void *handle, const QString &arguments = QString())
{
    engine()->logCall(QLatin1String(name), handleText(handle), arguments);
}

// Seven significant digits hide the noise of widening a float: 0.1f prints as 0.1, not
// 0.10000000149.
QString floatText(float value)
{
    return QString::number(double(value), 'g', 7);
}

// Maps each engine result to one code of the header. failCode counts only for Failed, where the
// device's own code is passed through unchanged.
int code(CamSimResult result, quint32 failCode = 0)
{
    quint32 c = CAMSIM_MVS_OK;
    switch (result) {
    case CamSimResult::Ok: c = CAMSIM_MVS_OK; break;
    case CamSimResult::BadSession: c = CAMSIM_MVS_E_HANDLE; break;
    case CamSimResult::BadArgument: c = CAMSIM_MVS_E_ARGUMENT; break;
    case CamSimResult::WrongState: c = CAMSIM_MVS_E_STATE; break;
    case CamSimResult::OutOfRange: c = CAMSIM_MVS_E_RANGE; break;
    case CamSimResult::Busy: c = CAMSIM_MVS_E_BUSY; break;
    case CamSimResult::Lost: c = CAMSIM_MVS_E_LOST; break;
    case CamSimResult::NoFrame: c = CAMSIM_MVS_E_NO_FRAME; break;
    case CamSimResult::BufferTooSmall: c = CAMSIM_MVS_E_BUFFER; break;
    case CamSimResult::Failed: c = failCode; break;
    }
    // The codes have the top bit set, so as int they are negative: 0x80000001 becomes -2147483647.
    // Compare them after the same cast.
    return int(c);
}

// A text into a record field: NUL-terminated when shorter, else it fills it.
void copyText(char (&field)[CAMSIM_MVS_TEXT], const QString &text)
{
    // The limit counts UTF-8 bytes, not characters. Clearing the field first supplies the
    // terminator: a text of 10 bytes is followed by 54 zeros, one of 64 by none.
    const QByteArray bytes = text.toUtf8();
    std::memset(field, 0, sizeof field);
    std::memcpy(field, bytes.constData(), size_t(qMin(bytes.size(), int(sizeof field))));
}

void fillIdentity(CamSimMvsIdentity &identity, const CamSimDevice &device)
{
    copyText(identity.modelName, device.modelName);
    copyText(identity.userDefinedName, device.userDefinedName);
    copyText(identity.serialNumber, device.serialNumber);
}

// A record of an unlisted transport is read from its gige part, which enumeration fills for it as
// well. strnlen stops at the field's end because a serial number of 64 bytes has no terminator.
QString serialOf(const CamSimMvsDeviceInfo *info)
{
    const CamSimMvsIdentity &identity = info->transportType == CAMSIM_MVS_USB3 ? info->usb3 : info->gige;
    return QString::fromUtf8(identity.serialNumber, int(strnlen(identity.serialNumber, sizeof identity.serialNumber)));
}

// The device a record names: one of the last enumeration's records, else
// a copy, found by transport and serial number.
int deviceOf(const CamSimMvsDeviceInfo *info)
{
    {
        // The block releases the lock before the engine is called below. Comparing addresses first
        // also tells apart two cameras that have the same transport and serial number.
        QMutexLocker lock(&recordMutex);
        for (int i = 0; i < recordCount; ++i) {
            if (info == &records[i])
                return recordDevice[i];
        }
    }
    // A copied record has another address, so only its contents can identify the camera; the first
    // match wins.
    const QString serial = serialOf(info);
    const QList<CamSimDevice> all = engine()->devices();
    for (int device : engine()->devicesOf(kSdk)) {
        // The two lists are read separately, so an index may no longer fit the other one if the
        // configuration changed in between.
        if (device < all.size() && uint(all.at(device).transport) == info->transportType && all.at(device).serialNumber == serial)
            return device;
    }
    // Not 0, which is a valid device index.
    return -1;
}

// Serves both size queries. A null record is refused before the handle is looked at, and on
// failure the caller's record stays as it was.
int sizeValue(void *handle, CamSimMvsIntValue *value, bool width)
{
    if (!value)
        return int(CAMSIM_MVS_E_ARGUMENT);
    CamSimSize size;
    const CamSimResult r = engine()->size(sessionOf(handle), &size);
    if (r != CamSimResult::Ok)
        return code(r);
    std::memset(value, 0, sizeof *value);
    value->currentValue = uint(width ? size.width : size.height);
    value->maxValue = uint(width ? size.maxWidth : size.maxHeight);
    // Minimum and step are fixed at 1 for both dimensions; only the current value and the maximum
    // come from the device.
    value->minValue = 1;
    value->increment = 1;
    return CAMSIM_MVS_OK;
}

} // namespace

extern "C" {

int MV_CC_EnumDevices(unsigned int transportMask, CamSimMvsDeviceList *list)
{
    engine()->logCall(QStringLiteral("MV_CC_EnumDevices(%1)").arg(transportMask));
    if (!list)
        return int(CAMSIM_MVS_E_ARGUMENT);
    // The engine is asked before recordMutex is taken, so the lock is not held across its calls.
    const QList<CamSimDevice> all = engine()->devices();
    const QList<int> present = engine()->devicesOf(kSdk);
    QMutexLocker lock(&recordMutex);
    std::memset(list, 0, sizeof *list);
    // From here the former records are void; pointers from an earlier list now lead to whatever is
    // written below.
    recordCount = 0;
    for (int device : present) {
        // Further cameras are left out silently once both arrays are full.
        if (recordCount == CAMSIM_MVS_MAX_DEVICES)
            break;
        if (device >= all.size())
            continue; // the configuration changed between the two reads
        const CamSimDevice &d = all.at(device);
        const uint transport = uint(d.transport);
        // GigE and USB3 cameras answer their bit of the mask; a camera of
        // another transport is always listed, with both parts filled, so an
        // adapter that names it from either part shows.
        const bool known = transport == CAMSIM_MVS_GIGE || transport == CAMSIM_MVS_USB3;
        // A mask of 5 (1 + 4) admits both kinds, 4 skips GigE cameras, and 0 leaves only those of
        // other transports.
        if (known && !(transportMask & transport))
            continue;
        CamSimMvsDeviceInfo &record = records[recordCount];
        std::memset(&record, 0, sizeof record);
        record.transportType = transport;
        if (transport != CAMSIM_MVS_USB3)
            fillIdentity(record.gige, d);
        if (transport != CAMSIM_MVS_GIGE)
            fillIdentity(record.usb3, d);
        recordDevice[recordCount] = device;
        // The list receives the address of the shared record, which is what lets deviceOf
        // recognise it later.
        list->devices[recordCount] = &record;
        ++recordCount;
    }
    list->deviceCount = uint(recordCount);
    return CAMSIM_MVS_OK;
}

int MV_CC_CreateHandleWithoutLog(void **handle, const CamSimMvsDeviceInfo *device)
{
    // Without a place for the handle or a record to read there is nothing to name, so the log line
    // shows "-".
    if (!handle || !device) {
        engine()->logCall(QStringLiteral("MV_CC_CreateHandleWithoutLog(-)"));
        return int(CAMSIM_MVS_E_ARGUMENT);
    }
    *handle = nullptr;
    // The result is a device index, where 0 is valid, while a session of 0 means failure; hence
    // the two different tests.
    const int found = deviceOf(device);
    const int session = found < 0 ? 0 : engine()->createSession(found);
    *handle = reinterpret_cast<void *>(quintptr(session));
    // Logged after the work, unlike the other calls, because the line names the handle just
    // created. On failure the handle stays null and the log shows "-" with the serial number asked
    // for.
    engine()->logCall(QStringLiteral("MV_CC_CreateHandleWithoutLog(%1,%2)")
                          .arg(session ? handleText(*handle) : QStringLiteral("-"), serialOf(device)));
    return session ? CAMSIM_MVS_OK : int(CAMSIM_MVS_E_NO_DEVICE);
}

int MV_CC_DestroyHandle(void *handle)
{
    log("MV_CC_DestroyHandle", handle);
    return code(engine()->destroySession(sessionOf(handle)));
}

// The access mode and the key only reach the log; opening does not depend on them.
int MV_CC_OpenDevice(void *handle, unsigned int accessMode, unsigned short switchoverKey)
{
    log("MV_CC_OpenDevice", handle, QStringLiteral("%1,%2").arg(accessMode).arg(switchoverKey));
    return code(engine()->open(sessionOf(handle)));
}

int MV_CC_CloseDevice(void *handle)
{
    log("MV_CC_CloseDevice", handle);
    return code(engine()->close(sessionOf(handle)));
}

int MV_CC_StartGrabbing(void *handle)
{
    log("MV_CC_StartGrabbing", handle);
    return code(engine()->startStream(sessionOf(handle)));
}

int MV_CC_StopGrabbing(void *handle)
{
    log("MV_CC_StopGrabbing", handle);
    return code(engine()->stopStream(sessionOf(handle)));
}

int MV_CC_GetOneFrameTimeout(void *handle, unsigned char *buffer, unsigned int bufferSize,
                             CamSimMvsFrameInfo *frameInfo, unsigned int timeoutMs)
{
    log("MV_CC_GetOneFrameTimeout", handle, QStringLiteral("%1,%2").arg(bufferSize).arg(timeoutMs));
    // Tested before grabbing, so no frame is taken that could not be described to the caller.
    if (!frameInfo)
        return int(CAMSIM_MVS_E_ARGUMENT);
    CamSimFrame frame;
    quint32 failCode = 0;
    // The time-out is capped before the cast: 0xFFFFFFFF would otherwise turn into -1.
    const CamSimResult r = engine()->grab(sessionOf(handle), int(qMin(timeoutMs, uint(INT_MAX))), buffer,
                                          qint64(bufferSize), &frame, &failCode);
    // The frame record is written only on success. This is the one call that passes on a failure
    // code of the device.
    if (r != CamSimResult::Ok)
        return code(r, failCode);
    std::memset(frameInfo, 0, sizeof *frameInfo);
    frameInfo->width = uint(frame.width);
    frameInfo->height = uint(frame.height);
    frameInfo->frameNumber = uint(frame.number);
    // One byte per pixel, so 1280 x 960 gives 1,228,800.
    frameInfo->frameLength = uint(frame.width) * uint(frame.height);
    return CAMSIM_MVS_OK;
}

int MV_CC_SetExposureTime(void *handle, float microseconds)
{
    log("MV_CC_SetExposureTime", handle, floatText(microseconds));
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("ExposureTime"), double(microseconds)));
}

// Widened to 64 bits so that a huge width such as 3000000000 reaches the engine's check as a
// positive number.
int MV_CC_SetWidth(void *handle, unsigned int width)
{
    log("MV_CC_SetWidth", handle, QString::number(width));
    return code(engine()->setWidth(sessionOf(handle), qint64(width)));
}

int MV_CC_SetHeight(void *handle, unsigned int height)
{
    log("MV_CC_SetHeight", handle, QString::number(height));
    return code(engine()->setHeight(sessionOf(handle), qint64(height)));
}

int MV_CC_SetTriggerMode(void *handle, unsigned int mode)
{
    log("MV_CC_SetTriggerMode", handle, QString::number(mode));
    // The mode is 0 or 1. For another value the handle is judged by its form alone: null gives the
    // handle error, a plausible number the range error, without asking the engine.
    if (mode > 1)
        return sessionOf(handle) ? int(CAMSIM_MVS_E_RANGE) : int(CAMSIM_MVS_E_HANDLE);
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("TriggerMode"), mode));
}

int MV_CC_SetGrabStrategy(void *handle, int strategy)
{
    log("MV_CC_SetGrabStrategy", handle, QString::number(strategy));
    // Accepts 0 to 3 and settles the error for other values as MV_CC_SetTriggerMode does.
    if (strategy < 0 || strategy > 3)
        return sessionOf(handle) ? int(CAMSIM_MVS_E_RANGE) : int(CAMSIM_MVS_E_HANDLE);
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("GrabStrategy"), strategy));
}

// Shares sizeValue with MV_CC_GetHeight; the flag picks the width.
int MV_CC_GetWidth(void *handle, CamSimMvsIntValue *value)
{
    log("MV_CC_GetWidth", handle);
    return sizeValue(handle, value, true);
}

int MV_CC_GetHeight(void *handle, CamSimMvsIntValue *value)
{
    log("MV_CC_GetHeight", handle);
    return sizeValue(handle, value, false);
}

// No range check here: the engine judges the value, and code() turns its refusal into
// CAMSIM_MVS_E_RANGE.
int MV_CC_SetGain(void *handle, float gain)
{
    log("MV_CC_SetGain", handle, floatText(gain));
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("Gain"), double(gain)));
}

int MV_CC_SetGamma(void *handle, float gamma)
{
    log("MV_CC_SetGamma", handle, floatText(gamma));
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("Gamma"), double(gamma)));
}

// A double holds each 32-bit integer exactly, so the value reaches the engine unrounded.
int MV_CC_SetBrightness(void *handle, unsigned int brightness)
{
    log("MV_CC_SetBrightness", handle, QString::number(brightness));
    return code(engine()->setFeature(sessionOf(handle), QStringLiteral("Brightness"), double(brightness)));
}

} // extern "C"
