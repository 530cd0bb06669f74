// The log's state, for the log's own source files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "libcommon/rk_log.h"
#include "libcommon/scoped.h"

struct rk_code_handle;
struct rk_crypt_handle;

inline constexpr size_t kLogRecordSize = 4096;

// Room for the encrypted form of the longest record.
inline constexpr size_t kLogLineSize = 2 * kLogRecordSize;

struct LogSink {
    uint32_t mask = RK_OFF;
    bool encrypted = false;

    bool takes(int level, bool encrypt) const { return (mask & level) != 0 && encrypt == encrypted; }
};

// A record that the callback was owed while its thread held the mutex.
struct DeferredRecord {
    int level;
    std::string text;
};

struct rk_log_context {
    uint32_t holds = 0;  // How often the thread that holds the mutex has taken it.

    LogSink eventSink;

    LogSink fileSink;
    char path[RK_PATH_SIZE] = "";
    UniqueStream stream;
    bool opening = false;     // What is logged meanwhile must not open or rotate the file in its turn.
    bool keyLineDue = false;  // The open file has not been told the current key.
    uint32_t maxSize = 5000000;
    uint32_t backupCount = 5;
    uint32_t spare = 0;

    LogSink callbackSink;
    rk_log_callback callback = nullptr;
    uint32_t callbackThread = 0;
    uint32_t threadInCallback = 0;
    std::vector<DeferredRecord> deferred;  // Oldest first; handed over when the mutex is let go.

    char tag[kLogRecordSize] = "-=unknown=-";

    const char* publicKey = nullptr;
    uint8_t keyAndIv[RK_LOG_KEY_AND_IV_SIZE] = {};
    rk_crypt_handle* cipher = nullptr;
    rk_code_handle* coder = nullptr;
    bool keyReady = false;
};

// The only way to the context: holds the log's re-entrant mutex for its own lifetime.
// False while there is no log, or when the mutex could not be taken. The last one of a thread to let go
// of the mutex then hands the callback what it was owed meanwhile, on that thread and in order.
class LockedLog {
public:
    LockedLog();
    ~LockedLog();
    LockedLog(const LockedLog&) = delete;
    LockedLog& operator=(const LockedLog&) = delete;

    explicit operator bool() const { return m_context != nullptr; }
    rk_log_context* operator->() const { return m_context; }
    rk_log_context& operator*() const { return *m_context; }

    // Whether this thread held the mutex already.
    bool nested() const { return m_context->holds > 1; }

    // Lets go of the mutex before this object ends. When that was the thread's last hold, what the
    // callback was owed meanwhile is the caller's to hand over.
    std::vector<DeferredRecord> release();

private:
    rk_log_context* m_context = nullptr;
};

// Whether a sink that takes records of this kind has one of these levels in its mask. Takes no lock.
bool logWantsLevel(int level, bool encrypt);

// One entry in the Windows event log, whatever the sink's mask says.
void writeToEventLog(int level, const char* text);

// The callback never runs while the mutex is held: a callback that waits for another thread which logs
// would wait for ever. So a record made meanwhile, such as a note of librkcrypto while the key line is
// made, reaches it once the mutex is let go. Does nothing on other threads than the callback's.
void writeToCallback(int level, const char* text);

// rk_log_file.cpp. Each of these holds the mutex throughout, so that no thread meets a closed stream.

// One record as one line, whatever the sink's mask says. Opens and rotates the file as needed.
void writeToLogFile(int level, const char* text);
// One line into the file that is open, and nothing else.
int appendToLogFile(const char* text);
// Fails when the file is open already. One that has reached the maximum size is rotated first.
int open_logfile();
// Frees the name: path becomes path.1, path.1 becomes path.2, and so on up to the backup count.
int rotate_logfile(const char* path);

// rk_log_encrypt.cpp. These hold the mutex too: all threads share one cipher handle.

void initialize_key();
int free_key_handles();
// Tells the open file the key and IV, wrapped with the public key.
int logKeyInfo();
// The text itself for a plain record; else "^" and the base64 of its ciphertext, in output, or null.
const char* encrypt_record(uint8_t encrypt, const char* text, uint32_t length, char* output, uint32_t outputSize);
