// Building a record and handing it to the sinks. A plain record takes no memory from the heap, so
// that running out of it can be logged too; only one that must wait for the callback is copied.
#include <algorithm>
#include <iterator>
#include <new>
#include <string_view>
#include <vector>

#include "libcommon/rk_log.h"
#include "libcommon/rk_log_context.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_thread.h"
#include "libcommon/rk_time.h"
#include "libcommon/scoped.h"

namespace {

constexpr WORD kEventCategory = 1;
constexpr DWORD kEventId = 0x40000103;

struct Origin {
    const char* file;
    const char* function;
    int line;
};

// "[time][tag]", the header, the message. The views are terminated; that of a record which was cut
// counts the terminator, as readers of encrypted logs expect.
class Record {
public:
    Record(int level, const Origin& origin, const char* format, va_list arguments) {
        char time[sizeof "Fri Dec 18 21:30:55.123 2026"] = "";
        rk_format_log_time(rk_time_now_ms(), time, sizeof time, nullptr);
        if (const LockedLog log; log) {
            append("[%s][%s]", time, log->tag);
        }
        m_header = m_length;
        append("Function: %s\nThread Id: 0x%X\nFile: %s\nLine: %d\nLevel: %s\n\n", origin.function,
               static_cast<unsigned>(GetCurrentThreadId()), origin.file, origin.line, rk_log_level_name(level));
        m_message = m_length;
        appendList(format, arguments);
    }

    void putOnOneLine() {
        std::replace(m_text + m_header, m_text + m_length, '\n', ' ');
        if (m_message < kLogRecordSize) {
            m_text[m_message - 1] = ':';
        }
    }

    std::string_view whole() const { return from(0); }
    std::string_view headerAndMessage() const { return from(m_header); }
    std::string_view message() const { return from(m_message); }

private:
    void append(const char* format, ...) RK_PRINTF(2, 3) {
        va_list arguments;
        va_start(arguments, format);
        appendList(format, arguments);
        va_end(arguments);
    }

    void appendList(const char* format, va_list arguments) {
        m_length += rk_vsnprintf(m_text + m_length, kLogRecordSize - m_length, format, arguments);
    }

    std::string_view from(size_t offset) const {
        return {m_text + std::min(offset, kLogRecordSize - 1), m_text + m_length};
    }

