/* The driver-link library: every exchange with the wireless adapter's driver goes through
 * these exports. Every export is serialised by one lock shared by all processes of the user
 * (recursive for the calling thread), returns an integer result code and never raises. */
#ifndef TORVANE_H
#define TORVANE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MIVO_API __attribute__((visibility("default")))

/* Result codes. */
#define MIVO_OK 0              /* success */
#define MIVO_ERR_EXCHANGE 21   /* the exchange with the driver failed */
#define MIVO_ERR_NO_ADAPTER 50 /* no adapter could be opened; also the disconnect argument */

#define MIVO_OID_REQUEST_SIZE 15376
#define MIVO_OID_DATA_SIZE 15368
#define MIVO_STATUS_ACCEPTED 2u /* status the driver writes when it carried the operation out */

/* One driver request and, after the exchange, the driver's reply; little-endian. */
typedef struct OidRequest {
    uint32_t code;   /* operation code the driver acts on */
    uint32_t status; /* written by the driver; MIVO_STATUS_ACCEPTED when carried out */
    uint8_t data[MIVO_OID_DATA_SIZE];
} OidRequest;

typedef void (*mivo_connect_cb)(void);
typedef void (*mivo_disconnect_cb)(uint32_t reason);

/* Opens an adapter. "SEARCH" (exactly, case-sensitive) or "" opens the first registered
 * adapter whose driver answers the library's check request; any other text opens the adapter
 * of that name without a check. An adapter already open is kept. Returns MIVO_OK when an
 * adapter is open afterwards, else MIVO_ERR_NO_ADAPTER. A null name returns
 * MIVO_ERR_NO_ADAPTER. */
MIVO_API int mivo_connect(const char* name);

/* Closes the adapter link, open or not. Returns MIVO_OK. */
MIVO_API int mivo_disconnect(void);

/* Sends the record to the driver (searching for an adapter first when none is open) and, on
 * success, overwrites all of it with the driver's reply and returns MIVO_OK. On failure returns
 * MIVO_ERR_EXCHANGE, leaves the record unchanged and closes the link so that the next request
 * searches again. A null request returns MIVO_ERR_EXCHANGE. */
MIVO_API int mivo_exec_oid(OidRequest* request);

/* The name of registered adapter number `index` (from 0, in registry order), in the form
 * mivo_connect accepts, or null at and past the number of adapters. The text stays valid until
 * the next call. */
MIVO_API const char* mivo_get_connection(uint32_t index);

/* Store the notification called by the trace poll after its own reconnect, or when its trace
 * read fails (with MIVO_ERR_NO_ADAPTER); null empties the slot. Return MIVO_OK. */
MIVO_API int mivo_register_notify_connect_cb(mivo_connect_cb callback);
MIVO_API int mivo_register_notify_disconnect_cb(mivo_disconnect_cb callback);

#ifdef __cplusplus
}
#endif

#endif
