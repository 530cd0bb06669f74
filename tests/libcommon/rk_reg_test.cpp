#include "libcommon/rk_reg.h"

#include <gmock/gmock.h>

#include "libcommon/rk_alloc.h"
#include "libcommon/rk_list.h"
#include "libcommon/rk_status.h"
#include "support/fake_machine.h"
#include "support/windows_width.h"

namespace {

using namespace std::string_view_literals;

// Callers of the function library compile against these numbers. The library compares a view only with
// RK_REG_VIEW_32, so no call could show the other two.
static_assert(RK_REG_VIEW_DEFAULT == 0);
static_assert(RK_REG_VIEW_32 == 1);
static_assert(RK_REG_VIEW_64 == 2);

constexpr char kFailed[] = "(failed)";

std::string got(int (*getter)(const char*, char*, int, int), const std::string& path, int size = RK_REG_DATA_SIZE) {
    char text[2 * RK_REG_DATA_SIZE];
    return getter(path.c_str(), text, size, RK_REG_VIEW_DEFAULT) == RK_OK ? text : kFailed;
}

class Registry : public testing::Test {
protected:
    Registry() { RegCreateKeyA(HKEY_CURRENT_USER, subkey.c_str(), key.put()); }
    ~Registry() override { RegDeleteTreeA(HKEY_CURRENT_USER, subkey.c_str()); }

