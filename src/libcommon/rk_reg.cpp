#include "libcommon/rk_reg.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "libcommon/ansi_text.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_system.h"
#include "libcommon/scoped.h"

RK_LOG_SOURCE("rk_reg");

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr size_t kSubkeySize = 255;
constexpr size_t kValueNameSize = 16383;
constexpr size_t kLongestKeyName = 255;

struct Root {
    std::string_view name;
    HKEY key;
};

const Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

struct RootedPath {
    HKEY root = nullptr;  // Null for a name that is no root's.
    std::string_view rest;
};

struct ValueInfo {
    DWORD type;
    DWORD size;
};

// What the stored bytes do not fill is zero, and there is always room for a terminator.
struct Value {
    DWORD type = REG_NONE;
    wchar_t data[RK_REG_DATA_SIZE / sizeof(wchar_t) + 1]{};

    template <typename Number>
    Number as() const {
        Number number;
        std::memcpy(&number, data, sizeof number);
        return number;
    }
};

bool isText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

bool isDword(DWORD type) {
    return type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN;
}

const char* typeName(DWORD type) {
    switch (type) {
    case REG_NONE:
        return "none";
    case REG_BINARY:
        return "binary";
    case REG_QWORD:
        return "qword";
    default:
        return isText(type) ? "string" : isDword(type) ? "dword" : "";
    }
}

RootedPath splitRoot(const char* path) {
    std::string_view text = path != nullptr ? path : "";
    if (text.starts_with('\\')) {
        text.remove_prefix(1);
    }
    const size_t separator = text.find('\\');
    for (const auto& [name, key] : kRoots) {
        if (text.substr(0, separator) == name) {
            return {key, separator != npos ? text.substr(separator + 1) : ""};
        }
    }
    return {};
}

UniqueRegKey openKey(const RootedPath& path, int view) {
    HKEY key = nullptr;
    const bool opened = path.root != nullptr && path.rest.size() < kSubkeySize &&
                        reg_open_key(path.root, std::string{path.rest}.c_str(), &key, view) == RK_OK;
    return UniqueRegKey{opened ? key : nullptr};
}