    char m_text[kLogRecordSize] = {};
    size_t m_length = 0;
    size_t m_header = 0;
    size_t m_message = 0;
};

struct Takers {
    bool eventLog = false;
    bool file = false;
    bool callback = false;
};

Takers findTakers(int level, bool encrypt) {
    const LockedLog log;
    if (!log) {
        return {};
    }
    return {.eventLog = log->eventSink.takes(level, encrypt),
            .file = log->fileSink.takes(level, encrypt),
            .callback = log->callbackSink.takes(level, encrypt)};
}

// Kept for the callback until this thread lets go of the mutex. Lost only when memory runs out.
void defer(rk_log_context& log, int level, const char* text) {
    try {
        log.deferred.push_back({level, text});
    } catch (const std::bad_alloc&) {
    }
}

// The callback, when this thread may call it now. The caller then owes a leaveCallback.
rk_log_callback enterCallback(int level, const char* text) {
    const LockedLog log;
    if (!log || rk_thread_is_current(log->callbackThread) != RK_YES ||
        rk_thread_is_current(log->threadInCallback) == RK_YES) {
        return nullptr;
    }
    if (log.nested()) {
        defer(*log, level, text);
        return nullptr;
    }
    log->threadInCallback = log->callbackThread;
    return log->callback;
}

void leaveCallback() {
    const LockedLog log;
    if (log && rk_thread_is_current(log->threadInCallback) == RK_YES) {
        log->threadInCallback = 0;
    }
}

void deliver(void (*write)(int level, const char* text), int level, bool encrypt, std::string_view text) {
    char buffer[kLogLineSize];
    if (const char* line = encrypt_record(encrypt, text.data(), text.size(), buffer, sizeof buffer)) {
        write(level, line);
    }
}

// Under one hold of the mutex: neither the file's mode nor the key may change between the steps. Returns
// what the callback was owed meanwhile, such as the warning of a failed rotation, so that it can follow
// the record there as it does in the file.
std::vector<DeferredRecord> deliverToFile(int level, bool encrypt, std::string_view text) {
    LockedLog log;
    if (log && log->fileSink.takes(level, encrypt)) {
        deliver(writeToLogFile, level, encrypt, text);
    }
    return log.release();
}

void logRecord(int level, bool encrypt, const Origin& origin, const char* format, va_list arguments) {
    const Takers takers = findTakers(level, encrypt);
    if (!takers.eventLog && !takers.file && !takers.callback) {
        return;
    }
    Record record{level, origin, format, arguments};
    if (takers.eventLog) {
        deliver(writeToEventLog, level, encrypt, record.headerAndMessage());
    }
    record.putOnOneLine();
    std::vector<DeferredRecord> madeByTheFile;
    if (takers.file) {
        madeByTheFile = deliverToFile(level, encrypt, record.whole());
    }
    if (takers.callback) {
        deliver(writeToCallback, level, encrypt, record.message());
    }
    for (const DeferredRecord& later : madeByTheFile) {
        writeToCallback(later.level, later.text.c_str());
    }
}

WORD eventTypeFor(int level) {
    switch (level) {
    case RK_ERROR:
        return EVENTLOG_ERROR_TYPE;
    case RK_WARN:
        return EVENTLOG_WARNING_TYPE;
    default:
        return EVENTLOG_INFORMATION_TYPE;
    }
}

}  // namespace

void writeToCallback(int level, const char* text) {
    if (const rk_log_callback callback = enterCallback(level, text)) {
        const ScopeExit leave{leaveCallback};
        callback(level, text);
    }
}

void writeToEventLog(int level, const char* text) {
    wchar_t wide[kLogLineSize] = L"";
    if (const LockedLog log; log) {
        rk_mbs_to_wcs(wide, log->tag, std::size(wide));
    }
    const UniqueResource<HANDLE, DeregisterEventSource> source{RegisterEventSourceW(nullptr, wide)};
    if (source) {
        const wchar_t* string = rk_mbs_to_wcs(wide, text, std::size(wide));
        ReportEventW(source.get(), eventTypeFor(level), kEventCategory, kEventId, nullptr, 1, 0, &string, nullptr);
    }
}

void rk_log(int level, uint8_t encrypt, const char* file, const char* function, int line, const char* format, ...) {
    const bool encrypted = encrypt != RK_PLAIN_RECORD && !rk_path_app_is_pellwick();
    if (!logWantsLevel(level, encrypted) || file == nullptr || function == nullptr || format == nullptr) {
        return;
    }
    const LastErrorKeeper keeper;
    va_list arguments;
    va_start(arguments, format);
    logRecord(level, encrypted, {file, function, line}, format, arguments);
    va_end(arguments);
}

void rk_log_oserror(int level, const char* file, const char* function, int line, const char* format, ...) {
    if (!logWantsLevel(level, false) || file == nullptr || function == nullptr || format == nullptr) {
        return;
    }
    const LastErrorKeeper keeper;
    char reason[kLogRecordSize];
    rk_last_strerror(reason, sizeof reason);
    if (!rk_str_is_set(reason)) {
        rk_snprintf(reason, sizeof reason, "OS returns error code %d", static_cast<int>(keeper.error()));
    }

    char text[kLogRecordSize] = {};
    va_list arguments;
    va_start(arguments, format);
    rk_vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    rk_strlcat(text, ": ", sizeof text);
    rk_strlcat(text, reason, sizeof text);
    rk_log(level, RK_PLAIN_RECORD, file, function, line, "%s", text);
}