    void set(const wchar_t* name, DWORD type, std::string_view bytes) const {
        // Windows looks behind a text for the terminator that the caller may have left out.
        const std::string data = std::string{bytes} + "no terminator";
        ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    const std::string subkey = "Software\\vtz-reg-" + std::to_string(GetCurrentProcessId());
    const std::string path = "HKEY_CURRENT_USER\\" + subkey;
    const std::string value = path + "\\v";
    UniqueRegKey key;
};

TEST_F(Registry, EveryTypeReadsAsText) {
    const std::string full(RK_REG_DATA_SIZE, '\x01');
    const std::string tooLong = full + "xx";
    const struct {
        DWORD type;
        std::string_view bytes;
        std::string text, typeName;
    } cases[] = {
        {REG_SZ, "a\0\xE9\0\0\0"sv, "a\xE9", "string"},
        {REG_SZ, "a\0b\0"sv, "ab", "string"},
        {REG_SZ, full, std::string(RK_REG_DATA_SIZE / 2, 'a'), "string"},  // U+0101 has "a" as its best fit.
        {REG_SZ, tooLong, kFailed, kFailed},
        {REG_EXPAND_SZ, "%\0O\0S\0%\0\0\0"sv, "%OS%", "string"},
        {REG_MULTI_SZ, "a\0\0\0b\0\0\0\0\0"sv, "a", "string"},
        {REG_DWORD, "\xFF\0\0\xFF"sv, "4278190335", "dword"},
        {REG_DWORD_BIG_ENDIAN, "\0\0\1\2"sv, "258", "dword"},
        {REG_QWORD, "\0\0\0\0\0\0\0\x80"sv, "9223372036854775808", "qword"},
        {REG_BINARY, "abc", "", "binary"},
        {REG_NONE, "abc", "", "none"},
        {REG_RESOURCE_LIST, "abc", "", ""},
        {REG_BINARY, "", kFailed, kFailed},
    };
    for (const auto& [type, bytes, text, typeName] : cases) {
        SCOPED_TRACE(type);
        set(L"v", type, bytes);
        EXPECT_EQ(got(rk_reg_get_value_string, value), text);
        EXPECT_EQ(got(rk_reg_get_value_type_name, value), typeName);
        EXPECT_EQ(got(rk_reg_query_value_type_name, value), bytes == tooLong ? "string" : typeName);
    }
}

TEST_F(Registry, BuffersAreRespected) {
    set(L"v", REG_SZ, "a\0b\0c\0"sv);
    EXPECT_EQ(got(rk_reg_get_value_string, value, 3), "ab");
    EXPECT_EQ(got(rk_reg_get_value_string, value, 0), kFailed);
    EXPECT_EQ(got(rk_reg_get_value_type_name, value, 0), kFailed);
    EXPECT_EQ(got(rk_reg_query_value_type_name, value, 0), kFailed);
    EXPECT_EQ(got(rk_reg_get_value_string, value, RK_REG_DATA_SIZE + 1), kFailed);
    uint32_t type = 0;
    EXPECT_EQ(rk_reg_get_value_type(value.c_str(), &type, RK_REG_VIEW_DEFAULT), RK_OK);
    EXPECT_EQ(type, uint32_t{REG_SZ});
    EXPECT_EQ(rk_reg_get_value_type(value.c_str(), nullptr, RK_REG_VIEW_DEFAULT), RK_FAILED);
    EXPECT_EQ(rk_reg_query_value_type(value.c_str(), nullptr, RK_REG_VIEW_DEFAULT), RK_FAILED);

    std::string raw(8, '#');
    const auto readRaw = [&](int size) {
        return rk_reg_get_value(value.c_str(), reinterpret_cast<uint8_t*>(raw.data()), size, RK_REG_VIEW_DEFAULT);
    };
    EXPECT_EQ(readRaw(5), RK_FAILED);
    EXPECT_EQ(readRaw(6), RK_OK);
    EXPECT_EQ(raw, "a\0b\0c\0##"sv);
    EXPECT_EQ(readRaw(7), RK_OK);
    EXPECT_EQ(raw, "a\0b\0c\0\0#"sv);
}

TEST_F(Registry, OnlyA32BitNumberReadsAsOne) {
    uint32_t number = 0;
    set(L"v", REG_DWORD_BIG_ENDIAN, "\1\2\3\4");
    EXPECT_EQ(rk_reg_get_value_dword(value.c_str(), &number, RK_REG_VIEW_DEFAULT), RK_OK);
    EXPECT_EQ(rk_reg_get_value_dword(value.c_str(), nullptr, RK_REG_VIEW_DEFAULT), RK_FAILED);
    set(L"v", REG_BINARY, "\4\3\2\1");
    EXPECT_EQ(rk_reg_get_value_dword(value.c_str(), &number, RK_REG_VIEW_DEFAULT), RK_FAILED);
    EXPECT_EQ(number, 0x01020304u);
}

TEST_F(Registry, APathNamesAKeyAValueOrTheDefaultValue) {
    set(L"", REG_SZ, "d\0"sv);
    set(L"caf\u00E9", REG_BINARY, "");
    // A value's name takes at most 16383 bytes with its terminator, though Windows allows one more.
    const std::string longestName(16382, 'n');
    set(std::wstring(longestName.size(), L'n').c_str(), REG_BINARY, "");
    set(std::wstring(longestName.size() + 1, L'n').c_str(), REG_BINARY, "");
    EXPECT_EQ(got(rk_reg_get_value_string, '\\' + path + '\\'), "d");

    const struct {
        std::string path;
        bool isKey, isValue;
    } cases[] = {
        {path, true, false},
        {path + "\\caf\xE9", false, true},
        {path + "\\missing", false, false},
        {path + '\\' + longestName, false, true},
        {path + '\\' + longestName + 'n', false, false},
        {"HKEY_LOCAL_MACHINE", true, false},
        {"hkey_current_user\\" + subkey, false, false},
        {"HKEY_CURRENT_USERS\\" + subkey, false, false},
        {path + std::string(20000, '\\'), false, false},
        {"", false, false},
    };
    for (const auto& [given, isKey, isValue] : cases) {
        SCOPED_TRACE(given.substr(0, 80));
        EXPECT_EQ(rk_reg_key_exists(given.c_str(), RK_REG_VIEW_DEFAULT), rk_answer(isKey));
        EXPECT_EQ(rk_reg_value_exists(given.c_str(), RK_REG_VIEW_DEFAULT), rk_answer(isValue));
        EXPECT_EQ(rk_reg_exists(given.c_str(), RK_REG_VIEW_DEFAULT), rk_answer(isKey || isValue));
    }
    EXPECT_EQ(rk_reg_exists(nullptr, RK_REG_VIEW_DEFAULT), RK_NO);
}

TEST_F(Registry, SubkeysAreListed) {
    EXPECT_EQ(rk_reg_enum_subkeys(path.c_str(), RK_REG_VIEW_DEFAULT), nullptr);
    const std::string longest(255, 'z');
    for (const char* name : {"a\\below", longest.c_str()}) {
        UniqueRegKey child;
        ASSERT_EQ(RegCreateKeyA(key.get(), name, child.put()), ERROR_SUCCESS);
    }
    rk_list* const names = rk_reg_enum_subkeys(path.c_str(), RK_REG_VIEW_DEFAULT);
    EXPECT_EQ(rk_list_count(names), 2);
    EXPECT_STREQ(static_cast<char*>(rk_list_nth(names, 0)), "a");
    EXPECT_STREQ(static_cast<char*>(rk_list_nth(names, 1)), longest.c_str());
    rk_list_free_with(names, free);

    // The list's head and its first node are had, the second node is not: no name is listed then.
    static int s_blocksLeft;
    s_blocksLeft = 2;
    rk_set_alloc_hooks([](size_t size) { return s_blocksLeft-- > 0 ? malloc(size) : nullptr; }, nullptr, nullptr);
    EXPECT_EQ(rk_reg_enum_subkeys(path.c_str(), RK_REG_VIEW_DEFAULT), nullptr);
    rk_set_alloc_hooks(malloc, nullptr, nullptr);
    EXPECT_LT(s_blocksLeft, 0);
}

// HKEY_LOCAL_MACHINE\Software is one of the keys that 64-bit Windows keeps apart for 32-bit programs.
class RegistryViews : public testing::Test {
protected:
    ~RegistryViews() override {
        for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), view, 0);
        }
    }

    void write(REGSAM view, const wchar_t* text) const {
        UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                                  key.put(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key.get(), L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 (wcslen(text) + 1) * sizeof(wchar_t)),
                  ERROR_SUCCESS);
    }

    const std::wstring subkey = L"Software\\vtz-reg-" + std::to_wstring(GetCurrentProcessId());
    const std::string value = "HKEY_LOCAL_MACHINE\\Software\\vtz-reg-" + std::to_string(GetCurrentProcessId()) + "\\v";
};

