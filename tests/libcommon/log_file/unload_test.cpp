#include <gmock/gmock.h>
#include <openssl/crypto.h>

#include <atomic>
#include <thread>

#include "libcommon/scoped.h"
#include "support/temp_folder.h"

namespace {

std::atomic<int> g_taken;
std::atomic<int> g_released;

void* resize(void* block, size_t size, const char*, int) {
    g_taken += block == nullptr && size != 0;
    g_released += block != nullptr && size == 0;
    if (size == 0) {
        free(block);
        return nullptr;
    }
    return realloc(block, size);
}

void* take(size_t size, const char* file, int line) {
    return resize(nullptr, size, file, line);
}

void release(void* block, const char* file, int line) {
    resize(block, 0, file, line);
}

// Returns what the log file holds after one life of the DLL, which does its work on a thread of its own.
std::string loadLogAndUnload(bool encrypted) {
    const TempFolder folder;
    const std::string path = folder / "module.log";
    g_taken = g_released = 0;
    {
        const UniqueModule module{LoadLibraryW(L"logging_module.dll")};
        const auto find = [&](const char* name) { return GetProcAddress(module.get(), name); };
        EXPECT_TRUE(functionCast<bool (*)(CRYPTO_malloc_fn, CRYPTO_realloc_fn, CRYPTO_free_fn)>(
            find("watchCryptoHeap"))(take, resize, release));
        std::thread{[&] {
            functionCast<void (*)(const char*, bool)>(find("startLog"))(path.c_str(), encrypted);
            if (encrypted) {
                functionCast<void (*)()>(find("useRc4"))();
            }
        }}.join();
    }
    EXPECT_EQ(GetModuleHandleW(L"logging_module.dll"), nullptr);
    std::string content = readFile(path);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << "the file is still open";
    return content;
}

DWORD firstFreeThreadSlot() {
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
}

TEST(Unloading, APlainLogNeverStartsLibcrypto) {
    EXPECT_THAT(loadLogAndUnload(/*encrypted=*/false), testing::EndsWith(":a record\r\n"));
    EXPECT_EQ(g_taken, 0);
}

TEST(Unloading, AnEncryptedLogLeavesNothingBehind) {
    // The system's own libraries keep what they took for the first life.
    loadLogAndUnload(/*encrypted=*/true);
    // So may the compiler's runtime for every life, whatever the DLL does.
    const DWORD start = firstFreeThreadSlot();
    loadLogAndUnload(/*encrypted=*/false);
    const DWORD afterPlain = firstFreeThreadSlot();

    EXPECT_THAT(loadLogAndUnload(/*encrypted=*/true), testing::HasSubstr("\"/>\r\n^\r\n^"));
    EXPECT_GT(g_taken, 0);
    EXPECT_EQ(g_released, g_taken.load());
    EXPECT_EQ(firstFreeThreadSlot() - afterPlain, afterPlain - start);
}

}  // namespace
