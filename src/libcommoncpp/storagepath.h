// Where every file of the product lies. Paths are in the ANSI code page, without a closing backslash
// unless that is said. Nothing is cached, nothing but a missing shell folder is created, and any thread may ask.
//
// A getter whose folder cannot be had logs that and returns an empty string. The getters built on it
// do not notice, and return their own part alone: "\logs".
#pragma once

#include <cstdint>
#include <string>

// Appends Tarvo\Tarvo Veltrapass Quennic to a path that ends in a backslash.
void AppendVendorProductDirs(std::string& path);

class StoragePath {
public:
    StoragePath() = delete;

    // The module types, which say where a module is installed. Any other is invalid.
    static constexpr int32_t kRootModule = 0;          // In the product's root directory.
    static constexpr int32_t kRootLibrary = 1;         // The same.
    static constexpr int32_t kSubdirectoryModule = 2;  // One level below it.

    // The directory of the module that holds this code, and the product's root directory as seen from it.
    // These and all that take a type throw std::invalid_argument when there is no such directory.
    static std::string GetModulePath();
    static std::string GetRootPath(int32_t type);

    static std::string GetVeskSuffix();
    static std::string GetVeskPath(int32_t type);
    static std::string GetVeskPathWithFileName(int32_t type, const std::string& file);

    static std::string GetVorlaneSuffix();
    static std::string GetVorlanePath(int32_t type);
    // Ignores the type for Pellwick, which keeps these files among its libraries, and in RK_LOCATION_PROGRAM.
    static std::string GetVorlanePathWithFileName(int32_t type, const std::string& file);

    static std::string GetPluginsSuffix();
    static std::string GetPluginsPath(int32_t type);
    static std::string GetPluginsPathWithFileName(int32_t type, const std::string& file);

    // On Windows, programs and libraries lie in the root directory itself.
    static std::string GetBinSuffix();
    static std::string GetBinPath(int32_t type);
    static std::string GetBinPathWithFileName(int32_t type, const std::string& file);
    static std::string GetLibSuffix();
    static std::string GetLibPath(int32_t type);
    static std::string GetLibPathWithFileName(int32_t type, const std::string& file);

    // The product's directory in the machine-wide application data, and what lies in it.
    static std::string GetProgramDataPath();
    static std::string GetProgramDataFilePath(const std::string& file);
    static std::string GetLogsSuffix();
    static std::string GetLogPath();
    static std::string GetLogPathWithFileName(const std::string& file);
    static std::string GetVTASModeConfigPath();
    static std::string GetL10nSuffix();
    static std::string GetL10nPath();
    static std::string GetZemPosturePath();
    static std::string GetZemPosturePathWithFileName(const std::string& file);
    static std::string GetFeedbackModuleDataPath();

    // The local application data of the logged-on user. Only a service may ask for another user's.
    static int getUserPathFromService(std::string& path);
    static std::string GetUserDataPath();
    // The product's directory in there; with a file, that file.
    static std::string GetUserDataPathWithFileNameFromService(const std::string& file);
    // The same for the caller's own account, but an empty file leaves a closing backslash.
    static std::string GetUserDataPathWithFileName(const std::string& file);
    // For LocalSystem the first of those two, for anyone else the second, with its closing backslash.
    static std::string GetUserDataDir();

    // The directory of the process's executable, or else the current directory.
    static std::string GetWorkingPath(bool fromExecutable);
    // These three lie beside the executable.
    static std::string GetWorkingPathWithFileName(const std::string& file);
    static std::string GetWayAgentLogsDirUnder();
    static std::string GetWayAgentLogsDir(const std::string& file);

    // With a closing backslash.
    static std::string GetTempDir();
    // A program of macOS, whatever the platform.
    static std::string GetSystemProfilerPath();

    // For debugging: writes to the standard output.
    static void PrintPaths();
};
