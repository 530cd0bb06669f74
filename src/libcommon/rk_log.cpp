// The log's lifetime and settings. Records are built and delivered in rk_log_record.cpp.
#include "libcommon/rk_log.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "libcommon/loader_lock.h"
#include "libcommon/rk_log_context.h"
#include "libcommon/rk_mutex.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("rk_log");

namespace {

HANDLE g_mutex = nullptr;
rk_log_context* g_context = nullptr;

// The union of the masks of the plain sinks, and that of the encrypted ones. Written under the
// mutex and read without it, so that a record which no sink takes costs no wait.
std::atomic<uint32_t> g_wantedLevels[2]{RK_OFF, RK_OFF};

void noteWantedLevels(const rk_log_context* log) {
    uint32_t wanted[2] = {RK_OFF, RK_OFF};
    if (log != nullptr) {
        for (const LogSink* sink : {&log->eventSink, &log->fileSink, &log->callbackSink}) {
            wanted[sink->encrypted] |= sink->mask;
        }
    }
    g_wantedLevels[false] = wanted[false];
    g_wantedLevels[true] = wanted[true];
}

void releaseLog() {
    noteWantedLevels(nullptr);
    free_key_handles();
    delete std::exchange(g_context, nullptr);
    rk_mutex_destroy(&g_mutex);
}

// Nobody frees the log, but a host that unloads the DLL must get its handles back. It writes no
// record itself: the event log is no place to call from under the loader lock.
struct ReleaseOnUnload {
    ~ReleaseOnUnload() {
        if (!processIsExiting()) {
            releaseLog();
        }
    }
};
[[gnu::init_priority(kLogLifetime)]] const ReleaseOnUnload g_releaseOnUnload;

template <typename Change>
int changeLog(Change change) {
    const LockedLog log;
    if (!log) {
        return RK_FAILED;
    }
    change(*log);
    return RK_OK;
}

int setLevel(LogSink rk_log_context::*sink, int level) {
    return changeLog([&](rk_log_context& log) {
        log.*sink = {.mask = static_cast<uint32_t>(level & RK_ALL), .encrypted = (level & RK_ENCRYPT) != 0};
        noteWantedLevels(&log);
    });
}

int getLevel(LogSink rk_log_context::*sink) {
    const LockedLog log;
    if (!log) {
        return RK_OFF;
    }
    const LogSink& chosen = (*log).*sink;
    return static_cast<int>(chosen.mask) | (chosen.encrypted ? RK_ENCRYPT : 0);
}

int setNumber(uint32_t rk_log_context::*number, uint32_t value) {
    return changeLog([&](rk_log_context& log) { log.*number = value; });
}

int getNumber(uint32_t rk_log_context::*number) {
    if (g_context == nullptr) {
        return 0;
    }
    const LockedLog log;
    return log ? static_cast<int>((*log).*number) : RK_FAILED;
}

template <size_t Size>
int getText(char (rk_log_context::*text)[Size], char* buffer, uint32_t size) {
    const LockedLog log;
    if (!log || buffer == nullptr || size == 0) {
        return RK_FAILED;
    }
    rk_strlcpy(buffer, (*log).*text, size);
    return RK_OK;
}

}  // namespace

LockedLog::LockedLog() {
    if (g_context == nullptr) {
        return;
    }
    const DWORD taken = WaitForSingleObject(g_mutex, INFINITE);
    if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
        return;
    }
    m_context = g_context;
    // The thread that held the mutex ended with it: its count and what its callback was owed went with it.
    // Only the mutex can tell, since Windows gives a thread's id to a later thread.
    if (taken == WAIT_ABANDONED) {
        m_context->holds = 0;
        m_context->deferred.clear();
    }
    ++m_context->holds;
}

LockedLog::~LockedLog() {
    for (const DeferredRecord& record : release()) {
        writeToCallback(record.level, record.text.c_str());
    }
}

std::vector<DeferredRecord> LockedLog::release() {
    std::vector<DeferredRecord> owed;
    if (m_context != nullptr) {
        if (--m_context->holds == 0) {
            owed.swap(m_context->deferred);
        }
        m_context = nullptr;
        rk_mutex_unlock(&g_mutex);
    }
    return owed;
}

bool logWantsLevel(int level, bool encrypt) {
    return (g_wantedLevels[encrypt].load(std::memory_order_acquire) & level) != 0;
}

int rk_log_init() {
    if (rk_mutex_create(&g_mutex) != RK_OK) {
        return RK_FAILED;
    }
    if (g_context != nullptr) {
        return RK_LOG_EXISTED;
    }
    g_context = new (std::nothrow) rk_log_context;
    if (g_context == nullptr) {
        rk_log_free();
        return RK_FAILED;
    }
    g_context->publicKey = build_settings::kLogPublicKey;
    RK_LOG(RK_INFO, "Logging system startup");
    return RK_OK;
}

