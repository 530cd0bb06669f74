// The programs that the build makes for tests to start, load or verify.
#pragma once

#include <string>
#include <string_view>

inline constexpr char kUnsignedChild[] = "test_child.exe";
inline constexpr char kUnsignedLibrary[] = "test_library.dll";
inline constexpr char kUnsignedVeskcli[] = "veskcli.exe";

// Signed with the name of the build setting, but without a time stamp: they pass only beside a TimeStampSwap.
inline constexpr char kChildByMaker[] = "signed\\child_by_maker.exe";
inline constexpr char kVeskcliByMaker[] = "signed\\veskcli.exe";

inline constexpr char kOtherSigner[] = "Other Signer";
inline constexpr char kChildByOther[] = "signed\\child_by_other.exe";
inline constexpr char kLibraryByOther[] = "signed\\library_by_other.dll";

// The full path of a file of the build, given by its path from the test program's folder.
std::string builtFile(std::string_view name);

// A copy of a built program, in a folder that is made if need be. The destructor deletes the copy, and
// for that waits until it no longer runs.
class InstalledProgram {
public:
    InstalledProgram(std::string_view builtName, std::string path);
    ~InstalledProgram();
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};
