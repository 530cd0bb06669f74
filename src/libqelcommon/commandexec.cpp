#include "libqelcommon/commandexec.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "libcommon/child_process.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_status.h"
#include "libcommon/scoped.h"
#include "veltrapass/calderlib.h"

RK_LOG_SOURCE("commandexec");

namespace {

constexpr DWORD kChunkSize = 1023;

struct Pipe {
    UniqueHandle read;
    UniqueHandle write;
};

// The end that stays with this process is not inherited, so that the child holds only its own end
// and the pipe breaks once the child is gone.
bool makePipe(Pipe& pipe, bool parentReads) {
    SECURITY_ATTRIBUTES inheritable{
        .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
    if (!CreatePipe(pipe.read.put(), pipe.write.put(), &inheritable, 0)) {
        return false;
    }
    const HANDLE parentEnd = parentReads ? pipe.read.get() : pipe.write.get();
    return SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
}

// The two ends that the child is given, and no other handle: had it inherited whatever else the host
// made inheritable, it would keep the host's own pipes open for as long as it ran.
class HandlesForChild {
public:
    HandlesForChild(HANDLE input, HANDLE output) : m_handles{input, output} {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        m_block.resize(size);
        m_ready = InitializeProcThreadAttributeList(list(), 1, 0, &size);
        m_ready = m_ready && UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, m_handles,
                                                       sizeof m_handles, nullptr, nullptr);
    }
    ~HandlesForChild() {
        if (m_ready) {
            const LastErrorKeeper keeper;
            DeleteProcThreadAttributeList(list());
        }
    }
    HandlesForChild(const HandlesForChild&) = delete;
    HandlesForChild& operator=(const HandlesForChild&) = delete;

    // Null when the list could not be made.
    LPPROC_THREAD_ATTRIBUTE_LIST get() { return m_ready ? list() : nullptr; }

private:
    LPPROC_THREAD_ATTRIBUTE_LIST list() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(m_block.data()); }

    HANDLE m_handles[2];
    std::vector<char> m_block;
    bool m_ready = false;
};

// Without a window, and with the two ends as its standard handles. False with the thread's last error set.
bool startChild(char* line, HANDLE input, HANDLE output) {
    HandlesForChild inherited{input, output};
    if (inherited.get() == nullptr) {
        return false;
    }
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = inherited.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, /*bInheritHandles=*/TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo,
                        &process)) {
        return false;
    }
    detachChild(process);
    return true;
}

// Zero bytes are dropped, and what follows them in the chunk is kept.
void appendText(std::string* response, const char* chunk, DWORD size) {
    const char* const end = chunk + size;
    for (const char* part = chunk; part < end;) {
        const size_t length = strnlen(part, end - part);
        response->append(part, length);
        part += length + 1;
    }
}

}  // namespace

CCommandExec::CCommandExec(const char* command) : m_command(command != nullptr ? command : "") {}

int32_t CCommandExec::Execute(const char* command, std::string* response) {
    if (command == nullptr || response == nullptr) {
        return RK_E_INVALID_PARAMETER;
    }
    char line[kLongestCommand + 1];
    if (safe_strlcpyA(line, command, sizeof line) >= sizeof line) {
        RK_LOG(RK_ERROR, "The command line is longer than %u bytes", static_cast<unsigned>(kLongestCommand));
        return RK_E_INVALID_PARAMETER;
    }
    Pipe output;
    Pipe input;
    if (!makePipe(output, /*parentReads=*/true) || !makePipe(input, /*parentReads=*/false)) {
        RK_LOG_OSERROR(RK_ERROR, "CreatePipe");
        return RK_E_INVALID_PARAMETER;
    }

    RK_LOG(RK_DEBUG, "Executing Command line = %s ", line);
    if (!startChild(line, input.read.get(), output.write.get())) {
        RK_LOG(RK_DEBUG, "CreateProcessA %0x Command line : %s ", static_cast<unsigned>(GetLastError()), line);
        return RK_E_GENERAL;
    }
    // Only the child may hold a writer of the output now, and the child's input is at its end.
    if (!CloseHandle(output.write.release())) {
        RK_LOG_OSERROR(RK_ERROR, "CloseHandle");
        return RK_E_GENERAL;
    }
    input.write.reset();
    input.read.reset();

    char chunk[kChunkSize];
    DWORD size = 0;
    while (ReadFile(output.read.get(), chunk, sizeof chunk, &size, nullptr) && size > 0) {
        appendText(response, chunk, size);
    }
    RK_LOG(RK_DEBUG, "Execute Response = %s ", response->c_str());
    return RK_OK;
}

int32_t CCommandExec::ExecuteCommand(std::string* response) const {
    if (m_command.empty()) {
        return QEL_E_NOTHING_TO_DO;
    }
    return Execute(m_command.c_str(), response);
}

int32_t CCommandExec::ExecuteLines(std::list<std::string>* lines) const {
    return ExecuteLines(m_command.c_str(), lines);
}

int32_t CCommandExec::ExecuteLines(const char* command, std::list<std::string>* lines) {
    if (command == nullptr || lines == nullptr) {
        return RK_E_INVALID_PARAMETER;
    }
    std::string text;
    const int32_t result = Execute(command, &text);
    if (result == RK_OK) {
        SplitLines(text, lines);
    }
    return result;
}

void CCommandExec::SplitLines(const std::string& text, std::list<std::string>* lines) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        if (const size_t carriageReturn = line.find('\r'); carriageReturn != std::string::npos) {
            line.erase(carriageReturn, 1);
        }
        lines->push_back(std::move(line));
        start = end + 1;
    }
}
