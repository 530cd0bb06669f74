// The least that a diagnostics tool can be: "veskcli -dst <bundle>" writes a zip with one report in it.
#include <minizip/zip.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool writeBundle(const char* path) {
    constexpr std::string_view kReport = "No diagnostics were gathered: this is a stand-in.\r\n";
    const zipFile zip = zipOpen(path, APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    const bool written = zipOpenNewFileInZip(zip, "summary.txt", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                             Z_DEFAULT_COMPRESSION) == ZIP_OK &&
                         zipWriteInFileInZip(zip, kReport.data(), kReport.size()) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view{argv[1]} != "-dst") {
        std::fputs("usage: veskcli -dst <bundle>\n", stderr);
        return EXIT_FAILURE;
    }
    // Nobody waits for this program, so the bundle takes its name only when it is whole.
    const char* const bundle = argv[2];
    const std::string unfinished = std::string{bundle} + ".tmp";
    std::remove(bundle);
    if (!writeBundle(unfinished.c_str()) || std::rename(unfinished.c_str(), bundle) != 0) {
        std::remove(unfinished.c_str());
        std::fprintf(stderr, "veskcli: cannot write %s\n", bundle);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
