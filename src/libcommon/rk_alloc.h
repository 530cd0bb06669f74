// The replaceable allocator behind rk_list. Replace it before any block is taken, and while no other
// thread uses it.
#pragma once

#include <cstddef>

struct rk_alloc_hooks {
    void* (*allocate)(size_t size);
    void (*release)(void* block);
    char* (*duplicate)(const char* text);
};

void* rk_malloc(size_t size);
void rk_free(void* block);
char* rk_strdup(const char* text);

// A null argument keeps that hook.
void rk_set_alloc_hooks(void* (*allocate)(size_t), void (*release)(void*), char* (*duplicate)(const char*));
