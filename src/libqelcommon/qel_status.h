// The one result of the posture support library that the common runtime's codes do not name.
#pragma once

#include <cstdint>

// The work is switched off, or there is nothing to run: nothing was started.
inline constexpr int32_t QEL_E_NOTHING_TO_DO = -11;
