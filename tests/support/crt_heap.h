// The bytes that the C runtime's heap holds in blocks now in use. A leak test compares two readings
// around work that should give back all that it takes.
#pragma once

#include <malloc.h>

#include <cstdint>

inline int64_t heapInUse() {
    int64_t bytes = 0;
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;) {
        bytes += block._useflag == _USEDENTRY ? static_cast<int64_t>(block._size) : 0;
    }
    return bytes;
}
