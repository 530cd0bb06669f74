// Runs a command line as a hidden child, without a shell, and captures what it writes to its standard
// output and standard error. There is no time limit and the exit code is not read: a call ends when
// every writer of the output pipe has closed it, normally when the child exits. A child that leaves a
// grandchild holding the pipe keeps the call waiting. The child inherits its own pipes and no other
// handle of this process. Any thread may call; nothing is shared.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "libqelcommon/qel_status.h"

class CCommandExec {
public:
    // The longest command line that is run, without its terminator. A longer one is refused.
    static constexpr size_t kLongestCommand = 1023;

    CCommandExec() = default;
    explicit CCommandExec(const char* command);
    virtual ~CCommandExec() = default;

    // Appends the output to response, which is not cleared first. RK_OK when the output was read to its
    // end, whatever the child's exit status; RK_E_INVALID_PARAMETER for a null or over-long command or a
    // pipe that cannot be made; RK_E_GENERAL when the process cannot be started.
    static int32_t Execute(const char* command, std::string* response);

    // The command given at construction; QEL_E_NOTHING_TO_DO (and nothing is started) without one.
    int32_t ExecuteCommand(std::string* response) const;
    int32_t ExecuteLines(std::list<std::string>* lines) const;
    static int32_t ExecuteLines(const char* command, std::list<std::string>* lines);

    // Appends each line of text without its line feed and its first carriage return. A last line
    // without a line feed counts too.
    static void SplitLines(const std::string& text, std::list<std::string>* lines);

private:
    std::string m_command;
};
