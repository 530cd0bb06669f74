#include "support/built_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/temp_folder.h"
#include "support/wait.h"

std::string builtFile(std::string_view name) {
    char program[MAX_PATH]{};
    GetModuleFileNameA(nullptr, program, sizeof program);
    const std::string_view path = program;
    return std::string{path.substr(0, path.rfind('\\') + 1)}.append(name);
}

InstalledProgram::InstalledProgram(std::string_view builtName, std::string path) : m_path(std::move(path)) {
    writeFile(m_path, readFile(builtFile(builtName)));
}

InstalledProgram::~InstalledProgram() {
    EXPECT_TRUE(waitUntil([&] { return DeleteFileA(path()) || !pathExists(m_path); })) << m_path << " still runs";
}
