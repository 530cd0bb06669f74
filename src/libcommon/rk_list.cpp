#include "libcommon/rk_list.h"

#include <cstdio>
#include <utility>

#include "libcommon/rk_alloc.h"
#include "libcommon/rk_status.h"

namespace {

rk_list_node* newNode(void* data, rk_list_node* next) {
    auto* const node = static_cast<rk_list_node*>(rk_malloc(sizeof(rk_list_node)));
    if (node != nullptr) {
        *node = {data, next};
    }
    return node;
}

int insertAfter(rk_list_node* previous, void* data) {
    rk_list_node* const node = previous != nullptr ? newNode(data, previous->next) : nullptr;
    if (node == nullptr) {
        return RK_FAILED;
    }
    previous->next = node;
    return RK_OK;
}

int removeAfter(rk_list_node* previous, rk_list_free_fn release) {
    if (previous == nullptr) {
        return RK_FAILED;
    }
    rk_list_node* const node = std::exchange(previous->next, previous->next->next);
    if (release != nullptr && node->data != nullptr) {
        release(node->data);
    }
    rk_free(node);
    return RK_OK;
}

rk_list_node* lastNode(rk_list* list) {
    while (list != nullptr && list->next != nullptr) {
        list = list->next;
    }
    return list;
}

// The node in front of the first element that matches, or null.
template <typename Node, typename Predicate>
Node* findPrevious(Node* list, Predicate matches) {
    for (Node* previous = list; previous != nullptr && previous->next != nullptr; previous = previous->next) {
        if (matches(*previous->next)) {
            return previous;
        }
    }
    return nullptr;
}

template <typename Node>
Node* findPreviousAt(Node* list, int index) {
    return findPrevious(list, [index, position = 0](const rk_list_node&) mutable { return position++ == index; });
}

int removeNode(rk_list* list, rk_list_node* node, rk_list_free_fn release) {
    if (list == nullptr || node == nullptr || node->data == nullptr) {
        return RK_FAILED;
    }
    if (node->next == nullptr) {
        return removeAfter(findPrevious(list, [node](const rk_list_node& each) { return &each == node; }), release);
    }
    std::swap(node->data, node->next->data);
    return removeAfter(node, release);
}

template <typename Function>
void forEachData(const rk_list* list, Function function) {
    for (const rk_list_node* node = rk_list_first(list); node != nullptr; node = node->next) {
        if (node->data != nullptr) {
            function(node->data);
        }
    }
}

}  // namespace

rk_list* rk_list_new() {
    return newNode(nullptr, nullptr);
}

int rk_list_append(rk_list* list, void* data) {
    return insertAfter(lastNode(list), data);
}

int rk_list_prepend(rk_list* list, void* data) {
    return insertAfter(list, data);
}

int rk_list_count(const rk_list* list) {
    int count = 0;
    for (const rk_list_node* node = rk_list_first(list); node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

int rk_list_is_empty(const rk_list* list) {
    return rk_answer(list != nullptr && list->next == nullptr);
}

rk_list_node* rk_list_first(const rk_list* list) {
    return list != nullptr ? list->next : nullptr;
}

rk_list_node* rk_list_head_next(const rk_list* list) {
    return rk_list_first(list);
}

void* rk_list_nth(const rk_list* list, int index) {
    const rk_list_node* const previous = findPreviousAt(list, index);
    return previous != nullptr ? previous->next->data : nullptr;
}

uint32_t rk_list_count_if(const rk_list* list, uint32_t (*fn)(void*)) {
    uint32_t sum = 0;
    if (fn != nullptr) {
        forEachData(list, [&](void* data) { sum += fn(data); });
    }
    return sum;
}

int rk_list_remove(rk_list* list, void* data) {
    return rk_list_remove_with(list, data, nullptr);
}

int rk_list_remove_with(rk_list* list, void* data, rk_list_free_fn release) {
    if (data == nullptr) {
        return RK_FAILED;
    }
    return removeAfter(findPrevious(list, [data](const rk_list_node& node) { return node.data == data; }), release);
}

int rk_list_remove_at(rk_list* list, int index) {
    return removeAfter(findPreviousAt(list, index), rk_free);
}

int rk_list_remove_node(rk_list* list, rk_list_node* node) {
    return removeNode(list, node, nullptr);
}

int rk_list_remove_node_with(rk_list* list, rk_list_node* node, rk_list_free_fn release) {
    return release != nullptr ? removeNode(list, node, release) : RK_FAILED;
}

void rk_list_clear(rk_list* list) {
    rk_list_clear_with(list, nullptr);
}

void rk_list_clear_with(rk_list* list, rk_list_free_fn release) {
    while (rk_list_first(list) != nullptr) {
        removeAfter(list, release);
    }
}

void rk_list_free(rk_list* list) {
    if (list != nullptr) {
        rk_list_clear(list);
        rk_free(list);
    }
}

void rk_list_free_with(rk_list* list, rk_list_free_fn release) {
    if (release != nullptr) {
        rk_list_clear_with(list, release);
        rk_list_free(list);
    }
}

int rk_list_append_list(rk_list* dst, rk_list* src) {
    if (dst == nullptr) {
        return RK_FAILED;
    }
    if (src != nullptr) {
        rk_list_node* const moved = std::exchange(src->next, nullptr);
        lastNode(dst)->next = moved;
    }
    return RK_OK;
}

rk_list* rk_list_concat(rk_list* a, rk_list* b) {
    rk_list* const both = a != nullptr || b != nullptr ? rk_list_new() : nullptr;
    rk_list_append_list(both, a);
    rk_list_append_list(both, b);
    return both;
}

rk_list* rk_list_concat_free(rk_list* a, rk_list* b) {
    rk_list* const both = rk_list_concat(a, b);
    // After a failure the two lists still hold their elements, and stay the caller's.
    if (both != nullptr) {
        rk_list_free(a);
        rk_list_free(b != a ? b : nullptr);
    }
    return both;
}

void rk_list_dump(const rk_list* list) {
    rk_list_dump_with(list, [](void* data) { std::fprintf(stderr, "%p> ", data); });
}

void rk_list_dump_with(const rk_list* list, rk_list_print_fn print) {
    if (list == nullptr || print == nullptr) {
        return;
    }
    std::fputs(" ----[ list dump ]----\n\n", stderr);
    std::fputs(" (head) ", stderr);
    for (const rk_list_node* node = list->next; node != nullptr; node = node->next) {
        std::fputs("-> <node - data:", stderr);
        if (node->data != nullptr) {
            print(node->data);
        } else {
            std::fputs("null> ", stderr);
        }
        std::fputs(node->next != nullptr ? "->data " : "-> NULL", stderr);
    }
    std::fputs("\n\n", stderr);
}

void rk_list_print(const rk_list* list, rk_list_print_fn print, const char* title) {
    if (list == nullptr || print == nullptr) {
        return;
    }
    if (title != nullptr) {
        std::fprintf(stderr, "%s\n", title);
    }
    forEachData(list, print);
    std::fputs("\n\n", stderr);
}
