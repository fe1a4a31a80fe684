/* The NDIS protocol-driver access library: adapter registry walk, open and close by device
 * name, and NDIS requests. Each adapter is a driver process reached over the adapter wire
 * protocol (docs/adapter-wire-protocol.md). */
#ifndef W32N50_H
#define W32N50_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define W32N_API __attribute__((visibility("default")))

#define W32N_FIELD_LENGTH 260

typedef void* W32N_HANDLE;
#define W32N_INVALID_HANDLE ((W32N_HANDLE)(intptr_t)-1)

/* One adapter registry record: three NUL-terminated fields of 260 bytes (780 bytes). */
typedef struct W32N_ADAPTER_REGISTRY_INFO {
    char field1[W32N_FIELD_LENGTH];
    char field2[W32N_FIELD_LENGTH];
    char adapterName[W32N_FIELD_LENGTH];
} W32N_ADAPTER_REGISTRY_INFO;

#define W32N_REQUEST_QUERY_INFORMATION 0u
#define W32N_REQUEST_SET_INFORMATION 1u

typedef struct W32N_NDIS_REQUEST {
    uint32_t requestType;
    uint32_t oid;
    void* buffer;
    uint32_t bufferLength;
    uint32_t bytesWritten;
    uint32_t bytesNeeded;
} W32N_NDIS_REQUEST;

/* Completion record of a request; requests always complete before the call returns here, so
 * only its event field is carried along. */
typedef struct W32N_OVERLAPPED {
    uintptr_t internal;
    uintptr_t internalHigh;
    uint32_t offset;
    uint32_t offsetHigh;
    void* event;
} W32N_OVERLAPPED;

/* Always 0: adapters take names with the "\Device\" prefix. */
W32N_API int W32N_IsWindows95(void);

/* 0 when the record was filled with the first adapter (by name in byte order), non-zero when
 * there is none. */
W32N_API uint32_t W32N_GetFirstAdapterRegistryInfo(W32N_ADAPTER_REGISTRY_INFO* info);

/* 0 when the record was filled with the adapter that follows the one it holds, non-zero at
 * the end. */
W32N_API uint32_t W32N_GetNextAdapterRegistryInfo(W32N_ADAPTER_REGISTRY_INFO* info);

/* Connects to the adapter "\Device\NAME"; W32N_INVALID_HANDLE on failure. */
W32N_API W32N_HANDLE W32N_OpenAdapterA(const char* deviceName);

/* Closes a handle from W32N_OpenAdapterA; any other value is ignored. */
W32N_API void W32N_CloseAdapter(W32N_HANDLE handle);

/* Carries one request to the adapter and waits for the reply (at most $W32N50_TIMEOUT_MS,
 * default 5000 ms). 0 when the driver completed it with success: the reply's bytes then
 * overwrite the start of the buffer and request->bytesWritten says how many. Non-zero on any
 * failure, the buffer untouched. */
W32N_API uint32_t W32N_MakeNdisRequest(W32N_HANDLE handle, W32N_NDIS_REQUEST* request,
                                       W32N_OVERLAPPED* overlapped, int wait);

#ifdef __cplusplus
}
#endif

#endif
