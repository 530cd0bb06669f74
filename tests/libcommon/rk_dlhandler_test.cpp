#include "libcommon/rk_dlhandler.h"

#include <gmock/gmock.h>

#include "libcommon/rk_status.h"
#include "support/built_files.h"
#include "support/import_swap.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using testing::ElementsAre;

std::string pathOf(const UniqueLibrary& library) {
    char path[MAX_PATH]{};
    if (library) {
        GetModuleFileNameA(library.get(), path, sizeof path);
    }
    return path;
}

TEST(Libraries, ASignedLibraryIsLoadedUsedAndFreed) {
    const LogCapture log;
    const std::string path = builtFile(kLibraryByOther);
    for (const auto load : {rk_dl_load, rk_dl_load_alt}) {
        const HMODULE module = load(path.c_str(), kOtherSigner);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(functionCast<int (*)()>(rk_dl_getfunc(module, "answer"))(), 42);
        EXPECT_EQ(rk_dl_getfunc(module, "question"), nullptr);
        EXPECT_EQ(rk_dl_free(module), 0);
        EXPECT_EQ(rk_dl_free(module), 1);
    }
    EXPECT_TRUE(log.has(RK_WARN, "unable to get symbol question: 127"));
}

TEST(Libraries, ASignerDemandsAnAbsolutePathAndItsSignature) {
    const std::string unsignedPath = builtFile(kUnsignedLibrary);
    const struct {
        decltype(&rk_dl_load) load;
        const char* path;
        const char* signer;
        const char* refusal;
    } cases[] = {
        {rk_dl_load, unsignedPath.c_str(), kOtherSigner, "file signature invalid, not loading library ("},
        {rk_dl_load_alt, unsignedPath.c_str(), kOtherSigner, "file signature invalid, not loading library ("},
        {rk_dl_load, kLibraryByOther, kOtherSigner, "path not absolute, file signature not checked (signed\\"},
        {rk_dl_load_alt, kUnsignedLibrary, nullptr, "path not absolute, file signature not checked (test_"},
        {rk_dl_load, nullptr, nullptr, "invalid input"},
        {rk_dl_load_alt, nullptr, nullptr, "invalid input"},
        {rk_dl_load, "no such library.dll", nullptr, "unable to load (no such library.dll): 126"},
        {[](const char* path, const char*) { return rk_dl_load_no_signature(path); }, nullptr, nullptr,
         "invalid input"},
        {[](const char* path, const char*) { return rk_dl_load_no_signature(path); }, "", nullptr, "invalid input"},
        {[](const char* path, const char*) { return rk_dl_load_global(path); }, unsignedPath.c_str(), nullptr,
         "unsupported call on this platform"},
    };
    for (const auto& [load, path, signer, refusal] : cases) {
        const LogCapture log;
        EXPECT_EQ(load(path, signer), nullptr) << refusal;
        EXPECT_TRUE(log.has(RK_ERROR | RK_WARN, refusal)) << refusal;
    }
    EXPECT_EQ(pathOf(UniqueLibrary{rk_dl_load(kUnsignedLibrary, "")}), unsignedPath);
}

TEST(Libraries, AFileThatPassesItsCheckButCannotBeHeldIsRefusedForThatReason) {
    const std::string path = builtFile(kLibraryByOther);
    // As when another program has the file open for writing. Only the holder asks for read access alone.
    const IMPORT_SWAP(CreateFileW) writtenElsewhere{[](const wchar_t* name, DWORD access, DWORD sharing, auto... rest) {
        if (access == GENERIC_READ && sharing == FILE_SHARE_READ) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        return IMPORT_SWAP(CreateFileW)::real(name, access, sharing, rest...);
    }};
    for (const auto load : {rk_dl_load, rk_dl_load_alt}) {
        const LogCapture log;
        EXPECT_EQ(load(path.c_str(), kOtherSigner), nullptr);
        EXPECT_THAT(log.messages(RK_ERROR),
                    ElementsAre(testing::StartsWith(path + " passed its check but cannot be held unchanged until it is "
                                                           "used: ")));
    }
}

TEST(Libraries, AFileThatIsNoLibraryIsNotLoaded) {
    const TempFolder folder;
    const std::string path = folder / "text.dll";
    writeFile(path, "not a library");
    const LogCapture log;
    EXPECT_EQ(rk_dl_load_alt(path.c_str(), nullptr), nullptr);
    EXPECT_THAT(log.messages(RK_WARN), ElementsAre("unable to load (" + path + "): 193"));
}

TEST(Libraries, AVerifiedFileWithoutAnExtensionIsNotTakenForItsNeighbour) {
    const TempFolder folder;
    const InstalledProgram verified{kLibraryByOther, folder / "plugin"};
    const InstalledProgram neighbour{kUnsignedLibrary, folder / "plugin.dll"};
    EXPECT_EQ(pathOf(UniqueLibrary{rk_dl_load(verified.path(), kOtherSigner)}), verified.path());
}

