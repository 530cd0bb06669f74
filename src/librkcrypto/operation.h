// What the library's operations have in common, for its own source files.
#pragma once

#include <new>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

// The public function in whose name a shared body logs.
struct Operation {
    const char* source;
    const char* function;

    void log(int level, const char* text, int line = __builtin_LINE()) const {
        rk_log(level, RK_PLAIN_RECORD, source, function, line, "%s", text);
    }

    // Logs the text and returns RK_FAILED.
    int fail(const char* text, int level = RK_ERROR, int line = __builtin_LINE()) const {
        log(level, text, line);
        return RK_FAILED;
    }

    // Passes a status on, and logs the text when it is a failure.
    int check(int status, const char* text, int line = __builtin_LINE()) const {
        if (status != RK_OK) {
            log(RK_ERROR, text, line);
        }
        return status;
    }
};

#define THIS_OPERATION (Operation{kLogSource, __func__})

// A copy of the slots, with the context that the backend makes for this id.
template <typename Handle>
Handle* newHandle(const Operation& operation, const Handle& slots, void* (*initBackend)(uint32_t), uint32_t id) {
    auto* const handle = new (std::nothrow) Handle{slots};
    if (handle == nullptr) {
        operation.log(RK_ERROR, "memory allocation failure");
        return nullptr;
    }
    handle->context = initBackend(id);
    if (handle->context == nullptr) {
        operation.log(RK_ERROR, "initialization failed");
        delete handle;
        return nullptr;
    }
    operation.log(RK_TRACE, "initialization done");
    return handle;
}

template <typename Handle>
int deleteHandle(const Operation& operation, Handle* handle) {
    if (handle == nullptr) {
        return operation.fail("invalid handle");
    }
    if (handle->free != nullptr) {
        handle->free(handle->context);
    }
    delete handle;
    operation.log(RK_TRACE, "de-initialization done");
    return RK_OK;
}

template <typename Context>
Context* newContext(const Operation& operation, const char* note) {
    auto* const context = new (std::nothrow) Context{};
    if (context == nullptr) {
        operation.log(RK_ERROR, "calloc failed");
    } else {
        operation.log(RK_TRACE, note);
    }
    return context;
}
