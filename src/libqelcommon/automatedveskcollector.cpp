#include "libqelcommon/automatedveskcollector.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "build_settings.h"
#include "libcommon/command_line.h"
#include "libcommon/rk_file.h"
#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_status.h"
#include "libcommon/unique_descriptor.h"
#include "libcommoncpp/storagepath.h"
#include "libqelcommon/commandexec.h"
#include "libqelcommon/configdata.h"
#include "libqelcommon/miscutils.h"
#include "libqelcommon/qel_status.h"
#include "libqelcommon/veskutil.h"

RK_LOG_SOURCE("automatedveskcollector");

namespace {

constexpr char kTool[] = "veskcli.exe";
constexpr char kDestinationSwitch[] = "-dst";
constexpr int kHidden = 1;

// An add-on's file holds the output of its last run only.
constexpr int kCreateForWriting = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kReadAndWrite = _S_IREAD | _S_IWRITE;

constexpr size_t kLongestAddonName = 254;

// The program is the first word as a command line is split, so a quoted path with blanks is one word.
std::string baseNameOfProgram(const std::string& command) {
    const ArgumentWords words{command.c_str(), 1};
    const std::string program = words.argc() > 0 ? words.argv()[0] : "";
    return program.substr(program.find_last_of('\\') + 1).substr(0, kLongestAddonName);
}

}  // namespace

CAutomatedVESKCollector::CAutomatedVESKCollector(int32_t pathKind, bool userMode)
    : m_userMode(userMode), m_pathKind(pathKind) {
    if (ConfigData{}.GetConfigData(config::kVeskCount, &m_rolloverCount) == ConfigData::kNotFound) {
        RK_LOG(RK_ERROR, "Error reading the Vesk rollover count param from config");
    }
}

bool CAutomatedVESKCollector::isEnabled() const {
    return m_rolloverCount >= 1 && !rk_path_location_is_3();
}

int32_t CAutomatedVESKCollector::collect() const {
    return isEnabled() ? generateVESK() : QEL_E_NOTHING_TO_DO;
}

int32_t CAutomatedVESKCollector::generateVESK() const {
    const std::string name = "AutoVESKBundle" + GetTimeStamp(static_cast<int32_t>(TimeStampMode::Bundle)) + ".zip";
    const std::string destination =
        m_userMode ? StoragePath::GetUserDataPathWithFileNameFromService(name) : GetVeskBundleFolder() + '\\' + name;
    int32_t count = 0;
    if (GetExistingVeskCount(&count) != RK_OK) {
        RK_LOG(RK_ERROR, "Unable to retrieve existing vesk count");
        return RK_E_GENERAL;
    }
    for (; count >= m_rolloverCount; --count) {
        if (RemoveOldestBundle() != RK_OK) {
            return RK_E_GENERAL;
        }
    }

    const std::string tool = StoragePath::GetVeskPathWithFileName(m_pathKind, kTool);
    uint32_t pid = 0;
    if (m_userMode) {
        const std::string arguments = std::string{kDestinationSwitch} + " \"" + destination + '"';
        if (LaunchProcessAsUser(tool.c_str(), arguments.c_str(), build_settings::kSignerName, &pid,
                                /*argsAsOne=*/true) != RK_OK ||
            pid == 0) {
            RK_LOG(RK_ERROR, "Failed to launch veskcli process");
            pid = 0;
        }
    } else {
        const char* const arguments[] = {kDestinationSwitch, destination.c_str()};
        pid = rk_launch_process_return_pid(tool.c_str(), std::size(arguments), arguments, build_settings::kSignerName,
                                           kHidden);
    }
    if (pid == 0) {
        RK_LOG(RK_ERROR, "Failed to launch process VeskCLI");
        return RK_E_GENERAL;
    }
    RK_LOG(RK_INFO, "launched VeskCLI %d", static_cast<int>(pid));
    return RK_OK;
}

int32_t CAutomatedVESKCollector::executeAddons(const std::list<VeskAddon>& addons) const {
    if (!isEnabled()) {
        return QEL_E_NOTHING_TO_DO;
    }
    for (const VeskAddon& addon : addons) {
        executeAddon(addon);
    }
    return collect();
}

void CAutomatedVESKCollector::executeAddon(const VeskAddon& addon) const {
    const std::string stamp = GetTimeStamp(static_cast<int32_t>(TimeStampMode::Bundle));
    if (addon.kind == static_cast<int32_t>(VeskAddonKind::Api)) {
        RK_LOG(RK_TRACE, "API Result for %s is not-supported", addon.command.c_str());
        return;
    }
    if (addon.kind != static_cast<int32_t>(VeskAddonKind::CommandShell)) {
        return;
    }
    std::string output;
    if (const int32_t status = CCommandExec::Execute(addon.command.c_str(), &output); status != RK_OK) {
        RK_LOG(RK_INFO, "CommandShell:Execute Result of %s is status %d ", addon.command.c_str(), status);
        return;
    }
    const std::string path = GetVeskBundleFolder() + "\\VeskAddon_" + baseNameOfProgram(addon.command) + stamp + ".log";
    const UniqueDescriptor file{rk_file_open(path.c_str(), kCreateForWriting, kReadAndWrite)};
    if (!file) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to open Vesk Addon log file");
        return;
    }
    const std::string content = addon.command + '\n' + output + '\n';
    if (rk_file_write(file.get(), content.data(), static_cast<uint32_t>(content.size())) == -1) {
        RK_LOG_OSERROR(RK_ERROR, "Failed to write to Vesk Addon log file ");
    }
}

void RunAutomatedVeskCollection() {
    CAutomatedVESKCollector{StoragePath::kRootLibrary, /*userMode=*/false}.collect();
}
