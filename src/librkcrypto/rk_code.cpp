#include "librkcrypto/rk_code.h"

#include "libcommon/scoped.h"
#include "librkcrypto/openssl_backends.h"
#include "librkcrypto/operation.h"

RK_LOG_SOURCE("rk_code");

namespace {

constexpr rk_code_handle kOpenSslSlots{nullptr, rk_code_encode_openssl, rk_code_decode_openssl, rk_code_free_openssl};

int callSlot(const Operation& operation, rk_code_handle* handle, auto slot, const auto* in, uint32_t inlen, auto* out,
             uint32_t* outlen) {
    if (handle == nullptr || in == nullptr || inlen == 0 || outlen == nullptr) {
        return operation.fail("invalid input");
    }
    if (handle->context == nullptr || handle->*slot == nullptr) {
        return operation.fail("not initialized");
    }
    return (handle->*slot)(handle->context, in, inlen, out, outlen);
}

int oneshot(const Operation& operation, auto code, const char* failure, uint32_t id, const auto* in, uint32_t inlen,
            auto* out, uint32_t* outlen) {
    if (in == nullptr || inlen == 0 || outlen == nullptr) {
        return operation.fail("invalid input");
    }
    const UniqueResource<rk_code_handle*, rk_code_free> handle{rk_code_init(id)};
    if (!handle) {
        return operation.fail("Unable to obtain handle");
    }
    return operation.check(code(handle.get(), in, inlen, out, outlen), failure);
}

}  // namespace

rk_code_handle* rk_code_init(uint32_t id) {
    return newHandle(THIS_OPERATION, kOpenSslSlots, rk_code_init_openssl, id);
}

int rk_code_free(rk_code_handle* handle) {
    return deleteHandle(THIS_OPERATION, handle);
}

int rk_code_encode(rk_code_handle* handle, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen) {
    const int status = callSlot(THIS_OPERATION, handle, &rk_code_handle::encode, in, inlen, out, outlen);
    return THIS_OPERATION.check(status, "encoding failed");
}

int rk_code_decode(rk_code_handle* handle, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
    const int status = callSlot(THIS_OPERATION, handle, &rk_code_handle::decode, in, inlen, out, outlen);
    return THIS_OPERATION.check(status, "decoding failed");
}

int rk_code_encode_buffer_oneshot(uint32_t id, const uint8_t* in, uint32_t inlen, char* out, uint32_t* outlen) {
    return oneshot(THIS_OPERATION, rk_code_encode, "rk_code_encode failed", id, in, inlen, out, outlen);
}

int rk_code_decode_buffer_oneshot(uint32_t id, const char* in, uint32_t inlen, uint8_t* out, uint32_t* outlen) {
    return oneshot(THIS_OPERATION, rk_code_decode, "rk_code_decode failed", id, in, inlen, out, outlen);
}
