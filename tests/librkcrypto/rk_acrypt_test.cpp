#include <gmock/gmock.h>
#include <openssl/objects.h>
#include <openssl/pem.h>

#include <functional>
#include <string>
#include <vector>

#include "librkcrypto/rk_acrypt_openssl.h"
#include "support/log_capture.h"
#include "support/test_keys.h"

namespace {

using testing::ElementsAre;

// Callers of the function library compile against these ids. RK_ACRYPT_SIZE_GIVEN is the -8 that run()
// expects before it encrypts or decrypts.
static_assert(RK_PADDING_PKCS1 == 1);
static_assert(RK_PADDING_SSLV23 == 2);
static_assert(RK_PADDING_NONE == 3);
static_assert(RK_PADDING_OAEP == 4);
static_assert(RK_PADDING_X931 == 5);
static_assert(RK_HASH_SHA1 == 0);
static_assert(RK_HASH_SHA256 == 1);
static_assert(RK_HASH_SHA256_WITH_RSA == 2);
static_assert(RK_HASH_MD5 == 3);

class Rsa : public testing::Test {
protected:
    // Empty on failure.
    static std::string run(decltype(&rk_acrypt_encrypt_oneshot_openssl) oneshot, std::string_view from, const char* pem,
                           int padding) {
        uint32_t size = 0;
        if (oneshot(from.size(), asBytes(from), nullptr, &size, pem, padding) != -8) {
            return "";
        }
        EXPECT_EQ(size, uint32_t{TestKeys::kSize});
        std::string to(size, '\0');
        const int status = oneshot(from.size(), asBytes(from), asBuffer(to), &size, pem, padding);
        return status == RK_OK ? to.substr(0, size) : "";
    }

    std::string encrypt(std::string_view text, int padding) const {
        return run(rk_acrypt_encrypt_oneshot_openssl, text, keys.publicPem(), padding);
    }

    const TestKeys keys;
    const std::string secret = std::string(48, 's');
    LogCapture log;
};

TEST_F(Rsa, AnEmptyMessageComesBackEmpty) {
    const std::string sealed = run(rk_acrypt_encrypt_oneshot_withPrivateKey, "", keys.privatePem(), 1);
    ASSERT_EQ(sealed.size(), size_t{TestKeys::kSize});
    std::string to(TestKeys::kSize, 'x');
    uint32_t size = 99;
    EXPECT_EQ(rk_acrypt_decrypt_oneshot_withPublicKey(static_cast<int>(sealed.size()), asBytes(sealed), asBuffer(to),
                                                      &size, keys.publicPem(), 1),
              RK_OK);
    EXPECT_EQ(size, 0u);

    // The size queries of these two warn, where that of the public key's encryption does not.
    EXPECT_EQ(rk_acrypt_decrypt_oneshot_withPublicKey(static_cast<int>(sealed.size()), asBytes(sealed), nullptr, &size,
                                                      keys.publicPem(), 1),
              -8);
    EXPECT_EQ(size, uint32_t{TestKeys::kSize});
    EXPECT_EQ(log.messages(RK_WARN), std::vector<std::string>(2, "Memory not allocated for the input."));
}

TEST_F(Rsa, EncryptionUsesThePaddingThatTheIdNames) {
    EXPECT_EQ(keys.decrypt(encrypt(secret, 4), RSA_PKCS1_OAEP_PADDING), secret);
    EXPECT_EQ(keys.decrypt(encrypt(secret, 1), RSA_PKCS1_PADDING), secret);
    EXPECT_NE(encrypt(secret, 4), encrypt(secret, 4));
    const std::string block(TestKeys::kSize, 'b');
    for (const int none : {3, 9}) {
        EXPECT_EQ(keys.decrypt(encrypt(block, none), RSA_NO_PADDING), block);
    }
    EXPECT_THAT(log.messages(RK_WARN), testing::IsEmpty());

    EXPECT_EQ(encrypt(secret, 3), "");
    EXPECT_EQ(encrypt(secret, 2), "");
    EXPECT_EQ(encrypt(block.substr(41), 4), "");
    EXPECT_EQ(log.messages(RK_WARN), std::vector<std::string>(3, "Failed to encrypt the data"));
}

TEST_F(Rsa, ThePublicKeyRecoversWhatThePrivateKeyEncrypted) {
    for (const int padding : {1, 5}) {
        std::string sealed = run(rk_acrypt_encrypt_oneshot_withPrivateKey, secret, keys.privatePem(), padding);
        EXPECT_EQ(run(rk_acrypt_decrypt_oneshot_withPublicKey, sealed, keys.publicPem(), padding), secret);
        EXPECT_EQ(run(rk_acrypt_decrypt_oneshot_withPublicKey, sealed, keys.publicPem(), 6 - padding), "");
    }
}

TEST_F(Rsa, AKeyOfTheWrongKindIsRefused) {
    EXPECT_EQ(run(rk_acrypt_encrypt_oneshot_openssl, secret, "not a key", 4), "");
    EXPECT_EQ(run(rk_acrypt_encrypt_oneshot_withPrivateKey, secret, keys.publicPem(), 1), "");
    EXPECT_EQ(run(rk_acrypt_encrypt_oneshot_openssl, secret, nullptr, 4), "");
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("Failed to create RSA structure", "Failed to create RSA structure",
                                                   "Failed to create memory BIO"));
}

