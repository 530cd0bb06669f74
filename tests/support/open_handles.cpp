#include "support/open_handles.h"

#include <windows.h>

int countOpenHandles() {
    // Handles are small multiples of four and freed ones are used again, so a long gap is the table's end.
    constexpr ULONG_PTR kStep = 4;
    constexpr int kLongGap = 256;
    int count = 0;
    int gap = 0;
    for (ULONG_PTR value = kStep; gap < kLongGap; value += kStep) {
        DWORD flags = 0;
        const bool isOpen = GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags);
        count += isOpen;
        gap = isOpen ? 0 : gap + 1;
    }
    return count;
}

int handlesLostBy(const std::function<void()>& round) {
    constexpr int kRounds = 30;
    round();
    const int before = countOpenHandles();
    for (int count = 0; count < kRounds; ++count) {
        round();
    }
    return (countOpenHandles() - before + kRounds / 2) / kRounds;
}
