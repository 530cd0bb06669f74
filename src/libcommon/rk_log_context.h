// The log's state, for the log's own source files.
#pragma once

#include <cstdint>

#include "libcommon/rk_log.h"

inline constexpr size_t kLogRecordSize = 4096;

struct LogSink {
    uint32_t mask = RK_OFF;
    bool encrypted = false;

    bool takes(int level, bool encrypt) const { return (mask & level) != 0 && encrypt == encrypted; }
};

struct rk_log_context {
    LogSink eventSink;

    LogSink fileSink;
    char path[RK_PATH_SIZE] = "";
    uint32_t maxSize = 5000000;
    uint32_t backupCount = 5;
    uint32_t spare = 0;

    LogSink callbackSink;
    rk_log_callback callback = nullptr;
    uint32_t callbackThread = 0;
    uint32_t threadInCallback = 0;

    char tag[kLogRecordSize] = "-=unknown=-";
};

// The only way to the context: holds the log's re-entrant mutex for its own lifetime.
// False while there is no log, or when the mutex could not be taken.
class LockedLog {
public:
    LockedLog();
    ~LockedLog();
    LockedLog(const LockedLog&) = delete;
    LockedLog& operator=(const LockedLog&) = delete;

    explicit operator bool() const { return m_context != nullptr; }
    rk_log_context* operator->() const { return m_context; }
    rk_log_context& operator*() const { return *m_context; }

private:
    rk_log_context* m_context = nullptr;
};

// Whether any sink's mask holds one of these levels. Takes no lock.
bool logWantsLevel(int level);

// One entry in the Windows event log, whatever the sink's mask says.
void writeToEventLog(int level, const char* text);
