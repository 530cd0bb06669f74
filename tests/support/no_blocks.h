// Makes the C runtime's next malloc of one size on this thread fail, to see what a caller gets when there
// is no memory for that block:
//
//     const NoNextBlockOf noHandle{sizeof(rk_code_handle)};
//
// Every other block, and every block of other threads, is had as ever; so are those that come after the
// failure, such as the ones that report it. The swap lasts as long as the object.
#pragma once

#include <windows.h>

#include <cstddef>

#include "support/import_swap.h"

class NoNextBlockOf {
    // Named without the attributes of malloc's declaration, which a template argument cannot carry.
    using MallocSwap = ImportSwap<"malloc", void* (*)(size_t)>;

public:
    explicit NoNextBlockOf(size_t size)
        : m_swap{[size, thread = GetCurrentThreadId(), failed = false](size_t wanted) mutable {
              if (!failed && wanted == size && GetCurrentThreadId() == thread) {
                  failed = true;
                  return static_cast<void*>(nullptr);
              }
              return MallocSwap::real(wanted);
          }} {}

private:
    const MallocSwap m_swap;
};
