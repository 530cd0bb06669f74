#include "librkcrypto/rk_crypt.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <io.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <vector>

#include "libcommon/rk_status.h"
#include "librkcrypto/openssl_use.h"
#include "support/bytes.h"
#include "support/crt_heap.h"
#include "support/log_capture.h"
#include "support/no_blocks.h"
#include "support/temp_folder.h"
#include "support/test_keys.h"

namespace {

using testing::ElementsAre;

// Callers of the function library compile against this number, the room that an output needs beyond its input.
static_assert(RK_CRYPT_BLOCK_SIZE == 16);

// NIST SP 800-38A, F.2.5.
const std::string kKey = bytes("603deb1015ca71be2b73aef0857d7781 1f352c073b6108d72d9810a30914dff4");
const std::string kIv = bytes("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = bytes("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51");
const std::string kSealed = bytes("f58c4c04d6e5f1ba779eabfb5f7bfbd6 9cfc4e967edb808d679f777bc6702c7d");
// Then a whole block of padding, sixteen bytes of 0x10 chained to the vector's last block.
const std::string kSealedAndPadded = kSealed + bytes("3a3aa5e0213db1a9901f9036cf5102d2");

using BufferOneshot = decltype(&rk_crypt_encrypt_buffer_oneshot);
constexpr BufferOneshot kEncrypt = rk_crypt_encrypt_buffer_oneshot;
constexpr BufferOneshot kDecrypt = rk_crypt_decrypt_buffer_oneshot;

std::optional<std::string> run(BufferOneshot oneshot, std::string_view in, std::string_view key = kKey,
                               std::string_view iv = kIv, uint32_t id = 0) {
    std::string out(in.size() + 16, '\0');
    int length = 0;
    if (oneshot(id, asBytes(key), key.size(), asBytes(iv), iv.size(), asBytes(in), in.size(), asBuffer(out), &length) !=
        RK_OK) {
        return {};
    }
    return out.substr(0, length);
}

TEST(Cipher, AesMatchesThePublishedVectorAndAddsAPaddingBlock) {
    const std::string sealed = run(kEncrypt, kPlain).value();
    EXPECT_EQ(sealed, kSealedAndPadded);
    EXPECT_EQ(run(kDecrypt, sealed), kPlain);

    const LogCapture log;
    EXPECT_EQ(run(kDecrypt, sealed, std::string(32, 'k')), std::nullopt);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("EVP_DecryptFinal_ex failed", "decrypting final failed", "rk_crypt_decrypt_final failed"));
}

TEST(Cipher, Rc4MatchesRfc6229AndLeavesAesAvailable) {
    const std::string key = bytes("0102030405060708090a0b0c0d0e0f10");
    const std::string stream = bytes("9ac7cc9a609d1ef7b2932899cde41b97 5248c4959014126a6e8a84f11d1a9e1c");
    EXPECT_EQ(run(kEncrypt, std::string(32, '\0'), key, {}, 1), stream);
    EXPECT_EQ(run(kDecrypt, stream, key, {}, 1), std::string(32, '\0'));
    EXPECT_EQ(run(kEncrypt, kPlain, key.substr(1), {}, 1), std::nullopt);
    EXPECT_EQ(run(kEncrypt, std::string(1, '\0'), key, {}, 1), stream.substr(0, 1)) << "one byte is enough";
    EXPECT_EQ(run(kEncrypt, kPlain), kSealedAndPadded);
}

TEST(Cipher, ShortKeysShortIvsAndUnknownIdsAreRefused) {
    const LogCapture log;
    EXPECT_EQ(run(kEncrypt, kPlain, kKey.substr(1)), std::nullopt);
    EXPECT_EQ(run(kDecrypt, kSealed, kKey, kIv.substr(1)), std::nullopt);
    EXPECT_EQ(rk_crypt_init(2), nullptr);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("invalid input", "rk_crypt_encrypt_init failed", "invalid input",
                            "rk_crypt_decrypt_init failed", "Unsupported algorithm", "initialization failed"));
}

