#include "librkcrypto/rk_code.h"

#include <gmock/gmock.h>

#include <climits>
#include <functional>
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

// What is missing is said, and each call fails before it writes anything.
TEST(Base64, ACallWithoutItsArgumentsOrAWholeHandleIsRefused) {
    const UniqueResource<rk_code_handle*, rk_code_free> handle{rk_code_init(0)};
    rk_code_handle noContext = *handle.get();
    noContext.context = nullptr;
    rk_code_handle noCoders = *handle.get();
    noCoders.encode = nullptr;
    noCoders.decode = nullptr;
    const std::string data = "foo";
    char text[8] = "-------";
    uint32_t size = 7;
    const auto encode = [](rk_code_handle* h, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen) {
        return [=] { return rk_code_encode(h, in, inlen, out, outlen); };
    };
    const auto decode = [&text, &size](rk_code_handle* h, const char* in, uint32_t inlen) {
        return [=, &text, &size] { return rk_code_decode(h, in, inlen, reinterpret_cast<uint8_t*>(text), &size); };
    };
    const auto oneshot = [&text](uint32_t id, const uint8_t* in, uint32_t inlen, uint32_t* outlen) {
        return [=, &text] { return rk_code_encode_buffer_oneshot(id, in, inlen, text, outlen); };
    };
    const uint8_t* const in = asBytes(data);
    const struct {
        std::function<int()> call;
        std::vector<std::string> logged;
    } cases[] = {
        {encode(nullptr, in, 3, text, &size), {"invalid input", "encoding failed"}},
        {encode(handle.get(), nullptr, 3, text, &size), {"invalid input", "encoding failed"}},
        {encode(handle.get(), in, 3, text, nullptr), {"invalid input", "encoding failed"}},
        {encode(&noContext, in, 3, text, &size), {"not initialized", "encoding failed"}},
        {encode(&noCoders, in, 3, text, &size), {"not initialized", "encoding failed"}},
        {decode(&noCoders, "Zm9v", 4), {"not initialized", "decoding failed"}},
        // No length that an int cannot hold is measured, not even for a size query.
        {encode(handle.get(), in, 1u + INT_MAX, nullptr, &size),
         {"input or output pointers invalid", "encoding failed"}},
        {decode(handle.get(), "Zm9v", 1u + INT_MAX), {"input or output pointers invalid", "decoding failed"}},
        {oneshot(0, nullptr, 3, &size), {"invalid input"}},
        {oneshot(0, in, 0, &size), {"invalid input"}},
        {oneshot(0, in, 3, nullptr), {"invalid input"}},
        {oneshot(1, in, 3, &size),
         {"unsupported coding method given", "initialization failed", "Unable to obtain handle"}},
        // The slots of a handle check their context too.
        {[&] { return handle->encode(nullptr, in, 3, text, &size); }, {"Handle or function pointers corrupt"}},
        {[&] { return handle->decode(nullptr, "Zm9v", 4, reinterpret_cast<uint8_t*>(text), &size); },
         {"Handle or function pointers corrupt"}},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        const LogCapture log;
        EXPECT_EQ(cases[row].call(), RK_FAILED) << row;
        EXPECT_EQ(log.messages(RK_ERROR | RK_WARN), cases[row].logged) << row;
        EXPECT_STREQ(text, "-------") << row;
        EXPECT_EQ(size, 7u) << row;
    }
}

}  // namespace