// Nobody is asked for a pass phrase: a key that needs one is refused.
TEST_F(Rsa, AnEncryptedPrivateKeyIsRefused) {
    const UniqueBio out{BIO_new(BIO_s_mem())};
    std::string passPhrase = "secret";
    ASSERT_EQ(PEM_write_bio_RSAPrivateKey(out.get(), keys.rsa(), EVP_aes_256_cbc(), asBuffer(passPhrase),
                                          static_cast<int>(passPhrase.size()), nullptr, nullptr),
              1);
    char* text = nullptr;
    const std::string pem(text, BIO_get_mem_data(out.get(), &text));
    const std::string digest(32, 'd');
    std::string signature(TestKeys::kSize, '\0');
    uint32_t length = 0;
    EXPECT_EQ(rk_rsa_sign_oneshot_openssl(1, asBytes(digest), 32, asBuffer(signature), &length, pem.c_str()),
              RK_FAILED);
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("Failed to create RSA structure"));
}

TEST_F(Rsa, ACallWithoutItsArgumentsIsRefused) {
    std::string to(TestKeys::kSize, '-');
    uint32_t length = 9;
    const std::string digest(32, 'd');
    const uint8_t* const from = asBytes(secret);
    const uint8_t* const signature = asBytes(to);
    const auto encrypt = [&](int flen, const uint8_t* in, uint32_t* outlen) {
        return [=, this, &to] {
            return rk_acrypt_encrypt_oneshot_openssl(flen, in, asBuffer(to), outlen, keys.publicPem(), 4);
        };
    };
    const auto sign = [&](const uint8_t* in, uint8_t* out, uint32_t* outlen) {
        return [=, this] { return rk_rsa_sign_oneshot_openssl(1, in, 32, out, outlen, keys.privatePem()); };
    };
    const auto verify = [&](const uint8_t* in, uint32_t inlen, const uint8_t* given, uint32_t givenLength,
                            const char* pem) {
        return [=] { return rk_rsa_verify_oneshot_openssl(1, in, inlen, given, givenLength, pem); };
    };
    const struct {
        std::function<int()> call;
        LogRecord logged;
    } cases[] = {
        {encrypt(-1, from, &length), {RK_WARN, "", "", "Failed to encrypt the data"}},
        {encrypt(48, nullptr, &length), {RK_WARN, "", "", "Failed to encrypt the data"}},
        {encrypt(48, from, nullptr), {RK_WARN, "", "", "Failed to encrypt the data"}},
        {[&] { return rk_acrypt_decrypt_oneshot_withPublicKey(-1, from, asBuffer(to), &length, keys.publicPem(), 1); },
         {RK_WARN, "", "", "Failed to decrypt the data"}},
        {sign(nullptr, asBuffer(to), &length), {RK_WARN, "", "", "RSA signing failed"}},
        {sign(asBytes(digest), nullptr, &length), {RK_WARN, "", "", "RSA signing failed"}},
        {sign(asBytes(digest), asBuffer(to), nullptr), {RK_WARN, "", "", "RSA signing failed"}},
        {verify(nullptr, 32, signature, 16, keys.publicPem()), {RK_ERROR, "", "", "RSA verify invalid input"}},
        {verify(asBytes(digest), 0, signature, 16, keys.publicPem()), {RK_ERROR, "", "", "RSA verify invalid input"}},
        {verify(asBytes(digest), 32, nullptr, 16, keys.publicPem()), {RK_ERROR, "", "", "RSA verify invalid input"}},
        {verify(asBytes(digest), 32, signature, 0, keys.publicPem()), {RK_ERROR, "", "", "RSA verify invalid input"}},
        {verify(asBytes(digest), 32, signature, 16, nullptr), {RK_ERROR, "", "", "RSA verify invalid input"}},
    };
    for (size_t row = 0; row < std::size(cases); ++row) {
        log.clear();
        EXPECT_EQ(cases[row].call(), RK_FAILED) << row;
        std::vector<LogRecord> logged = log.records();
        std::erase_if(logged, [](const LogRecord& record) { return record.level > RK_WARN; });
        ASSERT_EQ(logged.size(), 1u) << row;
        EXPECT_EQ(logged[0].level, cases[row].logged.level) << row;
        EXPECT_EQ(logged[0].message, cases[row].logged.message) << row;
        EXPECT_EQ(to, std::string(TestKeys::kSize, '-')) << row;
        EXPECT_EQ(length, 9u) << row;
    }
}

TEST_F(Rsa, ASignatureHoldsForItsDigestOnly) {
    std::string signature(TestKeys::kSize, '\0');
    uint32_t length = 0;
    const auto sign = [&](int hash, const std::string& digest) {
        return rk_rsa_sign_oneshot_openssl(hash, asBytes(digest), digest.size(), asBuffer(signature), &length,
                                           keys.privatePem());
    };
    const auto verify = [&](int hash, const std::string& digest) {
        return rk_rsa_verify_oneshot_openssl(hash, asBytes(digest), digest.size(), asBytes(signature), length,
                                             keys.publicPem());
    };
    for (const auto& [hash, nid, size] : {std::tuple{0, NID_sha1, 20}, {1, NID_sha256, 32}, {3, NID_md5, 16}}) {
        const std::string digest(size, 'd');
        ASSERT_EQ(sign(hash, digest), RK_OK);
        EXPECT_EQ(RSA_verify(nid, asBytes(digest), size, asBytes(signature), length, keys.rsa()), 1);
        EXPECT_EQ(verify(hash, digest), RK_OK);
        EXPECT_EQ(verify(hash, std::string(size, 'e')), RK_FAILED);
    }
    for (const int hash : {2, 4, -1}) {
        EXPECT_EQ(sign(hash, std::string(32, 'd')), RK_FAILED) << hash;
        EXPECT_EQ(verify(hash, std::string(32, 'd')), RK_FAILED) << hash;
    }
    EXPECT_EQ(log.messages(RK_DEBUG), std::vector<std::string>(4, "Not a valid hash algorithm"));
}

}  // namespace