TEST(Cipher, AHandleNeedsAnInitAndKeepsNothingFromTheLastOne) {
    const UniqueResource<rk_crypt_handle*, rk_crypt_free> handle{rk_crypt_init(0)};
    std::string out(64, '\0');
    int length = 0;
    const auto update = [&] {
        return rk_crypt_encrypt_update(handle.get(), asBuffer(out), &length, asBytes(kPlain), 20);
    };
    EXPECT_EQ(update(), RK_FAILED);

    ASSERT_EQ(rk_crypt_encrypt_init(handle.get(), asBytes(kKey), 32, asBytes(kIv), 16), RK_OK);
    ASSERT_EQ(update(), RK_OK);
    ASSERT_EQ(rk_crypt_encrypt_init(handle.get(), asBytes(kKey), 32, nullptr, 0), RK_OK);
    ASSERT_EQ(update(), RK_OK);
    EXPECT_EQ(out.substr(0, length), run(kEncrypt, kPlain, kKey, std::string(16, '\0'))->substr(0, 16));

    // One byte is enough to go in; none is not.
    EXPECT_EQ(rk_crypt_encrypt_update(handle.get(), asBuffer(out), &length, asBytes(kPlain), 1), RK_OK);
    EXPECT_EQ(rk_crypt_encrypt_update(handle.get(), asBuffer(out), &length, asBytes(kPlain), 0), RK_FAILED);
    // A key that is not there is refused, whatever length it is said to have.
    EXPECT_EQ(
        rk_crypt_encrypt_buffer_oneshot(0, nullptr, 32, asBytes(kIv), 16, asBytes(kPlain), 32, asBuffer(out), &length),
        RK_FAILED);
}

TEST(Cipher, ABufferCallWithoutAnyOfItsArgumentsIsRefused) {
    std::string out(64, '\0');
    int length = 0;
    const struct {
        const uint8_t* in;
        int inlen;
        uint8_t* out;
        int* outlen;
        uint32_t keylen;
    } cases[] = {
        {asBytes(kPlain), 32, asBuffer(out), nullptr, 32}, {nullptr, 32, asBuffer(out), &length, 32},
        {asBytes(kPlain), 0, asBuffer(out), &length, 32},  {asBytes(kPlain), 32, nullptr, &length, 32},
        {asBytes(kPlain), 32, asBuffer(out), &length, 0},
    };
    for (const BufferOneshot oneshot : {kEncrypt, kDecrypt}) {
        for (const auto& [in, inlen, to, outlen, keylen] : cases) {
            const LogCapture log;
            EXPECT_EQ(oneshot(0, asBytes(kKey), keylen, asBytes(kIv), 16, in, inlen, to, outlen), RK_FAILED);
            EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("invalid input"));
        }
    }
    EXPECT_EQ(out, std::string(64, '\0'));
    EXPECT_EQ(length, 0);
}

TEST(Cipher, WithoutMemoryForAHandleThereIsNone) {
    const LogCapture log;
    std::string out(64, '\0');
    int length = 0;
    {
        const NoNextBlockOf noHandle{sizeof(rk_crypt_handle)};
        EXPECT_EQ(rk_crypt_init(0), nullptr);
    }
    const NoNextBlockOf noHandle{sizeof(rk_crypt_handle)};
    EXPECT_EQ(kEncrypt(0, asBytes(kKey), 32, asBytes(kIv), 16, asBytes(kPlain), 32, asBuffer(out), &length), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("memory allocation failure", "memory allocation failure", "Unable to obtain handle"));
}

// The size of the block that libcrypto asks for its cipher context, which its headers keep to themselves: the
// first size whose failure leaves libcrypto without a context.
size_t cipherContextSize() {
    const OpenSslUse openssl;
    for (size_t size = 1; size <= 4096; ++size) {
        const NoNextBlockOf noBlock{size};
        EVP_CIPHER_CTX* const context = EVP_CIPHER_CTX_new();
        if (context == nullptr) {
            return size;
        }
        EVP_CIPHER_CTX_free(context);
    }
    return 0;
}

