#pragma once

#include <string>

// Puts the process's current directory back at the end of the scope, whatever the test set it to:
// it is one for the whole process, and relative paths of later tests would follow it.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper();
    ~CurrentDirectoryKeeper();
    CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
    CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

private:
    std::wstring m_path;
};
