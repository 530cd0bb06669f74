#include "libcommon/rk_status.h"

#include <iterator>

#include "libcommon/rk_log.h"
#include "libcommon/scoped.h"

RK_LOG_SOURCE("rk_status");

const char* rk_strerror(int code) {
    // Indexed by the negated code.
    static constexpr const char* kTexts[] = {
        "Operation Success.",
        "Operation Failed.",
        "Certificate Security verification error",
        "General Error.",
        "No such entry.",
        "Entry already exists.",
        "Table is full.",
        "Permission denied.",
        "Invalid parameter.",
        "Cannot allocate necessary memory.",
        "Largest error number.",
    };
    static_assert(std::size(kTexts) == 1 - RK_E_LARGEST);
    return code <= RK_OK && code >= RK_E_LARGEST ? kTexts[-code] : "Error mapping error code to string";
}

bool systemErrorText(uint32_t error, char* buffer, uint32_t size) {
    return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                          MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer, size, nullptr) != 0;
}

int rk_last_strerror(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) {
        return RK_OK;
    }
    const LastErrorKeeper asked;
    if (systemErrorText(asked.error(), buffer, size)) {
        return RK_OK;
    }
    buffer[0] = '\0';
    const int failure = static_cast<int>(GetLastError());
    if (failure == ERROR_SUCCESS) {
        return RK_OK;
    }
    RK_LOG(RK_ERROR, "retrieving error string failed with errno=%d", failure);
    return static_cast<int>(asked.error());
}