TEST_F(RegistryViews, EveryViewButThe32BitOneReadsThe64BitRegistry) {
    write(KEY_WOW64_32KEY, L"32");
    write(KEY_WOW64_64KEY, L"64");
    // The view that this program sees unaided. Where Windows has a single view, both writes land
    // in it and the later one stays.
    const std::string own = runsUnderWow64() ? "32" : "64";
    const std::string wide = windowsIs64Bit() ? "64" : own;
    const std::pair<int, std::string> cases[] = {{0, wide}, {1, own}, {2, wide}, {7, wide}};
    for (const auto& [view, text] : cases) {
        SCOPED_TRACE(view);
        char read[8] = "";
        EXPECT_EQ(rk_reg_get_value_string(value.c_str(), read, sizeof read, view), RK_OK);
        EXPECT_EQ(read, text);
    }
}

TEST_F(Registry, The64BitViewIsAskedForOnlyOnX64) {
    std::vector<REGSAM> rights;
    const IMPORT_SWAP(RegOpenKeyExW) spy{[&](HKEY, LPCWSTR, DWORD, REGSAM wanted, HKEY*) {
        rights.push_back(wanted);
        return ERROR_FILE_NOT_FOUND;
    }};
    for (const WORD architecture : {PROCESSOR_ARCHITECTURE_AMD64, PROCESSOR_ARCHITECTURE_INTEL}) {
        const FakeArchitecture machine{architecture};
        for (const int view : {0, 1, 2, 7}) {
            rk_reg_key_exists(path.c_str(), view);
        }
    }
    EXPECT_THAT(rights, testing::ElementsAre(0x20119, 0x20019, 0x20119, 0x20119, 0x20019, 0x20019, 0x20019, 0x20019));
}

}  // namespace
