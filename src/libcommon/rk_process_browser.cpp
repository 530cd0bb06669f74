#include <windows.h>

#include <shlwapi.h>

#include <cstring>
#include <iterator>
#include <string>

#include "libcommon/rk_log.h"
#include "libcommon/rk_path.h"
#include "libcommon/rk_process.h"
#include "libcommon/rk_reg.h"
#include "libcommon/rk_status.h"
#include "libcommon/rk_url.h"

RK_LOG_SOURCE("rk_process");

namespace {

constexpr char kFunction[] = "rk_launch_default_browser";
constexpr size_t kLongestUrl = 2083;
constexpr int kCommandSize = RK_REG_DATA_SIZE;

struct Browser {
    const char* file;
    const char* newWindowSwitch;
    const char* name;
};

constexpr Browser kBrowsers[] = {
    {"firefox.exe", "-new-window", "firefox"},
    {"iexplore.exe", "-new", "internet explorer"},
    {"chrome.exe", "--new-window", "chrome"},
    {"opera.exe", "newwindow", "opera"},
};

// The scheme in front is also what keeps a link from being read as a switch or as a local file.
std::string completeUrl(const char* url, uint32_t length) {
    std::string complete;
    if (rk_url_has_scheme(url) != RK_YES) {
        RK_LOG_AS(kFunction, RK_WARN, "url is not complete");
        complete = "http://";
    }
    const size_t placed = rk_strnlen(url, kLongestUrl - complete.size());
    if (placed < length) {
        RK_LOG_AS(kFunction, RK_WARN, "did not copy all of URL");
    }
    return complete.append(url, placed);
}

bool readChosenBrowser(char* command, int size) {
    constexpr char kChoice[] =
        R"(HKEY_CURRENT_USER\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\http\UserChoice\ProgId)";
    char progId[kCommandSize]{};
    char path[255];
    return rk_reg_get_value_string(kChoice, progId, sizeof progId, RK_REG_VIEW_DEFAULT) == RK_OK &&
           rk_snprintf(path, sizeof path, R"(HKEY_CLASSES_ROOT\%s\shell\open\command\)", progId) < std::ssize(path) &&
           rk_reg_get_value_string(path, command, size, RK_REG_VIEW_DEFAULT) == RK_OK;
}

bool findBrowser(char* program, int size) {
    if (!readChosenBrowser(program, size)) {
        RK_LOG_AS(kFunction, RK_ERROR, "rk_reg_get_value_string failed for reg_path");
        if (rk_get_legacy_browser(program, size) != RK_OK) {
            RK_LOG_AS(kFunction, RK_ERROR, "rk_get_legacy_browser failed");
            return false;
        }
    }
    PathRemoveArgsA(program);
    PathUnquoteSpacesA(program);
    return true;
}

// Null when the browser is not known.
const char* newWindowSwitchOf(const char* file) {
    for (const Browser& browser : kBrowsers) {
        if (rk_stricmp(file, browser.file) == 0) {
            RK_LOG_AS(kFunction, RK_DEBUG, "using %s", browser.name);
            return browser.newWindowSwitch;
        }
    }
    RK_LOG_AS(kFunction, RK_WARN, "using unknown browser");
    return nullptr;
}

// Windows hands a batch file's command line to the command interpreter, which has rules of its own:
// these characters split an argument there or start another command.
bool arrivesWhole(const char* program, const std::string& link) {
    const char* const extension = PathFindExtensionA(program);
    const bool isBatchFile = rk_stricmp(extension, ".bat") == 0 || rk_stricmp(extension, ".cmd") == 0;
    return !isBatchFile || link.find_first_of("\"&|<>^%!(),;=\r\n\v\f\xFF") == link.npos;
}

}  // namespace

int rk_launch_default_browser(const char* url, uint32_t url_len) {
    if (url == nullptr) {
        return RK_FAILED;
    }
    const std::string link = completeUrl(url, url_len);
    char program[kCommandSize]{};
    if (!findBrowser(program, sizeof program)) {
        return RK_FAILED;
    }
    char file[kCommandSize];
    if (rk_path_get_file(program, file, sizeof file) != RK_OK) {
        RK_LOG(RK_ERROR, "rk_path_get_file failed");
        return RK_FAILED;
    }
    if (!arrivesWhole(program, link)) {
        RK_LOG(RK_ERROR, "The link cannot reach the browser %s whole", program);
        return RK_FAILED;
    }
    const char* const arguments[] = {newWindowSwitchOf(file), link.c_str()};
    if (rk_launch_process(program, std::size(arguments), arguments, nullptr) != RK_OK) {
        RK_LOG(RK_ERROR, "rk_launch_process failed");
        return RK_FAILED;
    }
    return RK_OK;
}

int rk_get_legacy_browser(char* buf, int size) {
    return rk_reg_get_value_string(R"(\HKEY_CLASSES_ROOT\http\shell\open\command\)", buf, size, RK_REG_VIEW_DEFAULT);
}
