// What the modules that copy files and walk directories share. The paths are in UTF-16, because a name
// found in a directory may have no form in the ANSI code page, or one that means another file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "libcommon/rk_file.h"

struct FileIdentity {
    uint32_t volume;
    uint32_t indexHigh;
    uint32_t indexLow;

    bool operator==(const FileIdentity&) const = default;
};

// Of the file or directory that the path leads to, whoever has it open.
std::optional<FileIdentity> fileIdentity(const std::wstring& path);
FileIdentity identityIn(const rk_file_info& info);

// As rk_file_copy.
bool copyFileContent(const std::wstring& src, const std::wstring& dst);

// Whether the path itself is a link or another reparse point.
bool isReparsePoint(std::wstring path);
