// Writes twelve records to ui.log in the current folder, encrypted for the key in public.pem there.
#include "libcommon/rk_log_context.h"
#include "support/temp_folder.h"

int main() {
    const std::string publicKey = readFile("public.pem");
    rk_log_init();
    if (const LockedLog log; log) {
        log->publicKey = publicKey.c_str();
    }
    rk_log_set_max_size(2000);
    rk_log_setup(RK_OFF, RK_ALL | RK_ENCRYPT, RK_OFF, "ui.log", nullptr, "tag");
    for (int i = 1; i <= 12; ++i) {
        rk_log(RK_INFO, RK_ENCRYPTED_RECORD, "file", "main", 1, "record %d", i);
    }
    rk_log_free();
}
