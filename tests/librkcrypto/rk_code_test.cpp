#include "librkcrypto/rk_code.h"

#include <gmock/gmock.h>

#include <optional>

#include "libcommon/rk_status.h"
#include "support/log_capture.h"
#include "support/test_keys.h"

namespace {

using testing::ElementsAre;

std::optional<std::string> encode(std::string_view data, uint32_t room) {
    std::string text(room, '?');
    if (rk_code_encode_buffer_oneshot(0, asBytes(data), data.size(), text.data(), &room) != RK_OK) {
        return {};
    }
    return text.substr(0, room);
}

std::optional<std::string> decode(std::string_view text, uint32_t room) {
    std::string data(room, '?');
    if (rk_code_decode_buffer_oneshot(0, text.data(), text.size(), asBuffer(data), &room) != RK_OK) {
        return {};
    }
    return data.substr(0, room);
}

TEST(Base64, TheVectorsOfRfc4648FitExactlyAndNoLess) {
    std::vector<std::pair<std::string, std::string>> vectors = {
        {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},         {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"}};
    // On and around the sizes of OpenSSL's buffers, and far beyond one line.
    for (const size_t groups : {255, 256, 341, 2000}) {
        vectors.emplace_back(std::string(3 * groups + 1, '\0'), std::string(4 * groups + 2, 'A') + "==");
    }
    for (const auto& [data, text] : vectors) {
        EXPECT_EQ(encode(data, text.size()), text);
        EXPECT_EQ(encode(data, text.size() - 1), std::nullopt);
        EXPECT_EQ(decode(text, data.size()), data);
        EXPECT_EQ(decode(text, data.size() + 9), data);
        EXPECT_EQ(decode(text, data.size() - 1), std::nullopt);
    }
}

TEST(Base64, OtherTextIsRefused) {
    for (const char* text : {"", "!!!!", "Zm9vY", "Zm9v!mFy", "Zg==Zg==", "Z===", "====", "Zm9v\n", "Zm9v    "}) {
        EXPECT_EQ(decode(text, 64), std::nullopt) << text;
    }
}

TEST(Base64, SizeQueriesAndBadCalls) {
    LogCapture log;
    const UniqueResource<rk_code_handle*, rk_code_free> handle{rk_code_init(0)};
    const std::string data(512, 'x');
    uint32_t size = 0;
    EXPECT_EQ(rk_code_encode(handle.get(), asBytes(data), 512, nullptr, &size), RK_OK);
    EXPECT_EQ(size, 684u);
    EXPECT_EQ(rk_code_decode(handle.get(), data.data(), 67, nullptr, &size), RK_OK);
    EXPECT_EQ(size, 48u);

    log.clear();
    EXPECT_EQ(rk_code_encode(handle.get(), asBytes(data), 0, nullptr, &size), RK_FAILED);
    EXPECT_THAT(log.records(), ElementsAre(LogRecord{RK_ERROR, "rk_code", "rk_code_encode", "invalid input"},
                                           LogRecord{RK_ERROR, "rk_code", "rk_code_encode", "encoding failed"}));
    EXPECT_EQ(rk_code_init(1), nullptr);
    EXPECT_EQ(rk_code_free(nullptr), RK_FAILED);
}

}  // namespace
