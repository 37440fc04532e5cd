/* The request interface of the UBMass98 mass-storage driver, as a disk port
 * component sees it. The driver module's export name is VaronUB98: a port
 * component links against libVaronUB98.so (the SONAME of libUBMass98.so)
 * and calls these functions directly; no request packets pass between them.
 *
 * All records are packed and little-endian. Pointers take the platform's
 * width, so the offsets below hold for 64-bit builds; a 32-bit build lays the
 * same fields out with 4-byte pointers. */
#ifndef UBMASS98_VARON_UB_H
#define UBMASS98_VARON_UB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VARONUB_MODULE_NAME "VaronUB98"

/* Request flags. */
#define VARONUB_FLAG_DATA_IN 0x1u  /* data moves from the device to the host */
#define VARONUB_FLAG_DATA_OUT 0x2u /* data moves from the host to the device */
#define VARONUB_FLAG_SCATTER 0x4u  /* `data` points at a scatter list */

/* Request statuses. */
#define VARONUB_STATUS_SUCCESS 0u     /* completed, the device reported success */
#define VARONUB_STATUS_FAILED 2u      /* transport error, time-out, or the command failed */
#define VARONUB_STATUS_NOT_STARTED 3u /* refused before anything was sent */
#define VARONUB_STATUS_DEVICE_BUSY 0x80000011u /* another sequence owns the device */

/* Device information types. */
#define VARONUB_INFO_IDENTIFIERS 0u  /* vendor then product identifier, 16 bits each */
#define VARONUB_INFO_DEVICE_BLOCK 1u /* the 31-byte device information block */
#define VARONUB_INFO_INTERFACE 2u    /* payload byte 0 enables (non-zero) device interface 2 */

#pragma pack(push, 1)

typedef struct VaronUbRequest {
    void* device;                 /* the function device, from VaronUniblok_GetNextPDO's cursor */
    uint8_t portOwn[4];           /* the port component's own; never read by the driver */
    const uint8_t* commandBlock;  /* SCSI command block bytes */
    uint8_t commandLength;        /* at most 16 */
    void* data;                   /* data buffer, or the scatter list with VARONUB_FLAG_SCATTER */
    uint32_t dataLength;          /* total bytes of the data stage */
    uint32_t unitSize;            /* bytes per counted unit of a scatter element */
    uint32_t flags;               /* VARONUB_FLAG_* */
    uint32_t status;              /* written by the driver before the handler is called */
} VaronUbRequest;

/* One piece of a scattered data stage: `count` units (Bulk-Only and UFI:
 * of the request's unit size; vendor flash: 512-byte sectors). */
typedef struct VaronUbScatterElement {
    uint32_t count;
    void* buffer;
} VaronUbScatterElement;

/* The device information record: a header followed by `capacity` payload bytes. */
typedef struct VaronUbDeviceInfo {
    uint16_t capacity;
    uint32_t type;
    /* payload follows */
} VaronUbDeviceInfo;

#pragma pack(pop)

static inline uint8_t* VaronUbInfoPayload(VaronUbDeviceInfo* record) {
    return (uint8_t*)record + sizeof(VaronUbDeviceInfo);
}

typedef void (*VaronUbCompletionHandler)(VaronUbRequest* request);

/* Walks the driver's function devices. `cursor` holds null to start; each
 * call leaves it on the next function device and returns the USB physical
 * device under it; at the end it holds null and the result is null. */
void* VaronUniblok_GetNextPDO(void** cursor);

/* Stores the handler that every later request on `device` completes to. */
void VaronUB_RegisterCompletionHandler(void* device, VaronUbCompletionHandler handler);

/* Fills or acts on `record` by its type; 1 on success, 0 otherwise. */
uint32_t VaronUB_GetDeviceInfo(void* device, VaronUbDeviceInfo* record);

/* Starts one command. The outcome arrives through the handler, exactly once
 * per call that names a started function device; the result carries nothing. */
int32_t VaronUB_StartRequest(VaronUbRequest* request);

#ifdef __cplusplus
}
#endif

#endif /* UBMASS98_VARON_UB_H */
