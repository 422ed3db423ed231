#pragma once

/* The MVS camera layer of the camera stand-in (libcamsim_mvs.so): the entry
 * points the MVS camera adapter looks up by name, with C linkage, and the
 * records they exchange. The layout of the records is this layer's own.
 * Every call returns 0 on success or one of the CAMSIM_MVS_E_ codes; a
 * handle is an opaque pointer that is never dereferenced, so a stale or
 * foreign one is refused, never followed. */

#ifdef __cplusplus
extern "C" {
#endif

#define CAMSIM_MVS_OK 0
#define CAMSIM_MVS_E_HANDLE 0x80000001u    /* unknown or destroyed handle */
#define CAMSIM_MVS_E_ARGUMENT 0x80000002u  /* a null record or buffer */
#define CAMSIM_MVS_E_STATE 0x80000003u     /* not open, not grabbing, or already so */
#define CAMSIM_MVS_E_RANGE 0x80000004u     /* a value outside what the device takes */
#define CAMSIM_MVS_E_BUSY 0x80000005u      /* the device is open through another handle */
#define CAMSIM_MVS_E_LOST 0x80000006u      /* the device is no longer reachable */
#define CAMSIM_MVS_E_NO_FRAME 0x80000007u  /* no frame within the time-out */
#define CAMSIM_MVS_E_BUFFER 0x80000008u    /* the buffer is smaller than the frame */
#define CAMSIM_MVS_E_NO_DEVICE 0x80000009u /* the record names no device of this layer */

/* Transport layers, also the bits of the enumeration mask. */
#define CAMSIM_MVS_GIGE 1u
#define CAMSIM_MVS_USB3 4u

#define CAMSIM_MVS_MAX_DEVICES 256
#define CAMSIM_MVS_TEXT 64

/* Identity of a camera on one transport; texts are NUL-terminated when they
 * are shorter than the field, else they fill it. */
typedef struct CamSimMvsIdentity
{
    char modelName[CAMSIM_MVS_TEXT];
    char userDefinedName[CAMSIM_MVS_TEXT];
    char serialNumber[CAMSIM_MVS_TEXT];
    unsigned int reserved[8];
} CamSimMvsIdentity;

typedef struct CamSimMvsDeviceInfo
{
    unsigned int transportType; /* CAMSIM_MVS_GIGE, CAMSIM_MVS_USB3 or another value */
    unsigned int reserved[4];
    CamSimMvsIdentity gige;     /* filled for GigE devices */
    CamSimMvsIdentity usb3;     /* filled for USB3 devices */
} CamSimMvsDeviceInfo;

/* Filled by MV_CC_EnumDevices; the records stay valid until the next
 * enumeration. */
typedef struct CamSimMvsDeviceList
{
    unsigned int deviceCount;
    CamSimMvsDeviceInfo *devices[CAMSIM_MVS_MAX_DEVICES];
} CamSimMvsDeviceList;

typedef struct CamSimMvsFrameInfo
{
    unsigned int width;
    unsigned int height;
    unsigned int frameNumber;
    unsigned int frameLength; /* bytes written: width x height, 8-bit grey */
    unsigned int reserved[8];
} CamSimMvsFrameInfo;

typedef struct CamSimMvsIntValue
{
    unsigned int currentValue;
    unsigned int maxValue;
    unsigned int minValue;
    unsigned int increment;
    unsigned int reserved[4];
} CamSimMvsIntValue;

int MV_CC_EnumDevices(unsigned int transportMask, CamSimMvsDeviceList *list);
int MV_CC_CreateHandleWithoutLog(void **handle, const CamSimMvsDeviceInfo *device);
int MV_CC_DestroyHandle(void *handle);
int MV_CC_OpenDevice(void *handle, unsigned int accessMode, unsigned short switchoverKey);
int MV_CC_CloseDevice(void *handle);
int MV_CC_StartGrabbing(void *handle);
int MV_CC_StopGrabbing(void *handle);
/* Waits up to timeoutMs for the device's next frame and writes it, 8-bit
 * grey with rows packed, when it fits into bufferSize bytes. */
int MV_CC_GetOneFrameTimeout(void *handle, unsigned char *buffer, unsigned int bufferSize,
                             CamSimMvsFrameInfo *frameInfo, unsigned int timeoutMs);
int MV_CC_SetExposureTime(void *handle, float microseconds);
int MV_CC_SetWidth(void *handle, unsigned int width);
int MV_CC_SetHeight(void *handle, unsigned int height);
int MV_CC_SetTriggerMode(void *handle, unsigned int mode);
int MV_CC_SetGrabStrategy(void *handle, int strategy);
int MV_CC_GetWidth(void *handle, CamSimMvsIntValue *value);
int MV_CC_GetHeight(void *handle, CamSimMvsIntValue *value);
int MV_CC_SetGain(void *handle, float gain);
int MV_CC_SetGamma(void *handle, float gamma);
int MV_CC_SetBrightness(void *handle, unsigned int brightness);

#ifdef __cplusplus
}
#endif
