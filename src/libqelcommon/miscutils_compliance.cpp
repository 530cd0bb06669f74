#include <optional>

#include "libcommon/rk_path.h"
#include "libcommon/scoped.h"
#include "libcommoncpp/storagepath.h"
#include "libqelcommon/miscutils.h"
#include "libqelcommon/xmlmap/guarded_document.h"

RK_LOG_SOURCE("miscutils");

namespace {

constexpr char kManifestName[] = "VTManifestZEMCompliance.xml";

SRWLOCK g_pathsLock = SRWLOCK_INIT;
std::optional<std::string> g_pathBesideProgram;
std::optional<std::string> g_pathInProgramData;

// The look-up may log, and so reach a callback: it runs outside the lock.
std::string rememberedPath(std::optional<std::string>& path, auto lookUp) {
    if (const ScopedSlimLock lock{g_pathsLock}; path) {
        return *path;
    }
    const std::string found = lookUp(kManifestName);
    const ScopedSlimLock lock{g_pathsLock};
    return path ? *path : path.emplace(found);
}

}  // namespace

std::string GetComplianceManifestPath() {
    return rk_path_location_is_3() ? rememberedPath(g_pathBesideProgram, StoragePath::GetWorkingPathWithFileName)
                                   : rememberedPath(g_pathInProgramData, StoragePath::GetProgramDataFilePath);
}

std::string GetInstalledComplianceModuleVersion() {
    GuardedDocument manifest;
    if (!manifest.LoadFile(GetComplianceManifestPath(), TIXML_ENCODING_UNKNOWN)) {
        return "";
    }
    const TiXmlElement* const vpn = manifest.FirstChildElement("vpn");
    const TiXmlElement* const module = vpn != nullptr ? vpn->FirstChildElement() : nullptr;
    if (module == nullptr) {
        return "";
    }
    std::string version;
    module->QueryStringAttribute("version", &version);
    RK_LOG(RK_DEBUG, "The Vorlane module version is %s", version.c_str());
    return version;
}

bool IsComplianceModuleVersion3() {
    return GetInstalledComplianceModuleVersion().starts_with("3.");
}
