/*
 * Makes an RSA key pair, keeps both halves as PEM text for the code under test, and decrypts with
 * the private one.
 */
#include "support/test_keys.h"

#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

std::string printed(auto print) {
    const UniqueBio memory{BIO_new(BIO_s_mem())};
    print(memory.get());
    char* text = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &text);
    // The text belongs to the BIO and has no terminator, so it is copied by length before the BIO
    // is freed.
    return {text, static_cast<size_t>(length)};
}

}  // namespace

TestKeys::TestKeys() : m_rsa(RSA_new()) {
    const UniqueResource<BIGNUM*, BN_free> exponent{BN_new()};
    // The size is in bytes: 128 * 8 makes a key of 1024 bits.
    if (!BN_set_word(exponent.get(), RSA_F4) ||
        !RSA_generate_key_ex(rsa(), kSize * CHAR_BIT, exponent.get(), nullptr)) {
        throw std::runtime_error("cannot make a key pair");
    }
    m_publicPem = printed([this](BIO* out) { PEM_write_bio_RSA_PUBKEY(out, rsa()); });
    m_privatePem =
        printed([this](BIO* out) { PEM_write_bio_RSAPrivateKey(out, rsa(), nullptr, nullptr, 0, nullptr, nullptr); });
}

std::string TestKeys::decrypt(std::string_view sealed, int padding) const {
    std::string plain(kSize, '\0');
    // The buffer has the size of the modulus, which no plain text exceeds. A result of 5 cuts it
    // to 5 bytes, and -1 for a failure becomes 0.
    plain.resize(std::max(0, RSA_private_decrypt(sealed.size(), asBytes(sealed), asBuffer(plain), rsa(), padding)));
    return plain;
}
