/*
 * Talks to a copied child program through files named after it: the child leaves a report, and the
 * test leaves the release mark and the text to print.
 */
#include "support/test_child.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <stdexcept>

#include "libcommon/ansi_text.h"
#include "support/wait.h"

TestChild::TestChild(std::string_view fileName, std::string_view builtName)
    : m_program(builtName, m_folder + '\\' + std::string{fileName}) {}

ChildReport TestChild::awaitReport() const {
    const std::string file = ownFile(".report");
    // Moving the report away makes the next call wait for a new start and not read the same report
    // twice.
    const std::string taken = ownFile(".taken");
    // The move fails while the child still writes the file. The child's own rename may still hold it
    // for a moment after that, so the first reads can fail too.
    std::optional<std::string> report;
    if (!waitUntil([&] { return MoveFileExA(file.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING); }) ||
        !waitUntil([&] { return (report = tryReadFile(taken)).has_value(); })) {
        throw std::runtime_error(ownFile(" was not started"));
    }
    const std::string& bytes = *report;
    const auto* const end = reinterpret_cast<const wchar_t*>(bytes.data() + bytes.size());
    std::vector<std::string> fields;
    // Each step skips a field and its terminator, so an empty argument, a lone terminator, still
    // counts as a field.
    for (auto* field = reinterpret_cast<const wchar_t*>(bytes.data()); field < end; field += std::wcslen(field) + 1) {
        fields.push_back(wideToAnsi(field));
    }
    // The initialisers run in order: at(2) throws on a report of fewer than three fields before
    // begin() + 3 is formed. Exactly three fields give no arguments.
    return {.pid = static_cast<uint32_t>(std::stoul(fields.at(0))),
            .showMode = std::stoi(fields.at(1)),
            .commandLine = fields.at(2),
            .arguments = {fields.begin() + 3, fields.end()}};
}

void TestChild::release() const {
    // The destructor calls this again after an explicit release. The mark stays, so later starts
    // with --wait do not wait either.
    if (!pathExists(ownFile(".release"))) {
        writeFile(ownFile(".release"), "");
    }
}

void TestChild::setOutput(std::string_view standardOutput, std::string_view standardError) const {
    writeFile(ownFile(".stdout"), standardOutput);
    writeFile(ownFile(".stderr"), standardError);
}
