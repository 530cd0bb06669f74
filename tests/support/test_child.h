#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/built_files.h"
#include "support/temp_folder.h"

struct ChildReport {
    uint32_t pid = 0;
    int showMode = 0;  // That of the first window: SW_SHOWDEFAULT when the launcher asked for none.
    std::string commandLine;
    std::vector<std::string> arguments;  // As the C runtime found them, without the program.
};

// A private copy of a program that reports how it was started, in a folder with a blank in its name.
// Its first argument can ask for more:
//
//     --wait    stays until release(), or the end of this object
//     --spawn   stays too, but leaves the report to a child of its own that it starts with --wait
//     --print   reads its input to the end, then writes what setOutput was given
class TestChild {
public:
    static constexpr uint32_t kExitCode = 7;

    explicit TestChild(std::string_view fileName = "child.exe", std::string_view builtName = kUnsignedChild);
    ~TestChild() { release(); }

    const char* path() const { return m_program.path(); }
    const std::string& folder() const { return m_folder; }

    // Waits for the report of the next start. Throws when none comes.
    ChildReport awaitReport() const;

    void release() const;
    void setOutput(std::string_view standardOutput, std::string_view standardError = {}) const;

private:
    std::string ownFile(const char* suffix) const { return path() + std::string{suffix}; }

    TempFolder m_root;
    std::string m_folder = m_root / "some folder";
    InstalledProgram m_program;
};
