// Packs the folder "logs" of the current folder in several ways, and prints the results.
#include <cstdio>

#include "libqelcommon/zipfile.h"

int main() {
    const int plain = ZipDirectory("logs", "plain-ж.zip", "");
    const int secret = ZipDirectory("logs\\", "secret.zip", "sesame");
    const int partial =
        create_zipfile_func({"logs\\missing", "logs\\a.log"}, "partial.zip", {"missing", "kept"}, "sesame");
    const int listed = ZipFiles({"logs/a.log"}, "listed.zip");
    std::printf("%d %d %d %d", plain, secret, partial, listed);
}
