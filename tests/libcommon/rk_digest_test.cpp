#include "libcommon/rk_digest.h"

#include <gmock/gmock.h>
#include <io.h>

#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "support/import_swap.h"
#include "support/temp_folder.h"

namespace {

std::string taken(char* text) {
    const UniqueMallocBlock<char> owner{text};
    return text != nullptr ? text : "(null)";
}

TEST(Digest, Crc32GivesTheStandardCheckValueInOnePieceOrTwo) {
    uint32_t crc = 0;
    EXPECT_EQ(rk_buffer_crc32("123456789", 9, &crc), RK_OK);
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(rk_crc32(rk_crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(rk_crc32(7, nullptr, 0), 7u);
    EXPECT_EQ(rk_buffer_crc32("", 0, &crc), RK_FAILED);
}

TEST(Digest, Md5GivesThePublishedValuesHoweverTheInputIsCut) {
    const std::pair<std::string_view, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : cases) {
        for (uint32_t cut = 0; cut <= text.size(); ++cut) {
            rk_md5_context context;
            uint8_t digest[RK_MD5_SIZE];
            rk_md5_init(&context);
            rk_md5_update(&context, text.data(), cut);
            rk_md5_update(&context, text.data() + cut, static_cast<uint32_t>(text.size()) - cut);
            rk_md5_final(digest, &context);
            ASSERT_EQ(taken(rk_hex_string(digest, sizeof digest, "")), expected) << cut;
            ASSERT_THAT(context.state, testing::Each(0u));
        }
    }
    rk_md5_context context;
    rk_md5_init(&context);
    uint8_t digest[RK_MD5_SIZE] = {7};
    rk_md5_final(digest, nullptr);
    rk_md5_final(nullptr, &context);
    EXPECT_EQ(digest[0], 7);
    EXPECT_EQ(context.state[0], 0x67452301u);
}

TEST(Digest, AFileIsReadWholeAndAsBytes) {
    const TempFolder folder;
    const struct {
        std::string content;
        uint32_t crc;
        const char* md5;
    } cases[] = {
        {"", 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {"\r\n\x1A\xFF", 0x43969741, "074c1e257828de7691e59ca262904f54"},
        {std::string(1000000, 'a'), 0xDC25BFBC, "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& [content, expectedCrc, md5] : cases) {
        const std::string file = folder.write("file", content);
        uint32_t crc = 1;
        char hex[33];
        EXPECT_EQ(rk_file_crc32(file.c_str(), &crc), RK_OK);
        EXPECT_EQ(crc, expectedCrc);
        EXPECT_EQ(rk_file_md5_hex(file.c_str(), hex, sizeof hex), RK_OK);
        EXPECT_STREQ(hex, md5);
        EXPECT_EQ(rk_file_md5_hex(file.c_str(), hex, sizeof hex - 1), RK_FAILED);
    }
}

TEST(Digest, AFileThatCannotBeReadHasNone) {
    const TempFolder folder;
    const std::string unreadable = folder.write("file", "content");
    const std::string missing = folder / "missing";
    const IMPORT_SWAP(_read) badDisk{[](auto...) { return -1; }};
    for (const char* path : {unreadable.c_str(), missing.c_str(), static_cast<const char*>(nullptr)}) {
        uint32_t crc = 1;
        uint8_t digest[RK_MD5_SIZE];
        EXPECT_EQ(rk_file_crc32(path, &crc), RK_FAILED);
        EXPECT_EQ(crc, 1u);
        EXPECT_EQ(rk_file_md5(path, digest, sizeof digest), RK_FAILED);
    }
}

TEST(Digest, AResultNeedsItsPlaceAndItsRoom) {
    const TempFolder folder;
    const std::string file = folder.write("file", "content");
    uint32_t crc = 1;
    uint8_t digest[RK_MD5_SIZE];
    char hex[RK_MD5_HEX_SIZE];
    EXPECT_THAT((std::vector{rk_buffer_crc32(nullptr, 3, &crc), rk_buffer_crc32("abc", 3, nullptr),
                             rk_file_crc32(file.c_str(), nullptr), rk_file_md5(file.c_str(), nullptr, sizeof digest),
                             rk_file_md5(file.c_str(), digest, sizeof digest - 1),
                             rk_file_md5_hex(file.c_str(), nullptr, sizeof hex),
                             rk_file_md5_hex((folder / "missing").c_str(), hex, sizeof hex)}),
                testing::Each(RK_FAILED));
    EXPECT_EQ(crc, 1u);
    rk_md5_init(nullptr);
    rk_md5_update(nullptr, "abc", 3);
    // Bytes that are not there leave the context as it was: it still digests nothing.
    rk_md5_context context;
    rk_md5_init(&context);
    rk_md5_update(&context, nullptr, 3);
    rk_md5_final(digest, &context);
    EXPECT_EQ(taken(rk_hex_string(digest, sizeof digest, "")), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Hex, SeparatorsStandBetweenTheBytes) {
    EXPECT_EQ(taken(rk_hex_string("\x01\xAB\x00", 3, ", ")), "01, ab, 00");
    EXPECT_EQ(taken(rk_hex_string_reversed("\x01\xAB", 2, ":")), "ab:01");
    EXPECT_EQ(taken(rk_hex_string("\x01", 1, ":")), "01");
    for (const auto function : {rk_hex_string, rk_hex_string_reversed}) {
        EXPECT_EQ(function("a", 0, ":"), nullptr);
        EXPECT_EQ(function("a", -1, ":"), nullptr);
        EXPECT_EQ(function("a", 1, nullptr), nullptr);
        EXPECT_EQ(function(nullptr, 1, ":"), nullptr);
    }
}

TEST(Hex, UpperCaseNeedsRoomForTheTerminator) {
    char text[5];
    uint32_t size = 4;
    EXPECT_EQ(rk_hex_encode_upper("\x01\xAB", 2, text, &size), RK_FAILED);
    EXPECT_EQ(rk_hex_encode_upper("\x01\xAB", 2, nullptr, &size), RK_OK);
    ASSERT_EQ(size, 5u);
    EXPECT_EQ(rk_hex_encode_upper("\x01\xAB", 2, text, &size), RK_OK);
    EXPECT_STREQ(text, "01AB");
    // Twice this length wraps to 0 in 32 bits.
    EXPECT_EQ(rk_hex_encode_upper("", 0x80000000, text, &size), RK_FAILED);
    EXPECT_EQ(rk_hex_encode_upper(nullptr, 2, nullptr, &size), RK_FAILED);
    EXPECT_EQ(rk_hex_encode_upper("\x01\xAB", 2, nullptr, nullptr), RK_FAILED);
    EXPECT_EQ(size, 5u);
}

}  // namespace
