#include "libcommoncpp/vtlocale.h"

#include <windows.h>

#include <optional>

#include "libcommon/loader_lock.h"
#include "libcommon/rk_log.h"
#include "libcommoncpp/string_utils.h"

RK_LOG_SOURCE("vtlocale");

namespace {

// Lives as long as the log: ready before any ordinary global's constructor can ask for it, and still
// there when their destructors run.
[[gnu::init_priority(kLogLifetime)]] std::string g_locale;

// With the terminator; 0 on failure.
int sizeOfLocaleText(LCTYPE what) {
    return GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, what, nullptr, 0);
}

std::optional<std::string> readLocaleText(LCTYPE what, int size) {
    std::string text(size, '\0');
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, what, text.data(), size) == 0) {
        return std::nullopt;
    }
    return text.c_str();
}

}  // namespace

void getLangCode(std::string& code) {
    code = "en-us";
    const int languageSize = sizeOfLocaleText(LOCALE_SISO639LANGNAME);
    if (languageSize == 0) {
        RK_LOG(RK_ERROR, "GetLocaleInfo Get Language buffer length err=%d", static_cast<int>(GetLastError()));
        return;
    }
    const auto language = readLocaleText(LOCALE_SISO639LANGNAME, languageSize);
    if (!language) {
        RK_LOG(RK_ERROR, "GetLocaleInfo Fill language buffer err=%d", static_cast<int>(GetLastError()));
        return;
    }
    code = *language;
    if (const int countrySize = sizeOfLocaleText(LOCALE_SISO3166CTRYNAME); countrySize != 0) {
        if (const auto country = readLocaleText(LOCALE_SISO3166CTRYNAME, countrySize)) {
            code += '-' + *country;
        } else {
            RK_LOG(RK_ERROR, "GetLocaleInfo Fill location buffer err=%d", static_cast<int>(GetLastError()));
        }
    }
    code = ToLower(code);
}

std::string getLangCodeString() {
    std::string code;
    getLangCode(code);
    return code;
}

void SetVTLocale(const std::string& locale) {
    g_locale = locale;
    RK_LOG(RK_INFO, "Locale is set to %s.", g_locale.c_str());
}

const std::string& GetVTLocale() {
    return g_locale;
}
