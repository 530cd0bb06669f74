// Who the process runs as.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "libcommon/rk_status.h"
#include "libcommon/rk_system.h"
#include "libcommon/scoped.h"

namespace {

// Empty on failure.
std::vector<BYTE> tokenInformation(const UniqueHandle& token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    if (!token ||
        (!GetTokenInformation(token.get(), kind, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)) {
        return {};
    }
    std::vector<BYTE> block(size);
    if (!GetTokenInformation(token.get(), kind, block.data(), size, &size)) {
        return {};
    }
    return block;
}

UniqueHandle processToken() {
    HANDLE token = nullptr;
    return UniqueHandle{OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ? token : nullptr};
}

UniqueHandle effectiveToken() {
    if (HANDLE token = nullptr; OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, /*OpenAsSelf=*/TRUE, &token)) {
        return UniqueHandle{token};
    }
    return GetLastError() == ERROR_NO_TOKEN ? processToken() : UniqueHandle{};
}

}  // namespace

int rk_is_local_system_token() {
    const std::vector<BYTE> block = tokenInformation(processToken(), TokenUser);
    return !block.empty() &&
           IsWellKnownSid(reinterpret_cast<const TOKEN_USER*>(block.data())->User.Sid, WinLocalSystemSid);
}

int rk_is_local_system() {
    return rk_answer(rk_is_local_system_token() > 0);
}

int rk_is_admin() {
    const std::vector<BYTE> block = tokenInformation(effectiveToken(), TokenGroups);
    if (block.empty()) {
        return RK_NO;
    }
    const auto* const list = reinterpret_cast<const TOKEN_GROUPS*>(block.data());
    return rk_answer(std::any_of(list->Groups, list->Groups + list->GroupCount, [](const SID_AND_ATTRIBUTES& group) {
        return IsWellKnownSid(group.Sid, WinBuiltinAdministratorsSid);
    }));
}

int rk_get_user_name(char* buffer, uint32_t size) {
    DWORD room = size;
    return rk_status(buffer != nullptr && GetUserNameA(buffer, &room));
}
