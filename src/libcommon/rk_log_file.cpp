// The log's file: opening it, writing lines and rotating it.
#include <cstdio>

#include "libcommon/rk_file.h"
#include "libcommon/rk_log_context.h"
#include "libcommon/rk_status.h"

RK_LOG_SOURCE("rk_log");

namespace {

// Text mode gives the CR LF. "N" keeps the handle from child processes, which would block the rotation.
constexpr char kAppendMode[] = "aN";

// The log file for number 0, else one of its copies.
struct CopyName {
    CopyName(const char* path, int number) {
        if (number == 0) {
            rk_strlcpy(text, path, sizeof text);
        } else {
            rk_snprintf(text, sizeof text, "%s.%d", path, number);
        }
    }

    char text[RK_PATH_SIZE + sizeof ".2147483647"];
};

// Straight to the event log: it may be switched off, but there is no other place left to say this.
void reportOpenFailure(const char* path) {
    const DWORD error = GetLastError();
    char reason[kLogRecordSize];
    if (!systemErrorText(error, reason, sizeof reason)) {
        rk_snprintf(reason, sizeof reason, "errorCode:%lu", error);
    }
    char text[kLogRecordSize];
    rk_snprintf(text, sizeof text,
                "Function: %s\nThread Id: 0x%X\nFile: %s\nLine: %d\nLevel: %s\n"
                "Fail to open log file: (%s)\nOSErrorStr(%s)\n\n",
                "open_logfile", static_cast<unsigned>(GetCurrentThreadId()), __FILE__, __LINE__,
                rk_log_level_name(RK_ERROR), path, reason);
    writeToEventLog(RK_ERROR, text);
}

}  // namespace

void writeToLogFile(int, const char* text) {
    const LockedLog log;
    if (!log || text == nullptr || (!log->stream && open_logfile() != RK_OK)) {
        return;
    }
    // A record below no line that tells its key could never be read.
    if (log->fileSink.encrypted && log->keyLineDue && logKeyInfo() != RK_OK) {
        return;
    }
    if (appendToLogFile(text) == RK_OK && !log->opening && _ftelli64(log->stream.get()) >= log->maxSize) {
        rk_log_close_file();
        open_logfile();
    }
}

int appendToLogFile(const char* text) {
    const LockedLog log;
    FILE* const stream = log ? log->stream.get() : nullptr;
    return rk_status(stream != nullptr && fputs(text, stream) != EOF && fputc('\n', stream) != EOF &&
                     fflush(stream) == 0);
}

int open_logfile() {
    const LockedLog log;
    if (!log || log->stream || log->opening || !rk_str_is_set(log->path)) {
        return RK_FAILED;
    }
    log->opening = true;
    const ScopeExit done{[&] { log->opening = false; }};

    const char* const path = log->path;
    const bool rotationFailed =
        rk_file_exists(path) == RK_YES && rk_file_get_size(path) >= log->maxSize && rotate_logfile(path) != RK_OK;
    log->stream.reset(fopen(path, kAppendMode));
    if (!log->stream) {
        reportOpenFailure(path);
        return RK_FAILED;
    }
    log->keyLineDue = true;
    if (log->fileSink.encrypted && logKeyInfo() != RK_OK) {
        RK_LOG(RK_ERROR, "Failed to log key info");
        return RK_FAILED;
    }
    if (rotationFailed) {
        RK_LOG(RK_WARN, "Log Rotating failed, keep using the original file %s.", path);
    }
    return RK_OK;
}

int rotate_logfile(const char* path) {
    const LockedLog log;
    if (!log || !rk_str_is_set(path)) {
        return RK_FAILED;
    }
    const int oldest = static_cast<int>(log->backupCount);

    // Only the copies below the first free number move. A rotation that fails is tried again with every
    // record, and would otherwise push one more copy off the end each time.
    int vacant = 0;
    while (vacant < oldest && rk_file_exists(CopyName{path, vacant}.text) == RK_YES) {
        ++vacant;
    }
    if (vacant == oldest) {
        const CopyName name{path, oldest};
        if (rk_file_exists(name.text) == RK_YES && rk_file_delete(name.text) != RK_OK) {
            RK_LOG_OSERROR(RK_ERROR, "Could not delete log file");
        }
    }
    for (; vacant > 0; --vacant) {
        if (rk_file_move(CopyName{path, vacant - 1}.text, CopyName{path, vacant}.text) != RK_OK) {
            return RK_FAILED;
        }
    }
    return RK_OK;
}
