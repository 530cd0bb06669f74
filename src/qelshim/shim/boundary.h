// No exception may cross into the host, which need not even share our C++ runtime.
#pragma once

#include <exception>
#include <type_traits>

#include "libcommon/rk_log.h"

// The result of the operation; when it throws, a log record in the name of function, and the failure.
template <typename Operation, typename Result = std::invoke_result_t<Operation>>
Result withoutException(const char* function, std::type_identity_t<Result> failure, Operation operation) noexcept {
    RK_LOG_SOURCE("qelshim");
    try {
        return operation();
    } catch (const std::exception& error) {
        RK_LOG_AS(function, RK_ERROR, "Abandoned after an exception: %s", error.what());
    } catch (...) {
        RK_LOG_AS(function, RK_ERROR, "Abandoned after an unknown exception");
    }
    return failure;
}
