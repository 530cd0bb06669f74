#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "libcommon/ansi_text.h"
#include "libcommon/scoped.h"
#include "libcommon/unique_descriptor.h"
#include "libcommon/wide_file.h"
#include "librkcrypto/operation.h"
#include "librkcrypto/rk_crypt.h"

RK_LOG_SOURCE("rk_crypt");

namespace {

constexpr int kChunkSize = 1024;

struct Steps {
    decltype(&rk_crypt_encrypt_init) init;
    decltype(&rk_crypt_encrypt_update) update;
    decltype(&rk_crypt_encrypt_final) final;
    const char* initFailed;
    const char* updateFailed;
    const char* finalFailed;
};

constexpr Steps kEncrypt{
    rk_crypt_encrypt_init,          rk_crypt_encrypt_update,          rk_crypt_encrypt_final,
    "rk_crypt_encrypt_init failed", "rk_crypt_encrypt_update failed", "rk_crypt_encrypt_final failed"};
constexpr Steps kDecrypt{
    rk_crypt_decrypt_init,          rk_crypt_decrypt_update,          rk_crypt_decrypt_final,
    "rk_crypt_decrypt_init failed", "rk_crypt_decrypt_update failed", "rk_crypt_decrypt_final failed"};

struct Secret {
    uint32_t id;
    const uint8_t* key;
    uint32_t keylen;
    const uint8_t* iv;
    uint32_t ivlen;
};

// One pass through a cipher, with a handle of its own. A step that fails has logged it.
class Job {
public:
    Job(const Operation& operation, const Steps& steps, const Secret& secret)
        : m_operation(operation), m_steps(steps), m_secret(secret) {}

    int onBuffer(const uint8_t* in, int inlen, uint8_t* out, int* outlen) {
        int body = 0;
        int tail = 0;
        if (!obtainHandle(in != nullptr && inlen > 0 && out != nullptr && outlen != nullptr) || !start() ||
            !update(out, &body, in, inlen) || !finish(out + body, &tail)) {
            return RK_FAILED;
        }
        *outlen = body + tail;
        return RK_OK;
    }

    int onFile(const char* inPath, const char* outPath) {
        if (!obtainHandle(inPath != nullptr && outPath != nullptr)) {
            return RK_FAILED;
        }
        const UniqueDescriptor in{rk_file_open(inPath, _O_RDONLY | _O_BINARY, 0)};
        if (!in) {
            return m_operation.fail("Unable to open input file");
        }
        UniqueDescriptor out{rk_file_open(outPath, _O_WRONLY | _O_BINARY | _O_CREAT, _S_IREAD | _S_IWRITE)};
        if (!out || fileIdentity(ansiToWide(inPath)) == fileIdentity(ansiToWide(outPath))) {
            return m_operation.fail("Unable to open output file");
        }
        // The old content goes only once the key has been accepted.
        return rk_status(start() && written(_chsize(out.get(), 0) == 0) && pump(in.get(), out.get()) &&
                         written(out.close()));
    }

private:
    bool obtainHandle(bool dataGiven) {
        if (!passes(dataGiven && m_secret.key != nullptr && m_secret.keylen != 0, "invalid input")) {
            return false;
        }
        m_handle.reset(rk_crypt_init(m_secret.id));
        return passes(static_cast<bool>(m_handle), "Unable to obtain handle");
    }

    bool start() {
        const int status = m_steps.init(m_handle.get(), m_secret.key, m_secret.keylen, m_secret.iv, m_secret.ivlen);
        return passes(status == RK_OK, m_steps.initFailed);
    }

    bool update(uint8_t* out, int* outlen, const uint8_t* in, int inlen) {
        return passes(m_steps.update(m_handle.get(), out, outlen, in, inlen) == RK_OK, m_steps.updateFailed);
    }

    bool finish(uint8_t* out, int* outlen) {
        return passes(m_steps.final(m_handle.get(), out, outlen) == RK_OK, m_steps.finalFailed);
    }

    bool pump(int in, int out) {
        uint8_t chunk[kChunkSize];
        uint8_t result[2 * kChunkSize];
        int length = 0;
        const auto writeResult = [&] { return written(rk_file_write(out, result, length) == length); };
        while (const int count = rk_file_read(in, chunk, sizeof chunk)) {
            if (!passes(count > 0, "Unable to read input file") || !update(result, &length, chunk, count) ||
                !writeResult()) {
                return false;
            }
        }
        return finish(result, &length) && writeResult();
    }

    bool written(bool succeeded) const { return passes(succeeded, "Unable to write output file"); }

    bool passes(bool succeeded, const char* failure, int line = __builtin_LINE()) const {
        return m_operation.check(rk_status(succeeded), failure, line) == RK_OK;
    }

    const Operation m_operation;
    const Steps& m_steps;
    const Secret m_secret;
    UniqueResource<rk_crypt_handle*, rk_crypt_free> m_handle;
};

}  // namespace

int rk_crypt_encrypt_buffer_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                    const uint8_t* in, int inlen, uint8_t* out, int* outlen) {
    return Job{THIS_OPERATION, kEncrypt, {id, key, keylen, iv, ivlen}}.onBuffer(in, inlen, out, outlen);
}

int rk_crypt_decrypt_buffer_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                    const uint8_t* in, int inlen, uint8_t* out, int* outlen) {
    return Job{THIS_OPERATION, kDecrypt, {id, key, keylen, iv, ivlen}}.onBuffer(in, inlen, out, outlen);
}

int rk_crypt_encrypt_file_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                  const char* inPath, const char* outPath) {
    return Job{THIS_OPERATION, kEncrypt, {id, key, keylen, iv, ivlen}}.onFile(inPath, outPath);
}

int rk_crypt_decrypt_file_oneshot(uint32_t id, const uint8_t* key, uint32_t keylen, const uint8_t* iv, uint32_t ivlen,
                                  const char* inPath, const char* outPath) {
    return Job{THIS_OPERATION, kDecrypt, {id, key, keylen, iv, ivlen}}.onFile(inPath, outPath);
}
