// The one log of the process. A record goes to up to three sinks, each with its own mask of levels:
// the Windows event log, a file and a callback.
//
// Any thread may log, at any time: before rk_log_init and after rk_log_free a call does nothing. Only
// those two must not run while other threads log. Logging never fails, never throws and leaves the
// thread's last error as it was.
#pragma once

#include <cstdint>

#include "libcommon/function_name.h"
#include "libcommon/rk_string.h"

inline constexpr int RK_OFF = 0;
inline constexpr int RK_ERROR = 1;
inline constexpr int RK_WARN = 2;
inline constexpr int RK_INFO = 4;
inline constexpr int RK_DEBUG = 8;
inline constexpr int RK_TRACE = 16;
inline constexpr int RK_VERBOSE = 64;  // Has no name in a record.
inline constexpr int RK_ALL = RK_ERROR | RK_WARN | RK_INFO | RK_DEBUG | RK_TRACE | RK_VERBOSE;

// Added to a sink's mask: the sink takes the records that are marked for encryption, and no others.
inline constexpr int RK_ENCRYPT = 32;

// The "encrypt" argument of rk_log.
inline constexpr uint8_t RK_PLAIN_RECORD = 0;
inline constexpr uint8_t RK_ENCRYPTED_RECORD = 1;

// Once in each source file that logs: the name that its records carry as "File".
#define RK_LOG_SOURCE(name) static constexpr char kLogSource[] = name

// RK_LOG(RK_WARN, "format", ...) supplies the source name, the function and the line.
// RK_LOG_OSERROR appends the system's text for the thread's last error.
#define RK_LOG(level, ...)                                  \
    do {                                                    \
        RK_DECLARE_FUNCTION_NAME(kLogFunction);             \
        RK_LOG_AS(kLogFunction.data(), level, __VA_ARGS__); \
    } while (false)
#define RK_LOG_OSERROR(level, ...)                                  \
    do {                                                            \
        RK_DECLARE_FUNCTION_NAME(kLogFunction);                     \
        RK_LOG_OSERROR_AS(kLogFunction.data(), level, __VA_ARGS__); \
    } while (false)

// For a helper that logs in the name of the operation that it serves.
#define RK_LOG_AS(function, level, ...) rk_log(level, RK_PLAIN_RECORD, kLogSource, function, __LINE__, __VA_ARGS__)
#define RK_LOG_OSERROR_AS(function, level, ...) rk_log_oserror(level, kLogSource, function, __LINE__, __VA_ARGS__)

// A call that no sink takes returns before it formats anything or waits for the mutex. A record is
// cut at 4095 characters.
void rk_log(int level, uint8_t encrypt, const char* file, const char* function, int line, const char* format, ...)
    RK_PRINTF(6, 7);
void rk_log_oserror(int level, const char* file, const char* function, int line, const char* format, ...)
    RK_PRINTF(5, 6);

// The record key, then the IV.
inline constexpr uint32_t RK_LOG_KEY_AND_IV_SIZE = 48;

// Receives the message alone, and only for records of the thread that set it. Records that it logs
// itself do not come back to it. It never runs while the log holds its mutex, so it may wait for other
// threads that log: a record that the log makes meanwhile (opening or rotating the file, encrypting a
// record) reaches it once the log has let go, in the order of the file and the event log: the warning of
// a failed rotation comes after the record whose writing set the rotation off.
using rk_log_callback = void (*)(int level, const char* text);

// What rk_log_init and rk_log_setup return, in place of RK_OK, when the log was already there.
inline constexpr int RK_LOG_EXISTED = 1;

// Starts with every sink off.
int rk_log_init();

// rk_log_init, then the setters; a null path or tag keeps the old one. A failure frees the log.
int rk_log_setup(int eventLevel, int fileLevel, int callbackLevel, const char* path, rk_log_callback callback,
                 const char* tag);

void rk_log_free();

// The setters fail while there is no log.
int rk_log_set_event_level(int level);
// Opens or closes the file. With RK_ENCRYPT it draws a new key, the one that all three sinks use.
int rk_log_set_file_level(int level);
int rk_log_set_callback_level(int level);
int rk_log_set_callback(rk_log_callback callback);
int rk_log_set_tag(const char* tag);  // Also the event log's source name.
int rk_log_set_path(const char* path);
int rk_log_set_max_size(uint32_t bytes);
int rk_log_set_backup_count(uint32_t count);
int rk_log_set_spare(uint32_t value);  // Stored for the caller; the log does not read it.
// Replaces a key that was drawn; it does not stand in for drawing one.
int rk_log_set_key(const uint8_t* keyAndIv);

// The next record for the file opens it again. A file that cannot be opened is reported to the event
// log, never to a caller.
int rk_log_close_file();

// While there is no log the numbers are 0 and the three copies fail.
int rk_log_get_event_level();
int rk_log_get_file_level();
int rk_log_get_callback_level();
rk_log_callback rk_log_get_callback();
int rk_log_get_tag(char* buffer, uint32_t size);
int rk_log_get_path(char* buffer, uint32_t size);
int rk_log_get_key(uint8_t* buffer, uint32_t size);  // At most RK_LOG_KEY_AND_IV_SIZE bytes.
int rk_log_get_max_size();
int rk_log_get_backup_count();
int rk_log_get_spare();

// "" for a level without a name, and for a mask other than RK_ALL.
const char* rk_log_level_name(int level);
// RK_OFF for an unknown name.
int rk_log_level_from_name(const char* name);
// One level with all the more severe ones. RK_OFF and RK_ALL stay; any other mask gives RK_OFF.
uint32_t rk_log_level_to_mask(uint32_t level);
int rk_log_is_single_level(uint32_t level);
