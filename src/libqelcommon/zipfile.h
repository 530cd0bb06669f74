// Packs files into a zip archive. Unlike the rest of the libraries, this module takes and gives its
// paths in UTF-8: a name that is found in a folder may have no form in the ANSI code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kZipComplete = 0;
// There is no archive, or something is missing from it.
inline constexpr int32_t kZipIncomplete = 2;

// Entries are named by their path below dir. A folder that does not exist gives an empty archive.
int32_t ZipDirectory(const std::string& dir, const std::string& zipPath, const std::string& password);

// Entries are named by their full paths.
int32_t ZipFiles(const std::vector<std::string>& files, const std::string& zipPath);

// Replaces the archive. A file that cannot be read leaves an empty entry, and the others are still packed.
// A password that is not empty encrypts every entry, with the zip format's own, weak cipher.
int32_t create_zipfile_func(const std::vector<std::string>& files, const std::string& zipPath,
                            const std::vector<std::string>& namesInZip, const std::string& password);

// Appends the path if it is a file, else every file below it. Links are followed, unless they lead back
// to a folder on the way. False when a folder that is there could not be listed.
bool CollectFiles(std::vector<std::string>* files, std::string path);

// Where the text starts with $SYSTEM_DRIVE, $SYSTEM_ROOT, $SYSTEM_32, $SYSTEM_PROGRAMS, $USER_PROFILE or
// $USER_DESKTOP, that folder replaces everything before the first backslash. Empty when it cannot be had.
void ExpandPathVariables(std::string text, std::string* out);

inline constexpr int32_t kNoSpecialFolder = -5;
// RK_OK, or kNoSpecialFolder with out empty.
int32_t GetSpecialFolderPath(int32_t csidl, std::string* out);

// The last write in local time. A file that cannot be found leaves the value alone.
void GetFileDosTime(const wchar_t* path, uint32_t* dosDateTime);

// Whether the file needs the zip64 extension.
bool IsLargeFile(const std::string& path);