TEST(Libraries, AVerifiedLibraryCannotBeSwappedBeforeItIsLoaded) {
    const TempFolder folder;
    const InstalledProgram verified{kLibraryByOther, folder / "plugin.dll"};
    int attempts = 0;
    const auto attack = [&] {
        ++attempts;
        EXPECT_FALSE(CopyFileA(builtFile(kUnsignedLibrary).c_str(), verified.path(), FALSE));
        EXPECT_FALSE(MoveFileA(verified.path(), (folder / "aside.dll").c_str()));
    };
    const IMPORT_SWAP(LoadLibraryW) load{[&](const wchar_t* path) {
        attack();
        return IMPORT_SWAP(LoadLibraryW)::real(path);
    }};
    const IMPORT_SWAP(LoadLibraryExW) loadAlt{[&](const wchar_t* path, HANDLE file, DWORD flags) {
        attack();
        return IMPORT_SWAP(LoadLibraryExW)::real(path, file, flags);
    }};
    EXPECT_EQ(pathOf(UniqueLibrary{rk_dl_load(verified.path(), kOtherSigner)}), verified.path());
    EXPECT_EQ(pathOf(UniqueLibrary{rk_dl_load_alt(verified.path(), kOtherSigner)}), verified.path());
    EXPECT_EQ(attempts, 2);
}

TEST(Libraries, ASystemLibraryIsNeverTakenFromTheProgramsFolder) {
    EXPECT_EQ(rk_dl_load_system(kUnsignedLibrary), nullptr);
    EXPECT_EQ(rk_dl_load_system(nullptr), nullptr);
    // Without the system folder's whole path nothing is tried, not even the root of the current drive.
    for (const UINT answer : {0u, UINT{MAX_PATH}}) {
        const LogCapture log;
        const IMPORT_SWAP(GetSystemDirectoryW) unknown{[&](wchar_t* folder, UINT) {
            folder[0] = L'\0';
            return answer;
        }};
        EXPECT_EQ(rk_dl_load_system("kernel32.dll"), nullptr) << answer;
        EXPECT_THAT(log.records(), testing::IsEmpty()) << answer;
    }
}

std::vector<std::wstring> g_steps;

BOOL WINAPI noteDllDirectory(const wchar_t* folder) {
    g_steps.push_back(folder != nullptr ? folder : L"default");
    return TRUE;
}

BOOL WINAPI refuseDllDirectory(const wchar_t*) {
    return FALSE;
}

// Wine searches the current directory regardless, so this looks at what Windows is told.
TEST(Libraries, TheCurrentDirectoryIsLeftOutForTheTimeOfAnUnverifiedLoad) {
    const IMPORT_SWAP(GetProcAddress) lookUp{[](HMODULE, const char* name) {
        EXPECT_STREQ(name, "SetDllDirectoryW");
        return functionCast<FARPROC>(noteDllDirectory);
    }};
    const IMPORT_SWAP(LoadLibraryW) spy{[](const wchar_t* path) {
        g_steps.push_back(path);
        return IMPORT_SWAP(LoadLibraryW)::real(path);
    }};
    g_steps.clear();
    EXPECT_TRUE(UniqueLibrary{rk_dl_load_no_signature(kUnsignedLibrary)});
    EXPECT_THAT(g_steps, ElementsAre(testing::EndsWith(L"\\kernel32.dll"), L"", L"test_library.dll", L"default"));
    EXPECT_EQ(get_system_lib(), nullptr);
}

// Neither a search path that cannot be narrowed nor one that cannot be put back stops the load.
TEST(Libraries, AnUnverifiedLoadGoesOnWhenTheSearchPathCannotBeChanged) {
    const LogCapture log;
    const IMPORT_SWAP(GetProcAddress)
        lookUp{[](HMODULE, const char*) { return functionCast<FARPROC>(refuseDllDirectory); }};
    EXPECT_TRUE(UniqueLibrary{rk_dl_load_no_signature(kUnsignedLibrary)});
    EXPECT_THAT(log.messages(RK_DEBUG),
                ElementsAre("Could not remove CWD from Search path.",
                            "test_library.dll has been loaded successfully with no signature verification",
                            "Could not restore default search path."));
}

TEST(Libraries, TheSystemLibraryIsHeldFromLoadToFree) {
    ASSERT_EQ(load_system_lib(), RK_OK);
    EXPECT_EQ(get_system_lib(), GetModuleHandleA("kernel32.dll"));
    free_system_lib();
    EXPECT_EQ(get_system_lib(), nullptr);

    const LogCapture log;
    const IMPORT_SWAP(LoadLibraryW) noLibraries{[](auto) { return nullptr; }};
    EXPECT_EQ(load_system_lib(), RK_FAILED);
    EXPECT_THAT(log.messages(RK_ERROR), ElementsAre("Failed to initialize kernel32.dll"));
}

}  // namespace
