// Has the diagnostics tool make a bundle when the agent cannot be reached. It gathers nothing itself:
// it keeps the bundle folder within the configured count, then starts "veskcli.exe" with a destination
// of its own naming and does not wait for it. A collector lives for one collection, on the caller's
// thread, and holds no lock.
#pragma once

#include <cstdint>
#include <list>
#include <string>

// One extra command whose output is stored beside the bundles.
enum class VeskAddonKind : int32_t {
    CommandShell = 0,  // Run through CCommandExec.
    Api = 1,           // Not supported.
};

struct VeskAddon {
    std::string command;  // The first word is the program.
    int32_t kind = static_cast<int32_t>(VeskAddonKind::CommandShell);
};

class CAutomatedVESKCollector {
public:
    // pathKind chooses where the tool lies, as for StoragePath::GetVeskPathWithFileName. In user mode
    // the bundle goes to the logged-on user's folder and the tool runs as that user.
    CAutomatedVESKCollector(int32_t pathKind, bool userMode);
    ~CAutomatedVESKCollector() = default;

    // A VeskCount below 1 turns collection off.
    bool isEnabled() const;

    // QEL_E_NOTHING_TO_DO when not enabled; otherwise generateVESK's result.
    int32_t collect() const;

    // RK_OK once the tool was started; RK_E_GENERAL on any failure, also one after old bundles were
    // deleted. Two collections in one minute name the same bundle.
    int32_t generateVESK() const;

    // QEL_E_NOTHING_TO_DO when not enabled; otherwise each add-on in order, then collect's result.
    int32_t executeAddons(const std::list<VeskAddon>& addons) const;
    // Writes the command line and its output to a file beside the bundles. Add-on files are never pruned.
    void executeAddon(const VeskAddon& addon) const;

private:
    bool m_userMode;
    int32_t m_rolloverCount = 0;  // The most bundles to keep, the new one included.
    int32_t m_pathKind;
};

// One collection with the tool in the module's own directory, as this process's user.
void RunAutomatedVeskCollection();
