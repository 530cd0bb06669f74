// Where the agent listens on the loopback address, by launch mode.
#pragma once

#include <cstdint>

inline constexpr uint16_t kQelAgentPort = 60010;
inline constexpr uint16_t kWebAgentPort = 60011;
