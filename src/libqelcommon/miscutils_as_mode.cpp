#include <cstdio>
#include <string_view>

#include "libcommon/scoped.h"
#include "libcommoncpp/storagepath.h"
#include "libqelcommon/miscutils.h"

RK_LOG_SOURCE("miscutils");

namespace {

constexpr char kModeOff[] = "ASMode=0";

}  // namespace

bool IsVTASModeEnabled() {
    const UniqueStream file{fopen(StoragePath::GetVTASModeConfigPath().c_str(), "r")};
    if (!file) {
        RK_LOG(RK_VERBOSE, "VTAS: Could not open VTAS config mode file");
        return true;
    }
    // One character more than the text shows whether the line ends there.
    char buffer[sizeof kModeOff];
    const std::string_view start{buffer, fread(buffer, 1, sizeof buffer, file.get())};
    return start.substr(0, start.find('\n')) != kModeOff;
}

void DisableVTASMode() {
    const UniqueStream file{fopen(StoragePath::GetVTASModeConfigPath().c_str(), "w")};
    if (!file || fputs(kModeOff, file.get()) == EOF || fflush(file.get()) != 0) {
        RK_LOG(RK_VERBOSE, "VTAS: Error while writting to file");
    }
}
