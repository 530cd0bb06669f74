// The bytes that the heaps hold in blocks now in use. A leak test compares two readings around work that
// should give back all that it takes.
#pragma once

#include <malloc.h>

#include <cstdint>

#include "support/checked_heap.h"

// The program's own blocks are in the checked heap; a DLL that it loads, such as the plug-in, takes its
// blocks from the C runtime's.
inline int64_t heapInUse() {
    int64_t bytes = checked_heap::bytesInUse();
    for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;) {
        bytes += block._useflag == _USEDENTRY ? static_cast<int64_t>(block._size) : 0;
    }
    return bytes;
}
