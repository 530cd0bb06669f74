// The path functions of rk_path.h over std::string. They throw in place of a status, and never log.
#pragma once

#include <string>

// What comes before the last backslash. Throws std::invalid_argument when there is none.
std::string GetDirName(const std::string& path);

// directory\name: note the order. Cut at RK_PATH_SIZE - 1 characters.
std::string JoinPath(const std::string& name, const std::string& directory);

// At the last backslash. Without one the outputs stay as they are.
void SplitPath(const std::string& path, std::string& directory, std::string& file);

// A new, empty file or folder in the temporary directory, which the caller removes. Both throw
// std::runtime_error.
std::string GetTempFilePath();
std::string CreateTempFolder();