// The host makes handles for as long as it runs: one that fails for want of memory keeps no block.
TEST(Cipher, WithoutMemoryForLibcryptosContextThereIsNoHandleAndNothingIsKept) {
    constexpr int kTries = 200;
    const size_t contextSize = cipherContextSize();
    ASSERT_NE(contextSize, 0u);
    // The number of handles given.
    const auto tryTimes = [contextSize](int tries) {
        int handles = 0;
        for (int i = 0; i < tries; ++i) {
            const NoNextBlockOf noContext{contextSize};
            const UniqueResource<rk_crypt_handle*, rk_crypt_free> handle{rk_crypt_init(RK_CRYPT_AES_256_CBC)};
            handles += handle ? 1 : 0;
        }
        return handles;
    };
    {
        const LogCapture log;
        EXPECT_EQ(tryTimes(1), 0);
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("initialization failed"));
    }
    EXPECT_EQ(tryTimes(kTries), 0);  // What a first use keeps for good is kept before the reading.
    const int64_t before = heapInUse();
    EXPECT_EQ(tryTimes(kTries), 0);
    EXPECT_LT(heapInUse() - before, kTries);
}

// Each step says what is missing: an argument, or a part of the handle that the steps need.
TEST(Cipher, AStepWithoutItsArgumentsOrAWholeHandleIsRefused) {
    const UniqueResource<rk_crypt_handle*, rk_crypt_free> handle{rk_crypt_init(0)};
    rk_crypt_handle noContext = *handle.get();
    noContext.context = nullptr;
    rk_crypt_handle noSteps = *handle.get();
    noSteps.encrypt = {};
    noSteps.decrypt = {};
    std::string out(64, '-');
    int length = -5;
    uint8_t* const to = asBuffer(out);
    const uint8_t* const key = asBytes(kKey);
    const uint8_t* const in = asBytes(kPlain);
    const auto steps = [&](rk_crypt_handle* h) {
        return std::vector<std::function<int()>>{
            [=] { return rk_crypt_encrypt_init(h, key, 32, nullptr, 0); },
            [=, &length] { return rk_crypt_encrypt_update(h, to, &length, in, 16); },
            [=, &length] { return rk_crypt_encrypt_final(h, to, &length); },
            [=] { return rk_crypt_decrypt_init(h, key, 32, nullptr, 0); },
            [=, &length] { return rk_crypt_decrypt_update(h, to, &length, in, 16); },
            [=, &length] { return rk_crypt_decrypt_final(h, to, &length); },
        };
    };
    std::vector<std::pair<std::function<int()>, const char*>> cases;
    for (rk_crypt_handle* const h : {&noContext, &noSteps}) {
        for (const auto& step : steps(h)) {
            cases.emplace_back(step, "not initialized");
        }
    }
    rk_crypt_handle* const h = handle.get();
    ASSERT_EQ(rk_crypt_encrypt_init(h, key, 32, nullptr, 0), RK_OK);
    cases.insert(cases.end(),
                 {
                     {[&] { return rk_crypt_decrypt_init(h, nullptr, 32, nullptr, 0); }, "invalid input"},
                     {[&] { return rk_crypt_encrypt_update(nullptr, to, &length, in, 16); }, "invalid input"},
                     {[&] { return rk_crypt_encrypt_update(h, to, nullptr, in, 16); }, "invalid input"},
                     {[&] { return rk_crypt_encrypt_update(h, to, &length, nullptr, 16); }, "invalid input"},
                     {[&] { return rk_crypt_decrypt_update(nullptr, to, &length, in, 16); }, "invalid input"},
                     {[&] { return rk_crypt_decrypt_update(h, nullptr, &length, in, 16); }, "not initialized"},
                     {[&] { return rk_crypt_encrypt_final(nullptr, to, &length); }, "invalid input"},
                     {[&] { return rk_crypt_encrypt_final(h, nullptr, &length); }, "invalid input"},
                     {[&] { return rk_crypt_decrypt_final(h, to, nullptr); }, "invalid input"},
                     {[&] { return h->encrypt.update(nullptr, to, &length, in, 16); }, "handle data corrupt"},
                     {[&] { return rk_crypt_free(nullptr); }, "invalid handle"},
                 });
    for (size_t row = 0; row < cases.size(); ++row) {
        const LogCapture log;
        EXPECT_EQ(cases[row].first(), RK_FAILED) << row;
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre(cases[row].second)) << row;
    }
    EXPECT_EQ(out, std::string(64, '-'));
    EXPECT_EQ(length, -5);
}

