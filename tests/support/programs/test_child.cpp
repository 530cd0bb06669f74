// The program behind support/test_child.h. It talks through files that are named after its own.
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kExitCode = 7;

// Without the C++ library, whose start-up is slow under emulation.
struct OwnFile {
    explicit OwnFile(const wchar_t* suffix) {
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wcscat(path, suffix);
    }

    HANDLE open(DWORD access, DWORD disposition) const {
        return CreateFileW(path, access, FILE_SHARE_READ, nullptr, disposition, 0, nullptr);
    }

    wchar_t path[2 * MAX_PATH]{};
};

void write(HANDLE file, const void* bytes, DWORD size) {
    WriteFile(file, bytes, size, &size, nullptr);
}

void writeField(HANDLE file, const wchar_t* text) {
    write(file, text, (std::wcslen(text) + 1) * sizeof *text);
}

void writeField(HANDLE file, DWORD number) {
    wchar_t digits[sizeof "4294967295"];
    writeField(file, _ultow(number, digits, 10));
}

// Terminated UTF-16 fields: the id, the show mode, the command line, then each argument.
void report(int argc, wchar_t** argv) {
    STARTUPINFOW startup{};
    GetStartupInfoW(&startup);
    const OwnFile unfinished{L".tmp"};
    const HANDLE file = unfinished.open(GENERIC_WRITE, CREATE_ALWAYS);
    writeField(file, GetCurrentProcessId());
    // Without its flag the show mode is not looked at, and a window opens as the system's default.
    writeField(file, startup.dwFlags & STARTF_USESHOWWINDOW ? startup.wShowWindow : SW_SHOWDEFAULT);
    writeField(file, GetCommandLineW());
    for (int i = 1; i < argc; ++i) {
        writeField(file, argv[i]);
    }
    CloseHandle(file);
    MoveFileExW(unfinished.path, OwnFile{L".report"}.path, MOVEFILE_REPLACE_EXISTING);
}

// Gives up in the end, in case the test has crashed.
void waitForRelease() {
    constexpr ULONGLONG kLongestWaitMs = 300'000;
    constexpr DWORD kPollMs = 20;
    const ULONGLONG deadline = GetTickCount64() + kLongestWaitMs;
    const OwnFile release{L".release"};
    while (GetFileAttributesW(release.path) == INVALID_FILE_ATTRIBUTES && GetTickCount64() < deadline) {
        Sleep(kPollMs);
    }
}

void startWaitingChild() {
    wchar_t commandLine[] = L"child --wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    CreateProcessW(OwnFile{L""}.path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
}

void copy(HANDLE from, HANDLE to) {
    char chunk[4096];
    for (DWORD size = 0; ReadFile(from, chunk, sizeof chunk, &size, nullptr) && size > 0;) {
        write(to, chunk, size);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const auto modeIs = [&](const wchar_t* mode) { return argc > 1 && std::wcscmp(argv[1], mode) == 0; };
    if (modeIs(L"--spawn")) {
        startWaitingChild();
    } else {
        report(argc, argv);
    }
    if (modeIs(L"--spawn") || modeIs(L"--wait")) {
        waitForRelease();
    } else if (modeIs(L"--print")) {
        copy(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
        copy(OwnFile{L".stdout"}.open(GENERIC_READ, OPEN_EXISTING), GetStdHandle(STD_OUTPUT_HANDLE));
        copy(OwnFile{L".stderr"}.open(GENERIC_READ, OPEN_EXISTING), GetStdHandle(STD_ERROR_HANDLE));
    }
    return kExitCode;
}
