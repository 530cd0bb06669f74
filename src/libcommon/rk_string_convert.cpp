#include <windows.h>

#include <algorithm>
#include <climits>

#include "libcommon/rk_string.h"
#include "libcommon/scoped.h"

namespace {

constexpr int kWholeString = -1;

// The elements written or, with size 0, needed; 0 on failure.
int convert(UINT codePage, wchar_t* dst, const char* src, size_t size) {
    return MultiByteToWideChar(codePage, 0, src, kWholeString, dst, static_cast<int>(std::min<size_t>(size, INT_MAX)));
}
int convert(UINT codePage, char* dst, const wchar_t* src, size_t size) {
    return WideCharToMultiByte(codePage, 0, src, kWholeString, dst, static_cast<int>(std::min<size_t>(size, INT_MAX)),
                               nullptr, nullptr);
}

// Empties dst, and tells whether there is anything to convert and anywhere to put it.
template <typename To>
bool prepare(To* dst, const void* src, size_t size) {
    if (dst == nullptr || size == 0) {
        return false;
    }
    dst[0] = 0;
    return src != nullptr;
}

template <typename To, typename From>
To* convertOrCut(UINT codePage, To* dst, const From* src, size_t size) {
    if (!prepare(dst, src, size)) {
        return nullptr;
    }
    if (convert(codePage, dst, src, size) == 0) {
        // Windows writes what fits, without a terminator and without saying how much that was.
        std::fill_n(dst, size, To{});
        convert(codePage, dst, src, size - 1);
    }
    return dst;
}

template <typename To, typename From>
To* convertOrFail(UINT codePage, To* dst, const From* src, size_t size) {
    if (!prepare(dst, src, size)) {
        return nullptr;
    }
    if (convert(codePage, dst, src, size) == 0) {
        dst[0] = 0;
        return nullptr;
    }
    return dst;
}

}  // namespace

wchar_t* rk_mbs_to_wcs(wchar_t* dst, const char* src, size_t size) {
    return convertOrCut(CP_ACP, dst, src, size);
}

char* rk_wcs_to_mbs(char* dst, const wchar_t* src, size_t size) {
    return convertOrCut(CP_ACP, dst, src, size);
}

wchar_t* rk_utf8_to_wcs(wchar_t* dst, const char* src, size_t size) {
    return convertOrFail(CP_UTF8, dst, src, size);
}

char* rk_wcs_to_utf8(char* dst, const wchar_t* src, size_t size) {
    return convertOrFail(CP_UTF8, dst, src, size);
}

char* rk_utf8_to_mbs(char* dst, const char* src, size_t size) {
    if (!prepare(dst, src, size)) {
        return nullptr;
    }
    const size_t wideSize = rk_utf8_wcs_len(src);
    const UniqueMallocBlock<wchar_t> wide{static_cast<wchar_t*>(calloc(wideSize, sizeof(wchar_t)))};
    return convertOrFail(CP_ACP, dst, rk_utf8_to_wcs(wide.get(), src, wideSize), size);
}

int rk_utf8_wcs_len(const char* src) {
    return src != nullptr ? convert(CP_UTF8, nullptr, src, 0) : 0;
}

int rk_wcs_utf8_len(const wchar_t* src) {
    return src != nullptr ? convert(CP_UTF8, nullptr, src, 0) : 0;
}
