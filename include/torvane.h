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

/* Opens an adapter. "SEARCH" (exactly, case-sensitive) or "" keeps an adapter already open,
 * else opens the first registered adapter whose driver answers the library's check request.
 * Any other text names an adapter: when it is the one open it is kept; otherwise the open one
 * is closed and the named one opened without a check (it switches), so that after a failure
 * none is open. Returns MIVO_OK when an adapter is open afterwards, else MIVO_ERR_NO_ADAPTER.
 * A null name returns MIVO_ERR_NO_ADAPTER.
 * Routed to a remote console, the name goes to the console, whose library opens it the same
 * way, except that a search there always runs the check (MIVO_OK when its adapter answers it);
 * the console's adapter is shared by all its clients, so a switch there holds for them all. A name
 * of more than 255 bytes or with control characters returns MIVO_ERR_NO_ADAPTER there, as does any
 * name but a search with a console that predates names. */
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
 * read fails (with MIVO_ERR_NO_ADAPTER, once per failing poll); null empties the slot. Return
 * MIVO_OK. */
MIVO_API int mivo_register_notify_connect_cb(mivo_connect_cb callback);
MIVO_API int mivo_register_notify_disconnect_cb(mivo_disconnect_cb callback);

/* ---- Modem debug operations ----
 * Each builds one zeroed OidRequest with its operation code and sends it through
 * mivo_exec_oid. They return MIVO_OK when the exchange succeeded and MIVO_ERR_EXCHANGE when it
 * failed (no adapter answered, or the driver refused); the driver's status field is not
 * examined. A length above its area, or a null pointer where bytes or a result must go, is
 * refused with MIVO_ERR_EXCHANGE before anything is sent. */
#define MIVO_MODEM_EEPROM_AREA 10240 /* most bytes one EEPROM read or write carries */
#define MIVO_MODEM_MESSAGE_AREA 512  /* most bytes one modem message carries */

/* Read the register at `address` of register space 7 or 9 into *value. After a failed
 * exchange *value is 0. */
MIVO_API int mivo_modem_peek7(uint32_t address, uint32_t* value);
MIVO_API int mivo_modem_peek9(uint32_t address, uint32_t* value);
/* Write `value` to the register at `address` of register space 7 or 9. */
MIVO_API int mivo_modem_poke7(uint32_t address, uint32_t value);
MIVO_API int mivo_modem_poke9(uint32_t address, uint32_t value);
/* Read `length` EEPROM bytes from `offset` into `destination`; after a failed exchange the
 * `length` bytes written there are 0. */
MIVO_API int mivo_modem_read_eeprom(void* destination, uint32_t offset, uint32_t length);
/* Write `length` bytes from `source` to the EEPROM at `offset`. */
MIVO_API int mivo_modem_write_eeprom(const void* source, uint32_t offset, uint32_t length);
/* Pass `length` bytes from `source` to the modem as a free-form message. */
MIVO_API int mivo_modem_misc_msg(const void* source, uint32_t length);

/* ---- Firmware trace ----
 * A timer on the thread that starts the trace polls the adapter's trace channel; that thread
 * must pump its messages (the platform layer's pumpMessages) for the polls to run. Callbacks
 * run on that thread with the library lock held, so they may call the library's exports.
 * Every trace export returns MIVO_OK. */
#define MIVO_TRACE_BUFFER_SIZE 128000 /* bytes the caller buffer of mivo_trace_start holds */

/* An automation string: NUL-terminated UTF-16, its length in bytes stored as a uint32_t just
 * before the first character. Valid only during the callback that receives it. */
typedef const uint16_t* mivo_bstr;

/* Each firmware message: its module tag, parameter count (0 to 2), id and parameters (0 when
 * absent). */
typedef void (*mivo_firmware_debug_cb)(uint8_t type, uint8_t numberOfParameters, uint16_t id,
                                       uint32_t parameter1, uint32_t parameter2);
/* Each firmware message as text, after the firmware callback:
 * "[module] message - (parameter1)(0parameter2)". */
typedef void (*mivo_firmware_str_debug_cb)(mivo_bstr text);
/* Each modem frame end: the frame id (the end marker's low 16 bits) and the number of frame
 * bytes now at the start of the caller buffer. */
typedef void (*mivo_modem_frame_cb)(uint32_t frameId, uint32_t byteCount);

/* Starts polling every periodMs milliseconds (at least 10) on the calling thread; modem frames
 * are written to callerBuffer, which must hold MIVO_TRACE_BUFFER_SIZE bytes and stay valid
 * while the trace runs (null: frames are counted but not written). Starting again replaces the
 * running trace's timer and buffer. Bytes left from an earlier run are parsed first. */
MIVO_API int mivo_trace_start(void* callerBuffer, uint32_t periodMs);
/* Stops the polls; buffers, callbacks and the link state are kept for a later start. */
MIVO_API int mivo_trace_stop(void);
/* Replaces the firmware message table by the one in the INI file at path; a name without a
 * folder is looked up in the Windows directory ($TARVELO_WINDIR, else the installed
 * share/tarvelo). A missing file or a null path empties the table. */
MIVO_API int mivo_trace_set_fw_string_resource_table(const char* path);
/* Store a trace callback; null unregisters it. */
MIVO_API int mivo_trace_register_firmware_debug_cb(mivo_firmware_debug_cb callback);
MIVO_API int mivo_trace_register_firmware_str_debug_cb(mivo_firmware_str_debug_cb callback);
MIVO_API int mivo_trace_register_modem_1_cb(mivo_modem_frame_cb callback);
MIVO_API int mivo_trace_register_modem_2_cb(mivo_modem_frame_cb callback);

/* ---- Remote console ---- */
/* 1 when this library carries mivo_connect, mivo_disconnect and mivo_exec_oid to a remote debug
 * console (a RemoteConsole element in the Halvox.xml of the working directory at load), else 0.
 * A console program checks it so that it never forwards requests to a console, itself included. */
MIVO_API int mivo_remote_console_active(void);

#ifdef __cplusplus
}
#endif

#endif
