#include "libcommon/rk_path.h"

#include <atomic>
#include <cstring>

#include "libcommon/rk_string.h"

namespace {

char g_appName[RK_PATH_SIZE];

}  // namespace

bool rk_path_app_is_pellwick() {
    enum class Answer { Unknown, Yes, No };
    static std::atomic<Answer> answer{Answer::Unknown};
    if (answer == Answer::Unknown) {
        answer = std::strcmp(g_appName, "Tarvo Pellwick") == 0 ? Answer::Yes : Answer::No;
    }
    return answer == Answer::Yes;
}
