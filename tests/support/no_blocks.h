// Makes the heap refuse blocks, to see what a caller gets when there is no memory for them.
//
//     const NoNextBlockOf noHandle{sizeof(rk_code_handle)};
//     const RefusedBlocks noRoom{[](checked_heap::Request request, size_t size) { return size > kLimit; }};
//
// Either lasts as long as the object, and only one may exist at a time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <utility>

#include "support/checked_heap.h"

// A block that malloc, new or new[] asks for.
inline bool isPlainBlock(checked_heap::Request request) {
    return request == checked_heap::Request::Malloc || request == checked_heap::Request::New ||
           request == checked_heap::Request::NewArray;
}

// Refuses each block for which the rule says so. The rule runs on the thread that asks for the block, on
// several at once, and must not ask for one itself. Once the object is gone, no thread is inside its rule.
class RefusedBlocks {
public:
    explicit RefusedBlocks(std::function<bool(checked_heap::Request, size_t)> rule) : m_rule{std::move(rule)} {
        checked_heap::setRefusal(&RefusedBlocks::decide, this);
    }
    ~RefusedBlocks() { checked_heap::setRefusal(nullptr, nullptr); }
    RefusedBlocks(const RefusedBlocks&) = delete;
    RefusedBlocks& operator=(const RefusedBlocks&) = delete;

private:
    static bool decide(void* self, checked_heap::Request request, size_t size) {
        return static_cast<RefusedBlocks*>(self)->m_rule(request, size);
    }

    std::function<bool(checked_heap::Request, size_t)> m_rule;
};

// Refuses the next block of one size that malloc, new or new[] is asked for on this thread. Every other block,
// and every block of other threads, is had as ever; so are those that come after the refusal, such as the
// ones that report it.
class NoNextBlockOf {
public:
    explicit NoNextBlockOf(size_t size)
        : m_refusal{[size, thread = GetCurrentThreadId(), refused = false](checked_heap::Request request,
                                                                           size_t wanted) mutable {
              // Only this thread reads or writes `refused`.
              if (GetCurrentThreadId() != thread || refused || !isPlainBlock(request) || wanted != size) {
                  return false;
              }
              refused = true;
              return true;
          }} {}

private:
    const RefusedBlocks m_refusal;
};
