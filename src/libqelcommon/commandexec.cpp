#include "libqelcommon/commandexec.h"

#include <windows.h>

#include <cstring>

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

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read.get();
    startup.hStdOutput = output.write.get();
    startup.hStdError = output.write.get();
    RK_LOG(RK_DEBUG, "Executing Command line = %s ", line);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, /*bInheritHandles=*/TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        RK_LOG(RK_DEBUG, "CreateProcessA %0x Command line : %s ", static_cast<unsigned>(GetLastError()), line);
        return RK_E_GENERAL;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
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
