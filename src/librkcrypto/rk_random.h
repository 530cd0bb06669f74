// Random bytes that are fit for keys. Results are statuses, and every failure is logged.
#pragma once

#include <cstdint>

// There is one source, and every id names it.
inline constexpr uint32_t RK_RANDOM_DEFAULT = 0;

struct rk_random_handle {
    void* context;
    int (*integer)(void* context, uint32_t* value);
    int (*buffer)(void* context, uint8_t* buffer, int length);
    void (*free)(void* context);
};

rk_random_handle* rk_random_init(uint32_t id);
int rk_random_free(rk_random_handle* handle);

int rk_random_int(rk_random_handle* handle, uint32_t* value);

// With a handle of their own.
int rk_random_int_oneshot(uint32_t id, uint32_t* value);
int rk_random_buffer_oneshot(uint32_t id, uint8_t* buffer, int length);
