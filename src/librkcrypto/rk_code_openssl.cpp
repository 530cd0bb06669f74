#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/openssl_use.h"
#include "librkcrypto/operation.h"
#include "librkcrypto/rk_code.h"

RK_LOG_SOURCE("rk_code_openssl");

namespace {

constexpr uint32_t kGroupBytes = 3;
constexpr uint32_t kGroupCharacters = 4;
constexpr size_t kMostPadding = 2;
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct rk_code_openssl_ctx {
    const BIO_METHOD* filter;
};

int checkArguments(const Operation& operation, void* context, const void* in, uint32_t inlen, uint32_t* outlen) {
    if (context == nullptr) {
        return operation.fail("Handle or function pointers corrupt");
    }
    if (in == nullptr || inlen > INT_MAX || outlen == nullptr) {
        return operation.fail("input or output pointers invalid");
    }
    return RK_OK;
}

// The context's filter in front of memory; empty on failure.
UniqueBio chainFilter(const Operation& operation, void* context, UniqueBio memory, const char* noFilter) {
    UniqueBio filter{BIO_new(static_cast<rk_code_openssl_ctx*>(context)->filter)};
    if (!filter) {
        operation.log(RK_ERROR, noFilter);
        return {};
    }
    BIO_set_flags(filter.get(), BIO_FLAGS_BASE64_NO_NL);
    if (BIO_test_flags(filter.get(), BIO_FLAGS_BASE64_NO_NL) == 0) {
        operation.log(RK_ERROR, "BIO_set_flags failed");
        return {};
    }
    if (BIO_push(filter.get(), memory.get()) == nullptr) {
        operation.log(RK_ERROR, "BIO_push failed");
        return {};
    }
    static_cast<void>(memory.release());  // The chain owns it now.
    return filter;
}

// 0 for text that is not base64. OpenSSL's filter would skip or cut such text without a word.
int decodedLength(std::string_view text) {
    const std::string_view digits = text.substr(0, text.find_last_not_of('=') + 1);
    if (text.size() % kGroupCharacters != 0 || text.size() - digits.size() > kMostPadding ||
        digits.find_first_not_of(kAlphabet) != std::string_view::npos) {
        return 0;
    }
    return static_cast<int>(text.size() / kGroupCharacters * kGroupBytes - (text.size() - digits.size()));
}

}  // namespace

void* rk_code_init_openssl(uint32_t id) {
    auto* const context = newContext<rk_code_openssl_ctx>(THIS_OPERATION, "using openssl library ");
    if (context == nullptr) {
        return nullptr;
    }
    if (id != RK_CODE_BASE64) {
        RK_LOG(RK_WARN, "unsupported coding method given");
        delete context;
        return nullptr;
    }
    RK_LOG(RK_TRACE, "coding base64");
    context->filter = BIO_f_base64();
    return context;
}

int rk_code_encode_openssl(void* context, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen) {
    const Operation operation = THIS_OPERATION;
    if (checkArguments(operation, context, in, inlen, outlen) != RK_OK) {
        return RK_FAILED;
    }
    if (out == nullptr) {
        *outlen = (inlen + kGroupBytes - 1) / kGroupBytes * kGroupCharacters;
        return RK_OK;
    }

    const OpenSslUse openssl;
    const BIO_METHOD* const inMemory = BIO_s_mem();
    if (inMemory == nullptr) {
        return operation.fail("BIO_s_mem failed");
    }
    UniqueBio memory{BIO_new(inMemory)};
    if (!memory) {
        return operation.fail("BIO_new failed - bmem");
    }
    const UniqueBio chain = chainFilter(operation, context, std::move(memory), "BIO_new failed - bioCmd");
    if (!chain) {
        return RK_FAILED;
    }
    if (BIO_write(chain.get(), in, static_cast<int>(inlen)) != static_cast<int>(inlen)) {
        return operation.fail("BIO_write wrote no data", RK_WARN);
    }
    if (BIO_flush(chain.get()) <= 0) {
        return operation.fail("BIO_flush failed", RK_WARN);
    }
    BUF_MEM* text = nullptr;
    if (BIO_get_mem_ptr(chain.get(), &text) <= 0) {
        return operation.fail("BIO_ctrl failed", RK_WARN);
    }
    if (*outlen < text->length) {
        return operation.fail("Final buffer smaller than output");
    }
    std::memcpy(out, text->data, text->length);
    *outlen = static_cast<uint32_t>(text->length);
    return RK_OK;
}

int rk_code_decode_openssl(void* context, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
    const Operation operation = THIS_OPERATION;
    if (checkArguments(operation, context, in, inlen, outlen) != RK_OK) {
        return RK_FAILED;
    }
    if (out == nullptr) {
        *outlen = inlen / kGroupCharacters * kGroupBytes;
        RK_LOG(RK_DEBUG, "coding size requested");
        return RK_OK;
    }
    const int length = decodedLength({in, inlen});
    if (*outlen < static_cast<uint32_t>(length)) {
        return operation.fail("Final buffer smaller than output");
    }

    const OpenSslUse openssl;
    UniqueBio memory{BIO_new_mem_buf(in, static_cast<int>(inlen))};
    if (!memory) {
        return operation.fail("BIO_new_mem_buf failed");
    }
    const UniqueBio chain = chainFilter(operation, context, std::move(memory), "BIO_new failed");
    if (!chain) {
        return RK_FAILED;
    }
    if (length == 0 || BIO_read(chain.get(), out, length) != length) {
        *outlen = 0;
        return operation.fail("BIO_read read no data", RK_WARN);
    }
    *outlen = length;
    return RK_OK;
}

void rk_code_free_openssl(void* context) {
    delete static_cast<rk_code_openssl_ctx*>(context);
}
