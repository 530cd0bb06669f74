// Reads the registry by one textual path: HKEY_LOCAL_MACHINE\Software\Vendor\Product\Version.
//
// The root is spelled out in capitals, with or without a backslash before it. For a value the last
// segment is its name, so a path that ends in a backslash names the key's default value. The part
// between root and name may have 254 characters.
#pragma once

#include <windows.h>

#include <cstdint>

#include "libcommon/rk_list.h"

// On 64-bit Windows every view but RK_REG_VIEW_32 is the 64-bit registry. That one is what the process
// sees unaided, which for the 32-bit product is the 32-bit registry.
inline constexpr int RK_REG_VIEW_DEFAULT = 0;
inline constexpr int RK_REG_VIEW_32 = 1;
inline constexpr int RK_REG_VIEW_64 = 2;

// For reading; the caller closes the key. A null subkey opens the root itself.
int reg_open_key(HKEY root, const char* subkey, HKEY* out, int view);

// RK_YES or RK_NO. The first takes a key or a value.
int rk_reg_exists(const char* path, int view);
int rk_reg_key_exists(const char* path, int view);
int rk_reg_value_exists(const char* path, int view);

// The subkeys' names, to be freed with rk_list_free_with(list, free). Null when there is none.
rk_list* rk_reg_enum_subkeys(const char* path, int view);

// The stored bytes; fails when they do not fit. A text comes as UTF-16, and where there is room a single
// zero byte follows it: to be sure of a terminator, use rk_reg_get_value_string.
int rk_reg_get_value_raw(const char* path, uint8_t* buffer, int size, int view);
int rk_reg_get_value(const char* path, uint8_t* buffer, int size, int view);  // The same.

// The most data that the functions below read, and the largest buffer that rk_reg_get_value_string takes.
inline constexpr int RK_REG_DATA_SIZE = 2048;

// A REG_ type. These fail for a value without data. The "query" forms do not read it, so it may be of any size.
int rk_reg_get_value_type(const char* path, uint32_t* type, int view);
int rk_reg_query_value_type(const char* path, uint32_t* type, int view);
// "none", "string", "binary", "dword", "qword", or empty for another type.
int rk_reg_get_value_type_name(const char* path, char* buffer, int size, int view);
int rk_reg_query_value_type_name(const char* path, char* buffer, int size, int view);

// A text, unexpanded (of a list, the first), or a number in decimal; empty for any other type. Cut to the buffer.
int rk_reg_get_value_string(const char* path, char* buffer, int size, int view);

// A 32-bit number of either byte order.
int rk_reg_get_value_dword(const char* path, uint32_t* value, int view);
