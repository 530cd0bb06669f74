#include <gmock/gmock.h>
#include <openssl/objects.h>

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
