#include "libcommoncpp/vtlocale.h"

#include <gmock/gmock.h>

#include "libcommon/scoped.h"
#include "support/log_capture.h"

namespace {

TEST(Locale, TheCodeIsAsMuchAsWindowsTells) {
    const struct {
        int failingCall;
        const char* code;
        std::vector<std::string> errors;
    } cases[] = {
        {0, "fr-ca", {}},
        {1, "en-us", {"GetLocaleInfo Get Language buffer length err=87"}},
        {2, "en-us", {"GetLocaleInfo Fill language buffer err=87"}},
        {3, "fr", {}},
        {4, "fr", {"GetLocaleInfo Fill location buffer err=87"}},
    };
    for (const auto& test : cases) {
        const LogCapture log;
        int calls = 0;
        const IMPORT_SWAP(GetLocaleInfoA) canada{[&](LCID locale, LCTYPE what, char* text, int size) {
            EXPECT_EQ(locale, LOCALE_SYSTEM_DEFAULT);
            return IMPORT_SWAP(GetLocaleInfoA)::real(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), what, text,
                                                     ++calls == test.failingCall ? -1 : size);
        }};
        EXPECT_EQ(getLangCodeString(), test.code);
        EXPECT_EQ(log.messages(), test.errors);
    }
}

TEST(Locale, TheStoredTextSurvivesBeingSetToItself) {
    const ScopeExit restore{[before = GetVTLocale()] { SetVTLocale(before); }};
    const LogCapture log;
    SetVTLocale("de-de");
    SetVTLocale(GetVTLocale());
    EXPECT_EQ(GetVTLocale(), "de-de");
    EXPECT_THAT(log.messages(RK_INFO), testing::ElementsAre("Locale is set to de-de.", "Locale is set to de-de."));
}

}  // namespace