int rk_log_setup(int eventLevel, int fileLevel, int callbackLevel, const char* path, rk_log_callback callback,
                 const char* tag) {
    const int result = rk_log_init();
    const bool ready = result >= RK_OK && rk_log_set_event_level(eventLevel) == RK_OK &&
                       (tag == nullptr || rk_log_set_tag(tag) == RK_OK) && rk_log_set_file_level(fileLevel) == RK_OK &&
                       rk_log_set_callback_level(callbackLevel) == RK_OK &&
                       (path == nullptr || rk_log_set_path(path) == RK_OK) && rk_log_set_callback(callback) == RK_OK;
    if (!ready) {
        rk_log_free();
        return RK_FAILED;
    }
    return result;
}

void rk_log_free() {
    RK_LOG(RK_INFO, "Logging system shutdown");
    rk_log_close_file();
    if (free_key_handles() != RK_OK) {
        RK_LOG(RK_WARN, "Free handles failed");
    }
    releaseLog();
}

int rk_log_set_event_level(int level) {
    return setLevel(&rk_log_context::eventSink, level);
}

int rk_log_set_file_level(int level) {
    return changeLog([&](rk_log_context& log) {
        setLevel(&rk_log_context::fileSink, level);
        if (log.fileSink.encrypted) {
            initialize_key();
        }
        if (log.fileSink.mask == RK_OFF) {
            rk_log_close_file();
        } else {
            open_logfile();
        }
    });
}

int rk_log_set_callback_level(int level) {
    return setLevel(&rk_log_context::callbackSink, level);
}

int rk_log_set_callback(rk_log_callback callback) {
    return changeLog([&](rk_log_context& log) {
        log.callback = callback;
        log.callbackThread = callback != nullptr ? GetCurrentThreadId() : 0;
    });
}

int rk_log_set_tag(const char* tag) {
    if (tag == nullptr) {
        return RK_FAILED;
    }
    return changeLog([&](rk_log_context& log) { rk_strlcpy(log.tag, tag, sizeof log.tag); });
}

int rk_log_set_path(const char* path) {
    if (!rk_str_is_set(path)) {
        return RK_FAILED;
    }
    return changeLog([&](rk_log_context& log) {
        rk_strlcpy(log.path, path, sizeof log.path);
        rk_log_close_file();
        if (log.fileSink.mask != RK_OFF) {
            open_logfile();
        }
    });
}

int rk_log_set_max_size(uint32_t bytes) {
    return bytes != 0 ? setNumber(&rk_log_context::maxSize, bytes) : RK_FAILED;
}

int rk_log_set_backup_count(uint32_t count) {
    return count != 0 ? setNumber(&rk_log_context::backupCount, count) : RK_FAILED;
}

int rk_log_set_spare(uint32_t value) {
    return setNumber(&rk_log_context::spare, value);
}

int rk_log_set_key(const uint8_t* keyAndIv) {
    if (keyAndIv == nullptr) {
        return RK_FAILED;
    }
    return changeLog([&](rk_log_context& log) {
        std::memcpy(log.keyAndIv, keyAndIv, sizeof log.keyAndIv);
        log.keyLineDue = true;
    });
}

int rk_log_close_file() {
    return changeLog([](rk_log_context& log) { log.stream.reset(); });
}

int rk_log_get_event_level() {
    return getLevel(&rk_log_context::eventSink);
}

int rk_log_get_file_level() {
    return getLevel(&rk_log_context::fileSink);
}

int rk_log_get_callback_level() {
    return getLevel(&rk_log_context::callbackSink);
}

rk_log_callback rk_log_get_callback() {
    const LockedLog log;
    return log ? log->callback : nullptr;
}

int rk_log_get_tag(char* buffer, uint32_t size) {
    return getText(&rk_log_context::tag, buffer, size);
}

int rk_log_get_path(char* buffer, uint32_t size) {
    return getText(&rk_log_context::path, buffer, size);
}

int rk_log_get_key(uint8_t* buffer, uint32_t size) {
    const LockedLog log;
    if (!log || buffer == nullptr || size == 0 || size > sizeof log->keyAndIv) {
        return RK_FAILED;
    }
    std::memcpy(buffer, log->keyAndIv, size);
    return RK_OK;
}

int rk_log_get_max_size() {
    return getNumber(&rk_log_context::maxSize);
}

int rk_log_get_backup_count() {
    return getNumber(&rk_log_context::backupCount);
}

int rk_log_get_spare() {
    return getNumber(&rk_log_context::spare);
}
