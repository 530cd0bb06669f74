#pragma once

#include <chrono>
#include <functional>

// Generous, because the 32-bit tests may run emulated on a busy machine. Only a failing test waits it out.
inline constexpr std::chrono::seconds kPatience{60};

// Polls until the condition holds; false when it still does not after kPatience.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition);