class CipherFiles : public testing::Test {
protected:
    static int encryptFile(const std::string& from, const std::string& to, uint32_t keylen = 32) {
        return rk_crypt_encrypt_file_oneshot(0, asBytes(kKey), keylen, asBytes(kIv), 16, from.c_str(), to.c_str());
    }

    TempFolder folder;
    const std::string content = kPlain + std::string(3000, '\n') + "\x1A\r\n";
    const std::string in = folder.write("in", content);
    const std::string out = folder.write("out", std::string(9000, 'o'));
};

TEST_F(CipherFiles, TheOutputIsReplacedByTheBareResult) {
    ASSERT_EQ(encryptFile(in, out), RK_OK);
    EXPECT_EQ(readFile(out), run(kEncrypt, content));

    const std::string back = folder / "back";
    ASSERT_EQ(rk_crypt_decrypt_file_oneshot(0, asBytes(kKey), 32, asBytes(kIv), 16, out.c_str(), back.c_str()), RK_OK);
    EXPECT_EQ(readFile(back), content);

    // Another key spoils the padding, which shows only at the end.
    const LogCapture log;
    const std::string otherKey(32, 'k');
    EXPECT_EQ(rk_crypt_decrypt_file_oneshot(0, asBytes(otherKey), 32, asBytes(kIv), 16, out.c_str(), back.c_str()),
              RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR),
                ElementsAre("EVP_DecryptFinal_ex failed", "decrypting final failed", "rk_crypt_decrypt_final failed"));
}

// Descriptor 0 is the host's standard input, or the first file that a host without one opened.
TEST_F(CipherFiles, OnlyTheirOwnDescriptorsAreClosed) {
    const int saved = _dup(0);  // -1 without a standard input.
    const int held = _open(folder.write("held", "x").c_str(), _O_RDONLY);
    ASSERT_EQ(_dup2(held, 0), 0);
    _close(held);
    EXPECT_EQ(encryptFile(in, out), RK_OK);
    struct _stat64 status {};
    EXPECT_EQ(_fstat64(0, &status), 0) << "descriptor 0 was closed";
    if (saved >= 0) {
        _dup2(saved, 0);
        _close(saved);
    } else {
        _close(0);
    }
}

TEST_F(CipherFiles, ARefusedCallDestroysNothing) {
    EXPECT_EQ(encryptFile(in, folder / ".\\IN"), RK_FAILED);
    EXPECT_EQ(encryptFile(folder / "missing", out), RK_FAILED);
    EXPECT_EQ(encryptFile(in, out, 16), RK_FAILED);
    for (const auto& [from, to] : {std::pair{in.c_str(), static_cast<const char*>(nullptr)}, {nullptr, out.c_str()}}) {
        const LogCapture log;
        EXPECT_EQ(rk_crypt_decrypt_file_oneshot(0, asBytes(kKey), 32, asBytes(kIv), 16, from, to), RK_FAILED);
        EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("invalid input"));
    }
    EXPECT_EQ(readFile(in), content);
    EXPECT_EQ(readFile(out), std::string(9000, 'o'));
}

TEST_F(CipherFiles, AFailedReadOrWriteIsAFailure) {
    {
        const IMPORT_SWAP(_read) unreadable{[](auto...) { return -1; }};
        EXPECT_EQ(encryptFile(in, out), RK_FAILED);
    }
    const IMPORT_SWAP(_write) diskFull{[](int, const void*, unsigned count) { return static_cast<int>(count / 2); }};
    EXPECT_EQ(encryptFile(in, out), RK_FAILED);
}

}  // namespace
