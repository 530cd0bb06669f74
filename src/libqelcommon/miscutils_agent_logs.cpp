#include "libcommon/ansi_text.h"
#include "libcommon/rk_path.h"
#include "libcommoncpp/storagepath.h"
#include "libcommoncpp/string_utils.h"
#include "libqelcommon/miscutils.h"
#include "libqelcommon/zipfile.h"

bool ZipAgentLogs(std::string* zipPath, bool toProfileRoot) {
    const std::string place = toProfileRoot ? "$USER_PROFILE\\" : "$USER_PROFILE\\Desktop\\";
    ExpandPathVariables(place + (rk_path_get_flag() != 0 ? "AgentlessLogs.zip" : "WayAgentLogs.zip"), zipPath);
    const std::string logs = WideToUtf8(ansiToWide(StoragePath::GetWayAgentLogsDirUnder().c_str()));
    return ZipDirectory(logs, *zipPath, "") == kZipComplete;
}
