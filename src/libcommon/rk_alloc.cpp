#include "libcommon/rk_alloc.h"

#include <cstdlib>
#include <cstring>

namespace {

rk_alloc_hooks g_hooks{malloc, free, _strdup};

}  // namespace

void* rk_malloc(size_t size) {
    return g_hooks.allocate(size);
}

void rk_free(void* block) {
    g_hooks.release(block);
}

char* rk_strdup(const char* text) {
    return g_hooks.duplicate(text);
}

void rk_set_alloc_hooks(void* (*allocate)(size_t), void (*release)(void*), char* (*duplicate)(const char*)) {
    if (allocate != nullptr) {
        g_hooks.allocate = allocate;
    }
    if (release != nullptr) {
        g_hooks.release = release;
    }
    if (duplicate != nullptr) {
        g_hooks.duplicate = duplicate;
    }
}
