#include <bit>
#include <cstring>

#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"

namespace {

constexpr struct {
    const char* name;
    int value;
} kLevels[] = {
    {"off", RK_OFF},     {"error", RK_ERROR}, {"warn", RK_WARN},       {"info", RK_INFO},
    {"debug", RK_DEBUG}, {"trace", RK_TRACE}, {"encrypt", RK_ENCRYPT}, {"all", RK_ALL},
};

}  // namespace

const char* rk_log_level_name(int level) {
    for (const auto& row : kLevels) {
        if (row.value == (level & RK_ALL)) {
            return row.name;
        }
    }
    return "";
}

int rk_log_level_from_name(const char* name) {
    for (const auto& row : kLevels) {
        if (name != nullptr && std::strcmp(row.name, name) == 0) {
            return row.value;
        }
    }
    return RK_OFF;
}

uint32_t rk_log_level_to_mask(uint32_t level) {
    if (level == RK_ALL) {
        return level;
    }
    return std::has_single_bit(level) ? (level - 1) | level : RK_OFF;
}

int rk_log_is_single_level(uint32_t level) {
    return rk_answer(std::popcount(level) <= 1);
}