// Without a buffer the data is not read.
std::optional<ValueInfo> queryValue(const char* path, int view, void* buffer = nullptr, DWORD size = 0) {
    const auto [root, rest] = splitRoot(path);
    const size_t separator = rest.rfind('\\');
    const std::string name{separator != npos ? rest.substr(separator + 1) : rest};
    const UniqueRegKey key = openKey({root, separator != npos ? rest.substr(0, separator) : ""}, view);
    ValueInfo info{REG_NONE, size};
    if (!key || name.size() >= kValueNameSize ||
        RegQueryValueExW(key.get(), ansiToWide(name.c_str()).c_str(), nullptr, &info.type, static_cast<BYTE*>(buffer),
                         &info.size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return info;
}

// Type and data in one query, so that they belong together even while someone rewrites the value.
std::optional<Value> readValue(const char* path, int view) {
    Value value;
    const auto info = queryValue(path, view, value.data, RK_REG_DATA_SIZE);
    if (!info || info->size == 0) {
        return std::nullopt;
    }
    value.type = info->type;
    return value;
}

unsigned long dwordIn(const Value& value) {
    const auto stored = value.as<uint32_t>();
    return value.type == REG_DWORD_BIG_ENDIAN ? _byteswap_ulong(stored) : stored;
}

int getTypeName(decltype(&rk_reg_get_value_type) getType, const char* path, char* buffer, int size, int view) {
    uint32_t type = REG_NONE;
    if (buffer == nullptr || size < 1 || getType(path, &type, view) != RK_OK) {
        return RK_FAILED;
    }
    rk_strlcpy(buffer, typeName(type), size);
    return RK_OK;
}

}  // namespace

int reg_open_key(HKEY root, const char* subkey, HKEY* out, int view) {
    const char* const name = subkey != nullptr ? subkey : "";
    REGSAM rights = KEY_READ;
    if (view != RK_REG_VIEW_32 && rk_is_x64_os()) {
        RK_LOG(RK_DEBUG, "checking 64-bit registry hive: %s.", name);
        rights |= KEY_WOW64_64KEY;
    } else {
        RK_LOG(RK_DEBUG, "checking 32-bit registry hive: %s.", name);
    }
    return rk_status(out != nullptr && RegOpenKeyExW(root, ansiToWide(name).c_str(), 0, rights, out) == ERROR_SUCCESS);
}

int rk_reg_exists(const char* path, int view) {
    if (path == nullptr) {
        RK_LOG(RK_DEBUG, "Improper inputs");
        return RK_NO;
    }
    return rk_answer(rk_reg_key_exists(path, view) == RK_YES || rk_reg_value_exists(path, view) == RK_YES);
}

int rk_reg_key_exists(const char* path, int view) {
    return rk_answer(static_cast<bool>(openKey(splitRoot(path), view)));
}

int rk_reg_value_exists(const char* path, int view) {
    return rk_answer(queryValue(path, view).has_value());
}

rk_list* rk_reg_enum_subkeys(const char* path, int view) {
    const UniqueRegKey key = openKey(splitRoot(path), view);
    UniqueList names{key ? rk_list_new() : nullptr};
    if (!names) {
        return nullptr;
    }
    wchar_t name[kLongestKeyName + 1];
    for (DWORD index = 0; RegEnumKeyW(key.get(), index, name, std::size(name)) == ERROR_SUCCESS; ++index) {
        char* const copy = _strdup(wideToAnsi(name).c_str());
        if (copy == nullptr || rk_list_append(names.get(), copy) != RK_OK) {
            free(copy);
            rk_list_clear_with(names.get(), free);
            break;
        }
    }
    return rk_list_is_empty(names.get()) == RK_YES ? nullptr : names.release();
}

int rk_reg_get_value_raw(const char* path, uint8_t* buffer, int size, int view) {
    const auto info = buffer != nullptr && size > 0 ? queryValue(path, view, buffer, size) : std::nullopt;
    if (info && isText(info->type) && info->size < static_cast<DWORD>(size)) {
        buffer[info->size] = 0;
    }
    return rk_status(info.has_value());
}

int rk_reg_get_value(const char* path, uint8_t* buffer, int size, int view) {
    return rk_reg_get_value_raw(path, buffer, size, view);
}

int rk_reg_get_value_type(const char* path, uint32_t* type, int view) {
    const auto value = readValue(path, view);
    if (!value || type == nullptr) {
        return RK_FAILED;
    }
    *type = value->type;
    return RK_OK;
}

int rk_reg_query_value_type(const char* path, uint32_t* type, int view) {
    const auto info = queryValue(path, view);
    if (!info || info->size == 0 || type == nullptr) {
        return RK_FAILED;
    }
    *type = info->type;
    return RK_OK;
}

int rk_reg_get_value_type_name(const char* path, char* buffer, int size, int view) {
    return getTypeName(rk_reg_get_value_type, path, buffer, size, view);
}

int rk_reg_query_value_type_name(const char* path, char* buffer, int size, int view) {
    return getTypeName(rk_reg_query_value_type, path, buffer, size, view);
}

int rk_reg_get_value_string(const char* path, char* buffer, int size, int view) {
    if (buffer == nullptr || size < 1 || size > RK_REG_DATA_SIZE) {
        return RK_FAILED;
    }
    const auto value = readValue(path, view);
    if (!value) {
        return RK_FAILED;
    }
    if (isText(value->type)) {
        rk_wcs_to_mbs(buffer, value->data, size);
    } else if (isDword(value->type)) {
        rk_snprintf(buffer, size, "%lu", dwordIn(*value));
    } else if (value->type == REG_QWORD) {
        rk_snprintf(buffer, size, "%llu", value->as<uint64_t>());
    } else {
        buffer[0] = '\0';
    }
    return RK_OK;
}

int rk_reg_get_value_dword(const char* path, uint32_t* value, int view) {
    const auto stored = readValue(path, view);
    if (!stored || !isDword(stored->type) || value == nullptr) {
        return RK_FAILED;
    }
    *value = dwordIn(*stored);
    return RK_OK;
}
